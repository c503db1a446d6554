#pragma once

#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvel {

// Offers a method as a command button in the development view. `IsValueChange`: the view runs it
// again after every edit of the component's fields. `IsForceExecuteInEditMode`: the button works
// even while the component is not running (disabled, or its object inactive).
class ExposeMethodInEditorAttribute {
public:
    constexpr ExposeMethodInEditorAttribute(bool isValueChange, bool isForceExecuteInEditMode)
        : _isValueChange(isValueChange), _isForceExecuteInEditMode(isForceExecuteInEditMode) {}

    constexpr bool IsValueChange() const { return _isValueChange; }
    constexpr bool IsForceExecuteInEditMode() const { return _isForceExecuteInEditMode; }

    void ApplyTo(engine::TypeInfo::Command& command) const {
        command.isValueChange = _isValueChange;
        command.forceExecuteInEditMode = _isForceExecuteInEditMode;
    }

private:
    bool _isValueChange;
    bool _isForceExecuteInEditMode;
};

}  // namespace Quorvel
