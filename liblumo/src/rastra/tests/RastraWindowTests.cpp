/*
 * Runs the renderer's window against fake backend, rendering API and control deck, and reads what
 * it did from their logs. RastraWindowSetup holds the parts; a test changes configuration,
 * environment or children first and then calls Start, since the choices under test are made there.
 * Later steps raise backend callbacks such as KeyDown, or draw short display lists, and check the
 * deck's events, the configuration or the debugger. Only the game mode test needs no window.
 */
#include "fakes/RastraWindowSetup.h"
#include "lumo/window/WindowConfigKeys.h"

#include "fakes/ScopedEnv.h"
#include "lumo/window/KeyboardScancodes.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/gui/GuiWindow.h"
#include "rastra/debug/GfxDebugger.h"

#include <gmock/gmock.h>

#include <sstream>

namespace RastraWindowTest {
namespace {

using Fakes::RastraWindowSetup;

using ::testing::ElementsAre;

TEST(GameMode, NeedsASteamDeckVariantAndTheGamescopeDesktop) {
    struct Case {
        const char* osRelease;
        const char* desktop;
        bool gameMode;
    };
    // Both conditions must hold exactly. The desktop name is compared whole and with its case, a
    // null one stands for an unset variable, and steamdeck counts only as the value of VARIANT_ID,
    // not of another key.
    const Case cases[] = {
        {"NAME=SteamOS\nVARIANT_ID=steamdeck\n", "gamescope", true},
        {"NAME=SteamOS\nVARIANT_ID=steamdeck\n", "KDE", false},
        {"NAME=SteamOS\nVARIANT_ID=steamdeck\n", "Gamescope", false},
        {"NAME=SteamOS\nVARIANT_ID=steamdeck\n", "gamescope2", false},
        {"NAME=SteamOS\nVARIANT_ID=steamdeck\n", nullptr, false},
        {"NAME=Debian\nVARIANT_ID=workstation\nOTHER=steamdeck\n", "gamescope", false},
        {"NAME=Debian\n", "gamescope", false},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.osRelease);
        EXPECT_EQ(Rastra::IsGameMode(in, c.desktop), c.gameMode)
            << c.osRelease << " / " << (c.desktop ? c.desktop : "unset");
    }
}

TEST(RastraWindow, OpensWindowedAt640By480WithoutWindowKeys) {
    RastraWindowSetup setup;
    setup.Start();
    ASSERT_NE(setup.Backend, nullptr);
    ASSERT_FALSE(setup.Backend->mLog.empty());
    // The first log entry is the backend's Init call, whose arguments show the fullscreen flag and
    // the size.
    EXPECT_THAT(setup.Backend->mLog.front(), ::testing::HasSubstr("false, 640, 480"));
    EXPECT_EQ(setup.Backend->mInitPosX, 100);
    EXPECT_EQ(setup.Backend->mInitPosY, 100);
    EXPECT_EQ(setup.Window->GetFullscreenScancode(), Lumo::VESSA_KB_F11);
    EXPECT_EQ(setup.Window->GetMouseCaptureScancode(), Lumo::VESSA_KB_F2);
    // The title is the context's short name.
    EXPECT_THAT(setup.Backend->mLog.front(), ::testing::StartsWith("Init(quenlow,"));
}

TEST(RastraWindow, OpensFullscreenAt1920By1080WhenConfigured) {
    RastraWindowSetup setup;
    // Set before Start, because the window reads it while opening.
    setup.Config->Set(Lumo::kConfigFullscreenEnabled, true);
    setup.Start();
    ASSERT_NE(setup.Backend, nullptr);
    ASSERT_FALSE(setup.Backend->mLog.empty());
    EXPECT_THAT(setup.Backend->mLog.front(), ::testing::HasSubstr("true, 1920, 1080"));
}

TEST(RastraWindow, GameModeOpensFullscreenAt1280By800) {
    RastraWindowSetup setup;
    // Game mode needs this variable as well as the release file written below; no fullscreen key
    // is configured, so the mode alone causes the result.
    Fakes::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "gamescope");
    setup.WriteOsRelease("ID=steamos\nVARIANT_ID=steamdeck\n");
    setup.Start();
    EXPECT_TRUE(setup.Window->IsGameModeOn());
    ASSERT_NE(setup.Backend, nullptr);
    ASSERT_FALSE(setup.Backend->mLog.empty());
    EXPECT_THAT(setup.Backend->mLog.front(), ::testing::HasSubstr("true, 1280, 800"));
}

