/*
 * Builds a tween over a plain number and writes each step to a label as text; a null label gives
 * an empty tween.
 */
#include "game/presentation/NumberTweenExtensions.hpp"

#include <memory>

#include "engine/ui/Graphic.hpp"
#include "game/presentation/NumberUtils.hpp"

namespace Quorvel {

engine::tween::Tween NumberTweenExtensions::DONumberTextAnimate(engine::ui::Text* label,
                                                                double startValue, double endValue,
                                                                float duration) {
    if (!label)
        return {};
    // The number lives on the heap because both callbacks outlive this call and must share it: the
    // setter stores the unrounded value that the getter reads back, which the label's shortened
    // text could not supply.
    auto current = std::make_shared<double>(startValue);
    engine::tween::Tween tween =
        engine::tween::To([current] { return *current; },
                          [current, label](double v) {
                              *current = v;
                              label->SetText(Tools::Extensions::NumberUtils::DToStrMinified(v));
                          },
                          endValue, duration);
    tween.SetTarget(label)
        .SetUpdate(engine::tween::UpdateType::Manual)
        .SetEase(engine::tween::Ease::OutQuad);
    return tween;
}

}  // namespace Quorvel
