/*
 * Projects world points to the screen and back through one tilted camera and expects to land where
 * it began. The fixture builds the camera before each test, so the tests only read it, and
 * positions are compared within 1e-3 to allow for float rounding.
 */
#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "engine/core/Camera.hpp"

using namespace engine;

namespace {
class CameraTest : public engine::testing::EngineFixture {
protected:
    Camera* cam = nullptr;
    CameraTest() {
        GameObject* go = Make("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 10, -10});
        go->transform()->SetRotation(Quaternion::Euler(30, 0, 0));
        cam = go->AddComponent<Camera>();
    }
};
}  // namespace

TEST_F(CameraTest, ScreenAndWorldRoundTrip) {
    EXPECT_EQ(Camera::main(), cam);
    const Vector3 world{2, 0, 5};
    const Vector3 screen = cam->WorldToScreenPoint(world);
    // The z of a screen point is its depth, so the way back needs the whole vector and not just x
    // and y.
    const Vector3 back = cam->ScreenToWorldPoint(screen);
    EXPECT_TRUE(Vector3::Approximately(back, world, 1e-3f)) << back;
    // The screen centre at depth d lies on the camera's forward axis.
    const Vector3 centre = cam->ScreenToWorldPoint({270, 480, 4});
    EXPECT_TRUE(Vector3::Approximately(
        centre, cam->transform()->position() + cam->transform()->forward() * 4, 1e-3f));
    // Right of the screen is world right for this camera.
    EXPECT_GT(cam->ScreenToWorldPoint({540, 480, 4}).x, 0.0f);
}

TEST_F(CameraTest, RayThroughAScreenPointPassesThroughItsWorldPoint) {
    const Vector3 world{-3, 0, 8};
    const Ray ray = cam->ScreenPointToRay(cam->WorldToScreenPoint(world));
    const Vector3 toPoint = (world - ray.origin).normalized();
    EXPECT_TRUE(Vector3::Approximately(toPoint, ray.direction, 1e-3f));
    // A positive z puts the point in front of the camera.
    EXPECT_GT(cam->WorldToViewportPoint(world).z, 0.0f);
}
