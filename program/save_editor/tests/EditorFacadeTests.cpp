/*
 * Opens the editor on real files in a temporary folder and checks what it takes in, what it leaves
 * out and how it closes, without drawing a frame. The tests call Open and then read the document,
 * view, dialogs and notices through State(). Edits are written straight into the working
 * dictionaries, so Changed() has to follow before HasUnsavedChanges() is asked. Back() works from
 * the top down: open dialogs go first, and the editor itself closes last, after a question if
 * there are edits.
 */
#include "program/save_editor/tests/EditorFixture.h"

#include "fakes/Watchdog.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace {

using namespace EditorTesting;

class EditorFacade : public EditorFiles {};

// Five players: a Western save, no save, a Japanese cartridge, a save that is gone, another Western save.
TEST_F(EditorFacade, OpenKeepsTheWesternSavesThatExistAndNamesTheJapaneseOne) {
    const std::vector<Port::SaveEditorTobik> entries{
        AddTobik(1), {"Player 2", "", ""}, AddTobik(3, true), {"Player 4", TobikSave(4), TobikCart(4)}, AddTobik(5)};
    struct Case {
        int tobikSection;
        const char* section;
    };
    // The index counts the players passed in, while the page key counts the saves that were
    // opened. Entry 4 is the second save kept, so it leads to tobik1; entries 1 to 3 have no page
    // and lead to the overview, as -1 does.
    for (const Case& c : {Case{-1, "overview"}, Case{0, "tobik0"}, Case{1, "overview"}, Case{2, "overview"},
                          Case{3, "overview"}, Case{4, "tobik1"}}) {
        std::string error;
        ASSERT_TRUE(mEditor.Open(Console(), entries, c.tobikSection, &error)) << error;
        EXPECT_EQ(State().view.section, c.section) << c.tobikSection;
        EXPECT_EQ(State().view.scrollTo, c.section) << c.tobikSection;
    }
    // Still two after six calls of Open, so each call replaces the list and does not add to it.
    ASSERT_EQ(State().doc.tobiks.size(), 2u);
    EXPECT_EQ(State().doc.tobiks[0].label, "Player 1");
    EXPECT_EQ(State().doc.tobiks[0].name, "p1.sav");
    EXPECT_EQ(State().doc.tobiks[0].title, "Vorplin Cirvan");
    EXPECT_EQ(State().doc.tobiks[1].label, "Player 5");
    // A player without a path and one whose file is gone are left out silently; a file that exists
    // but is not edited gets a line.
    ASSERT_EQ(State().doc.skipped.size(), 1u);
    EXPECT_EQ(State().doc.skipped[0].rfind("Player 3's Japanese Tobik save is not edited here", 0), 0u);
    EXPECT_EQ(State().doc.fileName, "game.sra");
    EXPECT_FALSE(mEditor.HasUnsavedChanges());
}

// A file far larger than a Tobik save is refused from its size, and the overview says why it is missing.
TEST_F(EditorFacade, RefusesATobikSaveOverThirtyTwoKibibytesAndSaysSo) {
    Port::SaveEditorTobik big = AddTobik(1);
    Bytes bytes = WesternTobik();
    // The front remains a valid Western save, so the length is the one thing that can be refused.
    bytes.resize(40 * 1024, 0);
    WriteBytes(big.save, bytes);
    OpenEditor({big, AddTobik(2)});
    ASSERT_EQ(State().doc.tobiks.size(), 1u);
    EXPECT_EQ(State().doc.tobiks[0].label, "Player 2");
    ASSERT_EQ(State().doc.skipped.size(), 1u);
    EXPECT_NE(State().doc.skipped[0].find("larger than a 32 KiB Tobik save"), std::string::npos)
        << State().doc.skipped[0];
    // The reader itself throws, while Open turns the same failure into a line for the overview and
    // goes on.
    EXPECT_THROW(Port::SaveEditor::Impl::Document::ReadTobikFile(big.save), tarvel_save::Error);
}

