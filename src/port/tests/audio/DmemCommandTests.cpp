/*
 * Runs short audio command lists through the interpreter and compares DMEM, host buffers and
 * stderr with expected values. A test seeds DMEM through PutBytes or PutSamples where it needs
 * known contents, queues commands on an AcmdList and executes them with Run. Results come back
 * through Bytes and Samples, or through a host buffer that a save command fills. Load and save
 * commands take offsets from kBase, so their results are read at kBase plus the offset; clears,
 * moves and mixes start from absolute addresses that Offset converts.
 */
#include "port/tests/audio/AcmdFixture.h"

#include "fakes/GuardedBytes.h"
#include "fakes/StderrCapture.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

using namespace AcmdTesting;

using AcmdInterpreter = AcmdTest;

// Counts up from `first`, so a byte's value tells where it came from; with the default of 1, zero
// stays free to mean cleared or silent for up to 255 bytes, after which the count wraps through 0.
std::vector<uint8_t> Pattern(size_t count, uint8_t first = 1) {
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST_F(AcmdInterpreter, SamplesAreHeldBigEndianAndComeBackInHostOrder) {
    std::vector<int16_t> in = {0x0102, -2, 0x7FFF, -32768};
    std::vector<int16_t> out(4);
    AcmdList list;
    list.Load(0x100, 8, in.data());
    list.Save(0x100, 8, out.data());
    list.Run();
    EXPECT_EQ(out, in);
    EXPECT_EQ(Bytes(kBase + 0x100, 8), (std::vector<uint8_t>{0x01, 0x02, 0xFF, 0xFE, 0x7F, 0xFF, 0x80, 0x00}));
}

// `changed` is `count` rounded up to a multiple of 8: 13 becomes 16, 1 becomes 8, and 0 stays 0.
struct LoadCase {
    const char* name;
    uint32_t count;
    size_t changed;
};

TEST_F(AcmdInterpreter, LoadCountsRoundUpToEightBytes) {
    const LoadCase cases[] = {{"13 bytes", 13, 16}, {"8 bytes", 8, 8}, {"nothing", 0, 0}, {"1 byte", 1, 8}};
    for (const LoadCase& c : cases) {
        // DMEM is refilled for every case, otherwise bytes loaded by the 13-byte case would still
        // be counted in the shorter ones.
        PutBytes(kBase, std::vector<uint8_t>(32, 0xEE));
        // The load drops the low three bits of the source address, so an unaligned buffer would be
        // read from before its start.
        alignas(8) uint8_t source[32];
        std::memset(source, 0x11, sizeof source);
        AcmdList list;
        list.Load(0, c.count, source, ACMD_KIND_BYTES);
        list.Run();
        const auto bytes = Bytes(kBase, 32);
        EXPECT_EQ(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), 0x11)), c.changed) << c.name;
    }
}

TEST_F(AcmdInterpreter, LoadIgnoresTheLowBitsOfTheSourceAndOfTheDmemAddress) {
    alignas(8) uint8_t source[16];
    std::iota(source, source + 16, 1);
    AcmdList list;
    // Both addresses are 3 past an 8-byte boundary and both fall back to it: DMEM 0x103 becomes
    // 0x100 and source + 3 becomes source, which is why the result starts at 1 and not at 4.
    list.Load(0x103, 8, source + 3, ACMD_KIND_BYTES);
    list.Run();
    EXPECT_EQ(Bytes(kBase + 0x100, 8), Pattern(8));
}

struct SpanCase {
    const char* name;
    size_t from; // the registered address, as an index into the bytes
    uint32_t count;
    size_t begin; // the span a load may read, as indices
    size_t end;
    std::vector<uint8_t> loaded; // DMEM from the 8-byte boundary at or below the address
};

