/*
 * Runs the operation window in which whole boxes are moved, exchanged, reordered or picked for
 * viewing. Choosing a button checks that the operation is possible, selects the source and target
 * lists, disables rows that cannot be chosen and changes the state; each later update handles one
 * state. Boxes change places by swapping the pointers in two table entries and marking both as
 * dirty, so no creature data is copied. Disabled flags are shared by all operations, so they are
 * cleared before a new one sets its own.
 */
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/lab_terminal/box_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/services/audio_calls.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace LabBoxOperations {

constexpr s32 kWidth = 564;
constexpr s32 kHeight = 370;
constexpr s32 kStyle = 0x801;
constexpr s32 kFooterStyle = 6;
constexpr s32 kOperations = 6;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr s32 kSoundPlaced = 24;

void Sound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

// Points into the table itself, so a swap through the result changes what both the menu and the
// owner of the table see. The index must be within the table's count.
LabPCBoxEntry* Entry(Menu* menu, s32 i) {
    return reinterpret_cast<LabPCBoxEntry*>(menu->items->rows + i * menu->items->rowSize);
}

bool AnyBox(Menu* menu, bool empty) {
    for (s32 i = 0; i < menu->items->count; i++) {
        // With empty set it looks for a box without creatures, otherwise for one that has some. An
        // empty table gives false either way.
        if ((Entry(menu, i)->box->count == 0) == empty) {
            return true;
        }
    }
    return false;
}

void ClearFlags(PcBoxOperationWindow* win) {
    std::fill(std::begin(win->tobikBoxFlags), std::end(win->tobikBoxFlags), 0);
    std::fill(std::begin(win->tarvelBoxFlags), std::end(win->tarvelBoxFlags), 0);
}

bool Disabled(Menu* menu, s32 i) {
    return (menu->itemFlags[i] & MENU_ITEM_DISABLED) != 0;
}

void Refuse(PcBoxOperationWindow* win, const char* message) {
    Sound(kSoundRefused);
    TextBox_Init(&win->textBox, message, 0, 1, 0);
    // The message state leads back to the buttons on A or B, so a refusal must come before any
    // list or flag is changed.
    win->state = PC_BOX_OP_MESSAGE;
}

// A move or exchange: sources with creatures, targets empty (moves) or not (exchange).
void Arm(PcBoxOperationWindow* win) {
    // The disabling functions add flags without removing old ones. After a move the source box is
    // empty and the target is filled, so stale flags would block the wrong rows.
    ClearFlags(win);
    PcBox_DisableEmptyBoxes(win->sourceMenu);
    if (win->operationCursor.index == PC_BOX_EXCHANGE) {
        PcBox_DisableEmptyBoxes(win->targetMenu);
    } else {
        PcBox_DisableNonEmptyBoxes(win->targetMenu);
    }
    win->state = PC_BOX_OP_SOURCE;
}

void StartMove(PcBoxOperationWindow* win, Menu* source, Menu* target) {
    // Both checks use the menus passed in, since win->sourceMenu and win->targetMenu may still
    // belong to an earlier operation. A move needs a filled box on one side and an empty one on
    // the other.
    if (!AnyBox(source, false)) {
        Refuse(win, gPcBoxTexts.nothingToDo[win->operationCursor.index]);
        return;
    }
    if (!AnyBox(target, true)) {
        Refuse(win, gPcBoxTexts.noEmptyBox);
        return;
    }
    Sound(kSoundConfirm);
    // Has to come before Arm, which disables rows in whatever lists are active.
    PcBox_SetActiveLists(win, source, target);
    Arm(win);
}

void StartView(PcBoxOperationWindow* win) {
    if (!AnyBox(&win->tobikBoxMenu, false) && !AnyBox(&win->tarvelBoxMenu, false)) {
        Refuse(win, gPcBoxTexts.nothingToDo[PC_BOX_VIEW]);
        return;
    }
    Sound(kSoundConfirm);
    ClearFlags(win);
    const s32 tobik = PcBox_DisableEmptyBoxes(&win->tobikBoxMenu);
    const s32 tarvel = PcBox_DisableEmptyBoxes(&win->tarvelBoxMenu);
    // One index runs through both lists, the cartridge boxes first: if just the second list has
    // creatures and its first usable row is 2, the index is PC_BOX_TOBIK_BOXES + 2. The check at
    // the top ensures that tarvel is not -1 when it is used here.
    win->boxCursor = {gPlayer1Controller, tobik != -1 ? tobik : PC_BOX_TOBIK_BOXES + tarvel, PC_BOX_ALL_BOXES};
    Input_SetRepeatController(gPlayer1Controller);
    win->sourceMenu = tobik != -1 ? &win->tobikBoxMenu : &win->tarvelBoxMenu;
    win->state = PC_BOX_OP_VIEW;
}

s32 UpdateButtons(PcBoxOperationWindow* win) {
    if (Ui_HandleVerticalSelectionInput(&win->operationCursor) != 0) {
        return 0;
    }
    const s32 op = win->operationCursor.index;
    // Choosing the back button with A acts like B, including the cancel sound. The -1 tells the
    // caller to leave the window.
    if (Cont_Player1Pressed(kB) || (Cont_Player1Pressed(kA) && op == PC_BOX_BACK)) {
        Sound(kSoundCancel);
        return -1;
    }
    if (!Cont_Player1Pressed(kA)) {
        return 0;
    }
    switch (op) {
    case PC_BOX_TO_CONSOLE:
        StartMove(win, &win->tobikBoxMenu, &win->tarvelBoxMenu);
        break;
    case PC_BOX_TO_CARTRIDGE:
        StartMove(win, &win->tarvelBoxMenu, &win->tobikBoxMenu);
        break;
    case PC_BOX_REORDER:
        if (!AnyBox(&win->tobikBoxMenu, false)) {
            Refuse(win, gPcBoxTexts.nothingToDo[op]);
            break;
        }
        Sound(kSoundConfirm);
        ClearFlags(win);
        // Reordering stays within one list, so the target is left as it was. No rows are disabled,
        // which lets a box be moved to an empty place as well.
        PcBox_SetActiveLists(win, &win->tobikBoxMenu, nullptr);
        win->state = PC_BOX_OP_SOURCE;
        break;
    case PC_BOX_EXCHANGE:
        if (!AnyBox(&win->tobikBoxMenu, false) || !AnyBox(&win->tarvelBoxMenu, false)) {
            Refuse(win, gPcBoxTexts.nothingToDo[op]);
            break;
        }
        Sound(kSoundConfirm);
        PcBox_SetActiveLists(win, &win->tobikBoxMenu, &win->tarvelBoxMenu);
        Arm(win);
        break;
    default:
        StartView(win);
        break;
    }
    return 0;
}

void UpdateSource(PcBoxOperationWindow* win) {
    const s32 result = PcBox_UpdateSimpleCursor(win->sourceMenu);
    if (result == -1) {
        ClearFlags(win);
        win->state = PC_BOX_OP_BUTTONS;
        return;
    }
    if (result != 1) {
        return;
    }
    Sound(kSoundConfirm);
    switch (win->operationCursor.index) {
    case PC_BOX_EXCHANGE:
        win->state = PC_BOX_OP_EXCHANGE_TARGET;
        break;
    case PC_BOX_REORDER:
        // Marks the picked row so that its selection panel stays visible while the cursor moves
        // on. The same menu is used to choose the destination, hence the separate swapIndex.
        win->sourceMenu->itemFlags[win->sourceMenu->cursor] |= 0x0008;
        win->swapIndex = win->sourceMenu->cursor;
        win->state = PC_BOX_OP_REORDER;
        break;
    default:
        win->state = PC_BOX_OP_MOVE_TARGET;
        break;
    }
}

void UpdateMoveTarget(PcBoxOperationWindow* win) {
    const s32 result = PcBox_UpdateSimpleCursor(win->targetMenu);
    if (result == -1) {
        win->state = PC_BOX_OP_SOURCE;
        return;
    }
    if (result != 1) {
        return;
    }
    Sound(kSoundPlaced);
    // The target rows left enabled are empty boxes, so swapping amounts to a move and the source
    // receives the empty box.
    PcBox_SwapSelectedEntries(win);
    // Stays in the operation while another move is possible. Arm then disables rows for the new
    // contents and puts both cursors on the first usable row.
    if (AnyBox(win->sourceMenu, false) && AnyBox(win->targetMenu, true)) {
        Arm(win);
    } else {
        ClearFlags(win);
        win->state = PC_BOX_OP_BUTTONS;
    }
}

} // namespace LabBoxOperations

