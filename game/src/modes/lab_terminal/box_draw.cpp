/*
 * Draws the box storage screen: the operation window with its two box lists and buttons, and the
 * grid window that shows the contents of one box. The screen's state picks which windows are
 * drawn, and the operation window's state decides which list shows an active cursor and which a
 * held selection. Row and cell functions are handed to the menu code as callbacks and get their
 * look from the flags passed to them. The grid window is also set up and its cursor updated here,
 * since its cells and icon slots share one numbering.
 */
#include "game/input/controller.h"
#include "game/modes/lab_terminal/box_storage.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace LabBoxDraw {

// The size follows from the grid: six columns of 90 plus a border of 6 on both sides make 552, and
// five rows of 66 plus the same border make 342. Change the cell size and these together.
constexpr s32 kListWidth = 552;
constexpr s32 kListHeight = 342;
constexpr s32 kListStyle = 0x801;
constexpr s32 kColumns = 6;
constexpr s32 kCellWidth = 90;
constexpr s32 kCellHeight = 66;
constexpr s32 kFont16 = 4;
constexpr s32 kFont20 = 8;
constexpr s32 kFont24 = 16;
constexpr s32 kDisabledAlpha = 76;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundCancel = 3;

// The box-number text with its last byte moved on by the box number.
void BoxNumber(char* out, size_t size, s32 number) {
    const char* format = gPcBoxTexts.boxNumber;
    if (format == nullptr || format[0] == '\0') {
        std::snprintf(out, size, "%d", static_cast<int>(number));
        return;
    }
    // The text is copied through %s, so a percent sign in it is not read as a format.
    std::snprintf(out, size, "%s", format);
    const size_t n = std::strlen(out);
    // Works on a single byte without carry: a text ending in '0' with number 3 would end in '3',
    // but number 10 would step past '9'. The text therefore has to end in a character whose
    // successors in the encoding are the wanted ones.
    out[n - 1] = static_cast<char>(out[n - 1] + number);
}

Color_RGBA8 RowText(const PcBoxStorage* box, s32 flags) {
    const bool cursor = (flags & 2) != 0;
    // Empty boxes have a colour pair of their own, with the cursor colour at index 0. Being
    // disabled changes just the alpha, so a dimmed row keeps the colour of its kind.
    Color_RGBA8 colour = box->count != 0 ? gUiTextColors[cursor ? UI_TEXT_SELECTED : UI_TEXT_NORMAL]
                                         : gLabTerminalData.emptyBoxText[cursor ? 0 : 1];
    if ((flags & MENU_ITEM_DISABLED) != 0) {
        colour.a = kDisabledAlpha;
    }
    return colour;
}

void Count(s32 x, s32 y, s32 count) {
    Ui_DrawNumberZeroPadded(x, y, count, 2);
    Ui_DrawImageInStrips(&gLabListSlash, x + 18, y + 2);
    Ui_DrawNumberZeroPadded(x + 27, y, PC_BOX_CRINS, 2);
}

s32 MenuFlags(const PcBoxOperationWindow* win, const Menu* menu) {
    // This base lacks bits 0x2 and 0x10. Adding 0x2 gives 0xFFEF for the list being steered, and
    // adding 0x10 gives 0xFFFD for a source list whose choice is held while the target is picked.
    // In the button and message states neither bit is set for either list.
    s32 flags = 0xFFED;
    switch (win->state) {
    case PC_BOX_OP_SOURCE:
        flags |= menu == win->sourceMenu ? 2 : 0;
        break;
    case PC_BOX_OP_REORDER:
        flags = menu == &win->tobikBoxMenu ? 0xFFEF : flags;
        break;
    case PC_BOX_OP_VIEW:
        flags |= menu == win->sourceMenu ? 2 : 0;
        break;
    case PC_BOX_OP_MOVE_TARGET:
    case PC_BOX_OP_EXCHANGE_TARGET:
        flags |= menu == win->sourceMenu ? 0x10 : (menu == win->targetMenu ? 2 : 0);
        break;
    default:
        break;
    }
    return flags;
}

} // namespace LabBoxDraw

