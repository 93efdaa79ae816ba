/*
 * Drives the launcher's drawing helpers through real ImGui frames without a screen and reads back
 * what they returned and drew. A test places the mouse, draws widgets inside the fixture's Frame,
 * then looks at return values, item rectangles or coloured vertices in the draw list. ImGui's
 * input and the probe window's fields keep their state between frames, so a click takes separate
 * frames for hovering, pressing and releasing. Pictures come from a source that counts its loads;
 * the last test reads the built-in archive instead.
 */
#include "program/launcher/launcher_window.h"

#include "fakes/BuiltinResources.h"
#include "fakes/ImGuiHeadless.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo_box/Env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

using Port::Launcher::LauncherWindow;
using Port::Launcher::PictureSource;
using Port::Launcher::ThemeColor;
namespace Theme = Port::Launcher::Theme;

// ImGui's display and the launcher window both have this size. Tests that leave scale and origin
// alone can use canvas points as screen points.
constexpr float kDisplayW = 960.0f;
constexpr float kDisplayH = 556.0f;

// Gives the tests the window's inner state and draws nothing by itself: the tests call the widgets
// directly inside their own frame, which is why both overrides are empty.
class WidgetProbe final : public LauncherWindow {
public:
    WidgetProbe() : LauncherWindow("gLauncherWidgetsTest", "Launcher widgets test") {}
    void DrawElement() override {}
    void UpdateElement() override {}

    using LauncherWindow::mCapture;
    using LauncherWindow::mChanged;
    using LauncherWindow::mFocus;
    using LauncherWindow::mNavAccept;
    using LauncherWindow::mNavItems;
    using LauncherWindow::mOrigin;
    using LauncherWindow::mPixelDensity;
    using LauncherWindow::mScale;
};

// Holds one picture, known by the key "launcher_qzx", and can be told to fail its load.
class FakePictures final : public PictureSource {
public:
    ImVec2 size{540.0f, 380.0f};
    bool failLoad = false;
    int loads = 0;
    bool loaded = false;

    // True only after a load that succeeded, which is what lets a test tell a cached picture from
    // one that must be tried again.
    bool Has(const std::string& key) override { return loaded && key == "launcher_qzx"; }
    void Load(const std::string& key, const std::string& path) override {
        // Counted before the throw, so failed attempts show up as well.
        ++loads;
        lastPath = path;
        if (failLoad) {
            throw std::runtime_error("no such picture");
        }
        loaded = key == "launcher_qzx";
    }
    ImTextureID Texture(const std::string&) override { return TextureId(); }
    ImVec2 Size(const std::string&) override { return size; }
    // Any value that is not null and differs from the font texture will do: it is only compared,
    // to find the picture's draw command, and never followed.
    static ImTextureID TextureId() { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0x51)); }
    std::string lastPath;
};

class LauncherWidgets : public ::testing::Test {
protected:
    // The environment outlives the test; left set, it would put the tests that follow into the
    // handheld layout.
    void TearDown() override { Lumo::Env::Unset("PORT_LAUNCHER_HANDHELD"); }

    // One frame of the launcher's full-window ImGui window with the mouse where the test puts it.
    template <typename Draw> void Frame(Draw&& draw) {
        mGui.Frame([&] {
            // Without an offset, decoration or background the window adds no shapes of its own
            // that could be taken for a widget's.
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(kDisplayW, kDisplayH));
            ImGui::Begin("##launcher", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBackground);
            draw();
            ImGui::End();
        });
    }
    // Call it between frames: ImGui works out hovering and clicks from these values when the next
    // frame begins, and they stay until they are set again.
    static void Mouse(ImVec2 at, bool down) {
        ImGui::GetIO().MousePos = at;
        ImGui::GetIO().MouseDown[0] = down;
    }
    // The draw commands of the launcher window in the last frame, with their vertices.
    static const ImDrawList* LauncherList() { return ImGui::FindWindowByName("##launcher")->DrawList; }
    // Counts the vertices inside a rectangle drawn in one colour.
    static int VerticesIn(ImVec2 min, ImVec2 max, ImU32 col) {
        int count = 0;
        for (const ImDrawVert& v : Fakes::ImGuiHeadless::VerticesOf("##launcher")) {
            // The colour must match including its alpha, so the transparent outer vertices of
            // smoothed edges do not count. The half pixel of margin takes in vertices placed just
            // outside the nominal rectangle.
            if (v.col == col && v.pos.x >= min.x - 0.5f && v.pos.x <= max.x + 0.5f && v.pos.y >= min.y - 0.5f &&
                v.pos.y <= max.y + 0.5f) {
                ++count;
            }
        }
        return count;
    }

    Fakes::ImGuiHeadless mGui{kDisplayW, kDisplayH};
    WidgetProbe mWindow;
};

