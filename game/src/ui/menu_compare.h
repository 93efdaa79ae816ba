#pragma once

// Comparison of the menus, the scroll list and their item table, so that a screen's state record holding them can
// default its own `==`. They are C layouts without a comparison; they compare field by field, padding left out.

#include "game/ui/menu.h"
#include "game/ui/scroll_list.h"
#include "game/ui/table_view.h"

static_assert(sizeof(ByteMatrix) == 24 && sizeof(Menu) == 56 && sizeof(GridMenu) == 64 && sizeof(ScrollList) == 88,
              "a field added must be compared below");

inline bool operator==(const ByteMatrix& a, const ByteMatrix& b) {
    return a.rows == b.rows && a.capacity == b.capacity && a.count == b.count && a.rowSize == b.rowSize;
}

inline bool operator==(const Menu& a, const Menu& b) {
    return a.items == b.items && a.itemFlags == b.itemFlags && a.cursor == b.cursor && a.cellWidth == b.cellWidth &&
           a.cellHeight == b.cellHeight && a.drawItem == b.drawItem && a.controller == b.controller &&
           a.unk_1C == b.unk_1C && a.options == b.options;
}

inline bool operator==(const GridMenu& a, const GridMenu& b) {
    return a.items == b.items && a.itemFlags == b.itemFlags && a.cursor == b.cursor && a.cellWidth == b.cellWidth &&
           a.cellHeight == b.cellHeight && a.drawItem == b.drawItem && a.controller == b.controller &&
           a.unk_1C == b.unk_1C && a.options == b.options && a.columns == b.columns;
}

inline bool operator==(const ScrollList& a, const ScrollList& b) {
    return a.items == b.items && a.itemFlags == b.itemFlags && a.cursor == b.cursor && a.cellWidth == b.cellWidth &&
           a.cellHeight == b.cellHeight && a.drawItem == b.drawItem && a.controller == b.controller &&
           a.unk_1C == b.unk_1C && a.options == b.options && a.visibleRows == b.visibleRows &&
           a.inputDirection == b.inputDirection && a.scrollFlags == b.scrollFlags && a.scrollY == b.scrollY &&
           a.pageTargetY == b.pageTargetY && a.cursorY == b.cursorY && a.cursorStep == b.cursorStep &&
           a.pageStep == b.pageStep && a.repeatTimer == b.repeatTimer;
}
