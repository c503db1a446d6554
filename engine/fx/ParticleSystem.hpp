#pragma once

#include <cstdint>
#include <vector>

#include <utility>
#include "engine/core/Color.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/EnabledList.hpp"

namespace engine {

// A value picked uniformly between min and max for each particle. Content: {"min": a, "max": b}.
struct RandomRange {
    float min = 0.0f;
    float max = 0.0f;

    static void Reflect(RecordBuilder<RandomRange>& r);
};

// `count` particles at once, `time` seconds after Play.
struct ParticleBurst {
    float time = 0.0f;
    int count = 10;

    static void Reflect(RecordBuilder<ParticleBurst>& r);
};

// Where new particles start and which way they fly: Sphere and Hemisphere (upper half, +y) spray
// outwards from a ball of `shapeRadius`; Cone sprays within `shapeAngle` degrees of the local +y
// axis from a disc of `shapeRadius`.
enum class ParticleShape { Sphere, Hemisphere, Cone };
// World: particles stay where they were born when the emitter moves. Local: they move with it.
enum class ParticleSpace { Local, World };

template <>
struct EnumNames<ParticleShape> {
    static constexpr std::pair<ParticleShape, const char*> values[] = {
        {ParticleShape::Sphere, "Sphere"},
        {ParticleShape::Hemisphere, "Hemisphere"},
        {ParticleShape::Cone, "Cone"}};
};
template <>
struct EnumNames<ParticleSpace> {
    static constexpr std::pair<ParticleSpace, const char*> values[] = {
        {ParticleSpace::Local, "Local"}, {ParticleSpace::World, "World"}};
};

// One live particle as the renderer draws it: a camera-facing square of side `size` at `position`
// (world space, or the system's local space when simulationSpace is Local), tinted `color`.
struct Particle {
    Vector3 position;
    Vector3 velocity;
    Color color;
    float size = 0.0f;
    float startSize = 0.0f;
    float age = 0.0f;
    float lifetime = 1.0f;
};

// A particle effect. Simulated by FxSystem in the animation phase while its object is active;
// the renderer only reads `particles()`. Nothing plays until Play() unless playOnAwake is set.
//
// - Play(): starts emitting from the beginning: the clock goes back to 0 so the bursts fire
//   again, whether the system was stopped, finished or still playing. Living particles stay.
//   A system on an inactive object is left stopped.
// - Stop(): no more emission; living particles fly out their lifetime. Stop(true) also clears.
// - Clear(): removes every living particle; playing goes on.
// - isPlaying: from Play until Stop, or until a non-looping system is past its duration with no
//   particle left.
// Play, Stop and Clear act on the particle systems of the children as well, as in the usual
// engine; pass withChildren = false to act on this one only.
//
// Content: {"type": "ParticleSystem", "duration": 1, "looping": false, "startLifetime":
// {"min": 0.4, "max": 0.8}, "startSpeed": {...}, "startSize": {...}, "startColor": "#FFD54F",
// "endColor": "#FFD54F00", "endSizeScale": 0.2, "gravityModifier": 1, "emissionRate": 0,
// "bursts": [{"time": 0, "count": 12}], "shape": "Hemisphere", "shapeRadius": 0.1,
// "shapeAngle": 25, "simulationSpace": "World", "maxParticles": 100, "playOnAwake": false}
class ParticleSystem : public Component {
public:
    void Play(bool withChildren = true);
    void Stop(bool clear = false, bool withChildren = true);
    void Clear(bool withChildren = true);
    // Emits `count` particles now, whether playing or not.
    void Emit(int count);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const;
    bool isStopped() const { return !playing_ && particles_.empty(); }
    // Seconds since the last Play (wrapping per loop when looping).
    float time() const { return time_; }
    const std::vector<Particle>& particles() const { return particles_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    // Advances emission and every particle by dt seconds (FxSystem calls it each frame).
    void Simulate(float dt);
    // A particle's position in world space whatever the simulation space.
    Vector3 WorldPosition(const Particle& p) const;

    // Authored settings.
    float duration = 1.0f;
    bool looping = false;
    bool playOnAwake = false;
    RandomRange startLifetime{0.5f, 1.0f};
    RandomRange startSpeed{1.0f, 2.0f};
    RandomRange startSize{0.1f, 0.2f};
    Color startColor = Color::white();
    Color endColor = Color::white();
    float endSizeScale = 1.0f;
    float gravityModifier = 0.0f;
    float emissionRate = 0.0f;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Sphere;
    float shapeRadius = 0.0f;
    float shapeAngle = 25.0f;
    ParticleSpace simulationSpace = ParticleSpace::World;
    int maxParticles = 200;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<ParticleSystem>& t);

private:
    friend class FxSystem;
    ListSlot fxSlot_;  // in the effects system's list
    template <class F>
    void ForTree(bool withChildren, F&& f);
    void Restart();
    void EmitOne();
    float RandomFloat();  // 0-1 from this system's own generator
    Vector3 RandomUnitVector();

    std::vector<Particle> particles_;
    float time_ = 0.0f;
    float emitCarry_ = 0.0f;
    size_t nextBurst_ = 0;
    bool playing_ = false;
    uint32_t rng_ = 0x9e3779b9u;
};

}  // namespace engine
