#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../player/Authoring.hpp"
#include "EngineFixture.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/ProjectSettings.hpp"
#include "engine/core/Time.hpp"
#include "engine/fx/TrailRenderer.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"
#include "game/GameTypes.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/core/FloatRange.hpp"
#include "game/core/GameManager.hpp"
#include "game/player/PlayerAnimController.hpp"
#include "game/player/PlayerController.hpp"
#include "game/presentation/VibrationManager.hpp"
#include "game/trees/BushController.hpp"
#include "game/trees/Chopper.hpp"
#include "game/trees/TreeController.hpp"
#include "game/trees/TreeData.hpp"
#include "game/trees/TreeSpawner.hpp"
#include "game/trees/TreeWallTransparencyController.hpp"
#include "game/trees/WoodController.hpp"

namespace Quorvel::testing {
namespace {

// The shipped scene and templates; trees are placed where the test wants them, off the track
// the character runs on unless the test says otherwise.
class ShippedTreeTest : public engine::testing::EngineFixture {
protected:
    ShippedTreeTest() {
        RegisterGameTypes();
        engine::RegisterAnimTypes();
        // prefs_, haptics_ and analytics_ have member initialisers, which run before this body, so
        // they are already set here.
        engine::PlayerPrefs::SetStore(prefs_);
        engine::Haptics::SetBackend(haptics_);
        engine::Analytics::SetBackend(analytics_);
        VibrationManager::ClearFrameFlag();
    }
    ~ShippedTreeTest() override {
        // The engine goes before the backends are removed, so components still find them during
        // teardown.
        engine_.reset();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Haptics::SetBackend(nullptr);
        engine::Analytics::SetBackend(nullptr);
    }
    // Loading happens here and not in the constructor because ASSERT macros need a void function,
    // and a fatal failure in SetUp keeps the test body from running.
    void SetUp() override {
        const char* dir = std::getenv("BRIDGEWOOD_CONTENT");
        ASSERT_NE(dir, nullptr);
        loader_ = std::make_unique<engine::ContentLoader>(engine());
        ASSERT_TRUE(loader_->Load(dir)) << loader_->ErrorReport();
        loader_->LoadScene();
        Step();
        player_ = PlayerController::Instance();
        chopper_ = engine::FindObjectOfType<Chopper>();
        anim_ = engine::FindObjectOfType<PlayerAnimController>();
        score_ = ScoreManager::Instance();
        ASSERT_NE(chopper_, nullptr);
        // The Subscription is stored in the fixture, so losses are counted for the whole test.
        gameOvers_ = player_->GameOverEvent.Subscribe([this] { ++gameOverCount_; });
    }

    // Trees are built at creation, so the data is set on a copy of the template first.
    TreeController* PlaceTreeOf(const char* dataName, engine::Vector3 at = {20, 0, 5}) {
        // The data is written to the object FindTemplate returns, so it stays there for the next
        // tree made from "Tree". Every call names its own data and overwrites the last.
        engine::GameObject* tmpl = engine().FindTemplate("Tree");
        auto* tmplTree = tmpl->GetComponent<TreeController>();
        auto* data = engine().FindAsset<TreeData>(dataName);
        // This function returns a value, so the fatal ASSERT form cannot be used here.
        EXPECT_NE(data, nullptr) << dataName;
        bridgewood_test::Author(*tmplTree, "TreeController", R"({"_treeData": "data"})",
                                {{"data", data}});
        engine::GameObject* t = engine::Instantiate(tmpl, at, engine::Quaternion::identity());
        return t->GetComponent<TreeController>();
    }
    // A swing that caught these trees, as the animation plays it: impact, then end.
    void Swing(const std::vector<TreeController*>& trees) {
        // Touching a piece's collider is what puts a tree into the swing. The call is made
        // directly, so the tree need not stand near the player. A tree passed in must still have a
        // piece, because front() on an empty list is undefined.
        for (TreeController* t : trees)
            chopper_->OnTriggerStay(t->Woods().front()->Collider());
        // The swing gets a frame to begin before the impact arrives.
        Step();
        anim_->StartChoppingEvent.Invoke();
        Step();
        anim_->FinishChoppingEvent.Invoke();
        Step();
    }
    // The scene starts with one axe, so a bare-hand test has to call this first.
    void SpendAllAxes() { score_->ConsumeAxe(score_->AxeCount()); }

