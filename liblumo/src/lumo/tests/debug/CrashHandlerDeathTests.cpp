#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <unistd.h>

#include "fakes/DeathTestFolder.h"
#include "lumo/core/Context.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/debug/CrashReportFormat.h"
#include "lumo/log/Logger.h"
#include "lumo/utils/MessageBox.h"
#include "lumo_box/Env.h"

// Every test here crashes or signals a child process; the parent only checks how it ended and what it left.

namespace fs = std::filesystem;
using Fakes::TemporaryFolder;
using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The report's fixed part, as a POSIX extended regular expression.
std::string ReportHeaderPattern(int sig) {
    std::string pattern =
        "Signal: " + std::to_string(sig) + "\n" + Lumo::CrashReportFormat::SignalName(sig) + "\nRegisters:\n";
    for (const auto& slot : Lumo::CrashReportFormat::kRegisterOrder) {
        pattern += std::string(slot.label) + "0x[0-9A-F]{16}\n";
    }
    return pattern + "Traceback:\n1 [^\n]+\n2 ";
}

// What the port shell composes, reduced to what a crash report needs.
struct Program {
    std::shared_ptr<Lumo::Context> context;
    std::shared_ptr<Lumo::Logger> logger;
    std::shared_ptr<Lumo::CrashHandler> handler;
};

Program* StartProgram(const fs::path& logFile, Lumo::CrashHandlerCallback callback = nullptr) {
    auto* program = new Program();
    program->context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    program->context->Init(nlohmann::json::object());
    program->logger = std::make_shared<Lumo::Logger>("Quenlow", logFile.string());
    program->context->GetChildren().Add(program->logger);
    program->logger->Init(nlohmann::json());
    program->handler = std::make_shared<Lumo::CrashHandler>();
    program->handler->RegisterCallback(callback);
    program->context->GetChildren().Add(program->handler);
    return program;
}

__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

volatile int gQuotient = 0;

__attribute__((noinline, no_sanitize("undefined"))) void DivideByZero() {
    volatile int numerator = 1;
    volatile int denominator = 0;
    gQuotient = numerator / denominator;
}

// Never set: it only keeps the compiler from seeing that the recursion has no end.
volatile bool gStopRecursing = false;

__attribute__((noinline, no_sanitize("undefined", "address"))) int Recurse(int depth) {
    if (gStopRecursing) {
        return depth;
    }
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

class FaultingStreamBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override {
        WriteThroughNull();
        return 0;
    }
};

void FaultInsideTheReport(char*, std::size_t*) {
    raise(SIGSEGV);
}

void CrashAnotherThreadMeanwhile(char* report, std::size_t* length) {
    std::thread([] { raise(SIGFPE); }).detach();
    // Bounded, so a broken hold fails the test instead of hanging it.
    for (int i = 0; i < 60000 && Lumo::CrashHandler::GetHeldCrashCount() == 0; i++) {
        usleep(1000);
    }
    const std::string line = "held threads: " + std::to_string(Lumo::CrashHandler::GetHeldCrashCount()) + "\n";
    std::memcpy(report + *length, line.c_str(), line.size() + 1);
    *length += line.size();
}

class CrashHandlerDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer owns the fatal signals and refuses re-exec'd death-test children.
        GTEST_SKIP() << "fatal-signal handling is not observable under ThreadSanitizer";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Never a message box under test, display or not.
        Lumo::Env::Set("PORT_NO_MESSAGEBOX", "1");
    }

    Fakes::DeathTestFolder mFolder{"quenlow-crash"};
    const fs::path mLogFile = mFolder.Path() / "logs" / "quenlow.log";
};

} // namespace

TEST_F(CrashHandlerDeathTest, SegmentationFaultIsReportedToStderrAndLogThenExitsWith1) {
    EXPECT_EXIT(
        {
            StartProgram(mLogFile);
            WriteThroughNull();
        },
        ::testing::ExitedWithCode(1), ReportHeaderPattern(SIGSEGV));

    const std::string log = TemporaryFolder::Read(mLogFile);
    // Once as written straight from the handler, once through the logger at critical level.
    EXPECT_THAT(log, ContainsRegex("^" + ReportHeaderPattern(SIGSEGV)));
    EXPECT_THAT(log, ContainsRegex("\\[critical\\] " + ReportHeaderPattern(SIGSEGV)));
}

