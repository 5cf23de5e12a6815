#include "app/forma_scena.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>

#include "presentation/dino_scene.h"

namespace ciarlino {

QRect pixelCoperti(const QRectF& r, double dimensione, const QSize& area) {
    if (r.isEmpty()) return {};
    // Two pixels more for the antialiased edges the snapping to whole pixels may cut.
    return QRectF(r.topLeft() * dimensione, r.size() * dimensione)
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2)
        .intersected(QRect(QPoint(0, 0), area));
}

QRegion FormaScena::dipinti(DinoScene& scena, const QSizeF& area, const QRect& dove, double t,
                            double dimensione) {
    if (dove.isEmpty()) return {};
    QImage immagine(dove.size(), QImage::Format_ARGB32_Premultiplied);
    immagine.fill(Qt::transparent);
    // At a larger size the pixels carry it, as when painting on screen.
    immagine.setDevicePixelRatio(dimensione);
    {
        QPainter p(&immagine);
        p.translate(-QPointF(dove.topLeft()) / dimensione);
        scena.disegna(p, area, t);
    }
    immagine.setDevicePixelRatio(1);
    return QRegion(QBitmap::fromImage(immagine.createAlphaMask())).translated(dove.topLeft());
}

const QRegion& FormaScena::aggiorna(DinoScene& scena, const QSizeF& area, const QRect& ingombro,
                                    const QRect& sporco, double t) {
    if (intera_) {
        regione_ = dipinti(scena, area, ingombro, t, dimensione_);
        intera_ = false;
        return regione_;
    }
    // Outside what changed the shape stays; inside it, what is painted now (nothing where the
    // scene no longer covers).
    regione_ -= QRegion(sporco);
    regione_ += dipinti(scena, area, sporco.intersected(ingombro), t, dimensione_);
    return regione_;
}

void FormaScena::dimentica() {
    regione_ = QRegion();
    intera_ = true;
}

}  // namespace ciarlino
