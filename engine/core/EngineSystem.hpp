#pragma once

namespace engine {

class Engine;
class Object;

// A module that plugs into the frame (physics, tweens, animation, UI, rendering). The engine calls
// its hooks at the phases of the frame; every hook is optional.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // After the pointer state of the frame is known (phase 1), for pointer consumers.
    virtual void OnInput() {}
    // Pointer events to widgets (phase 2).
    virtual void OnUI() {}
    // One physics step of fixedDt after every FixedUpdate, then its callbacks (phase 4).
    virtual void OnFixedStep(float /*fixedDt*/) {}
    // Tweens and delayed calls (phase 7).
    virtual void OnTweens(float /*dt*/, float /*unscaledDt*/) {}
    // Animation controllers (phase 8).
    virtual void OnAnimation(float /*dt*/) {}
    // Drawing (phase 10, before the end-of-frame routines).
    virtual void OnRender() {}
    // Called for an object (game object or component) just before it is really destroyed.
    virtual void OnObjectDestroyed(Object* /*object*/) {}
    // Lower runs first within a phase.
    virtual int order() const { return 0; }
};

}  // namespace engine
