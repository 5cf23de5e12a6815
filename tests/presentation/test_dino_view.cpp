// The flat dinosaur: its clock-driven pose and what it draws.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "presentation/dino_view.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

constexpr double pi = std::numbers::pi;

// One instant and the pose expected there. Angles are in degrees; `sobbalzo` is in points with y
// growing downwards, so negative means raised.
struct CasoPosa {
    const char* nome;
    bool camminando;
    double t;
    double gambaDietro, gambaDavanti, braccio, coda, sobbalzo;
};

class Posa : public ::testing::TestWithParam<CasoPosa> {};

TEST_P(Posa, clockDrivenAngles) {
    const CasoPosa c = GetParam();
    const PosaDino p = DinoView(c.camminando, 0, 0, 1).posa(c.t);
    EXPECT_NEAR(p.gambaDietro, c.gambaDietro, 1e-6);
    EXPECT_NEAR(p.gambaDavanti, c.gambaDavanti, 1e-6);
    EXPECT_NEAR(p.braccio, c.braccio, 1e-6);
    EXPECT_NEAR(p.coda, c.coda, 1e-6);
    EXPECT_NEAR(p.sobbalzo, c.sobbalzo, 1e-6);
}

// t values (about 3.6 s apart from the epoch's multiples, eyes open) where the sines peak.
INSTANTIATE_TEST_SUITE_P(
    Istanti, Posa,
    ::testing::Values(
        // sin(15 t) = 1: back leg +20°, front −20°, arm 20 − 12 = 8°, tail +5°, 5 points up.
        CasoPosa{"walkingPeak", true, (pi / 2 + 2 * pi * 10) / 15, 20, -20, 8, 5, -5},
        // sin(15 t) = −1: the other way, still 5 up (never below rest).
        CasoPosa{"walkingTrough", true, (3 * pi / 2 + 2 * pi * 10) / 15, -20, 20, 32, -5, -5},
        // sin(15 t) = 0: at rest height.
        CasoPosa{"walkingMid", true, 2 * pi * 10 / 15, 0, 0, 20, 0, 0},
        // standing, sin(2 t) = 1: 1.5 points up; legs straight; arm 20°; tail 5 sin(3 t).
        CasoPosa{"standingUp", false, pi / 4 + 2 * pi, 0, 0, 20,
                 5 * std::sin(3 * (pi / 4 + 2 * pi)), -1.5},
        CasoPosa{"standingDown", false, 3 * pi / 4, 0, 0, 20, 5 * std::sin(9 * pi / 4), 1.5}),
    ciarlino::test::NomeDelCaso{});

// Sampling every 0.01 s misses a peak of 5 sin(3 t) by at most 0.005 s, or about 0.0006 degrees,
// which fits the 1e-3 tolerance. The second check shifts an arbitrary instant by one full period,
// 2π/3.
TEST(DinoView, standingTail_swaysWithinFiveDegreesWithPeriod2Point09) {
    const DinoView d(false, 0, 0, 1);
    double massimo = 0;
    for (double t = 0; t < 10; t += 0.01) massimo = std::max(massimo, std::abs(d.posa(t).coda));
    EXPECT_NEAR(massimo, 5, 1e-3);
    EXPECT_NEAR(d.posa(1.234).coda, d.posa(1.234 + 2 * pi / 3).coda, 1e-9);
}

// The bob follows the size of the sine, not its sign. Five seconds cover about twelve strides, so
// both halves of the swing are sampled.
TEST(DinoView, walking_neverBelowRest) {
    const DinoView d(true, 0, 0, 1);
    for (double t = 0; t < 5; t += 0.003) EXPECT_LE(d.posa(t).sobbalzo, 0);
}

TEST(DinoView, blink_closedFor0Point12EveryThreePointSix) {
    const DinoView d(false, 0, 0, 1);
    struct Caso {
        double t;
        bool chiusi;
    };
    // The closed interval includes 0 and excludes 0.12. The cases at 7.2 s repeat the check two
    // whole periods later.
    for (const Caso c : {Caso{0.0, true}, Caso{0.11, true}, Caso{0.12, false}, Caso{1.0, false},
                         Caso{3.59, false}, Caso{7.2 + 0.05, true}, Caso{7.2 + 0.13, false}}) {
        EXPECT_EQ(d.posa(c.t).occhiChiusi, c.chiusi) << c.t;
    }
}

