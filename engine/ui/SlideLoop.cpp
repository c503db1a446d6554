/*
 * Slides a RectTransform along a cosine wave from a rest position, which is captured on enable and
 * put back on disable.
 */
#include "engine/ui/SlideLoop.hpp"

#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

void SlideLoop::Reflect(TypeBuilder<SlideLoop>& t) {
    t.Field("offset", &SlideLoop::offset);
    t.Field("period", &SlideLoop::period).Range(0.05f, 3600.0f);
}

void SlideLoop::OnEnable() {
    rect_ = gameObject()->GetComponent<RectTransform>();
    // Without this check, a second OnEnable with no OnDisable between them would take a mid-slide
    // position as the rest place.
    if (rect_ && resting_)
        rest_ = rect_->anchoredPosition();
    resting_ = false;
    elapsed_ = 0.0;
}

// Back at the authored place, so a layout read while hidden, or the next showing, starts there.
void SlideLoop::OnDisable() {
    if (rect_)
        rect_->SetAnchoredPosition(rest_);
    resting_ = true;
}

void SlideLoop::Update() {
    if (!rect_)
        return;
    elapsed_ = std::fmod(elapsed_ + Time::unscaledDeltaTime(), static_cast<double>(period));
    constexpr double kTau = 6.283185307179586;
    // Goes 0 to 1 and back each period: with period 1.6, elapsed 0.4 gives 0.5 and 0.8 gives 1.
    const float along =
        static_cast<float>(0.5 - 0.5 * std::cos(kTau * elapsed_ / static_cast<double>(period)));
    rect_->SetAnchoredPosition(rest_ + offset * along);
}

}  // namespace engine::ui
