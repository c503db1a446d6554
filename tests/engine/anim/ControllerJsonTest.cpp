/*
 * Checks how an animator controller is built from JSON, first straight through ReadJson and then
 * through the content loader. The tests start from one good document: the first reads it as it
 * stands, the second changes one value per case and expects a message with the place of the
 * change, and the third looks for the file name in the loader's report. Sound() parses its text
 * anew on every call, so a change made for one case does not reach the next.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimatorController.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/content/ContentLoader.hpp"
#include "tests/engine/fx/TestReadContext.hpp"

namespace engine {
namespace {

// A sound controller; each case below breaks one thing in it.
Json Sound() {
    // The broken cases reach into this document by index and name, so moving a state, key or event
    // here changes what they test. Parameters 0 and 1 are Run and Chop, states 0 and 1 are Idle
    // and Run.
    return Json::parse(R"({
      "type": "AnimatorController", "name": "C",
      "parameters": [{"name": "Run", "type": "Trigger"}, {"name": "Chop", "type": "Bool"}],
      "clips": [{"name": "Run", "length": 0.6,
                 "bones": {"Hips/LegL": {"rotation": [[0, [30, 0, 0]], [0.3, [-30, 0, 0]]]}},
                 "events": [{"time": 0.15, "function": "OnStep"}]}],
      "layers": [{"name": "Base", "defaultState": "Idle",
                  "states": [{"name": "Idle"}, {"name": "Run", "clip": "Run"}],
                  "transitions": [{"from": "Idle", "to": "Run",
                                   "conditions": [{"parameter": "Run"}]}]}]})");
}

TEST(ControllerJson, ReadsTheSoundOne) {
    AnimatorController c;
    testing::TestReadContext ctx;
    c.ReadJson(Sound(), ctx);
    // The message reads errors[0] only when the assertion fails, and then the list has an entry.
    ASSERT_TRUE(ctx.errors.empty()) << ctx.errors[0];
    ASSERT_EQ(c.layers().size(), 1u);
    // The default state is held as an index, so "Idle" has become 0.
    EXPECT_EQ(c.layers()[0].defaultState, 0);
    ASSERT_EQ(c.bones().size(), 1u);
    EXPECT_EQ(c.bones()[0], "Hips/LegL");
    const AnimationClip& run = c.clips()[0];
    // 0.15 is halfway between the keys at 0 and 0.3, so x is halfway between 30 and -30.
    EXPECT_NEAR(run.SampleRotation(run.curves[0], 0.15f).eulerAngles().x, 0.0f, 0.01f);
    // The held angle is -30, which eulerAngles gives as 330.
    EXPECT_NEAR(run.SampleRotation(run.curves[0], 0.5f).eulerAngles().x, 330.0f, 0.01f)
        << "held at the last key after it";
}

TEST(ControllerJson, EveryBrokenPartIsReportedWithItsPath) {
    struct Case {
        const char* pointer;  // what to change, as a JSON pointer
        const char* value;    // the new value
        const char* expected;
    };
    // The pointer writes an index as /0 and a slash inside a key as ~1, while the message writes
    // [0] and leaves Hips/LegL as it is. Key time 0.9 is past the clip's length of 0.6, and key
    // time 0 repeats that of the key before it.
    const Case cases[] = {
        {"/layers/0/transitions/0/conditions/0/parameter", R"("Walk")",
         "/layers[0]/transitions[0]/conditions[0]/parameter: unknown parameter \"Walk\""},
        {"/layers/0/transitions/0/to", R"("Fly")", "/layers[0]/transitions[0]/to: no state"},
        {"/layers/0/transitions/0/from", R"("Fly")", "/layers[0]/transitions[0]/from: no state"},
        {"/layers/0/defaultState", R"("Fly")", "/layers[0]/defaultState: no state named"},
        {"/layers/0/states/1/clip", R"("Sprint")", "/layers[0]/states[1]/clip: no clip named"},
        {"/layers/0/states/1/speed", R"("fast")", "/layers[0]/states[1]/speed: expected a number"},
        {"/layers/0/states/1/name", R"("Idle")", "/layers[0]/states[1]/name: state \"Idle\""},
        {"/layers/0/weight", "2", "/layers[0]/weight: a layer weight runs from 0 to 1"},
        {"/layers/0/transitions/0/conditions", "[]", "/layers[0]/transitions[0]: a transition"},
        {"/layers/0/transitions/0/conditions/0/value", "false",
         "/layers[0]/transitions[0]/conditions[0]/value: a trigger condition"},
        {"/layers/0/transitions/0/blend", "0.1", "/layers[0]/transitions[0]/blend: unknown"},
        {"/layers", "[]", "/layers: a controller needs"},
        {"/parameters/1/type", R"("Float")", "/parameters[1]/type: expected \"Bool\""},
        {"/parameters/1/name", R"("Run")", "/parameters[1]/name: parameter \"Run\""},
        {"/clips/0/length", "0", "/clips[0]/length: a clip's length must be above 0"},
        {"/clips/0/bones/Hips~1LegL/rotation/1/0", "0.9",
         "/clips[0]/bones/Hips/LegL/rotation[1]: key time 0.9 is outside"},
        {"/clips/0/bones/Hips~1LegL/rotation/1/0", "0",
         "/clips[0]/bones/Hips/LegL/rotation[1]: key times must increase"},
        {"/clips/0/bones/Hips~1LegL/rotation/1/1", R"("up")",
         "/clips[0]/bones/Hips/LegL/rotation[1][1]: expected"},
        {"/clips/0/events/0/time", "1", "/clips[0]/events[0]/time: event time 1"},
        {"/clips/0/events/0/function", R"("")", "/clips[0]/events[0]/function: an event needs"},
        {"/clips/0/interpolation", R"("Cubic")", "/clips[0]/interpolation: expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pointer) + " = " + c.value);
        Json j = Sound();
        // Assigning through a JSON pointer adds a member that is not there yet. That is how speed,
        // weight, blend, interpolation and the condition's value get into a document that has none
        // of them.
        j[Json::json_pointer(c.pointer)] = Json::parse(c.value);
        AnimatorController controller;
        testing::TestReadContext ctx;
        controller.ReadJson(j, ctx);
        EXPECT_TRUE(ctx.Mentions(c.expected))
            << (ctx.errors.empty() ? "no error" : "got: " + ctx.errors[0]);
        EXPECT_TRUE(controller.empty()) << "a broken controller is not half kept";
    }
}

TEST(ControllerJson, TheLoaderNamesTheFileOfABrokenController) {
    RegisterAnimTypes();
    Engine engine;
    ContentLoader loader(engine);
    Json j = Sound();
    j["layers"][0]["transitions"][0]["conditions"][0]["parameter"] = "Walk";
    EXPECT_FALSE(loader.LoadAssetsFromString(j.dump(), "data/animation/Character.json"));
    const std::string report = loader.ErrorReport();
    EXPECT_NE(report.find("data/animation/Character.json"), std::string::npos) << report;
    EXPECT_NE(report.find("unknown parameter \"Walk\""), std::string::npos) << report;
    EXPECT_EQ(engine.FindAsset("C"), nullptr);

    // The same loader and asset name work after the refusal, so the failed try has left nothing
    // that blocks them.
    j = Sound();
    EXPECT_TRUE(loader.LoadAssetsFromString(j.dump(), "data/animation/Character.json"))
        << loader.ErrorReport();
    EXPECT_NE(engine.FindAsset<AnimatorController>("C"), nullptr);
}

}  // namespace
}  // namespace engine
