#include "fakes/RefusedSyscall.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/Temporaries.h"

#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Lumo::AtomicFile::Create;
using Lumo::AtomicFile::WriteResult;

namespace {

constexpr const char* kOld = "old complete contents";
constexpr const char* kNew = "the new contents, longer than the old ones";

// Which syncs fail, as a failing disk would make them.
enum class FailingSync { None, Files, Folders };
FailingSync sFailing = FailingSync::None;

int FaultySync(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    const bool folder = S_ISDIR(info.st_mode);
    if ((sFailing == FailingSync::Files && !folder) || (sFailing == FailingSync::Folders && folder)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

// Files may grow to `bytes` only: longer writes fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &mPrevious);
        mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mPrevious;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &mPrevious);
        std::signal(SIGXFSZ, mPreviousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit mPrevious{};
    void (*mPreviousHandler)(int) = SIG_DFL;
};

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        sFailing = FailingSync::None;
        Lumo::AtomicFile::SetSyncForTesting(&FaultySync);
        Fakes::TemporaryFolder::Write(Target(), kOld);
    }
    void TearDown() override { Lumo::AtomicFile::SetSyncForTesting(nullptr); }

    std::string Target() const { return mFolder.File("settings.json"); }
    std::string Temporary() const { return mFolder.File("settings.json.tmp"); }
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(mFolder.Path())) {
            if (entry.path().string().ends_with(".tmp")) {
                names.push_back(entry.path().string());
            }
        }
        return names;
    }

    Fakes::TemporaryFolder mFolder;
};

struct FailedWrite {
    const char* name;
    // Makes the fault; the write then goes to `target`.
    std::function<void(const std::string& folder, std::string& target)> arrange;
    WriteResult expected;
    // What must still hold the old contents.
    const char* kept = "settings.json";
};

void PrintTo(const FailedWrite& write, std::ostream* os) {
    *os << write.name;
}

class AtomicFileFailure : public AtomicFile, public ::testing::WithParamInterface<FailedWrite> {};

TEST_P(AtomicFileFailure, LeavesTheTargetAsItWasAndNoTemporaryFile) {
    std::string target = Target();
    GetParam().arrange(mFolder.Path(), target);
    const auto outcome = Lumo::AtomicFile::Write(target, kNew);
    EXPECT_EQ(outcome.Result, GetParam().expected);
    EXPECT_FALSE(outcome.Written());
    EXPECT_NE(outcome.Error, 0);
    EXPECT_EQ(outcome.TemporaryPath.rfind(target + ".", 0), 0u) << outcome.TemporaryPath;
    EXPECT_EQ(Fakes::TemporaryFolder::Read(mFolder.File(GetParam().kept)), kOld);
    EXPECT_TRUE(TemporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AtomicFileFailure,
    ::testing::Values(
        FailedWrite{"TargetInAMissingFolder",
                    [](const std::string& folder, std::string& target) { target = folder + "/gone/settings.json"; },
                    WriteResult::CannotCreate},
        FailedWrite{"FileSyncFails", [](const std::string&, std::string&) { sFailing = FailingSync::Files; },
                    WriteResult::WriteFailed},
        FailedWrite{"TargetIsAFolderInUse",
                    [](const std::string& folder, std::string&) {
                        fs::remove(folder + "/settings.json");
                        fs::create_directory(folder + "/settings.json");
                        Fakes::TemporaryFolder::Write(folder + "/settings.json/inside", kOld);
                    },
                    WriteResult::CannotReplace, "settings.json/inside"}),
    [](const ::testing::TestParamInfo<FailedWrite>& param) { return std::string(param.param.name); });

TEST_F(AtomicFile, EveryWriteGoesThroughATemporaryNameOfItsOwn) {
    const std::string first = Lumo::AtomicFile::TemporaryPathFor(Target());
    const std::string second = Lumo::AtomicFile::TemporaryPathFor(Target());
    EXPECT_NE(first, second);
    const std::string process = Target() + "." + std::to_string(::getpid()) + ".";
    EXPECT_EQ(first.rfind(process, 0), 0u) << first;
    EXPECT_TRUE(first.ends_with(".tmp")) << first;
    const auto outcome = Lumo::AtomicFile::Write(Target(), kNew);
    EXPECT_NE(outcome.TemporaryPath, first);
    EXPECT_NE(outcome.TemporaryPath, second);
}

// A file at the name a temporary file would take is someone else's (another program's write in progress).
TEST_F(AtomicFile, AnExclusiveTemporaryThatExistsIsLeftAlone) {
    Fakes::TemporaryFolder::Write(Temporary(), "other");
    const auto outcome = Lumo::AtomicFile::WriteSynced(Temporary(), kNew, Create::Exclusive);
    EXPECT_EQ(outcome.Result, WriteResult::CannotCreate);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Temporary()), "other");
}

