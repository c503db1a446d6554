#include "engine/core/MonoBehaviour.hpp"

#include "engine/core/Engine.hpp"

namespace engine {

Coroutine MonoBehaviour::StartCoroutine(Routine routine) {
    return gameObject()->engine().StartRoutine(this, std::move(routine));
}

void MonoBehaviour::StopCoroutine(const Coroutine& coroutine) {
    gameObject()->engine().StopRoutine(coroutine);
}

void MonoBehaviour::StopAllCoroutines() {
    gameObject()->engine().StopRoutinesOf(this);
}

}  // namespace engine
