/*
 * Turns small JSON texts into engine objects through a ContentLoader and compares the resulting
 * trees, component fields, references, assets and settings with what the text says. The fixture
 * registers the component and asset types first, because the JSON names them by string. A text
 * then goes through a load helper or a direct loader call, and the test reads the result back from
 * the returned objects or by name from the engine. Tests that load from strings load a template or
 * asset before the text that refers to it, while the folder test leaves that ordering to the
 * loader.
 */
#include <gtest/gtest.h>

#include "ContentTestSupport.hpp"
#include "tests/support/EngineFixture.hpp"

using namespace engine;
using namespace contenttest;

namespace {

class ContentLoaderTest : public engine::testing::EngineFixture {
protected:
    // The Recorder log is a static that outlives a single test, so without the clear the entries
    // of an earlier test in the same process would shift the indexes checked here.
    ContentLoaderTest() {
        RegisterTestTypes();
        Recorder::Log().clear();
    }

    // The check is not fatal: on failure it prints the loader's errors and still returns null, so
    // a test that goes on to use the pointer needs its own ASSERT.
    GameObject* LoadTemplate(const std::string& json, const std::string& file = "test.json") {
        GameObject* root = loader.LoadTemplateFromString(json, file);
        EXPECT_NE(root, nullptr) << Report(loader.errors());
        return root;
    }
    // Success is judged by an empty error list, not by the roots, so a test that indexes the roots
    // asserts their count first.
    std::vector<GameObject*> LoadScene(const std::string& json) {
        auto roots = loader.LoadSceneFromString(json);
        EXPECT_TRUE(loader.errors().empty()) << Report(loader.errors());
        return roots;
    }

    // The base fixture is built before this member, so engine() is ready here. The constructor
    // body runs after it, so the types are registered once the loader exists but before it reads
    // any text.
    ContentLoader loader{engine()};
};

TEST_F(ContentLoaderTest, ReadsObjectsTransformsAndEveryFieldKind) {
    // The tag and the layer name are put in the settings before the load, since the template below
    // refers to both by name.
    engine().settings().tags.push_back("Wood");
    engine().settings().layers[9] = "Wood";
    // Mass, lives, floats, gait and both stride values differ from the defaults in Body, so a
    // field that was skipped would show up as a wrong value.
    GameObject* t = LoadTemplate(R"({
        "name": "Log", "tag": "Wood", "layer": "Wood",
        "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
        "components": [{"type": "Body", "mass": 12.5, "lives": 2, "floats": true,
            "label": "oak", "offset": [0, 1, 0], "tilt": [0, 0, 45], "tint": "#FF000080",
            "gait": "Run", "stride": {"length": 0.5, "steps": 4}, "weights": [1, 2.5],
            "enabled": false}],
        "children": [{"name": "Bark", "active": false}]
    })");
    ASSERT_NE(t, nullptr);
    // The template is found by the name in its JSON, "Log", and not by the file name "test.json"
    // that the helper passes.
    EXPECT_EQ(engine().FindTemplate("Log"), t);
    EXPECT_EQ(t->tag(), "Wood");
    // The JSON gives the layer as a name and the object holds its index: "Wood" sits in slot 9.
    EXPECT_EQ(t->layer(), 9);
    EXPECT_EQ(t->transform()->localPosition(), (Vector3{1, 2, 3}));
    // The angles are authored in degrees and are compared with a tolerance, because converting a
    // rotation to and from Euler angles rounds.
    EXPECT_NEAR(t->transform()->localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(t->transform()->localScale(), (Vector3{2, 2, 2}));
    auto* b = t->GetComponent<Body>();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->mass, 12.5f);
    EXPECT_EQ(b->lives, 2);
    EXPECT_TRUE(b->floats);
    EXPECT_EQ(b->label, "oak");
    EXPECT_EQ(b->offset, (Vector3{0, 1, 0}));
    EXPECT_NEAR(b->tilt.eulerAngles().z, 45.0f, 1e-3f);
    // The last two hex digits are the alpha: 0x80 is 128, and 128 / 255 is about 0.502, inside the
    // tolerance of 0.01.
    EXPECT_NEAR(b->tint.a, 0.5f, 0.01f);
    EXPECT_EQ(b->gait, Gait::Run);
    EXPECT_FLOAT_EQ(b->stride.length, 0.5f);
    EXPECT_EQ(b->stride.steps, 4);
    EXPECT_EQ(b->weights, (std::vector<float>{1.0f, 2.5f}));
    // The "enabled" key is taken from the component entry although Body::Reflect lists no such
    // field.
    EXPECT_FALSE(b->enabled());
    ASSERT_EQ(t->transform()->childCount(), 1);
    EXPECT_FALSE(t->transform()->GetChild(0)->gameObject()->activeSelf());
    // A template is outside the scene and never woken.
    EXPECT_EQ(engine().objectCount(), 0u);
}

