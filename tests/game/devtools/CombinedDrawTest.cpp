/*
 * Counts the renderer's draw calls in a real window to show that five meshes, once combined, cost
 * as much as one. The fixture opens the window on the engine and aims a camera at the origin. The
 * test renders one frame for the empty scene, one with the separate pieces and one after
 * combining, and compares what each adds to the empty scene. It runs twice, with and without the
 * source renderers being looked up before the combine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XDisplay.hpp"
#include "engine/core/Camera.hpp"
#include "engine/core/Transform.hpp"
#include "engine/fx/Material.hpp"
#include "engine/fx/MeshBuilder.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/render/SdlWindowHost.hpp"
#include "game/GameTypes.hpp"
#include "game/devtools/MeshCombiner.hpp"
#include "tests/support/EngineFixture.hpp"

namespace Quorvel {
namespace {

using engine::GameObject;
using engine::Vector3;

// Five pieces with meshes of their own cost a draw call each (twice with the shadow pass); once
// combined they cost what one mesh costs, also when their renderers were never looked up and
// hidden.
class CombinedDrawTest : public engine::testing::EngineFixture,
                         public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        RegisterGameTypes();
        std::string error;
        engine::WindowOptions options;
        options.devViewAvailable = false;
        ASSERT_TRUE(host_.Open(engine(), options, error)) << error;
        GameObject* cam = Make("Main Camera");
        cam->AddComponent<engine::Camera>();
        cam->transform()->SetPosition({0, 3, -8});
        cam->transform()->LookAt({0, 0.5f, 0});
    }
    void TearDown() override { host_.Close(); }

    // Steps a frame first, because the stats only reflect a change to the scene once it has been
    // rendered.
    int DrawCalls() {
        Step(1);
        return host_.renderer().stats().drawCalls;
    }

    engine::render::SdlWindowHost host_;
};

TEST_P(CombinedDrawTest, ACombinedSubtreeDrawsAsOneMesh) {
    // The baseline that is taken off both later counts, so whatever the empty scene draws does not
    // matter.
    const int empty = DrawCalls();
    auto material = std::make_unique<engine::Material>(engine::Color(0.8f, 0.5f, 0.3f, 1.0f),
                                                       engine::RenderMode::Solid);
    auto* wood = static_cast<engine::Material*>(engine().AddAsset(std::move(material)));
    GameObject* pile = Make("Pile");
    std::vector<engine::MeshFilter*> filters;
    for (int i = 0; i < 5; ++i) {
        engine::MeshBuilder b;
        // Widths run from 0.5 to 0.9 and the pieces sit one unit apart, so each has a mesh of its
        // own and none overlap.
        b.AddBox({0.5f + 0.1f * static_cast<float>(i), 0.5f, 0.5f},
                 engine::PartPose(Vector3::zero()), engine::Color::white());
        auto* mesh =
            static_cast<engine::Mesh*>(engine().AddAsset(b.Build("Piece" + std::to_string(i))));
        GameObject* piece = Make("Piece", pile->transform());
        piece->transform()->SetLocalPosition({static_cast<float>(i) - 2.0f, 0.25f, 0});
        filters.push_back(piece->AddComponent<engine::MeshFilter>());
        filters.back()->SetSharedMesh(mesh);
        piece->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(wood);
    }
    const int pieces = DrawCalls();
    // Integer division drops a remainder, which the check below catches: 10 extra draws give 2 per
    // mesh, while 11 would also give 2 but fail against 2 * 5.
    const int perMesh = (pieces - empty) / 5;
    ASSERT_GT(perMesh, 0);
    ASSERT_EQ(pieces - empty, perMesh * 5);

    GameObject* combinedObject = Make("Combined", pile->transform());
    auto* combiner = combinedObject->AddComponent<MeshCombiner>();
    // The combiner's object gets the pieces' material, so its draws compare with theirs like for
    // like.
    combinedObject->GetComponent<engine::MeshRenderer>()->SetSharedMaterial(wood);
    combiner->SetSources(pile->transform(), filters);
    // Without this call the combiner has no renderers to switch off, yet the pieces must still
    // stop drawing.
    if (GetParam())
        combiner->GetMeshRenderers();
    combiner->Combine();
    EXPECT_EQ(DrawCalls() - empty, perMesh);
}

INSTANTIATE_TEST_SUITE_P(Sources, CombinedDrawTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "RenderersHidden" : "RenderersNeverLookedUp";
                         });

}  // namespace
}  // namespace Quorvel
