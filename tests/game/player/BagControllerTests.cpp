#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Authoring.hpp"
#include "EngineFixture.hpp"
#include "engine/physics/Physics.hpp"
#include "game/carrying/BagController.hpp"

namespace {

using engine::Transform;
using engine::Vector3;

constexpr float Dt = 0.02f;

// A character body whose sideways speed the test sets each frame, with a bag of two stacks.
class BagSwayTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        engine::RegisterPhysicsTypes();
        auto* character = Make("Character");
        body = character->AddComponent<engine::Rigidbody>();
        body->SetUseGravity(false);
        bag = character->AddComponent<Quorvel::BagController>();
        bridgewood_test::Author(*bag, "BagController", R"({"_rigidbody": "body"})",
                                {{"body", body}});
        woodBag = Make("WoodBag", character->transform())->transform();
        axeBag = Make("AxeBag", character->transform())->transform();
    }

    Transform* AddWood() { return Add(woodBag, woods, false); }
    Transform* AddAxe() { return Add(axeBag, axes, true); }
    Transform* Add(Transform* parent, std::vector<Transform*>& list, bool axe) {
        const int level = static_cast<int>(list.size());
        auto* item = Make(axe ? "Axe" : "Wood", parent)->transform();
        // The collectors stack items 0.2 apart along local x; z marks which stack it is.
        item->SetLocalPosition({static_cast<float>(level) * 0.2f, 0.0f, axe ? 1.0f : -1.0f});
        list.push_back(item);
        if (axe)
            bag->AddAxeInBag(item);
        else
            bag->AddWoodInBag(item);
        return item;
    }
    void Frame(float velocityX, float dt = Dt) {
        body->SetVelocity({velocityX, 0.0f, 0.0f});
        Step(1, dt);
    }

    engine::Rigidbody* body = nullptr;
    Quorvel::BagController* bag = nullptr;
    Transform* woodBag = nullptr;
    Transform* axeBag = nullptr;
    std::vector<Transform*> woods;
    std::vector<Transform*> axes;
};

