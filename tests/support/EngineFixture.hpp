#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/core/reflect/CoreTypes.hpp"

namespace engine::testing {

// A fresh engine per test, frames stepped with a chosen dt, and a pointer the test drives.
// Pointer positions are given in 0-1 screen units with (0, 0) at the bottom left.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() {
        RegisterCoreTypes();
        Random::InitState(12345);
        engine_ = std::make_unique<Engine>();
        pointer_ = std::make_shared<ManualPointerSource>();
        engine_->SetPointerSource(pointer_);
    }

    Engine& engine() { return *engine_; }

    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            engine_->Frame(dt);
    }
    // Steps whole frames of dt until at least `seconds` of frame time have passed.
    void StepSeconds(float seconds, float dt = 1.0f / 60.0f) {
        const int frames = static_cast<int>(seconds / dt + 0.999f);
        Step(frames, dt);
    }

    GameObject* Make(const std::string& name = "GameObject", Transform* parent = nullptr) {
        return engine_->CreateGameObject(name, parent);
    }

    float PixelX(float x01) const { return x01 * static_cast<float>(engine_->screenWidth()); }
    float PixelY(float y01) const { return y01 * static_cast<float>(engine_->screenHeight()); }
    // The events arrive in the next frame's input phase.
    void PointerDown(float x01, float y01) { pointer_->Down(PixelX(x01), PixelY(y01)); }
    void PointerMove(float x01, float y01) { pointer_->Move(PixelX(x01), PixelY(y01)); }
    void PointerUp(float x01, float y01) { pointer_->Up(PixelX(x01), PixelY(y01)); }

    std::unique_ptr<Engine> engine_;
    std::shared_ptr<ManualPointerSource> pointer_;
};

}  // namespace engine::testing
