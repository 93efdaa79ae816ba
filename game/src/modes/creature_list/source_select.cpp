/*
 * Runs the popup that picks which storage sources feed a creature list, with a side list of boxes
 * for two of its rows. Setting it up turns the boxes' checked state into row flags, and toggling
 * works on those flags until OK writes them back, so backing out leaves the boxes as they were.
 * Each frame the input goes either to the source rows or to the open box list, chosen by
 * openBoxList. A popup update yields 1 when accepted, -1 when cancelled and 0 while it goes on.
 */
#include "game/modes/creature_list/creature_list.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/text/print_buffer.h"
#include "game/ui/ui_graphics.h"

#include <algorithm>

namespace LabPCSourceSelect {

constexpr s32 kWidth = 308;
constexpr s32 kHeight = 206;
constexpr s32 kRowHeight = 28;
constexpr s32 kSourceRowWidth = 296;
constexpr s32 kBoxRowWidth = 156;
constexpr s32 kOkRow = 3;
constexpr s32 kFont20 = 8;
constexpr s32 kLineHeight = 28;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundCursor = 1;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;

void Sound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

// Tests for the literals 1 and 2, while UpdateSources stores a row number in openBoxList, so
// LAB_PC_SOURCE_TOBIK and LAB_PC_SOURCE_CART must keep those values. Anything else, including 0
// for no open list, gives null.
LabBoxListWindow* OpenList(LabSourceSelectWindow* window) {
    if (window->openBoxList == 1) {
        return &window->tobikBoxes;
    }
    return window->openBoxList == 2 ? &window->cartBoxes : nullptr;
}

// Goes by row, whether or not its list is open, which lets the draw code show boxes before they
// are entered. Null marks a row without a box list, OK included.
LabBoxListWindow* ListOfRow(LabSourceSelectWindow* window, s32 row) {
    if (row == LAB_PC_SOURCE_TOBIK) {
        return &window->tobikBoxes;
    }
    return row == LAB_PC_SOURCE_CART ? &window->cartBoxes : nullptr;
}

// A menu without items counts as zero, so loops over the list do nothing.
s32 ListCount(const LabBoxListWindow* list) {
    return list->menu.items != nullptr ? list->menu.items->count : 0;
}

// Nothing stands in for a mark without its pixels.
void DrawMark(const UiImage& image, s32 x, s32 y) {
    Ui_DrawImageInStrips(&image, x, y);
}

// The kit's rule: the pair's first colour under the cursor, its second elsewhere.
void RowText(s32 x, s32 y, const char* text, s32 flags) {
    const s32 pair = (flags & LAB_PC_ROW_EMPTY) != 0 ? UI_TEXT_DISABLED : UI_TEXT_NORMAL;
    const Color_RGBA8 colour = gUiTextColors[pair + ((flags & MENU_ITEM_CURSOR) != 0 ? 0 : 1)];
    UiKit::BeginText(kFont20, 0, colour);
    UiKit::Print(x, y, text != nullptr ? text : "");
    UiKit::EndText();
}

// Where a row has a box list, the flags of the single boxes decide and the row's own flag is not
// consulted. The other rows have just their own flag to write.
void ApplyAll(LabSourceSelectWindow* window) {
    for (s32 row = 0; row < LAB_PC_SOURCES; row++) {
        LabBoxListWindow* list = ListOfRow(window, row);
        if (list != nullptr) {
            LabBoxList_ApplyChecks(list);
        } else {
            LabSourceSelect_ApplyCheck(window, row);
        }
    }
}

// Needs openBoxList to be 1 or 2. A list result of 2 steps back to the source rows, 1 stays in the
// list but refreshes the parent row's mark, and -1 closes the whole popup, not just the list.
s32 UpdateOpenList(LabSourceSelectWindow* window) {
    LabBoxListWindow* list = OpenList(window);
    const s32 result = LabBoxList_Update(list);
    if (result == 2) {
        window->openBoxList = 0;
    } else if (result == 1) {
        LabSourceSelect_SyncSourceCheck(window, list);
    } else if (result == -1) {
        return -1;
    }
    return 0;
}

s32 UpdateSources(LabSourceSelectWindow* window) {
    const s32 dpad = Ui_HandleVerticalSelectionInput(&window->cursor);
    const s32 row = window->cursor.index;
    // A direction takes the frame for itself, so an A or B press arriving with it is not looked
    // at.
    if (dpad != 0) {
        if (dpad == MENU_DPAD_RIGHT && (row == LAB_PC_SOURCE_TOBIK || row == LAB_PC_SOURCE_CART)) {
            Sound(kSoundCursor);
            window->openBoxList = row;
        }
        return 0;
    }
    if (Cont_Player1Pressed(kA)) {
        Sound(kSoundConfirm);
        // Tested before the toggle below, because OK has no source or boxes behind it.
        if (row == kOkRow) {
            ApplyAll(window);
            return 1;
        }
        window->itemFlags[row] ^= LAB_PC_ROW_CHECKED;
        LabBoxListWindow* list = ListOfRow(window, row);
        if (list != nullptr) {
            // The row flag has already flipped, and its new value goes to each box. A row marked
            // because 1 of its 3 boxes is on therefore clears all 3 on the first press and checks
            // all 3 on the second.
            LabBoxList_SetAllChecked(list, (window->itemFlags[row] & LAB_PC_ROW_CHECKED) != 0 ? 1 : 0);
        }
        return 0;
    }
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        return -1;
    }
    return 0;
}

} // namespace LabPCSourceSelect

