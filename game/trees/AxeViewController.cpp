/*
 * Shows one axe model by enabling its renderer and disabling the others, and controls when the
 * swing trail may draw. Hiding and restoring the axe both go through SetAxe, after setting the
 * trail's own state.
 */
#include "game/trees/AxeViewController.hpp"

#include "engine/core/reflect/Registry.hpp"

namespace Quorvel {

namespace {
// The model whose material carries the tint, whichever model is shown.
constexpr size_t TintedAxeIndex = 1;
}  // namespace

void AxeViewController::Reflect(engine::TypeBuilder<AxeViewController>& t) {
    t.Field("_trail", &AxeViewController::_trail).Required();
    t.Field("_axes", &AxeViewController::_axes);
    t.Field("_defaultAxeColor", &AxeViewController::_defaultAxeColor);
}

// Empty slots are skipped. Colours change only when a model matches, so a call that hides them all
// leaves the tint as it was.
void AxeViewController::SetAxe(int axeIndex, const engine::Color& color) {
    for (size_t i = 0; i < _axes.size(); ++i) {
        engine::Renderer* axe = _axes[i].get();
        if (!axe)
            continue;
        if (static_cast<int>(i) == axeIndex) {
            axe->SetEnabled(true);
            // A list with a single model has no entry 1; then only the trail takes the colour.
            if (_axes.size() > TintedAxeIndex && _axes[TintedAxeIndex])
                if (engine::Material* m = _axes[TintedAxeIndex]->material())
                    m->SetColor(color);
            if (_trail)
                if (engine::Material* m = _trail->material())
                    m->SetColor(color);
        } else {
            axe->SetEnabled(false);
        }
    }
}

void AxeViewController::DisableAllAxes() {
    if (_trail)
        _trail->SetEnabled(false);
    // The loop counts from 0, so -1 matches no model and the white is not applied.
    SetAxe(-1, engine::Color::white());
}

void AxeViewController::SetDefaultAxe() {
    if (_trail) {
        // Emission goes off before the trail is enabled, so it comes back without drawing.
        _trail->SetEmitting(false);
        _trail->SetEnabled(true);
    }
    SetAxe(_defaultAxeIndex, _defaultAxeColor);
}

void AxeViewController::StartSwingTrail() {
    // After DisableAllAxes the trail is disabled, so a swing with no axe in hand draws nothing.
    if (_trail && _trail->enabled())
        _trail->SetEmitting(true);
}

}  // namespace Quorvel