TEST(LauncherFileName, LastComponentOrDash) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"", "-"},
        {"saves/tarvel.sra", "tarvel.sra"},
        {"/home/u/roms/Pellaroo Tarvel (J).qzb", "Pellaroo Tarvel (J).qzb"},
        {"carts.old/uzo", "uzo"},
        {"plain.sav", "plain.sav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Port::Launcher::FileName(c.path), c.name) << c.path;
    }
}

TEST(LauncherTheme, DrawListColoursAreOpaqueAbgr) {
    // The theme writes colours as 0xRRGGBB, while ImGui by default packs red into the lowest byte:
    // 0x23406B becomes 0xFF6B4023.
    EXPECT_EQ(ThemeColor(0x23406B), IM_COL32(0x23, 0x40, 0x6B, 0xFF));
    EXPECT_EQ(ThemeColor(Theme::players[0]), IM_COL32(0xF0, 0xB4, 0x29, 0xFF));
    EXPECT_EQ(ThemeColor(0xFFFFFF, 0xD9), IM_COL32(0xFF, 0xFF, 0xFF, 0xD9));
}

TEST_F(LauncherWidgets, PlacementSnapsToWholePhysicalPixels) {
    const struct {
        float scale, density, originX, originY, x, y;
    } cases[] = {
        {1.0f, 1.0f, 0.0f, 0.0f, 16.0f, 10.0f},
        {1.942446f, 1.0f, 27.6f, 0.0f, 164.0f, 496.0f},
        {1.3f, 1.5f, 3.3f, 7.7f, 754.0f, 452.0f},
        {0.75f, 2.0f, 0.1f, 0.2f, 1.0f, 1.0f},
    };
    // In the third case x is 3.3 + 754 * 1.3 = 983.5, which is 1475.25 physical pixels at density
    // 1.5. It snaps to 1475, or 983.33, and the shift of 0.17 is within the allowed 0.33.
    for (const auto& c : cases) {
        mWindow.mScale = c.scale;
        mWindow.mPixelDensity = c.density;
        mWindow.mOrigin = ImVec2(c.originX, c.originY);
        const ImVec2 p = mWindow.P(c.x, c.y);
        const float px = p.x * c.density;
        const float py = p.y * c.density;
        EXPECT_NEAR(px, std::round(px), 1e-3f) << "x of case scale " << c.scale;
        EXPECT_NEAR(py, std::round(py), 1e-3f) << "y of case scale " << c.scale;
        // Never further than half a physical pixel from the exact point.
        EXPECT_LE(std::fabs(p.x - (c.originX + c.x * c.scale)), 0.5f / c.density + 1e-4f);
        EXPECT_LE(std::fabs(p.y - (c.originY + c.y * c.scale)), 0.5f / c.density + 1e-4f);
    }
}

TEST_F(LauncherWidgets, ButtonSitsAtItsCanvasPointWithAScaledSize) {
    mWindow.mScale = 0.5f;
    mWindow.mOrigin = ImVec2(10.0f, 20.0f);
    ImVec2 min;
    ImVec2 max;
    Frame([&] {
        mWindow.Button("Load ROM", 164.0f, 496.0f, 76.0f, 26.0f);
        // ImGui keeps the rectangle of the last item only, so it is read right after the button
        // and inside the frame.
        min = ImGui::GetItemRectMin();
        max = ImGui::GetItemRectMax();
    });
    // The origin moves the position but not the size: 164 * 0.5 = 82 is added to 10, while the
    // width is just 76 * 0.5 = 38.
    EXPECT_FLOAT_EQ(min.x, 10.0f + 82.0f);
    EXPECT_FLOAT_EQ(min.y, 20.0f + 248.0f);
    EXPECT_FLOAT_EQ(max.x - min.x, 38.0f);
    EXPECT_FLOAT_EQ(max.y - min.y, 13.0f);
}

