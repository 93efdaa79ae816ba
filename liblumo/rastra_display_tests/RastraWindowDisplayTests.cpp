#include "DisplayListScenes.h"
#include "VkHarness.h"
#include "fakes/GlHarness.h"
#include "lumo/window/WindowConfigKeys.h"
#include "rastra/CVarKeys.h"

#include "fakes/RastraWindowSetup.h"
#include "fakes/ScopedEnv.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/gui/GuiWindow.h"
#include "rastra/ProcessState.h"
#include "rastra/RastraGui.h"
#include "rastra/Texture.h"
#include "rastra/interpreter/Interpreter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Whether the frame's GUI drew an image with the given texture.
bool DrewTexture(ImTextureID texture) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr || texture == nullptr) {
        return false;
    }
    for (int i = 0; i < data->CmdListsCount; ++i) {
        for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer) {
            if (cmd.TextureId == texture) {
                return true;
            }
        }
    }
    return false;
}

// A GUI window that fills one rectangle of the screen in a colour the test sets.
class SwatchWindow : public Lumo::GuiWindow {
public:
    using Lumo::GuiWindow::GuiWindow;
    ImU32 Colour = IM_COL32(255, 0, 0, 255);
    void DrawElement() override {
        ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(20, 20), ImVec2(120, 80), Colour);
    }
    void UpdateElement() override {}
};

class RastraWindowDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GlTest::HaveDisplay()) {
            GTEST_SKIP() << "no display";
        }
        mSetup = std::make_unique<Fakes::RastraWindowSetup>();
        mSetup->RealBackends = true;
    }
    void TearDown() override { mSetup.reset(); }

    Fakes::ScopedEnv mNoBox{"PORT_NO_MESSAGEBOX", "1"};
    std::unique_ptr<Fakes::RastraWindowSetup> mSetup;
};

TEST_F(RastraWindowDisplay, ShowsTheGamePictureInItsGuiWindowAtTheConfiguredResolution) {
    Fakes::ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", mSetup->Temp.File("mesa"));
    mSetup->Cvars->Set(Rastra::kCVarLowResMode, 1);
    mSetup->Start();
    auto& window = *mSetup->Window;
    EXPECT_EQ(window.GetWindowBackendName(), "OpenGL");
    auto gfx = window.GetInterpreterWeak().lock();
    ASSERT_NE(gfx, nullptr);

    DlScenes::Scene scene;
    Fakes::DisplayList list;
    DlScenes::Gradients(list, scene);
    for (int frame = 0; frame < 3; ++frame) {
        window.HandleEvents();
        ASSERT_TRUE(window.DrawAndRunGraphicsCommands(list.Data(), {}));
    }
    // Low-resolution mode renders 320 x 240 whatever the window's size; the viewport is the GUI window's area.
    EXPECT_EQ(gfx->mView.mCurDimensions.width, 320u);
    EXPECT_EQ(gfx->mView.mCurDimensions.height, 240u);
    EXPECT_EQ(gfx->mView.mGameWindowViewport.width, window.GetWidth());
    EXPECT_GT(gfx->mView.mGameWindowViewport.height, 0u);
    ASSERT_NE(window.GetGfxFrameBuffer(), 0u);
    EXPECT_TRUE(DrewTexture(reinterpret_cast<ImTextureID>(window.GetGfxFrameBuffer())));

    // The window as last drawn: the game's picture scaled into the GUI window that shows it.
    const uint32_t width = window.GetWidth();
    const uint32_t height = window.GetHeight();
    std::vector<uint16_t> screen(static_cast<size_t>(width) * height);
    window.GetRenderingApi()->ReadFramebufferToCPU(0, width, height, screen.data());
    EXPECT_TRUE(
        Fakes::MatchesGolden("GameViewport", GlTest::ToRgba(screen, width), GlTest::PictureTolerance(width, height)));
}