TEST_F(AcmdInterpreter, LoadReadsHostMemoryOnlyWithinItsSpan) {
    // 13 bytes 1-13 that start 3 bytes past an 8-byte boundary and end at an inaccessible page.
    Fakes::GuardedBytes bytes(13);
    std::iota(bytes.begin(), bytes.end(), 1);
    // The cases depend on this alignment: index 0 lies 3 bytes past a boundary, so index 5 is the
    // next boundary.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) & 7, 3u);
    // Bytes of the rounded transfer that lie outside the span load as zeros. In the third case
    // index 2 rounds down to index -3, so the transfer covers indices -3 to 4; the first five are
    // before the span and read 0, the last three give 3, 4, 5.
    const SpanCase cases[] = {
        {"transfer past the end of the bytes", 0, 24, 0, 13, {0,  0,  0,  1,  2, 3, 4, 5, 6, 7, 8, 9,
                                                              10, 11, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"transfer within the span", 5, 8, 0, 13, {6, 7, 8, 9, 10, 11, 12, 13}},
        {"span that starts after the boundary", 2, 8, 2, 13, {0, 0, 0, 0, 0, 3, 4, 5}},
        {"span that ends before the transfer", 5, 8, 0, 10, {6, 7, 8, 9, 10, 0, 0, 0}},
        {"empty span", 0, 16, 0, 0, std::vector<uint8_t>(16, 0)},
    };
    for (const SpanCase& c : cases) {
        PutBytes(kBase, std::vector<uint8_t>(32, 0xEE));
        AcmdList list;
        list.LoadWithin(0, c.count, bytes.data() + c.from, ACMD_KIND_BYTES, bytes.data() + c.begin,
                        bytes.data() + c.end);
        list.Run();
        EXPECT_EQ(Bytes(kBase, c.loaded.size()), c.loaded) << c.name;
        // The eight bytes after the transfer keep their fill, so the zero padding must not run
        // past the rounded count.
        EXPECT_EQ(Bytes(kBase + static_cast<uint32_t>(c.loaded.size()), 8), std::vector<uint8_t>(8, 0xEE)) << c.name;
    }
}

TEST_F(AcmdInterpreter, SampleLoadOutsideItsSpanReadsSilence) {
    const int16_t samples[] = {0x0102, -2, 0x7FFF};
    Fakes::GuardedBytes bytes(sizeof samples);
    std::memcpy(bytes.data(), samples, sizeof samples);
    // Six bytes ending at a page boundary start 2 past an 8-byte boundary. The transfer therefore
    // begins one sample early, which gives the single leading zero in the expected samples.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) & 7, 2u);
    AcmdList list;
    list.LoadWithin(0, 16, bytes.data(), ACMD_KIND_SAMPLES, bytes.begin(), bytes.end());
    list.Run();
    EXPECT_EQ(Samples(kBase, 8), (std::vector<int16_t>{0, 0x0102, -2, 0x7FFF, 0, 0, 0, 0}));
}

TEST_F(AcmdInterpreter, LoadAndSaveWithoutAnAddressWarnAndDoNothing) {
    // Kept alive, so that the unregistered command below cannot sit where a registered one was.
    std::vector<uint64_t> pattern(1);
    std::memcpy(pattern.data(), Pattern(8).data(), 8);
    AcmdList setup;
    setup.Load(0, 8, pattern.data(), ACMD_KIND_BYTES);
    // Puts known bytes in DMEM first, so that a load which wrongly ran with no address would show
    // in the final comparison.
    setup.Run();
    Fakes::StderrCapture err;
    AcmdList list;
    list.Add(A_LOADBUFF << 24 | 8 << 12, 0);
    list.AddAddress(A_SAVEBUFF << 24 | 8 << 12, nullptr);
    list.Run();
    EXPECT_EQ(err.Text(), "[audio] LOADBUFF without address: 04008000 00000000\n"
                          "[audio] SAVEBUFF without address: 06008000 00000000\n");
    EXPECT_EQ(Bytes(kBase, 8), Pattern(8));
}

TEST_F(AcmdInterpreter, OnlyTheFirstEightWarningsOfTheRunArePrinted) {
    Fakes::StderrCapture err;
    for (int task = 0; task < 2; task++) {
        AcmdList list;
        // Six unknown opcodes in each of two lists make twelve warnings. The limit of eight spans
        // both lists: six come from the first, and the second gets only 0x10 and 0x11 through
        // before 0x12 is dropped. The second word carries the list's number, to tell the two
        // apart.
        for (uint32_t op = 16; op < 22; op++) {
            list.Add(op << 24, task);
        }
        list.Run();
    }
    EXPECT_EQ(err.Count("[audio] unknown audio command: "), 8u);
    EXPECT_TRUE(err.Contains("[audio] unknown audio command: 10000000 00000000\n"));
    EXPECT_TRUE(err.Contains("[audio] unknown audio command: 11000000 00000001\n"));
    EXPECT_FALSE(err.Contains("12000000 00000001"));
}

TEST_F(AcmdInterpreter, SwitchedOffInterpreterRunsNothingAndWarnsOfNothing) {
    Env("PORT_AUDIO_HLE", "0");
    Fakes::StderrCapture err;
    // The 9s would be overwritten if the save ran, as the list clears the same DMEM bytes to 0
    // first.
    std::vector<int16_t> out(4, 9);
    AcmdList list;
    list.Add(A_CLEARBUFF << 24, 8);
    list.Add(0x10 << 24, 0);
    list.Save(0, 8, out.data());
    list.Run();
    EXPECT_EQ(out, std::vector<int16_t>(4, 9));
    EXPECT_EQ(err.Text(), "");
}

TEST_F(AcmdInterpreter, TraceShowsTheCommandsOfTheFirstThreeTasks) {
    Env("PORT_TRACE_ACMD", "1");
    alignas(8) uint8_t raw[8] = {};
    AcmdList list;
    list.Add(A_CLEARBUFF << 24 | 0x20, 8);
    list.Load(0, 8, raw, ACMD_KIND_BYTES);
    Fakes::StderrCapture err;
    for (int task = 0; task < 4; task++) {
        list.Run();
    }
    const std::string text = err.Text();
    EXPECT_EQ(err.Count("[acmd]  2 02000020 00000008\n"), 3u);
    char loadLine[80];
    // The expected line is built at run time because it holds the buffer's address twice: its low
    // 32 bits as the command's second word, then the whole pointer, whose %p format depends on the
    // C library.
    std::snprintf(loadLine, sizeof loadLine, "[acmd]  4 04008000 %08x  @%p be\n",
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(raw)), static_cast<void*>(raw));
    EXPECT_EQ(err.Count(loadLine), 3u) << text;
}

