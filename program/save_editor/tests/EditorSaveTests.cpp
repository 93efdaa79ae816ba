#include "program/save_editor/tests/EditorFixture.h"

#include "fakes/LogCapture.h"
#include "save_model/tarvel_save_tobik.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace EditorTesting;
namespace fs = std::filesystem;

class EditorSave : public EditorFiles {
protected:
    void EditConsole(int progress = 3) {
        State().doc.cur["options"]["progress"] = progress;
        State().doc.Changed();
    }
    void EditTobik(size_t i, int money = 4321) {
        State().doc.tobiks[i].cur["trainer"]["money"] = money;
        State().doc.Changed();
    }
    static bool Exists(const std::string& path) { return fs::exists(path); }
    std::string ChangedOnDisk(const std::string& name) {
        return "The save could not be written: " + name +
               " changed on disk since it was opened. Discard to load it again.";
    }
};

// What Save does in each situation on disk, file by file: a written file holds what the model encodes and its
// ".bak" the bytes it had; a file not written keeps its bytes and gets no ".bak".
TEST_F(EditorSave, ChecksEveryFileAgainstTheDiskThenWrites) {
    struct Case {
        const char* name;
        bool swapped; // the console save is on disk in another byte order
        bool editConsole;
        bool editTobik;
        bool consoleMoved; // another program changed the file after Open
        bool tobikMoved;
        const char* toast;
        const char* error;
        bool consoleWritten;
        bool tobikWritten;
    };
    const std::string saved = " (the previous version is kept as .bak)";
    const std::string moved = " changed on disk since it was opened. Discard to load it again.";
    const Case cases[] = {
        {"clean open", false, false, false, false, false, "Nothing to save", "", false, false},
        {"foreign order", true, false, false, false, false, "Saved game.sra", "", true, false},
        {"console and Tobik", false, true, true, false, false, "Saved game.sra and p1.sav", "", true, true},
        {"only the Tobik save", false, false, true, false, false, "Saved p1.sav", "", false, true},
        {"console moved", false, true, true, true, false, "", "game.sra", false, false},
        {"console moved, Tobik edited", false, false, true, true, false, "", "game.sra", false, false},
        {"edited Tobik moved", false, true, true, false, true, "", "p1.sav", false, false},
        {"unedited Tobik moved", false, true, false, false, true, "Saved game.sra", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes fresh = tarvel_save::NewSaveBytes();
        WriteBytes(Console(), c.swapped ? WordSwapped(fresh) : fresh);
        fs::remove(Console() + ".bak");
        fs::remove(TobikSave(1) + ".bak");
        const Port::SaveEditorTobik cart = AddTobik(1);
        OpenEditor({cart});
        if (c.consoleMoved) {
            nlohmann::json other = State().doc.base;
            other["options"]["progress"] = 2;
            WriteBytes(Console(), tarvel_save::SaveFile::FromDict(other).data);
        }
        if (c.tobikMoved) {
            WriteBytes(cart.save, WesternTobik(0x90));
        }
        if (c.editConsole) {
            EditConsole();
        }
        if (c.editTobik) {
            EditTobik(0);
        }
        const Bytes consoleBefore = ReadBytes(Console());
        const Bytes tobikBefore = ReadBytes(cart.save);
        const Bytes consoleNew = tarvel_save::EncodeEdit(State().doc.base, State().doc.cur);
        const Bytes tobikNew =
            tarvel_save::tobik::ApplyEdit(tobikBefore, State().doc.tobiks[0].base, State().doc.tobiks[0].cur);

        State().Save();
        EXPECT_EQ(State().notices.toast,
                  *c.toast ? c.toast + (std::string(c.toast).rfind("Saved", 0) == 0 ? saved : "") : "");
        EXPECT_EQ(State().notices.error,
                  *c.error ? "The save could not be written: " + std::string(c.error) + moved : "");
        EXPECT_EQ(ReadBytes(Console()), c.consoleWritten ? consoleNew : consoleBefore);
        EXPECT_EQ(ReadBytes(cart.save), c.tobikWritten ? tobikNew : tobikBefore);
        EXPECT_EQ(Exists(Console() + ".bak"), c.consoleWritten);
        EXPECT_EQ(Exists(cart.save + ".bak"), c.tobikWritten);
        if (c.consoleWritten) {
            EXPECT_EQ(ReadBytes(Console() + ".bak"), consoleBefore);
        }
        if (c.tobikWritten) {
            EXPECT_EQ(ReadBytes(cart.save + ".bak"), tobikBefore);
        }
        EXPECT_EQ(mEditor.HasUnsavedChanges(), !State().notices.error.empty());
        if (State().notices.error.empty()) {
            // What was written is what the editor now holds; a second Save has nothing to do.
            State().Save();
            EXPECT_EQ(State().notices.toast, "Nothing to save");
            EXPECT_EQ(ReadBytes(Console()), c.consoleWritten ? consoleNew : consoleBefore);
        }
    }
}

TEST_F(EditorSave, AnotherTobikSaveIsLeftAlone) {
    const Port::SaveEditorTobik first = AddTobik(1);
    const Port::SaveEditorTobik second = AddTobik(2);
    const Bytes untouched = ReadBytes(second.save);
    OpenEditor({first, second});
    EditConsole();
    EditTobik(0);
    State().Save();
    EXPECT_TRUE(State().notices.error.empty()) << State().notices.error;
    EXPECT_EQ(ReadBytes(second.save), untouched);
    EXPECT_FALSE(Exists(second.save + ".bak"));
    EXPECT_EQ(tarvel_save::PyInt(State().doc.base["options"]["progress"]), 3);
    EXPECT_EQ(tarvel_save::PyInt(State().doc.tobiks[0].base["trainer"]["money"]), 4321);
}

// The model sets aside a console save it does not recognise before replacing it; a Tobik save is never one, and
// used to leave a copy beside itself, with a warning that it was not a valid save, on every write.
TEST_F(EditorSave, ATobikSaveIsNotSetAsideAsAnUnrecognisedConsoleSave) {
    const Port::SaveEditorTobik cart = AddTobik(1);
    OpenEditor({cart});
    for (int money : {10, 20}) {
        EditTobik(0, money);
        State().Save();
        ASSERT_TRUE(State().notices.error.empty()) << State().notices.error;
    }
    for (const auto& entry : fs::directory_iterator(mFolder.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".invalid-"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(Exists(cart.save + ".bak"));
}

// ".bak" holds only the version before the latest write; the one from before the editor stays in ".backups".
TEST_F(EditorSave, TwoSavesInARowKeepTheVersionFromBeforeTheEditor) {
    const Bytes original = ReadBytes(Console());
    const Port::SaveEditorTobik cart = AddTobik(1);
    const Bytes originalTobik = ReadBytes(cart.save);
    OpenEditor({cart});
    EditConsole(1);
    EditTobik(0, 10);
    State().Save();
    const Bytes afterFirst = ReadBytes(Console());
    EditConsole(2);
    EditTobik(0, 20);
    State().Save();
    ASSERT_TRUE(State().notices.error.empty()) << State().notices.error;
    EXPECT_EQ(ReadBytes(Console() + ".bak"), afterFirst);

    for (const auto& [save, before] : {std::pair{Console(), original}, std::pair{cart.save, originalTobik}}) {
        const fs::path backups = save + ".backups";
        ASSERT_TRUE(fs::is_directory(backups)) << backups;
        std::vector<Bytes> kept;
        for (const auto& entry : fs::directory_iterator(backups)) {
            kept.push_back(ReadBytes(entry.path()));
        }
        ASSERT_EQ(kept.size(), 1u) << backups;
        EXPECT_EQ(kept[0], before) << backups;
    }
}

TEST_F(EditorSave, DiscardLoadsAFileChangedOnDisk) {
    OpenEditor();
    nlohmann::json other = State().doc.base;
    other["options"]["progress"] = 2;
    WriteBytes(Console(), tarvel_save::SaveFile::FromDict(other).data);
    EditConsole();
    State().Save();
    EXPECT_FALSE(State().notices.error.empty());
    State().doc.Load();
    EXPECT_EQ(tarvel_save::PyInt(State().doc.cur["options"]["progress"]), 2);
    EXPECT_FALSE(mEditor.HasUnsavedChanges());
}

TEST_F(EditorSave, SaveAndCloseWithAnErrorStaysOpen) {
    OpenEditor();
    EditConsole();
    auto& impl = State();
    impl.RequestClose();
    ASSERT_TRUE(impl.dialogs.confirm);
    Bytes other = ReadBytes(Console());
    other[100] ^= 0xFF;
    WriteBytes(Console(), other);
    auto saveAndClose = std::move(impl.dialogs.confirm->action);
    impl.dialogs.confirm.reset();
    saveAndClose();
    EXPECT_TRUE(mEditor.IsOpen());
    EXPECT_EQ(impl.notices.error.rfind("The save could not be written: ", 0), 0u) << impl.notices.error;
    EXPECT_EQ(ReadBytes(Console()), other);

    // Once the disk is as it was, Save and close writes and closes.
    OpenEditor();
    EditConsole();
    impl.RequestClose();
    auto again = std::move(impl.dialogs.confirm->action);
    impl.dialogs.confirm.reset();
    again();
    EXPECT_FALSE(mEditor.IsOpen());
    EXPECT_TRUE(impl.notices.error.empty()) << impl.notices.error;
    EXPECT_EQ(tarvel_save::PyInt(tarvel_save::SaveFile::Load(Console()).ToDict()["options"]["progress"]), 3);
}

TEST_F(EditorSave, CloseWithoutSavingKeepsTheEditsInMemoryOnly) {
    const Bytes console = ReadBytes(Console());
    OpenEditor();
    EditConsole();
    State().RequestClose();
    ASSERT_TRUE(State().dialogs.confirm && State().dialogs.confirm->other);
    auto closeWithout = std::move(State().dialogs.confirm->other);
    State().dialogs.confirm.reset();
    closeWithout();
    EXPECT_FALSE(mEditor.IsOpen());
    EXPECT_EQ(ReadBytes(Console()), console);
    EXPECT_EQ(tarvel_save::PyInt(State().doc.cur["options"]["progress"]), 3);
}

TEST_F(EditorSave, RepairOfAHealthySaveStaysClean) {
    OpenEditor();
    State().Repair();
    EXPECT_EQ(State().notices.toast, "Repaired. Save to keep it.");
    EXPECT_FALSE(mEditor.HasUnsavedChanges());
    State().Save();
    EXPECT_EQ(State().notices.toast, "Nothing to save");
}

TEST_F(EditorSave, RepairOfADamagedSaveMarksItChangedAndWritesNothing) {
    Bytes damaged = tarvel_save::NewSaveBytes();
    const tarvel_save::RecordRef& ref = tarvel_save::Records()[3];
    damaged[ref.offset + 5] ^= 0x40; // the primary copy's sum no longer matches
    WriteBytes(Console(), damaged);
    OpenEditor();
    ASSERT_FALSE(tarvel_save::IsValidRecord(*State().doc.AllRecords()[3].second));
    State().Repair();
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
    EXPECT_TRUE(tarvel_save::IsValidRecord(*State().doc.AllRecords()[3].second));
    EXPECT_EQ(ReadBytes(Console()), damaged);
}

// Nothing the model or the JSON library throws escapes an action: it reaches the error line.
TEST_F(EditorSave, FailuresOfTheModelReachTheErrorLine) {
    OpenEditor();
    auto& impl = State();
    impl.doc.cur["options"] = "not a record";
    impl.doc.Changed();
    EXPECT_NO_THROW(impl.Save());
    EXPECT_EQ(impl.notices.error.rfind("The save could not be written: ", 0), 0u);
    const nlohmann::json cur = impl.doc.cur;
    impl.notices.error.clear();
    EXPECT_NO_THROW(impl.Repair());
    EXPECT_FALSE(impl.notices.error.empty());
    EXPECT_EQ(impl.doc.cur, cur);

    fs::remove(Console());
    impl.doc.cur = impl.doc.base;
    EditConsole();
    impl.Save();
    EXPECT_EQ(impl.notices.error, "The save could not be written: cannot open " + Console());
}

// A run that must end without asking keeps each edited file's new bytes beside it, never over it or over an earlier
// copy, and closes the editor; a file that cannot be kept does not keep the others from being kept, and leaves the
// editor open with its edits.
TEST_F(EditorSave, UnsavedEditsAreKeptBesideTheirFiles) {
    const Port::SaveEditorTobik first = AddTobik(1);
    const Port::SaveEditorTobik second = AddTobik(2);
    const Bytes console = ReadBytes(Console());
    const Bytes tobik = ReadBytes(first.save);
    WriteBytes(Console() + ".unsaved-1", {1, 2, 3});
    OpenEditor({first, second});
    std::vector<std::string> kept;
    std::string error;
    EXPECT_TRUE(mEditor.KeepUnsavedAside(kept, error)) << "nothing unsaved: nothing to keep";
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(mEditor.IsOpen());

    EditConsole();
    EditTobik(0);
    const Bytes consoleEdit = tarvel_save::EncodeEdit(State().doc.base, State().doc.cur);
    const Bytes tobikEdit = tarvel_save::tobik::ApplyEdit(tobik, State().doc.tobiks[0].base, State().doc.tobiks[0].cur);
    ASSERT_TRUE(mEditor.KeepUnsavedAside(kept, error)) << error;
    EXPECT_EQ(kept, (std::vector<std::string>{Console() + ".unsaved-2", first.save + ".unsaved-1"}));
    EXPECT_EQ(ReadBytes(Console() + ".unsaved-2"), consoleEdit);
    EXPECT_EQ(ReadBytes(first.save + ".unsaved-1"), tobikEdit);
    EXPECT_EQ(ReadBytes(Console() + ".unsaved-1"), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadBytes(Console()), console);
    EXPECT_EQ(ReadBytes(first.save), tobik);
    EXPECT_FALSE(Exists(second.save + ".unsaved-1"));
    EXPECT_FALSE(Exists(Console() + ".bak"));
    EXPECT_FALSE(mEditor.IsOpen());
    EXPECT_FALSE(mEditor.HasUnsavedChanges());

    // The Tobik save went away after the editor read it: the console save is still kept, and the editor stays.
    OpenEditor({first});
    EditConsole(4);
    EditTobik(0, 99);
    fs::remove(first.save);
    EXPECT_FALSE(mEditor.KeepUnsavedAside(kept, error));
    EXPECT_EQ(kept, std::vector<std::string>{Console() + ".unsaved-3"});
    EXPECT_EQ(error.rfind("p1.sav: ", 0), 0u) << error;
    EXPECT_FALSE(Exists(first.save + ".unsaved-2"));
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
}

// The log names every file a save wrote, and only those.
TEST_F(EditorSave, TheLogNamesTheFilesASaveWrote) {
    const Port::SaveEditorTobik first = AddTobik(1);
    OpenEditor({first});
    EditTobik(0);
    Fakes::LogCapture log;
    State().Save();
    EXPECT_EQ(log.Text(), "[info] save editor: saved " + first.save + ", the previous version kept as .bak\n");
    log.Clear();
    State().Save();
    EXPECT_EQ(log.Text(), "") << "nothing to save";
}

} // namespace