TEST_F(RastraWindowDisplay, OpensWithTheConfiguredVulkanBackendAndDrawsAFrameThroughIt) {
    Rastra::Vulkan::Reset();
    if (!VkTest::HaveVulkan()) {
        GTEST_SKIP() << "no Vulkan device";
    }
    Fakes::ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", mSetup->Temp.File("mesa"));
    mSetup->Config->Set(Lumo::kConfigWindowBackendId, Rastra::RASTRA_SDL_VULKAN);
    mSetup->Start();
    auto& window = *mSetup->Window;
    EXPECT_EQ(window.GetWindowBackend(), Rastra::RASTRA_SDL_VULKAN);
    EXPECT_EQ(window.GetWindowBackendName(), "Vulkan");
    EXPECT_FALSE(window.SupportsWindowedFullscreen());
    auto* api = dynamic_cast<Rastra::GfxRenderingAPIVK*>(window.GetRenderingApi());
    ASSERT_NE(api, nullptr);
    // The GUI's start on the Vulkan window is what brings the device up.
    EXPECT_TRUE(api->HasDevice());

    std::vector<Rastra::RastraGfx> list = {{{0xDF000000, 0}}};
    window.HandleEvents();
    ASSERT_TRUE(window.DrawAndRunGraphicsCommands(list.data(), {}));
    ASSERT_NE(window.GetGfxFrameBuffer(), 0u);
    EXPECT_TRUE(DrewTexture(reinterpret_cast<ImTextureID>(window.GetGfxFrameBuffer())));
    // The device work runs on this thread; later sessions register their own.
    mSetup.reset();
    Rastra::Vulkan::Reset();
}

// A frame of the GUI alone whose draw data and textures are those of the kept picture shows that picture again
// without drawing; any change draws.
TEST_F(RastraWindowDisplay, UnchangedGuiIsShownAgainAndAChangeDrawsAgain) {
    mSetup->Start();
    auto& window = *mSetup->Window;
    auto swatch =
        std::make_shared<SwatchWindow>(mSetup->Cvars, mSetup->Window, "gSwatch", true, "Swatch", ImVec2(200, 100), 0);
    swatch->Init(nlohmann::json::object());
    window.GetGui()->AddGuiWindow(swatch);
    auto gui = std::dynamic_pointer_cast<Rastra::RastraGui>(window.GetGui());
    ASSERT_NE(gui, nullptr);
    std::vector<Rastra::RastraGfx> list = {{{0xDF000000, 0}}};
    const uint32_t width = window.GetWidth();
    const uint32_t height = window.GetHeight();
    const auto frame = [&] {
        window.HandleEvents();
        EXPECT_TRUE(window.DrawAndRunGraphicsCommands(list.data(), {}));
        std::vector<uint16_t> screen(static_cast<size_t>(width) * height);
        window.GetRenderingApi()->ReadFramebufferToCPU(0, width, height, screen.data());
        return screen;
    };
    const auto at = [&](const std::vector<uint16_t>& screen, uint32_t x, uint32_t y) {
        return GlTest::Unpack(screen[static_cast<size_t>(y) * width + x]);
    };

    frame();
    const auto drawn = frame();
    ASSERT_EQ(window.GuiPicturesShownAgain(), 0u);
    EXPECT_TRUE(GlTest::Near(at(drawn, 70, 50), 255, 0, 0));
    const auto again = frame();
    EXPECT_EQ(window.GuiPicturesShownAgain(), 1u);
    EXPECT_TRUE(again == drawn);

    swatch->Colour = IM_COL32(0, 0, 255, 255);
    const auto changed = frame();
    EXPECT_EQ(window.GuiPicturesShownAgain(), 1u);
    EXPECT_TRUE(GlTest::Near(at(changed, 70, 50), 0, 0, 255));
    EXPECT_TRUE(frame() == changed);
    EXPECT_EQ(window.GuiPicturesShownAgain(), 2u);

    // The same draw data over a changed texture is another picture.
    Rastra::Texture texture(nullptr);
    texture.Type = Rastra::TextureType::GrayscaleAlpha8bpp;
    texture.Width = 1;
    texture.Height = 1;
    texture.ImageData.assign(2, 0xFF);
    gui->LoadGuiTexture("swatch", texture, ImVec4(1, 1, 1, 1));
    frame();
    EXPECT_EQ(window.GuiPicturesShownAgain(), 2u);
    frame();
    EXPECT_EQ(window.GuiPicturesShownAgain(), 3u);

    // A list that draws always runs.
    DlScenes::Scene scene;
    Fakes::DisplayList drawing;
    DlScenes::Gradients(drawing, scene);
    window.HandleEvents();
    ASSERT_TRUE(window.DrawAndRunGraphicsCommands(drawing.Data(), {}));
    window.HandleEvents();
    ASSERT_TRUE(window.DrawAndRunGraphicsCommands(drawing.Data(), {}));
    EXPECT_EQ(window.GuiPicturesShownAgain(), 3u);
    // After them the GUI-only frame draws once before it is kept again.
    frame();
    EXPECT_EQ(window.GuiPicturesShownAgain(), 3u);
}

