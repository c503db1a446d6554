/*
 * Checks that the content loader refuses bad content with an error naming the file, the place and
 * the cause, and that a refused load leaves nothing behind in the engine. Small texts go straight
 * through the string loaders; whole loads are written to a temporary folder and read with Load.
 * The fixture supplies one loader and the registered test types, and a test that needs an
 * untouched error list or engine makes its own. Expected errors are given as file, path and a
 * fragment of the message, so the wording around the fragment may change.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <random>

#include "ContentTestSupport.hpp"
#include "engine/content/FieldCodec.hpp"
#include "tests/support/EngineFixture.hpp"

using namespace engine;
using namespace contenttest;

namespace {

class ContentErrorsTest : public engine::testing::EngineFixture {
protected:
    ContentErrorsTest() { RegisterTestTypes(); }
    ContentLoader loader{engine()};
};

// One bad text and the error it must give: a label for the failure trace, the JSON, the path of
// the fault and a part of the message. An empty path stands for the document itself, as when the
// root is an array.
struct BadTemplate {
    const char* what;
    const char* json;
    const char* path;
    const char* fragment;
};

// Paths count array elements from 0, so the second entry of weights is /components/0/weights/1. A
// vector counts as one value: an element that is too large is reported at /components/0/offset,
// without an index. A slash inside a key is written ~1, which turns the key a/b into a~1b and
// keeps it a single step of the path.
TEST_F(ContentErrorsTest, EachKindOfBadTemplateIsRefusedWithItsPath) {
    // The case with an asset of the wrong kind needs an asset that exists; without Planks it would
    // fail as an unknown name instead of as a Cargo where an object is expected.
    ASSERT_TRUE(loader.LoadAssetsFromString(R"({"type": "Cargo", "name": "Planks"})"));
    // 1e39 is a valid JSON number and fits a double, but it lies past the largest float, about
    // 3.4e38, so it has to be refused instead of becoming infinity. The values 101 and -1 sit one
    // step outside the limits of mass, 0 to 100, and of lives, 0 upwards.
    const BadTemplate cases[] = {
        {"unknown component", R"({"name": "T", "components": [{"type": "Nope"}]})",
         "/components/0/type", "unknown component type 'Nope'"},
        {"asset type as component", R"({"name": "T", "components": [{"type": "Cargo"}]})",
         "/components/0/type", "data asset type"},
        {"component without type", R"({"name": "T", "components": [{"mass": 1}]})",
         "/components/0/type", "needs a \"type\""},
        {"unknown field", R"({"name": "T", "components": [{"type": "Body", "mas": 1}]})",
         "/components/0/mas", "unknown field"},
        {"wrong value type",
         R"({"name": "T", "children": [{"name": "C", "components": [{"type": "Body", "mass": "x"}]}]})",
         "/children/0/components/0/mass", "expected a number, got string"},
        {"wrong vector", R"({"name": "T", "transform": {"position": [1, 2]}})",
         "/transform/position", "expected a vector"},
        {"bad enum", R"({"name": "T", "components": [{"type": "Body", "gait": "Fly"}]})",
         "/components/0/gait", "expected one of Walk, Run"},
        {"bad record field",
         R"({"name": "T", "components": [{"type": "Body", "stride": {"length": true}}]})",
         "/components/0/stride/length", "expected a number"},
        {"bad array element",
         R"({"name": "T", "components": [{"type": "Body", "weights": [1, "a"]}]})",
         "/components/0/weights/1", "expected a number"},
        {"number too large",
         R"({"name": "T", "components": [{"type": "Body", "stride": {"length": 1e39}}]})",
         "/components/0/stride/length", "too large"},
        {"vector element too large",
         R"({"name": "T", "components": [{"type": "Body", "offset": [1e39, 0, 0]}]})",
         "/components/0/offset", "too large"},
        {"above range", R"({"name": "T", "components": [{"type": "Body", "mass": 101}]})",
         "/components/0/mass", "outside the allowed range [0, 100]"},
        {"below minimum", R"({"name": "T", "components": [{"type": "Body", "lives": -1}]})",
         "/components/0/lives", "below the allowed minimum 0"},
        {"record below minimum",
         R"({"name": "T", "components": [{"type": "Body", "stride": {"length": -2}}]})",
         "/components/0/stride/length", "below the allowed minimum"},
        {"dangling path",
         R"({"name": "T", "components": [{"type": "Body", "target": "Arm/Hand"}]})",
         "/components/0/target", "nothing named 'Arm'"},
        {"missing component on target",
         R"({"name": "T", "components": [{"type": "Body", "marker": ":Marker"}]})",
         "/components/0/marker", "has no Marker"},
        {"wrongly typed reference",
         R"({"name": "T", "components": [{"type": "Body", "marker": ":Body"}]})",
         "/components/0/marker", "expected a reference to contenttest::Marker"},
        {"object for a component reference",
         R"({"name": "T", "components": [{"type": "Body", "marker": "C"}], "children": [{"name": "C"}]})",
         "/components/0/marker", "expected a reference to contenttest::Marker"},
        {"asset of the wrong kind",
         R"({"name": "T", "components": [{"type": "Body", "target": "asset:Planks"}]})",
         "/components/0/target", "asset 'Planks' is a Cargo"},
        {"unknown asset",
         R"({"name": "T", "components": [{"type": "Body", "cargo": "asset:Gold"}]})",
         "/components/0/cargo", "no asset named 'Gold'"},
        {"unknown template ref",
         R"({"name": "T", "components": [{"type": "Body", "prefab": "template:Gone"}]})",
         "/components/0/prefab", "no template named 'Gone'"},
        {"ambiguous path",
         R"({"name": "T", "components": [{"type": "Body", "target": "C"}], "children": [{"name": "C"}, {"name": "C"}]})",
         "/components/0/target", "ambiguous"},
        {"bad reference in a list",
         R"({"name": "T", "components": [{"type": "Body", "items": ["C", 5]}], "children": [{"name": "C"}]})",
         "/components/0/items/1", "expected a reference string"},
        {"reference not a string",
         R"({"name": "T", "components": [{"type": "Body", "target": 3}]})", "/components/0/target",
         "expected a reference string"},
        {"unknown tag", R"({"name": "T", "tag": "Wizard"})", "/tag", "unknown tag 'Wizard'"},
        {"unknown layer", R"({"name": "T", "layer": "Sky"})", "/layer", "unknown layer 'Sky'"},
        {"unknown object key", R"({"name": "T", "colour": 1})", "/colour", "unknown key"},
        {"unknown transform key", R"({"name": "T", "transform": {"pos": [0, 0, 0]}})",
         "/transform/pos", "unknown key of a transform"},
        {"child without name", R"({"name": "T", "children": [{"tag": "Player"}]})", "/children/0",
         "needs a \"name\""},
        {"child not an object", R"({"name": "T", "children": [5]})", "/children/0",
         "expected an object or an instance"},
        {"unknown instance", R"({"name": "T", "children": [{"instance": "Ghost"}]})",
         "/children/0/instance", "unknown template 'Ghost'"},
        {"instances itself", R"({"name": "T", "children": [{"instance": "T"}]})",
         "/children/0/instance", "T -> T"},
        {"root is an array", R"([1, 2])", "", "expected an object"},
        {"root is an instance", R"({"instance": "X"})", "/instance", "must be an object"},
        {"template without name", R"({"tag": "Player"})", "/name", "non-empty \"name\""},
        {"transform as component", R"({"name": "T", "components": [{"type": "Transform"}]})",
         "/components/0/type", "\"transform\" key"},
        {"enabled not a boolean",
         R"({"name": "T", "components": [{"type": "Body", "enabled": 1}]})",
         "/components/0/enabled", "expected a boolean"},
        {"key with a slash", R"({"name": "T", "components": [{"type": "Body", "a/b": 1}]})",
         "/components/0/a~1b", "unknown field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loader.LoadTemplateFromString(c.json, "templates/T.json"), nullptr);
        EXPECT_TRUE(HasError(loader.errors(), "templates/T.json", c.path, c.fragment))
            << Report(loader.errors());
        // A refused template must not stay registered; a T left by one case would also be found by
        // the cases after it.
        EXPECT_EQ(engine().FindTemplate("T"), nullptr);
    }
}

// An override is addressed as object:Component inside the instanced template, with nothing before
// the colon for its root. Wheel has a Body on its root and a child Hub without one, so :Body is
// found, Hub:Body is not, and Rim names no object at all. The bad reference shows that a path
// given inside an override is not searched in the instance: Hub exists in Wheel and is still
// reported as missing.
TEST_F(ContentErrorsTest, OverrideErrorsNameTheOverride) {
    // The cases below all instance Wheel; if it did not load, they would report an unknown
    // template and hide the real cause.
    ASSERT_NE(
        loader.LoadTemplateFromString(
            R"({"name": "Wheel", "components": [{"type": "Body"}], "children": [{"name": "Hub"}]})"),
        nullptr);
    const BadTemplate cases[] = {
        {"missing object",
         R"({"name": "T", "children": [{"instance": "Wheel", "overrides": {"Rim:Body": {}}}]})",
         "/children/0/overrides/Rim:Body", "nothing named 'Rim'"},
        {"missing component",
         R"({"name": "T", "children": [{"instance": "Wheel", "overrides": {"Hub:Body": {}}}]})",
         "/children/0/overrides/Hub:Body", "'Hub' has no Body"},
        {"no type",
         R"({"name": "T", "children": [{"instance": "Wheel", "overrides": {"Hub": {}}}]})",
         "/children/0/overrides/Hub", "<ComponentType>"},
        {"bad field",
         R"({"name": "T", "children": [{"instance": "Wheel", "overrides": {":Body": {"mass": [1]}}}]})",
         "/children/0/overrides/:Body/mass", "expected a number"},
        {"bad reference",
         R"({"name": "T", "children": [{"instance": "Wheel", "overrides": {":Body": {"target": "Hub"}}}]})",
         "/children/0/overrides/:Body/target", "nothing named 'Hub'"},
        {"unknown instance key",
         R"({"name": "T", "children": [{"instance": "Wheel", "tag": "Player"}]})",
         "/children/0/tag", "unknown key of an instance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loader.LoadTemplateFromString(c.json, "templates/T.json"), nullptr);
        EXPECT_TRUE(HasError(loader.errors(), "templates/T.json", c.path, c.fragment))
            << Report(loader.errors());
    }
}

// Four files hold eight faults: four in A.json, one in B.json, two in crates.json and one in
// scene.json. One load has to report them all, so neither a bad field nor a bad file may stop the
// reading of the rest.
TEST_F(ContentErrorsTest, EveryErrorOfEveryFileIsReported) {
    TempContent c;
    c.Write("templates/A.json", R"({"name": "A", "tag": "Nope",
        "components": [{"type": "Body", "mass": "heavy", "lives": 1.5}, {"type": "Ghost"}]})");
    c.Write("levels/B.json", R"({"name": "B", "children": [{"instance": "Missing"}]})");
    // Weight 11 breaks the range check of the first X, and the second X still clashes with it: an
    // asset with a bad field keeps its name taken.
    c.Write("data/crates.json", R"({"assets": [{"type": "Cargo", "name": "X", "weight": 11},
        {"type": "Cargo", "name": "X"}]})");
    c.Write("scene.json",
            R"({"objects": [{"name": "P", "components": [{"type": "Body", "target": "Q"}]}]})");
    EXPECT_FALSE(loader.Load(c.dir()));
    const auto& e = loader.errors();
    EXPECT_TRUE(HasError(e, "templates/A.json", "/tag", "unknown tag")) << Report(e);
    EXPECT_TRUE(HasError(e, "templates/A.json", "/components/0/mass", "expected a number"));
    EXPECT_TRUE(HasError(e, "templates/A.json", "/components/0/lives", "expected an integer"));
    EXPECT_TRUE(HasError(e, "templates/A.json", "/components/1/type", "'Ghost'"));
    EXPECT_TRUE(HasError(e, "levels/B.json", "/children/0/instance", "'Missing'"));
    EXPECT_TRUE(HasError(e, "data/crates.json", "/assets/0/weight", "outside the allowed range"));
    EXPECT_TRUE(HasError(e, "data/crates.json", "/assets/1/name", "already named 'X'"));
    EXPECT_TRUE(HasError(e, "scene.json", "/objects/0/components/0/target", "nothing named 'Q'"));
    // The exact count catches what the lines above cannot: a follow-up error caused by an earlier
    // one, or the same fault reported twice.
    EXPECT_EQ(e.size(), 8u) << Report(e);
    EXPECT_NE(loader.ErrorReport().find(
                  "templates/A.json: /components/0/mass: expected a number, got string\n"),
              std::string::npos)
        << loader.ErrorReport();
}

// Settings, asset and template are all valid here, and only the second scene object is wrong. The
// test therefore looks for each thing the valid files would have added: the template, the asset,
// the tag, the layer, the scene and live objects.
TEST_F(ContentErrorsTest, AFailedLoadAddsNothing) {
    TempContent c;
    c.Write("data/ProjectSettings.json", R"({"tags": ["Wood"], "layers": {"9": "Wood"}})");
    c.Write("data/cargo.json", R"({"type": "Cargo", "name": "Planks"})");
    c.Write("templates/Good.json", R"({"name": "Good", "components": [{"type": "Recorder"}]})");
    c.Write("scene.json",
            R"({"objects": [{"instance": "Good"}, {"name": "Bad", "layer": "Sky"}]})");
    const ProjectSettings before = engine().settings();
    EXPECT_FALSE(loader.Load(c.dir()));
    EXPECT_TRUE(HasError(loader.errors(), "scene.json", "/objects/1/layer", "unknown layer"))
        << loader.ErrorReport();
    EXPECT_EQ(engine().FindTemplate("Good"), nullptr);
    EXPECT_EQ(engine().FindAsset("Planks"), nullptr);
    EXPECT_EQ(engine().settings().tags, before.tags);
    EXPECT_EQ(engine().settings().NameToLayer("Wood"), -1);
    EXPECT_FALSE(loader.hasScene());
    EXPECT_TRUE(loader.LoadScene().empty());
    EXPECT_EQ(engine().objectCount(), 0u);

    // The same scene text alone: nothing reaches the live scene either.
    EXPECT_TRUE(
        loader
            .LoadSceneFromString(R"({"objects": [{"name": "Fine"}, {"name": "Bad", "tag": "?"}]})")
            .empty());
    EXPECT_EQ(engine().objectCount(), 0u);
}

// Layer keys must be numbers from 0 to 31, so 40 and x fail alike; Ground under both 8 and 9 is
// reported at 9, naming 8. The second matrix entry gives two errors, one because collide is not a
// boolean and one on the entry itself for the missing b.
TEST_F(ContentErrorsTest, ProjectSettingsErrors) {
    TempContent c;
    c.Write("data/ProjectSettings.json", R"({"tags": ["Untagged", "Wood", "Wood", 4],
        "layers": {"0": "Default", "40": "Far", "x": "Y", "8": "Ground", "9": "Ground"},
        "collisionMatrix": [{"a": "Ground", "b": "Sky"}, {"a": "Ground", "collide": "no"}],
        "gravity": 9.8})");
    EXPECT_FALSE(loader.Load(c.dir()));
    const auto& e = loader.errors();
    const std::string f = "data/ProjectSettings.json";
    EXPECT_TRUE(HasError(e, f, "/tags/2", "listed twice")) << Report(e);
    EXPECT_TRUE(HasError(e, f, "/tags/3", "expected a tag name"));
    EXPECT_TRUE(HasError(e, f, "/layers/40", "0-31"));
    EXPECT_TRUE(HasError(e, f, "/layers/x", "0-31"));
    EXPECT_TRUE(HasError(e, f, "/layers/9", "also layer 8"));
    EXPECT_TRUE(HasError(e, f, "/collisionMatrix/0/b", "unknown layer 'Sky'"));
    EXPECT_TRUE(HasError(e, f, "/collisionMatrix/1/collide", "expected a boolean"));
    EXPECT_TRUE(HasError(e, f, "/collisionMatrix/1", "both \"a\" and \"b\""));
    EXPECT_TRUE(HasError(e, f, "/gravity", "unknown key"));
}

// Two groups of faults share one load: templates that instance each other, and data or scene files
// of the wrong shape. A holds B, and B holds A one level further down, so building either would
// never end; C is outside the ring but leads into it, so it is refused as well.
TEST_F(ContentErrorsTest, TemplateCyclesAndDataShapes) {
    TempContent c;
    c.Write("templates/A.json", R"({"name": "A", "children": [{"instance": "B"}]})");
    c.Write("templates/B.json",
            R"({"name": "B", "children": [{"name": "x", "children": [{"instance": "A"}]}]})");
    c.Write("templates/C.json", R"({"name": "C", "children": [{"instance": "A"}]})");
    c.Write("templates/Dup.json", R"({"name": "A"})");
    c.Write("data/list.json", R"({"assets": {"type": "Cargo"}})");
    c.Write("data/odd.json", R"({"type": "Body", "name": "B"})");
    // A data asset stands in no object tree, so an object path such as Some/Path has nothing to
    // start from, and the message points to asset references.
    c.Write("data/loose.json", R"({"type": "Cargo", "name": "L", "spawn": "Some/Path"})");
    c.Write("scene.json", R"({"objects": {}, "extra": 1})");
    EXPECT_FALSE(loader.Load(c.dir()));
    const auto& e = loader.errors();
    EXPECT_TRUE(HasError(e, "templates/A.json", "/children/0/instance", "A -> B -> A"))
        << Report(e);
    EXPECT_TRUE(HasError(e, "templates/B.json", "/children/0/children/0/instance", "A -> B -> A"));
    EXPECT_TRUE(HasError(e, "templates/C.json", "/children/0/instance", "instances itself"));
    EXPECT_TRUE(HasError(e, "templates/Dup.json", "/name", "already named 'A'"));
    EXPECT_TRUE(HasError(e, "data/list.json", "/assets", "expected an array"));
    EXPECT_TRUE(HasError(e, "data/odd.json", "/type", "not a data asset type"));
    EXPECT_TRUE(HasError(e, "data/loose.json", "/spawn", "only refer to \"asset:"));
    EXPECT_TRUE(HasError(e, "scene.json", "/extra", "unknown key of the scene"));
    EXPECT_TRUE(HasError(e, "scene.json", "/objects", "expected an array"));
}

TEST_F(ContentErrorsTest, MalformedJsonNamesTheLineAndColumn) {
    struct Case {
        std::string text;
        const char* where;
        const char* fragment;
    };
    // Texts with a NUL are built with an explicit length, because a std::string made from a plain
    // literal would end at the NUL. The object takes 13 characters, so the NUL after it is at
    // column 14, and the length is 21 with garbage behind it and 14 without. The last case spells
    // name with an escaped a: keys are compared after decoding, so it still counts as a repeat.
    const Case cases[] = {
        {"{\"name\": \"T\",\n  \"tag\": }", "line 2, column 10", "invalid JSON"},
        {"{\"name\": \"T\"", "line 1, column 13", "invalid JSON"},
        {"", "line 1, column 1", "invalid JSON"},
        {"{\"name\": \"T\"}\n}", "line 2, column 1", "invalid JSON"},
        // The JSON library stops reading at a NUL byte; whatever follows must not pass unseen.
        {std::string("{\"name\": \"T\"}\0garbage", 21), "line 1, column 14", "NUL byte"},
        {std::string("{\"name\": \"T\"}\0", 14), "line 1, column 14", "NUL byte"},
        {std::string("{\"name\": \"T\0U\"}", 15), "line 1, column 12",
         "a NUL byte inside a string (write it as \\u0000)"},
        // A key given twice names both places instead of keeping the last one.
        {"{\"name\": \"T\",\n \"name\": \"U\"}", "line 2, column 2",
         "\"name\" is given twice in one object (first at line 1, column 2)"},
        {R"({"name": "T", "children": [{"name": "A", "tag": "x", "tag": "y"}]})",
         "line 1, column 54", "\"tag\" is given twice"},
        {R"({"name": "T", "n\u0061me": "U"})", "line 1, column 15", "\"name\" is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(loader.LoadTemplateFromString(c.text, "templates/T.json"), nullptr);
        EXPECT_TRUE(HasError(loader.errors(), "templates/T.json", c.where, c.fragment))
            << Report(loader.errors());
    }
    // An object of many keys, each holding an object of its own key: those are no repeats, the
    // last key is, and both places are named.
    std::string many = "{\"name\": \"T\"";
    for (int k = 0; k < 40; ++k)
        many += ", \"k" + std::to_string(k) + "\": {\"k" + std::to_string(k) + "\": 1}";
    // Offset of the quote that opens the repeated key: the comma and the space added next take two
    // characters. Columns count from 1, hence the plus one wherever an offset becomes a column.
    const size_t repeat = many.size() + 2;
    many += ", \"k3\": 2}";
    EXPECT_EQ(loader.LoadTemplateFromString(many, "templates/T.json"), nullptr);
    const std::string first = "first at line 1, column " + std::to_string(many.find("\"k3\"") + 1);
    EXPECT_TRUE(HasError(loader.errors(), "templates/T.json",
                         "line 1, column " + std::to_string(repeat + 1), first))
        << Report(loader.errors());
    many.replace(repeat, 4, "\"kk\"");
    loader.LoadTemplateFromString(many, "templates/T.json");  // its unknown keys are errors
    // This holds only if a load starts with an empty error list, since the load before this one
    // did report a repeat.
    for (const auto& e : loader.errors())
        EXPECT_EQ(e.message.find("given twice"), std::string::npos) << e.path << ": " << e.message;
    // A parser that recurses once per level could run out of stack on 100,000 open brackets. The
    // error comes at column 129, the first bracket past 128 levels.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(loader.LoadTemplateFromString(deep, "templates/T.json"), nullptr);
    EXPECT_TRUE(
        HasError(loader.errors(), "templates/T.json", "line 1, column 129", "nested deeper"))
        << Report(loader.errors());
}

// A tag, key, name or number of megabytes is quoted by its first line's worth, then "...", in
// the message and in the JSON path alike.
TEST_F(ContentErrorsTest, AHugeValueIsQuotedByALinesWorth) {
    const std::string huge(1'000'000, 'x');
    const std::string digits = "1" + std::string(400'000, '0');
    struct Case {
        const char* what;
        std::string json;
        const char* fragment;
    };
    // The fragments ending in xxx and the 100000 make sure that the beginning of the value is
    // still shown. With e9999 appended the number is past what a double can hold, so it fails as
    // invalid JSON and not as a bad field value.
    const Case cases[] = {
        {"a tag", R"({"name": "T", "tag": ")" + huge + "\"}", "unknown tag 'xxx"},
        {"a key", R"({"name": "T", ")" + huge + "\": 1}", "unknown key"},
        {"a field", R"({"name": "T", "components": [{"type": "Body", ")" + huge + "\": 1}]}",
         "unknown field"},
        {"an enumeration",
         R"({"name": "T", "components": [{"type": "Body", "gait": ")" + huge + "\"}]}",
         "expected one of Walk, Run, got \"xxx"},
        {"a component type", R"({"name": "T", "components": [{"type": ")" + huge + "\"}]}",
         "unknown component type 'xxx"},
        {"a number", R"({"name": "T", "components": [{"type": "Body", "lives": )" + digits + "}]}",
         "100000"},
        {"a number too large for a double", R"({"name": "T", "active": )" + digits + "e9999}",
         "invalid JSON"},
        {"a string with a bad escape", R"({"name": ")" + huge + R"(\q"})", "invalid JSON"},
        {"a key given twice", R"({"name": "T", ")" + huge + R"(": 1, ")" + huge + "\": 2}",
         "is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loader.LoadTemplateFromString(c.json, "templates/T.json"), nullptr);
        ASSERT_FALSE(loader.errors().empty());
        bool found = false;
        for (const auto& e : loader.errors()) {
            // The limit covers file, path and message together, since a huge key also ends up in
            // the path. The substr calls keep the test's own failure output short.
            EXPECT_LT(e.ToString().size(), 400u) << e.ToString().substr(0, 400);
            found = found || e.message.find(c.fragment) != std::string::npos;
        }
        EXPECT_TRUE(found) << Report(loader.errors()).substr(0, 2000);
        EXPECT_NE(loader.ErrorReport().find("..."), std::string::npos)
            << loader.ErrorReport().substr(0, 2000);
    }
}

// Feeds damaged copies of one scene to the loader: first cut short at every third length, then
// edited at random. The scene mixes object paths, an instance with overrides, asset and template
// references, a list with a null and a nested record, so that the damage lands in many different
// readers.
TEST_F(ContentErrorsTest, TruncatedAndMutatedContentNeverCrashesOrHalfLoads) {
    ASSERT_TRUE(loader.LoadAssetsFromString(R"({"type": "Cargo", "name": "Planks"})"));
    ASSERT_NE(
        loader.LoadTemplateFromString(
            R"({"name": "Wheel", "components": [{"type": "Body"}], "children": [{"name": "Hub"}]})"),
        nullptr);
    const std::string scene = R"({"objects": [
        {"name": "Cart", "tag": "Player", "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0]},
         "components": [{"type": "Body", "mass": 3, "target": "Cart/Front/Hub", "gait": "Run",
            "marker": "Flag:Marker", "cargo": "asset:Planks", "prefab": "template:Wheel",
            "items": ["Flag", null], "stride": {"length": 2}, "tint": [1, 0.5, 0, 1]}],
         "children": [{"instance": "Wheel", "name": "Front",
            "overrides": {":Body": {"mass": 5, "target": "Flag"}}}]},
        {"name": "Flag", "components": [{"type": "Marker", "id": 1}, {"type": "Recorder"}]}]})";
    // The undamaged scene must load first; otherwise a refused copy would prove nothing, because
    // the original would be refused too. Its two roots are then destroyed so that the object count
    // starts from 0.
    ASSERT_EQ(loader.LoadSceneFromString(scene).size(), 2u) << loader.ErrorReport();
    for (GameObject* root : engine().RootObjects())
        engine().DestroyImmediate(root);
    ASSERT_EQ(engine().objectCount(), 0u);

    // A damaged text may still be valid, for example when a letter inside a name changes, so both
    // outcomes are allowed. Without roots there must be an error and no live object; with roots
    // they are destroyed, so that the next text starts from an empty scene again.
    auto check = [&](const std::string& text) {
        auto roots = loader.LoadSceneFromString(text);
        if (roots.empty()) {
            EXPECT_FALSE(loader.errors().empty());
            EXPECT_EQ(engine().objectCount(), 0u) << text;
        }
        for (GameObject* root : engine().RootObjects())
            engine().DestroyImmediate(root);
        EXPECT_EQ(engine().FindTemplate("scene"), nullptr);
    };
    for (size_t cut = 0; cut < scene.size(); cut += 3)
        check(scene.substr(0, cut));
    // The fixed seed makes each run try the same texts: the C++ standard lays down the sequence of
    // std::mt19937, and plain remainders avoid the library's distributions, whose results may
    // differ between platforms.
    std::mt19937 rng(7);
    // Mostly JSON's own punctuation, digits and the letters of true, false and null, so that an
    // edit often yields text that is nearly valid and gets further than the first syntax check.
    const std::string alphabet = "{}[]\":,0-1e.\\ntruefalsnul/Cart";
    for (int i = 0; i < 1500; ++i) {
        std::string text = scene;
        // One to four edits per text. An edit removes at most 8 characters, so at most 32 go from
        // a scene of several hundred, and text.size() stays above 0 for the remainder taken below.
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
                case 0:
                    text[at] = alphabet[rng() % alphabet.size()];
                    break;
                case 1:
                    text.erase(at, 1 + rng() % 8);
                    break;
                default:
                    text.insert(at, 1, alphabet[rng() % alphabet.size()]);
                    break;
            }
        }
        check(text);
    }
}

}  // namespace

namespace {
// A behaviour that cannot work without its target.
class Needy : public MonoBehaviour {
public:
    Ref<GameObject> target;
    Ref<GameObject> optional;
    static void Reflect(TypeBuilder<Needy>& t) {
        t.Field("target", &Needy::target).Required();
        t.Field("optional", &Needy::optional);
    }
};
}  // namespace

// The four templates have a reference that resolves, one left out, one set to null in a child and
// one that names nothing. Leaving the field out and writing null count as the same fault, and the
// null optional in the third adds no error. In the first, the single dot refers to the object that
// carries the component.
TEST_F(ContentErrorsTest, AnEmptyRequiredReferenceIsRefusedWithItsPath) {
    Registry::Instance().Register<Needy>("Needy");
    struct Case {
        const char* json;
        bool ok;
        const char* path;
    } cases[] = {
        {R"({"name": "A", "components": [{"type": "Needy", "target": "."}]})", true, ""},
        {R"({"name": "B", "components": [{"type": "Needy"}]})", false, "/components/0/target"},
        {R"({"name": "C", "children": [{"name": "K", "components": [{"type": "Needy",
            "target": null, "optional": null}]}]})",
         false, "/children/0/components/0/target"},
        // A broken reference is reported once, as broken, not again as missing.
        {R"({"name": "D", "components": [{"type": "Needy", "target": "Nowhere"}]})", false,
         "/components/0/target"},
    };
    for (const Case& c : cases) {
        // A new loader per case, so the count of exactly one error below belongs to this text
        // alone.
        ContentLoader fresh{engine()};
        GameObject* t = fresh.LoadTemplateFromString(c.json, "templates/Needy.json");
        EXPECT_EQ(t != nullptr, c.ok) << c.json << "\n" << fresh.ErrorReport();
        if (c.ok)
            continue;
        ASSERT_EQ(fresh.errors().size(), 1u) << fresh.ErrorReport();
        EXPECT_EQ(fresh.errors()[0].path, c.path) << fresh.ErrorReport();
        EXPECT_EQ(fresh.errors()[0].file, "templates/Needy.json");
    }
    ContentLoader missing{engine()};
    EXPECT_EQ(missing.LoadTemplateFromString(R"({"name": "E", "components": [{"type": "Needy"}]})",
                                             "templates/E.json"),
              nullptr);
    EXPECT_NE(missing.ErrorReport().find("a reference is required here"), std::string::npos)
        << missing.ErrorReport();
}

// Small files that each instance the one before many times multiply into millions of objects.
// The load counts them from the JSON and refuses before making any.
TEST_F(ContentErrorsTest, ALoadThatWouldMakeTooManyObjectsIsRefusedBeforeItStarts) {
    EXPECT_EQ(loader.maxObjects(), 200000u);
    TempContent bomb;
    bomb.Write("templates/B0.json", R"({"name": "B0", "components": [{"type": "Marker"}]})");
    // A level holds ten of the one before plus its own object: 1, 11, 111, 1,111, 11,111, 111,111
    // and then 1,111,111 for B6. Eight small files thus describe more than eleven million objects
    // in B7 alone.
    for (int level = 1; level <= 7; ++level) {
        std::string children;
        for (int k = 0; k < 10; ++k)
            children += std::string(k ? ", " : "") + "{\"instance\": \"B" +
                        std::to_string(level - 1) + "\"}";
        bomb.Write(
            "templates/B" + std::to_string(level) + ".json",
            "{\"name\": \"B" + std::to_string(level) + "\", \"children\": [" + children + "]}");
    }
    EXPECT_FALSE(loader.Load(bomb.dir()));
    // B6 alone makes 1,111,111; B0 to B5 together 123,456 fit.
    EXPECT_TRUE(HasError(loader.errors(), "templates/B6.json", "",
                         "template 'B6' would make 1111111 objects, past the loader's limit of "
                         "200000 for one load"))
        << Report(loader.errors());
    EXPECT_TRUE(HasError(loader.errors(), "templates/B7.json", "",
                         "B7 holds 10 B6, B6 holds 10 B5, B5 holds 10 B4, B4 holds 10 B3, B3 "
                         "holds 10 B2, B2 holds 10 B1, B1 holds 10 B0"))
        << Report(loader.errors());
    // B0 would fit by itself, but nothing of a refused load is kept.
    EXPECT_EQ(engine().FindTemplate("B0"), nullptr);

    // The limit is the loader's setting, and counts the scene and what earlier files made.
    TempContent small;
    small.Write("templates/B0.json",
                R"({"name": "B0", "children": [{"name": "a"}, {"name": "b"}]})");
    small.Write("templates/B1.json",
                R"({"name": "B1", "children": [{"instance": "B0"}, {"instance": "B0"}]})");
    small.Write("scene.json", R"({"objects": [{"instance": "B1"}, {"instance": "B1"}]})");
    ContentLoader limited{engine()};
    // B0 makes 3 objects, B1 its own and two B0, so 7, and the scene two B1, so 14. Together that
    // is 24, exactly the limit and still allowed; the tighter loader below allows 23, and its
    // scene fails because 10 were already made.
    limited.SetMaxObjects(3 + 7 + 14);
    EXPECT_TRUE(limited.Load(small.dir())) << Report(limited.errors());
    // An engine of its own, because the successful load above has put B0 and B1 into the
    // fixture's.
    Engine scratch;
    ContentLoader tighter{scratch};
    tighter.SetMaxObjects(3 + 7 + 13);
    EXPECT_FALSE(tighter.Load(small.dir()));
    EXPECT_TRUE(HasError(tighter.errors(), "scene.json", "/objects",
                         "the scene would make 14 objects, past the loader's limit of 23 for one "
                         "load (10 made by the files before it): B1 holds 2 B0"))
        << Report(tighter.errors());
}

namespace {
// An asset whose reader fails the way a real one can: out of memory, or with its own error.
class Fragile : public Asset {
public:
    // The fail key chooses how the reader breaks: memory throws std::bad_alloc, while another
    // value or no key at all throws an ordinary exception. It never returns normally.
    void ReadJson(const Json& j, ReadContext&) {
        if (j.value("fail", std::string()) == "memory")
            throw std::bad_alloc();
        throw std::runtime_error("the reader gave up");
    }
};
}  // namespace

// What stands where a content file should is read only when it is a regular file (or a link to
// one) within the size limit: a folder, a pipe nobody writes, a device that never ends, a broken
// link or a huge file is one error naming the file, found without waiting or reading it all.
TEST_F(ContentErrorsTest, WhatIsNotARegularFileOfSoundSizeIsRefusedUnread) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* file;
        // Puts the odd thing at the path. The assertions in some of these lambdas need a function
        // that returns void, and a failed one leaves the lambda, not the test.
        std::function<void(const fs::path&)> make;
        const char* fragment;
    };
    // Opening a pipe without a writer blocks, and /dev/zero never comes to an end, so a loader
    // that read them would hang the test and not just fail it. The broken link exists as an entry
    // but leads nowhere, so opening it is what fails.
    const Case cases[] = {
        {"a folder", "scene.json", [](const fs::path& p) { fs::create_directory(p); },
         "is a folder, not a file"},
        {"a pipe", "scene.json", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "is a pipe"},
        {"a link to a device", "scene.json",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is a device"},
        {"settings linked to a device", "data/ProjectSettings.json",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is a device"},
        {"a template that is a pipe", "templates/Tree.json",
         [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "is a pipe"},
        {"a broken link", "levels/Level01.json",
         [](const fs::path& p) { fs::create_symlink("nowhere.json", p); }, "cannot be opened"},
        {"a file over the limit", "scene.json",
         [](const fs::path& p) {
             std::ofstream(p) << R"({"objects": []})";
             // One byte past the limit is the smallest size that must be refused.
             fs::resize_file(p, ContentLoader::kMaxFileBytes + 1);
         },
         "more than the"},
    };
    for (const Case& c : cases) {
        TempContent content;
        // A valid scene is there in each case, so the planted thing is the only fault. Where the
        // case is about scene.json itself, the file is removed again below, because a folder, pipe
        // or link needs a free name.
        content.Write("scene.json", R"({"objects": [{"name": "Fine"}]})");
        const fs::path target = content.dir() / c.file;
        fs::create_directories(target.parent_path());
        fs::remove(target);
        c.make(target);
        ContentLoader fresh(engine());
        EXPECT_FALSE(fresh.Load(content.dir())) << c.what;
        EXPECT_TRUE(HasError(fresh.errors(), c.file, "", c.fragment)) << c.what << "\n"
                                                                      << Report(fresh.errors());
    }
    // A link to a regular file is read as the file.
    TempContent linked;
    linked.Write("real/scene.json", R"({"objects": [{"name": "Fine"}]})");
    fs::create_symlink(linked.dir() / "real/scene.json", linked.dir() / "scene.json");
    EXPECT_TRUE(loader.Load(linked.dir())) << Report(loader.errors());
    EXPECT_EQ(loader.LoadScene().size(), 1u);
}

TEST_F(ContentErrorsTest, OutOfMemoryIsPassedOnAndOtherReaderFailuresBecomeErrors) {
    Registry::Instance().Register<Fragile>("Fragile");
    // Running out of memory is no fault of the content, so it goes through to the caller and is
    // not turned into a content error. Even then the asset must not be registered.
    EXPECT_THROW(
        loader.LoadAssetsFromString(R"({"type": "Fragile", "name": "F", "fail": "memory"})"),
        std::bad_alloc);
    EXPECT_TRUE(engine().FindAssets("F").empty());

    EXPECT_FALSE(loader.LoadAssetsFromString(R"({"type": "Fragile", "name": "F"})"));
    EXPECT_NE(loader.ErrorReport().find("could not be read: the reader gave up"), std::string::npos)
        << loader.ErrorReport();
    EXPECT_TRUE(engine().FindAssets("F").empty());
}

namespace {
// A component that declares what the game needs of it: a list with at least one element, a
// reference whose target holds a Marker, and a Body on the "Ground" layer in its own tree.
class Course : public MonoBehaviour {
public:
    std::vector<float> laps;
    Ref<Transform> flag;
    // NonEmpty and TargetHolds belong to a field, and a breach is reported at the field's path;
    // TreeHolds concerns the component as a whole and is reported at the component, as
    // /components/0.
    static void Reflect(TypeBuilder<Course>& t) {
        t.Field("laps", &Course::laps).NonEmpty();
        t.Field("flag", &Course::flag).TargetHolds<Marker>("a Marker (the flag)");
        t.TreeHolds<Body>("a Body to stand on", "Ground");
    }
};
}  // namespace

// Requirements are checked once the whole load is built, so a template may point at one that is
// read after it.
TEST_F(ContentErrorsTest, WhatAComponentDeclaresItNeedsIsCheckedOnceEverythingIsBuilt) {
    Registry::Instance().Register<Course>("Course");
    const std::string settings = R"({"layers": {"8": "Ground"}})";
    const std::string flag = R"({"name": "Z_Flag", "components": [{"type": "Marker"}]})";
    const std::string course = R"({"name": "A_Course",
        "components": [{"type": "Course", "laps": [1], "flag": "template:Z_Flag"}],
        "children": [{"name": "Floor", "layer": "Ground", "components": [{"type": "Body"}]}]})";
    {
        TempContent good;
        good.Write("data/ProjectSettings.json", settings);
        good.Write("templates/A_Course.json", course);
        good.Write("templates/Z_Flag.json", flag);
        ContentLoader fresh{engine()};
        EXPECT_TRUE(fresh.Load(good.dir())) << Report(fresh.errors());
    }
    struct Case {
        const char* what;
        std::string course;
        std::string flag;
        const char* path;
        const char* fragment;
    };
    // Each case is the valid pair with one thing taken away. The lengths 3, 13 and 19 are those of
    // the searched texts, so the course and these edits have to be changed together; if a text is
    // no longer found, replace throws std::out_of_range.
    const Case cases[] = {
        {"an empty list", std::string(course).replace(course.find("[1]"), 3, "[]"), flag,
         "/components/0/laps", "the game needs at least one element here"},
        {"a list left out", std::string(course).replace(course.find("\"laps\": [1], "), 13, ""),
         flag, "/components/0/laps", "the game needs at least one element here"},
        {"a target without what it must hold", course, R"({"name": "Z_Flag"})",
         "/components/0/flag", "'Z_Flag' must hold a Marker (the flag) on itself or below it"},
        {"the floor on another layer",
         std::string(course).replace(course.find("\"layer\": \"Ground\", "), 19, ""), flag,
         "/components/0",
         "a Course needs a Body to stand on on the 'Ground' layer on its object or below it, and "
         "'A_Course' has none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so no template of the same name is there from an earlier
        // load.
        Engine scratch;
        TempContent bad;
        bad.Write("data/ProjectSettings.json", settings);
        bad.Write("templates/A_Course.json", c.course);
        bad.Write("templates/Z_Flag.json", c.flag);
        ContentLoader fresh{scratch};
        EXPECT_FALSE(fresh.Load(bad.dir()));
        EXPECT_TRUE(HasError(fresh.errors(), "templates/A_Course.json", c.path, c.fragment))
            << Report(fresh.errors());
    }
}

TEST_F(ContentErrorsTest, ASceneWithoutATypeTheGameNeedsIsRefused) {
    TypeInfo* marker = Registry::Instance().Find("Marker");
    ASSERT_NE(marker, nullptr);
    // The requirement sits on the registry's type and not on the loader. The struct below puts it
    // back when the test's scope ends, also if a failed assertion leaves the test early.
    marker->requiredInScene = true;
    struct Restore {
        TypeInfo* t;
        ~Restore() { t->requiredInScene = false; }
    } restore{marker};

    // This scene has a Body but no Marker; the error goes to the list of objects, since no single
    // object is at fault.
    TempContent without;
    without.Write("scene.json",
                  R"({"objects": [{"name": "P", "components": [{"type": "Body"}]}]})");
    EXPECT_FALSE(loader.Load(without.dir()));
    EXPECT_TRUE(HasError(loader.errors(), "scene.json", "/objects",
                         "the scene needs a Marker and has none"))
        << Report(loader.errors());

    // Anywhere in the tree counts, also inside an instance of a template.
    TempContent with;
    with.Write(
        "templates/Holder.json",
        R"({"name": "Holder", "children": [{"name": "M", "components": [{"type": "Marker"}]}]})");
    with.Write("scene.json",
               R"({"objects": [{"name": "Root", "children": [{"instance": "Holder"}]}]})");
    ContentLoader fresh{engine()};
    EXPECT_TRUE(fresh.Load(with.dir())) << Report(fresh.errors());
}