extern "C" {

// sourceMenu and targetMenu point at menus inside the window, and the menus use its flag arrays,
// so the window must not be copied or moved afterwards. The two tables stay with the caller and
// have to outlive it.
void PcBox_InitOperationWindow(PcBoxOperationWindow* win, s32 x, s32 y, ByteMatrix* tobikTable,
                               ByteMatrix* tarvelTable) {
    using namespace LabBoxOperations;
    *win = PcBoxOperationWindow{};
    Window_SetRect(&win->window.frame, x, y, kWidth, kHeight);
    win->window.frame.style = kStyle;
    win->window.frame.color = gLabTerminalData.fill;
    win->window.title = gPcBoxTexts.title;
    Window_SetRect(&win->footerFrame, x + 6, y + 300, kWidth - 12, 64);
    win->footerFrame.style = kFooterStyle;
    win->footerFrame.color = gLabTerminalData.panelPrim;
    win->footerFrame.color2 = gLabTerminalData.panelEnv;
    ImageButton* buttons[6] = {&win->backButton,    &win->moveToQZXButton, &win->moveToTobikButton,
                               &win->reorderButton, &win->exchangeButton,  &win->viewButton};
    for (s32 i = 0; i < 6; i++) {
        // Buttons are placed from top to bottom with the back button first, while the pictures are
        // in operation order with it last. So i = 0 takes picture 5, i = 1 picture 0 and i = 5
        // picture 4. The starting cursor index 0 is thus the second button from the top.
        LabTerminal_InitImageButton(buttons[i], x + 228, y + 14 + 46 * i, &gLabTerminalData.boxButtons[(i + 5) % 6]);
    }
    win->operationCursor = {gPlayer1Controller, 0, kOperations};
    Input_SetRepeatController(gPlayer1Controller);
    Menu_Init(&win->tobikBoxMenu, tobikTable, win->tobikBoxFlags, PcBox_DrawTobikBoxRow, 206, 28);
    Menu_Init(&win->tarvelBoxMenu, tarvelTable, win->tarvelBoxFlags, PcBox_DrawTarvelBoxRow, 260, 56);
    win->tobikBoxMenu.options |= MENU_OPTION_CURSOR_FRAME;
    win->tarvelBoxMenu.options |= MENU_OPTION_CURSOR_FRAME;
    win->sourceMenu = &win->tobikBoxMenu;
    win->targetMenu = &win->tarvelBoxMenu;
    win->state = PC_BOX_OP_BUTTONS;
}

s32 PcBox_UpdateSimpleCursor(Menu* menu) {
    using namespace LabBoxOperations;
    if (Menu_UpdateCursorSkipDisabled(menu) != 0) {
        return 0;
    }
    // The cursor can rest on a disabled row when no row is enabled, so A is checked against the
    // flag. The confirming sound is left to the callers, which use different ones for picking and
    // placing.
    if (Cont_Player1Pressed(kA) && !Disabled(menu, menu->cursor)) {
        return 1;
    }
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        return -1;
    }
    return 0;
}

