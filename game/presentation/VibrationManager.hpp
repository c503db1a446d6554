#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "game/platform/HapticsLibrary.hpp"

namespace Quorvel {

// The game's one door to the vibration motor: one named operation per felt event, at most one
// pulse asked for per frame, and the player's on/off choice kept in the preferences store. One
// component must sit in the scene: its end-of-frame step re-arms the one-pulse rule.
class VibrationManager : public engine::MonoBehaviour {
public:
    static constexpr const char* IsVibrationOn = "IsVibrationOn";

    static void OnStep();
    static void OnHitTree();
    static void OnConsumeAxe();
    static void OnExchangeWood();
    static void OnConsumeWood();
    static void OnHitMultiplier();

    // Later requests in the same frame are dropped, not queued; the rule counts requests, so a
    // request while haptics are off still uses up the frame's pulse.
    static void Haptic(HapticPreset preset);
    // Stores the choice, switches the library, then confirms with a soft pulse, which the
    // library plays only when switched on. The one-pulse rule does not apply to it.
    static void OnHapticStateChanged(bool isOn);
    static void Init(bool isOn);

    static bool IsHapticPlayedOnThisFrame() { return _isHapticPlayedOnThisFrame; }
    // For a fresh scene: the flag otherwise outlives the scene that set it.
    static void ClearFrameFlag() { _isHapticPlayedOnThisFrame = false; }

    void LateUpdate() override;

private:
    static inline bool _isHapticPlayedOnThisFrame = false;
};

}  // namespace Quorvel