TEST_F(AtomicFile, ReplacesTheTargetAndSyncsItsFolder) {
    const auto outcome = Lumo::AtomicFile::Write(Target(), kNew);
    EXPECT_TRUE(outcome.Written());
    EXPECT_TRUE(outcome.FolderSynced);
    EXPECT_EQ(outcome.Error, 0);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kNew);
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(AtomicFile, AWriteCutShortByTheDiskLeavesTheTargetAsItWas) {
    const std::string big(64 * 1024, 'x');
    {
        FileSizeLimit limit(4096);
        const auto outcome = Lumo::AtomicFile::Write(Target(), big);
        EXPECT_EQ(outcome.Result, WriteResult::WriteFailed);
        EXPECT_EQ(outcome.Error, EFBIG);
    }
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kOld);
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(AtomicFile, ReportsAFolderThatCouldNotBeSynced) {
    sFailing = FailingSync::Folders;
    const auto outcome = Lumo::AtomicFile::Write(Target(), kNew);
    // The rename happened and cannot be undone: the file is new, but its durability is in doubt.
    EXPECT_TRUE(outcome.Written());
    EXPECT_FALSE(outcome.FolderSynced);
    EXPECT_EQ(outcome.Error, EIO);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kNew);
}

TEST_F(AtomicFile, TheSyncedTemporaryStaysUntilReplaceIsCalled) {
    ASSERT_TRUE(Lumo::AtomicFile::WriteSynced(Temporary(), kNew, Create::Exclusive).Written());
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kOld);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Temporary()), kNew);
    EXPECT_TRUE(Lumo::AtomicFile::Replace(Temporary(), Target()).Written());
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kNew);
}

TEST_F(AtomicFile, AnEmptyTextIsWrittenAsAnEmptyFile) {
    EXPECT_TRUE(Lumo::AtomicFile::Write(Target(), "").Written());
    EXPECT_TRUE(fs::exists(Target()));
    EXPECT_EQ(fs::file_size(Target()), 0u);
}

