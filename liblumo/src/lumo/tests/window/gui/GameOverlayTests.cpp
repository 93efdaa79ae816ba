/*
 * Drives a GameOverlay through whole GUI frames without a real window and checks what it drew by
 * reading back the vertices. The fixture brings up resources, window and overlay. Each drawing
 * test then posts text, runs a frame and judges it by vertex colour, position and count. The
 * overlay's registered entries are read beside the pixels, because a notification can outlive its
 * last visible frame. Font tests go through the same resource manager and the shared GUI font
 * atlas, which has to be built before a newly loaded font can be measured or drawn.
 */
#include "lumo/config/CVarKeys.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/window/gui/GameOverlay.h"
#include "lumo/window/gui/Gui.h"
#include "lumo/window/gui/resource/Font.h"

#include "fakes/FakeWindow.h"
#include "fakes/ImGuiHeadless.h"
#include "fakes/LogCapture.h"
#include "fakes/ResourceSetup.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
using Fakes::FakeWindow;
using Fakes::ImGuiHeadless;
using Fakes::LogCapture;
using Lumo::GameOverlay;

// The size given to the headless GUI. Expected positions are worked out from it: 600 - 40 puts the
// lowest notification line at 560.
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;

// Shifts the alpha byte down to the low end and drops the rest, so half-transparent white,
// 0x80FFFFFF, gives 0x80.
uint8_t AlphaOf(ImU32 color) {
    return static_cast<uint8_t>(color >> IM_COL32_A_SHIFT);
}

// Clears the alpha bits so that a fading colour still compares equal to its opaque form:
// 0x80FFFFFF and 0xFFFFFFFF both become 0x00FFFFFF.
ImU32 RgbOf(ImU32 color) {
    return color & ~IM_COL32_A_MASK;
}

// What one overlay frame drew: the text vertices, split into white text and its black shadow.
struct OverlayFrame {
    // A visible glyph adds four vertices, so a text of two letters gives eight here and, with a
    // shadow, eight more below.
    std::vector<ImDrawVert> White;
    std::vector<ImDrawVert> Shadow;
};

// Fixture with an initialised overlay for each test. DrawFrame, MinY and Notifications are the
// ways the tests look at its output and its state.
class GameOverlayTest : public ::testing::Test {
protected:
    // The members below are already built when this body runs. The resource manager must be
    // initialised before the overlay's Init, which throws otherwise, as InitNeedsItsServices
    // shows.
    GameOverlayTest() {
        // One file holds real font bytes, the other plain text under a font's name, which the
        // refusal test needs.
        const std::string folder =
            mResources.Folder("assets", {{"fonts/proggy.ttf", std::string(mFontFile.begin(), mFontFile.end())},
                                         {"fonts/notes.ttf", "these are not the glyphs you are looking for"}});
        mResources.Init({folder});
        mWindow->Init(nlohmann::json::object());
        mOverlay = std::make_shared<GameOverlay>(nullptr, mResources.Manager, mConsoleVariables, mWindow);
        mOverlay->Init(nlohmann::json());
    }

    // Runs one complete frame and sorts the overlay window's vertices by colour. The vertices are
    // read after Render, when the draw data is finished. One call is one step of a notification's
    // countdown, so tests count time in calls.
    OverlayFrame DrawFrame() {
        ImGuiHeadless::NewFrame();
        mOverlay->Draw();
        ImGuiHeadless::Render();
        OverlayFrame frame;
        for (const ImDrawVert& vertex : ImGuiHeadless::VerticesOf("GameOverlay")) {
            if (RgbOf(vertex.col) == RgbOf(IM_COL32_WHITE)) {
                // Vertices of other colours are left out of both lists.
                frame.White.push_back(vertex);
            } else if (RgbOf(vertex.col) == RgbOf(IM_COL32_BLACK)) {
                frame.Shadow.push_back(vertex);
            }
        }
        return frame;
    }

