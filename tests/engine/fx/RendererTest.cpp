/*
 * Checks the drawing components against a live engine: material sharing and private copies, blend
 * shape weights, the lists of what is drawn, label alpha and trails. Tests build objects through
 * the fixture, register assets with the helpers below, and then read state back through the
 * components or through FxSystem. Object destruction and trail ageing take effect as frames pass,
 * so those tests call Step before looking. Enabling, disabling and material changes are expected
 * to show at once, with no step between.
 */
#include <gtest/gtest.h>

#include "TestReadContext.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/fx/Material.hpp"
#include "engine/fx/MeshBuilder.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/fx/TrailRenderer.hpp"
#include "tests/support/EngineFixture.hpp"

namespace engine {
namespace {

class FxRendererTest : public testing::EngineFixture {
protected:
    FxRendererTest() { RegisterFxTypes(); }

    // The engine takes ownership and the test keeps a plain pointer. The cast relies on AddAsset
    // handing back the very object it was given.
    Material* AddMaterial(const std::string& name, const Color& c,
                          RenderMode mode = RenderMode::Solid) {
        auto m = std::make_unique<Material>(c, mode);
        m->SetName(name);
        return static_cast<Material*>(engine().AddAsset(std::move(m)));
    }
    // A unit box with one blend shape, "Swell", that lifts each vertex by 1 along y at full
    // weight. That makes the expected deformation easy to work out: weight w raises a vertex by w
    // / 100.
    Mesh* AddHandMesh() {
        auto m = std::make_unique<Mesh>();
        m->SetName("Hand");
        MeshBuilder b;
        b.AddBox({1, 1, 1}, PartPose(), Color::white());
        b.BuildInto(*m);
        // The offsets are sized from vertexCount(), so this has to come after BuildInto has filled
        // the mesh; before it the shape would have no offsets.
        m->blendShapes.push_back({"Swell", std::vector<Vector3>(m->vertexCount(), {0, 1, 0}), {}});
        return static_cast<Mesh*>(engine().AddAsset(std::move(m)));
    }
};

TEST_F(FxRendererTest, OwnMaterialIsMadeOnceAndLeavesTheSharedAssetAlone) {
    Material* shared = AddMaterial("Bush", Color::green());
    auto* a = Make("A")->AddComponent<MeshRenderer>();
    auto* b = Make("B")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    // The first call to material() makes the copy and puts it in the renderer's slot, which is why
    // sharedMaterial() returns the copy afterwards and no longer the asset.
    Material* own = a->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->material(), own) << "asking again must not make another copy";
    EXPECT_EQ(a->sharedMaterial(), own) << "the copy is what the renderer draws";
    EXPECT_EQ(own->color(), Color::green());

    own->SetColor(Color::red());
    EXPECT_EQ(a->material()->color(), Color::red());
    EXPECT_EQ(shared->color(), Color::green());
    // Both renderers started from the same asset; a copy made for one must not replace what the
    // other draws.
    EXPECT_EQ(b->sharedMaterial(), shared);

