#pragma once

#include "engine/core/Color.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

// Traces the object's path with debug lines that stay for 100 s, and optionally its up direction.
class DrawPath : public engine::MonoBehaviour {
public:
    static constexpr float LineDuration = 100.0f;

    static void Reflect(engine::TypeBuilder<DrawPath>& t);

    void Awake() override;
    void Update() override;

private:
    engine::Color _color = engine::Color::red();
    engine::Color _normalColor = engine::Color::green();
    bool _drawTrail = true;
    bool _drawNormal = false;
    engine::Vector3 _previousPosition;
};

}  // namespace Quorvel
