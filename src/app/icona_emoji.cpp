#include "app/icona_emoji.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

namespace ciarlino {

QImage immagineEmoji(const QString& emoji, int lato) {
    QImage immagine(lato, lato, QImage::Format_ARGB32_Premultiplied);
    immagine.fill(Qt::transparent);
    QFont carattere(QStringLiteral("Noto Color Emoji"));
    // The colour font's glyphs are bitmaps: a pixel size near the icon's keeps them sharp.
    carattere.setPixelSize(qMax(8, lato * 3 / 4));
    QPainter p(&immagine);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setFont(carattere);
    p.drawText(QRectF(0, 0, lato, lato), Qt::AlignCenter, emoji);
    return immagine;
}

QIcon iconaEmoji(const QString& emoji) {
    return QIcon(QPixmap::fromImage(immagineEmoji(emoji, latoIcona)));
}

}  // namespace ciarlino
