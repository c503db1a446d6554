#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Routine.hpp"

namespace engine {

// A behaviour that can run waiting routines. Routines end when the object is deactivated or
// destroyed, not when the behaviour is merely disabled.
class MonoBehaviour : public Behaviour {
public:
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& coroutine);
    void StopAllCoroutines();

protected:
    MonoBehaviour() { isMonoBehaviour_ = true; }
};

}  // namespace engine
