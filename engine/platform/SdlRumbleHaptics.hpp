#pragma once

#include <cstdint>

#include "engine/platform/Haptics.hpp"

struct _SDL_GameController;

namespace engine {

// How a preset feels on a game controller: the two motors' strengths (0-1) and the length.
struct RumblePulse {
    float lowFrequency;
    float highFrequency;
    std::uint32_t durationMs;
};

RumblePulse RumbleFor(HapticPreset preset);

// Desktop haptics: rumble on the first connected game controller. SDL's game-controller subsystem
// is started on the first pulse that needs it; when it cannot start, or no controller is
// connected, pulses do nothing. Starts active.
class SdlRumbleHaptics : public HapticsBackend {
public:
    SdlRumbleHaptics() = default;
    ~SdlRumbleHaptics() override;
    SdlRumbleHaptics(const SdlRumbleHaptics&) = delete;
    SdlRumbleHaptics& operator=(const SdlRumbleHaptics&) = delete;

    void SetActive(bool active) override { active_ = active; }
    bool IsActive() const override { return active_; }
    void Play(HapticPreset preset) override;

    // True while a controller is open for rumble.
    bool HasController() const { return controller_ != nullptr; }

private:
    bool EnsureController();

    bool active_ = true;
    bool initTried_ = false;
    bool initialised_ = false;
    bool scanned_ = false;
    std::uint64_t lastScanMs_ = 0;
    _SDL_GameController* controller_ = nullptr;
};

}  // namespace engine
