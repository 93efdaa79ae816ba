#include "fakes/EndedProcess.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/AtomicFile.h"
#include "port/userfiles/run_journal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string JournalStamp(long long seconds, long offset) {
    char out[32];
    const size_t length = Port::RunJournal::FormatStamp(out, seconds, offset);
    return std::string(out, length);
}

// The signal handler's stamp is computed without the C library's calendar: it agrees with it, leap days and days
// before 1970 included.
TEST(RunJournalStamp, AgreesWithTheCalendar) {
    EXPECT_EQ(JournalStamp(0, 0), "[1970-01-01 00:00:00] ");
    EXPECT_EQ(JournalStamp(0, -3600), "[1969-12-31 23:00:00] ");
    EXPECT_EQ(JournalStamp(951782400, 0), "[2000-02-29 00:00:00] ");
    EXPECT_EQ(JournalStamp(1767323045, 0), "[2026-01-02 03:04:05] ");
    EXPECT_EQ(JournalStamp(1767323045, 2 * 3600), "[2026-01-02 05:04:05] ");
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const auto seconds = static_cast<time_t>(random() % 8'000'000'000ULL) - 1'000'000'000;
        tm utc{};
        ::gmtime_r(&seconds, &utc);
        char expected[40];
        std::strftime(expected, sizeof(expected), "[%Y-%m-%d %H:%M:%S] ", &utc);
        ASSERT_EQ(JournalStamp(seconds, 0), expected) << seconds;
    }
}

class RunJournalFile : public ::testing::Test {
protected:
    void TearDown() override { Port::RunJournal::Close(); }

    std::string Journal() const { return (mFolder.Path() / "saves" / "last_run.log").string(); }
    std::string Text() const { return Fakes::TemporaryFolder::Read(Journal()); }

    Fakes::TemporaryFolder mFolder;
};

TEST_F(RunJournalFile, HoldsAStampedLineForEachEvent) {
    Port::RunJournal::Append("before the journal is opened");
    Port::RunJournal::Open(Journal(), "Quenlow 0.0.1 starts");
    Port::RunJournal::Append("two\nlines");
    Port::RunJournal::AppendFromSignal("Quenlow ends with status 139 (signal 11)");
    const std::regex lines("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] Quenlow 0\\.0\\.1 starts\n"
                           "\\[[-0-9 :]{19}\\] two lines\n"
                           "\\[[-0-9 :]{19}\\] Quenlow ends with status 139 \\(signal 11\\)\n");
    EXPECT_TRUE(std::regex_match(Text(), lines)) << Text();
}

// A journal that grew too large keeps its last part from a whole line on; one that did not is left as it is.
TEST_F(RunJournalFile, IsCutBackToItsLastWholeLinesWhenItGrewTooLarge) {
    fs::create_directories(fs::path(Journal()).parent_path());
    std::string old;
    for (int i = 0; old.size() <= Port::RunJournal::kMaxBytes; ++i) {
        const std::string line = "earlier run " + std::to_string(i);
        old += line + std::string(99 - line.size(), '.') + "\n";
    }
    Fakes::TemporaryFolder::Write(Journal(), old);
    Port::RunJournal::Open(Journal(), "starts");
    const std::string text = Text();
    // The earlier lines hold no '[': the first one starts the new run's line.
    const std::string earlier = text.substr(0, text.find('['));
    EXPECT_LE(earlier.size(), Port::RunJournal::kKeptBytes);
    EXPECT_GT(earlier.size(), Port::RunJournal::kKeptBytes - 100);
    EXPECT_EQ(earlier.rfind("earlier run ", 0), 0u) << earlier.substr(0, 100);
    EXPECT_TRUE(old.ends_with(earlier));
    EXPECT_TRUE(text.ends_with("] starts\n")) << text.substr(text.size() - 100);

    Port::RunJournal::Open(Journal(), "starts again");
    EXPECT_EQ(Text().rfind(text, 0), 0u) << "a small journal is kept whole";
}

// Ten runs killed while they cut the journal back left ten temporaries (last_run.log.<process>.<n>.tmp) that no run
// took, where the configuration's, the log's and a capture's are taken. Each start takes those whose process is gone,
// in the exact form only (the killed starts took their forerunners').
TEST_F(RunJournalFile, TheTemporariesOfRunsKilledWhileTheyCutItBackGoAtTheNextStart) {
    fs::create_directories(fs::path(Journal()).parent_path());
    const std::string tooLong(Port::RunJournal::kMaxBytes + 100, '\n');
    for (int kill = 0; kill < 3; ++kill) {
        Fakes::TemporaryFolder::Write(Journal(), tooLong);
        // The sync of the cut-back journal's temporary is where the run is killed.
        const pid_t run = ::fork();
        if (run == 0) {
            Lumo::AtomicFile::SetSyncForTesting([](int) {
                std::raise(SIGKILL);
                return 0;
            });
            Port::RunJournal::Open(Journal(), "starts");
            std::_Exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(run, &status, 0), run);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    const std::string ended = std::to_string(Fakes::EndedProcess());
    const std::string live = std::to_string(::getppid());
    const std::vector<std::string> kept = {"last_run.log." + live + ".0.tmp", "last_run.log.0" + ended + ".0.tmp",
                                           "last_run.log." + ended + ".00.tmp", "last_run.log." + ended + ".tmp",
                                           "quenlow.log." + ended + ".0.tmp"};
    for (const std::string& name : kept) {
        Fakes::TemporaryFolder::Write(mFolder.Path() / "saves" / name, "not this run's to take");
    }
    const auto temporaries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mFolder.Path() / "saves")) {
            if (entry.path().filename() != "last_run.log") {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_GT(temporaries().size(), kept.size());
    // A start that finds the journal small writes nothing anew: it takes them all the same.
    Fakes::TemporaryFolder::Write(Journal(), "earlier\n");
    Port::RunJournal::Open(Journal(), "starts");
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(temporaries(), expected);
    EXPECT_TRUE(Text().ends_with("] starts\n")) << Text();
}

// A FIFO in the journal's place is never opened: nothing waits on it, and nothing is written.
TEST_F(RunJournalFile, AFifoInItsPlaceLeavesItOff) {
    fs::create_directories(fs::path(Journal()).parent_path());
    ASSERT_EQ(::mkfifo(Journal().c_str(), 0600), 0);
    Port::RunJournal::Open(Journal(), "starts");
    Port::RunJournal::Append("more");
    Port::RunJournal::AppendFromSignal("end");
    EXPECT_TRUE(fs::is_fifo(Journal()));
}

} // namespace
