#include "fakes/SmallDisk.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/AtomicFile.h"
#include "port/userfiles/protected_save.h"
#include "port/userfiles/save_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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

// With the backups folder a link into the user's own files, the first save deleted the oldest of the user's seven
// ".bak" files as if they were backups. Only copies named as the program names them go; a link named like one goes
// neither, and the file it names keeps its bytes.
TEST_F(ProtectedSave, PruningRemovesOnlyTheBackupsItNamedThroughALinkedFolder) {
    TemporaryFolder elsewhere("quenlow-victim");
    const fs::path mine = elsewhere.Path() / "mine";
    std::map<std::string, std::string> users;
    for (int i = 1; i <= 7; i++) {
        users["photo" + std::to_string(i) + ".bak"] = "the user's photo " + std::to_string(i);
    }
    users["10-2.bak.txt"] = "a note";
    users["2-1-0.bak"] = "a list";
    // Numbers shaped almost like the program's: too few digits, or padded with zeros.
    users["0007-3.bak"] = "take 3";
    users["1-1.bak"] = "take 1";
    users["0100000000000000000-0.bak"] = "padded";
    users["1000000000000000000-07.bak"] = "padded serial";
    for (const auto& [name, text] : users) {
        TemporaryFolder::Write(mine / name, text);
    }
    // Six copies of earlier runs, and a link named like the oldest copy of all.
    for (int i = 1; i <= 5; i++) {
        TemporaryFolder::Write(mine / ("100000000000000000" + std::to_string(i) + "-0.bak"), "old");
    }
    TemporaryFolder::Write(mine / "1000000000000000000-12.bak", "oldest");
    TemporaryFolder::Write(elsewhere.Path() / "target.txt", "named by a link");
    fs::create_symlink(elsewhere.Path() / "target.txt", mine / "1000000000000000000-0.bak");
    const fs::path save = mFolder.Path() / "s.sra";
    TemporaryFolder::Write(save, "current");
    fs::create_symlink(mine, save.string() + ".backups");

    ASSERT_TRUE(Save(save, "next"));

    for (const auto& [name, text] : users) {
        EXPECT_EQ(TemporaryFolder::Read(mine / name), text) << name;
    }
    EXPECT_TRUE(fs::is_symlink(mine / "1000000000000000000-0.bak"));
    EXPECT_EQ(TemporaryFolder::Read(elsewhere.Path() / "target.txt"), "named by a link");
    EXPECT_FALSE(fs::exists(mine / "1000000000000000000-12.bak")) << "the oldest copies of the program's go";
    EXPECT_FALSE(fs::exists(mine / "1000000000000000001-0.bak")) << "the oldest copies of the program's go";
    size_t copies = 0;
    for (const std::string& name : Names(mine)) {
        copies += users.count(name) == 0 && name != "1000000000000000000-0.bak" ? 1 : 0;
    }
    EXPECT_EQ(copies, Port::kSaveBackupsKept);
    EXPECT_TRUE(fs::is_symlink(save.string() + ".backups"));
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
    EXPECT_EQ(error, "Cannot create file: " + file.string() + " (File exists)");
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

// Saves kept in a synced folder through a link: the first write used to put a plain file in the link's place, and
// the synced copy stopped changing.
TEST_F(ProtectedSave, AWriteThroughALinkGoesToTheFileItNamesAndTheLinkStays) {
    const fs::path synced = mFolder.Path() / "synced/tarvel.sra";
    TemporaryFolder::Write(synced, "old");
    const fs::path save = mFolder.Path() / "saves/tarvel.sra";
    fs::create_directories(save.parent_path());
    fs::create_symlink("../synced/tarvel.sra", save);
    Save(save, "new");
    Save(save, "newer");
    EXPECT_TRUE(fs::is_symlink(save));
    EXPECT_EQ(TemporaryFolder::Read(synced), "newer");
    const auto backups = Names(save.string() + ".backups");
    ASSERT_EQ(backups.size(), 1u) << "beside the path the user named";
    EXPECT_EQ(TemporaryFolder::Read(fs::path(save.string() + ".backups") / backups[0]), "old");
    EXPECT_EQ(Names(synced.parent_path()), std::vector<std::string>{"tarvel.sra"}) << "no temporary left";
}

// A link to /dev/null failed every save with "Invalid argument".
TEST_F(ProtectedSave, ALinkToADeviceIsRefusedWithItsReason) {
    const fs::path save = mFolder.Path() / "tarvel.sra";
    fs::create_symlink("/dev/null", save);
    std::string error;
    EXPECT_FALSE(Save(save, "data", error));
    EXPECT_EQ(error, "Cannot write the save: " + save.string() +
                         " is a link to /dev/null, which is a device, not a regular file; it was left unchanged.");
    EXPECT_TRUE(fs::is_symlink(save));
    EXPECT_EQ(Names(mFolder.Path()), std::vector<std::string>{"tarvel.sra"});
}

// The backups were sorted by name alone: a backup made while the clock was late sorted first and was the one
// pruned.
TEST_F(ProtectedSave, PruningNeverRemovesTheBackupJustMade) {
    const fs::path save = mFolder.Path() / "s.sra";
    const fs::path backups = save.string() + ".backups";
    TemporaryFolder::Write(save, "current");
    for (int i = 0; i < 6; i++) {
        TemporaryFolder::Write(backups / ("9999999999999999999-" + std::to_string(i) + ".bak"), "later");
    }
    Save(save, "next");
    size_t current = 0;
    for (const std::string& name : Names(backups)) {
        current += TemporaryFolder::Read(backups / name) == "current" ? 1 : 0;
    }
    EXPECT_EQ(current, 1u);
    EXPECT_EQ(Names(backups).size(), 5u);
}

// Backups were copied and never synced: after a power cut the copy could be empty while the save was replaced.
TEST_F(ProtectedSave, ABackupThatCannotBeSyncedIsNoBackupAndTheSaveStays) {
    const fs::path save = mFolder.Path() / "s.sra";
    TemporaryFolder::Write(save, "current");
    Lumo::AtomicFile::SetSyncForTesting([](int fd) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096] = {};
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        if (length > 0 && std::string(target, static_cast<size_t>(length)).find(".backups/") != std::string::npos) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    });
    std::string error;
    EXPECT_FALSE(Save(save, "next", error));
    Lumo::AtomicFile::SetSyncForTesting(nullptr);
    EXPECT_EQ(error, "Cannot back up the existing save; it was kept unchanged: Input/output error");
    EXPECT_EQ(TemporaryFolder::Read(save), "current");
    EXPECT_TRUE(Names(save.string() + ".backups").empty()) << "no backup that was never on the disk";
    EXPECT_EQ(Names(mFolder.Path()), (std::vector<std::string>{"s.sra", "s.sra.backups"}));
}

