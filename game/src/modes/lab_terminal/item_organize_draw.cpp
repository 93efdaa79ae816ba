/*
 * Draws the organize window and supplies its building blocks: item lists, name menus, tabs and
 * footer text. LabItem_DrawOrganizeWindow paints from back to front, first the frame and its
 * bands, then buttons, tabs and both lists, and last the menu, text box or count selector that
 * win->state asks for. Row painters are handed to the shared list code when a list or menu is set
 * up. Drawing reads win->state without changing it, so the state that steers input also decides
 * which list is highlighted.
 */
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/records/tobik_data.h"
#include "game/text/print_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace LabItemOrganizeDraw {

constexpr s32 kListRows = 8;
constexpr s32 kRowWidth = 236;
constexpr s32 kRowHeight = 28;
constexpr s32 kMenuWidth = 228;
constexpr s32 kMenuRowWidth = 216;
constexpr s32 kMenuRowHeight = 28;
constexpr s32 kMenuStyle = 0x801;
// The low sixteen bits are all set except 2 and 16, so after the OR in LabItem_DrawItemList only
// those two still depend on the caller: 2 gives 0xFFEF, 16 gives 0xFFFD and 0 gives 0xFFED.
constexpr s32 kItemMask = 0xFFED;
constexpr s32 kMenuMask = 0xFFEF;
constexpr s32 kFont16 = 4;
constexpr s32 kFont20 = 8;
constexpr s32 kFont24 = 16;
constexpr s32 kFont32 = 32;
constexpr s32 kLineHeight = 28;
constexpr s32 kDisabledAlpha = 76;
constexpr s32 kDescriptionBytes = 160;
constexpr s32 kItemNameBytes = 64;

// A colour pair's first colour under the cursor, its second elsewhere.
const Color_RGBA8& PairColour(const Color_RGBA8 (&pair)[2], s32 flags) {
    return pair[(flags & UI_ITEM_CURSOR) != 0 ? 0 : 1];
}

s32 TextBytes(const char* text) {
    // A null text counts as no bytes, so a width can be worked out even for a text that has not
    // been filled in.
    return text != nullptr ? static_cast<s32>(std::strlen(text)) : 0;
}

void Description(const LabItemList& list, s32 x, s32 y) {
    const ScrollList& l = list.list;
    // An empty list has no row under its cursor, so nothing is read or drawn.
    if (l.cursor < 0 || l.cursor >= l.items->count) {
        return;
    }
    char text[kDescriptionBytes];
    LabItem_GetItemDescription(l.items->rows[l.cursor * LAB_ITEM_ROW_BYTES], text, sizeof text);
    LabItem_DrawSmallText(x, y, text);
}

} // namespace LabItemOrganizeDraw

