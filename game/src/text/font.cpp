/*
 * Draws text in two ways: as texture rectangles straight into the current display list, and as
 * chains of textured quads returned to the caller. Both work with the game's own glyph images and,
 * when another language is chosen, with Unicode glyphs from the port's font. A context from the
 * main pool holds the glyph sets, the active set, spacing, line height and flags, so Font_Init has
 * to run first; some calls test for the context, others rely on it. A fit request is kept outside
 * the context and serves a single print.
 */
#include "game/text/font.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/texture_words.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/print_buffer.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/lift/frist_lift.h"
#include "port/text/text_format.h"
#include "port/text/text_lookup.h"
#include "port/text/unicode_font.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

using namespace TextureWords;

BitmapFontState gBitmapFont;
[[maybe_unused]] const bool kBitmapFontRegistered = Lumo::StateRecords::Register("bitmap fonts", gBitmapFont);

namespace {

constexpr uintptr_t kFontArchiveStart = 0x2B2C80;
constexpr uintptr_t kFontArchiveEnd = 0x2E0BE0;
constexpr u32 kFontSymbolsTable = 0x80060840; // 94 glyphs of the codes 0x21-0x7E
constexpr u32 kFontPunctuationTable = 0x800608F4;
constexpr u32 kFontKanaTable = 0x800608A0;
constexpr u32 kFontTextSetUpList = 0x80060950;
constexpr u32 kFontTextEndList = 0x80060990;
constexpr u32 kFontTwoCycleOnList = 0x800609A8;
constexpr u32 kFontTwoCycleOffList = 0x800609D8;
constexpr u32 kFontRectSetUpList = 0x80060A00;
// The extra image follows the 256 that glyph indices 0 to 255 address; in the 16 x 10 set it
// starts at 160 * 256 = 40960 bytes.
constexpr s32 kFontSecondTextureGlyph = 256;
constexpr s32 kFontGameTextBytes = 256;
constexpr s32 kFontUtf8Bytes = 512;
constexpr s32 kFontPieceBytes = 256;
constexpr s32 kFontBeginLineHeight = 40;

// advance is the width drawn and stepped, width that of the stored image, which may be wider: the
// first set draws 10 of 16 texel columns.
struct FontSetMetrics {
    u8 advance;
    u8 height;
    u8 width;
};

// The index is at once the bit in Font_Init's mask and the file number in the font archive.
constexpr FontSetMetrics kFontSetMetrics[6] = {{10, 10, 16}, {12, 12, 16}, {16, 16, 16},
                                               {20, 20, 24}, {24, 24, 24}, {32, 32, 32}};

FontContext* FontCtx() {
    return gBitmapFont.D_800AD200;
}

FontGlyphSet8001A3E4& CurrentGlyphSet() {
    return FontCtx()->sets[FontCtx()->set];
}

u8 GlyphTableEntry(u32 table, s32 index) {
    const uintptr_t host = FLift_Resolve(table);
    // A table that does not resolve gives entry 0. index is not checked, so the caller's code
    // range has to match the table's length.
    if (host >> 32 == 0) {
        return 0;
    }
    return reinterpret_cast<const u8*>(host)[index];
}

void CallFontStateList(u32 address) {
    AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(address));
}

uintptr_t FontGlyphAddress(const FontGlyphSet8001A3E4& set, s32 glyph) {
    // One byte a texel, so a glyph takes width times height bytes: glyph 26 of the 16 x 16 set
    // lies at 6656.
    return reinterpret_cast<uintptr_t>(set.tex) + static_cast<uintptr_t>(set.width) * set.height * glyph;
}

// The set's second-cycle image on tile 1, once after two-cycle mode is switched on.
void LoadFontSecondTextureOnce(Gfx** list) {
    FontContext* ctx = FontCtx();
    // Goes on only with two-cycle mode on and the image not loaded yet. Font_SetActive clears the
    // loaded flag, because another set has its own image.
    if ((ctx->flags & (FONT_FLAG_TWO_CYCLE | FONT_FLAG_SECOND_TEXTURE_LOADED)) != FONT_FLAG_TWO_CYCLE) {
        return;
    }
    ctx->flags |= FONT_FLAG_SECOND_TEXTURE_LOADED;
    const FontGlyphSet8001A3E4& set = CurrentGlyphSet();
    AppendImageLoad(list, kI8Texels, FontGlyphAddress(set, kFontSecondTextureGlyph), set.width, set.height, 1,
                    kUpperHalf);
}

