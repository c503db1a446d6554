#pragma once

namespace engine::tween {

// Easing curves. A tween that sets none runs OutQuad; a sequence runs its own timeline linearly
// unless given one (the tweens inside keep their own curves).
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased share of the way at time share t; t is clamped to 0-1 and the ends map exactly to
// 0 and 1 (Back and Elastic overshoot in between).
float Evaluate(Ease ease, float t);

}  // namespace engine::tween
