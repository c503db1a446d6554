#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/math/Vector3.hpp"

namespace Quorvel {

// A source of steering input: a tap, a move while held and a release, each with a position whose
// x is all the movement reads. On its own it raises nothing; the controllers derived from it do.
class AbstractInputController : public engine::MonoBehaviour {
public:
    engine::Event<engine::Vector3> MouseTapEvent;
    engine::Event<engine::Vector3> MouseMoveEvent;
    engine::Event<engine::Vector3> MouseReleaseEvent;

    // Written by the movement whenever its own input is switched on or off.
    bool IsInputEnabled() const { return _isInputEnabled; }
    void SetIsInputEnabled(bool value) { _isInputEnabled = value; }

    virtual void Reset() {}

protected:
    void OnTap(const engine::Vector3& position) { MouseTapEvent.Invoke(position); }
    void OnMove(const engine::Vector3& position) { MouseMoveEvent.Invoke(position); }
    void OnRelease(const engine::Vector3& position) { MouseReleaseEvent.Invoke(position); }

private:
    bool _isInputEnabled = false;
};

}  // namespace Quorvel
