#pragma once

#include <vector>

#include "engine/core/Color.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/math/Geometry.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {

// A view into the scene: perspective (vertical field of view) or orthographic, looking along its
// transform's forward (+z). Screen points are pixels with (0, 0) at the bottom left and z the
// depth in world units in front of the camera; viewport points are the same in 0-1.
class Camera final : public Behaviour {
public:
    static void Reflect(TypeBuilder<Camera>& t);
    // The enabled camera tagged "MainCamera" (else the first enabled one) of the current engine.
    static Camera* main();

    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    Color backgroundColor{0.49f, 0.78f, 0.93f, 1.0f};

    float aspect() const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

private:
    static std::vector<Camera*>& All();
};

}  // namespace engine
