/*
 * Checks the static Instance lookup of managers while awakening is held back, with two managers of
 * one type, and after one is destroyed. The tests take the fixture's engine and registered types
 * but skip Build, so the managers they look up are the ones they add themselves.
 */
#include <gtest/gtest.h>

#include "SpineFixture.hpp"
#include "engine/platform/Debug.hpp"

namespace Quorvel::testing {
namespace {

using SingletonTest = SpineTest;

TEST_F(SingletonTest, ALookupBeforeTheManagersCreationFindsAndKeepsIt) {
    engine::GameObject* o = nullptr;
    ScoreManager* score = nullptr;
    {
        // Inside this block a component exists but has not awakened, so a lookup here has to find
        // it without the help of its awakening.
        engine::Engine::AwakeSuspension suspend(engine());
        o = Make("Score");
        score = o->AddComponent<ScoreManager>();
        EXPECT_EQ(ScoreManager::Instance(), score) << "found before its own creation step";
        // A second one made later is left alone and not registered.
        Make("Other")->AddComponent<ScoreManager>();
    }
    EXPECT_EQ(ScoreManager::Instance(), score);
}

TEST_F(SingletonTest, TwoManagersOfOneTypeWarnAndTheFirstIsUsed) {
    // The capture opens before either manager exists, so the warning is caught whether creation or
    // the lookup logs it.
    engine::LogCapture log;
    {
        engine::Engine::AwakeSuspension suspend(engine());
        auto* a = Make("A")->AddComponent<PlayerController>();
        Make("B")->AddComponent<PlayerController>();
        EXPECT_EQ(PlayerController::Instance(), a);
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "There is more than one manager of this type in this scene : "
                             "PlayerController"));
}

TEST_F(SingletonTest, ADestroyedManagerCountsAsNoneAndTheLookupFindsTheNextOne) {
    engine::GameObject* a = Make("A");
    auto* first = a->AddComponent<PlayerController>();
    EXPECT_EQ(PlayerController::Instance(), first);
    engine().DestroyImmediate(a);
    EXPECT_EQ(PlayerController::Instance(), nullptr) << "never creates one";
    auto* second = Make("B")->AddComponent<PlayerController>();
    // Finding the second manager also shows that the earlier null result was not kept.
    EXPECT_EQ(PlayerController::Instance(), second);
}

TEST_F(SingletonTest, SetActiveSwitchesTheManagersObject) {
    engine::GameObject* a = Make("A");
    a->AddComponent<ScoreManager>();
    ScoreManager::SetActive(false);
    EXPECT_FALSE(a->activeSelf());
}

}  // namespace
}  // namespace Quorvel::testing
