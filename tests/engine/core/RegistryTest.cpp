/*
 * Exercises the reflection layer from JSON to C++ and back. Records list their fields in Reflect,
 * ReadFields fills an object from JSON by that list, and problems go to a ReadContext, here one
 * that stores them with their paths so that tests can compare whole messages. Later tests write a
 * record back with FieldCodec, match objects to the types held by the shared Registry, and look up
 * copies in a CloneMap before and after it is sorted.
 */
#include <gtest/gtest.h>

#include "engine/content/FieldCodec.hpp"

using namespace engine;

namespace {
enum class Kind { Small, Large };

// A record used as a field of another record, so that reading has to descend a level and errors
// gain a second path part.
struct Range2 {
    float min = 0, max = 1;
    static void Reflect(RecordBuilder<Range2>& b) {
        b.Field("min", &Range2::min);
        b.Field("max", &Range2::max);
    }
};

// Holds a field for each kind of value the tests read. The defaults matter: 3 for count is what
// the tests look for after a refused value, so changing it breaks them.
struct Sample {
    int count = 3;
    float speed = 1.0f;
    bool on = false;
    std::string text;
    Vector3 offset;
    Color tint;
    Kind kind = Kind::Small;
    Range2 range;
    std::vector<int> list;
    std::vector<float> weights;
    static void Reflect(RecordBuilder<Sample>& b) {
        b.Field("count", &Sample::count).Min(0);
        b.Field("speed", &Sample::speed).Range(0.0f, 10.0f);
        b.Field("on", &Sample::on);
        b.Field("text", &Sample::text);
        b.Field("offset", &Sample::offset);
        b.Field("tint", &Sample::tint);
        b.Field("kind", &Sample::kind);
        b.Field("range", &Sample::range);
        b.Field("list", &Sample::list);
        b.Field("weights", &Sample::weights).Range(0.0f, 100.0f);
    }
};

// Collects errors with the JSON path, like the loader does.
class TestContext : public ReadContext {
public:
    std::vector<std::string> errors;
    // The way from the root to the value being read. Each push needs its pop, or later errors
    // would carry a stale prefix.
    std::vector<std::string> path;
    // Joins the path at the moment of the error, since the stack changes afterwards. With "range"
    // and "min" pushed, the result is "/range/min: expected a number".
    void Error(const std::string& message) override {
        std::string p;
        for (const auto& s : path)
            p += "/" + s;
        errors.push_back(p + ": " + message);
    }
    void PushPath(const std::string& s) override { path.push_back(s); }
    void PopPath() override { path.pop_back(); }
    // References are dropped here, as the records read in these tests hold none.
    void DeferReference(const std::string&, const char*, std::function<bool(Object*)>) override {}
};
}  // namespace

// Ties each Kind to its text in JSON. The order of the entries is also the order in which an error
// lists the choices, "Small, Large".
template <>
struct engine::EnumNames<Kind> {
    static constexpr std::pair<Kind, const char*> values[] = {{Kind::Small, "Small"},
                                                              {Kind::Large, "Large"}};
};

TEST(Registry, ReadsEveryValueKind) {
    Sample s;
    TestContext ctx;
    // The weights field is absent here and no error is expected, so a missing field simply keeps
    // its default.
    const Json j = Json::parse(R"({"count": 5, "speed": 2.5, "on": true, "text": "hi",
        "offset": [1, 2, 3], "tint": "#FF000080", "kind": "Large",
        "range": {"min": 2, "max": 4}, "list": [1, 2]})");
    ReadFields(RecordFields<Sample>(), &s, j, ctx, "record");
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
    EXPECT_EQ(s.count, 5);
    EXPECT_FLOAT_EQ(s.speed, 2.5f);
    EXPECT_TRUE(s.on);
    EXPECT_EQ(s.text, "hi");
    EXPECT_EQ(s.offset, (Vector3{1, 2, 3}));
    // The last two hex digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502, hence the
    // tolerance.
    EXPECT_NEAR(s.tint.a, 0.5f, 0.01f);
    EXPECT_EQ(s.kind, Kind::Large);
    EXPECT_FLOAT_EQ(s.range.max, 4.0f);
    EXPECT_EQ(s.list, (std::vector<int>{1, 2}));
}

