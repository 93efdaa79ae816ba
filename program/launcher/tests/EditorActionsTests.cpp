/*
 * Exercises the launcher's actions around folders and the save editor: turning a path into a file
 * URL, showing a folder, opening the editor on a save and a chosen slot, and protecting unsaved
 * edits when the window closes or a quit signal comes. Folder requests are recorded by injected
 * callbacks instead of reaching the desktop. The editor tests write real save files to a temporary
 * folder, point a State at them and read the outcome from the editor and from gLauncherRun, which
 * is process-wide and so is cleared between tests. Edits kept at a quit reach the next start
 * through a note file that KeepEditsForQuit writes and TakeKeptEditsNote reads and removes.
 */
#include "program/launcher/editor_actions.h"
#include "program/launcher/folder_actions.h"
#include "program/launcher/launcher_window.h"
#include "program/launcher/rom_choice.h"
#include "program/save_editor/save_editor_testing.h"

#include "fakes/ImGuiHeadless.h"
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikSaves.h"
#include "save_model/tarvel_save.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Port::Launcher::EditorCloseGuard;
using Port::Launcher::FolderShowing;
using Port::Launcher::gLauncherRun;
using Port::Launcher::OpenSaveEditor;

// A "\" in a folder's name was sent as "/": "esc/..\other" opened another folder. It is data, escaped like any other
// byte that is not kept.
TEST(FolderUrl, KeepsPathBytesAndEscapesTheRest) {
    // Slashes and colons stay, and other bytes are escaped one at a time, so a two-byte letter
    // gives two escapes. The percent sign is escaped too: 100% becomes 100%25, which cannot be
    // mistaken for the start of an escape.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a b/saves", "file:///home/a%20b/saves"},
        {"/home/\xC3\xA9t\xC3\xA9", "file:///home/%C3%A9t%C3%A9"},
        {"/a+b/~x_y.z-1", "file:///a%2Bb/~x_y.z-1"},
        {"/100%/#?", "file:///100%25/%23%3F"},
        {"/saves/esc/..\\other", "file:///saves/esc/..%5Cother"},
        {"/a:b@c/C:\\me", "file:///a:b%40c/C:%5Cme"},
    };
    for (const auto& [path, url] : cases) {
        EXPECT_EQ(Port::Launcher::FolderUrl(path), url) << path;
    }
}

// What OpenFolder asked of the system.
struct FolderCalls {
    std::vector<std::string> urls;
    std::vector<std::string> boxes;
    // Chooses the answer openUrl gives: an empty string reports success, other text is the reason
    // for the failure.
    bool opens = true;

    // The lambdas hold a pointer to this object, so it must outlive the returned value. The tests
    // keep it as a local beyond the OpenFolder call.
    FolderShowing Showing() {
        FolderShowing showing;
        showing.openUrl = [this](const std::string& url, Port::Launcher::UrlOpened opened) {
            urls.push_back(url);
            // Answered before openUrl returns, so a box caused by the refusal is already recorded
            // when OpenFolder comes back.
            opened(opens ? "" : "no opener");
        };
        showing.infoBox = [this](const std::string& title, const std::string& text) {
            // Title and text are joined with a bar so that one comparison covers both.
            boxes.push_back(title + "|" + text);
        };
        return showing;
    }
};

TEST(OpenFolder, CreatesTheFolderAndOpensItsUrl) {
    Fakes::TemporaryFolder folder;
    // Neither level exists yet, so the parent has to be created too, and the space in its name
    // shows that the URL is escaped.
    const fs::path saves = folder.Path() / "a b" / "saves";
    FolderCalls calls;
    Port::Launcher::OpenFolder(saves.string(), calls.Showing());
    EXPECT_TRUE(fs::is_directory(saves));
    ASSERT_EQ(calls.urls.size(), 1u);
    // The URL is built from the absolute path, since a file URL has no working folder to be
    // relative to.
    EXPECT_EQ(calls.urls[0], Port::Launcher::FolderUrl(fs::absolute(saves).string()));
    EXPECT_NE(calls.urls[0].find("/a%20b/saves"), std::string::npos);
    EXPECT_TRUE(calls.boxes.empty());
}

