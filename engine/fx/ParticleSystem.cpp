#include "engine/fx/ParticleSystem.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/fx/FxSystem.hpp"

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

float Pick(const RandomRange& r, float t) {
    return r.min + (r.max - r.min) * t;
}

}  // namespace

namespace {

// Depth first through the children of `t`, each object's systems in order; no list is built, so
// playing an effect asks for no memory.
template <class F>
void ForChildSystems(const Transform& t, F& f) {
    for (Transform* child : t.children()) {
        for (const auto& c : child->gameObject()->components())
            if (auto* p = dynamic_cast<ParticleSystem*>(c.get()))
                f(*p);
        ForChildSystems(*child, f);
    }
}

}  // namespace

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
    f(*this);
    if (withChildren)
        ForChildSystems(*transform(), f);
}

void ParticleSystem::Play(bool withChildren) {
    // One on an inactive object stays stopped: nothing simulates it, so what it emitted now would
    // wait frozen and show up whenever the object is switched on.
    ForTree(withChildren, [](ParticleSystem& p) {
        if (p.gameObject()->activeInHierarchy())
            p.Restart();
    });
}

void ParticleSystem::Restart() {
    playing_ = true;
    time_ = 0.0f;
    emitCarry_ = 0.0f;
    nextBurst_ = 0;
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    std::sort(bursts.begin(), bursts.end(),
              [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    // Bursts at time 0 go out at once, so a Play followed by a read in the same frame sees them.
    Simulate(0.0f);
}

void ParticleSystem::Stop(bool clear, bool withChildren) {
    ForTree(withChildren, [clear](ParticleSystem& p) {
        p.playing_ = false;
        if (clear)
            p.particles_.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i)
        EmitOne();
}

bool ParticleSystem::isEmitting() const {
    return playing_ && (looping || time_ < duration);
}

float ParticleSystem::RandomFloat() {
    // xorshift32: each system has its own sequence, so effects never disturb the game's random
    // numbers (which tests seed and replay).
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

Vector3 ParticleSystem::RandomUnitVector() {
    const float z = RandomFloat() * 2.0f - 1.0f;
    const float a = RandomFloat() * 6.2831853f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

void ParticleSystem::EmitOne() {
    if (static_cast<int>(particles_.size()) >= maxParticles)
        return;
    Vector3 dir;
    Vector3 offset;
    switch (shape) {
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere:
            dir = RandomUnitVector();
            if (shape == ParticleShape::Hemisphere)
                dir.y = std::fabs(dir.y);
            offset = dir * (shapeRadius * RandomFloat());
            break;
        case ParticleShape::Cone: {
            const float spread = std::tan(std::clamp(shapeAngle, 0.0f, 89.0f) * kDegToRad);
            const float a = RandomFloat() * 6.2831853f;
            const float r = std::sqrt(RandomFloat());
            offset = Vector3(std::cos(a), 0, std::sin(a)) * (shapeRadius * r);
            dir = Vector3(std::cos(a) * r * spread, 1.0f, std::sin(a) * r * spread).normalized();
            break;
        }
    }
    Particle p;
    p.lifetime = std::max(0.01f, Pick(startLifetime, RandomFloat()));
    p.startSize = Pick(startSize, RandomFloat());
    p.size = p.startSize;
    p.color = startColor;
    const float speed = Pick(startSpeed, RandomFloat());
    if (simulationSpace == ParticleSpace::World && gameObject()) {
        const Transform* t = transform();
        p.position = t->TransformPoint(offset);
        p.velocity = t->TransformDirection(dir) * speed;
    } else {
        p.position = offset;
        p.velocity = dir * speed;
    }
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    // Age and move what is alive, dropping the dead (order does not matter to the drawing).
    Vector3 gravity(0, -kGravity * gravityModifier, 0);
    if (simulationSpace == ParticleSpace::Local && gameObject())
        gravity = transform()->InverseTransformDirection(gravity);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        const float t = p.age / p.lifetime;
        p.color = Color::Lerp(startColor, endColor, t);
        p.size = p.startSize * (1.0f + (endSizeScale - 1.0f) * t);
        ++i;
    }
    if (!playing_)
        return;
    // Emission over the interval (time_, time_ + dt].
    const float from = time_;
    float to = time_ + dt;
    const float end = looping ? to : std::min(to, duration);
    if (end > from || dt == 0.0f) {
        emitCarry_ += emissionRate * (end - from);
        // More than the cap is never emitted in one go; the rest is dropped, not carried, and a
        // huge authored rate would not even fit an int.
        const float due = std::min(emitCarry_, static_cast<float>(std::max(0, maxParticles)));
        const int n = static_cast<int>(due);
        emitCarry_ = due - static_cast<float>(n);
        Emit(n);
    }
    while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= to &&
           (looping || bursts[nextBurst_].time <= duration)) {
        Emit(bursts[nextBurst_].count);
        ++nextBurst_;
    }
    if (looping && duration > 0.0f && to >= duration) {
        // Next loop: the bursts fire again.
        to = std::fmod(to, duration);
        nextBurst_ = 0;
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= to) {
            Emit(bursts[nextBurst_].count);
            ++nextBurst_;
        }
    }
    time_ = to;
    if (!looping && time_ >= duration && particles_.empty())
        playing_ = false;
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (simulationSpace == ParticleSpace::World || !gameObject())
        return p.position;
    return transform()->TransformPoint(p.position);
}

void ParticleSystem::Awake() {
    rng_ = 0x9e3779b9u ^ static_cast<uint32_t>(GetInstanceID() * 2654435761u);
    if (rng_ == 0)
        rng_ = 1;
}

void ParticleSystem::OnEnable() {
    // The room for every particle is taken here, not at the first emission in play.
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    gameObject()->engine().GetOrAddSystem<FxSystem>().Add(this);
    if (playOnAwake && !playing_)
        Restart();
}

void ParticleSystem::OnDisable() {
    if (FxSystem* fx = gameObject()->engine().GetSystem<FxSystem>())
        fx->Remove(this);
    // An effect switched off disappears with its object, as in the usual engine.
    playing_ = false;
    particles_.clear();
}

void RandomRange::Reflect(RecordBuilder<RandomRange>& r) {
    r.Field("min", &RandomRange::min);
    r.Field("max", &RandomRange::max);
}

void ParticleBurst::Reflect(RecordBuilder<ParticleBurst>& r) {
    r.Field("time", &ParticleBurst::time).Min(0.0f);
    r.Field("count", &ParticleBurst::count).Min(0.0f);
}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("duration", &ParticleSystem::duration).Min(0.0f);
    t.Field("looping", &ParticleSystem::looping);
    t.Field("playOnAwake", &ParticleSystem::playOnAwake);
    t.Field("startLifetime", &ParticleSystem::startLifetime);
    t.Field("startSpeed", &ParticleSystem::startSpeed);
    t.Field("startSize", &ParticleSystem::startSize);
    t.Field("startColor", &ParticleSystem::startColor);
    t.Field("endColor", &ParticleSystem::endColor);
    t.Field("endSizeScale", &ParticleSystem::endSizeScale).Min(0.0f);
    t.Field("gravityModifier", &ParticleSystem::gravityModifier);
    t.Field("emissionRate", &ParticleSystem::emissionRate).Min(0.0f);
    t.Field("bursts", &ParticleSystem::bursts);
    t.Field("shape", &ParticleSystem::shape);
    t.Field("shapeRadius", &ParticleSystem::shapeRadius).Min(0.0f);
    t.Field("shapeAngle", &ParticleSystem::shapeAngle).Range(0.0f, 89.0f);
    t.Field("simulationSpace", &ParticleSystem::simulationSpace);
    t.Field("maxParticles", &ParticleSystem::maxParticles).Range(0.0f, 10000.0f);
}

}  // namespace engine
