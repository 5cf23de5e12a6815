// The preview tool's frames: a frame at an instant is the same whatever frames were drawn
// before it, for the flat dinosaur and for the 3D stand-in.

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "anteprima/recita.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

using anteprima::Copione;

Copione copione(bool grafica3D, double scala) {
    Copione c;
    c.titolo = QStringLiteral("Messaggi");
    c.testo = QStringLiteral("Ciao! Ci vediamo alle otto al solito posto?");
    c.personaggio = QStringLiteral("dino");
    c.grafica3D = grafica3D;
    c.scala = scala;
    return c;
}

// The frame at `t`, after the frames at every instant of `prima` (all before t).
QImage fotogrammaDopo(const Copione& c, std::vector<double> prima, double t) {
    prima.push_back(t);
    QImage ultimo;
    anteprima::recita(c, prima, [&](double, const QImage& img) { ultimo = img; });
    return ultimo;
}

// The instants of a history at `fps` frames per second, before t.
std::vector<double> storia(int fps, double t) {
    std::vector<double> istanti;
    for (double s : anteprima::cadenza(t, fps)) {
        if (s < t - 1e-9) istanti.push_back(s);
    }
    return istanti;
}

int pixelDiversi(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

struct CasoStoria {
    const char* nome;
    bool grafica3D;
    double scala;
};

void PrintTo(const CasoStoria& c, std::ostream* os) { *os << c.nome; }

class FotogrammaSenzaStoria : public ::testing::TestWithParam<CasoStoria> {};

TEST_P(FotogrammaSenzaStoria, frameAtAnInstant_sameAloneOrAfterAnyHistory) {
    const CasoStoria caso = GetParam();
    const Copione c = copione(caso.grafica3D, caso.scala);
    // Talking (the mouth cycles), at rest with the bubble, walking out.
    for (double t : {1.70, 2.6, 7.3}) {
        const QImage solo = fotogrammaDopo(c, {}, t);
        ASSERT_FALSE(solo.isNull());
        const std::vector<std::vector<double>> storie = {
            storia(100, t),
            storia(10, t),
            {0.013, 0.5, 1.449, 1.451, 1.65, 1.69},  // around the changes, then a gap
        };
        for (std::size_t i = 0; i < storie.size(); ++i) {
            std::vector<double> prima;
            for (double s : storie[i]) {
                if (s < t) prima.push_back(s);
            }
            EXPECT_EQ(pixelDiversi(fotogrammaDopo(c, prima, t), solo), 0)
                << "t = " << t << ", history " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Figure, FotogrammaSenzaStoria,
                         ::testing::Values(CasoStoria{"flat", false, 1},
                                           CasoStoria{"standIn", true, 1},
                                           CasoStoria{"standInRetina", true, 2}),
                         ciarlino::test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
