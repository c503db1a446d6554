/*
 * Builds a column of wood pieces under a bush and takes it apart from the bottom, one piece per
 * axe blow. Waking registers the tree and builds the column; a blow then throws the front piece,
 * whose chopped event comes back here to start the shake and particles, and the list, the label
 * and the built flag follow. The piece list and the subscription list run in parallel, so whatever
 * adds to or removes from one must do the same to the other. The tree data has to be set before
 * waking, because the build reads it without a check.
 */
#include "game/trees/TreeController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <string>

#include "engine/core/Engine.hpp"
#include "game/presentation/VibrationManager.hpp"
#include "game/trees/BushController.hpp"
#include "game/trees/Chopper.hpp"
#include "game/trees/ShakeableTransform.hpp"
#include "game/trees/TreeData.hpp"
#include "game/trees/TreeSpawner.hpp"
#include "game/trees/TreeUtils.hpp"
#include "game/trees/WoodController.hpp"

namespace Quorvel {

namespace {
// The column: pieces 1.5 units apart, the lowest 0.75 above the structure, the bush half a
// unit above the top piece's slot.
constexpr float PieceSpacing = 1.5f;
constexpr float LowestPieceHeight = 0.75f;
constexpr float BushClearance = 0.5f;
// A cut piece keeps its height and thins to this share of its width.
constexpr float CutPieceThinning = 0.4f;
}  // namespace

void TreeController::Reflect(engine::TypeBuilder<TreeController>& t) {
    t.Field("_structure", &TreeController::_structure).Required();
    t.Field("_woodPrefab", &TreeController::_woodPrefab).Required();
    t.Field("_woodParticle", &TreeController::_woodParticle).Required();
    t.Field("_shakeableTransform", &TreeController::_shakeableTransform).Required();
    t.Field("_bush", &TreeController::_bush).Required();
    t.Field("_bushParticle", &TreeController::_bushParticle).Required();
    t.Field("_bushController", &TreeController::_bushController).Required();
    t.Field("_treeData", &TreeController::_treeData).Required();
    t.Field("_treeWoodCountText", &TreeController::_treeWoodCountText).Required();
    t.Field("_woodCountPerChop", &TreeController::_woodCountPerChop).ReadOnly();
    t.Field("_isBuilt", &TreeController::_isBuilt).ReadOnly();
}

bool TreeController::IsChopped() const {
    return _bushController && _bushController->IsChopped();
}

void TreeController::Awake() {
    _treeSpawner = TreeSpawner::Instance();
    if (_treeSpawner)
        _treeSpawner->RegisterTree(this);
    Initialize();
}

void TreeController::OnDestroy() {
    // Listeners hear of the destruction while the tree is still in the spawner's list; the wall
    // uses the pointer to drop its own entries.
    DestroyEvent.Invoke(this);
    if (_treeSpawner)
        _treeSpawner->UnregisterTree(this);
}

void TreeController::Initialize() {
    // Clearing first lets the build run again without leaving the old pieces standing.
    ClearWoods();
    _woodCountPerChop = _treeData->value;
    TreeUtils::GetWoodCutCountValues(_woodCountPerChop, _cutParts);
    const int woodCount = static_cast<int>(_treeData->woodCountRange.RandomValueInRange());
    GenerateBaseWoods(woodCount);
    _woodSubscriptions.clear();
    for (const auto& wood : _woods)
        _woodSubscriptions.push_back(
            wood->ChoppedEvent.Subscribe([this](engine::Vector3) { OnWoodChopped(); }));
    UpdateLabel();
    _bushController->Initialize(_treeData->bushData);
}

void TreeController::ClearWoods() {
    _woodSubscriptions.clear();
    while (!_woods.empty()) {
        if (_woods.back())
            engine::Destroy(_woods.back()->gameObject());
        _woods.pop_back();
    }
}

// Stacks the pieces by index: three of them sit at heights 0.75, 2.25 and 3.75, and the bush goes
// to 0.75 + 4.5 + 0.5 = 5.75.
void TreeController::GenerateBaseWoods(int woodCount) {
    for (int i = 0; i < woodCount; ++i) {
        engine::GameObject* piece = engine::Instantiate(_woodPrefab.get(), _structure.get());
        auto* wood = piece->GetComponent<WoodController>();
        wood->Initialize(engine::Vector3(0, LowestPieceHeight + PieceSpacing * i, 0), this);
        _woods.emplace_back(wood);
    }
    _isBuilt = true;
    _bush->SetLocalPosition(
        engine::Vector3(0, LowestPieceHeight + PieceSpacing * woodCount + BushClearance, 0));
}

void TreeController::UpdateLabel() {
    if (!_treeWoodCountText)
        return;
    const size_t left = _woods.size();
    _treeWoodCountText->SetText(std::to_string(left));
    if (left == 0)
        _treeWoodCountText->gameObject()->SetActive(false);
}

void TreeController::OnWoodChopped() {
    StartCoroutine(ChopFeedback());
}

engine::Routine TreeController::ChopFeedback() {
    _shakeableTransform->AddSmallTrauma();
    _bushParticle->Play();
    _woodParticle->Play();
    // Two wake-ups: the bush must wake or it floats once its support is gone.
    co_await engine::WaitForNextFrame();
    _bushController->Refresh();
    co_await engine::WaitForNextFrame();
    _bushController->Refresh();
}

// The first part of the split rides on the piece cut from the column, and each further part gets a
// new piece. A chop worth 31 splits into 25, 5 and 1: the cut piece carries 25 in direction 0, and
// two new pieces carry 5 and 1 in directions 1 and 2.
void TreeController::OnChoppingWoodStarted(Chopper* chopper) {
    if (_woods.empty())
        return;
    WoodController* cut = _woods.front().get();
    if (cut) {
        TreeUtils::GetWoodCutCountValues(_woodCountPerChop, _cutParts);
        const std::vector<int>& parts = _cutParts;
        // Chop raises the piece's event, so the feedback starts from here. The extra pieces have
        // no subscription, so one blow gives one feedback however many fly off.
        cut->Chop(chopper->GetChopDirectionFromIndex(0));
        engine::Transform* cutTransform = cut->transform();
        const engine::Vector3 oldScale = cutTransform->localScale();
        // Worked out once from the scale before the cut; the extra pieces come from the prefab and
        // are given the same scale.
        const engine::Vector3 thinScale(CutPieceThinning * oldScale.x, oldScale.y,
                                        CutPieceThinning * oldScale.x);
        cutTransform->SetLocalScale(thinScale);
        cut->SetChoppedValue(parts.empty() ? 0 : parts[0]);
        for (size_t j = 1; j < parts.size(); ++j) {
            engine::GameObject* extraObject =
                engine::Instantiate(_woodPrefab.get(), cutTransform->position(),
                                    cutTransform->rotation(), _structure.get());
            auto* extra = extraObject->GetComponent<WoodController>();
            extra->Chop(chopper->GetChopDirectionFromIndex(static_cast<int>(j)).normalized());
            extraObject->transform()->SetLocalScale(thinScale);
            extra->SetChoppedValue(parts[j]);
        }
        VibrationManager::OnHitTree();
        _woodSubscriptions.front().reset();
    }
    // Both lists lose their front entry even when the piece itself was already gone, which keeps
    // them aligned and lets the next blow reach the next piece.
    _woods.erase(_woods.begin());
    _woodSubscriptions.erase(_woodSubscriptions.begin());
    UpdateLabel();
    _isBuilt = !_woods.empty();
}

void TreeController::OnPlayerHandHitTree() {
    _shakeableTransform->AddSmallTrauma();
    _bushParticle->Play();
}

void TreeController::SetTransparencyState(bool isTransparent) {
    _bushController->SetTransparency(isTransparent);
    // Pieces already thrown have left the list and keep their material.
    for (const auto& wood : _woods)
        if (wood)
            wood->SetTransparency(isTransparent);
    if (_treeWoodCountText)
        _treeWoodCountText->gameObject()->SetActive(false);
}

}  // namespace Quorvel
