#pragma once

#include <vector>

#include "engine/core/Color.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/fx/TrailRenderer.hpp"

namespace Quorvel {

// The axe in the character's hand and the trail of its swing.
class AxeViewController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<AxeViewController>& t);

    // Shows only the model at `axeIndex`, tinted `color` with its trail; an index that matches
    // no model hides them all.
    void SetAxe(int axeIndex, const engine::Color& color);
    void DisableAllAxes();
    // The trail comes with the axe but draws only during a swing, so that the run leaves no
    // ribbon behind the blade: the chopper starts it when a swing begins and the impact ends it.
    void SetDefaultAxe();
    void StartSwingTrail();

private:
    engine::Ref<engine::TrailRenderer> _trail;
    std::vector<engine::Ref<engine::Renderer>> _axes;
    engine::Color _defaultAxeColor = engine::Color::white();
    int _defaultAxeIndex = 0;
};

}  // namespace Quorvel
