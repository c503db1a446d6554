#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"

namespace Quorvel {

// The level label and the progress slider, which trails the true progress through one tween
// re-targeted on every update.
class LevelProgressController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<LevelProgressController>& t);

    // Drops the slide, empties the slider and writes "Lv. " and the number.
    void SetLevelIndex(int levelIndex);
    // Slides from where the slider stands to `progress` over half a second.
    void SetProgress(float progress);

    engine::Ref<engine::ui::Slider> _levelSlider;
    engine::Ref<engine::ui::Text> _levelText;

private:
    engine::tween::Tween _slideTween;
};

}  // namespace Quorvel
