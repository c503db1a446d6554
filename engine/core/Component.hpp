#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.hpp"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

// Something attached to a game object. Lifecycle hooks are virtual and empty by default; the
// engine calls them in the order of its frame (Awake, OnEnable, Start, FixedUpdate, Update,
// LateUpdate, OnDisable, OnDestroy). FixedUpdate, Update, LateUpdate and OnApplicationQuit reach
// MonoBehaviours only: the engine's own components are driven by their systems.
class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Whether the engine should treat the component as enabled; Behaviours can be switched off.
    virtual bool IsEnabled() const { return true; }
    // The trigger and collision callbacks its class writes, as bits of PhysicsCallback; every
    // one for a type the engine did not see made. Physics tells a component only what it hears.
    uint8_t physicsCallbacks() const { return physicsCallbacks_; }
    bool hearsPhysics() const { return physicsCallbacks_ != 0; }
    // Enabled and on an object active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool WasAwoken() const { return awoken_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnDrawGizmos() {}
    virtual void OnDrawGizmosSelected() {}

    // The per-frame steps a class writes for itself: the frame walks only the behaviours that
    // have a step, so one without an Update costs nothing in the update phase.
    enum Step : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kEveryStep = 7 };
    static constexpr int kStepCount = 3;
    enum PhysicsCallback : uint8_t {
        kTriggerEnter = 1,
        kTriggerStay = 2,
        kTriggerExit = 4,
        kCollisionEnter = 8,
        kCollisionStay = 16,
        kCollisionExit = 32,
        kEveryPhysicsCallback = 63
    };

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Engine;
    friend class SceneGraph;
    friend struct ComponentSteps;
    friend class MonoBehaviour;
    static constexpr uint32_t kNoSlot = ~0u;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;    // OnEnable ran and no OnDisable since
    bool startQueued_ = false;      // in the scene's pending-start list
    bool startParked_ = false;      // not started, waiting off the list to be enabled or activated
    bool dying_ = false;            // its tree is being freed
    bool isMonoBehaviour_ = false;  // written for the game: given the frame's calls
    uint8_t steps_ = kEveryStep;    // a type the engine did not see made is given every step
    uint8_t physicsCallbacks_ =
        kEveryPhysicsCallback;          // those it writes (unseen types may write any)
    uint32_t behaviourSlot_ = kNoSlot;  // in the scene's list of behaviours
    uint32_t stepSlots_[kStepCount] = {kNoSlot, kNoSlot, kNoSlot};  // in each step's list
    uint64_t creationIndex_ = 0;  // pending Starts run in this order
};

// Adds `bit` to `written` when T (or a base between it and Component) writes `name`, whose
// signature in Component is `void sig`. A member T hides from view (private or protected)
// counts as written: telling or walking a component too many is only slower, skipping one would
// be wrong.
#define BRIDGEWOOD_WRITES(name, sig, bit)                                           \
    if constexpr (!requires { &T::name; })                                          \
        written |= (bit);                                                           \
    else if constexpr (!std::is_same_v<decltype(&T::name), void(Component::*) sig>) \
        written |= (bit);

// Which of the frame steps, and which trigger and collision callbacks, a class writes.
struct ComponentSteps {
    template <class T>
    static constexpr uint8_t Of() {
        uint8_t written = 0;
        BRIDGEWOOD_WRITES(FixedUpdate, (), Component::kFixedUpdate)
        BRIDGEWOOD_WRITES(Update, (), Component::kUpdate)
        BRIDGEWOOD_WRITES(LateUpdate, (), Component::kLateUpdate)
        return written;
    }
    template <class T>
    static constexpr uint8_t PhysicsCallbacks() {
        uint8_t written = 0;
        BRIDGEWOOD_WRITES(OnTriggerEnter, (Collider*), Component::kTriggerEnter)
        BRIDGEWOOD_WRITES(OnTriggerStay, (Collider*), Component::kTriggerStay)
        BRIDGEWOOD_WRITES(OnTriggerExit, (Collider*), Component::kTriggerExit)
        BRIDGEWOOD_WRITES(OnCollisionEnter, (const Collision&), Component::kCollisionEnter)
        BRIDGEWOOD_WRITES(OnCollisionStay, (const Collision&), Component::kCollisionStay)
        BRIDGEWOOD_WRITES(OnCollisionExit, (const Collision&), Component::kCollisionExit)
        return written;
    }
    // Whether T writes any of them.
    template <class T>
    static constexpr bool HearsPhysics() {
        return PhysicsCallbacks<T>() != 0;
    }
    // Called on a component just made as a T, before it is attached.
    template <class T>
    static void Mark(Component& c) {
        c.steps_ = Of<T>();
        c.physicsCallbacks_ = PhysicsCallbacks<T>();
    }
};

#undef BRIDGEWOOD_WRITES

// A component that can be enabled and disabled.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool IsEnabled() const override { return enabled_; }

protected:
    Behaviour();

private:
    bool enabled_ = true;
};

}  // namespace engine
