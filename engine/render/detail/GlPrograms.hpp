#pragma once

#include <cstddef>
#include <string>

#include "engine/render/Gl.hpp"

namespace engine::render::detail {

// The renderer's shader programs, each with its uniform locations asked of the driver once,
// right after linking: the driver's lookup hashes the name on every call. A location is -1 for a
// uniform the compiler dropped, which glUniform* ignores.
struct LitProgram {
    GLuint id = 0;
    GLint viewProj = -1, lightViewProj = -1, shadowNormalOffset = -1, lightDir = -1,
          lightColor = -1, skyColor = -1, groundColor = -1, fogColor = -1, fog = -1, camPos = -1,
          time = -1, shadowsOn = -1, shadowTexel = -1, shadowMap = -1;
    bool Build(std::string& error);
};

struct DepthProgram {
    GLuint id = 0;
    GLint lightViewProj = -1;
    bool Build(std::string& error);
};

struct SkyProgram {
    GLuint id = 0;
    GLint invViewProj = -1, camPos = -1, horizon = -1, zenith = -1, lightDir = -1;
    bool Build(std::string& error);
};

struct SpriteProgram {
    GLuint id = 0;
    GLint font = -1, edge = -1, viewProj = -1, fogOn = -1, fogColor = -1, fog = -1, camPos = -1;
    bool Build(std::string& error);
};

// Deletes a program made by one of the Builds above and zeroes its name.
void DeleteProgram(GLuint& program);

// A float vertex attribute at `offset` bytes into the bound array buffer.
void Attrib(GLuint index, GLint size, GLsizei stride, size_t offset, GLuint divisor = 0);

// Uploads `bytes` into `buffer`, growing its `capacity` when needed.
void Upload(GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes);

}  // namespace engine::render::detail