TEST_F(CrashHandlerDeathTest, ArithmeticErrorIsReported) {
    EXPECT_EXIT(
        {
            StartProgram(mLogFile);
            DivideByZero();
        },
        ::testing::ExitedWithCode(1), ReportHeaderPattern(SIGFPE));
}

TEST_F(CrashHandlerDeathTest, EachFatalSignalIsNamed) {
    for (int sig : {SIGILL, SIGABRT, SIGFPE, SIGSEGV}) {
        EXPECT_EXIT(
            {
                StartProgram(mLogFile);
                raise(sig);
            },
            ::testing::ExitedWithCode(1), ReportHeaderPattern(sig))
            << "signal " << sig;
    }
}

TEST_F(CrashHandlerDeathTest, TracebackNamesFramesDemangledWithOffset) {
    // The fault happens below std::ostream::put, which the shared C++ library exports under a mangled name.
    EXPECT_EXIT(
        {
            StartProgram(mLogFile);
            FaultingStreamBuffer buffer;
            std::ostream stream(&buffer);
            stream.put('x');
        },
        ::testing::ExitedWithCode(1), ContainsRegex("\n[0-9]+ std::ostream::put\\(char\\) \\(\\+0x[0-9A-F]+\\)\n"));
}

TEST_F(CrashHandlerDeathTest, StackOverflowIsReportedFromTheAlternateStack) {
    EXPECT_EXIT(
        {
            StartProgram(mLogFile);
            Recurse(0);
        },
        ::testing::ExitedWithCode(1), ContainsRegex(ReportHeaderPattern(SIGSEGV)));
}

TEST_F(CrashHandlerDeathTest, SecondThreadFaultingDuringTheReportIsHeld) {
    EXPECT_EXIT(
        {
            StartProgram(mLogFile, &CrashAnotherThreadMeanwhile);
            raise(SIGABRT);
        },
        ::testing::ExitedWithCode(1), ContainsRegex("\n[0-9]+ [^\n]+\nheld threads: 1\n"));
    // The second thread's report never started; the held thread may be the logging one, so only the raw copy.
    const std::string log = TemporaryFolder::Read(mLogFile);
    EXPECT_THAT(log, HasSubstr("held threads: 1\n"));
    EXPECT_THAT(log, Not(HasSubstr("Signal: 8")));
}

