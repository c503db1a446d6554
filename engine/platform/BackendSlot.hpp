#pragma once

#include <memory>
#include <utility>

namespace engine {

// The swappable backend of a platform service (haptics, analytics, preferences, the clock): one
// process-wide slot that always holds a backend. Setting null puts the default back, so a
// service call never finds the slot empty.
template <class Interface, class Default>
class BackendSlot {
public:
    static Interface& Get() { return *Slot(); }
    static const std::shared_ptr<Interface>& Shared() { return Slot(); }
    static void Set(std::shared_ptr<Interface> backend) {
        Slot() = backend ? std::move(backend) : std::make_shared<Default>();
    }

private:
    static std::shared_ptr<Interface>& Slot() {
        static std::shared_ptr<Interface> slot = std::make_shared<Default>();
        return slot;
    }
};

}  // namespace engine
