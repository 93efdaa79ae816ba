#ifndef GAME_JPEG_DECODER_H
#define GAME_JPEG_DECODER_H

/* Baseline JPEG pictures of "PRESJPEG" assets, decoded in two halves as on the console: this code parses the
 * stream, builds its tables and entropy-decodes one macroblock at a time into DCT coefficients; a JPEG task then
 * turns each macroblock of a run of them into 16-bit pixels in place. The result is a run of 512-byte slots of 16 x 16
 * pixels (16 x 8 pixels in 256-byte slots for pictures with two luminance blocks a macroblock), in raster order of the
 * macroblocks. The stream comes from the ROM image: every index into it and into its tables is checked, and a
 * stream that breaks a rule fails the whole picture. Runs on one console thread at a time. */

#include "game/runtime/scheduler.h"
#include "liblumo/libhexos/os_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    JPEG_MARKER_START_OF_FRAME = 0xC0,
    JPEG_MARKER_HUFFMAN_TABLE = 0xC4,
    JPEG_MARKER_RESTART0 = 0xD0,
    JPEG_MARKER_RESTART7 = 0xD7,
    JPEG_MARKER_START_OF_IMAGE = 0xD8,
    JPEG_MARKER_END_OF_IMAGE = 0xD9,
    JPEG_MARKER_START_OF_SCAN = 0xDA,
    JPEG_MARKER_QUANTIZATION_TABLE = 0xDB
};

typedef struct {
    u8 mode; /* 0: two luminance blocks a macroblock (sampling 0x21), 2: four */
    u8 hasRestartMarkers;
    u8 unk02[2];
    s16 width;
    s16 height;
    const u8* quantization_table; /* each just past its segment's length */
    const u8* huffman_table;
    const u8* start_of_frame;
    const u8* start_of_scan; /* the entropy-coded data */
    const u8* end;           /* one past the stream's last byte */
} JpegStreamInfo;

typedef struct JpegQuantizationTable {
    u16 table[64]; /* stream (zig-zag) order */
#ifdef __cplusplus
    bool operator==(const JpegQuantizationTable&) const = default;
#endif
} JpegQuantizationTable;

#define JPEG_LOOKAHEAD_BITS 9

typedef struct JpegHuffmanTable {
    u8 codeOffs[16]; /* index of the first symbol of each code length 1 to 16 */
    u16 codesA[16];  /* first code of each length */
    u16 codesB[16];  /* last code of each length, 0xFFFF for none */
    const u8* symbols;
    u16 symbolCount;
    /* The code that the next JPEG_LOOKAHEAD_BITS bits start with, as length << 8 | symbol, found as the search by
     * length would find it; 0 when the code is longer (or refused): the search then decides. */
    u16 lookahead[1 << JPEG_LOOKAHEAD_BITS];
#ifdef __cplusplus
    bool operator==(const JpegHuffmanTable&) const = default;
#endif
} JpegHuffmanTable;

/* The older per-symbol form, built but not used by the decoder. */
typedef struct {
    u8 codeLengths[256];
    u16 codes[256];
} JpegHuffmanTableOld;

typedef struct JpegDecoder {
    const void* imageData;
    u8 mode;
    u8 unk_05;
    const JpegHuffmanTable* hTablePtrs[4]; /* luminance DC, luminance AC, chrominance DC, chrominance AC */
    u8 hasRestartMarkers;
    const u8* end; /* one past the entropy-coded data's stream */
#ifdef __cplusplus
    bool operator==(const JpegDecoder&) const = default;
#endif
} JpegDecoder;

/* Kept from one macroblock to the next. */
typedef struct JpegDecoderState {
    u32 byteIdx;
    u8 bitIdx; /* bits held in curWord, from its top */
    u8 dontSkip;
    u32 curWord;
    s16 dcPredY;
    s16 dcPredU;
    s16 dcPredV;
    u8 padBytes; /* zero bytes fed after the stream's end */
#ifdef __cplusplus
    bool operator==(const JpegDecoderState&) const = default;
#endif
} JpegDecoderState;

