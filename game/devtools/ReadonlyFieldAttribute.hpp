#pragma once

#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvel {

// Shows a field read-only in the development view.
class ReadonlyFieldAttribute {
public:
    void ApplyTo(engine::FieldInfo& field) const { field.markers |= engine::FieldInfo::ReadOnly; }
};

}  // namespace Quorvel
