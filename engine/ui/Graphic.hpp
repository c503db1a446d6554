#pragma once

#include <cstdint>
#include <string>

#include <utility>
#include "engine/core/Color.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/ui/UIBehaviour.hpp"

namespace engine::ui {

// Where a label's text sits in its rect.
enum class TextAnchor : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

}  // namespace engine::ui

template <>
struct engine::EnumNames<engine::ui::TextAnchor> {
    using A = engine::ui::TextAnchor;
    static constexpr std::pair<A, const char*> values[] = {
        {A::UpperLeft, "UpperLeft"},       {A::UpperCenter, "UpperCenter"},
        {A::UpperRight, "UpperRight"},     {A::MiddleLeft, "MiddleLeft"},
        {A::MiddleCenter, "MiddleCenter"}, {A::MiddleRight, "MiddleRight"},
        {A::LowerLeft, "LowerLeft"},       {A::LowerCenter, "LowerCenter"},
        {A::LowerRight, "LowerRight"}};
};

namespace engine::ui {

class RectTransform;

// Something drawn in its object's rect: an image or a text label. A graphic with raycastTarget
// set takes the pointer (and blocks what lies under it); the press goes to the nearest enabled
// button, toggle or slider on its object or above it.
class Graphic : public UIBehaviour {
public:
    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }
    RectTransform* rectTransform() const;

protected:
    explicit Graphic(bool raycastTargetByDefault)
        : UIBehaviour(Kind::Graphic), raycastTarget_(raycastTargetByDefault) {}
    template <class T>
    static void ReflectGraphic(TypeBuilder<T>& t) {
        t.Field("color", &T::color_);
        t.Field("raycastTarget", &T::raycastTarget_);
    }

private:
    Color color_ = Color::white();
    bool raycastTarget_;
};

// A coloured rectangle or a named picture, tinted by the colour: "" or "white" is a plain rect,
// "rounded" and "circle" the engine's own shapes, and any other name a picture registered with
// ui::RegisterSprite (engine/ui/Sprite.hpp); an unknown name draws a plain rect.
// A panel is an Image with children.
class Image final : public Graphic {
public:
    Image() : Graphic(true) {}

    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string s) { sprite_ = std::move(s); }

    static void Reflect(TypeBuilder<Image>& t);

private:
    friend class Graphic;
    std::string sprite_;
};

// A UI text label. fontSize is in canvas units (it scales with the canvas and the Transform).
// Labels do not take the pointer unless raycastTarget is authored on.
class Text final : public Graphic {
public:
    Text() : Graphic(false) {}

    const std::string& text() const { return text_; }
    void SetText(std::string s) { text_ = std::move(s); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a; }
    bool bold() const { return bold_; }
    void SetBold(bool b) { bold_ = b; }
    // Outline width as a fraction of the font size (0 = none), and its colour.
    float outlineWidth() const { return outlineWidth_; }
    void SetOutlineWidth(float w) { outlineWidth_ = w; }
    const Color& outlineColor() const { return outlineColor_; }
    void SetOutlineColor(const Color& c) { outlineColor_ = c; }

    static void Reflect(TypeBuilder<Text>& t);

private:
    friend class Graphic;
    std::string text_;
    float fontSize_ = 40.0f;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    bool bold_ = false;
    float outlineWidth_ = 0.0f;
    Color outlineColor_{0.1f, 0.1f, 0.15f, 1.0f};
};

}  // namespace engine::ui
