#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "XDisplay.hpp"
#include "engine/core/Camera.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/fx/MeshBuilder.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/render/Capture.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/SdlWindowHost.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/UISystem.hpp"
#include "tests/support/EngineFixture.hpp"

namespace engine::render {
namespace {

struct Rgb {
    int r, g, b;
    // Brightness in whole numbers, with green weighing most: pure red gives 76, pure green 153 and
    // white 255.
    int luma() const { return (r * 3 + g * 6 + b) / 10; }
};
// Lets gtest print colours in failure messages. It has to stay in the same namespace as Rgb to be
// found.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The test scene, seen from a camera above and behind, in a portrait window:
// - a red box turned so that a lit face and a shaded face show,
// - a blue box with a see-through yellow box in front of it,
// - a small grey box floating over the ground, casting a shadow in front of the others,
// - a white "×3" label against the sky,
// - an orange button anchored to the bottom centre of the screen.
class WindowTest : public testing::EngineFixture {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        RegisterFxTypes();
        RegisterUiTypes();
        std::string error;
        WindowOptions options;
        options.devViewAvailable = false;
        ASSERT_TRUE(host_.Open(engine(), options, error)) << error;
        BuildScene();
    }
    // gtest calls TearDown even when SetUp failed or skipped, so Close also runs on a host that
    // was never opened.
    void TearDown() override { host_.Close(); }

    // The engine takes ownership through AddAsset; the returned pointer is only borrowed.
    Material* Mat(const char* name, const Color& c, RenderMode mode = RenderMode::Solid) {
        auto m = std::make_unique<Material>(c, mode);
        m->SetName(name);
        return static_cast<Material*>(engine().AddAsset(std::move(m)));
    }
    // The shared mesh is a unit cube, so size is the edge length in world units. BuildScene has to
    // fill boxMesh_ before the first call.
    GameObject* Box(const char* name, const Vector3& pos, float size, Material* mat,
                    float yaw = 0.0f) {
        GameObject* go = Make(name);
        go->transform()->SetPosition(pos);
        go->transform()->SetLocalScale(Vector3::one() * size);
        go->transform()->SetEulerAngles({0, yaw, 0});
        go->AddComponent<MeshFilter>()->SetSharedMesh(boxMesh_);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
        return go;
    }

    void BuildScene() {
        MeshBuilder b;
        b.AddBox({1, 1, 1}, PartPose(Vector3::zero()), Color::white());
        boxMesh_ = static_cast<Mesh*>(engine().AddAsset(b.Build("Box")));
        b.AddPlane(200, 200, PartPose(Vector3::zero()), Color::white());
        Mesh* ground = static_cast<Mesh*>(engine().AddAsset(b.Build("Ground")));

        GameObject* cam = Make("Main Camera");
        camera_ = cam->AddComponent<Camera>();
        // The camera stands at negative z and looks towards positive z, so the faces it sees point
        // to negative z. The sample points in the tests rely on this.
        cam->transform()->SetPosition({0, 4, -10});
        cam->transform()->LookAt({0, 1.5f, 0});

        GameObject* g = Make("Ground");
        g->AddComponent<MeshFilter>()->SetSharedMesh(ground);
        g->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat("Grass", {0.55f, 0.8f, 0.4f, 1}));

        // The colour test repeats the 35 degree turn and the box sizes to find points on the
        // faces, so change them together.
        Box("Red", redCentre_, 1.5f, Mat("Red", {0.9f, 0.15f, 0.12f, 1}), 35.0f);
        Box("Blue", blueCentre_, 1.6f, Mat("Blue", {0.15f, 0.3f, 0.95f, 1}));
        Box("Glass", glassCentre_, 0.6f,
            Mat("Glass", {1.0f, 0.85f, 0.0f, 0.45f}, RenderMode::Transparent));
        Box("Caster", casterCentre_, 0.6f, Mat("Grey", {0.6f, 0.6f, 0.6f, 1}));

        GameObject* label = Make("Label");
        label->transform()->SetPosition(labelCentre_);
        TextMesh* text = label->AddComponent<TextMesh>();
        text->SetText("×3");
        text->SetFontSize(1.2f);
        text->SetColor(Color::white());

