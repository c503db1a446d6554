#pragma once

#include <vector>

#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/core/SingletonMB.hpp"

namespace Quorvel {

class CameraFollower;

// Spins every pickup on the track that is near the camera; those far ahead stand still. The
// pickups are kept in order along the track (z), so a frame looks only at those within reach of
// the camera along it: a pickup stands where its level put it until it is collected.
class CollectibleRotationManager : public SingletonMB<CollectibleRotationManager> {
public:
    // Pickups closer to the camera than this (squared, in world units) spin.
    static constexpr float SpinDistanceSquared = 400.0f;

    static void Reflect(engine::TypeBuilder<CollectibleRotationManager>& t);

    void AddCollectible(engine::Transform* newCollectible);
    void RemoveCollectible(engine::Transform* collectibleToRemove);

    void Start() override;
    void Update() override;

private:
    // Euler degrees per second, about the pickup's own axes.
    engine::Vector3 _rotationSpeed{0.0f, 90.0f, 0.0f};
    engine::Ref<CameraFollower> _cameraFollower;
    engine::Ref<engine::Transform> _cameraTransform;
    struct Collectible {
        float z;  // where it stood along the track when the list was last put in order
        engine::Ref<engine::Transform> transform;
    };
    // Drops the pickups that went with their level and puts the rest in order along the track.
    void Reorder();
    // Takes the models removed since the last look off the list.
    void DropRemoved();

    std::vector<Collectible> _collectibles;  // by z, unless _reorder is set
    bool _reorder = false;
    std::vector<const void*> _removed;  // taken off at the next look at the list
};

}  // namespace Quorvel