TEST(Registry, ReportsEveryErrorWithItsPathAndKeepsDefaults) {
    Sample s;
    TestContext ctx;
    const Json j = Json::parse(R"({"count": "many", "speed": 11, "bogus": 1, "offset": [1, 2],
        "kind": "Huge", "range": {"min": "x"}, "list": [1, "two"], "tint": [2, 0, 0]})");
    ReadFields(RecordFields<Sample>(), &s, j, ctx, "record");
    // The errors come in sorted order of the JSON keys, not in the order of the text or of
    // Reflect, so "bogus" is first although it is written third. One bad field does not stop the
    // others from being read.
    const std::vector<std::string> expectedPrefixes = {
        "/bogus: unknown field",
        "/count: expected an integer",
        "/kind: expected one of Small, Large",
        "/list/[1]: expected an integer",
        "/offset: expected a vector",
        "/range/min: expected a number",
        "/speed: value 11 is outside the allowed range [0, 10]",
        "/tint: colour channels must be in 0-1"};
    // Must end the test on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(ctx.errors.size(), expectedPrefixes.size());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message free.
    for (size_t i = 0; i < expectedPrefixes.size(); ++i)
        EXPECT_EQ(ctx.errors[i].rfind(expectedPrefixes[i], 0), 0u) << ctx.errors[i];
    EXPECT_EQ(s.count, 3) << "a bad value leaves the default";
}

TEST(Registry, IntegersOutOfRangeOrFractionalAreRefused) {
    // 3000000000 is above the int maximum of 2147483647. 1e300 and -1e19 do not fit even 64 bits,
    // so they have to be refused before any conversion to an integer.
    const char* cases[] = {R"({"count": 1e300})", R"({"count": 3000000000})", R"({"count": 2.5})",
                           R"({"count": -1e19})"};
    for (const char* text : cases) {
        Sample s;
        TestContext ctx;
        ReadFields(RecordFields<Sample>(), &s, Json::parse(text), ctx, "record");
        EXPECT_FALSE(ctx.errors.empty()) << text;
        EXPECT_EQ(s.count, 3) << text;
    }
    Sample s;
    TestContext ctx;
    // A number written with a decimal point is accepted when its value is whole.
    ReadFields(RecordFields<Sample>(), &s, Json::parse(R"({"count": 4.0})"), ctx, "record");
    EXPECT_TRUE(ctx.errors.empty());
    EXPECT_EQ(s.count, 4);
}

TEST(Registry, NegativeBelowMinIsRefused) {
    Sample s;
    TestContext ctx;
    ReadFields(RecordFields<Sample>(), &s, Json::parse(R"({"count": -1})"), ctx, "record");
    ASSERT_EQ(ctx.errors.size(), 1u);
    EXPECT_NE(ctx.errors[0].find("below the allowed minimum 0"), std::string::npos);
}

TEST(Registry, LimitsOfAListHoldForEveryElement) {
    struct Case {
        const char* json;
        std::vector<std::string> errors;
    };
    // An error names the index of the offending element: in the third case 10 passes, while 101
    // and -1 are each reported. An empty list has nothing to break the limits.
    const Case cases[] = {
        {R"({"weights": [0, 50, 100]})", {}},
        {R"({"weights": []})", {}},
        {R"({"weights": [10, 101, -1]})",
         {"/weights/[1]: value 101 is outside the allowed range [0, 100]",
          "/weights/[2]: value -1 is outside the allowed range [0, 100]"}},
    };
    for (const Case& c : cases) {
        Sample s;
        TestContext ctx;
        ReadFields(RecordFields<Sample>(), &s, Json::parse(c.json), ctx, "record");
        EXPECT_EQ(ctx.errors, c.errors) << c.json;
    }
}

namespace {
struct Widths {
    uint8_t small = 1;
    int64_t wide = 2;
    unsigned count = 3;
    double precise = 4.0;
    static void Reflect(RecordBuilder<Widths>& b) {
        b.Field("small", &Widths::small);
        b.Field("wide", &Widths::wide);
        b.Field("count", &Widths::count);
        b.Field("precise", &Widths::precise);
    }
};

// Writing needs a context that can name referenced objects. Widths has no references, so an empty
// name is enough.
struct NullNames final : WriteContext {
    std::string ReferenceName(const Object*) override { return ""; }
};
}  // namespace

