#pragma once

#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/core/SingletonMB.hpp"

namespace Quorvel {

class UIController;

// The wood and axes the character carries: the one count the game rules read, pushed to the HUD
// on every change. The axe count includes the axe in the hand.
class ScoreManager : public SingletonMB<ScoreManager> {
public:
    static void Reflect(engine::TypeBuilder<ScoreManager>& t);

    int WoodCount() const { return _woodCount; }
    int AxeCount() const { return _axeCount; }

    void AddWood(int count);
    void ConsumeWood(int count);
    void AddAxe(int count);
    void ConsumeAxe(int count);
    void ResetWoodCount();
    // Back to the one axe in the hand.
    void ResetAxeCount();

    void Awake() override;
    void Start() override;

private:
    void ShowWood();
    void ShowAxes();

    engine::Ref<UIController> _uiController;
    int _woodCount = 0;
    int _axeCount = 1;
};

}  // namespace Quorvel