TEST(OpenFolder, NamesTheFolderInABoxWhenTheSystemCannotShowIt) {
    Fakes::TemporaryFolder folder;
    const std::string kHow = "\nOpen this location in your system's file browser. On Android, use your file "
                             "manager's app-files view.";
    FolderCalls refused;
    refused.opens = false;
    const fs::path saves = folder.Path() / "saves";
    Port::Launcher::OpenFolder(saves.string(), refused.Showing());
    // The URL is tried once even though it fails; the box is the fallback after the refusal.
    EXPECT_EQ(refused.urls.size(), 1u);
    EXPECT_EQ(refused.boxes, std::vector<std::string>{"Launcher files|Folder: " + saves.string() + kHow});

    // A file stands where a parent folder should be: nothing to open, the box names the folder.
    Fakes::TemporaryFolder::Write(folder.Path() / "file", "x");
    FolderCalls blocked;
    // No folder can be created beneath a regular file, so this attempt ends before a URL is asked
    // for, unlike the refused one above.
    const fs::path below = folder.Path() / "file" / "saves";
    Port::Launcher::OpenFolder(below.string(), blocked.Showing());
    EXPECT_TRUE(blocked.urls.empty());
    EXPECT_EQ(blocked.boxes, std::vector<std::string>{"Launcher files|Folder: " + below.string() + kHow});
}

// Binary mode matters: a text stream may translate newline bytes on some platforms, which would
// change the contents and length of a save.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A Western cartridge header and its save with one creature.
void WriteWesternCartridge(const fs::path& rom, const fs::path& save) {
    // Only the name and the byte at 0x14A are filled in; the rest of the 0x150 bytes stays zero.
    // The name's eleven characters take 0x134 to 0x13E, clear of that byte.
    std::vector<uint8_t> header(0x150, 0);
    const std::string name = "VORPLIN CIR";
    std::copy(name.begin(), name.end(), header.begin() + 0x134);
    header[0x14A] = 0x01;
    WriteFile(rom, header);
    Fakes::TobikSaves::Creature crin;
    crin.species = 0x99;
    crin.nick = {0x81, 0x82};
    crin.ot = {0x80, 0x84};
    WriteFile(save, Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kWestern, {0x80, 0x84}, {crin}, {}, 0, true));
}

class OpenSaveEditorAction : public ::testing::Test {
protected:
    // Starts from a stale status so that a successful open has to clear it. With an empty one, the
    // check for an empty status would prove nothing.
    void SetUp() override { gLauncherRun.editorStatus = "an older status"; }
    void TearDown() override { gLauncherRun.editorStatus.clear(); }

    // Writes a fresh save at a fixed name, replacing one already there, and returns its path; the
    // caller still has to put it in mState.save.
    fs::path Console() {
        const fs::path path = mFolder.Path() / "tarvel.sra";
        WriteFile(path, tarvel_save::NewSaveBytes());
        return path;
    }

    Fakes::TemporaryFolder mFolder;
    Port::SaveEditor mEditor;
    Port::Launcher::State mState;
};

TEST_F(OpenSaveEditorAction, StatusTellsWhyTheEditorDidNotOpen) {
    // An empty path and a path with no file both count as no save yet. A folder does exist but
    // cannot be read as a save, so it gets the other message, compared only up to where its reason
    // begins.
    const std::pair<std::string, std::string> cases[] = {
        {"", "No save yet: start the game once"},
        {(mFolder.Path() / "never-written.sra").string(), "No save yet: start the game once"},
        {mFolder.Path().string(), "Cannot open the save: "},
    };
    for (const auto& [save, status] : cases) {
        mState.save = save;
        OpenSaveEditor(mState, -1, mEditor);
        EXPECT_EQ(gLauncherRun.editorStatus.substr(0, status.size()), status) << save;
        EXPECT_FALSE(mEditor.IsOpen());
    }
    mState.save = Console().string();
    // A slot of -1 asks for no cartridge in particular, so the editor starts on its overview page.
    OpenSaveEditor(mState, -1, mEditor);
    EXPECT_TRUE(mEditor.IsOpen());
    EXPECT_EQ(gLauncherRun.editorStatus, "");
    EXPECT_EQ(Port::SaveEditorTesting::Section(mEditor), "overview");
}