    std::shared_ptr<engine::MemoryPreferences> prefs_ =
        std::make_shared<engine::MemoryPreferences>();
    std::shared_ptr<engine::RecordingHaptics> haptics_ =
        std::make_shared<engine::RecordingHaptics>();
    std::shared_ptr<engine::RecordingAnalytics> analytics_ =
        std::make_shared<engine::RecordingAnalytics>();
    std::unique_ptr<engine::ContentLoader> loader_;
    PlayerController* player_ = nullptr;
    Chopper* chopper_ = nullptr;
    PlayerAnimController* anim_ = nullptr;
    ScoreManager* score_ = nullptr;
    engine::Subscription gameOvers_;
    int gameOverCount_ = 0;
};

TEST_F(ShippedTreeTest, ATreeBuildsItsColumnFromItsDataWithTheBushOnTopAndTheCountAbove) {
    TreeController* tree = PlaceTreeOf("TreeOak");
    const int n = static_cast<int>(tree->Woods().size());
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 3);
    EXPECT_TRUE(tree->IsBuilt());
    EXPECT_EQ(tree->WoodCountPerChop(), 9);
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(tree->Woods()[i]->transform()->localPosition().y, 0.75f + 1.5f * i);
    auto* bush = tree->BushController();
    EXPECT_FLOAT_EQ(bush->transform()->localPosition().y, 0.75f + 1.5f * n + 0.5f);
    auto* label = tree->GetComponentInChildren<engine::TextMesh>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), std::to_string(n));
    const auto& registered = TreeSpawner::Instance()->TreesControllers();
    EXPECT_TRUE(std::any_of(registered.begin(), registered.end(),
                            [tree](const auto& t) { return t == tree; }));
}

TEST_F(ShippedTreeTest, AnAxeBlowCutsTheLowestPieceAndThrowsTheValueSplitToBothSides) {
    TreeController* tree = PlaceTreeOf("TreeOak");
    Step(5);
    const size_t before = tree->Woods().size();
    WoodController* lowest = tree->Woods().front().get();
    const size_t hapticsBefore = haptics_->Played().size();
    ASSERT_EQ(score_->AxeCount(), 1);

    Swing({tree});

    EXPECT_EQ(score_->AxeCount(), 0);
    EXPECT_EQ(tree->Woods().size(), before - 1);
    EXPECT_TRUE(lowest->IsChopped());
    EXPECT_EQ(lowest->ChoppedValue(), 5);
    EXPECT_FLOAT_EQ(lowest->transform()->localScale().z, 0.4f * 1.0f);
    EXPECT_EQ(haptics_->Played().size(), hapticsBefore + 1);
    // The cut piece and four extra pieces carrying 1 each: five wood for the axe, one more than
    // the axe would have been worth at the finish line.
    std::vector<int> values;
    for (auto* w : engine::FindObjectsOfType<WoodController>())
        if (w->IsChopped())
            values.push_back(w->ChoppedValue());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{1, 1, 1, 1, 5}));
    auto* label = tree->GetComponentInChildren<engine::TextMesh>();
    EXPECT_EQ(label->text(), std::to_string(before - 1));

    // Directions: the first two back toward the character on either side, the rest ahead.
    const engine::Vector3 d0 = chopper_->GetChopDirectionFromIndex(0);
    const engine::Vector3 d1 = chopper_->GetChopDirectionFromIndex(1);
    const engine::Vector3 d3 = chopper_->GetChopDirectionFromIndex(7);
    EXPECT_LT(d0.x, 0.0f);
    EXPECT_LT(d0.z, 0.0f);
    EXPECT_GT(d1.x, 0.0f);
    EXPECT_LT(d1.z, 0.0f);
    EXPECT_GT(d3.x, 0.0f);
    EXPECT_GT(d3.z, 0.0f);
    EXPECT_NEAR(d0.magnitude(), 1.0f, 1e-5f);
}

