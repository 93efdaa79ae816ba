/*
 * Drives the launcher's file browser through headless ImGui frames with simulated mouse and
 * keyboard input, and checks its filter and entry count with tables. Pick starts a request,
 * PickDialog draws the browser inside each Frame, and the answer is collected with Picks().Take().
 * A ticket identifies the request, so an answer from another thread can be matched and a late one
 * dropped. The browser and the picks are shared by the process, so the fixture cancels a leftover
 * request before and after each test. Input has an effect only once a frame runs, which is why the
 * click and key helpers alternate the two.
 */
#include "program/launcher/file_browser.h"

#include "fakes/ImGuiHeadless.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using Port::Launcher::Browser;
using Port::Launcher::FileFilter;
using Port::Launcher::kRomFilter;
using Port::Launcher::kSaveFilter;
using Port::Launcher::LauncherWindow;
using Port::Launcher::Picks;
using Port::Launcher::PickTarget;

// Its own drawing and updating do nothing, so a frame holds just the button and dialog that the
// fixture draws.
class BrowserProbe final : public LauncherWindow {
public:
    BrowserProbe() : LauncherWindow("gLauncherBrowserTest", "Launcher browser test") {}
    void DrawElement() override {}
    void UpdateElement() override {}
};

TEST(LauncherFileFilter, MatchesByExtensionInAnyCase) {
    // Only the last extension counts, so tarvel.qzb.zip fails, and there must be a name before it,
    // so qzb and .qzb fail too. The second ROM filter accepts names of any kind, even README
    // without a dot.
    const struct {
        FileFilter filter;
        const char* name;
        bool match;
    } cases[] = {
        {kRomFilter[0], "tarvel.qzb", true},      {kRomFilter[0], "TARVEL.QZB", true},
        {kRomFilter[0], "tarvel.qzb.zip", false}, {kRomFilter[0], "qzb", false},
        {kRomFilter[0], ".qzb", false},           {kSaveFilter[0], "a.sra", true},
        {kSaveFilter[0], "a.sav", true},          {kSaveFilter[0], "a.bin", true},
        {kSaveFilter[0], "a.sr", false},          {kRomFilter[1], "README", true},
        {kRomFilter[1], "notes.txt", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Port::Launcher::FilterMatches(c.filter, c.name), c.match) << c.filter.pattern << " " << c.name;
    }
}

TEST(LauncherFileBrowserCount, SaysEntryForOneAndEntriesOtherwise) {
    const struct {
        // The singular is for exactly one: 11 ends in the same digit but takes the plural.
        size_t count;
        const char* text;
    } cases[] = {{0, "0 entries"}, {1, "1 entry"}, {2, "2 entries"}, {11, "11 entries"}, {20000, "20000 entries"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Port::Launcher::EntryCount(c.count), c.text);
    }
}

class LauncherFileBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        Port::Launcher::CancelPick();
        // The tree has a file for each listing rule: an upper-case extension, one that the ROM
        // filter rejects, a hidden name with a matching extension, and a subfolder.
        Fakes::TemporaryFolder::Write(mFolder.File("roms/game.qzb"), "rom");
        Fakes::TemporaryFolder::Write(mFolder.File("roms/UPPER.QZB"), "rom");
        Fakes::TemporaryFolder::Write(mFolder.File("roms/notes.txt"), "text");
        Fakes::TemporaryFolder::Write(mFolder.File("roms/.hidden.qzb"), "rom");
        Fakes::TemporaryFolder::Write(mFolder.File("roms/deeper/other.qzb"), "rom");
        Fakes::TemporaryFolder::Write(mFolder.File("top.qzb"), "rom");
        // Parks the pointer in the corner with the button up, away from the controls the tests
        // click.
        Mouse(ImVec2(1.0f, 1.0f), false);
    }
    void TearDown() override { Port::Launcher::CancelPick(); }

    void Frame() {
        mGui.Frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(960.0f, 556.0f));
            ImGui::Begin("##launcher", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            // Button reports a click for one frame only, so the flag keeps it for checks made
            // several frames later. Button has to be the left operand: with the flag first, the
            // short circuit would stop drawing it after the first click.
            mLauncherClicked = mWindow.Button("Change", 164.0f, 496.0f, 76.0f, 26.0f) || mLauncherClicked;
            mWindow.PickDialog();
            ImGui::End();
        });
    }
    static void Mouse(ImVec2 at, bool down) {
        ImGui::GetIO().MousePos = at;
        ImGui::GetIO().MouseDown[0] = down;
    }
    // A click as a player makes it: move, press a frame, release a frame; then a frame for what opened to settle.
    void ClickAt(ImVec2 at) {
        Mouse(at, false);
        Frame();
        Mouse(at, true);
        Frame();
        Mouse(at, false);
        Frame();
        Frame();
    }
    void Click(const std::string& label) {
        ImVec2 min;
        ImVec2 max;
        // LastRect knows a label only once it has been drawn, so a frame with the browser open
        // must come first. A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(Browser().LastRect(label, &min, &max)) << label << " not drawn";
        ClickAt(ImVec2((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f));
    }
    void DoubleClick(const std::string& label) {
        ImVec2 min;
        ImVec2 max;
        ASSERT_TRUE(Browser().LastRect(label, &min, &max)) << label << " not drawn";
        const ImVec2 at((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
        Mouse(at, false);
        // Past the double-click time since any earlier click, or this one counts as a third.
        for (int frame = 0; frame < 30; ++frame) {
            Frame();
        }
        // Each press and release gets its own frame so that ImGui sees every change, and the
        // pointer stays put because a second click counts as a double only near the first.
        Mouse(at, true);
        Frame();
        Mouse(at, false);
        Frame();
        Mouse(at, true);
        Frame();
        Mouse(at, false);
        Frame();
        Frame();
    }
    // A key held for one frame: this ImGui loses a key pressed and released within one frame.
    void Key(int scancode) {
        // The scancode is used directly as the index, so callers pass SDL scancodes and not ImGui
        // key names.
        ImGui::GetIO().KeysDown[scancode] = true;
        Frame();
        ImGui::GetIO().KeysDown[scancode] = false;
        Frame();
    }
    // Folders get a trailing slash, the same form as the labels used to click them, such as roms/.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : Browser().Entries()) {
            names.push_back(entry.folder ? entry.name + "/" : entry.name);
        }
        return names;
    }

    Fakes::TemporaryFolder mFolder{"launcher-browser"};
    Fakes::ImGuiHeadless mGui{960.0f, 556.0f};
    BrowserProbe mWindow;
    bool mLauncherClicked = false;
};

