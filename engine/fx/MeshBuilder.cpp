/*
 * Turns simple solids into triangles and collects them in one growing mesh that is handed over at
 * the end. The shape methods work out corners around the origin, put them through the pose, and
 * pass them to AddTriangle, directly or through AddQuad, which computes the flat normal and drops
 * slivers. Append bypasses that path and copies an existing mesh's vertices and indices instead.
 * The mirror flag is shared state: it has to match the pose while a shape's triangles are added.
 * BuildInto moves the arrays out and leaves the builder empty for the next mesh.
 */
#include "engine/fx/MeshBuilder.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// A ring needs at least 3 sides to enclose any area, so 0 or negative counts become 3; counts
// above 64 become 64.
int ClampSegments(int s) {
    return std::clamp(s, 3, 64);
}

// A point on a ring in the x-z plane; angle 0 is +z, growing towards +x.
Vector3 Ring(float radius, float angle, float y) {
    return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

}  // namespace

void MeshBuilder::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c,
                              const Color& color) {
    Vector3 n = Vector3::Cross(b - a, c - a);
    // The cross product is twice the triangle's area long, so two perpendicular edges of 0.00001 m
    // sit right at this limit. The test must come before Normalize, since a zero vector has no
    // direction.
    if (n.sqrMagnitude() < 1e-20f)
        return;  // a degenerate triangle (a cone tip, a pole) draws nothing
    const Vector3* corners[3] = {&a, &b, &c};
    // The pose has already reflected the corners, so their cross product points inwards. Negating
    // the normal and swapping b and c belong together: doing just one would leave the winding and
    // the normal in disagreement.
    if (mirrored_) {
        n = -n;
        std::swap(corners[1], corners[2]);
    }
    n.Normalize();
    // Taken before the pushes, so it is the index of this triangle's first vertex: with 6 vertices
    // stored, the triangle gets 6, 7 and 8.
    const auto base = static_cast<uint32_t>(mesh_.positions.size());
    for (const Vector3* p : corners) {
        mesh_.positions.push_back(*p);
        mesh_.normals.push_back(n);
        mesh_.colors.push_back(color);
    }
    mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
}

void MeshBuilder::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                          const Color& color) {
    // Corners go round the outline in order. Each half is tested for zero area separately, so a
    // quad with two coinciding neighbours still yields one triangle.
    AddTriangle(a, b, c, color);
    AddTriangle(a, c, d, color);
}

void MeshBuilder::AddBox(const Vector3& size, const PartPose& pose, const Color& color) {
    // Has to be a named local: it must live until the last face is added, and its destructor then
    // restores the previous flag.
    const MirrorScope mirror(*this, pose);
    const Vector3 h = size * 0.5f;
    // Takes corner signs and returns a posed corner: for size (2, 4, 6), P(1, -1, -1) is (1, -2,
    // -3) before the pose.
    auto P = [&](float x, float y, float z) { return pose.Apply({x * h.x, y * h.y, z * h.z}); };
    // Each face listed so that Cross(b - a, c - a) points outwards.
    AddQuad(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), color);      // +x
    AddQuad(P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), P(-1, -1, -1), color);  // -x
    AddQuad(P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), color);      // +y
    AddQuad(P(-1, -1, 1), P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), color);  // -y
    AddQuad(P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), P(-1, -1, 1), color);      // +z
    AddQuad(P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1), color);  // -z
}

void MeshBuilder::AddPlane(float sizeX, float sizeZ, const PartPose& pose, const Color& color) {
    const MirrorScope mirror(*this, pose);
    const float x = sizeX * 0.5f, z = sizeZ * 0.5f;
    AddQuad(pose.Apply({-x, 0, -z}), pose.Apply({-x, 0, z}), pose.Apply({x, 0, z}),
            pose.Apply({x, 0, -z}), color);
}