extern "C" {

void PcBox_DrawTobikBoxRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* /*arg*/) {
    using namespace LabBoxDraw;
    const auto* entry = static_cast<const LabPCBoxEntry*>(item);
    UiKit::FlatFill(x, y + 1, 206, 26, gLabTerminalData.panelEnv);
    UiKit::FlatFill(x, y, 206, 1, gLabTerminalData.panelPrim);
    UiKit::FlatFill(x, y + 27, 206, 1, gLabTerminalData.panelPrim);
    // Bit 0x10 belongs to a held source row and 0x8 to the row picked up for reordering; both get
    // the selection panel.
    if ((flags & 0x18) != 0) {
        UiKit::FlatFill(x + 3, y + 3, 200, 22, gLabTerminalData.selection);
    }
    // A row without an entry still gets its background and lines, but there is no box to read
    // from.
    if (entry == nullptr) {
        return;
    }
    char number[24];
    BoxNumber(number, sizeof number, index + 1);
    UiKit::BeginText(kFont20, 0, RowText(entry->box, flags));
    UiKit::Print(x + 8, y + 4, number);
    UiKit::EndText();
    if (entry->box->count != 0) {
        Ui_DrawImageInStrips(&gLabTerminalData.heldBoxImage, x + 120, y + 4);
    }
    Count(x + 152, y + 8, entry->box->count);
}

