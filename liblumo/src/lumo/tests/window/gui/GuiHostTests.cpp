/*
 * Tests the GUI host against a headless backend: start-up and what it depends on, the window
 * registry, frames, shortcut keys, input blocking and shutdown. The fixture's tests mostly call
 * Start() to initialise the host, drive it with Frame(), and then read the outcome back from
 * ImGui's own state, the fake window's fields or the console variables. Windows may be registered
 * before or after Start(), but a frame or a key press needs it first. Tests that need other
 * archives, an application window or a destructor to run in mid-test build their own setup instead
 * of using the fixture.
 */
#include "fakes/GuiHostSetup.h"
#include "fakes/HeadlessGui.h"
#include "fakes/LogCapture.h"
#include "fakes/NullControlDeck.h"
#include "lumo/config/CVarKeys.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/physicaldevice/SDLAddRemoveDeviceEventHandler.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/window/gui/ConsoleWindow.h"
#include "lumo/window/gui/GameOverlay.h"
#include "lumo/window/gui/StatsWindow.h"

#include <SDL_scancode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Fakes::TemporaryFolder;
using ::testing::HasSubstr;

namespace {

// Tells updating apart from drawing by counting the two calls separately. The inherited short
// constructors take the visibility variable first and the window's name last; without a flag in
// between, the window starts hidden.
class CountingWindow : public Lumo::GuiWindow {
public:
    using Lumo::GuiWindow::GuiWindow;
    int Updates = 0;
    int Draws = 0;
    void DrawElement() override { ++Draws; }
    void UpdateElement() override { ++Updates; }
};

// Draw() is emptied as well, so the bar makes no ImGui calls of its own and its updates and
// visibility are all a test can observe.
class CountingMenuBar : public Lumo::GuiMenuBar {
public:
    // Starts hidden, which the menu test relies on: its F1 press has to be what shows the bar.
    CountingMenuBar() : Lumo::GuiMenuBar("Menu Bar", false) {}
    int Updates = 0;
    void Draw() override {}
    void DrawElement() override {}
    void UpdateElement() override { ++Updates; }
};

using HostSetup = Fakes::GuiHostSetup<Fakes::HeadlessGui>;

// The setup is built afresh for each test but not started. Start() is left to the test body, so
// that a test can first change the context, the window size or the registry.
class GuiHostTest : public ::testing::Test {
protected:
    // Presses the key (an SDL scancode) for one frame and releases it in the next.
    void Press(std::initializer_list<int> scancodes) {
        // All keys go down before the one frame that sees them, so a combination such as Ctrl and
        // R arrives together.
        ImGuiIO& io = ImGui::GetIO();
        for (const int scancode : scancodes) {
            io.KeysDown[scancode] = true;
        }
        mSetup.Gui->Frame();
        for (const int scancode : scancodes) {
            io.KeysDown[scancode] = false;
        }
        // This frame sees the keys up again. Without it ImGui would go on counting them as held,
        // and a later press of the same key would not be a new one. One Press() therefore always
        // costs two frames.
        mSetup.Gui->Frame();
    }

    // The window is found by its registered name. The cast gives null when nothing has that name
    // or when the window under it is of another type.
    std::shared_ptr<Lumo::ConsoleWindow> ConsoleWindow() {
        return std::dynamic_pointer_cast<Lumo::ConsoleWindow>(mSetup.Gui->GetGuiWindow("Console"));
    }

    HostSetup mSetup;
};

} // namespace

