#include "game/presentation/TweenManualUpdater.hpp"

#include "engine/core/Time.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/tween/Tween.hpp"

namespace Quorvel {

void TweenManualUpdater::Reflect(engine::TypeBuilder<TweenManualUpdater>& t) {
    t.Field("_interval", &TweenManualUpdater::_interval).Range(0.016f, 5.0f);
    t.Field("_deltaTime", &TweenManualUpdater::_deltaTime).ReadOnly();
}

void TweenManualUpdater::Update() {
    // Tested before this frame's time is added: a step covers the frames before this one, and the
    // first frame never steps. The unscaled time is this frame's alone.
    if (_deltaTime > _interval) {
        engine::tween::ManualUpdate(_deltaTime, engine::Time::unscaledDeltaTime());
        _deltaTime = 0.0f;
    }
    _deltaTime += engine::Time::deltaTime();
}

}  // namespace Quorvel
