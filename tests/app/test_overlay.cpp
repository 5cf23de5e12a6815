// The overlay's frame clock: frames at 60 a second (30 while the scene is still), each in the
// middle of its sixtieth whatever the timer's delay. Its frames through straight pixels: each
// one the scene's painting of what changed, at its place; a display that refuses them gets
// Qt's painting instead.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <optional>
#include <vector>

#include "app/forma_scena.h"
#include "app/overlay.h"
#include "app/servizi_desktop_in_memoria.h"
#include "comune/pianificatore.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

struct CasoAttesa {
    const char* nome;
    double inSessantesimo;  // where the frame falls in its sixtieth (0 its start, 1 its end)
    bool fermo;
    int attesaMs;
};

class AttesaFotogramma : public ::testing::TestWithParam<CasoAttesa> {};

TEST_P(AttesaFotogramma, prossimoANellaMetaDelSessantesimo) {
    const CasoAttesa& c = GetParam();
    const double t = 1797660000 + (1234 + c.inSessantesimo) / Overlay::fotogrammiAlSecondo;
    const int attesa = Overlay::attesaFotogramma(t, c.fermo);
    EXPECT_EQ(attesa, c.attesaMs);
    // The next frame falls in the next sixtieth (the one after while still), never the same.
    const double dopo = (t + attesa / 1000.0) * Overlay::fotogrammiAlSecondo;
    EXPECT_EQ(std::floor(dopo) - std::floor(t * Overlay::fotogrammiAlSecondo), c.fermo ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(, AttesaFotogramma,
                         ::testing::Values(CasoAttesa{"nelMezzo", 0.5, false, 17},
                                           CasoAttesa{"inAnticipo", 0.02, false, 25},
                                           CasoAttesa{"inRitardo", 0.95, false, 10},
                                           CasoAttesa{"fermo_nelMezzo", 0.5, true, 34},
                                           CasoAttesa{"fermo_inRitardo", 0.95, true, 26}),
                         test::NomeDelCaso{});

// One step of a scene: the compositor comes or goes (or stays), then the scene moves on to
// `secondi` after its start.
struct Tappa {
    double secondi;
    std::optional<bool> compositore;
};

struct CasoDiretti {
    const char* nome;
    bool presi;  // whether the display takes straight pixels
    bool compositore;
    std::vector<Tappa> tappe;
};

void PrintTo(const CasoDiretti& c, std::ostream* os) { *os << c.nome; }

class PixelDiretti : public ::testing::TestWithParam<CasoDiretti> {};

TEST_P(PixelDiretti, fotogrammi_laScenaAlSuoPosto) {
    const CasoDiretti& c = GetParam();
    constexpr double inizio = 1000;
    PianificatoreVirtuale tempo{inizio};
    AmbienteScena ambiente;
    ambiente.pianificatore = &tempo;
    ambiente.orologio = tempo.orologio();
    auto scena = std::make_unique<DinoScene>(
        "Giulia", "Ci vediamo alle 8?", "dino", false, false, [] {}, ambiente);
    DinoScene& vista = *scena;
    ServiziDesktopInMemoria desktop;
    desktop.impostaCompositore(c.compositore);
    desktop.pixelDirettiOfferti = true;
    desktop.pixelDirettiPresi = c.presi;
    const QRect area(0, 0, 800, 400);
    Overlay overlay(std::move(scena), area, desktop.osservaCompositore(), false);
    overlay.impostaPixelDiretti(desktop.pixelDiretti(0));
    EXPECT_EQ(overlay.testAttribute(Qt::WA_PaintOnScreen), c.compositore);
    overlay.show();
    const auto conFigura = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y))) return true;
        return false;
    };
    for (const Tappa& tappa : c.tappe) {
        if (tappa.compositore) desktop.impostaCompositore(*tappa.compositore);
        QCoreApplication::processEvents();  // the repaint a change may ask for
        const std::size_t prima = desktop.mostrati().size();
        const QRegion formaPrima = overlay.mask();
        const double t = inizio + tappa.secondi;
        tempo.avanzaFinoA(t);
        // The next frame, with the figure in it: shown straight, or shaping the window.
        const auto fatto = [&] {
            if (!overlay.testAttribute(Qt::WA_PaintOnScreen))
                return !c.presi || overlay.mask() != formaPrima;
            return desktop.mostrati().size() > prima &&
                   conFigura(desktop.mostrati().back().immagine);
        };
        const QDeadlineTimer scadenza(5000);
        while (!scadenza.hasExpired() && !fatto())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_FALSE(scadenza.hasExpired()) << "a " << tappa.secondi << " s";
        if (!c.presi || overlay.sagomata()) {
            // Qt paints the window: nothing goes straight.
            EXPECT_EQ(desktop.mostrati().size(), prima);
            EXPECT_FALSE(overlay.testAttribute(Qt::WA_PaintOnScreen));
            continue;
        }
        EXPECT_TRUE(overlay.testAttribute(Qt::WA_PaintOnScreen));
        // Every frame's pixels laid where they were put, as the window holds them: the scene's
        // own painting at that moment.
        QImage finestra(area.size(), QImage::Format_ARGB32_Premultiplied);
        finestra.fill(Qt::transparent);
        {
            QPainter p(&finestra);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            for (const auto& [immagine, dove] : desktop.mostrati()) p.drawImage(dove, immagine);
        }
        const QImage attesa = scenaDipinta(vista, QSizeF(area.size()), area, t, 1, 1);
        int diversi = 0;
        for (int y = 0; y < attesa.height(); ++y)
            for (int x = 0; x < attesa.width(); ++x)
                diversi += finestra.pixel(x, y) != attesa.pixel(x, y);
        EXPECT_EQ(diversi, 0) << "a " << tappa.secondi << " s";
    }
}

// Half a second in, the figure is walking in from the right edge.
INSTANTIATE_TEST_SUITE_P(
    , PixelDiretti,
    ::testing::Values(CasoDiretti{"presi", true, true, {{0.5, {}}}},
                      // Shaped: Qt paints it.
                      CasoDiretti{"sagomata", true, false, {{0.5, {}}}},
                      // Shaped from while the bubble shows until it has gone.
                      CasoDiretti{"compositoreCheVaEViene",
                                  true,
                                  true,
                                  {{0.5, {}}, {2.5, {}}, {3.0, false}, {6.2, {}}, {6.5, true}}},
                      CasoDiretti{"rifiutati", false, true, {{0.5, {}}}}),
    test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
