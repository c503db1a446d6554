/*
 * Covers the two ways a component's field is edited by hand. ApplyFieldText takes JSON text, and
 * either changes the field and returns an empty string, or leaves it alone and returns the reason.
 * SetFieldNumber takes a number and pulls it into the field's limits instead of refusing it. The
 * tests find fields by name through the Registry and read them back with FieldValue.
 */
#include <gtest/gtest.h>

#include "engine/devview/FieldEdit.hpp"
#include "tests/support/EngineFixture.hpp"

using namespace engine;
using namespace engine::devview;

namespace {

class Tuned : public MonoBehaviour {
public:
    float speed = 1.0f;
    int lives = 3;
    bool on = false;
    std::string label = "a";
    Ref<GameObject> target;
    int serial = 7;
    static void Reflect(TypeBuilder<Tuned>& t) {
        t.Field("speed", &Tuned::speed).Range(0.0f, 10.0f);
        t.Field("lives", &Tuned::lives).Min(0);
        t.Field("on", &Tuned::on);
        t.Field("label", &Tuned::label);
        t.Field("target", &Tuned::target);
        t.Field("serial", &Tuned::serial).ReadOnly();
    }
};

class FieldEditTest : public engine::testing::EngineFixture {
protected:
    FieldEditTest() {
        // Field() looks the type up by this name, so the two must stay the same.
        Registry::Instance().Register<Tuned>("DevViewTuned");
        tuned = Make("Thing")->AddComponent<Tuned>();
        // The object that the edits of target refer to by name.
        Make("Other");
    }
    // Returns a reference into the registered type's own field list, not to a copy. An unknown
    // name throws, so a misspelt field fails the test at once.
    const FieldInfo& Field(const std::string& name) const {
        const TypeInfo* info = Registry::Instance().Find("DevViewTuned");
        for (const FieldInfo& f : info->fields)
            if (f.name == name)
                return f;
        throw std::runtime_error("no field " + name);
    }
    std::string Apply(const std::string& field, const std::string& text) {
        return ApplyFieldText(engine(), Field(field), tuned, text);
    }
    Tuned* tuned = nullptr;
};

TEST_F(FieldEditTest, AcceptedEditsChangeTheComponent) {
    EXPECT_EQ(Apply("speed", "2.5"), "");
    EXPECT_EQ(tuned->speed, 2.5f);
    EXPECT_EQ(Apply("on", "true"), "");
    EXPECT_TRUE(tuned->on);
    // The text is parsed as JSON, so a string carries its own quotes.
    EXPECT_EQ(Apply("label", "\"bridge\""), "");
    EXPECT_EQ(tuned->label, "bridge");
    EXPECT_EQ(Apply("target", "\"Other\""), "");
    ASSERT_TRUE(tuned->target);
    EXPECT_EQ(tuned->target->name(), "Other");
    // A reference is shown as the name of the object it points to, the same form in which it was
    // entered.
    EXPECT_EQ(FieldValue(Field("target"), tuned), Json("Other"));
}

TEST_F(FieldEditTest, RefusedEditsSayWhyAndKeepTheOldValue) {
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"speed", "11", "outside the allowed range [0, 10]"},
        {"speed", "-1", "outside the allowed range [0, 10]"},
        {"lives", "-2", "below the allowed minimum 0"},
        {"lives", "2.5", "integer"},
        {"speed", "\"fast\"", "expected a number"},
        {"label", "{oops", "not valid JSON"},
        {"target", "\"Nobody\"", "nothing named 'Nobody'"},
        {"serial", "9", "read-only"},
    };
    for (const Case& c : cases) {
        // Taken as Json so that one comparison serves every field type in the table, the unset
        // reference included.
        const Json before = FieldValue(Field(c.field), tuned);
        const std::string error = Apply(c.field, c.text);
        EXPECT_NE(error.find(c.message), std::string::npos)
            << c.field << " " << c.text << ": " << error;
        EXPECT_EQ(FieldValue(Field(c.field), tuned), before) << c.field << " " << c.text;
    }
}

// 25 and -3 end at the limits 10 and 0 of speed. Lives has only a minimum, so -4 becomes 0 but 40
// stays. A read-only field ignores the call and keeps 7.
TEST_F(FieldEditTest, SlidersAndDragsStayInsideTheLimits) {
    SetFieldNumber(Field("speed"), tuned, 25.0);
    EXPECT_EQ(tuned->speed, 10.0f);
    SetFieldNumber(Field("speed"), tuned, -3.0);
    EXPECT_EQ(tuned->speed, 0.0f);
    SetFieldNumber(Field("lives"), tuned, -4.0);
    EXPECT_EQ(tuned->lives, 0);
    SetFieldNumber(Field("lives"), tuned, 40.0);
    EXPECT_EQ(tuned->lives, 40);
    SetFieldNumber(Field("serial"), tuned, 1.0);
    EXPECT_EQ(tuned->serial, 7);
}

}  // namespace
