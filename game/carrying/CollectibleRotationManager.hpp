#pragma once

#include <vector>

#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "game/core/SingletonMB.hpp"

namespace Quorvel {

class CameraFollower;

// Spins every pickup on the track that is near the camera; those far ahead stand still.
class CollectibleRotationManager : public SingletonMB<CollectibleRotationManager> {
public:
    // Pickups closer to the camera than this (squared, in world units) spin.
    static constexpr float SpinDistanceSquared = 400.0f;

    static void Reflect(engine::TypeBuilder<CollectibleRotationManager>& t);

    void AddCollectible(engine::Transform* newCollectible);
    // Swaps the last entry into the freed place, so the order is not kept.
    void RemoveCollectible(engine::Transform* collectibleToRemove);

    void Start() override;
    void Update() override;

private:
    // Euler degrees per second, about the pickup's own axes.
    engine::Vector3 _rotationSpeed{0.0f, 90.0f, 0.0f};
    engine::Ref<CameraFollower> _cameraFollower;
    engine::Ref<engine::Transform> _cameraTransform;
    std::vector<engine::Ref<engine::Transform>> _collectibleTransforms;
};

}  // namespace Quorvel
