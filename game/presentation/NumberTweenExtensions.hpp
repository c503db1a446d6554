#pragma once

#include "engine/tween/Tween.hpp"

namespace engine::ui {
class Text;
}

namespace Quorvel {

class NumberTweenExtensions {
public:
    // Counts the label's text from startValue to endValue over `duration` seconds, grouped whole
    // numbers below one million and the short form above. The tween is of the manual update
    // type, so it moves only while a TweenManualUpdater steps it; it dies with the label.
    static engine::tween::Tween DONumberTextAnimate(engine::ui::Text* label, double startValue,
                                                    double endValue, float duration);
};

}  // namespace Quorvel