// The slot asked for is handed over even when it is off; the others only when on with a ROM.
TEST_F(OpenSaveEditorAction, AskedSlotOpensOnItsPageEvenWhenOff) {
    mState.save = Console().string();
    for (int i = 0; i < 4; ++i) {
        const fs::path rom = mFolder.Path() / ("p" + std::to_string(i) + ".tobik");
        // The save takes the ROM's name with another extension, and for slots 0 to 2 State is
        // given just the ROM. Expecting p2.sav below shows that the save is found from the ROM's
        // path.
        WriteWesternCartridge(rom, fs::path(rom).replace_extension(".sav"));
        mState.tobik[static_cast<size_t>(i)].rom = rom.string();
    }
    // Slot 0 is on with a ROM, slot 1 is off, slot 2 is off but asked for, and slot 3 is on with a
    // save but no ROM. That leaves slots 0 and 2 to be handed over.
    mState.tobik[0].enabled = true;
    mState.tobik[3].enabled = true;
    mState.tobik[3].rom.clear();
    mState.tobik[3].save = (mFolder.Path() / "p3.sav").string();
    OpenSaveEditor(mState, 2, mEditor);
    ASSERT_TRUE(mEditor.IsOpen()) << gLauncherRun.editorStatus;
    const auto tobiks = Port::SaveEditorTesting::Tobiks(mEditor);
    ASSERT_EQ(tobiks.size(), 2u);
    EXPECT_EQ(tobiks[0].label, "Player 1");
    EXPECT_EQ(tobiks[1].label, "Player 3");
    EXPECT_EQ(tobiks[1].path, (mFolder.Path() / "p2.sav").string());
    // The page number counts the cartridges handed over, not the slots: slot 2 is the second of
    // two, so its page is tobik1, while its label counts players from one and says Player 3.
    EXPECT_EQ(Port::SaveEditorTesting::Section(mEditor), "tobik1");
}

TEST_F(OpenSaveEditorAction, ClosingTheWindowWithUnsavedEditsAsksFirst) {
    mState.save = Console().string();
    OpenSaveEditor(mState, -1, mEditor);
    ASSERT_TRUE(mEditor.IsOpen());
    // Request answers at once when nothing is unsaved. Otherwise it opens a question and returns
    // false, and Poll has to be called afterwards to learn whether the window may close.
    EditorCloseGuard guard;
    EXPECT_TRUE(guard.Request(mEditor)) << "nothing unsaved: the window closes";

    Port::SaveEditorTesting::EditConsoleSave(mEditor, [](nlohmann::json& cur) { cur["options"]["progress"] = 3; });
    EXPECT_FALSE(guard.Request(mEditor));
    EXPECT_TRUE(mEditor.IsAsking());
    EXPECT_FALSE(guard.Poll(mEditor)) << "the question is open";
    // Cancel: the window stays and the edits too.
    Port::SaveEditorTesting::DismissQuestion(mEditor);
    EXPECT_FALSE(guard.Poll(mEditor));
    // Dismissing the question also drops the pending close, so a later Poll cannot close the
    // window by surprise.
    EXPECT_FALSE(guard.Pending());
    EXPECT_TRUE(mEditor.HasUnsavedChanges());

    // Asked again and answered "Close without saving": now the window closes.
    EXPECT_FALSE(guard.Request(mEditor));
    // The label is an optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(Port::SaveEditorTesting::QuestionOtherLabel(mEditor).has_value());
    EXPECT_EQ(*Port::SaveEditorTesting::QuestionOtherLabel(mEditor), "Close without saving");
    Port::SaveEditorTesting::AnswerQuestionOther(mEditor);
    EXPECT_TRUE(guard.Poll(mEditor));
}

// The launcher's main screen with the editor open: the editor takes the screen below the header, the bottom bar
// and PLAY are gone, Enter does not play, and the launcher's own window never scrolls.
TEST_F(OpenSaveEditorAction, OpenEditorReplacesTheBottomBarAndEnterDoesNotPlay) {
    Fakes::ScopedEnv noBoxes{"PORT_NO_MESSAGEBOX", "1"};
    Fakes::ImGuiHeadless gui{960.0f, 556.0f};
    mState.save = Console().string();
    mState.debug = true;
    bool play = false;
    bool quit = false;
    bool restart = false;
    Port::Launcher::LauncherWindow window{"gLauncherEditorHostTest", "Launcher editor host test"};
    Port::Launcher::LauncherWindow::RunLinks links;
    links.state = &mState;
    links.play = &play;
    links.quit = &quit;
    links.restart = &restart;
    links.directory = mFolder.Path();
    links.renderers = {2, {2, 4}};
    window.Attach(links);
    // This check is shared by the whole process, so the last statement of the test puts it back
    // with nullptr.
    Port::Launcher::SetRomIdentityCheckForTesting([](const std::string&) { return std::string(); });
    const auto frame = [&] {
        std::string text;
        gui.Frame([&] {
            window.Draw();
            text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        });
        return text;
    };
    // Without an editor argument the call opens the global gSaveEditor, which the launcher window
    // hosts, and not the fixture's mEditor. It has to be closed at the end or it would stay open
    // for later tests.
    OpenSaveEditor(mState, -1);
    ASSERT_TRUE(Port::Launcher::gSaveEditor.IsOpen()) << gLauncherRun.editorStatus;
    ImGuiIO& io = ImGui::GetIO();
    // Enter is down in frames 0 and 2 and up in 1 and 3, which makes two separate presses; holding
    // it would give just one change from up to down.
    for (int i = 0; i < 4; ++i) {
        io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = i % 2 == 0;
        frame();
    }
    EXPECT_FALSE(play);
    ImGuiWindow* launcher = ImGui::FindWindowByName("##launcher");
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->Scroll.y, 0.0f);
    ImGuiWindow* editor = nullptr;
    // ImGui builds a child window's name from its parent's name and its own, so the search is for
    // a part of the name.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (std::string(w->Name).find("save-editor") != std::string::npos) {
            editor = w;
        }
    }
    ASSERT_NE(editor, nullptr);
    // NewFrame moves Active into WasActive, so either flag shows that the editor was drawn
    // recently and is not just a window ImGui remembers.
    EXPECT_TRUE(editor->Active || editor->WasActive);
    Port::Launcher::gSaveEditor.Close();
    Port::Launcher::SetRomIdentityCheckForTesting(nullptr);
}

