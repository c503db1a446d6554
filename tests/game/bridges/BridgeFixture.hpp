#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../spine/SpineFixture.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "game/carrying/BagController.hpp"
#include "game/carrying/BonusLevelChunkController.hpp"
#include "game/carrying/MultiplierController.hpp"
#include "game/carrying/WaterHoleController.hpp"
#include "game/carrying/WoodCollector.hpp"
#include "game/carrying/WoodPlacer.hpp"
#include "game/levels/FinishLineController.hpp"
#include "game/player/GravityController.hpp"
#include "game/player/PlayerAnimController.hpp"
#include "game/trees/WoodController.hpp"

namespace Quorvel::testing {

// The track of the one level: ground from behind the start, a water hole, more ground up to
// the finish line, then the bonus water with its gates (z measured from the bonus water's start).
struct BridgeLevel {
    float holeZ = 8.0f;
    float holeLength = 20.0f;
    float finishZ = 60.0f;
    float bonusLength = 80.0f;
    std::vector<float> gateZs;
    // How far the hole's trigger keeps off each bank; below 0 it reaches back over the near bank,
    // so the character enters the water while the ground is still under it.
    float holeTriggerInset = 0.45f;
};

// The spine scene with a running character that builds bridges: its body, gravity, collider
// tagged "Player", the plank marker and the bridge builder, in a level with ground, water and a
// bonus stretch, all made the way the shipped content makes them.
class BridgeTest : public SpineTest {
protected:
    static constexpr float PhysicsDt = 0.02f;
    static constexpr const char* PlankTag = "Plank";

    // Call this before Play, which uses the collector made here. It fills the pointers at the end
    // of the class anew on each call, so a test that relaunches must build again before using
    // them.
    void BuildBridgeScene(const BridgeLevel& lv = {}) {
        // BuildLevel puts the banks on this same layer number, so the two must change together.
        engine().settings().layers[8] = "Ground";
        SceneOptions options;
        options.levelCount = 1;
        options.finishLineZ = lv.finishZ;
        options.withMovement = true;
        options.withAnalytics = false;
        SpineScene& s = Build(options);
        BuildLevel(lv);

        engine::GameObject* player = s.player->gameObject();
        s.body->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
        gravity = player->AddComponent<GravityController>();
        anim = player->AddComponent<PlayerAnimController>();
        engine::GameObject* collider = Make("PlayerCollider", player->transform());
        collider->SetTag("Player");
        auto* capsule = collider->AddComponent<engine::CapsuleCollider>();
        // A height of 1.8 centred at 0.9 puts the capsule's bottom at the body's origin, so Y()
        // reads 0 while the character stands on ground whose top is at 0.
        capsule->SetCenter({0.0f, 0.9f, 0.0f});
        capsule->SetRadius(0.35f);
        capsule->SetHeight(1.8f);
        marker = Make("WoodPlace", player->transform())->transform();
        // Just under the feet and a little behind them. Planks take their height from this point,
        // which is why tests expect them at y -0.05.
        marker->SetLocalPosition({0.0f, -0.05f, -0.2f});
        plankTemplate = MakeTemplate("Plank");
        // Laid planks carry the template's tag, and Planks() counts them by it.
        plankTemplate->SetTag(PlankTag);

        // The wood stack on the back, with one display piece for the flight to a plank.
        bag = Make("WoodBag", player->transform())->transform();
        auto* sway = player->AddComponent<BagController>();
        FieldAuthoring::Author(*sway, R"({"_bag": "bag", "_rigidbody": "body"})",
                               {{"bag", bag}, {"body", s.body}});
        woodTemplate = MakeTemplate("WoodPiece");
        woodTemplate->AddComponent<WoodController>();
        // This piece shares the bag with the stacked wood, so StackedPieces has to leave it out by
        // pointer.
        display = Make("DisplayPiece", bag);
        display->SetActive(false);
        engine::Transform* textAnchor = Make("TextAnchor", player->transform())->transform();
        collector = player->AddComponent<WoodCollector>();
        FieldAuthoring::Author(*collector,
                               R"({"_woodPrefab": "piece", "_bag": "bag", "_bagController": "sway",
                                   "_text": "text", "_cachedWood": ["display"]})",
                               {{"piece", woodTemplate->transform()},
                                {"bag", bag},
                                {"sway", sway},
                                {"text", textAnchor},
                                {"display", display}});
        FieldAuthoring::Author(*s.player,
                               R"({"_woodCollector": "collector", "_bagController": "sway"})",
                               {{"collector", collector}, {"sway", sway}});

