/*
 * Names a type from the registry or, failing that, by demangling, and passes warnings on to the
 * log.
 */
#include "game/core/TypeName.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/reflect/Registry.hpp"
#include "engine/platform/Debug.hpp"

namespace Quorvel {

std::string TypeName(std::type_index type) {
    if (const engine::TypeInfo* info = engine::Registry::Instance().Find(type))
        return info->name;
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the buffer has to go back through free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Only the part after the last scope mark stays: Quorvel::GameManager becomes GameManager.
    const auto colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

void WarnDuplicate(const std::string& message) {
    engine::Debug::LogWarning(message);
}

}  // namespace Quorvel
