#include "port/entry/crash_signals.h"

#include "fakes/DeathTestFolder.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/utils/AtomicFile.h"
#include "port/os/os_hooks.h"
#include "port/userfiles/run_journal.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(CrashReport, FormatsSignalAddressesFrameAndBacktrace) {
    char report[512];
    void* frames[] = {reinterpret_cast<void*>(0x1234), nullptr};
    const size_t length = Port::FormatCrashReport(report, sizeof(report), 11, reinterpret_cast<void*>(0xdead), 0x5000,
                                                  42, true, 0xabcdef, frames, 2);
    EXPECT_STREQ(report, "\n*** crash: signal 11, fault address 0xdead, image slide 0x5000, game frame 42\n"
                         "  0xabcdef\n"
                         "  0x1234\n"
                         "  (nil)\n");
    EXPECT_EQ(length, std::strlen(report));
}

TEST(CrashReport, WithoutContextOrAddressPrintsNullAndNoInstruction) {
    char report[256];
    const size_t length = Port::FormatCrashReport(report, sizeof(report), 6, nullptr, 0, 0, false, 0, nullptr, 0);
    EXPECT_STREQ(report, "\n*** crash: signal 6, fault address (nil), image slide 0x0, game frame 0\n");
    EXPECT_EQ(length, std::strlen(report));
}

TEST(CrashReport, StopsAtTheBufferAndStaysTerminated) {
    char report[16];
    const size_t length = Port::FormatCrashReport(report, sizeof(report), 11, nullptr, 0, 0, false, 0, nullptr, 0);
    EXPECT_EQ(length, 15u);
    EXPECT_EQ(report[15], '\0');
}

void MarkRecordingEnd() {
    static const char kRecordingEnd[] = "# end\n";
    (void)!::write(STDERR_FILENO, kRecordingEnd, sizeof(kRecordingEnd) - 1);
}

TEST(CrashSignalsDeathTest, FatalSignalWritesTheReportThenFinishesTheRecordingAndEndsWith128PlusSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Port::InstallAltSignalStack();
            Port::InstallEntrySignalHandlers();
            Port::SetCrashInputFinish(&MarkRecordingEnd);
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(139), "\\*\\*\\* crash: signal 11, fault address .*game frame 0\n(.|\n)*# end\n");
}

// The terminal goes away with the window it ran in: the report and the run's end line are in the log file too.
TEST(CrashSignalsDeathTest, FatalSignalAppendsTheReportAndTheEndToTheLogFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Fakes::DeathTestFolder folder("quenlow-crashlog");
    const std::string log = folder.File("quenlow.log");
    std::ofstream(log) << "[earlier] line\n";
    EXPECT_EXIT(
        {
            Port::InstallAltSignalStack();
            Port::InstallEntrySignalHandlers();
            Port::SetCrashLogFile(log);
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(139), "crash: signal 11");
    const std::string text = Fakes::TemporaryFolder::Read(log);
    EXPECT_EQ(text.rfind("[earlier] line\n\n*** crash: signal 11, fault address ", 0), 0u) << text;
    EXPECT_NE(text.find("\nQuenlow ends with status 139 (signal 11)\n"), std::string::npos) << text;
}

TEST(CrashSignalsDeathTest, HandlersRunOnTheAlternateStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Port::InstallAltSignalStack();
            Port::InstallEntrySignalHandlers();
            // Installed for this thread, and the handlers ask for it: a stack overflow can still be reported.
            stack_t none{};
            ::sigaltstack(nullptr, &none);
            ASSERT_NE(none.ss_sp, nullptr);
            struct sigaction action {};
            ::sigaction(SIGSEGV, nullptr, &action);
            ASSERT_TRUE(action.sa_flags & SA_ONSTACK);
            std::raise(SIGBUS);
        },
        ::testing::ExitedWithCode(128 + SIGBUS), "crash: signal 7");
}

TEST(CrashSignalsDeathTest, FirstTerminationAsksToQuitAndASecondEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Port::InstallEntrySignalHandlers();
            std::raise(SIGTERM);
            if (!Lumo::CrashHandler::IsQuitRequested() || Lumo::CrashHandler::GetQuitSignal() != SIGTERM) {
                _exit(3);
            }
            std::raise(SIGINT);
            _exit(4);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}