// A write killed half way leaves its temporary file; no later write takes the same name, so they would pile up.
// A settings file kept in a synced folder through a link: the rename used to put a plain file in the link's place,
// and the synced copy stopped changing.
TEST_F(AtomicFile, AWriteThroughALinkReplacesTheFileItNamesAndTheLinkStays) {
    fs::create_directories(mFolder.Path() / "synced");
    Fakes::TemporaryFolder::Write(mFolder.File("synced/settings.json"), kOld);
    fs::remove(Target());
    fs::create_symlink("synced/settings.json", mFolder.File("hop"));
    fs::create_symlink("hop", Target());
    const auto outcome = Lumo::AtomicFile::Write(Target(), kNew);
    ASSERT_TRUE(outcome.Written()) << outcome.Why;
    EXPECT_TRUE(fs::is_symlink(Target()));
    EXPECT_EQ(fs::read_symlink(Target()), "hop");
    EXPECT_EQ(Fakes::TemporaryFolder::Read(mFolder.File("synced/settings.json")), kNew);
    EXPECT_EQ(fs::path(outcome.TemporaryPath).parent_path(), mFolder.Path() / "synced") << "renamed in its folder";
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(AtomicFile, ATargetThatIsAFifoOrALinkToADeviceIsLeftAlone) {
    Fakes::Watchdog watchdog("writing over special files", std::chrono::seconds(20));
    const std::string fifo = mFolder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/null", mFolder.File("null"));
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {{fifo, "is a FIFO, not a regular file"},
                          {mFolder.File("null"), "is a link to /dev/null, which is a device, not a regular file"}};
    for (const Case& c : cases) {
        const auto outcome = Lumo::AtomicFile::Write(c.path, kNew);
        EXPECT_EQ(outcome.Result, WriteResult::NotRegular) << c.path;
        EXPECT_EQ(outcome.Why, c.why);
        EXPECT_TRUE(TemporaryFiles().empty());
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(mFolder.File("null")));
}

// A file the program keeps for itself (its journal, a cache, a marker) was written through a link in its place: the
// file the link named, the user's, got the program's bytes, and a dangling link had a file made where it pointed.
// A hard link is let go of by the rename: its other name keeps the old bytes.
TEST_F(AtomicFile, AFileOfTheProgramsOwnIsNeverWrittenThroughALinkInItsPlace) {
    Fakes::TemporaryFolder elsewhere("quenlow-victim");
    const std::string victim = elsewhere.File("mine.txt");
    enum class Link { Symbolic, Dangling, Hard, None };
    const struct {
        const char* name;
        Link link;
    } cases[] = {
        {"symbolic", Link::Symbolic}, {"dangling", Link::Dangling}, {"hard", Link::Hard}, {"none", Link::None}};
    for (const auto& c : cases) {
        fs::remove(victim);
        fs::remove(Target());
        if (c.link != Link::Dangling) {
            Fakes::TemporaryFolder::Write(victim, kOld);
        }
        if (c.link == Link::Hard) {
            fs::create_hard_link(victim, Target());
        } else if (c.link != Link::None) {
            fs::create_symlink(victim, Target());
        }
        const auto outcome = Lumo::AtomicFile::WriteOwn(Target(), kNew);
        const bool symbolic = c.link == Link::Symbolic || c.link == Link::Dangling;
        if (symbolic) {
            EXPECT_EQ(outcome.Result, WriteResult::NotRegular) << c.name;
            EXPECT_EQ(outcome.Why, Lumo::RegularFile::kLinkNotTruncated) << c.name;
            EXPECT_TRUE(fs::is_symlink(Target())) << c.name;
        } else {
            EXPECT_TRUE(outcome.Written()) << c.name << " " << outcome.Why;
            EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kNew) << c.name;
        }
        if (c.link == Link::Dangling) {
            EXPECT_FALSE(fs::exists(victim)) << c.name;
        } else {
            EXPECT_EQ(Fakes::TemporaryFolder::Read(victim), kOld) << c.name;
        }
        EXPECT_TRUE(TemporaryFiles().empty()) << c.name;
    }
}

TEST_F(AtomicFile, ACopyPlacedUnderANewNameIsWholeAndNeverReplacesAFile) {
    const std::string temporary = Lumo::AtomicFile::TemporaryPathFor(mFolder.File("copy"));
    ASSERT_TRUE(Lumo::AtomicFile::CopySynced(Target(), temporary).Written());
    ASSERT_TRUE(Lumo::AtomicFile::Place(temporary, mFolder.File("copy")).Written());
    EXPECT_EQ(Fakes::TemporaryFolder::Read(mFolder.File("copy")), kOld);

    ASSERT_TRUE(Lumo::AtomicFile::CopySynced(Target(), temporary).Written());
    Fakes::TemporaryFolder::Write(mFolder.File("taken"), "mine");
    const auto placed = Lumo::AtomicFile::Place(temporary, mFolder.File("taken"));
    EXPECT_EQ(placed.Result, WriteResult::CannotReplace);
    EXPECT_EQ(placed.Error, EEXIST);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(mFolder.File("taken")), "mine");

    // A copy the disk could not sync is not left behind half made.
    sFailing = FailingSync::Files;
    EXPECT_EQ(Lumo::AtomicFile::CopySynced(Target(), temporary).Result, WriteResult::WriteFailed);
    EXPECT_TRUE(TemporaryFiles().empty());
}