void LoadFontGlyph(Gfx** list, uintptr_t texels, s32 width, s32 height) {
    FontCtx()->texture = texels;
    AppendImageLoad(list, kIa8Texels, texels, width, height, 0, 0);
}

// A glyph starting above the screen is cut at its top, its texture start moved to match: the command's corners
// cannot hold a negative row. Nothing for a glyph wholly above. Positions in quarter pixels.
void AppendGlyphRect(s32 left4, s32 top4, s32 right4, s32 bottom4, uintptr_t stepS) {
    if (bottom4 <= 0) {
        return;
    }
    const s32 top = std::max(top4, 0);
    constexpr s32 kTexelsPerQuarter = 8; // 10.5 texels at a step of 1.0
    // A 16-pixel glyph at y -3 has top4 -12 and bottom4 52: it is drawn from row 0 with a texture
    // start of 12 * 8 = 96, which is three texels in 10.5.
    AppendTexRectQuarters(&gGfxBuffer.displayListHead, left4, top, right4, bottom4, 0, (top - top4) * kTexelsPerQuarter,
                          stepS, kStepOne);
}

s32 TranslatedGlyphHeight() {
    if (gBitmapFont.forcedHeight != 0) {
        return gBitmapFont.forcedHeight;
    }
    return FontCtx() != nullptr ? CurrentGlyphSet().height : 0;
}

s32 CurrentSetAdvance() {
    return FontCtx() != nullptr ? CurrentGlyphSet().advance : 0;
}

struct UnicodeGlyph {
    const u8* texels;
    int texWidth;
    int drawWidth;
    int advance;
};

// The code point's glyph, else the glyph of "?", else none.
bool FindUnicodeGlyph(u32 cp, s32 height, UnicodeGlyph* glyph) {
    if (height < 1) {
        return false;
    }
    glyph->texels = Port_Font_Glyph(cp, height, &glyph->texWidth, &glyph->drawWidth, &glyph->advance);
    if (glyph->texels == nullptr) {
        glyph->texels = Port_Font_Glyph('?', height, &glyph->texWidth, &glyph->drawWidth, &glyph->advance);
    }
    return glyph->texels != nullptr;
}

s32 MeasureUtf8Line(const char* utf8, s32 height) {
    s32 width = 0;
    const char* p = utf8;
    for (u32 cp = Port_Utf8Next(&p); cp != 0 && cp != '\n'; cp = Port_Utf8Next(&p)) {
        UnicodeGlyph glyph{};
        if (FindUnicodeGlyph(cp, height, &glyph)) {
            width += glyph.advance;
        }
    }
    return width;
}

s32 CountLineCodePoints(const char* utf8) {
    s32 n = 0;
    const char* p = utf8;
    for (u32 cp = Port_Utf8Next(&p); cp != 0 && cp != '\n'; cp = Port_Utf8Next(&p)) {
        n++;
    }
    return n;
}

struct FittedLine {
    s32 x;
    float scale;
};

// Where a translated line starts and how much it is squeezed, under an armed fit.
FittedLine FitTranslatedLine(const char* line, s32 x, const FontFitRequest& fit, s32 height) {
    const s32 width = MeasureUtf8Line(line, height);
    // Unaligned text starts at its own x and ignores fit.left; only the right edge limits it.
    const s32 left = fit.align != 0 ? fit.left : x;
    const s32 available = fit.right - left;
    if (width > available) {
        // Squeezing is allowed while the excess is at most two average characters. With left 20,
        // right 120 and 10 characters, a width of 110 gives 10 * 10 <= 220 and a scale of 100 /
        // 110; a width of 130 gives 300 > 260, is logged and overflows at full size.
        const s32 n = CountLineCodePoints(line);
        // A box without room would give a scale of 0 or below: that line overflows.
        if (n > 0 && available > 0 && n * (left + width - fit.right) <= 2 * width) {
            return {left, static_cast<float>(available) / static_cast<float>(width)};
        }
        Port_Text_LogOverflow(line, width, available);
        return {left, 1.0f};
    }
    if (fit.align == 0) {
        return {x, 1.0f};
    }
    if (fit.align == 2) {
        return {fit.right - width, 1.0f};
    }
    return {left + (available - width) / 2, 1.0f};
}

