#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/bullet/Bullet.hpp"

namespace engine::physics_detail {

class PairCache;

// Bullet's discrete dynamics world, stepping bit for bit as Bullet's own does, at the cost of
// what moves rather than of everything present.
//
// What it changes from Bullet 3.24, and why:
// - Bullet walks every object several times a step (gravity, prediction, boxes, integration,
//   activation). Here those walks cover the objects that move: the bodies awake as the step
//   begins, those the solver wakes, and the kinematic ones. The lists are kept from step to step
//   and rebuilt when objects come or go or change kind. A static object's box is updated by
//   whoever moves it.
// - Its islands are Bullet's, numbered and ordered as Bullet numbers them, but they are found
//   again only when the pairs or the objects changed, and only islands with a body awake are
//   gathered and solved: a sleeping island costs its share of the union-find and nothing else.
// - A body sleeps after `sleepTime` of rest instead of Bullet's fixed two seconds, and the step
//   it falls asleep in stops it once (Bullet stops it again every step).
// - Two hooks are called for each moving body before and after the step, inside Bullet's own
//   loops, so that the engine needs no pass of its own over every body.
// Where a step needs what these passes leave out (joints, speculative contacts, islands not
// split, continuous collision) Bullet's own pass runs for that step.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void removeRigidBody(btRigidBody* body) override;
    void updateAabbs() override;
    // Room for the islands solved together, taken once.
    void ReserveBatches(int bodies, int manifolds) {
        batchBodies_.reserve(bodies);
        batchManifolds_.reserve(manifolds);
    }
    // How long a body must be slow before it sleeps; 0 for Bullet's own time.
    float sleepTime = 0;
    // Called for each awake dynamic body before the step and after it (and once more when it
    // has just fallen asleep), in Bullet's own loops; either may be unset.
    void (*beforeStep)(btRigidBody&) = nullptr;
    void (*afterStep)(btRigidBody&) = nullptr;

    void applyGravity() override;

protected:
    void saveKinematicState(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;
    void updateActivationState(btScalar timeStep) override;
    void synchronizeMotionStates() override;
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;

private:
    void RebuildObjectLists();
    void RebuildObjectListsIfChanged();
    // One island to the solver, now or gathered with the next ones as Bullet batches them.
    void SolveIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                     int numManifolds, btContactSolverInfo& info);
    void SolveGathered(btContactSolverInfo& info);
    void UpdateActivationOf(btRigidBody** bodies, int count, btScalar timeStep);

    // Kinematic objects, moved by their owners; the other static ones' boxes are updated by
    // whoever moves them.
    btAlignedObjectArray<btCollisionObject*> kinematic_;
    // This step's islands are found and solved by Bullet's own pass (joints, speculative
    // contacts or islands not split are left to it).
    bool bulletIslands_ = false;
    // The objects that move by themselves in the world's order: Bullet's island numbering.
    btAlignedObjectArray<btCollisionObject*> dynamic_;
    // Those of them not asleep as the step starts, in the same order, taken once so that the
    // step's walks before the solver pass over the sleeping ones only once; and the bodies the
    // solver wakes (a sleeping pile touched by a kinematic body, or whose island wakes).
    btAlignedObjectArray<btRigidBody*> awake_;
    btAlignedObjectArray<btRigidBody*> woken_;
    // Whether a body among them sweeps for continuous collisions: their order then matters, and
    // Bullet's own walks are taken.
    bool sweeping_ = false;
    uint64_t layoutChanges_ = 1;  // objects added or removed
    uint64_t layoutSeen_ = 0;
    uint64_t listRebuilds_ = 0;
    btUnionFind islands_;
    // The islands as last found, for the pairs and objects they were found from.
    const PairCache* pairTable_ = nullptr;
    uint64_t islandsListRebuilds_ = ~uint64_t{0};
    uint64_t islandsPairChanges_ = ~uint64_t{0};
    std::vector<int> islandFirst_;  // per island: where its bodies start in members_
    std::vector<int> members_;      // places in dynamic_, by island
    std::vector<int> nextMember_;
    // This step's islands with a body awake, and their bodies by island.
    std::vector<uint32_t> islandTakenStamp_;
    uint32_t islandStamp_ = 0;
    std::vector<int> takenIslands_;
    btAlignedObjectArray<btCollisionObject*> takenBodies_;
    btAlignedObjectArray<btPersistentManifold*> manifolds_;
    btAlignedObjectArray<btCollisionObject*> batchBodies_;
    btAlignedObjectArray<btPersistentManifold*> batchManifolds_;
};

}  // namespace engine::physics_detail
