#pragma once

#include "engine/platform/Haptics.hpp"

namespace Quorvel {

using HapticPreset = engine::HapticPreset;

// The game's door to the haptics library: an active switch and one-shot presets. Pulses go to
// the device's motor only: no fallback to plain vibration and no game controller chosen.
class HapticsLibrary {
public:
    static void SetHapticsActive(bool active);
    static bool IsHapticsActive();
    // Ignored by the library while it is switched off.
    static void Haptic(HapticPreset preset);
};

}  // namespace Quorvel
