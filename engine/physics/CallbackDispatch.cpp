// The events a step found, sent to the components that write those callbacks, on both
// colliders' objects and on their bodies' objects, in the order they were found. A callback may
// destroy, disable or move anything: what it ended is not told any more.

#include <algorithm>
#include <typeinfo>

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorldInternal.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace engine::physics_detail {

namespace {

// The engine's own parts of a physical object hear nothing, so an object made only of them is
// not told (a resting pile of plain bodies costs no callbacks).
// Told apart by the identity of their type records alone, never by comparing names: a type
// seen twice under two records only costs a call.
bool NeverListens(const Component* c) {
    // Nor is a component whose class writes no callback (a mesh renderer, or logic that only runs
    // each frame).
    if (!c->hearsPhysics())
        return true;
    const std::type_info* t = &typeid(*c);
    return t == &typeid(Transform) || t == &typeid(BoxCollider) || t == &typeid(Rigidbody) ||
           t == &typeid(SphereCollider) || t == &typeid(CapsuleCollider);
}

}  // namespace

[[gnu::noinline]] void ScanListeners(const GameObject* go, ListenerCache& cache) {
    const auto& list = go->components();
    cache.attaches = go->componentAttachCount();
    cache.size = static_cast<uint32_t>(list.size());
    cache.count = 0;
    cache.tooManyToList = false;
    cache.callbacks = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (NeverListens(list[i].get()))
            continue;
        cache.callbacks |= list[i]->physicsCallbacks();
        if (cache.tooManyToList)
            continue;
        if (cache.count == cache.places.size() || i > UINT16_MAX) {
            cache.tooManyToList = true;
            continue;
        }
        cache.places[cache.count] = static_cast<uint16_t>(i);
        cache.listeners[cache.count++] = list[i].get();
    }
    cache.listens = cache.callbacks != 0;
}

namespace {

// The first component at `from` or after it that may hear callbacks, or the list's size.
// The cache must be up to date.
// Sets `at` to its place in the list; null when there is none.
Component* NextListener(const GameObject* go, const ListenerCache& cache, size_t from, size_t& at) {
    if (cache.tooManyToList) {
        const auto& list = go->components();
        while (from < list.size() && NeverListens(list[from].get()))
            ++from;
        at = from;
        return from < list.size() ? list[from].get() : nullptr;
    }
    for (uint8_t k = 0; k < cache.count; ++k)
        if (cache.places[k] >= from) {
            at = cache.places[k];
            return cache.listeners[k];
        }
    return nullptr;
}

}  // namespace

void WorldImpl::SendToSide(const Event& e, bool toA) {
    ColliderRecord* self = toA ? e.a : e.b;
    ColliderRecord* other = toA ? e.b : e.a;
    Collider* otherCollider = other->collider;
    GameObject* targets[2] = {self->gameObject, self->bodyObject};
    ListenerCache* caches[2] = {&self->listeners, &self->bodyListeners};
    const uint8_t bit = e.kind == EventKind::Enter  ? EnterBit(e.trigger)
                        : e.kind == EventKind::Stay ? StayBit(e.trigger)
                                                    : ExitBit(e.trigger);
    const bool first = (CallbacksWritten(targets[0], *caches[0]) & bit) != 0;
    const bool second = targets[1] && (CallbacksWritten(targets[1], *caches[1]) & bit) != 0;
    if (!first && !second)
        return;
    if (!first)
        targets[0] = nullptr;
    if (!second)
        targets[1] = nullptr;

    if (!e.trigger) {
        const Pair* pair = nullptr;
        if (e.kind != EventKind::Exit) {
            if (e.index < pairs.size() && pairs[e.index].key == e.key) {
                pair = &pairs[e.index];
            } else {
                const uint32_t* at = pairIndex.Find(e.key);
                if (!at)
                    return;
                pair = &pairs[*at];
            }
        }
        // Both sides of a pair are told from one filled record, turned round for the second;
        // its contacts are read from the pair itself, and copied out only if a listener looks.
        Collision& col = collision;
        if (collisionFor != &e) {
            collisionFor = &e;
            collisionToA = true;
            col.collider = e.b->collider;
            col.rigidbody = e.b->rigidbody;
            col.gameObject = e.b->gameObject;
            col.transform = e.b->poseTransform;
            // The velocities the two met with, from before the step's contacts acted.
            col.relativeVelocity = e.b->velocityBefore - e.a->velocityBefore;
        }
        if (collisionToA != toA) {
            collisionToA = toA;
            ColliderRecord* o = toA ? e.b : e.a;
            col.collider = o->collider;
            col.rigidbody = o->rigidbody;
            col.gameObject = o->gameObject;
            col.transform = o->poseTransform;
            col.relativeVelocity = -col.relativeVelocity;
        }
        if (pair)
            col.contacts.Show(pair->nearContacts.data(), std::min(pair->contactCount, Pair::kNear),
                              pair->moreContacts.empty() ? nullptr : &pair->moreContacts, !toA);
        else
            col.contacts.Clear();
    }

    uint64_t generation = pairErasures;
    for (size_t t = 0; t < 2; ++t) {
        GameObject* go = targets[t];
        if (!go)
            continue;
        ListenerCache& cache = *caches[t];
        // Both still exist here: the first target was checked by the caller, the second after
        // each callback to the first.
        if (!ActiveInHierarchy(go, cache))
            return;
        for (size_t from = 0;;) {
            size_t at = 0;
            Component* c = NextListener(go, cache, from, at);
            if (!c)
                break;
            if (!(c->physicsCallbacks() & bit)) {
                from = at + 1;
                continue;
            }
            // A callback may have ended the pair (a collider disabled): the rest is not sent.
            if (generation != pairErasures) {
                if (e.kind != EventKind::Exit && !pairIndex.Find(e.key))
                    return;
                generation = pairErasures;
            }
            if (e.trigger) {
                switch (e.kind) {
                    case EventKind::Enter:
                        c->OnTriggerEnter(otherCollider);
                        break;
                    case EventKind::Stay:
                        c->OnTriggerStay(otherCollider);
                        break;
                    case EventKind::Exit:
                        c->OnTriggerExit(otherCollider);
                        break;
                }
            } else {
                switch (e.kind) {
                    case EventKind::Enter:
                        c->OnCollisionEnter(collision);
                        break;
                    case EventKind::Stay:
                        c->OnCollisionStay(collision);
                        break;
                    case EventKind::Exit:
                        c->OnCollisionExit(collision);
                        break;
                }
            }
            // Checked before `go` is read again: a callback that destroys an object at once
            // frees it. The list may have changed too.
            if (!self->alive || !other->alive || !ActiveInHierarchy(go, cache))
                return;
            if (!cache.listens)
                break;
            from = at + 1;
        }
    }
}

void WorldImpl::SendEvents() {
    if (events.empty())
        return;
    sendingCallbacks = true;
    for (const Event& e : events) {
        if (!e.a->alive || !e.b->alive)
            continue;
        SendToSide(e, true);
        if (!e.a->alive || !e.b->alive)
            continue;
        SendToSide(e, false);
    }
    collisionFor = nullptr;
    collision.contacts.Clear();
    sendingCallbacks = false;
    removedBodies.clear();
    for (auto& dead : removedColliders)
        KeepForReuse(std::move(dead));
    removedColliders.clear();
}

}  // namespace engine::physics_detail
