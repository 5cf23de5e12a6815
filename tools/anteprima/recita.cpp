/*
 * Plays one scene against a virtual clock and passes each painted frame to the callback. The
 * simulated voice and the scene both read the clock of the one planner, which is moved to an
 * instant before the scene is painted at that same instant. The clock only goes forward, hence the
 * ascending `quando`.
 */
#include "recita.h"

#include <QPainter>

#include "presentation/dino_scene.h"
#include "presentation/motore_simulato.h"
#include "comune/pianificatore.h"
#include "presentation/voce.h"

namespace ciarlino::anteprima {

double recita(const Copione& copione, const std::vector<double>& quando,
              const std::function<void(double, const QImage&)>& fotogramma) {
    PianificatoreVirtuale tempo(inizioScena);
    // Speaks for a set time of the scene's clock, so a preview shows the talking with reading
    // aloud on, without a speech service.
    Voce voce(std::make_unique<MotoreSimulato>(tempo.orologio(),
                                               copione.leggiAVoce ? copione.durataVoce : 0));
    AmbienteScena ambiente;
    ambiente.pianificatore = &tempo;
    ambiente.orologio = tempo.orologio();
    ambiente.voce = &voce;
    ambiente.creaFigura3D = copione.creaFigura3D;
    DinoScene scena(
        copione.titolo, copione.testo, copione.personaggio, copione.grafica3D, copione.leggiAVoce,
        [] {}, ambiente);
    scena.avvia();
    const QSizeF area(copione.larghezza, copione.altezza);
    for (double t : quando) {
        tempo.avanzaFinoA(inizioScena + t);
        // The image is sized in pixels and painted in points: 800 × 200 at scale 2 gives 1600 ×
        // 400.
        QImage img(
            QSize(qRound(area.width() * copione.scala), qRound(area.height() * copione.scala)),
            QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(copione.scala);
        img.fill(copione.sfondo.isValid() ? copione.sfondo : QColor(Qt::transparent));
        {
            QPainter p(&img);
            scena.disegna(p, area, inizioScena + t);
        }
        fotogramma(t, img);
    }
    // Runs what is still scheduled after the last frame, so the length returned does not depend on
    // `quando`.
    tempo.eseguiTutto();
    return tempo.adesso() - inizioScena;
}

std::vector<double> cadenza(double durata, int fps) {
    std::vector<double> istanti;
    // The slack keeps the closing frame when the division rounds just above `durata`: 1 s at 4 fps
    // gives 0, 0.25, 0.5, 0.75 and 1.
    for (int i = 0; i / double(fps) <= durata + 1e-9; ++i) istanti.push_back(i / double(fps));
    return istanti;
}

}  // namespace ciarlino::anteprima