// A kernel or a sandbox without the rename that replaces nothing answers ENOSYS or EPERM, and only EINVAL was taken
// for its absence: there every new file (an import, an export, a backup, a recovery copy) failed. The link that takes
// its place never replaces anything either: a link put at the name keeps it, and the file it names keeps its bytes.
TEST_F(AtomicFile, ANewFileIsPlacedWhereTheRenameThatReplacesNothingIsRefused) {
    const std::string victim = mFolder.File("victim.txt");
    Fakes::TemporaryFolder::Write(victim, "keep me");
    for (const int refusal : {EINVAL, ENOSYS, EPERM}) {
        const std::string fresh = mFolder.File("new-" + std::to_string(refusal));
        const std::string linked = mFolder.File("linked-" + std::to_string(refusal));
        const std::string dangling = mFolder.File("dangling-" + std::to_string(refusal));
        ASSERT_EQ(::symlink(victim.c_str(), linked.c_str()), 0);
        ASSERT_EQ(::symlink(mFolder.File("nothing").c_str(), dangling.c_str()), 0);
        const int status = Fakes::RefusedSyscall::Run(SYS_renameat2, refusal, [&] {
            if (!Lumo::AtomicFile::WriteNew(fresh, kNew).Written()) {
                return 1;
            }
            for (const std::string& taken : {linked, dangling, Target()}) {
                const std::string temporary = Lumo::AtomicFile::TemporaryPathFor(taken);
                if (!Lumo::AtomicFile::WriteSynced(temporary, kNew).Written()) {
                    return 2;
                }
                const auto placed = Lumo::AtomicFile::Place(temporary, taken);
                if (placed.Result != WriteResult::CannotReplace || placed.Error != EEXIST) {
                    return 3;
                }
            }
            return 0;
        });
        if (status == Fakes::RefusedSyscall::kUnavailable) {
            GTEST_SKIP() << "this machine installs no system-call filter";
        }
        EXPECT_EQ(status, 0) << std::strerror(refusal);
        EXPECT_EQ(Fakes::TemporaryFolder::Read(fresh), kNew) << std::strerror(refusal);
        EXPECT_TRUE(fs::is_symlink(linked));
        EXPECT_TRUE(fs::is_symlink(dangling));
        EXPECT_FALSE(fs::exists(mFolder.File("nothing")));
    }
    EXPECT_EQ(Fakes::TemporaryFolder::Read(victim), "keep me");
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kOld);
    EXPECT_TRUE(TemporaryFiles().empty());
    for (const auto& entry : fs::directory_iterator(mFolder.Path())) {
        EXPECT_FALSE(Lumo::Temporaries::Read(entry.path().filename().string())) << entry.path();
    }
}

