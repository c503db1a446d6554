/*
 * Creates score fliers and checks their text, fade, rise and removal over stepped time. SetUp
 * gives the manager a label template to copy before the first frame runs. A flier fades in over
 * 0.3 s while it rises 0.2 units over 0.5 s, and the end of the rise removes it, so the times in
 * the tests are chosen around those two moments.
 */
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
    // Zero counts as a gain and gets a plus sign, while a negative score shows only its own minus
    // sign.
    const Case cases[] = {{5, "+5"}, {0, "+0"}, {-2, "-2"}, {1234, "+1234"}};
    for (const Case& c : cases)
        EXPECT_EQ(Label(manager_->CreateFlier({}, c.score, nullptr))->text(), c.text);
}

TEST_F(FlierTest, AFlierFadesInRisesAndRemovesItself) {
    engine::GameObject* flier = manager_->CreateFlier({1.0f, 2.0f, 3.0f}, 0, nullptr);
    // The reference turns false once the object is destroyed, so the test can ask about the flier
    // without using a dead pointer.
    engine::Ref<engine::GameObject> alive(flier);
    engine::TextMesh* label = Label(flier);
    EXPECT_EQ(flier->transform()->parent(), nullptr);
    EXPECT_FLOAT_EQ(label->alpha(), 0.0f);
    EXPECT_TRUE(engine::Vector3::Approximately(flier->transform()->position(), {1.0f, 2.0f, 3.0f}));

    // The checks fall at about 0.15 s, halfway through the fade, at 0.35 s, after the fade but
    // during the rise, and at 0.55 s, after both.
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

// Frames of 1/8 s, exact in binary, so each row lands on its moment. Both tweens run the
// library's default OutQuad: 1 - (1 - t)^2.
TEST_F(FlierTest, TheFadeAndTheRiseFollowTheDefaultEaseAndTheFlierGoesAtHalfASecond) {
    constexpr float dt = 0.125f;
    engine::GameObject* flier = manager_->CreateFlier({0.0f, 2.0f, 0.0f}, 4, nullptr);
    engine::Ref<engine::GameObject> alive(flier);
    engine::TextMesh* label = Label(flier);
    auto outQuad = [](float t) { return 1.0f - (1.0f - t) * (1.0f - t); };
    struct Row {
        float seconds;
        float alpha;
        float height;
    };
    // At 0.25 s the rise is half done in time, and outQuad(0.5) = 0.75 puts the height at 2.15.
    // The fade is at 0.833 of its time, which gives an alpha of about 0.972. By the third row the
    // fade is over.
    const Row rows[] = {
        {0.125f, outQuad(0.125f / 0.3f), 2.0f + 0.2f * outQuad(0.25f)},
        {0.25f, outQuad(0.25f / 0.3f), 2.0f + 0.2f * outQuad(0.5f)},
        {0.375f, 1.0f, 2.0f + 0.2f * outQuad(0.75f)},
    };
    for (const Row& r : rows) {
        Step(1, dt);
        ASSERT_TRUE(alive) << "still shown at " << r.seconds << " s";
        EXPECT_NEAR(label->alpha(), r.alpha, 1e-4f) << r.seconds << " s";
        EXPECT_NEAR(flier->transform()->position().y, r.height, 1e-4f) << r.seconds << " s";
    }
    Step(1, dt);
    EXPECT_FALSE(alive) << "removed in the frame its rise ends";
}

TEST_F(FlierTest, AFlierWithAParentRisesWhileTravellingWithIt) {
    engine::GameObject* carrier = Make("Carrier");
    carrier->transform()->SetPosition({0.0f, 0.0f, 5.0f});
    // The position is given in world space: the flier appears at z = 5 and not at 10, although its
    // parent already stands at z = 5.
    engine::GameObject* flier = manager_->CreateFlier({0.0f, 1.0f, 5.0f}, -7, carrier->transform());
    EXPECT_EQ(Label(flier)->text(), "-7");
    EXPECT_EQ(flier->transform()->parent(), carrier->transform());
    EXPECT_TRUE(engine::Vector3::Approximately(flier->transform()->position(), {0.0f, 1.0f, 5.0f}));
    Step();
    carrier->transform()->SetPosition({2.0f, 0.0f, 9.0f});
    // After some 0.45 s the rise is at about 0.99 of its height, so y is close to 1.2. The values
    // of x and z come from the carrier alone.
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
    // The template has a TextMesh of its own, which the search must not return, so three labels
    // mean exactly the three fliers.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[2]->text(), "+99");
    EXPECT_TRUE(engine::Vector3::Approximately(labels[2]->transform()->position(), {}));
    StepSeconds(0.6f);
    EXPECT_TRUE(engine().FindObjectsOfType<engine::TextMesh>().empty());
}

}  // namespace
}  // namespace Quorvel::testing