TEST_F(GuiHostTest, InitialisationAddsTheStandardWindows) {
    auto deck = std::make_shared<Fakes::NullControlDeck>();
    // The deck has to be in the context before Start(), because the device handler made there is
    // expected to hold this very instance.
    mSetup.Context->GetChildren().Add(deck);
    mSetup.Start();

    const auto stats = std::dynamic_pointer_cast<Lumo::StatsWindow>(mSetup.Gui->GetGuiWindow("Stats"));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->GetVisibilityConsoleVariable(), Lumo::kCVarStatsEnabled.Name);
    EXPECT_FALSE(stats->IsVisible());
    // A side of -1 means that no size hint was given; the console window below is created with a
    // real one.
    EXPECT_EQ(stats->GetOriginalSize().x, -1.0f);
    EXPECT_EQ(stats->GetWindow(), mSetup.Window);

    const auto devices = std::dynamic_pointer_cast<Lumo::SDLAddRemoveDeviceEventHandler>(
        mSetup.Gui->GetGuiWindow("SDLAddRemoveDeviceEventHandler"));
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->GetVisibilityConsoleVariable(), Lumo::kCVarDeviceEventHandlerOpen.Name);
    EXPECT_EQ(devices->GetControlDeck(), deck);
    EXPECT_FALSE(devices->IsVisible());

    const auto console = ConsoleWindow();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetVisibilityConsoleVariable(), Lumo::kCVarConsoleEnabled.Name);
    EXPECT_EQ(console->GetOriginalSize().x, 520.0f);
    EXPECT_EQ(console->GetOriginalSize().y, 600.0f);
    EXPECT_EQ(console->GetWindowFlags(), 4096u);
    EXPECT_TRUE(console->IsInitialized());
    // The command shows that the console window's own initialisation ran, not just that a window
    // of that name was registered.
    EXPECT_TRUE(mSetup.Console->HasCommand("help"));
    EXPECT_EQ(mSetup.Gui->BackendInits, 1);
}

TEST_F(GuiHostTest, InitialisationSetsUpImGui) {
    mSetup.Start();
    const ImGuiIO& io = ImGui::GetIO();
    // With this flag set, ImGui's platform backend leaves the mouse cursor alone.
    EXPECT_NE(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange, 0);
    // Navigation by gamepad starts off; opening a menu while gControlNav is set turns it on later.
    EXPECT_EQ(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad, 0);
    // ImGui keeps only a pointer to the name, not a copy. The host has to keep the string alive,
    // and reading it here, after Start() has returned, depends on that.
    EXPECT_EQ(std::string(io.IniFilename), mSetup.Temp.File("imgui.ini"));
    EXPECT_EQ(std::string(io.LogFilename), mSetup.Temp.File("imgui_log.txt"));
    EXPECT_FALSE(mSetup.Gui->SupportsViewports());

    const auto loader = mSetup.Resources->GetResourceLoader();
    EXPECT_NE(loader->GetFactory(0, "GuiTexture", 0), nullptr);
    EXPECT_EQ(loader->GetResourceType("GuiTexture"), 0x47544558u);
}

TEST_F(GuiHostTest, TheIconFontIsMergedIntoTheDefaultFont) {
    mSetup.Start();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Two configurations but a single font: merge mode adds the icon glyphs to the font before it
    // instead of creating a second one.
    ASSERT_EQ(atlas->ConfigData.Size, 2);
    EXPECT_TRUE(atlas->ConfigData[1].MergeMode);
    // Two thirds of the default font's 13 pixels, about 8.67.
    EXPECT_FLOAT_EQ(atlas->ConfigData[1].SizePixels, 13.0f * 2.0f / 3.0f);
    ASSERT_EQ(atlas->Fonts.Size, 1);
    // The lookup without fallback returns null for a glyph that was not loaded. The plain
    // FindGlyph() would hand back the fallback glyph and hide a failed merge.
    EXPECT_NE(atlas->Fonts[0]->FindGlyphNoFallback(0xF000), nullptr);
}

TEST(GuiHostIconFont, AMissingOrBrokenIconFontLeavesTheDefaultFont) {
    TemporaryFolder archives;
    // The bad file lies at the path the host looks up, so it is found and then fails to parse. The
    // other archive has nothing at that path, which is the separate case of a warning.
    TemporaryFolder::Write(archives.File("broken/fonts/fontawesome-webfont.ttf"), "not a font at all");
    TemporaryFolder::Write(archives.File("plain/readme.txt"), "nothing");
    const std::pair<std::string, std::string> cases[] = {
        {archives.File("plain"), "[warning] Icon font fonts/fontawesome-webfont.ttf not found"},
        {archives.File("broken"), "[error] Icon font fonts/fontawesome-webfont.ttf is not a readable font"},
    };
    for (const auto& [archive, message] : cases) {
        // The capture comes before the setup, since the message is logged while the host starts.
        Fakes::LogCapture log;
        HostSetup setup({archive}, false);
        setup.Start();
        EXPECT_TRUE(log.Contains(message)) << archive;
        // One configuration means the default font alone: a failed icon font must not leave a
        // half-added entry behind.
        EXPECT_EQ(ImGui::GetIO().Fonts->ConfigData.Size, 1) << archive;
        // A frame has to run with the default font only, so the failure stays a cosmetic one.
        setup.Gui->Frame();
    }
}