// The thinned pieces are thin to the physics too at the first step after the cut: a shape left
// at the old width would go on holding up the column above the cut piece.
TEST_F(ShippedTreeTest, CutPiecesCollideAtTheirThinnedWidthFromTheNextStep) {
    TreeController* tree = PlaceTreeOf("TreeOak");
    Step(5);
    WoodController* lowest = tree->Woods().front().get();
    chopper_->OnTriggerStay(lowest->Collider());
    Step();
    anim_->StartChoppingEvent.Invoke();
    ASSERT_TRUE(lowest->IsChopped());
    // Still where they were cut, side by side: one fixed step and no more.
    Step(1, engine::Time::fixedDeltaTime());

    const uint32_t cutLayer = engine::LayerMask::GetMask({"ChoppingWood"});
    engine::Transform* t = lowest->transform();
    // Across the piece along its own forward axis, in its own (thinned) units: the box reaches
    // 0.68 from its middle, the shape built for the uncut width 0.68 / 0.4 = 1.7.
    auto across = [&](float x) {
        const engine::Vector3 from = t->TransformPoint({x, 0, -4});
        const engine::Vector3 to = t->TransformPoint({x, 0, 4});
        engine::RaycastHit hit;
        return engine::Physics::Raycast(from, (to - from).normalized(), hit,
                                        (to - from).magnitude(), cutLayer,
                                        engine::QueryTriggerInteraction::Ignore);
    };
    EXPECT_TRUE(across(0.3f));
    EXPECT_FALSE(across(1.0f)) << "a cut piece keeps the width it had on the tree";
}

