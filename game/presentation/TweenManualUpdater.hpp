#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

// Steps the tweens of the manual update type (the counting number labels) in chunks: once more
// than `_interval` seconds of game time have gathered, they advance by all of it at once. Without
// one of these enabled in the scene those tweens stand still.
class TweenManualUpdater : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<TweenManualUpdater>& t);

    void Update() override;

    float interval() const { return _interval; }
    float collectedTime() const { return _deltaTime; }

private:
    float _interval = 0.016f;
    float _deltaTime = 0.0f;
};

}  // namespace Quorvel