void PcBox_SwapSelectedEntries(PcBoxOperationWindow* win) {
    LabPCBoxEntry* a = LabBoxOperations::Entry(win->sourceMenu, win->sourceMenu->cursor);
    LabPCBoxEntry* b = LabBoxOperations::Entry(win->targetMenu, win->targetMenu->cursor);
    std::swap(a->box, b->box);
    // Both entries now refer to a different box, so both are marked as changed.
    a->dirty = b->dirty = 1;
}

// Choosing the picked row again swaps the entry with itself: the order stays the same, but the
// entry is still marked dirty.
void PcBox_SwapEntriesInList(PcBoxOperationWindow* win) {
    LabPCBoxEntry* a = LabBoxOperations::Entry(win->sourceMenu, win->sourceMenu->cursor);
    LabPCBoxEntry* b = LabBoxOperations::Entry(win->sourceMenu, win->swapIndex);
    std::swap(a->box, b->box);
    a->dirty = b->dirty = 1;
}

s32 PcBox_DisableEmptyBoxes(Menu* menu) {
    for (s32 i = 0; i < menu->items->count; i++) {
        if (LabBoxOperations::Entry(menu, i)->box->count == 0) {
            menu->itemFlags[i] |= MENU_ITEM_DISABLED;
        }
    }
    // The search starts over from the top, so any earlier cursor position is lost. If the row it
    // ends on is still disabled there is nothing to choose, and the result is -1.
    menu->cursor = 0;
    Menu_SkipDisabledForward(menu);
    return LabBoxOperations::Disabled(menu, menu->cursor) ? -1 : menu->cursor;
}

s32 PcBox_DisableNonEmptyBoxes(Menu* menu) {
    for (s32 i = 0; i < menu->items->count; i++) {
        if (LabBoxOperations::Entry(menu, i)->box->count != 0) {
            menu->itemFlags[i] |= MENU_ITEM_DISABLED;
        }
    }
    menu->cursor = 0;
    Menu_SkipDisabledForward(menu);
    return LabBoxOperations::Disabled(menu, menu->cursor) ? -1 : menu->cursor;
}

