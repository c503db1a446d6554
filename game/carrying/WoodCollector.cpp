/*
 * Gathers wood pieces into a column on the bag and takes them off again from the top. A touched
 * piece flies to its slot and joins the BagController's sway only on landing; a piece added
 * without animation joins at once. _collectedCount covers landed, flying and merely counted wood,
 * while _woods holds just the pieces that fit the column and _flyingWoods those still on their
 * way. Spending wood removes pieces from the column, while separate display pieces from
 * _cachedWood act out the flight to the target.
 */
#include "game/carrying/WoodCollector.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>

#include "engine/core/Engine.hpp"
#include "engine/physics/Collider.hpp"
#include "game/carrying/BagController.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/presentation/TextFlierManager.hpp"
#include "game/presentation/VibrationManager.hpp"
#include "game/trees/WoodController.hpp"

namespace Quorvel {

namespace {
constexpr float SlotSpacing = 0.2f;
// Pieces beyond the column fly to this slot and vanish there.
constexpr int OverflowSlot = 37;
constexpr float GainTextOffsetX = -0.4f;
// Beside the gain text, where the axe collector shows its own texts.
const engine::Vector3 AxeSideTextOffset{0.8f, 0.08f, 0.0f};
}  // namespace

void WoodCollector::Reflect(engine::TypeBuilder<WoodCollector>& t) {
    ReflectPlayerComponent(t);
    t.Field("_woodPrefab", &WoodCollector::_woodPrefab).Required();
    t.Field("_bag", &WoodCollector::_bag).Required();
    t.Field("_bagController", &WoodCollector::_bagController).Required();
    t.Field("_text", &WoodCollector::_text).Required();
    // Not marked as required: with an empty list, ConsumeCachedWoodAnimation skips the flight and
    // still runs the callback.
    t.Field("_cachedWood", &WoodCollector::_cachedWood);
    // How a stacked piece sits in the column, to suit the piece's mesh.
    t.Field("_collectedWoodScale", &WoodCollector::_collectedWoodScale);
    t.Field("_collectedCount", &WoodCollector::_collectedCount).ReadOnly();
}

void WoodCollector::Awake() {
    _woods.reserve(BagCapacity);
    _flyingWoods.reserve(BagCapacity);
    _textFlierManager = TextFlierManager::Instance();
    _scoreManager = ScoreManager::Instance();
}

void WoodCollector::OnTriggerStay(engine::Collider* other) {
    engine::GameObject* piece = other->gameObject();
    if (!piece->CompareTag(WoodController::ChoppedWoodTag))
        return;
    // Every collectable piece carries a WoodController; one taken earlier in this physics step
    // (by another of its colliders) is not taken twice.
    auto* wood = piece->GetComponent<WoodController>();
    if (!wood || wood->IsCollected())
        return;
    CollectWood(other->transform(), true);
}

engine::Vector3 WoodCollector::CalculateNewWoodPosition(int collectedCount) const {
    // The column runs along the bag's local x and starts again from 0 after Height slots; slot 3
    // lies at 0.6 if Height is above 3. BagController sways the pieces along y and so leaves this
    // spacing alone.
    return {SlotSpacing * static_cast<float>(collectedCount % Height), 0.0f, 0.0f};
}

void WoodCollector::CollectWood(engine::Transform* woodTransform, bool withAnimation) {
    // Reparented first, because the target position, rotation and scale below are all local to the
    // bag.
    woodTransform->SetParent(_bag.get(), true);
    engine::GameObject* piece = woodTransform->gameObject();
    auto* woodController = piece->GetComponent<WoodController>();
    if (woodController)
        woodController->Collect();
    if (_collectedCount < BagCapacity)
        _woods.emplace_back(piece);

    // The count before this piece is also its slot index, which is why the increment waits until
    // the end of the method.
    const int c = _collectedCount;
    if (woodController)
        _collectedWoodScoreCount += woodController->ChoppedValue();
    const int slot = c < BagCapacity ? c : OverflowSlot;
    const engine::Vector3 target = CalculateNewWoodPosition(slot);

    engine::Ref<engine::Transform> wood(woodTransform);
    if (withAnimation) {
        // Pieces taken while the delay is running add to the same sum and share one text.
        if (!_collectedWoodScoreCoroutine)
            _collectedWoodScoreCoroutine = StartCoroutine(CollectWoodScore());
        // Slower the higher the stack already stands. Past 132 pieces the formula reaches 0 s or
        // less, and the flight ends at once.
        const float filled = 1.0f - static_cast<float>(c) / static_cast<float>(BagCapacity);
        // An empty column gives 0.25 s, a half-full one 0.4375 s and a full one 0.5 s.
        const float duration = std::max(0.0f, 0.25f + 0.25f * (1.0f - filled * filled));
        // The field holds the newest flight only. Earlier ones may still be running, so each
        // landing has to check for itself whether its piece is still wanted.
        _collectSequence = engine::tween::NewSequence();
        _collectSequence.Append(engine::tween::DOLocalMove(woodTransform, target, duration));
        _collectSequence.Join(
            engine::tween::DOLocalRotate(woodTransform, engine::Vector3::zero(), duration));
        _collectSequence.Join(engine::tween::DOScale(woodTransform, _collectedWoodScale, duration));
    } else {
        woodTransform->SetLocalPosition(target);
        woodTransform->SetLocalRotation(engine::Quaternion::identity());
        woodTransform->SetLocalScale(_collectedWoodScale);
    }

    if (c >= BagCapacity) {
        // Counted, but the column has no room to show it.
        if (withAnimation)
            _collectSequence.AppendCallback([wood] {
                if (wood)
                    engine::Destroy(wood->gameObject());
            });
        else
            engine::Destroy(piece);
    } else if (withAnimation) {
        // Kept out of the sway column until it lands, since BagController writes local positions
        // each frame and would fight the flight.
        _flyingWoods.emplace_back(piece);
        engine::Ref<WoodCollector> self(this);
        _collectSequence.AppendCallback([self, wood] {
            if (self && wood)
                self->LandWood(wood.get());
        });
    } else {
        _bagController->AddWoodInBag(woodTransform);
    }

    ++_collectedCount;
    _scoreManager->AddWood(1);
}

engine::Routine WoodCollector::CollectWoodScore() {
    co_await _collectTextFlierDelay;
    if (_collectedWoodScoreCount > 0) {
        // Read after the wait, so the texts appear where the anchor is now, not where it was at
        // the first pickup.
        const engine::Vector3 anchor = _text->position();
        _textFlierManager->CreateFlier(anchor + engine::Vector3{GainTextOffsetX, 0.0f, 0.0f},
                                       _collectedWoodScoreCount, transform());
        _textFlierManager->CreateFlier(anchor + AxeSideTextOffset, -1, transform());
    }
    _collectedWoodScoreCount = 0;
    // Clearing the handle lets the next animated piece start a new wait; otherwise no further gain
    // text would appear.
    _collectedWoodScoreCoroutine = {};
}

void WoodCollector::ConsumeWood(int count, const engine::Vector3& objectPosition, float duration,
                                std::function<void()> callback) {
    // The text and the flight happen once per call and show the full count, even if fewer pieces
    // are held. The ScoreManager's total is not touched here, unlike in CollectWood, so it has to
    // be lowered separately.
    _textFlierManager->CreateFlier(_text->position() + engine::Vector3{GainTextOffsetX, 0.0f, 0.0f},
                                   -count, transform());
    // With no display pieces the callback runs inside this call, before the loop below has lowered
    // _collectedCount.
    ConsumeCachedWoodAnimation(objectPosition, duration, std::move(callback));
    for (int n = 0; n < count; ++n) {
        if (_collectedCount <= 0)
            break;
        // Wood counted beyond the column goes without a visible change.
        const int i = --_collectedCount;
        if (i < BagCapacity && i < static_cast<int>(_woods.size())) {
            // Copied out first, because the erase drops the list's own reference.
            engine::Ref<engine::GameObject> piece = _woods[static_cast<size_t>(i)];
            _woods.erase(_woods.begin() + i);
            // A piece still flying in has not joined the sway column, so the column keeps its
            // top: it must go on swaying the pieces that did land.
            if (!ForgetFlying(piece.get()))
                _bagController->RemoveWoodFromBag();
            if (piece)
                engine::Destroy(piece.get());
        }
    }
}

void WoodCollector::ConsumeCachedWoodAnimation(const engine::Vector3& objectPosition,
                                               float duration, std::function<void()> callback) {
    if (_cachedWood.empty()) {
        // Nothing to fly: the plank is laid all the same.
        if (callback)
            callback();
        return;
    }
    engine::GameObject* display = _cachedWood[static_cast<size_t>(_cachedWoodIndex)].get();
    // Display pieces are used in turn, so with three of them the order is 0, 1, 2, 0, and quick
    // successive flights use different pieces.
    _cachedWoodIndex = (_cachedWoodIndex + 1) % static_cast<int>(_cachedWood.size());
    _consumeSequence = engine::tween::NewSequence();
    if (display) {
        engine::Transform* t = display->transform();
        display->SetActive(true);
        // Detached from the bag before moving, so the piece flies to a world position without
        // being carried along by the character.
        _consumeSequence.AppendCallback([t] { t->SetParent(nullptr, true); });
        _consumeSequence.Append(engine::tween::DOMove(t, objectPosition, duration)
                                    .SetEase(engine::tween::Ease::Linear));
        _consumeSequence.Join(engine::tween::DORotate(t, _placedWoodRotation, duration)
                                  .SetEase(engine::tween::Ease::Linear));
        _consumeSequence.Join(engine::tween::DOScale(t, _placedWoodScale, duration)
                                  .SetEase(engine::tween::Ease::Linear));
        engine::Ref<WoodCollector> self(this);
        engine::Ref<engine::GameObject> piece(display);
        _consumeSequence.AppendCallback([self, piece] {
            if (self)
                self->ReturnDisplayPiece(piece.get());
        });
    }
    // Queued last, so the display piece has been returned and hidden when the callback runs. If
    // the entry was gone, the sequence holds the callback alone.
    if (callback)
        _consumeSequence.AppendCallback(std::move(callback));
}

void WoodCollector::ReturnDisplayPiece(engine::GameObject* display) {
    if (!display)
        return;
    engine::Transform* t = display->transform();
    // Back under the bag, the pose is reset in local terms, so the next flight starts from the
    // bag's origin at the size of a stacked piece.
    t->SetParent(_bag.get(), false);
    t->SetLocalPosition(engine::Vector3::zero());
    t->SetLocalRotation(engine::Quaternion::identity());
    t->SetLocalScale(_collectedWoodScale);
    display->SetActive(false);
}

void WoodCollector::AddExtraWoods(int woodCountToAdd) {
    // With room for 2 and 5 to add, the loop makes 2 pieces and leaves 3 to count. CollectWood has
    // already counted those 2 here and in the ScoreManager, so only the 3 are added below.
    const int limit = std::min(BagCapacity, _collectedCount + woodCountToAdd);
    while (_collectedCount < limit) {
        VibrationManager::OnExchangeWood();
        AddWoodFromPrefab();
        --woodCountToAdd;
    }
    // Beyond the column the wood is only counted, without a piece and without a pulse.
    _collectedCount += woodCountToAdd;
    _scoreManager->AddWood(woodCountToAdd);
}

void WoodCollector::AddWoodFromPrefab() {
    engine::GameObject* piece = engine::Instantiate(_woodPrefab->gameObject());
    CollectWood(piece->transform(), false);
}

void WoodCollector::Reset() {
    // Flights are stopped before their pieces are put back or destroyed. The sway column is a
    // separate list, emptied by BagController's own Reset.
    _collectSequence.Kill();
    _consumeSequence.Kill();
    // A flight to a plank cut short would leave its display piece hanging where it stopped.
    for (const auto& display : _cachedWood)
        if (display && display->activeSelf())
            ReturnDisplayPiece(display.get());
    ClearAttachedWoods();
}

void WoodCollector::LandWood(engine::Transform* wood) {
    // A piece consumed or cleared during its flight is no longer in the flying list, so it does
    // not enter the sway column.
    if (ForgetFlying(wood->gameObject()))
        _bagController->AddWoodInBag(wood);
}

bool WoodCollector::ForgetFlying(engine::GameObject* piece) {
    for (size_t i = 0; i < _flyingWoods.size(); ++i) {
        if (_flyingWoods[i].identity() == piece) {
            _flyingWoods.erase(_flyingWoods.begin() + static_cast<std::ptrdiff_t>(i));
            // The result tells ConsumeWood whether the piece had yet to land, and LandWood whether
            // it may still join the column.
            return true;
        }
    }
    return false;
}

void WoodCollector::ClearAttachedWoods() {
    for (const auto& wood : _woods)
        if (wood)
            engine::Destroy(wood.get());
    _woods.clear();
    _flyingWoods.clear();
    _collectedCount = 0;
    // A gain text still waiting for its delay finds a sum of 0 and shows nothing, unless new wood
    // has come in meanwhile.
    _collectedWoodScoreCount = 0;
    _scoreManager->ResetWoodCount();
}

}  // namespace Quorvel
