/*
 * Drives the engine frame by frame and checks when lifecycle callbacks run, in which order, and
 * what becomes of references when objects are copied or destroyed. Recorder components write their
 * calls into one shared log, and the tests compare that log, or the part Only() filters out of it,
 * with the expected sequence. Objects are built first, then woken by being active, by
 * instantiation or by AwakeTrees, and Step() then runs the frames in which starts, updates and
 * queued destruction happen. Because the log is shared, tests clear it where earlier calls would
 * blur the result.
 */
#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "Recorder.hpp"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {
// Gives each test a registered Recorder type and an empty log. The log is static and outlives a
// test, so without the clear a test would see entries left by the one before it.
class LifecycleTest : public engine::testing::EngineFixture {
protected:
    LifecycleTest() {
        Recorder::Register();
        Recorder::Log().clear();
    }
    // The label is set only after AddComponent returns. On an active object Awake and OnEnable
    // have run by then and are logged under the default "r"; on templates, inactive objects or
    // under an AwakeSuspension nothing has run yet, so the later calls carry the label.
    Recorder* Add(GameObject* go, const std::string& label) {
        auto* r = go->AddComponent<Recorder>();
        r->label = label;
        return r;
    }
};

// A behaviour that instantiates a template and records what had happened by then.
class Spawner : public MonoBehaviour {
public:
    GameObject* original = nullptr;
    GameObject* spawned = nullptr;
    // The guard on spawned makes this happen in one frame only. The two markers bracket the
    // Instantiate call, so entries between them were logged before it returned.
    void Update() override {
        if (spawned)
            return;
        Recorder::Log().push_back("spawn.begin");
        spawned = Instantiate(original);
        Recorder::Log().push_back("spawn.end");
    }
};
}  // namespace

TEST_F(LifecycleTest, AddComponentOnActiveObjectAwakesAndEnablesAtOnce) {
    GameObject* go = Make("A");
    Recorder::Log().clear();
    Recorder* r = go->AddComponent<Recorder>();
    r->label = "x";  // set after the calls; they logged the default label
    EXPECT_EQ(Recorder::Log(), (Strings{"r.Awake", "r.OnEnable"}));
}

TEST_F(LifecycleTest, InstantiateRunsAwakeThenOnEnableInsideTheCallParentsFirst) {
    GameObject* tmpl = engine().CreateTemplate("Tree");
    GameObject* tchild = engine().CreateGameObject("Leaf", tmpl->transform());
    // Two components on one object show that Awake and OnEnable run as a pair for the first before
    // the second gets its Awake, rather than all Awakes coming first.
    Add(tmpl, "root1");
    Add(tmpl, "root2");
    Add(tchild, "leaf");
    EXPECT_TRUE(Recorder::Log().empty()) << "templates get no lifecycle calls";

    GameObject* host = Make("Host");
    auto* spawner = host->AddComponent<Spawner>();
    spawner->original = tmpl;
    // The spawn happens inside this frame's Update. The expected log ends at spawn.end, so the new
    // components get neither Start nor Update until the next Step.
    Step();
    const Strings expected = {"spawn.begin",    "root1.Awake", "root1.OnEnable", "root2.Awake",
                              "root2.OnEnable", "leaf.Awake",  "leaf.OnEnable",  "spawn.end"};
    EXPECT_EQ(Recorder::Log(), expected);
    Recorder::Log().clear();
    Step();
    // Start comes before the first Update, on the next frame.
    EXPECT_EQ(Only(".Start"), (Strings{"root1.Start", "root2.Start", "leaf.Start"}));
    const Strings& log = Recorder::Log();
    // If no Start were logged, firstStart would be end(), which is not before firstUpdate, so the
    // comparison below would fail in that case too.
    const auto firstStart = std::find(log.begin(), log.end(), "root1.Start");
    const auto firstUpdate = std::find(log.begin(), log.end(), "root1.Update");
    ASSERT_NE(firstUpdate, log.end());
    EXPECT_LT(firstStart, firstUpdate);
}

