// Glyphs of the player's translated texts: the game's own 10x10 and 12x12 fonts where they have the letter,
// accented letters composed from a base letter and a small mark, and the host font for everything else.

#include "game/handheld/player/tobik_player_text.h"

#include "lumo/utils/StateRecords.h"
#include "port/text/text_lookup.h"
#include "port/text/unicode_font.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Cells hold one byte per pixel in rows of 16, of which only the first 10 or 12 are used. The low
// four bits are the ink.
constexpr int kGlyphCellStride = 16;
// When the table is full, further accented letters come from the host font.
constexpr int kGlyphMaxComposed = 48;

// One finished accented letter, looked up by code point and cell size. The tile holds 12 rows of
// 16 bytes, enough for the larger font; x0 and width describe its inked columns.
struct TobikComposed {
    u32 cp;
    s32 height;
    s32 x0;
    s32 width;
    u8 tile[192];

    bool operator==(const TobikComposed&) const = default;
};

struct GlyphFontSet {
    // Borrowed from the caller of TobikPlayerText_SetFonts and not copied, so the font must stay
    // in memory while glyphs are drawn.
    const u8* data = nullptr;
    u32 bytes = 0;
    std::vector<u8> inkKnown;
    std::vector<std::array<s8, 2>> ink; // first and last inked column, -1 when empty

    bool operator==(const GlyphFontSet&) const = default;
};

// The session's fonts with what was learnt of their ink, and the accented letters composed so far.
struct GlyphState {
    // Index 0 is the 10x10 font, index 1 the 12x12 one.
    GlyphFontSet fonts[2];
    TobikComposed composed[kGlyphMaxComposed] = {};
    s32 composedCount = 0;
    // Limits the warning about a glyph past the font's end to one per set of fonts.
    bool boundLogged = false;

    bool operator==(const GlyphState&) const = default;
};

GlyphState sGlyphs;
[[maybe_unused]] const bool kGlyphsRegistered = Lumo::StateRecords::Register("handheld player texts, glyphs", sGlyphs);

// Built once from the constant tables below on first use; not run state.
std::unordered_map<u32, s32> sGlyphOwnIndex;
bool sGlyphIndexBuilt = false;

// The values index kGlyphMarkShapes, so both must keep the same order.
enum GlyphMark : u8 {
    kMarkNone,
    kMarkAcute,
    kMarkGrave,
    kMarkCircumflex,
    kMarkTilde,
    kMarkDiaeresis,
    kMarkRing,
    kMarkCedilla
};

