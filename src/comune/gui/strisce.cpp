#include "comune/gui/strisce.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

namespace ciarlino {

namespace {
bool strisceAttive = true;
long copie = 0;
long aStrisce = 0;

// The painter's device pixel ratio: device pixels are logical points times it.
double rapporto(const QPainter& p) { return p.device() ? p.device()->devicePixelRatioF() : 1.0; }
}  // namespace

void Strisce::impostaAttive(bool attive) { strisceAttive = attive; }
bool Strisce::attive() { return strisceAttive; }
long Strisce::copieDirette() { return copie; }
long Strisce::disegniAStrisce() { return aStrisce; }

void Strisce::copiaAPixelInteri(QPainter& p, QPoint dove, const QImage& immagine) {
    const double r = rapporto(p);
    p.save();
    p.setWorldTransform(QTransform::fromScale(1 / r, 1 / r));
    if (!strisceAttive) {
        p.drawImage(dove, immagine);
        p.restore();
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    ++copie;
    if (immagine.devicePixelRatio() == 1) {
        p.drawImage(dove, immagine);
    } else {
        // The same pixels seen at ratio 1 (without copying them), so that they are taken
        // one for one.
        const QImage allaPari(immagine.constBits(), immagine.width(), immagine.height(),
                              immagine.bytesPerLine(), immagine.format());
        p.drawImage(dove, allaPari);
    }
    p.restore();
}

void Strisce::disegnaAStrisce(QPainter& p, const QRect& area, int righe,
                              const std::function<void(QPainter&)>& disegno) {
    if (!strisceAttive || righe <= 0 || area.height() <= righe) {
        disegno(p);
        return;
    }
    const QTransform mondo = p.worldTransform();
    const double r = rapporto(p);
    ++aStrisce;
    for (int y = area.top(); y <= area.bottom(); y += righe) {
        p.save();
        // The band in device pixels: the clip is kept in them whatever the transform.
        p.setWorldTransform(QTransform::fromScale(1 / r, 1 / r));
        p.setClipRect(QRect(area.left(), y, area.width(), righe), Qt::IntersectClip);
        p.setWorldTransform(mondo);
        disegno(p);
        p.restore();
    }
}

}  // namespace ciarlino
