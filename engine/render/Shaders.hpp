#pragma once

namespace engine::render::shaders {

// Bodies kept to what GLSL ES 3.00 allows; the version line is put in front at compile time.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;

}  // namespace engine::render::shaders