    // Changing the shared asset reaches every renderer still using it.
    b->sharedMaterial()->SetColor(Color::blue());
    EXPECT_EQ(shared->color(), Color::blue());
    EXPECT_EQ(a->material()->color(), Color::red());
}

TEST_F(FxRendererTest, SwitchingMaterialsDrawsTheNewOneAndDropsTheOwnCopy) {
    Material* solid = AddMaterial("Solid", Color::white());
    Material* seeThrough = AddMaterial("SeeThrough", Color(1, 1, 1, 0.4f), RenderMode::Transparent);
    auto* r = Make()->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(solid);
    // Held as a Ref and not a raw pointer, because the test asks below whether the copy still
    // exists. A Ref turns false once its object is gone, while a raw pointer would dangle.
    Ref<Material> copy = r->material();
    r->SetMaterial(seeThrough);
    EXPECT_EQ(r->sharedMaterial(), seeThrough);
    EXPECT_TRUE(r->sharedMaterial()->transparent());
    EXPECT_FALSE(copy) << "a copy nobody draws any more is released";
    // The next own copy is of the new material.
    EXPECT_TRUE(r->material()->transparent());
    EXPECT_EQ(r->material()->color().a, 0.4f);

    // Several slots: own copies for each, the game indexes them.
    r->SetSharedMaterials({solid, seeThrough});
    // Copies come back in slot order, so own[1] stands for seeThrough. Colouring it must show in
    // slot 1 of the renderer and leave the asset's 0.4 alpha white as it was.
    auto own = r->materials();
    ASSERT_EQ(own.size(), 2u);
    own[1]->SetColor(Color::yellow());
    EXPECT_EQ(r->sharedMaterials()[1]->color(), Color::yellow());
    EXPECT_EQ(seeThrough->color(), Color(1, 1, 1, 0.4f));
}

TEST_F(FxRendererTest, BlendShapeWeightsReadBackClampedAndDeformTheMesh) {
    Mesh* hand = AddHandMesh();
    auto* r = Make("Hand")->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMesh(hand);

    EXPECT_EQ(r->GetBlendShapeWeight(0), 0.0f);
    r->SetBlendShapeWeight(0, 42.5f);
    EXPECT_EQ(r->GetBlendShapeWeight(0), 42.5f);
    r->SetBlendShapeWeight(0, 150.0f);
    EXPECT_EQ(r->GetBlendShapeWeight(0), 100.0f);
    r->SetBlendShapeWeight(0, -3.0f);
    EXPECT_EQ(r->GetBlendShapeWeight(0), 0.0f);
    // Indices the mesh does not have are ignored rather than growing anything.
    r->SetBlendShapeWeight(3, 50.0f);
    EXPECT_EQ(r->GetBlendShapeWeight(3), 0.0f);
    // Nothing is read back here; the call itself must simply be harmless for a negative index.
    r->SetBlendShapeWeight(-1, 50.0f);

    r->SetBlendShapeWeight(0, 50.0f);
    std::vector<Vector3> pos, nrm;
    r->BakeMesh(pos, nrm);
    ASSERT_EQ(pos.size(), hand->vertexCount());
    // Weight 50 of 100 applies half of the (0, 1, 0) offset, so vertex 0 ends 0.5 higher than in
    // the mesh.
    EXPECT_TRUE(Vector3::Approximately(pos[0], hand->positions[0] + Vector3(0, 0.5f, 0)));
}

TEST_F(FxRendererTest, AuthoredBlendShapeWeightsOutsideZeroToHundredAreRefused) {
    RegisterFxTypes();
    const TypeInfo* info = Registry::Instance().Find("SkinnedMeshRenderer");
    ASSERT_NE(info, nullptr);
    auto* r = Make("Hand")->AddComponent<SkinnedMeshRenderer>();
    engine::testing::TestReadContext ctx;
    // Unlike SetBlendShapeWeight, which clamps, reading authored data reports a bad value. Both
    // limits are inclusive, so 0 and 100 pass, and reading goes on after the first error so that
    // entries 2 and 3 are each named.
    ReadFields(info->fields, r, Json::parse(R"({"blendShapeWeights": [0, 100, 150, -5]})"), ctx,
               "SkinnedMeshRenderer");
    EXPECT_EQ(ctx.errors,
              (std::vector<std::string>{
                  "/blendShapeWeights[2]: value 150 is outside the allowed range [0, 100]",
                  "/blendShapeWeights[3]: value -5 is outside the allowed range [0, 100]"}));
}

TEST_F(FxRendererTest, CopiesKeepAuthoredRenderingFields) {
    Material* mat = AddMaterial("Hand", Color::white());
    Mesh* hand = AddHandMesh();
    GameObject* t = engine().CreateTemplate("Rig");
    auto* r = t->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMesh(hand);
    r->SetSharedMaterial(mat);
    r->SetBlendShapeWeight(0, 30.0f);
    auto* label = t->AddComponent<TextMesh>();
    label->SetText("x3");
    label->SetColor(Color(1, 0, 0, 0.5f));
    label->SetFontSize(0.8f);

    // The mesh and material must be the same assets in the copy, compared by pointer, while
    // weights, text, colour and font size are compared by value.
    GameObject* copy = engine().Instantiate(t);
    auto* cr = copy->GetComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(cr->sharedMesh(), hand);
    EXPECT_EQ(cr->sharedMaterial(), mat);
    EXPECT_EQ(cr->GetBlendShapeWeight(0), 30.0f);
    auto* cl = copy->GetComponent<TextMesh>();
    EXPECT_EQ(cl->text(), "x3");
    EXPECT_EQ(cl->color(), Color(1, 0, 0, 0.5f));
    EXPECT_EQ(cl->fontSize(), 0.8f);
}

TEST_F(FxRendererTest, TheRendererListHoldsWhatIsEnabledOnActiveObjects) {
    GameObject* a = Make("A");
    auto* mr = a->AddComponent<MeshRenderer>();
    auto* text = Make("Label")->AddComponent<TextMesh>();
    auto& fx = engine().GetOrAddSystem<FxSystem>();
    // Generic because renderers() and texts() are searched for different component types.
    auto has = [](const auto& list, const auto* item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    EXPECT_TRUE(has(fx.renderers(), mr));
    EXPECT_TRUE(has(fx.texts(), text));
    mr->SetEnabled(false);
    EXPECT_FALSE(has(fx.renderers(), mr));
    mr->SetEnabled(true);
    a->SetActive(false);
    EXPECT_FALSE(has(fx.renderers(), mr));
    a->SetActive(true);
    EXPECT_TRUE(has(fx.renderers(), mr));
    engine().Destroy(a);
    // Destroy is deferred, so the list is checked after a frame has run.
    Step();
    EXPECT_FALSE(has(fx.renderers(), mr));
}

// Taking renderers out leaves holes closed at the next read; what stays keeps the order of
// enabling, and one enabled again goes to the end, whatever was taken out in between.
TEST_F(FxRendererTest, TheRendererListKeepsTheOrderOfEnablingThroughRemovals) {
    std::vector<MeshRenderer*> r;
    for (int i = 0; i < 6; ++i)
        r.push_back(Make("R" + std::to_string(i))->AddComponent<MeshRenderer>());
    auto& fx = engine().GetOrAddSystem<FxSystem>();
    auto list = [&fx] {
        std::vector<Renderer*> out(fx.renderers().begin(), fx.renderers().end());
        return out;
    };
    r[1]->SetEnabled(false);
    r[4]->SetEnabled(false);
    // Closing the two holes must not reorder the rest: 0 1 2 3 4 5 becomes 0 2 3 5.
    EXPECT_EQ(list(), (std::vector<Renderer*>{r[0], r[2], r[3], r[5]}));
    // Out and back in before anything reads the list, twice over; and one out twice.
    r[1]->SetEnabled(true);
    r[2]->SetEnabled(false);
    r[2]->SetEnabled(true);
    r[0]->SetEnabled(false);
    r[0]->SetEnabled(false);
    // From 0 2 3 5, enabling 1 appends it, 2 leaves and returns behind it, and 0 leaves, giving 3
    // 5 1 2. Disabling 0 a second time must not take out a neighbour.
    EXPECT_EQ(list(), (std::vector<Renderer*>{r[3], r[5], r[1], r[2]}));
    engine().Destroy(r[5]->gameObject());
    Step();
    r[4]->SetEnabled(true);
    EXPECT_EQ(list(), (std::vector<Renderer*>{r[3], r[1], r[2], r[4]}));
}

// A headless run never reads the lists: switching renderers on and off frame after frame (as every
// swing of the axe does) must not grow them, and what they hold keeps the order of enabling.
TEST_F(FxRendererTest, ListsNobodyReadsStayNearWhatIsEnabled) {
    std::vector<GameObject*> kept;
    for (int i = 0; i < 4; ++i) {
        GameObject* o = Make("Kept" + std::to_string(i));
        o->AddComponent<MeshRenderer>();
        kept.push_back(o);
    }
    GameObject* axe = Make("Axe");
    auto* mesh = axe->AddComponent<MeshRenderer>();
    auto* trail = axe->AddComponent<TrailRenderer>();
    auto* label = axe->AddComponent<TextMesh>();
    auto& fx = engine().GetOrAddSystem<FxSystem>();
    // Taken while everything is enabled, as the measure for the bound after the loop.
    const size_t enabled = fx.slotsHeld();
    for (int frame = 0; frame < 2000; ++frame) {
        mesh->SetEnabled(false);
        label->SetEnabled(false);
        mesh->SetEnabled(true);
        label->SetEnabled(true);
        // The axe is active after even frames and inactive after odd ones, so removals come from
        // both the component switch and the object switch. The last frame, 1999, leaves it
        // inactive.
        axe->SetActive(frame % 2 == 0);
        Step();
    }
    // Holes may pile up to about the number of live entries before they are closed. Without that,
    // 2000 frames of switching would leave thousands of slots.
    EXPECT_LE(fx.slotsHeld(), 2 * enabled + 2);
    // Reactivating the axe puts mesh and trail behind the four kept renderers. Then 1 and 2 drop
    // out and only 1 returns, at the end, so the order is kept 0, kept 3, mesh, trail, kept 1.
    axe->SetActive(true);
    kept[1]->SetActive(false);
    kept[2]->SetActive(false);
    kept[1]->SetActive(true);
    const std::vector<Renderer*> expected{kept[0]->GetComponent<MeshRenderer>(),
                                          kept[3]->GetComponent<MeshRenderer>(), mesh, trail,
                                          kept[1]->GetComponent<MeshRenderer>()};
    EXPECT_EQ(std::vector<Renderer*>(fx.renderers().begin(), fx.renderers().end()), expected);
}

TEST_F(FxRendererTest, LabelAlphaIsTheColoursAlpha) {
    auto* text = Make()->AddComponent<TextMesh>();
    text->SetColor(Color(0.2f, 0.4f, 0.6f, 1));
    text->SetAlpha(0.25f);
    EXPECT_EQ(text->color(), Color(0.2f, 0.4f, 0.6f, 0.25f));
    EXPECT_EQ(text->alpha(), 0.25f);
}

TEST_F(FxRendererTest, TrailFollowsWhileEmittingAndForgetsOldPoints) {
    GameObject* axe = Make("Axe");
    auto* trail = axe->AddComponent<TrailRenderer>();
    Material* tint = AddMaterial("Trail", Color::white(), RenderMode::Transparent);
    trail->SetSharedMaterial(tint);
    trail->time = 0.1f;
    trail->minVertexDistance = 0.05f;
    const float dt = 0.02f;

    // Each move of 0.1 exceeds minVertexDistance, so every step adds a point. The first is about
    // 0.08 s old after the fifth step, still under the 0.1 s lifetime, so five remain.
    for (int i = 0; i < 5; ++i) {
        axe->transform()->SetPosition({0.1f * static_cast<float>(i), 0, 0});
        Step(1, dt);
    }
    ASSERT_EQ(trail->positionCount(), 5);
    EXPECT_TRUE(Vector3::Approximately(trail->points().back().position, {0.4f, 0, 0}));
    EXPECT_TRUE(Vector3::Approximately(trail->points().front().position, {0, 0, 0}));

    // Standing still adds nothing and the old points age out.
    Step(10, dt);
    // Ten steps last 0.2 s, twice the lifetime, yet one point stays at the object while the trail
    // is emitting.
    EXPECT_EQ(trail->positionCount(), 1);

    trail->SetEmitting(false);
    axe->transform()->SetPosition({2, 0, 0});
    Step(10, dt);
    // With emitting off, the jump to x = 2 adds no point and the last one ages out too.
    EXPECT_EQ(trail->positionCount(), 0);

    // Switched off and on again: no stale segment from where the axe was.
    trail->SetEmitting(true);
    Step(1, dt);
    trail->SetEnabled(false);
    // Disabling clears the points immediately, without waiting for a step.
    EXPECT_EQ(trail->positionCount(), 0);
    axe->transform()->SetPosition({5, 0, 0});
    trail->SetEnabled(true);
    Step(1, dt);
    ASSERT_EQ(trail->positionCount(), 1);
    EXPECT_EQ(trail->points()[0].position, Vector3(5, 0, 0));

    // Trails follow the same copy rule as mesh renderers: the tint asset stays white.
    trail->material()->SetColor(Color::red());
    EXPECT_EQ(trail->sharedMaterial()->color(), Color::red());
    EXPECT_EQ(tint->color(), Color::white());
}

}  // namespace
}  // namespace engine
