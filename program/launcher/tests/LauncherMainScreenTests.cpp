#include "program/launcher/launcher_window.h"

#include "fakes/ImGuiHeadless.h"
#include "fakes/ScopedEnv.h"
#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"
#include "program/launcher/file_pick.h"
#include "program/launcher/rom_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The main screen drawn headless with a run's state: a file dialog's answer is taken at the start of the next frame.
class LauncherMainScreen : public ::testing::Test {
protected:
    void SetUp() override {
        mState.save = (mFolder.Path() / "saves" / "tarvel.sra").string();
        Port::Launcher::LauncherWindow::RunLinks links;
        links.state = &mState;
        links.play = &mPlay;
        links.quit = &mQuit;
        links.restart = &mRestart;
        links.directory = mFolder.Path();
        links.renderers = {2, {2, 4}};
        mWindow.Attach(links);
    }
    void TearDown() override { Port::Launcher::Picks().Cancel(); }

    void Answer(Port::Launcher::PickTarget target, bool tarvelSave, const std::string& path) {
        const auto ticket = Port::Launcher::Picks().Begin(target, tarvelSave);
        ASSERT_TRUE(ticket.has_value());
        Port::Launcher::Picks().Answer(*ticket, path);
        mGui.Frame([&] { mWindow.Draw(); });
    }

    void Click(float x, float y) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        mGui.Frame([&] { mWindow.Draw(); });
        io.MouseDown[0] = true;
        mGui.Frame([&] { mWindow.Draw(); });
        io.MouseDown[0] = false;
        mGui.Frame([&] { mWindow.Draw(); });
    }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = mFolder.Path() / "elsewhere" / name;
        fs::create_directories(path.parent_path());
        Fakes::TemporaryFolder::Write(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }

    Fakes::TemporaryFolder mFolder;
    Fakes::ScopedEnv mNoBoxes{"PORT_NO_MESSAGEBOX", "1"};
    Fakes::ImGuiHeadless mGui{960.0f, 556.0f};
    Port::Launcher::State mState;
    bool mPlay = false;
    bool mQuit = false;
    bool mRestart = false;
    Port::Launcher::LauncherWindow mWindow{"gLauncherMainScreenTest", "Launcher main screen test"};
};

TEST_F(LauncherMainScreen, ChosenRomIsTakenAndACancelKeepsIt) {
    Answer(Port::Launcher::PickTarget::Rom, false, "/roms/tarvel.qzb");
    EXPECT_EQ(mState.rom, "/roms/tarvel.qzb");
    Answer(Port::Launcher::PickTarget::Rom, false, "");
    EXPECT_EQ(mState.rom, "/roms/tarvel.qzb");
    EXPECT_FALSE(Port::Launcher::Picks().Pending());
}

TEST_F(LauncherMainScreen, ImportedSaveReplacesTheSaveAndAFailedImportKeepsIt) {
    const std::string original = mState.save;
    // Not a console save: the import fails (its box is not allowed here) and the save stays.
    Answer(Port::Launcher::PickTarget::Save, true, Write("short.sra", std::vector<uint8_t>(100, 0)));
    EXPECT_EQ(mState.save, original);

    const std::string source = Write("mine.sra", Fakes::FreshSram());
    Answer(Port::Launcher::PickTarget::Save, true, source);
    EXPECT_EQ(fs::path(mState.save).parent_path(), mFolder.Path() / "saves");
    EXPECT_TRUE(fs::is_regular_file(mState.save)) << mState.save;
    EXPECT_NE(mState.save, source) << "the original is used in place";
    EXPECT_TRUE(fs::is_regular_file(source));
}

// The screen shape buttons store their aspect; the Save editor button is there only with Debug on.
TEST_F(LauncherMainScreen, ShapeButtonsStoreTheAspectAndTheEditorButtonNeedsDebug) {
    Click(698, 541);
    EXPECT_EQ(mState.aspect, 1) << "16:9";
    Click(642, 541);
    EXPECT_EQ(mState.aspect, 0) << "4:3";
    Click(604, 509);
    EXPECT_EQ(Port::Launcher::gLauncherRun.editorStatus, "") << "no button without Debug";
    mState.debug = true;
    Click(604, 509);
    EXPECT_EQ(Port::Launcher::gLauncherRun.editorStatus, "No save yet: start the game once");
    Port::Launcher::gLauncherRun = {};
}

