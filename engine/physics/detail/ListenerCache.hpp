#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"

namespace engine::physics_detail {

// Which of an object's components may hear physics callbacks, kept until its component list
// changes, and whether it is active.
struct ListenerCache {
    static constexpr size_t kListed = 3;
    // The count of list and activity changes anywhere when it was last checked: while that
    // stays, the cache and `active` are read without looking at the object.
    uint64_t checked = ~uint64_t{0};
    uint32_t attaches = 0;
    uint32_t size = ~uint32_t{0};
    bool active = false;  // the object's activity in the hierarchy
    bool listens = false;
    uint8_t callbacks = 0;  // the callbacks its listening components write, as Component bits
    // Where its listening components are in the list, when there are no more than kListed.
    uint8_t count = 0;
    bool tooManyToList = false;
    std::array<uint16_t, kListed> places{};
    // Those components: the same as long as the list is (no attach, no removal).
    std::array<Component*, kListed> listeners{};
};

// Reads the object's component list into the cache.
void ScanListeners(const GameObject* go, ListenerCache& cache);

// Brings the cache up to date, looking at the object only when some object anywhere changed
// its components or its activity since the last check.
inline void UpdateListenerCache(const GameObject* go, ListenerCache& cache) {
    const uint64_t now = GameObject::listOrActivityChanges();
    if (cache.checked == now)
        return;
    if (cache.attaches != go->componentAttachCount() || cache.size != go->components().size())
        ScanListeners(go, cache);
    cache.active = go->activeInHierarchy();
    cache.checked = now;
}

// Whether the object is active in the hierarchy, from the cache while nothing changed.
inline bool ActiveInHierarchy(const GameObject* go, ListenerCache& cache) {
    UpdateListenerCache(go, cache);
    return cache.active;
}

// The callbacks the object's components write, as Component bits; none for no object.
inline uint8_t CallbacksWritten(const GameObject* go, ListenerCache& cache) {
    if (!go)
        return 0;
    UpdateListenerCache(go, cache);
    return cache.callbacks;
}

// The bit of the callback an event of a trigger pair, or of a solid one, calls.
constexpr uint8_t EnterBit(bool trigger) {
    return trigger ? Component::kTriggerEnter : Component::kCollisionEnter;
}
constexpr uint8_t StayBit(bool trigger) {
    return trigger ? Component::kTriggerStay : Component::kCollisionStay;
}
constexpr uint8_t ExitBit(bool trigger) {
    return trigger ? Component::kTriggerExit : Component::kCollisionExit;
}

}  // namespace engine::physics_detail
