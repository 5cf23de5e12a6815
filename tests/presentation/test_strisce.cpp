// The scene's frames drawn off Qt's thread pool (images copied one for one, the moving parts'
// fills in bands of rows) against the same frames drawn as Qt draws them in one go: every
// frame of a whole scene, flat figure and bubble, at device pixel ratios 1, 1.5 and 2.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <ostream>

#include "comune/gui/strisce.h"
#include "presentation/dino_scene.h"
#include "presentation/dino_view.h"
#include "scena_di_prova.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

// A scene start at which the figure blinks while standing and again while walking out.
constexpr double inizio = DinoView::epoca2001 + 3.6 * 219200000 + 0.65;
// A 480-point overlay: the bubble rests at x 26 to 340, the figure at 338 to 464.
const QSizeF area(480, 300);
const QRectF zona(0, 0, 480, 130);

// The scene of every case.
class Palco : public test::ScenaDiProva {
public:
    Palco() : ScenaDiProva(inizio, QStringLiteral("Arrivo tra 10 minuti")) {}
    QImage fotogramma(double t, double dpr, const QColor& sfondo, bool ritaglia) {
        return ScenaDiProva::fotogramma(t, area, zona, dpr, sfondo, ritaglia);
    }
};

struct CasoStrisce {
    const char* nome;
    double dpr;
    QColor sfondo;  // the overlay's transparency, or a desktop below it
};
void PrintTo(const CasoStrisce& c, std::ostream* os) { *os << c.nome; }

class ScenaAStrisce : public ::testing::TestWithParam<CasoStrisce> {};

// Walking in, looking, talking with the bubble springing in, reading, the bubble shrinking
// away and walking out mirrored: each frame at 60 frames a second, every other one under the
// footprint's clip.
TEST_P(ScenaAStrisce, everyFrame_samePixelsAsDrawnInOneGo) {
    const CasoStrisce c = GetParam();
    Palco aStrisce, inUnaVolta;
    const long copie = Strisce::copieDirette(), bande = Strisce::disegniAStrisce();
    int fotogrammiDiversi = 0;
    for (int n = 0; n <= 7.4 * 60; ++n) {
        const double t = n / 60.0;
        Strisce::impostaAttive(true);
        const QImage a = aStrisce.fotogramma(t, c.dpr, c.sfondo, n % 2 == 1);
        Strisce::impostaAttive(false);
        const QImage b = inUnaVolta.fotogramma(t, c.dpr, c.sfondo, n % 2 == 1);
        const int diversi = test::pixelDiversi(a, b);
        if (diversi > 0 && ++fotogrammiDiversi <= 5)
            ADD_FAILURE() << "t = " << t << ": " << diversi << " pixels differ";
    }
    Strisce::impostaAttive(true);
    EXPECT_EQ(fotogrammiDiversi, 0);
    // The comparison is between two ways of drawing: most frames copied images one for one
    // and filled something in bands.
    EXPECT_GT(Strisce::copieDirette() - copie, 7 * 60);
    EXPECT_GT(Strisce::disegniAStrisce() - bande, 7 * 60);
}

INSTANTIATE_TEST_SUITE_P(
    Rapporti, ScenaAStrisce,
    ::testing::Values(CasoStrisce{"ratio10", 1, Qt::transparent},
                      CasoStrisce{"ratio15", 1.5, Qt::transparent},
                      CasoStrisce{"ratio20", 2, Qt::transparent},
                      CasoStrisce{"ratio10OnDesktop", 1, QColor(0xd5, 0xdd, 0xe8)},
                      CasoStrisce{"ratio20OnDesktop", 2, QColor(0x20, 0x24, 0x30)}),
    ciarlino::test::NomeDelCaso{});

struct CasoFumetto {
    const char* nome;
    double dpr;
    int copieFumetto;  // of the 161 widths, how many put the corner on whole device pixels
};
void PrintTo(const CasoFumetto& c, std::ostream* os) { *os << c.nome; }

class FumettoFermo : public ::testing::TestWithParam<CasoFumetto> {};

// The bubble at rest is copied one for one wherever its corner falls on whole device pixels:
// on overlays from 400 to 560 points wide it lies at every whole and half point, over a
// translucent background.
TEST_P(FumettoFermo, everyOverlayWidth_samePixelsAsDrawnInOneGo) {
    const CasoFumetto c = GetParam();
    const double dpr = c.dpr;
    const long copiePrima = Strisce::copieDirette();
    for (int larghezza = 400; larghezza <= 560; ++larghezza) {
        test::ScenaDiProva prova(inizio, QStringLiteral("Arrivo tra 10 minuti"));
        DinoScene& scena = prova.scena();
        prova.tempo().avanzaFinoA(inizio + 3.0);
        // At rest: within a twentieth of a point of full size, drawn at full size.
        ASSERT_NEAR(scena.disposizione(larghezza, inizio + 3.0).scalaFumetto, 1,
                    0.05 / Fumetto::larghezza);
        auto disegna = [&](bool attive) {
            Strisce::impostaAttive(attive);
            QImage img((QSizeF(larghezza, 130) * dpr).toSize(),
                       QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(QColor(10, 20, 30, 100));
            QPainter p(&img);
            scena.disegna(p, QSizeF(larghezza, 300), inizio + 3.0);
            return img;
        };
        const QImage aStrisce = disegna(true), inUnaVolta = disegna(false);
        Strisce::impostaAttive(true);
        ASSERT_EQ(test::pixelDiversi(aStrisce, inUnaVolta), 0) << larghezza << " points wide";
    }
    // Besides the figure's copies (two a frame at least), the bubble's where it lies on whole
    // device pixels.
    EXPECT_GE(Strisce::copieDirette() - copiePrima, 2 * 161 + c.copieFumetto);
}

// The corner lies at x = W - 454 and y = -10 points: at ratio 1.25 never on whole pixels (y is
// -12.5), at 1.5 on every even width.
INSTANTIATE_TEST_SUITE_P(Rapporti, FumettoFermo,
                         ::testing::Values(CasoFumetto{"ratio10", 1, 161},
                                           CasoFumetto{"ratio125", 1.25, 0},
                                           CasoFumetto{"ratio15", 1.5, 80},
                                           CasoFumetto{"ratio20", 2, 161},
                                           CasoFumetto{"ratio30", 3, 161}),
                         ciarlino::test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