TEST(RastraWindow, ChoosesVulkanOnlyWhenConfiguredAndSupported) {
    struct Case {
        int configured;
        bool supported;
        const char* name;
        int32_t api;
    };
    // Id 4 is honoured only with support; without it, and for -1 or the unknown 7, the choice
    // falls back to 2.
    const Case cases[] = {
        {4, true, "Vulkan", 4},  {4, false, "OpenGL", 2}, {2, true, "OpenGL", 2},
        {-1, true, "OpenGL", 2}, {7, true, "OpenGL", 2},
    };
    for (const auto& c : cases) {
        // A fresh setup for each case, since ApiRequests must hold exactly one entry.
        RastraWindowSetup setup;
        setup.Config->Set(Lumo::kConfigWindowBackendId, c.configured);
        setup.VulkanSupported = c.supported;
        setup.Start();
        EXPECT_EQ(setup.Window->GetWindowBackendName(), c.name) << c.configured << " " << c.supported;
        EXPECT_THAT(setup.ApiRequests, ElementsAre(c.api));
        // The id actually used is written back, so an unsupported 4 is stored as 2.
        EXPECT_EQ(setup.Config->Get(Lumo::kConfigWindowBackendId, -1), c.api);
        EXPECT_EQ(setup.Window->SupportsWindowedFullscreen(), c.api == 2);
    }
}

TEST(RastraWindow, OwnsTheProcessWideInterpreter) {
    RastraWindowSetup setup;
    setup.Start();
    EXPECT_EQ(Rastra::GfxGetInstance(), setup.Window->GetInterpreterWeak().lock().get());
    EXPECT_EQ(Rastra::Interpreter::GetCurrentWindow(), setup.Window);
    EXPECT_EQ(setup.Window->GetInterpreterWeak().lock()->GetGfxDebugger(), setup.Window->GetGfxDebugger());
    EXPECT_NE(setup.Window->GetGui()->GetGuiWindow("Gfx Debugger"), nullptr);
}

TEST(RastraWindow, KeysAndMouseButtonsGoToTheControlDeck) {
    RastraWindowSetup setup;
    setup.Start();
    EXPECT_TRUE(setup.Backend->KeyDown(30));
    EXPECT_EQ(setup.Window->GetLastScancode(), 30);
    EXPECT_TRUE(setup.Backend->KeyUp(30));
    // A release sets the last scancode back to -1, meaning no key.
    EXPECT_EQ(setup.Window->GetLastScancode(), -1);
    setup.Backend->AllKeysUp();
    EXPECT_TRUE(setup.Backend->MouseDown(Lumo::VESSA_MOUSE_BTN_LEFT));
    EXPECT_TRUE(setup.Backend->MouseUp(4));
    // For keys the first number is the kind of event (0 down, 1 up, 2 all up) and the second the
    // scancode.
    EXPECT_THAT(setup.Deck->Events, ElementsAre("key 0 30", "key 1 30", "key 2 0", "down 0", "up 4"));
    // The callback's result is the deck's own answer, so turning that round must turn the result.
    setup.Deck->Answer = false;
    EXPECT_FALSE(setup.Backend->KeyDown(31));
}

// Counts the capture toggles the window asks for.
class CountingMouse : public Lumo::MouseStateManager {
public:
    void ToggleMouseCaptureOverride() override { ++Toggles; }
    int Toggles = 0;
};

