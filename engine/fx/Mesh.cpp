/*
 * Builds a mesh from a JSON list of primitives and deforms it with weighted blend shapes. ReadJson
 * appends the parts to one MeshBuilder, noting the vertex range of each, builds the mesh, then
 * uses the ranges to turn blend shape descriptions into per-vertex offsets. ApplyBlendShapes later
 * adds those offsets to a copy, so the stored mesh stays at rest. The reader's ok flag is shared
 * by the whole read, and a failed read leaves the mesh empty.
 */
#include "engine/fx/Mesh.hpp"

#include "engine/content/ObjectReader.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/fx/MeshBuilder.hpp"

namespace engine {

// An exact, case-sensitive match; -1 when there is none, which ReadBlendShape relies on to detect
// duplicates.
int Mesh::GetBlendShapeIndex(const std::string& shapeName) const {
    for (size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i].name == shapeName)
            return static_cast<int>(i);
    return -1;
}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        bounds = Bounds();
        return;
    }
    // Starts from the first vertex, not from zero, so a mesh away from the origin does not get
    // bounds stretched to it.
    Vector3 mn = positions[0], mx = positions[0];
    for (const Vector3& p : positions) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    bounds.SetMinMax(mn, mx);
}

void Mesh::Clear() {
    positions.clear();
    normals.clear();
    colors.clear();
    indices.clear();
    blendShapes.clear();
    bounds = Bounds();
}

// Weights are percentages and are not clamped: 50 adds half of each delta, 150 one and a half
// times. Surplus weights, or shapes without a weight, are ignored. Both outputs are overwritten.
void Mesh::ApplyBlendShapes(const std::vector<float>& weights, std::vector<Vector3>& outPositions,
                            std::vector<Vector3>& outNormals) const {
    outPositions.assign(positions.begin(), positions.end());
    outNormals.assign(normals.begin(), normals.end());
    // Gives every position a normal, using up where the mesh has none.
    outNormals.resize(positions.size(), Vector3::up());
    bool normalsMoved = false;
    const size_t n = std::min(weights.size(), blendShapes.size());
    for (size_t s = 0; s < n; ++s) {
        const float w = weights[s] / 100.0f;
        if (w == 0.0f)
            continue;
        const BlendShape& shape = blendShapes[s];
        // A delta array shorter than the mesh leaves the remaining vertices unmoved.
        const size_t count = std::min(shape.deltaPositions.size(), outPositions.size());
        for (size_t i = 0; i < count; ++i)
            outPositions[i] += shape.deltaPositions[i] * w;
        const size_t ncount = std::min(shape.deltaNormals.size(), outNormals.size());
        for (size_t i = 0; i < ncount; ++i)
            outNormals[i] += shape.deltaNormals[i] * w;
        normalsMoved = normalsMoved || ncount > 0;
    }
    // Done once after all shapes are summed, since normalizing in between would make the result
    // depend on their order. Shapes read from content carry no normal deltas, so they leave the
    // normals as they were.
    if (normalsMoved)
        for (Vector3& v : outNormals)
            v.Normalize();
}

// --- content ------------------------------------------------------------------------------

