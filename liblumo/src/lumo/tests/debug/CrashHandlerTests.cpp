/*
 * Exercises Lumo::CrashHandler without raising a signal: text goes into its fixed report buffer
 * through the append and dump methods, and the tests read it back through GetReport and
 * GetReportLength. Fill brings a handler to an exact length, so that the limit cases start a few
 * bytes below the end of the buffer. The last test runs the whole path, from an appended line
 * through the program's callback into the log file. That callback is a plain function, so it hands
 * back what it saw through a string at file level, which has to be cleared before use.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <ucontext.h>

#include "fakes/SignalStateGuard.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/core/Context.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/log/Logger.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

class CrashHandlerTest : public ::testing::Test {
protected:
    // Built before the handlers a test body creates and destroyed after them, so it spans their
    // whole lifetime.
    Fakes::SignalStateGuard mSignals;
};

// Appends blocks of 1000 and then the rest: 32760 is 32 blocks and 760 more. The length must not
// be below what the report already holds, because the subtraction is unsigned. It returns void
// because ASSERT_EQ can only be used in such a function.
void Fill(Lumo::CrashHandler& handler, std::size_t length) {
    const std::string chunk(1000, 'a');
    while (handler.GetReportLength() + chunk.size() <= length) {
        handler.AppendStr(chunk.c_str());
    }
    handler.AppendStr(std::string(length - handler.GetReportLength(), 'a').c_str());
    ASSERT_EQ(handler.GetReportLength(), length);
}

std::string gCallbackSaw;
// The length is both input and output and leaves out the terminator. The copy takes all 25 bytes
// of the array, terminator included, while the length grows by 24, so the report stays a valid C
// string.
void AppendFromCallback(char* report, std::size_t* length) {
    gCallbackSaw.assign(report, *length);
    const char extra[] = "appended by the program\n";
    std::memcpy(report + *length, extra, sizeof(extra));
    *length += sizeof(extra) - 1;
}

} // namespace

TEST_F(CrashHandlerTest, ReportIsCutAtTheLimitAndStaysTerminated) {
    // One byte of the buffer is kept for the terminator.
    constexpr std::size_t kLimit = Lumo::CrashHandler::gMaxBufferSize - 1;
    struct Case {
        std::size_t before;
        const char* text;
        bool line;
        std::size_t after;
        // What the report must end with; leading a's in it are filler from Fill.
        const char* tail;
    };
    const Case cases[] = {
        {0, "Traceback:", true, 11, "Traceback:\n"}, {kLimit - 3, "xyz", false, kLimit, "xyz"}, // fits exactly
        {kLimit - 3, "xyzw", false, kLimit, "xyz"},                                             // cut
        {kLimit - 1, "x", true, kLimit, "ax"},   // the line feed no longer fits
        {kLimit - 2, "x", true, kLimit, "ax\n"}, // the line feed just fits
        {kLimit, "more", true, kLimit, "aaaa"},  // full: nothing more
    };
    for (const auto& c : cases) {
        Lumo::CrashHandler handler;
        Fill(handler, c.before);
        if (c.line) {
            handler.AppendLine(c.text);
        } else {
            handler.AppendStr(c.text);
        }
        ASSERT_EQ(handler.GetReportLength(), c.after) << c.before << " + " << c.text;
        // Built from the C string, so its size counts up to the first terminator; comparing that
        // with the expected length shows where the terminator really sits.
        const std::string report(handler.GetReport());
        EXPECT_EQ(report.size(), c.after) << "the terminator is misplaced";
        EXPECT_EQ(report.substr(report.size() - std::strlen(c.tail)), c.tail) << c.before << " + " << c.text;
    }
}

TEST_F(CrashHandlerTest, CheckStrLenTellsWhetherTextFitsWhole) {
    Lumo::CrashHandler handler;
    Fill(handler, 32760);
    // 32760 and 7 make 32767, which still fits; one character more does not.
    EXPECT_TRUE(handler.CheckStrLen("1234567"));
    EXPECT_FALSE(handler.CheckStrLen("12345678"));
    // Only the first 7 of these 9 characters find room, which leaves the report full. After that
    // the empty string still counts as fitting.
    handler.AppendStrTrunc("123456789");
    EXPECT_EQ(handler.GetReportLength(), 32767u);
    EXPECT_TRUE(handler.CheckStrLen(""));
    EXPECT_FALSE(handler.CheckStrLen("1"));
}

TEST_F(CrashHandlerTest, RegisterDumpListsEighteenRegistersInOrder) {
    ucontext_t context{};
    const struct {
        int slot;
        const char* label;
    } order[] = {{REG_RAX, "RAX: "}, {REG_RDI, "RDI: "}, {REG_RSI, "RSI: "}, {REG_RDX, "RDX: "}, {REG_RCX, "RCX: "},
                 {REG_R8, "R8:  "},  {REG_R9, "R9:  "},  {REG_R10, "R10: "}, {REG_R11, "R11: "}, {REG_RSP, "RSP: "},
                 {REG_RBX, "RBX: "}, {REG_RBP, "RBP: "}, {REG_R12, "R12: "}, {REG_R13, "R13: "}, {REG_R14, "R14: "},
                 {REG_R15, "R15: "}, {REG_RIP, "RIP: "}, {REG_EFL, "EFL: "}};
    std::string expected = "Registers:\n";
    // The value changes for each register, so two registers swapped or read from the wrong slot
    // would show in the text. The multiplication below wraps modulo 2^64, which is defined for
    // unsigned types.
    unsigned long long value = 0x0123456789ABCDEFull;
    for (const auto& r : order) {
        context.uc_mcontext.gregs[r.slot] = static_cast<greg_t>(value);
        // A line is 5 characters of label, 2 of prefix and 16 digits, so 23 and a terminator fit.
        char line[30];
        std::snprintf(line, sizeof(line), "%s0x%016llX", r.label, value);
        expected += std::string(line) + "\n";
        value = value * 6364136223846793005ull + 1442695040888963407ull;
    }
    Lumo::CrashHandler handler;
    handler.PrintRegisters(&context);
    EXPECT_EQ(std::string(handler.GetReport()), expected);
}

TEST_F(CrashHandlerTest, MessageBoxNamesTheProgramAndPointsToTheLog) {
    EXPECT_EQ(Lumo::CrashHandler::CrashBoxTitle("Quenlow"), "Quenlow has crashed");
    // The log is named in lower case, even though the program's name is given with a capital.
    EXPECT_EQ(Lumo::CrashHandler::CrashBoxText("Quenlow"),
              "Quenlow has crashed. Please attach logs/quenlow.log when you report the problem.");

    auto handler = std::make_shared<Lumo::CrashHandler>();
    // Without a context above it the handler falls back to a general name; once it is among a
    // context's children it takes the context's name.
    EXPECT_EQ(handler->GetCrashAppName(), "Application");
    auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    context->GetChildren().Add(handler);
    EXPECT_EQ(handler->GetCrashAppName(), "Quenlow");
}

TEST_F(CrashHandlerTest, ReadyOnConstructionAndNamedAfterItsClass) {
    Lumo::CrashHandler handler;
    EXPECT_EQ(handler.GetName(), "CrashHandler");
    EXPECT_TRUE(handler.IsInitialized());
    EXPECT_EQ(handler.GetReportLength(), 0u);
    EXPECT_STREQ(handler.GetReport(), "");
}

TEST_F(CrashHandlerTest, PrintCommonLogsTheReportWithWhatTheCallbackAdded) {
    Fakes::TemporaryFolder folder("quenlow-crash");
    const fs::path dir = folder.Path();
    // The logger has to be set up before PrintCommon, which writes the report to the log.
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", (dir / "quenlow.log").string());
    logger->Init(nlohmann::json::object());

    gCallbackSaw.clear();
    Lumo::CrashHandler handler(&AppendFromCallback);
    handler.AppendLine("Signal: 11");
    handler.PrintCommon();
    // The callback got the report as it stood before its own text was added.
    EXPECT_EQ(gCallbackSaw, "Signal: 11\n");
    EXPECT_EQ(std::string(handler.GetReport()), "Signal: 11\nappended by the program\n");

    // Destroying the logger drains its writing thread, so the file is complete when it is read
    // below.
    logger.reset();
    EXPECT_THAT(Fakes::TemporaryFolder::Read(dir / "quenlow.log"),
                HasSubstr("[critical] Signal: 11\nappended by the program\n"));
}
