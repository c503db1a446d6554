// The frame walks only what takes part in a step: behaviours whose class writes FixedUpdate,
// Update or LateUpdate, pending Starts that can run, and the slots of what is destroyed. These
// tests pin that nothing is lost on the way: every behaviour that writes a step still gets it,
// in creation order, whatever was disabled, activated or destroyed around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.hpp"
#include "Recorder.hpp"
#include "engine/core/MonoBehaviour.hpp"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {

Strings g_steps;

// Writes no step of its own.
struct Idle : MonoBehaviour {
    void Start() override { g_steps.push_back(name() + ".Start"); }
};
struct UpdateOnly : MonoBehaviour {
    void Update() override { g_steps.push_back(name() + ".Update"); }
};
struct LateOnly : MonoBehaviour {
    void LateUpdate() override { g_steps.push_back(name() + ".LateUpdate"); }
};
// Gets its FixedUpdate from a base class between it and the engine.
struct FixedBase : MonoBehaviour {
    void FixedUpdate() override { g_steps.push_back(name() + ".FixedUpdate"); }
};
struct FixedDerived : FixedBase {};
// Keeps its Update out of view: the engine cannot tell, so it must still call it.
class HiddenUpdate : public MonoBehaviour {
private:
    void Update() override { g_steps.push_back(name() + ".Update"); }
};

static_assert(ComponentSteps::Of<Idle>() == 0);
static_assert(ComponentSteps::Of<UpdateOnly>() == Component::kUpdate);
static_assert(ComponentSteps::Of<LateOnly>() == Component::kLateUpdate);
static_assert(ComponentSteps::Of<FixedDerived>() == Component::kFixedUpdate);
static_assert(ComponentSteps::Of<HiddenUpdate>() & Component::kUpdate);

// Every step, so the order of a mixed list shows.
struct AllSteps : MonoBehaviour {
    void FixedUpdate() override { g_steps.push_back(name() + ".FixedUpdate"); }
    void Update() override { g_steps.push_back(name() + ".Update"); }
    void LateUpdate() override { g_steps.push_back(name() + ".LateUpdate"); }
};

class FrameWalkTest : public engine::testing::EngineFixture {
protected:
    FrameWalkTest() {
        g_steps.clear();
        Recorder::Register();
        Recorder::Log().clear();
    }
    template <class T>
    T* AddOn(const std::string& objectName) {
        return Make(objectName)->AddComponent<T>();
    }
    // One frame of a fixed step exactly.
    void OneFixedFrame() {
        g_steps.clear();
        Step(1, engine().time().fixedDeltaTime);
    }
};

}  // namespace

TEST_F(FrameWalkTest, EachStepReachesTheBehavioursThatWriteItInCreationOrder) {
    AddOn<AllSteps>("a");
    AddOn<Idle>("idle");
    AddOn<UpdateOnly>("u");
    AddOn<FixedDerived>("f");
    AddOn<LateOnly>("l");
    AddOn<HiddenUpdate>("h");
    AddOn<AllSteps>("z");
    Step();  // starts
    OneFixedFrame();
    EXPECT_EQ(g_steps,
              (Strings{"a.FixedUpdate", "f.FixedUpdate", "z.FixedUpdate", "a.Update", "u.Update",
                       "h.Update", "z.Update", "a.LateUpdate", "l.LateUpdate", "z.LateUpdate"}));
}

TEST_F(FrameWalkTest, AComponentAttachedAsAPlainComponentGetsEveryStepItWrites) {
    // Made outside AddComponent<T>, so its class is not known where it is attached.
    Make("plain")->AddComponent(std::unique_ptr<Component>(new UpdateOnly()));
    Make("fixed")->AddComponent(std::unique_ptr<Component>(new FixedDerived()));
    Step();
    OneFixedFrame();
    EXPECT_EQ(g_steps, (Strings{"fixed.FixedUpdate", "plain.Update"}));
}

TEST_F(FrameWalkTest, ACopyMadeByInstantiateStepsLikeItsOriginal) {
    Registry::Instance().Register<UpdateOnly>("FrameWalkUpdateOnly");
    Registry::Instance().Register<LateOnly>("FrameWalkLateOnly");
    GameObject* tmpl = engine().CreateTemplate("t");
    tmpl->AddComponent<UpdateOnly>();
    tmpl->AddComponent<LateOnly>();
    engine().Instantiate(tmpl);
    Step();
    OneFixedFrame();
    EXPECT_EQ(g_steps, (Strings{"t.Update", "t.LateUpdate"}));
}

