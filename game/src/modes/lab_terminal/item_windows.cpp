/*
 * Runs three windows of the lab terminal: a yes/no confirmation, the list of console boxes, and a
 * view of one box's owner and items. The caller owns a struct for each; the init call clears and
 * fills it, and the update and draw calls then work on it. An update returns 1 to go ahead, -1 to
 * back out and 0 while nothing is decided; deleting or saving is left to the caller. Updates read
 * no input until the window is open, and a draw stops after the frame call when that returns
 * nonzero.
 */
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/text/print_buffer.h"

#include <algorithm>
#include <cstdio>

namespace LabItemWindows {

constexpr s32 kConfirmWidth = 268;
constexpr s32 kConfirmHeight = 146;
constexpr s32 kConfirmStyle = 0x2801;
constexpr s32 kButtonWidth = 72;
constexpr s32 kDeleteWidth = 328;
constexpr s32 kDeleteHeight = 330;
constexpr s32 kDeleteStyle = 0x801;
// Six pixels of border on both sides of the delete window leave 328 - 12 = 316. Four rows of 62
// take 248, from y + 6 to y + 254, which ends before the footer at y + 260.
constexpr s32 kSlotRowWidth = 316;
constexpr s32 kSlotRowHeight = 62;
constexpr s32 kSaveDataWidth = 388;
constexpr s32 kSaveDataHeight = 384;
constexpr s32 kSaveDataStyle = 0x1001;
constexpr s32 kFooterStyle = 6;
// The low sixteen bits without 0x10, which is the bit LabItem_DrawTrainerInfo tests to paint its
// selection.
constexpr s32 kRowMask = 0xFFEF;
constexpr s32 kFont16 = 4;
constexpr s32 kFont20 = 8;
constexpr s32 kFont24 = 16;
constexpr s32 kLineHeight = 28;
constexpr s32 kDescriptionBytes = 160;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;

// Both states count as open. In any other state the updates return 0 before they poll a cursor or
// button, so a press during that time decides nothing.
bool Open(const Window& window) {
    return window.state == WINDOW_OPEN || window.state == WINDOW_SETTLED;
}

// Reads the parent's x and width, so the window's rectangle must be set first. y is a screen
// position, not an offset: a parent at x 100 and 328 wide gives a footer at 106 that is 316 wide.
void Footer(WindowFrame& footer, const WindowFrame& f, s32 y, s32 height) {
    Window_SetRect(&footer, f.x + 6, y, f.width - 12, height);
    footer.style = kFooterStyle;
    footer.color = gUiBoxColors[UI_BOX_FILL];
    footer.color2 = gUiBoxColors[UI_BOX_FILL2];
}

} // namespace LabItemWindows

extern "C" {

// The whole struct is reset first, so the same window can be opened again for another question.
// text is kept as a pointer and read on each draw, so it must outlive the window.
void LabItem_InitConfirmWindow(LabItemConfirmWindow* win, s32 x, s32 y, const char* title, const char* text) {
    using namespace LabItemWindows;
    *win = LabItemConfirmWindow{};
    Window_SetRect(&win->window.frame, x, y, kConfirmWidth, kConfirmHeight);
    win->window.frame.style = kConfirmStyle;
    win->window.frame.color = gLabTerminalData.fill;
    win->window.title = title;
    // The two buttons are centred as a pair: 46 pixels, a button of 72, a gap of 32, the other 72
    // and 46 again make the width of 268.
    Window_InitLabeled(&win->yesButton, x + 46, y + 110, kButtonWidth, &gLabTerminalData.fill, gLabItemTexts.yes);
    Window_InitLabeled(&win->noButton, x + 150, y + 110, kButtonWidth, &gLabTerminalData.fill, gLabItemTexts.no);
    for (LabeledButton* b : {&win->yesButton, &win->noButton}) {
        b->labelX = 10;
        b->fontSpacing = 12;
    }
    // Every confirmation opens on No.
    win->choice = {gPlayer1Controller, 1, 2};
    Input_SetRepeatController(gPlayer1Controller);
    win->text = text;
}

// Index 0 is Yes, so A gives 1 there and -1 on No, and B gives -1 wherever the cursor is. An A
// press straight after opening therefore answers No.
s32 LabItem_UpdateConfirmWindow(LabItemConfirmWindow* win) {
    using namespace LabItemWindows;
    // A call that moves the cursor ends here, so a button pressed in the same call is not read
    // against the new position.
    if (!Open(win->window) || Ui_HandleHorizontalSelectionInput(&win->choice) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kA)) {
        return win->choice.index == 0 ? 1 : -1;
    }
    return Cont_Player1Pressed(kB) ? -1 : 0;
}