// The shortcuts act on release, and the deck still gets both releases: 87 is F11 and 60 is F2.
TEST(RastraWindow, ShortcutKeysToggleFullscreenAndCaptureAndStillReachTheDeck) {
    RastraWindowSetup setup;
    auto mouse = std::make_shared<CountingMouse>();
    setup.Start(nullptr, mouse);
    setup.Backend->KeyUp(Lumo::VESSA_KB_F11);
    EXPECT_TRUE(setup.Window->IsFullscreen());
    setup.Backend->KeyUp(Lumo::VESSA_KB_F2);
    EXPECT_EQ(mouse->Toggles, 1);
    EXPECT_THAT(setup.Deck->Events, ElementsAre("key 1 87", "key 1 60"));
    // The setting is saved when the backend reports the change.
    setup.Backend->FullscreenChanged(true);
    EXPECT_TRUE(setup.Config->Get(Lumo::kConfigFullscreenEnabled, false));
}

// The static callbacks find their window through the process-wide instance. With none set they
// must return false or do nothing instead of following a null pointer.
TEST(RastraWindow, CallbacksWithoutAWindowDoNothing) {
    Rastra::GfxSetInstance(nullptr);
    EXPECT_FALSE(Rastra::RastraWindow::KeyDown(30));
    EXPECT_FALSE(Rastra::RastraWindow::MouseButtonUp(0));
    Rastra::RastraWindow::AllKeysUp();
    Rastra::RastraWindow::OnFullscreenChanged(true);
}

TEST(RastraWindow, MissingControlDeckIsNamedInTheError) {
    RastraWindowSetup setup;
    // Removed before Start, which must still succeed; the error is due only when the deck is asked
    // for.
    setup.Context->GetChildren().Remove(setup.Deck);
    setup.Start();
    try {
        setup.Window->GetControlDeck();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Component 'Window' requires dependency 'ControlDeck' to exist before use");
    }
}

TEST(RastraWindow, DrawsOnePicturePerCallOfTheFrameDriver) {
    RastraWindowSetup setup;
    setup.Start();
    // A single command that ends the list, so any picture drawn comes from the frame driver
    // itself.
    std::vector<Rastra::RastraGfx> list = {{{0xDF000000, 0}}};
    for (int i = 0; i < 3; ++i) {
        // Empties the log so that each round counts its own calls only.
        setup.Api->Clear();
        EXPECT_TRUE(setup.Window->DrawAndRunGraphicsCommands(list.data(), {}));
        const auto& log = setup.Api->mLog;
        EXPECT_EQ(std::count(log.begin(), log.end(), "StartFrame()"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "EndFrame()"), 1);
    }
}

TEST(RastraWindow, DebuggerRequestStartsAnInspectionOfTheNextFramesList) {
    RastraWindowSetup setup;
    setup.Start();
    auto debugger = setup.Window->GetGfxDebugger();
    // Only a request: the inspection starts with the next list drawn, which also clears the
    // request and puts the first breakpoint at the list's head.
    debugger->RequestDebugging();
    std::vector<Rastra::RastraGfx> frame1 = {{{0xE7000000, 0}}, {{0xE7000000, 1}}, {{0xDF000000, 0}}};
    setup.Window->DrawAndRunGraphicsCommands(frame1.data(), {});
    EXPECT_TRUE(debugger->IsDebugging());
    EXPECT_FALSE(debugger->IsDebuggingRequested());
    EXPECT_EQ(debugger->GetDisplayList(), frame1.data());
    EXPECT_THAT(debugger->GetBreakPoint(), ElementsAre(frame1.data()));

    // A breakpoint chosen in one frame is found again in the next frame's list, by position.
    debugger->SetBreakPoint({&frame1[1]});
    // Copied before the old list is released, so the commands are the same but lie at other
    // addresses. Element 1 of the first list must then be found as element 1 of the second, which
    // a stored pointer could not do.
    std::vector<Rastra::RastraGfx> frame2 = frame1;
    frame1.clear();
    frame1.shrink_to_fit();
    setup.Window->DrawAndRunGraphicsCommands(frame2.data(), {});
    EXPECT_EQ(debugger->GetDisplayList(), frame2.data());
    EXPECT_THAT(debugger->GetBreakPoint(), ElementsAre(&frame2[1]));
}

} // namespace
} // namespace RastraWindowTest