// Temporaries of saves killed half way were never removed: 46 of them after 120 kills.
TEST_F(ProtectedSave, TemporariesOfEarlierRunsGoAtTheFirstSaveOfARun) {
    const fs::path save = mFolder.Path() / "s.sra";
    const fs::path backups = save.string() + ".backups";
    TemporaryFolder::Write(save, "current");
    const std::string future = ".tarvel-save-9000000000000000000-0";
    for (const fs::path& stale :
         {mFolder.Path() / ".tarvel-save-1000000000000000000-3", backups / ".tarvel-save-1000000000000000000-4"}) {
        TemporaryFolder::Write(stale, "half");
    }
    TemporaryFolder::Write(mFolder.Path() / future, "another run's, still going");
    Save(save, "next");
    EXPECT_EQ(Names(mFolder.Path()), (std::vector<std::string>{future, "s.sra", "s.sra.backups"}));
    EXPECT_EQ(Names(backups).size(), 1u);
    EXPECT_EQ(fs::path(Names(backups)[0]).extension(), ".bak");
}

// On a nearly full disk each failed backup copy left a truncated ".bak"; pruning then kept the newest five by name
// and one successful save deleted the good backups. The message said "Input/output error" for a full disk.
TEST_F(ProtectedSave, AFullDiskLeavesNoPartialBackupAndNamesItsCause) {
    const fs::path disk = mFolder.Path() / "disk";
    fs::create_directories(disk);
    const int status = Fakes::SmallDisk::Run(disk.string(), 256 * 1024, [&disk] {
        const fs::path save = disk / "tarvel.sra";
        const fs::path backups = save.string() + ".backups";
        const std::string old(8192, 'O');
        TemporaryFolder::Write(save, old);
        for (int i = 1; i <= 3; i++) {
            TemporaryFolder::Write(backups / ("100000000000000000" + std::to_string(i) + "-0.bak"), old);
        }
        // Room for the new save's temporary, not for the backup copy after it.
        if (!Fakes::SmallDisk::FillLeaving(disk.string(), (disk / "filler").string(), 12 * 1024)) {
            return 10;
        }
        const std::string next(8192, 'N');
        for (int attempt = 0; attempt < 4; attempt++) {
            std::string error;
            if (Port::WriteProtectedSave(save, reinterpret_cast<const uint8_t*>(next.data()), next.size(), error)) {
                return 11;
            }
            if (error != "Cannot back up the existing save; it was kept unchanged: No space left on device") {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 12;
            }
        }
        if (Names(backups).size() != 3 || TemporaryFolder::Read(save) != old) {
            return 13;
        }
        // No room even for the temporary: the message names the save (not the hidden temporary) and says why.
        Fakes::SmallDisk::FillLeaving(disk.string(), (disk / "filler").string(), 0);
        std::string error;
        Port::WriteProtectedSave(save, reinterpret_cast<const uint8_t*>(next.data()), next.size(), error);
        if (error != "Could not finish writing: " + save.string() + " (No space left on device)") {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 14;
        }
        fs::remove(disk / "filler");
        if (!Port::WriteProtectedSave(save, reinterpret_cast<const uint8_t*>(next.data()), next.size(), error)) {
            return 15;
        }
        size_t whole = 0;
        for (const std::string& name : Names(backups)) {
            whole += TemporaryFolder::Read(backups / name) == old ? 1 : 0;
        }
        return Names(backups).size() == 4 && whole == 4 && Names(disk).size() == 2 ? 0 : 16;
    });
    if (status == Fakes::SmallDisk::kUnavailable) {
        GTEST_SKIP() << "this machine mounts no private tmpfs";
    }
    EXPECT_EQ(status, 0);
}