struct ClearCase {
    const char* name;
    uint32_t absolute;
    uint32_t count;
};

TEST_F(AcmdInterpreter, ClearWrapsAtTheEndOfDmem) {
    // DMEM ends at 0x1000, so 32 bytes from 0xFF0 clear 16 up to the end and 16 from 0x000. The
    // odd count shows that a clear, unlike a load, is not rounded up.
    const ClearCase cases[] = {{"inside", 0x800, 24}, {"across the end", 0xFF0, 32}, {"odd count", 0x800, 3}};
    for (const ClearCase& c : cases) {
        PutBytes(0xFE0, std::vector<uint8_t>(32, 0x5A));
        PutBytes(0x000, std::vector<uint8_t>(32, 0x5A));
        PutBytes(0x800, std::vector<uint8_t>(32, 0x5A));
        AcmdList list;
        list.Clear(Offset(c.absolute), c.count);
        list.Run();
        size_t cleared = 0;
        // Zeros are summed over all three windows, so clearing too much within them fails as
        // surely as clearing too little.
        for (const uint32_t at : {0xFE0u, 0x000u, 0x800u}) {
            const auto bytes = Bytes(at, 32);
            cleared += static_cast<size_t>(std::count(bytes.begin(), bytes.end(), 0));
        }
        EXPECT_EQ(cleared, c.count) << c.name;
        if (c.absolute == 0xFF0) {
            EXPECT_EQ(Bytes(0x000, 16), std::vector<uint8_t>(16, 0)) << "the rest lands at the start";
        }
    }
}