typedef struct JpegTaskParams {
    uintptr_t address;
    uintptr_t mbCount;
    uintptr_t mode;
    uintptr_t qTableYPtr;
    uintptr_t qTableUPtr;
    uintptr_t qTableVPtr;
#ifdef __cplusplus
    bool operator==(const JpegTaskParams&) const = default;
#endif
} JpegTaskParams;

#define JPEG_SLOT_BYTES 512
#define JPEG_COEFFICIENT_ROOM 768
/* Macroblocks one JPEG task carries at most, a data record each (its data_size says how many). */
#define JPEG_TASK_MACROBLOCKS 128

/* ---- The picture ---- */
/* Decodes size bytes of stream into destination; the bytes written, or 0 on failure. */
s32 Jpeg_DecodeImage(void* destination, s32 capacity, const u8* stream, u32 size);
/* The asset loader's form: the bytes written, or -1 on failure. */
s32 Jpeg_DecodeAsset(const u8* jpeg, u32 jpegSize, u8* out, u32 outSize);
void Jpeg_InitializeDspTask(SchedTask* task, JpegTaskParams* params);
void Jpeg_BuildDspInput(JpegDecoder* decoder, JpegHuffmanTable* tables, JpegStreamInfo* info);
void Jpeg_BuildDspOutput(JpegTaskParams* params, JpegQuantizationTable* quantTables, JpegStreamInfo* info);
void Jpeg_WaitForControllerReady(void);

/* ---- The stream ---- */
s32 Jpeg_ParseStreamMarkers(JpegStreamInfo* info, const u8* stream, u32 size);
u16 Jpeg_ReadBigEndianU16(const u8* p);
/* count macroblocks of coefficients into buffer; isFollowing 0 starts a fresh bit reader and predictions.
 * 0, or 2 on failure. */
s32 Jpeg_DecodeMcus(JpegDecoder* decoder, s16* buffer, s32 count, s32 isFollowing, JpegDecoderState* state);
s32 Jpeg_DecodeBlock(const JpegHuffmanTable* dcTable, const JpegHuffmanTable* acTable, s16* block, s16* dcPred);
s32 Jpeg_DecodeHuffmanSymbol(const JpegHuffmanTable* table, s16* coefficient, s16* zeroCount);
u16 Jpeg_ReadBits(u8 n);

/* ---- Tables ---- */
s32 JpegUtils_ProcessQuantizationTable(const u8* dqt, JpegQuantizationTable* tables, u32 count, const u8* end);
s32 JpegUtils_ProcessHuffmanTable(const u8* dht, JpegHuffmanTable* tables, u8* codeLengths, u16* codes, u32 count,
                                  const u8* end);
s32 JpegUtils_ProcessHuffmanTableImpl(const u8* dht, JpegHuffmanTable* table, u8* codeLengths, u16* codes,
                                      const u8* end, const u8** next);
/* The code lengths in order from the 16 counts; their number, or 0 when a count runs past max. */
s32 JpegUtils_ParseHuffmanCodesLengths(const u8* counts, u8* codeLengths, s32 max);
void JpegUtils_GetHuffmanCodes(const u8* codeLengths, u16* codes, s32 count);
void JpegUtils_SetHuffmanTable(JpegHuffmanTable* table, const u8* codeLengths, const u16* codes, s32 count,
                               const u8* symbols);
s32 JpegUtils_ProcessHuffmanTableImplOld(const u8* dht, JpegHuffmanTableOld* table, const u8* end);
void JpegUtils_SetHuffmanTableOld(JpegHuffmanTableOld* table, const u8* codeLengths, const u16* codes,
                                  const u8* symbols, s32 count);

/* Scratch of the table building and the task records back to program start. */
void Jpeg_Reset(void);

#ifdef __cplusplus
}
#endif

#endif
