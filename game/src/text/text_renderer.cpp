/*
 * Queues short formatted strings during a frame and later draws them as texture rectangles from a
 * 6 x 8 glyph atlas. Printing copies the finished text into a heap record at the head of one of
 * two lists; a flush sets the glyph state, walks both lists, restores part of the state and frees
 * what has expired. Frame strings last until the next flush, while persistent ones stay through
 * many flushes. The glyph and string calls add no state of their own, so the setup call must come
 * before them in the same display list.
 */
#include "game/text/text_renderer.h"

#include "game/gfx/texture_words.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/print_buffer.h"
#include "lumo/utils/StateRecords.h"
#include "port/lift/frist_lift.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>

using namespace TextureWords;

namespace {

constexpr u32 kQueuedTextAtlas = 0x8005F770; // 96 x 48 texels of 4-bit IA: 16 x 6 glyphs for the codes 32-127
constexpr s32 kQueuedTextBytes = 260;
constexpr s32 kQueuedGlyphWidth = 6;
constexpr s32 kQueuedGlyphHeight = 8;
constexpr s32 kQueuedAtlasColumns = 16;
constexpr u32 kQueuedPersistentFlushes = 900;
constexpr uintptr_t kQueuedTextMode = 0x0F0A7008;
// 0x47F is 1151, the index of the last 16-bit unit (96 x 48 / 2 = 2304 bytes, or 1152 units);
// 0x156 is 342, which is 2048 / 6 rounded up, the row step for 6 words.
constexpr uintptr_t kQueuedAtlasBlockLoad = 0x0747F156; // 1152 units, rows of 6 words
// Mask sizes are powers of two that cover the atlas: 2^7 = 128 texels across for 96, 2^6 = 64 down
// for 48.
constexpr uintptr_t kQueuedAtlasMasks = 6 << 14 | 7 << 4;

// The module's state, reset whole with the rest of the game's.
struct QueuedTextState {
    QueuedString* frameQueue = nullptr;      // newest first
    QueuedString* persistentQueue = nullptr; // newest first
    u32 persistentFlushes = 0;               // flushes since the last persistent string was queued
    bool operator==(const QueuedTextState&) const = default;
};
QueuedTextState sQueuedText;
[[maybe_unused]] const bool kQueuedTextRegistered = Lumo::StateRecords::Register("queued text", sQueuedText);

void FreeQueuedStrings(QueuedString** queue) {
    for (QueuedString* s = *queue; s != nullptr;) {
        QueuedString* next = s->next;
        Util_Free(s);
        s = next;
    }
    *queue = nullptr;
}

// Formats on the stack first so that the record can be allocated at the exact text length plus its
// 0. Empty results and formatter errors queue nothing. When allocation fails the string is
// dropped, yet its length is still returned.
s32 QueueFormatted(QueuedString** queue, s16 x, s16 y, const char* fmt, va_list args) {
    char text[kQueuedTextBytes];
    const s32 length = PrintBuffer_Vformat(text, sizeof text, fmt, args);
    if (length <= 0) {
        return length;
    }
    auto* record = static_cast<QueuedString*>(Util_Malloc(static_cast<s32>(offsetof(QueuedString, text)) + length + 1));
    if (record == nullptr) {
        return length;
    }
    record->x = x;
    record->y = y;
    std::memcpy(record->text, text, static_cast<size_t>(length) + 1);
    record->next = *queue;
    *queue = record;
    return length;
}

void DrawQueuedStrings(Gfx** list, const QueuedString* queue, s32 size) {
    // Newest first means that older strings are drawn later and cover newer ones where they
    // overlap.
    for (const QueuedString* s = queue; s != nullptr; s = s->next) {
        TextRenderer_DrawString(list, s->x, s->y, s->text, size);
    }
}

uintptr_t QueuedTextAtlasAddress() {
    // Not lifted, the list keeps the console address: the renderer resolves it or refuses it itself.
    const uintptr_t host = FLift_Resolve(kQueuedTextAtlas);
    return host != 0 ? host : kQueuedTextAtlas;
}

} // namespace

