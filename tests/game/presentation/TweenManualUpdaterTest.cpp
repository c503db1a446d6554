#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Graphic.hpp"
#include "game/GameTypes.hpp"
#include "game/presentation/NumberTweenExtensions.hpp"
#include "game/presentation/NumberUtils.hpp"
#include "game/presentation/TweenManualUpdater.hpp"
#include "tests/support/EngineFixture.hpp"

namespace Quorvel {
namespace {

using engine::tween::Ease;
using engine::tween::Tween;
using engine::tween::UpdateType;

class TweenManualUpdaterTest : public engine::testing::EngineFixture {
protected:
    TweenManualUpdaterTest() { RegisterGameTypes(); }

    TweenManualUpdater* AddUpdater(float interval) {
        auto* u = Make("Tweens")->AddComponent<TweenManualUpdater>();
        const engine::TypeInfo* info =
            engine::Registry::Instance().Find(typeid(TweenManualUpdater));
        info->FindField("_interval")->setNumber(u, interval);
        return u;
    }
    // A linear manual tween over 100 s, so its value is the time it has been stepped by.
    Tween ManualClock() {
        return engine::tween::To([this] { return clock; }, [this](float v) { clock = v; }, 100.0f,
                                 100.0f)
            .SetEase(Ease::Linear)
            .SetUpdate(UpdateType::Manual);
    }
    float clock = 0.0f;
};

TEST_F(TweenManualUpdaterTest, StepsInChunksOnceTheCollectedTimeExceedsTheInterval) {
    AddUpdater(0.5f);
    ManualClock();
    // 0.25 s frames: 0.5 s gathered after two frames is not more than the interval, so the fourth
    // frame steps by 0.75 s, and every third frame after it.
    const float expected[] = {0, 0, 0, 0.75f, 0.75f, 0.75f, 1.5f, 1.5f, 1.5f, 2.25f};
    for (float e : expected) {
        Step(1, 0.25f);
        EXPECT_NEAR(clock, e, 1e-4f) << "frame " << engine::Time::frameCount();
    }
}

TEST_F(TweenManualUpdaterTest, DefaultIntervalStepsEveryFrameFromTheSecondByThePreviousFrame) {
    TweenManualUpdater* u = AddUpdater(0.016f);
    EXPECT_FLOAT_EQ(u->interval(), 0.016f);
    ManualClock();
    Step(1, 1.0f / 60.0f);
    EXPECT_EQ(clock, 0.0f);
    Step(1, 1.0f / 60.0f);
    EXPECT_NEAR(clock, 1.0f / 60.0f, 1e-5f);
    // At 120 frames per second every second frame steps by two frames' time.
    Step(1, 1.0f / 120.0f);
    const float before = clock;
    Step(1, 1.0f / 120.0f);
    EXPECT_EQ(clock, before);
    Step(1, 1.0f / 120.0f);
    EXPECT_NEAR(clock - before, 2.0f / 120.0f, 1e-5f);
}

TEST_F(TweenManualUpdaterTest, TimeStandsStillWithoutAnEnabledUpdaterOrAtTimeScaleZero) {
    ManualClock();
    Step(30, 0.1f);
    EXPECT_EQ(clock, 0.0f) << "no updater";

    TweenManualUpdater* u = AddUpdater(0.016f);
    engine::Time::SetTimeScale(0.0f);
    Step(30, 0.1f);
    EXPECT_EQ(clock, 0.0f) << "time scale 0";
    engine::Time::SetTimeScale(1.0f);

    // Disabled, it gathers nothing; enabled again it goes on from what it had.
    Step(2, 0.1f);
    const float running = clock;
    EXPECT_GT(running, 0.0f);
    const float held = u->collectedTime();
    u->SetEnabled(false);
    Step(10, 0.1f);
    EXPECT_EQ(clock, running);
    EXPECT_EQ(u->collectedTime(), held);
    u->SetEnabled(true);
    Step(1, 0.1f);
    EXPECT_NEAR(clock - running, held, 1e-5f);
}

TEST_F(TweenManualUpdaterTest, NormalTweensDoNotWaitForTheUpdater) {
    float normal = 0.0f;
    engine::tween::To([&] { return normal; }, [&](float v) { normal = v; }, 1.0f, 1.0f);
    Step(10, 0.05f);
    EXPECT_GT(normal, 0.0f);
}

class NumberTextTest : public TweenManualUpdaterTest {
protected:
    engine::ui::Text* label = Make("Label")->AddComponent<engine::ui::Text>();
};

TEST_F(NumberTextTest, CountsTheLabelWithAnOutQuadEaseOnlyWhileStepped) {
    Tween t = NumberTweenExtensions::DONumberTextAnimate(label, 0.0, 2000000.0, 1.0f);
    ASSERT_TRUE(t);
    Step(20, 0.05f);
    EXPECT_EQ(label->text(), "") << "no updater: the count never moves";

    AddUpdater(0.016f);
    Step(1, 0.25f);
    Step(1, 0.25f);  // steps by the first frame's 0.25 s
    // OutQuad at a quarter of the time is 1 - 0.75^2 = 0.4375 of the way.
    EXPECT_EQ(label->text(), Tools::Extensions::NumberUtils::DToStrMinified(875000.0));
    Step(10, 0.25f);
    EXPECT_EQ(label->text(), "2.00M");
    EXPECT_FALSE(t) << "finished and killed";
}

TEST_F(NumberTextTest, DiesWithItsLabel) {
    AddUpdater(0.016f);
    Tween t = NumberTweenExtensions::DONumberTextAnimate(label, 10.0, 500.0, 1.0f);
    Step(3, 0.05f);
    engine().Destroy(label->gameObject());
    Step(3, 0.05f);
    EXPECT_FALSE(t);
    EXPECT_FALSE(NumberTweenExtensions::DONumberTextAnimate(nullptr, 0.0, 1.0, 1.0f));
}

}  // namespace
}  // namespace Quorvel
