#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarryingFixture.hpp"

namespace Quorvel::testing {
namespace {

class WoodCollectorTest : public CarryingTest {
protected:
    // The pieces stacked on the back, without the idle display pieces.
    std::vector<engine::Transform*> Stacked() const {
        std::vector<engine::Transform*> out;
        for (int i = 0; i < carrying_.woodBag->childCount(); ++i) {
            engine::Transform* t = carrying_.woodBag->GetChild(i);
            if (t->gameObject()->name().rfind("DisplayPiece", 0) != 0)
                out.push_back(t);
        }
        return out;
    }
};

// Each piece flies to the slot of the count before it, slower the higher the stack; past the
// column's 55 pieces it flies to slot 37 and vanishes there, counted all the same.
TEST_F(WoodCollectorTest, APieceFliesToItsSlotInATimeThatGrowsWithTheStack) {
    struct Case {
        int before;
        engine::Vector3 target;
        float duration;
        bool staysOnTheBack;
    };
    const float last = 1.0f / 55.0f;
    const Case cases[] = {
        {0, {0.0f, 0.0f, 0.0f}, 0.25f, true},
        {54, {10.8f, 0.0f, 0.0f}, 0.25f + 0.25f * (1.0f - last * last), true},
        {55, {7.4f, 0.0f, 0.0f}, 0.5f, false},
        {70, {7.4f, 0.0f, 0.0f}, 0.25f + 0.25f * (1.0f - (15.0f / 55.0f) * (15.0f / 55.0f)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pieces before: " + std::to_string(c.before));
        Relaunch();
        Carrying& k = BuildCarrying();
        Step();
        k.wood->AddExtraWoods(c.before);
        engine::Ref<engine::Transform> piece(ChoppedPiece(5));
        k.wood->CollectWood(piece.get(), true);
        EXPECT_EQ(k.wood->CollectedWoodCount(), c.before + 1);
        EXPECT_EQ(scene_.score->WoodCount(), c.before + 1);
        EXPECT_EQ(HudWood(), c.before + 1);
        EXPECT_EQ(piece->parent(), k.woodBag);

        StepSeconds(c.duration - 2 * Frame);
        ASSERT_TRUE(piece);
        EXPECT_GT(engine::Vector3::Distance(piece->localPosition(), c.target), 1e-3f)
            << "still flying";
        StepSeconds(3 * Frame);
        if (c.staysOnTheBack) {
            ASSERT_TRUE(piece);
            EXPECT_TRUE(engine::Vector3::Approximately(piece->localPosition(), c.target, 1e-3f));
            EXPECT_TRUE(engine::Vector3::Approximately(piece->localScale(), {0.2f, 0.2f, 0.2f}));
        } else {
            EXPECT_FALSE(piece) << "no room in the column: gone on arrival";
        }
        EXPECT_EQ(Stacked().size(), static_cast<size_t>(std::min(c.before + 1, 55)));
        EXPECT_EQ(k.wood->CollectedWoodCount(), c.before + 1);
    }
}

// The gain text waits a tenth of a second and reports all the value collected meanwhile, with
// the -1 on the axe side; a piece after the window starts a new text.
TEST_F(WoodCollectorTest, PiecesWithinATenthOfASecondShareOneGainText) {
    Carrying& k = BuildCarrying();
    Step();
    k.wood->CollectWood(ChoppedPiece(5), true);
    StepSeconds(0.05f);
    k.wood->CollectWood(ChoppedPiece(25), true);
    EXPECT_TRUE(Texts(k.wood).empty());
    StepSeconds(0.07f);
    std::vector<std::string> texts = Texts(k.wood);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"+30", "-1"}));
    EXPECT_EQ(k.wood->CollectedWoodCount(), 2) << "the count rises by one a piece";

    StepSeconds(0.6f);
    ASSERT_TRUE(Texts(k.wood).empty()) << "the texts are gone";
    k.wood->CollectWood(ChoppedPiece(125), true);
    StepSeconds(0.12f);
    texts = Texts(k.wood);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"+125", "-1"}));
}

