/*
 * Puts tagged bodies on a level's finish line and counts how often the game enters the Bonus
 * state. The trigger and its controller go on the level templates before a level is loaded from
 * them, so a reloaded level gets them as well. The tests treat z = 10 as on the line and z = 4 as
 * clear of it.
 */
#include <gtest/gtest.h>

#include "SpineFixture.hpp"
#include "engine/physics/Physics.hpp"
#include "game/levels/FinishLineController.hpp"

namespace Quorvel::testing {
namespace {

// Level templates whose finish line carries a trigger and the finish-line controller, and bodies
// that can be put on the line.
class FinishLineTest : public SpineTest {
protected:
    void SetUp() override {
        Build();
        for (engine::GameObject* t : scene_.levelTemplates) {
            engine::GameObject* line = t->transform()->Find("FinishLine")->gameObject();
            auto* box = line->AddComponent<engine::BoxCollider>();
            box->SetIsTrigger(true);
            box->SetSize({6.0f, 2.0f, 0.5f});
            auto* finish = line->AddComponent<FinishLineController>();
            finish->_collider = box;
            finish->_levelEnvironment = t->GetComponent<LevelEnvironment>();
        }
        StartPlay();
        scene_.levels->LoadLevel(0, false);
        Step();
        // The count begins once play has started and the level is loaded, so changes made during
        // set-up are not in it.
        bonusEntries_ = scene_.game->GameStateChangedEvent.Subscribe([this](GameState g) {
            if (g == GameState::Bonus)
                ++exchanges_;
        });
    }

    // The body is kinematic, so gravity does not move it and it stays where the test puts it.
    engine::GameObject* Body(const std::string& tag, float z) {
        engine::GameObject* o = Make(tag + "Body");
        o->SetTag(tag);
        o->transform()->SetPosition({0.0f, 0.0f, z});
        o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        o->AddComponent<engine::BoxCollider>();
        return o;
    }

    int exchanges_ = 0;
    engine::Subscription bonusEntries_;
};

TEST_F(FinishLineTest, OnlyAPlayerColliderStartsTheExchangeAndOnlyOnce) {
    Body("Untagged", 10.0f);
    Body("Wood", 10.0f);
    Step(5);
    EXPECT_EQ(exchanges_, 0);
    EXPECT_EQ(State(), GameState::Started);

    engine::GameObject* player = Body("Player", 4.0f);
    Step(5);
    EXPECT_EQ(exchanges_, 0);
    player->transform()->SetPosition({0.0f, 0.0f, 10.0f});
    // A second player collider arrives in the same frame as the first, and the two together must
    // count as one entry.
    Body("Player", 10.0f);
    Step(3);
    EXPECT_EQ(exchanges_, 1);
    EXPECT_EQ(State(), GameState::Bonus);

    // Out and in again: the line stays off for this level.
    player->transform()->SetPosition({0.0f, 0.0f, 4.0f});
    Step(3);
    player->transform()->SetPosition({0.0f, 0.0f, 10.0f});
    StepSeconds(2.5f);
    EXPECT_EQ(exchanges_, 1);
    EXPECT_EQ(State(), GameState::BonusStarted);
}

TEST_F(FinishLineTest, AReloadedLevelHasItsFinishLineArmedAgain) {
    engine::GameObject* player = Body("Player", 10.0f);
    Step(3);
    EXPECT_EQ(exchanges_, 1);
    // The body leaves the line before the reload, so the second count comes from a fresh entry
    // into the new trigger.
    player->transform()->SetPosition({0.0f, 0.0f, 4.0f});
    StepSeconds(2.5f);
    scene_.levels->LoadLevel(0, true);
    Step(3);
    player->transform()->SetPosition({0.0f, 0.0f, 10.0f});
    Step(3);
    EXPECT_EQ(exchanges_, 2);
}

}  // namespace
}  // namespace Quorvel::testing