TEST_F(ContentLoaderTest, ReferencesResolveByPathComponentTemplateAndAsset) {
    // Planks names Nails, which comes later in the same list, so a reference can't be settled at
    // the moment its own entry is read.
    ASSERT_TRUE(loader.LoadAssetsFromString(R"({"assets": [
        {"type": "Cargo", "name": "Planks", "weight": 2, "next": "asset:Nails"},
        {"type": "Cargo", "name": "Nails", "next": null}]})"))
        << loader.ErrorReport();
    GameObject* spark = LoadTemplate(R"({"name": "Spark"})", "templates/Spark.json");
    ASSERT_NE(spark, nullptr);
    // Covers the spellings of a reference: a child path from the root, a path with a component
    // type after a colon, "" and "." for the root itself, null for none, and the prefixes "asset:"
    // and "template:".
    GameObject* t = LoadTemplate(R"({"name": "Cart",
        "components": [{"type": "Body", "target": "Wheel/Hub", "anchor": "Wheel",
            "marker": "Wheel/Hub:Marker", "partner": "", "items": ["Wheel", ".", null],
            "cargo": "asset:Planks", "prefab": "template:Spark"}],
        "children": [{"name": "Wheel", "children": [
            {"name": "Hub", "components": [{"type": "Marker", "id": 7}]}]}]})");
    ASSERT_NE(t, nullptr);
    auto* b = t->GetComponent<Body>();
    GameObject* wheel = t->transform()->Find("Wheel")->gameObject();
    GameObject* hub = t->transform()->Find("Wheel/Hub")->gameObject();
    EXPECT_EQ(b->target.get(), hub);
    // The field's type decides what a plain path yields: "Wheel" gives the Transform here because
    // anchor is a Ref<Transform>, while the same text in items gives the object.
    EXPECT_EQ(b->anchor.get(), wheel->transform());
    EXPECT_EQ(b->marker.get(), hub->GetComponent<Marker>());
    // Without a component type, the object's first component of the wanted type.
    EXPECT_EQ(b->partner.get(), b);
    ASSERT_EQ(b->items.size(), 3u);
    EXPECT_EQ(b->items[0].get(), wheel);
    EXPECT_EQ(b->items[1].get(), t);
    // A null item keeps its place in the list as an empty reference, which is why the size above
    // is 3 and not 2.
    EXPECT_FALSE(b->items[2]);
    // The reference holds the template itself, not a copy of it.
    EXPECT_EQ(b->prefab.get(), spark);
    auto* planks = engine().FindAsset<Cargo>("Planks");
    ASSERT_NE(planks, nullptr);
    EXPECT_EQ(b->cargo.get(), planks);
    EXPECT_EQ(planks->next.get(), engine().FindAsset<Cargo>("Nails"));
    EXPECT_FLOAT_EQ(planks->weight, 2.0f);
}

// Instantiating has to redirect references inside the tree. If they were copied as they stand, the
// copy's Body would still point at the template's Wheel.
TEST_F(ContentLoaderTest, InstantiatedTemplateReferencesPointIntoTheCopy) {
    GameObject* t = LoadTemplate(R"({"name": "Cart",
        "components": [{"type": "Body", "target": "Wheel", "marker": "Wheel:Marker"}],
        "children": [{"name": "Wheel", "components": [{"type": "Marker"}]}]})");
    GameObject* copy = engine().Instantiate(t);
    auto* b = copy->GetComponent<Body>();
    GameObject* wheel = copy->transform()->Find("Wheel")->gameObject();
    EXPECT_EQ(b->target.get(), wheel);
    EXPECT_EQ(b->marker.get(), wheel->GetComponent<Marker>());
    // The child is checked, not the root, to show that the template mark is dropped further down
    // the tree as well.
    EXPECT_FALSE(wheel->IsTemplate());
}