TEST_F(RastraWindowDisplay, GuiTexturesLoadAndAreFoundByName) {
    mSetup->Start();
    auto gui = std::dynamic_pointer_cast<Rastra::RastraGui>(mSetup->Window->GetGui());
    ASSERT_NE(gui, nullptr);
    EXPECT_FALSE(gui->SupportsViewports());
    Rastra::Texture texture(nullptr);
    texture.Type = Rastra::TextureType::GrayscaleAlpha8bpp;
    texture.Width = 4;
    texture.Height = 2;
    texture.ImageData.assign(8, 0xFF);
    gui->LoadGuiTexture("test", texture, ImVec4(1, 1, 1, 1));
    EXPECT_TRUE(gui->HasTextureByName("test"));
    EXPECT_NE(gui->GetTextureByName("test"), nullptr);
    EXPECT_EQ(gui->GetTextureSize("test").x, 4.0f);
    gui->UnloadTexture("test");
    EXPECT_FALSE(gui->HasTextureByName("test"));
    EXPECT_EQ(gui->GetTextureByName("test"), nullptr);
}

// Four shaded quadrants over the whole picture: red and green above, blue and white below.
void ShadedQuadrantsScene(Fakes::DisplayList& dl, DlScenes::Scene& scene) {
    static const Rastra::RastraVtx kVerts[16] = {
        Fakes::Vtx(-100, 0, 0, 0, 0, 255, 0, 0, 255),     Fakes::Vtx(0, 0, 0, 0, 0, 255, 0, 0, 255),
        Fakes::Vtx(0, 100, 0, 0, 0, 255, 0, 0, 255),      Fakes::Vtx(-100, 100, 0, 0, 0, 255, 0, 0, 255),
        Fakes::Vtx(0, 0, 0, 0, 0, 0, 255, 0, 255),        Fakes::Vtx(100, 0, 0, 0, 0, 0, 255, 0, 255),
        Fakes::Vtx(100, 100, 0, 0, 0, 0, 255, 0, 255),    Fakes::Vtx(0, 100, 0, 0, 0, 0, 255, 0, 255),
        Fakes::Vtx(-100, -100, 0, 0, 0, 0, 0, 255, 255),  Fakes::Vtx(0, -100, 0, 0, 0, 0, 0, 255, 255),
        Fakes::Vtx(0, 0, 0, 0, 0, 0, 0, 255, 255),        Fakes::Vtx(-100, 0, 0, 0, 0, 0, 0, 255, 255),
        Fakes::Vtx(0, -100, 0, 0, 0, 255, 255, 255, 255), Fakes::Vtx(100, -100, 0, 0, 0, 255, 255, 255, 255),
        Fakes::Vtx(100, 0, 0, 0, 0, 255, 255, 255, 255),  Fakes::Vtx(0, 0, 0, 0, 0, 255, 255, 255, 255),
    };
    scene.Begin(dl);
    const uint32_t* cc = DlScenes::kCcShade;
    DlScenes::Combine(dl, cc[0], cc[1], cc[2], cc[3], cc[4], cc[5], cc[6], cc[7]);
    DlScenes::Vertices(dl, kVerts, 16, 0);
    for (uint32_t q = 0; q < 4; ++q) {
        DlScenes::Tri(dl, 4 * q, 4 * q + 1, 4 * q + 2);
        DlScenes::Tri(dl, 4 * q, 4 * q + 2, 4 * q + 3);
    }
    dl.End();
}

// The window after frames of `draw`. The screen is read in two steps, a frame apart, as Vulkan copies it out with
// the frame after the one that asks.
GlTest::Picture ShowWindowFrames(Rastra::RastraWindow& window,
                                 const std::function<void(Fakes::DisplayList&, DlScenes::Scene&)>& draw) {
    DlScenes::Scene scene;
    Fakes::DisplayList list;
    draw(list, scene);
    const auto frame = [&] {
        window.HandleEvents();
        EXPECT_TRUE(window.DrawAndRunGraphicsCommands(list.Data(), {}));
    };
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    GlTest::Picture(*window.GetRenderingApi(), 0, window.GetWidth(), window.GetHeight());
    frame();
    return GlTest::Picture(*window.GetRenderingApi(), 0, window.GetWidth(), window.GetHeight());
}

