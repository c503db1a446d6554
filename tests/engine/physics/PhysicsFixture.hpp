/*
 * Builds small physics scenes for tests and records the callbacks they produce. A test makes
 * colliders, gives a Rigidbody to those that need one, attaches a Recorder, then steps the engine
 * and reads the log. The Recorder has to be attached before the steps of interest, as it holds
 * only what it was called with.
 */
#pragma once

#include <string>
#include <vector>

#include "EngineFixture.hpp"
#include "engine/physics/Physics.hpp"

namespace engine::testing {

// Writes down every physics callback its object receives, one line each.
class Recorder : public Behaviour {
public:
    std::vector<std::string> log;
    std::vector<Collision> collisions;  // copies of what OnCollision* was given

    void OnTriggerEnter(Collider* o) override { log.push_back("TriggerEnter " + Name(o)); }
    void OnTriggerStay(Collider* o) override { log.push_back("TriggerStay " + Name(o)); }
    void OnTriggerExit(Collider* o) override { log.push_back("TriggerExit " + Name(o)); }
    void OnCollisionEnter(const Collision& c) override { Note("CollisionEnter ", c); }
    void OnCollisionStay(const Collision& c) override { Note("CollisionStay ", c); }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit ", c); }

    // Empties the log as it returns it, so the next call gives only newer lines; collisions is
    // left to grow.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

private:
    // The name is that of the other object, so neither the collider nor its game object may be
    // null.
    static std::string Name(const Collider* c) { return c->gameObject()->name(); }
    void Note(const char* what, const Collision& c) {
        log.push_back(what + Name(c.collider));
        collisions.push_back(c);
    }
};

using Log = std::vector<std::string>;

// A fresh engine with the physics types registered; one 0.02 s frame is one physics step.
class PhysicsFixture : public EngineFixture {
protected:
    static constexpr float kDt = 0.02f;

    PhysicsFixture() { RegisterPhysicsTypes(); }

    void StepPhysics(int steps = 1) { Step(steps, kDt); }
    // Adding a half rounds to the nearest step: 0.3 s is about 15 steps, and a quotient just under
    // 15 would otherwise be cut to 14.
    void StepPhysicsSeconds(float seconds) { StepPhysics(static_cast<int>(seconds / kDt + 0.5f)); }

    GameObject* Box(const std::string& name, const Vector3& pos, const Vector3& size,
                    bool trigger = false, Transform* parent = nullptr) {
        GameObject* go = Make(name, parent);
        go->transform()->SetPosition(pos);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return go;
    }
    Rigidbody* Body(GameObject* go, float mass = 1.0f, bool gravity = true) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        rb->SetUseGravity(gravity);
        return rb;
    }
    // One unit thick and centred at -0.5, so its top lies at y = 0.
    GameObject* Ground() { return Box("Ground", {0, -0.5f, 0}, {40, 1, 40}); }
    Recorder* Listen(GameObject* go) { return go->AddComponent<Recorder>(); }
    int Layer(const char* name, int index) {
        engine().settings().layers[static_cast<size_t>(index)] = name;
        return index;
    }
};

}  // namespace engine::testing