TEST(DinoView, pupils_lookingPositionAndHighlightTwoUpLeft) {
    struct Caso {
        double guarda;
        QPointF pupilla, riflesso;
    };
    // The pupil moves in a straight line with the look value: halfway between (-1, 0) and (-4, 3)
    // is (-2.5, 1.5). The highlight keeps its (-2, -2) offset throughout.
    for (const Caso c : {Caso{0, {-1, 0}, {-3, -2}}, Caso{1, {-4, 3}, {-6, 1}},
                         Caso{0.5, {-2.5, 1.5}, {-4.5, -0.5}}}) {
        const PosaDino p = DinoView(false, 0, c.guarda, 1).posa(1);
        EXPECT_EQ(p.pupilla, c.pupilla);
        EXPECT_EQ(p.riflesso, c.riflesso);
    }
}

// The second constructor argument opens the mouth and the fourth shows the smile. A closed mouth
// keeps 5 % of its height, so it is the zero opacity that hides it.
TEST(DinoView, mouth_squashedAndHiddenWhenClosed) {
    const PosaDino chiusa = DinoView(false, 0, 0, 1).posa(1);
    EXPECT_DOUBLE_EQ(chiusa.boccaScala, 0.05);
    EXPECT_DOUBLE_EQ(chiusa.boccaOpacita, 0);
    EXPECT_DOUBLE_EQ(chiusa.sorrisoOpacita, 1);
    const PosaDino aperta = DinoView(false, 1, 0, 0).posa(1);
    EXPECT_DOUBLE_EQ(aperta.boccaScala, 1);
    EXPECT_DOUBLE_EQ(aperta.boccaOpacita, 1);
    EXPECT_DOUBLE_EQ(aperta.sorrisoOpacita, 0);
}

// ---- on the drawn pixels ----

