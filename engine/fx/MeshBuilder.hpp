#pragma once

#include <memory>
#include <string>

#include "engine/core/Color.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/fx/Mesh.hpp"

namespace engine {

// Where a part goes inside the mesh being built: scaled, then rotated, then moved.
struct PartPose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();

    PartPose() = default;
    PartPose(const Vector3& p, const Quaternion& r = Quaternion::identity(),
             const Vector3& s = Vector3::one())
        : position(p), rotation(r), scale(s) {}
    Vector3 Apply(const Vector3& local) const {
        return position + rotation * Vector3::Scale(local, scale);
    }
    // An odd number of negative scales turns a shape inside out.
    bool mirrors() const { return scale.x * scale.y * scale.z < 0.0f; }
};

// Builds low-poly, flat-shaded meshes out of primitives, each placed with a pose and painted one
// colour. Every shape is centred on its pose's position. Round shapes take a segment count
// (clamped to 3-64).
class MeshBuilder {
public:
    // A triangle of three positions in mesh space (front side per the Mesh winding rule).
    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Color& color);
    // Two triangles a-b-c and a-c-d.
    void AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                 const Color& color);

    void AddBox(const Vector3& size, const PartPose& pose, const Color& color);
    // A one-sided square in the x-z plane facing +y.
    void AddPlane(float sizeX, float sizeZ, const PartPose& pose, const Color& color);
    // A one-sided square in the x-y plane facing -z (towards a camera looking along +z).
    void AddQuadXY(float sizeX, float sizeY, const PartPose& pose, const Color& color);
    void AddCylinder(float radius, float height, int segments, const PartPose& pose,
                     const Color& color);
    // Base at -height/2, tip at +height/2.
    void AddCone(float radius, float height, int segments, const PartPose& pose,
                 const Color& color);
    void AddSphere(float radius, int segments, const PartPose& pose, const Color& color);
    // `height` is the whole length, caps included (at least 2 * radius).
    void AddCapsule(float radius, float height, int segments, const PartPose& pose,
                    const Color& color);
    // A box whose top face narrows to a ridge along z: an axe blade or a roof.
    void AddWedge(const Vector3& size, const PartPose& pose, const Color& color);
    // Merges another mesh (its blend shapes are not carried over), optionally tinted.
    void Append(const Mesh& mesh, const PartPose& pose, const Color& tint = Color::white());

    size_t vertexCount() const { return mesh_.positions.size(); }
    // Moves what was built into `out` (replacing its geometry and shapes, keeping its name) and
    // starts over.
    void BuildInto(Mesh& out);
    std::unique_ptr<Mesh> Build(const std::string& name);

private:
    // While a mirroring pose places a shape, its triangles are wound the other way round.
    struct MirrorScope {
        MirrorScope(MeshBuilder& b, const PartPose& pose) : builder(b), was(b.mirrored_) {
            b.mirrored_ = pose.mirrors();
        }
        ~MirrorScope() { builder.mirrored_ = was; }
        MeshBuilder& builder;
        bool was;
    };

    Mesh mesh_;
    bool mirrored_ = false;
};

}  // namespace engine
