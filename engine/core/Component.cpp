/*
 * Forwards a component's identity queries to its game object and tells the object model when a
 * behaviour is switched on or off. The forwarding calls need an attached component;
 * IsActiveAndEnabled also accepts a detached one and returns false.
 */
#include "engine/core/Component.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/detail/ObjectModel.hpp"

namespace engine {

Transform* Component::transform() const {
    return gameObject_->transform();
}
const std::string& Component::name() const {
    return gameObject_->name();
}
const std::string& Component::tag() const {
    return gameObject_->tag();
}
bool Component::CompareTag(std::string_view t) const {
    return gameObject_->CompareTag(t);
}
bool Component::IsActiveAndEnabled() const {
    return gameObject_ && gameObject_->activeInHierarchy() && IsEnabled();
}

Behaviour::Behaviour() {}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    // Stored before the notification, so hooks that ask IsEnabled see the new value. Templates and
    // unattached behaviours only keep the flag.
    enabled_ = value;
    GameObject* go = gameObject();
    if (go && !go->IsTemplate())
        detail::ObjectModel::OnEnabledChanged(this);
}

}  // namespace engine
