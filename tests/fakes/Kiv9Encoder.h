/*
 * Compresses a byte vector by replacing repeats with back references, and can wrap the result in a
 * container with patches. Kiv9Encode walks the input, finds earlier matches by hash, and hands
 * each literal or reference to Kiv9Tokens, which gathers flags, references and plain bytes in
 * three buffers. Layout joins them behind a 16-byte header once all tokens are in.
 */
#pragma once

// A test-side Kiv9 encoder (greedy matching over a 4096-byte window) and "PERS-SZP" container writer, so tests and
// benchmarks can make compressed data of their own.

#include "fakes/ByteVectors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Fakes {

// One encoded token stream before it is laid out.
struct Kiv9Tokens {
    std::vector<uint32_t> flagWords;
    // Bits used in the last flag word; starting at 32 makes the first Flag push a word.
    int bitsInLast = 32;
    std::vector<uint8_t> refs;
    std::vector<uint8_t> bytes;

    void Flag(bool literal) {
        if (bitsInLast == 32) {
            flagWords.push_back(0);
            bitsInLast = 0;
        }
        if (literal) {
            // Bits fill from the top: the first token owns 0x80000000, the 32nd 0x00000001. A
            // reference leaves its bit 0.
            flagWords.back() |= 0x80000000u >> bitsInLast;
        }
        bitsInLast++;
    }
    void Literal(uint8_t b) {
        Flag(true);
        bytes.push_back(b);
    }
    // distance 1..4096, length 3..273
    void Reference(size_t distance, size_t length) {
        Flag(false);
        const size_t d = distance - 1;
        // Length - 2 goes in the top nibble, distance - 1 in the 12 bits below: distance 300,
        // length 5 gives 0x31, 0x2B.
        if (length <= 17) {
            refs.push_back(static_cast<uint8_t>(((length - 2) << 4) | (d >> 8)));
            refs.push_back(static_cast<uint8_t>(d));
        } else {
            // A zero top nibble marks the long form, since short lengths put 1 to 15 there. The
            // extra byte, 0 to 255 for lengths 18 to 273, joins the literals in token order.
            refs.push_back(static_cast<uint8_t>(d >> 8));
            refs.push_back(static_cast<uint8_t>(d));
            bytes.push_back(static_cast<uint8_t>(length - 18));
        }
    }
    // Header, flag words, back-reference table, byte stream.
    std::vector<uint8_t> Layout(uint32_t decompressedSize) const {
        std::vector<uint8_t> out(16, 0);
        out[0] = 'K';
        out[1] = 'i';
        out[2] = 'v';
        out[3] = '9';
        PutBe32(out, 4, decompressedSize);
        for (uint32_t w : flagWords) {
            AppendBe32(out, w);
        }
        // Taken before the part is appended, so the order matters: one flag word and one short
        // reference give offsets 20 and 22.
        PutBe32(out, 8, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), refs.begin(), refs.end());
        PutBe32(out, 12, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }
};

inline std::vector<uint8_t> Kiv9Encode(const std::vector<uint8_t>& data) {
    constexpr size_t kWindow = 4096;
    constexpr size_t kMaxLength = 273;
    constexpr size_t kHashSize = 1 << 14;
    Kiv9Tokens t;
    std::vector<int64_t> head(kHashSize, -1);
    std::vector<int64_t> prev(data.size(), -1);
    auto hash = [&](size_t i) { return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (kHashSize - 1); };
    auto insert = [&](size_t i) {
        // The hash reads three bytes, so the last two positions are not indexed.
        if (i + 2 < data.size()) {
            const size_t h = hash(i);
            prev[i] = head[h];
            head[h] = static_cast<int64_t>(i);
        }
    };
    size_t i = 0;
    while (i < data.size()) {
        size_t bestLength = 0;
        size_t bestDistance = 0;
        if (i + 2 < data.size()) {
            int chain = 64;
            // Chains run from the newest position back, so the first one outside the window ends
            // the search; at most 64 candidates are compared.
            for (int64_t c = head[hash(i)]; c >= 0 && i - static_cast<size_t>(c) <= kWindow && chain-- > 0;
                 c = prev[c]) {
                const size_t limit = std::min(kMaxLength, data.size() - i);
                size_t n = 0;
                // A match may run past i into its own output: "aaaa" becomes one literal and a
                // reference of distance 1, length 3.
                while (n < limit && data[static_cast<size_t>(c) + n] == data[i + n]) {
                    n++;
                }
                // Strictly longer, so the nearest of equal matches wins.
                if (n > bestLength) {
                    bestLength = n;
                    bestDistance = i - static_cast<size_t>(c);
                }
            }
        }
        if (bestLength >= 3) {
            t.Reference(bestDistance, bestLength);
            // Positions inside the match are indexed too, so later matches can start there.
            for (size_t k = 0; k < bestLength; k++) {
                insert(i + k);
            }
            i += bestLength;
        } else {
            t.Literal(data[i]);
            insert(i);
            i++;
        }
    }
    return t.Layout(static_cast<uint32_t>(data.size()));
}

// A "PERS-SZP" container: 24-byte header, the word patches (4 bytes to store, big-endian offset), the stream.
inline std::vector<uint8_t> PersSzp(const std::vector<uint8_t>& stream, uint32_t size1, uint32_t size2,
                                    const std::vector<std::pair<std::array<uint8_t, 4>, uint32_t>>& patches = {}) {
    std::vector<uint8_t> out(24, 0);
    const std::string magic = "PERS-SZP";
    std::copy(magic.begin(), magic.end(), out.begin());
    // Where the stream starts: two patches put it at 24 + 16 = 40.
    PutBe32(out, 8, static_cast<uint32_t>(24 + 8 * patches.size()));
    PutBe32(out, 12, size1);
    PutBe32(out, 16, size2);
    PutBe32(out, 20, static_cast<uint32_t>(patches.size()));
    for (const auto& [word, offset] : patches) {
        out.insert(out.end(), word.begin(), word.end());
        AppendBe32(out, offset);
    }
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

} // namespace Fakes