// Each whole number takes what its own C++ type holds, no more, and reads back as it was
// written; a refused value leaves the old one.
TEST(Registry, AWholeNumberTakesWhatItsOwnTypeHolds) {
    struct Case {
        const char* json;
        std::vector<std::string> errors;
        Json written;
    };
    // In the first case 4000000000 is too big for an int but fits a 32-bit unsigned. In the
    // second, 256 is one past what uint8_t holds and -1 must not wrap round to a large unsigned
    // value, so small and count stay at 1 and 3 while the good fields beside them are still taken.
    const Case cases[] = {
        {R"({"small": 255, "wide": -9000000000, "count": 4000000000, "precise": 1e300})",
         {},
         Json::parse(R"({"small": 255, "wide": -9000000000, "count": 4000000000,
                         "precise": 1e300})")},
        {R"({"small": 256, "count": -1, "wide": 2.0, "precise": 2.5})",
         {"/count: integer -1 is out of range", "/small: integer 256 is out of range"},
         Json::parse(R"({"small": 1, "wide": 2, "count": 3, "precise": 2.5})")},
        {R"({"wide": 9.5, "small": "7"})",
         {"/small: expected an integer, got string", "/wide: expected an integer, got 9.5"},
         Json::parse(R"({"small": 1, "wide": 2, "count": 3, "precise": 4.0})")},
    };
    for (const Case& c : cases) {
        Widths w;
        TestContext ctx;
        ReadFields(RecordFields<Widths>(), &w, Json::parse(c.json), ctx, "record");
        EXPECT_EQ(ctx.errors, c.errors) << c.json;
        NullNames names;
        const Json written = FieldCodec<Widths>::Write(w, names);
        // Json compares numbers by value, whether stored as signed or unsigned, so equality alone
        // would not show which kind was written.
        EXPECT_EQ(written, c.written) << c.json;
        // Unsigned values are written as unsigned, signed as signed.
        EXPECT_TRUE(written["count"].is_number_unsigned());
        EXPECT_FALSE(written["wide"].is_number_unsigned());
    }
}

namespace {
class ProbeBase : public Behaviour {};
class ProbeDerived : public ProbeBase {};
class ProbeOther : public Behaviour {};
}  // namespace

// A type's info finds its own objects, those of the types made from it, and nothing else,
// whichever of them it is handed.
TEST(Registry, ATypesInfoTakesItsOwnObjectsAndThoseOfItsKinds) {
    Registry& registry = Registry::Instance();
    TypeInfo& base = registry.Register<ProbeBase>("RegistryTestProbeBase");
    ProbeBase exact;
    ProbeDerived derived;
    ProbeOther other;
    EXPECT_TRUE(base.isComponent);
    EXPECT_EQ(base.self(&exact), static_cast<void*>(&exact));
    // The cast goes through ProbeBase because the result has to be the address of the object's
    // ProbeBase part, which is what a caller will turn the void pointer back into.
    EXPECT_EQ(base.self(&derived), static_cast<void*>(static_cast<ProbeBase*>(&derived)));
    EXPECT_EQ(base.self(&other), nullptr);
    EXPECT_EQ(base.self(nullptr), nullptr);
    // An object is found by its own type only: a kind that is not registered has no info.
    EXPECT_EQ(registry.FindFor(exact), &base);
    // Has to come before ProbeDerived is registered below: it shows that the base's info is not
    // used as a fallback for a derived object.
    EXPECT_EQ(registry.FindFor(derived), nullptr);
    TypeInfo& made = registry.Register<ProbeDerived>("RegistryTestProbeDerived");
    EXPECT_EQ(registry.FindFor(derived), &made);
    EXPECT_EQ(registry.Find(std::type_index(typeid(ProbeDerived))), &made);
}

// Lookups made while the copy is filled search one by one; once sorted, by halves, with the
// same answers: the last copy given for an object, and anything outside the copy as itself.
TEST(Registry, ACloneMapGivesTheSameCopiesBeforeAndAfterSorting) {
    std::vector<ProbeBase> from(40);
    std::vector<ProbeBase> to(40);
    ProbeBase outside;
    ProbeBase again;
    CloneMap map;
    // The test compares first and then decrements, so the body sees 39 down to 0 and the unsigned
    // index is never used after wrapping.
    for (size_t i = from.size(); i-- > 0;)  // not in address order
        map.Add(&from[i], &to[i]);
    map.Add(&from[7], &again);  // given twice: the later one holds
    // The first pass looks up in the order of adding, the second after Sort. The doubled entry for
    // from[7] guards against a sort that loses track of which copy was added last.
    for (bool sorted : {false, true}) {
        if (sorted)
            map.Sort();
        for (size_t i = 0; i < from.size(); ++i)
            EXPECT_EQ(map.Remap(&from[i]), i == 7 ? &again : &to[i]) << i << " sorted " << sorted;
        EXPECT_EQ(map.Remap(&outside), &outside);
        EXPECT_EQ(map.Remap(nullptr), nullptr);
    }
}
