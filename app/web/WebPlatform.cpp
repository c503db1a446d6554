/*
 * Passes each change to the wrapped store and then calls `written_`, which must hold a function,
 * and turns haptic presets into vibration lengths.
 */
#include "app/web/WebPlatform.hpp"

#include "engine/platform/SdlRumbleHaptics.hpp"

namespace app {

void WriteBackPreferences::SetInt(const std::string& key, int value) {
    store_->SetInt(key, value);
    written_();
}

void WriteBackPreferences::SetFloat(const std::string& key, double value) {
    store_->SetFloat(key, value);
    written_();
}

void WriteBackPreferences::SetString(const std::string& key, const std::string& value) {
    store_->SetString(key, value);
    written_();
}

void WriteBackPreferences::DeleteKey(const std::string& key) {
    store_->DeleteKey(key);
    written_();
}

void WriteBackPreferences::DeleteAll() {
    store_->DeleteAll();
    written_();
}

// A pulse asked for while inactive is dropped, not kept until SetActive(true).
void VibrationHaptics::Play(engine::HapticPreset preset) {
    if (active_)
        vibrate_(static_cast<int>(engine::RumbleFor(preset).durationMs));
}

}  // namespace app
