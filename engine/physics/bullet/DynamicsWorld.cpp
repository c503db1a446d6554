#include "engine/physics/bullet/DynamicsWorld.hpp"

#include <algorithm>

#include "engine/physics/bullet/PairCache.hpp"

namespace engine::physics_detail {

void DynamicsWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    ++layoutChanges_;
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* object) {
    btDiscreteDynamicsWorld::removeCollisionObject(object);
    ++layoutChanges_;
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::removeRigidBody(body);
    ++layoutChanges_;
}

namespace {

// Room for n, grown by doubling: filling a list anew then costs no allocation as it grows by one.
template <class List>
void ReserveDoubling(List& list, size_t n) {
    if (list.capacity() < n)
        list.reserve(std::max(n, 2 * list.capacity()));
}

// As Bullet tells a contact's island: by its first object, unless that one has none.
int IslandOf(const btPersistentManifold* m) {
    const int tag = m->getBody0()->getIslandTag();
    return tag >= 0 ? tag : m->getBody1()->getIslandTag();
}

// Bullet's orders of an island's contacts, so that they reach the solver as they would there.
struct ByIsland {
    bool operator()(const btPersistentManifold* a, const btPersistentManifold* b) const {
        return IslandOf(a) < IslandOf(b);
    }
};
struct ByIslandThenObjects {
    bool operator()(const btPersistentManifold* a, const btPersistentManifold* b) const {
        const int ia = IslandOf(a);
        const int ib = IslandOf(b);
        if (ia != ib)
            return ia < ib;
        const int a0 = a->getBody0()->getBroadphaseHandle()->m_uniqueId;
        const int b0 = b->getBody0()->getBroadphaseHandle()->m_uniqueId;
        if (a0 != b0)
            return a0 < b0;
        return a->getBody1()->getBroadphaseHandle()->m_uniqueId <
               b->getBody1()->getBroadphaseHandle()->m_uniqueId;
    }
};

}  // namespace

void DynamicsWorld::RebuildObjectLists() {
    ++listRebuilds_;
    dynamic_.resize(0);
    kinematic_.resize(0);
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        o->setHitFraction(1);
        if (!o->isStaticOrKinematicObject()) {
            dynamic_.push_back(o);
            continue;
        }
        o->setIslandTag(-1);
        o->setCompanionId(-2);
        if (o->isKinematicObject())
            kinematic_.push_back(o);
    }
    layoutSeen_ = layoutChanges_;
}

void DynamicsWorld::RebuildObjectListsIfChanged() {
    bool relist = layoutSeen_ != layoutChanges_;
    for (int i = 0; !relist && i < dynamic_.size(); ++i)
        relist = dynamic_[i]->isStaticOrKinematicObject();
    for (int i = 0; !relist && i < kinematic_.size(); ++i)
        relist = !kinematic_[i]->isKinematicObject();
    if (relist)
        RebuildObjectLists();
}

