#include "save_model/tests/SaveModelFixture.h"

#include "fakes/ProgramRun.h"
#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo_box/Env.h"

#include <climits>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace SaveModelTesting;
namespace ts = tarvel_save;
namespace fs = std::filesystem;
using Fakes::TemporaryFolder;

namespace {

std::string Text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> SortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The path of an open file, as a sync sees it.
std::string PathOf(int fd) {
    char target[PATH_MAX] = {};
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// A temporary file of `path`: `path`.<process>.<counter>.tmp.
bool IsTemporaryOf(const std::string& name, const std::string& path) {
    if (!name.starts_with(path + ".") || !name.ends_with(".tmp")) {
        return false;
    }
    const std::string middle = name.substr(path.size() + 1, name.size() - path.size() - 5);
    return !middle.empty() && middle.find_first_not_of("0123456789.") == std::string::npos;
}

class BackupWrite : public ::testing::Test {
protected:
    void TearDown() override { Lumo::AtomicFile::SetSyncForTesting(nullptr); }

    std::string Save() const { return mFolder.File("tarvel.sra"); }

    TemporaryFolder mFolder;
    static inline std::vector<std::string> sSynced;
    static inline std::string sFailFor;
};

TEST_F(BackupWrite, ANewSaveGetsNoBackup) {
    const Bytes save = Fakes::FreshSram();
    ts::WriteWithBackup(Save(), save);
    EXPECT_EQ(TemporaryFolder::Read(Save()), Text(save));
    EXPECT_EQ(SortedNames(mFolder.Path()), std::vector<std::string>{"tarvel.sra"});
}

TEST_F(BackupWrite, ThePreviousFileBecomesTheBackup) {
    const Bytes old = Fakes::VariedSram(1);
    const Bytes next = Fakes::VariedSram(2);
    TemporaryFolder::Write(Save(), Text(old));
    std::string notice = "stale";
    ts::WriteWithBackup(Save(), next, &notice);
    EXPECT_EQ(TemporaryFolder::Read(Save()), Text(next));
    EXPECT_EQ(TemporaryFolder::Read(Save() + ".bak"), Text(old));
    EXPECT_EQ(notice, "");
    EXPECT_EQ(SortedNames(mFolder.Path()), (std::vector<std::string>{"tarvel.sra", "tarvel.sra.bak"}));
}

// The new bytes used to be renamed over the save unsynced: after a power cut the save could be empty.
TEST_F(BackupWrite, BothFilesAreSyncedBeforeTheirRenamesAndTheFolderAfter) {
    TemporaryFolder::Write(Save(), Text(Fakes::VariedSram(1)));
    sSynced.clear();
    Lumo::AtomicFile::SetSyncForTesting([](int fd) {
        sSynced.push_back(PathOf(fd));
        return 0;
    });
    ts::WriteWithBackup(Save(), Fakes::VariedSram(2));
    const std::string folder = fs::canonical(mFolder.Path()).string();
    const std::string save = fs::weakly_canonical(Save()).string();
    ASSERT_EQ(sSynced.size(), 4u);
    EXPECT_TRUE(IsTemporaryOf(sSynced[0], save + ".bak")) << sSynced[0];
    EXPECT_EQ(sSynced[1], folder);
    EXPECT_TRUE(IsTemporaryOf(sSynced[2], save)) << sSynced[2];
    EXPECT_EQ(sSynced[3], folder);
}

// The backup used to be rewritten in place: a write that failed half way destroyed the previous version too.
TEST_F(BackupWrite, AFailedBackupLeavesTheOldBackupAndTheSaveAlone) {
    TemporaryFolder::Write(Save(), Text(Fakes::VariedSram(1)));
    TemporaryFolder::Write(Save() + ".bak", "previous backup");
    Lumo::AtomicFile::SetSyncForTesting([](int) {
        errno = EIO;
        return -1;
    });
    EXPECT_EQ(ErrorOf([&] { ts::WriteWithBackup(Save(), Fakes::VariedSram(2)); }), "cannot write " + Save() + ".bak");
    EXPECT_EQ(TemporaryFolder::Read(Save() + ".bak"), "previous backup");
    EXPECT_EQ(TemporaryFolder::Read(Save()), Text(Fakes::VariedSram(1)));
    EXPECT_EQ(SortedNames(mFolder.Path()), (std::vector<std::string>{"tarvel.sra", "tarvel.sra.bak"}));
}

// An editor Save replaced the file that a link at ".bak" named with the old save. ".bak" is the program's own copy: a
// link there (dangling or not) stops the write before anything changes; a hard-linked one is let go of by the rename.
TEST_F(BackupWrite, ALinkInTheBackupsPlaceLeavesTheFileItNamesAlone) {
    TemporaryFolder elsewhere("quenlow-victim");
    const std::string victim = elsewhere.File("mine.txt");
    const std::string text = "my text beside the save\n";
    const Bytes old = Fakes::VariedSram(1);
    const Bytes next = Fakes::VariedSram(2);
    for (const bool dangling : {false, true}) {
        fs::remove(Save() + ".bak");
        fs::remove(victim);
        TemporaryFolder::Write(Save(), Text(old));
        if (!dangling) {
            TemporaryFolder::Write(victim, text);
        }
        fs::create_symlink(victim, Save() + ".bak");
        EXPECT_EQ(ErrorOf([&] { ts::WriteWithBackup(Save(), next); }),
                  "cannot write " + Save() + ".bak: it is a symbolic link, which is not written through");
        EXPECT_EQ(TemporaryFolder::Read(Save()), Text(old));
        EXPECT_EQ(fs::exists(victim), !dangling);
        EXPECT_EQ(TemporaryFolder::Read(victim), dangling ? "" : text);
        EXPECT_EQ(SortedNames(mFolder.Path()), (std::vector<std::string>{"tarvel.sra", "tarvel.sra.bak"}));
    }
    fs::remove(Save() + ".bak");
    TemporaryFolder::Write(victim, text);
    fs::create_hard_link(victim, Save() + ".bak");
    ts::WriteWithBackup(Save(), next);
    EXPECT_EQ(TemporaryFolder::Read(victim), text);
    EXPECT_EQ(TemporaryFolder::Read(Save() + ".bak"), Text(old));
    EXPECT_EQ(TemporaryFolder::Read(Save()), Text(next));
}

TEST_F(BackupWrite, AFailedTemporaryWriteLeavesTheSaveAsItWas) {
    const Bytes old = Fakes::VariedSram(1);
    TemporaryFolder::Write(Save(), Text(old));
    sFailFor = fs::weakly_canonical(Save()).string();
    // The backup's own temporary file syncs first; the new save's temporary file fails.
    Lumo::AtomicFile::SetSyncForTesting([](int fd) {
        if (IsTemporaryOf(PathOf(fd), sFailFor)) {
            errno = ENOSPC;
            return -1;
        }
        return 0;
    });
    const std::string error = ErrorOf([&] { ts::WriteWithBackup(Save(), Fakes::VariedSram(2)); });
    EXPECT_TRUE(IsTemporaryOf(error.substr(std::string("cannot write ").size()), Save())) << error;
    EXPECT_EQ(TemporaryFolder::Read(Save()), Text(old));
    EXPECT_EQ(TemporaryFolder::Read(Save() + ".bak"), Text(old));
}

TEST_F(BackupWrite, AFolderInTheSavesPlaceCannotBeReplaced) {
    fs::create_directories(Save());
    EXPECT_EQ(ErrorOf([&] { ts::WriteWithBackup(Save(), Fakes::FreshSram()); }), "cannot open " + Save());
    const std::string inside = mFolder.File("nowhere/tarvel.sra");
    const std::string error = ErrorOf([&] { ts::WriteWithBackup(inside, Fakes::FreshSram()); });
    EXPECT_TRUE(IsTemporaryOf(error.substr(std::string("cannot write ").size()), inside)) << error;
}

// A FIFO at the save's path used to block the editor for ever.
TEST_F(BackupWrite, AFifoAtTheSavesPathIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(Save().c_str(), 0600), 0);
    Fakes::Watchdog watchdog("writing over a FIFO", std::chrono::seconds(20));
    EXPECT_EQ(ErrorOf([&] { ts::WriteWithBackup(Save(), Fakes::FreshSram()); }), "cannot open " + Save());
}

// A file the normaliser does not recognise used to be replaced after one ".bak" copy, which the next write then
// overwrote: the user's file was gone after two writes.
TEST_F(BackupWrite, AnUnrecognisedSaveIsCopiedAsideBeforeItIsReplaced) {
    Bytes noise(32768);
    for (size_t i = 0; i < noise.size(); i++) {
        noise[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    TemporaryFolder::Write(Save(), Text(noise));
    ts::gamedata::Set(std::nullopt);
    ts::SaveFile file = ts::SaveFile::Load(Save());
    ASSERT_FALSE(file.normalizeError.empty());
    file.Repair();
    std::string notice;
    ts::WriteWithBackup(Save(), file.data, &notice);
    ts::WriteWithBackup(Save(), file.data);
    std::vector<std::string> copies;
    for (const std::string& name : SortedNames(mFolder.Path())) {
        if (name.rfind("tarvel.sra.invalid-", 0) == 0) {
            copies.push_back(name);
        }
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(TemporaryFolder::Read(mFolder.Path() / copies[0]), Text(noise));
    EXPECT_EQ(notice, "The save file " + Save() + " was not a valid save (" + file.normalizeError +
                          "). A copy was kept as " + (mFolder.Path() / copies[0]).string() +
                          " before it was replaced.");
    EXPECT_EQ(TemporaryFolder::Read(Save()), Text(file.data));
}

TEST_F(BackupWrite, BlankAndRecognisedSavesNeedNoCopy) {
    for (const Bytes& old : {Bytes(32768, 0), Fakes::VariedSram(3), Bytes(100, 7)}) {
        TemporaryFolder::Write(Save(), Text(old));
        ts::WriteWithBackup(Save(), Fakes::FreshSram());
    }
    EXPECT_EQ(SortedNames(mFolder.Path()), (std::vector<std::string>{"tarvel.sra", "tarvel.sra.bak"}));
}

// Runs only as the child of KilledBetweenTheTemporaryWriteAndTheRename: writes the save and is killed once the
// new bytes are in the temporary file, before the rename.
TEST(SaveWriteChild, DISABLED_WritesUntilKilled) {
    const Lumo::EnvSwitch path("QUENLOW_TEST_SAVE_PATH");
    ASSERT_TRUE(path.IsSet());
    static Bytes sNew;
    sNew = Fakes::VariedSram(77);
    Lumo::AtomicFile::SetSyncForTesting([](int fd) {
        const int synced = ::fsync(fd);
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && TemporaryFolder::Read(PathOf(fd)) == Text(sNew)) {
            ::kill(::getpid(), SIGKILL);
        }
        return synced;
    });
    ts::WriteWithBackup(path.Text(), sNew);
}

TEST_F(BackupWrite, KilledBetweenTheTemporaryWriteAndTheRenameLeavesTheOldSaveReadable) {
    const Bytes old = Fakes::VariedSram(76);
    TemporaryFolder::Write(Save(), Text(old));
    Fakes::TemporaryFolder output;
    Fakes::ProgramRun child(
        "/proc/self/exe",
        {"--gtest_filter=SaveWriteChild.DISABLED_WritesUntilKilled", "--gtest_also_run_disabled_tests"},
        {{"QUENLOW_TEST_SAVE_PATH", Save()}}, output.Path());
    const auto status = Fakes::ProgramRun::Run(child);
    ASSERT_TRUE(status.has_value()) << child.Err();
    EXPECT_EQ(*status, 128 + SIGKILL) << child.Out() << child.Err();
    EXPECT_EQ(ts::SaveFile::Load(Save()).data, old);
    EXPECT_EQ(TemporaryFolder::Read(Save() + ".bak"), Text(old));
    // The next write goes through as if nothing had happened.
    ts::WriteWithBackup(Save(), Fakes::FreshSram());
    EXPECT_EQ(TemporaryFolder::Read(Save()), Text(Fakes::FreshSram()));
    EXPECT_EQ(SortedNames(mFolder.Path()), (std::vector<std::string>{"tarvel.sra", "tarvel.sra.bak"}));
}

// The editor's Save put a plain file in the place of a link to a synced save: the synced copy never got the edits,
// though the editor said "Saved". A read-only save came back writable.
TEST_F(BackupWrite, ALinkedSaveStaysALinkAndTheFileItNamesKeepsItsPermissions) {
    fs::create_directories(mFolder.Path() / "synced");
    const std::string named = mFolder.File("synced/tarvel.sra");
    const Bytes old = Fakes::VariedSram(3);
    TemporaryFolder::Write(named, Text(old));
    ASSERT_EQ(::chmod(named.c_str(), 0444), 0);
    fs::create_symlink("synced/tarvel.sra", Save());
    const Bytes next = Fakes::VariedSram(4);
    ts::WriteWithBackup(Save(), next);
    EXPECT_TRUE(fs::is_symlink(Save()));
    EXPECT_EQ(TemporaryFolder::Read(named), Text(next));
    EXPECT_EQ(TemporaryFolder::Read(Save() + ".bak"), Text(old)) << "beside the name the user gave";
    struct stat info {};
    ASSERT_EQ(::stat(named.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(SortedNames(mFolder.Path() / "synced"), std::vector<std::string>{"tarvel.sra"});
}

} // namespace
