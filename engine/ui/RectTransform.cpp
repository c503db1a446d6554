/*
 * Answers rect queries by rebuilding the object's LayoutFrame each time, so changed anchors,
 * scales or screen size show at once with no invalidation step.
 */
#include "engine/ui/RectTransform.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Layout.hpp"

namespace engine::ui {

Rect RectTransform::CanvasRect() const {
    return FrameOf(*transform()).CanvasRect();
}

Rect RectTransform::ScreenRect() const {
    return FrameOf(*transform()).ScreenRect();
}

Vector2 RectTransform::size() const {
    // Taken before scaling: a 200-unit rect at scale 0.5 reports 200 here, while CanvasRect gives
    // 100.
    const Rect r = FrameOf(*transform()).local;
    return {r.width, r.height};
}

Canvas* RectTransform::canvas() const {
    // Starts at this object, so a canvas beside the RectTransform is found first, matching
    // FrameOf.
    for (const Transform* t = transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>())
            return c;
    return nullptr;
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin_);
    t.Field("anchorMax", &RectTransform::anchorMax_);
    t.Field("pivot", &RectTransform::pivot_);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition_);
    t.Field("sizeDelta", &RectTransform::sizeDelta_);
}

}  // namespace engine::ui