void DynamicsWorld::calculateSimulationIslands() {
    bulletIslands_ = getNumConstraints() > 0 || m_predictiveManifolds.size() > 0 ||
                     !m_islandManager->getSplitIslands();
    if (bulletIslands_) {
        btDiscreteDynamicsWorld::calculateSimulationIslands();
        layoutSeen_ = 0;
        return;
    }
    for (int i = 0; i < kinematic_.size(); ++i)
        kinematic_[i]->setCompanionId(-2);
    // The unions come from the pairs alone: with the same pairs in the same order and the same
    // objects, the islands are those of the last step (their numbers are still on the objects).
    if (!pairTable_)
        pairTable_ = dynamic_cast<const PairCache*>(getPairCache());
    const uint64_t pairChanges = pairTable_ ? pairTable_->changes() : ~uint64_t{0};
    if (pairTable_ && islandsListRebuilds_ == listRebuilds_ && islandsPairChanges_ == pairChanges)
        return;
    bool relist = false;
    for (;;) {
        if (relist)
            RebuildObjectLists();
        const int n = dynamic_.size();
        for (int i = 0; i < n; ++i)
            dynamic_[i]->setIslandTag(i);
        islands_.reset(n);
        // Bullet's unions: every pair of two objects that move by themselves.
        btOverlappingPairCache* cache = getPairCache();
        const int count = cache->getNumOverlappingPairs();
        const btBroadphasePair* pairs = count ? cache->getOverlappingPairArrayPtr() : nullptr;
        bool stale = false;
        for (int i = 0; i < count && !stale; ++i) {
            const auto* o0 =
                static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            const auto* o1 =
                static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            if (!o0 || !o1 || !o0->mergesSimulationIslands() || !o1->mergesSimulationIslands())
                continue;
            const int t0 = o0->getIslandTag();
            const int t1 = o1->getIslandTag();
            // One made to move by itself where it lies: numbered again from the world.
            stale =
                t0 < 0 || t1 < 0 || t0 >= n || t1 >= n || dynamic_[t0] != o0 || dynamic_[t1] != o1;
            if (!stale)
                islands_.unite(t0, t1);
        }
        if (stale && !relist) {
            relist = true;
            continue;
        }
        // Each island's bodies in the world's order, by island.
        ReserveDoubling(islandFirst_, static_cast<size_t>(n) + 1);
        islandFirst_.assign(static_cast<size_t>(n) + 1, 0);
        for (int i = 0; i < n; ++i) {
            const int id = islands_.find(i);
            dynamic_[i]->setIslandTag(id);
            ++islandFirst_[static_cast<size_t>(id) + 1];
        }
        for (int id = 0; id < n; ++id)
            islandFirst_[static_cast<size_t>(id) + 1] += islandFirst_[static_cast<size_t>(id)];
        members_.resize(static_cast<size_t>(n));
        ReserveDoubling(nextMember_, static_cast<size_t>(n));
        nextMember_.assign(islandFirst_.begin(), islandFirst_.end() - 1);
        for (int i = 0; i < n; ++i)
            members_[static_cast<size_t>(
                nextMember_[static_cast<size_t>(dynamic_[i]->getIslandTag())]++)] = i;
        if (islandTakenStamp_.size() != static_cast<size_t>(n)) {
            ReserveDoubling(islandTakenStamp_, static_cast<size_t>(n));
            islandTakenStamp_.assign(static_cast<size_t>(n), 0);
        }
        islandsListRebuilds_ = listRebuilds_;
        islandsPairChanges_ = pairChanges;
        return;
    }
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
    if (bulletIslands_) {
        btDiscreteDynamicsWorld::solveConstraints(solverInfo);
        return;
    }
    btDispatcher* dispatcher = getDispatcher();
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), dispatcher->getNumManifolds());

    // The islands with a body that is not asleep, and their bodies by island.
    if (++islandStamp_ == 0) {
        std::fill(islandTakenStamp_.begin(), islandTakenStamp_.end(), 0);
        islandStamp_ = 1;
    }
    takenIslands_.clear();
    auto takeIsland = [this](int id) {
        if (islandTakenStamp_[static_cast<size_t>(id)] == islandStamp_)
            return false;
        islandTakenStamp_[static_cast<size_t>(id)] = islandStamp_;
        takenIslands_.push_back(id);
        return true;
    };
    for (int i = 0; i < awake_.size(); ++i)
        if (awake_[i]->getActivationState() != ISLAND_SLEEPING)
            takeIsland(awake_[i]->getIslandTag());
    auto gatherTaken = [this] {
        std::sort(takenIslands_.begin(), takenIslands_.end());
        takenBodies_.resize(0);
        for (int id : takenIslands_)
            for (int k = islandFirst_[static_cast<size_t>(id)];
                 k < islandFirst_[static_cast<size_t>(id) + 1]; ++k) {
                btCollisionObject* o = dynamic_[members_[static_cast<size_t>(k)]];
                o->setCompanionId(-1);
                o->setHitFraction(1);
                takenBodies_.push_back(o);
            }
    };
    gatherTaken();

    // An island where nobody is awake any more falls asleep whole; one where somebody is wakes.
    for (int start = 0, end = 0; start < takenBodies_.size(); start = end) {
        const int id = takenBodies_[start]->getIslandTag();
        bool allSleeping = true;
        for (end = start; end < takenBodies_.size() && takenBodies_[end]->getIslandTag() == id;
             ++end) {
            const int state = takenBodies_[end]->getActivationState();
            if (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION)
                allSleeping = false;
        }
        for (int k = start; k < end; ++k) {
            btCollisionObject* o = takenBodies_[k];
            if (allSleeping) {
                o->setActivationState(ISLAND_SLEEPING);
            } else if (o->getActivationState() == ISLAND_SLEEPING) {
                o->setActivationState(WANTS_DEACTIVATION);
                o->setDeactivationTime(0.f);
                if (btRigidBody* body = btRigidBody::upcast(o))
                    woken_.push_back(body);
            }
        }
    }

    // The contacts with a side awake; a kinematic body wakes what it touches.
    const bool deterministic = getDispatchInfo().m_deterministicOverlappingPairs;
    bool woken = false;
    auto wake = [this, &woken, &takeIsland](const btCollisionObject* o) {
        const bool wasSleeping = o->getActivationState() == ISLAND_SLEEPING;
        o->activate();
        if (wasSleeping && o->isActive() && !o->isStaticOrKinematicObject())
            if (btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(o)))
                woken_.push_back(body);
        const int id = o->getIslandTag();
        if (id >= 0 && o->isActive() && takeIsland(id))
            woken = true;
    };
    manifolds_.resize(0);
    const int numManifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < numManifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (deterministic && m->getNumContacts() == 0)
            continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (o0->getActivationState() == ISLAND_SLEEPING &&
            o1->getActivationState() == ISLAND_SLEEPING)
            continue;
        if (o0->isKinematicObject() && o0->getActivationState() != ISLAND_SLEEPING &&
            o0->hasContactResponse())
            wake(o1);
        if (o1->isKinematicObject() && o1->getActivationState() != ISLAND_SLEEPING &&
            o1->hasContactResponse())
            wake(o0);
        if (dispatcher->needsResponse(o0, o1))
            manifolds_.push_back(m);
    }
    if (woken)
        gatherTaken();

    // Each island with a body awake to the solver, in Bullet's order and batches.
    if (deterministic)
        manifolds_.quickSort(ByIslandThenObjects());
    else
        manifolds_.quickSort(ByIsland());
    batchBodies_.resize(0);
    batchManifolds_.resize(0);
    int next = 0;
    for (int start = 0, end = 0; start < takenBodies_.size(); start = end) {
        const int id = takenBodies_[start]->getIslandTag();
        bool sleeping = true;
        for (end = start; end < takenBodies_.size() && takenBodies_[end]->getIslandTag() == id;
             ++end)
            sleeping = sleeping && !takenBodies_[end]->isActive();
        while (next < manifolds_.size() && IslandOf(manifolds_[next]) < id)
            ++next;
        const int first = next;
        while (next < manifolds_.size() && IslandOf(manifolds_[next]) == id)
            ++next;
        if (!sleeping)
            SolveIsland(&takenBodies_[start], end - start,
                        next > first ? &manifolds_[first] : nullptr, next - first, solverInfo);
    }
    SolveGathered(solverInfo);
    m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