// With the advanced resolution on, a picture of another shape than the 640 x 480 window keeps its shape: one wider
// than the window spans its width between bars above and below (the game's own 4:3 content in its middle, between
// the picture's black sides), one taller spans the window's height between bars beside it.
TEST_F(RastraWindowDisplay, APictureOfAnotherShapeSpansTheWindowOneWayAndIsCentredTheOther) {
    struct Case {
        const char* what;
        float aspectX, aspectY;
        int left, top, right, bottom; // the pixels of the game's content, inclusive
    };
    const Case cases[] = {
        {"16:9, wider than the window", 16.0f, 9.0f, 80, 60, 559, 419},
        {"3:4, taller than the window", 3.0f, 4.0f, 140, 0, 499, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mSetup = std::make_unique<Fakes::RastraWindowSetup>();
        mSetup->RealBackends = true;
        Fakes::ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", mSetup->Temp.File("mesa"));
        mSetup->Cvars->Set(Rastra::kCVarAdvancedResolution, 1);
        mSetup->Cvars->Set(Rastra::kCVarAspectRatioX, c.aspectX);
        mSetup->Cvars->Set(Rastra::kCVarAspectRatioY, c.aspectY);
        mSetup->Start();
        auto& window = *mSetup->Window;
        ASSERT_EQ(window.GetWidth(), 640u);
        ASSERT_EQ(window.GetHeight(), 480u);
        const GlTest::Picture picture = ShowWindowFrames(window, ShadedQuadrantsScene);
        const auto gfx = window.GetInterpreterWeak().lock();
        ASSERT_EQ(gfx->mView.mGameWindowViewport.width, 640u);
        ASSERT_EQ(gfx->mView.mGameWindowViewport.height, 480u);

        const int midX = (c.left + c.right + 1) / 2;
        const int midY = (c.top + c.bottom + 1) / 2;
        const auto at = [&](int x, int y) {
            return picture.At(static_cast<uint32_t>(std::clamp(x, 0, 639)),
                              static_cast<uint32_t>(std::clamp(y, 0, 479)));
        };
        // Each quadrant in its place, up to the picture's edges and the middle lines.
        for (const auto& [x, y] : {std::pair{c.left + 2, c.top + 2}, std::pair{midX - 3, midY - 3}}) {
            EXPECT_TRUE(GlTest::Near(at(x, y), 255, 0, 0)) << "red at " << x << ", " << y;
        }
        for (const auto& [x, y] : {std::pair{c.right - 2, c.top + 2}, std::pair{midX + 3, midY - 3}}) {
            EXPECT_TRUE(GlTest::Near(at(x, y), 0, 255, 0)) << "green at " << x << ", " << y;
        }
        for (const auto& [x, y] : {std::pair{c.left + 2, c.bottom - 2}, std::pair{midX - 3, midY + 3}}) {
            EXPECT_TRUE(GlTest::Near(at(x, y), 0, 0, 255)) << "blue at " << x << ", " << y;
        }
        for (const auto& [x, y] : {std::pair{c.right - 2, c.bottom - 2}, std::pair{midX + 3, midY + 3}}) {
            EXPECT_TRUE(GlTest::Near(at(x, y), 255, 255, 255)) << "white at " << x << ", " << y;
        }
        // Nothing beyond the content's edges.
        if (c.top > 0) {
            EXPECT_TRUE(GlTest::Near(at(midX - 3, c.top - 3), 0, 0, 0)) << "the bar above";
            EXPECT_TRUE(GlTest::Near(at(midX + 3, c.bottom + 3), 0, 0, 0)) << "the bar below";
        }
        if (c.left > 0) {
            EXPECT_TRUE(GlTest::Near(at(c.left - 3, midY - 3), 0, 0, 0)) << "the bar on the left";
            EXPECT_TRUE(GlTest::Near(at(c.right + 3, midY + 3), 0, 0, 0)) << "the bar on the right";
        }
        mSetup.reset();
        Rastra::ResetProcessState();
    }
}

// How many pixels of the window show a blend of the green half's green and the black beside it, once the 320 x 240
// picture has been shown at twice its size with the nearest-neighbour upscale on or off.
size_t BlendedPixelsOfTheUpscaledPicture(Fakes::RastraWindowSetup& setup, bool nearest) {
    setup.Cvars->Set(Rastra::kCVarLowResMode, 1);
    setup.Cvars->Set(Rastra::kCVarNearestUpscale, nearest ? 1 : 0);
    setup.Start();
    auto& window = *setup.Window;
    EXPECT_EQ(window.GetHeight(), 480u) << "a picture of 320 x 240 at twice its size";
    const GlTest::Picture picture = ShowWindowFrames(window, DlScenes::GreenHalf);
    size_t blended = 0;
    for (uint32_t y = 0; y < window.GetHeight(); ++y) {
        for (uint32_t x = 0; x < window.GetWidth(); ++x) {
            const GlTest::Rgb5 c = picture.At(x, y);
            blended += c.r < 16 && c.b < 16 && c.g >= 32 && c.g <= 216 ? 1 : 0;
        }
    }
    EXPECT_TRUE(GlTest::Near(picture.At(20, 460), 0, 255, 0)) << "the green half is shown";
    return blended;
}

// The green half at twice its size, the nearest-neighbour upscale off and then on, through the given window backend:
// smooth magnification blends the green edge into the black beside it, the upscale shows each pixel whole.
void ExpectTheNearestUpscaleToShowEachPixelWhole(std::unique_ptr<Fakes::RastraWindowSetup>& setup, int32_t backend) {
    Fakes::TemporaryFolder mesa{"quenlow-mesa"};
    Fakes::ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", mesa.File("cache"));
    for (const bool nearest : {false, true}) {
        SCOPED_TRACE(nearest ? "nearest upscale" : "smooth upscale");
        setup = std::make_unique<Fakes::RastraWindowSetup>();
        setup->RealBackends = true;
        setup->Config->Set(Lumo::kConfigWindowBackendId, backend);
        const size_t blended = BlendedPixelsOfTheUpscaledPicture(*setup, nearest);
        EXPECT_EQ(setup->Window->GetWindowBackend(), backend);
        if (nearest) {
            EXPECT_EQ(blended, 0u);
        } else {
            EXPECT_GT(blended, 100u);
        }
        setup.reset();
        if (backend == Rastra::RASTRA_SDL_VULKAN) {
            Rastra::Vulkan::Reset();
        }
        Rastra::ResetProcessState();
    }
}

TEST_F(RastraWindowDisplay, TheNearestUpscaleShowsEachPixelOfTheGamePictureWhole) {
    ExpectTheNearestUpscaleToShowEachPixelWhole(mSetup, Rastra::RASTRA_SDL_OPENGL);
}

TEST_F(RastraWindowDisplay, TheNearestUpscaleShowsEachPixelOfTheGamePictureWholeOnVulkan) {
    Rastra::Vulkan::Reset();
    if (!VkTest::HaveVulkan()) {
        GTEST_SKIP() << "no Vulkan device";
    }
    ExpectTheNearestUpscaleToShowEachPixelWhole(mSetup, Rastra::RASTRA_SDL_VULKAN);
}

// The nearest-filtering sampler belongs to the GL context of the window that made it: a window opened after the
// program's resets scales the game picture as sharply as the first one did.
TEST_F(RastraWindowDisplay, AWindowAfterTheResetsScalesTheGamePictureAsTheFirstDid) {
    Fakes::ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", mSetup->Temp.File("mesa"));
    const auto show = [this] {
        mSetup->Cvars->Set(Rastra::kCVarLowResMode, 1);
        mSetup->Cvars->Set(Rastra::kCVarNearestUpscale, 1);
        mSetup->Start();
        auto& window = *mSetup->Window;
        DlScenes::Scene scene;
        Fakes::DisplayList list;
        DlScenes::Gradients(list, scene);
        for (int frame = 0; frame < 3; ++frame) {
            window.HandleEvents();
            EXPECT_TRUE(window.DrawAndRunGraphicsCommands(list.Data(), {}));
        }
        std::vector<uint16_t> screen(static_cast<size_t>(window.GetWidth()) * window.GetHeight());
        window.GetRenderingApi()->ReadFramebufferToCPU(0, window.GetWidth(), window.GetHeight(), screen.data());
        return screen;
    };
    const std::vector<uint16_t> first = show();
    mSetup.reset();
    Rastra::ResetProcessState();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("renderer GUI sampler")));

    mSetup = std::make_unique<Fakes::RastraWindowSetup>();
    mSetup->RealBackends = true;
    const std::vector<uint16_t> second = show();
    EXPECT_TRUE(second == first);
}

} // namespace
