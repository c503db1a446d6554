/*
 * Ties an SDL window, its OpenGL context and the renderer to one engine. Open acquires them one
 * after another and notes each success in a member, so Close can undo whatever stage was reached.
 * Between the two, PollEvents passes input to the development view and the pointer source, Present
 * puts the last rendered frame in the window, and SaveScreenshot reads it back for WritePng. The
 * engine, the screen capture and the clipboard use objects or callbacks set up here until Close
 * takes them away.
 */
#include "engine/render/SdlWindowHost.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/Engine.hpp"
#include "engine/render/Capture.hpp"
#include "engine/render/DebugDraw.hpp"
#include "engine/render/Gl.hpp"
#include "engine/render/RenderSystem.hpp"

namespace engine::render {

// Takes tightly packed RGBA rows, top row first, width * height * 4 bytes in all. The PNG is built
// in memory before the file is opened, so a failed encoding leaves an existing file as it was.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
              std::string& error) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        error = "cannot write the picture: the file name is empty";
        return false;
    }
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, ec);
    if (ec) {
        error = "cannot create the folder " + parent.string() + ": " + ec.message();
        return false;
    }
    std::vector<uint8_t> png;
    // stb may hand over the PNG in several pieces, so each is appended. The lambda captures
    // nothing, as it must convert to a plain function pointer; the vector comes in through the
    // context.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
        error = "cannot encode the picture as PNG";
        return false;
    }
    // Every step is checked: a full disk shows only when the buffered bytes are flushed.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written =
        std::fwrite(png.data(), 1, png.size(), file) == png.size() && std::fflush(file) == 0;
    // fclose can change errno, so the write's own error is kept for the message. The file is
    // closed even after a failed write.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        // A half-written picture is not left behind (a device such as /dev/full stays).
        if (fs::is_regular_file(path, ec))
            fs::remove(path, ec);
        return false;
    }
    return true;
}

SdlWindowHost::SdlWindowHost(std::unique_ptr<DevViewHooks> devView)
    : devView_(std::move(devView)) {}

SdlWindowHost::~SdlWindowHost() {
    Close();
}

PointerMapping SdlWindowHost::mapping() const {
    PointerMapping m;
    if (!window_)
        return m;
    SDL_GetWindowSize(window_, &m.windowWidth, &m.windowHeight);
    SDL_GL_GetDrawableSize(window_, &m.drawableWidth, &m.drawableHeight);
    return m;
}

void SdlWindowHost::UpdateScreenSize() {
    if (!engine_ || !window_)
        return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // A minimised window can report a size of 0; the engine then keeps its last one.
    if (w > 0 && h > 0)
        engine_->SetScreenSize(w, h);
}

bool SdlWindowHost::Open(Engine& engine, const WindowOptions& options, std::string& error) {
    if (window_) {
        error = "the window is already open";
        return false;
    }
    if (Engine::CurrentOrNull() != &engine) {
        // The renderer and the UI find the scene through the current engine.
        error = "the engine passed to the window is not the current engine";
        return false;
    }
    // Both hints go in before SDL makes the window: the first lets the drawable have more pixels
    // than the window has points, the second stops SDL from making mouse events out of touches.
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL video (is there a display?): ") + SDL_GetError();
        return false;
    }
    sdlVideo_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl::kContextMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kContextMinor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl::kContextProfile);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(options.width, 64), std::max(options.height, 64),
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        // The SDL error is copied before Close, whose own SDL calls could replace it.
        error = std::string("cannot open the window: ") + SDL_GetError();
        Close();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("cannot create ") + gl::kContextName + ": " + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // The host paces the frames; waiting for the display as well would halve the rate on a miss.
    SDL_GL_SetSwapInterval(0);
    if (!renderer_.Init(error)) {
        Close();
        return false;
    }
    rendererReady_ = true;
    // UpdateScreenSize returns early while engine_ is null, so this comes first. From here on
    // Close also detaches from the engine.
    engine_ = &engine;
    UpdateScreenSize();

    pointer_ = std::make_shared<SdlPointerSource>();
    engine.SetPointerSource(pointer_);
    // Two render systems would draw the scene twice, so one already there gives way.
    if (RenderSystem* existing = engine.GetSystem<RenderSystem>())
        engine.RemoveSystem(existing);
    renderSystem_ = &engine.AddSystem<RenderSystem>(engine, renderer_);
    DebugDraw::SetCapturing(true);

    // The callback holds this host's address, so Close must clear it before the host goes.
    ScreenCapture::SetBackend(
        [this](const std::string& path, std::string& err) { return SaveScreenshot(path, err); });
    Clipboard::SetBackend({[](const std::string& text) { SDL_SetClipboardText(text.c_str()); },
                           []() -> std::string {
                               // SDL returns memory that the caller must free, so the text is
                               // copied first; null becomes an empty string.
                               char* t = SDL_GetClipboardText();
                               std::string s = t ? t : "";
                               SDL_free(t);
                               return s;
                           }});

    // A development view that fails to start is only logged, and Open still succeeds without it.
    devViewAvailable_ = false;
    if (devView_ && options.devViewAvailable) {
        std::string devError;
        if (devView_->Init(window_, context_, engine, *renderSystem_, devError))
            devViewAvailable_ = true;
        else
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "development view unavailable: %s",
                        devError.c_str());
    }
    return true;
}