// ---- Quads ----

constexpr s32 kGlyphQuadBytes = 4 * static_cast<s32>(sizeof(Vtx));
// Gfx_Append is given no bound, so both sizes have to hold whatever the functions below append;
// more commands need more bytes.
constexpr s32 kGlyphListBytes = 320;
constexpr s32 kWrapListBytes = 256;

Vtx* AllocGlyphQuadOf(s32 x, s32 y, s32 scaleX, s32 scaleY, s32 width, s32 height) {
    auto* v = static_cast<Vtx*>(Gfx_AllocDisplayList(kGlyphQuadBytes));
    if (v == nullptr) {
        return nullptr;
    }
    // Scales are in percent and y grows upwards, so the bottom is the smaller value: y 0, height
    // 16 and scaleY 150 give -24.
    const s32 bottom = y - scaleY * height / 100;
    const s32 right = x + scaleX * width / 100;
    Gfx_SetFacingVertex(&v[0], x, y, 0, 0, 0);
    Gfx_SetFacingVertex(&v[1], x, bottom, 0, 0, height * 32 - 1);
    // Texture coordinates are 10.5 fixed point, one unit short of the far edge: 16 texels give
    // 511.
    Gfx_SetFacingVertex(&v[2], right, bottom, 0, width * 32 - 1, height * 32 - 1);
    Gfx_SetFacingVertex(&v[3], right, y, 0, width * 32 - 1, 0);
    return v;
}

// A glyph's ten commands in front of *list; false when the frame's buffer has no room.
bool PushFontGlyphList(Gfx** list, Vtx* quad, uintptr_t texels, s32 texWidth, s32 height) {
    auto* glyph = static_cast<Gfx*>(Gfx_AllocDisplayList(kGlyphListBytes));
    // On failure *list is untouched, so one glyph is missing and the chain built so far stays
    // whole.
    if (quad == nullptr || glyph == nullptr) {
        return false;
    }
    Gfx* at = glyph;
    AppendImageLoad(&at, kIa8Texels, texels, texWidth, height, 0, 0);
    Gfx_Append(&at, kVertex4, reinterpret_cast<uintptr_t>(Port_GfxPrepareVtx(quad, 4)));
    Gfx_Append(&at, kTwoTriangles, kTwoTrianglesSecond);
    if (*list != nullptr) {
        // A branch does not return, so the chain needs just one end command, in the first glyph
        // pushed. For "AB" the list of B runs first and branches to that of A.
        Gfx_Append(&at, kBranchList, reinterpret_cast<uintptr_t>(*list));
    } else {
        Gfx_Append(&at, GfxWords::kEndList, 0);
    }
    *list = glyph;
    return true;
}

s32 QuadLineStep(s32 height, s32 scaleY) {
    // Lines are 110 percent of the scaled height apart, rounded down: height 16 at scale 100 gives
    // 1760 / 100 = 17.
    return height * (scaleY * 11 / 10) / 100;
}

// The translated text of a format for the quads: formatted, looked up whole, or translated piece by piece.
void BuildTranslatedText(char* out, const char* fmt, va_list args) {
    out[0] = '\0';
    if (std::strchr(fmt, '%') != nullptr) {
        Port_Text_Vformat(out, kFontUtf8Bytes, fmt, args);
        return;
    }
    // A text of several lines may have one translation as a whole; without it the lines are
    // translated one by one below.
    if (std::strchr(fmt, '\n') != nullptr) {
        if (const char* whole = Port_Text_Lookup(fmt); whole != nullptr) {
            const size_t length = std::min<size_t>(std::strlen(whole), kFontUtf8Bytes - 1);
            std::memcpy(out, whole, length);
            out[length] = '\0';
            return;
        }
    }
    size_t used = 0;
    const char* p = fmt;
    auto add = [&](const char* text, size_t length) {
        length = std::min(length, static_cast<size_t>(kFontUtf8Bytes - 1) - used);
        std::memcpy(out + used, text, length);
        used += length;
    };
    while (*p != '\0') {
        const size_t length = std::strcspn(p, "\t\n");
        if (length > 0) {
            char piece[kFontPieceBytes];
            const size_t kept = std::min<size_t>(length, kFontPieceBytes - 1);
            std::memcpy(piece, p, kept);
            piece[kept] = '\0';
            if (const char* utf8 = Port_Text_Utf8Of(piece); utf8 != nullptr) {
                add(utf8, std::strlen(utf8));
            }
            p += length;
        }
        if (*p != '\0') {
            // Tabs and newlines are carried over unchanged, because TranslatedQuads centres and
            // breaks lines by them.
            add(p, 1);
            p++;
        }
    }
    out[used] = '\0';
}