void MeshBuilder::AddQuadXY(float sizeX, float sizeY, const PartPose& pose, const Color& color) {
    const MirrorScope mirror(*this, pose);
    const float x = sizeX * 0.5f, y = sizeY * 0.5f;
    AddQuad(pose.Apply({-x, -y, 0}), pose.Apply({-x, y, 0}), pose.Apply({x, y, 0}),
            pose.Apply({x, -y, 0}), color);
}

void MeshBuilder::AddCylinder(float radius, float height, int segments, const PartPose& pose,
                              const Color& color) {
    const MirrorScope mirror(*this, pose);
    segments = ClampSegments(segments);
    const float y0 = -height * 0.5f, y1 = height * 0.5f;
    const Vector3 top = pose.Apply({0, y1, 0}), bottom = pose.Apply({0, y0, 0});
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        // For the last side this is a full turn, which meets the first side's start only to within
        // float rounding.
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vector3 b0 = pose.Apply(Ring(radius, a0, y0)), b1 = pose.Apply(Ring(radius, a1, y0));
        const Vector3 t0 = pose.Apply(Ring(radius, a0, y1)), t1 = pose.Apply(Ring(radius, a1, y1));
        // Seen as a wall strip, bottom edge first, this order faces outwards. The two caps below
        // run round the ring in opposite directions so that one faces up and the other down.
        AddQuad(b0, b1, t1, t0, color);
        AddTriangle(top, t0, t1, color);
        AddTriangle(bottom, b1, b0, color);
    }
}

void MeshBuilder::AddCone(float radius, float height, int segments, const PartPose& pose,
                          const Color& color) {
    const MirrorScope mirror(*this, pose);
    segments = ClampSegments(segments);
    const float y0 = -height * 0.5f;
    const Vector3 tip = pose.Apply({0, height * 0.5f, 0}), bottom = pose.Apply({0, y0, 0});
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vector3 b0 = pose.Apply(Ring(radius, a0, y0)), b1 = pose.Apply(Ring(radius, a1, y0));
        // Each side has its own copy of the tip with that side's normal, which keeps the facets
        // flat right up to the point.
        AddTriangle(b0, b1, tip, color);
        AddTriangle(bottom, b1, b0, color);
    }
}

namespace {

// Latitude rings of a round shape: y offset and radius for ring r of `rings` (0 = top pole).
struct RingAt {
    float y;
    float r;
};

}  // namespace

void MeshBuilder::AddSphere(float radius, int segments, const PartPose& pose, const Color& color) {
    AddCapsule(radius, 2 * radius, segments, pose, color);
}

void MeshBuilder::AddCapsule(float radius, float height, int segments, const PartPose& pose,
                             const Color& color) {
    const MirrorScope mirror(*this, pose);
    segments = ClampSegments(segments);
    // The radius wins over a height that is too small: radius 0.5 with height 0.6 gives 0 here,
    // hence a full sphere 1.0 tall.
    const float half = std::max(0.0f, height * 0.5f - radius);  // half the straight part
    // Half of the rings on each cap; a sphere is a capsule with no straight part.
    const int capRings = std::max(2, segments / 2);
    std::vector<RingAt> rings;
    for (int i = 0; i <= capRings; ++i) {
        const float phi = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(capRings);
        rings.push_back({half + radius * std::cos(phi), radius * std::sin(phi)});
    }
    // With a straight part, both caps keep their widest ring and the band between those two
    // becomes the wall. Without one the rings would coincide, so the second is left out: 8
    // segments give 10 rings for a capsule and 9 for a sphere.
    for (int i = (half > 0 ? 0 : 1); i <= capRings; ++i) {
        const float phi = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(capRings);
        rings.push_back({-half - radius * std::sin(phi), radius * std::cos(phi)});
    }
    // Exact poles, so that their degenerate triangles are recognised and skipped.
    rings.front().r = 0.0f;
    // The cosine of a rounded quarter turn is tiny but not zero, so the last ring would not shrink
    // to a single point by itself.
    rings.back().r = 0.0f;
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        for (int i = 0; i < segments; ++i) {
            const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
            const Vector3 u0 = pose.Apply(Ring(rings[r].r, a0, rings[r].y));
            const Vector3 u1 = pose.Apply(Ring(rings[r].r, a1, rings[r].y));
            const Vector3 d0 = pose.Apply(Ring(rings[r + 1].r, a0, rings[r + 1].y));
            const Vector3 d1 = pose.Apply(Ring(rings[r + 1].r, a1, rings[r + 1].y));
            // Poles give one degenerate triangle of the two, which AddTriangle skips.
            AddTriangle(d0, u1, u0, color);
            AddTriangle(d0, d1, u1, color);
        }
    }
}

