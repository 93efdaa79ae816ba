#pragma once

// Comparison of a menu and its item table, so that a screen's state record holding them can default its own `==`.
// They are C layouts without a comparison; they compare field by field, padding left out.

#include "game/ui/menu.h"
#include "game/ui/table_view.h"

static_assert(sizeof(ByteMatrix) == 24 && sizeof(Menu) == 56, "a field added must be compared below");

inline bool operator==(const ByteMatrix& a, const ByteMatrix& b) {
    return a.rows == b.rows && a.capacity == b.capacity && a.count == b.count && a.rowSize == b.rowSize;
}

inline bool operator==(const Menu& a, const Menu& b) {
    return a.items == b.items && a.itemFlags == b.itemFlags && a.cursor == b.cursor && a.cellWidth == b.cellWidth &&
           a.cellHeight == b.cellHeight && a.drawItem == b.drawItem && a.controller == b.controller &&
           a.unk_1C == b.unk_1C && a.options == b.options;
}
