#include "port/lift/kiv9.h"
#include "port/lift/kiv9_internal.h"

#include "lumo/utils/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Port::Kiv9 {
namespace {

uint32_t Host32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

Result Refuse(size_t written, const char* error) {
    return Result{false, written, error};
}

// Copies a back-reference inside the output; overlapping copies repeat the bytes just written. room is how many
// bytes past out may be written: with 16 to spare, far references go in whole 8- or 16-byte words, each read from
// bytes already written, and the spill past length is overwritten by what follows.
void CopyBack(uint8_t* out, size_t distance, size_t length, size_t room) {
    const uint8_t* from = out - distance;
    if (distance >= 16 && room >= length + 16) {
        for (size_t i = 0; i < length; i += 16) {
            std::memcpy(out + i, from + i, 16);
        }
    } else if (distance >= 8 && room >= length + 8) {
        for (size_t i = 0; i < length; i += 8) {
            std::memcpy(out + i, from + i, 8);
        }
    } else if (distance >= length) {
        std::memcpy(out, from, length);
    } else if (distance == 1) {
        std::memset(out, *from, length);
    } else if (room >= length + 8) {
        // A short repeating pattern: after its first 8 bytes, each word comes from a whole number of periods back,
        // at least 8 bytes, so it is already written.
        const size_t step = distance * ((8 + distance - 1) / distance);
        size_t i = 0;
        for (; i < 8; i++) {
            out[i] = from[i];
        }
        for (; i < length; i += 8) {
            std::memcpy(out + i, out + i - step, 8);
        }
    } else {
        for (size_t i = 0; i < length; i++) {
            out[i] = from[i];
        }
    }
}

using detail::Cursor;
using detail::DecodeLongSteps;
using detail::kKiv9LongStream;
using detail::kStepMaxBytes;
using detail::kStepMaxOut;
using detail::kStepMaxRefs;

__extension__ typedef unsigned __int128 Kiv9Word;

// A reference's first 16 bytes from the 16 at its source, by distance (16: 16 and more), in registers: keep the first
// `distance` bytes and repeat them, one multiplication, so that no distance takes a branch of its own and nothing
// waits for bytes just stored.
struct Kiv9SpreadKind {
    Kiv9Word keep;
    Kiv9Word repeat;
};
struct Kiv9SpreadKinds {
    Kiv9SpreadKind kind[17];
    constexpr Kiv9SpreadKinds() : kind{} {
        for (unsigned d = 1; d <= 16; d++) {
            kind[d].keep = d == 16 ? ~Kiv9Word{0} : (Kiv9Word{1} << (8 * d)) - 1;
            kind[d].repeat = d == 16 ? 1 : 0;
            for (unsigned k = 0; d < 16 && 8 * d * k < 128; k++) {
                kind[d].repeat |= Kiv9Word{1} << (8 * d * k);
            }
        }
    }
};
constexpr Kiv9SpreadKinds kKiv9SpreadKinds{};

struct MultiplySpread {
    static void First16(uint8_t* out, const uint8_t* from, size_t distance) {
        if constexpr (std::endian::native == std::endian::little) {
            const Kiv9SpreadKind& kind = kKiv9SpreadKinds.kind[distance < 16 ? distance : 16];
            Kiv9Word word;
            std::memcpy(&word, from, 16);
            word = (word & kind.keep) * kind.repeat;
            std::memcpy(out, &word, 16);
        } else {
            for (size_t i = 0; i < 16; i++) {
                out[i] = i < distance ? from[i] : out[i - distance];
            }
        }
    }
};

// For a period of 2 to 7 bytes, the distance back that is whole periods and at least 8 bytes: a table rather than a
// division per reference.
constexpr uint8_t kKiv9PeriodStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// Copies a back-reference with room for a 16-byte spill past its end. Distances of 8 and more (most of them) take
// the same two word copies whatever the distance, so the copy seldom has to guess.
inline void CopyBackWide(uint8_t* out, size_t distance, size_t length) {
    const uint8_t* from = out - distance;
    if (distance >= 8) {
        std::memcpy(out, from, 8);
        std::memcpy(out + 8, from + 8, 8);
        if (length > 16) {
            if (distance >= 16) {
                for (size_t i = 16; i < length; i += 16) {
                    std::memcpy(out + i, from + i, 16);
                }
            } else {
                for (size_t i = 16; i < length; i += 8) {
                    std::memcpy(out + i, from + i, 8);
                }
            }
        }
    } else if (distance == 1) {
        std::memset(out, *from, length < 16 ? 16 : length);
    } else {
        // A period of 2 to 7 bytes: the first 8 bytes are its bytes repeated in a register and go out in one store,
        // rather than 8 stores of a byte that the next word's load would have to wait for. The load may take bytes
        // past the period (inside the room), which the mask drops.
        uint64_t word;
        std::memcpy(&word, from, 8);
        const unsigned bits = 8 * static_cast<unsigned>(distance);
        if constexpr (std::endian::native == std::endian::little) {
            word &= (uint64_t{1} << bits) - 1;
            word |= word << bits;
            word |= (word << bits) << bits;
        } else {
            word >>= 64 - bits;
            word <<= 64 - bits;
            word |= word >> bits;
            word |= (word >> bits) >> bits;
        }
        std::memcpy(out, &word, 8);
        const size_t step = kKiv9PeriodStep[distance];
        for (size_t i = 8; i < length; i += 8) {
            std::memcpy(out + i, out + i - step, 8);
        }
    }
}

// Decodes steps while the bounds above hold, taking flag words as they come; leaves the cursor where the checked
// path goes on. False when a back-reference reaches before the output. Each step is the run of literals before a
// reference (often none, copied all the same) and then the reference, so there is no guess between the two kinds of
// token.
bool DecodeSteps(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t total, Cursor& c) {
    uint32_t flags = c.flags;
    int left = c.bits;
    for (;;) {
        if (left == 0) {
            if (srcSize - c.flagPos < 4) {
                break;
            }
            flags = Lumo::LoadBe32(src + c.flagPos);
            c.flagPos += 4;
            left = 32;
        }
        if (total - c.out < kStepMaxOut || srcSize - c.bytePos < kStepMaxBytes || srcSize - c.refPos < kStepMaxRefs) {
            break;
        }
        // Zeros are shifted in, so the run never passes the word's last flag.
        const int run = std::countl_one(flags);
        std::memcpy(dst + c.out, src + c.bytePos, 32);
        c.out += static_cast<size_t>(run);
        c.bytePos += static_cast<size_t>(run);
        left -= run;
        if (left == 0) {
            continue;
        }
        flags = static_cast<uint32_t>(uint64_t{flags} << (run + 1));
        left--;
        const uint8_t b0 = src[c.refPos];
        const uint8_t b1 = src[c.refPos + 1];
        c.refPos += 2;
        const size_t distance = ((b0 & 0x0Fu) << 8 | b1) + 1u;
        const size_t length = (b0 >> 4) != 0 ? (b0 >> 4) + 2u : src[c.bytePos++] + 18u;
        if (distance > c.out) {
            c.flags = flags;
            c.bits = left;
            return false;
        }
        CopyBackWide(dst + c.out, distance, length);
        c.out += length;
    }
    c.flags = flags;
    c.bits = left;
    return true;
}

bool CheckContainer(const uint8_t* bytes, size_t size, Container& out, const char** error) {
    auto fail = [error](const char* why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (out.headerSize < kContainerHeaderSize || out.headerSize > size || size - out.headerSize < kStreamHeaderSize) {
        return fail("the Kiv9 stream lies outside the container");
    }
    if (out.relocCount > (out.headerSize - kContainerHeaderSize) / 8) {
        return fail("the word patches run into the Kiv9 stream or past the container");
    }
    if (out.size1 > out.size2) {
        return fail("the stream yields more bytes than the asset occupies");
    }
    (void)bytes;
    return true;
}

} // namespace

uint32_t DeclaredSize(const uint8_t* src, size_t srcSize) {
    return src != nullptr && srcSize >= kStreamHeaderSize ? Lumo::LoadBe32(src + 4) : 0;
}

namespace {

// shuffle: whether long streams take the steps with byte shuffles.
Result DecodeWith(bool shuffle, const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstCapacity, size_t limit) {
    if (src == nullptr || srcSize < kStreamHeaderSize) {
        return Refuse(0, "the Kiv9 stream is shorter than its header");
    }
    const size_t total = std::min<size_t>(Lumo::LoadBe32(src + 4), limit);
    if (total == 0) {
        return Result{true, 0, nullptr};
    }
    if (dst == nullptr || total > dstCapacity) {
        return Refuse(0, "the Kiv9 stream's size does not fit the destination");
    }
    size_t refPos = Lumo::LoadBe32(src + 8);
    size_t bytePos = Lumo::LoadBe32(src + 12);
    if (refPos > srcSize || bytePos > srcSize) {
        return Refuse(0, "the Kiv9 stream's tables lie outside it");
    }
    size_t flagPos = kStreamHeaderSize;
    uint32_t flags = 0;
    int bits = 0;
    size_t out = 0;
    {
        Cursor cursor{flagPos, refPos, bytePos, out, flags, bits};
        bool inside;
        if (total <= kKiv9LongStream) {
            inside = DecodeSteps(src, srcSize, dst, total, cursor);
        } else if (shuffle) {
            // A cursor of its own: one whose address leaves this file would be kept in memory on the other paths
            // too, rather than in registers.
            Cursor far = cursor;
            inside = detail::DecodeLongStepsShuffled(src, srcSize, dst, total, far);
            cursor = far;
        } else {
            inside = DecodeLongSteps<MultiplySpread>(src, srcSize, dst, total, cursor);
        }
        flagPos = cursor.flagPos;
        refPos = cursor.refPos;
        bytePos = cursor.bytePos;
        out = cursor.out;
        flags = cursor.flags;
        bits = cursor.bits;
        if (!inside) {
            return Refuse(out, "a Kiv9 back-reference reaches before the start of the output");
        }
    }
    // The last steps, each read and write checked.
    while (out < total) {
        if (bits == 0) {
            if (srcSize - flagPos < 4) {
                return Refuse(out, "the Kiv9 flag words end early");
            }
            flags = Lumo::LoadBe32(src + flagPos);
            flagPos += 4;
            bits = 32;
        }
        const bool literal = (flags & 0x80000000u) != 0;
        flags <<= 1;
        bits--;
        if (literal) {
            // A run of literal flags is one copy, bounded by the flag word, the output and the byte stream.
            const size_t run = std::min<size_t>(
                {static_cast<size_t>(std::countl_one(flags)) + 1, static_cast<size_t>(bits) + 1, total - out});
            const size_t available = std::min(run, srcSize - std::min(bytePos, srcSize));
            std::memcpy(dst + out, src + bytePos, available);
            out += available;
            bytePos += available;
            if (available < run) {
                return Refuse(out, "the Kiv9 byte stream ends early");
            }
            flags <<= run - 1;
            bits -= static_cast<int>(run - 1);
            continue;
        }
        if (srcSize - refPos < 2) {
            return Refuse(out, "the Kiv9 back-reference table ends early");
        }
        const uint8_t b0 = src[refPos];
        const uint8_t b1 = src[refPos + 1];
        refPos += 2;
        const size_t distance = ((b0 & 0x0Fu) << 8 | b1) + 1u;
        size_t length;
        if ((b0 >> 4) != 0) {
            length = (b0 >> 4) + 2u;
        } else {
            if (bytePos >= srcSize) {
                return Refuse(out, "the Kiv9 byte stream ends early");
            }
            length = src[bytePos++] + 18u;
        }
        if (distance > out) {
            return Refuse(out, "a Kiv9 back-reference reaches before the start of the output");
        }
        length = std::min(length, total - out);
        CopyBack(dst + out, distance, length, total - out);
        out += length;
    }
    return Result{true, out, nullptr};
}

} // namespace

Result Decode(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstCapacity, size_t limit) {
    // Each reference of a long stream takes one byte shuffle where the processor has them: a fifth faster.
    static const bool sShuffle = detail::ShuffleAvailable();
    return DecodeWith(sShuffle, src, srcSize, dst, dstCapacity, limit);
}

Result detail::DecodePortable(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstCapacity, size_t limit) {
    return DecodeWith(false, src, srcSize, dst, dstCapacity, limit);
}

bool IsContainer(const uint8_t* bytes, size_t size) {
    return bytes != nullptr && size >= 8 && std::memcmp(bytes, "PERS-SZP", 8) == 0;
}

namespace {

bool ParseWith(const uint8_t* bytes, size_t size, Container& out, const char** error,
               uint32_t (*read)(const uint8_t*)) {
    if (!IsContainer(bytes, size) || size < kContainerHeaderSize) {
        if (error != nullptr) {
            *error = "not a complete PERS-SZP container";
        }
        return false;
    }
    out = Container{read(bytes + 8), read(bytes + 12), read(bytes + 16), read(bytes + 20)};
    return CheckContainer(bytes, size, out, error);
}

} // namespace

bool ParseContainer(const uint8_t* bytes, size_t size, Container& out, const char** error) {
    return ParseWith(bytes, size, out, error, Lumo::LoadBe32);
}

bool ParseHostOrderContainer(const uint8_t* bytes, size_t size, Container& out, const char** error) {
    return ParseWith(bytes, size, out, error, Host32);
}

Result DecodeContainer(const uint8_t* bytes, size_t size, const Container& header, uint8_t* dst, size_t dstCapacity) {
    if (dst == nullptr || header.size2 > dstCapacity) {
        return Refuse(0, "the container's asset size does not fit the destination");
    }
    const Result stream = Decode(bytes + header.headerSize, size - header.headerSize, dst, dstCapacity, header.size1);
    if (!stream.ok) {
        return stream;
    }
    // A stream shorter than size1 leaves no stale bytes behind.
    std::memset(dst + stream.written, 0, header.size1 - stream.written);
    for (uint32_t i = 0; i < header.relocCount; i++) {
        const uint8_t* patch = bytes + kContainerHeaderSize + 8 * size_t{i};
        const uint32_t offset = Lumo::LoadBe32(patch + 4);
        if (offset > header.size2 || header.size2 - offset < 4) {
            return Refuse(stream.written, "a container word patch lies outside the asset");
        }
        std::memcpy(dst + offset, patch, 4);
    }
    std::memset(dst + header.size1, 0, header.size2 - header.size1);
    return Result{true, header.size2, nullptr};
}

} // namespace Port::Kiv9
