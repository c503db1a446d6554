#pragma once

#include <utility>

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/math/Geometry.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

// Shows in the development view where a ray meets a circle in the XY plane: the circle as a blue
// wire sphere, the ray's origin in yellow, its direction as a green line and the first meeting
// point as a green dot.
class RaySphereIntersection : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<RaySphereIntersection>& t);

    // The ray parameters t1 = (sqrt(D) - b) / 2a and t2 = (-b - sqrt(D)) / 2a at which the ray,
    // seen in the XY plane, meets the circle. Both NaN when it misses (D < 0), and when the ray
    // has no XY direction at all (a = 0), where no single parameter exists.
    static std::pair<float, float> DetectIntersection(const engine::Ray& ray, float centerX,
                                                      float centerY, float radius);

    // `_center` and `_rayOrigin` are authored as offsets from the object.
    void Awake() override;
    void OnDrawGizmos() override;

    float _radius = 1.0f;
    engine::Vector3 _center;
    engine::Vector3 _rayOrigin;
    engine::Vector3 _rayDirection;
};

}  // namespace Quorvel
