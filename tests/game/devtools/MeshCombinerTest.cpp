/*
 * Checks what combining does to the combined mesh and what it leaves behind in the scene. The
 * fixture builds a moved and turned root with three box pieces and hands their filters to a
 * combiner on an inactive child. The tests look up the renderers, combine, and then compare
 * vertices, winding, renderers and the root's placement with what the pieces had. Further cases
 * combine a second time after a piece has moved, put a gap in the source list, and combine without
 * looking up renderers. Whether a mesh has been let go is checked a frame later.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.hpp"
#include "engine/fx/MeshBuilder.hpp"
#include "engine/fx/Renderer.hpp"
#include "game/GameTypes.hpp"
#include "game/devtools/MeshCombiner.hpp"
#include "tests/support/EngineFixture.hpp"

namespace Quorvel {
namespace {

using engine::GameObject;
using engine::Vector3;

// A root placed away from the origin and turned, holding three pieces with meshes of their own,
// one of them mirrored; the combiner sits on an inactive child of the root.
class MeshCombinerTest : public engine::testing::EngineFixture {
protected:
    MeshCombinerTest() {
        RegisterGameTypes();
        root = Make("Fence")->transform();
        root->SetPosition({10, 0, 5});
        root->SetEulerAngles({0, 90, 0});
        AddPiece("Post", {0, 0.5f, 0}, Vector3::one(), {1, 1, 1});
        AddPiece("Rail", {0, 1, 2}, Vector3::one(), {0.2f, 0.2f, 4});
        // The negative x scale mirrors the piece and so reverses the winding of its triangles,
        // which combining has to turn back.
        AddPiece("Mirror", {1, 0, 0}, {-1, 1, 1}, {0.5f, 2, 0.5f});
        GameObject* c = Make("Combined", root);
        // Inactive before the combiner is added, so that a test can see Combine switch the object
        // on.
        c->SetActive(false);
        combiner = c->AddComponent<MeshCombiner>();
        combiner->SetSources(root, filters);
    }

    // Appends to the three lists together, so one index means the same piece in each. The order of
    // the calls is also the order of the pieces' vertices in the combined mesh.
    void AddPiece(const char* name, const Vector3& local, const Vector3& scale,
                  const Vector3& size) {
        engine::MeshBuilder b;
        b.AddBox(size, engine::PartPose(Vector3::zero()), engine::Color::white());
        auto* mesh = static_cast<engine::Mesh*>(engine().AddAsset(b.Build(name)));
        GameObject* o = Make(name, root);
        o->transform()->SetLocalPosition(local);
        o->transform()->SetLocalScale(scale);
        filters.push_back(o->AddComponent<engine::MeshFilter>());
        filters.back()->SetSharedMesh(mesh);
        renderers.push_back(o->AddComponent<engine::MeshRenderer>());
        meshes.push_back(mesh);
    }

    engine::Transform* root = nullptr;
    MeshCombiner* combiner = nullptr;
    std::vector<engine::MeshFilter*> filters;
    std::vector<engine::MeshRenderer*> renderers;
    std::vector<engine::Mesh*> meshes;
};

TEST_F(MeshCombinerTest, MergesThePiecesAsPlacedWithTheRootAtTheOrigin) {
    combiner->GetMeshRenderers();
    // A copy and not a reference, so that a change made to the shared mesh during the combine
    // would show.
    const std::vector<Vector3> before = meshes[1]->positions;
    combiner->Combine();

    engine::Mesh* combined = combiner->combinedMesh();
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combiner->GetComponent<engine::MeshFilter>()->sharedMesh(), combined);
    size_t vertices = 0, indices = 0;
    for (const engine::Mesh* m : meshes) {
        vertices += m->vertexCount();
        indices += m->indices.size();
    }
    // The totals match exactly because vertices are only appended: none are merged where pieces
    // touch and none are dropped.
    EXPECT_EQ(combined->vertexCount(), vertices);
    EXPECT_EQ(combined->indices.size(), indices);

    // The rail's first vertex, where it sits with the root unturned at the origin.
    const Vector3 railLocal = before[0];
    // The rail is neither turned nor scaled, so its local position is simply added. The root's own
    // place (10, 0, 5) and its quarter turn must not show in the result.
    const Vector3 expected = Vector3{0, 1, 2} + railLocal;
    // The post's vertices come first, so the rail's begin right after them.
    const Vector3 got = combined->positions[meshes[0]->vertexCount()];
    EXPECT_NEAR(got.x, expected.x, 1e-4f);
    EXPECT_NEAR(got.y, expected.y, 1e-4f);
    EXPECT_NEAR(got.z, expected.z, 1e-4f);

    // Every triangle still has its front outside, the mirrored piece's too.
    for (size_t i = 0; i < combined->indices.size(); i += 3) {
        const Vector3 a = combined->positions[combined->indices[i]];
        const Vector3 b = combined->positions[combined->indices[i + 1]];
        const Vector3 c = combined->positions[combined->indices[i + 2]];
        const Vector3 n = combined->normals[combined->indices[i]];
        // The cross product of two edges points to the side the winding faces. Its dot product
        // with the stored normal would be negative for the mirrored box if its index order had
        // been kept.
        ASSERT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), n), 0.0f) << "triangle " << i / 3;
    }

    for (engine::MeshRenderer* r : renderers)
        EXPECT_FALSE(r->enabled());
    EXPECT_TRUE(combiner->gameObject()->activeSelf());
    EXPECT_NEAR(root->position().x, 10.0f, 1e-5f) << "the root goes back";
    EXPECT_NEAR(root->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(meshes[1]->positions, before) << "the shared meshes are left alone";

    // The pieces let go of their meshes, which live on for whoever else shares them.
    std::vector<engine::Ref<engine::Mesh>> shared(meshes.begin(), meshes.end());
    // Gives objects marked for destruction a frame to go, so that references still valid
    // afterwards mean the meshes were really kept.
    Step(1);
    for (size_t i = 0; i < filters.size(); ++i) {
        EXPECT_EQ(filters[i]->sharedMesh(), nullptr) << i;
        EXPECT_TRUE(shared[i]) << i;
    }
    EXPECT_EQ(combiner->GetComponent<engine::MeshFilter>()->sharedMesh(), combined);
}

// Combining again, after the sources gave up their meshes, still finds them: the result is the
// same mesh, with a piece that moved in its new place.
TEST_F(MeshCombinerTest, CombiningAgainReplacesTheMeshAndSkipsItsOwnFilter) {
    combiner->GetMeshRenderers();
    combiner->Combine();
    const size_t vertices = combiner->combinedMesh()->vertexCount();
    const Vector3 postFirst = combiner->combinedMesh()->positions[0];
    // Raises the post from 0.5 to 3.5, which is the difference of 3 expected in y below.
    filters[0]->transform()->SetLocalPosition({0, 3.5f, 0});
    // Puts the combiner's own filter, which holds the first result, among the sources. Were it not
    // skipped, the old combined vertices would be added again and the count would grow.
    filters.push_back(combiner->GetComponent<engine::MeshFilter>());
    combiner->SetSources(root, filters);
    combiner->GetMeshRenderers();
    engine::Mesh* first = combiner->combinedMesh();
    // A tracking reference, because the plain pointer could not tell that the mesh is gone.
    engine::Ref<engine::Mesh> firstRef = first;
    combiner->Combine();
    EXPECT_EQ(combiner->combinedMesh()->vertexCount(), vertices);
    const Vector3 postMoved = combiner->combinedMesh()->positions[0];
    EXPECT_NEAR(postMoved.y - postFirst.y, 3.0f, 1e-4f);
    EXPECT_NEAR(postMoved.x, postFirst.x, 1e-4f);
    Step(1);
    EXPECT_FALSE(firstRef) << "the first combined mesh is let go";
}

TEST_F(MeshCombinerTest, RenderersAreFoundBesideTheFiltersAndGapsAreSkipped) {
    // The gap shifts the later filters by one, but the renderer list stays as it was, so index 2
    // is still the mirrored piece, which lies behind the gap.
    filters.insert(filters.begin() + 1, nullptr);
    combiner->SetSources(root, filters);
    combiner->GetMeshRenderers();
    combiner->Combine();
    EXPECT_FALSE(renderers[0]->enabled());
    EXPECT_FALSE(renderers[2]->enabled());

    // Without GetMeshRenderers there is nothing to hide, and nothing breaks.
    AddPiece("Loose", {0, 0, -2}, Vector3::one(), {1, 1, 1});
    GameObject* other = Make("Other", root);
    auto* bare = other->AddComponent<MeshCombiner>();
    // Only the loose piece is a source here, so the vertex count below must equal that one mesh's.
    bare->SetSources(root, {filters.back()});
    bare->Combine();
    EXPECT_EQ(bare->combinedMesh()->vertexCount(), meshes.back()->vertexCount());
    EXPECT_TRUE(renderers.back()->enabled());
    EXPECT_NE(other->GetComponent<engine::MeshRenderer>(), nullptr) << "added when missing";
}

}  // namespace
}  // namespace Quorvel
