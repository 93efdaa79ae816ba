/*
 * Checks the small SDK functions that the port answers itself: formatted printing, 64-bit
 * arithmetic, rounding control, register addresses, fixed answers, trace logs and the address
 * layout. Most cases call one function and compare its answer. The log cases set an environment
 * switch and count the lines captured from stderr. Those loggers remember earlier calls, such as
 * the last state or the number of lines, so the order of calls within a test is part of what it
 * checks.
 */
#include "fakes/ScriptedGameThreads.h"
#include "port/os/game_heap.h"

#include "lumo_box/Env.h"
#include "port/os/address_space.h"
#include "port/os/sdk/sdk_surface.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace OsTesting;

namespace {

// For the tests that set environment switches; the others need no fixture.
class Stubs : public OsTest {};

// Keeps one entry per call of the output function, so a test can tell one long output from several
// pieces.
struct Output {
    std::vector<std::string> calls;
};

// The char* is really the Output that Print passed in, and it is handed back unchanged. The text
// is taken by its length n, not up to a terminator.
char* Collect(char* arg, const char* text, size_t n) {
    reinterpret_cast<Output*>(arg)->calls.emplace_back(text, n);
    return arg;
}

int Print(Output& out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = _Printf(&Collect, reinterpret_cast<char*>(&out), fmt, args);
    va_end(args);
    return n;
}

TEST(FormattedPrint, CallsTheOutputOnceWithTheTextCutAt1023Bytes) {
    Output out;
    const std::string longText(2000, 'x');
    // The answer counts what was put out after the cut, unlike snprintf, which would answer 2000.
    EXPECT_EQ(Print(out, "%s", longText.c_str()), 1023);
    ASSERT_EQ(out.calls.size(), 1u);
    EXPECT_EQ(out.calls[0], std::string(1023, 'x'));

    Output empty;
    EXPECT_EQ(Print(empty, "%s", ""), 0);
    // Empty text still makes one call, with length 0.
    ASSERT_EQ(empty.calls.size(), 1u);
    EXPECT_EQ(empty.calls[0], "");

    Output formatted;
    // 13 is 4 for the padded 7, 5 for 003.1, 2 for ff and the two bars.
    EXPECT_EQ(Print(formatted, "%-4d|%05.1f|%x", 7, 3.14159, 255u), 13);
    EXPECT_EQ(formatted.calls[0], "7   |003.1|ff");
}

TEST(CompilerRuntime, DivisionAndRemainderByZeroAnswerZero) {
    EXPECT_EQ(__ull_div(7, 0), 0u);
    EXPECT_EQ(__ull_rem(7, 0), 0u);
    EXPECT_EQ(__ull_div(100, 7), 14u);
    EXPECT_EQ(__ull_rem(100, 7), 2u);
    // 2^64 - 1 is 18446744073709551615, which ends in 5.
    EXPECT_EQ(__ull_rem(~0ull, 10), 5u);
}

TEST(CompilerRuntime, MultiplyWraps) {
    EXPECT_EQ(__ll_mul(-3, 7), -21);
    // Twice the maximum is 2^64 - 2, whose 64 bits read as -2. The minimum times -1 is 2^63, which
    // does not fit and wraps back to the minimum.
    EXPECT_EQ(__ll_mul(std::numeric_limits<s64>::max(), 2), -2);
    EXPECT_EQ(__ll_mul(std::numeric_limits<s64>::min(), -1), std::numeric_limits<s64>::min());
}

TEST(CompilerRuntime, UnsignedToFloatRoundsToNearest) {
    EXPECT_EQ(__ull_to_f(~0ull), std::ldexp(1.0f, 64));
    EXPECT_EQ(__ull_to_f(0), 0.0f);
    EXPECT_EQ(__ull_to_f(12345), 12345.0f);
    // Floats of this size lie 2^40 apart, so 0x8000008000000000 is exactly halfway and goes to the
    // even neighbour 2^63, while one more must round up. Going through double would lose that last
    // 1 and round down. 0xFFFFFF7FFFFFFFFF is just below a halfway point.
    for (u64 value : {0x8000000000000001ull, 0x8000008000000000ull, 0x8000008000000001ull, 0xFFFFFF7FFFFFFFFFull,
                      0x9000000000000000ull}) {
        EXPECT_EQ(__ull_to_f(value), static_cast<float>(value)) << std::hex << value;
    }
}

TEST(CompilerRuntime, CopiesOverlappingRangesSourceFirst) {
    char text[] = "abcdef";
    // A plain forward byte copy would overwrite c and d before reading them and give "ababab".
    _bcopy(text, text + 2, 4);
    EXPECT_STREQ(text, "ababcd");
    __bcopy(text + 2, text, 4);
    EXPECT_STREQ(text, "abcdcd");
    _bcopy(text, text + 1, -5); // a negative count copies nothing
    EXPECT_STREQ(text, "abcdcd");
    EXPECT_FLOAT_EQ(__sinf(1.0f), std::sin(1.0f));
    EXPECT_FLOAT_EQ(__cosf(1.0f), std::cos(1.0f));
}

// The checks run on threads of their own because the rounding mode belongs to the thread. Each
// call answers the word set before it, so the expected answers form a chain: the start word, then
// 1, then 3.
TEST(FloatControl, EachThreadStartsWithTheConsoleWordAndRoundsOnItsOwn) {
    std::thread([] {
        EXPECT_EQ(__osSetFpcCsr(1), 0x01000800u);
        // volatile keeps the compiler from working out the result in advance with the default
        // rounding.
        volatile double x = 2.7;
        volatile double y = -2.7;
        EXPECT_EQ(std::nearbyint(x), 2.0); // toward zero
        EXPECT_EQ(std::nearbyint(y), -2.0);
        volatile float one = 1.0f;
        volatile float three = 3.0f;
        EXPECT_LT(one / three * three, 1.0f); // 1/3 truncated, times 3 truncated again
        EXPECT_EQ(__osSetFpcCsr(3), 1u);
        EXPECT_EQ(std::nearbyint(x), 2.0); // downward
        EXPECT_EQ(std::nearbyint(y), -3.0);
        EXPECT_EQ(__osSetFpcCsr(2), 3u);
        EXPECT_EQ(std::nearbyint(x), 3.0); // upward
    }).join();
    // This thread kept its own word and mode.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    // A new thread gets the start word again, although the earlier one ended with 2.
    std::thread([] { EXPECT_EQ(__osSetFpcCsr(0x01000800u), 0x01000800u); }).join();
}

TEST(HardwareRegisters, AddressesMapToAlignedWordsOfOnePage) {
    // The low 24 bits of the address pick the place in the page: 0x04600010 becomes 0x600010.
    EXPECT_EQ(port_hw_reg(0x04600010), &sHwPage[0x600010]);
    EXPECT_EQ(port_hw_reg(0xA4600010), port_hw_reg(0x04600010)); // differs above bit 23
    EXPECT_EQ(port_hw_reg(0x04600013), port_hw_reg(0x04600010)); // differs in bits 0-1
    EXPECT_NE(port_hw_reg(0x04600014), port_hw_reg(0x04600010));
    EXPECT_EQ(*static_cast<u32*>(port_hw_reg(0x04400000)), 0u);
}

TEST(DisplayCounters, WritesExactlyFourZeroWords) {
    // The 5 and 6 lie behind the four counters and must survive.
    u32 counters[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(osDpGetCounters(counters), 0u);
    EXPECT_EQ(std::vector<u32>(counters, counters + 6), (std::vector<u32>{0, 0, 0, 0, 5, 6}));
}

TEST(SdkSurface, FixedAnswersAndGlobals) {
    osInitialize();
    EXPECT_EQ(osGetMemSize(), 0x00800000u);
    EXPECT_EQ(osMemSize, 0x00800000u);
    EXPECT_EQ(osTvType, 1);
    EXPECT_EQ(osResetType, 0);
    EXPECT_EQ(osAfterPreNMI(), 0);
    EXPECT_EQ(__osDisableInt(), 1u);
    __osRestoreInt(0);
    EXPECT_EQ(osSetIntMask(0x3FF), 1u);
    EXPECT_EQ(__osAiDeviceBusy(), 0);
    EXPECT_EQ(osEPiRawStartDma(nullptr, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(__osPopThread(nullptr), nullptr);
    EXPECT_EQ(_doModFunc(nullptr, 3), 0.0f);
    EXPECT_EQ(__OSGlobalIntMask, 0u);
    EXPECT_EQ(__osRunQueue, nullptr);
    EXPECT_EQ(osViModeNtscLpn1.comRegs.width, 0u);
    u8 buffer[32];
    // The fill would reveal a read that answers 1 but still writes to the start of the buffer.
    std::memset(buffer, 0xAB, sizeof buffer);
    EXPECT_EQ(__osContRamRead(nullptr, 0, 0x400, buffer), 1);
    EXPECT_EQ(__osContRamWrite(nullptr, 0, 0x400, buffer, 0), 1);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_TRUE(Port::IsHostPointer(reinterpret_cast<uintptr_t>(gPortHeap)));
    // 96 MiB.
    EXPECT_EQ(sizeof gPortHeap, 100663296u);
}

TEST(SdkSurface, KivDecompressionForwardsToTheInstalledDecompressor) {
    // With no decompressor installed the answer is 0, and the null destination does no harm.
    EXPECT_EQ(func_80050BA0("src", nullptr), 0);
    Port::SetKiv9Decompressor([](const void*, void* dst) -> s32 {
        static_cast<char*>(dst)[0] = 'k';
        return 123;
    });
    char out[1] = {};
    EXPECT_EQ(func_80050BA0("src", out), 123);
    EXPECT_EQ(out[0], 'k');
    // Takes it out again, so that a later run of this test starts with none installed.
    Port::SetKiv9Decompressor(nullptr);
}

TEST_F(Stubs, DebugMonitorPrintsOnlyWithItsSwitch) {
    {
        StderrCapture err;
        Env("PORT_RMON", std::nullopt);
        EXPECT_EQ(rmonPrintf("m[%d]=%g\n", 1, 0.5), 0);
        EXPECT_EQ(err.Text(), "");
    }
    StderrCapture err;
    Env("PORT_RMON", "1");
    // The answer is the number of characters printed, 9 with the newline; with the switch off it
    // is 0.
    EXPECT_EQ(rmonPrintf("m[%d]=%g\n", 1, 0.5), 9);
    EXPECT_EQ(err.Text(), "m[1]=0.5\n");
}

TEST_F(Stubs, StateTraceLogsOnlyChanges) {
    Env("PORT_TRACE_STATE", "1");
    StderrCapture err;
    Port_TraceState(1);
    Port_TraceState(1);
    Port_TraceState(2);
    EXPECT_EQ(err.Count("[state] "), 2u);
    EXPECT_TRUE(err.Contains("[state] 1 @frame 0\n"));
    EXPECT_TRUE(err.Contains("[state] 2 @frame 0\n"));
    Env("PORT_TRACE_STATE", std::nullopt);
    Port_TraceState(3);
    Env("PORT_TRACE_STATE", "1");
    Port_TraceState(3); // remembered although it was not logged
    EXPECT_EQ(err.Count("[state] "), 2u);
}

TEST_F(Stubs, MatrixLogStopsAfter3001Lines) {
    Env("PORT_MTXLOG", "1");
    // The log line shows rows 0, 1 and 3, the last as t; row 2 does not appear in it.
    float mf[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}, {9, 10, 11, 12}};
    StderrCapture err;
    for (int i = 0; i < 3100; i++) {
        Port_LogF2L(mf, reinterpret_cast<void*>(uintptr_t{0x1234}));
    }
    EXPECT_EQ(err.Count("[f2l] "), 3001u);
    EXPECT_TRUE(err.Contains("[f2l] 0x1234: r0=1 2 3 4 r1=5 6 7 8 t=9 10 11 12\n"));
}

TEST_F(Stubs, AllocationLogCountsBlocksOfSixtyFourOrWatchesAWindow) {
    Env("PORT_ALLOCLOG", "1");
    {
        StderrCapture err;
        // Only the 64-byte blocks count, and their lines stop at 401 of 500.
        for (int i = 0; i < 500; i++) {
            Port_LogAlloc(reinterpret_cast<void*>(uintptr_t{0x100000}), 64, nullptr);
            Port_LogAlloc(reinterpret_cast<void*>(uintptr_t{0x100000}), 32, nullptr);
        }
        EXPECT_EQ(err.Count("[alloc] "), 401u);
        EXPECT_FALSE(err.Contains("size="));
    }
    Env("PORT_ALLOCLOG", "all");
    Env("PORT_ALLOCLOG_LO", "1000");
    Env("PORT_ALLOCLOG_HI", "2000");
    // The first part ran the log up to its limit, so the loggers start afresh before the window is
    // tried.
    Port::TraceLoggers::Reset();
    StderrCapture err;
    // The bounds are hexadecimal offsets and put the window at 0x301000 to 0x302000 here. This
    // block ends at 0x301001, one byte past the start, so it is logged. The next ends exactly at
    // 0x301000 and is not. A block that starts exactly at the upper bound still counts.
    Port_LogAlloc(reinterpret_cast<void*>(uintptr_t{0x300F81}), 0x80, nullptr);  // ends just inside the window
    Port_LogAlloc(reinterpret_cast<void*>(uintptr_t{0x300F00}), 0x100, nullptr); // ends at its start
    Port_LogAlloc(reinterpret_cast<void*>(uintptr_t{0x302000}), 0x10, nullptr);  // starts at its end
    Port_LogAlloc(reinterpret_cast<void*>(uintptr_t{0x302001}), 0x10, nullptr);  // past it
    EXPECT_EQ(err.Count("[alloc] "), 2u);
    EXPECT_TRUE(err.Contains("[alloc] 0x300f81 size=0x80 caller=(nil) slide=0x"));
    EXPECT_TRUE(err.Contains("[alloc] 0x302000 size=0x10"));
}

TEST_F(Stubs, JpegTraceFollowsItsSwitch) {
    StderrCapture err;
    // The switch is still unset, so this call must leave no text.
    Port_TraceJpeg("block", 1, 2, 3);
    Env("PORT_TRACE_JPEG", "1");
    Port_TraceJpeg("block", 1, 2, 3);
    EXPECT_EQ(err.Text(), "[jpeg] block 1 2 3\n");
}

TEST(AddressLayout, ThisProgramKeepsItsBuffersAboveFourGiB) {
    std::string error;
    EXPECT_TRUE(Port::CheckHostAddressLayout(error)) << error;
    Port::RequireHostAddressLayout();
    EXPECT_NE(Port::ProgramSlide(), 0u); // position-independent
}

TEST(AddressLayout, NamesTheRegionThatLiesLow) {
    std::string error;
    int high = 0;
    // The address of a stack variable stands for a region that lies high enough; only the second
    // region may be named in the error.
    EXPECT_FALSE(Port::CheckHostRegions({{"stack", &high}, {"game heap", reinterpret_cast<void*>(0x00400000)}}, error));
    EXPECT_NE(error.find("The game heap lies at 0x400000, below 4 GiB"), std::string::npos) << error;
    EXPECT_NE(error.find("position-independent executable"), std::string::npos) << error;
    // The last address below 4 GiB, then the first one that counts as a host pointer.
    EXPECT_FALSE(Port::IsHostPointer(0xFFFFFFFFu));
    EXPECT_TRUE(Port::IsHostPointer(uintptr_t{1} << 32));
}

} // namespace
