#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

namespace engine {

class Engine;
class Transform;

// A named node of the scene with a tag, a layer (0-31), an active flag, a Transform and an ordered
// list of components. Objects are made by the engine (Create, Instantiate, the content loader)
// and owned by it; a template object lives outside the scene and is never updated.
class GameObject final : public Object {
public:
    // Creates an object in the current engine's scene.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t);
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    // Grows with every layer change of any object, so that a system can tell a frame without one
    // at a glance.
    static uint64_t layerChangeCount() { return layerChanges_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    bool IsTemplate() const { return isTemplate_; }

    Transform* transform() const { return transform_; }
    Engine& engine() const { return *engine_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        ComponentSteps::Mark<T>(*raw);
        Attach(std::move(c));
        return raw;
    }
    // A component made elsewhere gets every frame step (its class is not known here).
    Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Room for `count` components, its transform included, before they are added.
    void ReserveComponents(size_t count) { components_.reserve(count); }
    // Grows with every component attached. With the list's size it tells whether the list is
    // the one last looked at: removing only shrinks it, anything else is counted here.
    uint32_t componentAttachCount() const { return attachCount_; }
    // Grows with every component attached to any object.
    static uint64_t componentAttachTotal() { return attachTotal_; }
    // Grows whenever any object gains or loses a component or turns active or inactive in the
    // hierarchy: while it stays the same, every object's list and activity are as they were.
    static uint64_t listOrActivityChanges() { return listOrActivityChanges_; }

private:
    friend class SceneGraph;
    friend class Transform;
    GameObject(Engine& engine, std::string name, bool isTemplate);
    Component* Attach(std::unique_ptr<Component> c);
    void RemoveFromList(const Component* c);
    void RefreshActiveInHierarchy();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    static inline uint64_t layerChanges_ = 0;
    static inline uint64_t attachTotal_ = 0;
    static inline uint64_t listOrActivityChanges_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isTemplate_ = false;
    Transform* transform_ = nullptr;
    uint32_t sceneSlot_ = ~0u;  // in the scene's list of objects
    std::vector<std::unique_ptr<Component>> components_;
    uint32_t attachCount_ = 0;
};

// Calls made through a component reach its object.
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine

#include "engine/core/Transform.hpp"

namespace engine {

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive,
                                   bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_)
        return;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
            if (firstOnly)
                return;
        }
    }
    for (int i = 0; i < transform_->childCount(); ++i) {
        transform_->GetChild(i)->gameObject()->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty())
            return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    // The first in the order GetComponentsInChildren lists them, found without a list.
    if (!includeInactive && !activeInHierarchy_)
        return nullptr;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()))
            return t;
    for (int i = 0; i < transform_->childCount(); ++i)
        if (T* t =
                transform_->GetChild(i)->gameObject()->GetComponentInChildren<T>(includeInactive))
            return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>())
            return c;
    return nullptr;
}

}  // namespace engine