s32 TranslatedQuadStep(s32 advance, s32 scaleX) {
    return scaleX * (advance + FontCtx()->spacing) / 100;
}

Gfx* TranslatedQuads(s32 x, s32 y, s32 scaleX, s32 scaleY, const char* text) {
    const s32 height = TranslatedGlyphHeight();
    const s32 step = QuadLineStep(height, scaleY);
    Gfx* head = nullptr;
    s32 atX = x;
    s32 atY = y;
    const char* p = text;
    for (u32 cp = Port_Utf8Next(&p); cp != 0; cp = Port_Utf8Next(&p)) {
        if (cp == '\t') {
            // A tab centres what follows it, up to the next tab or line end, on the current
            // position. The width is measured through q, leaving p for drawing: three steps of 10
            // move the start 15 to the left.
            s32 width = 0;
            const char* q = p;
            for (u32 next = Port_Utf8Next(&q); next != 0 && next != '\t' && next != '\n'; next = Port_Utf8Next(&q)) {
                UnicodeGlyph glyph{};
                width += TranslatedQuadStep(
                    FindUnicodeGlyph(next, height, &glyph) ? glyph.advance : CurrentSetAdvance(), scaleX);
            }
            atX -= width / 2;
            continue;
        }
        if (cp == '\n') {
            atX = x;
            atY -= step;
            continue;
        }
        UnicodeGlyph glyph{};
        const bool found = FindUnicodeGlyph(cp, height, &glyph);
        if (found && cp != ' ') {
            Vtx* quad = AllocGlyphQuadOf(atX, atY, scaleX, scaleY, glyph.drawWidth, height);
            PushFontGlyphList(&head, quad, reinterpret_cast<uintptr_t>(glyph.texels), glyph.texWidth, height);
        }
        atX += TranslatedQuadStep(found ? glyph.advance : CurrentSetAdvance(), scaleX);
    }
    return head;
}

// The game's character at p: a high byte and the next one make a two-byte code, which leaves p on its second byte.
s32 TakeGameCode(const u8*& p) {
    // The bytes A3 C1 give 0xA3C1; masked with 0x7F7F by the callers this is 0x2341, glyph 26. A
    // high byte right before the terminator is taken alone, so the caller's p++ cannot step over
    // the end of the string.
    if (p[0] >= 0x80 && p[1] != 0) {
        p++;
        return p[-1] * 256 + p[0];
    }
    return p[0];
}

Gfx* GameTextQuads(s32 x, s32 y, s32 scaleX, s32 scaleY, const char* text) {
    const FontContext* ctx = FontCtx();
    const s32 height = CurrentGlyphSet().height;
    const s32 step = QuadLineStep(height, scaleY);
    Gfx* head = nullptr;
    s32 atX = x;
    s32 atY = y;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p != 0; p++) {
        const u8 b = *p;
        // With the flag set, a newline falls through and is drawn as code 0x0A, which maps to
        // glyph 0.
        if (b == '\n' && (ctx->flags & FONT_FLAG_DRAW_NEWLINES) == 0) {
            atX = x;
            atY -= step;
            continue;
        }
        if (b == '\t') {
            // The rest is counted to the end of the string in bytes, two to a character, with the
            // set's height as character width. Eight bytes at height 16, scale 100 and no spacing
            // move the start 16 * 4 / 2 = 32 to the left.
            const s32 rest = static_cast<s32>(std::strlen(reinterpret_cast<const char*>(p + 1)));
            atX -= (scaleX * (height + ctx->spacing) / 100) * (rest / 2) / 2;
            continue;
        }
        const s32 code = TakeGameCode(p);
        atX += Font_AddGlyphDisplayList(&head, atX, atY, scaleX, scaleY, code & 0x7F7F);
    }
    return head;
}

} // namespace

