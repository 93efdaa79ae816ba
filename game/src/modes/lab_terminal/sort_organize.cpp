/*
 * Runs the window in which creatures are moved, exchanged, reordered, viewed or released.
 * PcSort_UpdateOrganizeWindow dispatches on win->state, and the helper for that state reads the
 * input and sets the next state: operation grid, source list, target list where two lists are
 * involved, then the creature itself. Edits change the caller's tables in place and set dirty
 * flags; nothing is written to a save here. Viewing and releasing are only reported by result
 * code, and the caller finishes a release through PcSort_ReleaseSelectedCrin.
 */
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/lab_terminal/sort_screen.h"
#include "game/modes/services/audio_calls.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace LabSortOrganize {

constexpr s32 kWidth = 564;
constexpr s32 kHeight = 370;
constexpr s32 kStyle = 0x801;
constexpr s32 kFooterStyle = 6;
constexpr s32 kMenuWidth = 188;
constexpr s32 kMenuHeight = 384;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr s32 kSoundPlaced = 24;

void Sound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

// Never returns null. An index outside 0 to 12, in practice rightBox at -1, gives partyView, whose
// count starts at 0, so bounds checks against it reject every cursor.
ByteMatrix* Table(PcSortOrganizeWindow* win, s32 list) {
    return list >= 0 && list < PC_SORT_LISTS ? &win->boxTables[list] : &win->partyView;
}

// Indexes outside the 13 lists are ignored, since the dirty array has no entry for the -1 of the
// party view.
void MarkDirty(PcSortOrganizeWindow* win, s32 list) {
    if (list >= 0 && list < PC_SORT_LISTS) {
        win->dirty[list] = 1;
    }
}

// The state passed in must be one of the two message states, because it also records which menu
// comes back once the text is dismissed.
void Message(PcSortOrganizeWindow* win, const char* text, s32 state) {
    Sound(kSoundRefused);
    TextBox_Init(&win->textBox, text, 0, 1, 0);
    win->state = state;
}

// The grid cursor doubles as the chosen operation: button order matches the PC_SORT_MOVE to
// PC_SORT_RELEASE_OP values. It holds still after the grid is left, because only UpdateGrid moves
// it.
s32 Op(const PcSortOrganizeWindow* win) {
    return win->operationMenu.cursor;
}

// Builds the menu anew on each visit, so its row flags follow the current list counts, and starts
// the cursor on the last source used.
void OpenSourceMenu(PcSortOrganizeWindow* win) {
    const WindowFrame& f = win->window.frame;
    PcSort_InitMenuWindow(&win->sourceBoxWindow, f.x + 37, f.y - 20, gPcSortTexts.listNames, PC_SORT_LISTS,
                          win->leftBox);
    PcSort_DisableEmptyBoxes(&win->sourceBoxWindow, win->boxTables);
    // These two operations take a creature out of the source for good. The others leave its count
    // unchanged, so they need no guard for the last one.
    if (Op(win) == PC_SORT_MOVE || Op(win) == PC_SORT_RELEASE_OP) {
        PcSort_DisableIfSingleCrin(&win->sourceBoxWindow, win->boxTables);
    }
    win->state = PC_SORT_OP_SOURCE;
}

void UpdateGrid(PcSortOrganizeWindow* win) {
    if (GridMenu_UpdateCursor(&win->operationMenu) != 0) {
        return;
    }
    if (Cont_Player1Pressed(kB) || (Cont_Player1Pressed(kA) && Op(win) == PC_SORT_BACK)) {
        Sound(kSoundCancel);
        // -1 is no real state. PcSort_UpdateOrganizeWindow looks for it right after this call,
        // puts the grid state back and reports the exit.
        win->state = -1;
        return;
    }
    if (!Cont_Player1Pressed(kA)) {
        return;
    }
    Sound(kSoundConfirm);
    const s32 op = Op(win);
    // These operations work on a single list, so the right side is switched to the empty view.
    // Move and exchange set the right list later, in PcSort_OpenBox.
    if (op == PC_SORT_REORDER || op == PC_SORT_VIEW_OP || op == PC_SORT_RELEASE_OP) {
        win->rightBox = -1;
        PcSort_SetCrinList(&win->rightList, &win->partyView);
    }
    OpenSourceMenu(win);
}

