// The player's glyph command lists replaced by translated text: found by identity, wrapped to their box, squeezed
// when a little too wide and drawn through the one line buffer.

#include "game/handheld/player/tobik_player_text.h"

#include "game/handheld/player/tobik_emu_screen.h"

#include "lumo/utils/StateRecords.h"
#include "port/text/text_format.h"
#include "port/text/text_lookup.h"
#include "port/text/unicode_font.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Replaces a glyph command list with its translation when the list's address matches a known row.
// DrawCommands reads position, height, palettes and line spacing from the original commands, wraps
// the translated text to the row's box, then renders and blits one line at a time. Both steps meet
// in the single line buffer of sPlayerText, so each line must be blitted before the next is
// rendered. The status words share that buffer but end in an alpha blend. A return of 0 means
// nothing was drawn and the caller still has to draw the original.
constexpr s32 kTextMaxCommands = 8;

// Needed by the defaulted comparison of PlayerTextState, since the C struct has none. list and id
// compare as addresses, not as contents.
bool operator==(const TobikTextList& a, const TobikTextList& b) {
    return a.list == b.list && a.id == b.id && a.right == b.right && a.maxLines == b.maxLines && a.align == b.align;
}

// The emulator thread's: the session's lists and palettes from the game's data, and the line being drawn.
struct PlayerTextState {
    // The order must follow TobikTextListRow, because SetLists fills list by index. A '|' in the
    // id marks a pair of answers drawn separately. For TOBIKTEXT_SCREEN rows half of right is the
    // centre, so 284 centres on x 142.
    TobikTextList lists[TOBIK_TEXT_LIST_COUNT] = {
        {nullptr, "TOBIK_PLAYER_MENU", 162, 1, TOBIKTEXT_CENTER},
        {nullptr, "TOBIK_PLAYER_CONTINUE_GAME", 162, 1, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_CONTINUE_GAME_HELP", 162, 3, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_QUIT_GAME", 162, 1, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_QUIT_GAME_HELP", 162, 3, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_QUIT_CONFIRM", 162, 2, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_HELP_CONFIG", 162, 1, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_HELP_CONFIG_HELP", 162, 3, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_YES|TOBIK_PLAYER_NO", 162, 1, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_SPEED_BUTTON", 162, 1, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_SPEED_HELP_DOUBLE", 162, 3, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_SPEED_HELP_CYCLE", 162, 3, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_CONFIG", 72, 1, TOBIKTEXT_CENTER},
        {nullptr, "TOBIK_PLAYER_BUTTON_BACK", 162, 1, TOBIKTEXT_LEFT},
        {nullptr, "TOBIK_PLAYER_COULD_NOT_SAVE", 284, 1, TOBIKTEXT_SCREEN},
        {nullptr, "TOBIK_PLAYER_CLEAN_CONNECTOR", 284, 5, TOBIKTEXT_SCREEN},
        {nullptr, "TOBIK_PLAYER_WRONG_GAME_BREL", 284, 3, TOBIKTEXT_SCREEN},
        {nullptr, "TOBIK_PLAYER_LOADING_TICKER", 318, 1, TOBIKTEXT_LEFT},
    };
    // One byte per pixel: the low four bits are a palette index, 0x10 marks highlight and 0 is
    // transparent.
    u8 line[TOBIK_TEXT_LINE_ROWS][TOBIK_TEXT_LINE_WIDTH] = {};
    u16 palettes[TOBIK_TEXT_PALETTES][16] = {};
    u16 defaultPalette[16] = {};
    // 0 means no override, so an override can't select palette number 0.
    u8 paletteOverride[kTextMaxCommands] = {};

    bool operator==(const PlayerTextState&) const = default;
};

PlayerTextState sPlayerText;
[[maybe_unused]] const bool kPlayerTextRegistered = Lumo::StateRecords::Register("handheld player texts", sPlayerText);

// Indexed by TOBIK_STATUS_WORD_*, so the order must match that enum.
constexpr const char* kStatusWordIds[3] = {"TOBIK_PLAYER_STATUS_LOADING", "TOBIK_PLAYER_STATUS_SAVING",
                                           "TOBIK_PLAYER_STATUS_MENU"};

struct TextCommand {
    s32 flags;
    s32 x;
    s32 y;
    s32 height;
    s32 palette;
    s32 count;
};

// Each command is six header bytes (flags, x, y, height, palette, count) followed by count glyph
// bytes, which are skipped. A zero flags byte ends the list, and commands past the eighth are
// ignored. Flag bit 0 adds 256 to x, so x byte 10 with the bit set is column 266. Any height other
// than 12 is read as 10.
s32 TextReadCommands(const u8* list, TextCommand* out) {
    s32 n = 0;
    const u8* p = list;
    while (n < kTextMaxCommands && p[0] != 0) {
        TextCommand& c = out[n++];
        c.flags = p[0];
        c.x = p[1] + ((p[0] & 1) != 0 ? 256 : 0);
        c.y = p[2];
        c.height = p[3] == 12 ? 12 : 10;
        // n was already raised above, so n - 1 is this command's index. Overrides are applied
        // here, so all later steps see the final palette.
        c.palette = TobikText_CommandPalette(n - 1, p[4]);
        c.count = p[5];
        p += 6 + c.count;
    }
    return n;
}

// Braces only switch the highlight and take no width. TobikText_Render skips them the same way,
// which keeps measured and drawn widths equal.
s32 TextAdvanceOf(u32 cp, s32 h) {
    if (cp == '{' || cp == '}') {
        return 0;
    }
    TobikGlyph g{};
    TobikText_GetGlyph(cp, h, &g);
    return g.advance;
}

// Text may break at a space or before a character above 0x2E7F, so kana and ideographs wrap
// anywhere. The two excluded ranges are Hangul, which therefore wraps only at spaces: 0x3042
// allows a break, 0xAC00 does not.
bool TextBreaksBefore(u32 cp) {
    if (cp == ' ') {
        return true;
    }
    return cp > 0x2E7F && !(cp >= 0x3130 && cp <= 0x318F) && !(cp >= 0xAC00 && cp <= 0xD7AF);
}

// Draws one line of s..end at x, y squeezed or not; the highlight state after it.
s32 TextDrawLine(u16* fb, const char* s, const char* end, s32 x, s32 y, s32 h, s32 avail, s32 pal, s32 altPal, s32 alt,
                 s32 align, s32 centreX, s32 screenRight) {
    // The width is measured before squeezing. A line beyond the squeeze limit is logged and still
    // drawn.
    const s32 width = TobikText_Measure(s, end, h);
    if (width > avail + TobikText_SqueezeLimit(h)) {
        Port_Text_LogOverflow(std::string(s, end).c_str(), width, avail);
    }
    const s32 drawWidth = std::min(TobikText_FitWidth(width, avail, h), TOBIK_TEXT_LINE_WIDTH);
    // Both centred modes replace the x passed in and centre the squeezed width, not the measured
    // one.
    if (align == TOBIKTEXT_CENTER) {
        x = std::max(0, centreX - drawWidth / 2);
    } else if (align == TOBIKTEXT_SCREEN) {
        x = screenRight / 2 - drawWidth / 2;
    }
    const s32 after = TobikText_Render(s, end, h, alt);
    TobikText_Blit(fb, x, y, width, drawWidth, h, TobikText_Palette(pal), TobikText_Palette(altPal));
    return after;
}

// Splits the id at '|' and draws each half at its own command. Both texts and two commands are
// required before anything is drawn, so a failure leaves the image untouched for the caller.
s32 TextDrawAnswers(u16* fb, const TobikTextList* row, const TextCommand* cmds, s32 count) {
    const std::string ids(row->id);
    const size_t bar = ids.find('|');
    const char* first = Port_Text_LookupId(ids.substr(0, bar).c_str());
    const char* second = Port_Text_LookupId(ids.substr(bar + 1).c_str());
    if (first == nullptr || second == nullptr || count < 2) {
        return 0;
    }
    const s32 h = cmds[0].height;
    // The first answer must stop 8 pixels before the second: with x at 40 and 100 it gets 52
    // pixels. Passing the same palette twice makes highlight marks invisible here.
    TextDrawLine(fb, first, first + std::strlen(first), cmds[0].x, cmds[0].y, h, cmds[1].x - 8 - cmds[0].x,
                 cmds[0].palette, cmds[0].palette, 0, TOBIKTEXT_LEFT, 0, 0);
    TextDrawLine(fb, second, second + std::strlen(second), cmds[1].x, cmds[1].y, cmds[1].height, row->right - cmds[1].x,
                 cmds[1].palette, cmds[1].palette, 0, TOBIKTEXT_LEFT, 0, 0);
    return 1;
}

} // namespace

