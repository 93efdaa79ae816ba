/*
 * Edits the rows of lab lists in place and applies the stacking rules for items. Item functions
 * read each row as raw bytes, the id first and the quantity second, while the insert and remove
 * helpers work on rows of other kinds too. Changes go through the list's own table, after which
 * the cursor is set again so that it fits the new row count. Transfers are meant to ask for the
 * maximum quantity first and then insert that much.
 */
#include "game/modes/lab_lists/lab_lists.h"

#include "port/lift/frist_lift.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace LabLists {

// The items a row carries whole: key items and the like, one per row.
constexpr u8 kQuantitylessItems[LAB_ITEM_QUANTITYLESS_COUNT] = {
    5, 6, 8, 9, 31, 41, 42, 43, 45, 48, 63, 64, 69, 70, 71, 72, 73, 74, 76, 77, 78, 196, 197, 198, 199, 200};

u8* ListRow(const ByteMatrix* table, s32 i) {
    return table->rows + static_cast<ptrdiff_t>(i) * table->rowSize;
}

// The cursor onto the row now under it, or the new last row, keeping its place on the screen.
void ClampCursor(ScrollList* list) {
    const s32 n = list->items->count;
    if (list->cursor >= n) {
        // Removing the last of five rows leaves cursor 4 with four rows, so it moves to 3; with no
        // rows left it becomes -1.
        list->cursor = n - 1;
    }
    ScrollList_SetCursorKeepOffset(list, list->cursor);
}

} // namespace LabLists

extern "C" {

u32 gLabItemDescriptions[LAB_ITEM_DESCRIPTIONS] = {};

s32 LabList_InsertRowAtCursor(ScrollList* list, const void* row) {
    return ByteMatrix_InsertRow(list->items, row, list->cursor) != 0 ? 1 : 0;
}

void LabList_RemoveSelectedEntry(ScrollList* list) {
    // A nonzero result means that nothing was removed, so the cursor stays untouched.
    if (ByteMatrix_RemoveRow(list->items, list->cursor) != 0) {
        return;
    }
    LabLists::ClampCursor(list);
}

s32 LabItem_IsQuantitylessItem(s32 item) {
    return std::find(std::begin(LabLists::kQuantitylessItems), std::end(LabLists::kQuantitylessItems), item) !=
                   std::end(LabLists::kQuantitylessItems)
               ? 1
               : 0;
}

s32 LabItem_IsQuantitylessItemForOperation(s32 item) {
    return LabItem_IsQuantitylessItem(item);
}

s32 LabItem_ComputeRemainingCapacity(s32 item, const ByteMatrix* table) {
    s32 room = 0;
    for (s32 i = 0; i < table->count; i++) {
        const u8* row = LabLists::ListRow(table, i);
        if (row[0] == item) {
            // Stacks of 60 and 99 leave room for 39. A row above the maximum counts as full
            // instead of taking room away from the other stacks.
            room += LAB_ITEM_STACK_MAX - std::min<s32>(row[1], LAB_ITEM_STACK_MAX);
        }
    }
    return room;
}

s32 LabItem_ComputeMaxTransferQuantity(s32 item, const ByteMatrix* target) {
    const bool free = target->count < target->capacity;
    if (LabItem_IsQuantitylessItemForOperation(item) != 0) {
        return free ? 1 : 0;
    }
    // One free row is enough for a full 99 even beside partial stacks, because insertion merges
    // them: 60 held plus 99 moved becomes rows of 99 and 60.
    return free ? LAB_ITEM_STACK_MAX : LabItem_ComputeRemainingCapacity(item, target);
}

s32 LabItem_InsertItemStacks(ScrollList* list, s32 item, s32 quantity) {
    ByteMatrix* table = list->items;
    for (s32 i = 0; i < table->count;) {
        const u8* row = LabLists::ListRow(table, i);
        if (row[0] != item) {
            i++;
            continue;
        }
        quantity += row[1];
        // The next row slides into index i, so i is not advanced. Removing a row above the cursor
        // also shifts the cursor's row up by one, which the decrement follows.
        ByteMatrix_RemoveRow(table, i);
        if (i < list->cursor) {
            list->cursor--;
        }
    }
    list->cursor = std::clamp(list->cursor, 0, table->count);
    // Adding 50 to stacks of 60 and 30 makes 140, written as 99 and then 41. The separate index
    // leaves the list's cursor on the first new stack.
    for (s32 at = list->cursor; quantity > 0; at++) {
        const LabItemRow stack = {static_cast<u8>(item), static_cast<u8>(std::min(quantity, LAB_ITEM_STACK_MAX))};
        if (ByteMatrix_InsertRow(table, &stack, at) != 0) {
            SPDLOG_ERROR("item {}: {} did not fit into a list of {} rows", item, quantity, table->capacity);
            break;
        }
        quantity -= stack.quantity;
    }
    ScrollList_SetCursorKeepOffset(list, list->cursor);
    return std::max(quantity, 0);
}

void LabItem_DecreaseSelectedCount(ScrollList* list, s32 count) {
    ByteMatrix* table = list->items;
    if (list->cursor < 0 || list->cursor >= table->count) {
        return;
    }
    u8* row = LabLists::ListRow(table, list->cursor);
    // Equality removes the row too, so no stack of zero stays behind.
    if (row[1] <= count) {
        LabList_RemoveSelectedEntry(list);
    } else {
        row[1] = static_cast<u8>(row[1] - count);
    }
}

char* LabItem_GetItemDescription(s32 item, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    buffer[0] = '\0';
    if (item <= 0 || item >= LAB_ITEM_DESCRIPTIONS || gLabItemDescriptions[item] == 0) {
        return buffer;
    }
    // An address that leads to no host memory resolves to itself.
    const uintptr_t host = FLift_Resolve(gLabItemDescriptions[item]);
    if (host >> 32 == 0) {
        return buffer;
    }
    // A text without its end stops where its lifted storage does.
    const char* text = reinterpret_cast<const char*>(host);
    // The limit of size - 1 leaves a byte for the terminator: a buffer of 16 takes at most 15
    // bytes of text.
    const size_t n = strnlen(text, std::min(Port::Lift::HostExtent(text), size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

} // extern "C"
