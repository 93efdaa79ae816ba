#include "program/launcher/launcher_window.h"

#include "fakes/FakeClock.h"
#include "fakes/ImGuiHeadless.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/VirtualGamepad.h"
#include "program/launcher/editor_actions.h"
#include "program/launcher/file_browser.h"
#include "program/launcher/file_pick.h"
#include "program/launcher/player_card.h"
#include "save_model/tarvel_save.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Port::Launcher::LauncherWindow;
using Port::Launcher::NavRect;

constexpr int64_t kMs = 1'000'000;

NavRect At(float x, float y) {
    return {ImVec2(x - 5, y - 5), ImVec2(x + 5, y + 5)};
}

TEST(LauncherNavNeighbour, NearestInTheDirectionWithAcrossWeighedTwice) {
    const std::vector<NavRect> items{At(100, 100), At(200, 100), At(150, 60), At(300, 100), At(100, 300)};
    struct Case {
        int focus, dx, dy, want;
    };
    const Case cases[] = {
        {0, 1, 0, 1},  // straight right beats the nearer item up and to the right (50 + 80 > 100)
        {1, 1, 0, 3},  //
        {3, 1, 0, 3},  // nothing further right: the focus stays
        {0, -1, 0, 0}, //
        {0, 0, 1, 4},  //
        {4, 0, -1, 0}, // straight up wins over the items up and across
        {1, 0, -1, 2}, //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Port::Launcher::NavNeighbour(items, c.focus, c.dx, c.dy), c.want)
            << c.focus << " by " << c.dx << "," << c.dy;
    }
    // Equal scores: the first drawn wins; an item one unit away or less is no candidate.
    const std::vector<NavRect> tie{At(0, 0), At(50, 20), At(50, -20), At(1, 0)};
    EXPECT_EQ(Port::Launcher::NavNeighbour(tie, 0, 1, 0), 1);
    EXPECT_EQ(Port::Launcher::NavNeighbour({At(0, 0), At(1, 0)}, 0, 1, 0), 0);
}

// A window that draws a row of eight buttons and navigates them with the keys and the injected clock.
class NavRow final : public LauncherWindow {
public:
    NavRow() : LauncherWindow("gLauncherNavTest", "Launcher nav test") {}
    void DrawElement() override {
        NavBeginFrame(Port::Launcher::ReadNavInput(), Lumo::TheClock().NowNs());
        for (int i = 0; i < 8; ++i) {
            ImGui::SetCursorScreenPos(ImVec2(10.0f + 100.0f * static_cast<float>(i), 10.0f));
            ImGui::PushID(i);
            ImGui::Button("item", ImVec2(80, 30));
            ImGui::PopID();
            if (NavItem()) {
                accepted.push_back(i);
            }
        }
        NavEndFrame();
    }
    void UpdateElement() override {}
    std::vector<int> accepted;
    using LauncherWindow::mCapture;
};

class LauncherNav : public ::testing::Test {
protected:
    void Frame(std::initializer_list<int> keys = {}) {
        ImGuiIO& io = ImGui::GetIO();
        for (int key : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE}) {
            io.KeysDown[key] = false;
        }
        for (int key : keys) {
            io.KeysDown[key] = true;
        }
        mGui.Frame([&] {
            ImGui::Begin("##nav", nullptr, ImGuiWindowFlags_NoDecoration);
            mRow.DrawElement();
            ImGui::End();
        });
        mClock.Advance(16 * kMs);
    }

    Fakes::ScopedEnv mHandheld{"PORT_LAUNCHER_HANDHELD", "1"};
    Fakes::FakeClock mClock;
    Fakes::ImGuiHeadless mGui{960.0f, 540.0f};
    NavRow mRow;
};

TEST_F(LauncherNav, HeldDirectionRepeatsAfter400ThenEvery130Ms) {
    Frame();
    ASSERT_EQ(mRow.Focus(), 0);
    std::vector<int64_t> movedAt;
    const int64_t start = mClock.NowNs();
    int focus = 0;
    for (int frame = 0; frame < 80 && mRow.Focus() < 7; ++frame) {
        const int64_t now = mClock.NowNs();
        Frame({SDL_SCANCODE_RIGHT});
        if (mRow.Focus() != focus) {
            focus = mRow.Focus();
            movedAt.push_back((now - start) / kMs);
        }
    }
    // Frames are 16 ms apart: the first move at once, the next on the first frame 400 ms later, then on the first
    // frame 130 ms after the last move (530 -> 544, 674 -> 688, ...).
    const std::vector<int64_t> want{0, 400, 544, 688, 832, 976, 1120};
    EXPECT_EQ(movedAt, want);
}