// The terminal closed took the run for a crash: SIGHUP's default ended it with 129, no end line, and the next start
// reopened the settings. It is a quit request as SIGTERM and SIGINT are: the first asks the main loop to end the run
// normally, a second ends it at once with its end line. Closing a terminal sends it twice, from the shell and then
// from the kernel as the shell ends: the kernel's is no second signal.
TEST(CrashSignalsDeathTest, HangUpAsksToQuitAndASecondEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Fakes::DeathTestFolder folder("quenlow-hangup");
    const std::string log = folder.File("quenlow.log");
    const std::string journal = folder.File("journal.log");
    Fakes::TemporaryFolder::Write(log, "");
    EXPECT_EXIT(
        {
            Port::InstallEntrySignalHandlers();
            Port::SetCrashLogFile(log);
            Port::RunJournal::Open(journal, "starts");
            // As the shell passes the hang-up on to its jobs.
            std::raise(SIGHUP);
            if (Lumo::CrashHandler::GetQuitSignal() != SIGHUP || Port::NormalEndReason("closed") != "SIGHUP") {
                _exit(3);
            }
            // As the kernel sends it again once the shell has ended; to this thread, which it reaches before the call
            // returns.
            siginfo_t info{};
            info.si_signo = SIGHUP;
            info.si_code = SI_KERNEL;
            if (::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::gettid(), SIGHUP, &info) != 0) {
                _exit(4);
            }
            std::fputs("still running after the kernel's hang-up\n", stderr);
            std::raise(SIGHUP);
            _exit(5);
        },
        ::testing::ExitedWithCode(128 + SIGHUP), "still running after the kernel's hang-up");
    EXPECT_EQ(Fakes::TemporaryFolder::Read(log), "Quenlow ends with status 129 (a second SIGHUP)\n");
    const std::string lines = Fakes::TemporaryFolder::Read(journal);
    EXPECT_TRUE(lines.ends_with("] Quenlow ends with status 129 (a second SIGHUP)\n")) << lines;
}

// A run started with the hang-up ignored (nohup) goes on when its terminal closes.
TEST(CrashSignalsDeathTest, AHangUpIgnoredAtTheStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            Port::InstallEntrySignalHandlers();
            Port::InstallEntrySignalHandlers();
            std::raise(SIGHUP);
            std::raise(SIGHUP);
            _exit(Lumo::CrashHandler::IsQuitRequested() ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Under a file-size limit (ulimit -f) SIGXFSZ ended the program (status 153) in the middle of the start-up's
// configuration save.
TEST(CrashSignalsDeathTest, AWritePastTheFileSizeLimitFailsLikeAnyOtherAndLeavesNothingHalfWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Fakes::TemporaryFolder folder;
    const std::string target = folder.File("quenlow.cfg.json");
    Fakes::TemporaryFolder::Write(target, "{}");
    EXPECT_EXIT(
        {
            Port::InstallEntrySignalHandlers();
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const auto outcome = Lumo::AtomicFile::Write(target, std::string(8192, 'x'));
            const bool left = std::filesystem::exists(outcome.TemporaryPath);
            _exit(!outcome.Written() && outcome.Error == EFBIG && !left && Fakes::TemporaryFolder::Read(target) == "{}"
                      ? 0
                      : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The end line says why the run ended: the quit signal that asked for the end, else what the caller names; a second
// signal ends the run at once but still writes its line, unless the run's line is written already.
TEST(CrashSignalsDeathTest, EndLinesNameTheSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EQ(Port::NormalEndReason("the window was closed"), "the window was closed");
    const Fakes::DeathTestFolder folder("quenlow-endline");
    for (const bool endWritten : {false, true}) {
        const std::string log = folder.File(endWritten ? "written.log" : "quenlow.log");
        const std::string journal = folder.File(endWritten ? "written-journal.log" : "journal.log");
        Fakes::TemporaryFolder::Write(log, "");
        EXPECT_EXIT(
            {
                Port::InstallEntrySignalHandlers();
                Port::SetCrashLogFile(log);
                Port::RunJournal::Open(journal, "starts");
                std::raise(SIGINT);
                if (Port::NormalEndReason("the window was closed") != "SIGINT") {
                    _exit(3);
                }
                if (endWritten && !Port::ClaimRunEndLine()) {
                    _exit(4);
                }
                std::raise(SIGTERM);
                _exit(5);
            },
            ::testing::ExitedWithCode(128 + SIGTERM), "");
        EXPECT_EQ(Fakes::TemporaryFolder::Read(log),
                  endWritten ? "" : "Quenlow ends with status 143 (a second SIGTERM)\n");
        const std::string lines = Fakes::TemporaryFolder::Read(journal);
        EXPECT_EQ(lines.ends_with("] Quenlow ends with status 143 (a second SIGTERM)\n"), !endWritten) << lines;
    }
}

} // namespace
