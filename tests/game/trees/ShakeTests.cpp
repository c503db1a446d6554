/*
 * Checks the shake that a blow gives a tree model: how far it strays, how trauma adds up and when
 * it stops. The model rests at a local position other than zero, so coming back to rest cannot be
 * mistaken for being reset to the origin. Tests add trauma, step the engine and read Offset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/math/Vector3.hpp"
#include "game/trees/ShakeableTransform.hpp"

namespace Quorvel::testing {
namespace {

class ShakeTest : public engine::testing::EngineFixture {
protected:
    ShakeTest() {
        engine::GameObject* tree = Make("Tree");
        engine::GameObject* model = Make("Model", tree->transform());
        model->transform()->SetLocalPosition(rest_);
        shake_ = model->AddComponent<ShakeableTransform>();
        // Starts idle, so movement seen in a test comes from a blow.
        shake_->SetEnabled(false);
        Step();
    }
    engine::Vector3 Offset() const { return shake_->transform()->localPosition() - rest_; }

    const engine::Vector3 rest_{0.0f, -0.5f, 0.0f};
    ShakeableTransform* shake_ = nullptr;
};

TEST_F(ShakeTest, ABlowJittersWithinTheShakeOnBothSidesAndComesBackToRestAfterAFifthOfASecond) {
    shake_->AddSmallTrauma();
    EXPECT_FLOAT_EQ(shake_->Trauma(), 0.3f);
    // Peak shake 0.3^2 = 0.09 of the largest offset on each axis.
    const float bound = 0.09f * 0.5f + 1e-5f;
    // A single frame may happen to land on rest, so one displaced frame among the 11 is enough.
    bool moved = false;
    for (int i = 0; i < 11; ++i) {
        Step();
        const engine::Vector3 o = Offset();
        EXPECT_LE(std::fabs(o.x), bound);
        EXPECT_LE(std::fabs(o.y), bound);
        EXPECT_LE(std::fabs(o.z), bound);
        moved = moved || o.sqrMagnitude() > 0.0f;
    }
    EXPECT_TRUE(moved);
    EXPECT_LT(shake_->Trauma(), 0.3f);
    StepSeconds(0.1f);
    EXPECT_EQ(shake_->transform()->localPosition(), rest_);
    EXPECT_EQ(shake_->Trauma(), 0.0f);
    EXPECT_FALSE(shake_->enabled());
}

TEST_F(ShakeTest, TraumaAddsUpButNeverPassesOneAndTheFirstBlowsTimerEndsTheShake) {
    for (int i = 0; i < 5; ++i)
        shake_->AddBigTrauma();
    EXPECT_EQ(shake_->Trauma(), 1.0f);

    StepSeconds(0.25f);
    ASSERT_FALSE(shake_->enabled());
    shake_->AddSmallTrauma();
    // The second blow lands at 0.1 s and the check below comes at 0.21 s. A timer restarted by
    // that blow would have run for 0.11 s and would still be shaking.
    StepSeconds(0.1f);
    shake_->AddMiddleTrauma();
    EXPECT_LE(shake_->Trauma(), 1.0f);
    EXPECT_GT(shake_->Trauma(), 0.6f);
    // 0.2 s after the first of the two blows, not after the second.
    StepSeconds(0.11f);
    EXPECT_FALSE(shake_->enabled());
    EXPECT_EQ(shake_->Trauma(), 0.0f);
    EXPECT_EQ(shake_->transform()->localPosition(), rest_);
}

}  // namespace
}  // namespace Quorvel::testing