TEST_F(LauncherWidgets, ChoiceHighlightsTheChosenAndReportsAClickForOneFrame) {
    const std::vector<std::string> labels{"Low", "Medium", "High"};
    const float x = 100.0f;
    const float y = 200.0f;
    const float width = 60.0f;
    // Buttons stand 4 apart, so the third one starts at 100 + 2 * 64 = 228.
    auto buttonMin = [&](int i) { return ImVec2(x + static_cast<float>(i) * (width + 4.0f), y); };
    auto buttonMax = [&](int i) { return ImVec2(buttonMin(i).x + width, y + 26.0f); };

    Mouse(ImVec2(900.0f, 20.0f), false);
    // Starts at a value that is neither an index nor the -1 for no click, so a call that did not
    // happen would show.
    int result = -2;
    Frame([&] { result = mWindow.Choice("quality", labels, 1, x, y, width); });
    // ImGui finds the hovered window among those of the frame before, so the second frame is the
    // first with settled input.
    Frame([&] { result = mWindow.Choice("quality", labels, 1, x, y, width); });
    EXPECT_EQ(result, -1);
    for (int i = 0; i < 3; ++i) {
        const bool chosen = i == 1;
        // The two colours exclude each other: the chosen button shows only the selected one, the
        // others only the plain one.
        EXPECT_EQ(VerticesIn(buttonMin(i), buttonMax(i), ThemeColor(Theme::selected)) > 0, chosen) << "button " << i;
        EXPECT_EQ(VerticesIn(buttonMin(i), buttonMax(i), ThemeColor(Theme::button)) > 0, !chosen) << "button " << i;
    }

    const ImVec2 first(x + width / 2.0f, y + 13.0f);
    std::vector<int> results;
    Mouse(first, false);
    Frame([&] { results.push_back(mWindow.Choice("quality", labels, 1, x, y, width)); });
    Mouse(first, true);
    Frame([&] { results.push_back(mWindow.Choice("quality", labels, 1, x, y, width)); });
    Mouse(first, false);
    Frame([&] { results.push_back(mWindow.Choice("quality", labels, 1, x, y, width)); });
    Frame([&] { results.push_back(mWindow.Choice("quality", labels, 1, x, y, width)); });
    // Hovering, pressing, releasing, idle: the click counts on release and is gone one frame
    // later. The highlight stays with index 1, because the caller owns the choice and passes it in
    // each time.
    EXPECT_EQ(results, (std::vector<int>{-1, -1, 0, -1}));
}

TEST_F(LauncherWidgets, ChoiceOutsideTheRangeHighlightsNone) {
    const std::vector<std::string> labels{"4:3", "16:9"};
    Mouse(ImVec2(900.0f, 20.0f), false);
    // 2 is the first index past two labels, so an off-by-one in the comparison would show here.
    for (int chosen : {-1, 2, 7}) {
        Frame([&] { mWindow.Choice("aspect", labels, chosen, 10.0f, 10.0f, 52.0f); });
        EXPECT_EQ(VerticesIn(ImVec2(10.0f, 10.0f), ImVec2(120.0f, 36.0f), ThemeColor(Theme::selected)), 0) << chosen;
    }
}

TEST_F(LauncherWidgets, CheckTogglesOnAClickAndMarksTheStateChanged) {
    bool value = false;
    bool changed = false;
    const ImVec2 box = mWindow.P(164.0f + 8.0f, 528.0f + 8.0f);
    Mouse(box, false);
    Frame([&] { changed = mWindow.Check("Debug", &value, 164.0f, 528.0f); });
    // Drawing and hovering alone must not mark anything as changed.
    EXPECT_FALSE(mWindow.mChanged);
    Mouse(box, true);
    Frame([&] { changed = mWindow.Check("Debug", &value, 164.0f, 528.0f); });
    Mouse(box, false);
    Frame([&] { changed = mWindow.Check("Debug", &value, 164.0f, 528.0f); });
    // Overwritten in each frame, so this is the answer of the frame in which the button was
    // released.
    EXPECT_TRUE(changed);
    EXPECT_TRUE(value);
    EXPECT_TRUE(mWindow.mChanged);
}

