#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

// Marks an object as the one to pick when a part of it is clicked in the development view.
class SelectionBaseTag : public engine::Component {
public:
    static void Reflect(engine::TypeBuilder<SelectionBaseTag>&) {}
};

}  // namespace Quorvel
