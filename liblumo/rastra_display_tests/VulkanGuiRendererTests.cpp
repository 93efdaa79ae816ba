/*
 * Draws ImGui frames through the Vulkan rendering API onto a 320 by 240 screen and checks the
 * pixels that come back. The fixture pairs a GUI context with a Vulkan session, and each test
 * hands its shapes to a frame helper that renders the draw data into framebuffer 0 and asks for
 * the screen's pixels. That read returns the result of the previous request, so a picture must be
 * drawn at least twice before its pixels can be checked.
 */
#include "ApiDraw.h"
#include "VkHarness.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <vector>

using namespace VkTest;
using namespace GlTest;

namespace {

// A GUI context with no platform behind it, sized like the window.
class HeadlessGui {
public:
    HeadlessGui(float w, float h) : mContext(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(w, h);
        // Without a file name ImGui neither loads nor saves its settings, so one run leaves
        // nothing behind for the next.
        io.IniFilename = nullptr;
        io.Fonts->AddFontDefault();
    }
    ~HeadlessGui() { ImGui::DestroyContext(mContext); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

private:
    ImGuiContext* mContext;
};

class VulkanGuiRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        // The GUI context comes first and goes last, so a current ImGui context exists for the
        // whole life of the session.
        mGui = std::make_unique<HeadlessGui>(320.0f, 240.0f);
        mSession = std::make_unique<VkSession>(320, 240);
    }
    void TearDown() override {
        mSession.reset();
        mGui.reset();
    }

    Rastra::GfxRenderingAPIVK& Api() { return mSession->mApi; }

    // One frame: the GUI's frame start, `draw` into the foreground list, the draw data into the screen, and a
    // request (or the result of the last request) of the screen's pixels.
    template <typename Draw> void Frame(Draw&& draw, std::vector<uint16_t>& pixels) {
        Api().NewFrame();
        ImGui::NewFrame();
        draw(*ImGui::GetForegroundDrawList());
        // Render closes the GUI frame and builds the draw data, which stays valid only until the
        // next ImGui::NewFrame.
        ImGui::Render();
        Api().StartFrame();
        Api().StartDrawToFramebuffer(0, 1.0f);
        Api().ClearFramebuffer(true, true);
        Api().RenderDrawData(ImGui::GetDrawData());
        Api().ReadFramebufferToCPU(0, 320, 240, pixels.data());
        Api().EndFrame();
    }

    // Declared before the environment that takes its path, so the folder is also destroyed after
    // it.
    Fakes::TemporaryFolder mTemp{"quenlow-vkgui"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<HeadlessGui> mGui;
    std::unique_ptr<VkSession> mSession;
};

TEST_F(VulkanGuiRenderer, DrawsShapesTextAndEveryTextureItsIdNames) {
    REQUIRE_VULKAN(*mSession);
    // A green texture made the way the GUI makes its own, and the picture of an offscreen framebuffer.
    const uint32_t texture = Api().NewTexture();
    // All zero at this point; the loop below sets the green and alpha bytes of each four-byte
    // texel in the copy.
    const std::vector<uint8_t> green(8 * 8 * 4, 0);
    std::vector<uint8_t> texels = green;
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i + 1] = 255;
        texels[i + 3] = 255;
    }
    Api().SelectTexture(0, texture);
    Api().SetSamplerParameters(0, false, 0, 0);
    Api().UploadTexture(texels.data(), 8, 8);
    const int fb = Api().CreateFramebuffer();
    Api().UpdateFramebufferParameters(fb, 16, 16, 1, true, true, true, true);
    const auto quadrants = Quadrants(16, 16);
    Api().InitializeFramebuffer(fb, 16, 16, quadrants.data());

    void* textureId = Api().GetTextureById(static_cast<int>(texture));
    void* pictureId = Api().GetFramebufferTextureIdNearest(fb);
    ASSERT_NE(textureId, nullptr);
    ASSERT_NE(pictureId, nullptr);
    EXPECT_EQ(Api().GetTextureById(static_cast<int>(texture)), textureId) << "one set per texture, made once";

    std::vector<uint16_t> pixels(320 * 240, 0);
    auto draw = [&](ImDrawList& list) {
        list.AddRectFilled(ImVec2(10, 10), ImVec2(110, 60), IM_COL32(255, 0, 0, 255));
        list.AddImage(textureId, ImVec2(150, 10), ImVec2(250, 60));
        list.AddImage(pictureId, ImVec2(10, 100), ImVec2(90, 180));
        list.AddText(ImVec2(150, 150), IM_COL32(255, 255, 255, 255), "WWWWWWWW");
    };
    Frame(draw, pixels);
    Frame(draw, pixels); // the screen is read one frame late
    // Rows are stored one after another, so (60, 35) is element 35 * 320 + 60 = 11260.
    auto at = [&](int x, int y) { return Unpack(pixels[static_cast<size_t>(y) * 320 + x]); };
    EXPECT_TRUE(Near(at(60, 35), 255, 0, 0)) << "a filled rectangle";
    EXPECT_TRUE(Near(at(200, 35), 0, 255, 0)) << "the texture its id names, not the font atlas";
    // The 16-texel picture is stretched over 80 pixels, five per texel. Pixel (30, 120) therefore
    // falls on texel (4, 4) and (70, 160) on texel (12, 12), both well inside their quadrants.
    EXPECT_TRUE(Near(at(30, 120), 255, 0, 0)) << "the framebuffer's picture: top left";
    EXPECT_TRUE(Near(at(70, 160), 255, 255, 255)) << "the framebuffer's picture: bottom right";
    EXPECT_TRUE(Near(at(300, 220), 0, 0, 0)) << "untouched";
    // Glyph edges are hard to predict, so bright pixels are counted over a 70 by 15 area instead
    // of testing single ones.
    int lit = 0;
    for (int y = 150; y < 165; y++) {
        for (int x = 150; x < 220; x++) {
            lit += at(x, y).r > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 50) << "text from the font atlas";
    EXPECT_TRUE(Fakes::MatchesGolden("GuiShapesTextAndTextures", ToRgba(pixels, 320), PictureTolerance(320, 240)));
}

TEST_F(VulkanGuiRenderer, ARemovedTextureLeavesTheGuiWorking) {
    REQUIRE_VULKAN(*mSession);
    const uint32_t texture = Api().NewTexture();
    const std::vector<uint8_t> texels(4 * 4 * 4, 255);
    Api().SelectTexture(0, texture);
    Api().UploadTexture(texels.data(), 4, 4);
    void* id = Api().GetTextureById(static_cast<int>(texture));
    ASSERT_NE(id, nullptr);
    std::vector<uint16_t> pixels(320 * 240, 0);
    Frame([&](ImDrawList& list) { list.AddImage(id, ImVec2(0, 0), ImVec2(50, 50)); }, pixels);
    // The frame that drew this texture has only just ended, so the GPU may still be using it when
    // it is deleted.
    Api().DeleteTexture(texture);
    EXPECT_EQ(Api().GetTextureById(static_cast<int>(texture)), nullptr);
    // With the read one frame late, the first pass can still return the white image; after the
    // fourth, the buffer holds a blue frame.
    for (int i = 0; i < 4; i++) {
        Frame([](ImDrawList& list) { list.AddRectFilled(ImVec2(0, 0), ImVec2(50, 50), IM_COL32(0, 0, 255, 255)); },
              pixels);
    }
    EXPECT_TRUE(Near(Unpack(pixels[25 * 320 + 25]), 0, 0, 255));
}

} // namespace
