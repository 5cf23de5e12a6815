// The overlay's frame clock: frames at 60 a second (30 while the scene is still), each in the
// middle of its sixtieth whatever the timer's delay.
#include <gtest/gtest.h>

#include "app/overlay.h"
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

INSTANTIATE_TEST_SUITE_P(
    , AttesaFotogramma,
    ::testing::Values(CasoAttesa{"nelMezzo", 0.5, false, 17}, CasoAttesa{"inAnticipo", 0.02, false, 25},
                      CasoAttesa{"inRitardo", 0.95, false, 10},
                      CasoAttesa{"fermo_nelMezzo", 0.5, true, 34},
                      CasoAttesa{"fermo_inRitardo", 0.95, true, 26}),
    test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
