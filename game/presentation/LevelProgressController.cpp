#include "game/presentation/LevelProgressController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <string>

namespace Quorvel {

namespace {
constexpr float SlideDuration = 0.5f;
}

void LevelProgressController::Reflect(engine::TypeBuilder<LevelProgressController>& t) {
    t.Field("_levelSlider", &LevelProgressController::_levelSlider).Required();
    t.Field("_levelText", &LevelProgressController::_levelText).Required();
}

void LevelProgressController::SetLevelIndex(int levelIndex) {
    // Killed without completing, so nothing jumps to the old goal before the slider empties.
    if (_slideTween) {
        _slideTween.Kill(false);
        _slideTween = {};
    }
    _levelSlider->SetValue(0.0f);
    _levelText->SetText("Lv. " + std::to_string(levelIndex));
}

void LevelProgressController::SetProgress(float progress) {
    if (!_slideTween) {
        engine::ui::Slider* slider = _levelSlider.get();
        // Kept after it finishes, so every later update can re-target the same tween.
        _slideTween =
            engine::tween::To([slider] { return slider->value(); },
                              [slider](float v) { slider->SetValue(v); }, progress, SlideDuration);
        _slideTween.SetAutoKill(false).SetTarget(slider);
        return;
    }
    _slideTween.Play();
    _slideTween.ChangeValues(_levelSlider->value(), progress, SlideDuration);
}

}  // namespace Quorvel
