/*
 * Builds the renderer's shader programs and holds the helpers that fill vertex buffers and
 * describe their layout. Each Build goes through Link, which compiles both stages, and asks for
 * uniform locations only after the link has succeeded, because linking is what assigns them. A
 * failure travels up as a zero name with the driver's log in the error string, and the GL objects
 * made on the way are deleted. All of it needs a current GL context.
 */
#include "engine/render/detail/GlPrograms.hpp"

#include <algorithm>

#include "engine/render/Shaders.hpp"

namespace engine::render::detail {
namespace {

GLuint Compile(GLenum type, const char* body, std::string& error) {
    const GLuint shader = glCreateShader(type);
    // GL joins the strings in order, and GLSL wants its version line ahead of any other code, so
    // the preamble has to stay first.
    const char* sources[] = {gl::kShaderPreamble, body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to 2047 characters and still ends in a null.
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
    // From here on the vertex shader exists too, so a failing fragment stage must delete it before
    // returning.
    const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it once the program goes. Both names can
    // therefore be dropped here whether or not the link worked.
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

}  // namespace

bool LitProgram::Build(std::string& error) {
    id = Link(shaders::kLitVertex, shaders::kLitFragment, error);
    if (!id)
        return false;
    const auto at = [this](const char* name) { return glGetUniformLocation(id, name); };
    viewProj = at("u_viewProj");
    lightViewProj = at("u_lightViewProj");
    shadowNormalOffset = at("u_shadowNormalOffset");
    lightDir = at("u_lightDir");
    lightColor = at("u_lightColor");
    skyColor = at("u_skyColor");
    groundColor = at("u_groundColor");
    fogColor = at("u_fogColor");
    fog = at("u_fog");
    camPos = at("u_camPos");
    time = at("u_time");
    shadowsOn = at("u_shadowsOn");
    shadowTexel = at("u_shadowTexel");
    shadowMap = at("u_shadowMap");
    return true;
}

bool DepthProgram::Build(std::string& error) {
    id = Link(shaders::kDepthVertex, shaders::kDepthFragment, error);
    if (!id)
        return false;
    lightViewProj = glGetUniformLocation(id, "u_lightViewProj");
    return true;
}

bool SkyProgram::Build(std::string& error) {
    id = Link(shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!id)
        return false;
    const auto at = [this](const char* name) { return glGetUniformLocation(id, name); };
    invViewProj = at("u_invViewProj");
    camPos = at("u_camPos");
    horizon = at("u_horizon");
    zenith = at("u_zenith");
    lightDir = at("u_lightDir");
    return true;
}

bool SpriteProgram::Build(std::string& error) {
    id = Link(shaders::kSpriteVertex, shaders::kSpriteFragment, error);
    if (!id)
        return false;
    const auto at = [this](const char* name) { return glGetUniformLocation(id, name); };
    font = at("u_font");
    edge = at("u_edge");
    viewProj = at("u_viewProj");
    fogOn = at("u_fogOn");
    fogColor = at("u_fogColor");
    fog = at("u_fog");
    camPos = at("u_camPos");
    return true;
}

void DeleteProgram(GLuint& program) {
    if (program)
        glDeleteProgram(program);
    program = 0;
}

// The call records the buffer bound to GL_ARRAY_BUFFER in the bound vertex array, so bind both
// first. Divisor 0 steps the attribute per vertex, 1 per instance.
void Attrib(GLuint index, GLint size, GLsizei stride, size_t offset, GLuint divisor) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(index, divisor);
}

void Upload(GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Growth at least doubles, to keep reallocations rare: with a capacity of 1000, a request for
    // 1200 gives 2000 and one for 5000 gives 5000. It never shrinks.
    if (bytes > capacity)
        capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
    // Fresh storage every time, so the driver need not wait for the last frame to be drawn.
    glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
    if (bytes > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

}  // namespace engine::render::detail