void UpdateSource(PcSortOrganizeWindow* win) {
    const s32 chosen = PcSort_UpdateMenuCursor(&win->sourceBoxWindow);
    if (chosen == -1) {
        win->state = PC_SORT_OP_GRID;
        return;
    }
    if (chosen <= 0) {
        return;
    }
    // The menu reports a chosen row plus one, which keeps 0 free for "nothing chosen": a result of
    // 3 means row 2.
    const s32 row = chosen - 1;
    const u16 flags = win->sourceBoxWindow.itemFlags[row];
    const s32 op = Op(win);
    if ((flags & PC_SORT_ROW_EMPTY) != 0) {
        Message(win, gPcSortTexts.emptyList[op], PC_SORT_OP_MESSAGE_SOURCE);
        return;
    }
    if ((flags & PC_SORT_ROW_LAST_CRIN) != 0) {
        Message(win, gPcSortTexts.lastCrin, PC_SORT_OP_MESSAGE_SOURCE);
        return;
    }
    Sound(kSoundConfirm);
    win->leftBox = row;
    PcSort_SetCrinList(&win->leftList, Table(win, row));
    // Only move and exchange need a second list; the rest go straight to picking a creature.
    if (op != PC_SORT_MOVE && op != PC_SORT_EXCHANGE) {
        win->state = PC_SORT_OP_PICK;
        return;
    }
    const WindowFrame& f = win->window.frame;
    PcSort_InitMenuWindow(&win->targetBoxWindow, f.x + 371, f.y - 20, gPcSortTexts.listNames, PC_SORT_LISTS, 0);
    // An exchange needs a partner, so empty lists are ruled out but full ones are fine. A move
    // needs a free row, so there it is the full lists that are ruled out.
    if (op == PC_SORT_EXCHANGE) {
        PcSort_DisableEmptyBoxes(&win->targetBoxWindow, win->boxTables);
    } else {
        PcSort_DisableFullBoxes(&win->targetBoxWindow, win->boxTables);
    }
    // The source must not be its own target. Its row is disabled before the skip, so that the
    // cursor, which starts at row 0, is placed with that row already flagged.
    PcSort_DisableRow(&win->targetBoxWindow, win->leftBox);
    Menu_SkipDisabledForward(&win->targetBoxWindow.menu);
    win->state = PC_SORT_OP_TARGET;
}

void UpdateTarget(PcSortOrganizeWindow* win) {
    const s32 chosen = PcSort_UpdateMenuCursor(&win->targetBoxWindow);
    if (chosen == -1) {
        // Rebuilding the menu, rather than only setting the state, refreshes its flags and returns
        // the cursor to the source chosen before.
        OpenSourceMenu(win);
        return;
    }
    if (chosen <= 0) {
        return;
    }
    const u16 flags = win->targetBoxWindow.itemFlags[chosen - 1];
    if ((flags & PC_SORT_ROW_EMPTY) != 0) {
        Message(win, gPcSortTexts.emptyList[Op(win)], PC_SORT_OP_MESSAGE_TARGET);
        return;
    }
    if ((flags & PC_SORT_ROW_FULL) != 0) {
        Message(win, gPcSortTexts.listFull, PC_SORT_OP_MESSAGE_TARGET);
        return;
    }
    Sound(kSoundConfirm);
    PcSort_OpenBox(win);
}

