/*
 * Pins down two pieces of tree bookkeeping: how a wood value is split into pieces of 125, 25, 5
 * and 1, and in which order a TreeSpawner keeps its trees. The split is checked both as a returned
 * list and as a refill of a list the caller keeps. The registry test compares pointers slot by
 * slot, so a removal that shifted the entries down instead of swapping would fail it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.hpp"
#include "game/trees/TreeController.hpp"
#include "game/trees/TreeSpawner.hpp"
#include "game/trees/TreeUtils.hpp"

namespace Quorvel::testing {
namespace {

TEST(WoodSplit, GreedyIntoPiecesOf125_25_5And1LargestFirst) {
    struct Case {
        int value;
        std::vector<int> parts;
    };
    // Zero and negative values give no pieces. For 249, one 125 leaves 124, four 25s leave 24,
    // four 5s leave 4, and four 1s finish it.
    const Case cases[] = {
        {0, {}},
        {-3, {}},
        {1, {1}},
        {4, {1, 1, 1, 1}},
        {5, {5}},
        {7, {5, 1, 1}},
        {30, {25, 5}},
        {130, {125, 5}},
        {156, {125, 25, 5, 1}},
        {249, {125, 25, 25, 25, 25, 5, 5, 5, 5, 1, 1, 1, 1}},
        {1000, {125, 125, 125, 125, 125, 125, 125, 125}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreeUtils::GetWoodCutCountValues(c.value), c.parts) << "value " << c.value;
}

TEST(WoodSplit, AKeptListHoldsOnlyTheLatestSplit) {
    // Ten stale entries, more than any split below, would show up if the call appended or failed
    // to shrink the list.
    std::vector<int> parts{9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    TreeUtils::GetWoodCutCountValues(30, parts);
    EXPECT_EQ(parts, (std::vector<int>{25, 5}));
    TreeUtils::GetWoodCutCountValues(0, parts);
    EXPECT_TRUE(parts.empty());
    TreeUtils::GetWoodCutCountValues(7, parts);
    EXPECT_EQ(parts, (std::vector<int>{5, 1, 1}));
}

class TreeRegistryTest : public engine::testing::EngineFixture {
protected:
    std::vector<TreeController*> Entries(const TreeSpawner& spawner) {
        std::vector<TreeController*> out;
        for (const auto& t : spawner.TreesControllers())
            out.push_back(t.get());
        return out;
    }
};

TEST_F(TreeRegistryTest, RemovalMovesTheLastTreeIntoTheFreedSlotAndTakesOnlyTheFirstEntry) {
    auto* spawner = Make("Spawner")->AddComponent<TreeSpawner>();
    // Added without their creation step, so they do not register on their own.
    engine::GameObject* holder = engine().CreateTemplate("Holder");
    TreeController* a = holder->AddComponent<TreeController>();
    TreeController* b = holder->AddComponent<TreeController>();
    TreeController* c = holder->AddComponent<TreeController>();

    spawner->RegisterTree(a);
    spawner->RegisterTree(b);
    spawner->RegisterTree(c);
    spawner->UnregisterTree(a);
    EXPECT_EQ(Entries(*spawner), (std::vector<TreeController*>{c, b}));

    // Duplicates are accepted: the list becomes c, b, b, and one removal must leave one b behind.
    spawner->RegisterTree(b);
    spawner->UnregisterTree(b);
    EXPECT_EQ(Entries(*spawner), (std::vector<TreeController*>{c, b}));

    spawner->UnregisterTree(a);  // not listed: nothing changes
    EXPECT_EQ(Entries(*spawner), (std::vector<TreeController*>{c, b}));

    spawner->UnregisterTree(c);
    spawner->UnregisterTree(b);
    EXPECT_TRUE(spawner->TreesControllers().empty());
}

}  // namespace
}  // namespace Quorvel::testing