TEST_F(AcmdInterpreter, MoveOfOneByteMovesFour) {
    PutBytes(0x800, Pattern(8));
    AcmdList list;
    list.Move(Offset(0x800), Offset(0x900), 1);
    list.Run();
    // The four trailing zeros are what DMEM held before the move; the test relies on that area
    // starting out cleared.
    EXPECT_EQ(Bytes(0x900, 8), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST_F(AcmdInterpreter, MoveToAHigherOverlappingAddressRepeatsTheLeadingBytes) {
    PutBytes(0x800, Pattern(16));
    AcmdList list;
    list.Move(Offset(0x800), Offset(0x802), 8);
    list.Run();
    // The copy runs upwards in steps of at most two bytes and rereads what it has just written, so
    // 1, 2 spreads through the destination. A memmove would give 1, 2, 1, 2, 3, 4 and so on.
    EXPECT_EQ(Bytes(0x800, 16), (std::vector<uint8_t>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 11, 12, 13, 14, 15, 16}));
}

TEST_F(AcmdInterpreter, MoveToALowerOverlappingAddressShiftsTheBytes) {
    PutBytes(0x800, Pattern(16));
    AcmdList list;
    list.Move(Offset(0x804), Offset(0x800), 8);
    list.Run();
    // Here an upward copy reads each source byte before overwriting it, so the data arrives
    // intact.
    EXPECT_EQ(Bytes(0x800, 16), (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11, 12, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(AcmdInterpreter, MoveWrapsAtTheEndOfDmem) {
    PutBytes(0xFF8, Pattern(8));
    PutBytes(0x000, Pattern(8, 9));
    AcmdList list;
    list.Move(Offset(0xFF8), Offset(0x800), 16);
    list.Run();
    EXPECT_EQ(Bytes(0x800, 16), Pattern(16));
}

// `result` is destination + (gain * source >> 15), clamped to 16 bits. The shift rounds down:
// 0x7FFF * 1000 gives 999, hence 1004 for unity, and 0x4000 * -3 gives -1.5, hence -2.
struct MixCase {
    const char* name;
    int16_t gain;
    int16_t source;
    int16_t destination;
    int16_t result;
};

TEST_F(AcmdInterpreter, MixerAddsScaledSamplesWithSaturation) {
    const MixCase cases[] = {
        {"unity", 0x7FFF, 1000, 5, 1004},
        {"half", 0x4000, 1000, 5, 505},
        {"negative gain", -0x8000, 1000, 0, -1000},
        {"saturates up", 0x7FFF, 30000, 30000, 32767},
        {"saturates down", 0x7FFF, -30000, -30000, -32768},
        {"negative source rounds down", 0x4000, -3, 0, -2},
    };
    for (const MixCase& c : cases) {
        PutSamples(0x800, std::vector<int16_t>(184, c.source));
        PutSamples(0xA00, std::vector<int16_t>(184, c.destination));
        AcmdList list;
        list.Mix(c.gain, Offset(0x800), Offset(0xA00));
        list.Run();
        EXPECT_EQ(Samples(0xA00, 184), std::vector<int16_t>(184, c.result)) << c.name;
    }
}

TEST_F(AcmdInterpreter, MixerWrapsAtTheEndOfDmem) {
    PutSamples(0x800, std::vector<int16_t>(184, 100));
    // A mix covers 184 samples, or 368 bytes: 128 samples fit between 0xF00 and the end, and the
    // other 56 continue at 0x000. Each becomes 1 + 99 = 100.
    PutSamples(0xF00, std::vector<int16_t>(128, 1));
    PutSamples(0x000, std::vector<int16_t>(56, 1));
    AcmdList list;
    list.Mix(0x7FFF, Offset(0x800), Offset(0xF00));
    list.Run();
    EXPECT_EQ(Samples(0xF00, 128), std::vector<int16_t>(128, 100));
    EXPECT_EQ(Samples(0x000, 56), std::vector<int16_t>(56, 100));
}

TEST_F(AcmdInterpreter, InterleaveTakesTheDryPair) {
    std::vector<int16_t> left(184);
    std::vector<int16_t> right(184);
    std::vector<int16_t> both;
    for (int k = 0; k < 184; k++) {
        left[k] = static_cast<int16_t>(k + 1);
        // Opposite signs make a swapped left and right visible at every sample.
        right[k] = static_cast<int16_t>(-(k + 1));
        both.push_back(left[k]);
        both.push_back(right[k]);
    }
    PutSamples(Port::AudioHle::kDryLeft, left);
    PutSamples(Port::AudioHle::kDryRight, right);
    AcmdList list;
    list.Add(A_INTERLEAVE << 24, 0);
    list.Run();
    EXPECT_EQ(Samples(Port::AudioHle::kMain, 368), both);
}

} // namespace
