/*
 * Queues a frame's drawing on the CPU and sends it to OpenGL in one go. Between BeginFrame and
 * EndFrame the Draw methods fill lists in Impl: instances grouped by mesh, world-space triangles,
 * and sprite vertices split by layer; only new or changed mesh geometry is uploaded at once.
 * EndFrame uploads the lists and runs the passes in a fixed order: shadow map, sky, meshes,
 * effects, labels, lines, UI, multisample resolve. Present and ReadFrame take the resolved image.
 * Init comes first and Shutdown last, both with the GL context current, since the destructor
 * deletes no GL objects.
 */
#include "engine/render/Renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Shaders.hpp"

namespace engine::render {
namespace {

// Times the passes of a frame in order, each named where it ends.
class PassClock {
public:
    explicit PassClock(RenderStats& stats) : stats_(stats), last_(Clock::now()) {
        stats_.passCount = 0;
    }
    // Charges the time since the previous End, or since construction, to `name`. This is CPU time
    // spent issuing calls; the GPU may run them later. Once `passes` is full further entries are
    // dropped, but `last_` still moves.
    void End(const char* name) {
        const Clock::time_point now = Clock::now();
        if (stats_.passCount < stats_.passes.size())
            stats_.passes[stats_.passCount++] = {
                name, std::chrono::duration<double, std::micro>(now - last_).count()};
        last_ = now;
    }

private:
    using Clock = std::chrono::steady_clock;
    RenderStats& stats_;
    Clock::time_point last_;
};

constexpr const char* kVersionLine = "#version 330 core\n";

glm::vec4 ToVec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
glm::vec3 ToVec3(const Color& c) {
    return {c.r, c.g, c.b};
}

// One copy of a mesh as vertex attributes 2 to 7 read it: 96 bytes, with the matrix spread over
// the first four.
struct Instance {
    glm::vec4 m[4];
    glm::vec4 color;
    glm::vec4 params;  // water, unlit, no shadow, unused
};

// A vertex already in world space, with colour and parameters per vertex instead of per instance,
// so meshes with different matrices can share one draw call.
struct StreamVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec4 color;
    glm::vec4 params;
};

struct SpriteVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
    // Depends on `kind`: outline width and colour for glyphs, width, height and corner radius for
    // rounded rectangles, zero elsewhere.
    glm::vec4 extra;
    // Tells the sprite shader what it draws: 0 for flat fills and lines, 1 or 1.2 for normal and
    // bold glyphs, 2 for particles and trails, 3 for rounded rectangles.
    float kind;
};

glm::vec4 ParamsOf(const SurfaceParams& s) {
    // The third value is 1 for no shadow: water and transparent surfaces get it even when
    // castShadow is set.
    return {s.water ? 1.0f : 0.0f, s.unlit ? 1.0f : 0.0f,
            (s.castShadow && !s.water && !s.transparent) ? 0.0f : 1.0f, 0.0f};
}

// Returns 0 on failure with the driver's log in `error`; the shader is deleted first, so the
// caller has nothing to clean up. The version line goes in as a separate string because #version
// has to come before the body.
GLuint Compile(GLenum type, const char* body, std::string& error) {
    const GLuint shader = glCreateShader(type);
    const char* sources[] = {kVersionLine, body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v)
        return 0;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; it goes when the program is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof(log), nullptr, log);
        error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Describes one float attribute of the bound vertex array, read from the buffer bound to
// GL_ARRAY_BUFFER at this moment. A divisor of 1 advances it once per instance instead of once per
// vertex.
void Attrib(GLuint index, GLint size, GLsizei stride, size_t offset, GLuint divisor = 0) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(index, divisor);
}

