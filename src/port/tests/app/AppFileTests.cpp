/*
 * Checks Port::ReadAppFile, which looks for a named file in the application directory first and in
 * the mounted archives second. The fixture gives each test three temporary folders: one reached
 * through LUMO_HOME, one mounted as an archive, and one made the working directory. A test plants
 * files in some of them and checks the returned text and the place reported through the last
 * pointer. The archive lookup goes through the global resource manager, so SetUp must install it
 * before a read and TearDown removes it again.
 */
#include "port/app/app_file.h"

#include "fakes/ArchiveResourceManager.h"
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"
#include "liblumo/bridge/resourcebridge.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Fakes::TemporaryFolder;

namespace {

// LUMO_HOME points the application directory at a temp folder; an archive folder stands for the built-in archive.
class AppFile : public ::testing::Test {
protected:
    void SetUp() override {
        mHome = std::make_unique<Fakes::ScopedEnv>("LUMO_HOME", mAppDir.Path().string());
        TemporaryFolder::Write(mArchiveDir.Path() / "builtin" / "translations" / "ai.csv", "archived table");
        TemporaryFolder::Write(mArchiveDir.Path() / "builtin" / "fonts" / "title.ttf", "archived font");
        mManager = Fakes::ArchiveResourceManager::Make();
        ASSERT_NE(mManager->GetArchiveManager()->AddArchive((mArchiveDir.Path() / "builtin").string()), nullptr);
        ResourceSetResourceManager(mManager);
        // The old directory is saved before the switch, because TearDown must leave mWorkDir
        // before that folder is destroyed with the fixture.
        mCwd = fs::current_path();
        fs::current_path(mWorkDir.Path());
    }
    void TearDown() override {
        fs::current_path(mCwd);
        ResourceSetResourceManager(nullptr);
    }

    TemporaryFolder mAppDir;
    TemporaryFolder mArchiveDir;
    TemporaryFolder mWorkDir;
    // Members are destroyed in reverse order, so LUMO_HOME gets its old value back before mAppDir
    // goes away.
    std::unique_ptr<Fakes::ScopedEnv> mHome;
    std::shared_ptr<Fakes::ArchiveResourceManager> mManager;
    fs::path mCwd;
};

TEST_F(AppFile, CopyInTheApplicationDirectoryWinsOverTheArchive) {
    TemporaryFolder::Write(mAppDir.Path() / "translations" / "ai.csv", "my own table");
    std::string out;
    std::string where;
    ASSERT_TRUE(Port::ReadAppFile("translations/ai.csv", out, &where));
    EXPECT_EQ(out, "my own table");
    EXPECT_EQ(fs::path(where), mAppDir.Path() / "translations" / "ai.csv");
}

TEST_F(AppFile, FileOnlyInTheArchiveIsMarkedBuiltIn) {
    std::string out;
    std::string where;
    ASSERT_TRUE(Port::ReadAppFile("translations/ai.csv", out, &where));
    EXPECT_EQ(out, "archived table");
    EXPECT_EQ(where, "translations/ai.csv (built in)");
}

TEST_F(AppFile, EmptyFileInTheApplicationDirectoryIsReadAsEmpty) {
    TemporaryFolder::Write(mAppDir.Path() / "fonts" / "title.ttf", "");
    std::string out = "stale";
    ASSERT_TRUE(Port::ReadAppFile("fonts/title.ttf", out, nullptr));
    EXPECT_EQ(out, "");
}

TEST_F(AppFile, CurrentDirectoryIsNeverSearched) {
    TemporaryFolder::Write(mWorkDir.Path() / "translations" / "human.csv", "planted in the working folder");
    // A failed read must leave the caller's text alone, yet it still reports a place: the path in
    // the application directory where the file was expected.
    std::string out = "unchanged";
    std::string where;
    EXPECT_FALSE(Port::ReadAppFile("translations/human.csv", out, &where));
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(fs::path(where), mAppDir.Path() / "translations" / "human.csv");
}

// A FIFO put in the application folder held the game up for good (the font or table was opened by name), and a
// 2 GiB table was read whole.
TEST_F(AppFile, ACopyThatIsNoRegularFileOrTooLargeIsPassedOverWithALine) {
    const fs::path table = mAppDir.Path() / "translations" / "ai.csv";
    fs::create_directories(table.parent_path());
    // Opening a FIFO for reading by name blocks until a writer appears, and this one has no
    // writer. The watchdog bounds the wait.
    ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0);
    Fakes::Watchdog watchdog("a FIFO among the application files", std::chrono::seconds(20));
    struct Case {
        const char* name;
        uint64_t limit;
        std::string reason;
    };
    const Case cases[] = {{"fifo", Port::kMaxAppFileBytes, "it is a FIFO, not a regular file"},
                          {"too large", 4, "it holds 10 bytes, more than the 4 allowed"}};
    // The order matters: the FIFO exists from the start, and the case with limit 4 replaces it
    // with a 10-byte file under the same name. Both cases fall back to the archive and log one
    // line with the reason.
    for (const Case& c : cases) {
        if (c.limit == 4) {
            fs::remove(table);
            TemporaryFolder::Write(table, "0123456789");
        }
        Fakes::LogCapture log;
        std::string out;
        std::string where;
        ASSERT_TRUE(Port::ReadAppFile("translations/ai.csv", out, &where, c.limit)) << c.name;
        EXPECT_EQ(out, "archived table") << c.name;
        EXPECT_EQ(where, "translations/ai.csv (built in)") << c.name;
        EXPECT_EQ(log.Count("Not reading " + table.string() + ": " + c.reason), 1u) << c.name << "\n" << log.Text();
    }
}

TEST_F(AppFile, MissingEverywhereWithoutAResourceManagerIsFalse) {
    // This undoes part of SetUp: the archive holds the table, but without a manager it can't be
    // reached.
    ResourceSetResourceManager(nullptr);
    std::string out;
    EXPECT_FALSE(Port::ReadAppFile("translations/ai.csv", out, nullptr));
}

} // namespace