// Only the close requests leave the queue: the window's resize and a pad's arrival stay for their handlers.
TEST(WindowCloseRequests, AreTakenOutAndEverythingElseStays) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Drops events queued by the start of SDL or by earlier tests, so that the first check sees an
    // empty queue and the leftovers can be compared exactly.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_FALSE(Port::Launcher::TakeWindowCloseRequests());
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    SDL_PushEvent(&event);
    // The same struct can be changed and pushed again because SDL_PushEvent copies the event into
    // the queue.
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    // Both forms of a close request are queued between two events that must stay. One call has to
    // take out both, or the loop below finds the other.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERDEVICEADDED;
    SDL_PushEvent(&pad);
    EXPECT_TRUE(Port::Launcher::TakeWindowCloseRequests());
    std::vector<std::pair<Uint32, int>> left;
    while (SDL_PollEvent(&event) != 0) {
        // Only a window event has a valid window member in the union, so other types get -1 in its
        // place.
        left.emplace_back(event.type, event.type == SDL_WINDOWEVENT ? event.window.event : -1);
    }
    const std::vector<std::pair<Uint32, int>> expected = {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED},
                                                          {SDL_CONTROLLERDEVICEADDED, -1}};
    EXPECT_EQ(left, expected);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A quit signal with unsaved edits: they are kept beside the save and the window may close; the next start reads
// the note once, says where they are in the log and the header, and removes it.
TEST_F(OpenSaveEditorAction, EditsKeptAtAQuitSignalAreNamedAtTheNextStart) {
    const fs::path save = Console();
    mState.save = save.string();
    OpenSaveEditor(mState, -1, mEditor);
    ASSERT_TRUE(mEditor.IsOpen());
    const fs::path note = mFolder.Path() / Port::Launcher::kKeptEditsNoteName;
    // With nothing unsaved the call still reports that the window may close, but it leaves no
    // note, so the next start has nothing to announce.
    EXPECT_TRUE(Port::Launcher::KeepEditsForQuit(mEditor, mFolder.Path())) << "nothing unsaved";
    EXPECT_FALSE(fs::exists(note));

    Port::SaveEditorTesting::EditConsoleSave(mEditor, [](nlohmann::json& cur) { cur["options"]["progress"] = 3; });
    // An entry from an earlier run that has not been read yet. The new path must be added after
    // it, one path to a line, or the user would never hear of the older edits.
    Fakes::TemporaryFolder::Write(note, "/elsewhere/older.sra.unsaved-1\n");
    {
        Fakes::LogCapture log;
        EXPECT_TRUE(Port::Launcher::KeepEditsForQuit(mEditor, mFolder.Path()));
        EXPECT_TRUE(log.Contains("with unsaved changes: kept them in " + save.string() + ".unsaved-1")) << log.Text();
    }
    // Keeping the edits also closes the editor, so nothing is left to hold the window open.
    EXPECT_FALSE(mEditor.IsOpen());
    EXPECT_TRUE(fs::exists(save.string() + ".unsaved-1"));
    EXPECT_EQ(Fakes::TemporaryFolder::Read(note), "/elsewhere/older.sra.unsaved-1\n" + save.string() + ".unsaved-1\n");

    // The notice is process-wide; clearing it makes sure that the text checked below comes from
    // this read.
    Port::Launcher::gLauncherRun.keptEditsNotice.clear();
    {
        Fakes::LogCapture log;
        EXPECT_TRUE(Port::Launcher::TakeKeptEditsNote(mFolder.Path()));
        EXPECT_TRUE(log.Contains("[info] save editor: changes not saved when an earlier run ended are kept in " +
                                 save.string() + ".unsaved-1\n"))
            << log.Text();
    }
    // The header shows bare file names joined by a comma, while the log gives full paths.
    EXPECT_EQ(Port::Launcher::gLauncherRun.keptEditsNotice,
              "Unsaved editor changes of the last run are kept beside their files: older.sra.unsaved-1, "
              "tarvel.sra.unsaved-1");
    EXPECT_FALSE(fs::exists(note));
    EXPECT_FALSE(Port::Launcher::TakeKeptEditsNote(mFolder.Path())) << "read once";

    // Something other than a file in the note's place is left alone and names nothing.
    fs::create_directory(note);
    EXPECT_FALSE(Port::Launcher::TakeKeptEditsNote(mFolder.Path()));
    EXPECT_TRUE(fs::is_directory(note));
    Port::Launcher::gLauncherRun.keptEditsNotice.clear();
}