extern "C" {

// Clears the list, then ties the scroll list to the table, to the flags array inside this same
// object and to the row painter. UpdatePick marks a row through that array.
void LabItem_InitItemList(LabItemList* list, s32 x, s32 y, ByteMatrix* table) {
    using namespace LabItemOrganizeDraw;
    *list = LabItemList{};
    LabList_InitScrollList(&list->list, table, list->itemFlags, kListRows, LabItem_DrawItemCountRow, kRowWidth,
                           kRowHeight);
    list->x = x;
    list->y = y;
}

// Switches the list to another table while x and y stay, so LabItem_InitItemList must have placed
// it before.
void LabItem_SetItemList(LabItemList* list, ByteMatrix* table) {
    LabList_SetScrollList(&list->list, table, list->itemFlags, std::size(list->itemFlags));
}

// Callers read -1 as cancelled, 1 as a row chosen and 0 as nothing yet.
s32 LabItem_UpdateItemList(LabItemList* list, s32 flags) {
    return LabList_UpdateScrollList(&list->list, (flags & LAB_LIST_INSERT_GAP) != 0);
}

void LabItem_DrawItemList(LabItemList* list, s32 flags) {
    using namespace LabItemOrganizeDraw;
    LabList_DrawScrollList(&list->list, list->x, list->y, flags | kItemMask, (flags & LAB_LIST_INSERT_GAP) != 0);
    // Eight rows of 28 take up 224, so the counter at y + 242 sits 18 below the last one.
    LabList_DrawRowCount(&list->list, list->x + 168, list->x + 196, list->x + 206, list->y + 242, 3);
}

void LabItem_DrawItemCountRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace LabItemOrganizeDraw;
    // A row is 28 high: a line at y, 26 of fill from y + 1 and a second line at y + 27.
    UiKit::FlatFill(x, y + 1, kRowWidth, 26, gLabTerminalData.panelEnv);
    UiKit::FlatFill(x, y, kRowWidth, 1, gLabTerminalData.panelPrim);
    UiKit::FlatFill(x, y + 27, kRowWidth, 1, gLabTerminalData.panelPrim);
    if ((flags & 0x18) != 0) {
        UiKit::FlatFill(x + 3, y + 3, kRowWidth - 6, 22, gLabTerminalData.selection);
    }
    // A null item still gets the background above, so the row appears blank instead of leaving a
    // hole.
    if (item == nullptr) {
        return;
    }
    const u8* row = static_cast<const u8*>(item);
    const bool quantityless = LabItem_IsQuantitylessItem(row[0]) != 0;
    UiKit::BeginText(kFont20, 0,
                     quantityless ? PairColour(gLabTerminalData.quantitylessText, flags)
                                  : gUiTextColors[UI_TEXT_NORMAL]);
    // Items without a quantity already have the colour PairColour chose for them, so the flag
    // colour is applied to the others only.
    if (!quantityless) {
        Font_SetColorForFlags(flags);
    }
    char name[kItemNameBytes] = {};
    Text_GetDiscName(row[0], name);
    UiKit::Print(x + 8, y + 4, name);
    UiKit::EndText();
    if (!quantityless) {
        // The quantity is a single byte, at most 255, so three digits and the terminator fit.
        char number[8];
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(row[1]));
        char line[24];
        // The number goes in as text, so quantityFormat has to take one string; without a format
        // the bare digits are shown.
        PrintBuffer_FormatText(line, sizeof line,
                               gLabItemTexts.quantityFormat != nullptr ? gLabItemTexts.quantityFormat : "%s", number);
        UiKit::BeginText(kFont16, 0, gUiTextColors[UI_TEXT_NORMAL]);
        UiKit::Print(x + 180, y + 8, line);
        UiKit::EndText();
    }
}

void LabItem_InitMenuWindow(LabItemMenuWindow* win, s32 x, s32 y, const char** names, s32 count, s32 cursor) {
    using namespace LabItemOrganizeDraw;
    *win = LabItemMenuWindow{};
    // The count returned by the menu setup replaces the one asked for, so the height below fits
    // it: three names give 3 * 28 + 20 = 104, with 10 above and 10 below the rows.
    count = LabList_InitNameMenu(&win->menu, &win->names, win->nameItems, win->itemFlags, LAB_ITEM_LISTS, names, count,
                                 cursor, LabItem_DrawMenuRow, kMenuRowWidth, kMenuRowHeight);
    Window_SetRect(&win->window.frame, x, y, kMenuWidth, count * kMenuRowHeight + 20);
    // The title tab is taken out of the style, as this window is given no title.
    win->window.frame.style = kMenuStyle & ~UI_STYLE_TITLE_TAB;
    win->window.frame.color = gLabTerminalData.fill;
}

void LabItem_DrawMenu(LabItemMenuWindow* win) {
    using namespace LabItemOrganizeDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    Menu_DrawItems(&win->menu, win->window.frame.x + 6, win->window.frame.y + 10, kMenuMask, nullptr);
}

s32 LabItem_UpdateMenuCursor(LabItemMenuWindow* win) {
    return LabList_UpdateMenuCursor(&win->menu);
}

// Menu rows and tables share one index, so the names must be in list order. The flag leaves a row
// choosable; UpdateSource and UpdateTarget then refuse it with a message.
void LabItem_DisableEmptyLists(LabItemMenuWindow* win, const ByteMatrix* tables) {
    LabList_FlagEmptyTables(win->itemFlags, win->names.count, tables, LAB_ROW_EMPTY);
}

// Adds to the flags, so a row already marked empty stays marked, and ignores rows the menu does
// not have.
void LabItem_DisableRow(LabItemMenuWindow* win, s32 row) {
    if (row >= 0 && row < win->names.count) {
        win->itemFlags[row] |= LAB_ROW_DISABLED;
    }
}

