#pragma once

#include "engine/physics/bullet/Bullet.hpp"

namespace engine::physics_detail {

// Bullet's collision dispatcher, finding the same contacts.
//
// What it changes from Bullet 3.24: its pass over the broadphase pairs skips the pairs of two
// sleeping objects before calling the near callback, which would only look at them to leave
// them alone; a world whose objects mostly sleep pays a flag test for each instead of a call.
// Where Bullet's pass does more (pairs in a sorted order, a pair cache that removes pairs as it
// goes, a near callback of one's own) Bullet's own pass runs.
class Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
};

}  // namespace engine::physics_detail