// A null menu leaves that side and its cursor unchanged.
void PcBox_SetActiveLists(PcBoxOperationWindow* win, Menu* source, Menu* target) {
    if (source != nullptr) {
        win->sourceMenu = source;
        source->cursor = 0;
    }
    if (target != nullptr) {
        win->targetMenu = target;
        target->cursor = 0;
    }
}

void PcBox_StepViewCursorSkipEmpty(PcBoxOperationWindow* win, s32 dpad) {
    using namespace LabBoxOperations;
    if ((dpad & (kUp | kDown)) == 0) {
        return;
    }
    auto disabled = [win](s32 r) {
        return r < PC_BOX_TOBIK_BOXES ? Disabled(&win->tobikBoxMenu, r)
                                      : Disabled(&win->tarvelBoxMenu, r - PC_BOX_TOBIK_BOXES);
    };
    // Every box is tried once at most: with one box holding creatures the cursor comes back to it.
    for (s32 tries = 0; tries < PC_BOX_ALL_BOXES; tries++) {
        Ui_AdjustVerticalSelection(&win->boxCursor, dpad);
        if (!disabled(win->boxCursor.index)) {
            break;
        }
    }
    // Turns the shared index back into a list and a row: PC_BOX_TOBIK_BOXES + 1 is row 1 of the
    // second list. sourceMenu follows along because drawing uses it to decide which list shows the
    // cursor.
    const s32 r = win->boxCursor.index;
    if (r < PC_BOX_TOBIK_BOXES) {
        win->tobikBoxMenu.cursor = r;
        win->sourceMenu = &win->tobikBoxMenu;
    } else {
        win->tarvelBoxMenu.cursor = r - PC_BOX_TOBIK_BOXES;
        win->sourceMenu = &win->tarvelBoxMenu;
    }
}

s32 PcBox_UpdateOperationWindow(PcBoxOperationWindow* win) {
    using namespace LabBoxOperations;
    // Input waits until the window is open or settled. After that the result is -1 to leave, 2
    // when a box was chosen for viewing, found through sourceMenu and its cursor, and 0 otherwise.
    if (win->window.state != WINDOW_OPEN && win->window.state != WINDOW_SETTLED) {
        return 0;
    }
    switch (win->state) {
    case PC_BOX_OP_BUTTONS:
        return UpdateButtons(win);
    case PC_BOX_OP_SOURCE:
        UpdateSource(win);
        break;
    case PC_BOX_OP_MOVE_TARGET:
        UpdateMoveTarget(win);
        break;
    case PC_BOX_OP_EXCHANGE_TARGET: {
        const s32 result = PcBox_UpdateSimpleCursor(win->targetMenu);
        if (result == -1) {
            win->state = PC_BOX_OP_SOURCE;
        } else if (result == 1) {
            Sound(kSoundPlaced);
            PcBox_SwapSelectedEntries(win);
            // Both boxes held creatures before the swap and still do, so the disabled flags remain
            // right and Arm is not needed again.
            win->state = PC_BOX_OP_SOURCE;
        }
        break;
    }
    case PC_BOX_OP_REORDER: {
        const s32 result = PcBox_UpdateSimpleCursor(win->sourceMenu);
        if (result == 0) {
            break;
        }
        if (result == 1) {
            Sound(kSoundPlaced);
            PcBox_SwapEntriesInList(win);
        }
        // Reached after both placing and cancelling, so the mark goes away either way; swapIndex
        // still names the row that was marked.
        win->sourceMenu->itemFlags[win->swapIndex] &= static_cast<u16>(~0x0008);
        win->state = PC_BOX_OP_SOURCE;
        break;
    }
    case PC_BOX_OP_VIEW:
        // The cursor steps before the buttons are read, so A pressed in the same frame opens the
        // box just reached.
        PcBox_StepViewCursorSkipEmpty(win, Input_GetRepeatedDPad());
        if (Cont_Player1Pressed(kA)) {
            Sound(kSoundConfirm);
            return 2;
        }
        if (Cont_Player1Pressed(kB)) {
            Sound(kSoundCancel);
            // Viewing disabled the empty boxes, and those rows would otherwise stay dimmed behind
            // the buttons.
            ClearFlags(win);
            win->state = PC_BOX_OP_BUTTONS;
        }
        break;
    case PC_BOX_OP_MESSAGE:
        if (Cont_Player1Pressed(kA) || Cont_Player1Pressed(kB)) {
            win->state = PC_BOX_OP_BUTTONS;
        }
        break;
    default:
        SPDLOG_ERROR("lab boxes: operation window in unknown state {}", win->state);
        win->state = PC_BOX_OP_BUTTONS;
        break;
    }
    return 0;
}

} // extern "C"
