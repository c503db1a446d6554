/*
 * Turns a decaying trauma value into a jitter of local position and rotation around a stored rest
 * position. A blow adds trauma, enables the behaviour and starts a timed routine; the physics step
 * then offsets the transform by the current trauma and lowers it, until the routine restores the
 * position and disables the behaviour. Awake has to record the rest position first, because both
 * the jitter and the restore start from it.
 */
#include "game/trees/ShakeableTransform.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <cmath>

#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Mathf.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Random.hpp"

namespace Quorvel {

namespace {
// How long a blow shakes before the transform is put back at rest.
constexpr float ShakeDuration = 0.2f;
}  // namespace

void ShakeableTransform::Reflect(engine::TypeBuilder<ShakeableTransform>& t) {
    t.Field("frequency", &ShakeableTransform::frequency).Min(0);
    t.Field("maximumTranslationShake", &ShakeableTransform::maximumTranslationShake);
    t.Field("maximumAngularShake", &ShakeableTransform::maximumAngularShake);
    t.Field("recoverySpeed", &ShakeableTransform::recoverySpeed).Min(0);
    t.Field("traumaExponent", &ShakeableTransform::traumaExponent).Min(0);
    t.Field("_smallTrauma", &ShakeableTransform::_smallTrauma)
        .Range(0, 1)
        .Tooltip("Trauma presets");
    t.Field("_middleTrauma", &ShakeableTransform::_middleTrauma).Range(0, 1);
    t.Field("_bigTrauma", &ShakeableTransform::_bigTrauma).Range(0, 1);
    t.Field("trauma", &ShakeableTransform::trauma).ReadOnly().Hidden();
    t.Command("AddSmallTrauma", &ShakeableTransform::AddSmallTrauma);
    t.Command("AddMiddleTrauma", &ShakeableTransform::AddMiddleTrauma);
    t.Command("AddBigTrauma", &ShakeableTransform::AddBigTrauma);
}

void ShakeableTransform::Awake() {
    SetInitialPosition();
    seed = engine::Random::value();
}

// Takes the current local position as the rest point. Called in the middle of a shake, it would
// record the displaced position instead.
void ShakeableTransform::SetInitialPosition() {
    _initialPosition = transform()->localPosition();
}

void ShakeableTransform::FixedUpdate() {
    // The power keeps weak blows gentle: with exponent 2, trauma 0.3 gives 0.09 of the full swing,
    // 0.6 gives 0.36 and 1 gives all of it.
    const float shake = std::pow(trauma, traumaExponent);
    const float t = engine::Time::time();
    const float f = frequency;
    using engine::Mathf::PerlinNoise;
    // Separate seed offsets give the axes noise tracks of their own, so they do not move in step.
    const engine::Vector3 positionNoise(PerlinNoise(seed + 0, (t + 10) * f),
                                        PerlinNoise(seed + 1, (t + 20) * f),
                                        PerlinNoise(seed + 2, (t + 30) * f));
    const engine::Vector3 rotationNoise(PerlinNoise(seed + 3, t * f), PerlinNoise(seed + 4, t * f),
                                        PerlinNoise(seed + 5, t * f));
    // Maps noise onto both sides of rest: 0 gives -max, 0.5 gives 0 and 1 gives max.
    auto spread = [](const engine::Vector3& max, const engine::Vector3& noise) {
        return engine::Vector3(max.x * (2 * noise.x - 1), max.y * (2 * noise.y - 1),
                               max.z * (2 * noise.z - 1));
    };
    // The offset is added to the rest position and not to the current one, so the steps do not
    // pile up into a drift.
    transform()->SetLocalPosition(_initialPosition +
                                  spread(maximumTranslationShake, positionNoise) * shake);
    transform()->SetLocalRotation(
        engine::Quaternion::Euler(spread(maximumAngularShake, rotationNoise) * shake));
    trauma = engine::Mathf::Clamp01(trauma - recoverySpeed * engine::Time::fixedDeltaTime());
}

void ShakeableTransform::InduceStress(float stress) {
    // The sum stops at 1: two middle blows of 0.6 in a row count as full trauma, not 1.2.
    trauma = engine::Mathf::Clamp01(trauma + stress);
    SetEnabled(true);
    StartCoroutine(RecoverAfterBlow());
}

engine::Routine ShakeableTransform::RecoverAfterBlow() {
    co_await engine::WaitForSeconds(ShakeDuration);
    transform()->SetLocalPosition(_initialPosition);
    trauma = 0.0f;
    SetEnabled(false);
}

void ShakeableTransform::AddSmallTrauma() {
    InduceStress(_smallTrauma);
}

void ShakeableTransform::AddMiddleTrauma() {
    InduceStress(_middleTrauma);
}

void ShakeableTransform::AddBigTrauma() {
    InduceStress(_bigTrauma);
}

}  // namespace Quorvel