TEST_F(LifecycleTest, InactiveCopyWakesWhenFirstActivated) {
    GameObject* tmpl = engine().CreateTemplate("Off");
    Add(tmpl, "off");
    tmpl->SetActive(false);
    GameObject* copy = engine().Instantiate(tmpl);
    EXPECT_TRUE(Recorder::Log().empty());
    copy->SetActive(true);
    EXPECT_EQ(Recorder::Log(), (Strings{"off.Awake", "off.OnEnable"}));
    // Switching off and on again repeats OnDisable and OnEnable but not Awake, which an object
    // gets once: one Awake, one OnDisable, two OnEnables.
    copy->SetActive(false);
    copy->SetActive(true);
    EXPECT_EQ(Only(".Awake").size(), 1u);
    EXPECT_EQ(Only(".OnDisable").size(), 1u);
    EXPECT_EQ(Only(".OnEnable").size(), 2u);
}

TEST_F(LifecycleTest, CopiedReferencesPointIntoTheCopy) {
    GameObject* tmpl = engine().CreateTemplate("Pair");
    GameObject* tchild = engine().CreateGameObject("B", tmpl->transform());
    Recorder* a = Add(tmpl, "a");
    Recorder* b = Add(tchild, "b");
    a->partner = b;
    GameObject* outside = Make("Outside");
    Recorder* o = Add(outside, "o");
    // The two references cover both cases: a's points at a component inside the template's tree,
    // b's at one in the scene outside it.
    b->partner = o;

    GameObject* copy = engine().Instantiate(tmpl);
    auto* ca = copy->GetComponent<Recorder>();
    auto* cb = copy->transform()->GetChild(0)->gameObject()->GetComponent<Recorder>();
    EXPECT_EQ(ca->label, "a");
    EXPECT_EQ(ca->partner.get(), cb) << "inside the tree the reference follows the copy";
    EXPECT_EQ(cb->partner.get(), o) << "outside the tree it stays";
}

// A template's pieces are given what references follow only once something refers to them;
// such a reference still ends with its object, as those to scene objects do.
TEST_F(LifecycleTest, AReferenceToATemplatesPieceEndsWithTheTemplate) {
    GameObject* tmpl = engine().CreateTemplate("Pair");
    Recorder* inside = Add(engine().CreateGameObject("B", tmpl->transform()), "b");
    // Two references to the same piece, and a third held in a scene component's field below, must
    // all end together when the template is removed.
    Ref<Recorder> first(inside);
    Ref<Recorder> second(inside);
    GameObject* holder = Make("Holder");
    Add(holder, "h")->partner = inside;
    GameObject* copy = engine().Instantiate(tmpl);
    Ref<Recorder> copied(copy->transform()->GetChild(0)->gameObject()->GetComponent<Recorder>());
    ASSERT_EQ(first.get(), inside);
    ASSERT_EQ(second.get(), inside);
    ASSERT_NE(copied.get(), nullptr);

    // The copy goes first, to show that its end clears only references to the copy's own piece.
    // Those to the template's piece must last until RemoveTemplate.
    engine().DestroyImmediate(copy);
    EXPECT_EQ(copied.get(), nullptr);
    EXPECT_EQ(first.get(), inside) << "the template's piece is not the copy";
    engine().RemoveTemplate(tmpl);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(holder->GetComponent<Recorder>()->partner.get(), nullptr);
}