TEST_F(AtomicFile, TemporariesOfEndedProcessesAreRemovedAndOthersKept) {
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string stale = Target() + "." + std::to_string(ended) + ".3.tmp";
    const std::string live = Target() + "." + std::to_string(::getppid()) + ".0.tmp";
    const std::string own = Lumo::AtomicFile::TemporaryPathFor(Target());
    const std::string foreign = Target() + ".notes.tmp";
    // Only the exact form: numbers padded or signed, or more parts, are a name of the user's.
    const std::string pid = std::to_string(ended);
    const std::vector<std::string> nearly = {Target() + ".0" + pid + ".3.tmp",  Target() + "." + pid + ".03.tmp",
                                             Target() + ".+" + pid + ".3.tmp",  Target() + "." + pid + "..3.tmp",
                                             Target() + "." + pid + ".3.4.tmp", Target() + "." + pid + ".tmp"};
    for (const auto& name : {stale, live, own, foreign}) {
        Fakes::TemporaryFolder::Write(name, "x");
    }
    for (const auto& name : nearly) {
        Fakes::TemporaryFolder::Write(name, "x");
    }
    Lumo::Temporaries::SweepFor(Target());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(own));
    EXPECT_TRUE(fs::exists(foreign));
    for (const auto& name : nearly) {
        EXPECT_TRUE(fs::exists(name)) << name;
    }
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kOld);
}

// A read-only save came back writable, and a private file readable by all, after a write replaced it.
TEST_F(AtomicFile, TheNewFileKeepsThePermissionsOfTheOneItReplaces) {
    fs::create_directories(mFolder.Path() / "synced");
    const std::string named = mFolder.File("synced/save.sra");
    Fakes::TemporaryFolder::Write(named, kOld);
    fs::create_symlink("synced/save.sra", mFolder.File("link.sra"));
    for (const std::string& path : {Target(), mFolder.File("link.sra")}) {
        const std::string file = path == Target() ? Target() : named;
        for (const mode_t mode : {0444, 0600, 0640, 0664}) {
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            ASSERT_TRUE(Lumo::AtomicFile::Write(path, kNew).Written()) << path << " " << mode;
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, mode) << path;
            EXPECT_EQ(Fakes::TemporaryFolder::Read(file), kNew);
        }
    }
    EXPECT_TRUE(fs::is_symlink(mFolder.File("link.sra")));
}

// Where the sync hook puts a link in the place of the temporary it syncs, and the file the link names.
std::string sSwapFolder;
std::string sSwapVictim;

// Syncs after a link to sSwapVictim took the name of each temporary file in sSwapFolder: what someone with a hand in
// the folder can do between the write and the rename.
int SyncAfterALinkTookTheTemporarysName(int fd) {
    for (const auto& entry : fs::directory_iterator(sSwapFolder)) {
        if (entry.path().string().ends_with(".tmp")) {
            const fs::path link = fs::path(sSwapFolder) / "swapped-in";
            fs::create_symlink(sSwapVictim, link);
            fs::rename(link, entry.path());
        }
    }
    return ::fsync(fd);
}

