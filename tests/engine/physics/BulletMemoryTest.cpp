#include "engine/physics/bullet/BulletMemory.hpp"

#include <LinearMath/btAlignedAllocator.h>
#include <LinearMath/btAlignedObjectArray.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/physics/PhysicsWorld.hpp"

namespace engine::physics_detail {
namespace {

bool AlignedTo(const void* p, int alignment) {
    return reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(alignment) == 0;
}

// Sizes across the small steps, the class edges and the large classes, with the alignments
// Bullet asks for and a few it might.
TEST(BulletMemoryTest, BlocksAreAlignedDistinctAndWholeAcrossSizes) {
    struct Case {
        size_t size;
        int alignment;
    };
    const Case cases[] = {{1, 16},     {15, 16},   {16, 16},   {17, 16},       {100, 16}, {984, 16},
                          {1000, 16},  {1024, 16}, {4000, 16}, {70000, 16},    {48, 64},  {48, 128},
                          {3000, 256}, {8, 4},     {0, 16},    {100 << 20, 16}};
    std::vector<unsigned char*> blocks;
    for (const Case& c : cases) {
        auto* p = static_cast<unsigned char*>(btAlignedAlloc(c.size, c.alignment));
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_TRUE(AlignedTo(p, c.alignment < 16 ? 16 : c.alignment)) << c.size;
        std::memset(p, static_cast<int>(blocks.size() + 1), c.size);
        blocks.push_back(p);
    }
    // Filling one block wrote over none of the others.
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t k = 0; k < cases[i].size; k += 997)
            ASSERT_EQ(blocks[i][k], static_cast<unsigned char>(i + 1)) << cases[i].size;
    for (unsigned char* p : blocks)
        btAlignedFree(p);
    btAlignedFree(nullptr);
}

TEST(BulletMemoryTest, AFreedBlockIsReusedForTheNextRequestOfItsSize) {
    void* first = btAlignedAlloc(200, 16);
    btAlignedFree(first);
    const BulletPoolStats before = BulletPoolStatistics();
    void* again = btAlignedAlloc(200, 16);
    EXPECT_EQ(again, first);
    const BulletPoolStats after = BulletPoolStatistics();
    EXPECT_EQ(after.heapBlocks, before.heapBlocks);
    EXPECT_EQ(after.freeBlocks + 1, before.freeBlocks);
    // Another class does not take it.
    void* other = btAlignedAlloc(600, 16);
    EXPECT_NE(other, first);
    btAlignedFree(other);
    btAlignedFree(again);
}

#if defined(__SANITIZE_ADDRESS__)
// A kept block is off limits until handed out again, as freed heap memory is.
TEST(BulletMemoryTest, AKeptBlockIsOffLimitsToTheSanitizerUntilReused) {
    auto* p = static_cast<char*>(btAlignedAlloc(96, 16));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 95));
    btAlignedFree(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 95));
    auto* again = static_cast<char*>(btAlignedAlloc(96, 16));
    EXPECT_FALSE(__asan_address_is_poisoned(again));
    EXPECT_FALSE(__asan_address_is_poisoned(again + 95));
    btAlignedFree(again);
}
#endif

// Bullet's arrays grow and shrink as pairs and proxies come and go: once grown, the same churn
// runs on kept blocks alone.
TEST(BulletMemoryTest, ChurnOnceWarmedUpTakesNothingMoreFromTheHeap) {
    auto churn = [] {
        for (int round = 0; round < 20; ++round) {
            btAlignedObjectArray<int> a;
            for (int i = 0; i < 500; ++i)
                a.push_back(i);
            std::vector<void*> nodes;
            for (int i = 0; i < 64; ++i)
                nodes.push_back(btAlignedAlloc(48 + (i % 4) * 16, 16));
            for (void* n : nodes)
                btAlignedFree(n);
        }
    };
    churn();
    const size_t heap = BulletPoolStatistics().heapBlocks;
    const size_t inUse = BulletPoolStatistics().inUse;
    churn();
    EXPECT_EQ(BulletPoolStatistics().heapBlocks, heap);
    EXPECT_EQ(BulletPoolStatistics().inUse, inUse);
}

// A world made and torn down gives back all it took.
TEST(BulletMemoryTest, AWorldTornDownLeavesNoBlockInUse) {
    const size_t inUse = BulletPoolStatistics().inUse;
    {
        PhysicsWorld world;
        EXPECT_GT(BulletPoolStatistics().inUse, inUse);
    }
    EXPECT_EQ(BulletPoolStatistics().inUse, inUse);
}

}  // namespace
}  // namespace engine::physics_detail