TEST_F(LifecycleTest, LoadedSceneAwakesEverythingBeforeAnyStart) {
    std::vector<GameObject*> roots;
    {
        // Holds back the wake-up calls until the end of this block, so a whole set of active
        // objects can be built without any callback seeing it half made. The calls come only from
        // AwakeTrees afterwards.
        Engine::AwakeSuspension suspend(engine());
        for (const char* n : {"m1", "m2", "m3"}) {
            GameObject* go = Make(n);
            Add(go, n);
            Add(Make(std::string(n) + "c", go->transform()), std::string(n) + "c");
            roots.push_back(go);
        }
        EXPECT_TRUE(Recorder::Log().empty());
    }
    engine().AwakeTrees(roots);
    // Roots are taken in the order given, and each tree is finished before the next one: m1, then
    // its child m1c, then m2.
    EXPECT_EQ(Only(".Awake"),
              (Strings{"m1.Awake", "m1c.Awake", "m2.Awake", "m2c.Awake", "m3.Awake", "m3c.Awake"}));
    EXPECT_TRUE(Only(".Start").empty());
    Step();
    const Strings& log = Recorder::Log();
    const auto lastAwake = std::find(log.begin(), log.end(), "m3c.Awake");
    const auto firstStart = std::find(log.begin(), log.end(), "m1.Start");
    EXPECT_LT(lastAwake, firstStart);
}

TEST_F(LifecycleTest, DisabledBehavioursAreAwokenButNotStartedOrUpdated) {
    GameObject* go;
    Recorder* r;
    {
        Engine::AwakeSuspension suspend(engine());
        go = Make("G");
        r = Add(go, "d");
        // Disabled before the wake-up, so AwakeTrees gives it Awake but no OnEnable, and three
        // frames add nothing to the log.
        r->SetEnabled(false);
    }
    engine().AwakeTrees({go});
    EXPECT_EQ(Recorder::Log(), (Strings{"d.Awake"}));
    Step(3);
    EXPECT_EQ(Recorder::Log(), (Strings{"d.Awake"}));
    // Enabling brings the OnEnable that was held back, and the next frame brings the Start, still
    // only once.
    r->SetEnabled(true);
    Step();
    EXPECT_EQ(Only(".Start").size(), 1u);
    EXPECT_EQ(Only(".OnEnable").size(), 1u);
    r->SetEnabled(false);
    EXPECT_EQ(Only(".OnDisable").size(), 1u);
    Recorder::Log().clear();
    Step();
    EXPECT_TRUE(Only(".Update").empty());
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject* victim = Make("Victim");
    Recorder* r = Add(victim, "v");
    Ref<Recorder> ref = r;
    Ref<GameObject> goRef = victim;

    // Asks for its target's destruction during Update, then looks for the target at once, to show
    // that it can still be found and referred to within that frame. Clearing target keeps later
    // frames from asking again.
    struct Killer : MonoBehaviour {
        GameObject* target = nullptr;
        bool foundAfterDestroy = false;
        bool refLiveAfterDestroy = false;
        Ref<Recorder> ref;
        void Update() override {
            if (!target)
                return;
            Destroy(target);
            foundAfterDestroy = FindObjectOfType<Recorder>() != nullptr;
            refLiveAfterDestroy = static_cast<bool>(ref);
            target = nullptr;
        }
    };
    auto* killer = Make("Killer")->AddComponent<Killer>();
    killer->target = victim;
    killer->ref = ref;
    Step();  // starts, then the killer destroys in its first Update
    EXPECT_TRUE(killer->foundAfterDestroy);
    EXPECT_TRUE(killer->refLiveAfterDestroy);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
    // The victim still got its LateUpdate that frame, then OnDisable and OnDestroy.
    const Strings tail(Recorder::Log().end() - 3, Recorder::Log().end());
    EXPECT_EQ(tail, (Strings{"v.LateUpdate", "v.OnDisable", "v.OnDestroy"}));
}

