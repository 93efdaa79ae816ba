/*
 * Lets the player move items between three lists, exchange one item for another or reorder a
 * single list, as a state machine held in win->state. The path runs from the buttons to a source
 * menu, then to a target menu unless reordering, then to picking a row and on to a quantity, a
 * place, a partner row or a swap. LabItem_UpdateOrganizeWindow handles one state per call and
 * returns 0 to stay, -1 to leave and 1 when the console list has no box yet. Edits go straight
 * into the caller's tables and set its dirty flags; saving is left to the caller.
 */
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/text/print_buffer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace LabItemOrganize {

constexpr s32 kWidth = 564;
constexpr s32 kHeight = 372;
constexpr s32 kStyle = 0x801;
constexpr s32 kFooterStyle = 6;
constexpr s32 kOperations = 4;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr s32 kSoundPlaced = 24;

void Sound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

// An index outside the lists gives the reorder view, which is how rightBox = -1 is resolved while
// a list is being reordered.
ByteMatrix* Table(LabItemOrganizeWindow* win, s32 list) {
    return list >= 0 && list < LAB_ITEM_LISTS ? &win->tables[list] : &win->reorderView;
}

// Byte 0 of a row is the item and byte 1 its quantity. The index is not checked here, so callers
// compare it with table->count first.
u8* Row(ByteMatrix* table, s32 i) {
    return table->rows + static_cast<ptrdiff_t>(i) * table->rowSize;
}

// Indices outside the lists are ignored, so a box of -1 cannot write in front of the dirty array.
void MarkDirty(LabItemOrganizeWindow* win, s32 list) {
    if (list >= 0 && list < LAB_ITEM_LISTS) {
        win->dirty[list] = 1;
    }
}

// state has to be one of the message states, because LabItem_UpdateOrganizeWindow later maps it
// back to the state that raised the refusal.
void Message(LabItemOrganizeWindow* win, const char* text, s32 state) {
    Sound(kSoundRefused);
    TextBox_Init(&win->textBox, text, 0, 1, 0);
    win->state = state;
}

void OpenSourceMenu(LabItemOrganizeWindow* win) {
    const WindowFrame& f = win->window.frame;
    // The menu opens on leftBox, so coming back from the target menu puts the cursor on the list
    // picked before.
    LabItem_InitMenuWindow(&win->sourceBoxWindow, f.x + 31, f.y + 41, win->boxNames, win->boxCount, win->leftBox);
    LabItem_DisableEmptyLists(&win->sourceBoxWindow, win->tables);
    win->state = LAB_ORG_SOURCE;
}

void OpenTargetMenu(LabItemOrganizeWindow* win, s32 op) {
    const WindowFrame& f = win->window.frame;
    LabItem_InitMenuWindow(&win->targetBoxWindow, f.x + 335, f.y + 41, win->boxNames, win->boxCount, 0);
    // An exchange needs an item on both sides, so empty targets are flagged for it alone; a move
    // may go into an empty list.
    if (op == LAB_OP_EXCHANGE) {
        LabItem_DisableEmptyLists(&win->targetBoxWindow, win->tables);
    }
    // A list cannot be its own target. The row must be disabled before the skip that takes the
    // cursor off it: with source 0 the cursor starts on row 0 and has to move on.
    LabItem_DisableRow(&win->targetBoxWindow, win->leftBox);
    Menu_SkipDisabledForward(&win->targetBoxWindow.menu);
    win->state = LAB_ORG_TARGET;
}

void UpdateButtons(LabItemOrganizeWindow* win) {
    // A cursor move uses up this call, so an A press that comes with it is not applied to the
    // newly reached button.
    if (Ui_HandleVerticalSelectionInput(&win->operationCursor) != 0) {
        return;
    }
    const s32 op = win->operationCursor.index;
    if ((Cont_Player1Pressed(kA) && op == LAB_OP_BACK) || Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        // This -1 lasts for one call: LabItem_UpdateOrganizeWindow turns it back into
        // LAB_ORG_BUTTONS and returns -1, so the window can go on if the player decides to stay
        // after all.
        win->state = -1;
        return;
    }
    if (!Cont_Player1Pressed(kA)) {
        return;
    }
    Sound(kSoundConfirm);
    if (op == LAB_OP_REORDER) {
        // Reordering has no second list, so the right side shows the reorder view until a target
        // is chosen again.
        win->rightBox = -1;
        LabItem_SetItemList(&win->rightList, &win->reorderView);
    }
    OpenSourceMenu(win);
}

void UpdateSource(LabItemOrganizeWindow* win) {
    // The menu answers with the row plus one, so 1 is row 0; 0 means no choice yet and -1 means
    // cancelled.
    const s32 chosen = LabItem_UpdateMenuCursor(&win->sourceBoxWindow);
    const s32 op = win->operationCursor.index;
    if (chosen == -1) {
        win->state = LAB_ORG_BUTTONS;
        return;
    }
    if (chosen <= 0) {
        return;
    }
    const s32 row = chosen - 1;
    // An empty list can still be chosen in the menu; the refusal is a message that returns here.
    if ((win->sourceBoxWindow.itemFlags[row] & LAB_ROW_EMPTY) != 0) {
        Message(win, gLabItemTexts.emptySource[std::clamp(op, 0, 2)], LAB_ORG_MESSAGE_SOURCE);
        return;
    }
    Sound(kSoundConfirm);
    win->leftBox = row;
    LabItem_SetItemList(&win->leftList, Table(win, row));
    if (op == LAB_OP_REORDER) {
        win->state = LAB_ORG_PICK;
    } else {
        OpenTargetMenu(win, op);
    }
}

// 1 when the screen takes over to find the console box a place.
s32 UpdateTarget(LabItemOrganizeWindow* win) {
    const s32 chosen = LabItem_UpdateMenuCursor(&win->targetBoxWindow);
    if (chosen == -1) {
        OpenSourceMenu(win);
        return 0;
    }
    if (chosen <= 0) {
        return 0;
    }
    const s32 row = chosen - 1;
    if ((win->targetBoxWindow.itemFlags[row] & LAB_ROW_EMPTY) != 0) {
        Message(win, gLabItemTexts.emptyTarget, LAB_ORG_MESSAGE_TARGET);
        return 0;
    }
    Sound(kSoundConfirm);
    // The slot is -1 while the player has no console box. The state stays at the target menu, so
    // backing out returns there, and the screen calls LabItem_OpenTargetList itself once a box has
    // been given up.
    if (row == LAB_LIST_CONSOLE && *win->gameBrelSlot == -1) {
        return 1;
    }
    LabItem_OpenTargetList(win);
    return 0;
}

void UpdatePick(LabItemOrganizeWindow* win) {
    const s32 result = LabItem_UpdateItemList(&win->leftList, 0);
    if (result == -1) {
        win->state = LAB_ORG_BUTTONS;
        return;
    }
    ByteMatrix* left = Table(win, win->leftBox);
    const s32 cursor = win->leftList.list.cursor;
    // A choice counts only with the cursor on an existing row, since the reads below do not check
    // the index.
    if (result != 1 || cursor < 0 || cursor >= left->count) {
        return;
    }
    const s32 item = Row(left, cursor)[0];
    const s32 quantity = Row(left, cursor)[1];
    const s32 op = win->operationCursor.index;
    // Items without a quantity may not enter the console list. The reorder branch comes before
    // this test matters, as it moves nothing between lists.
    const bool intoConsole = LabItem_IsQuantitylessItem(item) != 0 && win->rightBox == LAB_LIST_CONSOLE;
    if (op == LAB_OP_REORDER) {
        Sound(kSoundConfirm);
        win->leftList.itemFlags[cursor] |= LAB_ROW_MARKED;
        // The first row is remembered here and marked in the flags; the second comes from the same
        // list's cursor in UpdateReorder.
        win->swapIndex = cursor;
        win->state = LAB_ORG_REORDER;
    } else if (intoConsole) {
        Sound(kSoundRefused);
        TextBox_Init(&win->textBox, gLabItemTexts.consoleBoxRefused, 1, 2, 12);
        win->state = LAB_ORG_MESSAGE_PICK;
    } else if (op == LAB_OP_EXCHANGE) {
        Sound(kSoundConfirm);
        win->state = LAB_ORG_PARTNER;
    } else {
        // The room in the target is worked out before a count or place is asked for, so a full
        // target stops the move early.
        const s32 max = LabItem_ComputeMaxTransferQuantity(item, Table(win, win->rightBox));
        if (max == 0) {
            Message(win, gLabItemTexts.noRoom, LAB_ORG_MESSAGE_PICK);
            return;
        }
        Sound(kSoundConfirm);
        // With no quantity to choose, the count selector is passed over and the place comes next.
        if (LabItem_IsQuantitylessItemForOperation(item) != 0) {
            win->state = LAB_ORG_PLACE;
            return;
        }
        const ScrollList& l = win->leftList.list;
        // cursorY less scrollY is the picked row's offset within the visible part of the list, so
        // the selector opens next to that row.
        LabItem_InitCountSelector(&win->countSelector, win->leftList.x + 152,
                                  win->leftList.y + l.cursorY - l.scrollY + 44, quantity, max);
        win->state = LAB_ORG_COUNT;
    }
}

void UpdatePartner(LabItemOrganizeWindow* win) {
    const s32 result = LabItem_UpdateItemList(&win->rightList, 0);
    if (result == -1) {
        win->state = LAB_ORG_PICK;
        return;
    }
    ByteMatrix* right = Table(win, win->rightBox);
    const s32 cursor = win->rightList.list.cursor;
    if (result != 1 || cursor < 0 || cursor >= right->count) {
        return;
    }
    // Mirrors the check in UpdatePick: in an exchange the right item travels to the left list, so
    // this is the item that must be allowed into the console list.
    if (LabItem_IsQuantitylessItem(Row(right, cursor)[0]) != 0 && win->leftBox == LAB_LIST_CONSOLE) {
        Sound(kSoundRefused);
        TextBox_Init(&win->textBox, gLabItemTexts.consoleBoxRefused, 1, 2, 12);
        win->state = LAB_ORG_MESSAGE_PARTNER;
        return;
    }
    Sound(kSoundPlaced);
    LabItem_SwapBetweenLists(win);
    win->state = LAB_ORG_PICK;
}

void UpdateReorder(LabItemOrganizeWindow* win) {
    const s32 result = LabItem_UpdateItemList(&win->leftList, 0);
    if (result == 0) {
        return;
    }
    // A result of 1 swaps, and any other nonzero result cancels; both ways clear the row mark and
    // go back to picking.
    if (result == 1) {
        Sound(kSoundPlaced);
        LabItem_SwapWithinList(win);
    }
    std::fill(std::begin(win->leftList.itemFlags), std::end(win->leftList.itemFlags), 0);
    win->state = LAB_ORG_PICK;
}

} // namespace LabItemOrganize