// A truncated save of an enabled slot vanished from the editor without a word, while an oversized one was named: every
// file that is there but cannot be edited is named on the overview with its reason, and the other slot still opens.
TEST_F(EditorFacade, ATobikSaveThatIsThereButCannotBeEditedIsNamedWithItsReason) {
    struct Case {
        const char* name;
        // Puts the odd file at the given path. An ASSERT inside it leaves this function alone, so
        // the loop below still carries on with its own checks.
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"truncated", [](const std::string& p) { WriteBytes(p, Bytes(1000, 0)); },
         " holds 1000 bytes, not the 32 KiB of a Tobik save."},
        {"empty", [](const std::string& p) { WriteBytes(p, Bytes{}); },
         " holds 0 bytes, not the 32 KiB of a Tobik save."},
        {"one byte short", [](const std::string& p) { WriteBytes(p, Bytes(32767, 0)); },
         " holds 32767 bytes, not the 32 KiB of a Tobik save."},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         " is a FIFO, not a regular file."},
        {"a folder", [](const std::string& p) { std::filesystem::create_directories(p); },
         " is a folder, not a regular file."},
    };
    // Opening a FIFO that has no writer blocks a plain read, so the loop runs under a time limit
    // of 30 seconds.
    Fakes::Watchdog watchdog("Tobik saves that cannot be edited", std::chrono::seconds(30));
    for (const Case& c : cases) {
        Port::SaveEditorTobik odd = AddTobik(1);
        // AddTobik has just written a regular file here, and neither a FIFO nor a folder can be
        // made over an existing file.
        std::filesystem::remove(odd.save);
        c.make(odd.save);
        OpenEditor({odd, AddTobik(2)});
        ASSERT_EQ(State().doc.tobiks.size(), 1u) << c.name;
        EXPECT_EQ(State().doc.tobiks[0].label, "Player 2") << c.name;
        ASSERT_EQ(State().doc.skipped.size(), 1u) << c.name;
        EXPECT_EQ(State().doc.skipped[0], "Player 1's Tobik save is not edited here: " + odd.save + c.reason);
        // The next round writes a regular file to the same path first. A FIFO left there would
        // block that write for want of a reader, and a folder could not be opened for it.
        std::filesystem::remove_all(odd.save);
    }
}

