/*
 * Checks meshes made in two ways: through MeshBuilder calls and through Mesh::ReadJson, which
 * takes parts and blend shapes from JSON. The builder tests put the finished mesh through a check
 * of winding against normals and compare its bounds or colours. The JSON tests read into a fresh
 * Mesh with a TestReadContext, whose collected errors tell whether the read went through. No mesh
 * is shared between tests.
 */
#include <gtest/gtest.h>

#include "engine/fx/Mesh.hpp"
#include "engine/fx/MeshBuilder.hpp"
#include "tests/engine/fx/TestReadContext.hpp"

namespace engine {
namespace {

using testing::TestReadContext;

// For a closed convex shape centred on the origin every triangle must face away from the centre,
// with its stored normals agreeing with its winding.
void ExpectOutwardFacing(const Mesh& m) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. This one keeps
    // indices[t + 2] in range; the next stops an empty mesh from passing just because the loop
    // never ran.
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_GT(m.triangleCount(), 0u);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vector3& a = m.positions[m.indices[t]];
        const Vector3& b = m.positions[m.indices[t + 1]];
        const Vector3& c = m.positions[m.indices[t + 2]];
        // Points to the side from which a, b, c run counter-clockwise in a right-handed system. A
        // triangle without area gives a zero vector and so fails both strict comparisons below.
        const Vector3 n = Vector3::Cross(b - a, c - a);
        const Vector3 centroid = (a + b + c) / 3.0f;
        // With the origin inside a convex shape, the centroid itself serves as the outward
        // direction. On the +x face of a box 1 wide it has x = 0.5, so the dot product is 0.5 *
        // n.x and its sign is that of n.x.
        EXPECT_GT(Vector3::Dot(n, centroid), 0.0f) << "triangle " << t / 3 << " faces inwards";
        EXPECT_GT(Vector3::Dot(n, m.normals[m.indices[t]]), 0.0f) << "normal disagrees";
    }
}