namespace {

enum class Shape { Box, Plane, Quad, Cylinder, Cone, Sphere, Capsule, Wedge };

// sizeCount is also how often a single number given as "size" is repeated; round decides whether
// "segments" is accepted.
struct ShapeName {
    const char* name;
    Shape shape;
    size_t sizeCount;  // numbers in "size"
    bool round;
};

// Both the lookup in ReadPart and the list in error messages come from this table. A new shape
// needs a row here and a case in ReadPart's switch.
constexpr ShapeName kShapes[] = {
    {"box", Shape::Box, 3, false},        {"plane", Shape::Plane, 2, false},
    {"quad", Shape::Quad, 2, false},      {"cylinder", Shape::Cylinder, 2, true},
    {"cone", Shape::Cone, 2, true},       {"sphere", Shape::Sphere, 1, true},
    {"capsule", Shape::Capsule, 2, true}, {"wedge", Shape::Wedge, 3, false},
};

std::string ShapeList() {
    std::string s;
    for (const auto& sh : kShapes)
        s += (s.empty() ? "" : ", ") + std::string(sh.name);
    return s;
}

// Vertices of one part, end excluded. ReadBlendShape uses them as indexes into mesh.positions, so
// the build must keep the builder's vertex order.
struct PartRange {
    size_t begin = 0;
    size_t end = 0;
};

// Geometry is added only after every check has passed. Once an earlier part has failed, later ones
// are still checked for errors but no longer built.
bool ReadPart(ObjectReader& r, const Json& part, MeshBuilder& builder) {
    if (!r.IsObject(part, "a part"))
        return false;
    r.Known(part, {"shape", "size", "position", "rotation", "scale", "color", "segments"},
            "unknown field of this mesh part");
    const ShapeName* shape = nullptr;
    if (!part.contains("shape")) {
        r.Error("a part needs a \"shape\" (one of " + ShapeList() + ")");
        return false;
    }
    {
        PathScope scope(r.ctx, "shape");
        const Json& s = part["shape"];
        if (s.is_string())
            for (const auto& sh : kShapes)
                if (s.get<std::string>() == sh.name)
                    shape = &sh;
        // Reached both for an unknown name and for a value that is not a string.
        if (!shape) {
            r.Error("expected one of " + ShapeList() + ", got " + s.dump());
            return false;
        }
    }
    float size[3] = {1, 1, 1};
    if (part.contains("size")) {
        PathScope scope(r.ctx, "size");
        const Json& s = part["size"];
        std::vector<float> values;
        // A single number fills every dimension: 2 makes a 2x2x2 box, or a cylinder of diameter 2
        // and height 2.
        if (s.is_number())
            values.assign(shape->sizeCount, s.get<float>());
        else if (s.is_array() &&
                 std::all_of(s.begin(), s.end(), [](const Json& v) { return v.is_number(); }))
            for (const Json& v : s)
                values.push_back(v.get<float>());
        // An array holding anything but numbers leaves values empty, so it is reported here as
        // well.
        if (values.size() != shape->sizeCount) {
            r.Error("expected " + std::to_string(shape->sizeCount) + " number(s) for a " +
                    shape->name + ", got " + s.dump());
            return false;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            // Written as a negation so that NaN is refused too; infinity needs the second test.
            if (!(values[i] > 0.0f) || !std::isfinite(values[i])) {
                r.Error("sizes must be above 0, got " + s.dump());
                return false;
            }
            size[i] = values[i];
        }
    }
    PartPose pose;
    Color color = Color::white();
    int segments = 8;
    r.Read(part, "position", pose.position);
    r.Read(part, "rotation", pose.rotation);
    r.Read(part, "scale", pose.scale);
    r.Read(part, "color", color);
    if (part.contains("segments")) {
        PathScope scope(r.ctx, "segments");
        if (!shape->round) {
            r.Error(std::string("a ") + shape->name + " has no segments");
        } else if (FieldCodec<int>::Read(part["segments"], segments, r.ctx)) {
            if (segments < 3 || segments > 32)
                r.Error("expected 3 to 32 segments, got " + std::to_string(segments));
        } else {
            // The codec gets the context and not the reader, so its failure has to be marked on
            // the reader by hand.
            r.ok = false;
        }
    }
    if (!r.ok)
        return false;
    switch (shape->shape) {
        case Shape::Box:
            builder.AddBox({size[0], size[1], size[2]}, pose, color);
            break;
        case Shape::Wedge:
            builder.AddWedge({size[0], size[1], size[2]}, pose, color);
            break;
        case Shape::Plane:
            builder.AddPlane(size[0], size[1], pose, color);
            break;
        case Shape::Quad:
            builder.AddQuadXY(size[0], size[1], pose, color);
            break;
        case Shape::Cylinder:
            // Round shapes give their size as diameter first, while the builder takes a radius:
            // [1, 2] means radius 0.5 and height 2.
            builder.AddCylinder(size[0] * 0.5f, size[1], segments, pose, color);
            break;
        case Shape::Cone:
            builder.AddCone(size[0] * 0.5f, size[1], segments, pose, color);
            break;
        case Shape::Sphere:
            builder.AddSphere(size[0] * 0.5f, segments, pose, color);
            break;
        case Shape::Capsule:
            // [1, 0.8] is refused; equal values pass, and so does the default of 1 and 1.
            if (size[1] < size[0]) {
                PathScope scope(r.ctx, "size");
                r.Error("a capsule's height must be at least its diameter");
                return false;
            }
            builder.AddCapsule(size[0] * 0.5f, size[1], segments, pose, color);
            break;
    }
    return true;
}

// Needs the mesh already built, as it reads positions and normals. The shape is appended only if
// the whole read is still free of errors.
void ReadBlendShape(ObjectReader& r, const Json& j, Mesh& mesh,
                    const std::vector<PartRange>& parts) {
    if (!r.IsObject(j, "a blend shape"))
        return;
    r.Known(j, {"name", "parts", "scale", "center", "inflate", "offset"},
            "unknown field of this blend shape");
    BlendShape shape;
    if (!j.contains("name")) {
        r.Error("a blend shape needs a \"name\"");
    } else if (r.Read(j, "name", shape.name)) {
        // Compares with the shapes added so far, so of two equal names the second is reported.
        if (shape.name.empty() || mesh.GetBlendShapeIndex(shape.name) >= 0) {
            PathScope scope(r.ctx, "name");
            r.Error("blend shape names must be unique and not empty, got \"" + shape.name + "\"");
        }
    }
    std::vector<int> which;
    if (r.Read(j, "parts", which)) {
        for (size_t i = 0; i < which.size(); ++i)
            if (which[i] < 0 || static_cast<size_t>(which[i]) >= parts.size()) {
                PathScope scope(r.ctx, "parts");
                PathScope index(r.ctx, i);
                r.Error("no part " + std::to_string(which[i]) + " (the mesh has " +
                        std::to_string(parts.size()) + ")");
            }
    } else if (!j.contains("parts")) {
        // Only a missing "parts" selects the whole mesh; an empty list selects nothing.
        for (size_t i = 0; i < parts.size(); ++i)
            which.push_back(static_cast<int>(i));
    }
    Vector3 scale = Vector3::one(), offset;
    float inflate = 0.0f;
    Vector3 center;
    const bool hasCenter = j.contains("center");
    r.Read(j, "scale", scale);
    r.Read(j, "center", center);
    r.Read(j, "inflate", inflate);
    r.Read(j, "offset", offset);
    if (!r.ok)
        return;
    if (!hasCenter) {
        // Without a given center, scaling is about the middle of the box around the selected
        // parts. The first vertex starts the box so that the origin is not drawn into it.
        Bounds b;
        bool first = true;
        for (int p : which)
            for (size_t v = parts[static_cast<size_t>(p)].begin;
                 v < parts[static_cast<size_t>(p)].end; ++v) {
                if (first)
                    b = Bounds(mesh.positions[v], Vector3::zero());
                else
                    b.Encapsulate(mesh.positions[v]);
                first = false;
            }
        center = b.center;
    }
    // Covers the whole mesh, with zero for unselected parts, so that delta and vertex share an
    // index.
    shape.deltaPositions.assign(mesh.positions.size(), Vector3::zero());
    for (int p : which)
        for (size_t v = parts[static_cast<size_t>(p)].begin; v < parts[static_cast<size_t>(p)].end;
             ++v) {
            const Vector3 pos = mesh.positions[v];
            const Vector3 scaled = center + Vector3::Scale(pos - center, scale);
            // The offset from rest at weight 100. With center 0, x at 1, scale 1.5, normal x 1 and
            // inflate 0.1, the x delta is 0.5 + 0.1 = 0.6, and weight 50 moves the vertex by 0.3.
            // It is assigned, not added, so a part listed twice moves once.
            shape.deltaPositions[v] = scaled - pos + mesh.normals[v] * inflate + offset;
        }
    mesh.blendShapes.push_back(std::move(shape));
}

}  // namespace