TEST_F(GuiHostTest, MissingDependenciesStopInitialisation) {
    // Each case takes one component away from an otherwise complete setup and returns the host to
    // initialise, so the message can only be about that component.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Fakes::HeadlessGui>(HostSetup&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"console variables",
         [](HostSetup& s) {
             s.Context->GetChildren().Remove(s.Cvars);
             return s.Gui;
         },
         "Component 'Gui' requires dependency 'ConsoleVariable' to exist before use"},
        {"window",
         [](HostSetup& s) {
             // This host is given nothing but an empty window list, so it has to look for the
             // program window in the context, from which it has just been removed.
             auto gui = std::make_shared<Fakes::HeadlessGui>(std::vector<std::shared_ptr<Lumo::GuiWindow>>{});
             s.Context->GetChildren().Remove(s.Window);
             s.Context->GetChildren().Add(gui);
             return gui;
         },
         "Component 'Gui' requires dependency 'Window' to exist before use"},
        {"configuration",
         [](HostSetup& s) {
             s.Context->GetChildren().Remove(s.Config);
             return s.Gui;
         },
         "Component 'Gui' requires dependency 'Config' to exist before use"},
        {"resource manager",
         [](HostSetup& s) {
             s.Context->GetChildren().Remove(s.Resources);
             return s.Gui;
         },
         "Component 'Gui' requires dependency 'ResourceManager' to exist before use"},
        {"console",
         [](HostSetup& s) {
             s.Context->GetChildren().Remove(s.Console);
             return s.Gui;
         },
         "Component 'Gui' requires dependency 'Console' to exist before use"},
    };
    for (const auto& c : cases) {
        // A new setup for each case, because make() alters the context it is given.
        HostSetup setup;
        const auto gui = c.make(setup);
        try {
            gui->Init(nlohmann::json());
            // Reached only when Init() returns normally. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        // A failed Init() must not leave the host marked as ready.
        EXPECT_FALSE(gui->IsInitialized()) << c.name;
    }
}

TEST(GuiHostRegistry, ADuplicateNameIsRefused) {
    auto first = std::make_shared<CountingWindow>("gFirst", "Twin");
    auto second = std::make_shared<CountingWindow>("gSecond", "Twin");
    Fakes::LogCapture log;
    // The registry works without a context or Start(). Adding a window also initialises it, so the
    // refused twin stays uninitialised.
    Lumo::Gui gui({first, second});
    EXPECT_EQ(gui.GetGuiWindow("Twin"), first);
    EXPECT_TRUE(first->IsInitialized());
    EXPECT_FALSE(second->IsInitialized());
    EXPECT_EQ(log.Count("[error] ImGui::AddGuiWindow: Attempting to add duplicate window name Twin"), 1u);

    // Removal goes by name and not by identity: the second window was never registered, yet
    // passing it takes the first one out.
    gui.RemoveGuiWindow(second);
    EXPECT_EQ(gui.GetGuiWindow("Twin"), nullptr);
    // An unknown name is ignored, and the registry still accepts windows afterwards.
    gui.RemoveGuiWindow("absent");
    // With the name free again, the window refused above is accepted.
    gui.AddGuiWindow(second);
    EXPECT_EQ(gui.GetGuiWindow("Twin"), second);
    gui.RemoveAllGuiWindows();
    EXPECT_EQ(gui.GetGuiWindow("Twin"), nullptr);
}

TEST(GuiHostRegistry, AnApplicationsOwnConsoleWindowIsKept) {
    auto own = std::make_shared<CountingWindow>("gMine", "Console");
    // The application's window holds the name before start-up comes to add the standard ones, so
    // the built-in console window has to give way.
    HostSetup setup({}, true, {own});
    setup.Start();
    EXPECT_EQ(setup.Gui->GetGuiWindow("Console"), own);
    // The built-in window would have registered this command during its initialisation, so its
    // absence shows that it was not set up behind the application's back.
    EXPECT_FALSE(setup.Console->HasCommand("help"));
    EXPECT_TRUE(own->IsInitialized());
}

