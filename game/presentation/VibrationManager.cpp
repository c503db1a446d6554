/*
 * Maps game events to haptic presets and funnels them through Haptic, which lets the first request
 * of a frame through and sets a static flag that LateUpdate clears.
 */
#include "game/presentation/VibrationManager.hpp"

#include "engine/platform/PlayerPrefs.hpp"

namespace Quorvel {

void VibrationManager::OnStep() {
    Haptic(HapticPreset::LightImpact);
}

void VibrationManager::OnHitTree() {
    Haptic(HapticPreset::RigidImpact);
}

void VibrationManager::OnConsumeAxe() {
    Haptic(HapticPreset::SoftImpact);
}

void VibrationManager::OnExchangeWood() {
    Haptic(HapticPreset::RigidImpact);
}

void VibrationManager::OnConsumeWood() {
    Haptic(HapticPreset::RigidImpact);
}

void VibrationManager::OnHitMultiplier() {
    Haptic(HapticPreset::MediumImpact);
}

// The first request wins, not the strongest: a step followed by a tree hit in the same frame gives
// only the light pulse.
void VibrationManager::Haptic(HapticPreset preset) {
    if (_isHapticPlayedOnThisFrame)
        return;
    _isHapticPlayedOnThisFrame = true;
    HapticsLibrary::Haptic(preset);
}

void VibrationManager::OnHapticStateChanged(bool isOn) {
    engine::PlayerPrefs::SetInt(IsVibrationOn, isOn ? 1 : 0);
    HapticsLibrary::SetHapticsActive(isOn);
    HapticsLibrary::Haptic(HapticPreset::SoftImpact);
}

// Switches the library alone, without saving the choice or playing a pulse.
void VibrationManager::Init(bool isOn) {
    HapticsLibrary::SetHapticsActive(isOn);
}

void VibrationManager::LateUpdate() {
    _isHapticPlayedOnThisFrame = false;
}

}  // namespace Quorvel
