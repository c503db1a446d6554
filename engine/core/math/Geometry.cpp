/*
 * Tests a ray against an axis-aligned box and parses hex colour text; both write their output
 * argument on success and leave it untouched otherwise.
 */
#include "engine/core/math/Geometry.hpp"

#include <algorithm>
#include <limits>

#include "engine/core/Color.hpp"
#include "engine/core/HexDigit.hpp"

namespace engine {

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    const Vector3 mn = min(), mx = max();
    for (int i = 0; i < 3; ++i) {
        const float o = ray.origin[i], d = ray.direction[i];
        // A ray parallel to this slab can't be divided; it misses unless its origin lies between
        // the two faces.
        if (std::fabs(d) < 1e-12f) {
            if (o < mn[i] || o > mx[i])
                return false;
            continue;
        }
        float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    if (tmax < 0.0f)
        return false;
    // An origin inside the box has a negative tmin and reports 0.
    distance = std::max(tmin, 0.0f);
    return true;
}

bool Color::FromHex(const char* text, Color& out) {
    if (!text || text[0] != '#')
        return false;
    int n = 0;
    while (text[1 + n])
        ++n;
    if (n != 6 && n != 8)
        return false;
    // Alpha stays 1 for six digits: "#FF8000" gives 1, 128/255, 0, 1.
    float ch[4] = {0, 0, 0, 1};
    for (int i = 0; i < n / 2; ++i) {
        const int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0)
            return false;
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

}  // namespace engine
