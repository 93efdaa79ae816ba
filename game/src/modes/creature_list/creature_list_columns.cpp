/*
 * Draws the creature list: its rows, the header line over them, the cursor frames and the hint
 * line with the page number. Columns 0 to 15 are split into pages, and the row, header and cursor
 * code reads the current page's range and widths from the screen, so the three line up. Within a
 * row or header the backgrounds go first and the text second, because a later fill would cover
 * text already drawn. Cell text goes through a shared helper that skips empty strings and can ask
 * for a fit range. Nothing here changes the screen's state.
 */
#include "game/modes/creature_list/creature_list_window.h"
#include "game/modes/lab_terminal/crin_status.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "game/text/font.h"
#include "game/ui/ui_graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace LabPCListColumns {

constexpr s32 kFont = 8;
constexpr s32 kRowHeight = LAB_PC_ROW_HEIGHT;
constexpr s32 kNumberCellWidth = 38;
constexpr s32 kSpeciesCellWidth = 80;
constexpr s32 kFirstColumnX = 120;
constexpr s32 kSpeciesNameEnd = 118;
constexpr s32 kCursorLit = 0x10;
constexpr Color_RGBA8 kEligibleName = {255, 200, 160, 255};
constexpr Color_RGBA8 kCartBoxLabel = {150, 220, 210, 255};
constexpr Color_RGBA8 kTobikBoxLabel = {255, 200, 255, 255};

// Per column: the header label's font spacing and x offset.
struct ColumnHeader {
    s32 spacing;
    s32 offset;
};
// Indexed by column number, in the same order as the cases of DrawCell, so a column added or moved
// has to change in both places.
constexpr ColumnHeader kHeaders[LAB_PC_COLUMNS] = {{-1, 1}, {0, 10}, {12, 22}, {0, 4},  {0, 4},  {0, 4},
                                                   {0, 22}, {0, 22}, {0, 22},  {0, 22}, {0, 12}, {12, 14},
                                                   {0, 4},  {0, 4},  {0, 4},   {0, 4}};

// Draws nothing for a null or empty string, so callers can pass optional labels unchecked. The fit
// range is used only when fitRight is greater than fitLeft; passing 0, 0 therefore means text at
// its natural width. The fit request has to come before the print it applies to.
void Text(s32 x, s32 y, s32 fitLeft, s32 fitRight, const char* text, const Color_RGBA8& colour, s32 spacing = 0) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    UiKit::BeginText(kFont, spacing, colour);
    if (fitRight > fitLeft) {
        TextService_Calls()->fitNextText(fitLeft, fitRight, 0);
    }
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

// A console text field that may lack its terminator.
void FieldText(s32 x, s32 y, s32 fitRight, const u8* field, size_t bytes, const Color_RGBA8& colour) {
    char text[16] = {};
    // At most 15 of the 16 zeroed bytes are overwritten, so a terminator is there even when the
    // field is full. A field of 10 bytes is copied whole and followed by zeros.
    std::memcpy(text, field, std::min(bytes, sizeof text - 1));
    Text(x, y, x, fitRight, text, colour);
}

s32 Page(const LabPCListScreen* screen) {
    return std::clamp(screen->page, 0, LAB_PC_PAGES - 1);
}

// The page's columns: first and end.
void PageColumns(const LabPCListScreen* screen, s32* first, s32* end) {
    // The range is half open: first is drawn, end is not. Reading page + 1 means pageColumnStart
    // needs one entry more than there are pages. The end is clamped to no less than first, so
    // starts of 12 and then 4 give 12 to 12, an empty page, and not a backward range.
    const s32 page = Page(screen);
    *first = std::clamp(screen->pageColumnStart[page], 0, LAB_PC_COLUMNS);
    *end = std::clamp(screen->pageColumnStart[page + 1], *first, LAB_PC_COLUMNS);
}

s32 Width(const LabPCListScreen* screen, s32 column) {
    // A column outside the table or with a negative width counts as 0 wide, so the loops that add
    // widths never step to the left.
    return column >= 0 && column < LAB_PC_COLUMNS ? std::max(screen->columnWidths[column], 0) : 0;
}

void DrawNumber(s32 x, s32 y, s32 value, s32 digits) {
    Ui_DrawNumber(x, y, value, digits);
}