extern "C" {

// Keeps pointers to the caller's tables, dirty flags and slot, which must outlive the window.
// boxNames may also point at consoleListName inside the window, so a copied window would still
// refer to the first one. The tables must be initialised already, because the lists and the
// reorder view are built on them here.
void LabItem_InitOrganizeWindow(LabItemOrganizeWindow* win, s32 x, s32 y, ByteMatrix* tables, s32* dirty,
                                s32* gameBrelSlot) {
    using namespace LabItemOrganize;
    *win = LabItemOrganizeWindow{};
    Window_SetRect(&win->window.frame, x, y, kWidth, kHeight);
    win->window.frame.style = kStyle;
    win->window.frame.color = gLabTerminalData.fill;
    win->window.title = gLabItemTexts.organizeTitle;
    Window_SetRect(&win->footerFrame, x + 6, y + 310, kWidth - 12, 56);
    win->footerFrame.style = kFooterStyle;
    win->footerFrame.color = gLabTerminalData.panelPrim;
    win->footerFrame.color2 = gLabTerminalData.panelEnv;
    const LabButtonArt* art = gLabTerminalData.itemButtons;
    LabTerminal_InitImageButton(&win->backButton, x + 255, y + 58, &art[LAB_OP_BACK]);
    LabTerminal_InitImageButton(&win->moveButton, x + 255, y + 116, &art[LAB_OP_MOVE]);
    LabTerminal_InitImageButton(&win->reorderButton, x + 255, y + 174, &art[LAB_OP_REORDER]);
    LabTerminal_InitImageButton(&win->exchangeButton, x + 255, y + 232, &art[LAB_OP_EXCHANGE]);
    if (gLabItemTexts.consoleListFormat != nullptr) {
        LabItem_NoteFormatted(win->consoleListName, sizeof win->consoleListName, gLabItemTexts.consoleListFormat,
                              LabTerminal_PortSummary()->name);
    }
    for (s32 i = 0; i < LAB_ITEM_LISTS; i++) {
        win->boxNames[i] = gLabItemTexts.listNames[i];
    }
    // Without a format, or with an empty result, the console list keeps its plain name from
    // listNames.
    if (win->consoleListName[0] != '\0') {
        win->boxNames[LAB_LIST_CONSOLE] = win->consoleListName;
    }
    win->boxCount = LAB_ITEM_LISTS;
    win->leftBox = LAB_LIST_BAG;
    win->rightBox = LAB_LIST_PC;
    win->operationCursor = {gPlayer1Controller, 0, kOperations};
    Input_SetRepeatController(gPlayer1Controller);
    win->state = LAB_ORG_BUTTONS;
    win->tables = tables;
    win->dirty = dirty;
    win->gameBrelSlot = gameBrelSlot;
    LabItem_InitItemList(&win->leftList, x + 12, y + 42, &tables[win->leftBox]);
    LabItem_InitItemList(&win->rightList, x + 316, y + 42, &tables[win->rightBox]);
    // The reorder view borrows the bag's rows and has no storage of its own.
    TableView_Initialize(&win->reorderView, tables[LAB_LIST_BAG].rows, LAB_ITEM_ROW_BYTES, LAB_ITEM_BAG_ROWS, 0);
}

s32 LabItem_NoteFormatted(char* buffer, s32 capacity, const char* format, const char* name) {
    return PrintBuffer_FormatText(buffer, capacity, format, name);
}

// Takes the target from the target menu's cursor, which must still be as the player left it.
// UpdateTarget calls this directly, and the screen calls it after a console box has been given up.
void LabItem_OpenTargetList(LabItemOrganizeWindow* win) {
    win->rightBox = std::clamp(win->targetBoxWindow.menu.cursor, 0, LAB_ITEM_LISTS - 1);
    LabItem_SetItemList(&win->rightList, &win->tables[win->rightBox]);
    win->state = LAB_ORG_PICK;
}

s32 LabItem_UpdateOrganizeWindow(LabItemOrganizeWindow* win) {
    using namespace LabItemOrganize;
    // Until the window is open or settled, input is ignored and the state stands still.
    if (win->window.state != WINDOW_OPEN && win->window.state != WINDOW_SETTLED) {
        return 0;
    }
    switch (win->state) {
    case LAB_ORG_BUTTONS:
        UpdateButtons(win);
        if (win->state == -1) {
            win->state = LAB_ORG_BUTTONS;
            return -1;
        }
        break;
    case LAB_ORG_SOURCE:
        UpdateSource(win);
        break;
    case LAB_ORG_TARGET:
        return UpdateTarget(win);
    case LAB_ORG_PICK:
        UpdatePick(win);
        break;
    case LAB_ORG_PLACE: {
        const s32 result = LabItem_UpdateItemList(&win->rightList, LAB_LIST_INSERT_GAP);
        if (result == -1) {
            win->state = LAB_ORG_PICK;
        } else if (result == 1) {
            Sound(kSoundPlaced);
            LabItem_MoveSelectedItem(win);
            // Picking goes on from the same list until it runs out; an emptied source has nothing
            // left to pick, so control returns to the buttons.
            win->state = Table(win, win->leftBox)->count > 0 ? LAB_ORG_PICK : LAB_ORG_BUTTONS;
        }
        break;
    }
    case LAB_ORG_PARTNER:
        UpdatePartner(win);
        break;
    case LAB_ORG_REORDER:
        UpdateReorder(win);
        break;
    case LAB_ORG_COUNT: {
        const s32 result = LabItem_UpdateCountSelector(&win->countSelector);
        if (result == 1) {
            // The chosen number stays in countSelector, where LabItem_MoveSelectedItem reads it
            // once the place is known.
            win->state = LAB_ORG_PLACE;
        } else if (result == -1) {
            win->state = LAB_ORG_PICK;
        }
        break;
    }
    case LAB_ORG_MESSAGE_SOURCE:
    case LAB_ORG_MESSAGE_TARGET:
    case LAB_ORG_MESSAGE_PICK:
    case LAB_ORG_MESSAGE_PARTNER: {
        // Indexed by the distance from LAB_ORG_MESSAGE_SOURCE, so the message states must be
        // consecutive and in this order: the pick message has index 2 and goes back to
        // LAB_ORG_PICK.
        static constexpr s32 kBackTo[4] = {LAB_ORG_SOURCE, LAB_ORG_TARGET, LAB_ORG_PICK, LAB_ORG_PARTNER};
        if (Cont_Player1Pressed(kA) || Cont_Player1Pressed(kB)) {
            win->state = kBackTo[win->state - LAB_ORG_MESSAGE_SOURCE];
        }
        break;
    }
    default:
        SPDLOG_ERROR("lab items: organize window in unknown state {}", win->state);
        win->state = LAB_ORG_BUTTONS;
        break;
    }
    return 0;
}

void LabItem_MoveSelectedItem(LabItemOrganizeWindow* win) {
    using namespace LabItemOrganize;
    ByteMatrix* left = Table(win, win->leftBox);
    const s32 cursor = win->leftList.list.cursor;
    if (cursor < 0 || cursor >= left->count) {
        return;
    }
    MarkDirty(win, win->sourceBoxWindow.menu.cursor);
    MarkDirty(win, win->targetBoxWindow.menu.cursor);
    // The row is copied before either list changes, so the steps below do not depend on it staying
    // where it is.
    const LabItemRow row = {Row(left, cursor)[0], Row(left, cursor)[1]};
    if (LabItem_IsQuantitylessItemForOperation(row.item) != 0) {
        // A result of 0 is taken as placed; otherwise the source keeps its row, so the item does
        // not vanish.
        if (LabList_InsertRowAtCursor(&win->rightList.list, &row) == 0) {
            LabList_RemoveSelectedEntry(&win->leftList.list);
        }
        return;
    }
    const s32 count = std::clamp(win->countSelector.count.value, 1, static_cast<s32>(row.quantity));
    // What found no place comes back as a number: with 30 to move and 10 left over, the source
    // drops by 20.
    const s32 leftOver = LabItem_InsertItemStacks(&win->rightList.list, row.item, count);
    // Only what found a place leaves the source.
    LabItem_DecreaseSelectedCount(&win->leftList.list, count - leftOver);
}

void LabItem_SwapBetweenLists(LabItemOrganizeWindow* win) {
    using namespace LabItemOrganize;
    ByteMatrix* left = Table(win, win->leftBox);
    ByteMatrix* right = Table(win, win->rightBox);
    const s32 a = win->leftList.list.cursor;
    const s32 b = win->rightList.list.cursor;
    if (a < 0 || a >= left->count || b < 0 || b >= right->count) {
        return;
    }
    // Whole rows change places, so item and quantity stay together and neither count changes. This
    // is why an exchange needs no check for room.
    std::swap_ranges(Row(left, a), Row(left, a) + LAB_ITEM_ROW_BYTES, Row(right, b));
    MarkDirty(win, win->leftBox);
    MarkDirty(win, win->rightBox);
}

void LabItem_SwapWithinList(LabItemOrganizeWindow* win) {
    using namespace LabItemOrganize;
    ByteMatrix* left = Table(win, win->leftBox);
    const s32 a = win->leftList.list.cursor;
    const s32 b = win->swapIndex;
    // Both the cursor and the remembered row are held against the current count before any byte is
    // touched.
    if (a < 0 || a >= left->count || b < 0 || b >= left->count) {
        return;
    }
    std::swap_ranges(Row(left, a), Row(left, a) + LAB_ITEM_ROW_BYTES, Row(left, b));
    MarkDirty(win, win->leftBox);
}

} // extern "C"