void LabItem_DrawMenuRow(s32 x, s32 y, void* text, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace LabItemOrganizeDraw;
    if ((flags & 0x10) != 0) {
        UiKit::FlatFill(x + 3, y + 3, 210, 22, gLabTerminalData.selection);
    }
    // Taken as a copy, so the lower alpha below does not alter the shared text colours.
    Color_RGBA8 colour = gUiTextColors[(flags & 2) != 0 ? UI_TEXT_SELECTED : UI_TEXT_NORMAL];
    // Disabled is tested first and wins over empty. It changes only the alpha, to 76, about 30
    // percent of 255.
    if ((flags & LAB_ROW_DISABLED) != 0) {
        colour.a = kDisabledAlpha;
    } else if ((flags & LAB_ROW_EMPTY) != 0) {
        colour = PairColour(gLabTerminalData.emptyListText, flags);
    }
    UiKit::BeginText(kFont20, 0, colour);
    UiKit::Print(x + 8, y + 4, static_cast<const char*>(text));
    UiKit::EndText();
}

void LabItem_DrawListTab(LabItemOrganizeWindow* win, s32 x, s32 y, s32 flags, s32 list) {
    Ui_FillRectPrimEnvColor(x, y, 236, 30, (flags & 2) != 0 ? &gLabTerminalData.cursor : &gLabTerminalData.panelPrim,
                            &gLabTerminalData.panelEnv);
    // While a list is being reordered rightBox is -1, and its tab is drawn without icon or name.
    if (list < 0 || list >= LAB_ITEM_LISTS) {
        return;
    }
    if (list != LAB_LIST_CONSOLE) {
        LabTerminal_DrawCartridgeIcon(x + 5, y + 2);
    } else {
        Ui_DrawImageInStrips(&gLabTerminalData.consoleImage, x + 5, y + 2);
    }
    UiKit::BeginText(LabItemOrganizeDraw::kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(x + 33, y + 4, win->boxNames[list]);
    UiKit::EndText();
}

// colours must point at two consecutive colours, the first for the text and the second for the
// prim colour set once two-cycle mode is on. The mode is switched off before the text ends, so it
// does not carry over into other text.
void LabItem_DrawTitleText(s32 x, s32 y, const char* text, const Color_RGBA8* colours) {
    using namespace LabItemOrganizeDraw;
    // Each pair of bytes counts as 32 wide, and the integer division drops an odd byte: 5 bytes
    // give 80, cut to 64, so the text starts at x + 156.
    const s32 width = (TextBytes(text) * 16) / 32 * 32;
    UiKit::BeginText(kFont32, 0, colours[0]);
    TextService_Calls()->twoCycleTextOn();
    UiService_Calls()->setPrimColor(colours[1].r, colours[1].g, colours[1].b, colours[1].a);
    UiKit::Print(x + (376 - width) / 2, y + 12, text);
    TextService_Calls()->twoCycleTextOff();
    UiKit::EndText();
}

void LabItem_DrawCenteredText(s32 x, s32 y, const char* text) {
    using namespace LabItemOrganizeDraw;
    UiKit::BeginText(kFont24, 0, gUiTextColors[UI_TEXT_NORMAL]);
    // Steps back from 188, the middle of 376, by 12 for each pair of bytes: 10 bytes start at x +
    // 128.
    UiKit::Print(x + 188 - 12 * (TextBytes(text) / 2), y + 16, text);
    UiKit::EndText();
}

void LabItem_DrawSmallText(s32 x, s32 y, const char* text) {
    using namespace LabItemOrganizeDraw;
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(kLineHeight);
    UiKit::Print(x + 8, y + 4, text);
    UiKit::EndText();
}

void LabItem_DrawHelpText(LabItemOrganizeWindow* win) {
    using namespace LabItemOrganizeDraw;
    const WindowFrame& footer = win->footerFrame;
    const s32 op = std::clamp(win->operationCursor.index, 0, 3);
    switch (win->state) {
    case LAB_ORG_BUTTONS:
        LabItem_DrawTitleText(footer.x + 88, footer.y, gLabItemTexts.operationTitles[op], &gLabTerminalData.panelPrim);
        break;
    case LAB_ORG_SOURCE:
    case LAB_ORG_TARGET: {
        // Prompts are looked up for the first three operations only; index 3 gets none.
        const char* prompt =
            op < 3 ? (win->state == LAB_ORG_SOURCE ? gLabItemTexts.sourcePrompts[op] : gLabItemTexts.targetPrompts[op])
                   : nullptr;
        UiKit::BeginText(kFont24, 0, gUiTextColors[UI_TEXT_NORMAL]);
        // The footer is 552 wide, and keeping 88 free on each side leaves the 376 used for
        // centring.
        UiKit::Print(footer.x + 88 + (376 - 24 * (TextBytes(prompt) / 2)) / 2, footer.y + 16, prompt);
        UiKit::EndText();
        break;
    }
    case LAB_ORG_PICK:
    case LAB_ORG_REORDER:
        Description(win->leftList, footer.x + 88, footer.y);
        break;
    case LAB_ORG_PARTNER:
        Description(win->rightList, footer.x + 88, footer.y);
        break;
    // Placing, counting and messages leave the footer without text.
    default:
        break;
    }
}

void LabItem_DrawOrganizeWindow(LabItemOrganizeWindow* win) {
    using namespace LabItemOrganizeDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Window_DrawFrame(&win->footerFrame);
    const Color_RGBA8& fill = gLabTerminalData.fill;
    UiKit::FlatFill(f.x + 6, f.y + 6, f.width - 12, 6, fill);
    UiKit::FlatFill(f.x + 6, f.y + 298, f.width - 12, 6, fill);
    UiKit::FlatFill(f.x + 6, f.y + 12, 6, 286, fill);
    UiKit::FlatFill(f.x + f.width - 12, f.y + 12, 6, 286, fill);
    // This band fills the gap between the lists: the left one ends at 12 + 236 = 248 and the right
    // one begins at 248 + 68 = 316. The buttons stand on it.
    UiKit::FlatFill(f.x + 248, f.y + 12, 68, 286, fill);
    Ui_DrawTexturedDivider(f.x, f.y + 303, f.width, &gUiFrameStandard);
    Ui_DrawTexturedFrameDecal(f.x + 10, f.y + 10, 240, 290, &gUiFrameStandard);
    Ui_DrawTexturedFrameDecal(f.x + 314, f.y + 10, 240, 290, &gUiFrameStandard);
    // The order has to follow operationCursor.index, not the buttons' places in the window.
    ImageButton* buttons[4] = {&win->moveButton, &win->reorderButton, &win->exchangeButton, &win->backButton};
    for (s32 i = 0; i < 4; i++) {
        // Once an operation is running its button keeps another highlight, so the player still
        // sees which one was chosen.
        const s32 chosen = win->state == LAB_ORG_BUTTONS ? UI_ITEM_CURSOR : 0x10;
        ImageButton_Draw(buttons[i], i == win->operationCursor.index ? chosen : 0);
    }
    LabItem_DrawListTab(win, f.x + 12, f.y + 12, 2, win->leftBox);
    LabItem_DrawListTab(win, f.x + 316, f.y + 12, 2, win->rightBox);
    const s32 s = win->state;
    // Flag 2 goes to the list that takes input. The left list gets 16 while the right one is in
    // use, which keeps the picked row recognisable.
    const s32 leftFlags = (s == LAB_ORG_PICK || s == LAB_ORG_REORDER)    ? 2
                          : (s == LAB_ORG_PLACE || s == LAB_ORG_PARTNER) ? 16
                                                                         : 0;
    const s32 rightFlags = s == LAB_ORG_PLACE ? 0x202 : s == LAB_ORG_PARTNER ? 2 : 0;
    LabItem_DrawItemList(&win->leftList, leftFlags);
    LabItem_DrawItemList(&win->rightList, rightFlags);
    // A menu stays on screen under the message it caused, since closing the message returns to it.
    if (s == LAB_ORG_SOURCE || s == LAB_ORG_MESSAGE_SOURCE) {
        LabItem_DrawMenu(&win->sourceBoxWindow);
    } else if (s == LAB_ORG_TARGET || s == LAB_ORG_MESSAGE_TARGET) {
        LabItem_DrawMenu(&win->targetBoxWindow);
    }
    LabItem_DrawHelpText(win);
    // The range test needs the message states to be consecutive, as does the table of return
    // states in LabItem_UpdateOrganizeWindow.
    if (s >= LAB_ORG_MESSAGE_SOURCE && s <= LAB_ORG_MESSAGE_PARTNER) {
        TextBox_Draw(&win->textBox);
    } else if (s == LAB_ORG_COUNT) {
        LabItem_DrawCountSelector(&win->countSelector);
    }
}

} // extern "C"