extern "C" {

// ---- Setting up ----

s32 Font_ResetContext(void* /*block*/, u32 /*arg*/) {
    // Handed to the pool together with the context block. Once the pointer is null, the calls that
    // test it return early.
    gBitmapFont.D_800AD200 = nullptr;
    return 0;
}

s32 Font_Init(s32 setMask, s32 side) {
    auto* ctx = static_cast<FontContext*>(MainPool_AllocWithFunc(
        sizeof(FontContext), side, static_cast<s32>(POOL_TAG('P', 'R', 'N', 'T')), Font_ResetContext));
    if (ctx == nullptr) {
        return 0;
    }
    std::memset(ctx, 0, sizeof *ctx);
    gBitmapFont.D_800AD200 = ctx;
    ctx->archive = BinArchive_Open(kFontArchiveStart, kFontArchiveEnd, 1, 1);
    // Registering a set also makes it active, so counting down leaves the lowest one chosen: mask
    // 6 registers set 2, then set 1, which stays active.
    for (s32 n = 5; n >= 0; n--) {
        if ((setMask & (1 << n)) == 0) {
            continue;
        }
        void* file = ctx->archive != nullptr ? BinArchive_GetFile(static_cast<BinArchive*>(ctx->archive), n) : nullptr;
        const FontSetMetrics& m = kFontSetMetrics[n];
        Font_RegisterSet(1 << n, m.advance, m.height, m.width, file);
    }
    return 1;
}

void Font_Free(void) {
    if (gBitmapFont.D_800AD200 != nullptr) {
        MainPool_Free(gBitmapFont.D_800AD200, 1);
    }
}

void Font_RegisterSet(s32 mask, s32 advance, s32 height, s32 width, void* file) {
    FontContext* ctx = FontCtx();
    const s32 index = Font_GetSetIndexFromMask(mask);
    ctx->sets[index] = {static_cast<u8>(advance), static_cast<u8>(height), static_cast<u8>(width), file};
    ctx->set = static_cast<u8>(index);
}

s32 Font_GetSetIndexFromMask(s32 mask) {
    // Just one bit is understood; 0x01, 0 and combinations such as 0x06 give set 0.
    switch (mask) {
    case 0x02:
        return 1;
    case 0x04:
        return 2;
    case 0x08:
        return 3;
    case 0x10:
        return 4;
    case 0x20:
        return 5;
    default:
        return 0;
    }
}

s32 Font_GetGlyphIndex(s32 ch) {
    // Codes are ASCII or two-byte JIS with the high bit of each byte already cleared by the
    // caller; this mask only cuts to 16 bits. Two-byte digits become 16 to 25, capitals 26 to 51
    // and small letters 149 to 174; a code outside the ranges gives glyph 0.
    const s32 code = ch & 0xFFFF;
    if (code >= 0x21 && code <= 0x7E) {
        return GlyphTableEntry(kFontSymbolsTable, code - 0x21);
    }
    if (code >= 0x2122 && code <= 0x2177) {
        return GlyphTableEntry(kFontPunctuationTable, code - 0x2122);
    }
    if (code >= 0x2330 && code <= 0x2339) {
        return code - 0x2320;
    }
    if (code >= 0x2341 && code <= 0x235A) {
        return code - 0x2327;
    }
    if (code >= 0x2361 && code <= 0x237A) {
        return code - 0x22CC;
    }
    if (code >= 0x2421 && code <= 0x2473) {
        // The two kana rows share one table of 83 entries and differ in their base, 175 here and
        // 69 below.
        return 175 + GlyphTableEntry(kFontKanaTable, code - 0x2421);
    }
    if (code >= 0x2521 && code <= 0x2573) {
        return 69 + GlyphTableEntry(kFontKanaTable, code - 0x2521);
    }
    if (code == 0x2574) {
        return 255;
    }
    return 0;
}

// ---- Style ----

void Font_SetActive(s32 mask, s32 spacing) {
    FontContext* ctx = FontCtx();
    if (ctx == nullptr) {
        return;
    }
    ctx->set = static_cast<u8>(Font_GetSetIndexFromMask(mask));
    ctx->spacing = static_cast<s8>(spacing);
    // The second-cycle image belongs to the set, so the next glyph has to load that of the new
    // one.
    ctx->flags &= static_cast<u8>(~FONT_FLAG_SECOND_TEXTURE_LOADED);
}

void Font_SetLineHeight(s32 pixels) {
    if (FontCtx() == nullptr) {
        return;
    }
    FontCtx()->lineHeight = static_cast<u8>(pixels);
}

void Font_DisableNewlines(void) {
    if (FontCtx() == nullptr) {
        return;
    }
    FontCtx()->flags |= FONT_FLAG_DRAW_NEWLINES;
}

void Font_EnableNewlines(void) {
    if (FontCtx() == nullptr) {
        return;
    }
    FontCtx()->flags &= static_cast<u8>(~FONT_FLAG_DRAW_NEWLINES);
}

void Port_Font_SetHeight(s32 height) {
    gBitmapFont.forcedHeight = height;
}

s32 Port_Font_FitNext(s32 left, s32 right, s32 align) {
    const s32 language = Port_Text_GetLanguage();
    // Nothing is armed for the game's own text, which Font_Printf draws without looking at a fit.
    if (language != PORT_LANG_ORIGINAL) {
        gBitmapFont.fit = {true, left, right, align};
    }
    return language;
}

// ---- Drawing into the current display list ----

s32 Font_DrawChar(s32 x, s32 y, s32 ch) {
    FontContext* ctx = FontCtx();
    if (ctx == nullptr) {
        return x;
    }
    const FontGlyphSet8001A3E4& set = CurrentGlyphSet();
    const s32 glyph = Font_GetGlyphIndex(ch);
    LoadFontSecondTextureOnce(&gGfxBuffer.displayListHead);
    LoadFontGlyph(&gGfxBuffer.displayListHead, FontGlyphAddress(set, glyph), set.width, set.height);
    // Only the advance width of the image is shown. With set 1, spacing 1 and x 50 the glyph
    // covers columns 50 to 61 and 63 is returned.
    AppendGlyphRect(x * 4, y * 4, (x + set.advance) * 4, (y + set.height) * 4, kStepOne);
    return x + ctx->spacing + set.advance;
}

void Font_DrawCharAt(s32 x, s32 y, s32 ch) {
    Font_DrawChar(x, y, ch & 0x7F7F);
}

void Font_Printf(s32 x, s32 y, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    if (Port_Text_GetLanguage() != PORT_LANG_ORIGINAL) {
        char utf8[kFontUtf8Bytes];
        Port_Text_Vformat(utf8, sizeof utf8, fmt, args);
        va_end(args);
        Port_Font_PrintUtf8(x, y, utf8);
        return;
    }
    const FontContext* ctx = FontCtx();
    if (ctx == nullptr) {
        va_end(args);
        return;
    }
    char text[kFontGameTextBytes];
    PrintBuffer_Vformat(text, sizeof text, fmt, args);
    va_end(args);
    s32 atX = x;
    s32 atY = y;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p != 0; p++) {
        const u8 b = *p;
        if (b == '\n' && (ctx->flags & FONT_FLAG_DRAW_NEWLINES) == 0) {
            atX = x;
            atY += ctx->lineHeight;
            continue;
        }
        const s32 code = TakeGameCode(p);
        atX = Font_DrawChar(atX, atY, code & 0x7F7F);
    }
}

