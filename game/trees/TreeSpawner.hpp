#pragma once

#include <vector>

#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/core/SingletonMB.hpp"

namespace Quorvel {

class TreeController;

// The registry of the trees that stand in the scene: every tree joins when it is created and
// leaves when it is destroyed.
class TreeSpawner : public SingletonMB<TreeSpawner> {
public:
    static void Reflect(engine::TypeBuilder<TreeSpawner>& t);

    void RegisterTree(TreeController* treeController);
    // Removes the first entry for the tree; the last entry takes its slot, so order is not kept.
    void UnregisterTree(TreeController* treeController);

    const std::vector<engine::Ref<TreeController>>& TreesControllers() const {
        return _treesControllers;
    }

private:
    std::vector<engine::Ref<TreeController>> _treesControllers;
};

}  // namespace Quorvel
