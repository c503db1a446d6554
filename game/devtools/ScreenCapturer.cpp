/*
 * Turns the shoot flag into one screenshot. Update clears the flag and starts a coroutine, which
 * waits for the end of the frame, builds the path from the prefix and screen size, and logs either
 * the saved path or the error.
 */
#include "game/devtools/ScreenCapturer.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/platform/DataDir.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/render/Capture.hpp"

namespace Quorvel {

namespace {
constexpr size_t MaxPrefixLength = 64;
}

void ScreenCapturer::Reflect(engine::TypeBuilder<ScreenCapturer>& t) {
    t.Field("shoot", &ScreenCapturer::shoot);
    t.Field("prefix", &ScreenCapturer::prefix);
}

std::string ScreenCapturer::FileName(const std::string& prefix, int width, int height) {
    std::string safe;
    // The prefix "My shot!" at 1920 by 1080 gives "ScreenShots/My_shot__1920x1080.png". Characters
    // are handled byte by byte, so a letter of several bytes becomes several underscores.
    for (const char c : prefix.substr(0, MaxPrefixLength)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        safe.push_back(plain ? c : '_');
    }
    return "ScreenShots/" + safe + "_" + std::to_string(width) + "x" + std::to_string(height) +
           ".png";
}

std::filesystem::path ScreenCapturer::FilePath(const std::string& prefix, int width, int height) {
    return engine::DataDir() / FileName(prefix, width, height);
}

void ScreenCapturer::Update() {
    if (!shoot)
        return;
    // Cleared before the coroutine starts, so the next Update does not request another capture.
    shoot = false;
    StartCoroutine(CaptureAtEndOfFrame());
}

engine::Routine ScreenCapturer::CaptureAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame{};
    const engine::Engine& e = engine::Engine::Current();
    // Prefix and size are read after the wait, so changes made earlier in the frame still count.
    const std::filesystem::path path = FilePath(prefix, e.screenWidth(), e.screenHeight());
    std::string error;
    if (engine::ScreenCapture::CaptureScreenshot(path.string(), error))
        engine::Debug::Log("Screenshot saved to " + path.string());
    else
        engine::Debug::LogWarning("Screenshot not taken: " + error);
}

}  // namespace Quorvel