TEST(MeshBuilder, ClosedPrimitivesFaceOutwardsAndFitTheirSize) {
    // The size is the full extent expected of the bounds, not an argument handed to the builder.
    struct Case {
        const char* name;
        std::function<void(MeshBuilder&)> add;
        Vector3 size;
    };
    // The default pose leaves each shape centred on the origin, which ExpectOutwardFacing depends
    // on.
    const PartPose at;
    const Color c = Color::white();
    // A radius of 0.5 must come out 1 across, and the capsule's 3 is its whole height with the
    // caps included. Eight segments let a ring that starts on one axis also have corners on the
    // other; with six, the second width would be only about 0.866.
    const Case cases[] = {
        {"box",
         [&](MeshBuilder& b) {
             b.AddBox({1, 2, 3}, at, c);
         },
         {1, 2, 3}},
        {"wedge",
         [&](MeshBuilder& b) {
             b.AddWedge({1, 2, 3}, at, c);
         },
         {1, 2, 3}},
        {"cylinder", [&](MeshBuilder& b) { b.AddCylinder(0.5f, 2, 8, at, c); }, {1, 2, 1}},
        {"cone", [&](MeshBuilder& b) { b.AddCone(0.5f, 2, 8, at, c); }, {1, 2, 1}},
        {"sphere", [&](MeshBuilder& b) { b.AddSphere(0.5f, 8, at, c); }, {1, 1, 1}},
        {"capsule", [&](MeshBuilder& b) { b.AddCapsule(0.5f, 3, 8, at, c); }, {1, 3, 1}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        MeshBuilder b;
        cs.add(b);
        auto m = b.Build(cs.name);
        ExpectOutwardFacing(*m);
        EXPECT_TRUE(Vector3::Approximately(m->bounds.size(), cs.size, 1e-3f)) << m->bounds.size();
        EXPECT_EQ(m->colors.size(), m->positions.size());
    }
}

TEST(MeshBuilder, MirroredPartsStillFaceOutwards) {
    // A negative scale (a left arm mirrored into a right one) turns the winding around; the
    // builder must turn it back or the part is drawn inside out.
    const Color c = Color::white();
    const std::pair<const char*, std::function<void(MeshBuilder&, const PartPose&)>> shapes[] = {
        {"box",
         [&](MeshBuilder& b, const PartPose& p) {
             b.AddBox({1, 2, 3}, p, c);
         }},
        {"wedge",
         [&](MeshBuilder& b, const PartPose& p) {
             b.AddWedge({1, 2, 3}, p, c);
         }},
        {"cylinder", [&](MeshBuilder& b, const PartPose& p) { b.AddCylinder(0.5f, 2, 8, p, c); }},
        {"cone", [&](MeshBuilder& b, const PartPose& p) { b.AddCone(0.5f, 2, 8, p, c); }},
        {"capsule", [&](MeshBuilder& b, const PartPose& p) { b.AddCapsule(0.5f, 3, 8, p, c); }},
        {"appended box",
         [&](MeshBuilder& b, const PartPose& p) {
             // Here the box is built unposed and the mirroring happens in Append, so that path has
             // to turn the winding back by itself.
             MeshBuilder inner;
             inner.AddBox({1, 2, 3}, PartPose(), c);
             b.Append(*inner.Build("Box"), p);
         }},
    };
    // What counts is the sign of the product of the three factors. The first three scales give -1,
    // -2 and -1 and mirror the part; the last gives +1, which is only a half turn, so turning the
    // winding back for it would be wrong.
    for (const Vector3& scale :
         {Vector3(-1, 1, 1), Vector3(1, 1, -2), Vector3(-1, -1, -1), Vector3(-1, -1, 1)}) {
        for (const auto& [name, add] : shapes) {
            SCOPED_TRACE(std::string(name) + " scaled " + std::to_string(scale.x) + " " +
                         std::to_string(scale.y) + " " + std::to_string(scale.z));
            MeshBuilder b;
            // The position stays zero because ExpectOutwardFacing needs the shape around the
            // origin; the turn by 30 degrees does not disturb that.
            add(b, PartPose(Vector3::zero(), Quaternion::Euler(0, 30, 0), scale));
            ExpectOutwardFacing(*b.Build(name));
        }
    }
}

TEST(MeshBuilder, PosedPartsMoveRotateAndMergeWithTint) {
    MeshBuilder part;
    part.AddBox({1, 1, 1}, PartPose(), Color(1, 0, 0, 1));
    const auto box = part.Build("Box");

    MeshBuilder b;
    b.Append(*box, PartPose({0, 5, 0}, Quaternion::Euler(0, 90, 0), {2, 1, 1}),
             Color(0.5f, 1, 1, 1));
    auto m = b.Build("Merged");
    // Scaled 2 along x, then turned 90 degrees about y: 2 deep along z, 1 wide, centred at y 5.
    EXPECT_TRUE(Vector3::Approximately(m->bounds.center, {0, 5, 0}, 1e-4f));
    EXPECT_TRUE(Vector3::Approximately(m->bounds.size(), {1, 1, 2}, 1e-4f)) << m->bounds.size();
    // The tint multiplies the part's own colour channel by channel: (1, 0, 0, 1) times (0.5, 1, 1,
    // 1) is (0.5, 0, 0, 1).
    EXPECT_EQ(m->colors[0], Color(0.5f, 0, 0, 1));
    // ExpectOutwardFacing does not work here: the box sits around y = 5, so its bottom face has a
    // centroid at y = 4.5 and a normal pointing down, and would be taken for inward. Only winding
    // against normals is compared.
    for (size_t t = 0; t < m->indices.size(); t += 3) {
        const Vector3& a = m->positions[m->indices[t]];
        const Vector3& bb = m->positions[m->indices[t + 1]];
        const Vector3& cc = m->positions[m->indices[t + 2]];
        EXPECT_GT(Vector3::Dot(Vector3::Cross(bb - a, cc - a), m->normals[m->indices[t]]), 0.0f);
    }
}

TEST(MeshJson, ComposesPartsAndBuildsABlendShape) {
    Mesh m;
    TestReadContext ctx;
    m.ReadJson(Json::parse(R"({"type": "Mesh", "name": "Hand",
        "parts": [{"shape": "box", "size": [1, 1, 1], "color": "#FF0000"},
                  {"shape": "sphere", "size": [1], "position": [0, 3, 0]}],
        "blendShapes": [{"name": "Swell", "parts": [0], "scale": [2, 2, 2]}]})"),
               ctx);
    // The message is evaluated only on failure, when errors has a first entry.
    ASSERT_TRUE(ctx.errors.empty()) << ctx.errors[0];
    ASSERT_EQ(m.blendShapeCount(), 1);
    EXPECT_EQ(m.GetBlendShapeIndex("Swell"), 0);
    EXPECT_EQ(m.colors[0], Color(1, 0, 0, 1));

    std::vector<Vector3> pos, nrm;
    // Weights are percentages, one for each blend shape, so 100 applies the shape in full.
    m.ApplyBlendShapes({100.0f}, pos, nrm);
    Bounds box(pos[0], Vector3::zero()), sphere(pos.back(), Vector3::zero());
    // The first 36 vertices are the box, 6 faces of 2 triangles with 3 unshared corners each, and
    // the sphere follows. If box corners were ever shared, this count would take in sphere
    // vertices and the size check would fail.
    for (size_t i = 0; i < 36; ++i)
        box.Encapsulate(pos[i]);
    EXPECT_TRUE(Vector3::Approximately(box.size(), {2, 2, 2}, 1e-4f)) << box.size();
    // The sphere is not listed: it stays where it was.
    for (size_t i = 36; i < pos.size(); ++i)
        EXPECT_EQ(pos[i], m.positions[i]);
    // Half weight goes half the way from 1 to 2, hence 1.5. The vectors still hold the full shape
    // from the call before, so this also shows that results start from the mesh's rest positions
    // and do not pile up.
    m.ApplyBlendShapes({50.0f}, pos, nrm);
    box = Bounds(pos[0], Vector3::zero());
    for (size_t i = 0; i < 36; ++i)
        box.Encapsulate(pos[i]);
    EXPECT_TRUE(Vector3::Approximately(box.size(), {1.5f, 1.5f, 1.5f}, 1e-4f));
}

