#pragma once

#include <string>

#include <utility>
#include "engine/core/Color.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/EnabledList.hpp"

namespace engine {

enum class TextAlignment { Left, Center, Right };

template <>
struct EnumNames<TextAlignment> {
    static constexpr std::pair<TextAlignment, const char*> values[] = {
        {TextAlignment::Left, "Left"},
        {TextAlignment::Center, "Center"},
        {TextAlignment::Right, "Right"}};
};

// A text label in the 3D world (a tree's piece count, a gate's "x3", a floating "+5"). The
// renderer draws it when IsActiveAndEnabled(): one line (or several, split at '\n') whose
// height is `fontSize` metres times the transform's world scale, anchored at the transform's
// position horizontally by `alignment` and centred vertically, in `color` (alpha = opacity; a
// label is always drawn blended). With `faceCamera` set it turns to face the camera; otherwise
// it lies in the transform's x-y plane, read from -z.
//
// Content: {"type": "TextMesh", "text": "5", "color": "#FFFFFF", "fontSize": 0.6,
// "alignment": "Center", "faceCamera": true, "outlineColor": "#00000080"}
class TextMesh : public Behaviour {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    TextAlignment alignment() const { return alignment_; }
    void SetAlignment(TextAlignment a) { alignment_ = a; }
    bool faceCamera() const { return faceCamera_; }
    void SetFaceCamera(bool f) { faceCamera_ = f; }
    // Drawn around the letters when its alpha is above 0.
    const Color& outlineColor() const { return outlineColor_; }
    void SetOutlineColor(const Color& c) { outlineColor_ = c; }

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<TextMesh>& t);

private:
    friend class FxSystem;
    ListSlot fxSlot_;  // in the effects system's list
    std::string text_;
    Color color_ = Color::white();
    float fontSize_ = 0.5f;
    TextAlignment alignment_ = TextAlignment::Center;
    bool faceCamera_ = true;
    Color outlineColor_ = Color::clear();
};

}  // namespace engine