extern "C" {

LabSourceSelectData gLabSourceSelectData = {
    .textColors = {{48, 56, 96, 255}, {32, 40, 72, 255}},
};

// The two bits are independent: a checked box without entries gives both, an unchecked box with
// entries gives 0.
s32 LabBoxList_GetBoxFlags(const LabPCBox* box) {
    const s32 checked = box->checked != 0 ? LAB_PC_ROW_CHECKED : 0;
    return box->entries.count > 0 ? checked : checked | LAB_PC_ROW_EMPTY;
}

// Reloads the flags from the boxes and so overwrites pending toggles; it belongs to set-up, not to
// the frame loop.
void LabBoxList_UpdateItemFlags(LabBoxListWindow* list) {
    for (s32 i = 0; i < LabPCSourceSelect::ListCount(list); i++) {
        const auto* box = static_cast<const LabPCBox*>(Menu_ItemAt(list->menu.items, i, 1));
        list->menu.itemFlags[i] = static_cast<u16>(LabBoxList_GetBoxFlags(box));
    }
}

void LabBoxList_Init(LabBoxListWindow* list, s32 x, s32 y, ByteMatrix* boxes, u16* flags, const Color_RGBA8* colour) {
    using namespace LabPCSourceSelect;
    *list = LabBoxListWindow{};
    // The extra 8 leaves 4 pixels above and below the rows, matching the f.y + 4 in
    // LabBoxList_Draw. Three boxes give 3 * 28 + 8 = 92.
    Window_SetRect(&list->frame, x, y, kBoxRowWidth, boxes->count * kRowHeight + 8);
    if (colour != nullptr) {
        list->frame.color = *colour;
    }
    Menu_Init(&list->menu, boxes, flags, LabBoxList_DrawBoxName, kBoxRowWidth, kRowHeight);
    // Has to follow Menu_Init, since it reaches both items and flags through the menu.
    LabBoxList_UpdateItemFlags(list);
}

// Returns 2 when Left leaves the list, 1 when A toggled a box, -1 on B and 0 otherwise. A toggle
// changes the pending flag alone; box->checked waits for LabBoxList_ApplyChecks.
s32 LabBoxList_Update(LabBoxListWindow* list) {
    using namespace LabPCSourceSelect;
    const s32 dpad = Menu_UpdateCursor(&list->menu);
    if (dpad == MENU_DPAD_LEFT) {
        Sound(kSoundCursor);
        return 2;
    }
    if (dpad != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kA)) {
        Sound(kSoundConfirm);
        list->menu.itemFlags[list->menu.cursor] ^= LAB_PC_ROW_CHECKED;
        return 1;
    }
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        return -1;
    }
    return 0;
}