void MeshBuilder::AddWedge(const Vector3& size, const PartPose& pose, const Color& color) {
    const MirrorScope mirror(*this, pose);
    const Vector3 h = size * 0.5f;
    auto P = [&](float x, float y, float z) { return pose.Apply({x * h.x, y * h.y, z * h.z}); };
    // Bottom face full size, top a ridge along z at x = 0.
    AddQuad(P(-1, -1, 1), P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), color);  // -y
    AddQuad(P(1, -1, -1), P(0, 1, -1), P(0, 1, 1), P(1, -1, 1), color);      // +x slope
    AddQuad(P(-1, -1, 1), P(0, 1, 1), P(0, 1, -1), P(-1, -1, -1), color);    // -x slope
    AddTriangle(P(1, -1, 1), P(0, 1, 1), P(-1, -1, 1), color);               // +z
    AddTriangle(P(-1, -1, -1), P(0, 1, -1), P(1, -1, -1), color);            // -z
}

void MeshBuilder::Append(const Mesh& mesh, const PartPose& pose, const Color& tint) {
    const auto base = static_cast<uint32_t>(mesh_.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        mesh_.positions.push_back(pose.Apply(mesh.positions[i]));
        const Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3::up();
        // Normals go through the inverse scale so non-uniform scaling keeps them perpendicular.
        const Vector3 inv(pose.scale.x != 0 ? 1 / pose.scale.x : 0,
                          pose.scale.y != 0 ? 1 / pose.scale.y : 0,
                          pose.scale.z != 0 ? 1 / pose.scale.z : 0);
        // With scale (2, 1, 1), a slope along (1, -1, 0) becomes (2, -1, 0), and its normal (1, 1,
        // 0) becomes (0.5, 1, 0), still perpendicular. Negative scales flip the normal here too,
        // so mirroring needs no extra negation.
        mesh_.normals.push_back((pose.rotation * Vector3::Scale(n, inv)).normalized());
        const Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::white();
        mesh_.colors.push_back(c * tint);
    }
    const bool mirrored = pose.mirrors();
    // Swapping the last two indices undoes the mirroring: with base 10, the triangle 0, 1, 2
    // becomes 10, 12, 11. One or two leftover indices at the end are ignored.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        mesh_.indices.push_back(base + mesh.indices[i]);
        mesh_.indices.push_back(base + mesh.indices[mirrored ? i + 2 : i + 1]);
        mesh_.indices.push_back(base + mesh.indices[mirrored ? i + 1 : i + 2]);
    }
}

void MeshBuilder::BuildInto(Mesh& out) {
    out.positions = std::move(mesh_.positions);
    out.normals = std::move(mesh_.normals);
    out.colors = std::move(mesh_.colors);
    out.indices = std::move(mesh_.indices);
    // Shape deltas are stored per vertex, so those of the replaced geometry would not fit the new
    // one.
    out.blendShapes.clear();
    out.RecalculateBounds();
    // Moved-from vectors have unspecified contents, so they are emptied explicitly before the
    // builder is used again.
    mesh_.Clear();
}

std::unique_ptr<Mesh> MeshBuilder::Build(const std::string& name) {
    auto m = std::make_unique<Mesh>();
    m->SetName(name);
    BuildInto(*m);
    return m;
}

}  // namespace engine
