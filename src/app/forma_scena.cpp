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

QImage scenaDipinta(DinoScene& scena, const QSizeF& area, const QRect& dove, double t,
                    double dimensione, double dpr) {
    if (dove.isEmpty()) return {};
    QImage img((QSizeF(dove.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return {};
    // The image's pixel ratio carries the size as well, so that every part of the scene (the
    // figure's rendering, the bubble's image, the flat figure's layers) is made at the
    // resolution it is shown at, never stretched afterwards.
    img.setDevicePixelRatio(dpr * dimensione);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.translate(-QPointF(dove.topLeft()) / dimensione);
        scena.disegna(p, area, t);
    }
    img.setDevicePixelRatio(dpr);
    return img;
}

QRegion FormaScena::dipinti(DinoScene& scena, const QSizeF& area, const QRect& dove, double t,
                            double dimensione, QImage* immagine) {
    QImage locale;
    QImage& img = immagine ? *immagine : locale;
    img = scenaDipinta(scena, area, dove, t, dimensione, 1);
    if (img.isNull()) return {};
    return QRegion(QBitmap::fromImage(img.createAlphaMask())).translated(dove.topLeft());
}

const QRegion& FormaScena::aggiorna(DinoScene& scena, const QSizeF& area, const QRect& ingombro,
                                    const QRect& sporco, double t) {
    doveDipinta_ = intera_ ? ingombro : sporco.intersected(ingombro);
    ingombroDipinta_ = ingombro;
    istanteDipinta_ = t;
    const QRegion dipinta = dipinti(scena, area, doveDipinta_, t, dimensione_, &dipinta_);
    if (intera_) {
        regione_ = dipinta;
        intera_ = false;
        return regione_;
    }
    // Outside what changed the shape stays; inside it, what is painted now (nothing where the
    // scene no longer covers).
    regione_ -= QRegion(sporco);
    regione_ += dipinta;
    return regione_;
}

const QImage* FormaScena::dipinta(const QRegion& dove, double t, QPoint* angolo) const {
    if (dipinta_.isNull() || t != istanteDipinta_) return nullptr;
    // Outside its footprint the scene paints nothing.
    if (!(dove - QRegion(doveDipinta_)).intersected(ingombroDipinta_).isEmpty()) return nullptr;
    *angolo = doveDipinta_.topLeft();
    return &dipinta_;
}

void FormaScena::dimentica() {
    regione_ = QRegion();
    dipinta_ = QImage();
    intera_ = true;
}

}  // namespace ciarlino