TEST(MeshJson, ReportsEveryProblemWithItsPathAndStaysEmpty) {
    struct Case {
        const char* json;
        const char* expected;  // in one of the errors, path included
    };
    // Each row is well-formed JSON, so the complaint has to come from ReadJson. The expected text
    // need only occur somewhere in one error, and indices in paths count from 0.
    const Case cases[] = {
        {R"({"parts": []})", "/parts: a mesh needs"},
        {R"({"parts": [{"shape": "blob"}]})", "/parts[0]/shape: expected one of box"},
        {R"({"parts": [{"size": [1, 1, 1]}]})", "/parts[0]: a part needs a \"shape\""},
        {R"({"parts": [{"shape": "box", "size": [1, 1]}]})", "/parts[0]/size: expected 3"},
        {R"({"parts": [{"shape": "box", "size": [1, 0, 1]}]})", "/parts[0]/size: sizes must be"},
        {R"({"parts": [{"shape": "box", "colour": "#FFFFFF"}]})", "/parts[0]/colour: unknown"},
        {R"({"parts": [{"shape": "box", "color": 5}]})", "/parts[0]/color: expected"},
        {R"({"parts": [{"shape": "box", "position": "up"}]})", "/parts[0]/position:"},
        {R"({"parts": [{"shape": "cone", "segments": 2}]})", "/parts[0]/segments: expected 3"},
        {R"({"parts": [{"shape": "capsule", "size": [1, 0.5]}]})", "/parts[0]/size: a capsule"},
        {R"({"parts": [{"shape": "box"}], "blendShapes": [{"name": "S", "parts": [3]}]})",
         "/blendShapes[0]/parts[0]: no part 3"},
        {R"({"parts": [{"shape": "box"}], "blendShapes": [{"parts": [0]}]})",
         "/blendShapes[0]: a blend shape needs a \"name\""},
        {R"({"parts": [{"shape": "box"}], "blendShapes": [{"name": "S"}, {"name": "S"}]})",
         "/blendShapes[1]/name: blend shape names must be unique"},
        {R"({"parts": [{"shape": "box"}], "smooth": true})", "/smooth: unknown field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Mesh m;
        TestReadContext ctx;
        m.ReadJson(Json::parse(c.json), ctx);
        EXPECT_TRUE(ctx.Mentions(c.expected)) << (ctx.errors.empty() ? "no error" : ctx.errors[0]);
        // Holds also for the rows whose box is valid and only a blend shape or a top-level field
        // is wrong: one error anywhere keeps the whole mesh empty.
        EXPECT_EQ(m.vertexCount(), 0u);
        EXPECT_EQ(m.blendShapeCount(), 0);
    }
    // Two bad parts give two errors, not one.
    Mesh m;
    TestReadContext ctx;
    m.ReadJson(Json::parse(R"({"parts": [{"shape": "blob"}, {"shape": "box", "size": "big"}]})"),
               ctx);
    // Exactly two: reading goes on after the first bad part, and neither part adds a follow-on
    // error.
    EXPECT_EQ(ctx.errors.size(), 2u);
}

}  // namespace
}  // namespace engine
