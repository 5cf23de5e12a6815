/*
 * Draws an emoji through the Emoji helper and wraps a latoIcona-sized image of it as an icon.
 */
#include "app/icona_emoji.h"

#include <QPixmap>

#include "comune/gui/emoji.h"

namespace ciarlino {

QImage immagineEmoji(const QString& emoji, int lato) { return Emoji::immagine(emoji, lato); }

QIcon iconaEmoji(const QString& emoji) {
    return QIcon(QPixmap::fromImage(immagineEmoji(emoji, latoIcona)));
}

}  // namespace ciarlino