extern "C" {

s32 Vyn_Printf(s16 x, s16 y, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const s32 length = QueueFormatted(&sQueuedText.frameQueue, x, y, fmt, args);
    va_end(args);
    return length;
}

s32 TextRenderer_QueuePersistentString(s16 x, s16 y, const char* fmt, ...) {
    // Restarts the countdown for the whole persistent list, so one new string also prolongs the
    // older ones.
    sQueuedText.persistentFlushes = 0;
    va_list args;
    va_start(args, fmt);
    const s32 length = QueueFormatted(&sQueuedText.persistentQueue, x, y, fmt, args);
    va_end(args);
    return length;
}

void TextRenderer_ClearQueuedStrings(void) {
    // Frame strings are left alone; they go at the next flush.
    FreeQueuedStrings(&sQueuedText.persistentQueue);
}

void TextRenderer_SetupGlyphState(Gfx** list) {
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    Gfx_Append(list, GfxWords::kCycleType, GfxWords::kCycleOne);
    Gfx_Append(list, kTexturePersp, 0);
    Gfx_Append(list, kTextureFilter, kFilterPoint);
    Gfx_Append(list, kPrimColor, 0xFFFFFFFF);
    Gfx_Append(list, GfxWords::kRenderMode, kQueuedTextMode);
    Gfx_Append(list, kCombineTexelPrim[0], kCombineTexelPrim[1]);
    Gfx_Append(list, TextureImage(kIa, k16Bit), QueuedTextAtlasAddress());
    Gfx_Append(list, SetTile(kIa, k16Bit, 0, 0), kLoadTile << 24);
    Gfx_Append(list, kLoadSync, 0);
    Gfx_Append(list, kLoadBlock, kQueuedAtlasBlockLoad);
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    // The texels were loaded as 16-bit units; this describes the same memory as 4-bit glyphs with
    // rows of 6 words.
    Gfx_Append(list, SetTile(kIa, k4Bit, 6, 0), kQueuedAtlasMasks);
    AppendTileSize(list, 0, kQueuedGlyphWidth * kQueuedAtlasColumns, kQueuedGlyphHeight * 6);
}

// Primitive colour, combiner and render mode stay as the text set them, so later drawing has to
// choose its own.
void TextRenderer_RestoreState(Gfx** list) {
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    Gfx_Append(list, kTexturePersp, kPerspOn);
    Gfx_Append(list, kTextureFilter, kFilterBilinear);
    Gfx_Append(list, kAlphaCompare, 0);
    Gfx_Append(list, kTexture, kTextureScales);
}

void TextRenderer_DrawGlyphSmall(Gfx** list, s32 x, s32 y, s32 k) {
    AppendTexRect(list, x, y, x + kQueuedGlyphWidth, y + kQueuedGlyphHeight,
                  (k % kQueuedAtlasColumns) * kQueuedGlyphWidth, (k / kQueuedAtlasColumns) * kQueuedGlyphHeight,
                  kStepOne, kStepOne);
}

void TextRenderer_DrawGlyphLarge(Gfx** list, s32 x, s32 y, s32 k) {
    // Position and size are both doubled while the texture step is halved: x = 10 covers 20 to 32
    // and still reads 6 texels.
    AppendTexRect(list, 2 * x, 2 * y, 2 * x + 2 * kQueuedGlyphWidth, 2 * y + 2 * kQueuedGlyphHeight,
                  (k % kQueuedAtlasColumns) * kQueuedGlyphWidth, (k / kQueuedAtlasColumns) * kQueuedGlyphHeight,
                  kStepHalf, kStepHalf);
}

void TextRenderer_DrawString(Gfx** list, s32 x, s32 y, const char* text, s32 size) {
    for (const u8* p = reinterpret_cast<const u8*>(text); *p != 0; p++, x += kQueuedGlyphWidth) {
        // The top bit is ignored. For 'A' (65) k is 33, which is column 1, row 2, so the glyph
        // starts at texel (6, 16).
        const s32 k = (*p & 0x7F) - 32;
        // The atlas has nothing below the space: such bytes only advance, like it.
        if (k <= 0) {
            continue;
        }
        if (size == 0) {
            TextRenderer_DrawGlyphSmall(list, x, y, k);
        } else if (size == 1) {
            TextRenderer_DrawGlyphLarge(list, x, y, k);
        }
    }
}

void TextRenderer_FlushQueuedStrings(Gfx** list, s32 size) {
    const bool queued = sQueuedText.frameQueue != nullptr || sQueuedText.persistentQueue != nullptr;
    // Any other size draws nothing, but the flush still frees the frame list and counts.
    if (queued && (size == 0 || size == 1)) {
        TextRenderer_SetupGlyphState(list);
        DrawQueuedStrings(list, sQueuedText.frameQueue, size);
        DrawQueuedStrings(list, sQueuedText.persistentQueue, size);
        TextRenderer_RestoreState(list);
    }
    FreeQueuedStrings(&sQueuedText.frameQueue);
    // The old count is compared, so the 900th flush after the last persistent print still draws
    // the strings and then frees them.
    if (sQueuedText.persistentFlushes++ >= kQueuedPersistentFlushes - 1) {
        FreeQueuedStrings(&sQueuedText.persistentQueue);
        sQueuedText.persistentFlushes = 0;
    }
}

} // extern "C"

void TextRenderer::Reset() {
    // The blocks belong to the block pool, which its own reset forgets; only the lists are dropped here.
    sQueuedText = {};
}
