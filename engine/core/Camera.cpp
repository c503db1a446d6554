/*
 * Projects points between world, viewport and pixel space, and keeps the list of enabled cameras
 * that main() searches. The screen functions only scale by the engine's screen size and hand over
 * to the viewport ones, which do the projection in the camera's local axes. Enabling adds a camera
 * to the list; disabling or destroying takes it out.
 */
#include "engine/core/Camera.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.hpp"
#include "engine/core/math/Mathf.hpp"

namespace engine {

void Camera::Reflect(TypeBuilder<Camera>& t) {
    // Half of 179 degrees stays below 90, where the tangent used by the projections has no finite
    // value.
    t.Field("fieldOfView", &Camera::fieldOfView).Range(1.0f, 179.0f);
    t.Field("nearClipPlane", &Camera::nearClipPlane).Min(0.001f);
    t.Field("farClipPlane", &Camera::farClipPlane).Min(0.01f);
    t.Field("orthographic", &Camera::orthographic);
    t.Field("orthographicSize", &Camera::orthographicSize).Min(0.001f);
    t.Field("backgroundColor", &Camera::backgroundColor);
}

// One list serves every engine in the process, in the order cameras were enabled.
std::vector<Camera*>& Camera::All() {
    static std::vector<Camera*> cameras;
    return cameras;
}

void Camera::OnEnable() {
    All().push_back(this);
}
void Camera::OnDisable() {
    std::erase(All(), this);
}
Camera::~Camera() {
    // Erasing again is harmless after OnDisable, and leaves no dangling pointer if that hook did
    // not run.
    std::erase(All(), this);
}

Camera* Camera::main() {
    Engine* e = Engine::CurrentOrNull();
    Camera* first = nullptr;
    for (Camera* c : All()) {
        // Cameras of other engines share the list; with no current engine, none match and the
        // result is null.
        if (&c->gameObject()->engine() != e)
            continue;
        if (c->CompareTag("MainCamera"))
            return c;
        if (!first)
            first = c;
    }
    return first;
}

float Camera::aspect() const {
    const Engine& e = gameObject()->engine();
    return static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight());
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 v = transform()->InverseTransformDirection(world - transform()->position());
    float halfH, halfW;
    if (orthographic) {
        halfH = orthographicSize;
        halfW = halfH * aspect();
        return {v.x / halfW * 0.5f + 0.5f, v.y / halfH * 0.5f + 0.5f, v.z};
    }
    const float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    // A point level with the camera would divide by zero, so depth is held at 1e-6 for the
    // division only; the returned z is the real one, negative behind the camera.
    const float z = std::fabs(v.z) < 1e-6f ? 1e-6f : v.z;
    // With a 60 degree view, t is about 0.577: at depth 10 halfH is 5.77, so a local y of 5.77
    // gives 1, the top edge.
    halfH = z * t;
    halfW = halfH * aspect();
    return {v.x / halfW * 0.5f + 0.5f, v.y / halfH * 0.5f + 0.5f, v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& vp) const {
    float halfH;
    if (orthographic)
        halfH = orthographicSize;
    else
        halfH = vp.z * std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    const float halfW = halfH * aspect();
    const Vector3 local{(vp.x * 2.0f - 1.0f) * halfW, (vp.y * 2.0f - 1.0f) * halfH, vp.z};
    return transform()->position() + transform()->TransformDirection(local);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Engine& e = gameObject()->engine();
    const Vector3 vp = WorldToViewportPoint(world);
    return {vp.x * static_cast<float>(e.screenWidth()), vp.y * static_cast<float>(e.screenHeight()),
            vp.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Engine& e = gameObject()->engine();
    return ViewportToWorldPoint({screen.x / static_cast<float>(e.screenWidth()),
                                 screen.y / static_cast<float>(e.screenHeight()), screen.z});
}

Ray Camera::ViewportPointToRay(const Vector3& vp) const {
    const Vector3 nearPoint = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
    if (orthographic)
        return Ray(nearPoint, transform()->forward());
    // Perspective rays start on the near plane and point away from the camera position, so they
    // spread out; orthographic ones are all parallel.
    return Ray(nearPoint, nearPoint - transform()->position());
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    const Engine& e = gameObject()->engine();
    return ViewportPointToRay({screen.x / static_cast<float>(e.screenWidth()),
                               screen.y / static_cast<float>(e.screenHeight()), 0.0f});
}

}  // namespace engine
