/*
 * Checks the character's real rig, meshes, material and animation controller, read from a folder
 * named by an environment variable. SetUp loads the assets, then the rig template, makes one copy
 * and records three animation events by name. The tests set parameters and layer weights, step
 * time and measure the result on the bones, for example where the axe blade is relative to the
 * character. A missing variable or a failed load stops the setup with a fatal failure, so the test
 * body does not run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/anim/Animator.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/math/Mathf.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/fx/Renderer.hpp"
#include "tests/support/EngineFixture.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so a wrong path has to be
// caught by the loader's checks in SetUp.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The character's rig and controller as the game ships them, loaded on their own.
class CharacterContentTest : public testing::EngineFixture {
protected:
    // The ASSERT checks leave the function on failure and therefore need one that returns void,
    // which a constructor cannot offer.
    void SetUp() override {
        RegisterFxTypes();
        RegisterAnimTypes();
        const char* dir = std::getenv("BRIDGEWOOD_CONTENT");
        ASSERT_NE(dir, nullptr) << "BRIDGEWOOD_CONTENT is not set";
        content = dir;
        loader = std::make_unique<ContentLoader>(engine());
        for (const char* file :
             {"data/meshes/Character.json", "data/meshes/Axe.json", "data/materials/Character.json",
              "data/animation/CharacterController.json"})
            ASSERT_TRUE(loader->LoadAssetsFromString(ReadText(content / file), file))
                << loader->ErrorReport();
        rigTemplate = loader->LoadTemplateFromString(
            ReadText(content / "templates/CharacterRig.json"), "templates/CharacterRig.json");
        ASSERT_NE(rigTemplate, nullptr) << loader->ErrorReport();
        controller = engine().FindAsset<AnimatorController>("CharacterController");
        ASSERT_NE(controller, nullptr);
        rig = engine().Instantiate(rigTemplate);
        animator = rig->GetComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        // A test may add a second handler for the same event; this one still records it, so Count
        // stays right.
        for (const char* e : {"OnStep", "HitTree", "FinishChoppingTree"})
            animator->AddEventHandler(e, animator, [this, e] { events.emplace_back(e); });
    }

    // The path starts below the rig's root. Find gives null for a bone that is not there, and
    // callers such as Blade use the result unchecked.
    Transform* Bone(const char* path) const { return rig->transform()->Find(path); }
    // Where the axe's blade is, in the character's own frame (x right, y up, z forward).
    Vector3 Blade() const {
        return rig->transform()->InverseTransformPoint(
            Bone("Hips/Spine/ArmR/HandR/Axe/Trail")->position());
    }
    int Count(const std::string& e) const {
        return static_cast<int>(std::count(events.begin(), events.end(), e));
    }
    // Starts a swing as the game does: chop parameter on, chop layer fully in.
    void StartChop() {
        animator->SetBool("Chop", true);
        animator->SetLayerWeight(animator->GetLayerIndex("Chop"), 1.0f);
    }

    fs::path content;
    std::unique_ptr<ContentLoader> loader;
    GameObject* rigTemplate = nullptr;
    GameObject* rig = nullptr;
    AnimatorController* controller = nullptr;
    Animator* animator = nullptr;
    std::vector<std::string> events;
};

TEST_F(CharacterContentTest, TheControllerHasTheLayersParametersAndEventsTheGameUses) {
    EXPECT_EQ(animator->GetLayerIndex("Chop"), 1);
    EXPECT_EQ(animator->GetLayerIndex("Hit"), 2);
    struct Param {
        const char* name;
        AnimatorParameterType type;
    };
    for (const Param p :
         {Param{"Chop", AnimatorParameterType::Bool}, Param{"GetHit", AnimatorParameterType::Bool},
          Param{"Run", AnimatorParameterType::Trigger},
          Param{"Idle", AnimatorParameterType::Trigger},
          Param{"Death", AnimatorParameterType::Trigger},
          Param{"Win", AnimatorParameterType::Trigger},
          Param{"Upgrade", AnimatorParameterType::Trigger}}) {
        const int i = controller->FindParameter(Animator::StringToHash(p.name));
        // The check has to come before the next line, where a negative index cast to size_t would
        // become a huge one.
        ASSERT_GE(i, 0) << p.name;
        EXPECT_EQ(controller->parameters()[static_cast<size_t>(i)].type, p.type) << p.name;
    }
    // Every animated bone is in the rig.
    for (const std::string& bone : controller->bones())
        EXPECT_NE(rig->transform()->Find(bone), nullptr) << bone;
    // The hand the hit effect swells.
    auto* hand = Bone("Hips/Spine/ArmR/HandR")->gameObject()->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(hand, nullptr);
    ASSERT_GE(hand->sharedMesh()->blendShapeCount(), 1);
    hand->SetBlendShapeWeight(0, 100.0f);
    std::vector<Vector3> pos, nrm;
    hand->BakeMesh(pos, nrm);
    // The box starts at the first vertex with no size. Starting it at the origin would count a
    // point that may lie outside the hand and make it look wider.
    Bounds swollen(pos[0], Vector3::zero());
    for (const Vector3& p : pos)
        swollen.Encapsulate(p);
    EXPECT_GT(swollen.size().x, hand->sharedMesh()->bounds.size().x * 1.3f);
}

TEST_F(CharacterContentTest, RunningStepsTwiceACycleAndRunAgainDoesNotRestartIt) {
    const int run = Animator::StringToHash("Run"), idle = Animator::StringToHash("Idle");
    float last = -1.0f;
    for (int frame = 0; frame < 120; ++frame) {  // 2 s
        animator->ResetTrigger(idle);
        animator->SetTrigger(run);
        Step();
        // While a fade into Run lasts, Run is the next state and not yet the current one. Picking
        // the side this way follows the same run from its first frame, so its time can be compared
        // throughout.
        const AnimatorStateInfo s = animator->IsInTransition(0)
                                        ? animator->GetNextAnimatorStateInfo(0)
                                        : animator->GetCurrentAnimatorStateInfo(0);
        ASSERT_TRUE(s.IsName("Run")) << "frame " << frame;
        EXPECT_GT(s.normalizedTime, last) << "frame " << frame;
        last = s.normalizedTime;
    }
    const float cycles = last;
    // Steps are whole numbers while the cycles are not, so the count may be off by one: 3.2 cycles
    // predict 6.4 steps, and both 6 and 7 pass.
    EXPECT_NEAR(Count("OnStep"), 2.0f * cycles, 1.01f);
    // The legs swing: one forward while the other is back.
    const float l = Bone("Hips/LegL")->localRotation().eulerAngles().x;
    const float r = Bone("Hips/LegR")->localRotation().eulerAngles().x;
    // DeltaAngle takes the short way round: legs at 350 and 10 degrees are 20 apart, not 340.
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(l, r)), 20.0f);

    // Idle, set every frame, likewise stays where it is.
    for (int frame = 0; frame < 60; ++frame) {
        animator->ResetTrigger(run);
        animator->SetTrigger(idle);
        Step();
    }
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
    // A restart on every frame would hold this near 0.
    EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f);
}

TEST_F(CharacterContentTest, AChopSwingsTheAxeFromBehindIntoTheTreeAhead) {
    animator->SetTrigger("Run");
    Step(30);
    Vector3 atImpact, windup = Blade();
    float highestBehind = -10.0f;
    bool impacted = false;
    // The blade is measured inside the handler, at the moment the event is raised, and not after
    // the frame has finished.
    animator->AddEventHandler("HitTree", animator, [&] {
        atImpact = Blade();
        impacted = true;
    });
    // Undoes what StartChop set, from within the event itself, so that the second swing below
    // begins from the same conditions as the first.
    animator->AddEventHandler("FinishChoppingTree", animator, [&] {
        animator->SetLayerWeight(animator->GetLayerIndex("Chop"), 0.0f);
        animator->SetBool("Chop", false);
    });
    StartChop();
    // The limit of 60 frames, one second, turns a missing finish event into a failed count below
    // instead of an endless loop.
    for (int frame = 0; frame < 60 && Count("FinishChoppingTree") == 0; ++frame) {
        Step();
        // Follows the blade back to its rearmost point before the impact. The height is sampled
        // only on frames that reach a new rearmost z, so a high point during the forward swing
        // does not count.
        if (!impacted && Blade().z < windup.z) {
            windup = Blade();
            highestBehind = std::max(highestBehind, Blade().y);
        }
    }
    ASSERT_EQ(Count("HitTree"), 1);
    ASSERT_EQ(Count("FinishChoppingTree"), 1);
    // The earlier iterator belongs to the earlier event. Both names are known to be in the list
    // from the two checks above.
    EXPECT_LT(std::find(events.begin(), events.end(), "HitTree"),
              std::find(events.begin(), events.end(), "FinishChoppingTree"));
    // Wound up: the blade back over the right shoulder, high.
    EXPECT_LT(windup.z, 0.0f);
    EXPECT_GT(windup.x, 0.1f);
    EXPECT_GT(highestBehind, 1.3f);
    // At the impact: well ahead of the chest, at trunk height, near the middle.
    EXPECT_GT(atImpact.z, 0.6f);
    EXPECT_GT(atImpact.y, 0.7f);
    EXPECT_LT(atImpact.y, 1.6f);
    EXPECT_LT(std::fabs(atImpact.x), 0.5f);
    // The next swing plays again from its start.
    events.clear();
    StartChop();
    Step(40);
    EXPECT_EQ(Count("HitTree"), 1);
    EXPECT_EQ(Count("FinishChoppingTree"), 1);
}

TEST_F(CharacterContentTest, TheHitLayerPullsTheHurtHandInByItsWeight) {
    Transform* hand = Bone("Hips/Spine/ArmR/HandR");
    const int hit = animator->GetLayerIndex("Hit");
    animator->SetBool("GetHit", true);
    Step(10);
    // Measured with GetHit already on but before the test sets a weight, so the shifts that follow
    // come from the weight alone.
    const float rest = rig->transform()->InverseTransformPoint(hand->position()).x;
    float previous = rest;
    for (float w : {0.5f, 1.0f}) {
        animator->SetLayerWeight(hit, w);
        Step();
        const float x = rig->transform()->InverseTransformPoint(hand->position()).x;
        // x grows to the character's right, so a smaller x means the right hand has moved inwards.
        // Each weight has to add more than 0.03 to the pull.
        EXPECT_LT(x, previous - 0.03f) << "weight " << w;
        previous = x;
    }
    // The layer's weight stays at 1: the hand must return because the parameter went off, not
    // because the layer was faded out.
    animator->SetBool("GetHit", false);
    Step(20);
    EXPECT_NEAR(rig->transform()->InverseTransformPoint(hand->position()).x, rest, 0.01f);
}

TEST_F(CharacterContentTest, ResetAfterDeathStandsTheCharacterUp) {
    const Vector3 rest = Bone("Hips")->localPosition();
    animator->SetTrigger("Death");
    Step(90);
    EXPECT_LT(Bone("Hips")->localPosition().y, 0.5f) << "lying on the ground";
    animator->Rebind();
    EXPECT_EQ(Bone("Hips")->localPosition(), rest);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
    // One more frame shows that no Death trigger was left pending to knock the character down
    // again.
    Step();
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
}

}  // namespace
}  // namespace engine