void Port_Font_PrintUtf8(s32 x, s32 y, const char* utf8) {
    const FontFitRequest fit = gBitmapFont.fit;
    // Disarmed before the checks below, so a print that draws nothing still uses the request up
    // and it cannot reach a later text.
    gBitmapFont.fit.armed = false;
    FontContext* ctx = FontCtx();
    const s32 height = TranslatedGlyphHeight();
    if (ctx == nullptr || utf8 == nullptr || height < 1) {
        return;
    }
    const char* p = utf8;
    s32 atY = y;
    FittedLine line = fit.armed ? FitTranslatedLine(p, x, fit, height) : FittedLine{x, 1.0f};
    // Quarter pixels keep part of the fractions in a squeezed line that whole pixels would lose.
    s32 x4 = line.x * 4;
    for (u32 cp = Port_Utf8Next(&p); cp != 0; cp = Port_Utf8Next(&p)) {
        if (cp == '\n' && (ctx->flags & FONT_FLAG_DRAW_NEWLINES) == 0) {
            atY += ctx->lineHeight;
            // p is already past the newline, so the new line is measured and gets its own start
            // and scale.
            line = fit.armed ? FitTranslatedLine(p, x, fit, height) : FittedLine{x, 1.0f};
            x4 = line.x * 4;
            continue;
        }
        UnicodeGlyph glyph{};
        if (!FindUnicodeGlyph(cp, height, &glyph)) {
            x4 += static_cast<s32>(static_cast<float>(CurrentSetAdvance() * 4) * line.scale);
            continue;
        }
        LoadFontSecondTextureOnce(&gGfxBuffer.displayListHead);
        if (cp != ' ') {
            LoadFontGlyph(&gGfxBuffer.displayListHead, reinterpret_cast<uintptr_t>(glyph.texels), glyph.texWidth,
                          height);
            // A squeezed glyph is narrower while its texture step grows by the same factor, so the
            // whole image still fits. At scale 100 / 110 a width of 20 is 80 quarters, drawn as
            // 72, with 1.1 texels a pixel.
            const s32 right4 = x4 + static_cast<s32>(static_cast<float>(glyph.drawWidth * 4) * line.scale);
            const auto stepS =
                static_cast<uintptr_t>(std::min(static_cast<float>(kStepOne) / line.scale, float{0xFFFF}));
            AppendGlyphRect(x4, atY * 4, right4, (atY + height) * 4, stepS);
        }
        x4 += static_cast<s32>(static_cast<float>(glyph.advance * 4) * line.scale);
    }
}

