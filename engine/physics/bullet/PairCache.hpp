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
// when its islands need finding again; keeps each proxy's first link on its collision object
// rather than in a table by proxy id; and holds at most a set number of pairs.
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
    // The most pairs held at once. Objects piled into one place touch each other pairwise, and
    // Bullet takes a kilobyte or so for each pair: past the limit new pairs are not made (those
    // objects pass through each other), with one warning, instead of eating all memory.
    static constexpr int kDefaultMaxPairs = 65536;
    void SetMaxPairs(int maxPairs) { maxPairs_ = maxPairs; }
    int maxPairs() const { return maxPairs_; }

private:
    // Each proxy's pairs as a list of links in one pool, so that a pair that starts or ends
    // costs no heap allocation once the pool has grown to the most pairs seen.
    struct Link {
        btBroadphaseProxy* other;
        int next;
    };
    // The first link of a proxy's list (-1 for none).
    static int FirstLink(const btBroadphaseProxy* proxy);
    static void SetFirstLink(btBroadphaseProxy* proxy, int link);
    void AddLink(btBroadphaseProxy* proxy, btBroadphaseProxy* other);
    void RemoveLink(btBroadphaseProxy* proxy, btBroadphaseProxy* other);
    // Fills places_ with where a proxy's pairs are in the pair array, lowest first.
    void CollectPlaces(btBroadphaseProxy* proxy);
    std::vector<Link> links_;
    int freeLink_ = -1;
    std::vector<int> places_;
    uint64_t changes_ = 0;
    int maxPairs_ = kDefaultMaxPairs;
    bool warnedFull_ = false;
};

}  // namespace engine::physics_detail