void LabItem_DrawConfirmWindow(LabItemConfirmWindow* win) {
    using namespace LabItemWindows;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Ui_DrawTexturedDivider(f.x, f.y + 97, f.width, &gUiFrameStandard);
    Ui_FillRectPrimEnvColor(f.x + 6, f.y + 6, f.width - 12, 92, &gLabTerminalData.panelPrim,
                            &gLabTerminalData.panelEnv);
    UiKit::FlatFill(f.x + 6, f.y + 104, f.width - 12, 36, gLabTerminalData.fill);
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    // Set after BeginText and before Print, so that a text of several lines is spaced by 28 pixels
    // within this block.
    TextService_Calls()->fontSetLineHeight(kLineHeight);
    UiKit::Print(f.x + 14, f.y + 10, win->text);
    UiKit::EndText();
    Window_DrawLabeled(&win->yesButton, win->choice.index == 0 ? UI_ITEM_CURSOR : 0);
    Window_DrawLabeled(&win->noButton, win->choice.index == 1 ? UI_ITEM_CURSOR : 0);
}

// slots must hold LAB_ITEM_CONSOLE_BOXES entries and stay alive, because the table is a view of
// them. Row numbers equal slot numbers. No row flag is set here, so empty boxes are not disabled.
void LabItem_InitDeleteDataWindow(LabItemDeleteDataWindow* win, s32 x, s32 y, LabItemSaveSlot* slots) {
    using namespace LabItemWindows;
    *win = LabItemDeleteDataWindow{};
    Window_SetRect(&win->window.frame, x, y, kDeleteWidth, kDeleteHeight);
    win->window.frame.style = kDeleteStyle;
    win->window.frame.color = gLabTerminalData.fill;
    win->window.title = gLabItemTexts.deleteTitle;
    Footer(win->footerFrame, win->window.frame, y + 260, 64);
    TableView_Initialize(&win->slotTable, slots, sizeof(LabItemSaveSlot), LAB_ITEM_CONSOLE_BOXES,
                         LAB_ITEM_CONSOLE_BOXES);
    // The table has to be ready before the menu receives it. The menu is given addresses inside
    // win, so win must stay in place after this call.
    Menu_Init(&win->menu, &win->slotTable, win->itemFlags, LabItem_DrawTrainerInfo, kSlotRowWidth, kSlotRowHeight);
}

// The result tells only that a row was accepted; which one is read from the menu's cursor. Whether
// the box is occupied is not tested here.
s32 LabItem_UpdateDeleteDataCursor(LabItemDeleteDataWindow* win) {
    using namespace LabItemWindows;
    if (!Open(win->window) || Menu_UpdateCursor(&win->menu) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kA)) {
        AudioService_Calls()->playSystemSound(kSoundConfirm);
        return 1;
    }
    if (Cont_Player1Pressed(kB)) {
        AudioService_Calls()->playSystemSound(kSoundCancel);
        return -1;
    }
    return 0;
}

void LabItem_DrawDeleteDataWindow(LabItemDeleteDataWindow* win) {
    using namespace LabItemWindows;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Ui_DrawTexturedDivider(f.x, win->footerFrame.y - 7, f.width, &gUiFrameStandard);
    Window_DrawFrame(&win->footerFrame);
    Menu_DrawInlineItems(&win->menu, f.x + 6, f.y + 6, kRowMask, nullptr);
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(kLineHeight);
    UiKit::Print(win->footerFrame.x + 8, win->footerFrame.y + 8, gLabItemTexts.deleteFooter);
    UiKit::EndText();
}

