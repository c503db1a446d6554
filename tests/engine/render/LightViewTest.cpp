#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/detail/LightView.hpp"

namespace engine::render {
namespace {

CameraView LookingDownTheTrack(const glm::vec3& position) {
    CameraView camera;
    camera.position = position;
    camera.forward = glm::normalize(glm::vec3(0.0f, -0.5f, 1.0f));
    return camera;
}

glm::vec2 InLightSpace(const detail::LightView& light, const glm::vec3& world) {
    const glm::vec4 p = light.viewProj * glm::vec4(world, 1.0f);
    return glm::vec2(p) / p.w;
}

// The shadow map covers the ground the camera looks at, and as the camera moves the map moves in
// whole texels, so a still object's shadow falls on the same texels and does not crawl.
TEST(LightViewTest, CoversTheGroundInViewAndMovesInWholeTexels) {
    RenderSettings settings;
    const detail::LightView light = detail::FitLightView(LookingDownTheTrack({0, 10, 0}), settings);
    EXPECT_NEAR(glm::length(light.direction), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(light.texel, 2.0f * settings.shadowRadius / settings.shadowMapSize);
    // Where the view meets the ground (20 ahead), and a little either side, is in the map;
    // twice the radius further on is not.
    for (const glm::vec3 ground :
         {glm::vec3(0, 0, 20), glm::vec3(-8, 0, 15), glm::vec3(8, 0, 25)}) {
        const glm::vec2 p = InLightSpace(light, ground);
        EXPECT_LT(std::fabs(p.x), 1.0f);
        EXPECT_LT(std::fabs(p.y), 1.0f);
    }
    const glm::vec2 far = InLightSpace(light, {0, 0, 20 + 2 * settings.shadowRadius});
    EXPECT_GT(std::max(std::fabs(far.x), std::fabs(far.y)), 1.0f);

    // One texel of the map is 2 / size in light space.
    const float texel = 2.0f / static_cast<float>(settings.shadowMapSize);
    const glm::vec3 still(3.0f, 0.5f, 22.0f);
    const glm::vec2 before = InLightSpace(light, still);
    for (float step : {0.3f, 1.7f, 5.05f}) {
        const detail::LightView moved =
            detail::FitLightView(LookingDownTheTrack({0.1f * step, 10, step}), settings);
        const glm::vec2 shift = (InLightSpace(moved, still) - before) / texel;
        EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f) << step;
        EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f) << step;
    }
}

}  // namespace
}  // namespace engine::render