TEST_F(GuiHostTest, AnInitialisedOverlayIsKeptAndAFreshOneReplaced) {
    auto kept = std::make_shared<Lumo::GameOverlay>(mSetup.Context, mSetup.Resources, mSetup.Cvars, mSetup.Window);
    // This call makes the difference between the two halves of the test: an overlay already
    // initialised is kept, while one that is not gets replaced by an overlay of the host's own.
    kept->Init(nlohmann::json());
    auto keptGui =
        std::make_shared<Fakes::HeadlessGui>(std::vector<std::shared_ptr<Lumo::GuiWindow>>{}, mSetup.Context,
                                             mSetup.Cvars, mSetup.Window, mSetup.Config, mSetup.Resources, kept);
    keptGui->Init(nlohmann::json());
    EXPECT_EQ(keptGui->GetGameOverlay(), kept);
    EXPECT_TRUE(keptGui->GetChildren().Has(kept));

    auto fresh = std::make_shared<Lumo::GameOverlay>(mSetup.Context, mSetup.Resources, mSetup.Cvars, mSetup.Window);
    auto freshGui =
        std::make_shared<Fakes::HeadlessGui>(std::vector<std::shared_ptr<Lumo::GuiWindow>>{}, mSetup.Context,
                                             mSetup.Cvars, mSetup.Window, mSetup.Config, mSetup.Resources, fresh);
    freshGui->Init(nlohmann::json());
    EXPECT_NE(freshGui->GetGameOverlay(), fresh);
    EXPECT_TRUE(freshGui->GetGameOverlay()->IsInitialized());
    EXPECT_TRUE(freshGui->GetChildren().Has(freshGui->GetGameOverlay()));
    // Both hosts were initialised by hand and not through Start(), so the test shuts them down
    // itself, the later one first.
    freshGui->ShutDownImGui(nullptr);
    keptGui->ShutDownImGui(nullptr);
}

// Frames

TEST_F(GuiHostTest, TheHostWindowCoversTheWindowAndTheGamePictureItsContent) {
    mSetup.Window->Width = 800;
    mSetup.Window->Height = 500;
    mSetup.Start();
    mSetup.Gui->Frame();
    // The first frame creates the ImGui windows and the second lets their layout settle before it
    // is measured.
    mSetup.Gui->Frame();
    const ImGuiWindow* host = ImGui::FindWindowByName("Main - Deck");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Pos.x, 0.0f);
    EXPECT_EQ(host->Pos.y, 0.0f);
    EXPECT_EQ(host->Size.x, 800.0f);
    EXPECT_EQ(host->Size.y, 500.0f);
    EXPECT_EQ(mSetup.Gui->GetTemporaryWindowPos().x, 0.0f);

    const ImGuiWindow* game = ImGui::FindWindowByName("Main Game");
    ASSERT_NE(game, nullptr);
    // The picture is compared with the region the host reports, not with a fixed position. No menu
    // bar is set, and its size is the full 800 by 500.
    EXPECT_EQ(game->Pos.x, mSetup.Gui->GetGameRegionPos().x);
    EXPECT_EQ(game->Size.x, 800.0f);
    EXPECT_EQ(game->Size.y, 500.0f);
    EXPECT_NE(ImGui::FindWindowByName("GameOverlay"), nullptr);

    mSetup.Window->Width = 1000;
    // One frame is enough this time, as the windows exist already. The host has to ask for the
    // size in every frame and not keep the one from start-up.
    mSetup.Gui->Frame();
    EXPECT_EQ(ImGui::FindWindowByName("Main Game")->Size.x, 1000.0f);
}

TEST_F(GuiHostTest, EveryRegisteredWindowIsUpdatedAndOnlyVisibleOnesDrawn) {
    auto hidden = std::make_shared<CountingWindow>("gHidden", "Hidden");
    auto shown = std::make_shared<CountingWindow>("gShown", true, "Shown");
    mSetup.Gui->AddGuiWindow(hidden);
    mSetup.Gui->AddGuiWindow(shown);
    mSetup.Start();
    mSetup.Gui->Frame();
    mSetup.Gui->Frame();
    // Exactly two updates for two frames: Start() adds none of its own, and being hidden does not
    // matter.
    EXPECT_EQ(hidden->Updates, 2);
    EXPECT_EQ(hidden->Draws, 0);
    EXPECT_EQ(shown->Updates, 2);
    EXPECT_EQ(shown->Draws, 2);
}