// Row callback of the delete list; item is one entry of the slot table. A row is 62 pixels high: a
// line at y, a fill of 60 and a line at y + 61.
void LabItem_DrawTrainerInfo(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace LabItemWindows;
    const auto* slot = static_cast<const LabItemSaveSlot*>(item);
    UiKit::FlatFill(x, y + 1, kSlotRowWidth, 60, gLabTerminalData.panelEnv);
    UiKit::FlatFill(x, y, kSlotRowWidth, 1, gLabTerminalData.panelPrim);
    UiKit::FlatFill(x, y + 61, kSlotRowWidth, 1, gLabTerminalData.panelPrim);
    // Painted before the test for an empty box, so the cursor stays visible on a row without an
    // owner.
    if ((flags & 0x10) != 0) {
        UiKit::FlatFill(x + 3, y + 3, kSlotRowWidth - 6, 56, gLabTerminalData.selection);
    }
    if (slot == nullptr || slot->present == 0) {
        return;
    }
    Ui_DrawImageInStrips(&gLabTerminalData.trainerImage, x + 11, y + 11);
    char line[64];
    // Without a format in the game's texts the name is printed as it is. The name's last byte is a
    // terminator, as the string format needs, and the output is bounded by the 64 bytes of line.
    PrintBuffer_FormatText(line, sizeof line,
                           gLabItemTexts.trainerNameFormat != nullptr ? gLabItemTexts.trainerNameFormat : "%s",
                           reinterpret_cast<const char*>(slot->trainerName));
    UiKit::BeginText(kFont24, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(x + 83, y + 6, line);
    UiKit::EndText();
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::PrintNumber(x + 88, y + 36, gLabItemTexts.trainerIdFormat, slot->trainerId);
    UiKit::EndText();
}

// slot and items stay the caller's and must live as long as the window. The view starts on the
// buttons with the cursor on discard.
void LabItem_InitSaveDataWindow(LabItemSaveDataWindow* win, s32 x, s32 y, const LabItemSaveSlot* slot,
                                ByteMatrix* items) {
    using namespace LabItemWindows;
    *win = LabItemSaveDataWindow{};
    Window_SetRect(&win->window.frame, x, y, kSaveDataWidth, kSaveDataHeight);
    win->window.frame.style = kSaveDataStyle;
    win->window.frame.color = gLabTerminalData.fill;
    Footer(win->footerFrame, win->window.frame, y + 322, 56);
    const LabButtonArt* art = gLabTerminalData.saveDataButtons;
    // The art index is the button's cursor index, not its place on screen: back is 2 but stands at
    // the top, discard is 0 in the middle and view is 1 at the bottom, 88 pixels apart.
    LabTerminal_InitImageButton(&win->backButton, x + 43, y + 71, &art[2]);
    LabTerminal_InitImageButton(&win->discardButton, x + 43, y + 159, &art[0]);
    LabTerminal_InitImageButton(&win->viewButton, x + 43, y + 247, &art[1]);
    win->operationCursor = {gPlayer1Controller, 0, 3};
    Input_SetRepeatController(gPlayer1Controller);
    // The owner panel is drawn at y + 12 and is 42 high, so the list starts right under it at y +
    // 54.
    LabItem_InitItemList(&win->itemList, x + 136, y + 54, items);
    win->slot = slot;
    win->state = 1;
}

s32 LabItem_UpdateSaveDataWindow(LabItemSaveDataWindow* win) {
    using namespace LabItemWindows;
    if (!Open(win->window)) {
        return 0;
    }
    // While browsing, the call always ends in this branch. The B press that leaves the list would
    // otherwise reach the test for B below and close the window too. A on an item has no effect.
    if (win->state == 2) {
        if (LabItem_UpdateItemList(&win->itemList, 0) == -1) {
            win->state = 1;
        }
        return 0;
    }
    if (Ui_HandleVerticalSelectionInput(&win->operationCursor) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kA) && win->operationCursor.index == 0) {
        AudioService_Calls()->playSystemSound(kSoundConfirm);
        return 1;
    }
    if (Cont_Player1Pressed(kA) && win->operationCursor.index == 1) {
        AudioService_Calls()->playSystemSound(kSoundConfirm);
        // The return keeps this same A press from reaching the last test, which would take it as
        // back.
        win->state = 2;
        return 0;
    }
    // A gets here only with the cursor on back, since the other two choices have returned; B backs
    // out from any button.
    if (Cont_Player1Pressed(kA) || Cont_Player1Pressed(kB)) {
        AudioService_Calls()->playSystemSound(kSoundCancel);
        return -1;
    }
    return 0;
}