void DynamicsWorld::SolveIsland(btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds,
                                btContactSolverInfo& info) {
    if (info.m_minimumSolverBatchSize <= 1) {
        m_constraintSolver->solveGroup(bodies, numBodies, manifolds, numManifolds, nullptr, 0, info,
                                       m_debugDrawer, getDispatcher());
        return;
    }
    for (int i = 0; i < numBodies; ++i)
        batchBodies_.push_back(bodies[i]);
    for (int i = 0; i < numManifolds; ++i)
        batchManifolds_.push_back(manifolds[i]);
    if (batchManifolds_.size() > info.m_minimumSolverBatchSize)
        SolveGathered(info);
}

void DynamicsWorld::SolveGathered(btContactSolverInfo& info) {
    m_constraintSolver->solveGroup(
        batchBodies_.size() ? &batchBodies_[0] : nullptr, batchBodies_.size(),
        batchManifolds_.size() ? &batchManifolds_[0] : nullptr, batchManifolds_.size(), nullptr, 0,
        info, m_debugDrawer, getDispatcher());
    batchBodies_.resize(0);
    batchManifolds_.resize(0);
}

void DynamicsWorld::updateAabbs() {
    if (getForceUpdateAllAabbs()) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    if (layoutSeen_ != layoutChanges_) {
        // Objects came or went since the step began: the awake list may be out of date.
        RebuildObjectLists();
        for (int i = 0; i < dynamic_.size(); ++i)
            if (dynamic_[i]->isActive())
                updateSingleAabb(dynamic_[i]);
    } else {
        for (int i = 0; i < awake_.size(); ++i)
            if (awake_[i]->isActive())
                updateSingleAabb(awake_[i]);
    }
    for (int i = 0; i < kinematic_.size(); ++i)
        if (kinematic_[i]->isActive())
            updateSingleAabb(kinematic_[i]);
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
    // The first thing of a step: the lists are brought up to date here.
    RebuildObjectListsIfChanged();
    awake_.resize(0);
    woken_.resize(0);
    sweeping_ = false;
    for (int i = 0; i < dynamic_.size(); ++i)
        if (dynamic_[i]->getActivationState() != ISLAND_SLEEPING)
            if (btRigidBody* body = btRigidBody::upcast(dynamic_[i])) {
                awake_.push_back(body);
                sweeping_ = sweeping_ || body->getCcdSquareMotionThreshold() > 0;
            }
    for (int i = 0; i < kinematic_.size(); ++i)
        if (btRigidBody* body = btRigidBody::upcast(kinematic_[i]);
            body && body->getActivationState() != ISLAND_SLEEPING)
            body->saveKinematicState(timeStep);
}