TEST_F(GuiHostTest, AVisibilityChangeIsSavedAtTheEndOfTheFrame) {
    mSetup.Start();
    // Works off any save that start-up itself may have asked for, so the request seen below comes
    // from Show().
    mSetup.Gui->Frame();
    mSetup.Gui->GetGuiWindow("Stats")->Show();
    EXPECT_TRUE(mSetup.Gui->NeedsConsoleVariableSave());
    // The drawing half of a frame is split by hand here: after StartDraw() the file must still be
    // without the variable, and EndDraw() has to write it.
    mSetup.Gui->StartDraw();
    EXPECT_THAT(TemporaryFolder::Read(mSetup.Config->GetPath()), testing::Not(HasSubstr(Lumo::kCVarStatsEnabled.Name)));
    mSetup.Gui->EndDraw();
    EXPECT_FALSE(mSetup.Gui->NeedsConsoleVariableSave());
    EXPECT_THAT(TemporaryFolder::Read(mSetup.Config->GetPath()), HasSubstr("\"gStatsEnabled\": 1"));
}

TEST_F(GuiHostTest, AFrameWithoutTheHostWindowDrawsNoHost) {
    mSetup.Start();
    // No full Frame() may come before this, because ImGui keeps a window's record once it has been
    // created and the lookup below would then find it.
    mSetup.Gui->StartFrame();
    mSetup.Gui->EndFrame();
    EXPECT_EQ(ImGui::FindWindowByName("Main - Deck"), nullptr);
}

// Keys

TEST_F(GuiHostTest, EscapeWithoutAMenuReleasesTheMouse) {
    mSetup.Start();
    mSetup.Window->MouseCaptured = true;
    Press({SDL_SCANCODE_ESCAPE});
    EXPECT_FALSE(mSetup.Window->MouseCaptured);
    // Exactly one call: the second frame of Press(), with the key up, must not set the capture
    // again.
    EXPECT_EQ(mSetup.Window->MouseCaptureCalls, 1);
}

TEST_F(GuiHostTest, EscapeAndF1TogetherToggleOnlyTheMenu) {
    mSetup.Start();
    auto menu = std::make_shared<CountingWindow>("gMenu", "Menu");
    auto menuBar = std::make_shared<CountingMenuBar>();
    mSetup.Gui->SetMenu(menu);
    mSetup.Gui->SetMenuBar(menuBar);
    // SetMenu() and SetMenuBar() initialise what they are given, so the test needs no Init() of
    // its own.
    EXPECT_TRUE(menu->IsInitialized());
    EXPECT_TRUE(menuBar->IsInitialized());
    EXPECT_FALSE(mSetup.Gui->GetMenuOrMenubarVisible());

    // With both keys down in the same frame Escape wins: the menu opens and F1 is not acted on.
    Press({SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F1});
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_FALSE(menuBar->IsVisible());
    EXPECT_TRUE(mSetup.Gui->GetMenuOrMenubarVisible());
    EXPECT_FALSE(mSetup.Window->MouseCaptured);
    EXPECT_FALSE(mSetup.Gui->GamepadNavigationEnabled()) << "gControlNav is 0";

    Press({SDL_SCANCODE_F1});
    EXPECT_TRUE(menuBar->IsVisible());
    // Two presses of two frames each make four updates, and the bar was hidden during the first
    // two.
    EXPECT_GE(menuBar->Updates, 4);
    EXPECT_GE(menu->Updates, 4);

    // The menu bar alone is an open menu too: the capture stays released even with auto-capture on.
    mSetup.Window->SetAutoCaptureMouse(true);
    // Escape now hides the menu it opened above, which leaves the bar from the F1 press as the
    // only thing open.
    Press({SDL_SCANCODE_ESCAPE});
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_TRUE(mSetup.Gui->GetMenuOrMenubarVisible());
    EXPECT_FALSE(mSetup.Window->MouseCaptured);
}