TEST_F(EditorFacade, AShortConsoleSaveLeavesTheEditorAsItWas) {
    const std::string shortSave = (mFolder.Path() / "short.sra").string();
    Bytes bytes = tarvel_save::NewSaveBytes();
    bytes.resize(32767);
    WriteBytes(shortSave, bytes);
    const std::string missing = (mFolder.Path() / "missing.sra").string();

    std::string error;
    EXPECT_FALSE(mEditor.Open(shortSave, {}, -1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(mEditor.IsOpen());

    OpenEditor({AddTobik(1)});
    State().view.section = "progress";
    for (const std::string& path : {shortSave, missing}) {
        error.clear();
        EXPECT_FALSE(mEditor.Open(path, {}, -1, &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_TRUE(mEditor.IsOpen());
        EXPECT_EQ(State().doc.path, Console());
        EXPECT_EQ(State().doc.tobiks.size(), 1u);
        EXPECT_EQ(State().view.section, "progress");
    }
    // Holds the message of the loop's last path, the missing one. The call after it shows that the
    // error argument can be left out.
    EXPECT_EQ(error, "cannot open " + missing);
    EXPECT_FALSE(mEditor.Open(missing, {}, -1));
}

// Unsaved means that the working values differ from the loaded ones, not that something was
// touched: putting the old value back clears the state, for the console save and for a Tobik save
// alike. Closing drops the edit.
TEST_F(EditorFacade, UnsavedChangesFollowTheDictionariesBothWays) {
    OpenEditor({AddTobik(1)});
    auto& impl = State();
    nlohmann::json& progress = impl.doc.cur["options"]["progress"];
    const nlohmann::json before = progress;
    progress = 3;
    impl.doc.Changed();
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
    progress = before;
    impl.doc.Changed();
    EXPECT_FALSE(mEditor.HasUnsavedChanges());

    impl.doc.tobiks[0].cur["trainer"]["money"] = 1234;
    impl.doc.Changed();
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
    impl.doc.tobiks[0].cur = impl.doc.tobiks[0].base;
    impl.doc.Changed();
    EXPECT_FALSE(mEditor.HasUnsavedChanges());

    impl.doc.cur["options"]["progress"] = 3;
    impl.doc.Changed();
    mEditor.Close();
    EXPECT_FALSE(mEditor.HasUnsavedChanges());
}

TEST_F(EditorFacade, BackClosesTheTopDialogFirstThenAsksToClose) {
    EXPECT_FALSE(mEditor.Back());
    OpenEditor();
    auto& impl = State();
    int resets = 0;
    impl.style.resetFocus = [&resets] { ++resets; };
    // All three dialogs are set at once to fix the order in which Back takes them: question,
    // picker, creature.
    impl.dialogs.confirm = Port::SaveEditor::Impl::Confirm{"question", "Yes", nullptr, "Cancel", nullptr, ""};
    impl.dialogs.picker = Port::SaveEditor::Impl::Picker{};
    impl.dialogs.dlg = Port::SaveEditor::Impl::CrinDlg{};

    EXPECT_TRUE(mEditor.Back());
    EXPECT_FALSE(impl.dialogs.confirm);
    EXPECT_TRUE(impl.dialogs.picker && impl.dialogs.dlg);
    EXPECT_TRUE(mEditor.Back());
    EXPECT_FALSE(impl.dialogs.picker);
    EXPECT_TRUE(impl.dialogs.dlg);
    EXPECT_TRUE(mEditor.Back());
    EXPECT_FALSE(impl.dialogs.dlg);
    // One focus reset for each dialog closed, so the pad does not stay on an item that is gone.
    EXPECT_EQ(resets, 3);

    // With edits the last Back asks; with none it closes.
    impl.doc.cur["options"]["progress"] = 1;
    impl.doc.Changed();
    EXPECT_TRUE(mEditor.Back());
    ASSERT_TRUE(impl.dialogs.confirm);
    EXPECT_EQ(impl.dialogs.confirm->text, "Save the changes before closing?");
    EXPECT_EQ(impl.dialogs.confirm->yes, "Save and close");
    EXPECT_EQ(impl.dialogs.confirm->otherLabel, "Close without saving");
    EXPECT_TRUE(mEditor.IsAsking());
    // Back on the question only withdraws it; the editor stays open with its edits.
    EXPECT_TRUE(mEditor.Back());
    EXPECT_FALSE(mEditor.IsAsking());
    impl.doc.cur = impl.doc.base;
    impl.doc.Changed();
    EXPECT_TRUE(mEditor.Back());
    EXPECT_FALSE(mEditor.IsOpen());
    EXPECT_FALSE(mEditor.Back());
}

TEST_F(EditorFacade, ReopeningStartsOnTheOverviewWithTheEarlierPagePositions) {
    OpenEditor();
    // Used across Close and the second OpenEditor, so State() has to remain the same object
    // through both.
    auto& impl = State();
    impl.view.section = "options";
    impl.view.slot = 5;
    impl.view.box = 2;
    impl.view.tobikTab = 3;
    impl.notices.error = "old failure";
    impl.notices.toast = "old toast";
    mEditor.Close();
    EXPECT_FALSE(mEditor.IsOpen());
    OpenEditor();
    EXPECT_TRUE(mEditor.IsOpen());
    EXPECT_EQ(impl.view.section, "overview");
    EXPECT_EQ(impl.view.slot, 5);
    EXPECT_EQ(impl.view.box, 2);
    EXPECT_EQ(impl.view.tobikTab, 3);
    EXPECT_TRUE(impl.notices.error.empty());
    EXPECT_TRUE(impl.notices.toast.empty());
}

TEST_F(EditorFacade, AllRecordsListsTheTwentySevenRecordsInTableOrder) {
    OpenEditor();
    const auto records = State().doc.AllRecords();
    ASSERT_EQ(records.size(), 27u);
    EXPECT_EQ(records.front().first, "teams/0");
    EXPECT_EQ(records.back().first, "continue");
    // The second member points into the working dictionary, so an edit made through it reaches the
    // document.
    EXPECT_EQ(records.back().second, &State().doc.cur["continue"]);
}

// The column's labels carry their counts: a saved tournament, and an edited Tobik save once its page is listed.
TEST_F(EditorFacade, SectionLabelsCarryTheirCounts) {
    OpenEditor({AddTobik(1)});
    auto& impl = State();
    EXPECT_EQ(impl.SectionLabel("run", "Saved tournament"), "Saved tournament");
    impl.doc.cur["continue"]["flags"] = 1;
    EXPECT_EQ(impl.SectionLabel("run", "Saved tournament"), "Saved tournament  (1)");
    // The flag counts as a number only; the same digit as text does not mark a saved tournament.
    impl.doc.cur["continue"]["flags"] = "1";
    EXPECT_EQ(impl.SectionLabel("run", "Saved tournament"), "Saved tournament");
    EXPECT_EQ(impl.SectionLabel("tobik0", "Player 1"), "Player 1");
    impl.doc.tobiks[0].cur["trainer"]["money"] = 99;
    // The mark comes from comparing the save with its loaded state at the time of the call, so it
    // needs no Changed() first.
    EXPECT_EQ(impl.SectionLabel("tobik0", "Player 1"), "Player 1  (*)");
    impl.doc.tobiks[0].cur = impl.doc.tobiks[0].base;
    EXPECT_EQ(impl.SectionLabel("tobik0", "Player 1"), "Player 1");
    EXPECT_EQ(impl.SectionLabel("overview", "Overview"), "Overview");

    std::vector<std::string> keys;
    for (const auto& section : impl.Sections()) {
        keys.push_back(section.first);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"overview", "progress", "options", "teams", "boxes", "items", "run",
                                              "tobik0"}));
}

} // namespace
