/*
 * Sends game events through VibrationManager and checks which presets reach the haptics device.
 * The manager's functions are static and share one per-frame flag: the first event uses it up,
 * later ones in that frame are dropped, and the component in the scene re-arms it as frames pass.
 * Tests therefore step a frame between events that should both count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SpineFixture.hpp"

namespace Quorvel::testing {
namespace {

using engine::HapticPreset;

class HapticsTest : public SpineTest {
protected:
    // The flag outlives a single test, so a frame has to pass with the component present before it
    // is surely armed. Clearing comes last, to start from an empty record.
    void SetUp() override {
        Make("Vibration")->AddComponent<VibrationManager>();
        Step();
        haptics_->Clear();
    }
};

TEST_F(HapticsTest, EachEventMapsToItsPreset) {
    struct Case {
        void (*event)();
        HapticPreset preset;
    };
    const Case cases[] = {
        {&VibrationManager::OnStep, HapticPreset::LightImpact},
        {&VibrationManager::OnHitTree, HapticPreset::RigidImpact},
        {&VibrationManager::OnConsumeAxe, HapticPreset::SoftImpact},
        {&VibrationManager::OnExchangeWood, HapticPreset::RigidImpact},
        {&VibrationManager::OnConsumeWood, HapticPreset::RigidImpact},
        {&VibrationManager::OnHitMultiplier, HapticPreset::MediumImpact},
    };
    std::vector<HapticPreset> expected;
    for (const Case& c : cases) {
        c.event();
        // Without this frame only the first case would get through.
        Step();
        expected.push_back(c.preset);
    }
    EXPECT_EQ(haptics_->Played(), expected);
}

TEST_F(HapticsTest, OnePulsePerFrameTheFirstWins) {
    VibrationManager::OnStep();
    VibrationManager::OnHitTree();
    VibrationManager::OnHitMultiplier();
    Step();
    VibrationManager::OnHitTree();
    Step();
    // The requests are compared, not just what was played, so the dropped events must not even
    // reach the device.
    EXPECT_EQ(haptics_->Requested(),
              (std::vector<HapticPreset>{HapticPreset::LightImpact, HapticPreset::RigidImpact}));
}

TEST_F(HapticsTest, WhileOffNothingIsFeltButTheFrameIsStillUsedUp) {
    VibrationManager::OnHapticStateChanged(false);
    haptics_->Clear();
    VibrationManager::OnHitTree();
    EXPECT_TRUE(haptics_->Played().empty());
    EXPECT_TRUE(VibrationManager::IsHapticPlayedOnThisFrame());
    VibrationManager::OnHapticStateChanged(true);
    VibrationManager::OnStep();
    EXPECT_EQ(haptics_->Played(), std::vector<HapticPreset>{HapticPreset::SoftImpact})
        << "the confirmation pulse ignores the per-frame rule; the step after it is dropped";
}

TEST_F(HapticsTest, WithoutTheComponentTheRuleIsNeverReArmed) {
    engine().DestroyImmediate(engine().Find("Vibration"));
    VibrationManager::OnHitTree();
    // Three frames would be plenty with the component there. Without it the second hit is still
    // dropped, which leaves one request.
    Step(3);
    VibrationManager::OnHitTree();
    Step();
    EXPECT_EQ(haptics_->Requested().size(), 1u);
}

TEST_F(HapticsTest, SwitchingStoresTheChoiceAndInitStoresNothing) {
    VibrationManager::OnHapticStateChanged(false);
    // The fallback of 5 keeps a missing key from passing as a stored 0.
    EXPECT_EQ(prefs_->GetInt("IsVibrationOn", 5), 0);
    EXPECT_FALSE(haptics_->IsActive());
    prefs_->DeleteAll();
    haptics_->Clear();
    // The keys were deleted and the record cleared just before, so any write or pulse made by Init
    // would show.
    VibrationManager::Init(true);
    EXPECT_TRUE(haptics_->IsActive());
    EXPECT_FALSE(prefs_->HasKey("IsVibrationOn"));
    EXPECT_TRUE(haptics_->Requested().empty());
}

}  // namespace
}  // namespace Quorvel::testing