// Drains the event queue and returns false when the window should close. It destroys nothing
// itself, so calling Close is left to the caller, and events queued after a quit are still
// handled.
bool SdlWindowHost::PollEvents() {
    if (!window_)
        return false;
    bool open = true;
    SDL_Event e;
    const PointerMapping map = mapping();
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT)
            open = false;
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                open = false;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESIZED)
                UpdateScreenSize();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                pointer_->Cancel();
        }
        if (devViewAvailable_ && e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 &&
            !e.key.repeat) {
            devView_->Toggle();
            continue;
        }
        if (reload_ && e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F5 && !e.key.repeat) {
            // The pointer is let go first: the content it was pressing on is about to go.
            pointer_->Cancel();
            const ContentReloadResult result = reload_();
            if (devViewAvailable_)
                devView_->ShowContentErrors(result.status, result.errors);
            continue;
        }
        // A press that began in the game ends in the game, whatever the view wants.
        const bool pointerEvent = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                                  e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERDOWN ||
                                  e.type == SDL_FINGERUP || e.type == SDL_FINGERMOTION;
        // ProcessEvent runs before held() is tested, so the view sees the event even during a
        // press. When a drag that began in the game crosses the view, both get the motion and the
        // release, and the game's press can end.
        if (devViewAvailable_ && devView_->visible() && devView_->ProcessEvent(e) &&
            !(pointerEvent && pointer_->held()))
            continue;
        pointer_->HandleEvent(e, map);
    }
    return open;
}

void SdlWindowHost::Present() {
    if (!window_)
        return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    renderer_.Present(w, h);
    if (devViewAvailable_ && devView_->visible())
        devView_->Draw(w, h);
    SDL_GL_SwapWindow(window_);
}

void SdlWindowHost::OpenDevView(const std::string& selectName) {
    if (devViewAvailable_)
        devView_->Open(selectName);
}

bool SdlWindowHost::SaveScreenshot(const std::string& path, std::string& error) {
    if (!window_) {
        error = "the window is not open";
        return false;
    }
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer_.ReadFrame(rgba, w, h)) {
        error = "no frame has been rendered yet";
        return false;
    }
    if (devViewAvailable_ && devView_->visible()) {
        // The view is drawn over the window, not into the frame: draw both again into the
        // window's back buffer and read that.
        SDL_GL_GetDrawableSize(window_, &w, &h);
        // The back buffer's contents are undefined after a swap, so it can't be read as it stands.
        // The picture now has the window's drawable size instead of the frame's.
        renderer_.Present(w, h);
        devView_->Draw(w, h);
        rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // GL rows run bottom up; the PNG's top down.
        const size_t row = static_cast<size_t>(w) * 4;
        // Row y trades places with row h - 1 - y. With h = 5 that swaps 0 with 4 and 1 with 3, and
        // the middle row stays.
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(row * y),
                             rgba.begin() + static_cast<std::ptrdiff_t>(row * (y + 1)),
                             rgba.begin() + static_cast<std::ptrdiff_t>(row * (h - 1 - y)));
    }
    // Alpha is every fourth byte from index 3. Setting it to 255 keeps the picture opaque whatever
    // blending left there.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return WritePng(path, rgba, w, h, error);
}

// Each part is tested and then reset, so a second call, such as the destructor's after an explicit
// Close, finds nothing left to undo.
void SdlWindowHost::Close() {
    // The development view was given the window, the context and the render system, so it shuts
    // down while they still exist.
    if (devViewAvailable_)
        devView_->Shutdown();
    devViewAvailable_ = false;
    if (engine_) {
        if (renderSystem_)
            engine_->RemoveSystem(renderSystem_);
        // A source that other code has set in the meantime is left in place.
        if (engine_->pointerSource() == pointer_.get())
            engine_->SetPointerSource(nullptr);
        ScreenCapture::SetBackend(nullptr);
        Clipboard::SetBackend({});
        DebugDraw::SetCapturing(false);
    }
    renderSystem_ = nullptr;
    engine_ = nullptr;
    pointer_.reset();
    // The renderer's GL objects can only be released while their context exists, so it goes before
    // the context, and the context before the window.
    if (rendererReady_)
        renderer_.Shutdown();
    rendererReady_ = false;
    if (context_)
        SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_)
        SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlVideo_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlVideo_ = false;
}

}  // namespace engine::render
