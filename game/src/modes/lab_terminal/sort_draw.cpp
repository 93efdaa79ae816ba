/*
 * Sets up and draws the creature sort screen's box menus, creature lists and organize window. Rows
 * carry their condition as flag bits: the Disable functions add them to a menu after its Init has
 * cleared them, and the row callbacks turn them into colours. PcSort_DrawOrganizeWindow ties the
 * pieces together, using the window's state number to decide which list shows a cursor, which box
 * menu lies on top and what the footer says. Drawing reads the state and cursors but does not
 * choose the next state.
 */
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/lab_terminal/sort_screen.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/records/tobik_data.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace LabSortDraw {

constexpr s32 kMenuWidth = 188;
constexpr s32 kMenuRowWidth = 176;
constexpr s32 kRowHeight = 28;
constexpr s32 kListRowWidth = 204;
constexpr s32 kListRows = 6;
constexpr s32 kFont20 = 8;
constexpr s32 kFont24 = 16;
constexpr s32 kDisabledAlpha = 76;
constexpr Color_RGBA8 kEligibleName = {255, 200, 160, 255};
constexpr Color_RGBA8 kStatLabel = {255, 200, 200, 255};
constexpr s32 kFont16 = 4;
constexpr s32 kStatSpacing = 139;
constexpr s32 kNameBytes = 32;

// The creature under a list's cursor, null for none.
const BattleCrin* CursorCrin(const PcSortCrinList& list) {
    const ScrollList& l = list.list;
    if (l.items == nullptr || l.cursor < 0 || l.cursor >= l.items->count) {
        return nullptr;
    }
    return reinterpret_cast<const BattleCrin*>(l.items->rows + l.cursor * l.items->rowSize);
}

void SortText(s32 font, s32 x, s32 y, const char* text, const Color_RGBA8& colour) {
    UiKit::BeginText(font, 0, colour);
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

} // namespace LabSortDraw

extern "C" {

void PcSort_InitMenuWindow(PcSortMenuWindow* win, s32 x, s32 y, const char* const* names, s32 count, s32 cursor) {
    using namespace LabSortDraw;
    *win = PcSortMenuWindow{};
    // The count is taken back from the call because the window's height must fit the rows the menu
    // really holds: 3 rows give 3 * 28 + 20 = 104.
    count = LabList_InitNameMenu(&win->menu, &win->names, win->nameItems, win->itemFlags, PC_SORT_LISTS, names, count,
                                 cursor, PcSort_DrawMenuRow, kMenuRowWidth, kRowHeight);
    Window_SetRect(&win->window.frame, x, y, kMenuWidth, count * kRowHeight + 20);
    win->window.frame.color = gLabTerminalData.fill;
}

void PcSort_DrawMenu(PcSortMenuWindow* win) {
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    // No row argument is passed, since PcSort_DrawMenuRow ignores it.
    Menu_DrawItems(&win->menu, win->window.frame.x + 6, win->window.frame.y + 10, 0xFFEF, nullptr);
}

s32 PcSort_UpdateMenuCursor(PcSortMenuWindow* win) {
    return LabList_UpdateMenuCursor(&win->menu);
}

void PcSort_DisableEmptyBoxes(PcSortMenuWindow* win, const ByteMatrix* tables) {
    LabList_FlagEmptyTables(win->itemFlags, win->names.count, tables, PC_SORT_ROW_EMPTY);
}

// Table 0 is the party, which may not give up its last creature. A count of 0 is left to
// PcSort_DisableEmptyBoxes.
void PcSort_DisableIfSingleCrin(PcSortMenuWindow* win, const ByteMatrix* tables) {
    if (win->names.count > 0 && tables[0].count == 1) {
        win->itemFlags[0] |= PC_SORT_ROW_LAST_CRIN;
    }
}

// Tables are matched to rows by index, so there must be at least as many as the menu has names. A
// table of capacity 20 is marked at 20 creatures but not at 19.
void PcSort_DisableFullBoxes(PcSortMenuWindow* win, const ByteMatrix* tables) {
    for (s32 i = 0; i < win->names.count; i++) {
        if (tables[i].count >= tables[i].capacity) {
            win->itemFlags[i] |= PC_SORT_ROW_FULL;
        }
    }
}

// A row outside the menu is ignored, so -1 can be passed when there is nothing to disable.
void PcSort_DisableRow(PcSortMenuWindow* win, s32 row) {
    if (row >= 0 && row < win->names.count) {
        win->itemFlags[row] |= PC_SORT_ROW_DISABLED;
    }
}

void PcSort_InitCrinList(PcSortCrinList* list, s32 x, s32 y, ByteMatrix* table) {
    using namespace LabSortDraw;
    *list = PcSortCrinList{};
    LabList_InitScrollList(&list->list, table, list->itemFlags, kListRows, PcSort_DrawCrinRow, kListRowWidth,
                           kRowHeight);
    list->x = x;
    list->y = y;
}

// Puts another table under an existing list without touching its screen position.
void PcSort_SetCrinList(PcSortCrinList* list, ByteMatrix* table) {
    LabList_SetScrollList(&list->list, table, list->itemFlags, std::size(list->itemFlags));
}

// Only the insert-gap bit is looked at, so a caller can pass the same flags word that it draws the
// list with.
s32 PcSort_UpdateCrinList(PcSortCrinList* list, s32 flags) {
    return LabList_UpdateScrollList(&list->list, (flags & PC_SORT_INSERT_GAP) != 0);
}

void PcSort_DrawCrinList(PcSortCrinList* list, s32 flags) {
    LabList_DrawScrollList(&list->list, list->x, list->y, flags, (flags & PC_SORT_INSERT_GAP) != 0);
    LabList_DrawRowCount(&list->list, list->x + 152, list->x + 170, list->x + 179, list->y + 186, 2);
}

void PcSort_DrawCrinRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace LabSortDraw;
    // The row's plate is drawn before the null check, so a row without a creature still shows as
    // an empty strip. Its 28 pixels are a 1 pixel line, a 26 pixel body and another line.
    UiKit::FlatFill(x, y + 1, kListRowWidth, 26, gLabTerminalData.panelEnv);
    UiKit::FlatFill(x, y, kListRowWidth, 1, gLabTerminalData.panelPrim);
    UiKit::FlatFill(x, y + 27, kListRowWidth, 1, gLabTerminalData.panelPrim);
    if ((flags & 0x18) != 0) {
        UiKit::FlatFill(x + 3, y + 3, kListRowWidth - 6, 22, gLabTerminalData.selection);
    }
    const auto* crin = static_cast<const BattleCrin*>(item);
    if (crin == nullptr) {
        return;
    }
    // The viewable test must stay first: the table is indexed by species id - 1, and an id of 0
    // would read before its start.
    const bool eligible =
        PcBox_IsViewableSpecies(crin) != 0 && (gSpeciesInfoTable[crin->species.id - 1].cupEligibilityFlags & 1) != 0;
    // One byte longer than the stored nickname and zero-filled, so the text is terminated even
    // when the name uses its whole field.
    char nickname[sizeof crin->nickname + 1] = {};
    std::memcpy(nickname, crin->nickname, sizeof crin->nickname);
    UiKit::BeginText(kFont20, 0, eligible ? kEligibleName : gUiTextColors[UI_TEXT_NORMAL]);
    // Eligible creatures skip this call so that their special colour is not replaced by the one
    // for the row's flags.
    if (!eligible) {
        Font_SetColorForFlags(flags);
    }
    // Applies to the print that follows, so the two must stay together. The name gets 118 pixels,
    // ending at x + 128, just short of the level at x + 131.
    TextService_Calls()->fitNextText(x + 10, x + 128, 0);
    UiKit::Print(x + 10, y + 4, nickname);
    UiKit::EndText();
    Ui_DrawNumber(x + 131, y + 8, crin->level, 3);
}

void PcSort_DrawMenuRow(s32 x, s32 y, void* text, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace LabSortDraw;
    if ((flags & 0x10) != 0) {
        UiKit::FlatFill(x + 3, y + 3, 210, 22, gLabTerminalData.selection);
    }
    const s32 variant = (flags & 2) != 0 ? 0 : 1;
    Color_RGBA8 colour = gUiTextColors[variant == 0 ? UI_TEXT_SELECTED : UI_TEXT_NORMAL];
    // The order sets the precedence: disabled, then refused, then full. A party row that is both
    // full and down to its last creature shows the refused colours. A disabled row keeps its
    // normal or selected colour and only drops to alpha 76 of 255.
    if ((flags & PC_SORT_ROW_DISABLED) != 0) {
        colour.a = kDisabledAlpha;
    } else if ((flags & (PC_SORT_ROW_EMPTY | PC_SORT_ROW_LAST_CRIN)) != 0) {
        colour = gLabTerminalData.refusedRowText[variant];
    } else if ((flags & PC_SORT_ROW_FULL) != 0) {
        colour = gLabTerminalData.fullRowText[variant];
    }
    SortText(kFont20, x + 8, y + 4, static_cast<const char*>(text), colour);
}

// The position arguments are unused because each image button holds its own, which is why the grid
// is drawn at 0, 0.
void PcSort_DrawOperationButton(s32 /*x*/, s32 /*y*/, void* button, s32 /*index*/, s32 flags, void* /*arg*/) {
    if (button != nullptr) {
        ImageButton_Draw(static_cast<ImageButton*>(button), flags);
    }
}

void PcSort_DrawBoxTab(s32 x, s32 y, s32 flags, s32 list) {
    using namespace LabSortDraw;
    Ui_FillRectPrimEnvColor(x, y, kListRowWidth, 30,
                            (flags & 2) != 0 ? &gLabTerminalData.cursor : &gLabTerminalData.panelPrim,
                            &gLabTerminalData.panelEnv);
    // A list number out of range, such as -1, leaves the tab as a plain bar without icon or name.
    if (list < 0 || list >= PC_SORT_LISTS) {
        return;
    }
    // Lists 0 to 8 belong to the cartridge and get its icon; those from 9 up are the console's.
    if (list < 9) {
        LabTerminal_DrawCartridgeIcon(x + 16, y + 2);
    } else {
        Ui_DrawImageInStrips(&gLabTerminalData.consoleIcon, x + 2, y + 2);
    }
    SortText(kFont20, x + 43, y + 5, gPcSortTexts.listNames[list], gUiTextColors[UI_TEXT_NORMAL]);
}

void PcSort_DrawOrganizeWindow(PcSortOrganizeWindow* win) {
    using namespace LabSortDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Window_DrawFrame(&win->footerFrame);
    const Color_RGBA8& fill = gLabTerminalData.fill;
    // Five strips fill the window around the two list areas, which are left open for the tabs and
    // lists. The left area runs from 14 to 218, exactly the 204 pixels of a list row, and the
    // right one starts at 346.
    UiKit::FlatFill(f.x + 6, f.y + 6, f.width - 12, 8, fill);
    UiKit::FlatFill(f.x + 6, f.y + 244, f.width - 12, 6, fill);
    UiKit::FlatFill(f.x + 6, f.y + 14, 8, 230, fill);
    UiKit::FlatFill(f.x + f.width - 14, f.y + 14, 8, 230, fill);
    UiKit::FlatFill(f.x + 218, f.y + 14, 128, 230, fill);
    Ui_DrawTexturedDivider(f.x, win->footerFrame.y - 7, f.width, &gUiFrameStandard);
    Ui_DrawTexturedFrameDecal(f.x + 12, f.y + 12, 208, 234, &gUiFrameStandard);
    Ui_DrawTexturedFrameDecal(f.x + 344, f.y + 12, 208, 234, &gUiFrameStandard);
    const s32 s = win->state;
    // The buttons get flag 2 while the operation grid has control and 16 in the other states,
    // which keeps the chosen operation marked differently.
    GridMenu_DrawInlineItems(&win->operationMenu, 0, 0, s == PC_SORT_OP_GRID ? 2 : 16, nullptr);
    PcSort_DrawBoxTab(f.x + 14, f.y + 14, 2, win->leftBox);
    PcSort_DrawBoxTab(f.x + 346, f.y + 14, 2, win->rightBox);
    // The words differ in bits 0x200, 0x10 and 0x02. 0xFDED lacks all three and is used for a list
    // not taking part; 0xFDEF has 0x02 for the list being browsed; 0xFDFD has 0x10 in its place
    // for the left list once its creature is picked. 0xFFEF, for the right list while placing,
    // also has 0x200.
    const s32 left = (s == PC_SORT_OP_PICK || s == PC_SORT_OP_REORDER)    ? 0xFDEF
                     : (s == PC_SORT_OP_PLACE || s == PC_SORT_OP_PARTNER) ? 0xFDFD
                                                                          : 0xFDED;
    const s32 right = s == PC_SORT_OP_PLACE ? 0xFFEF : s == PC_SORT_OP_PARTNER ? 0xFDEF : 0xFDED;
    PcSort_DrawCrinList(&win->leftList, left);
    PcSort_DrawCrinList(&win->rightList, right);
    // Drawn after the lists so that the menu covers them. The message states keep their menu on
    // screen, with the text box drawn last, over everything.
    if (s == PC_SORT_OP_SOURCE || s == PC_SORT_OP_MESSAGE_SOURCE) {
        PcSort_DrawMenu(&win->sourceBoxWindow);
    } else if (s == PC_SORT_OP_TARGET || s == PC_SORT_OP_MESSAGE_TARGET) {
        PcSort_DrawMenu(&win->targetBoxWindow);
    }
    PcSort_DrawHelpText(win);
    if (s == PC_SORT_OP_MESSAGE_SOURCE || s == PC_SORT_OP_MESSAGE_TARGET) {
        TextBox_Draw(&win->textBox);
    }
}

void PcSort_DrawSmallText(s32 x, s32 y, const char* text) {
    using namespace LabSortDraw;
    UiKit::BeginText(kFont24, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(44);
    UiKit::Print(x + 12, y + 20, text);
    UiKit::EndText();
}

void PcSort_DrawCrinStats(s32 x, s32 y, const BattleCrin* crin) {
    using namespace LabSortDraw;
    if (crin == nullptr) {
        return;
    }
    UiKit::BeginText(kFont16, 0, kStatLabel);
    for (s32 i = 0; i < 4; i++) {
        UiKit::Print(x + 6 + kStatSpacing * i, y + 86, gPcSortTexts.statLabels[i]);
    }
    UiKit::EndText();
    char species[kNameBytes] = {};
    // Without a viewable species the name is not looked up, and the print below uses the
    // substitute text instead of the empty buffer.
    if (PcBox_IsViewableSpecies(crin) != 0) {
        Text_CopySpeciesName(species, crin->species.id);
    }
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(x + 8, y + 8, PcBox_IsViewableSpecies(crin) != 0 ? species : gPcSortTexts.noSpecies);
    UiKit::PrintNumber(x + 8, y + 36, gPcSortTexts.levelFormat, crin->level);
    // The order must match gPcSortTexts.statLabels. Labels start at x + 6 and values at x + 70,
    // both stepping by 139, so the second value is at x + 209.
    const s32 stats[4] = {crin->attack, crin->defense, crin->speed, crin->special};
    for (s32 i = 0; i < 4; i++) {
        UiKit::PrintNumber(x + 70 + kStatSpacing * i, y + 84, gPcSortTexts.statFormat, stats[i]);
    }
    UiKit::EndText();
    const TextServiceCalls& textCalls = *TextService_Calls();
    // Also the number of moveSlots entries read in both loops, so it must not exceed that table's
    // length.
    const s32 moves = BattleCrin_CountMoves(crin);
    for (s32 i = 0; i < moves; i++) {
        const LabMoveSlot& slot = gPcSortTexts.moveSlots[i];
        if (slot.rightAligned != 0) {
            textCalls.fitNextText(x + 130, x + 140 + slot.textX, 1);
        } else {
            textCalls.fitNextText(x + slot.textX, x + 544, 0);
        }
        PcBox_DrawMoveName(x + slot.textX, y + slot.textY, BattleCrin_GetMoveIndex(crin, i), slot.rightAligned);
    }
    for (s32 i = 0; i < moves; i++) {
        const LabMoveSlot& slot = gPcSortTexts.moveSlots[i];
        Ui_DrawImageInStrips(&slot.image, x + slot.imageX, y + slot.textY);
    }
}

void PcSort_DrawHelpText(PcSortOrganizeWindow* win) {
    using namespace LabSortDraw;
    const WindowFrame& footer = win->footerFrame;
    // Held to 0 to 5, one entry for each of the six operations, because it indexes the title and
    // prompt tables.
    const s32 op = std::clamp(win->operationMenu.cursor, 0, 5);
    switch (win->state) {
    case PC_SORT_OP_GRID:
        LabItem_DrawTitleText(footer.x + 88, footer.y + 26, gPcSortTexts.operationTitles[op],
                              &gLabTerminalData.panelPrim);
        break;
    case PC_SORT_OP_SOURCE:
        PcSort_DrawSmallText(footer.x, footer.y, gPcSortTexts.sourcePrompts[op]);
        break;
    case PC_SORT_OP_TARGET:
        PcSort_DrawSmallText(footer.x, footer.y, gPcSortTexts.targetPrompts[op]);
        break;
    case PC_SORT_OP_PICK:
    case PC_SORT_OP_REORDER:
        // With no creature under the cursor this passes null, and the stats panel stays blank.
        PcSort_DrawCrinStats(footer.x, footer.y, CursorCrin(win->leftList));
        break;
    case PC_SORT_OP_PARTNER:
        PcSort_DrawCrinStats(footer.x, footer.y, CursorCrin(win->rightList));
        break;
    // Placing and the message states print no footer text; in the latter the text box does the
    // talking.
    default:
        break;
    }
}

} // extern "C"
