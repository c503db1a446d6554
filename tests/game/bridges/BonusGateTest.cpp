/*
 * Checks how a bonus stretch sets up its multiplier gates and how those gates slide, turn back and
 * stop. Build makes the stretch with inactive gates; each test then steps one frame and calls Init
 * on the chunk, directly or through DropAll, which brings the gates in one by one. Time advances
 * only through Step, so waits are written as seconds divided by Dt. Gate contacts come from
 * kinematic bodies moved onto the gates, and vibration is read back from a recording backend
 * shared through static state, which the fixture sets up and clears.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineFixture.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/platform/Haptics.hpp"
#include "game/GameTypes.hpp"
#include "game/carrying/BonusLevelChunkController.hpp"
#include "game/carrying/MultiplierController.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace {

using engine::Vector3;
using Quorvel::BonusLevelChunkController;
using Quorvel::MultiplierController;

constexpr float Dt = 1.0f / 60.0f;

// A bonus stretch with its gates and nothing else; the character is a bare body with a collider
// tagged "Player" that the test moves into the gates.
class BonusGateTest : public engine::testing::EngineFixture {
protected:
    // The haptics backend and the vibration frame flag are static and outlive a test, so they are
    // set here, before any object exists, and put back in the destructor.
    BonusGateTest() {
        Quorvel::RegisterGameTypes();
        haptics_ = std::make_shared<engine::RecordingHaptics>();
        engine::Haptics::SetBackend(haptics_);
        Quorvel::VibrationManager::ClearFrameFlag();
    }
    ~BonusGateTest() override {
        // The engine goes first, so its objects are torn down while the recording backend is still
        // in place.
        engine_.reset();
        engine::Haptics::SetBackend(nullptr);
        Quorvel::VibrationManager::ClearFrameFlag();
    }

    // Each gate is a trigger box with a view and a label as children. The view's scale is a
    // parameter because the bounce test needs a depth that differs from the width.
    void Build(int gateCount, Vector3 viewScale = Vector3::one()) {
        Make("Haptics")->AddComponent<Quorvel::VibrationManager>();
        engine::GameObject* stretch = Make("BonusStretch");
        chunk = stretch->AddComponent<BonusLevelChunkController>();
        engine::GameObject* row = Make("Gates", stretch->transform());
        row->transform()->SetLocalPosition({0.0f, 1.8f, 0.0f});
        for (int i = 0; i < gateCount; ++i) {
            engine::GameObject* gate = Make("Gate" + std::to_string(i + 1), row->transform());
            // Kept inactive while its parts are wired up; the chunk's set-up activates it, which
            // the tests use as the sign that a gate has started to drop.
            gate->SetActive(false);
            // Gates stand 5 units apart, at z = 5, 10, 15 and so on. They start at y = 4 in a row
            // raised by 1.8, and the resting height of -1.8 cancels that, so a gate falls 5.8
            // units to the stretch's own level.
            gate->transform()->SetLocalPosition({0.0f, 4.0f, 5.0f + 5.0f * static_cast<float>(i)});
            auto* box = gate->AddComponent<engine::BoxCollider>();
            box->SetIsTrigger(true);
            box->SetSize({2.2f, 6.0f, 1.0f});
            auto* c = gate->AddComponent<MultiplierController>();
            engine::GameObject* view = Make("View", gate->transform());
            view->transform()->SetLocalScale(viewScale);
            engine::GameObject* label = Make("Label", gate->transform());
            label->SetActive(false);
            c->_view = view->transform();
            c->_amountText = label->AddComponent<engine::TextMesh>();
            c->_collider = box;
            gates.push_back(c);
            // The same order as in gates, so an index means the same gate in both lists, and the
            // chunk numbers the gates by it.
            chunk->_multipliers.push_back(c);
        }
    }

    // A kinematic body whose child collider carries `tag`, parked away from every gate.
    engine::Rigidbody* MakeVisitor(const std::string& tag) {
        engine::GameObject* o = Make("Visitor");
        auto* body = o->AddComponent<engine::Rigidbody>();
        body->SetIsKinematic(true);
        body->SetPosition({0.0f, 0.0f, -20.0f});
        engine::GameObject* c = Make("Collider", o->transform());
        // The tag goes on the child that holds the collider, not on the body's object.
        c->SetTag(tag);
        c->AddComponent<engine::CapsuleCollider>()->SetRadius(0.35f);
        return body;
    }

    // Sets the gates up and waits until every one of them slides.
    void DropAll() {
        chunk->Init();
        // Gates start 0.3 s apart and a drop takes under half a second. With three gates the last
        // starts at 0.6 s and the wait is 1.4 s, about 84 frames.
        Step(static_cast<int>((0.3f * static_cast<float>(gates.size()) + 0.5f) / Dt));
    }
    float X(MultiplierController* g) const { return g->transform()->localPosition().x; }

    BonusLevelChunkController* chunk = nullptr;
    std::vector<MultiplierController*> gates;
    std::shared_ptr<engine::RecordingHaptics> haptics_;
};

TEST_F(BonusGateTest, GatesDropInOneAfterAnotherLabelledInListOrder) {
    Build(5);
    Step();  // the chunk's first frame
    // -1 marks a gate not yet seen active; one that stays so fails the timing check below.
    std::vector<float> dropStart(5, -1.0f);
    chunk->Init();
    float t = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        // Looks before each step, so the first gate, activated within Init, is recorded at 0 and
        // the others within a frame of 0.3 s times their index.
        for (size_t i = 0; i < gates.size(); ++i)
            if (dropStart[i] < 0.0f && gates[i]->gameObject()->activeSelf())
                dropStart[i] = t;
        Step(1, Dt);
        t += Dt;
    }
    for (size_t i = 0; i < gates.size(); ++i) {
        SCOPED_TRACE("gate " + std::to_string(i + 1));
        EXPECT_EQ(gates[i]->_amountText->text(), "\u00d7" + std::to_string(i + 1));
        EXPECT_NEAR(dropStart[i], 0.3f * static_cast<float>(i), Dt + 1e-4f);
        // Dropped to its resting height, label shown, sliding at a drawn speed.
        EXPECT_NEAR(gates[i]->transform()->localPosition().y, -1.8f, 1e-4f);
        EXPECT_TRUE(gates[i]->_amountText->gameObject()->activeSelf());
        EXPECT_TRUE(gates[i]->ShouldMove());
        EXPECT_GE(std::fabs(gates[i]->Speed()), 2.0f);
        EXPECT_LE(std::fabs(gates[i]->Speed()), 3.0f);
    }
    // Four gaps of 0.3 s. Allowing one frame in total keeps rounding to whole frames from adding
    // up gate by gate.
    EXPECT_NEAR(dropStart[4] - dropStart[0], 1.2f, Dt + 1e-4f);
    EXPECT_FALSE(chunk->IsSettingUp());
}

TEST_F(BonusGateTest, TheLabelWaitsForTheDropToEnd) {
    Build(1);
    Step();
    chunk->Init();
    // Stops short of the drop's end; the further 0.1 s and one frame carry it past.
    Step(static_cast<int>(0.35f / Dt));
    EXPECT_FALSE(gates[0]->_amountText->gameObject()->activeSelf());
    EXPECT_FALSE(gates[0]->ShouldMove());
    Step(static_cast<int>(0.1f / Dt) + 1);
    EXPECT_TRUE(gates[0]->_amountText->gameObject()->activeSelf());
}

TEST_F(BonusGateTest, AGateTurnsBackAtTwoWithinOneFramesTravelAndKeepsItsSpeed) {
    Build(3);
    Step();
    DropAll();
    for (MultiplierController* g : gates) {
        const float speed = std::fabs(g->Speed());
        // A gate turns only after it has passed the limit, so it may overshoot by one frame's
        // travel: at 3 units per second, 3 / 60 = 0.05.
        const float slack = speed * Dt + 1e-4f;
        float lo = 0.0f, hi = 0.0f;
        for (int frame = 0; frame < 600; ++frame) {
            Step(1, Dt);
            const float x = X(g);
            ASSERT_LE(std::fabs(x), MultiplierController::SlideLimit + slack) << "frame " << frame;
            // Turning back flips the sign of the speed and must leave its size alone.
            ASSERT_FLOAT_EQ(std::fabs(g->Speed()), speed);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        // Ten seconds at 2 to 3 units per second: both ends were reached.
        EXPECT_GT(hi, MultiplierController::SlideLimit);
        EXPECT_LT(lo, -MultiplierController::SlideLimit);
    }
}

TEST_F(BonusGateTest, TheCharacterStopsOnlyTheGateItEntersWhichBouncesSparklesAndBuzzes) {
    Build(3, {1.0f, 1.0f, 2.0f});
    Step();
    DropAll();
    engine::Rigidbody* character = MakeVisitor("Player");
    engine::Rigidbody* stranger = MakeVisitor("Untagged");
    // Forgets anything requested during set-up, so the count below covers only the entry.
    haptics_->Clear();

    MultiplierController* entered = gates[1];
    MultiplierController* passedByAStranger = gates[2];
    // Both visitors jump onto a sliding gate in the same frame, and only their tags tell them
    // apart.
    character->SetPosition(entered->transform()->position());
    stranger->SetPosition(passedByAStranger->transform()->position());
    Step(2, Dt * 1.2f);  // one physics step for the entry, and the bounce starts
    EXPECT_FALSE(entered->ShouldMove());
    EXPECT_TRUE(gates[0]->ShouldMove());
    EXPECT_TRUE(passedByAStranger->ShouldMove());
    const auto& felt = haptics_->Requested();
    EXPECT_EQ(std::count(felt.begin(), felt.end(), engine::HapticPreset::MediumImpact), 1);

    // The swell takes its depth from the width: (1, 1, 2) swells to (1.2, 1, 1.2) and back.
    float peakX = 0.0f;
    Vector3 atPeak;
    for (int frame = 0; frame < 20; ++frame) {
        Step(1, Dt);
        const Vector3 s = entered->_view->localScale();
        // The widest frame stands for the top of the swell; frames need not land exactly on it,
        // hence the tolerances. Depth goes from 2 to 1.2 while width goes from 1 to 1.2, four
        // times the travel, so z gets the looser one.
        if (s.x > peakX) {
            peakX = s.x;
            atPeak = s;
        }
    }
    EXPECT_NEAR(atPeak.x, 1.2f, 0.02f);
    EXPECT_NEAR(atPeak.y, 1.0f, 1e-4f);
    EXPECT_NEAR(atPeak.z, 1.2f, 0.05f);
    const Vector3 after = entered->_view->localScale();
    EXPECT_NEAR(after.x, 1.0f, 1e-4f);
    EXPECT_NEAR(after.y, 1.0f, 1e-4f);
    EXPECT_NEAR(after.z, 2.0f, 1e-4f);

    // An entered gate stays where the character stopped it.
    const float x = X(entered);
    Step(30, Dt);
    EXPECT_FLOAT_EQ(X(entered), x);
}

TEST_F(BonusGateTest, StoppingTheStageStopsEveryGateWhereItIs) {
    Build(4);
    Step();
    DropAll();
    chunk->StopMovement();
    std::vector<float> xs;
    for (MultiplierController* g : gates)
        xs.push_back(X(g));
    Step(60, Dt);
    for (size_t i = 0; i < gates.size(); ++i) {
        // Stopping the stage disables the gate controllers themselves, and a second of frames must
        // not move them.
        EXPECT_FALSE(gates[i]->enabled());
        EXPECT_FLOAT_EQ(X(gates[i]), xs[i]);
    }
}

TEST_F(BonusGateTest, InitWhileTheSetUpRunsStartsTheNumberingOverWithOneRoutine) {
    Build(4);
    Step();
    chunk->Init();
    // Gates come at 0, 0.3 and 0.6 s, so at 0.45 s the second is in and the third is not.
    Step(static_cast<int>(0.45f / Dt));  // gates 1 and 2 are set up
    ASSERT_TRUE(gates[1]->gameObject()->activeSelf());
    ASSERT_FALSE(gates[2]->gameObject()->activeSelf());

    chunk->Init();
    EXPECT_EQ(gates[0]->_amountText->text(), "\u00d71");
    // Under the first routine gate 3 would come 0.15 s from now; after the restart it comes
    // 0.6 s from now, and nothing is set up twice over.
    Step(static_cast<int>(0.3f / Dt));
    EXPECT_FALSE(gates[2]->gameObject()->activeSelf());
    EXPECT_EQ(gates[1]->_amountText->text(), "\u00d72");
    // About 0.65 s after the restart, past gate 3's 0.6 s but short of gate 4's 0.9 s.
    Step(static_cast<int>(0.35f / Dt));
    EXPECT_TRUE(gates[2]->gameObject()->activeSelf());
    EXPECT_FALSE(gates[3]->gameObject()->activeSelf());
    Step(static_cast<int>(1.0f / Dt));
    for (size_t i = 0; i < gates.size(); ++i)
        EXPECT_EQ(gates[i]->_amountText->text(), "\u00d7" + std::to_string(i + 1));
    EXPECT_FALSE(chunk->IsSettingUp());
}

}  // namespace
