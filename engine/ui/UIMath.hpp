#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/reflect/Registry.hpp"

namespace engine::ui {

// A 2D value of the UI: canvas units, anchors (0-1 of the parent rect) or pivots.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
};

// An axis-aligned rectangle, (x, y) its bottom-left corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included, so a point on the border of two touching rects hits both.
    constexpr bool Contains(float px, float py) const {
        return px >= x && px <= x + width && py >= y && py <= y + height;
    }
};

}  // namespace engine::ui

namespace engine {

// Authored as [x, y].
template <>
struct FieldCodec<ui::Vector2> {
    static const char* TypeName() { return "vector [x, y]"; }
    static bool Read(const Json& j, ui::Vector2& out, ReadContext& ctx) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
            ctx.Error("expected [x, y], got " + j.dump());
            return false;
        }
        out = {j[0].get<float>(), j[1].get<float>()};
        return true;
    }
    static Json Write(const ui::Vector2& v, WriteContext&) { return Json::array({v.x, v.y}); }
    static void Copy(const ui::Vector2& a, ui::Vector2& b, const CloneMap&) { b = a; }
};

}  // namespace engine
