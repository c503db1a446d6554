#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Engine;
    friend class SceneGraph;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and no OnDisable since
    bool isBehaviour_ = false;
    uint64_t creationIndex_ = 0;  // pending Starts run in this order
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
