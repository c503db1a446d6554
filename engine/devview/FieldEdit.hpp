#pragma once

#include <string>

#include "engine/content/FieldCodec.hpp"

namespace engine {
class Engine;
}

namespace engine::devview {

// Field edits made from the development view, kept apart from the drawing so that they hold the
// same rules as authored content: a value of the wrong type or outside the field's limits is
// refused with a message and the field keeps its old value.

// The field's value as the view shows it (JSON, references by name).
Json FieldValue(const FieldInfo& field, const void* self);

// Applies `text` (JSON) to the field. Returns "" on success, else the message to show.
std::string ApplyFieldText(Engine& engine, const FieldInfo& field, void* self,
                           const std::string& text);

// Sets a numeric field from a slider or drag, held inside the field's limits.
void SetFieldNumber(const FieldInfo& field, void* self, double value);

}  // namespace engine::devview