// Returns 0 while the window handles the choice itself, or 2 or 3 to hand a view or a release to
// the screen.
s32 UpdatePick(PcSortOrganizeWindow* win) {
    const s32 result = PcSort_UpdateCrinList(&win->leftList, 0);
    if (result == -1) {
        win->state = PC_SORT_OP_GRID;
        return 0;
    }
    BattleCrin* crin = PcSort_SelectedCrin(win);
    // A confirm with the cursor on no creature is ignored, so the states that follow begin with a
    // valid selection.
    if (result != 1 || crin == nullptr) {
        return 0;
    }
    switch (Op(win)) {
    case PC_SORT_MOVE:
        Sound(kSoundConfirm);
        win->state = PC_SORT_OP_PLACE;
        break;
    case PC_SORT_EXCHANGE:
        Sound(kSoundConfirm);
        win->state = PC_SORT_OP_PARTNER;
        break;
    case PC_SORT_REORDER:
        Sound(kSoundConfirm);
        // The first row is marked and remembered because the same list and cursor now serve to
        // pick the second one.
        win->leftList.itemFlags[win->leftList.list.cursor] |= PC_SORT_ROW_MARKED;
        win->swapIndex = win->leftList.list.cursor;
        win->state = PC_SORT_OP_REORDER;
        break;
    default:
        // Only creatures of the catalogue are shown or released; any other record is left alone.
        if (PcBox_IsViewableSpecies(crin) == 0) {
            Sound(kSoundRefused);
            return 0;
        }
        Sound(kSoundConfirm);
        // The state stays at PC_SORT_OP_PICK, so the list carries on from the same creature when
        // the screen closes its status window.
        return Op(win) == PC_SORT_VIEW_OP ? 2 : 3;
    }
    return 0;
}

} // namespace LabSortOrganize