// The temporary got the replaced file's permissions by a chmod of its name just before the rename: a link renamed
// over the temporary meanwhile gave the file it named those permissions (a private file of the user's became readable
// by all). They are now set on the open temporary before a byte is written.
TEST_F(AtomicFile, ALinkTakingTheTemporarysNameNeverGetsThePermissions) {
    Fakes::TemporaryFolder elsewhere("quenlow-victim");
    sSwapFolder = mFolder.Path().string();
    sSwapVictim = elsewhere.File("private.txt");
    Lumo::AtomicFile::SetSyncForTesting(&SyncAfterALinkTookTheTemporarysName);
    for (const bool own : {false, true}) {
        fs::remove(Target());
        Fakes::TemporaryFolder::Write(Target(), kOld);
        ASSERT_EQ(::chmod(Target().c_str(), 0666), 0);
        Fakes::TemporaryFolder::Write(sSwapVictim, kOld);
        ASSERT_EQ(::chmod(sSwapVictim.c_str(), 0600), 0);
        own ? Lumo::AtomicFile::WriteOwn(Target(), kNew) : Lumo::AtomicFile::Write(Target(), kNew);
        struct stat info {};
        ASSERT_EQ(::stat(sSwapVictim.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << (own ? "WriteOwn" : "Write");
        EXPECT_EQ(Fakes::TemporaryFolder::Read(sSwapVictim), kOld);
    }
}

// A backup copied a sparse gigabyte whole because nothing bounded the copy.
TEST_F(AtomicFile, ACopyOfAFileAboveTheLimitIsRefusedBeforeAByteIsWritten) {
    const std::string temporary = Lumo::AtomicFile::TemporaryPathFor(mFolder.File("copy"));
    const uint64_t size = std::string(kOld).size();
    const auto refused = Lumo::AtomicFile::CopySynced(Target(), temporary, size - 1);
    EXPECT_EQ(refused.Result, WriteResult::WriteFailed);
    EXPECT_EQ(refused.Error, EFBIG);
    EXPECT_EQ(refused.Why,
              "holds " + std::to_string(size) + " bytes, more than the " + std::to_string(size - 1) + " allowed");
    EXPECT_FALSE(fs::exists(temporary));
    ASSERT_TRUE(Lumo::AtomicFile::CopySynced(Target(), temporary, size).Written());
    EXPECT_EQ(Fakes::TemporaryFolder::Read(temporary), kOld);
}

// A copy written aside takes the first free number, never replaces the file or an earlier copy (a link that leads
// nowhere counts as taken), and a disk that fails leaves no file at all.
TEST_F(AtomicFile, AWriteAsideTakesTheFirstFreeNumberAndIsWholeOrAbsent) {
    Fakes::TemporaryFolder::Write(Target() + ".aside-1", "earlier");
    fs::create_symlink(mFolder.File("nowhere"), Target() + ".aside-2");
    std::string error;
    const auto written = Lumo::AtomicFile::WriteAside(Target(), ".aside-", kNew, error);
    ASSERT_TRUE(written.has_value()) << error;
    EXPECT_EQ(*written, Target() + ".aside-3");
    EXPECT_EQ(Fakes::TemporaryFolder::Read(*written), kNew);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kOld);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target() + ".aside-1"), "earlier");
    EXPECT_FALSE(fs::exists(mFolder.File("nowhere")));
    EXPECT_TRUE(TemporaryFiles().empty());

    sFailing = FailingSync::Files;
    EXPECT_FALSE(Lumo::AtomicFile::WriteAside(Target(), ".aside-", kNew, error).has_value());
    EXPECT_NE(error.find(".aside-4"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(Target() + ".aside-4"));
    EXPECT_TRUE(TemporaryFiles().empty());
}

// Whether a write would change nothing: only a regular file (or one a link names) with the very bytes; a FIFO in
// the place is answered at once, not waited on.
TEST_F(AtomicFile, HoldsOnlyTheVeryBytesOfARegularFile) {
    Fakes::Watchdog watchdog("comparing with special files", std::chrono::seconds(20));
    const std::string old = kOld;
    fs::create_symlink("settings.json", mFolder.File("link"));
    ASSERT_EQ(::mkfifo(mFolder.File("fifo").c_str(), 0600), 0);
    fs::create_directory(mFolder.File("folder"));
    // A file longer than one read's buffer, differing in its last byte only.
    const std::string big(40000, 'q');
    Fakes::TemporaryFolder::Write(mFolder.File("big"), big);
    struct Case {
        std::string path;
        std::string bytes;
        bool holds;
    };
    const Case cases[] = {
        {Target(), old, true},
        {mFolder.File("link"), old, true},
        {mFolder.File("big"), big, true},
        {mFolder.File("big"), big.substr(0, big.size() - 1) + "r", false},
        {Target(), old.substr(0, old.size() - 1), false},
        {Target(), old + "!", false},
        {Target(), "old complete contentS", false},
        {Target(), "", false},
        {mFolder.File("missing"), "", false},
        {mFolder.File("fifo"), "", false},
        {mFolder.File("folder"), "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lumo::AtomicFile::Holds(c.path, c.bytes), c.holds) << c.path << " with " << c.bytes.size();
    }
}

} // namespace
