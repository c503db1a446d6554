/*
 * Game code calls the static Haptics methods, which forward to whichever backend the shared Slot
 * currently holds. RecordingHaptics is a backend that logs the calls it receives for later
 * inspection.
 */
#include "engine/platform/Haptics.hpp"

#include "engine/platform/BackendSlot.hpp"

namespace engine {

namespace {
using Slot = BackendSlot<HapticsBackend, NullHaptics>;
}  // namespace

const char* HapticPresetName(HapticPreset preset) {
    switch (preset) {
        case HapticPreset::LightImpact:
            return "LightImpact";
        case HapticPreset::MediumImpact:
            return "MediumImpact";
        case HapticPreset::RigidImpact:
            return "RigidImpact";
        case HapticPreset::SoftImpact:
            return "SoftImpact";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "Unknown";
}

void RecordingHaptics::SetActive(bool active) {
    active_ = active;
    activeChanges_.push_back(active);
}

void RecordingHaptics::Play(HapticPreset preset) {
    // Recorded before the switch is checked, so a pulse asked for while off appears in requested_
    // but not in played_.
    requested_.push_back(preset);
    if (active_) {
        played_.push_back(preset);
    }
}

void RecordingHaptics::Clear() {
    // Empties the records only; active_ keeps its current value.
    played_.clear();
    requested_.clear();
    activeChanges_.clear();
}

void Haptics::SetActive(bool active) {
    Backend().SetActive(active);
}
bool Haptics::IsActive() {
    return Backend().IsActive();
}
void Haptics::Play(HapticPreset preset) {
    Backend().Play(preset);
}

void Haptics::SetBackend(std::shared_ptr<HapticsBackend> backend) {
    Slot::Set(std::move(backend));
}

HapticsBackend& Haptics::Backend() {
    return Slot::Get();
}

}  // namespace engine