TEST_F(FrameWalkTest, BehavioursThatWaitLongForTheirStartStartInCreationOrderOnceTheyCan) {
    // Disabled ones and one on an inactive object wait out many frames, then come back in an
    // order unlike their creation.
    Recorder* first = Make("first")->AddComponent<Recorder>();
    first->label = "first";
    first->SetEnabled(false);
    GameObject* sleeper = Make("sleeper");
    Recorder* second = sleeper->AddComponent<Recorder>();
    second->label = "second";
    sleeper->SetActive(false);
    Step();
    Recorder* third = Make("third")->AddComponent<Recorder>();
    third->label = "third";
    third->SetEnabled(false);
    Step(10);
    EXPECT_TRUE(Only(".Start").empty());
    third->SetEnabled(true);
    sleeper->SetActive(true);
    first->SetEnabled(true);
    Step();
    EXPECT_EQ(Only(".Start"), (Strings{"first.Start", "second.Start", "third.Start"}));

    // Enabled and disabled again before the pass: it waits on, and starts once enabled.
    Recorder* fourth = Make("fourth")->AddComponent<Recorder>();
    fourth->label = "fourth";
    fourth->SetEnabled(false);
    Step(2);
    fourth->SetEnabled(true);
    fourth->SetEnabled(false);
    Recorder::Log().clear();
    Step(3);
    EXPECT_TRUE(Only(".Start").empty());
    fourth->SetEnabled(true);
    Step();
    EXPECT_EQ(Only(".Start"), (Strings{"fourth.Start"}));
}

TEST_F(FrameWalkTest, ABehaviourOnAnObjectDeactivatedBeforeItsStartStartsWhenActivatedAgain) {
    struct Case {
        const char* what;
        bool suspended;  // activated while a loader holds awakening back
        bool viaParent;  // its parent is the one deactivated
    };
    const Case cases[] = {
        {"itself", false, false},
        {"its parent", false, true},
        {"itself, while awakening is held back", true, false},
        {"its parent, while awakening is held back", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder::Log().clear();
        GameObject* parent = Make("parent");
        GameObject* child = Make("child", parent->transform());
        Recorder* r = child->AddComponent<Recorder>();
        r->label = "r";
        GameObject* switched = c.viaParent ? parent : child;
        switched->SetActive(false);  // before the first frame: it has not started
        Step(5);
        EXPECT_TRUE(Only(".Start").empty());
        if (c.suspended) {
            Engine::AwakeSuspension hold(engine());
            switched->SetActive(true);
        } else {
            switched->SetActive(true);
        }
        Step();
        EXPECT_EQ(Only(".Start"), (Strings{"r.Start"}));
        EXPECT_EQ(Only(".Update").size(), 1u);
        engine().DestroyImmediate(parent);
    }
}

TEST_F(FrameWalkTest, DestroyingManyObjectsLeavesEveryOtherStillSteppingInOrder) {
    // Enough objects and destroys that freed slots are both kept for a while and dropped.
    std::vector<GameObject*> objects;
    for (int i = 0; i < 200; ++i) {
        GameObject* o = Make("o" + std::to_string(i));
        if (i % 2 == 0)
            Make("child" + std::to_string(i), o->transform())->AddComponent<UpdateOnly>();
        o->AddComponent<AllSteps>();
        objects.push_back(o);
    }
    Step();
    std::vector<bool> alive(objects.size(), true);
    // A few at a time over many frames, some by their child's component alone.
    for (int frame = 0; frame < 40; ++frame) {
        for (int k = 0; k < 3; ++k) {
            const size_t i = static_cast<size_t>((frame * 37 + k * 71) % 200);
            if (alive[i]) {
                engine().Destroy(objects[i]);
                alive[i] = false;
            }
        }
        Step();
    }
    // Then a whole lot in one frame.
    for (size_t i = 0; i < objects.size(); i += 3)
        if (alive[i]) {
            engine().Destroy(objects[i]);
            alive[i] = false;
        }
    Step();

    Strings expected;
    Strings expectedUpdates;
    size_t left = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!alive[i])
            continue;
        left += i % 2 == 0 ? 2 : 1;
        const std::string n = "o" + std::to_string(i);
        expected.push_back(n + ".FixedUpdate");
    }
    for (size_t i = 0; i < objects.size(); ++i)
        if (alive[i]) {
            if (i % 2 == 0)
                expectedUpdates.push_back("child" + std::to_string(i) + ".Update");
            expectedUpdates.push_back("o" + std::to_string(i) + ".Update");
        }
    // The children were made before their parents' behaviours, so they come first.
    expected.insert(expected.end(), expectedUpdates.begin(), expectedUpdates.end());
    for (size_t i = 0; i < objects.size(); ++i)
        if (alive[i])
            expected.push_back("o" + std::to_string(i) + ".LateUpdate");
    OneFixedFrame();
    EXPECT_EQ(g_steps, expected);
    EXPECT_EQ(engine().objectCount(), left);
    EXPECT_EQ(engine().FindObjectsOfType<AllSteps>().size(),
              std::count(alive.begin(), alive.end(), true));
}

TEST_F(FrameWalkTest, AComponentDestroyedAloneLeavesItsObjectsOtherBehavioursStepping) {
    GameObject* o = Make("o");
    auto* gone = o->AddComponent<AllSteps>();
    o->AddComponent<UpdateOnly>();
    auto* parked = o->AddComponent<Recorder>();  // waits for its Start off the list
    parked->label = "parked";
    parked->SetEnabled(false);
    Step();
    auto* queued = o->AddComponent<Recorder>();  // waits for its Start on the list
    queued->label = "queued";
    engine().DestroyImmediate(queued);
    engine().Destroy(gone);
    engine().Destroy(parked);
    Step();
    OneFixedFrame();
    EXPECT_EQ(g_steps, (Strings{"o.Update"}));
    EXPECT_TRUE(Only(".Start").empty());
    EXPECT_EQ(o->components().size(), 2u);  // its transform and the one left
}