        GameObject* canvas = Make("Canvas");
        canvas->AddComponent<ui::RectTransform>();
        canvas->AddComponent<ui::Canvas>();
        GameObject* button = Make("Play", canvas->transform());
        buttonRect_ = button->AddComponent<ui::RectTransform>();
        // Both anchors sit on one point, the bottom centre, so the size delta is the button's full
        // size. With the pivot at its own bottom centre, the lower edge lies 60 units up. On a
        // screen 540 pixels wide the scale is 540 / 1080 = 0.5, which makes it 300 by 70 pixels,
        // 30 above the bottom.
        buttonRect_->SetAnchorMin({0.5f, 0.0f});
        buttonRect_->SetAnchorMax({0.5f, 0.0f});
        buttonRect_->SetPivot({0.5f, 0.0f});
        buttonRect_->SetAnchoredPosition({0, 60});
        buttonRect_->SetSizeDelta({600, 140});
        ui::Image* image = button->AddComponent<ui::Image>();
        image->SetColor({1.0f, 0.6f, 0.1f, 1});
        button_ = button->AddComponent<ui::Button>();
        clicked_ = button_->onClick.Subscribe([this] { ++clicks_; });
        GameObject* caption = Make("Caption", button->transform());
        auto* captionRect = caption->AddComponent<ui::RectTransform>();
        // Anchors at opposite corners with a zero size delta stretch the caption over the whole
        // button.
        captionRect->SetAnchorMin({0, 0});
        captionRect->SetAnchorMax({1, 1});
        captionRect->SetSizeDelta({0, 0});
        ui::Text* t = caption->AddComponent<ui::Text>();
        t->SetText("PLAY");
        t->SetFontSize(60);
    }

    // One displayed frame, as the host runs it.
    void Frame() {
        // Events come first so that the step already sees the input, and the picture is read only
        // once it has been presented.
        host_.PollEvents();
        Step();
        host_.Present();
        // A failed ASSERT leaves only this function; the calling test goes on with the old pixels.
        ASSERT_TRUE(host_.renderer().ReadFrame(pixels_, width_, height_));
    }

