/*
 * Holds the GLSL sources for lit meshes, their shadow depth pass, the sky and the sprites, as
 * vertex and fragment pairs joined by matching in and out names. The depth pass fills the map that
 * the lit fragment shader samples, so both must be given the same u_lightViewProj. The fog formula
 * appears in the lit and sprite fragment shaders and has to change in both together. The layout
 * qualifiers need a #version line, which these strings do not contain, so one must be put in front
 * before compiling.
 */
#include "engine/render/Shaders.hpp"

namespace engine::render::shaders {

// The model matrix arrives as four column attributes. Normals are divided by the squared column
// lengths and then multiplied by the matrix: for scale (2, 1, 1), (1, 1, 0) becomes (0.25, 1, 0)
// and then (0.5, 1, 0) before normalizing. This holds for rotation and scale but not for shear,
// and the 1e-8 floor avoids dividing by zero on a flattened axis. The shadow position is shifted
// along the normal to reduce self-shadowing.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_m0;
layout(location = 3) in vec4 a_m1;
layout(location = 4) in vec4 a_m2;
layout(location = 5) in vec4 a_m3;
layout(location = 6) in vec4 a_color;
layout(location = 7) in vec4 a_params;
layout(location = 8) in vec4 a_vertexColor;
uniform mat4 u_viewProj;
uniform mat4 u_lightViewProj;
uniform float u_shadowNormalOffset;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec4 v_params;
out vec4 v_light;
void main() {
    mat4 m = mat4(a_m0, a_m1, a_m2, a_m3);
    vec4 world = m * vec4(a_pos, 1.0);
    mat3 m3 = mat3(m);
    // The inverse transpose of rotation times scale is rotation over scale.
    vec3 s2 = vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
    vec3 n = normalize(m3 * (a_normal / max(s2, vec3(1e-8))));
    v_world = world.xyz;
    v_normal = n;
    v_color = a_color * a_vertexColor;
    v_params = a_params;
    v_light = u_lightViewProj * vec4(world.xyz + n * u_shadowNormalOffset, 1.0);
    gl_Position = u_viewProj * world;
}
)";

// a_params.x selects water and y unlit; unlit is tested first and wins if both are set. u_lightDir
// points the way the light travels and must have unit length, as it is used in dot products
// without normalizing. Shadow returns 1 for fully lit, also outside the map; six lit taps of nine
// give about 0.67. Fog applies to all three branches: with u_fog = (35, 0.018) and a distance of
// 85, f is 50 * 0.018 = 0.9 and the fog share 1 - exp(-0.81), about 0.56.
const char* const kLitFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec4 v_params;
in vec4 v_light;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_skyColor;
uniform vec3 u_groundColor;
uniform vec3 u_fogColor;
uniform vec2 u_fog;
uniform vec3 u_camPos;
uniform float u_time;
uniform float u_shadowsOn;
uniform float u_shadowTexel;
uniform mediump sampler2DShadow u_shadowMap;
out vec4 o_color;

float Shadow() {
    if (u_shadowsOn < 0.5) return 1.0;
    vec3 p = v_light.xyz / v_light.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float ref = p.z - 0.0015;
    // Nine filtered taps a texel apart: soft edges without a blur pass.
    float s = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            s += texture(u_shadowMap, vec3(p.xy + vec2(float(x), float(y)) * u_shadowTexel, ref));
    return s / 9.0;
}

void main() {
    vec3 n = normalize(v_normal);
    vec3 toLight = -u_lightDir;
    vec3 toEye = normalize(u_camPos - v_world);
    vec3 base = v_color.rgb;
    float alpha = v_color.a;
    bool water = v_params.x > 0.5;
    bool unlit = v_params.y > 0.5;
    vec3 color;
    if (unlit) {
        color = base;
    } else if (water) {
        vec2 p = v_world.xz;
        float t = u_time;
        float w1 = sin(p.x * 1.6 + t * 1.8) * cos(p.y * 1.2 - t * 1.3);
        float w2 = sin((p.x + p.y) * 2.7 - t * 2.4);
        float w3 = cos(p.y * 1.9 + p.x * 0.4 + t * 1.5);
        vec3 wn = normalize(n + vec3(0.16 * w1 + 0.07 * w2, 0.0, 0.14 * w3 + 0.06 * w2));
        float band = smoothstep(0.6, 1.0, sin(p.x * 0.9 + p.y * 1.7 + t * 1.1 + w1 * 1.6) * 0.5 + 0.5);
        float diffuse = max(dot(wn, toLight), 0.0);
        float fresnel = pow(1.0 - max(dot(wn, toEye), 0.0), 3.0);
        float sh = Shadow();
        color = base * (0.62 + 0.38 * diffuse * sh) + vec3(0.10) * band;
        color = mix(color, u_skyColor * 1.05, fresnel * 0.55);
        float shine = pow(max(dot(reflect(u_lightDir, wn), toEye), 0.0), 48.0);
        color += u_lightColor * shine * 0.55 * sh;
        alpha = max(alpha, 0.0);
    } else {
        float ndl = dot(n, toLight);
        float diffuse = max(ndl, 0.0);
        float sh = Shadow();
        vec3 ambient = mix(u_groundColor, u_skyColor, n.y * 0.5 + 0.5);
        color = base * (ambient * 0.64 + u_lightColor * diffuse * sh * 0.56);
        // A faint rim keeps silhouettes readable against the ground.
        float rim = pow(1.0 - max(dot(n, toEye), 0.0), 4.0);
        color += rim * 0.08 * u_skyColor;
    }
    float d = length(v_world - u_camPos);
    float f = max(d - u_fog.x, 0.0) * u_fog.y;
    float fog = clamp(1.0 - exp(-f * f), 0.0, 1.0);
    color = mix(color, u_fogColor, fog);
    o_color = vec4(color, alpha);
}
)";