TEST_F(LauncherFileBrowser, NavigatesFiltersAndChoosesAFile) {
    // The current path decides where the browser starts: its folder, roms, is opened.
    Port::Launcher::Pick(PickTarget::Rom, mFolder.File("roms/game.qzb"), kRomFilter, "", false);
    Frame();
    ASSERT_TRUE(Browser().IsOpen());
    EXPECT_EQ(Browser().Folder(), mFolder.Path() / "roms");
    // Folders come first, then files sorted without regard to case; plain byte order would put
    // UPPER.QZB before game.qzb. The hidden file is left out although its extension matches.
    EXPECT_EQ(Names(), (std::vector<std::string>{"deeper/", "game.qzb", "UPPER.QZB"}));

    Click("##filter");
    Click("All files");
    EXPECT_EQ(Browser().FilterIndex(), 1);
    // The wider filter adds notes.txt, but the hidden file still does not appear, so hiding does
    // not depend on the filter.
    EXPECT_EQ(Names(), (std::vector<std::string>{"deeper/", "game.qzb", "notes.txt", "UPPER.QZB"}));

    Click("Up");
    EXPECT_EQ(Browser().Folder(), mFolder.Path());
    EXPECT_EQ(Names(), (std::vector<std::string>{"roms/", "top.qzb"}));
    DoubleClick("roms/");
    DoubleClick("deeper/");
    EXPECT_EQ(Browser().Folder(), mFolder.Path() / "roms" / "deeper");

    Click("other.qzb");
    EXPECT_FALSE(Picks().Take()) << "selecting alone answers nothing";
    Click("Open");
    EXPECT_FALSE(Browser().IsOpen());
    const auto answer = Picks().Take();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->target, PickTarget::Rom);
    EXPECT_EQ(answer->path, mFolder.File("roms/deeper/other.qzb"));
    EXPECT_FALSE(answer->tarvelSave);

    // The launcher under it answers clicks again.
    ClickAt(mWindow.P(164.0f + 38.0f, 496.0f + 13.0f));
    EXPECT_TRUE(mLauncherClicked);
}

TEST_F(LauncherFileBrowser, TheLauncherUnderAnOpenBrowserTakesNoClicks) {
    // With no current path, the fourth argument supplies the start: the folder that holds top.qzb.
    Port::Launcher::Pick(PickTarget::Rom, "", kRomFilter, mFolder.File("top.qzb"), false);
    Frame();
    ASSERT_TRUE(Browser().IsOpen());
    EXPECT_EQ(Browser().Folder(), mFolder.Path());
    // Outside the browser's box, on the launcher's "Change" button.
    ClickAt(mWindow.P(164.0f + 10.0f, 496.0f + 13.0f));
    EXPECT_FALSE(mLauncherClicked);
}

TEST_F(LauncherFileBrowser, CancelKeepsTheOldPathAndASecondPickIsIgnored) {
    Port::Launcher::Pick(PickTarget::Save, mFolder.File("roms/game.qzb"), kSaveFilter, "", true);
    Frame();
    // Had the second request replaced the first, the ticket would change and the folder would move
    // from roms to its parent.
    const uint64_t ticket = Browser().Ticket();
    Port::Launcher::Pick(PickTarget::Rom, mFolder.File("top.qzb"), kRomFilter, "", false);
    Frame();
    EXPECT_EQ(Browser().Ticket(), ticket);
    EXPECT_EQ(Browser().Folder(), mFolder.Path() / "roms");

    // A cancel is an answer too. It carries the target and the save flag of the request, so the
    // consumer can tell which pick ended.
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(Browser().IsOpen());
    const auto answer = Picks().Take();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->target, PickTarget::Save);
    EXPECT_TRUE(answer->path.empty()) << "a cancel answers empty; the consumer keeps the old path";
    EXPECT_TRUE(answer->tarvelSave);

    // Cancel by its button, too.
    Port::Launcher::Pick(PickTarget::Rom, "", kRomFilter, "", false);
    Frame();
    Click("Cancel");
    const auto cancelled = Picks().Take();
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->path.empty());
}

