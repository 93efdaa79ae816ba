/*
 * Turns the raw bytes of a JPEG's quantization and Huffman segments into the tables that the block
 * decoder reads. A Huffman table is built in fixed steps: the 16 counts become one length per
 * code, the lengths become codes, the codes are checked against their lengths, and only then is
 * the table filled. Input that is cut short or does not add up returns 1. The variants ending in
 * Old run the same steps but fill a table indexed by symbol.
 */
#include "game/gfx/jpeg/jpeg_decoder.h"

#include <cstring>

namespace {

constexpr s32 kDcClass = 0;
constexpr s32 kMaxDcCodes = 16;
constexpr s32 kMaxAcCodes = 256;
constexpr s32 kCountBytes = 16;

// More codes of a length than that length can hold leave codes that no bit string matches: such a table is
// refused rather than half used.
bool FitsItsLength(const u8* codeLengths, s32 count) {
    // Counts in 32 bits, so an overrun still shows after the 16-bit code array has wrapped. Three
    // codes of length 1 fail here: 0 and 1 fit below 2, the third is 2. Lengths must not decrease,
    // or the shift would be negative.
    u32 code = 0;
    for (s32 i = 0; i < count; i++) {
        if (code >= (1u << codeLengths[i])) {
            return false;
        }
        code++;
        if (i + 1 < count) {
            code <<= codeLengths[i + 1] - codeLengths[i];
        }
    }
    return true;
}

// For every bit string of the lookahead's width, the first code length that the symbol search takes (the same
// test, lengths 1 up), when that length fits the width and its symbol index is in range.
void BuildLookahead(JpegHuffmanTable* table) {
    constexpr u32 kBits = JPEG_LOOKAHEAD_BITS;
    for (u32 bits = 0; bits < (1u << kBits); bits++) {
        // Zero means no short answer and sends the decoder to its full search. A real entry is
        // never zero, because its high byte holds a length of at least 1.
        u16 entry = 0;
        for (u32 length = 1; length <= kBits; length++) {
            const u32 number = bits >> (kBits - length);
            const u16 last = table->codesB[length - 1];
            if (last == 0xFFFF || last < number) {
                continue;
            }
            const s32 index = table->codeOffs[length - 1] + static_cast<s32>(number) - table->codesA[length - 1];
            if (index >= 0 && index < table->symbolCount) {
                entry = static_cast<u16>(length << 8 | table->symbols[index]);
            }
            // The search ends at the first length that matches even if its index was out of range;
            // the entry stays zero and the decoder's own search then refuses the code.
            break;
        }
        table->lookahead[bits] = entry;
    }
}

} // namespace

