// The flat figure's frames as the scene paints them, at device pixel ratios 1, 1.5 and 2:
// the stored pictures of named moments of a scene, and every frame of a whole scene drawn
// from the images kept between frames against the same frame drawn part by part.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "presentation/dino_scene.h"
#include "presentation/dino_view.h"
#include "scena_di_prova.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

// A scene start at which the figure blinks 3.0 s in (standing, the bubble shown) and again
// at 6.6 s (walking out, mirrored).
constexpr double inizio = DinoView::epoca2001 + 3.6 * 219200000 + 0.65;
// 20 characters: 3.6 s of reading, the character leaves at 6.38 s and is gone at 7.33 s.
const char* const testo = "Arrivo tra 10 minuti";
// The right-hand end of a 480-point overlay, where the figure walks, rests and leaves.
constexpr double larghezzaArea = 480;
const QRectF zona(330, 0, 150, 125);

// One scene in virtual time, painted frame after frame as the overlay shows the zone.
class Palco : public test::ScenaDiProva {
public:
    Palco() : ScenaDiProva(inizio, QString::fromUtf8(testo)) {}
    QImage fotogramma(double t, double dpr, const QColor& sfondo) {
        return ScenaDiProva::fotogramma(t, QSizeF(larghezzaArea, 300), zona, dpr, sfondo);
    }
};

struct Momento {
    const char* nome;
    double t;
};

// The moments of the stored pictures, in scene order.
const std::vector<Momento> momenti = {
    {"entra", 0.5},
    {"sguardoInMovimento", 1.1},
    {"boccaAperta", 1.64},
    {"cicloBocca", 1.70},
    {"boccaSiChiude", 2.6},
    {"occhiChiusi", 3.02},
    {"esceOcchiChiusi", 6.62},
    {"esce", 6.9},
};

// The pixels two images differ in (both converted to straight alpha, as the stored ones are).
int pixelDiversi(const QImage& a, const QImage& b) {
    return test::pixelDiversi(a.convertToFormat(QImage::Format_ARGB32),
                              b.convertToFormat(QImage::Format_ARGB32));
}

struct CasoRapporto {
    const char* nome;
    double rapporto;
};

class Campioni : public ::testing::TestWithParam<CasoRapporto> {};

// The stored pictures were drawn by the figure before any part but its body and head was kept
// between frames: one row per ratio, one picture per moment. Here the moments are reached
// frame after frame at 60 frames a second, as on screen, so the kept images are in use.
TEST_P(Campioni, namedMoments_drawTheStoredPixels) {
    const double dpr = GetParam().rapporto;
    const QImage foglio(QStringLiteral(CIARLINO_DATI_TEST "/figura_piatta/momenti-%1.png")
                            .arg(static_cast<int>(dpr * 10)));
    ASSERT_FALSE(foglio.isNull());
    const QSize lato = (zona.size() * dpr).toSize();
    ASSERT_EQ(foglio.width(), lato.width() * static_cast<int>(momenti.size()));
    Palco palco;
    double t = 0;
    for (std::size_t i = 0; i < momenti.size(); ++i) {
        const Momento& m = momenti[i];
        for (; t < m.t - 1e-9; t += 1.0 / 60) (void)palco.fotogramma(t, dpr, Qt::transparent);
        QImage f = palco.fotogramma(m.t, dpr, Qt::transparent);
        f.setDevicePixelRatio(1);
        const QImage atteso =
            foglio.copy(lato.width() * static_cast<int>(i), 0, lato.width(), lato.height());
        EXPECT_EQ(pixelDiversi(f, atteso), 0) << m.nome;
    }
}

INSTANTIATE_TEST_SUITE_P(Rapporti, Campioni,
                         ::testing::Values(CasoRapporto{"ratio10", 1.0},
                                           CasoRapporto{"ratio15", 1.5},
                                           CasoRapporto{"ratio20", 2.0}),
                         ciarlino::test::NomeDelCaso{});