TEST_F(ContentLoaderTest, NestedInstancesTakeOverridesAndKeepTheirOwnReferences) {
    // Wheel must be loaded before Cart, which instances it by name.
    ASSERT_NE(LoadTemplate(R"({"name": "Wheel",
        "transform": {"position": [0, 5, 0], "scale": [3, 3, 3]},
        "components": [{"type": "Body", "mass": 4, "target": "Hub", "lives": 1}],
        "children": [{"name": "Hub", "components": [{"type": "Marker", "id": 1}]}]})"),
              nullptr);
    // An override key is a path inside the instance, then a colon and the component type, so
    // ":Body" is the Body on the instance's own root and "Hub:Marker" the Marker on its child.
    GameObject* cart = LoadTemplate(R"({"name": "Cart",
        "components": [{"type": "Body", "target": "Front/Hub", "partner": "Back:Body"}],
        "children": [
            {"instance": "Wheel", "name": "Front", "transform": {"position": [0, 0, 1]},
             "overrides": {":Body": {"mass": 9}, "Hub:Marker": {"id": 2}}},
            {"instance": "Wheel", "name": "Back", "active": false,
             "overrides": {":Body": {"target": "Front"}}}]})");
    ASSERT_NE(cart, nullptr);
    GameObject* front = cart->transform()->Find("Front")->gameObject();
    GameObject* back = cart->transform()->Find("Back")->gameObject();
    GameObject* wheelTemplate = engine().FindTemplate("Wheel");
    // An instance nested in a template is part of that template, so it still counts as one.
    EXPECT_TRUE(front->IsTemplate());
    // Only the authored transform keys change; the rest is the template's.
    EXPECT_EQ(front->transform()->localPosition(), (Vector3{0, 0, 1}));
    // The instance authors a position but no scale, so the scale of 3 comes from Wheel.
    EXPECT_EQ(front->transform()->localScale(), (Vector3{3, 3, 3}));
    EXPECT_FALSE(back->activeSelf());
    auto* fb = front->GetComponent<Body>();
    EXPECT_FLOAT_EQ(fb->mass, 9.0f);
    // The override names mass alone; lives stays at Wheel's 1, not at Body's default of 3.
    EXPECT_EQ(fb->lives, 1);
    EXPECT_EQ(front->transform()->Find("Hub")->gameObject()->GetComponent<Marker>()->id, 2);
    // The copy's own reference points at its own hub, not the Wheel template's.
    EXPECT_EQ(fb->target.get(), front->transform()->Find("Hub")->gameObject());
    EXPECT_NE(fb->target.get(), wheelTemplate->transform()->Find("Hub")->gameObject());
    // An override reference is written from the file's root.
    EXPECT_EQ(back->GetComponent<Body>()->target.get(), front);
    EXPECT_EQ(cart->GetComponent<Body>()->partner.get(), back->GetComponent<Body>());
    // The source template is untouched by the overrides.
    EXPECT_FLOAT_EQ(wheelTemplate->GetComponent<Body>()->mass, 4.0f);

    // And a scene copy of the whole cart keeps every reference inside itself.
    GameObject* live = engine().Instantiate(cart);
    GameObject* liveFront = live->transform()->Find("Front")->gameObject();
    EXPECT_EQ(live->GetComponent<Body>()->target.get(),
              liveFront->transform()->Find("Hub")->gameObject());
    // This reference runs from one nested instance to its sibling, so the copy has to be
    // redirected across the whole cart and not within each instance alone.
    EXPECT_EQ(live->transform()->Find("Back")->gameObject()->GetComponent<Body>()->target.get(),
              liveFront);
}