// Same build-up as the other list's row, but 260 by 56 instead of 206 by 28. These sizes have to
// match those given to Menu_Init in PcBox_InitOperationWindow, or rows overlap or leave gaps.
void PcBox_DrawTarvelBoxRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* /*arg*/) {
    using namespace LabBoxDraw;
    const auto* entry = static_cast<const LabPCBoxEntry*>(item);
    UiKit::FlatFill(x, y + 1, 260, 54, gLabTerminalData.panelEnv);
    UiKit::FlatFill(x, y, 260, 1, gLabTerminalData.panelPrim);
    UiKit::FlatFill(x, y + 55, 260, 1, gLabTerminalData.panelPrim);
    if ((flags & 0x18) != 0) {
        UiKit::FlatFill(x + 3, y + 3, 254, 50, gLabTerminalData.selection);
    }
    if (entry == nullptr) {
        return;
    }
    char number[24];
    BoxNumber(number, sizeof number, index + 1);
    UiKit::BeginText(kFont24, 0, RowText(entry->box, flags));
    UiKit::Print(x + 8, y + 16, number);
    UiKit::EndText();
    UiKit::BeginText(kFont16, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::PrintNumber(x + 176, y + 20, gPcBoxTexts.countFormat, entry->box->count, PC_BOX_CRINS);
    UiKit::EndText();
    if (entry->box->count != 0) {
        Ui_DrawImageInStrips(&gLabTerminalData.heldBoxImage, x + 140, y + 16);
    }
}

void PcBox_DrawStorageLabel(s32 x, s32 y, s32 flags, s32 kind) {
    using namespace LabBoxDraw;
    // The width equals that of the rows below the label, and the height of 44 puts the first row
    // at y + 60 when the label is at y + 16.
    Ui_FillRectPrimEnvColor(x, y, kind == 0 ? 206 : 260, 44,
                            (flags & 2) != 0 ? &gLabTerminalData.cursor : &gLabTerminalData.panelPrim,
                            &gLabTerminalData.panelEnv);
    if (kind == 0) {
        LabTerminal_DrawCartridgeIcon(x + 1, y + 9);
    } else {
        Ui_DrawImageInStrips(&gLabTerminalData.consoleIcon, x + 2, y + 9);
    }
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(kind == 0 ? x + 25 : x + 44, y + 12, gPcBoxTexts.storageLabels[kind == 0 ? 0 : 1]);
    UiKit::EndText();
}

void PcBox_DrawOperationWindow(PcBoxOperationWindow* win) {
    using namespace LabBoxDraw;
    // A nonzero result skips the contents for this frame, so nothing is drawn inside a frame that
    // is not ready for it.
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Window_DrawFrame(&win->footerFrame);
    const Color_RGBA8& fill = gLabTerminalData.fill;
    // Five strips fill the window around the lists and leave two openings: 206 wide from x + 16 to
    // 222, and 260 wide from 288 to 548. Each is 268 high, which holds the 44 of the label and 224
    // of rows, that is eight rows of 28 or four of 56.
    UiKit::FlatFill(f.x + 6, f.y + 6, f.width - 12, 10, fill);
    UiKit::FlatFill(f.x + 6, f.y + 284, f.width - 12, 10, fill);
    UiKit::FlatFill(f.x + 6, f.y + 16, 10, 268, fill);
    UiKit::FlatFill(f.x + f.width - 16, f.y + 16, 10, 268, fill);
    UiKit::FlatFill(f.x + 222, f.y + 16, 66, 268, fill);
    Ui_DrawTexturedDivider(f.x, f.y + 293, f.width, &gUiFrameStandard);
    Ui_DrawTexturedFrameDecal(f.x + 14, f.y + 14, 210, 272, &gUiFrameStandard);
    Ui_DrawTexturedFrameDecal(f.x + 286, f.y + 14, 264, 272, &gUiFrameStandard);
    // The position in this array is the value of operationCursor.index, so the order must stay in
    // step with the operation titles and the operation values used when a button is chosen.
    ImageButton* buttons[6] = {&win->moveToQZXButton, &win->moveToTobikButton, &win->reorderButton,
                               &win->exchangeButton,  &win->viewButton,        &win->backButton};
    for (s32 i = 0; i < 6; i++) {
        // Once an operation is running its button stays marked with 0x10 instead of the cursor
        // flag, showing what is being done while the cursor is in a list.
        const s32 chosen = win->state == PC_BOX_OP_BUTTONS ? UI_ITEM_CURSOR : 0x10;
        ImageButton_Draw(buttons[i], i == win->operationCursor.index ? chosen : 0);
    }
    PcBox_DrawStorageLabel(f.x + 16, f.y + 16, 2, 0);
    PcBox_DrawStorageLabel(f.x + 288, f.y + 16, 2, 1);
    Menu_DrawInlineItems(&win->tobikBoxMenu, f.x + 16, f.y + 60, MenuFlags(win, &win->tobikBoxMenu), nullptr);
    Menu_DrawInlineItems(&win->tarvelBoxMenu, f.x + 288, f.y + 60, MenuFlags(win, &win->tarvelBoxMenu), nullptr);
    if (win->state == PC_BOX_OP_BUTTONS) {
        const s32 op = std::clamp(win->operationCursor.index, 0, 5);
        LabItem_DrawTitleText(win->footerFrame.x + 88, win->footerFrame.y, gPcBoxTexts.operationTitles[op],
                              &gLabTerminalData.panelPrim);
    } else if (win->state == PC_BOX_OP_MESSAGE) {
        TextBox_Draw(&win->textBox);
    }
}

// The window ends up holding pointers into itself (title, table and flags) and into box->crins. It
// must therefore stay at the same address after this call, and the box must outlive it.
void PcBox_InitListWindow(PcBoxListWindow* win, s32 x, s32 y, PcBoxStorage* box, VorpIconRenderer* renderer,
                          s32 isTarvel, s32 boxIndex) {
    using namespace LabBoxDraw;
    *win = PcBoxListWindow{};
    const char* kind = gPcBoxTexts.kindNames[isTarvel != 0 ? 1 : 0];
    char number[24];
    BoxNumber(number, sizeof number, boxIndex + 1);
    std::snprintf(win->title, sizeof win->title, "%s%s", kind != nullptr ? kind : "", number);
    Window_SetRect(&win->window.frame, x, y, kListWidth, kListHeight);
    win->window.frame.style = kListStyle;
    win->window.frame.color = gLabTerminalData.fill;
    win->window.title = win->title;
    // The stored count is clamped so that a value out of range cannot make the table reach past
    // the box's array.
    TableView_Initialize(&win->crins, box->crins, sizeof(BattleCrin), PC_BOX_CRINS,
                         std::clamp(box->count, 0, PC_BOX_CRINS));
    GridMenu_Init(&win->menu, &win->crins, win->itemFlags, PcBox_DrawListCell, kColumns, kCellWidth, kCellHeight);
    win->menu.options |= MENU_OPTION_CURSOR_FRAME;
    win->iconRenderer = renderer;
    if (renderer != nullptr) {
        VorpIcon_ResetSlots(renderer);
        for (s32 i = 0; i < win->crins.count; i++) {
            // Slot i holds the creature of cell i; PcBox_DrawListCell asks for its image by that
            // same index.
            VorpIcon_SetCrinSlot(renderer, i, &box->crins[i], UiKit::To5551(gLabTerminalData.fill));
        }
    }
}

s32 PcBox_UpdateListCursor(PcBoxListWindow* win) {
    using namespace LabBoxDraw;
    // Movement uses up the frame, so A and B are read once the cursor rests. The result for A is
    // the cell plus one, which keeps cell 0 apart from no answer.
    if (GridMenu_UpdateCursor(&win->menu) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kA)) {
        return win->menu.cursor + 1;
    }
    if (Cont_Player1Pressed(kB)) {
        AudioService_Calls()->playSystemSound(kSoundCancel);
        return -1;
    }
    return 0;
}

