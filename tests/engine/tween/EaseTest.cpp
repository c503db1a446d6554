/*
 * Checks Evaluate in three ways: sample values for single curves, exact end points with clamping,
 * and the symmetry of in-out curves. The table catches a wrong formula, while the other two tests
 * check properties that many curves share. Failure messages print the number of the enum value, so
 * a failing curve is found by its position in Ease.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/Ease.hpp"

namespace engine::tween {
namespace {

struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

// Reference values worked out by hand from the usual easing formulas.
TEST(Ease, SamplePointsMatchTheStandardFormulas) {
    const float s = 1.0f - std::cos(3.14159265f / 4.0f);  // 1 - cos(pi/4)
    // Where a curve has several pieces, the sample picks one: OutBounce at 0.2 is on the first
    // arc, 7.5625 * 0.04 = 0.3025, and at 0.5 on the second. InOut samples at 0.25 are half the In
    // value at 0.5, so InOutBounce gives 0.234375 / 2.
    const EaseCase cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InSine, 0.5f, s},
        {Ease::OutSine, 0.5f, std::sin(3.14159265f / 4.0f)},
        {Ease::InOutSine, 0.25f, s / 2.0f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.25f, 0.03125f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.75f, 0.984375f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InOutCirc, 0.25f, (1.0f - std::sqrt(0.75f)) / 2.0f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.25f, -0.0996818f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.2f, 7.5625f * 0.04f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const EaseCase& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f)
            << "ease " << static_cast<int>(c.ease) << " at " << c.t;
}

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndClampsOutside) {
    // Goes by enum number from Linear to InOutBounce, so a curve added after InOutBounce is not
    // covered until the bound moves.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        const Ease ease = static_cast<Ease>(e);
        // Equality is exact on purpose. The plain InExpo formula 2^(10(t-1)) gives about 0.001 at
        // 0, which fails here.
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f) << e;
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f) << e;
        EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f) << e;
        EXPECT_EQ(Evaluate(ease, 1.5f), 1.0f) << e;
    }
}

TEST(Ease, InOutCurvesAreSymmetricAboutTheMiddle) {
    const Ease curves[] = {Ease::InOutSine,  Ease::InOutQuad,  Ease::InOutCubic,
                           Ease::InOutQuart, Ease::InOutQuint, Ease::InOutExpo,
                           Ease::InOutCirc,  Ease::InOutBack,  Ease::InOutBounce};
    for (Ease ease : curves) {
        EXPECT_NEAR(Evaluate(ease, 0.5f), 0.5f, 1e-5f) << static_cast<int>(ease);
        // Each pair mirrors about (0.5, 0.5): InOutQuad gives 0.02 at 0.1 and 0.98 at 0.9.
        for (float t : {0.1f, 0.3f, 0.45f})
            EXPECT_NEAR(Evaluate(ease, t) + Evaluate(ease, 1.0f - t), 1.0f, 1e-5f)
                << static_cast<int>(ease) << " at " << t;
    }
}

}  // namespace
}  // namespace engine::tween