// A plank costs one piece: the top one while the count lies within the column, none of the
// visible ones beyond it, and nothing below an empty stack. A display piece flies to the plank
// either way and comes back to the bag.
TEST_F(WoodCollectorTest, ConsumingTakesTheTopPieceOnlyWhileTheCountIsWithinTheColumn) {
    struct Case {
        int before;
        int after;
        size_t visibleAfter;
    };
    const Case cases[] = {{60, 59, 55}, {55, 54, 54}, {1, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pieces before: " + std::to_string(c.before));
        Relaunch();
        Carrying& k = BuildCarrying();
        Step();
        k.wood->AddExtraWoods(c.before);
        Step();
        engine::Ref<engine::Transform> top =
            Stacked().empty() ? nullptr : engine::Ref<engine::Transform>(Stacked().back());

        int callbacks = 0;
        const engine::Vector3 plank{0.0f, 0.0f, 3.0f};
        k.wood->ConsumeWood(1, plank, 0.2f, [&] { ++callbacks; });
        EXPECT_EQ(k.wood->CollectedWoodCount(), c.after);
        EXPECT_EQ(Texts(k.wood), (std::vector<std::string>{"-1"}));
        Step();
        EXPECT_EQ(Stacked().size(), c.visibleAfter);
        if (c.before > 0) {
            EXPECT_EQ(static_cast<bool>(top), c.before > 55)
                << "the top piece goes only while the count is within the column";
        }

        engine::GameObject* display = k.displayPieces[0];
        EXPECT_TRUE(display->activeSelf());
        EXPECT_EQ(display->transform()->parent(), nullptr) << "detached for its flight";
        StepSeconds(0.1f);
        EXPECT_EQ(callbacks, 0);
        StepSeconds(0.15f);
        EXPECT_EQ(callbacks, 1);
        EXPECT_FALSE(display->activeSelf());
        EXPECT_EQ(display->transform()->parent(), k.woodBag);
        EXPECT_TRUE(engine::Vector3::Approximately(display->transform()->localPosition(),
                                                   engine::Vector3::zero()));
        EXPECT_TRUE(
            engine::Vector3::Approximately(display->transform()->localScale(), {0.2f, 0.2f, 0.2f}));
    }
}

// The display pieces take turns, so two planks in quick succession fly two pieces.
TEST_F(WoodCollectorTest, OverlappingPlanksFlyDisplayPiecesInTurn) {
    Carrying& k = BuildCarrying();
    Step();
    k.wood->AddExtraWoods(5);
    k.wood->ConsumeWood(1, {0.0f, 0.0f, 3.0f}, 0.2f);
    StepSeconds(0.1f);
    k.wood->ConsumeWood(1, {0.0f, 0.0f, 3.25f}, 0.2f);
    Step();
    EXPECT_TRUE(k.displayPieces[0]->activeSelf());
    EXPECT_TRUE(k.displayPieces[1]->activeSelf());
    StepSeconds(0.15f);
    EXPECT_FALSE(k.displayPieces[0]->activeSelf());
    EXPECT_TRUE(k.displayPieces[1]->activeSelf());
    StepSeconds(0.1f);
    EXPECT_FALSE(k.displayPieces[1]->activeSelf());
    EXPECT_EQ(k.wood->CollectedWoodCount(), 3);
}

// The finish-line exchange adds pieces without a flight, each with a pulse, while the column
// has room; beyond it the wood is only counted.
TEST_F(WoodCollectorTest, ExtraWoodShowsAPieceOnlyWhileTheColumnHasRoom) {
    struct Case {
        int before;
        size_t visibleAfter;
        size_t pulses;
    };
    const Case cases[] = {{0, 1, 1}, {54, 55, 1}, {55, 55, 0}, {80, 55, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pieces before: " + std::to_string(c.before));
        Relaunch();
        Carrying& k = BuildCarrying();
        Step();
        k.wood->AddExtraWoods(c.before);
        Step();
        const size_t pulsesBefore = haptics_->Requested().size();
        k.wood->AddExtraWoods(1);
        EXPECT_EQ(haptics_->Requested().size() - pulsesBefore, c.pulses);
        EXPECT_EQ(k.wood->CollectedWoodCount(), c.before + 1);
        EXPECT_EQ(HudWood(), c.before + 1);
        Step();
        ASSERT_EQ(Stacked().size(), c.visibleAfter);
        EXPECT_TRUE(engine::Vector3::Approximately(
            Stacked().back()->localPosition(),
            {0.2f * static_cast<float>(c.visibleAfter - 1), 0.0f, 0.0f}));
    }
}

// Through the trigger volume: a chopped piece is ignored for its first quarter second, then
// taken once, leaving its tree's physics behind.
TEST_F(WoodCollectorTest, APieceInTheVolumeIsTakenOnceItIsCollectable) {
    Carrying& k = BuildCarrying();
    Step();
    engine::GameObject* piece = engine::Instantiate(k.woodTemplate);
    piece->transform()->SetPosition({0.0f, 1.0f, 0.3f});
    auto* wood = piece->GetComponent<WoodController>();
    Step();
    wood->Chop(engine::Vector3::up());
    wood->SetChoppedValue(25);
    StepSeconds(0.2f);
    EXPECT_EQ(k.wood->CollectedWoodCount(), 0) << "still flying from the chop";
    StepSeconds(0.1f);
    EXPECT_EQ(k.wood->CollectedWoodCount(), 1);
    EXPECT_TRUE(wood->IsCollected());
    EXPECT_EQ(piece->transform()->parent(), k.woodBag);
    StepSeconds(0.5f);
    EXPECT_EQ(k.wood->CollectedWoodCount(), 1) << "taken once";
    EXPECT_EQ(piece->GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_TRUE(engine::Vector3::Approximately(piece->transform()->localPosition(),
                                               engine::Vector3::zero(), 1e-3f));
    StepSeconds(5.0f);
    EXPECT_EQ(Stacked().size(), 1u) << "a collected piece does not destroy itself";
}

// Only pieces that have landed sway with the character. A piece spent while still flying in
// never lands, and the pieces that did land go on swaying at their own levels.
TEST_F(WoodCollectorTest, LandedPiecesSwayAndAPieceSpentInFlightNeverLands) {
    Carrying& k = BuildCarrying();
    Step();
    k.wood->AddExtraWoods(1);
    engine::Ref<engine::Transform> flying(ChoppedPiece(1));
    k.wood->CollectWood(flying.get(), true);
    k.wood->ConsumeWood(1, {0.0f, 0.0f, 3.0f}, 0.2f);
    Step();
    EXPECT_FALSE(flying) << "the newest piece goes first";
    StepSeconds(0.5f);

    engine::Ref<engine::Transform> second(ChoppedPiece(1));
    k.wood->CollectWood(second.get(), true);
    StepSeconds(0.3f);
    ASSERT_TRUE(second);
    ASSERT_TRUE(engine::Vector3::Approximately(second->localPosition(), {0.2f, 0.0f, 0.0f}, 1e-3f));
    // A sideways kick, with the movement out of the way so that nothing steers it back.
    scene_.movement->SetEnabled(false);
    scene_.body->SetVelocity({4.0f, 0.0f, 0.0f});
    Step(3);
    EXPECT_GT(std::abs(second->localPosition().y), 1e-4f) << "level 1 sways";
    EXPECT_FLOAT_EQ(Stacked().front()->localPosition().y, 0.0f) << "level 0 never moves";
}

// Reset empties the stack at once, stops the newest flights where they are and brings an
// interrupted display piece home.
TEST_F(WoodCollectorTest, ResetEmptiesTheStackAndBringsTheDisplayPieceHome) {
    Carrying& k = BuildCarrying();
    Step();
    k.wood->AddExtraWoods(3);
    engine::Ref<engine::Transform> flying(ChoppedPiece(5));
    k.wood->CollectWood(flying.get(), true);
    k.wood->ConsumeWood(1, {0.0f, 0.0f, 3.0f}, 0.2f);
    StepSeconds(0.1f);
    ASSERT_TRUE(k.displayPieces[0]->activeSelf());

    k.wood->Reset();
    EXPECT_EQ(k.wood->CollectedWoodCount(), 0);
    EXPECT_EQ(HudWood(), 0);
    EXPECT_FALSE(k.displayPieces[0]->activeSelf());
    EXPECT_EQ(k.displayPieces[0]->transform()->parent(), k.woodBag);
    Step();
    EXPECT_TRUE(Stacked().empty());
    StepSeconds(0.5f);
    EXPECT_TRUE(Texts(k.wood).empty()) << "nothing left to report";

    engine::Ref<engine::Transform> next(ChoppedPiece(1));
    k.wood->CollectWood(next.get(), true);
    StepSeconds(0.3f);
    ASSERT_TRUE(next);
    EXPECT_TRUE(
        engine::Vector3::Approximately(next->localPosition(), engine::Vector3::zero(), 1e-3f))
        << "the stack starts again at the bottom";
}

}  // namespace
}  // namespace Quorvel::testing
