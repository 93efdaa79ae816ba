#include "port/entry/crash_signals.h"
#include "port/entry/crash_symbols.h"
#include "port/userfiles/run_journal.h"

#include "fakes/DeathTestFolder.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Functions that only this file knows: the program's exported symbols do not name them, its own table does.
[[gnu::noinline]] int NamingProbe(int value) {
    // Keeps the body from being folded into another function of the same code.
    static volatile int sSeen;
    sSeen = value;
    return sSeen + 1;
}

[[gnu::noinline]] void CrashForTheReport() {
    std::raise(SIGSEGV);
    // No tail call: the frame of this function stays on the stack.
    static volatile int sAfter;
    sAfter = sAfter + 1;
}

// Bytes of the program that no function symbol covers.
[[gnu::used]] const unsigned char kNotCode[64] = {1};

void* ProbeAddress(int (*function)(int)) {
    return reinterpret_cast<void*>(function);
}

void* ShiftedAddress(void* address, uintptr_t by) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) + by);
}

TEST(CrashSymbols, NamesAFunctionOfTheProgramAndOneOfALibrary) {
    void* probe = ProbeAddress(&NamingProbe);
    EXPECT_EQ(Port::FrameFunctionName(probe, false), "(anonymous namespace)::NamingProbe(int) + 0x0");
    // A return address names the call before it, and counts its offset from the function's start.
    EXPECT_EQ(Port::FrameFunctionName(ShiftedAddress(probe, 1), true), "(anonymous namespace)::NamingProbe(int) + 0x1");

    const std::string library = Port::FrameFunctionName(reinterpret_cast<void*>(&::getpid), false);
    EXPECT_NE(library.find("getpid + 0x0 (libc.so"), std::string::npos) << library;

    // Inside the program but in no function: named by the file and the offset.
    const std::string unnamed = Port::FrameFunctionName(static_cast<const void*>(kNotCode), false);
    EXPECT_EQ(unnamed.rfind("(port_tests + 0x", 0), 0u) << unnamed;
    EXPECT_EQ(Port::FrameFunctionName(nullptr, true), "");
    EXPECT_EQ(Port::FrameFunctionName(reinterpret_cast<void*>(0x10), false), "") << "nothing is loaded there";
}

class CrashNaming : public ::testing::Test {
protected:
    void TearDown() override { Port::SetFrameNamerForTesting(nullptr); }

    void* mFrames[2] = {ProbeAddress(&NamingProbe), ShiftedAddress(ProbeAddress(&NamingProbe), 1)};
    char mOut[1024] = {};
};

// Each frame's line keeps the bare report's address in front of the name; the faulting frame's own address is
// looked up as it is.
TEST_F(CrashNaming, TheChildNamesEachFrame) {
    const size_t length = Port::NameFramesInChild(mFrames, 2, mFrames[0], mOut, sizeof(mOut), 10'000);
    char first[24];
    std::snprintf(first, sizeof(first), "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mFrames[0])));
    char second[24];
    std::snprintf(second, sizeof(second), "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mFrames[1])));
    EXPECT_EQ(std::string(mOut), "  " + std::string(first) + " (anonymous namespace)::NamingProbe(int) + 0x0\n  " +
                                     second + " (anonymous namespace)::NamingProbe(int) + 0x1\n");
    EXPECT_EQ(length, std::strlen(mOut));
}

// The crash may leave a lock held that the naming needs: a child that does not finish is ended at the deadline,
// and one that fails keeps nothing of what it wrote; the report then prints the bare addresses.
TEST_F(CrashNaming, AChildThatHangsOrFailsGivesNothingWithinTheDeadline) {
    struct Case {
        const char* name;
        Port::FrameNamer namer;
    };
    const Case cases[] = {
        {"hangs",
         [](const void*, bool) -> std::string {
             for (;;) {
                 ::pause();
             }
         }},
        {"fails",
         [](const void* address, bool) -> std::string {
             if (address != nullptr) {
                 ::_exit(3);
             }
             return "never";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Port::SetFrameNamerForTesting(c.namer);
        std::snprintf(mOut, sizeof(mOut), "earlier text");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Port::NameFramesInChild(mFrames, 2, nullptr, mOut, sizeof(mOut), 300), 0u);
        EXPECT_STREQ(mOut, "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5 * Fakes::kWatchdogSlowdown));
    }
}

// What the naming prints is cut at the buffer, which stays terminated.
TEST_F(CrashNaming, LongOutputStopsAtTheBuffer) {
    Port::SetFrameNamerForTesting([](const void*, bool) { return std::string(4000, 'n'); });
    char small[64];
    EXPECT_EQ(Port::NameFramesInChild(mFrames, 2, nullptr, small, sizeof(small), 10'000), 63u);
    EXPECT_EQ(small[63], '\0');
}

// A crash report lists the functions on the stack by name, the one that crashed among them, in the log file too.
TEST(CrashSymbolsDeathTest, TheReportNamesTheFunctionThatCrashed) {
#if defined(QUENLOW_WATCHDOG_TSAN)
    GTEST_SKIP() << "ThreadSanitizer's runtime does not survive the naming child forked inside a signal handler";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Fakes::DeathTestFolder folder("quenlow-crashnames");
    const std::string log = folder.File("quenlow.log");
    Fakes::TemporaryFolder::Write(log, "");
    EXPECT_EXIT(
        {
            Port::InstallAltSignalStack();
            Port::InstallEntrySignalHandlers();
            Port::SetCrashLogFile(log);
            Port::RunJournal::Open(folder.File("journal.log"), "starts");
            CrashForTheReport();
        },
        ::testing::ExitedWithCode(139),
        "crash: signal 11(.|\n)*\n  0x[0-9a-f]+ \\(anonymous namespace\\)::CrashForTheReport\\(\\) \\+ 0x");
    const std::string text = Fakes::TemporaryFolder::Read(log);
    EXPECT_NE(text.find("(anonymous namespace)::CrashForTheReport() + 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(" (libc.so"), std::string::npos) << text;
    EXPECT_NE(text.find("\nQuenlow ends with status 139 (signal 11)\n"), std::string::npos) << text;
    const std::string journal = Fakes::TemporaryFolder::Read(folder.File("journal.log"));
    EXPECT_TRUE(journal.ends_with("] Quenlow ends with status 139 (signal 11)\n")) << journal;
}

} // namespace
