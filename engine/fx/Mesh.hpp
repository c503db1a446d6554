#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Asset.hpp"
#include "engine/core/Color.hpp"
#include "engine/core/math/Geometry.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {

// A named per-vertex deformation: the deformed vertex i is
//   position[i] + deltaPositions[i] * weight / 100,  normal[i] + deltaNormals[i] * weight / 100
// (weights run 0-100, several shapes add up). Both delta arrays are as long as the mesh's
// positions; deltaNormals may be empty when the shape leaves the normals alone.
struct BlendShape {
    std::string name;
    std::vector<Vector3> deltaPositions;
    std::vector<Vector3> deltaNormals;
};

// Triangle geometry for the renderer, in the object's local space (metres, left-handed, y up).
//
// - `positions` and `normals` have one entry per vertex; `colors` is either empty (white) or one
//   entry per vertex. The drawn colour is the vertex colour times the material colour.
// - `indices` holds three vertex indices per triangle. For every triangle (a, b, c),
//   Vector3::Cross(b - a, c - a) points the same way as its outward normal: that side is the front.
// - Meshes made by MeshBuilder are flat-shaded: every triangle has vertices of its own.
// - `bounds` encloses the undeformed positions (RecalculateBounds after editing them).
//
// A Mesh is an asset: content writes it as primitives (see ReadJson) and renderers share it.
class Mesh : public Asset {
public:
    Mesh() = default;

    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
    std::vector<BlendShape> blendShapes;
    Bounds bounds;

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    int blendShapeCount() const { return static_cast<int>(blendShapes.size()); }
    // Index of the shape with that name, or -1.
    int GetBlendShapeIndex(const std::string& shapeName) const;
    void RecalculateBounds();
    // Empties every array.
    void Clear();

    // Writes the deformed positions and normals for the given weights (0-100, one per shape;
    // missing weights count as 0) into `outPositions`/`outNormals`, resized to the vertex count.
    void ApplyBlendShapes(const std::vector<float>& weights, std::vector<Vector3>& outPositions,
                          std::vector<Vector3>& outNormals) const;

    // Content form:
    //   {"type": "Mesh", "name": "Axe",
    //    "parts": [{"shape": "box", "size": [x, y, z], "position": [x, y, z],
    //               "rotation": [ex, ey, ez], "scale": [x, y, z], "color": "#RRGGBB",
    //               "segments": n}, ...],
    //    "blendShapes": [{"name": "Swell", "parts": [0, 2], "scale": [1.3, 1.3, 1.3],
    //                     "center": [x, y, z], "inflate": 0.02, "offset": [x, y, z]}]}
    // Shapes and their "size": box [x, y, z]; plane [x, z] facing +y; quad [x, y] facing -z;
    // cylinder, cone, capsule [diameter, height] along y (cone tip up, capsule height overall);
    // sphere [diameter]; wedge [x, y, z] (a box whose top narrows to a ridge along z).
    // "segments" (3-32) sets the sides of round shapes. A blend shape moves the vertices of the
    // listed parts (all when absent): scaled about "center" (default: the parts' centre), pushed
    // "inflate" metres along their normals and moved by "offset". Every problem is reported with
    // its JSON path; a mesh with errors is left empty.
    void ReadJson(const JsonValue& value, ReadContext& ctx);
};

}  // namespace engine