    // Returns the top edge of the drawn text, as y grows downwards. An empty list gives the start
    // value 1e9, so callers check for vertices first.
    static float MinY(const std::vector<ImDrawVert>& vertices) {
        float y = 1e9f;
        for (const auto& vertex : vertices) {
            y = std::min(y, vertex.pos.y);
        }
        return y;
    }

    // Collects pointers to the registered notifications, not copies. Do not keep one across a
    // frame or a clear that may remove its entry; the fade test copies the entry before drawing
    // for this reason.
    std::vector<const Lumo::Overlay*> Notifications() const {
        std::vector<const Lumo::Overlay*> found;
        for (const auto& [key, overlay] : mOverlay->GetRegisteredOverlays()) {
            if (overlay.Type == Lumo::NOTIFICATION) {
                found.push_back(&overlay);
            }
        }
        return found;
    }

    // Members are destroyed in reverse order: the fixture lets go of the overlay first, while the
    // window, resources and GUI still exist, and the watchdog goes last.
    Fakes::Watchdog mWatchdog{"game overlay test"};
    ImGuiHeadless mGui{kScreenWidth, kScreenHeight};
    std::vector<char> mFontFile = ImGuiHeadless::DefaultFontFile();
    Fakes::ResourceSetup mResources{1};
    std::shared_ptr<Lumo::ConsoleVariable> mConsoleVariables = std::make_shared<Lumo::ConsoleVariable>(nullptr);
    std::shared_ptr<FakeWindow> mWindow = std::make_shared<FakeWindow>(std::shared_ptr<Lumo::Config>());
    std::shared_ptr<GameOverlay> mOverlay;
};

// Nothing is called here but getters: the font factory and type name are there because the
// fixture's constructor ran Init.
TEST_F(GameOverlayTest, InitRegistersTheFontFactory) {
    EXPECT_EQ(mOverlay->GetName(), "GameOverlay");
    EXPECT_EQ(mOverlay->GetCurrentFont(), "Default");
    EXPECT_NE(mResources.Manager->GetResourceLoader()->GetFactory(0, Lumo::FONT_RESOURCE_TYPE, 0), nullptr);
    EXPECT_EQ(mResources.Manager->GetResourceLoader()->GetResourceType("Font"), 0x464F4E54u);
}

