#include <gtest/gtest.h>

#include "SpineFixture.hpp"

namespace Quorvel::testing {
namespace {

class FlierTest : public SpineTest {
protected:
    void SetUp() override {
        engine::GameObject* t = MakeTemplate("FlyerText");
        t->AddComponent<engine::TextMesh>();
        manager_ = Make("Fliers")->AddComponent<TextFlierManager>();
        manager_->_flyerTextPrefab = t->transform();
        Step();
    }
    static engine::TextMesh* Label(engine::GameObject* flier) {
        return flier->GetComponentInChildren<engine::TextMesh>();
    }

    TextFlierManager* manager_ = nullptr;
};

TEST_F(FlierTest, TheScoreShowsWithItsSign) {
    struct Case {
        int score;
        const char* text;
    };
    const Case cases[] = {{5, "+5"}, {0, "+0"}, {-2, "-2"}, {1234, "+1234"}};
    for (const Case& c : cases)
        EXPECT_EQ(Label(manager_->CreateFlier({}, c.score, nullptr))->text(), c.text);
}

TEST_F(FlierTest, AFlierFadesInRisesAndRemovesItself) {
    engine::GameObject* flier = manager_->CreateFlier({1.0f, 2.0f, 3.0f}, 0, nullptr);
    engine::Ref<engine::GameObject> alive(flier);
    engine::TextMesh* label = Label(flier);
    EXPECT_EQ(flier->transform()->parent(), nullptr);
    EXPECT_FLOAT_EQ(label->alpha(), 0.0f);
    EXPECT_TRUE(engine::Vector3::Approximately(flier->transform()->position(), {1.0f, 2.0f, 3.0f}));

    StepSeconds(0.15f);
    EXPECT_GT(label->alpha(), 0.0f);
    EXPECT_LT(label->alpha(), 1.0f);
    StepSeconds(0.2f);
    EXPECT_FLOAT_EQ(label->alpha(), 1.0f);
    EXPECT_GT(flier->transform()->position().y, 2.0f);
    EXPECT_LT(flier->transform()->position().y, 2.2f);
    StepSeconds(0.2f);
    EXPECT_FALSE(alive) << "removed when its rise ends";
}

TEST_F(FlierTest, AFlierWithAParentRisesWhileTravellingWithIt) {
    engine::GameObject* carrier = Make("Carrier");
    carrier->transform()->SetPosition({0.0f, 0.0f, 5.0f});
    engine::GameObject* flier = manager_->CreateFlier({0.0f, 1.0f, 5.0f}, -7, carrier->transform());
    EXPECT_EQ(Label(flier)->text(), "-7");
    EXPECT_EQ(flier->transform()->parent(), carrier->transform());
    EXPECT_TRUE(engine::Vector3::Approximately(flier->transform()->position(), {0.0f, 1.0f, 5.0f}));
    Step();
    carrier->transform()->SetPosition({2.0f, 0.0f, 9.0f});
    StepSeconds(0.45f);
    const engine::Vector3 p = flier->transform()->position();
    EXPECT_NEAR(p.x, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 9.0f, 1e-4f);
    EXPECT_NEAR(p.y, 1.2f, 0.02f);
}

TEST_F(FlierTest, TwoFliersInOneFrameAreBothShownAndTestMakesOneAtTheOrigin) {
    engine::GameObject* a = manager_->CreateFlier({}, 3, nullptr);
    engine::GameObject* b = manager_->CreateFlier({}, -1, nullptr);
    EXPECT_NE(a, b);
    manager_->Test();
    auto labels = engine().FindObjectsOfType<engine::TextMesh>();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[2]->text(), "+99");
    EXPECT_TRUE(engine::Vector3::Approximately(labels[2]->transform()->position(), {}));
    StepSeconds(0.6f);
    EXPECT_TRUE(engine().FindObjectsOfType<engine::TextMesh>().empty());
}

}  // namespace
}  // namespace Quorvel::testing
