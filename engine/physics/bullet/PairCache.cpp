#include "engine/physics/bullet/PairCache.hpp"

#include <algorithm>

namespace engine::physics_detail {

PairCache::PairCache() {
    // Proxies are numbered as they are made, so a world that adds and removes in play needs
    // more list heads than it has proxies.
    firstLinks_.reserve(4096);
    places_.reserve(64);  // a body taken out lists its pairs here
}

int& PairCache::FirstLink(const btBroadphaseProxy* proxy) {
    const auto id = static_cast<size_t>(std::max(proxy->m_uniqueId, 0));
    if (id >= firstLinks_.size())
        firstLinks_.resize(std::max(id + 1, firstLinks_.size() * 2), -1);
    return firstLinks_[id];
}

void PairCache::AddLink(btBroadphaseProxy* proxy, btBroadphaseProxy* other) {
    int k = freeLink_;
    if (k >= 0) {
        freeLink_ = links_[static_cast<size_t>(k)].next;
    } else {
        k = static_cast<int>(links_.size());
        links_.push_back({});
    }
    int& head = FirstLink(proxy);
    links_[static_cast<size_t>(k)] = {other, head};
    head = k;
}

void PairCache::RemoveLink(btBroadphaseProxy* proxy, btBroadphaseProxy* other) {
    int* at = &FirstLink(proxy);
    while (*at >= 0 && links_[static_cast<size_t>(*at)].other != other)
        at = &links_[static_cast<size_t>(*at)].next;
    if (*at < 0)
        return;
    const int k = *at;
    *at = links_[static_cast<size_t>(k)].next;
    links_[static_cast<size_t>(k)].next = freeLink_;
    freeLink_ = k;
}

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* proxy0,
                                                btBroadphaseProxy* proxy1) {
    if (btBroadphasePair* known = findPair(proxy0, proxy1))
        return known;
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (pair) {
        ++changes_;
        AddLink(proxy0, proxy1);
        AddLink(proxy1, proxy0);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                       btDispatcher* dispatcher) {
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
        auto moved = std::find(places_.begin(), places_.end(), last);
        if (last != at && moved != places_.end()) {
            places_.erase(moved);
            places_.insert(places_.begin(), at);
        }
    }
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    CollectPlaces(proxy);
    for (int at : places_)
        cleanOverlappingPair(getOverlappingPairArray()[at], dispatcher);
}

}  // namespace engine::physics_detail
