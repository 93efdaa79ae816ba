#include "game/gfx/jpeg/jpeg_decoder.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"

#include <cstring>

namespace {

constexpr s32 kMcuFailed = 2;
// The window looks at most four bytes ahead; more zero bytes than that fed past the end means the picture's data
// ended before its last macroblock.
constexpr u8 kMaxPadBytes = 4;

// The bit reader: where the entropy-coded bytes are and the state kept between macroblocks. Each routine works on a
// copy of the state in locals (Bits), which the compiler keeps in registers, and writes it back when it returns.
struct Reader {
    const u8* data = nullptr;
    const u8* end = nullptr;
    JpegDecoderState* state = nullptr;
    bool operator==(const Reader&) const = default;
};
Reader sReader;
[[maybe_unused]] const bool kJpegReaderRegistered = Lumo::StateRecords::Register("JPEG decoder, bit reader", sReader);

// The bit reader's state while a routine runs.
struct Bits {
    const u8* data;
    const u8* end;
    u32 byteIdx;
    u32 curWord;
    u32 bitIdx;
    u8 dontSkip;
    u8 padBytes;

    explicit Bits(const Reader& r)
        : data(r.data), end(r.end), byteIdx(r.state->byteIdx), curWord(r.state->curWord), bitIdx(r.state->bitIdx),
          dontSkip(r.state->dontSkip), padBytes(r.state->padBytes) {}

    void Store(JpegDecoderState* s) const {
        s->byteIdx = byteIdx;
        s->curWord = curWord;
        s->bitIdx = static_cast<u8>(bitIdx);
        s->dontSkip = dontSkip;
        s->padBytes = padBytes;
    }

    u8 NextByteSlow() {
        for (;;) {
            const u8* at = data + byteIdx;
            if (at >= end) {
                if (padBytes < 0xFF) {
                    padBytes++;
                }
                return 0;
            }
            byteIdx++;
            const u8 b = *at;
            if (dontSkip != 0 && b == 0x00) {
                dontSkip = 0;
                continue;
            }
            dontSkip = b == 0xFF ? 1 : 0;
            return b;
        }
    }

    // Most bytes are neither 0xFF, nor the zero stuffed after one, nor past the end.
    u8 NextByte() {
        const u8* at = data + byteIdx;
        if (at < end && dontSkip == 0 && *at != 0xFF) {
            byteIdx++;
            return *at;
        }
        return NextByteSlow();
    }

    // A byte at a time, and only up to n bits: how far the reader has read decides when data past the end counts.
    __attribute__((always_inline)) void Fill(u32 n) {
        if (bitIdx >= n) {
            return;
        }
        // The usual case, two plain bytes ahead: the one or two the window needs, without looking at each alone.
        const u8* at = data + byteIdx;
        if (dontSkip == 0 && end - at >= 2 && at[0] != 0xFF && at[1] != 0xFF) {
            if (bitIdx + 8 >= n) {
                curWord |= static_cast<u32>(at[0]) << (24 - bitIdx);
                bitIdx += 8;
                byteIdx++;
            } else {
                curWord |= (static_cast<u32>(at[0]) << 8 | at[1]) << (16 - bitIdx);
                bitIdx += 16;
                byteIdx += 2;
            }
            return;
        }
        FillByBytes(n);
    }

    __attribute__((noinline)) void FillByBytes(u32 n) {
        while (bitIdx < n) {
            curWord |= static_cast<u32>(NextByte()) << (24 - bitIdx);
            bitIdx += 8;
        }
    }

    u32 Peek(u32 n) {
        Fill(n);
        return curWord >> (32 - n);
    }

    void Skip(u32 n) {
        curWord <<= n;
        bitIdx -= n;
    }