TEST_F(LauncherNav, PressesAreEdgesAndABackHeldAtOpenDoesNotCount) {
    Frame({SDL_SCANCODE_RETURN});
    Frame({SDL_SCANCODE_RETURN});
    EXPECT_TRUE(mRow.accepted.empty()) << "held since the window opened";
    Frame();
    Frame({SDL_SCANCODE_RETURN});
    Frame({SDL_SCANCODE_RETURN});
    EXPECT_EQ(mRow.accepted, std::vector<int>{0});

    // While a binding capture runs neither accept nor a move counts.
    mRow.mCapture = 3;
    Frame();
    Frame({SDL_SCANCODE_RETURN, SDL_SCANCODE_RIGHT});
    EXPECT_EQ(mRow.accepted, std::vector<int>{0});
    EXPECT_EQ(mRow.Focus(), 0);
}

TEST(LauncherNavPads, SouthAcceptsEastBacksAndDetachedPadsAreClosed) {
    Fakes::SdlGamepadSubsystem sdl;
    Fakes::ImGuiHeadless gui;
    const size_t before = Port::Launcher::NavPadsOpen();
    {
        Fakes::VirtualGamepad pad;
        EXPECT_FALSE(Port::Launcher::ReadNavInput().accept);
        EXPECT_EQ(Port::Launcher::NavPadsOpen(), before + 1);
        pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
        EXPECT_TRUE(Port::Launcher::ReadNavInput().accept);
        pad.SetButton(SDL_CONTROLLER_BUTTON_A, false);
        pad.SetButton(SDL_CONTROLLER_BUTTON_B, true);
        const Port::Launcher::NavInput back = Port::Launcher::ReadNavInput();
        EXPECT_TRUE(back.back);
        EXPECT_FALSE(back.accept);
        pad.SetButton(SDL_CONTROLLER_BUTTON_B, false);
        pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
        EXPECT_TRUE(Port::Launcher::ReadNavInput().left);
        pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -10000);
        EXPECT_FALSE(Port::Launcher::ReadNavInput().left) << "inside the dead zone";
        EXPECT_EQ(Port::Launcher::NavPadsOpen(), before + 1) << "opened once";
    }
    Fakes::VirtualGamepad::Update();
    Port::Launcher::ReadNavInput();
    EXPECT_EQ(Port::Launcher::NavPadsOpen(), before) << "the detached pad is closed";
}

// The handheld screen, driven by keys alone like a player with a keyboard.
class HandheldScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Port::Launcher::ResetCartCachesForTesting();
        LauncherWindow::RunLinks links;
        links.state = &mState;
        links.play = &mPlay;
        links.directory = mFolder.Path();
        links.renderers = {2, {2, 4}};
        mWindow.Attach(links);
    }
    void TearDown() override { Port::Launcher::Picks().Cancel(); }

    // Draws a frame with `key` held, then one with nothing held; the launcher acts on the press.
    void Press(int key) {
        Hold(key);
        Hold(-1);
    }
    void Hold(int key) {
        ImGuiIO& io = ImGui::GetIO();
        for (int k : {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN,
                      SDL_SCANCODE_ESCAPE}) {
            io.KeysDown[k] = k == key;
        }
        mGui.Frame([&] { mWindow.Draw(); });
        mClock.Advance(16 * kMs);
    }
    std::string Labels() {
        std::string text;
        mGui.Frame([&] {
            ImGui::Begin("##capture");
            text = Fakes::CaptureText([&] { mWindow.DrawElement(); });
            ImGui::End();
        });
        return text;
    }

    Fakes::ScopedEnv mHandheld{"PORT_LAUNCHER_HANDHELD", "1"};
    Fakes::ScopedEnv mNoBoxes{"PORT_NO_MESSAGEBOX", "1"};
    Fakes::TemporaryFolder mFolder;
    Fakes::FakeClock mClock;
    Fakes::ImGuiHeadless mGui{960.0f, 540.0f};
    Port::Launcher::State mState;
    bool mPlay = false;
    LauncherWindow mWindow{"gHandheldTest", "Handheld test"};
};

