// The touching pairs, from Bullet's contact manifolds after each step: their contact points,
// the pairs that rest while both sides sleep and come back when one wakes, the pairs that end,
// and the events each step has to send.

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorldInternal.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace engine::physics_detail {

namespace {

uint64_t PairKey(int a, int b) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

}  // namespace

// Wakes the dynamic bodies a collider touches, from the pairs it is part of.
void WorldImpl::WakeTouching(const ColliderRecord& c) {
    for (uint64_t key : c.pairKeys) {
        const uint32_t* at = pairIndex.Find(key);
        if (!at)
            continue;
        const Pair& p = pairs[*at];
        const ColliderRecord* other = p.a == &c ? p.b : p.a;
        if (other->body && !other->body->rb->isKinematic_)
            other->body->body->activate(true);
    }
}

void WorldImpl::WakeTouching(const BodyRecord& b) {
    for (const ColliderRecord* c : b.solids)
        WakeTouching(*c);
}

void WorldImpl::ErasePairAt(size_t i) {
    // A callback is being told of a pair's contacts where they lie: they are copied first.
    if (sendingCallbacks)
        collision.contacts.Keep();
    ++pairErasures;
    Pair& p = pairs[i];
    for (ColliderRecord* side : {p.a, p.b}) {
        auto& keys = side->pairKeys;
        auto it = std::find(keys.begin(), keys.end(), p.key);
        if (it != keys.end()) {
            *it = keys.back();
            keys.pop_back();
        }
    }
    p.ClearContacts();
    spareContacts.push_back(std::move(p.moreContacts));
    // To the end through the runs, each keeping its place.
    if (i < activeEnd) {
        SwapPairs(i, activeEnd - 1);
        i = --activeEnd;
    }
    if (i < restingStayEnd) {
        SwapPairs(i, restingStayEnd - 1);
        i = --restingStayEnd;
    }
    SwapPairs(i, pairs.size() - 1);
    pairIndex.Erase(pairs.back().key);
    pairs.pop_back();
}

void WorldImpl::SwapPairs(size_t i, size_t j) {
    if (i == j)
        return;
    if (sendingCallbacks)
        collision.contacts.Keep();
    std::swap(pairs[i], pairs[j]);
    *pairIndex.Find(pairs[i].key) = static_cast<uint32_t>(i);
    *pairIndex.Find(pairs[j].key) = static_cast<uint32_t>(j);
}

size_t WorldImpl::MakeActive(size_t i) {
    if (i >= restingStayEnd) {
        SwapPairs(i, restingStayEnd);
        i = restingStayEnd++;
    }
    if (i >= activeEnd) {
        SwapPairs(i, activeEnd);
        i = activeEnd++;
    }
    return i;
}

void WorldImpl::PutToRest(size_t i, bool getsStay) {
    Pair& p = pairs[i];
    for (ColliderRecord* side : {p.a, p.b})
        if (side->body)
            side->body->hasRestingPairs = true;
    SwapPairs(i, activeEnd - 1);
    i = --activeEnd;
    if (!getsStay) {
        SwapPairs(i, restingStayEnd - 1);
        --restingStayEnd;
    }
}

// A body that wakes brings its resting pairs back to be looked at after each step, so that
// one that no longer touches ends.
void WorldImpl::ReviveRestingPairsOf(BodyRecord& b) {
    b.hasRestingPairs = false;
    for (const ColliderRecord* c : b.solids)
        for (uint64_t key : c->pairKeys)
            if (const uint32_t* at = pairIndex.Find(key); at && *at >= activeEnd)
                MakeActive(*at);
}

void WorldImpl::RemovePairsOf(const ColliderRecord* c) {
    while (!c->pairKeys.empty()) {
        const uint32_t* at = pairIndex.Find(c->pairKeys.back());
        if (!at) {
            const_cast<ColliderRecord*>(c)->pairKeys.pop_back();
            continue;
        }
        ErasePairAt(*at);
    }
}

ColliderRecord* WorldImpl::ColliderOf(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kColliderObject)
        return static_cast<ColliderRecord*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject)
        return nullptr;
    const auto* b = static_cast<const BodyRecord*>(o->getUserPointer());
    if (b->solids.size() == 1)
        return b->solids[0];
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->solids.size())
        return b->solids[static_cast<size_t>(childIndex)];
    return nullptr;
}

void WorldImpl::QueueEvent(EventKind kind, const Pair& p, size_t index) {
    // Field by field into its place: a record built aside and copied in stalls the copy.
    Event& e = events.emplace_back();
    e.kind = kind;
    e.trigger = p.trigger;
    e.key = p.key;
    e.a = p.a;
    e.b = p.b;
    e.index = static_cast<uint32_t>(index);
}

