#pragma once

// What the plain and the scrolling menus do alike to the nine fields that all their records begin with.

#include "game/input/controller.h"
#include "game/ui/menu.h"

#include <cstring>

namespace MenuRecords {

// The shared fields of a new menu: cursor 0, flags of the table's capacity cleared, the game's current controller.
template <typename M>
void InitShared(M* menu, ByteMatrix* items, u16* flags, MenuDrawItemFunc drawItem, s32 cellWidth, s32 cellHeight,
                s32 options) {
    menu->items = items;
    menu->itemFlags = flags;
    menu->cursor = 0;
    menu->cellWidth = cellWidth;
    menu->cellHeight = cellHeight;
    menu->drawItem = drawItem;
    menu->controller = gPlayer1Controller;
    menu->unk_1C = 0x0C00;
    menu->options = options;
}

template <typename M> void ClearFlags(M* menu) {
    if (menu->items != nullptr && menu->itemFlags != nullptr && menu->items->capacity > 0) {
        std::memset(menu->itemFlags, 0, static_cast<size_t>(menu->items->capacity) * sizeof(u16));
    }
}

// A new table and flag array with the cursor on the first item.
template <typename M> void SetItems(M* menu, ByteMatrix* items, u16* flags) {
    menu->items = items;
    menu->itemFlags = flags;
    menu->cursor = 0;
    ClearFlags(menu);
}

inline s32 Count(const ByteMatrix* items) {
    return items != nullptr && items->count > 0 ? items->count : 0;
}

// The flags that an item's draw gets: its own, with the cursor marker on the cursor's item, under the caller's mask;
// 0 for a slot without an item.
template <typename M> s32 DrawFlags(const M* menu, s32 i, s32 n, s32 mask) {
    if (i >= n) {
        return 0;
    }
    const s32 own = menu->itemFlags != nullptr ? menu->itemFlags[i] : 0;
    return (own | (i == menu->cursor ? MENU_ITEM_CURSOR : 0)) & mask;
}

} // namespace MenuRecords
