#include "engine/physics/bullet/Dispatcher.hpp"

namespace engine::physics_detail {

void Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs,
                                           const btDispatcherInfo& info, btDispatcher* dispatcher) {
    // Bullet's own pass where it does more than this: pairs in a sorted order, a pair cache
    // that removes pairs as it goes, or a near callback of one's own.
    if (info.m_deterministicOverlappingPairs || pairs->hasDeferredRemoval() ||
        getNearCallback() != &btCollisionDispatcher::defaultNearCallback) {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
        return;
    }
    btBroadphasePairArray& array = pairs->getOverlappingPairArray();
    for (int i = 0; i < array.size(); ++i) {
        btBroadphasePair& pair = array[i];
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (a->isActive() || b->isActive())
            defaultNearCallback(pair, *this, info);
    }
}

}  // namespace engine::physics_detail