    // Pixel at engine screen coordinates (0, 0 at the bottom left).
    Rgb At(float x, float y) const {
        // Points off the screen are clamped to the nearest edge pixel, so a badly placed sample
        // gives a wrong colour rather than a bad read.
        const int px = std::clamp(static_cast<int>(x), 0, width_ - 1);
        // The rows in pixels_ start at the top. In a frame 960 high, y 10 is row 949.
        const int py = std::clamp(height_ - 1 - static_cast<int>(y), 0, height_ - 1);
        const size_t i =
            (static_cast<size_t>(py) * static_cast<size_t>(width_) + static_cast<size_t>(px)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // Reads whatever is drawn at the projected point, which may be something nearer to the camera
    // than p.
    Rgb AtWorld(const Vector3& p) const {
        const Vector3 s = camera_->WorldToScreenPoint(p);
        return At(s.x, s.y);
    }

    void PushMouse(Uint32 type, float x, float y) {
        // Engine pixels to window coordinates (top-left origin).
        const PointerMapping map = host_.mapping();
        // Undoes the pointer mapping. With a 540 by 960 window and 1080 by 1920 drawable pixels, y
        // 120 becomes (1920 - 120) * 960 / 1920 = 900.
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(x * static_cast<float>(map.windowWidth) /
                                      static_cast<float>(map.drawableWidth));
        e.button.y = static_cast<int>((static_cast<float>(map.drawableHeight) - y) *
                                      static_cast<float>(map.windowHeight) /
                                      static_cast<float>(map.drawableHeight));
        e.button.windowID = SDL_GetWindowID(host_.window());
        // The event only waits in SDL's queue; the next Frame delivers it.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    SdlWindowHost host_;
    // The pointers below are borrowed from the engine and are set by BuildScene.
    Camera* camera_ = nullptr;
    Mesh* boxMesh_ = nullptr;
    ui::RectTransform* buttonRect_ = nullptr;
    ui::Button* button_ = nullptr;
    Subscription clicked_;
    int clicks_ = 0;
    // The last frame read, four bytes per pixel, top row first. Empty until the first Frame.
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;

    const Vector3 redCentre_{-1.3f, 0.75f, 0.0f};
    const Vector3 blueCentre_{1.4f, 1.0f, 2.0f};
    const Vector3 glassCentre_{1.4f, 1.6f, -1.0f};
    // Half the 0.6 edge puts the underside at y 1.9, well clear of the ground. The shadow sample
    // in the colour test depends on this position.
    const Vector3 casterCentre_{0.0f, 2.2f, -5.0f};
    const Vector3 labelCentre_{0.0f, 5.5f, 2.0f};
};

TEST_F(WindowTest, OpensAPortraitWindowAndSizesTheScreenInDrawablePixels) {
    const PointerMapping map = host_.mapping();
    EXPECT_EQ(map.windowWidth, 540);
    EXPECT_EQ(map.windowHeight, 960);
    // The screen is measured in drawable pixels, which can outnumber the window's 540 by 960
    // points on a high-DPI display.
    EXPECT_EQ(engine().screenWidth(), map.drawableWidth);
    EXPECT_EQ(engine().screenHeight(), map.drawableHeight);
    Frame();
    EXPECT_EQ(width_, engine().screenWidth());
    EXPECT_EQ(height_, engine().screenHeight());
}

TEST_F(WindowTest, DrawsTheSceneInTheExpectedColours) {
    Frame();
    Frame();

    // Not blank: dark and bright pixels both.
    int darkest = 255, brightest = 0;
    // Every seventh pixel each way is enough to find the extremes and keeps the loop short.
    for (int y = 0; y < height_; y += 7)
        for (int x = 0; x < width_; x += 7) {
            darkest = std::min(darkest, At(static_cast<float>(x), static_cast<float>(y)).luma());
            brightest =
                std::max(brightest, At(static_cast<float>(x), static_cast<float>(y)).luma());
        }
    EXPECT_GT(brightest - darkest, 120);

    // Sky at the top: light blue.
    const Rgb sky = At(static_cast<float>(width_) / 2, static_cast<float>(height_) - 10);
    EXPECT_GT(sky.b, sky.r + 40) << sky;
    EXPECT_GT(sky.b, 150) << sky;

    // The red box: red on both faces that show, the one toward the light brighter.
    const Quaternion turn = Quaternion::Euler(0, 35, 0);
    // Half the 1.5 edge along a turned axis lands on the middle of a face: local -z here, local +x
    // on the next line.
    const Rgb facing = AtWorld(redCentre_ + turn * Vector3(0, 0, -0.75f));
    const Rgb side = AtWorld(redCentre_ + turn * Vector3(0.75f, 0, 0));
    for (const Rgb& c : {facing, side}) {
        EXPECT_GT(c.r, 60) << c;
        EXPECT_GT(c.r, c.g * 2) << c;
        EXPECT_GT(c.r, c.b * 2) << c;
    }
    EXPECT_GT(side.luma(), facing.luma() + 10) << side << " vs " << facing;

    // The see-through box: yellow over the blue box, with the blue showing through.
    const Rgb blueOnly = AtWorld(blueCentre_ + Vector3(-0.65f, 0.65f, -0.8f));
    // The middle of the yellow box's front face. The line of sight through it goes on to meet the
    // blue front face near (1.8, 0.9, 1.2), so both colours mix here.
    const Rgb covered = AtWorld(glassCentre_ + Vector3(0, 0, -0.3f));
    EXPECT_GT(blueOnly.b, blueOnly.r + 60) << blueOnly;
    EXPECT_GT(covered.r, blueOnly.r + 50) << covered << " over " << blueOnly;
    // The yellow material has no blue of its own, so this much has to come from the box behind.
    EXPECT_GT(covered.b, 50) << covered;

    // The floating box's shadow darkens the ground under it along the light.
    const Rgb shadowed = AtWorld({-1.24f, 0, -3.9f});
    const Rgb lit = AtWorld({0.8f, 0, -3.9f});
    EXPECT_GT(lit.g, lit.r) << lit;  // grass
    // Shadowed ground has to be at least 15 percent darker: against a lit value of 200 it must
    // stay below 170.
    EXPECT_LT(shadowed.luma() * 100, lit.luma() * 85) << shadowed << " vs " << lit;

    // The label: white strokes against the sky, not a filled block.
    const Vector3 label = camera_->WorldToScreenPoint(labelCentre_);
    int white = 0, total = 0;
    for (int dy = -40; dy <= 40; ++dy)
        for (int dx = -60; dx <= 60; ++dx) {
            const Rgb c = At(label.x + static_cast<float>(dx), label.y + static_cast<float>(dy));
            ++total;
            // The smallest channel has to be high, which tells white from the light blue of the
            // sky.
            if (std::min({c.r, c.g, c.b}) > 230)
                ++white;
        }
    EXPECT_GT(white, 150);
    // The area is 121 by 81 pixels, 9801 in all, so a filled block would pass the 4900 allowed
    // here.
    EXPECT_LT(white, total / 2);

    // The button: orange, where its rect says, under its white caption.
    const ui::Rect r = buttonRect_->ScreenRect();
    EXPECT_NEAR(r.center().x, static_cast<float>(width_) / 2, 1.0f);
    // Twelve pixels in from the left edge, clear of the caption in the middle.
    const Rgb button = At(r.x + 12, r.center().y);
    // The image colour (1, 0.6, 0.1) arrives as about 255, 153, 25, without any lighting.
    EXPECT_NEAR(button.r, 255, 12) << button;
    EXPECT_NEAR(button.g, 153, 12) << button;
    EXPECT_NEAR(button.b, 25, 12) << button;
    // Just past the top edge the colour has to differ clearly, which shows that the drawn button
    // ends where its rect does.
    const Rgb above = At(r.center().x, r.yMax() + 8);
    EXPECT_GT(
        std::abs(above.r - button.r) + std::abs(above.g - button.g) + std::abs(above.b - button.b),
        60)
        << above;
}

// Small things passing by the lens fade out instead of filling the screen: one nearer than a
// unit is not drawn, one a few units off is drawn see-through, one further off solid. The ground
// under the camera is large and never fades.
TEST_F(WindowTest, SmallThingsCloseToTheCameraFadeOut) {
    const Transform& cam = *camera_->transform();
    const Vector3 nearPos = cam.position() + cam.forward() * 1.2f - cam.right() * 0.5f;
    const Vector3 halfPos = cam.position() + cam.forward() * 2.9f + cam.right() * 0.8f;
    Frame();
    const Rgb beforeNear = AtWorld(nearPos), beforeHalf = AtWorld(halfPos);
    Material* red = Mat("NearRed", {0.9f, 0.15f, 0.12f, 1});
    Box("Near", nearPos, 0.4f, red);
    Box("Half", halfPos, 0.4f, red);
    Frame();
    const Rgb nearNow = AtWorld(nearPos), halfNow = AtWorld(halfPos);
    const auto diff = [](const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    EXPECT_LT(diff(nearNow, beforeNear), 12) << nearNow << " over " << beforeNear;
    EXPECT_GT(diff(halfNow, beforeHalf), 30) << halfNow << " over " << beforeHalf;
    const Rgb redBox = AtWorld(redCentre_ + Quaternion::Euler(0, 35, 0) * Vector3(0, 0, -0.75f));
    EXPECT_GT(redBox.r, redBox.g * 2) << "a box far from the camera stays solid: " << redBox;
    EXPECT_GT(halfNow.g, redBox.g + 20) << "what is behind shows through: " << halfNow;
}

TEST_F(WindowTest, AMeshMadeAfterAnotherWasDestroyedDrawsItsOwnShape) {
    // Boxes of the same vertex and index counts, to the left or to the right of their object:
    // only the vertices tell them apart. Each is destroyed and the next made in its place, over
    // and over, as a level made and cleared at run time would; the memory of one is soon reused
    // for another.
    auto boxAt = [&](float x) {
        // The offset is baked into the vertices while the object itself stays put, so only the
        // mesh data decides where the box appears.
        MeshBuilder b;
        b.AddBox({1, 1, 1}, PartPose({x, 0, 0}), Color::white());
        return static_cast<Mesh*>(engine().AddAsset(b.Build("Swapped")));
    };
    const Vector3 centre{0.0f, 3.2f, -2.0f};
    // The boxes reach 0.5 to each side of these points, 3 units apart, so one never covers the
    // other's sample.
    const Vector3 sides[] = {centre + Vector3(-1.5f, 0, 0), centre + Vector3(1.5f, 0, 0)};
    GameObject* go = Make("Swapped");
    go->transform()->SetPosition(centre);
    MeshFilter* filter = go->AddComponent<MeshFilter>();
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat("Magenta", {0.9f, 0.05f, 0.9f, 1}));
    auto magenta = [](const Rgb& c) { return c.r > c.g + 80 && c.b > c.g + 80; };

    Mesh* current = nullptr;
    for (int i = 0; i < 12; ++i) {
        const int side = i % 2;
        if (current) {
            // The filter lets go first, so that it does not point at a destroyed mesh during the
            // frame that follows.
            filter->SetSharedMesh(nullptr);
            engine::Destroy(current);
            Frame();
        }
        current = boxAt(side == 0 ? -1.5f : 1.5f);
        filter->SetSharedMesh(current);
        Frame();
        // The sides alternate, so a leftover of the previous shape would fail both checks: nothing
        // on the new side and magenta on the old one.
        ASSERT_TRUE(magenta(AtWorld(sides[side]))) << "round " << i << ": " << AtWorld(sides[side]);
        ASSERT_FALSE(magenta(AtWorld(sides[1 - side])))
            << "round " << i << ": " << AtWorld(sides[1 - side]);
    }
}

TEST_F(WindowTest, ScreenshotWritesTheLastFrameCreatingFolders) {
    Frame();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bridgewood-shot-" + std::to_string(::getpid()));
    // A leftover folder would hide a failure to create the missing levels.
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "ScreenShots" / "deep" / "frame.png").string();
    std::string error;
    ASSERT_TRUE(host_.SaveScreenshot(path, error)) << error;
    // The game's own route reaches the same window.
    const std::string viaGame = (dir / "ScreenShots" / "game.png").string();
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot(viaGame, error)) << error;

    for (const std::string& file : {path, viaGame}) {
        int w = 0, h = 0, n = 0;
        // Asking for four channels gives the same layout as pixels_, so one index serves both, and
        // makes the alpha check possible.
        unsigned char* png = stbi_load(file.c_str(), &w, &h, &n, 4);
        ASSERT_NE(png, nullptr) << file;
        EXPECT_EQ(w, width_);
        EXPECT_EQ(h, height_);
        // Same pixels as the frame, top row first, fully opaque.
        for (int y : {0, h / 3, h - 1})
            for (int x : {0, w / 2, w - 1}) {
                const size_t i =
                    (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
                EXPECT_EQ(png[i], pixels_[i]) << x << "," << y;
                EXPECT_EQ(png[i + 2], pixels_[i + 2]) << x << "," << y;
                EXPECT_EQ(png[i + 3], 255);
            }
        stbi_image_free(png);
    }
    std::filesystem::remove_all(dir);

    // A path that cannot be made fails with a message naming it.
    const std::filesystem::path blocker =
        std::filesystem::temp_directory_path() / ("bridgewood-file-" + std::to_string(::getpid()));
    { std::ofstream(blocker.string()) << "x"; }
    // The blocker is a plain file, so no folder of that name can be made to hold the picture.
    EXPECT_FALSE(host_.SaveScreenshot((blocker / "a.png").string(), error));
    EXPECT_NE(error.find(blocker.string()), std::string::npos) << error;
    std::filesystem::remove(blocker);
}

TEST_F(WindowTest, InjectedClickFiresTheButtonOnceOnRelease) {
    Frame();
    const ui::Rect r = buttonRect_->ScreenRect();
    struct Case {
        const char* what;
        // The release point may differ from the press point: 20 pixels aside is still on the
        // button, 200 above its top edge is not.
        float downX, downY, upX, upY;
        int clicks;
    };
    const Case cases[] = {
        {"press and release on the button", r.center().x, r.center().y, r.center().x + 20,
         r.center().y, 1},
        {"released away from it", r.center().x, r.center().y, r.center().x, r.yMax() + 200, 0},
        {"pressed away, released on it", r.center().x, r.yMax() + 200, r.center().x, r.center().y,
         0},
    };
    for (const Case& c : cases) {
        clicks_ = 0;
        PushMouse(SDL_MOUSEBUTTONDOWN, c.downX, c.downY);
        Frame();
        // The press alone must not count, even after a whole frame.
        EXPECT_EQ(clicks_, 0) << c.what << ": fired while still held";
        PushMouse(SDL_MOUSEBUTTONUP, c.upX, c.upY);
        Frame();
        // One more frame, to catch a click that fires a second time.
        Frame();
        EXPECT_EQ(clicks_, c.clicks) << c.what;
    }
}

TEST_F(WindowTest, ResizingKeepsTheUiAnchored) {
    Frame();
    SDL_SetWindowSize(host_.window(), 720, 1280);
    // The resize may take effect only after a while, so this polls for up to 200 * 10 ms, about
    // two seconds, and stops as soon as the new height arrives.
    for (int i = 0; i < 200 && engine().screenHeight() != 1280; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        host_.PollEvents();
    }
    ASSERT_EQ(engine().screenWidth(), 720);
    ASSERT_EQ(engine().screenHeight(), 1280);
    Frame();
    ASSERT_EQ(width_, 720);
    ASSERT_EQ(height_, 1280);

    // Still at the bottom centre, grown with the screen's scale.
    const float scale = 720.0f / 1080.0f;
    const ui::Rect r = buttonRect_->ScreenRect();
    EXPECT_NEAR(r.center().x, 360.0f, 1.0f);
    // The scale is 720 / 1080 = 2/3, which puts the lower edge at 40 pixels and makes the button
    // 400 wide.
    EXPECT_NEAR(r.y, 60.0f * scale, 1.0f);
    EXPECT_NEAR(r.width, 600.0f * scale, 1.0f);
    const Rgb button = At(r.x + 12, r.center().y);
    EXPECT_NEAR(button.r, 255, 12) << button;
    EXPECT_NEAR(button.g, 153, 12) << button;
    const Rgb above = At(r.center().x, r.yMax() + 8);
    EXPECT_GT(std::abs(above.g - button.g) + std::abs(above.b - button.b), 60) << above;

    // And a click lands on it where it is now.
    PushMouse(SDL_MOUSEBUTTONDOWN, r.x + 12, r.center().y);
    // The press gets a frame of its own, so the button is held before the release arrives.
    Frame();
    PushMouse(SDL_MOUSEBUTTONUP, r.x + 12, r.center().y);
    Frame();
    EXPECT_EQ(clicks_, 1);
}

// An image naming a registered picture draws its pieces where they say, the tinted ones in the
// image's colour times their own and the fixed ones in their own; an unknown name is a plain rect.
TEST_F(WindowTest, AnImageDrawsTheRegisteredPictureItNamesPieceByPiece) {
    using Paint = ui::SpritePiece::Paint;
    ui::RegisterSprite("test-halves",
                       {{-0.5f, -0.5f, 0.5f, 1.0f, 0.01f, {0.0f, 1.0f, 0.0f, 1.0f}, Paint::Tinted},
                        {0.0f, -0.5f, 0.5f, 1.0f, 0.01f, {0.0f, 0.0f, 1.0f, 1.0f}, Paint::Fixed}});
    GameObject* canvas = Make("Icons");
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>();
    const auto icon = [&](const char* sprite, float anchorX) {
        GameObject* go = Make(sprite, canvas->transform());
        auto* rect = go->AddComponent<ui::RectTransform>();
        rect->SetAnchorMin({anchorX, 1.0f});
        rect->SetAnchorMax({anchorX, 1.0f});
        rect->SetPivot({anchorX, 1.0f});
        rect->SetSizeDelta({240, 240});
        ui::Image* image = go->AddComponent<ui::Image>();
        image->SetSprite(sprite);
        image->SetColor({1.0f, 0.5f, 0.5f, 1.0f});
        return rect;
    };
    ui::RectTransform* halves = icon("test-halves", 0.0f);
    ui::RectTransform* unknown = icon("test-no-such-picture", 1.0f);
    Frame();

    const ui::Rect h = halves->ScreenRect();
    const Rgb left = At(h.x + h.width * 0.25f, h.center().y);
    const Rgb right = At(h.x + h.width * 0.75f, h.center().y);
    EXPECT_NEAR(left.r, 0, 8) << left;
    EXPECT_NEAR(left.g, 128, 8) << left;
    EXPECT_NEAR(left.b, 0, 8) << left;
    EXPECT_NEAR(right.r, 0, 8) << right;
    EXPECT_NEAR(right.g, 0, 8) << right;
    EXPECT_NEAR(right.b, 255, 8) << right;

    const ui::Rect u = unknown->ScreenRect();
    for (const Rgb& c : {At(u.x + 3, u.y + 3), At(u.center().x, u.center().y)}) {
        EXPECT_NEAR(c.r, 255, 8) << c;
        EXPECT_NEAR(c.g, 128, 8) << c;
        EXPECT_NEAR(c.b, 128, 8) << c;
    }
}

}  // namespace
}  // namespace engine::render
