/*
 * Starts mouth, smile and pupil animations when a frame's flags differ from the previous frame's,
 * then draws the flat dinosaur scaled to the box's height.
 */
#include "presentation/figura_scena.h"

#include <QPainter>

#include "presentation/dino_view.h"

namespace ciarlino {

void FiguraPiatta::disegna(QPainter& p, const QRectF& scatola, const FlagFigura& flag, double t) {
    // With no earlier frame to compare, values are set outright: a mouth already open appears open
    // at once.
    if (primo_) {
        bocca_.imposta(flag.boccaAperta ? 1 : 0);
        sorriso_.imposta(flag.boccaAperta ? 0 : 1);
        sguardo_.imposta(flag.guarda ? 1 : 0);
        primo_ = false;
    } else {
        if (flag.boccaAperta != ultimi_.boccaAperta) {
            bocca_.anima(flag.boccaAperta ? 1 : 0, t, Curva::easeInOut(0.15));
            sorriso_.anima(flag.boccaAperta ? 0 : 1, t, Curva::easeInOut(0.15));
        }
        if (flag.guarda != ultimi_.guarda) {
            sguardo_.anima(flag.guarda ? 1 : 0, t, Curva::easeInOut(0.2));
        }
    }
    // Stored after the comparisons, which would otherwise see no change.
    ultimi_ = flag;

    const double scala = scatola.height() / DinoView::altezza;
    const double larghezza = DinoView::larghezza * scala;
    p.save();
    p.translate(scatola.center().x(), scatola.top());
    if (flag.uscita) p.scale(-1, 1);
    p.translate(-larghezza / 2, 0);
    p.scale(scala, scala);
    // Only the view's time counts from 2001; the animations keep `t` as given.
    DinoView(flag.camminando, bocca_.valore(t), sguardo_.valore(t), sorriso_.valore(t))
        .disegna(p, t - DinoView::epoca2001);
    p.restore();
}

}  // namespace ciarlino
