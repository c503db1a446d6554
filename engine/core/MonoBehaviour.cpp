/*
 * Passes routine calls to the scheduler of the engine that the behaviour's game object belongs to,
 * so it must be attached.
 */
#include "engine/core/MonoBehaviour.hpp"

#include "engine/core/detail/ObjectModel.hpp"

namespace engine {

Coroutine MonoBehaviour::StartCoroutine(Routine routine) {
    return detail::Routines::Start(this, std::move(routine));
}

void MonoBehaviour::StopCoroutine(const Coroutine& coroutine) {
    detail::Routines::Stop(this, coroutine);
}

void MonoBehaviour::StopAllCoroutines() {
    detail::Routines::StopAll(this);
}

}  // namespace engine
