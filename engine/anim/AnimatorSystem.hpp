#pragma once

#include <vector>

#include "engine/core/EngineSystem.hpp"

namespace engine {

class Animator;

// Advances every enabled Animator on an active object once a frame, in the animation phase, in the
// order they were enabled. Animators add themselves when enabled and leave when disabled.
class AnimatorSystem : public EngineSystem {
public:
    void OnAnimation(float dt) override;
    int order() const override { return 0; }

    void Add(Animator* a) { animators_.push_back(a); }
    void Remove(Animator* a);

private:
    std::vector<Animator*> animators_;
    bool iterating_ = false;
    bool removed_ = false;
};

// Registers AnimatorController and Animator with the registry; safe to call twice.
void RegisterAnimTypes();

}  // namespace engine
