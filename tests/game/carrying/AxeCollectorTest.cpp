#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarryingFixture.hpp"

namespace Quorvel::testing {
namespace {

class AxeCollectorTest : public CarryingTest {
protected:
    // Collects `count` pickups and lets them land in the column.
    void Carry(int count) {
        for (int i = 0; i < count; ++i)
            carrying_.axes->CollectAxe(Pickup());
        StepSeconds(0.6f);
    }
    engine::Transform* Model(engine::Transform* pickup) const { return pickup->GetChild(0); }
};

TEST_F(AxeCollectorTest, TheFirstPickupFliesToTheBottomOfTheColumnAndCounts) {
    Carrying& k = BuildCarrying();
    Step();
    ASSERT_EQ(scene_.score->AxeCount(), 1) << "the axe in the hand";
    engine::Ref<engine::GameObject> pickup(Pickup()->gameObject());
    engine::Ref<engine::Transform> model(Model(pickup->transform()));
    k.axes->CollectAxe(pickup->transform());

    EXPECT_EQ(scene_.score->AxeCount(), 2);
    EXPECT_EQ(HudAxes(), 2);
    EXPECT_EQ(k.axes->CollectedCount(), 1);
    EXPECT_EQ(model->parent(), k.axeBag);
    EXPECT_EQ(model->GetComponent<engine::MeshFilter>()->sharedMesh(), k.shortAxe);
    Step();
    EXPECT_FALSE(pickup) << "the pickup goes, its model stays";
    ASSERT_TRUE(model);

    StepSeconds(0.4f);
    EXPECT_GT(model->localPosition().magnitude(), 1e-3f) << "still flying";
    StepSeconds(0.15f);
    EXPECT_TRUE(
        engine::Vector3::Approximately(model->localPosition(), engine::Vector3::zero(), 1e-3f));
    EXPECT_TRUE(engine::Vector3::Approximately(model->localScale(), {3.0f, 0.5f, 0.5f}));
    EXPECT_TRUE(engine::Quaternion::Approximately(
        model->localRotation(), engine::Quaternion::Euler(120.0f, 90.0f, 0.0f), 1e-3f));
    EXPECT_EQ(Texts(k.axes), (std::vector<std::string>{"+1"}));
}

// With no axe at all, a pickup becomes the hand's axe: the hand shows it again, the model is
// gone at once and the column stays empty.
TEST_F(AxeCollectorTest, APickupWithNoAxeLeftBecomesTheHandAxe) {
    Carrying& k = BuildCarrying();
    Step();
    scene_.score->ConsumeAxe(1);
    k.handAxe->SetEnabled(false);
    engine::Ref<engine::Transform> model(Model(Pickup()));
    k.axes->CollectAxe(model->parent());
    EXPECT_TRUE(k.handAxe->enabled());
    EXPECT_EQ(scene_.score->AxeCount(), 1);
    EXPECT_EQ(k.axes->CollectedCount(), 0);
    Step();
    EXPECT_FALSE(model);

    // The next one joins the column as usual.
    k.axes->CollectAxe(Pickup());
    EXPECT_EQ(scene_.score->AxeCount(), 2);
    EXPECT_EQ(k.axes->CollectedCount(), 1);
}

// The column shows 45 axes; later pickups fly to slot count mod 45 and vanish, each counted. A
// spend takes a visible axe only once the count is back within the column.
TEST_F(AxeCollectorTest, AxesBeyondTheColumnAreCountedButNotShown) {
    Carrying& k = BuildCarrying();
    Step();
    Carry(45);
    ASSERT_EQ(k.axes->CollectedCount(), 45);
    ASSERT_EQ(scene_.score->AxeCount(), 46);

    engine::Ref<engine::Transform> model(Model(Pickup()));
    k.axes->CollectAxe(model->parent());
    StepSeconds(0.45f);
    ASSERT_TRUE(model);
    EXPECT_LT(model->localPosition().magnitude(), 1.0f) << "nearly down at slot 0";
    StepSeconds(0.1f);
    EXPECT_FALSE(model) << "destroyed on arrival";
    k.axes->CollectAxe(Pickup());
    StepSeconds(0.6f);
    EXPECT_EQ(scene_.score->AxeCount(), 48);
    EXPECT_EQ(k.axes->CollectedCount(), 45);

    engine::Transform* top = k.axeBag->GetChild(k.axeBag->childCount() - 1);
    ASSERT_TRUE(engine::Vector3::Approximately(top->localPosition(), {8.8f, 0.0f, 0.0f}, 0.2f));
    engine::Ref<engine::Transform> topRef(top);
    k.axes->ConsumeAxe(1, {}, false);
    k.axes->ConsumeAxe(1, {}, false);
    Step();
    EXPECT_EQ(k.axes->CollectedCount(), 45);
    EXPECT_TRUE(topRef);
    k.axes->ConsumeAxe(1, {}, false);
    Step();
    EXPECT_EQ(k.axes->CollectedCount(), 44);
    EXPECT_FALSE(topRef) << "the third spend takes the top visible axe";
}

TEST_F(AxeCollectorTest, PickupsWithinATenthOfASecondShareOneGainText) {
    Carrying& k = BuildCarrying();
    Step();
    k.axes->CollectAxe(Pickup());
    StepSeconds(0.05f);
    k.axes->CollectAxe(Pickup());
    EXPECT_TRUE(Texts(k.axes).empty());
    StepSeconds(0.07f);
    EXPECT_EQ(Texts(k.axes), (std::vector<std::string>{"+2"}));
    StepSeconds(0.2f);
    EXPECT_EQ(Texts(k.axes), (std::vector<std::string>{"+2"})) << "one text only";
}

// A spent axe leaves the top of the column and a display axe travels down the column into the
// hand, then goes back to the bag; the axe pulse plays whether or not there was one to show.
TEST_F(AxeCollectorTest, ASpentAxeTravelsFromTheColumnIntoTheHand) {
    Carrying& k = BuildCarrying();
    Step();
    Carry(3);
    engine::Transform* top = k.axeBag->GetChild(k.axeBag->childCount() - 1);
    const engine::Vector3 topWorld = top->position();
    int callbacks = 0;
    const size_t pulses = haptics_->Requested().size();

    k.axes->ConsumeAxe(
        1, [&] { ++callbacks; }, true);
    EXPECT_EQ(haptics_->Requested().size(), pulses + 1);
    EXPECT_EQ(haptics_->Requested().back(), engine::HapticPreset::SoftImpact);
    EXPECT_EQ(k.axes->CollectedCount(), 2);
    engine::GameObject* display = k.displayAxes[0];
    EXPECT_TRUE(display->activeSelf());
    EXPECT_TRUE(engine::Vector3::Approximately(display->transform()->position(), topWorld, 1e-3f));

    // 0.09 s drop, 0.1 + 0.02 x 3 s slide, then 0.12 s into the hand.
    StepSeconds(0.3f);
    EXPECT_EQ(display->transform()->parent(), k.hand);
    EXPECT_EQ(callbacks, 0);
    StepSeconds(0.12f);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(display->activeSelf());
    EXPECT_EQ(display->transform()->parent(), k.axeBag);

    // The column now empties, then a spend with nothing in it shows nothing and still buzzes.
    k.axes->ConsumeAxe(2, {}, false);
    Step();
    const size_t before = haptics_->Requested().size();
    k.axes->ConsumeAxe(1, {}, true);
    EXPECT_EQ(haptics_->Requested().size(), before + 1);
    EXPECT_FALSE(k.displayAxes[1]->activeSelf());
    EXPECT_EQ(k.axes->CollectedCount(), 0);
}

// Through the body's collider: running into a pickup collects it, once.
TEST_F(AxeCollectorTest, RunningIntoAPickupCollectsItOnce) {
    Carrying& k = BuildCarrying();
    Step();
    engine::Ref<engine::GameObject> pickup(Pickup({0.0f, 0.0f, 0.2f})->gameObject());
    Step(3);
    EXPECT_FALSE(pickup);
    EXPECT_EQ(scene_.score->AxeCount(), 2);
    EXPECT_EQ(k.axes->CollectedCount(), 1);
    Step(30);
    EXPECT_EQ(scene_.score->AxeCount(), 2);
}

// Pickups spin only while the camera is closer than 20 units; once collected they stop.
TEST_F(AxeCollectorTest, OnlyPickupsNearTheCameraSpin) {
    Carrying& k = BuildCarrying();
    FieldAuthoring::Author(*k.spinner, R"({"_rotationSpeed": [0, 90, 0]})", {});
    Step();
    scene_.camera->SetEnabled(false);
    const engine::Vector3 camera = scene_.camera->transform()->position();
    // The model stands 0.8 above its pickup's root.
    engine::Transform* near = Model(Pickup(camera + engine::Vector3{0.0f, -0.8f, 19.9f}));
    engine::Transform* far = Model(Pickup(camera + engine::Vector3{0.0f, -0.8f, 20.01f}));
    const engine::Quaternion nearStart = near->rotation();
    const engine::Quaternion farStart = far->rotation();
    StepSeconds(0.5f);
    EXPECT_GT(engine::Quaternion::Angle(near->rotation(), nearStart), 30.0f);
    EXPECT_TRUE(engine::Quaternion::Approximately(far->rotation(), farStart));

    k.axes->CollectAxe(near->parent());
    StepSeconds(0.6f);
    const engine::Quaternion landed = near->localRotation();
    StepSeconds(0.5f);
    EXPECT_TRUE(engine::Quaternion::Approximately(near->localRotation(), landed));

    // A pickup removed with its level leaves the spinner without trouble.
    engine::Destroy(far->parent()->gameObject());
    StepSeconds(0.1f);
}

// As the camera passes along a row of pickups, each spins on exactly the frames it is within
// 20 units, wherever it stands beside or behind the camera, including pickups placed later.
TEST_F(AxeCollectorTest, EachPickupSpinsOnTheFramesTheCameraIsNearIt) {
    Carrying& k = BuildCarrying();
    FieldAuthoring::Author(*k.spinner, R"({"_rotationSpeed": [0, 90, 0]})", {});
    Step();
    scene_.camera->SetEnabled(false);
    engine::Transform* camera = scene_.camera->transform();
    const engine::Vector3 start = camera->position();
    std::vector<engine::Transform*> models;
    auto place = [&](float x, float y, float z) {
        models.push_back(Model(Pickup(start + engine::Vector3{x, y - 0.8f, z})));
    };
    // Out to the sides and up, so the distance is not the distance along the track alone.
    for (int i = 0; i < 40; ++i)
        place(static_cast<float>((i * 7) % 31) - 15.0f, static_cast<float>(i % 3) * 4.0f,
              static_cast<float>(i) * 3.0f - 10.0f);
    Step();
    std::vector<engine::Quaternion> before;
    for (int frame = 0; frame < 90; ++frame) {
        if (frame == 30)
            place(0.0f, 0.0f, 60.0f);  // joins while the others spin
        camera->SetPosition(start + engine::Vector3{0.0f, 0.0f, static_cast<float>(frame) * 1.5f});
        before.clear();
        for (engine::Transform* m : models)
            before.push_back(m->rotation());
        Step();
        for (size_t i = 0; i < models.size(); ++i) {
            const bool near = (models[i]->position() - camera->position()).sqrMagnitude() < 400.0f;
            // A frame's spin is 1.5 degrees.
            const bool spun = engine::Quaternion::Angle(models[i]->rotation(), before[i]) > 0.5f;
            // The one placed at frame 30 starts in the frame after it is made.
            if (frame == 30 && i + 1 == models.size())
                continue;
            ASSERT_EQ(spun, near) << "pickup " << i << " at frame " << frame;
        }
    }
}

// Pickups collected and removed with their level in the same frame all stop, in whatever order
// they go; the others keep spinning.
TEST_F(AxeCollectorTest, PickupsTakenOffInOneFrameStopAndTheRestSpin) {
    Carrying& k = BuildCarrying();
    FieldAuthoring::Author(*k.spinner, R"({"_rotationSpeed": [0, 90, 0]})", {});
    Step();
    scene_.camera->SetEnabled(false);
    const engine::Vector3 camera = scene_.camera->transform()->position();
    std::vector<engine::Transform*> models;
    for (int i = 0; i < 6; ++i)
        models.push_back(Model(
            Pickup(camera + engine::Vector3{0.0f, -0.8f, 2.0f + 2.0f * static_cast<float>(i)})));
    Step();
    // Out of track order: the fifth and the second collected, the fourth gone with its level.
    k.axes->CollectAxe(models[4]->parent());
    k.axes->CollectAxe(models[1]->parent());
    engine::Destroy(models[3]->parent()->gameObject());
    models[3] = nullptr;
    StepSeconds(0.6f);  // the collected ones are in the bag by now
    std::vector<engine::Quaternion> before;
    for (engine::Transform* m : models)
        before.push_back(m ? m->localRotation() : engine::Quaternion{});
    StepSeconds(0.5f);
    for (size_t i = 0; i < models.size(); ++i) {
        if (!models[i])
            continue;
        const bool spun = engine::Quaternion::Angle(models[i]->localRotation(), before[i]) > 0.5f;
        EXPECT_EQ(spun, i != 1 && i != 4) << "pickup " << i;
    }
}

TEST_F(AxeCollectorTest, ResetEmptiesTheColumnAndLeavesTheHandAxe) {
    Carrying& k = BuildCarrying();
    Step();
    Carry(3);
    k.axes->CollectAxe(Pickup());
    k.axes->ConsumeAxe(1, {}, true);
    StepSeconds(0.1f);
    ASSERT_TRUE(k.displayAxes[0]->activeSelf());
    k.axes->Reset();
    EXPECT_EQ(k.axes->CollectedCount(), 0);
    EXPECT_EQ(scene_.score->AxeCount(), 1);
    EXPECT_EQ(HudAxes(), 1);
    EXPECT_FALSE(k.displayAxes[0]->activeSelf());
    EXPECT_EQ(k.displayAxes[0]->transform()->parent(), k.axeBag);
    StepSeconds(0.6f);
    EXPECT_EQ(k.axeBag->childCount(), 2) << "only the idle display axes are left";
}

}  // namespace
}  // namespace Quorvel::testing