void LabBoxList_Draw(LabBoxListWindow* list, s32 flags) {
    const WindowFrame& f = list->frame;
    Ui_DrawTexturedFrame(f.x - 6, f.y - 6, f.width + 12, f.height + 12, &gUiFrameStandard);
    Window_DrawFrame(&list->frame);
    // The two masks differ in bit 1 alone, the same bit the caller sets in flags when this list
    // has the input.
    Menu_DrawInlineItems(&list->menu, f.x, f.y + 4, (flags & 2) != 0 ? 0xFFEF : 0xFFED, nullptr);
}

// Touches the check bit alone, so an empty box keeps LAB_PC_ROW_EMPTY and with it the disabled
// text colour.
void LabBoxList_SetAllChecked(LabBoxListWindow* list, s32 on) {
    for (s32 i = 0; i < LabPCSourceSelect::ListCount(list); i++) {
        if (on != 0) {
            list->menu.itemFlags[i] |= LAB_PC_ROW_CHECKED;
        } else {
            list->menu.itemFlags[i] &= static_cast<u16>(~LAB_PC_ROW_CHECKED);
        }
    }
}

void LabBoxList_ApplyChecks(LabBoxListWindow* list) {
    for (s32 i = 0; i < LabPCSourceSelect::ListCount(list); i++) {
        auto* box = static_cast<LabPCBox*>(Menu_ItemAt(list->menu.items, i, 1));
        box->checked = (list->menu.itemFlags[i] & LAB_PC_ROW_CHECKED) != 0 ? 1 : 0;
    }
}

// One checked box is enough to mark the source, while it counts as empty only if no box has
// entries. Boxes with 0 and 5 entries, the first one checked, give LAB_PC_ROW_CHECKED alone; a
// source without boxes gives LAB_PC_ROW_EMPTY.
s32 LabSourceSelect_GetSourceFlags(const LabPCSource* source) {
    bool any = false;
    bool checked = false;
    for (s32 b = 0; b < source->boxes.count; b++) {
        const LabPCBox* box = LabPCList_GetBox(source, b);
        any = any || box->entries.count > 0;
        checked = checked || box->checked != 0;
    }
    return (any ? 0 : LAB_PC_ROW_EMPTY) | (checked ? LAB_PC_ROW_CHECKED : 0);
}

void LabSourceSelect_UpdateItemFlags(LabSourceSelectWindow* window) {
    for (s32 s = 0; s < window->sourceMatrix->count && s < LAB_PC_SOURCES; s++) {
        window->itemFlags[s] =
            static_cast<u16>(LabSourceSelect_GetSourceFlags(LabPCList_GetSource(window->sourceMatrix, s)));
    }
}

// The row stays checked while at least one box is, and clearing the last box clears it. A list
// other than tobikBoxes is taken for cartBoxes, so the pointer must be one of this window's two.
void LabSourceSelect_SyncSourceCheck(LabSourceSelectWindow* window, LabBoxListWindow* list) {
    bool any = false;
    for (s32 i = 0; i < LabPCSourceSelect::ListCount(list); i++) {
        any = any || (list->menu.itemFlags[i] & LAB_PC_ROW_CHECKED) != 0;
    }
    const s32 row = list == &window->tobikBoxes ? LAB_PC_SOURCE_TOBIK : LAB_PC_SOURCE_CART;
    if (any) {
        window->itemFlags[row] |= LAB_PC_ROW_CHECKED;
    } else {
        window->itemFlags[row] &= static_cast<u16>(~LAB_PC_ROW_CHECKED);
    }
}

