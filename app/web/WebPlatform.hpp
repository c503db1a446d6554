#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/Haptics.hpp"
#include "engine/platform/Preferences.hpp"

namespace app {

// A store whose every change is followed by a call, once it is in the store underneath: the
// page writes its data folder back to the browser's storage there.
class WriteBackPreferences final : public engine::PreferencesStore {
public:
    WriteBackPreferences(std::shared_ptr<engine::PreferencesStore> store,
                         std::function<void()> written)
        : store_(std::move(store)), written_(std::move(written)) {}

    int GetInt(const std::string& key, int defaultValue = 0) override {
        return store_->GetInt(key, defaultValue);
    }
    void SetInt(const std::string& key, int value) override;
    double GetFloat(const std::string& key, double defaultValue = 0.0) override {
        return store_->GetFloat(key, defaultValue);
    }
    void SetFloat(const std::string& key, double value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") override {
        return store_->GetString(key, defaultValue);
    }
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override { return store_->HasKey(key); }
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;

private:
    std::shared_ptr<engine::PreferencesStore> store_;
    std::function<void()> written_;
};

// Haptics on a phone's vibration motor: each pulse is one vibration of the preset's length
// (the lengths the desktop's controller rumble uses), passed to `vibrate`; none while off.
class VibrationHaptics final : public engine::HapticsBackend {
public:
    explicit VibrationHaptics(std::function<void(int milliseconds)> vibrate)
        : vibrate_(std::move(vibrate)) {}

    void SetActive(bool active) override { active_ = active; }
    bool IsActive() const override { return active_; }
    void Play(engine::HapticPreset preset) override;

private:
    std::function<void(int)> vibrate_;
    bool active_ = true;
};

}  // namespace app
