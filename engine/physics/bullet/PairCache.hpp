#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/bullet/Bullet.hpp"

namespace engine::physics_detail {

// Bullet's hashed pair table, which also keeps each object's pairs.
//
// What it changes from Bullet 3.24: taking an object out (or cleaning its pairs) visits that
// object's own pairs instead of passing over every pair in the table twice, so a large
// scene's teardown no longer costs the square of its size. The pairs are removed in the order
// Bullet's passes would remove them, so the table's order, and everything that follows from it, is
// as it would have been. It also counts the pairs that start and end, so that the world can tell
// when its islands need finding again.
class PairCache : public btHashedOverlappingPairCache {
public:
    PairCache();
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0,
                                         btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                               btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    // Grows whenever a pair starts or ends.
    uint64_t changes() const { return changes_; }

private:
    // Each proxy's pairs as a list of links in one pool, so that a pair that starts or ends
    // costs no heap allocation once the pool has grown to the most pairs seen.
    struct Link {
        btBroadphaseProxy* other;
        int next;
    };
    // The first link of a proxy's list (-1 for none), room made for its id when new.
    int& FirstLink(const btBroadphaseProxy* proxy);
    void AddLink(btBroadphaseProxy* proxy, btBroadphaseProxy* other);
    void RemoveLink(btBroadphaseProxy* proxy, btBroadphaseProxy* other);
    // Fills places_ with where a proxy's pairs are in the pair array, lowest first.
    void CollectPlaces(btBroadphaseProxy* proxy);
    std::vector<int> firstLinks_;  // by the proxy's unique id; -1 for none
    std::vector<Link> links_;
    int freeLink_ = -1;
    std::vector<int> places_;
    uint64_t changes_ = 0;
};

}  // namespace engine::physics_detail