TEST_F(HandheldScreen, KeysReachTheDovelPageAndBackGoesHome) {
    Hold(-1);
    Hold(-1);
    // Without a ROM the first item, "Files & help", has the focus: down to Controls, left to Dovel, Enter.
    Press(SDL_SCANCODE_DOWN);
    Press(SDL_SCANCODE_LEFT);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(mWindow.Page(), 1);
    Hold(-1);
    // The page's own first item at once, not the header's "Files & help" (item 0) drawn before every page.
    EXPECT_EQ(mWindow.Focus(), 1) << "the page's first item";
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(mWindow.Page(), 0);
}

TEST_F(HandheldScreen, ControlsAndFilesPagesAndTheirWayHome) {
    Hold(-1);
    Hold(-1);
    Press(SDL_SCANCODE_DOWN);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(mWindow.Page(), 2);
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(mWindow.Page(), 0);
    // "Files & help" has the focus again: it toggles page 3.
    Hold(-1);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(mWindow.Page(), 3);
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(mWindow.Page(), 0);
    // Back closed Files & help with its page: its button opens it again rather than closing it.
    Hold(-1);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(mWindow.Page(), 3);
}

TEST_F(HandheldScreen, DovelButtonCountsEnabledSlotsWithARom) {
    mState.tobik[0] = {true, "/carts/a.tobik", ""};
    mState.tobik[1] = {true, "/carts/b.tobik", ""};
    mState.tobik[2] = {true, "", ""};
    mState.tobik[3] = {false, "/carts/d.tobik", ""};
    Hold(-1);
    EXPECT_NE(Labels().find("Dovel \xC2\xB7 2 on"), std::string::npos);
    mState.tobik = {};
    EXPECT_NE(Labels().find("Dovel \xC2\xB7 off"), std::string::npos);
}

// Files & help, reached and worked with the keys: each action reports in the status line.
TEST_F(HandheldScreen, FilesAndHelpActionsReportInTheStatusLine) {
    std::vector<uint8_t> swapped(64, 0);
    swapped[0] = 0x37;
    swapped[1] = 0x80;
    mState.rom = (mFolder.Path() / "tarvel.qzw").string();
    Fakes::TemporaryFolder::Write(mState.rom, std::string(swapped.begin(), swapped.end()));
    mState.save = (mFolder.Path() / "saves" / "tarvel.sra").string();
    mState.autoPlay = true;
    mState.tobik[1] = {true, "", ""}; // a file error for the ROM's to come before
    Hold(-1);
    Hold(-1);
    Press(SDL_SCANCODE_RETURN);
    ASSERT_EQ(mWindow.Page(), 3);
    Hold(-1);
    // The page's first item, "Check setup", has the focus.
    Press(SDL_SCANCODE_RETURN);
    const std::string checked = Labels();
    EXPECT_EQ(checked.find("Error: "), checked.find("Error: Tarvel ROM: Byte-swapped (.qzw): use .qzb"))
        << "the ROM's problem is the first error:\n"
        << checked;
    EXPECT_NE(checked.find("Error: Tarvel ROM"), std::string::npos);
    EXPECT_NE(checked.find("Error: Player 2: Choose a readable Tobik ROM."), std::string::npos) << checked;
    EXPECT_EQ(checked.find("Debug: COM Vorplin"), std::string::npos) << "no debug switch without Debug";

    // Down past Save editor, the two folders and the save export to the diagnostics report.
    for (int i = 0; i < 5; ++i) {
        Press(SDL_SCANCODE_DOWN);
    }
    Press(SDL_SCANCODE_RETURN);
    const std::string exported = Labels();
    EXPECT_NE(exported.find("Exported: " + (mFolder.Path() / "diagnostics").string()), std::string::npos) << exported;
    EXPECT_NE(exported.find("Review the report before sharing it."), std::string::npos);

    Press(SDL_SCANCODE_DOWN);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(mState.autoPlay);
    EXPECT_NE(Labels().find("Auto-play disabled."), std::string::npos);
    Press(SDL_SCANCODE_DOWN);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(mState.renderer, 2);
    const std::string safe = Labels();
    EXPECT_NE(safe.find("Auto-play disabled and safe renderer selected. Restart to apply."), std::string::npos);
    EXPECT_EQ(safe.find("Auto-play disabled.\n"), std::string::npos) << "the last report only";

    Press(SDL_SCANCODE_DOWN);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(mWindow.Page(), 0) << "Back to players";
}