s32 Port_Font_MeasureUtf8(const char* utf8) {
    if (utf8 == nullptr) {
        return 0;
    }
    return MeasureUtf8Line(utf8, TranslatedGlyphHeight());
}

// ---- Building a display list of quads ----

Vtx* Font_AllocGlyphQuad(s32 x, s32 y, s32 scaleX, s32 scaleY, s32 set) {
    const FontGlyphSet8001A3E4& s = FontCtx()->sets[set];
    return AllocGlyphQuadOf(x, y, scaleX, scaleY, s.advance, s.height);
}

s32 Font_AddGlyphDisplayList(Gfx** list, s32 x, s32 y, s32 scaleX, s32 scaleY, s32 ch) {
    const FontContext* ctx = FontCtx();
    const FontGlyphSet8001A3E4& set = ctx->sets[ctx->set];
    Vtx* quad = Font_AllocGlyphQuad(x, y, scaleX, scaleY, ctx->set);
    PushFontGlyphList(list, quad, FontGlyphAddress(set, Font_GetGlyphIndex(ch)), set.width, set.height);
    // Returned even when no room was left for the glyph, so the ones after it keep their places.
    // Spacing 0 and advance 16 at scale 50 give 8.
    return (ctx->spacing + set.advance) * scaleX / 100;
}

Gfx* Gfx_WrapWithEnvColor(Gfx* inner, Color_RGBA8_u32 color) {
    auto* wrap = static_cast<Gfx*>(Gfx_AllocDisplayList(kWrapListBytes));
    if (wrap == nullptr) {
        return nullptr;
    }
    Gfx* at = wrap;
    Gfx_Append(&at, GfxWords::kPipeSync, 0);
    Gfx_Append(&at, kLightingOff, 0);
    Gfx_Append(&at, kTextureOn, kTextureScales);
    Gfx_Append(&at, kCombineTexelEnvThenCombined[0], kCombineTexelEnvThenCombined[1]);
    Gfx_Append(&at, GfxWords::kEnvColor, color);
    // A call, not a branch: the chain's end command returns here, so that lighting is switched
    // back on.
    Gfx_Append(&at, GfxWords::kCallList, reinterpret_cast<uintptr_t>(inner));
    Gfx_Append(&at, kGeometrySet, kLighting);
    Gfx_Append(&at, GfxWords::kEndList, 0);
    return wrap;
}

