/*
 * Builds a character with its full carrying setup on top of the spine scene, so tests can feed it
 * wood and axes by direct calls or through colliders. BuildCarrying creates the meshes and
 * templates first, then the bags, anchors and display pools, and last the collectors and player
 * fields that refer to them. Everything it makes is recorded in one Carrying struct, which the
 * helpers and tests read afterwards. ChoppedPiece and Pickup clone the stored templates, so
 * BuildCarrying has to run before them.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SpineFixture.hpp"
#include "engine/fx/Mesh.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/physics/Collider.hpp"
#include "game/carrying/AxeCollectibleController.hpp"
#include "game/carrying/AxeCollector.hpp"
#include "game/carrying/BagController.hpp"
#include "game/carrying/CollectibleRotationManager.hpp"
#include "game/carrying/WoodCollector.hpp"
#include "game/trees/AxeViewController.hpp"
#include "game/trees/WoodController.hpp"

namespace Quorvel::testing {

// What the character carries, as the shipped character template lays it out: the wood bag and
// the axe bag on the back with their display pools, the text anchor above the head, the hand
// with its axe, the wood collector's trigger volume around the body and the body's own collider
// (where the axe collector listens for pickups), the bag sway and the upgrade particle.
struct Carrying {
    // Non-owning pointers into the scene, null until BuildCarrying fills them.
    WoodCollector* wood = nullptr;
    AxeCollector* axes = nullptr;
    BagController* bag = nullptr;
    CollectibleRotationManager* spinner = nullptr;
    engine::Transform* woodBag = nullptr;
    engine::Transform* axeBag = nullptr;
    engine::Transform* text = nullptr;
    engine::Transform* hand = nullptr;
    engine::MeshRenderer* handAxe = nullptr;
    engine::ParticleSystem* upgrade = nullptr;
    // The order matters: index 0 goes to the collector as the first cached piece, and the wood
    // tests expect it to fly first.
    std::vector<engine::GameObject*> displayPieces;
    std::vector<engine::GameObject*> displayAxes;
    engine::GameObject* woodTemplate = nullptr;
    engine::GameObject* pickupTemplate = nullptr;
    engine::Mesh* longAxe = nullptr;
    engine::Mesh* shortAxe = nullptr;
};

class CarryingTest : public SpineTest {
protected:
    // Step length in seconds by which tests advance their own clock; a tolerance of 3 * Frame is
    // 0.05 s.
    static constexpr float Frame = 1.0f / 60.0f;

    // Returns a reference to the member, so a second call refills the same object and earlier
    // references see the new scene's parts.
    Carrying& BuildCarrying() {
        // The display lists grow by push_back, so without this reset a second build would hold
        // four entries, with the previous scene's pieces at indices 0 and 1.
        carrying_ = {};
        engine::ProjectSettings& settings = engine().settings();
        // The index has to agree with SetLayer(9) in BuildWoodTemplate.
        settings.layers[9] = "Wood";
        settings.layers[10] = "ChoppingWood";
        settings.layers[11] = "ChoppedWood";

        SceneOptions o;
        o.withMovement = true;
        o.finishLineZ = 200.0f;
        SpineScene& s = Build(o);
        Carrying& c = carrying_;
        engine::Transform* player = s.player->transform();

        c.spinner = s.game->gameObject()->AddComponent<CollectibleRotationManager>();
        c.longAxe = static_cast<engine::Mesh*>(engine().AddAsset(std::make_unique<engine::Mesh>()));
        c.shortAxe =
            static_cast<engine::Mesh*>(engine().AddAsset(std::make_unique<engine::Mesh>()));
        BuildWoodTemplate();
        // Reads longAxe and shortAxe, so both meshes must exist by now.
        BuildPickupTemplate();

        c.bag = s.player->gameObject()->AddComponent<BagController>();
        // The JSON maps each field to a key, and the table maps that key to an object. Keys are
        // local to one call: d0 is a wood piece for the wood collector and an axe for the axe
        // collector.
        FieldAuthoring::Author(*c.bag, R"({"_rigidbody": "body"})", {{"body", s.body}});
        c.woodBag = Child("WoodBag", player, {-0.16f, 1.0f, -0.32f});
        c.axeBag = Child("AxeBag", player, {0.16f, 1.0f, -0.32f});
        // A quarter turn about z points the bag's local x axis up, so a column growing along local
        // x stands upright. At 0.2 a piece, the 55th lies at local x = 54 * 0.2 = 10.8.
        c.woodBag->SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, 90.0f));
        c.axeBag->SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, 90.0f));
        c.text = Child("TextAnchor", player, {0.0f, 2.4f, 0.0f});
        c.hand = Child("Hand", player, {0.4f, 1.0f, 0.3f});
        engine::GameObject* handAxe = Make("HandAxe", c.hand);
        c.handAxe = handAxe->AddComponent<engine::MeshRenderer>();
        auto* axeView = handAxe->AddComponent<AxeViewController>();
        FieldAuthoring::Author(*axeView, R"({"_axes": ["axe"]})", {{"axe", c.handAxe}});
        // The idle pieces stay parented to the bags, so an emptied bag still has two children. The
        // wood tests recognise them by the DisplayPiece name prefix, so renaming them would make
        // them count as stacked wood.
        for (int i = 0; i < 2; ++i) {
            c.displayPieces.push_back(Make("DisplayPiece" + std::to_string(i), c.woodBag));
            c.displayPieces.back()->SetActive(false);
            c.displayAxes.push_back(Make("DisplayAxe" + std::to_string(i), c.axeBag));
            c.displayAxes.back()->SetActive(false);
        }

        engine::GameObject* volume = Make("WoodCollector", player);
        // Reaches one unit to each side, front and back, and from 0 to 2 in height, relative to
        // the player.
        auto* trigger = volume->AddComponent<engine::BoxCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetCenter({0.0f, 1.0f, 0.0f});
        trigger->SetSize({2.0f, 2.0f, 2.0f});
        c.wood = volume->AddComponent<WoodCollector>();
        FieldAuthoring::Author(*c.wood,
                               R"({"_collider": "trigger", "_woodPrefab": "piece", "_bag": "bag",
                "_bagController": "sway", "_text": "text", "_cachedWood": ["d0", "d1"]})",
                               {{"trigger", trigger},
                                {"piece", c.woodTemplate->transform()},
                                {"bag", c.woodBag},
                                {"sway", c.bag},
                                {"text", c.text},
                                {"d0", c.displayPieces[0]},
                                {"d1", c.displayPieces[1]}});

        // For axes the trigger sits on the pickup and this body carries the capsule; for wood it
        // is the reverse, with the trigger on the collector's volume.
        engine::GameObject* body = Make("Body", player);
        body->SetTag("Player");
        auto* capsule = body->AddComponent<engine::CapsuleCollider>();
        capsule->SetCenter({0.0f, 0.9f, 0.0f});
        c.axes = body->AddComponent<AxeCollector>();
        FieldAuthoring::Author(
            *c.axes,
            R"({"_bag": "bag", "_bagController": "sway", "_axeViewController": "view",
                "_text": "text", "_handTransform": "hand", "_cachedAxes": ["d0", "d1"]})",
            {{"bag", c.axeBag},
             {"sway", c.bag},
             {"view", axeView},
             {"text", c.text},
             {"hand", c.hand},
             {"d0", c.displayAxes[0]},
             {"d1", c.displayAxes[1]}});

        engine::GameObject* particle = Make("UpgradeParticle", player);
        c.upgrade = particle->AddComponent<engine::ParticleSystem>();
        // Four pieces at 0.05 s take 0.2 s per axe, so a 0.1 s particle leaves a gap before the
        // next axe. The exchange test counts starts by seeing isPlaying go from false to true and
        // needs that gap.
        c.upgrade->duration = 0.1f;
        // Authored last because it refers to both collectors, the sway and the particle.
        FieldAuthoring::Author(
            *s.player,
            R"({"_woodCollector": "wood", "_axeCollector": "axes",
                                   "_bagController": "sway", "_upgradeParticle": "particle"})",
            {{"wood", c.wood}, {"axes", c.axes}, {"sway", c.bag}, {"particle", c.upgrade}});
        return c;
    }

    engine::Transform* Child(const std::string& name, engine::Transform* parent,
                             const engine::Vector3& localPosition) {
        engine::GameObject* o = Make(name, parent);
        o->transform()->SetLocalPosition(localPosition);
        return o->transform();
    }

    void BuildWoodTemplate() {
        engine::GameObject* t = MakeTemplate("WoodPiece");
        t->SetTag("Wood");
        t->SetLayer(9);
        // Kinematic and without gravity, so a clone stays where a test puts it instead of falling.
        auto* body = t->AddComponent<engine::Rigidbody>();
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
        auto* box = t->AddComponent<engine::BoxCollider>();
        box->SetSize({0.4f, 0.4f, 0.4f});
        auto* wood = t->AddComponent<WoodController>();
        FieldAuthoring::Author(*wood,
                               R"({"_rigidbody": "body", "_collider": "box", "_impulse": 0})",
                               {{"body", body}, {"box", box}});
        carrying_.woodTemplate = t;
    }

    void BuildPickupTemplate() {
        engine::GameObject* t = MakeTemplate("AxePickup");
        t->SetTag("Axe");
        auto* box = t->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        // Spans heights 0 to 1.6, so a pickup placed at y = 0 stands on the ground.
        box->SetCenter({0.0f, 0.8f, 0.0f});
        box->SetSize({1.0f, 1.6f, 1.0f});
        engine::GameObject* model = MakeTemplate("Axe", t->transform());
        model->transform()->SetLocalPosition({0.0f, 0.8f, 0.0f});
        auto* filter = model->AddComponent<engine::MeshFilter>();
        // The model starts with the long mesh, while the short one is only handed to the
        // controller. Both meshes are empty, so they can be told apart only by pointer.
        filter->SetSharedMesh(carrying_.longAxe);
        model->AddComponent<engine::MeshRenderer>();
        auto* pickup = t->AddComponent<AxeCollectibleController>();
        FieldAuthoring::Author(*pickup,
                               R"({"_axe": "model", "_meshFilter": "filter", "_shorterAxe": "short",
                                   "_collider": "box"})",
                               {{"model", model->transform()},
                                {"filter", filter},
                                {"short", carrying_.shortAxe},
                                {"box", box}});
        carrying_.pickupTemplate = t;
    }

    // A piece out of a chop, already collectable, lying where the collector can take it.
    engine::Transform* ChoppedPiece(int value, const engine::Vector3& at = {0.0f, 1.0f, 60.0f}) {
        // Sets value and tag directly instead of calling Chop, so a test can collect the piece at
        // once. The default z of 60 keeps it out of the trigger volume of a character near the
        // origin.
        engine::GameObject* piece = engine::Instantiate(carrying_.woodTemplate);
        piece->transform()->SetPosition(at);
        auto* wood = piece->GetComponent<WoodController>();
        // The value feeds the gain text, not the count: pieces worth 5 and 25 show +30 but raise
        // the count by two.
        wood->SetChoppedValue(value);
        piece->SetTag("ChoppedWood");
        return piece->transform();
    }

    engine::Transform* Pickup(const engine::Vector3& at = {0.0f, 0.0f, 60.0f}) {
        engine::GameObject* pickup = engine::Instantiate(carrying_.pickupTemplate);
        pickup->transform()->SetPosition(at);
        return pickup->transform();
    }

    // The floating texts a collector shows, by their words.
    static std::vector<std::string> Texts(engine::Component* collector) {
        // Searches the collector's own subtree and keeps the order found, so callers expecting
        // several texts sort them first. No texts gives an empty list.
        std::vector<std::string> out;
        for (engine::TextMesh* t :
             collector->gameObject()->GetComponentsInChildren<engine::TextMesh>())
            out.push_back(t->text());
        return out;
    }

    // std::stoi throws if the label does not start with a number, which fails the test.
    int HudWood() const { return std::stoi(scene_.woodText->text()); }
    // Includes the axe in the hand, so it reads 1 with an empty back and 3 with two axes carried.
    int HudAxes() const { return std::stoi(scene_.axeText->text()); }

    Carrying carrying_;
};

}  // namespace Quorvel::testing