TEST_F(LauncherWidgets, ImageKeepsItsAspectCentredInTheBox) {
    auto pictures = std::make_shared<FakePictures>();
    mWindow.SetPictures(pictures);
    Frame([&] { mWindow.Image("qzx", 10.0f, 20.0f, 100.0f, 100.0f); });
    // The bare name is turned into the archive path here and into the key "launcher_qzx" for the
    // source.
    EXPECT_EQ(pictures->lastPath, "textures/launcher/qzx.png");
    const ImDrawList* list = LauncherList();
    const ImDrawCmd* image = nullptr;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.TextureId == FakePictures::TextureId() && cmd.ElemCount > 0) {
            image = &cmd;
        }
    }
    ASSERT_NE(image, nullptr);
    ImVec2 min(1e9f, 1e9f);
    ImVec2 max(-1e9f, -1e9f);
    for (unsigned i = 0; i < image->ElemCount; ++i) {
        // Goes through the indices of this one command, since the vertex buffer is shared with the
        // other shapes in the window.
        const ImDrawVert& v =
            list->VtxBuffer[static_cast<int>(list->IdxBuffer[static_cast<int>(image->IdxOffset + i)])];
        min = ImVec2(std::min(min.x, v.pos.x), std::min(min.y, v.pos.y));
        max = ImVec2(std::max(max.x, v.pos.x), std::max(max.y, v.pos.y));
        // A white tint leaves the picture's own colours unchanged.
        EXPECT_EQ(v.col, IM_COL32_WHITE);
    }
    // 540 x 380 into 100 x 100: 100 x 70.4, whole pixels, centred vertically.
    EXPECT_FLOAT_EQ(min.x, 10.0f);
    EXPECT_FLOAT_EQ(max.x, 110.0f);
    // 100 * 380 / 540 is 70.37; the tolerance of one pixel allows for the snapping of both edges.
    EXPECT_NEAR(max.y - min.y, 70.4f, 1.0f);
    EXPECT_NEAR((min.y + max.y) / 2.0f, 70.0f, 0.5f);
    EXPECT_EQ(pictures->loads, 1);
    Frame([&] { mWindow.Image("qzx", 10.0f, 20.0f, 100.0f, 100.0f); });
    EXPECT_EQ(pictures->loads, 1) << "a picture is read from the archive once";
}

TEST_F(LauncherWidgets, MissingPictureDrawsNothingAndIsTriedAgain) {
    auto pictures = std::make_shared<FakePictures>();
    pictures->failLoad = true;
    mWindow.SetPictures(pictures);
    for (int frame = 0; frame < 2; ++frame) {
        // The exception from Load has to be caught inside Image. If it got out, it would skip the
        // End that closes the ImGui window.
        Frame([&] { mWindow.Image("qzx", 10.0f, 20.0f, 100.0f, 100.0f); });
        for (const ImDrawCmd& cmd : LauncherList()->CmdBuffer) {
            EXPECT_FALSE(cmd.TextureId == FakePictures::TextureId() && cmd.ElemCount > 0);
        }
    }
    // One attempt per frame: a failure is not remembered, so a picture that turns up later would
    // still be shown.
    EXPECT_EQ(pictures->loads, 2);
    mWindow.SetPictures(nullptr);
    // A window without a picture source draws nothing in that place and does not throw.
    EXPECT_NO_THROW(Frame([&] { mWindow.Image("qzx", 10.0f, 20.0f, 100.0f, 100.0f); }));
}

TEST_F(LauncherWidgets, WithoutHandheldNoFocusFrameAndNoAccept) {
    Lumo::Env::Unset("PORT_LAUNCHER_HANDHELD");
    // Focus and accept are set as if a pad had been used, so the only thing that keeps the button
    // from firing is the missing handheld switch.
    mWindow.mFocus = 0;
    mWindow.mNavAccept = true;
    Mouse(ImVec2(900.0f, 20.0f), false);
    bool clicked = true;
    Frame([&] { clicked = mWindow.Button("Change", 164.0f, 496.0f, 76.0f, 26.0f); });
    EXPECT_FALSE(clicked);
    EXPECT_TRUE(mWindow.mNavItems.empty());
    EXPECT_EQ(VerticesIn(ImVec2(0, 0), ImVec2(kDisplayW, kDisplayH), ThemeColor(Theme::players[0])), 0);
}

