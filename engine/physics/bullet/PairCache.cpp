/*
 * Keeps, beside Bullet's pair array, a linked list for each proxy of the proxies it overlaps, so
 * that its pairs are reached without walking the array. A pair added here is linked from both its
 * ends and a pair removed is unlinked from both, which keeps lists and array in agreement. Work on
 * a whole proxy first turns its list into sorted array places, then removes or cleans in that
 * order.
 */
#include "engine/physics/bullet/PairCache.hpp"

#include <algorithm>
#include <string>

#include "engine/core/Log.hpp"

namespace engine::physics_detail {

PairCache::PairCache() {
    places_.reserve(64);  // a body taken out lists its pairs here
}

// On the proxy's collision object, in Bullet's third user index (-1, none, from the start): a
// table by Bullet's proxy ids would grow with every proxy ever made, for an id is never used
// again, and a long run makes millions.
int PairCache::FirstLink(const btBroadphaseProxy* proxy) {
    return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex3();
}

void PairCache::SetFirstLink(btBroadphaseProxy* proxy, int link) {
    static_cast<btCollisionObject*>(proxy->m_clientObject)->setUserIndex3(link);
}

// Takes a freed link if there is one, else grows the pool, and puts it at the head of the list, so
// a list runs from newest to oldest.
void PairCache::AddLink(btBroadphaseProxy* proxy, btBroadphaseProxy* other) {
    int k = freeLink_;
    if (k >= 0) {
        freeLink_ = links_[static_cast<size_t>(k)].next;
    } else {
        k = static_cast<int>(links_.size());
        links_.push_back({});
    }
    links_[static_cast<size_t>(k)] = {other, FirstLink(proxy)};
    SetFirstLink(proxy, k);
}

void PairCache::RemoveLink(btBroadphaseProxy* proxy, btBroadphaseProxy* other) {
    int before = -1;
    int k = FirstLink(proxy);
    while (k >= 0 && links_[static_cast<size_t>(k)].other != other) {
        before = k;
        k = links_[static_cast<size_t>(k)].next;
    }
    if (k < 0)
        return;
    // Read before the link joins the free list, which reuses the same `next` field.
    const int after = links_[static_cast<size_t>(k)].next;
    if (before < 0)
        SetFirstLink(proxy, after);
    else
        links_[static_cast<size_t>(before)].next = after;
    links_[static_cast<size_t>(k)].next = freeLink_;
    freeLink_ = k;
}

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* proxy0,
                                                btBroadphaseProxy* proxy1) {
    // Comes before the limit, so a known pair is still returned when the table is full, and is not
    // linked or counted twice.
    if (btBroadphasePair* known = findPair(proxy0, proxy1))
        return known;
    if (getNumOverlappingPairs() >= maxPairs_) {
        if (!warnedFull_) {
            warnedFull_ = true;
            CoreLog(LogLevel::Warning,
                    "Physics: " + std::to_string(maxPairs_) +
                        " pairs of colliders touch at once, the most the world holds; objects "
                        "that meet from now on pass through each other while it is full");
        }
        return nullptr;
    }
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    // Bullet returns null for a pair its filter refuses; that one gets no links and counts as no
    // change.
    if (pair) {
        ++changes_;
        AddLink(proxy0, proxy1);
        AddLink(proxy1, proxy0);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                       btDispatcher* dispatcher) {
    // Asked before Bullet erases the pair, so that a pair not in the table leaves the count and
    // the lists alone.
    if (findPair(proxy0, proxy1)) {
        ++changes_;
        RemoveLink(proxy0, proxy1);
        RemoveLink(proxy1, proxy0);
    }
    return btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
}

void PairCache::CollectPlaces(btBroadphaseProxy* proxy) {
    places_.clear();
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (int k = FirstLink(proxy); k >= 0; k = links_[static_cast<size_t>(k)].next)
        if (const btBroadphasePair* pair = findPair(proxy, links_[static_cast<size_t>(k)].other))
            places_.push_back(static_cast<int>(pair - first));
    // List order is not array order, and the callers depend on going from the lowest place up.
    std::sort(places_.begin(), places_.end());
}

void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                      btDispatcher* dispatcher) {
    // Bullet walks the array from the front, removing each pair of the proxy by moving the
    // last pair into its place, and looks at that place again.
    CollectPlaces(proxy);
    while (!places_.empty()) {
        const int at = places_.front();
        const int last = getNumOverlappingPairs() - 1;
        btBroadphasePair& pair = getOverlappingPairArray()[at];
        removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
        places_.erase(places_.begin());
        // If the pair moved in is also the proxy's, its place changes from `last` to `at`, the
        // lowest left, so it goes next. With places 2, 5, 9 of 10 pairs, removing 2 brings 9
        // there, leaving 2, 5.
        auto moved = std::find(places_.begin(), places_.end(), last);
        if (last != at && moved != places_.end()) {
            places_.erase(moved);
            places_.insert(places_.begin(), at);
        }
    }
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // Cleaning moves no pair, so the places hold for the whole loop.
    CollectPlaces(proxy);
    for (int at : places_)
        cleanOverlappingPair(getOverlappingPairArray()[at], dispatcher);
}

}  // namespace engine::physics_detail
