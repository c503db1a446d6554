#pragma once

#include "engine/core/Camera.hpp"
#include "engine/core/Ref.hpp"
#include "game/player/AbstractInputController.hpp"

namespace Quorvel {

// Reports the real pointer (a touch, or the primary mouse button) as taps, moves and releases.
// While input is off it reports a release every frame, so the subscriber's drag is always clear.
class MouseInputController : public AbstractInputController {
public:
    void Awake() override;
    void Update() override;

    void Reset() override;
    void ForcedRelease();

private:
    // The pointer's horizontal offset from the centre of the view, in world units on a plane
    // 20 units in front of the camera, so a drag means the same on every screen resolution.
    engine::Vector3 GetMousePosition(const engine::Vector3& mousePositionInScreenSpace);
    engine::Camera* ViewCamera();

    engine::Ref<engine::Camera> _camera;
};

}  // namespace Quorvel