const char* const kDepthVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 2) in vec4 a_m0;
layout(location = 3) in vec4 a_m1;
layout(location = 4) in vec4 a_m2;
layout(location = 5) in vec4 a_m3;
layout(location = 7) in vec4 a_params;
uniform mat4 u_lightViewProj;
void main() {
    if (a_params.z > 0.5) {
        // Casts no shadow: put it outside the light's view.
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    mat4 m = mat4(a_m0, a_m1, a_m2, a_m3);
    gl_Position = u_lightViewProj * (m * vec4(a_pos, 1.0));
}
)";

// The shadow test compares depth, which the pipeline takes from gl_Position, so the colour written
// here carries no information.
const char* const kDepthFragment = R"(
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// Needs no vertex buffer: vertex ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle
// that covers the whole screen. It lies at depth 1.0, so a strict less-than test against a depth
// buffer cleared to 1 would reject it.
const char* const kSkyVertex = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects a far-plane point to get the view direction for each pixel. The gradient stays at the
// horizon colour for directions at or below level, is halfway at dir.y = 0.325 and reaches the
// zenith colour at 0.65. The sun glow peaks opposite u_lightDir.
const char* const kSkyFragment = R"(
in vec2 v_ndc;
uniform mat4 u_invViewProj;
uniform vec3 u_camPos;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform vec3 u_lightDir;
out vec4 o_color;
void main() {
    vec4 p = u_invViewProj * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - u_camPos);
    float t = smoothstep(0.0, 0.65, dir.y);
    vec3 color = mix(u_horizon, u_zenith, t);
    float sun = pow(max(dot(dir, -u_lightDir), 0.0), 24.0);
    color += vec3(1.0, 0.95, 0.85) * sun * 0.18;
    o_color = vec4(color, 1.0);
}
)";

// The meaning of a_extra depends on a_kind: for text, x is the outline width in distance-field
// units and yzw its colour; for a rectangle, its size and corner radius. Kinds are interpolated
// and compared by range, so a triangle's vertices must share one. Spots and rectangles expect a_uv
// to run from 0 to 1. The radius is capped at half the shorter side, so a 100x40 rectangle asking
// for 30 gets 20.
const char* const kSpriteVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_extra;
layout(location = 4) in float a_kind;
uniform mat4 u_viewProj;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_extra;
out float v_kind;
out vec3 v_world;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_extra = a_extra;
    v_kind = a_kind;
    v_world = a_pos;
    gl_Position = u_viewProj * vec4(a_pos, 1.0);
}
)";

// Kinds: 0 flat colour, 1 text from the distance-field atlas (1.2 bold), 2 soft round spot,
// 3 rounded rectangle (extra: width, height, corner radius in pixels).
const char* const kSpriteFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_extra;
in float v_kind;
in vec3 v_world;
uniform sampler2D u_font;
uniform float u_edge;
uniform float u_fogOn;
uniform vec3 u_fogColor;
uniform vec2 u_fog;
uniform vec3 u_camPos;
out vec4 o_color;
void main() {
    vec4 c = v_color;
    if (v_kind > 0.5 && v_kind < 1.5) {
        float d = texture(u_font, v_uv).r;
        float w = max(fwidth(d) * 0.75, 1e-3);
        // Bold text is the same outline grown a little.
        float edge = v_kind > 1.1 ? u_edge - 0.1 : u_edge;
        float fill = smoothstep(edge - w, edge + w, d);
        if (v_extra.x > 0.0) {
            float outer = smoothstep(edge - v_extra.x - w, edge - v_extra.x + w, d);
            c = vec4(mix(v_extra.yzw, v_color.rgb, fill), v_color.a * outer);
        } else {
            c.a *= fill;
        }
    } else if (v_kind > 1.5 && v_kind < 2.5) {
        float r = length(v_uv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.35, 1.0, r);
    } else if (v_kind > 2.5) {
        vec2 size = v_extra.xy;
        float radius = min(v_extra.z, min(size.x, size.y) * 0.5);
        vec2 p = (v_uv - 0.5) * size;
        vec2 q = abs(p) - (size * 0.5 - vec2(radius));
        float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
        float aa = max(fwidth(dist), 1e-3);
        c.a *= 1.0 - smoothstep(-aa, aa, dist);
    }
    if (u_fogOn > 0.5) {
        float f = max(length(v_world - u_camPos) - u_fog.x, 0.0) * u_fog.y;
        c.rgb = mix(c.rgb, u_fogColor, clamp(1.0 - exp(-f * f), 0.0, 1.0));
    }
    if (c.a <= 0.003) discard;
    o_color = c;
}
)";

}  // namespace engine::render::shaders