    u32 Read(u32 n) {
        const u32 v = Peek(n);
        Skip(n);
        return v;
    }
};

// The value of s extra bits: v, or v - 2^s + 1 below 2^(s - 1).
s32 Extend(u32 v, u32 s) {
    return v < (1u << (s - 1)) ? static_cast<s32>(v) - static_cast<s32>(1u << s) + 1 : static_cast<s32>(v);
}

// The next symbol's value and run of zeros; false when no code matches. The symbol's extra bits come out of the
// same look at 16 bits when they fit in it: reading them apart would find the window full enough and fetch nothing.
// Inlined into the block loop: it runs for every coefficient.
__attribute__((always_inline)) inline bool DecodeSymbol(Bits& bits, const JpegHuffmanTable* table, s32* value,
                                                        s32* run) {
    const u32 window = bits.Peek(16);
    u32 symbol = 0;
    u32 length = 0;
    const u16 known = table->lookahead[window >> (16 - JPEG_LOOKAHEAD_BITS)];
    if (known != 0) {
        length = known >> 8;
        symbol = known & 0xFF;
    } else {
        for (length = 1; length <= 16; length++) {
            const u32 number = window >> (16 - length);
            const u16 last = table->codesB[length - 1];
            if (last == 0xFFFF || last < number) {
                continue;
            }
            const s32 index = table->codeOffs[length - 1] + static_cast<s32>(number) - table->codesA[length - 1];
            if (index < 0 || index >= table->symbolCount) {
                return false;
            }
            symbol = table->symbols[index];
            break;
        }
        if (length > 16) {
            return false;
        }
    }
    const u32 size = symbol & 0x0F;
    *run = static_cast<s32>(symbol >> 4);
    if (size == 0) {
        bits.Skip(length);
        *value = 0;
    } else if (length + size <= 16) {
        bits.Skip(length + size);
        *value = Extend(window >> (16 - length - size) & ((1u << size) - 1), size);
    } else {
        bits.Skip(length);
        *value = Extend(bits.Read(size), size);
    }
    return true;
}

__attribute__((always_inline)) inline bool DecodeBlockWith(Bits& bits, const JpegHuffmanTable* dcTable,
                                                           const JpegHuffmanTable* acTable, s16* block, s16* dcPred) {
    std::memset(block, 0, 64 * sizeof(s16));
    s32 value = 0;
    s32 run = 0;
    if (!DecodeSymbol(bits, dcTable, &value, &run)) {
        return false;
    }
    *dcPred = static_cast<s16>(*dcPred + static_cast<s16>(value));
    block[0] = *dcPred;
    for (s32 position = 1; position < 64;) {
        if (!DecodeSymbol(bits, acTable, &value, &run)) {
            return false;
        }
        if (value != 0) {
            position += run;
            // A run past the block's last coefficient: the stream is broken.
            if (position > 63) {
                return false;
            }
            block[position++] = static_cast<s16>(value);
        } else if (run == 15) {
            position += 16;
            if (position > 64) {
                return false;
            }
        } else {
            break;
        }
    }
    return true;
}

// The reader's state in locals for the block, not in memory behind a reference.
bool DecodeBlock(Bits& reader, const JpegHuffmanTable* dcTable, const JpegHuffmanTable* acTable, s16* block,
                 s16* dcPred) {
    Bits bits = reader;
    const bool decoded = DecodeBlockWith(bits, dcTable, acTable, block, dcPred);
    reader = bits;
    return decoded;
}

bool SegmentFits(const u8* at, const u8* end, u32* length) {
    if (end - at < 4) {
        return false;
    }
    *length = Jpeg_ReadBigEndianU16(at + 2);
    return *length >= 2 && static_cast<size_t>(end - (at + 2)) >= *length;
}

} // namespace

