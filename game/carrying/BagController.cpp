/*
 * Makes two carried stacks sway as the rigidbody's x velocity changes from frame to frame. The add
 * and remove methods keep each list in stacking order, bottom first, and Update walks the levels
 * upwards, so a level reads the height and velocity its lower neighbour has just been given in the
 * same frame. Both stacks share one velocity per level, so _itemVelocities must be at least as
 * long as the longer stack.
 */
#include "game/carrying/BagController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.hpp"

namespace Quorvel {

namespace {
constexpr float PushCoupling = 1.7f;
constexpr float Stiffness = 100.0f;
constexpr float Damping = 0.5f;
constexpr float FollowBelow = 0.3f;
constexpr float MaxPush = 1.0f;
constexpr size_t ColumnRoom = 64;
}  // namespace

void BagController::Reflect(engine::TypeBuilder<BagController>& t) {
    t.Field("_bag", &BagController::_bag);
    t.Field("_rigidbody", &BagController::_rigidbody);
}

void BagController::Awake() {
    // Room for a full column of each up front, so stacking in play asks for no memory.
    _woodsInBag.reserve(ColumnRoom);
    _axesInBag.reserve(ColumnRoom);
    _itemVelocities.reserve(ColumnRoom);
}

void BagController::AddWoodInBag(engine::Transform* wood) {
    _woodsInBag.emplace_back(wood);
    // A velocity is added only for a level new to both stacks: with 3 axes and 1 wood, a second
    // wood reuses slot 1. Update indexes the velocities unchecked and relies on this.
    if (_woodsInBag.size() > _axesInBag.size() && _itemVelocities.size() < _woodsInBag.size())
        _itemVelocities.push_back(0.0f);
}

void BagController::AddAxeInBag(engine::Transform* axe) {
    _axesInBag.emplace_back(axe);
    if (_axesInBag.size() > _woodsInBag.size() && _itemVelocities.size() < _axesInBag.size())
        _itemVelocities.push_back(0.0f);
}

void BagController::RemoveWoodFromBag() {
    if (!_woodsInBag.empty())
        _woodsInBag.pop_back();
}

void BagController::RemoveAxeFromBag() {
    if (!_axesInBag.empty())
        _axesInBag.pop_back();
}

void BagController::Reset() {
    _itemVelocities.clear();
    _woodsInBag.clear();
    _axesInBag.clear();
}

void BagController::Update() {
    const float velocityX = _rigidbody ? _rigidbody->velocity().x : 0.0f;
    const float dv = std::clamp(velocityX - prevVelocityX, -MaxPush, MaxPush);
    // Stored before the early return below, so speed gained while carrying fewer than two items
    // does not arrive as one jolt later.
    prevVelocityX = velocityX;

    const size_t n = std::max(_woodsInBag.size(), _axesInBag.size());
    if (n < 2)
        return;
    // The cube keeps the sign and nearly silences small changes: 1 stays 1, but 0.1 becomes 0.001.
    const float push = dv * dv * dv;
    const float dt = engine::Time::deltaTime();

    for (size_t k = 1; k < n; ++k) {
        engine::Transform* wood = k < _woodsInBag.size() ? _woodsInBag[k].get() : nullptr;
        engine::Transform* axe = k < _axesInBag.size() ? _axesInBag[k].get() : nullptr;
        engine::Vector3 p;
        float below = 0.0f;
        // Where both stacks have an item, the axe's values win.
        if (wood) {
            p = wood->localPosition();
            if (engine::Transform* under = _woodsInBag[k - 1].get())
                below = under->localPosition().y;
        }
        if (axe) {
            p = axe->localPosition();
            if (engine::Transform* under = _axesInBag[k - 1].get())
                below = under->localPosition().y;
        }

        const float level = static_cast<float>(k);
        float& vel = _itemVelocities[k];
        // From rest at level 1 with dv = 1 and dt = 0.02, v is -1.7 * 0.02 = -0.034.
        float v =
            vel - (PushCoupling * level * push + Stiffness * p.y - below + Damping * vel) * dt;
        // Higher levels may swing faster and farther: level 4 is held to a speed of 2 and an
        // offset of about 1.41.
        const float maxSpeed = std::sqrt(level);
        v = std::clamp(v, -maxSpeed, maxSpeed);
        const float maxOffset = std::sqrt(level * 0.5f);
        const float y = std::clamp(p.y + v * dt, -maxOffset, maxOffset);

        const engine::Vector3 swayed{p.x, y, p.z};
        if (wood)
            wood->SetLocalPosition(swayed);
        if (axe)
            axe->SetLocalPosition(swayed);
        // Level 0 keeps velocity 0, so this blend takes 30% off level 1 each frame: -0.034 is
        // stored as -0.0238.
        vel = v + (_itemVelocities[k - 1] - v) * FollowBelow;
    }
}

}  // namespace Quorvel
