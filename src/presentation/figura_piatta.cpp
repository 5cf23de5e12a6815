/*
 * Starts the mouth, smile and pupil animations when a flag changes, and draws the flat dinosaur
 * from their values at the frame's time.
 */
#include "presentation/figura_piatta.h"

#include <QPainter>

#include "presentation/dino_view.h"

namespace ciarlino {

void FiguraPiatta::cambia(Segnale quale, bool valore, double t) {
    flag_[quale] = valore;
    if (quale == Segnale::boccaAperta) {
        bocca_.anima(valore ? 1 : 0, t, Curva::easeInOut(0.15));
        sorriso_.anima(valore ? 0 : 1, t, Curva::easeInOut(0.15));
    } else if (quale == Segnale::guarda) {
        sguardo_.anima(valore ? 1 : 0, t, Curva::easeInOut(0.2));
    }
}

void FiguraPiatta::disegna(QPainter& p, const QRectF& scatola, double t) {
    // Height alone sets the scale: a box 112.2 points high gives 0.748, so a figure 134.64 wide.
    const double scala = scatola.height() / DinoView::altezza;
    const double larghezza = DinoView::larghezza * scala;
    p.save();
    p.translate(scatola.center().x(), scatola.top());
    // Flipped about the box's vertical centre line, so the figure turns in place.
    if (flag_.uscita) p.scale(-1, 1);
    p.translate(-larghezza / 2, 0);
    p.scale(scala, scala);
    DinoView(flag_.camminando, bocca_.valore(t), sguardo_.valore(t), sorriso_.valore(t))
        .disegna(p, t - DinoView::epoca2001);
    p.restore();
}

}  // namespace ciarlino