// Serves the sources without a box list, whose check is kept in box 0. If there is no such box,
// nothing is written.
void LabSourceSelect_ApplyCheck(LabSourceSelectWindow* window, s32 row) {
    LabPCBox* box = LabPCList_GetBox(LabPCList_GetSource(window->sourceMatrix, row), 0);
    if (box != nullptr) {
        box->checked = (window->itemFlags[row] & LAB_PC_ROW_CHECKED) != 0 ? 1 : 0;
    }
}

void LabSourceSelect_Init(LabSourceSelectWindow* window, s32 x, s32 y, ByteMatrix* sourceMatrix,
                          const Color_RGBA8* colour) {
    using namespace LabPCSourceSelect;
    *window = LabSourceSelectWindow{};
    window->sourceMatrix = sourceMatrix;
    if (colour == nullptr) {
        colour = &gLabPCListPopupColor;
    }
    Window_SetRect(&window->window.frame, x, y, kWidth, kHeight);
    window->window.frame.color = *colour;
    Window_SetRect(&window->textFrame, x + 6, y + 6, kWidth - 12, 64);
    window->textFrame.style = 6;
    window->textFrame.color = gLabSourceSelectData.textColors[0];
    window->textFrame.color2 = gLabSourceSelectData.textColors[1];
    // The frames stack within the height of 206: text from 6 to 70, list from 76 to 200, then a
    // margin of 6.
    Window_SetRect(&window->listFrame, x + 6, y + 76, kWidth - 12, 124);
    const WindowFrame& list = window->listFrame;
    // Centred in the 296 wide list frame, as (296 - 72) / 2 = 112, and placed at 92 to clear the
    // three rows, which end at 3 * 28 = 84.
    Window_InitLabeled(&window->okButton, list.x + 112, list.y + 92, 72, colour, gLabPCListTexts.selectOk);
    // Offsets (10, 12) as every confirmation button takes them: label x 10, font argument 12, so the label stays
    // inside the 24-high button.
    window->okButton.labelX = 10;
    window->okButton.fontSpacing = 12;
    LabPCSource* tobik = LabPCList_GetSource(sourceMatrix, LAB_PC_SOURCE_TOBIK);
    LabPCSource* cart = LabPCList_GetSource(sourceMatrix, LAB_PC_SOURCE_CART);
    // Both box lists start at the popup's right edge, level with their own rows: 28 is the top of
    // row 1 and 56 that of row 2.
    LabBoxList_Init(&window->tobikBoxes, x + kWidth, list.y + 28, &tobik->boxes, window->tobikBoxFlags, colour);
    LabBoxList_Init(&window->cartBoxes, x + kWidth, list.y + 56, &cart->boxes, window->cartBoxFlags, colour);
    Menu_Init(&window->menu, sourceMatrix, window->itemFlags, LabSourceSelect_DrawRow, kSourceRowWidth, kRowHeight);
    LabSourceSelect_UpdateItemFlags(window);
    window->cursor.controller = gPlayer1Controller;
    // One stop more than the source rows, because OK is a separate button. The cursor starts
    // there, so a single A press accepts the current choice.
    window->cursor.count = kOkRow + 1;
    window->cursor.index = kOkRow;
    window->menu.cursor = kOkRow;
    Input_SetRepeatController(gPlayer1Controller);
    window->openBoxList = 0;
}

s32 LabSourceSelect_Update(LabSourceSelectWindow* window) {
    using namespace LabPCSourceSelect;
    if (window->window.state != WINDOW_SETTLED && window->window.state != WINDOW_OPEN) {
        return 0;
    }
    const s32 result = window->openBoxList != 0 ? UpdateOpenList(window) : UpdateSources(window);
    // Input moves window->cursor while the rows are drawn from the menu, so the menu's copy is
    // refreshed whichever handler ran.
    window->menu.cursor = window->cursor.index;
    return result;
}