TEST_F(LauncherFileBrowser, AMissingStartFolderOpensItsNearestExistingParent) {
    // Neither gone nor away exists, so the search climbs past both and stops at roms.
    Port::Launcher::Pick(PickTarget::Rom, mFolder.File("roms/gone/away/x.qzb"), kRomFilter, "", false);
    Frame();
    EXPECT_EQ(Browser().Folder(), mFolder.Path() / "roms");
}

TEST_F(LauncherFileBrowser, APickAnsweredByAnotherThreadClosesTheBrowser) {
    // If the callback waited on something this thread holds, the join would hang; the watchdog
    // puts a limit of 30 seconds on that.
    Fakes::Watchdog watchdog("a pick answered by another thread", std::chrono::seconds(30));
    Port::Launcher::Pick(PickTarget::TobikRom2, "", Port::Launcher::kTobikRomFilter, "", false);
    Frame();
    ASSERT_TRUE(Browser().IsOpen());
    const uint64_t ticket = Browser().Ticket();
    std::thread dialog([ticket] { Port::Launcher::PickCallback(ticket, "/carts/uzo.tobik"); });
    dialog.join();
    // The browser learns of the answer when PickDialog next runs, so a frame has to pass before it
    // is closed.
    Frame();
    EXPECT_FALSE(Browser().IsOpen());
    const auto answer = Picks().Take();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->target, PickTarget::TobikRom2);
    EXPECT_EQ(answer->path, "/carts/uzo.tobik");
    // The button is 76 by 26, so adding 38 and 13 to its corner gives its middle at 202, 509,
    // which P converts for the mouse.
    ClickAt(mWindow.P(164.0f + 38.0f, 496.0f + 13.0f));
    EXPECT_TRUE(mLauncherClicked) << "no modal left behind";
}

TEST_F(LauncherFileBrowser, EndingTheRunCancelsThePickAndFreesTheLauncher) {
    Port::Launcher::Pick(PickTarget::Rom, "", kRomFilter, mFolder.File("top.qzb"), false);
    Frame();
    const uint64_t ticket = Browser().Ticket();
    // The ticket was read before this call because the late answer below must carry the number of
    // the cancelled request, not of a new one.
    Port::Launcher::CancelPick();
    EXPECT_FALSE(Picks().Pending());
    Port::Launcher::PickCallback(ticket, "/late/answer.qzb");
    EXPECT_FALSE(Picks().Take()) << "a late answer is dropped";
    ClickAt(mWindow.P(164.0f + 38.0f, 496.0f + 13.0f));
    EXPECT_TRUE(mLauncherClicked) << "the closed browser's modal must not block the next run";
}

TEST_F(LauncherFileBrowser, TypedPathOpensAFolderOrChoosesAFile) {
    Port::Launcher::Pick(PickTarget::Rom, "", kRomFilter, mFolder.File("top.qzb"), false);
    Frame();
    // The path field has the keyboard when the browser opens: typing replaces the folder shown.
    Frame();
    Frame();
    // The characters only wait in a queue until the next frame hands them to the field. Return
    // comes after that frame, so it submits the complete path.
    ImGui::GetIO().AddInputCharactersUTF8(mFolder.File("roms").c_str());
    Frame();
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Browser().Folder(), mFolder.Path() / "roms");
    EXPECT_TRUE(Browser().IsOpen());

    Click("##path");
    // A relative path is taken from the folder on show, now roms, so this one means
    // roms/deeper/other.qzb.
    ImGui::GetIO().AddInputCharactersUTF8("deeper/other.qzb");
    Frame();
    Key(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(Browser().IsOpen());
    const auto answer = Picks().Take();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->path, mFolder.File("roms/deeper/other.qzb"));
}

TEST_F(LauncherFileBrowser, ATypedPathThatDoesNotExistSaysSoAndStaysOpen) {
    Port::Launcher::Pick(PickTarget::Rom, "", kRomFilter, mFolder.File("top.qzb"), false);
    Frame();
    // These frames let the path field receive the keyboard; text queued before that would not
    // reach it.
    Frame();
    Frame();
    ImGui::GetIO().AddInputCharactersUTF8("nothing-here.qzb");
    Frame();
    Key(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(Browser().IsOpen());
    // No answer may be given here, not even an empty one, since the consumer would take that for a
    // cancel.
    EXPECT_FALSE(Picks().Take());
    EXPECT_EQ(Browser().Folder(), mFolder.Path());
}

} // namespace
