#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/ui/UIBehaviour.hpp"
#include "engine/ui/UIMath.hpp"

namespace engine::ui {

class Canvas;

// The rectangle of a UI object, placed inside its parent's rectangle (or the canvas's):
// - anchorMin / anchorMax: corners of the anchor box as fractions of the parent rect ((0, 0)
//   bottom left, (1, 1) top right). Equal anchors pin a point; different anchors stretch, so the
//   edges keep their distances to the parent's edges when the parent (or the screen) resizes.
// - sizeDelta: the rect's size minus the anchor box's size (the plain size for pinned anchors).
// - pivot: the point of the rect (0-1 of its own size) that anchoredPosition places and that
//   the object's Transform scale shrinks or grows the rect around.
// - anchoredPosition: the pivot's offset from the anchor box's point at the pivot's fractions.
// Units are canvas units (the canvas's reference resolution). The Transform's x/y scale is
// honoured (scale tweens work); its position and rotation are not used by the UI. An object
// without a RectTransform under a canvas takes its parent's rect.
// The enabled flag has no effect on layout.
class RectTransform final : public UIBehaviour {
public:
    RectTransform() : UIBehaviour(Kind::RectTransform) {}

    const Vector2& anchorMin() const { return anchorMin_; }
    void SetAnchorMin(const Vector2& v) { anchorMin_ = v; }
    const Vector2& anchorMax() const { return anchorMax_; }
    void SetAnchorMax(const Vector2& v) { anchorMax_ = v; }
    const Vector2& pivot() const { return pivot_; }
    void SetPivot(const Vector2& v) { pivot_ = v; }
    const Vector2& anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(const Vector2& v) { anchoredPosition_ = v; }
    const Vector2& sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(const Vector2& v) { sizeDelta_ = v; }

    // The rect in canvas units, (0, 0) at the canvas's bottom left, after the scales of this
    // object and its parents.
    Rect CanvasRect() const;
    // The rect in screen pixels, (0, 0) at the bottom left (as the pointer reports it).
    Rect ScreenRect() const;
    // The rect's size in its own units (before any Transform scale).
    Vector2 size() const;
    // The canvas this rect is laid out in, or null.
    Canvas* canvas() const;

    static void Reflect(TypeBuilder<RectTransform>& t);

private:
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{};
    Vector2 sizeDelta_{100.0f, 100.0f};
};

}  // namespace engine::ui
