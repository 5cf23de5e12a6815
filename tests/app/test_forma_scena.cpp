// The shape of a scene's window without a compositor, kept from frame to frame: at every frame
// of a whole scene it is exactly the pixels the scene paints over its footprint, and the
// painting it was taken from is offered for the repaint of just what changed.
#include <gtest/gtest.h>

#include "app/forma_scena.h"
#include "characters3d/vista/dino_3d_view.h"
#include "comune/pianificatore.h"
#include "presentation/dino_scene.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

struct CasoForma {
    const char* nome;
    bool grafica3D;
    double dimensione;
};

class FormaDellaScena : public ::testing::TestWithParam<CasoForma> {};

TEST_P(FormaDellaScena, aOgniFotogramma_iPixelDipintiNellIngombro) {
    const CasoForma& c = GetParam();
    constexpr double inizio = 1000;
    PianificatoreVirtuale tempo{inizio};
    AmbienteScena ambiente;
    ambiente.pianificatore = &tempo;
    ambiente.orologio = tempo.orologio();
    if (c.grafica3D) ambiente.creaFigura3D = creaFigura3D({});
    bool finita = false;
    DinoScene scena("Giulia", "Ci vediamo alle 8 al solito posto?", "dino", c.grafica3D, false,
                    [&] { finita = true; }, ambiente);
    const QSize pixel(1280, 800);
    const QSizeF area = QSizeF(pixel) / c.dimensione;
    scena.prepara(area, c.dimensione);
    FormaScena forma(c.dimensione);
    scena.avvia();
    int fotogrammi = 0;
    int conFigura = 0;
    for (double t = inizio; !finita && t < inizio + 30; t += 1.0 / 30) {
        tempo.avanzaFinoA(t);
        const DinoScene::Copertura copertura = scena.copertura(area, t);
        const QRect ingombro = pixelCoperti(copertura.coperta, c.dimensione, pixel);
        QRect sporco;
        for (const QRectF& r : copertura.cambiate) sporco |= pixelCoperti(r, c.dimensione, pixel);
        // Halfway, as when a compositor went away and the window is shaped again.
        if (fotogrammi == 120) forma.dimentica();
        const QRegion tenuta = forma.aggiorna(scena, area, ingombro, sporco, t);
        const QRegion intera = FormaScena::dipinti(scena, area, ingombro, t, c.dimensione);
        const QRegion diversi = tenuta.xored(intera);
        const QRect d = diversi.boundingRect();
        ASSERT_TRUE(diversi.isEmpty())
            << "at " << t - inizio << " s, frame " << fotogrammi << ": " << diversi.rectCount()
            << " rectangles differ within " << d.width() << "x" << d.height() << "+" << d.x()
            << "+" << d.y() << " (changed " << sporco.width() << "x" << sporco.height() << "+"
            << sporco.x() << "+" << sporco.y() << ")";
        // What the frame painted for the shape serves the window's repaint of what changed,
        // at that moment only, and never for parts of the footprint it did not paint.
        QPoint angolo;
        const bool dipinta = !sporco.intersected(ingombro).isEmpty();
        EXPECT_EQ(forma.dipinta(QRegion(sporco), t, &angolo) != nullptr, dipinta) << t - inizio;
        EXPECT_EQ(forma.dipinta(QRegion(sporco), t + 0.01, &angolo), nullptr);
        if (fotogrammi != 120 && !sporco.contains(ingombro)) {
            EXPECT_EQ(forma.dipinta(QRegion(ingombro), t, &angolo), nullptr) << t - inizio;
        }
        ++fotogrammi;
        if (!intera.isEmpty()) ++conFigura;
    }
    EXPECT_TRUE(finita);
    // The scene was seen on screen for most of its frames.
    EXPECT_GT(conFigura, fotogrammi / 2);
}

INSTANTIATE_TEST_SUITE_P(, FormaDellaScena,
                         ::testing::Values(CasoForma{"piatta", false, 1},
                                           CasoForma{"piatta_ingrandita", false, 1.5},
                                           CasoForma{"3D", true, 1},
                                           CasoForma{"3D_ingrandita", true, 1.5}),
                         test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