// Draws one cell's content over a background the caller has already filled. The column number
// selects the field: 0 to 3 are nickname, ID, OT name and location, 4 and 5 the two type slots, 6
// to 9 the four move slots, 10 level, 11 maximum HP, and the rest the other stats.
void DrawCell(const LabPCListScreen* screen, const LabPCEntry* entry, s32 column, s32 cx, s32 y) {
    const BattleCrin& crin = entry->crin;
    const s32 w = Width(screen, column);
    const Color_RGBA8 text = gLabPCListWindowData.rowText;
    switch (column) {
    case 0:
        FieldText(cx + 4, y + 2, cx + w - 2, crin.nickname, sizeof crin.nickname, text);
        break;
    case 1:
        Ui_DrawNumberZeroPadded(cx + 12, y + 4, crin.otId, 5);
        break;
    case 2:
        FieldText(cx + 4, y + 2, cx + w - 2, crin.otName, sizeof crin.otName, text);
        break;
    case 3:
        LabPCList_DrawLocation(cx + 4, y + 2, entry);
        break;
    case 4:
    case 5:
        LabPCList_DrawTypeIcon(cx + 4, y + 2, &crin, column - 4);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        // The move name is drawn through LabPCList_DrawPlainText, which passes no fit range of its
        // own, so the cell's range is requested here, just before the call.
        TextService_Calls()->fitNextText(cx + 1, cx + w - 1, 0);
        LabPCList_DrawMoveName(cx + 1, y + 2, &crin, column - 6);
        break;
    case 10:
        DrawNumber(cx + 12, y + 4, crin.level, 3);
        break;
    case 11:
        DrawNumber(cx + 12, y + 4, crin.maxHp, 3);
        break;
    default: {
        const u16 stats[4] = {crin.attack, crin.defense, crin.speed, crin.special};
        // Columns 12 to 15 become indices 0 to 3, so column 13 shows defense. The clamp keeps the
        // index inside the array for other column numbers that fall through to the default.
        DrawNumber(cx + 12, y + 4, stats[std::clamp(column - 12, 0, 3)], 3);
        break;
    }
    }
}

void DrawFrameAt(s32 x, s32 y, s32 w, s32 h) {
    Ui_DrawRoundedFrame(x, y, w, h, &D_80073520);
}

} // namespace LabPCListColumns

