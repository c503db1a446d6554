#pragma once

#include <vector>

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

class MultiplierController;

// The bonus stretch of water beyond the finish line and its row of gates. When the bonus run
// begins the gates drop in one after another, numbered ×1, ×2, … in list order; when it ends they
// all stop where they are.
class BonusLevelChunkController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<BonusLevelChunkController>& t);

    // The pause between two gates dropping in.
    static constexpr float GateDropInterval = 0.3f;

    // Starts dropping the gates in; a set-up still under way starts over from ×1.
    void Init();
    void StopMovement();

    bool IsSettingUp() const { return _initCoroutine.IsRunning(); }

    std::vector<engine::Ref<MultiplierController>> _multipliers;

private:
    engine::Routine InitCoroutine();

    engine::WaitForSeconds _smallDelay{GateDropInterval};
    engine::Coroutine _initCoroutine;
};

}  // namespace Quorvel
