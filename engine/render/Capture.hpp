#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {

// Screenshots of the last rendered frame. The window installs the backend; without a window
// (headless runs) a capture fails with a message and nothing is written.
class ScreenCapture {
public:
    using Backend = std::function<bool(const std::string& path, std::string& error)>;
    // Writes a PNG to `path` (relative paths are relative to the working folder); the folders on
    // the way are created.
    static bool CaptureScreenshot(const std::string& path, std::string& error);
    static void SetBackend(Backend backend);
};

// The system clipboard. The window installs SDL's; until then the text is kept in memory, so
// headless runs and tests see what they copied.
class Clipboard {
public:
    struct Backend {
        std::function<void(const std::string&)> set;
        std::function<std::string()> get;
    };
    static void SetText(const std::string& text);
    static std::string GetText();
    // An empty backend puts back the in-memory one.
    static void SetBackend(Backend backend);
};

// Marks the mesh renderer of its object as a water surface: drawn with moving ripples, glints
// and the sky's reflection. Content: {"type": "WaterSurface"}. Materials whose name contains
// "water" are drawn the same way without it.
class WaterSurface final : public Component {
public:
    static void Reflect(TypeBuilder<WaterSurface>&) {}
};

// Registers WaterSurface; safe to call twice.
void RegisterRenderTypes();

}  // namespace engine
