#pragma once

#include <functional>
#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/tween/Tween.hpp"
#include "game/player/PlayerComponent.hpp"

namespace Quorvel {

class BagController;
class ScoreManager;
class TextFlierManager;

// The wood stack on the character's back. Pieces cut from trees fly into the bag and pile up in
// one column of up to 55; every collected piece counts, also those the column cannot show. A
// "+N" text reports each burst of collected wood. Laying a plank takes the top piece off with a
// display piece flying to the plank; the finish-line exchange adds pieces from the template.
class WoodCollector : public PlayerComponent {
public:
    static constexpr int Height = 55;
    static constexpr int Width = 1;
    static constexpr int Depth = 1;
    static constexpr int BagCapacity = 55;

    static void Reflect(engine::TypeBuilder<WoodCollector>& t);

    int CollectedWoodCount() const { return _collectedCount; }

    void CollectWood(engine::Transform* woodTransform, bool withAnimation);
    engine::Vector3 CalculateNewWoodPosition(int collectedCount) const;
    // One piece per plank: a display piece flies from the bag to `objectPosition` in `duration`
    // seconds and the top piece leaves the column. `callback` runs when the flight ends.
    void ConsumeWood(int count, const engine::Vector3& objectPosition, float duration,
                     std::function<void()> callback = {});
    // Pieces from the template, without a fly-in; wood beyond the column is only counted.
    void AddExtraWoods(int woodCountToAdd);
    void Reset();

    void Awake() override;
    void OnTriggerStay(engine::Collider* other) override;

private:
    engine::Routine CollectWoodScore();
    void ConsumeCachedWoodAnimation(const engine::Vector3& objectPosition, float duration,
                                    std::function<void()> callback);
    // A piece at the end of its fly-in joins the sway column.
    void LandWood(engine::Transform* wood);
    // Whether the piece was still flying in; it is not any more.
    bool ForgetFlying(engine::GameObject* piece);
    // Back under the bag, idle and hidden.
    void ReturnDisplayPiece(engine::GameObject* display);
    void AddWoodFromPrefab();
    void ClearAttachedWoods();

    engine::Ref<engine::Transform> _woodPrefab;
    engine::Ref<engine::Transform> _bag;
    engine::Ref<BagController> _bagController;
    engine::Ref<engine::Transform> _text;
    // Display pieces for the flight to a plank; inactive while idle, used round robin.
    std::vector<engine::Ref<engine::GameObject>> _cachedWood;

    engine::Ref<TextFlierManager> _textFlierManager;
    engine::Ref<ScoreManager> _scoreManager;
    engine::tween::Sequence _collectSequence;
    engine::tween::Sequence _consumeSequence;
    engine::WaitForSeconds _collectTextFlierDelay{0.1f};
    engine::Coroutine _collectedWoodScoreCoroutine;

    int _collectedCount = 0;
    int _cachedWoodIndex = 0;
    int _collectedWoodScoreCount = 0;
    engine::Vector3 _collectedWoodScale{0.2f, 0.2f, 0.2f};
    engine::Vector3 _placedWoodRotation{0.0f, 0.0f, 90.0f};
    engine::Vector3 _placedWoodScale{0.4f, 0.4f, 0.5f};
    // The stacked pieces, index = slot.
    std::vector<engine::Ref<engine::GameObject>> _woods;
    // Stacked pieces still on their way to their slot, not yet in the sway column.
    std::vector<engine::Ref<engine::GameObject>> _flyingWoods;
};

}  // namespace Quorvel