TEST_F(ShippedTreeTest, OddTreeDataBuildsAndSplitsAsAuthored) {
    // A tree with no pieces still stands its bush on the ground's slot and hides its count; a
    // value of 4 throws four pieces of 1.
    auto owned = std::make_unique<TreeData>();
    owned->SetName("TreeOfFours");
    // A range from 0 to 0 leaves no choice but an empty column.
    owned->woodCountRange = FloatRange(0.0f, 0.0f);
    owned->bushData.Material = engine().FindAsset<engine::Material>("BushGreen");
    owned->value = 4;
    // Ownership moves to the engine. The raw pointer is kept because the range is changed further
    // down for a second tree.
    auto* data = static_cast<TreeData*>(engine().AddAsset(std::move(owned)));

    TreeController* empty = PlaceTreeOf("TreeOfFours");
    EXPECT_TRUE(empty->IsBuilt());
    EXPECT_FALSE(empty->WoodRemaining());
    // With no pieces the height is 0.75 + 1.5 * 0 + 0.5 = 1.25.
    EXPECT_FLOAT_EQ(empty->BushController()->transform()->localPosition().y, 1.25f);
    // The label is hidden, so the lookup needs true to include inactive objects; without it there
    // would be nothing to dereference.
    EXPECT_FALSE(empty->GetComponentInChildren<engine::TextMesh>(true)->gameObject()->activeSelf());

    // The first tree is already built and keeps its empty column; the new range applies to the
    // tree placed next.
    data->woodCountRange = FloatRange(2.0f, 2.0f);
    TreeController* tree = PlaceTreeOf("TreeOfFours", {26, 0, 5});
    ASSERT_EQ(tree->Woods().size(), 2u);
    auto* label = tree->GetComponentInChildren<engine::TextMesh>();

    // A bare-hand blow cuts nothing, buzzes nothing and leaves the count as it was.
    SpendAllAxes();
    // Counted before both swings, so the bare blow must add nothing and the axe blow exactly one.
    const size_t hapticsBefore = haptics_->Played().size();
    Swing({tree});
    EXPECT_EQ(tree->Woods().size(), 2u);
    EXPECT_EQ(label->text(), "2");
    EXPECT_EQ(haptics_->Played().size(), hapticsBefore);

    score_->AddAxe(1);
    Swing({tree});
    std::vector<int> values;
    for (auto* w : engine::FindObjectsOfType<WoodController>())
        if (w->IsChopped())
            values.push_back(w->ChoppedValue());
    // The cut piece is one of the four, so three extras join it. All values are equal, so no
    // sorting is needed.
    EXPECT_EQ(values, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(label->text(), "1");
    EXPECT_EQ(haptics_->Played().size(), hapticsBefore + 1);
}

TEST_F(ShippedTreeTest, ACutPieceIsCollectableAfterAQuarterSecondAndGoneAfterFiveMoreUnlessTaken) {
    TreeController* tree = PlaceTreeOf("TreeOak");
    WoodController* kept = tree->Woods()[0].get();
    // Index 1 exists because an oak has at least two pieces. The pointers are taken up front,
    // since chopping takes pieces out of Woods.
    WoodController* left = tree->Woods()[1].get();
    int chops = 0;
    auto sub = left->ChoppedEvent.Subscribe([&](engine::Vector3) { ++chops; });
    // A Ref turns false once its object is destroyed, which a raw pointer cannot show.
    engine::Ref<WoodController> keptRef(kept), leftRef(left);

    left->Chop(engine::Vector3::right());
    // The second chop of the same piece must do nothing, so the event is counted once.
    left->Chop(engine::Vector3::right());
    EXPECT_EQ(chops, 1);
    kept->Chop(engine::Vector3::left());
    EXPECT_EQ(left->gameObject()->tag(), "Untagged");
    // Time since the chop is 0.2 s here, short of the quarter second, and 0.3 s after the next
    // step, just past it.
    StepSeconds(0.2f);
    EXPECT_EQ(left->gameObject()->tag(), "Untagged");
    StepSeconds(0.1f);
    EXPECT_EQ(left->gameObject()->tag(), "ChoppedWood");
    EXPECT_EQ(engine::LayerMask::LayerToName(left->gameObject()->layer()), "ChoppedWood");

    StepSeconds(0.7f);
    // Collected 1.0 s after the chop, well before its removal would be due.
    kept->Collect();
    EXPECT_TRUE(kept->IsCollected());
    // This brings the time to 5.1 s. Removal is due at 0.25 + 5 = 5.25 s, so the piece is still
    // there now and gone at 5.3 s.
    StepSeconds(4.1f);
    EXPECT_TRUE(leftRef);
    StepSeconds(0.2f);
    EXPECT_FALSE(leftRef);
    EXPECT_TRUE(keptRef);
}

TEST_F(ShippedTreeTest, ASeeThroughPieceFliesSolidAndIgnoresLaterSwitches) {
    TreeController* tree = PlaceTreeOf("TreeSapling");
    tree->SetTransparencyState(true);
    WoodController* piece = tree->Woods()[0].get();
    auto* renderer = piece->GetComponent<engine::MeshRenderer>();
    EXPECT_TRUE(renderer->sharedMaterial()->transparent());
    piece->Chop(engine::Vector3::right());
    EXPECT_FALSE(renderer->sharedMaterial()->transparent());
    // Sent straight to the piece, so the check does not rest on whether the tree still passes
    // switches on to a piece it has lost.
    piece->SetTransparency(true);
    EXPECT_FALSE(renderer->sharedMaterial()->transparent());
    // The label stays hidden whichever way the wall switches.
    tree->SetTransparencyState(false);
    EXPECT_FALSE(tree->GetComponentInChildren<engine::TextMesh>(true)->gameObject()->activeSelf());
}

TEST_F(ShippedTreeTest, AUsedUpTreeDropsItsBushSinksItAndLeavesTheRegistry) {
    // On the level's ground, which the bush must land on.
    TreeController* tree = PlaceTreeOf("TreeSapling", {0, 0, 30});
    engine::Ref<TreeController> ref(tree);
    // Each axe swing takes one piece and a bare one takes none, so the loop below ends only if the
    // axes last as long as the pieces.
    score_->AddAxe(10);
    Step(5);
    while (tree->WoodRemaining())
        Swing({tree});
    EXPECT_FALSE(tree->IsBuilt());
    EXPECT_FALSE(tree->GetComponentInChildren<engine::TextMesh>(true)->gameObject()->activeSelf());
    // The cap of 300 frames turns a bush that never lands into a failed test instead of an endless
    // loop.
    for (int i = 0; i < 300 && ref; ++i)
        Step();
    EXPECT_FALSE(ref) << "the bush never landed";
    const auto& registered = TreeSpawner::Instance()->TreesControllers();
    // The tree is destroyed by now, so entries are compared by identity, which the Ref still
    // holds.
    EXPECT_TRUE(std::none_of(registered.begin(), registered.end(),
                             [&](const auto& t) { return t.identity() == ref.identity(); }));
}

TEST_F(ShippedTreeTest, OneAxeForTwoTreesChopsTheFirstAndStrikesTheSecondBare) {
    TreeController* a = PlaceTreeOf("TreeSapling", {20, 0, 5});
    TreeController* b = PlaceTreeOf("TreeSapling", {24, 0, 5});
    const size_t aBefore = a->Woods().size(), bBefore = b->Woods().size();
    Step(3);
    // Both join the same swing; the same tree touched again is not added twice.
    chopper_->OnTriggerStay(a->Woods().front()->Collider());
    chopper_->OnTriggerStay(b->Woods().front()->Collider());
    chopper_->OnTriggerStay(a->Woods().front()->Collider());
    EXPECT_EQ(chopper_->TreesToChop().size(), 2u);
    Step();
    EXPECT_TRUE(chopper_->IsChopping());
    // The event is invoked without a step after it, so the checks below see what the impact itself
    // did, before any further frame.
    anim_->StartChoppingEvent.Invoke();
    EXPECT_EQ(a->Woods().size(), aBefore - 1);
    EXPECT_EQ(b->Woods().size(), bBefore);
    // The first tree used up the scene's single axe, so just the second one counts as a bare hit.
    EXPECT_EQ(chopper_->GetHitCount(), 1);
    anim_->FinishChoppingEvent.Invoke();
    EXPECT_FALSE(chopper_->IsChopping());
    EXPECT_TRUE(chopper_->TreesToChop().empty());
}

TEST_F(ShippedTreeTest, TheHandShowsNoAxeAfterAnImpactAndGetsOneBackOnlyWhileAxesAreLeft) {
    TreeController* tree = PlaceTreeOf("TreeBlossom");
    engine::Transform* axe = player_->transform()->Find("Rig/Hips/Spine/ArmR/HandR/Axe");
    ASSERT_NE(axe, nullptr);
    auto* axeRenderer = axe->GetComponent<engine::MeshRenderer>();
    auto* trail = axe->GetComponentInChildren<engine::TrailRenderer>();
    ASSERT_NE(trail, nullptr);
    // Together with the axe the scene starts with this makes two. The first swing leaves one, so
    // the hand gets an axe back; the second leaves none.
    score_->AddAxe(1);
    Step(3);
    EXPECT_TRUE(axeRenderer->enabled());
    // The trail only draws while the blade swings.
    EXPECT_FALSE(trail->emitting());
    // The steps of Swing are written out here because the axe and the trail are checked between
    // them.
    chopper_->OnTriggerStay(tree->Woods().front()->Collider());
    EXPECT_TRUE(trail->emitting());
    Step();
    anim_->StartChoppingEvent.Invoke();
    EXPECT_FALSE(axeRenderer->enabled());
    EXPECT_FALSE(trail->enabled());
    anim_->FinishChoppingEvent.Invoke();
    EXPECT_TRUE(axeRenderer->enabled());
    EXPECT_FALSE(trail->emitting());

    // The last axe goes on this swing: the hand stays empty afterwards.
    Swing({tree});
    EXPECT_EQ(score_->AxeCount(), 0);
    EXPECT_FALSE(axeRenderer->enabled());
}

TEST_F(ShippedTreeTest, TheThirdBareHandBlowBreaksTheHandAndLosesTheLevelOnce) {
    TreeController* tree = PlaceTreeOf("TreeOak");
    SpendAllAxes();
    Step(3);
    Swing({tree});
    Swing({tree});
    EXPECT_EQ(chopper_->GetHitCount(), 2);
    EXPECT_EQ(gameOverCount_, 0);
    Swing({tree});
    EXPECT_EQ(chopper_->GetHitCount(), 3);
    // The third blow switches the chopper off, and although Swing has already sent the end event,
    // IsChopping stays true.
    EXPECT_FALSE(chopper_->enabled());
    EXPECT_TRUE(chopper_->IsChopping());
    auto* body = player_->GetComponent<engine::Rigidbody>();
    // Compared with the whole mask, so a body frozen along one axis alone would not pass.
    EXPECT_TRUE((body->constraints() & engine::RigidbodyConstraints::FreezePosition) ==
                engine::RigidbodyConstraints::FreezePosition);
    // The loss follows the break with a delay: it has not come after 0.3 s and has come after 1.1
    // s.
    StepSeconds(0.3f);
    EXPECT_NEAR(player_->transform()->position().y, 0.1f, 1e-3f);
    EXPECT_EQ(gameOverCount_, 0);
    StepSeconds(0.8f);
    EXPECT_EQ(gameOverCount_, 1);
    // The list is kept and the volume stays off: a late impact does not end the level again.
    const size_t left = tree->Woods().size();
    anim_->StartChoppingEvent.Invoke();
    // Longer than the 1.1 s within which the first loss arrived, so a second one would have shown
    // up by now.
    StepSeconds(1.2f);
    EXPECT_EQ(gameOverCount_, 1);
    EXPECT_EQ(tree->Woods().size(), left);
}

TEST_F(ShippedTreeTest, TwoTreesInTheBreakingSwingEndTheLevelOnlyOnce) {
    TreeController* a = PlaceTreeOf("TreeOak", {20, 0, 5});
    TreeController* b = PlaceTreeOf("TreeOak", {24, 0, 5});
    SpendAllAxes();
    Step(3);
    Swing({a});
    Swing({a});
    // The test means something only if the next bare blow is the third, so a wrong count stops it
    // here.
    ASSERT_EQ(chopper_->GetHitCount(), 2);
    const size_t bBefore = b->Woods().size();
    // Tree a is touched first and takes the breaking blow, which leaves b as the tree that must go
    // untouched.
    Swing({a, b});
    // The broken hand strikes nothing more: neither a second loss nor a chop with the axe the
    // broken hand's reset puts back in the count.
    EXPECT_EQ(b->Woods().size(), bBefore);
    StepSeconds(2.0f);
    EXPECT_EQ(gameOverCount_, 1);
}

TEST_F(ShippedTreeTest, AnAxeBetweenBareHandBlowsStartsTheCountAgain) {
    TreeController* tree = PlaceTreeOf("TreeBlossom");
    SpendAllAxes();
    Step(3);
    Swing({tree});
    EXPECT_EQ(chopper_->GetHitCount(), 1);
    score_->AddAxe(1);
    Swing({tree});
    EXPECT_EQ(chopper_->GetHitCount(), 0);
    Swing({tree});
    Swing({tree});
    // Four bare blows were not needed to show this: three have landed, but the axe blow after the
    // first reset the count, so the hand holds at 2.
    EXPECT_TRUE(chopper_->enabled());
    EXPECT_EQ(chopper_->GetHitCount(), 2);
}

TEST_F(ShippedTreeTest, AWallTurnsSeeThroughOnlyOnAFrameThatIsAMultipleOf16) {
    // The character stands just past the wall's plane, 1.1 behind the wall itself.
    engine::GameObject* w =
        engine::Instantiate(engine().FindTemplate("TreeWall"), engine::Vector3(0, 0, 40),
                            engine::Quaternion::identity());
    auto* wall = w->GetComponent<TreeWallTransparencyController>();
    Step();
    ASSERT_EQ(wall->Trees().size(), 4u);
    EXPECT_FALSE(wall->IsTransparent());
    // Lines the frame count up at 1 past a multiple of 16. The step after the move gives 2, the 13
    // steps in the loop give 3 to 15, and the last one reaches the multiple.
    while (engine::Time::frameCount() % 16 != 1)
        Step();
    player_->GetComponent<engine::Rigidbody>()->SetPosition(engine::Vector3(0, 0, 39.5f));
    Step();
    for (int i = 0; i < 13; ++i) {
        Step();
        ASSERT_FALSE(wall->IsTransparent()) << "frame " << engine::Time::frameCount();
    }
    Step();
    EXPECT_EQ(engine::Time::frameCount() % 16, 0);
    EXPECT_TRUE(wall->IsTransparent());
    // Taken from tree 0, because tree 1 is destroyed below and its renderer would go with it.
    auto* bushRenderer =
        wall->Trees()[0]->BushController()->GetComponentInChildren<engine::MeshRenderer>();
    EXPECT_TRUE(bushRenderer->sharedMaterial()->transparent());

    // A destroyed tree is forgotten and no longer switched.
    engine::Ref<TreeController> gone = wall->Trees()[1];
    engine::Destroy(gone->gameObject());
    // Destroy does not act at once, so a frame has to pass before the wall can drop the tree.
    Step();
    EXPECT_EQ(wall->Trees().size(), 3u);
    // Switching back runs over the three trees that are left and must not trip over the destroyed
    // one.
    wall->SetTransparencyState(false);
    EXPECT_FALSE(bushRenderer->sharedMaterial()->transparent());
}

}  // namespace
}  // namespace Quorvel::testing