TEST_F(GameOverlayTest, InitNeedsItsServices) {
    struct Case {
        std::shared_ptr<Lumo::ResourceManager> Resources;
        std::shared_ptr<Lumo::ConsoleVariable> Variables;
        std::shared_ptr<Lumo::Window> Window;
        const char* Message;
    };
    // Each row withholds one service. The second passes a manager that exists but was never
    // initialised, which must be told apart from a missing one.
    const Case cases[] = {
        {nullptr, mConsoleVariables, mWindow,
         "Component 'GameOverlay' requires dependency 'ResourceManager' to exist before use"},
        {std::make_shared<Lumo::ResourceManager>(mResources.Pool, nullptr), mConsoleVariables, mWindow,
         "Component 'GameOverlay' requires dependency 'ResourceManager' to be initialized before use"},
        {mResources.Manager, nullptr, mWindow,
         "Component 'GameOverlay' requires dependency 'ConsoleVariable' to exist before use"},
        {mResources.Manager, mConsoleVariables, nullptr,
         "Component 'GameOverlay' requires dependency 'Window' to exist before use"},
    };
    for (const Case& c : cases) {
        GameOverlay overlay(nullptr, c.Resources, c.Variables, c.Window);
        try {
            overlay.Init(nlohmann::json());
            // Reached only if Init did not throw. Without it a case that wrongly succeeds would
            // pass the message check unnoticed.
            ADD_FAILURE() << "expected: " << c.Message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        // A failed Init must not leave the overlay marked as ready.
        EXPECT_FALSE(overlay.IsInitialized());
    }
}

TEST_F(GameOverlayTest, ANotificationFadesOverTwentyFramesPerSecondOfDuration) {
    for (const float duration : {1.0f, 2.0f}) {
        // The faded entry of the previous duration is still registered, so without this the count
        // of one below would fail in the second round.
        mOverlay->ClearNotifications();
        mOverlay->TextDrawNotification(duration, true, "Saved");
        // The same single-precision steps as the overlay's.
        std::vector<float> expectedAlphas;
        // Subtracts step by step instead of multiplying, because the rounding errors add up and
        // the lists are compared exactly below.
        for (float left = duration; left > 0.0f; left -= 0.05f) {
            expectedAlphas.push_back(left / duration);
        }
        std::vector<float> drawnAlphas;
        // 60 frames for one second and 120 for two, well past the end of the fade, so the later
        // frames test the faded entry that stays registered.
        for (int frame = 0; frame < 60 * static_cast<int>(duration); frame++) {
            // A faded notification stays until something new is posted.
            ASSERT_EQ(Notifications().size(), 1u);
            // The alpha follows from the duration left before the frame, since drawing lowers it.
            // The copy keeps that value.
            const Lumo::Overlay before = *Notifications().front();
            const OverlayFrame drawn = DrawFrame();
            ASSERT_EQ(Notifications().size(), 1u);
            // An unchanged duration means the countdown has ended, and such an entry must draw
            // nothing.
            if (Notifications().front()->duration == before.duration) {
                EXPECT_TRUE(drawn.White.empty());
                continue;
            }
            const float alpha = before.duration / before.fadeTime;
            drawnAlphas.push_back(alpha);
            // The library leaves out text whose alpha rounds to nothing.
            const auto alphaByte = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
            if (alphaByte == 0) {
                EXPECT_TRUE(drawn.White.empty());
                continue;
            }
            ASSERT_FALSE(drawn.White.empty());
            // Worked through for one second: the first frame gives 1.0 and 255, the second 0.95,
            // where 0.95 * 255 + 0.5 = 242.75 is cut to 242.
            EXPECT_EQ(AlphaOf(drawn.White.front().col), alphaByte);
            EXPECT_EQ(drawn.Shadow.size(), drawn.White.size());
            EXPECT_EQ(AlphaOf(drawn.Shadow.front().col), alphaByte);
        }
        // Two seconds take 41 steps, not 40: the rounding of repeated 0.05 steps leaves a tiny
        // positive rest after the fortieth. Its alpha rounds to zero, which is the case skipped
        // above.
        EXPECT_EQ(drawnAlphas.size(), duration == 1.0f ? 20u : 41u);
        EXPECT_EQ(drawnAlphas, expectedAlphas);
        EXPECT_EQ(drawnAlphas.front(), 1.0f);
        EXPECT_NEAR(drawnAlphas[1], 1.0f - 0.05f / duration, 1e-6f);
    }
}

TEST_F(GameOverlayTest, LiveNotificationsStackUpFromTheBottomInPostingOrder) {
    mOverlay->TextDrawNotification(1.0f, true, "older");
    // Two frames bring the older message to an alpha of about 0.9, while the newer one is drawn
    // for the first time at 255. That difference is what separates their vertices below.
    DrawFrame();
    DrawFrame();
    mOverlay->TextDrawNotification(1.0f, true, "newer");
    const OverlayFrame frame = DrawFrame();

    std::vector<ImDrawVert> older;
    std::vector<ImDrawVert> newer;
    for (const auto& vertex : frame.White) {
        (AlphaOf(vertex.col) == 255 ? newer : older).push_back(vertex);
    }
    ASSERT_FALSE(older.empty());
    ASSERT_FALSE(newer.empty());
    const float lineHeight = ImGui::GetFontSize();
    // Glyphs start somewhat below the top of their line, so the test allows one line height: the
    // older line starts at 560 and the newer one 30 pixels higher, at 530.
    EXPECT_GE(MinY(older), kScreenHeight - 40.0f);
    EXPECT_LT(MinY(older), kScreenHeight - 40.0f + lineHeight);
    EXPECT_GE(MinY(newer), kScreenHeight - 70.0f);
    EXPECT_LT(MinY(newer), kScreenHeight - 70.0f + lineHeight);
    // Right-aligned 40 pixels from the edge.
    float right = 0.0f;
    for (const auto& vertex : newer) {
        right = std::max(right, vertex.pos.x);
    }
    EXPECT_LE(right, kScreenWidth - 40.0f);
    // The last glyph may leave some space at its right side, so its edge may lie up to 8 pixels
    // short of 760.
    EXPECT_GT(right, kScreenWidth - 40.0f - 8.0f);
}

TEST_F(GameOverlayTest, NotificationsPostedInOneFrameAllKeepTheirOwnEntry) {
    // No frame runs between the posts, so entries must get distinct keys without help from passing
    // time. First and last value also show that posting order is kept.
    for (int i = 0; i < 500; i++) {
        mOverlay->TextDrawNotification(1.0f, true, "Message %d", i);
    }
    ASSERT_EQ(Notifications().size(), 500u);
    EXPECT_EQ(Notifications().front()->Value, "Message 0");
    EXPECT_EQ(Notifications().back()->Value, "Message 499");
    // rfind with position 0 can only match at the start, so this tests the key's prefix.
    EXPECT_EQ(mOverlay->GetRegisteredOverlays().begin()->first.rfind("NotificationID:", 0), 0u);
}

TEST_F(GameOverlayTest, CleanupRemovesFadedEntriesOnlyAfterANewPost) {
    // A duration of 0.05 is used up by a single frame.
    mOverlay->TextDrawNotification(0.05f, true, "short");
    EXPECT_TRUE(mOverlay->NeedsCleanup());
    DrawFrame(); // draws it once; the flag is cleared before drawing
    EXPECT_FALSE(mOverlay->NeedsCleanup());
    DrawFrame();
    // Faded, but kept until something new is posted.
    ASSERT_EQ(Notifications().size(), 1u);
    EXPECT_LE(Notifications().front()->duration, 0.0f);

    mOverlay->TextDrawNotification(5.0f, true, "long");
    mOverlay->TextDrawNotification(5.0f, true, "longer");
    EXPECT_TRUE(mOverlay->NeedsCleanup());
    // This frame performs the cleanup asked for by the two posts: the faded "short" goes, and both
    // entries with time left stay.
    DrawFrame();
    EXPECT_FALSE(mOverlay->NeedsCleanup());
    ASSERT_EQ(Notifications().size(), 2u);
    EXPECT_EQ(Notifications()[0]->Value, "long");

    mOverlay->ClearNotifications();
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(GameOverlayTest, MessagesAreCutAt1023CharactersAndDrawnLiterally) {
    // 2000 characters go in and the first 1023 are kept; the overlong text is shortened, not
    // refused.
    mOverlay->TextDrawNotification(1.0f, false, "%s", std::string(2000, 'x').c_str());
    ASSERT_EQ(Notifications().size(), 1u);
    EXPECT_EQ(Notifications().front()->Value, std::string(1023, 'x'));

    mOverlay->ClearNotifications();
    mOverlay->TextDrawNotification(1.0f, false, "%s", "a%db");
    EXPECT_EQ(Notifications().front()->Value, "a%db");
    const OverlayFrame frame = DrawFrame();
    // Four glyphs, each a quad, drawn twice (shadow and text): the "%d" was not formatted again.
    EXPECT_EQ(frame.White.size(), 16u);
    EXPECT_EQ(frame.Shadow.size(), 16u);
}

TEST_F(GameOverlayTest, TextDrawWithoutShadowDrawsOnceAndRestoresTheStacks) {
    ImGuiHeadless::NewFrame();
    // Text goes into the current window, so the test opens one large enough that the text at (10,
    // 20) is not clipped away.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
    ImGui::Begin("Plain");
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const int colors = g.ColorStack.Size;
    const int fonts = g.FontStack.Size;
    mOverlay->TextDraw(10.0f, 20.0f, false, ImVec4(1.0f, 0.0f, 0.0f, 1.0f), "%s-%d", "ab", 7);
    // A push left without its pop would carry the colour or font over into whatever is drawn next.
    EXPECT_EQ(g.ColorStack.Size, colors);
    EXPECT_EQ(g.FontStack.Size, fonts);
    ImGui::End();
    ImGuiHeadless::Render();
    size_t red = 0;
    for (const auto& vertex : ImGuiHeadless::VerticesOf("Plain")) {
        // Counts only fully opaque red. Drawing the four glyphs twice in that colour would give 32
        // instead of 16.
        red += vertex.col == IM_COL32(255, 0, 0, 255) ? 1 : 0;
    }
    EXPECT_EQ(red, 4u * 4u); // "ab-7"
}

TEST_F(GameOverlayTest, MeasuresWithTheGuiLibrarysRules) {
    ImGuiHeadless::NewFrame();
    EXPECT_EQ(mOverlay->GetStringWidth(nullptr), 0.0f);
    EXPECT_EQ(mOverlay->GetStringWidth("abc"), ImGui::CalcTextSize("abc").x);
    const char* text = "abc##hidden";
    // An end equal to the start means empty text: no width, but still the height of one line.
    EXPECT_EQ(mOverlay->CalculateTextSize(text, text).x, 0.0f);
    EXPECT_EQ(mOverlay->CalculateTextSize(text, text).y, ImGui::GetFontSize());
    // With hiding on, measuring stops at "##", the library's mark for the hidden part of a label;
    // the call below measures the whole string.
    EXPECT_EQ(mOverlay->CalculateTextSize(text, nullptr, true).x, ImGui::CalcTextSize("abc").x);
    EXPECT_GT(mOverlay->CalculateTextSize(text).x, ImGui::CalcTextSize("abc").x);
    EXPECT_EQ(mOverlay->GetScreenWidth(), kScreenWidth);
    EXPECT_EQ(mOverlay->GetScreenHeight(), kScreenHeight);
    ImGuiHeadless::Render();
}

TEST_F(GameOverlayTest, IdIsZeroUntilTheWindowHasBeenDrawn) {
    EXPECT_EQ(mOverlay->GetID(), 0u);
    // Asked twice to show that the first query does not itself bring the window into being.
    EXPECT_EQ(mOverlay->GetID(), 0u);
    DrawFrame();
    ASSERT_NE(ImGui::FindWindowByName("GameOverlay"), nullptr);
    EXPECT_EQ(mOverlay->GetID(), ImGui::FindWindowByName("GameOverlay")->ID);
    // The window draws no background and takes no input.
    const ImGuiWindowFlags flags = ImGui::FindWindowByName("GameOverlay")->Flags;
    // NoInputs combines several flags, so the whole mask is compared; a test for nonzero would
    // pass with only one of them set.
    EXPECT_EQ(flags & ImGuiWindowFlags_NoInputs, ImGuiWindowFlags_NoInputs);
    EXPECT_NE(flags & ImGuiWindowFlags_NoBackground, 0);
}

TEST_F(GameOverlayTest, LoadsAFontChoosesItAndAsksForACvarSave) {
    mOverlay->LoadFont("Proggy", 20.0f, std::string("fonts/proggy.ttf"));
    ASSERT_EQ(mOverlay->GetFonts().count("Proggy"), 1u);
    ImFont* font = mOverlay->GetFonts().at("Proggy");
    ASSERT_NE(font, nullptr);
    // The font's size is read only after the atlas build, and the frame below needs the built
    // atlas too.
    ImGuiHeadless::BuildFonts();
    EXPECT_EQ(font->FontSize, 20.0f);

    mOverlay->SetCurrentFont("Proggy");
    EXPECT_EQ(mOverlay->GetCurrentFont(), "Proggy");
    // The choice is stored in the console variable at once, while saving is only requested through
    // the GUI's flag.
    EXPECT_STREQ(mConsoleVariables->Get(Lumo::kCVarOverlayFont, ""), "Proggy");
    EXPECT_TRUE(mWindow->GetGui()->NeedsConsoleVariableSave());

    ImGuiHeadless::NewFrame();
    // The height of 20 shows that measuring uses the chosen font, not the library's default.
    EXPECT_EQ(mOverlay->CalculateTextSize("a", nullptr).y, 20.0f);
    ImGuiHeadless::Render();
}

TEST_F(GameOverlayTest, KeepsFontBytesAliveAfterTheCacheLetsGo) {
    mOverlay->LoadFont("Proggy", 16.0f, std::string("fonts/proggy.ttf"));
    // Only a weak reference is kept, so the test itself does not hold the resource alive.
    std::weak_ptr<Lumo::IResource> watch = mResources.Manager->LoadResource("fonts/proggy.ttf");
    ASSERT_FALSE(watch.expired());
    mResources.Manager->UnloadResource("fonts/proggy.ttf");
    // The cache has let go by now, so whoever still holds the resource keeps the bytes the atlas
    // points to.
    EXPECT_FALSE(watch.expired());
    // The atlas reads the bytes again when it is rebuilt.
    ImGui::GetIO().Fonts->ClearTexData();
    ImGuiHeadless::BuildFonts();
    mOverlay->SetCurrentFont("Proggy");
    const OverlayFrame frame = [&] {
        mOverlay->TextDrawNotification(1.0f, true, "ok");
        return DrawFrame();
    }();
    EXPECT_EQ(frame.White.size(), 8u);
}

TEST_F(GameOverlayTest, RefusesMissingFilesAndFilesThatAreNoFont) {
    // Taken beforehand because the atlas may already hold fonts; a refused file must not add one.
    const int atlasFonts = ImGui::GetIO().Fonts->Fonts.Size;
    LogCapture log;
    mOverlay->LoadFont("Missing", 16.0f, std::string("fonts/none.ttf"));
    mOverlay->LoadFont("Notes", 16.0f, std::string("fonts/notes.ttf"));
    EXPECT_TRUE(log.Contains("[error] Failed to load font: Missing"));
    EXPECT_TRUE(log.Contains("[error] Failed to load font: Notes"));
    EXPECT_TRUE(mOverlay->GetFonts().empty());
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, atlasFonts);
}

TEST_F(GameOverlayTest, ChoosingANameWithoutFontKeepsTheCurrentFontAndListsTheName) {
    LogCapture log;
    mOverlay->SetCurrentFont("Nope");
    EXPECT_TRUE(log.Contains("[error] Failed to set current font: Nope"));
    EXPECT_EQ(mOverlay->GetCurrentFont(), "Default");
    // The failed choice leaves an entry with a null font under that name, so code going through
    // GetFonts must expect null values.
    ASSERT_EQ(mOverlay->GetFonts().count("Nope"), 1u);
    EXPECT_EQ(mOverlay->GetFonts().at("Nope"), nullptr);
    EXPECT_FALSE(mWindow->GetGui()->NeedsConsoleVariableSave());

    // Text still draws, in the library's font.
    mOverlay->TextDrawNotification(1.0f, true, "x");
    EXPECT_EQ(DrawFrame().White.size(), 4u);
}

TEST_F(GameOverlayTest, DrawSettingsShowsTheChoice) {
    ImGuiHeadless::NewFrame();
    ImGui::Begin("Settings");
    mOverlay->DrawSettings();
    ImGui::End();
    ImGuiHeadless::Render();
    // Checks only that the settings draw something, not which fonts they list.
    EXPECT_FALSE(ImGuiHeadless::VerticesOf("Settings").empty());
}

} // namespace