// The save editor opened from Files & help takes page 4; Back is the editor's, and closing it goes home with
// Files & help closed.
TEST_F(HandheldScreen, SaveEditorPageHandsBackToTheEditor) {
    const std::vector<uint8_t> save = tarvel_save::NewSaveBytes();
    mState.save = (mFolder.Path() / "tarvel.sra").string();
    Fakes::TemporaryFolder::Write(mState.save, std::string(save.begin(), save.end()));
    Hold(-1);
    Hold(-1);
    Press(SDL_SCANCODE_RETURN);
    ASSERT_EQ(mWindow.Page(), 3);
    Hold(-1);
    // From the page's first item, "Check setup", down to "Save editor".
    Press(SDL_SCANCODE_DOWN);
    Press(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(Port::Launcher::gSaveEditor.IsOpen()) << Port::Launcher::gLauncherRun.editorStatus;
    EXPECT_EQ(mWindow.Page(), 4);
    Hold(-1);
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(Port::Launcher::gSaveEditor.IsOpen()) << "no edits: Back closes the editor";
    EXPECT_EQ(mWindow.Page(), 0);
    // Files & help closed with it: its button opens it again rather than closing it.
    Hold(-1);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(mWindow.Page(), 3);
    Port::Launcher::gSaveEditor.Close();
}

// The handheld screen with nothing but a gamepad: each press is a frame with the button held and one without.
class PadOnlyLauncher : public HandheldScreen {
protected:
    void SetUp() override {
        HandheldScreen::SetUp();
        Port::Launcher::CancelPick();
        // A ROM that is gone: the browser opens in its folder, and the ROM check fails, so the first item has the
        // focus.
        Fakes::TemporaryFolder::Write(mFolder.File("lib/carts/tarvel.qzb"), "made-up image");
        Fakes::TemporaryFolder::Write(mFolder.File("lib/notes.txt"), "not a ROM");
        Fakes::TemporaryFolder::Write(mFolder.File("lib/empty/.keep"), "");
        mState.rom = mFolder.File("lib/gone.qzb");
        mState.save = mFolder.File("saves/tarvel.sra");
        Hold(-1);
        Hold(-1);
    }
    void TearDown() override {
        HandheldScreen::TearDown();
        // The navigation lets go of the pad once SDL has seen it leave, before SDL's pads shut down.
        mPad.reset();
        Fakes::VirtualGamepad::Update();
        Port::Launcher::ReadNavInput();
    }

    void PadPress(SDL_GameControllerButton button) {
        mPad->SetButton(button, true);
        Hold(-1);
        mPad->SetButton(button, false);
        Hold(-1);
    }
    void PadPresses(std::initializer_list<SDL_GameControllerButton> buttons) {
        for (SDL_GameControllerButton button : buttons) {
            PadPress(button);
        }
    }
    // From "Files & help", the first item: down to Controls, left to the Dovel button, to "Import save" and to
    // "Change ROM".
    void FocusChangeRom() {
        ASSERT_EQ(mWindow.Focus(), 0);
        PadPresses({SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                    SDL_CONTROLLER_BUTTON_DPAD_LEFT});
        ASSERT_EQ(mWindow.Focus(), kChangeRom);
    }
    static std::vector<std::string> BrowserNames() {
        std::vector<std::string> names;
        for (const auto& entry : Port::Launcher::Browser().Entries()) {
            names.push_back(entry.folder ? entry.name + "/" : entry.name);
        }
        return names;
    }

    // The home page's items in drawing order: "Files & help", then "Change ROM".
    static constexpr int kChangeRom = 1;

    Fakes::SdlGamepadSubsystem mSdl;
    std::optional<Fakes::VirtualGamepad> mPad{std::in_place};
};

// The D-pad and A work the browser, never the screen under it: the moves that once reached the screen shape and
// PLAY through the browser change nothing there, and the launcher's focus is where it was when the browser closes.
TEST_F(PadOnlyLauncher, ChoosesARomThroughTheBrowserAndNothingUnderItMoves) {
    using Port::Launcher::Browser;
    FocusChangeRom();
    PadPress(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(Browser().IsOpen());
    EXPECT_EQ(Browser().Folder(), mFolder.Path() / "lib");
    EXPECT_EQ(BrowserNames(), (std::vector<std::string>{"carts/", "empty/"}));

    // Down to "Open" under the list and up again to the first entry ("Up", "carts/", "empty/", ...).
    PadPresses({SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_UP,
                SDL_CONTROLLER_BUTTON_DPAD_UP});
    EXPECT_EQ(mWindow.Focus(), 1);
    PadPress(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(Browser().Folder(), mFolder.Path() / "lib" / "carts");
    EXPECT_EQ(mWindow.Focus(), 1) << "the new folder's first entry";
    PadPress(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(Browser().IsOpen());
    EXPECT_EQ(mState.rom, mFolder.File("lib/carts/tarvel.qzb"));

    EXPECT_EQ(mState.aspect, 0);
    EXPECT_FALSE(mState.smooth);
    EXPECT_FALSE(mPlay);
    EXPECT_EQ(mWindow.Page(), 0);
    EXPECT_EQ(mWindow.Focus(), kChangeRom);
}

// Up, an empty folder, the other filter and B, all from the pad.
TEST_F(PadOnlyLauncher, UpFilterAndBackWorkTheBrowserOnly) {
    using Port::Launcher::Browser;
    FocusChangeRom();
    PadPress(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(Browser().IsOpen());
    // "empty/": its only entry is hidden, so "Up" takes the focus there and goes back.
    PadPress(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    PadPress(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(Browser().Folder(), mFolder.Path() / "lib" / "empty");
    EXPECT_EQ(mWindow.Focus(), 0);
    PadPress(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(Browser().Folder(), mFolder.Path() / "lib");

    // Down past the entries to "Open" and left to the filter ("Up", "carts/", "empty/", the filter, "Cancel",
    // "Open"): A takes "All files".
    PadPresses({SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                SDL_CONTROLLER_BUTTON_DPAD_LEFT});
    ASSERT_EQ(mWindow.Focus(), 3);
    PadPress(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Browser().FilterIndex(), 1);
    EXPECT_EQ(BrowserNames(), (std::vector<std::string>{"carts/", "empty/", "notes.txt"}));

    // B from the second entry: the launcher's focus is its own again.
    PadPress(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(mWindow.Focus(), 2);
    PadPress(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(Browser().IsOpen());
    Hold(-1);
    EXPECT_EQ(mState.rom, mFolder.File("lib/gone.qzb")) << "cancelled";
    EXPECT_EQ(mWindow.Page(), 0);
    EXPECT_EQ(mWindow.Focus(), kChangeRom);
}

// B on the Dovel page goes home, unless the browser is open there: then it only closes the browser.
TEST_F(PadOnlyLauncher, BackOnAPageClosesOnlyTheBrowser) {
    mWindow.GoToPage(1);
    Hold(-1);
    Hold(-1);
    Port::Launcher::Pick(Port::Launcher::PickTarget::TobikRom1, mFolder.File("lib/carts/tarvel.qzb"),
                         Port::Launcher::kTobikRomFilter, "", false);
    Hold(-1);
    ASSERT_TRUE(Port::Launcher::Browser().IsOpen());
    PadPress(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(Port::Launcher::Browser().IsOpen());
    EXPECT_EQ(mWindow.Page(), 1);
    PadPress(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(mWindow.Page(), 0);
}

// Enter in the path field, clicked into by touch, is the field's: it opens the folder typed there rather than
// choosing the entry the pad's focus is on.
TEST_F(PadOnlyLauncher, EnterInThePathFieldIsNotAnAcceptOfTheFocusedEntry) {
    using Port::Launcher::Browser;
    FocusChangeRom();
    PadPress(SDL_CONTROLLER_BUTTON_A);
    PadPress(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(Browser().Folder(), mFolder.Path() / "lib" / "carts");
    ASSERT_EQ(mWindow.Focus(), 1) << "on tarvel.qzb";
    ImVec2 min;
    ImVec2 max;
    ASSERT_TRUE(Browser().LastRect("##path", &min, &max));
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
    io.MouseDown[0] = true;
    Hold(-1);
    io.MouseDown[0] = false;
    Hold(-1);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(Browser().IsOpen());
    EXPECT_EQ(Browser().Folder(), mFolder.Path() / "lib" / "carts");
    EXPECT_EQ(mState.rom, mFolder.File("lib/gone.qzb"));
}

} // namespace
