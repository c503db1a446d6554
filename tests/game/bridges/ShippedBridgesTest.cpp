#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/physics/Collider.hpp"
#include "game/GameTypes.hpp"
#include "game/carrying/BonusLevelChunkController.hpp"
#include "game/carrying/MultiplierController.hpp"
#include "game/carrying/WaterHoleController.hpp"
#include "game/carrying/WoodPlacer.hpp"
#include "game/levels/LevelDataProvider.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/trees/TreeController.hpp"
#include "game/trees/TreeData.hpp"
#include "game/trees/TreeUtils.hpp"

namespace {

using engine::Vector3;

// The shipped levels as authored: what the bridge rules need of the water and the gates.
class ShippedBridgesTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        Quorvel::RegisterGameTypes();
        const char* dir = std::getenv("BRIDGEWOOD_CONTENT");
        ASSERT_NE(dir, nullptr) << "BRIDGEWOOD_CONTENT names the content folder";
        loader_ = std::make_unique<engine::ContentLoader>(engine());
        ASSERT_TRUE(loader_->Load(dir)) << loader_->ErrorReport();
        loader_->LoadScene();
        provider = engine().FindObjectOfType<Quorvel::LevelDataProvider>();
        ASSERT_NE(provider, nullptr);
        ASSERT_FALSE(provider->_levelData.empty());
    }

    static void Walk(engine::Transform* t, const std::function<void(engine::GameObject*)>& f) {
        f(t->gameObject());
        for (engine::Transform* c : t->children())
            Walk(c, f);
    }
    static int CountOf(engine::Transform* root, const std::string& typeName) {
        int n = 0;
        Walk(root, [&](engine::GameObject* o) {
            for (const auto& c : o->components()) {
                const engine::TypeInfo* info = engine::Registry::Instance().FindFor(*c);
                n += info && info->name == typeName ? 1 : 0;
            }
        });
        return n;
    }

    std::unique_ptr<engine::ContentLoader> loader_;
    Quorvel::LevelDataProvider* provider = nullptr;
};

TEST_F(ShippedBridgesTest, EveryWaterVolumeReachesBelowTheSinkLineAcrossTheWholeTrack) {
    for (const auto& entry : provider->_levelData) {
        engine::Transform* level = entry.levelEnvironment->transform();
        SCOPED_TRACE(level->gameObject()->name());
        int holes = 0;
        Walk(level, [&](engine::GameObject* o) {
            if (!o->GetComponent<Quorvel::WaterHoleController>())
                return;
            ++holes;
            auto* box = o->GetComponent<engine::BoxCollider>();
            ASSERT_NE(box, nullptr) << o->name();
            EXPECT_TRUE(box->isTrigger()) << o->name();
            const Vector3 lo = o->transform()->TransformPoint(box->center() - box->size() * 0.5f);
            const Vector3 hi = o->transform()->TransformPoint(box->center() + box->size() * 0.5f);
            // Falls are judged only inside the volume, so it must hold the whole fall; and the
            // bonus run steers out to x = +-3.
            EXPECT_LT(lo.y, Quorvel::WoodPlacer::SinkHeight - 2.0f) << o->name();
            EXPECT_GT(hi.y, 7.0f) << o->name();  // the hop's peak stays inside
            EXPECT_LT(lo.x, -3.4f) << o->name();
            EXPECT_GT(hi.x, 3.4f) << o->name();
        });
        EXPECT_GE(holes, 2);  // at least one hole on the way and the bonus water
    }
}

TEST_F(ShippedBridgesTest, EveryLevelEndsInBonusWaterWithGatesInOrderAndRoomForAllItsWood) {
    for (const auto& entry : provider->_levelData) {
        Quorvel::LevelEnvironment* env = entry.levelEnvironment.get();
        SCOPED_TRACE(env->gameObject()->name());
        Quorvel::BonusLevelChunkController* chunk = env->_bonusLevelChunkController.get();
        ASSERT_NE(chunk, nullptr);
        ASSERT_GE(chunk->_multipliers.size(), 5u);
        float lastZ = -1e9f;
        for (const auto& gate : chunk->_multipliers) {
            ASSERT_TRUE(gate);
            // Waiting, out of sight, until the bonus run drops it in; numbered along the run.
            EXPECT_FALSE(gate->gameObject()->activeSelf());
            const float z = gate->transform()->position().z;
            EXPECT_GT(z, lastZ);
            lastZ = z;
        }
        // The water runs on past the last gate and far enough for every piece of wood the
        // level can give (every piece of every tree chopped, 4 an axe) plus the final hop, so the
        // run always ends on the water.
        engine::GameObject* water = nullptr;
        Walk(chunk->transform(), [&](engine::GameObject* o) {
            if (o->GetComponent<Quorvel::WaterHoleController>())
                water = o;
        });
        ASSERT_NE(water, nullptr);
        auto* box = water->GetComponent<engine::BoxCollider>();
        const float start =
            water->transform()->TransformPoint(box->center() - box->size() * 0.5f).z;
        const float end = water->transform()->TransformPoint(box->center() + box->size() * 0.5f).z;
        int wood = 4 * CountOf(env->transform(), "AxeCollectibleController");
        for (Quorvel::TreeController* tree :
             env->gameObject()->GetComponentsInChildren<Quorvel::TreeController>(true)) {
            ASSERT_NE(tree->Data(), nullptr);
            const Quorvel::TreeData& data = *tree->Data();
            wood += static_cast<int>(data.woodCountRange.Max()) *
                    static_cast<int>(Quorvel::TreeUtils::GetWoodCutCountValues(data.value).size());
        }
        EXPECT_GT(end, lastZ + 13.0f);
        EXPECT_GT(end - start, 0.25f * static_cast<float>(wood) + 13.0f) << wood << " wood";
        EXPECT_GT(start, env->_finishLine->position().z);
    }
}

}  // namespace