void DynamicsWorld::applyGravity() {
    // Bullet's, for the bodies awake (a kinematic body has no gravity).
    for (int i = 0; i < awake_.size(); ++i)
        if (awake_[i]->isActive())
            awake_[i]->applyGravity();
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < kinematic_.size(); ++i)
        if (btRigidBody* body = btRigidBody::upcast(kinematic_[i]);
            body && body->isActive() && beforeStep)
            beforeStep(*body);
    for (int i = 0; i < awake_.size(); ++i) {
        btRigidBody* body = awake_[i];
        if (!body->isActive())
            continue;
        if (beforeStep)
            beforeStep(*body);
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    // Without a sweeping body Bullet's pass only resets each body's hit fraction, which a
    // sleeping body keeps at one.
    if (sweeping_) {
        btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        return;
    }
    releasePredictiveContacts();
    if (awake_.size() > 0)
        createPredictiveContactsInternal(&awake_[0], awake_.size(), timeStep);
}

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    // The bodies awake as the step began and those the solver woke; Bullet's own islands may
    // have woken others.
    if (bulletIslands_ || sweeping_ || m_applySpeculativeContactRestitution) {
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        return;
    }
    if (awake_.size() > 0)
        integrateTransformsInternal(&awake_[0], awake_.size(), timeStep);
    if (woken_.size() > 0)
        integrateTransformsInternal(&woken_[0], woken_.size(), timeStep);
}

// Whether a body has been slow for long enough to sleep: Bullet's own test, with the world's
// time when it has one instead of Bullet's two seconds.
static bool WantsSleeping(btRigidBody& body, float sleepTime) {
    if (sleepTime <= 0)
        return body.wantsSleeping();
    const int state = body.getActivationState();
    if (state == DISABLE_DEACTIVATION || gDisableDeactivation)
        return false;
    return state == ISLAND_SLEEPING || state == WANTS_DEACTIVATION ||
           body.getDeactivationTime() > sleepTime;
}

void DynamicsWorld::updateActivationState(btScalar timeStep) {
    if (bulletIslands_) {
        UpdateActivationOf(&m_nonStaticRigidBodies[0], m_nonStaticRigidBodies.size(), timeStep);
        return;
    }
    // A body asleep all step, kinematic or not, is left as it is.
    for (int i = 0; i < kinematic_.size(); ++i)
        if (btRigidBody* body = btRigidBody::upcast(kinematic_[i]);
            body && body->getActivationState() != ISLAND_SLEEPING)
            UpdateActivationOf(&body, 1, timeStep);
    if (awake_.size() > 0)
        UpdateActivationOf(&awake_[0], awake_.size(), timeStep);
    if (woken_.size() > 0)
        UpdateActivationOf(&woken_[0], woken_.size(), timeStep);
}

void DynamicsWorld::UpdateActivationOf(btRigidBody** bodies, int count, btScalar timeStep) {
    for (int i = 0; i < count; ++i) {
        btRigidBody* body = bodies[i];
        // A sleeping body is stopped once, on the step it falls asleep (see below).
        if (body->getActivationState() == ISLAND_SLEEPING && !body->isStaticOrKinematicObject())
            continue;
        body->updateDeactivation(timeStep);
        if (WantsSleeping(*body, sleepTime)) {
            if (body->isStaticOrKinematicObject()) {
                body->setActivationState(ISLAND_SLEEPING);
            } else {
                if (body->getActivationState() == ACTIVE_TAG)
                    body->setActivationState(WANTS_DEACTIVATION);
                if (body->getActivationState() == ISLAND_SLEEPING) {
                    body->setAngularVelocity(btVector3(0, 0, 0));
                    body->setLinearVelocity(btVector3(0, 0, 0));
                }
            }
        } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
            body->setActivationState(ACTIVE_TAG);
        }
    }
}

void DynamicsWorld::synchronizeMotionStates() {
    // The second user index remembers whether the body was awake after the last step, so
    // that the step it falls asleep in is still seen.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isKinematicObject())
            continue;
        const bool active = body->isActive();
        if (!active && body->getUserIndex2() == 0)
            continue;
        body->setUserIndex2(active ? 1 : 0);
        // Bullet stops a sleeping body on every step; only the first time changes anything:
        // what is left of its speed goes, or it would drift on with it when it wakes.
        if (!active && body->getActivationState() == ISLAND_SLEEPING && body->wantsSleeping()) {
            body->setAngularVelocity(btVector3(0, 0, 0));
            body->setLinearVelocity(btVector3(0, 0, 0));
        }
        if (afterStep)
            afterStep(*body);
    }
}

}  // namespace engine::physics_detail