TEST_F(BagSwayTest, OneLevelNeverMovesButTheSpeedIsStillTracked) {
    AddWood();
    AddAxe();
    for (float v : {0.0f, 3.0f, -2.0f, 1.0f})
        Frame(v);
    EXPECT_EQ(woods[0]->localPosition(), Vector3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(axes[0]->localPosition(), Vector3(0.0f, 0.0f, 1.0f));
    // A second level stacked while the speed holds steady gets no push: the speed seen last
    // frame was recorded even though nothing swayed then.
    AddWood();
    Frame(1.0f);
    EXPECT_EQ(woods[1]->localPosition().y, 0.0f);
}

TEST_F(BagSwayTest, FirstStepOfAPushFollowsTheSpringFormula) {
    AddWood();
    AddWood();
    AddWood();
    Frame(0.0f);
    Frame(0.5f);  // dv 0.5, push 0.125
    const float push = 0.125f;
    const float v1 = -(1.7f * 1.0f * push) * Dt;
    const float y1 = v1 * Dt;
    // Level 2 sees level 1's new offset as the level below.
    const float v2 = -(1.7f * 2.0f * push - y1) * Dt;
    const float y2 = v2 * Dt;
    EXPECT_FLOAT_EQ(woods[1]->localPosition().y, y1);
    EXPECT_FLOAT_EQ(woods[2]->localPosition().y, y2);
    EXPECT_EQ(woods[0]->localPosition().y, 0.0f);
    // Only y is swayed.
    EXPECT_FLOAT_EQ(woods[2]->localPosition().x, 0.4f);
    EXPECT_FLOAT_EQ(woods[2]->localPosition().z, -1.0f);
}

TEST_F(BagSwayTest, BottomStaysAndEveryLevelKeepsWithinItsBound) {
    for (int i = 0; i < 55; ++i)
        AddWood();
    for (int i = 0; i < 40; ++i)
        AddAxe();
    // Long, uneven frames with violent steering throw the spring far past where it would settle
    // at a steady frame rate; the offsets still stay within their bounds.
    for (int f = 0; f < 400; ++f) {
        Frame((f / 2) % 2 == 0 ? 6.0f : -6.0f, f % 3 == 0 ? 0.25f : 0.05f);
        EXPECT_EQ(woods[0]->localPosition().y, 0.0f);
        EXPECT_EQ(axes[0]->localPosition().y, 0.0f);
        for (size_t k = 1; k < woods.size(); ++k) {
            const float y = woods[k]->localPosition().y;
            const float bound = std::sqrt(static_cast<float>(k) * 0.5f);
            ASSERT_LE(std::fabs(y), bound) << "level " << k;
            if (k < axes.size()) {
                ASSERT_EQ(axes[k]->localPosition().y, y) << "level " << k;
            }
        }
    }
    // A wood item (above the axe stack) that lands far off its rest place is brought inside at
    // once, to exactly the bound of its level.
    struct Case {
        size_t level;
        float y;
    };
    for (const Case c : {Case{41, 5.0f}, Case{47, -5.0f}, Case{54, 9.0f}}) {
        Vector3 p = woods[c.level]->localPosition();
        p.y = c.y;
        woods[c.level]->SetLocalPosition(p);
        Frame(0.0f);
        EXPECT_FLOAT_EQ(woods[c.level]->localPosition().y,
                        std::copysign(std::sqrt(static_cast<float>(c.level) * 0.5f), c.y))
            << "level " << c.level;
    }
}

TEST_F(BagSwayTest, TheLevelBelowComesFromTheStackThatHasTheLevel) {
    struct Case {
        int woodCount;
        int axeCount;
        float expectedSign;  // of level 1's first move
    };
    // Bottom items held apart: the wood at +0.2, the axe at -0.2. Level 1 is pulled toward
    // whichever bottom it reads; where both stacks reach level 1 the axe's values win.
    const Case cases[] = {{2, 1, +1.0f}, {1, 2, -1.0f}, {2, 2, -1.0f}};
    for (const Case& c : cases) {
        bag->Reset();
        woods.clear();
        axes.clear();
        for (int i = 0; i < c.woodCount; ++i)
            AddWood();
        for (int i = 0; i < c.axeCount; ++i)
            AddAxe();
        woods[0]->SetLocalPosition({0.0f, 0.2f, -1.0f});
        axes[0]->SetLocalPosition({0.0f, -0.2f, 1.0f});
        Frame(0.0f);
        Transform* top = c.axeCount > 1 ? axes[1] : woods[1];
        EXPECT_EQ(std::signbit(top->localPosition().y), c.expectedSign < 0)
            << c.woodCount << " woods, " << c.axeCount << " axes";
        EXPECT_NE(top->localPosition().y, 0.0f);
        if (c.woodCount > 1 && c.axeCount > 1) {
            // The wood at a shared level takes the axe's x and z with the shared y.
            EXPECT_EQ(woods[1]->localPosition(), axes[1]->localPosition());
        }
    }
}

TEST_F(BagSwayTest, ASteadySpeedLetsTheStackSettleBack) {
    for (int i = 0; i < 6; ++i)
        AddWood();
    Frame(0.0f);
    Frame(1.0f);
    Frame(0.0f);
    float afterKick = 0.0f;
    for (size_t k = 1; k < woods.size(); ++k)
        afterKick = std::max(afterKick, std::fabs(woods[k]->localPosition().y));
    ASSERT_GT(afterKick, 0.0f);
    for (int f = 0; f < 1500; ++f)
        Frame(2.0f);
    for (size_t k = 1; k < woods.size(); ++k)
        EXPECT_LT(std::fabs(woods[k]->localPosition().y), afterKick * 0.05f) << "level " << k;
}

TEST_F(BagSwayTest, ASpeedJumpAboveOneUnitPushesExactlyAsHardAsOne) {
    struct Case {
        float jump;
        bool sameAsOne;
    };
    const Case cases[] = {{1.0f, true}, {7.5f, true}, {-7.5f, false}, {0.6f, false}};
    float reference = 0.0f;
    for (const Case& c : cases) {
        bag->Reset();
        woods.clear();
        AddWood();
        AddWood();
        Frame(0.0f);
        Frame(c.jump);
        const float y = woods[1]->localPosition().y;
        if (c.jump == 1.0f)
            reference = y;
        else if (c.sameAsOne)
            EXPECT_EQ(y, reference) << c.jump;
        else
            EXPECT_NE(y, reference) << c.jump;
        Frame(0.0f);  // back to rest speed before the next case
    }
}

TEST_F(BagSwayTest, RestackedLevelsKeepTheirMotionUntilReset) {
    // The top item swings, leaves the stack and a fresh one lands at rest in its place, with the
    // speed steady so nothing new pushes it. Only the level's stored motion can move it.
    auto restack = [&](bool reset) {
        bag->Reset();
        woods.clear();
        AddWood();
        AddWood();
        Frame(0.0f);
        Frame(1.0f);
        Frame(1.0f);
        bag->RemoveWoodFromBag();
        woods.pop_back();
        Frame(1.0f);
        if (reset) {
            bag->Reset();
            woods.clear();
            AddWood();
        }
        AddWood();
        Frame(1.0f);
        return woods[1]->localPosition().y;
    };
    EXPECT_NE(restack(false), 0.0f);
    EXPECT_EQ(restack(true), 0.0f);
}

}  // namespace