extern "C" {

// Tables fill the slots in stream order, 65 bytes apart, and values keep the order they have in
// the stream. The size is checked for all tables first, so a refused segment writes nothing.
s32 JpegUtils_ProcessQuantizationTable(const u8* dqt, JpegQuantizationTable* tables, u32 count, const u8* end) {
    if (dqt == nullptr || end < dqt || static_cast<size_t>(end - dqt) < static_cast<size_t>(count) * 65u) {
        return 1;
    }
    for (u32 t = 0; t < count; t++) {
        const u8* values = dqt + t * 65u + 1u; // the precision and table number byte is not used
        for (s32 i = 0; i < 64; i++) {
            tables[t].table[i] = values[i];
        }
    }
    return 0;
}

// Counts 0, 2, 1 give the lengths 2, 2, 3. Zero is returned both for no codes and for more than
// max, so codeLengths needs room for max entries.
s32 JpegUtils_ParseHuffmanCodesLengths(const u8* counts, u8* codeLengths, s32 max) {
    s32 n = 0;
    for (s32 length = 1; length <= kCountBytes; length++) {
        const s32 codes = counts[length - 1];
        if (n + codes > max) {
            return 0;
        }
        for (s32 i = 0; i < codes; i++) {
            codeLengths[n++] = static_cast<u8>(length);
        }
    }
    return n;
}

// Codes count upwards and gain zero bits when the length grows: lengths 2, 2, 3 give 00, 01, 100.
void JpegUtils_GetHuffmanCodes(const u8* codeLengths, u16* codes, s32 count) {
    u32 code = 0;
    for (s32 i = 0; i < count; i++) {
        codes[i] = static_cast<u16>(code);
        code++;
        if (i + 1 < count && codeLengths[i + 1] > codeLengths[i]) {
            code <<= codeLengths[i + 1] - codeLengths[i];
        }
    }
}

// Keeps each length's first code, last code and first symbol index. With lengths 2, 2, 3, 3, the
// code 101 has index 2 + 5 - 4 = 3. The symbols are not copied, so the segment's bytes must
// outlive the table.
void JpegUtils_SetHuffmanTable(JpegHuffmanTable* table, const u8* codeLengths, const u16* codes, s32 count,
                               const u8* symbols) {
    for (s32 length = 0; length < kCountBytes; length++) {
        table->codeOffs[length] = 0;
        table->codesA[length] = 0;
        table->codesB[length] = 0xFFFF;
    }
    for (s32 i = 0; i < count;) {
        const s32 length = codeLengths[i] - 1;
        table->codeOffs[length] = static_cast<u8>(i);
        table->codesA[length] = codes[i];
        while (i < count && codeLengths[i] - 1 == length) {
            table->codesB[length] = codes[i];
            i++;
        }
    }
    table->symbols = symbols;
    table->symbolCount = static_cast<u16>(count);
    // Must come last, as it reads the ranges and symbols set above.
    BuildLookahead(table);
}

// The two scratch arrays need 256 entries for a table of any class but 0. The output table and
// next are written only on success.
s32 JpegUtils_ProcessHuffmanTableImpl(const u8* dht, JpegHuffmanTable* table, u8* codeLengths, u16* codes,
                                      const u8* end, const u8** next) {
    if (dht == nullptr || end < dht || end - dht < 1 + kCountBytes) {
        return 1;
    }
    const s32 max = (dht[0] >> 4) == kDcClass ? kMaxDcCodes : kMaxAcCodes;
    const s32 count = JpegUtils_ParseHuffmanCodesLengths(dht + 1, codeLengths, max);
    const u8* symbols = dht + 1 + kCountBytes;
    if (count == 0 || end - symbols < count) {
        return 1;
    }
    JpegUtils_GetHuffmanCodes(codeLengths, codes, count);
    if (!FitsItsLength(codeLengths, count)) {
        return 1;
    }
    JpegUtils_SetHuffmanTable(table, codeLengths, codes, count, symbols);
    *next = symbols + count;
    return 0;
}

s32 JpegUtils_ProcessHuffmanTable(const u8* dht, JpegHuffmanTable* tables, u8* codeLengths, u16* codes, u32 count,
                                  const u8* end) {
    const u8* at = dht;
    for (u32 t = 0; t < count; t++) {
        // A refused table leaves those after it unbuilt, so the whole set is refused.
        if (JpegUtils_ProcessHuffmanTableImpl(at, &tables[t], codeLengths, codes, end, &at) != 0) {
            return 1;
        }
    }
    return 0;
}

// A length of zero marks a symbol without a code; if a symbol occurs twice, its later code wins.
void JpegUtils_SetHuffmanTableOld(JpegHuffmanTableOld* table, const u8* codeLengths, const u16* codes,
                                  const u8* symbols, s32 count) {
    std::memset(table, 0, sizeof *table);
    for (s32 i = 0; i < count; i++) {
        table->codeLengths[symbols[i]] = codeLengths[i];
        table->codes[symbols[i]] = codes[i];
    }
}

s32 JpegUtils_ProcessHuffmanTableImplOld(const u8* dht, JpegHuffmanTableOld* table, const u8* end) {
    u8 lengths[kMaxAcCodes];
    u16 codes[kMaxAcCodes];
    if (dht == nullptr || end < dht || end - dht < 1 + kCountBytes) {
        return 1;
    }
    const s32 max = (dht[0] >> 4) == kDcClass ? kMaxDcCodes : kMaxAcCodes;
    const s32 count = JpegUtils_ParseHuffmanCodesLengths(dht + 1, lengths, max);
    const u8* symbols = dht + 1 + kCountBytes;
    if (count == 0 || end - symbols < count) {
        return 1;
    }
    JpegUtils_GetHuffmanCodes(lengths, codes, count);
    if (!FitsItsLength(lengths, count)) {
        return 1;
    }
    JpegUtils_SetHuffmanTableOld(table, lengths, codes, symbols, count);
    return 0;
}

} // extern "C"
