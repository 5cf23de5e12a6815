// The Linux desktop services' own logic: the screen a scene goes to, the work area, sway's
// answer, and the check for an X display made before Qt starts.
#include <gtest/gtest.h>

#include <QList>
#include <QProcessEnvironment>
#include <QRect>

#include "app/desktop_linux/display_x.h"
#include "app/desktop_linux/schermo_attivo.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

// Checks four separate decisions of the Linux desktop code: which screen an active window belongs
// to, what the work area leaves of a screen, which output sway reports as focused, and what to
// tell the user when no X display can be used. The inputs are plain rectangles, JSON text and
// made-up environments, so no desktop session is needed. Unusable input has a fixed answer: index
// -1, the whole screen or an empty rectangle.
struct CasoSchermo {
    const char* nome;
    QRect finestra;
    int indice;
};

void PrintTo(const CasoSchermo& c, std::ostream* os) { *os << c.nome; }

class Schermo : public ::testing::TestWithParam<CasoSchermo> {};

TEST_P(Schermo, finestraAttiva_schermoConPiuArea) {
    const QList<QRect> schermi{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(schermoPerFinestra(schermi, GetParam().finestra), GetParam().indice);
}

// The window across the edge spans x 1800 to 2200, with 120 pixels on the first screen and 280 on
// the second, so the second wins. A window that touches no screen gives -1, not a default screen.
INSTANTIATE_TEST_SUITE_P(
    Casi, Schermo,
    ::testing::Values(CasoSchermo{"dentroIlPrimo", QRect(100, 100, 400, 300), 0},
                      CasoSchermo{"dentroIlSecondo", QRect(2000, 100, 400, 300), 1},
                      // Across the edge: the screen holding most of it.
                      CasoSchermo{"acavallo", QRect(1800, 0, 400, 300), 1},
                      CasoSchermo{"fuori", QRect(5000, 5000, 10, 10), -1},
                      CasoSchermo{"vuota", QRect(), -1},
                      CasoSchermo{"aSchermoIntero", QRect(1920, 0, 1280, 1024), 1}),
    ciarlino::test::NomeDelCaso{});

struct CasoLavoro {
    const char* nome;
    QRect schermo;
    qreal rapporto;
    QRect lavoro;
    QRect area;
};

class AreaDiLavoro : public ::testing::TestWithParam<CasoLavoro> {};

TEST_P(AreaDiLavoro, schermoTagliatoAllAreaDiLavoro) {
    const CasoLavoro& c = GetParam();
    EXPECT_EQ(tagliaAlLavoro(c.schermo, c.rapporto, c.lavoro), c.area);
}

// The work area covers the whole X11 desktop, so it is divided by the ratio and then cut to the
// one screen. At ratio 2, 64 becomes 32 and 1536 becomes 768. When the two do not meet, the whole
// screen is used, so a scene still has room.
INSTANTIATE_TEST_SUITE_P(Casi, AreaDiLavoro,
                         ::testing::Values(
                             // GNOME's top bar over two monitors side by side.
                             CasoLavoro{"barraInAltoPrimo", QRect(0, 0, 1280, 800), 1,
                                        QRect(0, 32, 2560, 768), QRect(0, 32, 1280, 768)},
                             CasoLavoro{"barraInAltoSecondo", QRect(1280, 0, 1280, 800), 1,
                                        QRect(0, 32, 2560, 768), QRect(1280, 32, 1280, 768)},
                             // X11 in device pixels, the screen in points.
                             CasoLavoro{"rapportoDue", QRect(0, 0, 1280, 800), 2,
                                        QRect(0, 64, 2560, 1536), QRect(0, 32, 1280, 768)},
                             CasoLavoro{"fuori", QRect(0, 0, 1280, 800), 1, QRect(5000, 0, 10, 10),
                                        QRect(0, 0, 1280, 800)}),
                         ciarlino::test::NomeDelCaso{});

struct CasoSway {
    const char* nome;
    const char* risposta;
    QRect uscita;
};

class UscitaSway : public ::testing::TestWithParam<CasoSway> {};

TEST_P(UscitaSway, rispostaGetOutputs_rettangoloDellUscitaAttiva) {
    EXPECT_EQ(uscitaAttivaSway(GetParam().risposta), GetParam().uscita);
}

// A truncated answer or one that is not an array gives the same empty rectangle as no focused
// output, so one check covers them all.
INSTANTIATE_TEST_SUITE_P(
    Casi, UscitaSway,
    ::testing::Values(
        CasoSway{
            "laSeconda",
            R"([{"name":"HEADLESS-1","focused":false,"rect":{"x":0,"y":0,"width":1280,"height":800}},
                     {"name":"HEADLESS-2","focused":true,"rect":{"x":1280,"y":0,"width":1280,"height":800}}])",
            QRect(1280, 0, 1280, 800)},
        CasoSway{"nessunaAttiva",
                 R"([{"focused":false,"rect":{"x":0,"y":0,"width":10,"height":10}}])", QRect()},
        CasoSway{"nonUnArray", R"({"focused":true})", QRect()},
        CasoSway{"rotta", "[{\"focused\":tr", QRect()}, CasoSway{"vuota", "", QRect()}),
    ciarlino::test::NomeDelCaso{});

// Starts from an empty environment, not the system's, so variables of the session running the
// tests cannot change the outcome.
QProcessEnvironment ambiente(std::initializer_list<std::pair<const char*, const char*>> voci) {
    QProcessEnvironment a;
    for (const auto& [nome, valore] : voci) a.insert(nome, valore);
    return a;
}

TEST(DisplayX, senzaDisplay_unaRigaChiara) {
    EXPECT_EQ(
        displayMancante(ambiente({})),
        "Ciarlino ha bisogno di un display X: DISPLAY non è impostata (avvialo dal desktop).");
    // WAYLAND_DISPLAY does not replace DISPLAY; it only makes the explanation more precise.
    EXPECT_EQ(displayMancante(ambiente({{"WAYLAND_DISPLAY", "wayland-0"}})),
              "Ciarlino ha bisogno di un display X: questa sessione Wayland non ha XWayland "
              "(DISPLAY non è impostata).");
    // A display that names no server.
    EXPECT_EQ(displayMancante(ambiente({{"DISPLAY", ":9876"}})),
              "Ciarlino ha bisogno di un display X: il display :9876 non risponde.");
    // Asking for xcb by name still needs a server that answers, so the check is not skipped.
    EXPECT_EQ(displayMancante(ambiente({{"DISPLAY", ":9876"}, {"QT_QPA_PLATFORM", "xcb"}})),
              "Ciarlino ha bisogno di un display X: il display :9876 non risponde.");
    // Another platform chosen on purpose is Qt's business.
    EXPECT_TRUE(displayMancante(ambiente({{"QT_QPA_PLATFORM", "offscreen"}})).isEmpty());
}

}  // namespace
}  // namespace ciarlino
