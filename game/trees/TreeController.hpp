#pragma once

#include <vector>

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/fx/TextMesh.hpp"

namespace Quorvel {

class BushController;
class Chopper;
class ShakeableTransform;
class TreeData;
class TreeSpawner;
class WoodController;

// A tree on the track: a column of wood pieces with a bush on top and a label counting the
// pieces left. Each axe blow cuts the lowest piece and throws it, with extra pieces for valuable
// trees, to both sides; once the column is gone the bush drops, sinks and takes the tree with it.
class TreeController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<TreeController>& t);

    // Raised with this tree when it is destroyed; its wall listens.
    engine::Event<TreeController*> DestroyEvent;

    Quorvel::BushController* BushController() const { return _bushController.get(); }
    bool IsBuilt() const { return _isBuilt; }
    // The bush has landed.
    bool IsChopped() const;
    bool WoodRemaining() const { return !_woods.empty(); }
    // The pieces still on the tree, lowest first.
    const std::vector<engine::Ref<WoodController>>& Woods() const { return _woods; }
    int WoodCountPerChop() const { return _woodCountPerChop; }
    const TreeData* Data() const { return _treeData.get(); }

    // Builds the column from the tree data.
    void Initialize();
    // An axe blow: cuts the lowest piece and throws the chop's wood in pieces.
    void OnChoppingWoodStarted(Chopper* chopper);
    // A blow with the bare hand: a small shake and the bush particle, nothing cut.
    void OnPlayerHandHitTree();
    // Its wall turned see-through or solid: the bush and the uncut pieces follow, and the label
    // goes away in both cases.
    void SetTransparencyState(bool isTransparent);

    void Awake() override;
    void OnDestroy() override;

protected:
    void GenerateBaseWoods(int woodCount);

private:
    void UpdateLabel();
    void OnWoodChopped();
    engine::Routine ChopFeedback();
    void ClearWoods();

    engine::Ref<engine::Transform> _structure;
    engine::Ref<engine::GameObject> _woodPrefab;
    engine::Ref<engine::ParticleSystem> _woodParticle;
    engine::Ref<ShakeableTransform> _shakeableTransform;
    engine::Ref<engine::Transform> _bush;
    engine::Ref<engine::ParticleSystem> _bushParticle;
    engine::Ref<Quorvel::BushController> _bushController;
    engine::Ref<TreeData> _treeData;
    engine::Ref<engine::TextMesh> _treeWoodCountText;
    engine::Ref<TreeSpawner> _treeSpawner;
    int _woodCountPerChop = 0;
    std::vector<engine::Ref<WoodController>> _woods;
    // One per piece in _woods, same order: the tree hears each piece's chop.
    std::vector<engine::Subscription> _woodSubscriptions;
    // The split of one chop, kept between chops so chopping asks for no memory.
    std::vector<int> _cutParts;
    bool _isBuilt = false;
};

}  // namespace Quorvel
