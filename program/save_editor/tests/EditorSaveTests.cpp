#include "program/save_editor/tests/EditorFixture.h"

#include <filesystem>

namespace {

using namespace EditorTesting;
namespace fs = std::filesystem;

class EditorSave : public EditorFiles {
protected:
    void EditConsole(int progress = 3) {
        State().cur["options"]["progress"] = progress;
        State().Changed();
    }
    void EditTobik(size_t i, int money = 4321) {
        State().tobiks[i].cur["trainer"]["money"] = money;
        State().Changed();
    }
    static bool Exists(const std::string& path) { return fs::exists(path); }
    std::string ChangedOnDisk(const std::string& name) {
        return "The save could not be written: " + name +
               " changed on disk since it was opened. Discard to load it again.";
    }
};

TEST_F(EditorSave, ACleanOpenHasNothingToSave) {
    const Bytes before = ReadBytes(Console());
    OpenEditor({AddTobik(1)});
    State().Save();
    EXPECT_EQ(State().toast, "Nothing to save");
    EXPECT_TRUE(State().error.empty());
    EXPECT_EQ(ReadBytes(Console()), before);
    EXPECT_FALSE(Exists(Console() + ".bak"));
    EXPECT_FALSE(Exists(TobikSave(1) + ".bak"));
}

TEST_F(EditorSave, AFileInAnotherByteOrderIsRewrittenOnce) {
    const Bytes console = ReadBytes(Console());
    WriteBytes(Console(), WordSwapped(console));
    OpenEditor();
    EXPECT_FALSE(mEditor.HasUnsavedChanges());
    State().Save();
    EXPECT_EQ(State().toast, "Saved game.sra (the previous version is kept as .bak)");
    EXPECT_EQ(ReadBytes(Console()), console);
    EXPECT_EQ(ReadBytes(Console() + ".bak"), WordSwapped(console));
    State().Save();
    EXPECT_EQ(State().toast, "Nothing to save");
    EXPECT_EQ(ReadBytes(Console() + ".bak"), WordSwapped(console));
}

TEST_F(EditorSave, WritesTheConsoleSaveAndAnEditedTobikSaveWithBackups) {
    const Bytes console = ReadBytes(Console());
    const Port::SaveEditorTobik first = AddTobik(1);
    const Port::SaveEditorTobik second = AddTobik(2);
    const Bytes tobik = ReadBytes(first.save);
    const Bytes untouched = ReadBytes(second.save);
    OpenEditor({first, second});
    EditConsole();
    EditTobik(0);
    State().Save();
    EXPECT_TRUE(State().error.empty()) << State().error;
    EXPECT_EQ(State().toast, "Saved game.sra and p1.sav (the previous version is kept as .bak)");
    EXPECT_FALSE(mEditor.HasUnsavedChanges());
    EXPECT_EQ(ReadBytes(Console() + ".bak"), console);
    EXPECT_EQ(ReadBytes(first.save + ".bak"), tobik);
    EXPECT_NE(ReadBytes(Console()), console);
    EXPECT_NE(ReadBytes(first.save), tobik);
    EXPECT_EQ(ReadBytes(second.save), untouched);
    EXPECT_FALSE(Exists(second.save + ".bak"));
    // What was written is what the editor now holds.
    EXPECT_EQ(tarvel_save::PyInt(State().base["options"]["progress"]), 3);
    EXPECT_EQ(tarvel_save::PyInt(State().tobiks[0].base["trainer"]["money"]), 4321);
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
    ASSERT_TRUE(State().error.empty()) << State().error;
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

TEST_F(EditorSave, AConsoleSaveChangedOnDiskStopsEverySave) {
    const Port::SaveEditorTobik cart = AddTobik(1);
    OpenEditor({cart});
    const Bytes tobik = ReadBytes(cart.save);
    // Another program changes the console save; only the Tobik save was edited.
    Bytes other = tarvel_save::SaveFile::FromDict([&] {
                      nlohmann::json d = State().base;
                      d["options"]["progress"] = 2;
                      return d;
                  }())
                      .data;
    WriteBytes(Console(), other);
    for (bool editConsole : {false, true}) {
        if (editConsole) {
            EditConsole();
        }
        EditTobik(0);
        State().Save();
        EXPECT_EQ(State().error, ChangedOnDisk("game.sra"));
        EXPECT_TRUE(State().toast.empty());
        EXPECT_EQ(ReadBytes(Console()), other);
        EXPECT_EQ(ReadBytes(cart.save), tobik);
        EXPECT_FALSE(Exists(Console() + ".bak"));
        EXPECT_FALSE(Exists(cart.save + ".bak"));
        EXPECT_TRUE(mEditor.HasUnsavedChanges());
    }
    // Discard loads the new file.
    State().Load();
    EXPECT_EQ(tarvel_save::PyInt(State().cur["options"]["progress"]), 2);
}

TEST_F(EditorSave, AnEditedTobikSaveChangedOnDiskIsNotWritten) {
    const Port::SaveEditorTobik cart = AddTobik(1);
    OpenEditor({cart});
    const Bytes console = ReadBytes(Console());
    const Bytes other = WesternTobik(0x90);
    WriteBytes(cart.save, other);
    EditConsole();
    EditTobik(0);
    State().Save();
    EXPECT_EQ(State().error, ChangedOnDisk("p1.sav"));
    EXPECT_EQ(ReadBytes(Console()), console);
    EXPECT_EQ(ReadBytes(cart.save), other);
}

TEST_F(EditorSave, AnUnchangedTobikSaveIsNeitherComparedNorWritten) {
    const Port::SaveEditorTobik cart = AddTobik(1);
    OpenEditor({cart});
    const Bytes other = WesternTobik(0x90);
    WriteBytes(cart.save, other);
    EditConsole();
    State().Save();
    EXPECT_TRUE(State().error.empty()) << State().error;
    EXPECT_EQ(State().toast, "Saved game.sra (the previous version is kept as .bak)");
    EXPECT_EQ(ReadBytes(cart.save), other);
    EXPECT_FALSE(Exists(cart.save + ".bak"));
}

TEST_F(EditorSave, SaveAndCloseWithAnErrorStaysOpen) {
    OpenEditor();
    EditConsole();
    auto& impl = State();
    impl.RequestClose();
    ASSERT_TRUE(impl.confirm);
    Bytes other = ReadBytes(Console());
    other[100] ^= 0xFF;
    WriteBytes(Console(), other);
    auto saveAndClose = std::move(impl.confirm->action);
    impl.confirm.reset();
    saveAndClose();
    EXPECT_TRUE(mEditor.IsOpen());
    EXPECT_EQ(impl.error.rfind("The save could not be written: ", 0), 0u) << impl.error;
    EXPECT_EQ(ReadBytes(Console()), other);

    // Once the disk is as it was, Save and close writes and closes.
    OpenEditor();
    EditConsole();
    impl.RequestClose();
    auto again = std::move(impl.confirm->action);
    impl.confirm.reset();
    again();
    EXPECT_FALSE(mEditor.IsOpen());
    EXPECT_TRUE(impl.error.empty()) << impl.error;
    EXPECT_EQ(tarvel_save::PyInt(tarvel_save::SaveFile::Load(Console()).ToDict()["options"]["progress"]), 3);
}

TEST_F(EditorSave, CloseWithoutSavingKeepsTheEditsInMemoryOnly) {
    const Bytes console = ReadBytes(Console());
    OpenEditor();
    EditConsole();
    State().RequestClose();
    ASSERT_TRUE(State().confirm && State().confirm->other);
    auto closeWithout = std::move(State().confirm->other);
    State().confirm.reset();
    closeWithout();
    EXPECT_FALSE(mEditor.IsOpen());
    EXPECT_EQ(ReadBytes(Console()), console);
    EXPECT_EQ(tarvel_save::PyInt(State().cur["options"]["progress"]), 3);
}

TEST_F(EditorSave, RepairOfAHealthySaveStaysClean) {
    OpenEditor();
    State().Repair();
    EXPECT_EQ(State().toast, "Repaired. Save to keep it.");
    EXPECT_FALSE(mEditor.HasUnsavedChanges());
    State().Save();
    EXPECT_EQ(State().toast, "Nothing to save");
}

TEST_F(EditorSave, RepairOfADamagedSaveMarksItChangedAndWritesNothing) {
    Bytes damaged = tarvel_save::NewSaveBytes();
    const tarvel_save::RecordRef& ref = tarvel_save::Records()[3];
    damaged[ref.offset + 5] ^= 0x40; // the primary copy's sum no longer matches
    WriteBytes(Console(), damaged);
    OpenEditor();
    ASSERT_FALSE(tarvel_save::IsValidRecord(*State().AllRecords()[3].second));
    State().Repair();
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
    EXPECT_TRUE(tarvel_save::IsValidRecord(*State().AllRecords()[3].second));
    EXPECT_EQ(ReadBytes(Console()), damaged);
}

// Nothing the model or the JSON library throws escapes an action: it reaches the error line.
TEST_F(EditorSave, FailuresOfTheModelReachTheErrorLine) {
    OpenEditor();
    auto& impl = State();
    impl.cur["options"] = "not a record";
    impl.Changed();
    EXPECT_NO_THROW(impl.Save());
    EXPECT_EQ(impl.error.rfind("The save could not be written: ", 0), 0u);
    const nlohmann::json cur = impl.cur;
    impl.error.clear();
    EXPECT_NO_THROW(impl.Repair());
    EXPECT_FALSE(impl.error.empty());
    EXPECT_EQ(impl.cur, cur);

    fs::remove(Console());
    impl.cur = impl.base;
    EditConsole();
    impl.Save();
    EXPECT_EQ(impl.error, "The save could not be written: cannot open " + Console());
}

} // namespace