// U+00C0-U+00FF: the base letter (0: none) and its mark.
constexpr char kLatin1Base[64] = {'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
                                  0,   'N', 'O', 'O', 'O', 'O', 'O', 0,   0,   'U', 'U', 'U', 'U', 'Y', 0,   0,
                                  'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
                                  0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y'};
// Read with the same index as kLatin1Base, the code point minus 0xC0. U+00E9 gives 41, which is
// 'e' in one table and the acute mark in the other.
constexpr u8 kLatin1Mark[64] = {
    kMarkGrave,      kMarkAcute,     kMarkCircumflex, kMarkTilde,      kMarkDiaeresis,  kMarkRing,      kMarkNone,
    kMarkCedilla,    kMarkGrave,     kMarkAcute,      kMarkCircumflex, kMarkDiaeresis,  kMarkGrave,     kMarkAcute,
    kMarkCircumflex, kMarkDiaeresis, kMarkNone,       kMarkTilde,      kMarkGrave,      kMarkAcute,     kMarkCircumflex,
    kMarkTilde,      kMarkDiaeresis, kMarkNone,       kMarkNone,       kMarkGrave,      kMarkAcute,     kMarkCircumflex,
    kMarkDiaeresis,  kMarkAcute,     kMarkNone,       kMarkNone,       kMarkGrave,      kMarkAcute,     kMarkCircumflex,
    kMarkTilde,      kMarkDiaeresis, kMarkRing,       kMarkNone,       kMarkCedilla,    kMarkGrave,     kMarkAcute,
    kMarkCircumflex, kMarkDiaeresis, kMarkGrave,      kMarkAcute,      kMarkCircumflex, kMarkDiaeresis, kMarkNone,
    kMarkTilde,      kMarkGrave,     kMarkAcute,      kMarkCircumflex, kMarkTilde,      kMarkDiaeresis, kMarkNone,
    kMarkNone,       kMarkGrave,     kMarkAcute,      kMarkCircumflex, kMarkDiaeresis,  kMarkAcute,     kMarkNone,
    kMarkDiaeresis};

// Marks as rows of five columns, bit 4 the leftmost.
struct GlyphMarkShape {
    u8 rows;
    u8 bits[3];
};
// In the acute entry 0x02 is column 3 and 0x04 below it is column 2, so the stroke leans to the
// right. The cedilla's bits are not read, because GlyphDrawMark places it as a single pixel.
constexpr GlyphMarkShape kGlyphMarkShapes[] = {
    {0, {0, 0, 0}},       {2, {0x02, 0x04, 0}}, {2, {0x08, 0x04, 0}},    {2, {0x04, 0x0A, 0}},
    {2, {0x0D, 0x16, 0}}, {1, {0x0A, 0, 0}},    {3, {0x04, 0x0A, 0x04}}, {1, {0x04, 0, 0}},
};

// The characters stand in the order of the font's cells, so inserting or removing one shifts all
// that follow. These 11 take cells 69-79, the next row's 69 take 80-148, and the last row runs
// from 175 to 255.
constexpr const char* kKana45 = "ァィゥェォッャュョヲン";
constexpr const char* kKana50 =
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワガギグゲゴ"
    "ザジズゼゾダヂヅデドバビブベボパピプペポ";
constexpr const char* kKanaAF =
    "ぁぃぅぇぉっゃゅょをんあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよ"
    "らりるれろわがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽヴ";

// Gives consecutive characters consecutive cells, starting at first. The decoder's 0 at the end of
// the string stops the loop.
void GlyphAddRow(const char* utf8, s32 first) {
    const char* p = utf8;
    for (u32 cp = Port_Utf8Next(&p); cp != 0; cp = Port_Utf8Next(&p)) {
        // emplace keeps an earlier entry for the same code point, but the cell number still moves
        // on.
        sGlyphOwnIndex.emplace(cp, first++);
    }
}

void GlyphBuildIndex() {
    if (sGlyphIndexBuilt) {
        return;
    }
    sGlyphIndexBuilt = true;
    // Several code points may share a cell: the straight and the curly apostrophe both use 55, and
    // the hyphen, the en dash and the long vowel sign all use 59.
    const std::pair<u32, s32> singles[] = {
        {' ', 0},     {0x3000, 0}, {'!', 52},   {'%', 6},     {'&', 13},   {'\'', 55},  {0x2019, 55},
        {'(', 3},     {')', 4},    {'*', 56},   {'+', 57},    {',', 58},   {'-', 59},   {0x2013, 59},
        {0x30FC, 59}, {'.', 60},   {'/', 61},   {':', 62},    {'=', 63},   {'?', 64},   {'~', 14},
        {0x2640, 65}, {0x2642, 2}, {0x3001, 1}, {0x3002, 66}, {0x300C, 7}, {0x300D, 8}, {0x30FB, 5}};
    for (const auto& [cp, index] : singles) {
        sGlyphOwnIndex.emplace(cp, index);
    }
    // Digits fill cells 16-25, capitals 26-51 and small letters 149-174, so '7' is 23, 'C' is 28
    // and 'c' is 151.
    for (u32 i = 0; i < 10; i++) {
        sGlyphOwnIndex.emplace('0' + i, 16 + static_cast<s32>(i));
    }
    for (u32 i = 0; i < 26; i++) {
        sGlyphOwnIndex.emplace('A' + i, 26 + static_cast<s32>(i));
        sGlyphOwnIndex.emplace('a' + i, 149 + static_cast<s32>(i));
    }
    GlyphAddRow(kKana45, 69);
    GlyphAddRow(kKana50, 80);
    GlyphAddRow(kKanaAF, 175);
}

// The game's fonts are not scaled: a height below 12 gets the 10-pixel font and anything larger
// the 12-pixel one, even at 16.
s32 GlyphFontFor(s32 h) {
    return h < 12 ? 0 : 1;
}

s32 GlyphCellSize(s32 font) {
    return font == 0 ? 10 : 12;
}

// The cell of a game-font glyph, or null when the index lies past the font file.
const u8* GlyphCell(s32 font, s32 index) {
    const GlyphFontSet& set = sGlyphs.fonts[font];
    const u32 cellBytes = font == 0 ? TOBIK_FONT1_CELL_BYTES : TOBIK_FONT2_CELL_BYTES;
    // The whole cell must lie inside the font, not just its first byte. The product is taken in 64
    // bits so that a large index cannot wrap around and pass.
    if (set.data == nullptr || index < 0 || (static_cast<u64>(index) + 1) * cellBytes > set.bytes) {
        // Having no font at all is an ordinary case and is not logged.
        if (set.data != nullptr && !sGlyphs.boundLogged) {
            sGlyphs.boundLogged = true;
            SPDLOG_WARN("Tobik Player: glyph {} lies past the {}-byte font {}", index, set.bytes, font + 1);
        }
        return nullptr;
    }
    return set.data + static_cast<u32>(index) * cellBytes;
}

// Finds the first and last column with ink. A letter drawn in columns 2 to 6 gives {2, 6}, and an
// empty cell keeps {-1, -1}.
std::array<s8, 2> GlyphInkOfCell(const u8* cell, s32 size) {
    std::array<s8, 2> ink{-1, -1};
    for (s32 col = 0; col < size; col++) {
        for (s32 row = 0; row < size; row++) {
            if ((cell[row * kGlyphCellStride + col] & 15) != 0) {
                if (ink[0] < 0) {
                    ink[0] = static_cast<s8>(col);
                }
                ink[1] = static_cast<s8>(col);
                // One inked pixel settles the column, so the remaining rows are skipped.
                break;
            }
        }
    }
    return ink;
}

// Measures each cell once and remembers the result. An index outside the cache, including a
// negative one that the cast makes huge, is measured without being stored.
std::array<s8, 2> GlyphInk(s32 font, s32 index, const u8* cell) {
    GlyphFontSet& set = sGlyphs.fonts[font];
    if (static_cast<size_t>(index) >= set.inkKnown.size()) {
        return GlyphInkOfCell(cell, GlyphCellSize(font));
    }
    if (set.inkKnown[index] == 0) {
        set.ink[index] = GlyphInkOfCell(cell, GlyphCellSize(font));
        set.inkKnown[index] = 1;
    }
    return set.ink[index];
}

// Chooses the spacing. Code points from U+3000 up have a fixed pitch one less than the cell, 9 or
// 11. Others are proportional: ink in columns 2 to 6 gives x0 2, width 5 and advance 6. The glyph
// points into the font itself.
void GlyphFromCell(const u8* cell, std::array<s8, 2> ink, u32 cp, s32 font, TobikGlyph* out) {
    const s32 size = GlyphCellSize(font);
    out->own = cell;
    out->ia8 = nullptr;
    out->stride = kGlyphCellStride;
    if (cp >= 0x3000) {
        out->x0 = 0;
        out->width = size;
        out->advance = size - 1;
    } else if (ink[0] < 0) {
        out->x0 = 0;
        out->width = 0;
        // A blank cell such as the space has no ink to measure, so its advance is set by hand.
        // Japanese text keeps the full pitch here too.
        out->advance = Port_Text_GetLanguage() == PORT_LANG_JA ? size - 1 : (font == 0 ? 4 : 5);
    } else {
        out->x0 = ink[0];
        out->width = ink[1] - ink[0] + 1;
        out->advance = out->width + 1;
    }
}

s32 GlyphTopInkRow(const u8* tile, s32 size) {
    for (s32 row = 0; row < size; row++) {
        if (!TobikText_RowEmpty(tile + row * kGlyphCellStride, size)) {
            return row;
        }
    }
    return -1;
}

// Adds the mark to a letter that is already in the tile. centre is the column under the middle of
// the five-column shape, and ink is the value written for its pixels.
void GlyphDrawMark(u8* tile, s32 size, u8 mark, s32 centre, u8 ink) {
    const GlyphMarkShape& shape = kGlyphMarkShapes[mark];
    s32 top = GlyphTopInkRow(tile, size);
    // The cedilla goes one row below the lowest ink. A letter that reaches the last row of the
    // cell leaves no place for it and stays without.
    if (mark == kMarkCedilla) {
        s32 bottom = size - 1;
        while (bottom > 0 && TobikText_RowEmpty(tile + bottom * kGlyphCellStride, size)) {
            bottom--;
        }
        if (bottom + 1 < size) {
            tile[(bottom + 1) * kGlyphCellStride + centre] = ink;
        }
        return;
    }
    // The 1 is the empty row between mark and letter. The result is negative when the letter
    // starts too high.
    s32 markTop = top - 1 - shape.rows;
    if (markTop < 0) {
        // Move the letter down as far as the cell allows so that the mark keeps one empty row above it.
        s32 bottom = size - 1;
        while (bottom > 0 && TobikText_RowEmpty(tile + bottom * kGlyphCellStride, size)) {
            bottom--;
        }
        // With the letter's top at row 2 and a two-row mark, markTop is -1. One free row below
        // lets the letter move down by 1, so the mark takes rows 0-1 and row 2 stays empty. With
        // no free row the mark still starts at row 0 and touches the letter.
        const s32 shift = std::min(-markTop, size - 1 - bottom);
        if (shift > 0) {
            // Source and target overlap, so this has to be memmove. Only size - shift rows are
            // moved, which keeps the copy inside the cell.
            std::memmove(tile + shift * kGlyphCellStride, tile, static_cast<size_t>(size - shift) * kGlyphCellStride);
            std::memset(tile, 0, static_cast<size_t>(shift) * kGlyphCellStride);
        }
        markTop = std::max(0, markTop + shift);
    }
    for (s32 r = 0; r < shape.rows && markTop + r < size; r++) {
        for (s32 c = 0; c < 5; c++) {
            const s32 col = centre - 2 + c;
            // Pixels that fall outside the cell are dropped, so a wide mark on a letter near the
            // edge is clipped.
            if ((shape.bits[r] & (0x10 >> c)) != 0 && col >= 0 && col < size) {
                tile[(markTop + r) * kGlyphCellStride + col] = ink;
            }
        }
    }
}

// Returns the strongest ink in the letter, so that the mark is drawn as strong as the letter it
// belongs to.
u8 GlyphInkValue(const u8* tile, s32 size) {
    u8 best = 0;
    for (s32 row = 0; row < size; row++) {
        for (s32 col = 0; col < size; col++) {
            best = std::max<u8>(best, tile[row * kGlyphCellStride + col] & 15);
        }
    }
    return best;
}

} // namespace