TEST_F(LauncherWidgets, HandheldFocusFrameAndAcceptReachOnlyTheFocusedItem) {
    Lumo::Env::Set("PORT_LAUNCHER_HANDHELD", "1");
    // Items are numbered in the order they are drawn, so 1 is "Import save".
    mWindow.mFocus = 1;
    mWindow.mNavAccept = true;
    Mouse(ImVec2(900.0f, 20.0f), false);
    bool first = true;
    bool second = false;
    bool debug = false;
    Frame([&] {
        first = mWindow.Button("Load ROM", 164.0f, 496.0f, 76.0f, 26.0f);
        second = mWindow.Button("Import save", 450.0f, 496.0f, 100.0f, 26.0f);
        mWindow.Check("Debug", &debug, 164.0f, 528.0f);
    });
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(debug);
    // Buttons and checks both register for navigation. The list is not emptied by drawing, so the
    // test clears it before each further frame to start numbering at 0 again.
    ASSERT_EQ(mWindow.mNavItems.size(), 3u);
    const ImU32 frame = ThemeColor(Theme::players[0]);
    // The searched area is the button, 450 to 550 by 496 to 522, widened by 3 on each side,
    // because the frame is drawn around it.
    EXPECT_GT(VerticesIn(ImVec2(447.0f, 493.0f), ImVec2(553.0f, 525.0f), frame), 0);
    EXPECT_EQ(VerticesIn(ImVec2(150.0f, 480.0f), ImVec2(250.0f, 540.0f), frame), 0);

    // A binding capture holds the pad: no accept, no frame.
    mWindow.mNavItems.clear();
    mWindow.mCapture = 0;
    Frame([&] { second = mWindow.Button("Import save", 450.0f, 496.0f, 100.0f, 26.0f); });
    EXPECT_FALSE(second);

    // An accepted check toggles as if clicked.
    mWindow.mNavItems.clear();
    mWindow.mCapture = -1;
    // Nothing has set the accept flag again since the first frame: the widgets read it without
    // clearing it, so the check can still take it.
    mWindow.mFocus = 0;
    mWindow.mChanged = false;
    Frame([&] { mWindow.Check("Debug", &debug, 164.0f, 528.0f); });
    EXPECT_TRUE(debug);
    EXPECT_TRUE(mWindow.mChanged);
}

} // namespace

namespace {

TEST(LauncherPictures, TheBuiltInArchiveHoldsBothAsRgbaPngsOfTheirSize) {
    // Has to outlive the loop, which loads the files through its manager.
    const Fakes::BuiltinResources resources;
    const struct {
        const char* path;
        uint32_t width, height;
    } cases[] = {
        {"textures/launcher/quenlow.png", 256, 256},
        {"textures/launcher/qzx.png", 540, 380},
    };
    for (const auto& c : cases) {
        const auto file = resources.Manager()->GetArchiveManager()->LoadFile(c.path);
        ASSERT_TRUE(file && file->Buffer) << c.path;
        const std::vector<char>& bytes = *file->Buffer;
        // The highest offset read below is 25, so 26 bytes are enough for the checks.
        ASSERT_GE(bytes.size(), 26u) << c.path;
        auto be32 = [&](size_t at) {
            // PNG stores numbers with the highest byte first: 00 00 02 1C is 2 * 256 + 28 = 540.
            // The cast to uint8_t comes first because char may be signed, and a byte from 0x80 up
            // would otherwise fill the upper bits with ones.
            return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
                   (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
                   (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
                   static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
        };
        // Starts at offset 1 because the first byte of the signature is not a letter.
        EXPECT_EQ(std::string(bytes.data() + 1, 3), "PNG") << c.path;
        EXPECT_EQ(std::string(bytes.data() + 12, 4), "IHDR") << c.path;
        EXPECT_EQ(be32(16), c.width) << c.path;
        EXPECT_EQ(be32(20), c.height) << c.path;
        EXPECT_EQ(bytes[24], 8) << c.path << ": 8 bits per channel";
        EXPECT_EQ(bytes[25], 6) << c.path << ": RGBA";
    }
}

} // namespace
