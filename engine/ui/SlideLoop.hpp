#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/math/Vector2.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine::ui {

class RectTransform;

// Slides a UI element back and forth from where it was authored to `offset` beside it and back,
// once every `period` seconds of unscaled time, easing in and out at both ends: a finger that
// shows a drag, a prompt that bobs. Content: {"type": "SlideLoop", "offset": [200, 0],
// "period": 1.6}. It starts from the authored place each time its object is shown again.
class SlideLoop final : public MonoBehaviour {
public:
    static void Reflect(TypeBuilder<SlideLoop>& t);

    Vector2 offset{0.0f, 0.0f};
    float period = 1.6f;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    RectTransform* rect_ = nullptr;
    Vector2 rest_{};
    bool resting_ = true;
    double elapsed_ = 0.0;
};

}  // namespace engine::ui
