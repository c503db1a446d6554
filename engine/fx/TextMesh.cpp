/*
 * Puts a text label on the engine's FxSystem while it is enabled and lists its fields for
 * reflection.
 */
#include "engine/fx/TextMesh.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/fx/FxSystem.hpp"

namespace engine {

void TextMesh::OnEnable() {
    gameObject()->engine().GetOrAddSystem<FxSystem>().Add(this);
}

void TextMesh::OnDisable() {
    // An engine without an FxSystem has no list to leave, and disabling a label does not create
    // one.
    if (FxSystem* fx = gameObject()->engine().GetSystem<FxSystem>())
        fx->Remove(this);
}

void TextMesh::Reflect(TypeBuilder<TextMesh>& t) {
    t.Field("text", &TextMesh::text_);
    t.Field("color", &TextMesh::color_);
    t.Field("fontSize", &TextMesh::fontSize_).Min(0.0f);
    t.Field("alignment", &TextMesh::alignment_);
    t.Field("faceCamera", &TextMesh::faceCamera_);
    t.Field("outlineColor", &TextMesh::outlineColor_);
}

}  // namespace engine