TEST(SavePaths, PathTextIsTheNativeBytes) {
    EXPECT_EQ(Port::PathUtf8(fs::path("saves/t\xc3\xa4rvel.sra")), "saves/t\xc3\xa4rvel.sra");
    TemporaryFolder folder;
    std::FILE* file = Port::OpenFileUtf8(folder.Path() / "x", "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

// A process that ended, for names that carry its id.
pid_t EndedProcess() {
    const pid_t ended = ::fork();
    if (ended == 0) {
        std::_Exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    return ended;
}

// Temporaries older than a run's start were all taken for abandoned: another program's write in progress lost its
// temporary, and its save failed.
TEST_F(ProtectedSave, OnlyTemporariesWhoseWriterEndedAreSwept) {
    const fs::path save = mFolder.Path() / "s.sra";
    TemporaryFolder::Write(save, "current");
    const std::string live = ".tarvel-save-1000000000000000000-3." + std::to_string(::getppid());
    const std::string ended = ".tarvel-save-1000000000000000000-4." + std::to_string(EndedProcess());
    const std::string unknown = ".tarvel-save-1000000000000000000-5.notapid";
    for (const std::string& name : {live, ended, unknown}) {
        TemporaryFolder::Write(mFolder.Path() / name, "half");
    }
    Save(save, "next");
    EXPECT_EQ(Names(mFolder.Path()), (std::vector<std::string>{live, unknown, "s.sra", "s.sra.backups"}));
    // This run's own temporaries carry its id.
    static fs::path sFolder;
    static std::vector<std::string> sSeen;
    sFolder = mFolder.Path();
    sSeen.clear();
    Port::SetProtectedSaveStageHookForTesting([](Port::ProtectedSaveStage stage) {
        if (stage == Port::ProtectedSaveStage::TemporaryWritten) {
            sSeen = Names(sFolder);
        }
    });
    Save(save, "again");
    const std::string own = "." + std::to_string(::getpid());
    EXPECT_EQ(std::count_if(sSeen.begin(), sSeen.end(), [&](const std::string& n) { return n.ends_with(own); }), 1)
        << ::testing::PrintToString(sSeen);
}

// The sweep read the numbers of a temporary's name with from_chars, which takes leading zeros and a minus sign: the
// user's ".tarvel-save-0007-3" and ".tarvel-save--5-0.999999" went from a backups folder that is a link into their
// files. Only the form the program writes is a temporary.
TEST_F(ProtectedSave, TheSweepTakesOnlyTheExactFormOfATemporaryName) {
    TemporaryFolder elsewhere("quenlow-victim");
    const fs::path mine = elsewhere.Path() / "mine";
    const std::string ended = std::to_string(EndedProcess());
    const std::string stamp = "1000000000000000000";
    const std::vector<std::string> users = {
        ".tarvel-save-0007-3",
        ".tarvel-save-5-0",
        ".tarvel-save--5-0.999999",
        ".tarvel-save-1-1.4000000",
        ".tarvel-save-0" + stamp.substr(1) + "-1." + ended,
        ".tarvel-save-" + stamp + "-01." + ended,
        ".tarvel-save-" + stamp + "-1.0" + ended,
        ".tarvel-save-" + stamp + "-1.+" + ended,
        ".tarvel-save-" + stamp + "--1." + ended,
        ".tarvel-save-" + stamp + "-1." + ended + ".txt",
        ".tarvel-save-" + stamp + "-1-2." + ended,
        ".tarvel-save-9999999999999999999-1." + ended,
        ".tarvel-save-" + stamp + "-1.0",
    };
    for (const std::string& name : users) {
        TemporaryFolder::Write(mine / name, "the user's");
    }
    const std::vector<std::string> swept = {".tarvel-save-" + stamp + "-7." + ended, ".tarvel-save-" + stamp + "-8"};
    for (const std::string& name : swept) {
        TemporaryFolder::Write(mine / name, "half");
    }
    const fs::path save = mFolder.Path() / "s.sra";
    TemporaryFolder::Write(save, "current");
    fs::create_symlink(mine, save.string() + ".backups");
    ASSERT_TRUE(Save(save, "next"));
    for (const std::string& name : users) {
        EXPECT_EQ(TemporaryFolder::Read(mine / name), "the user's") << name;
    }
    for (const std::string& name : swept) {
        EXPECT_FALSE(fs::exists(mine / name)) << name;
    }
}

// A sparse gigabyte in a cartridge save's place was copied whole into its backups; a folder there gave "Invalid
// argument" and left an empty backup folder.
TEST_F(ProtectedSave, WhatCannotBeASaveIsLeftAsItIsWithItsReason) {
    const fs::path save = mFolder.Path() / "s.sra";
    { std::ofstream sparse(save, std::ios::binary); }
    fs::resize_file(save, uint64_t{1} << 30);
    std::string error;
    EXPECT_FALSE(Save(save, "next", error));
    EXPECT_EQ(error, "Cannot back up the existing save; it was kept unchanged: " + save.string() +
                         " holds 1073741824 bytes, more than the 1048576 a save of its kind holds");
    EXPECT_EQ(fs::file_size(save), uint64_t{1} << 30);
    EXPECT_EQ(Names(mFolder.Path()), std::vector<std::string>{"s.sra"});

    fs::resize_file(save, Port::kLargestBackedUpSave);
    EXPECT_TRUE(Save(save, "next", error)) << error;
    EXPECT_EQ(Names(save.string() + ".backups").size(), 1u);

    const fs::path folder = mFolder.Path() / "folder.sav";
    fs::create_directories(folder);
    EXPECT_FALSE(Save(folder, "next", error));
    EXPECT_EQ(error,
              "Cannot write the save: " + folder.string() + " is a folder, not a regular file; it was left unchanged.");
    EXPECT_FALSE(fs::exists(folder.string() + ".backups"));
}

// A file made by WriteNew was written under its final name: an import killed half way left a truncated save there.
TEST_F(ProtectedSave, WriteNewCutShortLeavesNothingUnderTheFinalName) {
    const fs::path file = mFolder.Path() / "old-imported.sra";
    // The file-size signal's default ends the writer in the middle of its write.
    const int status = Fakes::SmallDisk::RunWithFileSizeLimit(4096, true, [&] {
        const std::string bytes(32768, 'N');
        std::string error;
        Port::WriteNew(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
        return 0;
    });
    EXPECT_EQ(status, 128 + SIGXFSZ);
    EXPECT_FALSE(fs::exists(file));
    // The next file of that name is whole, and the killed write's temporary is gone.
    const std::string bytes(32768, 'M');
    std::string error;
    ASSERT_TRUE(Port::WriteNew(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error)) << error;
    EXPECT_EQ(TemporaryFolder::Read(file), bytes);
    EXPECT_EQ(Names(mFolder.Path()), std::vector<std::string>{"old-imported.sra"});
}

// A temporary named after the new file ran past the file system's limit on names that fit it themselves.
TEST_F(ProtectedSave, WriteNewMakesANameAsLongAsTheFileSystemAllows) {
    const uint8_t byte = 7;
    std::string error;
    const fs::path longest = mFolder.Path() / std::string(255, 'n');
    EXPECT_TRUE(Port::WriteNew(longest, &byte, 1, error)) << error;
    const fs::path over = mFolder.Path() / std::string(256, 'n');
    EXPECT_FALSE(Port::WriteNew(over, &byte, 1, error));
    EXPECT_EQ(error, "Cannot create file: " + over.string() + " (File name too long)");
    EXPECT_EQ(Names(mFolder.Path()), std::vector<std::string>{std::string(255, 'n')});
}

} // namespace