void WorldImpl::GatherContacts() {
    ++gatherStamp;
    const int n = dispatcher.getNumManifolds();
    const ColliderRecord* last0 = nullptr;
    const ColliderRecord* last1 = nullptr;
    uint32_t lastIndex = 0;
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Two sleeping sides keep their pair as it was (see QueueEvents).
        if (!o0->isActive() && !o1->isActive())
            continue;
        const int points = m->getNumContacts();
        // The pair of a manifold's points is found once for the child shapes they name, which
        // are the same for all of them but for a compound's shared manifold.
        Pair* p = nullptr;  // null while the points name no pair, or a trigger pair's
        bool swapped = false;
        bool found = false;
        int index0 = 0;
        int index1 = 0;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > kContactOffset)
                continue;
            if (!found || pt.m_index0 != index0 || pt.m_index1 != index1) {
                found = true;
                index0 = pt.m_index0;
                index1 = pt.m_index1;
                p = nullptr;
                ColliderRecord* c0 = ColliderOf(o0, index0);
                ColliderRecord* c1 = ColliderOf(o1, index1);
                if (!c0 || !c1 || c0 == c1 || (!c0->body && !c1->body))
                    continue;
                swapped = c0->id > c1->id;
                ColliderRecord* a = swapped ? c1 : c0;
                ColliderRecord* b = swapped ? c0 : c1;
                if (a != last0 || b != last1) {
                    const uint64_t key = PairKey(a->id, b->id);
                    auto [at, inserted] =
                        pairIndex.Insert(key, static_cast<uint32_t>(pairs.size()));
                    if (inserted) {
                        Pair& fresh = pairs.emplace_back();
                        if (!spareContacts.empty()) {
                            fresh.moreContacts = std::move(spareContacts.back());
                            spareContacts.pop_back();
                        }
                        fresh.a = a;
                        fresh.b = b;
                        fresh.key = key;
                        a->pairKeys.push_back(key);
                        b->pairKeys.push_back(key);
                    }
                    lastIndex = *at;
                    if (lastIndex >= activeEnd)
                        lastIndex = static_cast<uint32_t>(MakeActive(lastIndex));
                    last0 = a;
                    last1 = b;
                }
                Pair& pair = pairs[lastIndex];
                if (pair.stamp != gatherStamp) {
                    pair.stamp = gatherStamp;
                    pair.ClearContacts();
                    pair.trigger = a->trigger || b->trigger;
                }
                if (pair.trigger)
                    continue;
                p = &pair;
            }
            if (!p)
                continue;
            // Written where it is kept. Bullet's normal points from body 1 towards body 0.
            ContactPoint& cp = p->NextContact();
            const btVector3 n0 = pt.m_normalWorldOnB;
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = FromBt(swapped ? -n0 : n0);
            cp.separation = pt.getDistance();
            cp.thisCollider = p->a->collider;
            cp.otherCollider = p->b->collider;
        }
    }
}

void WorldImpl::QueueEvents() {
    events.clear();
    auto sideObject = [](const ColliderRecord* c) -> const btCollisionObject* {
        return c->object ? c->object.get() : c->body->body.get();
    };
    for (size_t i = 0; i < activeEnd;) {
        Pair& p = pairs[i];
        // A pair nobody written keeps its state but sends nothing; nor is an event sent that
        // no component on either side writes a callback for.
        const uint8_t written = CallbacksOfSide(*p.a) | CallbacksOfSide(*p.b);
        if (p.stamp == gatherStamp) {
            if (!p.began && (written & EnterBit(p.trigger)))
                QueueEvent(EventKind::Enter, p, i);
            p.began = true;
            if (written & StayBit(p.trigger))
                QueueEvent(EventKind::Stay, p, i);
            ++i;
            continue;
        }
        if (!sideObject(p.a)->isActive() && !sideObject(p.b)->isActive()) {
            // Asleep, the pair still touches as it did when it was last seen; it rests until a
            // side wakes (its Stay comes with the resting ones below).
            PutToRest(i, p.began && (written & StayBit(p.trigger)));
            continue;
        }
        if (written & ExitBit(p.trigger))
            QueueEvent(EventKind::Exit, p, i);
        ErasePairAt(i);
    }
    // A component attached anywhere may hear a resting pair that nobody heard.
    if (GameObject::componentAttachTotal() != restingAttachesSeen) {
        restingAttachesSeen = GameObject::componentAttachTotal();
        for (size_t i = restingStayEnd; i < pairs.size(); ++i)
            if (pairs[i].began && ((CallbacksOfSide(*pairs[i].a) | CallbacksOfSide(*pairs[i].b)) &
                                   StayBit(pairs[i].trigger)))
                SwapPairs(i, restingStayEnd++);
    }
    // Whether they are still heard is up to the sending.
    for (size_t i = activeEnd; i < restingStayEnd; ++i)
        QueueEvent(EventKind::Stay, pairs[i], i);
}

}  // namespace engine::physics_detail
