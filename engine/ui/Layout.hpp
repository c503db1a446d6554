#pragma once

#include "engine/ui/UIMath.hpp"

namespace engine {
class Engine;
class Transform;
}  // namespace engine

namespace engine::ui {

class Canvas;
class RectTransform;

// Where a UI object's own units land on the canvas: canvas = scale * local + offset, and the
// object's rect in its own units. Pixels = canvas units * pixelsPerUnit.
struct LayoutFrame {
    float sx = 1.0f, sy = 1.0f;
    float ox = 0.0f, oy = 0.0f;
    Rect local;
    float pixelsPerUnit = 1.0f;

    Rect CanvasRect() const;
    Rect ScreenRect() const;
};

LayoutFrame CanvasFrame(const Canvas& canvas);
// For objects under no canvas: the screen in pixels.
LayoutFrame ScreenFrame(const Engine& engine);
// A child's frame inside its parent's.
LayoutFrame ChildFrame(const LayoutFrame& parent, const RectTransform& rect);
// The frame of any object, found by walking up to its canvas.
LayoutFrame FrameOf(const Transform& transform);

}  // namespace engine::ui
