/*
 * Checks that cloning several trees at once makes new objects whose references point into the
 * copies, and that waking them is a separate step. Each test builds small templates, links them
 * through Body references, clones them and compares the links. Recorder's shared log shows whether
 * a copy was woken.
 */
#include <gtest/gtest.h>

#include "ContentTestSupport.hpp"
#include "tests/support/EngineFixture.hpp"

using namespace engine;
using namespace contenttest;

namespace {

class CloneTreesTest : public engine::testing::EngineFixture {
protected:
    CloneTreesTest() {
        RegisterTestTypes();
        // The log is shared by the tests, so entries from an earlier one would upset the
        // comparisons below.
        Recorder::Log().clear();
    }
};

TEST_F(CloneTreesTest, TemplateCopiesStayTemplatesAndAreNeverWoken) {
    GameObject* wheel = engine().CreateTemplate("Wheel");
    GameObject* hub = engine().CreateGameObject("Hub", wheel->transform());
    auto* body = wheel->AddComponent<Body>();
    body->target = hub;
    hub->AddComponent<Recorder>();
    GameObject* cart = engine().CreateTemplate("Cart");

    // The last argument, true, makes the copies templates; the one before it places them under
    // cart.
    GameObject* copy = engine().CloneTrees({wheel}, cart->transform(), true).front();
    EXPECT_TRUE(copy->IsTemplate());
    EXPECT_EQ(copy->transform()->parent(), cart->transform());
    GameObject* copiedHub = copy->transform()->Find("Hub")->gameObject();
    EXPECT_TRUE(copiedHub->IsTemplate());
    // The reference has moved from the original hub to its copy.
    EXPECT_EQ(copy->GetComponent<Body>()->target.get(), copiedHub);
    EXPECT_TRUE(Recorder::Log().empty());
    EXPECT_EQ(engine().objectCount(), 0u);
    // Only roots are found as templates.
    EXPECT_EQ(engine().FindTemplate("Wheel"), wheel);

    GameObject* loose = engine().CloneTrees({wheel}, nullptr, true).front();
    EXPECT_TRUE(loose->IsTemplate());
    EXPECT_EQ(loose->transform()->parent(), nullptr);
    EXPECT_EQ(engine().objectCount(), 0u);
}

TEST_F(CloneTreesTest, ReferencesBetweenCopiedTreesFollowAndTheCallerWakes) {
    GameObject* a = engine().CreateTemplate("A");
    GameObject* b = engine().CreateTemplate("B");
    GameObject* spark = engine().CreateTemplate("Spark");
    auto* ab = a->AddComponent<Body>();
    ab->target = b;                         // a later tree
    ab->prefab = spark;                     // outside the copied trees: kept
    b->AddComponent<Body>()->partner = ab;  // an earlier tree
    b->AddComponent<Recorder>();

    // One call covers both trees, so a's link to b and b's link back to a can both be moved.
    auto roots = engine().CloneTrees({a, b}, nullptr, false);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_FALSE(roots[0]->IsTemplate());
    EXPECT_EQ(roots[0]->GetComponent<Body>()->target.get(), roots[1]);
    EXPECT_EQ(roots[0]->GetComponent<Body>()->prefab.get(), spark);
    EXPECT_EQ(roots[1]->GetComponent<Body>()->partner.get(), roots[0]->GetComponent<Body>());
    EXPECT_TRUE(Recorder::Log().empty());
    engine().AwakeTrees(roots);
    // B's copy holds the one Recorder, so A adds no entries.
    EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"Awake B", "OnEnable B"}));
}

}  // namespace
