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
    // False only for a type known to write no trigger or collision callback: physics need not
    // tell it anything.
    bool hearsPhysics() const { return hearsPhysics_; }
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

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Engine;
    friend class SceneGraph;
    friend struct ComponentSteps;
    static constexpr uint32_t kNoSlot = ~0u;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and no OnDisable since
    bool isBehaviour_ = false;
    bool startQueued_ = false;    // in the scene's pending-start list
    bool startParked_ = false;    // not started, waiting off the list to be enabled or activated
    bool dying_ = false;          // its tree is being freed
    uint8_t steps_ = kEveryStep;  // a type the engine did not see made is given every step
    bool hearsPhysics_ = true;    // writes a trigger or collision callback (unseen types may)
    uint32_t behaviourSlot_ = kNoSlot;  // in the scene's list of behaviours
    uint32_t stepSlots_[kStepCount] = {kNoSlot, kNoSlot, kNoSlot};  // in each step's list
    uint64_t creationIndex_ = 0;  // pending Starts run in this order
};

// Which of the frame steps T (or a base between it and Component) writes. A step T hides from
// view (declared private or protected) counts as written: walking a behaviour too many is only
// slower, skipping one would be wrong.
struct ComponentSteps {
    template <class T>
    static constexpr uint8_t Of() {
        uint8_t steps = 0;
        if constexpr (!requires { &T::FixedUpdate; })
            steps |= Component::kFixedUpdate;
        else if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            steps |= Component::kFixedUpdate;
        if constexpr (!requires { &T::Update; })
            steps |= Component::kUpdate;
        else if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>)
            steps |= Component::kUpdate;
        if constexpr (!requires { &T::LateUpdate; })
            steps |= Component::kLateUpdate;
        else if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
            steps |= Component::kLateUpdate;
        return steps;
    }
    // Whether T (or a base between it and Component) writes any trigger or collision callback,
    // hidden ones counted as written as above.
    template <class T>
    static constexpr bool HearsPhysics() {
        bool hears = false;
        if constexpr (!requires { &T::OnTriggerEnter; })
            hears = true;
        else if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter),
                                           void (Component::*)(Collider*)>)
            hears = true;
        if constexpr (!requires { &T::OnTriggerStay; })
            hears = true;
        else if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay),
                                           void (Component::*)(Collider*)>)
            hears = true;
        if constexpr (!requires { &T::OnTriggerExit; })
            hears = true;
        else if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit),
                                           void (Component::*)(Collider*)>)
            hears = true;
        if constexpr (!requires { &T::OnCollisionEnter; })
            hears = true;
        else if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter),
                                           void (Component::*)(const Collision&)>)
            hears = true;
        if constexpr (!requires { &T::OnCollisionStay; })
            hears = true;
        else if constexpr (!std::is_same_v<decltype(&T::OnCollisionStay),
                                           void (Component::*)(const Collision&)>)
            hears = true;
        if constexpr (!requires { &T::OnCollisionExit; })
            hears = true;
        else if constexpr (!std::is_same_v<decltype(&T::OnCollisionExit),
                                           void (Component::*)(const Collision&)>)
            hears = true;
        return hears;
    }
    // Called on a component just made as a T, before it is attached.
    template <class T>
    static void Mark(Component& c) {
        c.steps_ = Of<T>();
        c.hearsPhysics_ = HearsPhysics<T>();
    }
};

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