        // Made after the collector, gravity and animation components because it refers to all of
        // them. The player in turn needs the placer, so that link is authored last, apart from the
        // player's other fields.
        placer = player->AddComponent<WoodPlacer>();
        placer->_woodCollector = collector;
        placer->_woodBrigdePrefab = plankTemplate;
        placer->_playerController = s.player;
        placer->_woodToPlaceTransform = marker;
        placer->_playerMovement = s.movement;
        placer->_rigidbody = s.body;
        placer->_gravityController = gravity;
        placer->_playerAnimController = anim;
        FieldAuthoring::Author(*s.player, R"({"_woodPlacer": "placer"})", {{"placer", placer}});
    }

    // Deep banks of solid ground around the hole, as the shipped levels have them.
    void BuildLevel(const BridgeLevel& lv) {
        // This is the template that levels are loaded from, so these parts have to be in place
        // before the run starts.
        engine::GameObject* root = scene_.levelTemplates[0];
        // Each bank is a box centred midway between its two ends. From -6 to 8 gives centre z 1
        // and length 14. The centre at y -3 with height 6 puts the top face at exactly 0, where
        // the character's feet are.
        auto ground = [&](const std::string& name, float from, float to) {
            engine::GameObject* g = MakeTemplate(name, root->transform());
            g->SetLayer(8);
            g->transform()->SetLocalPosition({0.0f, -3.0f, (from + to) * 0.5f});
            g->AddComponent<engine::BoxCollider>()->SetSize({6.0f, 6.0f, to - from});
        };
        // A hole length of zero or less asks for a level without a hole: one unbroken bank up to
        // the bonus water.
        if (lv.holeLength <= 0.0f) {
            ground("Ground", -6.0f, lv.finishZ + 2.0f);
        } else {
            ground("Ground1", -6.0f, lv.holeZ);
            // The bank reaches 2 past the finish line, the same offset at which the bonus stretch
            // is placed, so the two meet without a gap.
            ground("Ground2", lv.holeZ + lv.holeLength, lv.finishZ + 2.0f);
            BuildHole(root, lv);
        }

        // The scene build has already put this object in the template at finishZ; only its trigger
        // and controller are added here.
        engine::GameObject* finish = root->transform()->Find("FinishLine")->gameObject();
        auto* finishBox = finish->AddComponent<engine::BoxCollider>();
        finishBox->SetIsTrigger(true);
        finishBox->SetCenter({0.0f, 2.0f, 0.0f});
        finishBox->SetSize({6.0f, 4.0f, 0.5f});
        auto* line = finish->AddComponent<FinishLineController>();
        line->_levelEnvironment = root->GetComponent<LevelEnvironment>();
        FieldAuthoring::Author(*line, R"({"_collider": "box"})", {{"box", finishBox}});

        engine::GameObject* bonus = MakeTemplate("BonusStretch", root->transform());
        bonus->transform()->SetLocalPosition({0.0f, 0.0f, lv.finishZ + 2.0f});
        auto* chunk = bonus->AddComponent<BonusLevelChunkController>();
        // Gates() reaches the gates through this link, so it must point at the chunk that receives
        // them below.
        root->GetComponent<LevelEnvironment>()->_bonusLevelChunkController = chunk;
        engine::GameObject* water = MakeTemplate("Water", bonus->transform());
        auto* waterBox = water->AddComponent<engine::BoxCollider>();
        waterBox->SetIsTrigger(true);
        // The near edge is held back 0.45 from the bank while the far edge stays at the full
        // length. With 80 the centre is 40.225 and the size 79.55, so the trigger spans 0.45 to
        // 80. In height it spans -8 to 10, which holds both the hop of about 6.2 and the fall.
        waterBox->SetCenter({0.0f, 1.0f, (0.45f + lv.bonusLength) * 0.5f});
        waterBox->SetSize({8.0f, 18.0f, lv.bonusLength - 0.45f});
        water->AddComponent<WaterHoleController>();
        // Gates rest at local y -1.8, so this lift puts them on the water.
        engine::GameObject* gates = MakeTemplate("Gates", bonus->transform());
        gates->transform()->SetLocalPosition({0.0f, 1.8f, 0.0f});
        for (size_t i = 0; i < lv.gateZs.size(); ++i)
            chunk->_multipliers.push_back(
                MakeGate("Gate" + std::to_string(i + 1), gates->transform(), lv.gateZs[i]));
    }

    // By default the trigger keeps clear of both banks by more than the character's radius.
    void BuildHole(engine::GameObject* root, const BridgeLevel& lv) {
        engine::GameObject* hole = MakeTemplate("WaterHole", root->transform());
        hole->transform()->SetLocalPosition({0.0f, 0.0f, lv.holeZ});
        auto* holeBox = hole->AddComponent<engine::BoxCollider>();
        holeBox->SetIsTrigger(true);
        holeBox->SetCenter({0.0f, 1.0f, lv.holeLength * 0.5f});
        holeBox->SetSize({8.0f, 18.0f, lv.holeLength - 2.0f * lv.holeTriggerInset});
        hole->AddComponent<WaterHoleController>();
    }

    MultiplierController* MakeGate(const std::string& name, engine::Transform* parent, float z) {
        engine::GameObject* gate = MakeTemplate(name, parent);
        // Gates start hidden, as in the shipped levels, and wait for the bonus run to show them.
        gate->SetActive(false);
        gate->transform()->SetLocalPosition({0.0f, 4.0f, z});
        auto* box = gate->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        // The box spans 3.5 below to 2.5 above the gate's origin. At rest on the water that covers
        // the character's 1.8 of height.
        box->SetCenter({0.0f, -0.5f, 0.0f});
        box->SetSize({2.2f, 6.0f, 1.0f});
        auto* controller = gate->AddComponent<MultiplierController>();
        engine::GameObject* view = MakeTemplate("View", gate->transform());
        engine::GameObject* label = MakeTemplate("Label", gate->transform());
        label->SetActive(false);
        controller->_view = view->transform();
        controller->_amountText = label->AddComponent<engine::TextMesh>();
        controller->_collider = box;
        return controller;
    }

    // The loaded copies of the gates, in list order.
    std::vector<MultiplierController*> Gates() const {
        // Needs a loaded level, since it goes through LoadedLevel() and not through the template.
        std::vector<MultiplierController*> out;
        for (const auto& g : LoadedLevel()->_bonusLevelChunkController->_multipliers)
            out.push_back(g.get());
        return out;
    }

    void Frame() { Step(1, PhysicsDt); }
    // Steps physics-long frames until `done` holds; false if it never did within `seconds`.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        // The condition is tested before each frame and once more after the last, so one that
        // already holds costs no frame and one met by the final frame still counts.
        for (int i = 0; i < static_cast<int>(seconds / PhysicsDt); ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    // Adding a half rounds to the nearest frame, so a quotient that lands just under a whole
    // number does not lose one: 0.9 s is 45 frames.
    void RunFor(float seconds) { Step(static_cast<int>(seconds / PhysicsDt + 0.5f), PhysicsDt); }

    // Launch, touch, and the wood the character carries into the run.
    void Play(int wood) {
        // A failed assertion here returns only from Play, not from the calling test. The wood is
        // added once the state is Started.
        StartPlay();
        ASSERT_EQ(State(), GameState::Started);
        collector->AddExtraWoods(wood);
    }
    // The pieces in the column on the back, leaving out the display piece.
    int StackedPieces() const {
        int n = 0;
        // A piece marked for destruction can still be a child of the bag until the destruction is
        // carried out, so it is skipped to keep the count in step with the wood count.
        for (engine::Transform* t : bag->children())
            n += t->gameObject() != display && !t->gameObject()->IsDestroyPending() ? 1 : 0;
        return n;
    }

    int Planks() { return static_cast<int>(engine().FindGameObjectsWithTag(PlankTag).size()); }
    float Y() const { return scene_.body->position().y; }
    // The body's height is frozen while it runs on planks and released when it falls or reaches
    // ground, so this tells bridging apart from both.
    bool HeightLocked() const {
        return engine::HasAny(scene_.body->constraints(),
                              engine::RigidbodyConstraints::FreezePositionY);
    }
    int WoodCount() const { return scene_.score->WoodCount(); }

    // Plain pointers that own nothing; they are null until BuildBridgeScene has run.
    GravityController* gravity = nullptr;
    PlayerAnimController* anim = nullptr;
    engine::Transform* marker = nullptr;
    engine::GameObject* plankTemplate = nullptr;
    engine::Transform* bag = nullptr;
    engine::GameObject* woodTemplate = nullptr;
    engine::GameObject* display = nullptr;
    WoodCollector* collector = nullptr;
    WoodPlacer* placer = nullptr;
};

}  // namespace Quorvel::testing