// Uploads `bytes` into `buffer`, growing it when needed.
void Upload(GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // At least doubles, so the size settles after a few steps: a capacity of 1000 becomes 2000 for
    // 1200 bytes, but 5000 for 5000.
    if (bytes > capacity)
        capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
    // Fresh storage every time, so the driver need not wait for the last frame to be drawn.
    glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
    if (bytes > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

}  // namespace

// GL names start at 0, which stands for not created; the Ensure methods, EntryFor and Shutdown
// rely on that.
struct Renderer::Impl {
    // Uniform locations by program and name, asked of the driver once: its lookup hashes the
    // name on every call.
    struct UniformSlot {
        GLuint program;
        const char* name;
        GLint location;
    };
    std::vector<UniformSlot> uniforms;
    // Names are compared by pointer, not by text, so `name` must live as long as its slot, as a
    // string literal does. The same text at another address merely adds a second slot. A location
    // of -1 is cached too, and GL ignores writes to it.
    GLint Uniform(GLuint program, const char* name) {
        for (const UniformSlot& u : uniforms)
            if (u.program == program && u.name == name)
                return u.location;
        const GLint location = glGetUniformLocation(program, name);
        uniforms.push_back({program, name, location});
        return location;
    }

    // The GPU copy of one geometry. `instances` belongs to the frame in `lastFrame` and is cleared
    // by the first use in a later one; `instanceOffset` is filled in by EndFrame.
    struct MeshEntry {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        size_t vertexCount = 0;
        uint64_t revision = 0;
        uint64_t lastFrame = 0;
        std::vector<Instance> instances;
        size_t instanceOffset = 0;
    };
    struct TransparentItem {
        // Borrowed: the geometry has to stay alive and in place until EndFrame reads it.
        const MeshGeometry* mesh;
        size_t deformedOffset;  // into deformed, or SIZE_MAX for the mesh's own vertices
        glm::mat4 model;
        glm::vec4 color;
        glm::vec4 params;
        // Distance along the camera's forward axis, larger being farther.
        float depth;
    };

    GLuint litProgram = 0, depthProgram = 0, skyProgram = 0, spriteProgram = 0;
    // The core profile needs a vertex array bound even for a draw without attributes, such as the
    // sky.
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    GLsizeiptr instanceCapacity = 0;
    GLuint streamVao = 0, streamVbo = 0;
    GLsizeiptr streamCapacity = 0;
    GLuint spriteVao = 0, spriteVbo = 0;
    GLsizeiptr spriteCapacity = 0;
    GLuint fontTexture = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    // Single-sampled copy of the frame: a multisampled image can be neither read back with
    // glReadPixels nor scaled by a blit.
    GLuint resolveFbo = 0, resolveColor = 0;
    int targetW = 0, targetH = 0, samples = 0, maxSamples = 0;

    std::unordered_map<const MeshGeometry*, MeshEntry> meshes;
    // Points into `meshes`, whose elements stay where they are when others are added.
    std::vector<MeshEntry*> usedMeshes;
    std::vector<Instance> allInstances;
    std::vector<StreamVertex> stream;  // deformed opaque first, then sorted transparent
    // Copies of see-through deformed vertices. Items refer to them by offset because the vector
    // may move as it grows.
    std::vector<MeshVertex> deformed;
    std::vector<TransparentItem> transparent;
    // One list per layer, so the order of the layers does not depend on the order of the Draw
    // calls; within a list, call order is kept.
    std::vector<SpriteVertex> effects, gizmoTris, labels, lines, ui;
    std::vector<SpriteVertex> sprites;  // the sections above, concatenated for upload
    uint64_t frame = 0;

    CameraView camera;
    glm::mat4 viewProj{1.0f};
    glm::vec3 camRight{1, 0, 0}, camUp{0, 1, 0};
    float time = 0.0f;
    int width = 1, height = 1;

    // Finds or creates the GPU copy and uploads it again when the revision or either count
    // differs. The address alone cannot identify a geometry, since a new one may reuse it. The
    // first call for a mesh in a frame also empties the old instances and lists the entry once, so
    // BeginFrame must have advanced `frame`.
    MeshEntry& EntryFor(const MeshGeometry& mesh, uint64_t revision) {
        MeshEntry& e = meshes[&mesh];
        if (!e.vao || e.revision != revision || e.vertexCount != mesh.vertices.size() ||
            e.indexCount != static_cast<GLsizei>(mesh.indices.size())) {
            if (!e.vao) {
                glGenVertexArrays(1, &e.vao);
                glGenBuffers(1, &e.vbo);
                glGenBuffers(1, &e.ibo);
            }
            glBindVertexArray(e.vao);
            glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                         mesh.vertices.data(), GL_STATIC_DRAW);
            Attrib(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
            Attrib(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
            Attrib(8, 4, sizeof(MeshVertex), offsetof(MeshVertex, color));
            // The vertex array records the index buffer, so this is bound before the array is
            // released.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                         mesh.indices.data(), GL_STATIC_DRAW);
            glBindVertexArray(0);
            e.revision = revision;
            e.vertexCount = mesh.vertices.size();
            e.indexCount = static_cast<GLsizei>(mesh.indices.size());
        }
        if (e.lastFrame != frame) {
            e.lastFrame = frame;
            e.instances.clear();
            usedMeshes.push_back(&e);
        }
        return e;
    }

    void FreeMesh(MeshEntry& e) {
        glDeleteVertexArrays(1, &e.vao);
        glDeleteBuffers(1, &e.vbo);
        glDeleteBuffers(1, &e.ibo);
    }

    // Moves the instance attributes to this mesh's part of the shared buffer. OpenGL 3.3 has no
    // base-instance draw, so the start goes into the pointers: offset 10 begins at byte 960, with
    // matrix column 2 at 992. The mesh's vertex array must be bound, as it stores them.
    void PointInstancesAt(size_t offset) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t base = offset * sizeof(Instance);
        for (GLuint i = 0; i < 4; ++i)
            Attrib(2 + i, 4, sizeof(Instance), base + offsetof(Instance, m) + i * sizeof(glm::vec4),
                   1);
        Attrib(6, 4, sizeof(Instance), base + offsetof(Instance, color), 1);
        Attrib(7, 4, sizeof(Instance), base + offsetof(Instance, params), 1);
    }

    // Keeps the targets while size and sample count are unchanged. The count compared is the
    // clamped one, otherwise asking for more than the driver has would rebuild them every frame.
    // Leaves framebuffer 0 bound, so callers bind their target afterwards.
    void EnsureTargets(int w, int h, int wantedSamples) {
        const int s = std::clamp(wantedSamples, 0, maxSamples);
        if (w == targetW && h == targetH && s == samples && resolveFbo)
            return;
        if (msaaFbo) {
            glDeleteFramebuffers(1, &msaaFbo);
            glDeleteRenderbuffers(1, &msaaColor);
            glDeleteRenderbuffers(1, &msaaDepth);
            glDeleteFramebuffers(1, &resolveFbo);
            glDeleteRenderbuffers(1, &resolveColor);
        }
        targetW = w;
        targetH = h;
        samples = s;
        glGenFramebuffers(1, &msaaFbo);
        glGenRenderbuffers(1, &msaaColor);
        glGenRenderbuffers(1, &msaaDepth);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        glGenFramebuffers(1, &resolveFbo);
        glGenRenderbuffers(1, &resolveColor);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolveColor);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Rebuilt only when the size changes. It also ends with framebuffer 0 bound.
    void EnsureShadowMap(int size) {
        if (size == shadowSize && shadowFbo)
            return;
        if (shadowFbo) {
            glDeleteFramebuffers(1, &shadowFbo);
            glDeleteTextures(1, &shadowTexture);
        }
        shadowSize = size;
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling now returns the result of comparing a reference depth with the stored one, 1
        // when it is less or equal, and linear filtering may blend neighbouring results into
        // softer edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture,
                               0);
        // The framebuffer has depth only, so colour drawing and reading are switched off;
        // otherwise GL 3.3 counts it as incomplete.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Unrolls the index list into plain triangles in world space, on the end of `stream`. `verts`
    // is either the mesh's own vertices or a deformed copy, and has to cover the mesh's indices
    // for the triangles to stay whole.
    void AppendWorldTriangles(const MeshGeometry& mesh, const MeshVertex* verts, size_t count,
                              const glm::mat4& model, const glm::vec4& color,
                              const glm::vec4& params) {
        const glm::mat3 m3(model);
        // Normals need the inverse transpose to stay perpendicular under uneven scale: a scale of
        // (2, 1, 1) halves their x instead of doubling it. Their length is not restored here.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(m3));
        for (uint32_t index : mesh.indices) {
            if (index >= count)
                continue;
            const MeshVertex& v = verts[index];
            StreamVertex s;
            s.position = glm::vec3(model * glm::vec4(v.position, 1.0f));
            s.normal = normalMatrix * v.normal;
            s.color = color * v.color;
            s.params = params;
            stream.push_back(s);
        }
    }

    // The corners go round the quad, and the two triangles share the diagonal from p00 to p11.
    // `uv00` and `uv11` belong to those two corners; the others mix them.
    void Quad(std::vector<SpriteVertex>& out, const glm::vec3& p00, const glm::vec3& p10,
              const glm::vec3& p11, const glm::vec3& p01, glm::vec2 uv00, glm::vec2 uv11,
              const glm::vec4& color, const glm::vec4& extra, float kind) {
        const SpriteVertex a{p00, uv00, color, extra, kind};
        const SpriteVertex b{p10, {uv11.x, uv00.y}, color, extra, kind};
        const SpriteVertex c{p11, uv11, color, extra, kind};
        const SpriteVertex d{p01, {uv00.x, uv11.y}, color, extra, kind};
        out.insert(out.end(), {a, b, c, a, c, d});
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
    Impl& m = *impl_;
    // epoxy counts ten times the major version plus the minor, so 3.3 is 33.
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is needed, the driver offers " +
                std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return false;
    }
    // Each link runs only if the one before it worked, so the last program tells for all four and
    // `error` keeps the message of the one that failed.
    m.litProgram = Link(shaders::kLitVertex, shaders::kLitFragment, error);
    m.depthProgram = m.litProgram ? Link(shaders::kDepthVertex, shaders::kDepthFragment, error) : 0;
    m.skyProgram = m.depthProgram ? Link(shaders::kSkyVertex, shaders::kSkyFragment, error) : 0;
    m.spriteProgram =
        m.skyProgram ? Link(shaders::kSpriteVertex, shaders::kSpriteFragment, error) : 0;
    if (!m.spriteProgram)
        return false;
    glGetIntegerv(GL_MAX_SAMPLES, &m.maxSamples);

    glGenVertexArrays(1, &m.emptyVao);
    glGenBuffers(1, &m.instanceVbo);

    glGenVertexArrays(1, &m.streamVao);
    glGenBuffers(1, &m.streamVbo);
    glBindVertexArray(m.streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.streamVbo);
    // Attributes 2 to 5 and 8 stay disabled here and take constants set in EndFrame. The pointers
    // need no later update, because Upload replaces a buffer's storage but not its name.
    Attrib(0, 3, sizeof(StreamVertex), offsetof(StreamVertex, position));
    Attrib(1, 3, sizeof(StreamVertex), offsetof(StreamVertex, normal));
    Attrib(6, 4, sizeof(StreamVertex), offsetof(StreamVertex, color));
    Attrib(7, 4, sizeof(StreamVertex), offsetof(StreamVertex, params));

    glGenVertexArrays(1, &m.spriteVao);
    glGenBuffers(1, &m.spriteVbo);
    glBindVertexArray(m.spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.spriteVbo);
    Attrib(0, 3, sizeof(SpriteVertex), offsetof(SpriteVertex, position));
    Attrib(1, 2, sizeof(SpriteVertex), offsetof(SpriteVertex, uv));
    Attrib(2, 4, sizeof(SpriteVertex), offsetof(SpriteVertex, color));
    Attrib(3, 4, sizeof(SpriteVertex), offsetof(SpriteVertex, extra));
    Attrib(4, 1, sizeof(SpriteVertex), offsetof(SpriteVertex, kind));
    glBindVertexArray(0);

    // Text is optional: without a font the game still runs, with its labels left out.
    const std::string fontPath = FindFontFile();
    std::string fontError;
    if (fontPath.empty() || !font_.Load(fontPath, fontError)) {
        fontError = fontPath.empty() ? "no TrueType font found" : fontError;
        std::fprintf(stderr, "warning: %s; text will not be drawn\n", fontError.c_str());
    }
    glGenTextures(1, &m.fontTexture);
    glBindTexture(GL_TEXTURE_2D, m.fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One empty pixel, so the font sampler has a complete texture to read when there is no font.
    const uint8_t blank = 0;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.loaded() ? font_.width() : 1,
                 font_.loaded() ? font_.height() : 1, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_.loaded() ? font_.pixels().data() : &blank);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// Deletes the objects that exist and sets their names back to 0, so a second call finds nothing to
// do. The GL context must still be current.
void Renderer::Shutdown() {
    Impl& m = *impl_;
    for (auto& [mesh, e] : m.meshes)
        m.FreeMesh(e);
    m.meshes.clear();
    m.usedMeshes.clear();
    for (GLuint p : {m.litProgram, m.depthProgram, m.skyProgram, m.spriteProgram})
        if (p)
            glDeleteProgram(p);
    m.litProgram = m.depthProgram = m.skyProgram = m.spriteProgram = 0;
    // A later program can get an old number, and its uniforms would then be looked up at stale
    // locations.
    m.uniforms.clear();
    for (GLuint* vao : {&m.emptyVao, &m.streamVao, &m.spriteVao})
        if (*vao)
            glDeleteVertexArrays(1, vao);
    for (GLuint* b : {&m.instanceVbo, &m.streamVbo, &m.spriteVbo})
        if (*b)
            glDeleteBuffers(1, b);
    m.emptyVao = m.streamVao = m.spriteVao = m.instanceVbo = m.streamVbo = m.spriteVbo = 0;
    m.instanceCapacity = m.streamCapacity = m.spriteCapacity = 0;
    if (m.fontTexture)
        glDeleteTextures(1, &m.fontTexture);
    if (m.shadowFbo) {
        glDeleteFramebuffers(1, &m.shadowFbo);
        glDeleteTextures(1, &m.shadowTexture);
    }
    if (m.msaaFbo) {
        glDeleteFramebuffers(1, &m.msaaFbo);
        glDeleteRenderbuffers(1, &m.msaaColor);
        glDeleteRenderbuffers(1, &m.msaaDepth);
        glDeleteFramebuffers(1, &m.resolveFbo);
        glDeleteRenderbuffers(1, &m.resolveColor);
    }
    m.fontTexture = m.shadowFbo = m.shadowTexture = m.msaaFbo = m.resolveFbo = 0;
    m.shadowSize = m.targetW = m.targetH = 0;
}

glm::mat4 Renderer::LookFrom(const glm::vec3& position, const glm::vec3& right, const glm::vec3& up,
                             const glm::vec3& forward) {
    // Rows are the camera's axes: world to camera space with x right, y up, z forward.
    glm::mat4 v(1.0f);
    for (int i = 0; i < 3; ++i) {
        v[i][0] = right[i];
        v[i][1] = up[i];
        v[i][2] = forward[i];
    }
    // Moves the camera's position to the origin: standing at (0, 0, -10) and looking along +z puts
    // the world origin at depth 10. The axes must be perpendicular and of unit length.
    v[3][0] = -glm::dot(right, position);
    v[3][1] = -glm::dot(up, position);
    v[3][2] = -glm::dot(forward, position);
    return v;
}

// Has to run before the frame's Draw calls: depths, billboards and ribbons use the camera stored
// here. The lists are emptied but keep their memory. Mesh instances are not touched, as EntryFor
// empties them on first use. The last frame's statistics are gone after this.
void Renderer::BeginFrame(int width, int height, const CameraView& camera, float time) {
    Impl& m = *impl_;
    ++m.frame;
    m.width = std::max(width, 1);
    m.height = std::max(height, 1);
    m.camera = camera;
    m.viewProj = camera.projection * camera.view;
    m.camRight = glm::vec3(camera.view[0][0], camera.view[1][0], camera.view[2][0]);
    m.camUp = glm::vec3(camera.view[0][1], camera.view[1][1], camera.view[2][1]);
    m.time = time;
    m.usedMeshes.clear();
    m.stream.clear();
    m.deformed.clear();
    m.transparent.clear();
    m.effects.clear();
    m.gizmoTris.clear();
    m.labels.clear();
    m.lines.clear();
    m.ui.clear();
    stats_ = {};
}

// Opaque meshes join the instances of their geometry, so three copies cost one draw call per pass.
// Transparent ones need an order among all objects and therefore go through the sorted stream,
// where `revision` has no use because nothing is cached.
void Renderer::DrawMesh(const MeshGeometry& mesh, const glm::mat4& model,
                        const SurfaceParams& surface, uint64_t revision) {
    if (mesh.indices.empty())
        return;
    Impl& m = *impl_;
    if (surface.transparent) {
        // Depth of the model's origin, one value for the whole mesh.
        const glm::vec4 centre = m.camera.view * (model * glm::vec4(0, 0, 0, 1));
        m.transparent.push_back(
            {&mesh, SIZE_MAX, model, ToVec4(surface.color), ParamsOf(surface), centre.z});
        ++stats_.transparentMeshes;
        return;
    }
    Impl::MeshEntry& e = m.EntryFor(mesh, revision);
    Instance inst;
    for (int i = 0; i < 4; ++i)
        inst.m[i] = model[i];
    inst.color = ToVec4(surface.color);
    inst.params = ParamsOf(surface);
    e.instances.push_back(inst);
    ++stats_.opaqueMeshes;
}

// Opaque vertices are transformed right away and transparent ones copied until EndFrame sorts
// them, so `vertices` need only live through the call. For a transparent surface `mesh` itself
// must last until EndFrame.
void Renderer::DrawDeformedMesh(const MeshGeometry& mesh, std::span<const MeshVertex> vertices,
                                const glm::mat4& model, const SurfaceParams& surface) {
    Impl& m = *impl_;
    if (surface.transparent) {
        const size_t offset = m.deformed.size();
        m.deformed.insert(m.deformed.end(), vertices.begin(), vertices.end());
        const glm::vec4 centre = m.camera.view * (model * glm::vec4(0, 0, 0, 1));
        m.transparent.push_back(
            {&mesh, offset, model, ToVec4(surface.color), ParamsOf(surface), centre.z});
        // Remember how many vertices this item has through the mesh's index range check.
        ++stats_.transparentMeshes;
        return;
    }
    m.AppendWorldTriangles(mesh, vertices.data(), vertices.size(), model, ToVec4(surface.color),
                           ParamsOf(surface));
    ++stats_.opaqueMeshes;
}

// Turns the camera's right and up axes by the angle, so the quad stays facing the camera; `size`
// is its full width. At 90 degrees right becomes up, and up becomes minus right.
void Renderer::DrawParticle(const glm::vec3& position, float size, float rotationDeg,
                            const Color& color) {
    Impl& m = *impl_;
    const float a = glm::radians(rotationDeg);
    const float h = size * 0.5f;
    const glm::vec3 r = (m.camRight * std::cos(a) + m.camUp * std::sin(a)) * h;
    const glm::vec3 u = (m.camUp * std::cos(a) - m.camRight * std::sin(a)) * h;
    m.Quad(m.effects, position - r - u, position + r - u, position + r + u, position - r + u,
           {0, 0}, {1, 1}, ToVec4(color), {}, 2.0f);
}

// Builds a strip that faces the camera, one quad between neighbouring points. Fewer than two
// points or too few widths draw nothing, which also keeps n - 1 above zero.
void Renderer::DrawRibbon(std::span<const glm::vec3> points, std::span<const float> widths,
                          const Color& tail, const Color& head) {
    if (points.size() < 2 || widths.size() < points.size())
        return;
    Impl& m = *impl_;
    const size_t n = points.size();
    glm::vec3 prevL{}, prevR{};
    glm::vec4 prevC{};
    for (size_t i = 0; i < n; ++i) {
        // Direction from the previous point to the next; at the two ends the point itself takes
        // the place of the missing neighbour.
        const glm::vec3 t = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
        const glm::vec3 toEye = m.camera.position - points[i];
        glm::vec3 side = glm::cross(t, toEye);
        const float len = glm::length(side);
        const float half = widths[i] * 0.5f;
        // The cross product vanishes when the strip points at the eye or the points coincide; the
        // camera's right axis then gives it a width.
        side = len > 1e-6f ? side / len * half : m.camRight * half;
        const float k = static_cast<float>(i) / static_cast<float>(n - 1);
        const glm::vec4 c = glm::mix(ToVec4(tail), ToVec4(head), k);
        const glm::vec3 l = points[i] - side, r = points[i] + side;
        if (i > 0) {
            // u stays at 0.5 and v runs across the strip, so trails use the middle line of the
            // shape that particles fill.
            const SpriteVertex a{prevL, {0.5f, 0.0f}, prevC, {}, 2.0f};
            const SpriteVertex b{prevR, {0.5f, 1.0f}, prevC, {}, 2.0f};
            const SpriteVertex cc{r, {0.5f, 1.0f}, c, {}, 2.0f};
            const SpriteVertex d{l, {0.5f, 0.0f}, c, {}, 2.0f};
            m.effects.insert(m.effects.end(), {a, b, cc, a, cc, d});
        }
        prevL = l;
        prevR = r;
        prevC = c;
    }
}

namespace {

// Lays out text and calls emit(x0, y0, x1, y1, glyph) for each visible glyph, in units where the
// anchor is (0, 0): with Center/Middle the block is centred on it, Left puts the left edge on it,
// Top the top edge, and so on.
template <class Emit>
void LayOut(const FontAtlas& font, std::string_view text, float size, TextAlignH h, TextAlignV v,
            Emit&& emit) {
    if (!font.loaded() || text.empty())
        return;
    int lineCount = 1;
    // Counting bytes is enough: no byte of a longer UTF-8 sequence equals a newline.
    for (char c : text)
        if (c == '\n')
            ++lineCount;
    const float lineH = font.lineHeight() * size;
    const float blockH = lineH * static_cast<float>(lineCount);
    // y runs up, so this is how far the block's upper edge lies above the anchor: nothing, half
    // the block or all of it.
    float top = 0.0f;
    if (v == TextAlignV::Top)
        top = 0.0f;
    else if (v == TextAlignV::Middle)
        top = blockH * 0.5f;
    else
        top = blockH;
    // Centre on the glyphs' ink, not the descender room, so digits sit in the middle.
    if (v == TextAlignV::Middle)
        top += font.descent() * size * 0.35f;
    size_t lineStart = 0;
    int line = 0;
    // The <= gives text that ends in a newline its last empty line, matching `lineCount`; the loop
    // ends once lineStart has passed the size.
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view lineText = text.substr(lineStart, lineEnd - lineStart);
        // Measure adds the same advances and kerning as the loop below; a change to one has to be
        // made in both, or centred text drifts.
        const float w = font.Measure(lineText, size);
        float x = h == TextAlignH::Left ? 0.0f : (h == TextAlignH::Center ? -w * 0.5f : -w);
        const float baseline = top - font.ascent() * size - lineH * static_cast<float>(line);
        uint32_t prev = 0;
        for (size_t i = 0; i < lineText.size();) {
            const uint32_t cp = NextCodepoint(lineText, i);
            const Glyph* g = font.Find(cp);
            if (!g)
                continue;
            x += font.Kerning(prev, cp) * size;
            if (g->visible)
                emit(x + g->x0 * size, baseline + g->y0 * size, x + g->x1 * size,
                     baseline + g->y1 * size, *g);
            x += g->advance * size;
            prev = cp;
        }
        ++line;
        lineStart = lineEnd + 1;
    }
}

// Packs the outline for the sprite shader: how far the field falls between the glyph's edge and
// the outline's outer edge, then its colour without alpha. An outline of 0.08 with a spread of
// 0.125 gives 0.64 * 0.706, about 0.45. All zeros mean no outline.
glm::vec4 OutlineExtra(const FontAtlas& font, const TextStyle& style) {
    if (style.outline <= 0.0f)
        return {};
    // Beyond the spread the field is 0 everywhere and cannot mark an edge, so the outline ends at
    // 90% of it.
    const float width = std::min(style.outline, font.spread() * 0.9f);
    return {width / font.spread() * FontAtlas::kEdge, style.outlineColor.r, style.outlineColor.g,
            style.outlineColor.b};
}

}  // namespace

// Maps the layout's x to `right` and its y to `up`, so the text size is in world units when those
// are unit vectors.
void Renderer::DrawLabel(std::string_view text, const glm::vec3& position, const glm::vec3& right,
                         const glm::vec3& up, const TextStyle& style) {
    Impl& m = *impl_;
    const glm::vec4 color = ToVec4(style.color);
    const glm::vec4 extra = OutlineExtra(font_, style);
    LayOut(font_, text, style.size, style.alignH, style.alignV,
           [&](float x0, float y0, float x1, float y1, const Glyph& g) {
               const glm::vec3 p00 = position + right * x0 + up * y0;
               const glm::vec3 p10 = position + right * x1 + up * y0;
               const glm::vec3 p11 = position + right * x1 + up * y1;
               const glm::vec3 p01 = position + right * x0 + up * y1;
               m.Quad(m.labels, p00, p10, p11, p01, {g.u0, g.v0}, {g.u1, g.v1}, color, extra,
                      style.bold ? 1.2f : 1.0f);
           });
    ++stats_.labels;
}

void Renderer::DrawLine(const glm::vec3& a, const glm::vec3& b, const Color& color) {
    Impl& m = *impl_;
    const glm::vec4 c = ToVec4(color);
    m.lines.push_back({a, {}, c, {}, 0.0f});
    m.lines.push_back({b, {}, c, {}, 0.0f});
}

// For a line `a` and `b` are its ends. For the other shapes `a` is the centre; `b` is the full
// size of a cube, and b.x the radius of a sphere, which is why `h.x` is doubled again there.
void Renderer::DrawGizmo(const GizmoShape& shape) {
    Impl& m = *impl_;
    const glm::vec3 c(shape.a.x, shape.a.y, shape.a.z);
    const glm::vec3 h = glm::vec3(shape.b.x, shape.b.y, shape.b.z) * 0.5f;
    const Color& col = shape.color;
    auto corner = [&](int i) {
        // Bits 0, 1 and 2 of the index pick the side on x, y and z: 5 is +x, -y, +z.
        return c + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    };
    switch (shape.kind) {
        case GizmoShape::Kind::Line:
            DrawLine(c, glm::vec3(shape.b.x, shape.b.y, shape.b.z), col);
            break;
        case GizmoShape::Kind::WireCube: {
            // An edge joins two corners that differ in one bit: four along x, then four along y,
            // then four along z.
            const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
            for (const auto& e : edges)
                DrawLine(corner(e[0]), corner(e[1]), col);
            break;
        }
        case GizmoShape::Kind::Cube: {
            // A face goes round its rim, one bit changing per step, as Quad needs; 0, 1, 2, 3
            // would cross over. Winding does not matter, since EndFrame turns culling off.
            const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            for (const auto& f : faces)
                m.Quad(m.gizmoTris, corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3]), {0, 0},
                       {1, 1}, ToVec4(col), {}, 0.0f);
            break;
        }
        case GizmoShape::Kind::WireSphere:
        case GizmoShape::Kind::Sphere: {
            constexpr int kSegments = 24;
            const float r = h.x * 2.0f;
            for (int axis = 0; axis < 3; ++axis)
                for (int i = 0; i < kSegments; ++i) {
                    const float a0 = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
                    const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / kSegments;
                    auto point = [&](float a) {
                        glm::vec3 p(0.0f);
                        // The circle lies in the plane of the other two axes: for axis 0 those are
                        // y and z.
                        p[(axis + 1) % 3] = std::cos(a) * r;
                        p[(axis + 2) % 3] = std::sin(a) * r;
                        return c + p;
                    };
                    DrawLine(point(a0), point(a1), col);
                }
            if (shape.kind == GizmoShape::Kind::Sphere) {
                Color fill = col;
                fill.a *= 0.5f;
                DrawParticle(c, r * 2.0f, 0.0f, fill);
            }
            break;
        }
    }
}

