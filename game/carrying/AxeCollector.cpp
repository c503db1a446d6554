/*
 * Runs the stack of spare axes from touch to use. A touched pickup gives up its model, which flies
 * to the next slot and joins the sway column on landing, or becomes the hand axe when the axe
 * count is zero. Spending removes axes from the top, while a display axe can act out the trip to
 * the hand. The counted total may exceed the visible axes, whose number stays at the smaller of
 * that total and the capacity.
 */
#include "game/carrying/AxeCollector.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Engine.hpp"
#include "engine/physics/Collider.hpp"
#include "game/carrying/AxeCollectibleController.hpp"
#include "game/carrying/BagController.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/presentation/TextFlierManager.hpp"
#include "game/presentation/VibrationManager.hpp"
#include "game/trees/AxeViewController.hpp"

namespace Quorvel {

namespace {
constexpr float SlotSpacing = 0.2f;
constexpr float FlyInDuration = 0.5f;
constexpr float GainTextOffsetX = 0.8f;
// The spare axe's trip: a drop below the top of the column, a slide down to its bottom that
// takes longer the taller the column, and the last stretch into the hand.
const engine::Vector3 BelowTheColumn{0.0f, 0.5f, 0.0f};
constexpr float DropDuration = 0.09f;
// With 10 axes stacked the slide takes 0.1 + 0.02 * 10 = 0.3 seconds, and with a full column of 45
// it takes 1 second.
constexpr float SlideBaseDuration = 0.1f;
constexpr float SlidePerAxeDuration = 0.02f;
constexpr float IntoHandDuration = 0.12f;
}  // namespace

void AxeCollector::Reflect(engine::TypeBuilder<AxeCollector>& t) {
    t.Field("_bag", &AxeCollector::_bag).Required();
    t.Field("_bagController", &AxeCollector::_bagController).Required();
    t.Field("_axeViewController", &AxeCollector::_axeViewController).Required();
    t.Field("_text", &AxeCollector::_text).Required();
    t.Field("_handTransform", &AxeCollector::_handTransform).Required();
    t.Field("_cachedAxes", &AxeCollector::_cachedAxes);
    // How a stacked axe sits in the column and in the hand, to suit the axe's mesh.
    t.Field("_collectedAxeRotation", &AxeCollector::_collectedAxeRotation);
    t.Field("_collectedAxeScale", &AxeCollector::_collectedAxeScale);
    t.Field("_placedAxeScale", &AxeCollector::_placedAxeScale);
    t.Field("_collectedCount", &AxeCollector::_collectedCount).ReadOnly();
}

void AxeCollector::Awake() {
    _axes.reserve(BagCapacity);
    _flyingAxes.reserve(BagCapacity);
    _textFlierManager = TextFlierManager::Instance();
    _scoreManager = ScoreManager::Instance();
}

void AxeCollector::OnTriggerEnter(engine::Collider* other) {
    if (other->gameObject()->CompareTag(axeTag))
        CollectAxe(other->transform());
}

engine::Transform* AxeCollector::CollectAxeTransform(engine::Transform* axeTransform) {
    auto* pickup = axeTransform->gameObject()->GetComponent<AxeCollectibleController>();
    if (!pickup)
        return nullptr;
    engine::Transform* model = pickup->Collect(_bag.get());
    // The axe count is read before CollectAxe adds this axe to it. Zero means the pickup is meant
    // for the hand, so it gets no slot. Otherwise its index in `_axes` equals `_collectedCount`,
    // which has not been raised yet.
    if (model && _collectedCount < BagCapacity && _scoreManager->AxeCount() != 0)
        _axes.emplace_back(model->gameObject());
    return model;
}

// Slots run along the local x axis: a count of 0 gives 0, 10 gives 2.0 and 44 gives 8.8. At 45 the
// remainder wraps to 0, so surplus axes fly to the first slot. Call this before the count is
// raised.
engine::Vector3 AxeCollector::CalculateNewWoodPosition() const {
    return {SlotSpacing * static_cast<float>(_collectedCount % Height), 0.0f, 0.0f};
}

void AxeCollector::CollectAxe(engine::Transform* axeTransform) {
    engine::Transform* model = CollectAxeTransform(axeTransform);
    if (!model)
        return;
    const int c = _collectedCount;

    // Pickups made while the coroutine waits share one text: three within its 0.1 seconds show a
    // single flier with 3.
    ++_collectedAxeScoreCount;
    if (!_collectedAxeScoreCoroutine)
        _collectedAxeScoreCoroutine = StartCoroutine(CollectAxeScore());

    const bool holdsAnAxe = _scoreManager->AxeCount() != 0;
    engine::Vector3 target;
    if (holdsAnAxe) {
        target = CalculateNewWoodPosition();
    } else {
        // The hand shows its axe again.
        _axeViewController->SetDefaultAxe();
        target = _handTransform->localPosition();
    }

    _collectSequence = engine::tween::NewSequence();
    _collectSequence.Append(engine::tween::DOLocalMove(model, target, FlyInDuration));
    _collectSequence.Join(
        engine::tween::DOLocalRotate(model, _collectedAxeRotation, FlyInDuration));
    model->SetLocalScale(_collectedAxeScale);

    engine::Ref<engine::Transform> axe(model);
    if (c >= BagCapacity) {
        // Counted, but the column has no room to show it.
        _collectSequence.AppendCallback([axe] {
            if (axe)
                engine::Destroy(axe->gameObject());
        });
    } else if (holdsAnAxe) {
        // Until it lands, the axe is in both lists: it already owns a slot, but the sway column
        // does not know it yet.
        _flyingAxes.emplace_back(model->gameObject());
        engine::Ref<AxeCollector> self(this);
        _collectSequence.AppendCallback([self, axe] {
            if (self && axe)
                self->LandAxe(axe.get());
        });
    } else {
        // The pickup has become the axe in the hand; the column does not count it.
        --_collectedCount;
        engine::Destroy(model->gameObject());
    }

    ++_collectedCount;
    _scoreManager->AddAxe(1);
}

engine::Routine AxeCollector::CollectAxeScore() {
    co_await _collectTextFlierDelay;
    // Zero here means that ClearAttachedAxes ran during the wait, so no text appears.
    if (_collectedAxeScoreCount > 0)
        _textFlierManager->CreateFlier(
            _text->position() + engine::Vector3{GainTextOffsetX, 0.0f, 0.0f},
            _collectedAxeScoreCount, transform());
    _collectedAxeScoreCount = 0;
    // Clearing the handle lets the next pickup start a new wait.
    _collectedAxeScoreCoroutine = {};
}

void AxeCollector::ConsumeAxe(int count, std::function<void()> callback, bool withAnimation) {
    if (withAnimation) {
        // Must come before the loop below, because the trip reads its start, end and length from
        // the column while the top axe is still in it.
        ConsumeCachedAxeAnimation(std::move(callback));
        VibrationManager::OnConsumeAxe();
    } else if (callback) {
        callback();
    }
    for (int n = 0; n < count; ++n) {
        if (_collectedCount <= 0)
            break;
        // Axes counted beyond the column go without a visible change.
        const int i = --_collectedCount;
        // With 47 counted and 45 visible, the first two axes spent give 46 and 45 and change
        // nothing on screen; the third gives 44 and removes the top one.
        if (i < BagCapacity && i < static_cast<int>(_axes.size())) {
            engine::Ref<engine::GameObject> axe = _axes[static_cast<size_t>(i)];
            _axes.erase(_axes.begin() + i);
            // An axe still flying in has not joined the sway column, so the column keeps its top.
            if (!ForgetFlying(axe.get()))
                _bagController->RemoveAxeFromBag();
            if (axe)
                engine::Destroy(axe.get());
        }
    }
}

void AxeCollector::ConsumeCachedAxeAnimation(std::function<void()> callback) {
    if (_axes.empty() || _cachedAxes.empty())
        return;
    engine::GameObject* top = _axes.back().get();
    engine::GameObject* bottom = _axes.front().get();
    if (!top || !bottom)
        return;
    const size_t n = _axes.size();
    engine::GameObject* display = _cachedAxes[static_cast<size_t>(_cachedAxeIndex)].get();
    // Display axes take turns, so a new trip need not take the one used last. The index moves on
    // even past an empty entry, so the next call tries another.
    _cachedAxeIndex = (_cachedAxeIndex + 1) % static_cast<int>(_cachedAxes.size());
    if (!display)
        return;

    // The top axe goes right after this, so the display axe stands in for it.
    engine::Transform* t = display->transform();
    t->SetPosition(top->transform()->position());
    t->SetRotation(top->transform()->rotation());
    t->SetLocalScale(_collectedAxeScale);
    display->SetActive(true);

    using engine::tween::Ease;
    _consumeSequence = engine::tween::NewSequence();
    _consumeSequence.Append(engine::tween::DOLocalMove(
                                t, top->transform()->localPosition() - BelowTheColumn, DropDuration)
                                .SetEase(Ease::InQuad));
    _consumeSequence.Append(
        engine::tween::DOLocalMove(t, bottom->transform()->localPosition() - BelowTheColumn,
                                   SlideBaseDuration + SlidePerAxeDuration * static_cast<float>(n))
            .SetEase(Ease::InQuad));
    engine::Ref<engine::Transform> hand = _handTransform;
    // From here the local targets are measured from the hand, so the zero position and rotation
    // below bring the axe to the hand's own origin.
    _consumeSequence.AppendCallback([t, hand] { t->SetParent(hand.get(), true); });
    _consumeSequence.Append(engine::tween::DOLocalMove(t, engine::Vector3::zero(), IntoHandDuration)
                                .SetEase(Ease::OutQuad));
    _consumeSequence.Join(engine::tween::DOLocalRotate(t, engine::Vector3::zero(), IntoHandDuration)
                              .SetEase(Ease::OutQuad));
    _consumeSequence.Join(
        engine::tween::DOScale(t, _placedAxeScale, IntoHandDuration).SetEase(Ease::OutQuad));
    engine::Ref<AxeCollector> self(this);
    engine::Ref<engine::GameObject> piece(display);
    _consumeSequence.AppendCallback([self, piece] {
        if (self)
            self->ReturnDisplayAxe(piece.get());
    });
    // Added last, so the callback runs after the display axe is hidden and back under the bag.
    if (callback)
        _consumeSequence.AppendCallback(std::move(callback));
}

void AxeCollector::ReturnDisplayAxe(engine::GameObject* display) {
    if (!display)
        return;
    // The next trip uses local positions of stacked axes as targets, so the display axe has to
    // start under the bag again.
    display->transform()->SetParent(_bag.get(), true);
    display->SetActive(false);
}

void AxeCollector::LandAxe(engine::Transform* axe) {
    // An axe spent or cleared during its flight is no longer listed, so a late landing does not
    // add it to the sway column.
    if (ForgetFlying(axe->gameObject()))
        _bagController->AddAxeInBag(axe);
}

bool AxeCollector::ForgetFlying(engine::GameObject* axe) {
    for (size_t i = 0; i < _flyingAxes.size(); ++i) {
        if (_flyingAxes[i].identity() == axe) {
            _flyingAxes.erase(_flyingAxes.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void AxeCollector::Reset() {
    // The sequences stop before the axes they move are destroyed.
    _collectSequence.Kill();
    _consumeSequence.Kill();
    // A trip cut short would leave its display axe showing where it stopped.
    for (const auto& display : _cachedAxes)
        if (display && display->activeSelf())
            ReturnDisplayAxe(display.get());
    ClearAttachedAxes();
}

void AxeCollector::ClearAttachedAxes() {
    for (const auto& axe : _axes)
        if (axe)
            engine::Destroy(axe.get());
    // Both lists and the count are emptied together, so that the next stacked axe takes slot 0 and
    // index and slot still agree.
    _axes.clear();
    _flyingAxes.clear();
    _collectedCount = 0;
    _collectedAxeScoreCount = 0;
    _scoreManager->ResetAxeCount();
}

}  // namespace Quorvel
