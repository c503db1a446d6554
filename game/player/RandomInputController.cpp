/*
 * Plays the character without a player by sending taps and moves to the inherited handlers on a
 * timer. Awake sends the opening pair and arms Update, which waits out a delay, asks for a
 * direction and sends the next point. Each timed point is built from the one before it, so the
 * previous point has to be stored after every move.
 */
#include "game/player/RandomInputController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/render/DebugDraw.hpp"

namespace Quorvel {

namespace {
// Every move is a point this far from the origin, so successive moves differ by a few units.
constexpr float InputLength = 5.0f;
}  // namespace

void RandomInputController::Reflect(engine::TypeBuilder<RandomInputController>& t) {
    t.Field("_maxWalkAwayArea", &RandomInputController::_maxWalkAwayArea).Min(0.0f);
    t.Field("_inidialDelay", &RandomInputController::_inidialDelay).Min(0.0f);
    t.Field("_changeInputAfterRange", &RandomInputController::_changeInputAfterRange);
}

void RandomInputController::Awake() {
    FistTapInput();
}

void RandomInputController::FistTapInput() {
    _previousRandomInput = transform()->position();
    OnTap(_previousRandomInput);
    OnMove(_previousRandomInput + transform()->forward() * InputLength);
    _shouldUpdate = true;
    _currentDelay = _inidialDelay;
}

void RandomInputController::Update() {
    if (!_shouldUpdate)
        return;
    if (_elapsedTime > _currentDelay) {
        _currentDelay = _changeInputAfterRange.RandomValueInRange();
        _elapsedTime = 0.0f;
        const engine::Vector3 d = GetInputDirection();
        // A random push is at most 1 long against a previous point of length 5, so the heading
        // drifts: (5, 0, 0) pushed by (0, 0, 1) gives about (4.90, 0, 0.98).
        const engine::Vector3 v =
            (engine::Vector3(d.x, 0.0f, d.z) + _previousRandomInput).normalized() * InputLength;
        OnMove(v);
        _previousRandomInput = v;
    }
    _elapsedTime += engine::Time::deltaTime();
}

engine::Vector3 RandomInputController::GetInputDirection() const {
    const engine::Vector3 position = transform()->position();
    // The full offset is returned, not a unit vector, so distance strengthens the turn: at (12, 0,
    // 0) a previous point of (5, 0, 0) becomes (-5, 0, 0).
    if (position.magnitude() > _maxWalkAwayArea)
        return -position;
    return engine::Random::insideUnitSphere();
}

void RandomInputController::OnDrawGizmosSelected() {
    engine::Gizmos::color = engine::Color::red();
    engine::Gizmos::DrawWireSphere(engine::Vector3::zero(), _maxWalkAwayArea);
}

}  // namespace Quorvel