TEST_F(ContentLoaderTest, FolderLoadsTemplatesInDependencyOrderAndCommitsSettings) {
    TempContent c;
    // The layers are keyed by slot number, and the matrix lists a single pair, Wood with Ground,
    // as not colliding.
    c.Write("data/ProjectSettings.json", R"({"tags": ["Untagged", "Wood"],
        "layers": {"0": "Default", "8": "Ground", "9": "Wood"},
        "collisionMatrix": [{"a": "Wood", "b": "Ground", "collide": false}]})");
    // The references form a ring: Planks names the template Zed, Zed instances Mid, and the Body
    // in Mid names Planks. Neither assets nor templates can be fully resolved before the other
    // kind exists.
    c.Write("data/cargo/planks.json",
            R"({"type": "Cargo", "name": "Planks", "spawn": "template:Zed"})");
    // "Alpha" sorts first but needs "Zed", which needs the level's "Mid".
    c.Write("templates/Alpha.json", R"({"name": "Alpha", "tag": "Wood", "layer": "Wood",
        "children": [{"instance": "Zed"}]})");
    c.Write("templates/Zed.json", R"({"name": "Zed", "children": [{"instance": "Mid"}]})");
    c.Write("levels/Mid.json",
            R"({"name": "Mid", "components": [{"type": "Body", "cargo": "asset:Planks"}]})");
    c.Write("scene.json", R"({"objects": [{"instance": "Alpha", "name": "A1"}]})");
    ASSERT_TRUE(loader.Load(c.dir())) << loader.ErrorReport();
    EXPECT_TRUE(engine().settings().HasTag("Wood"));
    EXPECT_EQ(engine().settings().NameToLayer("Wood"), 9);
    // The pair was authored as Wood, Ground (9, 8) and is asked for here as 8, 9, so the order of
    // the two must not matter.
    EXPECT_FALSE(engine().settings().LayersCollide(8, 9));
    // A pair the matrix doesn't list still collides.
    EXPECT_TRUE(engine().settings().LayersCollide(9, 9));
    GameObject* alpha = engine().FindTemplate("Alpha");
    ASSERT_NE(alpha, nullptr);
    // The nested instances give no name of their own, so they can be found under the names of
    // their templates.
    Transform* mid = alpha->transform()->Find("Zed/Mid");
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->gameObject()->GetComponent<Body>()->cargo.get(),
              engine().FindAsset<Cargo>("Planks"));
    EXPECT_EQ(engine().FindAsset<Cargo>("Planks")->spawn.get(), engine().FindTemplate("Zed"));
    EXPECT_TRUE(loader.hasScene());
    // Load reads the scene but puts no object in the engine; that happens in LoadScene below.
    EXPECT_EQ(engine().objectCount(), 0u);
    auto roots = loader.LoadScene();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->name(), "A1");
    EXPECT_FALSE(roots[0]->IsTemplate());
    EXPECT_NE(roots[0]->transform()->Find("Zed/Mid"), nullptr);
    // The scene file sits in the same folder as the templates' folders but must not be registered
    // as a template under its file name.
    EXPECT_EQ(engine().FindTemplate("scene"), nullptr);
}

TEST_F(ContentLoaderTest, SceneWakesEveryObjectBeforeAnyStart) {
    // "Off" is inactive and must leave no entry in the log, while A1 shows that a child wakes
    // after its parent and before the next root.
    auto roots = LoadScene(R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder"}],
         "children": [{"name": "A1", "components": [{"type": "Recorder"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Recorder"}]},
        {"name": "B", "components": [{"type": "Recorder"}]}]})");
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"Awake A", "OnEnable A", "Awake A1",
                                                         "OnEnable A1", "Awake B", "OnEnable B"}));
    // The six entries so far are an Awake and an OnEnable for each of the three active objects.
    // One step adds three Start entries, at indexes 6 to 8, for a total of nine.
    Step();
    EXPECT_EQ(Recorder::Log().size(), 9u);
    EXPECT_EQ(Recorder::Log()[6], "Start A");
    EXPECT_EQ(Recorder::Log()[8], "Start B");
}

