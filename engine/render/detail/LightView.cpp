/*
 * Turns the camera and the shadow settings into the light's orthographic matrix: it picks a focus
 * point, looks at it along the light, then snaps that view to the texel grid before projecting.
 */
#include "engine/render/detail/LightView.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine::render::detail {

LightView FitLightView(const CameraView& camera, const RenderSettings& s) {
    LightView light;
    light.direction = glm::normalize(s.lightDirection);
    const glm::vec3& lightDir = light.direction;
    glm::vec3 focus = camera.position + camera.forward * 20.0f;
    if (camera.forward.y < -0.05f) {
        // From height 10 with forward.y -0.5, t is 20, where the ray meets the ground; below
        // ground it clamps to 0.
        const float t = std::clamp(-camera.position.y / camera.forward.y, 0.0f, 40.0f);
        focus = camera.position + camera.forward * t;
    }
    focus += glm::vec3(camera.forward.x, 0.0f, camera.forward.z) * (s.shadowRadius * 0.4f);
    // lookAt breaks down when up is parallel to the view direction.
    const glm::vec3 upHint =
        std::fabs(lightDir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(focus - lightDir * 80.0f, focus, upHint);
    light.texel = 2.0f * s.shadowRadius / static_cast<float>(std::max(s.shadowMapSize, 16));
    {
        // With a texel of 0.5, an origin at 3.7 snaps to 3.5, shifting the view by -0.2.
        glm::vec4 o = lightView * glm::vec4(0, 0, 0, 1);
        const glm::vec2 snapped = glm::floor(glm::vec2(o) / light.texel) * light.texel;
        lightView =
            glm::translate(glm::mat4(1.0f), glm::vec3(snapped - glm::vec2(o), 0.0f)) * lightView;
    }
    const glm::mat4 lightProj =
        glm::ortho(-s.shadowRadius, s.shadowRadius, -s.shadowRadius, s.shadowRadius, 1.0f, 200.0f);
    light.viewProj = lightProj * lightView;
    return light;
}

}  // namespace engine::render::detail
