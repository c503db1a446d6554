// The desktop window the host makes for windowed runs, with the development view over it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>

#include "XDisplay.hpp"
#include "engine/core/Camera.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/WindowHost.hpp"
#include "engine/core/reflect/CoreTypes.hpp"
#include "engine/devview/DesktopWindow.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/fx/MeshBuilder.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/render/Capture.hpp"

namespace engine {
namespace {

TEST(DesktopWindowTest, OpensAWindowOnTheProgramsEngineAndDrawsItsScene) {
    REQUIRE_DISPLAY();

    RegisterCoreTypes();
    RegisterFxTypes();
    {
        Engine engine;
        GameObject* cam = engine.CreateGameObject("Camera");
        cam->AddComponent<Camera>()->backgroundColor = {0.2f, 0.3f, 0.9f, 1};
        cam->transform()->SetPosition({0, 0, -5});
        MeshBuilder b;
        b.AddBox({2, 2, 2}, PartPose(Vector3::zero()), Color::white());
        Mesh* box = static_cast<Mesh*>(engine.AddAsset(b.Build("Box")));
        auto mat = std::make_unique<Material>(Color(1, 0.9f, 0.1f, 1), RenderMode::Solid);
        GameObject* go = engine.CreateGameObject("Box");
        go->AddComponent<MeshFilter>()->SetSharedMesh(box);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(
            static_cast<Material*>(engine.AddAsset(std::move(mat))));

        std::unique_ptr<WindowHost> host = devview::CreateDesktopWindow();
        std::string error;
        ASSERT_TRUE(host->Open(engine, WindowOptions{}, error)) << error;
        EXPECT_EQ(engine.screenWidth(), 540);
        host->PollEvents();
        engine.Frame(1.0f / 60.0f);
        host->Present();

        // The window's screenshots reach the game through the capture facade.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("bridgewood-module-" + std::to_string(::getpid())) / "f.png")
                                     .string();
        ASSERT_TRUE(ScreenCapture::CaptureScreenshot(path, error)) << error;
        // The box in the middle: the window drew this engine's camera and renderers.
        int w = 0, h = 0, n = 0;
        unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 3);
        ASSERT_NE(png, nullptr);
        const unsigned char* mid =
            png +
            (static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 3;
        EXPECT_GT(mid[0], 100);
        EXPECT_GT(mid[1], 90);
        EXPECT_LT(mid[2] * 2, mid[1]);  // yellow, not the blue background
        stbi_image_free(png);
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        // F1 brings up the development view over the frame and takes it away again; the game's
        // frame underneath is unchanged by it.
        for (int i = 0; i < 2; ++i) {
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = SDLK_F1;
            ASSERT_EQ(SDL_PushEvent(&key), 1);
            EXPECT_TRUE(host->PollEvents());
            engine.Frame(1.0f / 60.0f);
            host->Present();
        }
        host->Close();
        EXPECT_FALSE(ScreenCapture::CaptureScreenshot(path, error));
    }
}

}  // namespace
}  // namespace engine