struct CasoScena {
    const char* nome;
    double dpr;
    QColor sfondo;  // what lies below the figure: the overlay's transparency, or a desktop
};
void PrintTo(const CasoScena& c, std::ostream* os) { *os << c.nome; }

class ScenaIntera : public ::testing::TestWithParam<CasoScena> {};

// Every frame of a whole scene at 60 frames a second, drawn from the kept images, against the
// same frame drawn with only the body and the head kept (as the figure was drawn before).
TEST_P(ScenaIntera, everyFrame_keptImagesDrawTheSamePixels) {
    const CasoScena c = GetParam();
    Palco palco;
    const long copiePrima = DinoView::copieDaImmagini();
    int fotogrammiDiversi = 0;
    for (int n = 0; n <= 7.4 * 60; ++n) {
        const double t = n / 60.0;
        DinoView::impostaTenuta(DinoView::Tenuta::tutto);
        const QImage tenuta = palco.fotogramma(t, c.dpr, c.sfondo);
        DinoView::impostaTenuta(DinoView::Tenuta::corpoETesta);
        const QImage disegnata = palco.fotogramma(t, c.dpr, c.sfondo);
        const int diversi = pixelDiversi(tenuta, disegnata);
        if (diversi > 0 && ++fotogrammiDiversi <= 5)
            ADD_FAILURE() << "t = " << t << ": " << diversi << " pixels differ";
    }
    DinoView::impostaTenuta(DinoView::Tenuta::tutto);
    EXPECT_EQ(fotogrammiDiversi, 0);
    // Most frames copy something (at least the ground shadow and the body), so the
    // comparison is not between two drawings of the same shapes.
    EXPECT_GT(DinoView::copieDaImmagini() - copiePrima, 7 * 60);
}

INSTANTIATE_TEST_SUITE_P(
    Rapporti, ScenaIntera,
    ::testing::Values(CasoScena{"ratio10", 1, Qt::transparent},
                      CasoScena{"ratio125", 1.25, Qt::transparent},
                      CasoScena{"ratio15", 1.5, Qt::transparent},
                      CasoScena{"ratio20", 2, Qt::transparent},
                      CasoScena{"ratio10OnDesktop", 1, QColor(0xd5, 0xdd, 0xe8)},
                      CasoScena{"ratio15OnDesktop", 1.5, QColor(0x20, 0x24, 0x30)},
                      CasoScena{"ratio20OnDesktop", 2, QColor(0xd5, 0xdd, 0xe8)}),
    ciarlino::test::NomeDelCaso{});

// A window without compositor draws every frame twice, its shape at ratio 1 and then itself:
// the same frame seen again makes no image of the swaying tail, and each ratio keeps its own
// previous frame, so both drawings still copy the parts that stand still.
TEST(FiguraTenuta, frameDrawnTwice_makesNoImageOfTheMovingTail) {
    struct Coppia {
        double forma, finestra;
    };
    for (const Coppia c : {Coppia{1, 1}, Coppia{1, 2}}) {
        auto disegna = [](double dpr, double t) {
            QImage img((QSizeF(150, 130) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.translate(10.37, 10);
            p.scale(DinoScene::scala, DinoScene::scala);
            DinoView(false, 0, 1, 1).disegna(p, t);
        };
        const long fatte = DinoView::immaginiFatte(), copie = DinoView::copieDaImmagini();
        // One second standing with the eyes open (t mod 3.6 from 0.3 to 1.3).
        for (int n = 0; n < 60; ++n) {
            const double t = 3.6 * 1389 + 0.3 + n / 60.0;
            disegna(c.forma, t);
            disegna(c.finestra, t);
        }
        // The ground shadow and everything in front of the tail, once per ratio.
        EXPECT_LE(DinoView::immaginiFatte() - fatte, 4) << c.forma << " and " << c.finestra;
        EXPECT_GE(DinoView::copieDaImmagini() - copie, 4 * 55) << c.forma << " and " << c.finestra;
    }
}

}  // namespace
}  // namespace ciarlino