extern "C" {

// lists must have TOBIK_TEXT_LIST_COUNT entries. Only the addresses are kept, for the comparison
// in TobikText_Find.
void TobikPlayerText_SetLists(const u8* const* lists) {
    for (s32 i = 0; i < TOBIK_TEXT_LIST_COUNT; i++) {
        sPlayerText.lists[i].list = lists != nullptr ? lists[i] : nullptr;
    }
}

// Copies the values, so the caller's arrays needn't outlive the call. Each non-null source must
// hold the full size, 11 palettes of 16 and one of 16.
void TobikPlayerText_SetPalettes(const u16 (*palettes)[16], const u16* defaultPalette) {
    if (palettes != nullptr) {
        std::memcpy(sPlayerText.palettes, palettes, sizeof sPlayerText.palettes);
    } else {
        std::memset(sPlayerText.palettes, 0, sizeof sPlayerText.palettes);
    }
    if (defaultPalette != nullptr) {
        std::memcpy(sPlayerText.defaultPalette, defaultPalette, sizeof sPlayerText.defaultPalette);
    } else {
        std::memset(sPlayerText.defaultPalette, 0, sizeof sPlayerText.defaultPalette);
    }
}

void TobikText_OverridePalettes(const u8* perCommand, s32 count) {
    // Clearing first drops earlier overrides, including those beyond a shorter count, and is all
    // that a null perCommand does.
    std::memset(sPlayerText.paletteOverride, 0, sizeof sPlayerText.paletteOverride);
    for (s32 i = 0; perCommand != nullptr && i < count && i < kTextMaxCommands; i++) {
        sPlayerText.paletteOverride[i] = perCommand[i];
    }
}

s32 TobikText_CommandPalette(s32 command, s32 listPalette) {
    if (command >= 0 && command < kTextMaxCommands && sPlayerText.paletteOverride[command] != 0) {
        return sPlayerText.paletteOverride[command];
    }
    return listPalette;
}

const TobikTextList* TobikText_Row(s32 row) {
    return row >= 0 && row < TOBIK_TEXT_LIST_COUNT ? &sPlayerText.lists[row] : nullptr;
}

// Palette numbers start at 1: 1 gives palettes[0] and 11 gives palettes[10]. 0 and anything out of
// range give the default palette.
const u16* TobikText_Palette(s32 n) {
    return n >= 1 && n <= TOBIK_TEXT_PALETTES ? sPlayerText.palettes[n - 1] : sPlayerText.defaultPalette;
}

const TobikTextList* TobikText_Find(const u8* list) {
    // Rows without a known list hold null, so a null argument would otherwise match the first of
    // them.
    if (list == nullptr) {
        return nullptr;
    }
    for (const TobikTextList& row : sPlayerText.lists) {
        if (row.list == list) {
            return &row;
        }
    }
    return nullptr;
}

s32 TobikText_Measure(const char* s, const char* end, s32 h) {
    s32 width = 0;
    while (s < end) {
        const u32 cp = Port_Utf8Next(&s);
        if (cp == 0) {
            break;
        }
        width += TextAdvanceOf(cp, h);
    }
    return width;
}

// The most pixels a line may exceed its box and still be squeezed: 14 for height 10 and 16 for
// height 12, the division rounding down.
s32 TobikText_SqueezeLimit(s32 h) {
    return h * 6 / 10 * 2 + 2;
}

// With avail 100 and height 10, widths 101 to 114 become 100, while 115 stays 115. A negative
// avail gives 0 rather than a negative width.
s32 TobikText_FitWidth(s32 width, s32 avail, s32 h) {
    if (width <= avail || width > avail + TobikText_SqueezeLimit(h)) {
        return width;
    }
    return std::max(avail, 0);
}

// Greedy wrap: characters are added until one would pass avail, then the line ends at the last
// recorded break and scanning restarts there. With 6-pixel letters and avail 30, "ABC DEF"
// overflows at E and splits into "ABC" and "DEF". Text beyond TOBIK_TEXT_MAX_LINES is dropped.
s32 TobikText_Wrap(const char* text, s32 avail, s32 h, const char** starts, const char** ends) {
    s32 lines = 0;
    const char* p = text;
    while (*p != 0 && lines < TOBIK_TEXT_MAX_LINES) {
        const char* lineStart = p;
        const char* lastBreak = nullptr;
        s32 width = 0;
        const char* lineEnd = nullptr;
        for (;;) {
            const char* q = p;
            const u32 cp = Port_Utf8Next(&q);
            // A newline is consumed but belongs to neither line, so two in a row give an empty
            // line.
            if (cp == 0 || cp == '\n') {
                lineEnd = p;
                p = q;
                break;
            }
            // The first character is excluded, since breaking there would yield an empty line and
            // restart at the same place. The width test keeps only breaks whose preceding text
            // fits.
            if (p != lineStart && TextBreaksBefore(cp) && width <= avail) {
                lastBreak = p;
            }
            const s32 advance = TextAdvanceOf(cp, h);
            // Without a recorded break the line grows past avail instead of cutting a word.
            if (width + advance > avail && lastBreak != nullptr) {
                lineEnd = lastBreak;
                p = lastBreak;
                // Spaces at a wrap are swallowed so the next line doesn't start indented.
                while (*p == ' ') {
                    p++;
                }
                break;
            }
            width += advance;
            p = q;
        }
        starts[lines] = lineStart;
        ends[lines] = lineEnd;
        lines++;
    }
    return lines;
}

// Returns the highlight state so a highlight opened on one line can continue on the next.
s32 TobikText_Render(const char* s, const char* end, s32 h, s32 alt) {
    // Zero pixels are never written below, so without this the previous line would show through.
    std::memset(sPlayerText.line, 0, sizeof sPlayerText.line);
    const s32 rows = std::min(h, TOBIK_TEXT_LINE_ROWS);
    s32 pen = 0;
    while (s < end) {
        const u32 cp = Port_Utf8Next(&s);
        if (cp == 0) {
            break;
        }
        if (cp == '{' || cp == '}') {
            alt = cp == '{';
            continue;
        }
        TobikGlyph g{};
        TobikText_GetGlyph(cp, h, &g);
        const u8 highlight = alt != 0 ? 0x10 : 0;
        // A glyph with neither bitmap draws nothing but still moves the pen by its advance.
        for (s32 row = 0; row < rows && (g.own != nullptr || g.ia8 != nullptr); row++) {
            for (s32 col = 0; col < g.width; col++) {
                const s32 x = pen + col;
                if (x < 0 || x >= TOBIK_TEXT_LINE_WIDTH) {
                    continue;
                }
                u8 v;
                if (g.own != nullptr) {
                    v = g.own[row * g.stride + g.x0 + col] & 15;
                } else {
                    const u8 ia = g.ia8[row * g.stride + g.x0 + col];
                    const s32 a = ia & 15;
                    if (a == 0) {
                        continue;
                    }
                    // Combines intensity (high four bits) and alpha (low four) into an index from
                    // 1 to 15; adding 112 rounds the division by 225. Full intensity and alpha
                    // give 3487 / 225 = 15, and intensity 0 at full alpha gives 1. The minimum of
                    // 1 keeps faint pixels from turning transparent.
                    v = static_cast<u8>(std::max(1, (((ia >> 4) * 14 + 15) * a + 112) / 225));
                }
                // Tested before the highlight bit is added, otherwise empty pixels would count as
                // drawn.
                if (v != 0) {
                    sPlayerText.line[row][x] = v | highlight;
                }
            }
        }
        pen += g.advance;
    }
    return alt;
}

const u8* TobikText_LineBuffer(void) {
    return &sPlayerText.line[0][0];
}

void TobikText_Blit(u16* fb, s32 x, s32 y, s32 width, s32 drawWidth, s32 h, const u16* pal, const u16* altPal) {
    const s32 rows = std::min(h, TOBIK_TEXT_LINE_ROWS);
    const bool squeeze = drawWidth < width;
    for (s32 row = 0; row < rows; row++) {
        const s32 fy = y + row;
        if (fy < 0 || fy >= TOBIK_TEXT_SCREEN_HEIGHT) {
            continue; // a last line near the bottom would run past the picture
        }
        for (s32 col = 0; col < drawWidth; col++) {
            const s32 fx = x + col;
            // Squeezing picks source columns and drops the rest: at 110 to 100, column 10 reads 11
            // and column 99 reads 108. A drawWidth of 0 never reaches this division.
            const s32 src = squeeze ? col * width / drawWidth : col;
            if (fx < 0 || fx >= TOBIK_TEXT_SCREEN_WIDTH || src >= TOBIK_TEXT_LINE_WIDTH) {
                continue;
            }
            const u8 v = sPlayerText.line[row][src];
            if (v != 0) {
                fb[fy * TOBIK_TEXT_SCREEN_WIDTH + fx] = TobikEmu_PortSwap16(((v & 0x10) != 0 ? altPal : pal)[v & 15]);
            }
        }
    }
}

s32 TobikPlayerText_DrawCommands(u16* fb, const u8* list) {
    if (Port_Text_GetLanguage() == PORT_LANG_ORIGINAL) {
        return 0;
    }
    const TobikTextList* row = TobikText_Find(list);
    if (row == nullptr) {
        return 0;
    }
    TextCommand cmds[kTextMaxCommands];
    const s32 count = TextReadCommands(list, cmds);
    if (count == 0) {
        return 0;
    }
    if (std::strchr(row->id, '|') != nullptr) {
        return TextDrawAnswers(fb, row, cmds, count);
    }
    const char* text = Port_Text_LookupId(row->id);
    if (text == nullptr) {
        return 0;
    }
    const s32 h = cmds[0].height;
    // Line spacing comes from the first two commands when the second lies lower, otherwise it is
    // the height plus 2.
    const s32 step = count >= 2 && cmds[1].y > cmds[0].y ? cmds[1].y - cmds[0].y : h + 2;
    s32 left = cmds[0].x;
    s32 altPal = cmds[0].palette;
    // The first command with a different palette supplies the highlight colour and ends the
    // search. Until then the leftmost x becomes the left edge of every line.
    for (s32 i = 0; i < count; i++) {
        if (cmds[i].palette != cmds[0].palette) {
            altPal = cmds[i].palette;
            break;
        }
        left = std::min(left, cmds[i].x);
    }
    const s32 avail = row->right - (row->align == TOBIKTEXT_SCREEN ? 8 : left);
    const char* starts[TOBIK_TEXT_MAX_LINES];
    const char* ends[TOBIK_TEXT_MAX_LINES];
    s32 lines = TobikText_Wrap(text, avail, h, starts, ends);
    if (lines > row->maxLines) {
        // Too many lines: wrap again in a box wider by the squeeze limit, 164 instead of 150 at
        // height 10. Drawing still uses the original avail, so a 160-pixel line is squeezed back
        // to 150. If that fails too, the text is logged and all wrapped lines are drawn.
        lines = TobikText_Wrap(text, avail + TobikText_SqueezeLimit(h), h, starts, ends);
        if (lines > row->maxLines) {
            Port_Text_LogOverflow(text, TobikText_Measure(text, text + std::strlen(text), h), avail);
        }
    }
    // Centre of the untranslated first command, whose glyph pitch is the height, less one when
    // flag bit 6 is set. With x 100, height 10, 8 glyphs and the bit set: 100 + 9 * 8 / 2 = 136.
    const s32 centreX = cmds[0].x + (h - ((cmds[0].flags >> 6) & 1)) * cmds[0].count / 2;
    s32 pal = cmds[0].palette;
    s32 alt = 0;
    for (s32 i = 0; i < lines; i++) {
        const s32 y = cmds[0].y + i * step;
        // A line takes the palette of the command with the same index only if that command sits at
        // the line's y; otherwise the previous line's palette carries on.
        if (row->align != TOBIKTEXT_SCREEN && i < count && cmds[i].y == y) {
            pal = cmds[i].palette;
        }
        alt =
            TextDrawLine(fb, starts[i], ends[i], left, y, h, avail, pal, altPal, alt, row->align, centreX, row->right);
    }
    return 1;
}

// Uses the line buffer's four-bit values as alpha instead of palette indices, so colour alone
// decides the tint.
s32 TobikPlayerText_BlendStatusWord(u16* dst, s32 word, s32 avail, s32 height, u16 colour) {
    if (word < 0 || word > 2 || Port_Text_GetLanguage() == PORT_LANG_ORIGINAL) {
        return 0;
    }
    const char* text = Port_Text_LookupId(kStatusWordIds[word]);
    if (text == nullptr) {
        return 0;
    }
    const char* end = text + std::strlen(text);
    const s32 width = TobikText_Measure(text, end, height);
    const s32 drawWidth = std::min(TobikText_FitWidth(width, avail, height), TOBIK_TEXT_LINE_WIDTH);
    TobikText_Render(text, end, height, 0);
    const s32 rows = std::min(height, TOBIK_TEXT_LINE_ROWS);
    // A word far too wide still stays inside its box: the strip ends right after it.
    const s32 cols = std::clamp(std::min(drawWidth, avail), 0, TOBIK_TEXT_SCREEN_WIDTH);
    static u8 alpha[TOBIK_TEXT_LINE_ROWS * TOBIK_TEXT_SCREEN_WIDTH];
    for (s32 row = 0; row < rows; row++) {
        for (s32 col = 0; col < cols; col++) {
            const s32 src = drawWidth < width ? col * width / drawWidth : col;
            // Rows are packed cols apart, not 320, matching the width handed to the blend. The
            // mask removes the highlight bit, leaving alpha 0 to 15.
            alpha[row * cols + col] = src < TOBIK_TEXT_LINE_WIDTH ? sPlayerText.line[row][src] & 15 : 0;
        }
    }
    TobikEmu_BlendColorWithAlphaMap(dst, alpha, colour, cols, rows, TOBIK_TEXT_SCREEN_WIDTH);
    return 1;
}

} // extern "C"

namespace TobikPlayerText {

void Reset() {
    Lumo::StateRecords::Reset(sPlayerText);
    // Fonts and composed letters aren't part of sPlayerText, so they need their own reset.
    ResetGlyphs();
}

} // namespace TobikPlayerText
