#include "fakes/TemporaryFolder.h"
#include "port/userfiles/protected_save.h"
#include "port/userfiles/save_failure.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Fakes::TemporaryFolder;

namespace {

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ProtectedSave : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        Port::ProtectedSaves::Reset();
        Port::SaveFailures::Reset();
    }

    bool Save(const fs::path& path, const std::string& text, std::string& error) {
        return Port::WriteProtectedSave(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
    }
    bool Save(const fs::path& path, const std::string& text) {
        std::string error;
        const bool ok = Save(path, text, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    TemporaryFolder mFolder;
};

TEST_F(ProtectedSave, FirstWriteOfARunBacksUpTheOldFileOnce) {
    const fs::path save = mFolder.Path() / "saves/tarvel.sra";
    TemporaryFolder::Write(save, "old");
    Save(save, "new");
    EXPECT_EQ(TemporaryFolder::Read(save), "new");
    const auto backups = Names(save.string() + ".backups");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fs::path(backups[0]).extension(), ".bak");
    EXPECT_EQ(TemporaryFolder::Read(fs::path(save.string() + ".backups") / backups[0]), "old");
    Save(save, "newer");
    EXPECT_EQ(TemporaryFolder::Read(save), "newer");
    EXPECT_EQ(Names(save.string() + ".backups").size(), 1u);
    // Nothing but the save and its backup folder remains beside it.
    EXPECT_EQ(Names(save.parent_path()), (std::vector<std::string>{"tarvel.sra", "tarvel.sra.backups"}));
}

TEST_F(ProtectedSave, NewSaveGetsNoBackupFolder) {
    const fs::path save = mFolder.Path() / "deep/er/save.sra";
    Save(save, "first");
    Save(save, "second");
    EXPECT_EQ(TemporaryFolder::Read(save), "second");
    EXPECT_FALSE(fs::exists(save.string() + ".backups"));
}

TEST_F(ProtectedSave, KeepsTheFiveNewestBackupsAndLeavesOtherFilesAlone) {
    const fs::path save = mFolder.Path() / "s.sra";
    const fs::path backups = save.string() + ".backups";
    TemporaryFolder::Write(save, "current");
    for (int i = 1; i <= 6; i++) {
        TemporaryFolder::Write(backups / ("100000000000000000" + std::to_string(i) + "-0.bak"),
                               "old" + std::to_string(i));
    }
    TemporaryFolder::Write(backups / "notes.txt", "mine");
    fs::create_directories(backups / "folder.bak");
    Save(save, "next");
    const auto names = Names(backups);
    EXPECT_EQ(
        std::count_if(names.begin(), names.end(),
                      [&](const std::string& n) { return fs::path(n).extension() == ".bak" && n != "folder.bak"; }),
        5);
    EXPECT_FALSE(fs::exists(backups / "1000000000000000001-0.bak"));
    EXPECT_FALSE(fs::exists(backups / "1000000000000000002-0.bak"));
    EXPECT_TRUE(fs::exists(backups / "1000000000000000003-0.bak"));
    EXPECT_TRUE(fs::exists(backups / "notes.txt"));
    EXPECT_TRUE(fs::exists(backups / "folder.bak"));
}

TEST_F(ProtectedSave, EmptyWriteAndRelativeSpellingsShareOneEntry) {
    const fs::path save = mFolder.Path() / "a/b.sra";
    TemporaryFolder::Write(save, "old");
    const fs::path before = fs::current_path();
    fs::current_path(mFolder.Path());
    Save("a/../a/b.sra", "");
    Save("./a/b.sra", "x");
    fs::current_path(before);
    EXPECT_EQ(TemporaryFolder::Read(save), "x");
    EXPECT_EQ(Names(save.string() + ".backups").size(), 1u);
}

TEST_F(ProtectedSave, FolderThatCannotBeMadeFailsAndLeavesNothing) {
    TemporaryFolder::Write(mFolder.Path() / "file", "i am a file");
    std::string error;
    EXPECT_FALSE(Save(mFolder.Path() / "file/save.sra", "data", error));
    EXPECT_EQ(error.rfind("Cannot create save folder: ", 0), 0u) << error;
    EXPECT_EQ(TemporaryFolder::Read(mFolder.Path() / "file"), "i am a file");
}

TEST_F(ProtectedSave, FolderInTheSavesPlaceIsLeftAsItIsWithoutATemporary) {
    // A folder in the save's place cannot be replaced by a file.
    const fs::path save = mFolder.Path() / "s.sra";
    fs::create_directories(save / "inside");
    std::string error;
    EXPECT_FALSE(Save(save, "data", error));
    EXPECT_NE(error.find("Cannot"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(save / "inside"));
    for (const auto& name : Names(mFolder.Path())) {
        EXPECT_EQ(name.find(".tarvel-save-"), std::string::npos) << name;
    }
}

TEST_F(ProtectedSave, WriteNewNeverReplacesAnExistingFile) {
    const fs::path file = mFolder.Path() / "taken";
    TemporaryFolder::Write(file, "mine");
    std::string error;
    const uint8_t byte = 1;
    EXPECT_FALSE(Port::WriteNew(file, &byte, 1, error));
    EXPECT_EQ(error, "Cannot create file: " + file.string());
    EXPECT_EQ(TemporaryFolder::Read(file), "mine");
}

TEST_F(ProtectedSave, UniqueNamesNeverRepeatAndEndInTheSerial) {
    const std::string a = Port::Unique();
    const std::string b = Port::Unique();
    EXPECT_NE(a, b);
    const auto serial = [](const std::string& name) { return std::stoul(name.substr(name.rfind('-') + 1)); };
    EXPECT_EQ(serial(b), serial(a) + 1);
}

// Run in a forked child: ends the process at the given stage of its one protected write.
[[noreturn]] void KilledWriter(const fs::path& save, Port::ProtectedSaveStage killAt) {
    static Port::ProtectedSaveStage sKillAt;
    sKillAt = killAt;
    Port::SetProtectedSaveStageHookForTesting([](Port::ProtectedSaveStage stage) {
        if (stage == sKillAt) {
            ::kill(::getpid(), SIGKILL);
        }
    });
    const std::string text(4096, 'N');
    std::string error;
    Port::WriteProtectedSave(save, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
    std::_Exit(0);
}

class KilledWrite : public ProtectedSave, public ::testing::WithParamInterface<Port::ProtectedSaveStage> {};

TEST_P(KilledWrite, LeavesTheOldSaveIntact) {
    const fs::path save = mFolder.Path() / "saves/tarvel.sra";
    const std::string old(32768, 'O');
    TemporaryFolder::Write(save, old);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KilledWriter(save, GetParam());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(TemporaryFolder::Read(save), old);
    // The next run writes over the same save without trouble.
    Save(save, "after");
    EXPECT_EQ(TemporaryFolder::Read(save), "after");
}

INSTANTIATE_TEST_SUITE_P(Stages, KilledWrite,
                         ::testing::Values(Port::ProtectedSaveStage::TemporaryWritten,
                                           Port::ProtectedSaveStage::BeforeRename),
                         [](const auto& param) {
                             return param.param == Port::ProtectedSaveStage::TemporaryWritten ? "AfterTemporary"
                                                                                              : "BeforeRename";
                         });

TEST_F(ProtectedSave, FailureMailboxTellsEachDistinctFailureOnceUntilASaveSucceeds) {
    EXPECT_EQ(Port::TakeSaveFailure(), "");
    Port::ReportSaveFailure("Cannot create file: /s/.tarvel-save-1700000000000000000-3");
    Port::ReportSaveFailure("Cannot create file: /s/.tarvel-save-1700000000000000042-4"); // the same failure
    Port::ReportSaveFailure("Could not replace save; the previous file was preserved.");
    EXPECT_EQ(Port::TakeSaveFailure(), "Cannot create file: /s/.tarvel-save-1700000000000000000-3");
    EXPECT_EQ(Port::TakeSaveFailure(), "Could not replace save; the previous file was preserved.");
    EXPECT_EQ(Port::TakeSaveFailure(), "");
    Port::ReportSaveFailure("Could not replace save; the previous file was preserved.");
    EXPECT_EQ(Port::TakeSaveFailure(), "");

    Save(mFolder.Path() / "ok.sra", "fine");
    Port::ReportSaveFailure("Could not replace save; the previous file was preserved.");
    EXPECT_EQ(Port::TakeSaveFailure(), "Could not replace save; the previous file was preserved.");
}

TEST(SavePaths, PathTextIsTheNativeBytes) {
    EXPECT_EQ(Port::PathUtf8(fs::path("saves/t\xc3\xa4rvel.sra")), "saves/t\xc3\xa4rvel.sra");
    TemporaryFolder folder;
    std::FILE* file = Port::OpenFileUtf8(folder.Path() / "x", "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

} // namespace