QImage disegna(const DinoView& d, double t) {
    // Ratio 1 and no painter scaling make pixel coordinates equal to canvas coordinates, which the
    // pixel tests below depend on. The fill is needed because a new QImage has undefined contents.
    QImage img(180, 150, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    d.disegna(p, t);
    return img;
}

// Compares each colour channel on its own and ignores alpha, so a caller that cares about
// transparency must check it separately.
bool vicino(QRgb a, const QColor& b, int tolleranza = 12) {
    return std::abs(qRed(a) - b.red()) <= tolleranza &&
           std::abs(qGreen(a) - b.green()) <= tolleranza &&
           std::abs(qBlue(a) - b.blue()) <= tolleranza;
}

// The margins over red and blue reject white and greys, whose channels are equal, without tying
// the tests to one exact shade of green.
bool verde(QRgb c) { return qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 20; }

// A moment with the eyes open and the standing bob at zero: t = 2π·k/2 near a multiple of 3.6.
constexpr double fermo = pi * 1146;  // 3600.26..., sin(2t) = 0, t mod 3.6 ≈ 0.26

TEST(DinoViewPixel, openMouth_showsInteriorToothAndTongue) {
    const QImage aperta = disegna(DinoView(false, 1, 0, 0), fermo);
    // The three samples go through the open mouth in one column, x = 36: teeth at y = 53, interior
    // at 62, tongue at 73. Moving the mouth shapes means moving these points.
    EXPECT_TRUE(vicino(aperta.pixel(36, 62), Tavolozza::internoBocca)) << "interior";
    EXPECT_TRUE(vicino(aperta.pixel(36, 53), Qt::white)) << "upper teeth";
    EXPECT_TRUE(vicino(aperta.pixel(36, 73), Tavolozza::lingua)) << "tongue";
    const QImage chiusa = disegna(DinoView(false, 0, 0, 1), fermo);
    EXPECT_TRUE(verde(chiusa.pixel(36, 58))) << "head, no mouth";
    EXPECT_TRUE(vicino(chiusa.pixel(33, 69), Tavolozza::contorno, 40)) << "smile";
}

TEST(DinoViewPixel, blink_squashesTheEye) {
    // The open instant is about 0.26 s into a blink period and the closed one 0.05 s, inside the
    // 0.12 s blink.
    const double aperti = fermo, chiusi = 3.6 * 1000 + 0.05;
    const QImage a = disegna(DinoView(false, 0, 0, 1), aperti);
    EXPECT_TRUE(vicino(a.pixel(60, 30), Qt::white)) << "upper white of the eye";
    EXPECT_TRUE(vicino(a.pixel(53, 38), Tavolozza::pupilla, 20)) << "pupil";
    const QImage c = disegna(DinoView(false, 0, 0, 1), chiusi);
    EXPECT_TRUE(verde(c.pixel(60, 30))) << "lid closed: head shows";
    EXPECT_FALSE(vicino(c.pixel(54, 34), Qt::white));
}

TEST(DinoViewPixel, partsInOrder_spikesBehindBodyHeadInFront) {
    const QImage img = disegna(DinoView(false, 0, 0, 1), fermo);
    // Both samples are in column 100, nine pixels apart: the upper one must show the spike and the
    // lower one the body painted over it.
    EXPECT_TRUE(vicino(img.pixel(100, 38), Tavolozza::arancio, 20)) << "spike above the body";
    EXPECT_TRUE(verde(img.pixel(100, 47))) << "spike base hidden behind the body";
    EXPECT_TRUE(vicino(img.pixel(110, 85), Tavolozza::pancia, 20)) << "belly";
    EXPECT_EQ(qAlpha(img.pixel(175, 10)), 0) << "transparent around";
    // The two alpha bounds together require a faint shadow: present, but far from opaque.
    EXPECT_GT(qAlpha(img.pixel(98, 146)), 20) << "ground shadow";
    EXPECT_LT(qAlpha(img.pixel(98, 146)), 60);
}

TEST(DinoViewPixel, bob_movesTheWholeFigure) {
    // Walking at abs(sin(15 t)) = 1 the figure is 5 points higher, standing at sin(2 t) = 1
    // 1.5 points: compare the ground shadow's centre, where no foot reaches.
    auto centroOmbra = [](const QImage& img) {
        // Averages the row centres weighted by alpha, which locates the shadow to a fraction of a
        // pixel. If the column were empty the result would be 0/0, and the comparisons with NaN
        // would fail.
        double somma = 0, pesi = 0;
        for (int y = 120; y < 150; ++y) {
            somma += qAlpha(img.pixel(150, y)) * (y + 0.5);
            pesi += qAlpha(img.pixel(150, y));
        }
        return somma / pesi;
    };
    auto misura = [&](bool tenute, double tolleranza) {
        // The drawing mode is static, shared by every `DinoView`, so it is put back to `tutto`
        // before returning; otherwise later tests would run in the wrong mode.
        DinoView::impostaTenuta(tenute ? DinoView::Tenuta::tutto : DinoView::Tenuta::forme);
        const double riposo = centroOmbra(disegna(DinoView(false, 0, 0, 1), fermo));
        const double passo =
            centroOmbra(disegna(DinoView(true, 0, 0, 1), (pi / 2 + 2 * pi * 10) / 15));
        const double respiro = centroOmbra(disegna(DinoView(false, 0, 0, 1), pi / 4 + 2 * pi));
        // Rows are counted downwards, so a raised figure has a smaller centre and the difference
        // from rest is positive.
        EXPECT_NEAR(riposo - passo, 5, tolleranza);
        EXPECT_NEAR(riposo - respiro, 1.5, tolleranza);
        DinoView::impostaTenuta(DinoView::Tenuta::tutto);
    };
    misura(false, 0.1);  // every shape drawn: exact
    // A rise of 1.5 points at ratio 1 can only land on 1 or 2 pixels, 0.5 away from the exact
    // value; the extra 0.01 absorbs rounding.
    misura(true, 0.51);  // kept images: the figure snaps to whole device pixels
}

TEST(DinoViewPixel, keptBodyAndHead_drawLikeTheShapes) {
    // At the scene's scale and ratio, mirrored or not, copying the kept parts gives the picture
    // the shapes give (the origin is on whole device pixels, so nothing is resampled).
    for (bool specchiata : {false, true}) {
        auto scena = [&](bool tenute) {
            DinoView::impostaTenuta(tenute ? DinoView::Tenuta::tutto : DinoView::Tenuta::forme);
            QImage img(QSize(400, 320), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(2);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.translate(30, 10);
            if (specchiata) {
                // Mirrors about x = 63, sending x to 126 - x. With the offset of 30 the mirrored
                // origin lies at 156 points, device pixel 312, so it stays on a whole pixel.
                p.translate(63, 0);
                p.scale(-1, 1);
                p.translate(-63, 0);
            }
            p.scale(0.7, 0.7);
            DinoView(false, 0, 1, 1).disegna(p, fermo);
            return img;
        };
        const QImage forme = scena(false), tenute = scena(true);
        // Restored before the checks, so that a failure cannot leave the shared mode changed.
        DinoView::impostaTenuta(DinoView::Tenuta::tutto);
        int diversi = 0, massimo = 0;
        for (int y = 0; y < forme.height(); ++y) {
            for (int x = 0; x < forme.width(); ++x) {
                const QRgb a = forme.pixel(x, y), b = tenute.pixel(x, y);
                const int d =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                massimo = std::max(massimo, d);
                // Differences of up to 8 levels in a channel are tolerated as edge rounding. Fewer
                // than 40 of the 128000 pixels may exceed that, and the largest difference is kept
                // for the failure message.
                diversi += d > 8;
            }
        }
        EXPECT_LT(diversi, 40) << (specchiata ? "mirrored" : "plain") << ", largest " << massimo;
    }
}

}  // namespace
}  // namespace ciarlino