TEST_F(CrashHandlerDeathTest, CallbackAdditionIsLoggedAtCriticalLevel) {
    EXPECT_EXIT(
        {
            StartProgram(mLogFile, [](char* report, std::size_t* length) {
                const char extra[] = "build: test\n";
                std::memcpy(report + *length, extra, sizeof(extra));
                *length += sizeof(extra) - 1;
            });
            raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(1), HasSubstr("build: test\n"));
    EXPECT_THAT(TemporaryFolder::Read(mLogFile), ContainsRegex("\\[critical\\] Signal: 11\n(.|\n)*build: test\n"));
}

TEST_F(CrashHandlerDeathTest, FaultInsideTheReportEndsTheProcessOnce) {
    EXPECT_EXIT(
        {
            StartProgram(mLogFile, &FaultInsideTheReport);
            raise(SIGFPE);
        },
        ::testing::ExitedWithCode(1),
        AllOf(ContainsRegex(ReportHeaderPattern(SIGFPE)), Not(ContainsRegex("Signal: (.|\n)*Signal: "))));
}

TEST_F(CrashHandlerDeathTest, ReportThatCannotFinishStillEndsTheProcessAfterItsDeadline) {
    // A callback stuck for good, as the report is behind a lock that the faulting thread holds. The deadline is
    // shortened so that the test does not wait the program's five seconds.
    EXPECT_EXIT(
        {
            Lumo::CrashHandler::SetReportDeadlineForTesting(std::chrono::milliseconds(200));
            StartProgram(mLogFile, [](char*, std::size_t*) {
                for (;;) {
                    pause();
                }
            });
            raise(SIGABRT);
        },
        ::testing::ExitedWithCode(1), ContainsRegex(ReportHeaderPattern(SIGABRT)));
}

// A step on the way to the crash box that never ends, as the box program's start waits for a lock the crash holds:
// far past the deadline, and it says so.
bool NeverEndsBeforeTheBox() noexcept {
    for (int i = 0; i < 100; i++) {
        usleep(100000);
    }
    const char line[] = "the report outlived its deadline\n";
    (void)!::write(STDERR_FILENO, line, sizeof(line) - 1);
    _exit(2);
}

// Until the crash box's program has started, the report's deadline still holds: whatever hangs on the way ends the
// process with status 1 when it runs out.
TEST_F(CrashHandlerDeathTest, DeadlineHoldsUntilTheBoxProgramStarts) {
    EXPECT_EXIT(
        {
            Lumo::Env::Set("PORT_NO_MESSAGEBOX", "0");
            Lumo::Env::Set("DISPLAY", "unix:65000");
            Lumo::CrashHandler::SetReportDeadlineForTesting(std::chrono::milliseconds(200));
            StartProgram(mLogFile);
            Lumo::MessageBox::SetStopRequest(&NeverEndsBeforeTheBox);
            raise(SIGABRT);
        },
        ::testing::ExitedWithCode(1), Not(HasSubstr("outlived its deadline")));
}

TEST_F(CrashHandlerDeathTest, UnregisteredOrGoneHandlerEndsSilentlyWith1) {
    // Made but never added to a component list.
    EXPECT_EXIT(
        {
            static Lumo::CrashHandler handler;
            raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(1), Not(HasSubstr("Signal:")));
    // Added, then gone with its context.
    EXPECT_EXIT(
        {
            auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
            context->GetChildren().Add(std::make_shared<Lumo::CrashHandler>());
            context.reset();
            raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(1), Not(HasSubstr("Signal:")));
}

TEST_F(CrashHandlerDeathTest, FirstQuitSignalAsksToQuitSecondEndsAt128PlusSignal) {
    for (int sig : {SIGINT, SIGTERM, SIGQUIT}) {
        // The first one only asks: the program goes on and may end normally.
        EXPECT_EXIT(
            {
                static Lumo::CrashHandler handler;
                if (Lumo::CrashHandler::IsQuitRequested()) {
                    _exit(2);
                }
                raise(sig);
                if (!Lumo::CrashHandler::IsQuitRequested() || Lumo::CrashHandler::GetQuitSignal() != sig) {
                    _exit(3);
                }
                std::fputs("saving before quitting\n", stderr);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), HasSubstr("saving before quitting"))
            << "signal " << sig;
        // A second one while the quit is under way ends the process.
        EXPECT_EXIT(
            {
                static Lumo::CrashHandler handler;
                raise(sig);
                raise(sig == SIGINT ? SIGTERM : SIGINT);
                _exit(4);
            },
            ::testing::ExitedWithCode(128 + (sig == SIGINT ? SIGTERM : SIGINT)), "")
            << "signal " << sig;
    }
}

TEST_F(CrashHandlerDeathTest, QuitRequestBecomesOneSdlQuitEvent) {
    EXPECT_EXIT(
        {
            if (SDL_Init(SDL_INIT_EVENTS) != 0) {
                _exit(2);
            }
            static Lumo::CrashHandler handler;
            if (Lumo::CrashHandler::PushQuitEventIfRequested()) {
                _exit(3);
            }
            raise(SIGTERM);
            if (!Lumo::CrashHandler::PushQuitEventIfRequested() || Lumo::CrashHandler::PushQuitEventIfRequested()) {
                _exit(4);
            }
            int quits = 0;
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0) {
                quits += event.type == SDL_QUIT ? 1 : 0;
            }
            _exit(quits == 1 ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CrashHandlerDeathTest, QuitHandlingWorksBeforeAnyCrashHandlerExists) {
    EXPECT_EXIT(
        {
            Lumo::CrashHandler::InstallQuitSignalHandlers();
            raise(SIGINT);
            _exit(Lumo::CrashHandler::IsQuitRequested() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// A second signal ends the process at once, but the program still gets to write its last line first.
TEST_F(CrashHandlerDeathTest, SecondQuitSignalRunsTheHookBeforeTheEnd) {
    EXPECT_EXIT(
        {
            Lumo::CrashHandler::InstallQuitSignalHandlers();
            Lumo::CrashHandler::SetSecondQuitSignalHook([](int sig) {
                const char line[] = {'e', 'n', 'd', ' ', static_cast<char>('0' + sig), '\n'};
                (void)!::write(STDERR_FILENO, line, sizeof(line));
            });
            raise(SIGINT);
            raise(SIGINT);
            _exit(4);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "^end 2\n$");
}
