#include "engine/platform/SdlRumbleHaptics.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/platform/Debug.hpp"

namespace engine {

namespace {

Uint16 MotorStrength(float strength) {
    return static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f + 0.5f);
}

}  // namespace

RumblePulse RumbleFor(HapticPreset preset) {
    // Controller motors need a few tens of milliseconds to spin up, so even the lightest pulse
    // lasts long enough to be felt. Rigid is short and sharp (the fast motor), soft long and
    // round (the slow one).
    switch (preset) {
        case HapticPreset::LightImpact:
            return {0.15f, 0.3f, 40};
        case HapticPreset::MediumImpact:
            return {0.4f, 0.55f, 60};
        case HapticPreset::RigidImpact:
            return {0.6f, 1.0f, 45};
        case HapticPreset::SoftImpact:
            return {0.45f, 0.2f, 90};
    }
    return {0.0f, 0.0f, 0};
}

SdlRumbleHaptics::~SdlRumbleHaptics() {
    if (controller_ != nullptr) {
        SDL_GameControllerClose(controller_);
    }
    if (initialised_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool SdlRumbleHaptics::EnsureController() {
    if (!initTried_) {
        initTried_ = true;
        initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!initialised_) {
            Debug::Log(std::string("Controller rumble unavailable: ") + SDL_GetError());
        }
    }
    if (!initialised_) {
        return false;
    }
    if (controller_ != nullptr && !SDL_GameControllerGetAttached(controller_)) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
    }
    // Looking for a controller costs a device scan, so while none is connected it is done at most
    // once a second rather than on every pulse.
    const Uint64 nowMs = SDL_GetTicks64();
    if (controller_ == nullptr && (!scanned_ || nowMs - lastScanMs_ >= 1000)) {
        scanned_ = true;
        lastScanMs_ = nowMs;
        SDL_GameControllerUpdate();
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count && controller_ == nullptr; ++i) {
            if (SDL_IsGameController(i)) {
                controller_ = SDL_GameControllerOpen(i);
            }
        }
    }
    return controller_ != nullptr;
}

void SdlRumbleHaptics::Play(HapticPreset preset) {
    if (!active_ || !EnsureController()) {
        return;
    }
    const RumblePulse pulse = RumbleFor(preset);
    SDL_GameControllerRumble(controller_, MotorStrength(pulse.lowFrequency),
                             MotorStrength(pulse.highFrequency), pulse.durationMs);
}

}  // namespace engine
