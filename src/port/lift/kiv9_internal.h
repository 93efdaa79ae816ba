#pragma once

// The Kiv9 decoder's unchecked step loops, shared by kiv9.cpp and kiv9_shuffle.cpp. The latter is built with the
// byte-shuffle instructions, which not every x86-64 processor has, so what this header defines for the loops stays
// inside each file that includes it (an unnamed namespace): a copy built for one instruction set is never linked in
// place of the other's.

#include "port/lift/kiv9.h"

#include "lumo/utils/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Port::Kiv9::detail {

struct Cursor {
    size_t flagPos;
    size_t refPos;
    size_t bytePos;
    size_t out;
    uint32_t flags; // the flags not yet used, the next one in the top bit
    int bits;       // how many of them there are
};

// Whether the processor has the byte shuffles that DecodeLongStepsShuffled is built with.
bool ShuffleAvailable();
// DecodeLongSteps with each reference's first 16 bytes made by one byte shuffle. Only where ShuffleAvailable().
bool DecodeLongStepsShuffled(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t total, Cursor& c);
// Decode on the steps without byte shuffles, whatever the processor has: tests compare both.
Result DecodePortable(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstCapacity, size_t limit = SIZE_MAX);

namespace {

// Steps are decoded without a bound check per byte while a step cannot reach any end: a step (a run of at most 32
// literals, copied as 32 bytes, then one reference of at most 273 bytes with a 16-byte spill) writes at most 321
// bytes, reads at most 33 bytes of the byte stream, 2 of the back-reference table and one flag word. Checked per step
// rather than per flag word, so that short streams take this path too, up to their last few hundred bytes.
constexpr size_t kStepMaxOut = 32 + 273 + 16;
constexpr size_t kStepMaxBytes = 33;
constexpr size_t kStepMaxRefs = 2;
constexpr size_t kStepMaxFlagBytes = 4;
// The farthest a back-reference reaches.
constexpr size_t kKiv9MaxDistance = 4096;
// Streams longer than this take DecodeLongSteps.
constexpr size_t kKiv9LongStream = 16 << 10;
// While this many steps fit, they are counted down rather than checked one by one; nearer the ends, where the
// count would be recomputed every few steps, each step is checked instead.
constexpr size_t kKiv9MinBatch = 32;

// For a period under 16 bytes, the distance back that is whole periods and at least 16 bytes, which the bytes after a
// reference's first 16 copy from.
struct Kiv9PeriodSteps {
    uint8_t step[16];
    constexpr Kiv9PeriodSteps() : step{} {
        for (unsigned d = 1; d < 16; d++) {
            step[d] = static_cast<uint8_t>(d * ((16 + d - 1) / d));
        }
    }
};
constexpr Kiv9PeriodSteps kKiv9PeriodSteps{};

// Copies a back-reference with room for a 16-byte spill past its end: its first 16 bytes as Spread::First16 makes
// them from the 16 at its source (the source load may take bytes past the period, inside the room), then whole
// periods at a time.
template <typename Spread> inline void CopyBackSpread(uint8_t* out, size_t distance, size_t length) {
    Spread::First16(out, out - distance, distance);
    if (__builtin_expect(length > 16, 0)) {
        const size_t step = distance < 16 ? kKiv9PeriodSteps.step[distance] : distance;
        for (size_t i = 16; i < length; i += 16) {
            std::memcpy(out + i, out + i - step, 16);
        }
    }
}

// DecodeSteps (kiv9.cpp) for long streams, whose branches the predictor cannot learn: fewer guesses per step (no
// distance kinds, no flag count), steps counted down in batches, and no check of the output's start once the output
// is longer than the farthest reference. Short streams decoded again and again are faster on DecodeSteps, whose
// branches are learnt and whose copies take fewer instructions.
template <typename Spread>
bool DecodeLongSteps(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t total, Cursor& c) {
    // The flags not yet used, inverted (a literal is 0) from the top bit down, then a marker bit and zeros: a run of
    // literals is the count of leading zeros, and the word is used up when only the marker is left. No count to keep.
    constexpr uint64_t kMarker = uint64_t{1} << 63;
    const uint64_t taken = c.bits == 0 ? 0 : ~uint64_t{0} << (64 - c.bits);
    uint64_t pending = ((uint64_t{~c.flags} << 32) & taken) | (kMarker >> c.bits);
    const uint8_t* flagAt = src + c.flagPos;
    const uint8_t* refAt = src + c.refPos;
    const uint8_t* byteAt = src + c.bytePos;
    uint8_t* out = dst + c.out;
    const uint8_t* const srcEnd = src + srcSize;
    uint8_t* const dstEnd = dst + total;
    // Steps that surely fit from here, and whether one more does (cheaper, step by step).
    auto fitting = [&]() __attribute__((always_inline)) {
        return std::min({static_cast<size_t>(dstEnd - out) / kStepMaxOut,
                         static_cast<size_t>(srcEnd - byteAt) / kStepMaxBytes,
                         static_cast<size_t>(srcEnd - refAt) / kStepMaxRefs,
                         static_cast<size_t>(srcEnd - flagAt) / kStepMaxFlagBytes});
    };
    auto sourceFits = [&]() __attribute__((always_inline)) {
        return static_cast<size_t>(srcEnd - byteAt) >= kStepMaxBytes &&
               static_cast<size_t>(srcEnd - refAt) >= kStepMaxRefs &&
               static_cast<size_t>(srcEnd - flagAt) >= kStepMaxFlagBytes;
    };
    // One step; false when its back-reference reaches before the output, which is looked at only while the output
    // is shorter than the farthest reference.
    auto step = [&](bool nearStart) __attribute__((always_inline)) {
        if (pending == kMarker) {
            pending = uint64_t{~Lumo::LoadBe32(flagAt)} << 32 | kMarker >> 32;
            flagAt += 4;
        }
        const int run = __builtin_clzll(pending);
        std::memcpy(out, byteAt, 32);
        out += run;
        byteAt += run;
        pending <<= run;
        if (pending == kMarker) {
            return true;
        }
        pending <<= 1;
        const uint8_t b0 = refAt[0];
        const uint8_t b1 = refAt[1];
        refAt += 2;
        const size_t distance = ((b0 & 0x0Fu) << 8 | b1) + 1u;
        const size_t length = (b0 >> 4) != 0 ? (b0 >> 4) + 2u : *byteAt++ + 18u;
        if (nearStart && distance > static_cast<size_t>(out - dst)) {
            return false;
        }
        CopyBackSpread<Spread>(out, distance, length);
        out += length;
        return true;
    };
    // Output offsets below which one more step fits: everywhere, and near the start, where a reference may reach
    // before the output.
    const size_t fitsBelow = total >= kStepMaxOut ? total - kStepMaxOut + 1 : 0;
    const size_t nearStartBelow = std::min(fitsBelow, kKiv9MaxDistance);
    bool inside = true;
    while (inside && static_cast<size_t>(out - dst) < nearStartBelow && sourceFits()) {
        inside = step(true);
    }
    if (inside) {
        for (size_t n = fitting(); n >= kKiv9MinBatch; n = fitting()) {
            do {
                step(false);
            } while (--n != 0);
        }
    }
    while (inside && static_cast<size_t>(out - dst) < fitsBelow && sourceFits()) {
        inside = step(true);
    }
    c.bits = 63 - __builtin_ctzll(pending);
    c.flags = c.bits == 0 ? 0 : static_cast<uint32_t>(~pending >> 32) & ~uint32_t{0} << (32 - c.bits);
    c.flagPos = static_cast<size_t>(flagAt - src);
    c.refPos = static_cast<size_t>(refAt - src);
    c.bytePos = static_cast<size_t>(byteAt - src);
    c.out = static_cast<size_t>(out - dst);
    return inside;
}

} // namespace

} // namespace Port::Kiv9::detail