extern "C" {

// tables and dirty are borrowed, not copied: both need 13 entries and must outlive the window. The
// starting values of leftBox and rightBox have to match the tables given to the two creature
// lists.
void PcSort_InitOrganizeWindow(PcSortOrganizeWindow* win, s32 x, s32 y, ByteMatrix* tables, s32* dirty) {
    using namespace LabSortOrganize;
    *win = PcSortOrganizeWindow{};
    Window_SetRect(&win->window.frame, x, y, kWidth, kHeight);
    win->window.frame.style = kStyle;
    win->window.frame.color = gLabTerminalData.fill;
    win->window.title = gPcSortTexts.title;
    Window_SetRect(&win->footerFrame, x + 6, y + 256, kWidth - 12, 108);
    win->footerFrame.style = kFooterStyle;
    win->footerFrame.color = gLabTerminalData.panelPrim;
    win->footerFrame.color2 = gLabTerminalData.panelEnv;
    for (s32 i = 0; i < 6; i++) {
        // Fills two columns and three rows with the 60 by 48 steps that the grid menu also gets.
        // Button 3 falls in column 1, row 1, at x + 285, y + 120.
        LabTerminal_InitImageButton(&win->buttons[i], x + 225 + 60 * (i % 2), y + 72 + 48 * (i / 2),
                                    &gLabTerminalData.sortButtons[i]);
    }
    TableView_Initialize(&win->buttonTable, win->buttons, sizeof(ImageButton), 6, 6);
    GridMenu_Init(&win->operationMenu, &win->buttonTable, win->operationFlags, PcSort_DrawOperationButton, 2, 60, 48);
    win->boxTables = tables;
    win->dirty = dirty;
    win->leftBox = 0;
    win->rightBox = 1;
    PcSort_InitCrinList(&win->leftList, x + 14, y + 44, &tables[0]);
    PcSort_InitCrinList(&win->rightList, x + 346, y + 44, &tables[1]);
    // Shares the party's rows but keeps its own count of 0, so showing it as an empty list leaves
    // the party's table as it is.
    TableView_Initialize(&win->partyView, tables[0].rows, sizeof(BattleCrin), PC_SORT_PARTY, 0);
    win->state = PC_SORT_OP_GRID;
}

// Takes the list from the target menu's cursor, clamped to 0 to 12 so that it always indexes a
// real table.
void PcSort_OpenBox(PcSortOrganizeWindow* win) {
    win->rightBox = std::clamp(win->targetBoxWindow.menu.cursor, 0, PC_SORT_LISTS - 1);
    PcSort_SetCrinList(&win->rightList, &win->boxTables[win->rightBox]);
    win->state = PC_SORT_OP_PICK;
}

// Pairs the cursor of leftList with the table of leftBox, so the two must be set together. The
// pointer leads into the table itself: after a removal or a swap the same address may hold another
// creature.
BattleCrin* PcSort_SelectedCrin(PcSortOrganizeWindow* win) {
    const ByteMatrix* table = LabSortOrganize::Table(win, win->leftBox);
    const s32 cursor = win->leftList.list.cursor;
    if (cursor < 0 || cursor >= table->count) {
        return nullptr;
    }
    return reinterpret_cast<BattleCrin*>(table->rows + cursor * table->rowSize);
}

// Call it after the removal, as it reads the new count. Going from 2 creatures to 1 sends the
// party back to the grid, while a box with 1 left stays in PICK.
s32 PcSort_StateAfterRemoval(const PcSortOrganizeWindow* win) {
    const s32 left = win->leftBox >= 0 && win->leftBox < PC_SORT_LISTS ? win->boxTables[win->leftBox].count : 0;
    const bool exhausted = win->leftBox == 0 ? left <= 1 : left == 0;
    return exhausted ? PC_SORT_OP_GRID : PC_SORT_OP_PICK;
}

s32 PcSort_UpdateOrganizeWindow(PcSortOrganizeWindow* win) {
    using namespace LabSortOrganize;
    // Input is ignored until the window is open or settled.
    if (win->window.state != WINDOW_OPEN && win->window.state != WINDOW_SETTLED) {
        return 0;
    }
    switch (win->state) {
    case PC_SORT_OP_GRID:
        UpdateGrid(win);
        if (win->state == -1) {
            win->state = PC_SORT_OP_GRID;
            return -1;
        }
        break;
    case PC_SORT_OP_SOURCE:
        UpdateSource(win);
        break;
    case PC_SORT_OP_TARGET:
        UpdateTarget(win);
        break;
    case PC_SORT_OP_PICK:
        return UpdatePick(win);
    case PC_SORT_OP_PLACE: {
        const s32 result = PcSort_UpdateCrinList(&win->rightList, PC_SORT_INSERT_GAP);
        if (result == -1) {
            win->state = PC_SORT_OP_PICK;
        } else if (result == 1) {
            Sound(kSoundPlaced);
            PcSort_MoveSelectedCrin(win);
            const ByteMatrix* right = Table(win, win->rightBox);
            // A full target ends the operation, since no further move could go there: a box at 29
            // of 30 reaches 30 and returns to the grid. Otherwise the source's remaining count
            // decides.
            win->state = right->count >= right->capacity ? PC_SORT_OP_GRID : PcSort_StateAfterRemoval(win);
        }
        break;
    }
    case PC_SORT_OP_REORDER: {
        const s32 result = PcSort_UpdateCrinList(&win->leftList, 0);
        if (result == 0) {
            break;
        }
        if (result == 1) {
            Sound(kSoundPlaced);
            PcSort_SwapWithinList(win);
        }
        // Confirm and cancel both end the reorder, so the mark is cleared for either.
        std::fill(std::begin(win->leftList.itemFlags), std::end(win->leftList.itemFlags), 0);
        win->state = PC_SORT_OP_PICK;
        break;
    }
    case PC_SORT_OP_PARTNER: {
        const s32 result = PcSort_UpdateCrinList(&win->rightList, 0);
        if (result == 1) {
            Sound(kSoundPlaced);
            PcSort_SwapBetweenLists(win);
        }
        // An exchange leaves both counts as they were, so another pick from the same lists is
        // possible straight away.
        if (result != 0) {
            win->state = PC_SORT_OP_PICK;
        }
        break;
    }
    case PC_SORT_OP_MESSAGE_SOURCE:
    case PC_SORT_OP_MESSAGE_TARGET:
        if (Cont_Player1Pressed(kA) || Cont_Player1Pressed(kB)) {
            // The menu is shown again without being rebuilt, so its cursor and flags are
            // unchanged.
            win->state = win->state == PC_SORT_OP_MESSAGE_SOURCE ? PC_SORT_OP_SOURCE : PC_SORT_OP_TARGET;
        }
        break;
    default:
        SPDLOG_ERROR("lab sort: organize window in unknown state {}", win->state);
        win->state = PC_SORT_OP_GRID;
        break;
    }
    return 0;
}

void PcSort_MoveSelectedCrin(PcSortOrganizeWindow* win) {
    using namespace LabSortOrganize;
    BattleCrin* crin = PcSort_SelectedCrin(win);
    ByteMatrix* right = Table(win, win->rightBox);
    // Checked before anything is touched, so a refused move changes neither the lists nor the
    // dirty flags.
    if (crin == nullptr || right->count >= right->capacity) {
        return;
    }
    MarkDirty(win, win->sourceBoxWindow.menu.cursor);
    MarkDirty(win, win->targetBoxWindow.menu.cursor);
    const BattleCrin copy = *crin;
    // The creature leaves the left list only after the insert has reported success with 0; a
    // failed insert leaves it where it was.
    if (LabList_InsertRowAtCursor(&win->rightList.list, &copy) == 0) {
        LabList_RemoveSelectedEntry(&win->leftList.list);
    }
}

void PcSort_SwapWithinList(PcSortOrganizeWindow* win) {
    ByteMatrix* left = LabSortOrganize::Table(win, win->leftBox);
    const s32 a = win->leftList.list.cursor;
    const s32 b = win->swapIndex;
    // swapIndex was stored in an earlier frame, so it is checked against the current count just
    // like the cursor.
    if (a < 0 || a >= left->count || b < 0 || b >= left->count) {
        return;
    }
    auto* rows = reinterpret_cast<BattleCrin*>(left->rows);
    std::swap(rows[a], rows[b]);
    LabSortOrganize::MarkDirty(win, win->leftBox);
}

void PcSort_SwapBetweenLists(PcSortOrganizeWindow* win) {
    ByteMatrix* left = LabSortOrganize::Table(win, win->leftBox);
    ByteMatrix* right = LabSortOrganize::Table(win, win->rightBox);
    const s32 a = win->leftList.list.cursor;
    const s32 b = win->rightList.list.cursor;
    // With rightBox at -1 the right count is 0, so this check also stops an exchange with the
    // empty view.
    if (a < 0 || a >= left->count || b < 0 || b >= right->count) {
        return;
    }
    std::swap(reinterpret_cast<BattleCrin*>(left->rows)[a], reinterpret_cast<BattleCrin*>(right->rows)[b]);
    LabSortOrganize::MarkDirty(win, win->leftBox);
    LabSortOrganize::MarkDirty(win, win->rightBox);
}

void PcSort_ReleaseSelectedCrin(PcSortOrganizeWindow* win) {
    const ByteMatrix* left = LabSortOrganize::Table(win, win->leftBox);
    // The party's last creature is never released, whatever asked for it.
    if (PcSort_SelectedCrin(win) == nullptr || (win->leftBox == 0 && left->count <= 1)) {
        return;
    }
    // Removal comes before PcSort_StateAfterRemoval, which must see the reduced count.
    LabList_RemoveSelectedEntry(&win->leftList.list);
    LabSortOrganize::MarkDirty(win, win->leftBox);
    win->state = PcSort_StateAfterRemoval(win);
}

} // extern "C"