Gfx* Font_PrintfToDisplayList(s32 x, s32 y, s32 scaleX, s32 scaleY, Color_RGBA8_u32 color, const char* fmt, ...) {
    if (FontCtx() == nullptr || fmt == nullptr) {
        return nullptr;
    }
    va_list args;
    va_start(args, fmt);
    Gfx* head = nullptr;
    if (Port_Text_GetLanguage() != PORT_LANG_ORIGINAL) {
        char utf8[kFontUtf8Bytes];
        BuildTranslatedText(utf8, fmt, args);
        head = TranslatedQuads(x, y, scaleX, scaleY, utf8);
    } else {
        char text[kFontGameTextBytes];
        PrintBuffer_Vformat(text, sizeof text, fmt, args);
        head = GameTextQuads(x, y, scaleX, scaleY, text);
    }
    va_end(args);
    // An empty text leaves no head, and no wrapper is built around nothing; callers have to expect
    // null for that as well as for a full buffer.
    return head != nullptr ? Gfx_WrapWithEnvColor(head, color) : nullptr;
}

s32 Font_GetCenteredStartX(s32 x, s32 scale, const char* text) {
    const FontContext* ctx = FontCtx();
    const s32 length = static_cast<s32>(std::strlen(text));
    // Matches the tab rule of GameTextQuads: half the bytes are characters, each as wide as the
    // set is high. Eight bytes at height 16, scale 100 and no spacing start 32 left of x.
    return x - ((length / 2) * (scale * (CurrentGlyphSet().height + ctx->spacing) / 100)) / 2;
}

// ---- Render state ----

void Font_BeginTranslucentTextRendering(void) {
    if (FontContext* ctx = FontCtx(); ctx != nullptr) {
        // Line height and flags are reset at this point, so a caller's own line height or newline
        // setting has to follow this call; the active set and spacing stay.
        ctx->lineHeight = kFontBeginLineHeight;
        ctx->flags = 0;
        ctx->texture = 0;
    }
    CallFontStateList(kFontTextSetUpList);
}

void Font_EndTexturedTextRendering(void) {
    CallFontStateList(kFontTextEndList);
}

void Font_EnableTwoCycleTexturing(void) {
    FontContext* ctx = FontCtx();
    ctx->flags =
        static_cast<u8>((ctx->flags & ~(FONT_FLAG_TWO_CYCLE | FONT_FLAG_SECOND_TEXTURE_LOADED)) | FONT_FLAG_TWO_CYCLE);
    CallFontStateList(kFontTwoCycleOnList);
}

void Font_DisableTwoCycleTexturing(void) {
    FontContext* ctx = FontCtx();
    ctx->flags &= static_cast<u8>(~(FONT_FLAG_TWO_CYCLE | FONT_FLAG_SECOND_TEXTURE_LOADED));
    CallFontStateList(kFontTwoCycleOffList);
}

void Gfx_SetEnvColor(s32 r, s32 g, s32 b, s32 a) {
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kEnvColor, Rgba(r, g, b, a));
}

void Gfx_SetPrimColor(s32 r, s32 g, s32 b, s32 a) {
    Gfx_Append(&gGfxBuffer.displayListHead, kPrimColor, Rgba(r, g, b, a));
}

void Ui_DrawPrimColorRect(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a) {
    CallFontStateList(kFontRectSetUpList);
    Gfx_SetPrimColor(r, g, b, a);
    AppendTexRect(&gGfxBuffer.displayListHead, x, y, x + w, y + h, 0, 0, kStepFour, kStepOne);
    Gfx_Append(&gGfxBuffer.displayListHead, kTexturePersp, kPerspOn);
}

} // extern "C"

void BitmapFont::Reset() {
    // The context's memory is not given back here; the pointer, the forced height and a waiting
    // fit are dropped.
    gBitmapFont = {};
}
