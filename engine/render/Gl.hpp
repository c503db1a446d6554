#pragma once

// The GL the renderer draws with, the one thing that differs between the desktop and the web:
// OpenGL 3.3 core through libepoxy on the desktop, WebGL 2 (OpenGL ES 3.0) in a browser. The
// shaders are written to the subset both read; only their first lines differ.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <SDL.h>

#include <string>

namespace engine::render::gl {

#if defined(__EMSCRIPTEN__)
inline constexpr int kContextMajor = 3;
inline constexpr int kContextMinor = 0;
inline constexpr int kContextProfile = SDL_GL_CONTEXT_PROFILE_ES;
inline constexpr const char* kContextName = "a WebGL 2 context";
// ES has no default precision for floats in fragment shaders.
inline constexpr const char* kShaderPreamble =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n";
// A WebGL 2 context is ES 3.0 by definition.
inline bool HasNeededVersion(std::string&) {
    return true;
}
#else
inline constexpr int kContextMajor = 3;
inline constexpr int kContextMinor = 3;
inline constexpr int kContextProfile = SDL_GL_CONTEXT_PROFILE_CORE;
inline constexpr const char* kContextName = "an OpenGL 3.3 core context";
inline constexpr const char* kShaderPreamble = "#version 330 core\n";
inline bool HasNeededVersion(std::string& error) {
    const int version = epoxy_gl_version();
    if (version >= 33)
        return true;
    error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(version / 10) + "." +
            std::to_string(version % 10);
    return false;
}
#endif

}  // namespace engine::render::gl