TEST_F(ContentLoaderTest, SceneReferencesAcrossRootsPointAtTheLiveObjects) {
    LoadTemplate(R"({"name": "Spark"})");
    // In a scene a path begins with the name of a root, so Player can reach "Camera/Rig" in
    // another tree, even though Camera is listed after it.
    auto roots = LoadScene(R"({"objects": [
        {"name": "Player", "components": [{"type": "Body", "target": "Camera/Rig",
            "marker": "Camera:Marker", "prefab": "template:Spark"}]},
        {"name": "Camera", "components": [{"type": "Marker"}], "children": [{"name": "Rig"}]}]})");
    ASSERT_EQ(roots.size(), 2u);
    auto* b = roots[0]->GetComponent<Body>();
    EXPECT_EQ(b->target.get(), roots[1]->transform()->Find("Rig")->gameObject());
    // Both the flag and the lookup by name below confirm that the target is the object living in
    // the scene.
    EXPECT_FALSE(b->target->IsTemplate());
    EXPECT_EQ(b->marker.get(), roots[1]->GetComponent<Marker>());
    EXPECT_EQ(b->prefab.get(), engine().FindTemplate("Spark"));
    EXPECT_EQ(engine().Find("Rig"), b->target.get());
}

// The two texts are loaded by separate calls, so Leaf has to stay available to the loader after
// the first call ends.
TEST_F(ContentLoaderTest, TemplatesCanInstanceTemplatesLoadedEarlier) {
    LoadTemplate(R"({"name": "Leaf", "components": [{"type": "Marker", "id": 3}]})");
    GameObject* tree = LoadTemplate(R"({"name": "Tree", "children": [{"instance": "Leaf"}]})");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->transform()->Find("Leaf")->gameObject()->GetComponent<Marker>()->id, 3);
}

}  // namespace

namespace {
// A second asset type, to share names with Cargo.
class Crate : public engine::Asset {};
}  // namespace

TEST_F(ContentLoaderTest, AssetsOfDifferentTypesMayShareANameAndReferencesPickByType) {
    // RegisterTestTypes doesn't include Crate, so it has to be registered before the JSON below
    // can name it as a type.
    engine::Registry::Instance().Register<Crate>("Crate");
    // Crate comes first in the list, so a lookup that took the first asset named "Planks" would
    // find the wrong type.
    ASSERT_TRUE(loader.LoadAssetsFromString(R"({"assets": [
        {"type": "Crate", "name": "Planks"},
        {"type": "Cargo", "name": "Planks", "weight": 3}]})"))
        << loader.ErrorReport();
    GameObject* t = LoadTemplate(
        R"({"name": "Cart", "components": [{"type": "Body", "cargo": "asset:Planks"}]})");
    ASSERT_NE(t, nullptr) << loader.ErrorReport();
    auto* cargo = engine().FindAsset<Cargo>("Planks");
    ASSERT_NE(cargo, nullptr);
    EXPECT_NE(engine().FindAsset<Crate>("Planks"), nullptr);
    EXPECT_EQ(t->GetComponent<Body>()->cargo.get(), cargo);
}

TEST_F(ContentLoaderTest, ATemplateReferenceOfAComponentTypeTakesTheComponentOnItsRoot) {
    GameObject* level = LoadTemplate(R"({"name": "Level", "components": [{"type": "Marker"}]})",
                                     "templates/Level.json");
    ASSERT_NE(level, nullptr);
    GameObject* t = LoadTemplate(
        R"({"name": "List", "components": [{"type": "Body", "marker": "template:Level"}]})");
    ASSERT_NE(t, nullptr) << loader.ErrorReport();
    EXPECT_EQ(t->GetComponent<Body>()->marker.get(), level->GetComponent<Marker>());
    // The loader is called directly because failure is expected and LoadTemplate would report null
    // as an error. The partner field wants a Body, but the root of Level carries just a Marker, so
    // the whole template is refused.
    EXPECT_EQ(loader.LoadTemplateFromString(R"({"name": "Bad", "components": [{"type": "Body",
        "partner": "template:Level"}]})",
                                            "templates/Bad.json"),
              nullptr);
    EXPECT_NE(loader.ErrorReport().find("got the template 'Level'"), std::string::npos)
        << loader.ErrorReport();
}