// Enter plays as PLAY does: only with a ROM that passes, and not while the file browser or a panel has the keyboard.
TEST_F(LauncherMainScreen, EnterPlaysOnlyWithAPassingRomAndNoPickOrPanelOpen) {
    Port::Launcher::SetRomIdentityCheckForTesting([](const std::string&) { return std::string(); });
    std::vector<uint8_t> header(64, 0);
    header[0] = 0x80;
    header[1] = 0x37;
    const std::string title = "VORPLIN TARVEL";
    std::copy(title.begin(), title.end(), header.begin() + 0x20);
    header[0x3E] = 'J';
    const std::string rom = Write("tarvel.qzb", header);
    const auto enterFrame = [&] {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = true;
        mGui.Frame([&] { mWindow.Draw(); });
        io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = false;
        mGui.Frame([&] { mWindow.Draw(); });
    };
    enterFrame();
    EXPECT_FALSE(mPlay) << "no ROM";
    mState.rom = rom;
    ASSERT_TRUE(Port::Launcher::Picks().Begin(Port::Launcher::PickTarget::Save, true).has_value());
    enterFrame();
    EXPECT_FALSE(mPlay) << "a pick is pending";
    Port::Launcher::Picks().Cancel();
    // A panel has the keyboard: its button opens it and, pressed again, closes it.
    struct Panel {
        const char* name;
        float x, y;
    };
    const Panel panels[] = {
        {"Files & help", 872, 23}, {"Sound", 282, 539}, {"Graphics", 390, 539}, {"Controls", 500, 539}};
    for (const Panel& panel : panels) {
        Click(panel.x, panel.y);
        enterFrame();
        EXPECT_FALSE(mPlay) << panel.name << " is open";
        Click(panel.x, panel.y);
    }
    enterFrame();
    EXPECT_TRUE(mPlay);
    Port::Launcher::SetRomIdentityCheckForTesting(nullptr);
}

// A tip hides what lies under it: the "Graphics" tip over "Load ROM" and "Import save" let their labels show
// through. With the Sound panel open its button reads "Players" and tells nothing about volumes.
TEST_F(LauncherMainScreen, TipsAreOpaqueAndTheButtonBackToThePlayersHasNone) {
    mGui.Frame([&] { mWindow.Draw(); });
    const auto hover = [&](float x, float y) {
        ImGui::GetIO().MousePos = ImVec2(x, y);
        mGui.Frame([&] { mWindow.Draw(); });
        mGui.Frame([&] { mWindow.Draw(); });
        return Fakes::ImGuiHeadless::VerticesOf("##Tooltip_00");
    };
    const std::vector<ImDrawVert> tip = hover(390, 539);
    ASSERT_FALSE(tip.empty()) << "the Graphics tip";
    EXPECT_EQ(tip.front().col >> IM_COL32_A_SHIFT, 0xFFu) << "its fill";
    Click(282, 539);
    EXPECT_TRUE(hover(282, 539).empty()) << "a tip on the Players button";
}

// Why the editor did not open stands on one line above the button row, ending at the button's right edge, or left
// of the renderer's note while that shows, clear of the screen shape's buttons.
TEST_F(LauncherMainScreen, EditorStatusStandsOnOneLineAboveTheButtonRow) {
    mState.debug = true;
    struct Case {
        const char* name;
        int renderer;
        float right;
    };
    const Case cases[] = {{"the running renderer chosen", 2, 653.0f},
                          {"another one chosen: its note shows", 4, 613.0f}};
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    for (const Case& c : cases) {
        mState.renderer = c.renderer;
        Click(604, 509); // Save editor
        ASSERT_EQ(Port::Launcher::gLauncherRun.editorStatus, "No save yet: start the game once");
        int line = 0;
        int beside = 0;
        for (const auto& quad : Fakes::ImGuiHeadless::GlyphQuadsOf("##launcher", font)) {
            line += quad.min.y >= 481 && quad.max.y <= 497 && quad.min.x >= 164 && quad.max.x <= c.right ? 1 : 0;
            beside += quad.min.y >= 496 && quad.max.y <= 528 && quad.min.x >= 653 && quad.max.x <= 752 ? 1 : 0;
        }
        EXPECT_EQ(line, 26) << c.name << ": its letters, blanks aside";
        EXPECT_EQ(beside, 0) << c.name;
    }
    Port::Launcher::gLauncherRun = {};
}

