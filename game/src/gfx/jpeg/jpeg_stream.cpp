#include "game/gfx/jpeg/jpeg_decoder.h"

#include "lumo/utils/ByteOrder.h"

#include <cstring>

namespace {

constexpr s32 kMcuFailed = 2;
// The window looks at most four bytes ahead; more zero bytes than that fed past the end means the picture's data
// ended before its last macroblock.
constexpr u8 kMaxPadBytes = 4;

// The bit reader of the macroblock being decoded: where its bytes are and the state it keeps between
// macroblocks. Console threads decode one picture at a time.
struct Reader {
    const u8* data = nullptr;
    const u8* end = nullptr;
    JpegDecoderState* state = nullptr;
};
Reader sReader;

u8 NextByteSlow() {
    JpegDecoderState& s = *sReader.state;
    for (;;) {
        const u8* at = sReader.data + s.byteIdx;
        if (at >= sReader.end) {
            if (s.padBytes < 0xFF) {
                s.padBytes++;
            }
            return 0;
        }
        s.byteIdx++;
        const u8 b = *at;
        if (s.dontSkip != 0 && b == 0x00) {
            s.dontSkip = 0;
            continue;
        }
        s.dontSkip = b == 0xFF ? 1 : 0;
        return b;
    }
}

// Most bytes are neither 0xFF, nor the zero stuffed after one, nor past the end.
inline u8 NextByte() {
    JpegDecoderState& s = *sReader.state;
    const u8* at = sReader.data + s.byteIdx;
    if (at < sReader.end && s.dontSkip == 0 && *at != 0xFF) {
        s.byteIdx++;
        return *at;
    }
    return NextByteSlow();
}

void Fill(u8 n) {
    JpegDecoderState& s = *sReader.state;
    while (s.bitIdx < n) {
        s.curWord |= static_cast<u32>(NextByte()) << (24 - s.bitIdx);
        s.bitIdx += 8;
    }
}

u32 Peek(u8 n) {
    Fill(n);
    return sReader.state->curWord >> (32 - n);
}

void Skip(u8 n) {
    JpegDecoderState& s = *sReader.state;
    s.curWord <<= n;
    s.bitIdx -= n;
}

// The value of s extra bits: v, or v - 2^s + 1 below 2^(s - 1).
s32 Extend(u32 v, u32 s) {
    return v < (1u << (s - 1)) ? static_cast<s32>(v) - static_cast<s32>(1u << s) + 1 : static_cast<s32>(v);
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
    const u32 v = Peek(n);
    Skip(n);
    return static_cast<u16>(v);
}

s32 Jpeg_DecodeHuffmanSymbol(const JpegHuffmanTable* table, s16* coefficient, s16* zeroCount) {
    // One look at the next 16 bits serves every code length; most codes are found in the lookahead at once.
    const u32 window = Peek(16);
    u32 symbol = 0;
    const u16 known = table->lookahead[window >> (16 - JPEG_LOOKAHEAD_BITS)];
    if (known != 0) {
        Skip(static_cast<u8>(known >> 8));
        symbol = known & 0xFF;
    } else {
        u8 length = 1;
        for (; length <= 16; length++) {
            const u32 number = window >> (16 - length);
            const u16 last = table->codesB[length - 1];
            if (last == 0xFFFF || last < number) {
                continue;
            }
            const s32 index = table->codeOffs[length - 1] + static_cast<s32>(number) - table->codesA[length - 1];
            if (index < 0 || index >= table->symbolCount) {
                return 1;
            }
            symbol = table->symbols[index];
            break;
        }
        if (length > 16) {
            return 1;
        }
        Skip(length);
    }
    const u32 bits = symbol & 0x0F;
    *zeroCount = static_cast<s16>(symbol >> 4);
    *coefficient = bits == 0 ? 0 : static_cast<s16>(Extend(Jpeg_ReadBits(static_cast<u8>(bits)), bits));
    return 0;
}

s32 Jpeg_DecodeBlock(const JpegHuffmanTable* dcTable, const JpegHuffmanTable* acTable, s16* block, s16* dcPred) {
    std::memset(block, 0, 64 * sizeof(s16));
    s16 value = 0;
    s16 run = 0;
    if (Jpeg_DecodeHuffmanSymbol(dcTable, &value, &run) != 0) {
        return 1;
    }
    *dcPred = static_cast<s16>(*dcPred + value);
    block[0] = *dcPred;
    for (s32 position = 1; position < 64;) {
        if (Jpeg_DecodeHuffmanSymbol(acTable, &value, &run) != 0) {
            return 1;
        }
        if (value != 0) {
            position += run;
            // A run past the block's last coefficient: the stream is broken.
            if (position > 63) {
                return 1;
            }
            block[position++] = value;
        } else if (run == 15) {
            position += 16;
            if (position > 64) {
                return 1;
            }
        } else {
            break;
        }
    }
    return 0;
}

s32 Jpeg_DecodeMcus(JpegDecoder* decoder, s16* buffer, s32 count, s32 isFollowing, JpegDecoderState* state) {
    if (isFollowing == 0) {
        std::memset(state, 0, sizeof *state);
    }
    sReader.data = static_cast<const u8*>(decoder->imageData);
    sReader.end = decoder->end;
    sReader.state = state;
    const s32 lumaBlocks = decoder->mode == 0 ? 2 : 4;
    s16* block = buffer;
    for (s32 mcu = 0; mcu < count; mcu++) {
        for (s32 b = 0; b < lumaBlocks; b++, block += 64) {
            if (Jpeg_DecodeBlock(decoder->hTablePtrs[0], decoder->hTablePtrs[1], block, &state->dcPredY) != 0) {
                return kMcuFailed;
            }
        }
        if (Jpeg_DecodeBlock(decoder->hTablePtrs[2], decoder->hTablePtrs[3], block, &state->dcPredU) != 0) {
            return kMcuFailed;
        }
        block += 64;
        if (Jpeg_DecodeBlock(decoder->hTablePtrs[2], decoder->hTablePtrs[3], block, &state->dcPredV) != 0) {
            return kMcuFailed;
        }
        block += 64;
        if (state->padBytes > kMaxPadBytes) {
            return kMcuFailed;
        }
    }
    return 0;
}

} // extern "C"

void Jpeg_ResetReader() {
    sReader = Reader{};
}
