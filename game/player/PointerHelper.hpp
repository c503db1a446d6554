#pragma once

#include "engine/core/MonoBehaviour.hpp"

namespace Quorvel {

class PointerHelper : public engine::MonoBehaviour {
public:
    // Whether the touch now down is over a UI element; false while nothing touches the screen.
    static bool IsPointerOverUIObject();
};

}  // namespace Quorvel