// Without a slot only the panel and the console image appear. Bit 2 of flags swaps the panel
// colour for the cursor colour. present is not looked at, so the slot passed should be an occupied
// one.
void LabItem_DrawSaveDataOwner(s32 x, s32 y, const LabItemSaveSlot* slot, s32 flags) {
    using namespace LabItemWindows;
    Ui_FillRectPrimEnvColor(x, y, 236, 42, (flags & 2) != 0 ? &gLabTerminalData.cursor : &gLabTerminalData.panelPrim,
                            &gLabTerminalData.panelEnv);
    Ui_DrawImageInStrips(&gLabTerminalData.consoleImage, x + 6, y + 8);
    if (slot == nullptr) {
        return;
    }
    char line[64];
    PrintBuffer_FormatText(line, sizeof line,
                           gLabItemTexts.trainerNameFormat != nullptr ? gLabItemTexts.trainerNameFormat : "%s",
                           reinterpret_cast<const char*>(slot->trainerName));
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(x + 52, y + 2, line);
    UiKit::EndText();
    UiKit::BeginText(kFont16, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::PrintNumber(x + 56, y + 24, gLabItemTexts.trainerIdFormat, slot->trainerId);
    UiKit::EndText();
}

void LabItem_DrawSaveDataHelpText(LabItemSaveDataWindow* win) {
    using namespace LabItemWindows;
    const WindowFrame& footer = win->footerFrame;
    if (win->state == 1) {
        // The clamp keeps the index within the three help texts.
        const s32 op = std::clamp(win->operationCursor.index, 0, 2);
        LabItem_DrawTitleText(footer.x + 88, footer.y, gLabItemTexts.saveDataHelp[op], &gLabTerminalData.panelPrim);
        return;
    }
    const ScrollList& list = win->itemList.list;
    // With an empty list the cursor 0 is not below the count 0, so the footer stays blank and no
    // row is read.
    if (list.cursor < 0 || list.cursor >= list.items->count) {
        return;
    }
    char text[kDescriptionBytes];
    // rows is one flat byte array, so the cursor is scaled by the row size; the first byte of the
    // row selects the description.
    LabItem_GetItemDescription(list.items->rows[list.cursor * LAB_ITEM_ROW_BYTES], text, sizeof text);
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(kLineHeight);
    UiKit::Print(footer.x + 8, footer.y + 4, text);
    UiKit::EndText();
}

void LabItem_DrawSaveDataWindow(LabItemSaveDataWindow* win) {
    using namespace LabItemWindows;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Window_DrawFrame(&win->footerFrame);
    Ui_DrawTexturedDivider(f.x, win->footerFrame.y - 7, f.width, &gUiFrameStandard);
    const Color_RGBA8& fill = gLabTerminalData.fill;
    // Four fills surround the list and leave its area open: across, 130 + 236 + 10 is the inner
    // width of 376, and the opening runs from y + 12 to y + 310.
    UiKit::FlatFill(f.x + 6, f.y + 6, 130, 310, fill);
    UiKit::FlatFill(f.x + 136, f.y + 6, 236, 6, fill);
    UiKit::FlatFill(f.x + 136, f.y + 310, 236, 6, fill);
    UiKit::FlatFill(f.x + 372, f.y + 6, 10, 310, fill);
    Ui_DrawTexturedFrameDecal(f.x + 134, f.y + 10, 240, 302, &gUiFrameStandard);
    // Ordered by cursor index, so i can be compared with it directly; this must agree with the
    // order in LabItem_UpdateSaveDataWindow.
    ImageButton* buttons[3] = {&win->discardButton, &win->viewButton, &win->backButton};
    for (s32 i = 0; i < 3; i++) {
        // While the items are browsed, the button keeps a 0x10 mark and the cursor flag goes to
        // the list, so one of the two shows the cursor at a time.
        const s32 chosen = win->state == 1 ? UI_ITEM_CURSOR : 0x10;
        ImageButton_Draw(buttons[i], i == win->operationCursor.index ? chosen : 0);
    }
    LabItem_DrawSaveDataOwner(f.x + 136, f.y + 12, win->slot, 0);
    LabItem_DrawItemList(&win->itemList, win->state == 2 ? UI_ITEM_CURSOR : 0);
    LabItem_DrawSaveDataHelpText(win);
}

} // extern "C"
