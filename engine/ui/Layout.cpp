/*
 * Computes where a UI object's rect lands, starting from a canvas or the bare screen and applying
 * one ChildFrame per RectTransform on the way down. A frame keeps its rect unscaled and carries
 * the accumulated scale and offset beside it, so anchors resolve in the parent's own units and
 * scaling is applied only when CanvasRect or ScreenRect maps the result. Nothing is cached:
 * FrameOf repeats the walk on every call.
 */
#include "engine/ui/Layout.hpp"

#include <algorithm>

#include "engine/core/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

namespace {
Rect Map(const LayoutFrame& f, const Rect& r, float k) {
    float x0 = (f.sx * r.x + f.ox) * k;
    float x1 = (f.sx * (r.x + r.width) + f.ox) * k;
    float y0 = (f.sy * r.y + f.oy) * k;
    float y1 = (f.sy * (r.y + r.height) + f.oy) * k;
    // A negative scale mirrors the rect; it still covers the same area.
    if (x1 < x0)
        std::swap(x0, x1);
    // For example, sy -1 and oy 100 turn a rect at y 10 of height 30 into edges 90 and 60,
    // returned as y 60, height 30.
    if (y1 < y0)
        std::swap(y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

Rect LayoutFrame::CanvasRect() const {
    return Map(*this, local, 1.0f);
}
Rect LayoutFrame::ScreenRect() const {
    return Map(*this, local, pixelsPerUnit);
}

LayoutFrame CanvasFrame(const Canvas& canvas) {
    LayoutFrame f;
    const Vector2 size = canvas.size();
    f.local = {0.0f, 0.0f, size.x, size.y};
    f.pixelsPerUnit = canvas.scaleFactor();
    return f;
}

LayoutFrame ScreenFrame(const Engine& engine) {
    LayoutFrame f;
    f.local = {0.0f, 0.0f, static_cast<float>(engine.screenWidth()),
               static_cast<float>(engine.screenHeight())};
    return f;
}

LayoutFrame ChildFrame(const LayoutFrame& parent, const RectTransform& rt) {
    const Rect& p = parent.local;
    const Vector2& amin = rt.anchorMin();
    const Vector2& amax = rt.anchorMax();
    const Vector2& pivot = rt.pivot();
    // The anchor box in the parent's units, then the rect around the pivot.
    const float ax0 = p.x + amin.x * p.width, ax1 = p.x + amax.x * p.width;
    const float ay0 = p.y + amin.y * p.height, ay1 = p.y + amax.y * p.height;
    // Anchors 0 and 1 in a parent 1000 wide with sizeDelta.x -40 give 960; equal anchors leave
    // sizeDelta alone.
    const float w = (ax1 - ax0) + rt.sizeDelta().x;
    const float h = (ay1 - ay0) + rt.sizeDelta().y;
    const float px = ax0 + (ax1 - ax0) * pivot.x + rt.anchoredPosition().x;
    const float py = ay0 + (ay1 - ay0) * pivot.y + rt.anchoredPosition().y;

    LayoutFrame f;
    f.local = {px - pivot.x * w, py - pivot.y * h, w, h};
    f.pixelsPerUnit = parent.pixelsPerUnit;
    // The object's scale acts around its pivot: canvas = parent(pivot + s * (q - pivot)).
    const Vector3& s = rt.transform()->localScale();
    f.sx = parent.sx * s.x;
    f.sy = parent.sy * s.y;
    // With pivot 550, scale 0.5 and an unscaled parent the offset is 275: local edges 450 and 650
    // land at 500 and 600, and the pivot stays at 550.
    f.ox = parent.ox + parent.sx * px * (1.0f - s.x);
    f.oy = parent.oy + parent.sy * py * (1.0f - s.y);
    return f;
}

LayoutFrame FrameOf(const Transform& t) {
    const GameObject* go = t.gameObject();
    // Tested first, so a nested canvas restarts at full screen and a RectTransform beside a Canvas
    // is ignored.
    if (const Canvas* canvas = go->GetComponent<Canvas>())
        return CanvasFrame(*canvas);
    const LayoutFrame parent = t.parent() ? FrameOf(*t.parent()) : ScreenFrame(go->engine());
    if (const RectTransform* rt = go->GetComponent<RectTransform>())
        return ChildFrame(parent, *rt);
    return parent;
}

}  // namespace engine::ui
