/*
 * Turns the state of mouse button 0 into tap, move and release calls, at most one per Update. Each
 * carries the pointer's sideways position in camera space. Reset leaves input off, so it has to be
 * enabled again before taps are reported.
 */
#include "game/player/MouseInputController.hpp"

#include "engine/core/Input.hpp"
#include "engine/core/Transform.hpp"

namespace Quorvel {

namespace {
constexpr float InputPlaneDepth = 20.0f;
}

void MouseInputController::Awake() {
    _camera = engine::Camera::main();
    SetIsInputEnabled(true);
}

void MouseInputController::Update() {
    using engine::Input;
    if (!IsInputEnabled()) {
        // Sent in every frame while input is off, so OnRelease has to tolerate repeats.
        OnRelease(GetMousePosition(Input::mousePosition()));
        return;
    }
    if (Input::GetMouseButtonDown(0))
        OnTap(GetMousePosition(Input::mousePosition()));
    else if (Input::GetMouseButton(0))
        OnMove(GetMousePosition(Input::mousePosition()));
    else if (Input::GetMouseButtonUp(0))
        OnRelease(GetMousePosition(Input::mousePosition()));
}

void MouseInputController::Reset() {
    AbstractInputController::Reset();
    SetIsInputEnabled(false);
}

void MouseInputController::ForcedRelease() {
    OnRelease(GetMousePosition(engine::Input::mousePosition()));
}

engine::Camera* MouseInputController::ViewCamera() {
    // The camera may come later in the scene than the character, and so not be enabled yet when
    // this controller is created: look again on first use.
    if (!_camera)
        _camera = engine::Camera::main();
    return _camera.get();
}

engine::Vector3 MouseInputController::GetMousePosition(
    const engine::Vector3& mousePositionInScreenSpace) {
    engine::Camera* camera = ViewCamera();
    if (!camera)
        return engine::Vector3::zero();
    // A fixed depth keeps the scale from pointer travel to x constant.
    const engine::Vector3 screen{mousePositionInScreenSpace.x, mousePositionInScreenSpace.y,
                                 InputPlaneDepth};
    const engine::Vector3 world = camera->ScreenToWorldPoint(screen);
    // Back in camera space the camera's own motion cancels out, so a still pointer keeps its x
    // while the camera moves.
    const engine::Vector3 local = camera->transform()->InverseTransformPoint(world);
    return {local.x, 0.0f, 0.0f};
}

}  // namespace Quorvel
