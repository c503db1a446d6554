#pragma once

#include <glm/glm.hpp>

#include "engine/render/GpuRenderer.hpp"

namespace engine::render::detail {

// The sun's view for the shadow map.
struct LightView {
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels, unit length
    glm::mat4 viewProj{1.0f};
    float texel = 0.0f;  // the world size of one shadow texel
};

// A square of `shadowRadius` around where the camera looks at the ground (y = 0), pushed a
// little ahead, seen along the light. Its origin is snapped to whole shadow texels so shadows do
// not crawl as the camera moves.
LightView FitLightView(const CameraView& camera, const RenderSettings& settings);

}  // namespace engine::render::detail
