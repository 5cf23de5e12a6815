/*
 * Plays one scene on a virtual clock and paints instants of it into images, then compares such
 * images pixel by pixel. Scene, voice and scheduler share that one clock, so a frame depends on
 * the requested time and not on how fast the test runs. Each frame first runs the steps due by
 * then and only afterwards draws.
 */
#include "scena_di_prova.h"

#include <QPainter>
#include <QTransform>
#include <memory>

#include "presentation/motore_simulato.h"

namespace ciarlino::test {
namespace {
AmbienteScena ambienteDi(PianificatoreVirtuale& tempo, Voce& voce) {
    AmbienteScena a;
    a.pianificatore = &tempo;
    a.orologio = tempo.orologio();
    a.voce = &voce;
    return a;
}
}  // namespace

// The initialisers rely on the declaration order in the class: the voice and the scene both take
// the clock of `tempo_`, so `tempo_` must be built before them.
ScenaDiProva::ScenaDiProva(double inizio, const QString& testo, bool grafica3D)
    : inizio_(inizio),
      tempo_(inizio),
      voce_(std::make_unique<MotoreSimulato>(tempo_.orologio(), 0)),
      scena_(QStringLiteral("Giulia"), testo, QStringLiteral("dino"), grafica3D, false, [] {},
             ambienteDi(tempo_, voce_)) {
    scena_.avvia();
}

QImage ScenaDiProva::fotogramma(double t, const QSizeF& area, const QRectF& zona, double dpr,
                                const QColor& sfondo, bool ritaglia) {
    tempo_.avanzaFinoA(inizio_ + t);
    QImage img((zona.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(sfondo);
    QPainter p(&img);
    if (ritaglia) {
        const QRectF ingombro = scena_.ingombro(area, inizio_ + t);
        // Rounds outward to whole device pixels, then adds two on each side: at `dpr` 1.5 a left
        // edge at 10.3 becomes 15.45, then 15, then 13.
        const QRect inPixel = QRectF(ingombro.topLeft() * dpr, ingombro.size() * dpr)
                                  .toAlignedRect()
                                  .adjusted(-2, -2, 2, 2);
        // The painter already scales points by `dpr`; this cancels it so the rectangle is taken as
        // device pixels. Resetting the transform afterwards leaves the clip in place.
        p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        p.setClipRect(inPixel);
        p.resetTransform();
    }
    p.translate(-zona.topLeft());
    scena_.disegna(p, area, inizio_ + t);
    return img;
}

int pixelDiversi(const QImage& a, const QImage& b) {
    // One more than the pixel count cannot be mistaken for a real difference: 150 x 125 gives
    // 18751.
    if (a.size() != b.size() || a.format() != b.format()) return a.width() * a.height() + 1;
    int diversi = 0;
    for (int r = 0; r < a.height(); ++r) {
        const auto* p = reinterpret_cast<const quint32*>(a.constScanLine(r));
        const auto* q = reinterpret_cast<const quint32*>(b.constScanLine(r));
        for (int c = 0; c < a.width(); ++c) diversi += p[c] != q[c];
    }
    return diversi;
}

}  // namespace ciarlino::test
