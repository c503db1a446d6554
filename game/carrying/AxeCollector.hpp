#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/tween/Tween.hpp"

namespace Quorvel {

class AxeViewController;
class BagController;
class ScoreManager;
class TextFlierManager;

// The spare axes on the character's back: pickups fly into a column of up to 45, and a spent
// axe travels from the column down to the hand. The axe count is the column's count plus the
// axe in the hand; a pickup made with no axe at all becomes the hand axe instead.
class AxeCollector : public engine::MonoBehaviour {
public:
    static constexpr int Height = 45;
    static constexpr int Width = 1;
    static constexpr int Depth = 1;
    static constexpr int BagCapacity = 45;
    static constexpr std::string_view axeTag = "Axe";

    static void Reflect(engine::TypeBuilder<AxeCollector>& t);

    // The axes visible in the column, not the ones counted beyond it.
    int CollectedCount() const { return static_cast<int>(_axes.size()); }

    void CollectAxe(engine::Transform* axeTransform);
    engine::Transform* CollectAxeTransform(engine::Transform* axeTransform);
    engine::Vector3 CalculateNewWoodPosition() const;
    void ConsumeAxe(int count, std::function<void()> callback, bool withAnimation);
    void Reset();

    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    engine::Routine CollectAxeScore();
    void ConsumeCachedAxeAnimation(std::function<void()> callback);
    // An axe at the end of its fly-in joins the sway column.
    void LandAxe(engine::Transform* axe);
    // Whether the axe was still flying in; it is not any more.
    bool ForgetFlying(engine::GameObject* axe);
    // Back under the bag, idle and hidden.
    void ReturnDisplayAxe(engine::GameObject* display);
    void ClearAttachedAxes();

    engine::Ref<engine::Transform> _bag;
    engine::Ref<BagController> _bagController;
    engine::Ref<AxeViewController> _axeViewController;
    engine::Ref<engine::Transform> _text;
    engine::Ref<engine::Transform> _handTransform;
    // Display axes for the trip from the column to the hand; inactive while idle.
    std::vector<engine::Ref<engine::GameObject>> _cachedAxes;

    engine::Ref<TextFlierManager> _textFlierManager;
    engine::Ref<ScoreManager> _scoreManager;
    engine::tween::Sequence _collectSequence;
    engine::tween::Sequence _consumeSequence;
    engine::WaitForSeconds _collectTextFlierDelay{0.1f};
    engine::Coroutine _collectedAxeScoreCoroutine;

    engine::Vector3 _collectedAxeRotation{120.0f, 90.0f, 0.0f};
    engine::Vector3 _collectedAxeScale{3.0f, 0.5f, 0.5f};
    engine::Vector3 _placedAxeScale{1.0f, 1.0f, 1.0f};
    int _collectedCount = 0;
    int _cachedAxeIndex = 0;
    int _collectedAxeScoreCount = 0;
    // The stacked axes, index = slot.
    std::vector<engine::Ref<engine::GameObject>> _axes;
    // Stacked axes still on their way to their slot, not yet in the sway column.
    std::vector<engine::Ref<engine::GameObject>> _flyingAxes;
};

}  // namespace Quorvel
