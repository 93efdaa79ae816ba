/*
 * Pins the text pieces a crash report is built from: signal names, the signal line, register
 * lines, frame numbers and the order of the registers. Where a printf pattern exists, snprintf
 * writes the expected text into a buffer of the same size, so that both sides are cut at the same
 * place. The names, the order and the smallest buffer are compared with literals instead.
 */
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <string>
#include <ucontext.h>

#include "lumo/debug/CrashReportFormat.h"

namespace F = Lumo::CrashReportFormat;

TEST(CrashReportFormat, NamesTheFourReportedSignals) {
    struct Case {
        int sig;
        const char* name;
    };
    // Compared letter for letter, so a change to a name in the formatter has to be made here as
    // well.
    const Case cases[] = {
        {SIGILL, "ILLEGAL INSTRUCTION"},
        {SIGABRT, "ABORT"},
        {SIGFPE, "ERRONEUS ARITHEMETIC OPERATION"},
        {SIGSEGV, "INVALID ACCESS TO STORAGE"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(F::SignalName(c.sig), nullptr) << c.sig;
        EXPECT_STREQ(F::SignalName(c.sig), c.name);
    }
    // Other signals give a null pointer and no substitute text, so a caller has to check before
    // using the result.
    for (int other : {0, SIGINT, SIGTERM, SIGBUS, SIGTRAP, 99}) {
        EXPECT_EQ(F::SignalName(other), nullptr) << other;
    }
}

// The handler cannot use snprintf; its own formatting must give the same text snprintf gives
// for the report's patterns and buffer sizes, truncation included.
TEST(CrashReportFormat, SignalLineMatchesPrintfIncludingTruncation) {
    for (int sig : {4, 6, 8, 11, 0, 64, -1, 1234567, INT_MAX, INT_MIN}) {
        // The prefix takes 8 of the 15 usable characters and leaves 7: 1234567 just fits, while
        // INT_MAX, 2147483647, is cut to 2147483.
        char expected[16];
        std::snprintf(expected, sizeof(expected), "Signal: %i", sig);
        char actual[16];
        const std::size_t len = F::FormatSignalLine(actual, sizeof(actual), sig);
        EXPECT_STREQ(actual, expected) << sig;
        // The returned length is that of the text in the buffer, unlike snprintf, which returns
        // the length the uncut text would have had.
        EXPECT_EQ(len, std::string(expected).size());
    }
}

TEST(CrashReportFormat, RegisterLineMatchesPrintfPattern) {
    const unsigned long long values[] = {
        0, 1, 0xDEADBEEF, 0x00007FFF12345678ull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x0123456789ABCDEFull};
    const char* labels[] = {"RAX: ", "R8:  ", "EFL: "};
    for (const char* label : labels) {
        for (unsigned long long v : values) {
            char expected[30];
            std::snprintf(expected, sizeof(expected), "%s0x%016llX", label, v);
            char actual[30];
            EXPECT_EQ(F::FormatRegisterLine(actual, sizeof(actual), label, v), std::string(expected).size());
            EXPECT_STREQ(actual, expected);
        }
    }
    // Seven usable characters hold the label and the 0x but no digit, so the value itself does not
    // matter here.
    char tiny[8];
    EXPECT_EQ(F::FormatRegisterLine(tiny, sizeof(tiny), "RAX: ", 0xFF), 7u);
    EXPECT_STREQ(tiny, "RAX: 0x");
}

TEST(CrashReportFormat, FrameIndexIsNumberAndBlank) {
    for (int i : {1, 9, 10, 4095, -7}) {
        char expected[16];
        std::snprintf(expected, sizeof(expected), "%i ", i);
        char actual[16];
        F::FormatFrameIndex(actual, sizeof(actual), i);
        EXPECT_STREQ(actual, expected);
    }
}

TEST(CrashReportFormat, RegistersComeInReportOrder) {
    const char* expectedLabels[] = {"RAX: ", "RDI: ", "RSI: ", "RDX: ", "RCX: ", "R8:  ", "R9:  ", "R10: ", "R11: ",
                                    "RSP: ", "RBX: ", "RBP: ", "R12: ", "R13: ", "R14: ", "R15: ", "RIP: ", "EFL: "};
    const int expectedSlots[] = {REG_RAX, REG_RDI, REG_RSI, REG_RDX, REG_RCX, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                 REG_RSP, REG_RBX, REG_RBP, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL};
    // Asserted first because the loop uses the same index for the expected arrays, which hold 18
    // entries each.
    ASSERT_EQ(F::kRegisterOrder.size(), 18u);
    for (std::size_t i = 0; i < F::kRegisterOrder.size(); i++) {
        EXPECT_STREQ(F::kRegisterOrder[i].label, expectedLabels[i]) << i;
        EXPECT_EQ(F::kRegisterOrder[i].greg, expectedSlots[i]) << i;
    }
}
