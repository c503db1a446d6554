/*
 * Registers the reflected fields of images and labels, each adding the shared graphic fields
 * before its own, and looks up the rect a graphic is drawn in.
 */
#include "engine/ui/Graphic.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

void Image::Reflect(TypeBuilder<Image>& t) {
    ReflectGraphic(t);
    t.Field("sprite", &Image::sprite_);
}

void Text::Reflect(TypeBuilder<Text>& t) {
    ReflectGraphic(t);
    t.Field("text", &Text::text_);
    t.Field("fontSize", &Text::fontSize_).Min(0.0f);
    t.Field("alignment", &Text::alignment_);
    t.Field("bold", &Text::bold_);
    // The width is a fraction of fontSize, so 0.5 means 20 units at the default size of 40.
    t.Field("outlineWidth", &Text::outlineWidth_).Range(0.0f, 0.5f);
    t.Field("outlineColor", &Text::outlineColor_);
}

}  // namespace engine::ui
