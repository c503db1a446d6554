/*
 * Tests haptic playback at three levels: a recording backend that notes what it is asked to play,
 * the static holder that forwards to whichever backend is set, and the rumble values used for each
 * preset. The recorder keeps requests apart from pulses actually played, which lets tests see
 * calls made while haptics are switched off. The holder is shared by the whole process, so its
 * fixture removes the backend after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "engine/platform/Debug.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/SdlRumbleHaptics.hpp"

namespace {

using engine::HapticPreset;
using engine::RecordingHaptics;

// The loops below cover just the presets listed here, so a new preset has to be added or it goes
// unchecked.
constexpr HapticPreset kAllPresets[] = {HapticPreset::LightImpact, HapticPreset::MediumImpact,
                                        HapticPreset::RigidImpact, HapticPreset::SoftImpact};

TEST(RecordingHaptics, FeelsPulsesOnlyWhileActiveButRecordsEveryRequest) {
    RecordingHaptics haptics;
    EXPECT_TRUE(haptics.IsActive());
    haptics.Play(HapticPreset::LightImpact);
    haptics.SetActive(false);
    EXPECT_FALSE(haptics.IsActive());
    // Asked for while switched off: it counts as requested but not as played, and is not made up
    // for when haptics come back on.
    haptics.Play(HapticPreset::RigidImpact);
    haptics.SetActive(true);
    haptics.Play(HapticPreset::SoftImpact);

    EXPECT_EQ(haptics.Played(),
              (std::vector<HapticPreset>{HapticPreset::LightImpact, HapticPreset::SoftImpact}));
    EXPECT_EQ(haptics.Requested(),
              (std::vector<HapticPreset>{HapticPreset::LightImpact, HapticPreset::RigidImpact,
                                         HapticPreset::SoftImpact}));
    // Lists only the two SetActive calls; the initial active state is not an entry.
    EXPECT_EQ(haptics.ActiveChanges(), (std::vector<bool>{false, true}));

    haptics.Clear();
    EXPECT_TRUE(haptics.Played().empty());
    EXPECT_TRUE(haptics.Requested().empty());
    EXPECT_TRUE(haptics.IsActive());
}

class HapticsHolderTest : public testing::Test {
protected:
    void TearDown() override { engine::Haptics::SetBackend(nullptr); }
};

TEST_F(HapticsHolderTest, ForwardsToTheBackendThatWasSet) {
    auto recording = std::make_shared<RecordingHaptics>();
    engine::Haptics::SetBackend(recording);

    engine::Haptics::Play(HapticPreset::MediumImpact);
    engine::Haptics::SetActive(false);
    EXPECT_FALSE(engine::Haptics::IsActive());
    engine::Haptics::Play(HapticPreset::RigidImpact);

    EXPECT_EQ(recording->Played(), std::vector<HapticPreset>{HapticPreset::MediumImpact});
    EXPECT_EQ(recording->Requested().size(), 2u);
}

TEST_F(HapticsHolderTest, WithoutABackendKeepsTheSwitchAndPlaysNothing) {
    auto recording = std::make_shared<RecordingHaptics>();
    engine::Haptics::SetBackend(recording);
    // The local shared_ptr keeps the recorder alive after it is detached, so the end of the test
    // can show that no call reached it.
    engine::Haptics::SetBackend(nullptr);

    EXPECT_TRUE(engine::Haptics::IsActive());
    engine::Haptics::SetActive(false);
    EXPECT_FALSE(engine::Haptics::IsActive());
    engine::Haptics::Play(HapticPreset::LightImpact);
    EXPECT_TRUE(recording->Requested().empty());
}

TEST(RumbleFor, EveryPresetIsAPerceptibleDistinctPulse) {
    // Two presets with the same three values would collapse into one entry and leave the set
    // smaller than the preset list.
    std::set<std::tuple<float, float, std::uint32_t>> seen;
    for (const HapticPreset preset : kAllPresets) {
        const engine::RumblePulse pulse = engine::RumbleFor(preset);
        // One motor above the threshold is enough, so a preset may use the low or the high one
        // alone.
        EXPECT_GT(std::max(pulse.lowFrequency, pulse.highFrequency), 0.1f)
            << engine::HapticPresetName(preset);
        EXPECT_LE(pulse.lowFrequency, 1.0f);
        EXPECT_LE(pulse.highFrequency, 1.0f);
        EXPECT_GE(pulse.durationMs, 20u);
        EXPECT_LE(pulse.durationMs, 150u);  // a one-shot tap, never a buzz
        seen.insert({pulse.lowFrequency, pulse.highFrequency, pulse.durationMs});
    }
    EXPECT_EQ(seen.size(), std::size(kAllPresets));
    EXPECT_GT(engine::RumbleFor(HapticPreset::RigidImpact).highFrequency,
              engine::RumbleFor(HapticPreset::LightImpact).highFrequency);
}

// Test machines have no controller: every call must be a harmless no-op.
TEST(SdlRumbleHaptics, WithoutAControllerDoesNothingAndKeepsTheSwitch) {
    engine::LogCapture log;
    engine::SdlRumbleHaptics haptics;
    EXPECT_TRUE(haptics.IsActive());
    for (const HapticPreset preset : kAllPresets) {
        haptics.Play(preset);
        // Played twice so that a repeated request, after the first has found no controller, is
        // covered too.
        haptics.Play(preset);
    }
    haptics.SetActive(false);
    EXPECT_FALSE(haptics.IsActive());
    haptics.Play(HapticPreset::RigidImpact);
    // Only errors are ruled out; a message at a lower level about the absent controller would
    // pass.
    EXPECT_TRUE(log.Messages(engine::LogLevel::Error).empty());
}

}  // namespace
