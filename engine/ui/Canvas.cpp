/*
 * Converts the engine's screen size into a canvas's own units and enrols canvases with the
 * UISystem while they are enabled. The scale and size are worked out from the current screen on
 * each call, so a resize needs no update here. CanvasGroup only registers its fields.
 */
#include "engine/ui/Canvas.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.hpp"
#include "engine/ui/UISystem.hpp"

namespace engine::ui {

UISystem& UIBehaviour::System() const {
    return UISystem::For(gameObject()->engine());
}

UISystem* UIBehaviour::SystemIfAny() const {
    return gameObject()->engine().GetSystem<UISystem>();
}

float Canvas::scaleFactor() const {
    const Engine& e = gameObject()->engine();
    const Vector2& ref = referenceResolution_;
    // A reference that is no size would divide by zero; such a canvas is drawn 1:1.
    if (!(ref.x > 0.0f) || !(ref.y > 0.0f))
        return 1.0f;
    // Blending logarithms mixes the two ratios geometrically: a 1080 x 960 screen against 1080 x
    // 1920 gives 0 and -1, so a match of 0.5 yields 2^-0.5, about 0.71, rather than the plain
    // average 0.75.
    const float logW = std::log2(static_cast<float>(e.screenWidth()) / ref.x);
    const float logH = std::log2(static_cast<float>(e.screenHeight()) / ref.y);
    // SetMatchWidthOrHeight stores any number, so the blend weight is limited here.
    const float m = std::clamp(matchWidthOrHeight_, 0.0f, 1.0f);
    return std::exp2(logW + (logH - logW) * m);
}

Vector2 Canvas::size() const {
    const Engine& e = gameObject()->engine();
    const float k = scaleFactor();
    return {static_cast<float>(e.screenWidth()) / k, static_cast<float>(e.screenHeight()) / k};
}

void Canvas::OnEnable() {
    System().AddCanvas(this);
}

void Canvas::OnDisable() {
    if (UISystem* s = SystemIfAny())
        s->RemoveCanvas(this);
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("sortOrder", &Canvas::sortOrder_);
    t.Field("referenceResolution", &Canvas::referenceResolution_)
        .Tooltip("canvas units across and up the screen at the reference screen size");
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight_).Range(0.0f, 1.0f);
}

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha_).Range(0.0f, 1.0f);
    t.Field("interactable", &CanvasGroup::interactable_);
    t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts_);
}

}  // namespace engine::ui
