#include "fakes/TemporaryFolder.h"
#include "lumo/utils/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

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

    Fakes::TemporaryFolder mFolder;
};

struct FailedWrite {
    const char* name;
    // Makes the fault; the write then goes through `temporary` with `create`.
    std::function<void(const std::string& folder, std::string& temporary)> arrange;
    Create create;
    WriteResult expected;
    // What must still hold the old contents.
    const char* kept = "settings.json";
};

void PrintTo(const FailedWrite& write, std::ostream* os) {
    *os << write.name;
}

class AtomicFileFailure : public AtomicFile, public ::testing::WithParamInterface<FailedWrite> {};

TEST_P(AtomicFileFailure, LeavesTheTargetAsItWasAndNoTemporaryFile) {
    std::string temporary = Temporary();
    GetParam().arrange(mFolder.Path(), temporary);
    const auto outcome = Lumo::AtomicFile::Write(Target(), temporary, kNew, GetParam().create);
    EXPECT_EQ(outcome.Result, GetParam().expected);
    EXPECT_FALSE(outcome.Written());
    EXPECT_NE(outcome.Error, 0);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(mFolder.File(GetParam().kept)), kOld);
    if (GetParam().expected != WriteResult::CannotCreate) {
        EXPECT_FALSE(fs::exists(temporary));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AtomicFileFailure,
    ::testing::Values(
        FailedWrite{"TemporaryInAMissingFolder",
                    [](const std::string& folder, std::string& temporary) { temporary = folder + "/gone/x.tmp"; },
                    Create::Truncate, WriteResult::CannotCreate},
        FailedWrite{
            "ExclusiveTemporaryExists",
            [](const std::string&, std::string& temporary) { Fakes::TemporaryFolder::Write(temporary, "other"); },
            Create::Exclusive, WriteResult::CannotCreate},
        FailedWrite{"FileSyncFails", [](const std::string&, std::string&) { sFailing = FailingSync::Files; },
                    Create::Truncate, WriteResult::WriteFailed},
        FailedWrite{"TargetIsAFolderInUse",
                    [](const std::string& folder, std::string&) {
                        fs::remove(folder + "/settings.json");
                        fs::create_directory(folder + "/settings.json");
                        Fakes::TemporaryFolder::Write(folder + "/settings.json/inside", kOld);
                    },
                    Create::Truncate, WriteResult::CannotReplace, "settings.json/inside"}),
    [](const ::testing::TestParamInfo<FailedWrite>& param) { return std::string(param.param.name); });

TEST_F(AtomicFile, ReplacesTheTargetAndSyncsItsFolder) {
    const auto outcome = Lumo::AtomicFile::Write(Target(), Temporary(), kNew);
    EXPECT_TRUE(outcome.Written());
    EXPECT_TRUE(outcome.FolderSynced);
    EXPECT_EQ(outcome.Error, 0);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kNew);
    EXPECT_FALSE(fs::exists(Temporary()));
}

TEST_F(AtomicFile, AWriteCutShortByTheDiskLeavesTheTargetAsItWas) {
    const std::string big(64 * 1024, 'x');
    {
        FileSizeLimit limit(4096);
        const auto outcome = Lumo::AtomicFile::Write(Target(), Temporary(), big);
        EXPECT_EQ(outcome.Result, WriteResult::WriteFailed);
        EXPECT_EQ(outcome.Error, EFBIG);
    }
    EXPECT_EQ(Fakes::TemporaryFolder::Read(Target()), kOld);
    EXPECT_FALSE(fs::exists(Temporary()));
}

TEST_F(AtomicFile, ReportsAFolderThatCouldNotBeSynced) {
    sFailing = FailingSync::Folders;
    const auto outcome = Lumo::AtomicFile::Write(Target(), Temporary(), kNew);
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
    EXPECT_TRUE(Lumo::AtomicFile::Write(Target(), Temporary(), "").Written());
    EXPECT_TRUE(fs::exists(Target()));
    EXPECT_EQ(fs::file_size(Target()), 0u);
}

} // namespace