void Renderer::DrawRect(const ScreenRect& r, const Color& color, float cornerRadius) {
    Impl& m = *impl_;
    const glm::vec3 p00(r.x, r.y, 0), p10(r.x + r.width, r.y, 0),
        p11(r.x + r.width, r.y + r.height, 0), p01(r.x, r.y + r.height, 0);
    // Rounded corners need the size in pixels as well, because uv runs from 0 to 1 whatever the
    // rectangle's shape.
    if (cornerRadius > 0.0f)
        m.Quad(m.ui, p00, p10, p11, p01, {0, 0}, {1, 1}, ToVec4(color),
               {r.width, r.height, cornerRadius, 0}, 3.0f);
    else
        m.Quad(m.ui, p00, p10, p11, p01, {0, 0}, {1, 1}, ToVec4(color), {}, 0.0f);
}

// Turns the box into the anchor LayOut expects. y runs up, so Top means y plus height, while Left
// and Bottom need no shift. The text is neither wrapped nor clipped to the box, and shares a list
// with the rectangles, so a panel has to be queued before its caption.
void Renderer::DrawText(std::string_view text, const ScreenRect& box, const TextStyle& style) {
    Impl& m = *impl_;
    float ax = box.x, ay = box.y;
    if (style.alignH == TextAlignH::Center)
        ax += box.width * 0.5f;
    if (style.alignH == TextAlignH::Right)
        ax += box.width;
    if (style.alignV == TextAlignV::Middle)
        ay += box.height * 0.5f;
    if (style.alignV == TextAlignV::Top)
        ay += box.height;
    const glm::vec4 color = ToVec4(style.color);
    const glm::vec4 extra = OutlineExtra(font_, style);
    LayOut(font_, text, style.size, style.alignH, style.alignV,
           [&](float x0, float y0, float x1, float y1, const Glyph& g) {
               m.Quad(m.ui, {ax + x0, ay + y0, 0}, {ax + x1, ay + y0, 0}, {ax + x1, ay + y1, 0},
                      {ax + x0, ay + y1, 0}, {g.u0, g.v0}, {g.u1, g.v1}, color, extra,
                      style.bold ? 1.2f : 1.0f);
           });
}