TEST_F(LifecycleTest, DelayedDestroyFallsDueAfterItsTime) {
    GameObject* go = Make("Later");
    Ref<GameObject> ref = go;
    engine().Destroy(go, 0.5f);
    // 29 frames of 1/60 s come to about 0.483 s, short of the 0.5 s delay. The thirtieth reaches
    // 0.5 s, and the object is gone when that Step returns.
    Step(29, 1.0f / 60.0f);
    EXPECT_TRUE(ref);
    Step(1, 1.0f / 60.0f);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingAParentDestroysChildrenAndAComponentAlone) {
    GameObject* parent = Make("P");
    GameObject* child = Make("C", parent->transform());
    Ref<GameObject> childRef = child;
    Recorder* onParent = Add(parent, "p");
    Ref<Recorder> compRef = onParent;
    // The component is queued ahead of its own object, so three overlapping requests are pending
    // in one frame: a part, a child and the tree that holds them both.
    engine().Destroy(onParent);
    engine().Destroy(child);  // queued as well as the parent: must not be freed twice
    engine().Destroy(parent);
    Step();
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(engine().objectCount(), 0u);

    GameObject* keep = Make("Keep");
    Recorder* alone = Add(keep, "alone");
    Ref<Recorder> aloneRef = alone;
    // Destroying a component leaves its object alive: Keep can still be found by name but no
    // longer has a Recorder.
    engine().Destroy(alone);
    Step();
    EXPECT_FALSE(aloneRef);
    EXPECT_EQ(keep->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(engine().Find("Keep"), keep);
}

TEST_F(LifecycleTest, LookupsByType) {
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    GameObject* c = Make("C", b->transform());
    Recorder* ra = Add(a, "a");
    Add(c, "c");
    ra->SetEnabled(false);
    EXPECT_EQ(FindObjectOfType<Recorder>(), ra) << "first active, enabled or not";
    // An inactive object hides its components from the plain lookups, unlike a disabled component
    // on an active object. Only c is left then, and passing true brings the count back to 2.
    a->SetActive(false);
    EXPECT_EQ(FindObjectOfType<Recorder>()->label, "c");
    EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(b->GetComponentInChildren<Recorder>()->label, "c");
    // The search upwards begins at the object itself, so c's own Transform is returned and not
    // that of its parent b.
    EXPECT_EQ(c->GetComponentInParent<Transform>(), c->transform());
    // B and C are counted, as new objects carry this tag; A is inactive and left out.
    EXPECT_EQ(engine().FindGameObjectsWithTag("Untagged").size(), 2u);
}

namespace {
// On its own destruction, asks for another object to be destroyed too.
class TakesAlong : public MonoBehaviour {
public:
    // Typed as Object, so it can name a component as well as a whole game object; the test below
    // passes a component.
    Object* along = nullptr;
    void OnDestroy() override { Engine::Current().Destroy(along); }
};
}  // namespace

TEST_F(LifecycleTest, DestroyAskedForSomethingThatIsFreedFirstIsDropped) {
    // The child is asked for while its parent's tree is being destroyed, so the tree frees it
    // before the queue reaches it.
    GameObject* parent = Make("P");
    GameObject* child = Make("C", parent->transform());
    parent->AddComponent<TakesAlong>()->along = Add(child, "c");
    engine().Destroy(parent);
    Step();
    EXPECT_EQ(engine().objectCount(), 0u);

    // Queued at the end of the frame, then freed at once with its object.
    GameObject* other = Make("O");
    engine().Destroy(Add(other, "o"));
    engine().DestroyImmediate(other);
    Step();
    EXPECT_EQ(engine().objectCount(), 0u);
}

namespace {
// Destroys another object at once from one of its own destruction callbacks.
class TakesAlongAtOnce : public MonoBehaviour {
public:
    // Both callbacks take the pointer with std::exchange, which clears it before the destruction
    // starts. Destroying the root from a child brings this component's own callbacks round again
    // while the first call is still running, and they must find null rather than ask for the same
    // object twice.
    GameObject* along = nullptr;
    bool fromDisable = false;
    void OnDisable() override {
        if (fromDisable)
            Engine::Current().DestroyImmediate(std::exchange(along, nullptr));
    }
    void OnDestroy() override { Engine::Current().DestroyImmediate(std::exchange(along, nullptr)); }
};
}  // namespace

TEST_F(LifecycleTest, ACallbackDestroyingPartOfItsTreeAtOnceLeavesTheRestWhole) {
    struct Case {
        const char* what;
        bool fromDisable;
        bool alongIsRoot;  // else the child, reached after the parent
    };
    const Case cases[] = {
        {"child from the parent's OnDisable", true, false},
        {"child from the parent's OnDestroy", false, false},
        {"the root from a child's OnDisable", true, true},
        {"the root from a child's OnDestroy", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder::Log().clear();
        GameObject* parent = Make("P");
        GameObject* child = Make("C", parent->transform());
        Add(parent, "p");
        Add(child, "c");
        // The taker sits on the parent when it is to destroy the child, and on the child when it
        // is to destroy the root, so the destruction asked for is always of another object in the
        // same tree.
        auto* taker = (c.alongIsRoot ? child : parent)->AddComponent<TakesAlongAtOnce>();
        taker->fromDisable = c.fromDisable;
        taker->along = c.alongIsRoot ? parent : child;
        engine().Destroy(parent);
        Step();
        EXPECT_EQ(engine().objectCount(), 0u);
        // Exactly one OnDestroy each: zero would mean an object was freed without its callback,
        // two that the nested destruction and the outer one both handled it.
        const Strings& log = Recorder::Log();
        for (const char* call : {"p.OnDestroy", "c.OnDestroy"})
            EXPECT_EQ(std::count(log.begin(), log.end(), call), 1) << call;
    }
}

TEST_F(LifecycleTest, PendingStartsRunInCreationOrderWhateverTheWakeOrder) {
    // A and C are made inactive and woken later, C first; a disabled D is enabled first of all.
    GameObject* a = Make("A");
    a->SetActive(false);
    Add(a, "A");
    Add(Make("B"), "B");
    GameObject* c = Make("C");
    c->SetActive(false);
    Add(c, "C");
    Recorder* d = Add(Make("D"), "D");
    d->SetEnabled(false);
    Add(Make("E"), "E");
    // D is enabled again only after E was added, and then C and A wake, so the components become
    // ready in the order B, E, D, C, A. The Starts must still follow creation, A to E.
    d->SetEnabled(true);
    c->SetActive(true);
    a->SetActive(true);
    Step();
    EXPECT_EQ(Only(".Start"), (Strings{"A.Start", "B.Start", "C.Start", "D.Start", "E.Start"}));

    // Later on too: one made inactive before a newer one, both waiting for the same frame.
    GameObject* f = Make("F");
    f->SetActive(false);
    Add(f, "F");
    Add(Make("G"), "G");
    f->SetActive(true);
    Recorder::Log().clear();
    // The first five have had their Start by now, so only the new pair may appear, with F first
    // although G was ready before it.
    Step();
    EXPECT_EQ(Only(".Start"), (Strings{"F.Start", "G.Start"}));
}

TEST_F(LifecycleTest, TheFirstComponentInChildrenIsTheFirstOfTheListInChildren) {
    // A tree with the component at several depths, under an inactive branch too.
    GameObject* root = Make("root");
    GameObject* left = Make("left", root->transform());
    GameObject* deep = Make("deep", left->transform());
    GameObject* off = Make("off", root->transform());
    GameObject* offChild = Make("offChild", off->transform());
    GameObject* right = Make("right", root->transform());
    Add(deep, "deep");
    Add(offChild, "offChild");
    Add(right, "right");
    off->SetActive(false);
    // Compares the single lookup with the list lookup from every object of the tree, with and
    // without inactive objects, twelve combinations in all. The two must agree on the first match
    // and on finding none.
    for (GameObject* o : {root, left, deep, off, offChild, right})
        for (bool includeInactive : {false, true}) {
            SCOPED_TRACE(o->name() + (includeInactive ? " with inactive" : ""));
            const std::vector<Recorder*> all =
                o->GetComponentsInChildren<Recorder>(includeInactive);
            EXPECT_EQ(o->GetComponentInChildren<Recorder>(includeInactive),
                      all.empty() ? nullptr : all.front());
        }
    // The walk is depth first: deep is two levels down but under the first child, so it comes
    // before right, which is only one level down.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>()->label, "deep");
    // Starting from an inactive object makes no exception for it: nothing is found unless inactive
    // objects are asked for.
    EXPECT_EQ(off->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(off->GetComponentInChildren<Recorder>(true)->label, "offChild");
}