// Every tip keeps its text off its frame: the tip of the PLAY that is off had no padding.
TEST_F(LauncherMainScreen, TipsKeepTheirTextOffTheirFrames) {
    mGui.Frame([&] { mWindow.Draw(); });
    struct Pointed {
        const char* item;
        float x, y;
    };
    for (const Pointed& pointed : {Pointed{"Import save", 500, 509}, Pointed{"PLAY, off without a ROM", 845, 485}}) {
        ImGui::GetIO().MousePos = ImVec2(pointed.x, pointed.y);
        mGui.Frame([&] { mWindow.Draw(); });
        mGui.Frame([&] { mWindow.Draw(); });
        const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        ASSERT_TRUE(tip != nullptr && tip->Active) << pointed.item;
        EXPECT_GE(tip->DC.CursorStartPos.x - tip->Pos.x, 4.0f) << pointed.item;
        EXPECT_GE(tip->DC.CursorStartPos.y - tip->Pos.y, 3.0f) << pointed.item;
    }
}

// With Debug on the panel holds one more row: an action's result of two lines (the setup check's, an export's) and
// "Back to players" still show inside it, with nothing to scroll.
TEST_F(LauncherMainScreen, FilesAndHelpShowsItsResultsAndItsWayBackWithDebugOn) {
    mState.debug = true;
    const auto panel = []() -> const ImGuiWindow* {
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (w->Active && std::string(w->Name).find("launcher-files") != std::string::npos) {
                return w;
            }
        }
        return nullptr;
    };
    struct Action {
        const char* label;
        float y;
    };
    for (const Action& action : {Action{"Check setup", 115}, Action{"Export diagnostics", 235}}) {
        Click(872, 23); // Files & help
        Click(170, action.y);
        mGui.Frame([&] { mWindow.Draw(); });
        const ImGuiWindow* tools = panel();
        ASSERT_NE(tools, nullptr) << action.label;
        EXPECT_EQ(tools->ScrollMax.y, 0.0f) << action.label;
        Click(170, 395); // Back to players, where it stands without a result
        mGui.Frame([&] { mWindow.Draw(); });
        EXPECT_EQ(panel(), nullptr) << action.label;
    }
}

// On a window of 640 x 400 the file browser's title is drawn at the size of its other text, both scaled with the
// canvas: the title kept its full size, larger than everything under it.
TEST_F(LauncherMainScreen, BrowserTitleScalesWithTheRestOnASmallWindow) {
    ImGui::GetIO().DisplaySize = ImVec2(640.0f, 400.0f);
    const float scale = std::min(640.0f / 960.0f, 400.0f / 556.0f);
    const float top = (400.0f - 556.0f * scale) / 2.0f;
    Click(202.0f * scale, top + 509.0f * scale); // Load ROM
    mGui.Frame([&] { mWindow.Draw(); });
    const ImGuiWindow* browser = ImGui::FindWindowByName("Choose a file##launcher_browser");
    ASSERT_TRUE(browser != nullptr && browser->Active);
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    const auto quads = Fakes::ImGuiHeadless::GlyphQuadsOf(browser->Name, font);
    ASSERT_FALSE(quads.empty());
    // The browser draws its title first.
    EXPECT_EQ(quads.front().glyph->Codepoint, static_cast<unsigned>('C'));
    for (const auto& quad : quads) {
        EXPECT_NEAR(Fakes::ImGuiHeadless::DrawnSize(quad, font), font->FontSize * scale, 0.5f)
            << "U+" << std::hex << quad.glyph->Codepoint;
    }
}

// Text keeps off the left border of the boxes it is written in: the Files & help panel, the file browser and its
// list.
TEST_F(LauncherMainScreen, PanelsAndTheBrowserKeepTheirTextOffTheirBorders) {
    const auto window = [](const std::string& name) -> const ImGuiWindow* {
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (w->Active && std::string(w->Name).find(name) != std::string::npos) {
                return w;
            }
        }
        return nullptr;
    };
    const auto inset = [](const ImGuiWindow* w) { return w->DC.CursorStartPos.x - w->Pos.x; };
    Click(872, 23); // Files & help
    const ImGuiWindow* tools = window("launcher-files");
    ASSERT_NE(tools, nullptr);
    EXPECT_GE(inset(tools), 8.0f);
    Click(872, 23);
    Click(202, 509); // Load ROM
    mGui.Frame([&] { mWindow.Draw(); });
    const ImGuiWindow* browser = window("Choose a file");
    const ImGuiWindow* list = window("##entries");
    ASSERT_TRUE(browser != nullptr && list != nullptr);
    EXPECT_GE(inset(browser), 8.0f);
    EXPECT_GE(inset(list), 8.0f);
}

} // namespace
