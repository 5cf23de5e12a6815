// Animated values: eased curves, the damped spring, changes while moving.

#include <gtest/gtest.h>

#include <cmath>

#include "presentation/animazione.h"

namespace ciarlino {
namespace {

TEST(Curve, easedCurves_startAndEndAndBend) {
    using T = Curva::Tipo;
    for (T tipo : {T::lineare, T::easeIn, T::easeOut, T::easeInOut}) {
        EXPECT_DOUBLE_EQ(progressoCurva(tipo, 0), 0);
        EXPECT_DOUBLE_EQ(progressoCurva(tipo, 1), 1);
        double prima = 0;
        // Steps of 0.05 accumulate rounding, so the end point is checked separately above; the
        // 1e-12 slack lets rounding noise pass as monotonic.
        for (double x = 0.05; x <= 1; x += 0.05) {
            const double y = progressoCurva(tipo, x);
            EXPECT_GE(y, prima - 1e-12) << "monotonic";
            prima = y;
        }
    }
    EXPECT_DOUBLE_EQ(progressoCurva(T::lineare, 0.3), 0.3);
    // The bounds are 0.18 here and 0.42 on the next line, so a curve that is nearly straight fails
    // both.
    EXPECT_LT(progressoCurva(T::easeIn, 0.3), 0.3 * 0.6);       // starts at rest
    EXPECT_GT(progressoCurva(T::easeOut, 0.3), 0.3 * 1.4);      // starts fast
    EXPECT_NEAR(progressoCurva(T::easeInOut, 0.5), 0.5, 1e-3);  // symmetric
    EXPECT_LT(progressoCurva(T::easeInOut, 0.2), 0.2);
    EXPECT_GT(progressoCurva(T::easeInOut, 0.8), 0.8);
}

// Half of the 0.5 s has gone at 10.25, so the value is halfway from 2 to 4. Before the start time
// the old value holds, and after the end the target does.
TEST(ValoreAnimato, easedAnimation_fromOldToNewOverItsDuration) {
    ValoreAnimato v(2);
    v.anima(4, 10, Curva::lineare(0.5));
    EXPECT_DOUBLE_EQ(v.valore(9.9), 2);
    EXPECT_DOUBLE_EQ(v.valore(10), 2);
    EXPECT_DOUBLE_EQ(v.valore(10.25), 3);
    EXPECT_DOUBLE_EQ(v.valore(10.5), 4);
    EXPECT_DOUBLE_EQ(v.valore(99), 4);
    EXPECT_TRUE(v.inMovimento(10.2));
    EXPECT_FALSE(v.inMovimento(10.6));
}

TEST(ValoreAnimato, changeWhileMoving_startsFromTheValueShown) {
    ValoreAnimato v(0);
    v.anima(1, 0, Curva::easeInOut(0.2));
    const double mostrato = v.valore(0.1);
    // Turns back at half time. The new curve must begin at the value shown and not at the old
    // target 1, or the figure would jump; it then takes its own full 0.2 s, ending at 0.3.
    v.anima(0, 0.1, Curva::easeInOut(0.2));
    EXPECT_DOUBLE_EQ(v.valore(0.1), mostrato);
    EXPECT_NEAR(v.valore(0.1001), mostrato, 1e-3);
    EXPECT_NEAR(v.valore(0.3), 0, 1e-9);
}

TEST(ValoreAnimato, spring_overshootsSlightlyAndSettles) {
    // Response 0.45 s, damping 0.6: the first peak comes at half the damped period and
    // overshoots by exp(-pi ζ / sqrt(1-ζ²)) ≈ 9.5 %.
    ValoreAnimato v(0);
    v.anima(1, 0, Curva::molla(0.45, 0.6));
    // The damped frequency is 13.96 x 0.8 = 11.17 rad/s, so the first peak falls at about 0.281 s.
    const double wd = 2 * M_PI / 0.45 * std::sqrt(1 - 0.36);
    const double picco = M_PI / wd;
    EXPECT_NEAR(v.valore(picco), 1 + std::exp(-M_PI * 0.6 / 0.8), 1e-9);
    double massimo = 0;
    for (double t = 0; t < 2; t += 0.001) massimo = std::max(massimo, v.valore(t));
    // A 1 ms grid passes within 0.5 ms of the peak, where the curve is flat, so the sampled
    // maximum may miss it by only a few millionths.
    EXPECT_NEAR(massimo, v.valore(picco), 1e-5);
    EXPECT_NEAR(v.valore(1.5), 1, 1e-4);
    EXPECT_FALSE(v.inMovimento(2.0));
    EXPECT_TRUE(v.inMovimento(0.3));
}

TEST(ValoreAnimato, springInterrupted_keepsPositionAndMomentum) {
    ValoreAnimato v(0);
    v.anima(1, 0, Curva::molla(0.45, 0.6));
    const double dt = 1e-5;
    const double a = v.valore(0.1), prima = v.valore(0.1 - dt);
    v.anima(1, 0.1, Curva::molla(0.45, 0.6));  // same target again: no visible change
    EXPECT_NEAR(v.valore(0.1), a, 1e-12);
    // Compares the slope just after the restart with the slope just before it. A spring restarted
    // from rest would keep the position but show a slope near zero here.
    EXPECT_NEAR((v.valore(0.1 + dt) - a) / dt, (a - prima) / dt, 1e-2);
}

TEST(ValoreAnimato, imposta_takesEffectAtOnce) {
    ValoreAnimato v(0);
    v.anima(1, 0, Curva::lineare(1));
    // The linear run would show 0.5 at this instant; setting the value must drop it and move the
    // target too.
    v.imposta(7);
    EXPECT_DOUBLE_EQ(v.valore(0.5), 7);
    EXPECT_DOUBLE_EQ(v.destinazione(), 7);
}

}  // namespace
}  // namespace ciarlino
