/*
 * Applies changes to an object's components, layer and activity, raising counters shared by all
 * objects so that a change can be noticed without a scan. Activity is stored rather than computed
 * on demand: SetActive flips the object's own flag and the refresh pushes the result down the
 * tree. Scene objects then pass the change on to ObjectModel, while templates stop at their own
 * bookkeeping.
 */
#include "engine/core/GameObject.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/detail/ObjectModel.hpp"

namespace engine {

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return Engine::Current().CreateGameObject(std::move(name), parent);
}

GameObject::GameObject(Engine& engine, std::string name, bool isTemplate)
    : engine_(&engine), name_(std::move(name)), isTemplate_(isTemplate) {}

GameObject::~GameObject() {
    // Components go first, last added first, while the object is still whole.
    ++listOrActivityChanges_;
    // Popping one by one fixes the order, which the vector's own destructor does not promise.
    while (!components_.empty())
        components_.pop_back();
}

void GameObject::SetTag(std::string t) {
    tag_ = std::move(t);
}

void GameObject::SetLayer(int layer) {
    // A layer outside 0-31 is silently ignored.
    if (layer >= 0 && layer < 32 && layer != layer_) {
        layer_ = layer;
        ++layerChanges_;
    }
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Set before registration, because a component's lookups go through this pointer unchecked.
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    ++attachCount_;
    ++attachTotal_;
    ++listOrActivityChanges_;
    if (!isTemplate_) {
        raw->handle();  // made now, so holding on to it in play takes no memory then
        detail::ObjectModel::RegisterComponent(raw);
    }
    return raw;
}

void GameObject::RemoveFromList(const Component* c) {
    std::erase_if(components_, [c](const auto& p) { return p.get() == c; });
    ++listOrActivityChanges_;
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* p = transform_ ? transform_->parent() : nullptr;
    // Reads the parent's stored flag, so a parent must be refreshed before its children.
    const bool active = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
    if (active != activeInHierarchy_) {
        activeInHierarchy_ = active;
        ++listOrActivityChanges_;
    }
    if (transform_)
        for (Transform* child : transform_->children())
            child->gameObject()->RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value)
        return;
    // Read before the refresh overwrites it. Under an inactive parent both values are false, so
    // nothing is reported.
    const bool was = activeInHierarchy_;
    activeSelf_ = value;
    RefreshActiveInHierarchy();
    if (!isTemplate_ && was != activeInHierarchy_)
        detail::ObjectModel::OnActiveChanged(this, was);
}

}  // namespace engine