extern "C" {

u16 Jpeg_ReadBigEndianU16(const u8* p) {
    return Lumo::LoadBe16(p);
}

s32 Jpeg_ParseStreamMarkers(JpegStreamInfo* info, const u8* stream, u32 size) {
    std::memset(info, 0, sizeof *info);
    if (stream == nullptr) {
        return 1;
    }
    const u8* end = stream + size;
    info->end = end;
    const u8* at = stream;
    while (end - at >= 2) {
        if (at[0] != 0xFF) {
            at++;
            continue;
        }
        const u8 marker = at[1];
        u32 length = 0;
        if (marker == JPEG_MARKER_END_OF_IMAGE) {
            break;
        }
        if (marker == 0x00 || marker == JPEG_MARKER_START_OF_IMAGE) {
            at += 2;
            continue;
        }
        if (marker >= JPEG_MARKER_RESTART0 && marker <= JPEG_MARKER_RESTART7) {
            info->hasRestartMarkers = 1;
            at += 2;
            continue;
        }
        if (!SegmentFits(at, end, &length)) {
            return 1;
        }
        switch (marker) {
        case JPEG_MARKER_START_OF_FRAME:
            info->start_of_frame = at + 4;
            break;
        case JPEG_MARKER_HUFFMAN_TABLE:
            info->huffman_table = at + 4;
            break;
        case JPEG_MARKER_QUANTIZATION_TABLE:
            info->quantization_table = at + 4;
            break;
        case JPEG_MARKER_START_OF_SCAN:
            info->start_of_scan = at + 2 + length;
            break;
        default:
            break;
        }
        at += 2 + length;
    }
    // Width, height and sampling are read at frame-header bytes 1 to 7.
    if (info->start_of_frame == nullptr || end - info->start_of_frame < 8 || info->huffman_table == nullptr ||
        info->quantization_table == nullptr || info->start_of_scan == nullptr) {
        return 1;
    }
    info->height = static_cast<s16>(Jpeg_ReadBigEndianU16(info->start_of_frame + 1));
    info->width = static_cast<s16>(Jpeg_ReadBigEndianU16(info->start_of_frame + 3));
    info->mode = info->start_of_frame[7] == 0x21 ? 0 : 2;
    return 0;
}

u16 Jpeg_ReadBits(u8 n) {
    if (n == 0) {
        return 0;
    }
    Bits bits(sReader);
    const u32 v = bits.Read(n);
    bits.Store(sReader.state);
    return static_cast<u16>(v);
}

s32 Jpeg_DecodeHuffmanSymbol(const JpegHuffmanTable* table, s16* coefficient, s16* zeroCount) {
    Bits bits(sReader);
    s32 value = 0;
    s32 run = 0;
    const bool found = DecodeSymbol(bits, table, &value, &run);
    bits.Store(sReader.state);
    if (!found) {
        return 1;
    }
    *zeroCount = static_cast<s16>(run);
    *coefficient = static_cast<s16>(value);
    return 0;
}

s32 Jpeg_DecodeBlock(const JpegHuffmanTable* dcTable, const JpegHuffmanTable* acTable, s16* block, s16* dcPred) {
    Bits bits(sReader);
    const bool decoded = DecodeBlock(bits, dcTable, acTable, block, dcPred);
    bits.Store(sReader.state);
    return decoded ? 0 : 1;
}

s32 Jpeg_DecodeMcus(JpegDecoder* decoder, s16* buffer, s32 count, s32 isFollowing, JpegDecoderState* state) {
    if (isFollowing == 0) {
        std::memset(state, 0, sizeof *state);
    }
    sReader.data = static_cast<const u8*>(decoder->imageData);
    sReader.end = decoder->end;
    sReader.state = state;
    Bits bits(sReader);
    const s32 lumaBlocks = decoder->mode == 0 ? 2 : 4;
    s16* block = buffer;
    bool decoded = true;
    for (s32 mcu = 0; mcu < count && decoded; mcu++) {
        for (s32 b = 0; b < lumaBlocks && decoded; b++, block += 64) {
            decoded = DecodeBlock(bits, decoder->hTablePtrs[0], decoder->hTablePtrs[1], block, &state->dcPredY);
        }
        decoded = decoded &&
                  DecodeBlock(bits, decoder->hTablePtrs[2], decoder->hTablePtrs[3], block, &state->dcPredU) &&
                  DecodeBlock(bits, decoder->hTablePtrs[2], decoder->hTablePtrs[3], block + 64, &state->dcPredV) &&
                  bits.padBytes <= kMaxPadBytes;
        block += 128;
    }
    bits.Store(state);
    return decoded ? 0 : kMcuFailed;
}

} // extern "C"

void Jpeg_ResetReader() {
    sReader = Reader{};
}
