/*
 * Forwards each call straight to the engine's static haptics interface and keeps no switch state
 * of its own.
 */
#include "game/platform/HapticsLibrary.hpp"

namespace Quorvel {

void HapticsLibrary::SetHapticsActive(bool active) {
    engine::Haptics::SetActive(active);
}

bool HapticsLibrary::IsHapticsActive() {
    return engine::Haptics::IsActive();
}

void HapticsLibrary::Haptic(HapticPreset preset) {
    engine::Haptics::Play(preset);
}

}  // namespace Quorvel
