/*
 * Advances the registered animators in list order, keeping that list steady when one leaves during
 * the pass, and makes the two animation types known to the registry.
 */
#include "engine/anim/AnimatorSystem.hpp"

#include <algorithm>

#include "engine/anim/Animator.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace engine {

void AnimatorSystem::OnAnimation(float dt) {
    iterating_ = true;
    // By index: an event handler may enable or disable animators.
    for (size_t i = 0; i < animators_.size(); ++i)
        if (Animator* a = animators_[i])
            a->Advance(dt);
    iterating_ = false;
    if (removed_) {
        std::erase(animators_, nullptr);
        removed_ = false;
    }
}

void AnimatorSystem::Remove(Animator* a) {
    auto it = std::find(animators_.begin(), animators_.end(), a);
    if (it == animators_.end())
        return;
    // Erasing here would shift later entries under the running index and skip one, so the slot is
    // nulled and swept after the loop.
    if (iterating_) {
        *it = nullptr;
        removed_ = true;
    } else {
        animators_.erase(it);
    }
}

void RegisterAnimTypes() {
    Registry& r = Registry::Instance();
    r.Register<AnimatorController>("AnimatorController");
    r.Register<Animator>("Animator");
}

}  // namespace engine