TEST_F(GuiHostTest, TheGamepadBackButtonNeedsControlNavigation) {
    mSetup.Start();
    auto menu = std::make_shared<CountingWindow>("gMenu", "Menu");
    mSetup.Gui->SetMenu(menu);

    mSetup.Gui->GamepadBackDown = true;
    mSetup.Gui->Frame();
    mSetup.Gui->GamepadBackDown = false;
    mSetup.Gui->Frame();
    EXPECT_FALSE(menu->IsVisible());
    // No capture call at all shows that the press was ignored entirely, rather than handled with
    // no menu to show for it.
    EXPECT_EQ(mSetup.Window->MouseCaptureCalls, 0);

    mSetup.Cvars->Set(Lumo::kCVarControlNav, 1);
    mSetup.Gui->GamepadBackDown = true;
    mSetup.Gui->Frame();
    mSetup.Gui->Frame(); // held: no second press
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_TRUE(mSetup.Gui->GamepadNavigationEnabled());
    // A frame with the button up has to pass before the next press counts as a new one.
    mSetup.Gui->GamepadBackDown = false;
    mSetup.Gui->Frame();
    mSetup.Gui->GamepadBackDown = true;
    mSetup.Gui->Frame();
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_FALSE(mSetup.Gui->GamepadNavigationEnabled());
}

TEST_F(GuiHostTest, CtrlRSendsResetToTheConsoleWindow) {
    mSetup.Start();
    const auto console = ConsoleWindow();
    Press({SDL_SCANCODE_R});
    EXPECT_TRUE(console->GetLines("Console").empty());
    Press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_R});
    // The console echoes the command and then answers it. No reset command is registered in this
    // setup, so the answer is that it was not found.
    ASSERT_EQ(console->GetLines("Console").size(), 2u);
    EXPECT_EQ(console->GetLines("Console")[0].Text, "> reset");
    EXPECT_EQ(console->GetLines("Console")[1].Text, "[Vessa] Command not found");

    // The local pointer keeps the window alive after its removal, so its lines can still be
    // counted. The shortcut must cope with the missing window and add nothing to this one.
    mSetup.Gui->RemoveGuiWindow("Console");
    Press({SDL_SCANCODE_RCTRL, SDL_SCANCODE_R});
    EXPECT_EQ(console->GetLines("Console").size(), 2u);
}

// Input blocking

TEST_F(GuiHostTest, WhileTheMouseIsCapturedOnlyTheGameAndOverlayTakeIt) {
    mSetup.Start();
    mSetup.Gui->GetGuiWindow("Stats")->Show();
    mSetup.Gui->Frame();
    // The windows have to exist before their flags are read, since the helper below uses the
    // lookup's result without a null check.
    mSetup.Gui->Frame();
    mSetup.Window->MouseCaptured = true;
    // Called directly and checked at once, because ImGui sets a window's flags anew when it is
    // next begun.
    mSetup.Gui->HandleMouseCapture();
    const auto noMouse = [](const char* name) {
        return (ImGui::FindWindowByName(name)->Flags & ImGuiWindowFlags_NoMouseInputs) != 0;
    };
    EXPECT_TRUE(noMouse("Stats"));
    EXPECT_TRUE(noMouse("Main - Deck"));
    EXPECT_FALSE(noMouse("Main Game"));

    // The overlay takes no input of its own accord; the release leaves it so.
    mSetup.Window->MouseCaptured = false;
    mSetup.Gui->HandleMouseCapture();
    EXPECT_FALSE(noMouse("Stats"));
    EXPECT_FALSE(noMouse("Main - Deck"));
    EXPECT_TRUE(noMouse("GameOverlay"));
}

TEST_F(GuiHostTest, TheGameWindowIdIsFoundOnceItExists) {
    // The id is held in static state that outlives a host, so one found by an earlier test has to
    // be cleared first.
    Lumo::MainGameWindow::Reset();
    mSetup.Start();
    EXPECT_EQ(mSetup.Gui->GetMainGameWindowID(), 0u);
    mSetup.Gui->Frame();
    const ImGuiID id = mSetup.Gui->GetMainGameWindowID();
    EXPECT_EQ(id, ImGui::FindWindowByName("Main Game")->ID);
}

