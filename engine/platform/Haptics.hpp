#pragma once

#include <memory>
#include <vector>

namespace engine {

enum class HapticPreset { LightImpact, MediumImpact, RigidImpact, SoftImpact };

const char* HapticPresetName(HapticPreset preset);

// A haptics device: an on/off switch and one-shot pulses. While off, pulses are ignored.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() const = 0;
    virtual void Play(HapticPreset preset) = 0;
};

// Keeps the switch and plays nothing: the holder's default, and what devices without a motor get.
class NullHaptics : public HapticsBackend {
public:
    void SetActive(bool active) override { active_ = active; }
    bool IsActive() const override { return active_; }
    void Play(HapticPreset) override {}

private:
    bool active_ = true;
};

// Remembers every call, for tests. Starts active.
class RecordingHaptics : public HapticsBackend {
public:
    void SetActive(bool active) override;
    bool IsActive() const override { return active_; }
    void Play(HapticPreset preset) override;

    // The pulses that were felt: those asked for while active.
    const std::vector<HapticPreset>& Played() const { return played_; }
    // Every pulse asked for, felt or not.
    const std::vector<HapticPreset>& Requested() const { return requested_; }
    // The values passed to SetActive, in order.
    const std::vector<bool>& ActiveChanges() const { return activeChanges_; }
    void Clear();

private:
    bool active_ = true;
    std::vector<HapticPreset> played_;
    std::vector<HapticPreset> requested_;
    std::vector<bool> activeChanges_;
};

// The haptics device the game talks to; a NullHaptics until the host sets one.
class Haptics {
public:
    static void SetActive(bool active);
    static bool IsActive();
    static void Play(HapticPreset preset);

    // A null backend puts back a NullHaptics.
    static void SetBackend(std::shared_ptr<HapticsBackend> backend);
    static HapticsBackend& Backend();
};

}  // namespace engine
