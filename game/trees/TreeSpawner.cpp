/*
 * Keeps an unordered list of trees: registering appends an entry, unregistering fills the gap with
 * the last one, and a tree that is not listed leaves the list unchanged.
 */
#include "game/trees/TreeSpawner.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "game/trees/TreeController.hpp"

namespace Quorvel {

void TreeSpawner::Reflect(engine::TypeBuilder<TreeSpawner>& t) {
    (void)t;
}

void TreeSpawner::RegisterTree(TreeController* treeController) {
    _treesControllers.emplace_back(treeController);
}

void TreeSpawner::UnregisterTree(TreeController* treeController) {
    for (size_t i = 0; i < _treesControllers.size(); ++i) {
        if (_treesControllers[i].identity() == treeController) {
            _treesControllers[i] = _treesControllers.back();
            _treesControllers.pop_back();
            return;
        }
    }
}

}  // namespace Quorvel
