#pragma once

#include <cstdint>

#include "engine/core/Component.hpp"

namespace engine::ui {

class UISystem;

// Base of every UI component, so that a walk over the UI tree sorts an object's components with
// one cast each.
class UIBehaviour : public Behaviour {
public:
    enum class Kind : uint8_t { RectTransform, Canvas, CanvasGroup, Graphic, Selectable };
    Kind uiKind() const { return kind_; }

protected:
    explicit UIBehaviour(Kind kind) : kind_(kind) {}
    // The UI system of this component's engine, made on first use.
    UISystem& System() const;
    // The UI system if there is one (OnDisable during shutdown must not create one).
    UISystem* SystemIfAny() const;

private:
    Kind kind_;
};

}  // namespace engine::ui
