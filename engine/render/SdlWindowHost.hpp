#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/WindowHost.hpp"
#include "engine/render/GpuRenderer.hpp"
#include "engine/render/SdlPointerSource.hpp"

namespace engine::render {

class RenderSystem;

// What the window asks of the development view; the window works without one.
class DevViewHooks {
public:
    virtual ~DevViewHooks() = default;
    virtual bool Init(SDL_Window* window, SDL_GLContext context, Engine& engine,
                      RenderSystem& renderSystem, std::string& error) = 0;
    virtual void Shutdown() = 0;
    // True when the view took the event (the game must not see it).
    virtual bool ProcessEvent(const SDL_Event& event) = 0;
    virtual void Toggle() = 0;
    virtual bool visible() const = 0;
    // Draws the view over the presented frame.
    virtual void Draw(int drawableWidth, int drawableHeight) = 0;
    // The outcome of a content reload (F5): a line saying what happened and every error found.
    virtual void ShowContentErrors(const std::string& status,
                                   const std::vector<std::string>& errors) = 0;
    // Shows the view with the object of that name selected.
    virtual void Open(const std::string& selectName) = 0;
};

// The desktop window: SDL2 with an OpenGL 3.3 core context, the renderer plugged into the
// engine's render phase, SDL pointer input, the clipboard, screenshots, F1 for the development
// view and F5 to reload the content. A screenshot taken while the view shows includes it.
class SdlWindowHost final : public WindowHost {
public:
    explicit SdlWindowHost(std::unique_ptr<DevViewHooks> devView = nullptr);
    ~SdlWindowHost() override;

    bool Open(Engine& engine, const WindowOptions& options, std::string& error) override;
    bool PollEvents() override;
    void Present() override;
    bool SaveScreenshot(const std::string& path, std::string& error) override;
    void Close() override;
    void SetContentReload(ContentReload reload) override { reload_ = std::move(reload); }
    void OpenDevView(const std::string& selectName) override;

    SDL_Window* window() const { return window_; }
    GpuRenderer& renderer() { return renderer_; }
    RenderSystem* renderSystem() const { return renderSystem_; }
    DevViewHooks* devView() const { return devView_.get(); }
    PointerMapping mapping() const;

private:
    void UpdateScreenSize();

    std::unique_ptr<DevViewHooks> devView_;
    bool devViewAvailable_ = false;
    Engine* engine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlVideo_ = false;
    GpuRenderer renderer_;
    bool rendererReady_ = false;
    RenderSystem* renderSystem_ = nullptr;
    std::shared_ptr<SdlPointerSource> pointer_;
    ContentReload reload_;
};

// Writes RGBA pixels (top row first) as a PNG, creating the folders on the way.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
              std::string& error);

}  // namespace engine::render