extern "C" {

// Must come before the game's glyphs can be used, and again whenever the font memory changes. A
// null font gets 0 bytes and 0 cells, so its lookups fail and the host font takes over.
void TobikPlayerText_SetFonts(const u8* font1, u32 font1Bytes, const u8* font2, u32 font2Bytes) {
    const u8* data[2] = {font1, font2};
    const u32 bytes[2] = {font1Bytes, font2Bytes};
    for (s32 f = 0; f < 2; f++) {
        GlyphFontSet& set = sGlyphs.fonts[f];
        set.data = data[f];
        set.bytes = data[f] != nullptr ? bytes[f] : 0;
        const u32 cells = set.bytes / (f == 0 ? TOBIK_FONT1_CELL_BYTES : TOBIK_FONT2_CELL_BYTES);
        set.inkKnown.assign(cells, 0);
        set.ink.assign(cells, {-1, -1});
    }
    // Composed letters were built from the previous fonts, so they are dropped. Glyphs handed out
    // earlier that point into the table must not be used after this.
    sGlyphs.composedCount = 0;
    sGlyphs.boundLogged = false;
}

// The range test relies on the order of the language constants, with Korean as the one exception
// inside it.
s32 TobikText_UsesOwnFont(void) {
    const s32 lang = Port_Text_GetLanguage();
    return lang >= PORT_LANG_JA && lang <= PORT_LANG_IT && lang != PORT_LANG_KO;
}

// Returns the font cell of a code point, or -1 when the game's fonts do not have it. The index is
// built on the first call.
s32 TobikText_OwnGlyph(u32 cp) {
    GlyphBuildIndex();
    const auto it = sGlyphOwnIndex.find(cp);
    return it != sGlyphOwnIndex.end() ? it->second : -1;
}

s32 TobikText_RowEmpty(const u8* row, s32 width) {
    for (s32 c = 0; c < width; c++) {
        if ((row[c] & 15) != 0) {
            return 0;
        }
    }
    return 1;
}

// Returns an accented or inverted character, building it on first use and finding it in the table
// afterwards. Returns 0 when it cannot be composed, which sends TobikText_GetGlyph on to the host
// font.
s32 TobikText_ComposedGlyph(u32 cp, s32 h, TobikGlyph* out) {
    const s32 font = GlyphFontFor(h);
    const s32 size = GlyphCellSize(font);
    for (s32 i = 0; i < sGlyphs.composedCount; i++) {
        // The stored height is the cell size, not the requested one, so requests for 12 and 16
        // share one entry.
        if (sGlyphs.composed[i].cp == cp && sGlyphs.composed[i].height == size) {
            *out = TobikGlyph{sGlyphs.composed[i].tile,  nullptr,
                              kGlyphCellStride,          sGlyphs.composed[i].x0,
                              sGlyphs.composed[i].width, sGlyphs.composed[i].width + 1};
            return 1;
        }
    }
    u32 base = 0;
    u8 mark = kMarkNone;
    bool turn = false;
    // The inverted exclamation and question marks are the upright ones turned by 180 degrees.
    if (cp == 0xA1 || cp == 0xBF) {
        base = cp == 0xA1 ? '!' : '?';
        turn = true;
    } else if (cp >= 0xC0 && cp <= 0xFF && kLatin1Base[cp - 0xC0] != 0) {
        base = static_cast<u8>(kLatin1Base[cp - 0xC0]);
        mark = kLatin1Mark[cp - 0xC0];
    }
    if (base == 0 || sGlyphs.composedCount >= kGlyphMaxComposed) {
        return 0;
    }
    const u8* cell = GlyphCell(font, TobikText_OwnGlyph(base));
    if (cell == nullptr) {
        return 0;
    }
    // Works directly in the next free slot. The count is raised only at the end, so an early
    // return leaves the slot free.
    TobikComposed& c = sGlyphs.composed[sGlyphs.composedCount];
    std::memset(c.tile, 0, sizeof c.tile);
    std::memcpy(c.tile, cell, static_cast<size_t>(size) * kGlyphCellStride);
    const std::array<s8, 2> ink = GlyphInkOfCell(c.tile, size);
    if (ink[0] < 0) {
        return 0;
    }
    if (turn) {
        u8 turned[192] = {};
        for (s32 row = 0; row < size; row++) {
            // Columns are mirrored within the ink and not within the cell, so the character keeps
            // its horizontal place. In the 10-pixel font, row 1 goes to row 8.
            for (s32 col = ink[0]; col <= ink[1]; col++) {
                turned[(size - 1 - row) * kGlyphCellStride + (ink[0] + ink[1] - col)] =
                    c.tile[row * kGlyphCellStride + col];
            }
        }
        std::memcpy(c.tile, turned, sizeof turned);
    } else {
        // Taken before the dot of the i is removed, while the tile still holds the untouched
        // letter.
        const u8 value = GlyphInkValue(c.tile, size);
        if (cp >= 0xEC && cp <= 0xEF) {
            // The dotless i: drop the rows down to the gap under the dot.
            s32 row = GlyphTopInkRow(c.tile, size);
            // With the dot in row 1 and a gap in row 2, only row 1 is cleared and the stem from
            // row 3 on remains.
            while (row >= 0 && row < size && !TobikText_RowEmpty(c.tile + row * kGlyphCellStride, size)) {
                std::memset(c.tile + row * kGlyphCellStride, 0, kGlyphCellStride);
                row++;
            }
        }
        // The middle of the ink, rounded up: columns 2 to 6 give 4, and so do 2 to 5.
        GlyphDrawMark(c.tile, size, mark, (ink[0] + ink[1] + 1) / 2, value);
    }
    // Measured again because a mark can be wider than its letter, as a circumflex is on the
    // one-column stem of an i.
    const std::array<s8, 2> composedInk = GlyphInkOfCell(c.tile, size);
    c.cp = cp;
    c.height = size;
    c.x0 = std::max<s8>(composedInk[0], 0);
    c.width = composedInk[0] < 0 ? 0 : composedInk[1] - composedInk[0] + 1;
    sGlyphs.composedCount++;
    *out = TobikGlyph{c.tile, nullptr, kGlyphCellStride, c.x0, c.width, c.width + 1};
    return 1;
}

// Tries the sources in order: the game's own cell, a composed letter, a plain blank, the host
// font, and last the host font's question mark.
s32 TobikText_GetGlyph(u32 cp, s32 h, TobikGlyph* out) {
    const s32 font = GlyphFontFor(h);
    if (TobikText_UsesOwnFont()) {
        const s32 index = TobikText_OwnGlyph(cp);
        const u8* cell = index >= 0 ? GlyphCell(font, index) : nullptr;
        if (cell != nullptr) {
            GlyphFromCell(cell, GlyphInk(font, index, cell), cp, font, out);
            return 1;
        }
        if (TobikText_ComposedGlyph(cp, h, out)) {
            return 1;
        }
    }
    // Blanks need no picture. At height 12 a space advances by 5 and the ideographic space by the
    // full 12.
    if (cp == ' ' || cp == 0x3000) {
        *out = TobikGlyph{nullptr, nullptr, 0, 0, 0, cp == ' ' ? h / 3 + 1 : h};
        return 1;
    }
    int texWidth = 0;
    int drawWidth = 0;
    int advance = 0;
    const unsigned char* ia8 = Port_Font_Glyph(cp, h, &texWidth, &drawWidth, &advance);
    // The test on cp avoids asking for the question mark a second time when it was itself the
    // missing glyph.
    if (ia8 == nullptr && cp != '?') {
        ia8 = Port_Font_Glyph('?', h, &texWidth, &drawWidth, &advance);
    }
    // Although this reports failure, the output is filled with a blank that has an advance, so a
    // caller can still lay out the line.
    if (ia8 == nullptr) {
        *out = TobikGlyph{nullptr, nullptr, 0, 0, 0, h / 3 + 1};
        return 0;
    }
    *out = TobikGlyph{nullptr, ia8, texWidth, 0, std::min(drawWidth, texWidth), advance};
    return 1;
}

} // extern "C"

namespace TobikPlayerText {

// sGlyphOwnIndex is not part of this record and survives the reset, since it depends only on
// constant tables.
void ResetGlyphs() {
    Lumo::StateRecords::Reset(sGlyphs);
}

} // namespace TobikPlayerText