// Uploads instances and vertices first and then draws pass by pass. Passes build on state left by
// earlier ones, such as the bound framebuffer and the depth mask, so moving one means checking
// what the next relies on.
void Renderer::EndFrame() {
    Impl& m = *impl_;
    const RenderSettings& s = settings_;
    int drawCalls = 0;
    PassClock passes(stats_);

    // Instances of every mesh in one buffer.
    m.allInstances.clear();
    for (Impl::MeshEntry* e : m.usedMeshes) {
        e->instanceOffset = m.allInstances.size();
        m.allInstances.insert(m.allInstances.end(), e->instances.begin(), e->instances.end());
    }
    Upload(m.instanceVbo, m.instanceCapacity, m.allInstances.data(),
           static_cast<GLsizeiptr>(m.allInstances.size() * sizeof(Instance)));

    // Deformed opaque vertices are already in the stream; see-through ones follow, far first.
    const size_t opaqueStreamCount = m.stream.size();
    // Blending needs far surfaces first. The order is by object, so triangles within a mesh keep
    // their index order.
    std::sort(m.transparent.begin(), m.transparent.end(),
              [](const Impl::TransparentItem& a, const Impl::TransparentItem& b) {
                  return a.depth > b.depth;
              });
    for (const Impl::TransparentItem& t : m.transparent) {
        const MeshVertex* verts = t.deformedOffset == SIZE_MAX
                                      ? t.mesh->vertices.data()
                                      : m.deformed.data() + t.deformedOffset;
        // No length is stored for deformed vertices, so the count is the mesh's, cut at the end of
        // the shared list.
        const size_t count =
            t.deformedOffset == SIZE_MAX
                ? t.mesh->vertices.size()
                : std::min(t.mesh->vertices.size(), m.deformed.size() - t.deformedOffset);
        m.AppendWorldTriangles(*t.mesh, verts, count, t.model, t.color, t.params);
    }
    const size_t transparentStreamCount = m.stream.size() - opaqueStreamCount;
    Upload(m.streamVbo, m.streamCapacity, m.stream.data(),
           static_cast<GLsizeiptr>(m.stream.size() * sizeof(StreamVertex)));

    m.sprites.clear();
    // The starts mark one range per layer in the shared buffer: 18 effect and gizmo vertices and
    // 24 label vertices put labelsFirst at 18 and linesFirst at 42.
    const size_t effectsFirst = m.sprites.size();
    m.sprites.insert(m.sprites.end(), m.effects.begin(), m.effects.end());
    m.sprites.insert(m.sprites.end(), m.gizmoTris.begin(), m.gizmoTris.end());
    const size_t labelsFirst = m.sprites.size();
    m.sprites.insert(m.sprites.end(), m.labels.begin(), m.labels.end());
    const size_t linesFirst = m.sprites.size();
    m.sprites.insert(m.sprites.end(), m.lines.begin(), m.lines.end());
    const size_t uiFirst = m.sprites.size();
    m.sprites.insert(m.sprites.end(), m.ui.begin(), m.ui.end());
    Upload(m.spriteVbo, m.spriteCapacity, m.sprites.data(),
           static_cast<GLsizeiptr>(m.sprites.size() * sizeof(SpriteVertex)));

    passes.End("gather");
    // The light's view: a square around where the camera looks at the ground, snapped to whole
    // shadow texels so shadows do not crawl as the camera moves.
    const glm::vec3 lightDir = glm::normalize(s.lightDirection);
    glm::vec3 focus = m.camera.position + m.camera.forward * 20.0f;
    // Finds where the view ray meets y = 0: at height 10 with forward.y = -0.5, t is 20. The
    // threshold keeps the division away from zero, and the clamp limits the reach to 40 and gives
    // 0 for a camera below the ground.
    if (m.camera.forward.y < -0.05f) {
        const float t = std::clamp(-m.camera.position.y / m.camera.forward.y, 0.0f, 40.0f);
        focus = m.camera.position + m.camera.forward * t;
    }
    // Shifts the square ahead, since less of it is needed behind the camera.
    focus += glm::vec3(m.camera.forward.x, 0.0f, m.camera.forward.z) * (s.shadowRadius * 0.4f);
    // lookAt cannot work with an up vector parallel to the view, as happens when the light comes
    // straight down.
    const glm::vec3 upHint =
        std::fabs(lightDir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(focus - lightDir * 80.0f, focus, upHint);
    // World width of one shadow texel: radius 40 on a 2048 map gives 80 / 2048, about 0.039.
    const float texel = 2.0f * s.shadowRadius / static_cast<float>(std::max(s.shadowMapSize, 16));
    {
        // Measures where the world origin falls in light space and slides the view by less than a
        // texel to put it on the grid. A fixed world point then keeps its place within a texel for
        // as long as the light's direction and the radius stay the same.
        glm::vec4 o = lightView * glm::vec4(0, 0, 0, 1);
        const glm::vec2 snapped = glm::floor(glm::vec2(o) / texel) * texel;
        lightView =
            glm::translate(glm::mat4(1.0f), glm::vec3(snapped - glm::vec2(o), 0.0f)) * lightView;
    }
    // The light's eye is 80 back from the focus, so the depth range covers 79 units in front of it
    // and 120 behind.
    const glm::mat4 lightProj =
        glm::ortho(-s.shadowRadius, s.shadowRadius, -s.shadowRadius, s.shadowRadius, 1.0f, 200.0f);
    const glm::mat4 lightViewProj = lightProj * lightView;

    glDisable(GL_CULL_FACE);
    if (s.shadows) {
        m.EnsureShadowMap(std::max(s.shadowMapSize, 16));
        glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
        glViewport(0, 0, m.shadowSize, m.shadowSize);
        glEnable(GL_DEPTH_TEST);
        // glClear obeys the depth mask, so it has to be on before the clear.
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Pushes stored depths slightly away from the light, so that surfaces do not shadow
        // themselves.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(m.depthProgram);
        glUniformMatrix4fv(m.Uniform(m.depthProgram, "u_lightViewProj"), 1, GL_FALSE,
                           glm::value_ptr(lightViewProj));
        for (Impl::MeshEntry* e : m.usedMeshes) {
            if (e->instances.empty())
                continue;
            glBindVertexArray(e->vao);
            m.PointInstancesAt(e->instanceOffset);
            glDrawElementsInstanced(GL_TRIANGLES, e->indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(e->instances.size()));
            ++drawCalls;
        }
        if (opaqueStreamCount > 0) {
            glBindVertexArray(m.streamVao);
            // The stream is already in world space: with arrays 2 to 5 disabled, these constants
            // supply an identity matrix as the model.
            glVertexAttrib4f(2, 1, 0, 0, 0);
            glVertexAttrib4f(3, 0, 1, 0, 0);
            glVertexAttrib4f(4, 0, 0, 1, 0);
            glVertexAttrib4f(5, 0, 0, 0, 1);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(opaqueStreamCount));
            ++drawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    passes.End("shadows");
    m.EnsureTargets(m.width, m.height, s.msaaSamples);
    glBindFramebuffer(GL_FRAMEBUFFER, m.msaaFbo);
    glViewport(0, 0, m.width, m.height);
    const Color& bg = m.camera.background;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const glm::vec3 horizon = ToVec3(bg);
    // 45% background and 55% blue, so the sky follows the camera's background colour.
    const glm::vec3 zenith = glm::mix(horizon, glm::vec3(0.22f, 0.47f, 0.86f), 0.55f);

    // Sky.
    glDisable(GL_DEPTH_TEST);
    // With the depth test off nothing is written to depth either, so later meshes cover the sky.
    glUseProgram(m.skyProgram);
    glUniformMatrix4fv(m.Uniform(m.skyProgram, "u_invViewProj"), 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(m.viewProj)));
    glUniform3fv(m.Uniform(m.skyProgram, "u_camPos"), 1, glm::value_ptr(m.camera.position));
    glUniform3fv(m.Uniform(m.skyProgram, "u_horizon"), 1, glm::value_ptr(horizon));
    glUniform3fv(m.Uniform(m.skyProgram, "u_zenith"), 1, glm::value_ptr(zenith));
    glUniform3fv(m.Uniform(m.skyProgram, "u_lightDir"), 1, glm::value_ptr(lightDir));
    glBindVertexArray(m.emptyVao);
    // Three vertices without any buffer; the vertex shader has only their index to go by.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls;

    passes.End("sky");
    // Lit meshes.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(m.litProgram);
    const GLuint lp = m.litProgram;
    glUniformMatrix4fv(m.Uniform(lp, "u_viewProj"), 1, GL_FALSE, glm::value_ptr(m.viewProj));
    glUniformMatrix4fv(m.Uniform(lp, "u_lightViewProj"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProj));
    glUniform1f(m.Uniform(lp, "u_shadowNormalOffset"), texel * 1.5f);
    glUniform3fv(m.Uniform(lp, "u_lightDir"), 1, glm::value_ptr(lightDir));
    glUniform3fv(m.Uniform(lp, "u_lightColor"), 1, glm::value_ptr(ToVec3(s.lightColor)));
    glUniform3fv(m.Uniform(lp, "u_skyColor"), 1,
                 glm::value_ptr(glm::mix(horizon, glm::vec3(1.0f), 0.25f)));
    glUniform3fv(m.Uniform(lp, "u_groundColor"), 1, glm::value_ptr(ToVec3(s.groundBounce)));
    // The same colour as the horizon, so fogged meshes blend towards the sky behind them.
    glUniform3fv(m.Uniform(lp, "u_fogColor"), 1, glm::value_ptr(horizon));
    glUniform2f(m.Uniform(lp, "u_fog"), s.fogStart, s.fogDensity);
    glUniform3fv(m.Uniform(lp, "u_camPos"), 1, glm::value_ptr(m.camera.position));
    glUniform1f(m.Uniform(lp, "u_time"), m.time);
    glUniform1f(m.Uniform(lp, "u_shadowsOn"), s.shadows ? 1.0f : 0.0f);
    // The size is still 0 when no shadow map was ever made, hence the lower bound.
    glUniform1f(m.Uniform(lp, "u_shadowTexel"),
                1.0f / static_cast<float>(std::max(m.shadowSize, 1)));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.shadows ? m.shadowTexture : 0);
    // Unit 1, leaving unit 0 to the font texture.
    glUniform1i(m.Uniform(lp, "u_shadowMap"), 1);
    glDisable(GL_BLEND);
    for (Impl::MeshEntry* e : m.usedMeshes) {
        if (e->instances.empty())
            continue;
        glBindVertexArray(e->vao);
        m.PointInstancesAt(e->instanceOffset);
        glDrawElementsInstanced(GL_TRIANGLES, e->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(e->instances.size()));
        ++drawCalls;
    }
    glBindVertexArray(m.streamVao);
    // Set again: the mesh draws read these attributes from arrays, after which GL leaves their
    // current values unspecified.
    glVertexAttrib4f(2, 1, 0, 0, 0);
    glVertexAttrib4f(3, 0, 1, 0, 0);
    glVertexAttrib4f(4, 0, 0, 1, 0);
    glVertexAttrib4f(5, 0, 0, 0, 1);
    // White, because AppendWorldTriangles has already multiplied the vertex colour into attribute
    // 6.
    glVertexAttrib4f(8, 1, 1, 1, 1);
    if (opaqueStreamCount > 0) {
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(opaqueStreamCount));
        ++drawCalls;
    }
    if (transparentStreamCount > 0) {
        glEnable(GL_BLEND);
        // Alpha uses ONE as its source factor, so the target stays opaque: drawing 0.5 over 1
        // gives 0.5 + 0.5 = 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Still tested against opaque depth but not written, so one see-through surface does not
        // cut out another.
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(opaqueStreamCount),
                     static_cast<GLsizei>(transparentStreamCount));
        ++drawCalls;
    }

    passes.End("lit meshes");
    // Particles, trails, gizmos, labels and lines, blended over the world.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(m.spriteProgram);
    const GLuint sp = m.spriteProgram;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m.fontTexture);
    glUniform1i(m.Uniform(sp, "u_font"), 0);
    glUniform1f(m.Uniform(sp, "u_edge"), FontAtlas::kEdge);
    glUniformMatrix4fv(m.Uniform(sp, "u_viewProj"), 1, GL_FALSE, glm::value_ptr(m.viewProj));
    glUniform1f(m.Uniform(sp, "u_fogOn"), 1.0f);
    glUniform3fv(m.Uniform(sp, "u_fogColor"), 1, glm::value_ptr(horizon));
    glUniform2f(m.Uniform(sp, "u_fog"), s.fogStart, s.fogDensity);
    glUniform3fv(m.Uniform(sp, "u_camPos"), 1, glm::value_ptr(m.camera.position));
    glBindVertexArray(m.spriteVao);
    auto drawRange = [&](GLenum mode, size_t first, size_t count) {
        if (count == 0)
            return;
        glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
        ++drawCalls;
    };
    // One call for particles, trails and solid gizmos: they share state and sit next to each other.
    drawRange(GL_TRIANGLES, effectsFirst, labelsFirst - effectsFirst);
    drawRange(GL_TRIANGLES, labelsFirst, linesFirst - labelsFirst);
    // Stays off for the UI as well, whose positions are pixels and have no distance to fog by.
    glUniform1f(m.Uniform(sp, "u_fogOn"), 0.0f);
    drawRange(GL_LINES, linesFirst, uiFirst - linesFirst);

    passes.End("effects and labels");
    // The UI over everything, in pixels with (0, 0) at the bottom left.
    glDisable(GL_DEPTH_TEST);
    const glm::mat4 pixels = glm::ortho(0.0f, static_cast<float>(m.width), 0.0f,
                                        static_cast<float>(m.height), -1.0f, 1.0f);
    glUniformMatrix4fv(m.Uniform(sp, "u_viewProj"), 1, GL_FALSE, glm::value_ptr(pixels));
    drawRange(GL_TRIANGLES, uiFirst, m.sprites.size() - uiFirst);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);

    passes.End("ui");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.resolveFbo);
    // Resolves the samples to one per pixel; for a multisampled source the two rectangles must be
    // of equal size.
    glBlitFramebuffer(0, 0, m.width, m.height, 0, 0, m.width, m.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    passes.End("resolve");
    // Meshes nobody drew for a while are let go, so a destroyed mesh's memory is not kept.
    if (m.frame % 120 == 0)
        for (auto it = m.meshes.begin(); it != m.meshes.end();) {
            // Checked every 120 frames, so an entry goes 120 to 239 frames after its last use:
            // last drawn in frame 1, it survives frame 120 and goes at 240. Entries drawn in this
            // frame have age 0, so the pointers in `usedMeshes` stay valid.
            if (m.frame - it->second.lastFrame < 120) {
                ++it;
                continue;
            }
            m.FreeMesh(it->second);
            it = m.meshes.erase(it);
        }

    passes.End("housekeeping");
    stats_.drawCalls = drawCalls;
}

// Copies the last finished frame to the window, with linear filtering when the sizes differ. Does
// nothing until an EndFrame has made the target.
void Renderer::Present(int windowWidth, int windowHeight) {
    const Impl& m = *impl_;
    if (!m.resolveFbo)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const bool same = windowWidth == m.targetW && windowHeight == m.targetH;
    glBlitFramebuffer(0, 0, m.targetW, m.targetH, 0, 0, windowWidth, windowHeight,
                      GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Copies the last finished frame as tightly packed RGBA, top row first. Before the first EndFrame
// it returns false and leaves the outputs alone. glReadPixels into memory waits for the GPU to
// finish, so this stalls the caller.
bool Renderer::ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) const {
    const Impl& m = *impl_;
    if (!m.resolveFbo || m.targetW <= 0 || m.targetH <= 0)
        return false;
    width = m.targetW;
    height = m.targetH;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw(row * static_cast<size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(raw.size());
    // GL returns the bottom row first: with height 3, output row 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(
            raw.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)),
            row, rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    return true;
}

}  // namespace engine::render
