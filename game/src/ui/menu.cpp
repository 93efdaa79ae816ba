/*
 * Runs cursor menus in two shapes, a vertical list and a grid, over items stored in a ByteMatrix
 * with optional flags per item. Init sets up the record and the repeat controller; after that a
 * screen calls one update function to move the cursor from the repeated D-pad, and one draw
 * function that passes items to the menu's callback and may add the cursor frame. The updates come
 * in a plain form and one that passes over disabled items. They share small step helpers that work
 * out the new index, while SettleCursor stores it and plays the sound.
 */
#include "game/ui/menu.h"

#include "game/audio/audio_effects.h"
#include "game/input/input.h"
#include "game/ui/menu_records.h"
#include "game/ui/ui_graphics.h"

#include <cstring>

// Colour of the cursor frame, passed by address at each draw.
Color_RGBA8 D_80073520 = {255, 224, 64, 255};

namespace {

constexpr s32 kCursorSound = 1;

// Keeps the divisions and remainders of the grid code valid when columns is 0 or negative: the
// grid then acts as a single column.
s32 GridColumns(const GridMenu* menu) {
    return menu->columns > 0 ? menu->columns : 1;
}

// Insets the frame by 2 on every side: a 100 x 20 cell at (10, 10) gets a 96 x 16 frame at (12,
// 12).
void DrawCursorFrame(s32 cellX, s32 cellY, s32 cellWidth, s32 cellHeight) {
    Ui_DrawRoundedFrame(cellX + 2, cellY + 2, cellWidth - 4, cellHeight - 4, &D_80073520);
}

void DrawListItems(Menu* menu, s32 x, s32 y, s32 mask, void* userArg, s32 inlineItems) {
    const s32 n = MenuRecords::Count(menu->items);
    if (menu->drawItem != nullptr) {
        for (s32 i = 0; i < n; i++) {
            menu->drawItem(x, y + i * menu->cellHeight, Menu_ItemAt(menu->items, i, inlineItems), i,
                           MenuRecords::DrawFlags(menu, i, n, mask), userArg);
        }
    }
    // Drawn after the items so that the frame lies on top of them. An empty list gets no frame.
    if ((mask & MENU_DRAW_CURSOR) != 0 && n > 0 && (menu->options & MENU_OPTION_CURSOR_FRAME) != 0) {
        Menu_DrawCursor(menu, x, y);
    }
}

void DrawGridItems(GridMenu* menu, s32 x, s32 y, s32 mask, void* userArg, s32 inlineItems) {
    const s32 n = MenuRecords::Count(menu->items);
    const s32 columns = GridColumns(menu);
    // Goes through the capacity, not the item count, so the callback is also called for empty
    // cells. It gets a null item there and must be ready for it.
    const s32 slots = menu->items != nullptr ? menu->items->capacity : 0;
    if (menu->drawItem != nullptr) {
        for (s32 i = 0; i < slots; i++) {
            const bool filled = i < n;
            menu->drawItem(x + (i % columns) * menu->cellWidth, y + (i / columns) * menu->cellHeight,
                           filled ? Menu_ItemAt(menu->items, i, inlineItems) : nullptr, i,
                           MenuRecords::DrawFlags(menu, i, n, mask), userArg);
        }
    }
    if ((mask & MENU_DRAW_CURSOR) != 0 && n > 0 && (menu->options & MENU_OPTION_CURSOR_FRAME) != 0) {
        GridMenu_DrawCursor(menu, x, y);
    }
}

// Plays the cursor sound when the cursor ended elsewhere than it started.
void SettleCursor(s32* cursor, s32 from, s32 to) {
    *cursor = to;
    // from is a copy taken before the store, so the comparison holds even though callers pass the
    // cursor's own old value.
    if (to != from) {
        Audio_PlaySystemSound(kCursorSound);
    }
}

// Moves one item and wraps at both ends: with 5 items, down from 4 gives 0 and up from 0 gives 4.
// Needs n above 0, otherwise up would give -1.
s32 ListStep(s32 cursor, s32 n, s32 dpad) {
    if (dpad == MENU_DPAD_DOWN) {
        return cursor + 1 < n ? cursor + 1 : 0;
    }
    if (dpad == MENU_DPAD_UP) {
        return cursor > 0 ? cursor - 1 : n - 1;
    }
    return cursor;
}

// One plain grid move; every cell it returns holds an item.
s32 GridStep(s32 cursor, s32 n, s32 columns, s32 dpad) {
    // Rounded up, so a partly filled last row counts. The cases below use 10 items in 4 columns: 3
    // rows, the last holding only 8 and 9.
    const s32 rows = (n + columns - 1) / columns;
    const s32 column = cursor % columns;
    const s32 row = cursor / columns;
    const s32 rowStart = cursor - column;
    s32 next = cursor;
    switch (dpad) {
    case MENU_DPAD_RIGHT:
        next = rowStart + (column + 1) % columns;
        // Right from 9 would reach the empty cell 10 and goes back to 8, the start of the row.
        return next >= n ? rowStart : next;
    case MENU_DPAD_LEFT:
        next = rowStart + (column == 0 ? columns - 1 : column - 1);
        // Left from 8 wraps to cell 11, which is empty, and ends on the last item, 9.
        return next > n - 1 ? n - 1 : next;
    case MENU_DPAD_DOWN:
        // Down from 7 would reach 11 and is cut to 9; down from 9, in the last row, wraps to 1 at
        // the top of its column.
        next = row + 1 < rows ? cursor + columns : column;
        return next >= n ? n - 1 : next;
    case MENU_DPAD_UP:
        // Up from 3 wraps to 11 in the last row and is likewise cut to 9.
        next = row > 0 ? cursor - columns : (rows - 1) * columns + column;
        return next >= n ? n - 1 : next;
    default:
        return cursor;
    }
}

// The range is tested before the flags, because the cells after the last item in a short row have
// no flag to read.
bool Usable(const u16* flags, s32 i, s32 n) {
    return i >= 0 && i < n && Menu_IsItemEnabled(flags, i);
}

// Right or left within the row until an enabled item, once around the row at most.
s32 GridStepWithinRow(const GridMenu* menu, s32 n, s32 columns, s32 dpad) {
    const s32 rowStart = menu->cursor - menu->cursor % columns;
    s32 column = menu->cursor % columns;
    for (s32 k = 0; k < columns; k++) {
        // Adding columns - 1 steps left without a negative remainder. The last of the passes comes
        // back to the cursor's own cell, so a row with no other enabled item leaves the cursor in
        // place.
        column = dpad == MENU_DPAD_RIGHT ? (column + 1) % columns : (column + columns - 1) % columns;
        if (Usable(menu->itemFlags, rowStart + column, n)) {
            return rowStart + column;
        }
    }
    return menu->cursor;
}

// An enabled item of `row`: the column given and leftwards first, then rightwards; -1 when the row has none.
s32 EnabledInRow(const u16* flags, s32 n, s32 columns, s32 row, s32 column) {
    const s32 rowStart = row * columns;
    // Looking left first makes a short last row behave like the plain move: with 10 enabled items
    // in 4 columns, row 2 and column 3 skip the empty cells 11 and 10 and find 9.
    for (s32 c = column; c >= 0; c--) {
        if (Usable(flags, rowStart + c, n)) {
            return rowStart + c;
        }
    }
    for (s32 c = column + 1; c < columns; c++) {
        if (Usable(flags, rowStart + c, n)) {
            return rowStart + c;
        }
    }
    return -1;
}

// Down or up to the nearest row with an enabled item, once around the rows at most (the cursor's own row last).
s32 GridStepAcrossRows(const GridMenu* menu, s32 n, s32 columns, s32 dpad) {
    const s32 rows = (n + columns - 1) / columns;
    const s32 column = menu->cursor % columns;
    s32 row = menu->cursor / columns;
    for (s32 k = 0; k < rows; k++) {
        row = dpad == MENU_DPAD_DOWN ? (row + 1) % rows : (row + rows - 1) % rows;
        // The search starts from the cursor's column in every row. In the cursor's own row,
        // reached last, this finds the cursor's cell again if it is enabled, and otherwise another
        // enabled item beside it.
        const s32 found = EnabledInRow(menu->itemFlags, n, columns, row, column);
        if (found >= 0) {
            return found;
        }
    }
    return menu->cursor;
}

} // namespace