extern "C" {

// Returns either the shared placeholder, leaving the buffer untouched, or the buffer itself.
// Callers have to use the returned pointer, not the buffer, and must keep the buffer alive as long
// as they use the result.
const char* LabPCList_SpeciesCellName(s32 species, char* buffer, size_t size) {
    if (species < 1 || species > SPECIES_COUNT) {
        return gLabPCListWindowData.speciesPlaceholder;
    }
    char name[LAB_PC_TEXT_BYTES] = {};
    Text_CopySpeciesName(name, species);
    std::snprintf(buffer, size, "%s", name);
    return buffer;
}

void LabPCList_DrawPlainText(s32 x, s32 y, const char* text, const Color_RGBA8* colour) {
    LabPCListColumns::Text(x, y, 0, 0, text, colour != nullptr ? *colour : gUiTextColors[UI_TEXT_NORMAL]);
}

// Draws one list row; arg is the LabPCListScreen. The item may be null, in which case the striped
// background is still painted and the row stays blank.
void LabPCList_DrawCrinRow(s32 x, s32 y, void* item, s32 row, s32 flags, void* arg) {
    using namespace LabPCListColumns;
    const auto* screen = static_cast<const LabPCListScreen*>(arg);
    const LabPCListWindowData& data = gLabPCListWindowData;
    // Odd and even rows take different colour pairs, and within a row the colours alternate by
    // column number, which gives the checkered look.
    const s32 parity = row & 1;
    UiKit::FlatFill(x, y, kNumberCellWidth, kRowHeight, data.rowColors[parity][0]);
    UiKit::FlatFill(x + kNumberCellWidth, y, kSpeciesCellWidth, kRowHeight, data.rowColors[parity][1]);
    s32 first = 0;
    s32 end = 0;
    PageColumns(screen, &first, &end);
    // The game compares a column's screen x with the frame's width, not its right edge.
    s32 cx = x + kFirstColumnX;
    for (s32 c = first; c < end && cx < screen->listFrame.width; c++) {
        UiKit::FlatFill(cx, y, Width(screen, c), kRowHeight, data.rowColors[parity][c & 1]);
        cx += Width(screen, c);
    }
    const auto* entry = static_cast<const LabPCEntry*>(item);
    if (entry == nullptr) {
        return;
    }
    if ((flags & kCursorLit) != 0) {
        // The species cell runs from x + 38 to x + 118, so the lit area from 39 to 117 leaves one
        // pixel of the stripe showing on each side. It has to be filled before the name is drawn
        // over it.
        UiKit::FlatFill(x + 39, y + 1, 78, 18, data.litCell);
    }
    // Rows count from 0 but are shown from 1, so row 0 reads 0001.
    Ui_DrawNumberZeroPadded(x + 1, y + 4, row + 1, 4);
    const s32 species = entry->crin.species.id;
    char name[LAB_PC_TEXT_BYTES] = {};
    const char* shown = LabPCList_SpeciesCellName(species, name, sizeof name);
    // Species ids start at 1 and the table at 0. The range test stands first so that an id of 0 or
    // one past the end never reaches the table. The flag is the one
    // LabPCList_FilterByBattleEligible tests, so the cup filter and this name colour go by the
    // same data.
    const bool eligible = species >= 1 && species <= SPECIES_COUNT &&
                          (gSpeciesInfoTable[species - 1].cupEligibilityFlags & SPECIES_ELIGIBLE_LV50) != 0;
    Text(x + 40, y + 2, x + 40, x + kSpeciesNameEnd, shown, eligible ? kEligibleName : data.rowText);
    // The second pass repeats the start and the stop test of the fill pass, so a cell's content is
    // drawn exactly where a background was painted.
    cx = x + kFirstColumnX;
    for (s32 c = first; c < end && cx < screen->listFrame.width; c++) {
        DrawCell(screen, entry, c, cx, y);
        cx += Width(screen, c);
    }
}

// Draws the header line in two passes, like a row: first the fills and the lit cell, then the icon
// and labels.
void LabPCList_DrawDetailColumns(LabPCListScreen* screen, s32 left, s32 top, s32 flags) {
    using namespace LabPCListColumns;
    const LabPCListWindowData& data = gLabPCListWindowData;
    UiKit::FlatFill(left, top, kNumberCellWidth, kRowHeight, data.headerColors[0]);
    UiKit::FlatFill(left + kNumberCellWidth, top, kSpeciesCellWidth, kRowHeight, data.headerColors[1]);
    s32 first = 0;
    s32 end = 0;
    PageColumns(screen, &first, &end);
    const s32 cursorColumn = LabPCList_GetPositionColumn(screen, screen->headerCursor.index);
    // Header positions 0 and 1 are the number and species cells, so only positions from 2 on can
    // light one of the page's columns.
    const bool lit = (flags & kCursorLit) != 0 && screen->headerCursor.index >= 2;
    s32 cx = left + kFirstColumnX;
    for (s32 c = first; c < end && cx < screen->listFrame.width; c++) {
        const s32 w = Width(screen, c);
        UiKit::FlatFill(cx, top, w, kRowHeight, data.headerColors[c & 1]);
        if (lit && c == cursorColumn) {
            UiKit::FlatFill(cx + 1, top + 1, w - 2, kRowHeight - 2, data.litCell);
        }
        cx += w;
    }
    Ui_DrawImageInStrips(&data.speciesIcon, left + 4, top + 1);
    Text(left + 46, top + 2, left + 36, left + kSpeciesNameEnd, data.speciesHeader, gUiTextColors[UI_TEXT_NORMAL]);
    cx = left + kFirstColumnX;
    for (s32 c = first; c < end && cx < screen->listFrame.width; c++) {
        const s32 w = Width(screen, c);
        const bool cursor = c == cursorColumn && screen->headerCursor.index >= 2;
        // 18 is 0x12, so only bits 0x10 and 0x02 of the flags pass, and only for the column under
        // the cursor. The other columns get 0 and keep the normal colour.
        const s32 textFlags = cursor ? 18 & flags : 0;
        const Color_RGBA8 colour = gUiTextColors[(textFlags & UI_ITEM_CURSOR) != 0 ? UI_TEXT_SELECTED : UI_TEXT_NORMAL];
        // The label is fitted between its own start and 4 pixels before the column's end. When the
        // offset leaves no room, no fit is requested: offset 22 in a column 24 wide gives an end
        // of 20, which is not past 22.
        Text(cx + kHeaders[c].offset, top + 2, cx + kHeaders[c].offset, cx + w - 4, data.headerLabels[c], colour,
             kHeaders[c].spacing);
        cx += w;
    }
}

void LabPCList_DrawRowCursor(LabPCListScreen* screen) {
    const ScrollList& list = screen->list;
    // cursorY and scrollY are both measured inside the list, so their difference is the visible
    // position below the header. With the frame at y 100, cursorY 60 and scrollY 40, y is 142;
    // while moving down with cells 20 high it becomes 123.
    s32 y = screen->listFrame.y + 22 + list.cursorY - list.scrollY;
    if ((list.scrollFlags & SCROLL_MOVE_DOWN) != 0) {
        y = y - list.cellHeight + 1; // the cursor y follows the cell's bottom edge while it glides down
    }
    LabPCListColumns::DrawFrameAt(screen->listFrame.x + 38, y, 80, LAB_PC_ROW_HEIGHT);
}

void LabPCList_DrawColumnCursor(LabPCListScreen* screen) {
    using namespace LabPCListColumns;
    const s32 column = LabPCList_GetPositionColumn(screen, screen->headerCursor.index);
    // The frame is normally as wide as its column, with two exceptions. On page 0, column 4 also
    // takes in column 5, so both type slots sit in one frame. On page 1 the frame spans the whole
    // page: four columns of 60 give 240.
    s32 w = Width(screen, column);
    if (Page(screen) == 0 && column == 4) {
        w += Width(screen, 5);
    } else if (Page(screen) == 1) {
        s32 first = 0;
        s32 end = 0;
        PageColumns(screen, &first, &end);
        w = 0;
        for (s32 c = first; c < end; c++) {
            w += Width(screen, c);
        }
    }
    DrawFrameAt(LabPCList_GetColumnCursorX(screen), screen->listFrame.y, w, LAB_PC_ROW_HEIGHT);
}

void LabPCList_DrawHeaderCursor(LabPCListScreen* screen) {
    using namespace LabPCListColumns;
    const WindowFrame& f = screen->listFrame;
    if (screen->headerCursor.index == 0) {
        DrawFrameAt(f.x, f.y, kNumberCellWidth, kRowHeight);
    } else if (screen->headerCursor.index == 1) {
        DrawFrameAt(f.x + kNumberCellWidth, f.y, kSpeciesCellWidth, kRowHeight);
    } else {
        LabPCList_DrawColumnCursor(screen);
    }
}

void LabPCList_DrawPageHint(LabPCListScreen* screen) {
    using namespace LabPCListColumns;
    const LabPCListWindowData& data = gLabPCListWindowData;
    const WindowFrame& h = screen->headerFrame;
    const TextServiceCalls& textCalls = *TextService_Calls();
    // Default places of the second icon and of the shift applied to the page number and third
    // icon. They stay as they are unless a translated hint turns out too wide.
    s32 r = 218;
    s32 d = 0;
    // The callbacks are tested before they are called, and a missing one simply leaves the default
    // layout.
    if (textCalls.textLanguage != nullptr && textCalls.textLanguage() != 0 && data.hint != nullptr &&
        textCalls.utf8Of != nullptr) {
        const char* translated = textCalls.utf8Of(data.hint);
        const s32 w = translated != nullptr ? Port_Font_MeasureUtf8(translated) : 0;
        s32 n = 0; // characters, not bytes
        for (const char* c = translated; c != nullptr && *c != '\0'; c++) {
            // UTF-8 continuation bytes have 10 as their top two bits, so skipping them counts a
            // three-byte character once.
            n += (static_cast<u8>(*c) & 0xC0) != 0x80 ? 1 : 0;
        }
        // 184 is the width of the hint's fit range, from 32 to 216. Since w / n is the average
        // character width, the test asks whether the overflow is more than two average characters.
        // With w 200 and n 20, 320 is not above 400 and nothing moves. With w 260 and n 26, 1976
        // is above 520, so r becomes 294 and d 16.
        if (w >= 185 && n * (w - 184) > 2 * w) {
            r = w + 34;
            // The third icon stands at 308 + d, so for any w from 244 up it stays 30 pixels right
            // of the second one.
            d = w > 244 ? w - 244 : 0;
        }
    }
    Text(h.x + 34, h.y + 4, h.x + 32, h.x + 216, data.hint, gUiTextColors[UI_TEXT_NORMAL]);
    if (data.pageFormat != nullptr) {
        char page[LAB_PC_LABEL_BYTES];
        // The label is used as a printf format, so it may hold at most one conversion, and that
        // for an int. Page 0 is shown as 1, and a long result is cut to the buffer.
        std::snprintf(page, sizeof page, data.pageFormat, Page(screen) + 1);
        Text(h.x + 338 + d, h.y + 4, 0, 0, page, gUiTextColors[UI_TEXT_NORMAL]);
    }
    Ui_DrawImageInStrips(&data.hintIcons[0], h.x + 4, h.y + 3);
    Ui_DrawImageInStrips(&data.hintIcons[1], h.x + r, h.y + 3);
    Ui_DrawImageInStrips(&data.hintIcons[2], h.x + 308 + d, h.y + 2);
    Ui_DrawImageInStrips(&data.hintIcons[3], h.x + 522, h.y + 2);
}

// Draws the type as its name in the type's colour, not as an image. An unknown species, a type
// outside the name table or a missing table leaves the cell empty.
void LabPCList_DrawTypeIcon(s32 x, s32 y, const BattleCrin* crin, s32 slot) {
    const s32 species = crin->species.id;
    if (species < 1 || species > SPECIES_COUNT) {
        return;
    }
    const s32 type = Vorplin_GetTypeIndex(crin, slot);
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    if (type < 0 || art.typeNames == nullptr || type >= art.typeCount) {
        return;
    }
    const Color_RGBA8 colour = art.typeColors != nullptr ? art.typeColors[type] : gUiTextColors[UI_TEXT_NORMAL];
    LabPCListColumns::Text(x, y, 0, 0, art.typeNames[type], colour);
}

void LabPCList_DrawMoveName(s32 x, s32 y, const BattleCrin* crin, s32 slot) {
    const s32 move = BattleCrin_GetMoveIndexChecked(crin, slot);
    // Three outcomes are kept apart: -1 draws nothing, any other number outside the move table
    // shows the placeholder, and a valid move without a loaded name also draws nothing.
    if (move == -1) {
        return;
    }
    if (move < 0 || move >= MOVE_COUNT) {
        LabPCList_DrawPlainText(x, y, gLabPCListWindowData.movePlaceholder, &gUiTextColors[UI_TEXT_NORMAL]);
        return;
    }
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    if (art.moveNames == nullptr || move >= art.moveCount) {
        return;
    }
    Color_RGBA8 colour = gUiTextColors[UI_TEXT_NORMAL];
    const s32 type = Type_ToTableIndex(gMoveData[move].type);
    // The colour is looked up only when the type lies inside the table; otherwise the name keeps
    // the normal text colour.
    if (art.typeColors != nullptr && type >= 0 && type < art.typeCount) {
        colour = art.typeColors[type];
    }
    LabPCList_DrawPlainText(x, y, art.moveNames[move], &colour);
}

void LabPCList_DrawLocation(s32 x, s32 y, const LabPCEntry* entry) {
    const LabPCListWindowData& data = gLabPCListWindowData;
    // An entry without a box, or whose box has no source, has no location to show.
    if (entry->box == nullptr || entry->box->source == nullptr) {
        return;
    }
    const s32 kind = entry->box->source->deckKind;
    // Only one digit fits, so the index is clamped: 0 shows as 1, and 8 or anything above it as 9.
    char digit[2] = {static_cast<char>('1' + std::clamp(entry->box->index, 0, 8)), '\0'};
    // The two box kinds show a label and the box digit, kinds 0x20 and 0x13 a label alone, and
    // other kinds nothing.
    if (kind == 0x11 || kind == 0x21) {
        LabPCList_DrawPlainText(x - 2, y, kind == 0x11 ? data.cartBoxLabel : data.tobikBoxLabel,
                                kind == 0x11 ? &LabPCListColumns::kCartBoxLabel : &LabPCListColumns::kTobikBoxLabel);
        LabPCList_DrawPlainText(x + 34, y, digit, &gUiTextColors[UI_TEXT_NORMAL]);
    } else if (kind == 0x20) {
        LabPCList_DrawPlainText(x, y, data.partyLabel, &gUiTextColors[UI_TEXT_NORMAL]);
    } else if (kind == 0x13) {
        LabPCList_DrawPlainText(x, y, data.otherLabel, &gUiTextColors[UI_TEXT_NORMAL]);
    }
}

} // extern "C"
