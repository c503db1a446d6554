#pragma once

#include <string>
#include <typeindex>

namespace Quorvel {

// The class name of a game type as the registry knows it, else the bare C++ name.
std::string TypeName(std::type_index type);

template <class T>
std::string TypeName() {
    return TypeName(std::type_index(typeid(T)));
}

// The development-log warning for a second manager of one type.
void WarnDuplicate(const std::string& message);

}  // namespace Quorvel