extern "C" {

// Inline items live in the row itself, so the row's address is returned. Otherwise the row begins
// with a pointer to the item, copied out bytewise because the rows are plain bytes. The index is
// not checked; callers keep it below the item count.
void* Menu_ItemAt(const ByteMatrix* items, s32 i, s32 inlineItems) {
    u8* const row = items->rows + static_cast<size_t>(i) * static_cast<size_t>(items->rowSize);
    if (inlineItems != 0) {
        return row;
    }
    void* item;
    std::memcpy(&item, row, sizeof(item));
    return item;
}

// A menu without a flag array has all its items enabled.
s32 Menu_IsItemEnabled(const u16* flags, s32 i) {
    return flags == nullptr || (flags[i] & MENU_ITEM_DISABLED) == 0;
}

// Searches from the starting index to the end, then backwards from just before it. With 5 items, a
// start at 3 and items 3 and 4 disabled, it tests 3, 4, then 2. A start past the end is searched
// backwards from the last item. If nothing is enabled, the start comes back unchanged, even when
// it is out of range.
s32 Menu_FindEnabledNear(const u16* flags, s32 count, s32 from) {
    for (s32 i = from < 0 ? 0 : from; i < count; i++) {
        if (Menu_IsItemEnabled(flags, i)) {
            return i;
        }
    }
    for (s32 i = (from < count ? from : count) - 1; i >= 0; i--) {
        if (Menu_IsItemEnabled(flags, i)) {
            return i;
        }
    }
    return from;
}

void Menu_Init(Menu* menu, ByteMatrix* items, u16* flags, MenuDrawItemFunc drawItem, s32 cellWidth, s32 cellHeight) {
    MenuRecords::InitShared(menu, items, flags, drawItem, cellWidth, cellHeight, 0);
    // ClearFlags is given only the menu, so it has to follow InitShared, which stores the flag
    // array.
    MenuRecords::ClearFlags(menu);
    // The update functions ask for the repeated D-pad without naming a controller; this selects
    // player 1's.
    Input_SetRepeatController(gPlayer1Controller);
}

void GridMenu_Init(GridMenu* menu, ByteMatrix* items, u16* flags, MenuDrawItemFunc drawItem, s32 columns, s32 cellWidth,
                   s32 cellHeight) {
    MenuRecords::InitShared(menu, items, flags, drawItem, cellWidth, cellHeight, 0);
    menu->columns = columns;
    MenuRecords::ClearFlags(menu);
    Input_SetRepeatController(gPlayer1Controller);
}

void Menu_SetItems(Menu* menu, ByteMatrix* items, u16* flags) {
    MenuRecords::SetItems(menu, items, flags);
}

void GridMenu_SetItems(GridMenu* menu, ByteMatrix* items, u16* flags) {
    MenuRecords::SetItems(menu, items, flags);
}

void Menu_ClearItemFlags(Menu* menu) {
    MenuRecords::ClearFlags(menu);
}

void GridMenu_ClearItemFlags(GridMenu* menu) {
    MenuRecords::ClearFlags(menu);
}

void Menu_DrawItems(Menu* menu, s32 x, s32 y, s32 mask, void* userArg) {
    DrawListItems(menu, x, y, mask, userArg, 0);
}

void Menu_DrawInlineItems(Menu* menu, s32 x, s32 y, s32 mask, void* userArg) {
    DrawListItems(menu, x, y, mask, userArg, 1);
}

void GridMenu_DrawItems(GridMenu* menu, s32 x, s32 y, s32 mask, void* userArg) {
    DrawGridItems(menu, x, y, mask, userArg, 0);
}

void GridMenu_DrawInlineItems(GridMenu* menu, s32 x, s32 y, s32 mask, void* userArg) {
    DrawGridItems(menu, x, y, mask, userArg, 1);
}

void Menu_DrawCursor(Menu* menu, s32 x, s32 y) {
    DrawCursorFrame(x, y + menu->cursor * menu->cellHeight, menu->cellWidth, menu->cellHeight);
}

// Finds the cell by remainder and quotient: with 4 columns, cursor 9 is column 1 of row 2.
void GridMenu_DrawCursor(GridMenu* menu, s32 x, s32 y) {
    const s32 columns = GridColumns(menu);
    DrawCursorFrame(x + (menu->cursor % columns) * menu->cellWidth, y + (menu->cursor / columns) * menu->cellHeight,
                    menu->cellWidth, menu->cellHeight);
}

// Returns the D-pad value even if the cursor did not move, so the caller can react to other
// directions. An empty menu returns 0 without reading the input.
s32 Menu_UpdateCursor(Menu* menu) {
    const s32 n = MenuRecords::Count(menu->items);
    if (n == 0) {
        return 0;
    }
    const s32 dpad = Input_GetRepeatedDPad();
    SettleCursor(&menu->cursor, menu->cursor, ListStep(menu->cursor, n, dpad));
    return dpad;
}

s32 Menu_UpdateCursorSkipDisabled(Menu* menu) {
    const s32 n = MenuRecords::Count(menu->items);
    if (n == 0) {
        return 0;
    }
    const s32 dpad = Input_GetRepeatedDPad();
    if (dpad != MENU_DPAD_UP && dpad != MENU_DPAD_DOWN) {
        return dpad;
    }
    s32 next = menu->cursor;
    // At most n steps: the last returns to the starting item, so a menu with no other enabled item
    // keeps its cursor and stays silent.
    for (s32 k = 0; k < n; k++) {
        next = ListStep(next, n, dpad);
        if (Menu_IsItemEnabled(menu->itemFlags, next)) {
            SettleCursor(&menu->cursor, menu->cursor, next);
            return dpad;
        }
    }
    return dpad;
}

s32 GridMenu_UpdateCursor(GridMenu* menu) {
    const s32 n = MenuRecords::Count(menu->items);
    if (n == 0) {
        return 0;
    }
    const s32 dpad = Input_GetRepeatedDPad();
    SettleCursor(&menu->cursor, menu->cursor, GridStep(menu->cursor, n, GridColumns(menu), dpad));
    return dpad;
}

s32 GridMenu_UpdateCursorSkipDisabled(GridMenu* menu) {
    const s32 n = MenuRecords::Count(menu->items);
    if (n == 0) {
        return 0;
    }
    const s32 dpad = Input_GetRepeatedDPad();
    const s32 columns = GridColumns(menu);
    // Stays at the cursor for any other D-pad value, which makes SettleCursor below neither move
    // nor play the sound.
    s32 next = menu->cursor;
    if (dpad == MENU_DPAD_RIGHT || dpad == MENU_DPAD_LEFT) {
        next = GridStepWithinRow(menu, n, columns, dpad);
    } else if (dpad == MENU_DPAD_DOWN || dpad == MENU_DPAD_UP) {
        next = GridStepAcrossRows(menu, n, columns, dpad);
    }
    SettleCursor(&menu->cursor, menu->cursor, next);
    return dpad;
}

// Moves the cursor off a disabled item without a sound. Despite the name it can also go back, when
// no item from the cursor onwards is enabled.
void Menu_SkipDisabledForward(Menu* menu) {
    menu->cursor = Menu_FindEnabledNear(menu->itemFlags, MenuRecords::Count(menu->items), menu->cursor);
}

} // extern "C"