void PcBox_DrawListCell(s32 x, s32 y, void* item, s32 index, s32 flags, void* renderer) {
    using namespace LabBoxDraw;
    UiKit::FlatFill(x + 1, y + 1, 88, 46, gLabTerminalData.fill);
    UiKit::FlatFill(x + 1, y + 47, 88, 18, gLabTerminalData.panelEnv);
    UiKit::FlatFill(x, y, 90, 1, gLabTerminalData.panelPrim);
    UiKit::FlatFill(x, y + 65, 90, 1, gLabTerminalData.panelPrim);
    UiKit::FlatFill(x, y + 1, 1, 64, gLabTerminalData.panelPrim);
    UiKit::FlatFill(x + 89, y + 1, 1, 64, gLabTerminalData.panelPrim);
    const auto* crin = static_cast<const BattleCrin*>(item);
    if (crin == nullptr) {
        return;
    }
    if ((flags & 0x10) != 0) {
        UiKit::FlatFill(x + 3, y + 3, 84, 44, gLabTerminalData.selection);
        UiKit::FlatFill(x + 3, y + 47, 84, 16, gLabTerminalData.selection);
    }
    Ui_DrawImageInStrips(&gLabTerminalData.levelGlyph, x + 4, y + 36);
    Ui_DrawNumber(x + 14, y + 34, crin->level, 3);
    // The extra zero byte ends the text even when the nickname fills its whole field.
    char nickname[sizeof crin->nickname + 1] = {};
    std::memcpy(nickname, crin->nickname, sizeof crin->nickname);
    UiKit::BeginText(kFont16, 0, gUiTextColors[UI_TEXT_NORMAL]);
    // Applies to the Print that follows, so nothing may be printed between the two calls.
    TextService_Calls()->fitNextText(x + 4, x + 87, 0);
    UiKit::Print(x + 5, y + 48, nickname);
    UiKit::EndText();
    auto* icons = static_cast<VorpIconRenderer*>(renderer);
    // Without a renderer, or while a slot has no image, the cell is drawn without its icon.
    u8* image = icons != nullptr ? VorpIcon_GetImage(icons, index) : nullptr;
    if (image != nullptr) {
        UiService_Calls()->drawTextureRgba16(x + 44, y + 4, 40, 40, image, 40, 0);
    }
}

void PcBox_DrawList(PcBoxListWindow* win, s32 flags) {
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    if (win->iconRenderer != nullptr) {
        // The slots are processed before the grid is drawn, because the cells fetch their images
        // during that drawing.
        VorpIcon_ProcessAllSlots(win->iconRenderer);
        BgStage_DrawFrame();
    }
    GridMenu_DrawInlineItems(&win->menu, win->window.frame.x + 6, win->window.frame.y + 6, flags, win->iconRenderer);
}

void PcBox_DrawScreen(PcBoxScreen* screen) {
    BgStage_DrawFrame();
    LabItem_DrawBackground();
    switch (screen->state) {
    case PC_BOX_CONTENTS:
        PcBox_DrawList(&screen->listWindow, 0xFFEF);
        break;
    case PC_BOX_STATUS:
        // Compared with the contents state this mask has 0x10 in place of 0x2: the chosen cell is
        // shown as held while the status window is in front. The status window comes second for
        // that reason.
        PcBox_DrawList(&screen->listWindow, 0xFFFD);
        PcBox_DrawCrinStatusWindow(&screen->statusWindow);
        break;
    case PC_BOX_SAVE_PROMPT:
        PcBox_DrawOperationWindow(&screen->operationWindow);
        SavePrompt_Draw(&screen->savePrompt);
        break;
    default:
        PcBox_DrawOperationWindow(&screen->operationWindow);
        break;
    }
}

} // extern "C"