TEST_F(GuiHostTest, GamepadNavigationFollowsTheMenuAndTheSetting) {
    mSetup.Start();
    auto menu = std::make_shared<CountingWindow>("gMenu", true, "Menu");
    mSetup.Gui->SetMenu(menu);
    // A visible menu is not enough by itself: gControlNav is not set yet, so this has no effect.
    mSetup.Gui->UnblockGamepadNavigation();
    EXPECT_FALSE(mSetup.Gui->GamepadNavigationEnabled());
    mSetup.Cvars->Set(Lumo::kCVarControlNav, 1);
    mSetup.Gui->UnblockGamepadNavigation();
    EXPECT_TRUE(mSetup.Gui->GamepadNavigationEnabled());
    menu->Hide();
    // Unblocking does not switch navigation off. With the menu hidden it leaves the earlier state
    // as it was, and it takes BlockGamepadNavigation() to clear it.
    mSetup.Gui->UnblockGamepadNavigation();
    EXPECT_TRUE(mSetup.Gui->GamepadNavigationEnabled());
    mSetup.Gui->BlockGamepadNavigation();
    EXPECT_FALSE(mSetup.Gui->GamepadNavigationEnabled());
}

TEST_F(GuiHostTest, NothingIsHoveredInAnEmptyFrame) {
    mSetup.Start();
    mSetup.Gui->Frame();
    EXPECT_FALSE(mSetup.Gui->IsMouseOverAnyGuiItem());
    EXPECT_FALSE(mSetup.Gui->IsMouseOverActivePopup());
}

// Shutdown

TEST(GuiHostShutdown, ShutdownStopsTheBackendsAndSavesTheLayout) {
    // Declared outside the inner scope so that it outlives the setup and still receives the line
    // logged by the host's destructor.
    Fakes::LogCapture log;
    std::string iniPath;
    {
        HostSetup setup;
        setup.Start();
        // The window has to be shown and drawn for ImGui to have an entry for it to save, which is
        // looked for in the file below.
        setup.Gui->GetGuiWindow("Stats")->Show();
        setup.Gui->Frame();
        setup.Gui->Frame();
        iniPath = setup.Gui->GetImGuiIniPath();
        setup.Gui->ShutDownImGui(setup.Window.get());
        EXPECT_EQ(setup.Gui->BackendShutdowns, 1);
        EXPECT_THAT(TemporaryFolder::Read(iniPath), HasSubstr("[Window][Stats]"));
    }
    EXPECT_TRUE(log.Contains("[trace] destruct gui"));
}

TEST(GuiHostShutdown, TheWindowAndItsHostAreReleasedWithTheContext) {
    // Weak pointers do not keep their objects alive. If the window and its host owned each other,
    // neither count would reach zero and both checks after the scope would fail.
    std::weak_ptr<Lumo::Gui> gui;
    std::weak_ptr<Lumo::Window> window;
    {
        HostSetup setup;
        setup.Start();
        setup.Gui->Frame();
        gui = setup.Gui;
        window = setup.Window;
    }
    EXPECT_TRUE(gui.expired());
    EXPECT_TRUE(window.expired());
}

namespace {
// Removes every registered window, itself included, when it is updated.
class ClosingWindow : public Lumo::GuiWindow {
public:
    ClosingWindow(Lumo::Gui* host) : Lumo::GuiWindow("gClosing", true, "A Closing"), mHost(host) {}
    void DrawElement() override {}
    void UpdateElement() override { mHost->RemoveAllGuiWindows(); }

private:
    // A plain pointer, as the host owns its windows: a shared one back to it would form a cycle.
    Lumo::Gui* mHost;
};
} // namespace

TEST_F(GuiHostTest, AWindowMayChangeTheRegistryWhileItIsUpdated) {
    mSetup.Start();
    auto later = std::make_shared<CountingWindow>("gLater", "Z Later");
    // The test keeps no pointer to this window, so it does not keep it alive when the window
    // removes itself in the middle of its own update.
    mSetup.Gui->AddGuiWindow(std::make_shared<ClosingWindow>(mSetup.Gui.get()));
    mSetup.Gui->AddGuiWindow(later);
    mSetup.Gui->Frame();
    // A window registered when the frame began still gets its update although the registry is
    // emptied during it. The next frame finds nothing, and the count stays at 1.
    EXPECT_EQ(later->Updates, 1);
    EXPECT_EQ(mSetup.Gui->GetGuiWindow("Z Later"), nullptr);
    mSetup.Gui->Frame();
    EXPECT_EQ(later->Updates, 1);
}
