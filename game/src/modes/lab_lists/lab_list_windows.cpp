/*
 * Gives the lab screens' scrolling lists and name menus shared setup, update and draw steps on top
 * of the general list code. A caller initialises a list or menu over a table and a flags array
 * that it supplies, then runs the matching update and draw functions. Both updates let cursor
 * movement win over buttons and turn A and B into an answer through one shared function.
 */
#include "game/input/controller.h"
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/ui/table_view.h"

#include <algorithm>

namespace LabListWindows {

constexpr s32 kListTop = 16;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundCancel = 3;

} // namespace LabListWindows

extern "C" {

UiImage gLabListSlash = {};

// A is tested first, so A and B pressed together count as acceptance, without the cancel sound.
// The accepted value must differ from 0 and -1, or the caller cannot tell the answers apart.
s32 LabList_AnswerPressed(s32 accepted) {
    using namespace LabListWindows;
    if (Cont_Player1Pressed(kA)) {
        return accepted;
    }
    if (Cont_Player1Pressed(kB)) {
        AudioService_Calls()->playSystemSound(kSoundCancel);
        return -1;
    }
    return 0;
}

void LabList_InitScrollList(ScrollList* list, ByteMatrix* table, u16* flags, s32 visibleRows, MenuDrawItemFunc drawRow,
                            s32 rowWidth, s32 rowHeight) {
    ScrollList_Init(list, table, flags, visibleRows, drawRow, rowWidth, rowHeight);
    list->options |= MENU_OPTION_CURSOR_FRAME;
}

void LabList_SetScrollList(ScrollList* list, ByteMatrix* table, u16* flags, size_t flagCount) {
    ScrollList_SetItems(list, table, flags);
    std::fill(flags, flags + flagCount, 0);
    ScrollList_SetCursor(list, 0);
}

s32 LabList_UpdateScrollList(ScrollList* list, s32 insertGap) {
    const s32 moved = insertGap != 0 ? ScrollList_UpdateSmoothScroll(list) : ScrollList_UpdateCursor(list);
    // A frame in which the cursor moved answers 0 without reading the buttons, so A cannot accept
    // a row that was reached in that same frame.
    return moved != 0 ? 0 : LabList_AnswerPressed(1);
}

void LabList_DrawScrollList(ScrollList* list, s32 x, s32 y, s32 mask, s32 insertGap) {
    using namespace LabListWindows;
    if (insertGap != 0) {
        ScrollList_DrawSmoothScroll(list, x, y + kListTop, mask, nullptr);
    } else {
        ScrollList_DrawInlineItems(list, x, y + kListTop, mask, nullptr);
    }
}

void LabList_DrawRowCount(const ScrollList* list, s32 countX, s32 slashX, s32 capacityX, s32 footerY, s32 digits) {
    Ui_DrawNumberZeroPadded(countX, footerY, list->items->count, digits);
    Ui_DrawImageInStrips(&gLabListSlash, slashX, footerY + 2);
    Ui_DrawNumberZeroPadded(capacityX, footerY, list->items->capacity, digits);
}

s32 LabList_InitNameMenu(Menu* menu, ByteMatrix* names, void** nameItems, u16* flags, s32 capacity,
                         const char* const* texts, s32 count, s32 cursor, MenuDrawItemFunc drawRow, s32 rowWidth,
                         s32 rowHeight) {
    // A negative count becomes an empty menu, and texts past the capacity are dropped, so
    // nameItems needs room for capacity pointers.
    count = std::clamp(count, 0, capacity);
    for (s32 i = 0; i < count; i++) {
        nameItems[i] = const_cast<char*>(texts[i]);
    }
    TableView_Initialize(names, nameItems, sizeof(void*), capacity, count);
    Menu_Init(menu, names, flags, drawRow, rowWidth, rowHeight);
    // With five rows a cursor of 9 ends on row 4; an empty menu gets 0 rather than -1.
    menu->cursor = std::clamp(cursor, 0, count > 0 ? count - 1 : 0);
    return count;
}

s32 LabList_UpdateMenuCursor(Menu* menu) {
    // The added one keeps row 0 apart from the 0 that means no answer.
    return Menu_UpdateCursorSkipDisabled(menu) != 0 ? 0 : LabList_AnswerPressed(menu->cursor + 1);
}

void LabList_FlagEmptyTables(u16* flags, s32 count, const ByteMatrix* tables, u16 flag) {
    for (s32 i = 0; i < count; i++) {
        if (tables[i].count == 0) {
            // The bit is added and never taken away here, so a caller whose tables have filled
            // must clear the flags first.
            flags[i] |= flag;
        }
    }
}

} // extern "C"