void LabSourceSelect_Draw(LabSourceSelectWindow* window, s32 flags) {
    using namespace LabPCSourceSelect;
    if (Window_UpdateAndDrawFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    Window_DrawFrame(&window->textFrame);
    Window_DrawFrame(&window->listFrame);
    Ui_DrawTexturedDivider(f.x, f.y + 69, f.width, &gUiFrameStandard);
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(kLineHeight);
    UiKit::Print(window->textFrame.x + 8, window->textFrame.y + 8,
                 gLabPCListTexts.selectInstruction != nullptr ? gLabPCListTexts.selectInstruction : "");
    UiKit::EndText();
    const WindowFrame& list = window->listFrame;
    const bool input = (flags & 2) != 0 && window->openBoxList == 0;
    const s32 row = window->cursor.index;
    s32 mask = 0xED;
    if (input && row != kOkRow) {
        mask = 0xEF;
        if (row == LAB_PC_SOURCE_TOBIK || row == LAB_PC_SOURCE_CART) {
            // Marks the rows where Right opens a list; for row 2 the offset is 28 * 2 + 9 = 65.
            DrawMark(gLabSourceSelectData.arrow, list.x + list.width - 17, list.y + kRowHeight * row + 9);
        }
    }
    Menu_DrawInlineItems(&window->menu, list.x, list.y, mask | 0xFF00, window);
    Window_DrawLabeled(&window->okButton, input && row == kOkRow ? 2 : 0);
    // The boxes of the row under the cursor are drawn even before they are entered. An open list
    // leaves window->cursor alone, so the list drawn here is also the one taking input.
    LabBoxListWindow* boxes = ListOfRow(window, row);
    if (boxes != nullptr) {
        LabBoxList_Draw(boxes, window->openBoxList != 0 ? 2 : 0);
    }
}

void LabSourceSelect_DrawRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace LabPCSourceSelect;
    const auto* source = static_cast<const LabPCSource*>(item);
    const bool checked = (flags & LAB_PC_ROW_CHECKED) != 0;
    DrawMark(checked ? gLabSourceSelectData.checked : gLabSourceSelectData.unchecked, x + 8, y + 4);
    // Drawn before the name so that the text lands on top of the highlight.
    if ((flags & MENU_ITEM_CURSOR) != 0) {
        Ui_DrawRoundedFrame(x + 42, y + 2, 232, 24, &D_80073520);
    }
    RowText(x + 48, y + 4, source != nullptr ? source->name : nullptr, flags);
}

void LabBoxList_DrawBoxName(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace LabPCSourceSelect;
    const auto* box = static_cast<const LabPCBox*>(item);
    const bool checked = (flags & LAB_PC_ROW_CHECKED) != 0;
    DrawMark(checked ? gLabSourceSelectData.checked : gLabSourceSelectData.unchecked, x + 8, y + 4);
    if ((flags & MENU_ITEM_CURSOR) != 0) {
        Ui_DrawRoundedFrame(x + 42, y + 2, 112, 24, &D_80073520);
        DrawMark(gLabSourceSelectData.arrow, x + 29, y + 5);
    }
    char label[LAB_PC_LABEL_BYTES];
    // The index counts from zero, so box 0 is labelled with 1; a null item is labelled with 0.
    PrintBuffer_FormatNumber(label, sizeof(label), gLabPCListTexts.boxLabelFormat, box != nullptr ? box->index + 1 : 0);
    RowText(x + 48, y + 4, label, flags);
}

// Accepting changed which boxes are checked, so the rows are rebuilt from the matrix first and
// then filtered and sorted. Cancelling skips that work, and both outcomes return to browsing.
void LabPCList_UpdateSourceSelect(LabPCListScreen* screen) {
    const s32 result = LabSourceSelect_Update(&screen->sourceSelect);
    if (result == 1) {
        LabPCList_FlattenEntries(&screen->rows, &screen->sourceMatrix);
        LabPCList_ApplyFiltersAndSort(screen);
    }
    if (result != 0) {
        screen->state = LAB_PC_BROWSE;
    }
}

void LabPCList_UnusedStub1(void) {}

} // extern "C"