// A quit signal with unsaved edits replaced the file that a link at the note named with one line. The note is the
// program's own: a link there (dangling or not) is neither read nor written, with one warning each time, and the
// edits are still kept beside the save.
TEST_F(OpenSaveEditorAction, ALinkAtTheKeptEditsNoteLeavesTheFileItNamesAlone) {
    const fs::path save = Console();
    mState.save = save.string();
    Fakes::TemporaryFolder elsewhere("quenlow-victim");
    const fs::path victim = elsewhere.Path() / "notes.txt";
    std::string text;
    for (int i = 0; text.size() < 105000; i++) {
        text += "line " + std::to_string(i) + " of the user's notes\n";
    }
    const fs::path note = mFolder.Path() / Port::Launcher::kKeptEditsNoteName;
    const std::string refused = note.string() + " (it is a symbolic link, which is not written through)";
    // The first pass links to an existing file and the second to a missing one. A write through a
    // dangling link would create the file it names, so that case needs its own check.
    for (const bool dangling : {false, true}) {
        // Removing a symbolic link removes the link and not its target, and removing a missing
        // path is no error, so both passes start clean.
        fs::remove(note);
        fs::remove(victim);
        if (!dangling) {
            Fakes::TemporaryFolder::Write(victim, text);
        }
        fs::create_symlink(victim, note);
        // Keeping the edits closed the editor in the pass before, so each pass opens it and edits
        // again.
        OpenSaveEditor(mState, -1, mEditor);
        ASSERT_TRUE(mEditor.IsOpen());
        Port::SaveEditorTesting::EditConsoleSave(mEditor, [](nlohmann::json& cur) { cur["options"]["progress"] = 3; });
        {
            Fakes::LogCapture log;
            // The result stays true although the note fails, because the edits themselves are
            // kept; the failed note shows up as a warning.
            EXPECT_TRUE(Port::Launcher::KeepEditsForQuit(mEditor, mFolder.Path()));
            EXPECT_EQ(log.Count("[warning] "), 1u) << log.Text();
            EXPECT_TRUE(
                log.Contains("[warning] save editor: the note for the next start could not be written to " + refused))
                << log.Text();
        }
        // The copy from the first pass is still there, so the second pass takes the next number
        // instead of overwriting it.
        EXPECT_TRUE(fs::exists(save.string() + ".unsaved-" + (dangling ? "2" : "1")));
        {
            Fakes::LogCapture log;
            EXPECT_FALSE(Port::Launcher::TakeKeptEditsNote(mFolder.Path()));
            EXPECT_EQ(log.Count("[warning] "), 1u) << log.Text();
        }
        // The refused read must not remove the link either, although a note that was read is
        // removed.
        EXPECT_TRUE(fs::is_symlink(note));
        EXPECT_EQ(fs::exists(victim), !dangling);
        // The whole text is compared, so a replaced, shortened or extended file would fail. A
        // missing file reads as an empty string here, which lets one line serve both passes.
        EXPECT_EQ(Fakes::TemporaryFolder::Read(victim), dangling ? "" : text);
    }
    Port::Launcher::gLauncherRun.keptEditsNotice.clear();
}

} // namespace