void Mesh::ReadJson(const JsonValue& value, ReadContext& ctx) {
    const Json& json = value.json();
    // Cleared before any check, so rejected content does not leave the previous geometry behind.
    Clear();
    ObjectReader r(ctx);
    if (!r.IsObject(json, "a mesh"))
        return;
    r.Known(json, {"type", "name", "parts", "blendShapes"}, "unknown field of this mesh");
    if (!json.contains("parts") || !json["parts"].is_array() || json["parts"].empty()) {
        PathScope scope(ctx, "parts");
        r.Error("a mesh needs a non-empty \"parts\" array of primitives");
        return;
    }
    MeshBuilder builder;
    std::vector<PartRange> ranges;
    const Json& parts = json["parts"];
    {
        PathScope scope(ctx, "parts");
        for (size_t i = 0; i < parts.size(); ++i) {
            PathScope index(ctx, i);
            PartRange range;
            // The builder's count before and after the part marks off its vertices. A failed part
            // still gets a range, which keeps range indexes equal to part indexes.
            range.begin = builder.vertexCount();
            ReadPart(r, parts[i], builder);
            range.end = builder.vertexCount();
            ranges.push_back(range);
        }
    }
    if (!r.ok)
        return;
    // Has to come before the blend shapes, which are computed from the finished positions and
    // normals.
    builder.BuildInto(*this);
    r.Each(json, "blendShapes",
           [&](const Json& shape) { ReadBlendShape(r, shape, *this, ranges); });
    // One bad blend shape discards the parts too, so no half-read mesh is kept.
    if (!r.ok)
        Clear();
}

}  // namespace engine
