/*
 * Runs three input windows, for a level range, for types and for moves, plus a small two-picture
 * toggle. An Init call fills a window from the current filter; the caller then updates and draws
 * it until the update returns something other than stay. The type and move windows share one input
 * routine and one drawing routine, which reach either window through a struct of pointers, and
 * their Commit calls write the slots back to a filter, since updating alone leaves it untouched.
 * Slots hold list positions, not ids, so conversions run on the way in and on the way out. Texts,
 * colours and the move order come from one shared global.
 */
#include "game/modes/creature_list/filter_windows.h"
#include "game/modes/services/audio_calls.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/lab_terminal/crin_status.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/ui/ui_graphics.h"

#include <algorithm>

namespace LabFilterWindows {

constexpr s32 kTitledStyle = 0x800; // title tab, filled
constexpr s32 kLevelWidth = 316;
constexpr s32 kLevelHeight = 80;
constexpr s32 kFilterHeight = 288;
constexpr s32 kTypeWidth = 342;
constexpr s32 kMoveWidth = 404;
constexpr s32 kButtonWidth = 92;
constexpr s32 kMoveSlotWidth = 152;
constexpr s32 kListRows = 8;
constexpr s32 kTypeCellWidth = 174;
constexpr s32 kMoveCellWidth = 212;
constexpr s32 kCellHeight = 28;
// Three digits of the first number, three of the second, and one stop for both buttons together,
// which is index 6.
constexpr s32 kLevelPositions = 7;
constexpr s32 kButtonsPosition = 6;
constexpr s32 kFont20 = 8;
constexpr s32 kCursorSize = 26;
// The two masks differ only in bit 0x02, the one that lets the list's cursor frame show.
constexpr s32 kListMaskClosed = 0xFFED;
constexpr s32 kListMaskOpen = 0xFFEF;
constexpr s32 kLitSlot = 2;
// The slot being filled stays marked in this second manner while the list has the input, so the
// player can see which slot the choice will go to.
constexpr s32 kLitSlotWhileListOpen = 16;
constexpr s32 kDpadAny = 0x0F00;
constexpr s32 kDpadLeftRight = 0x0300;
constexpr s32 kDpadUpDown = 0x0C00;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;
constexpr u16 kLeft = 0x0200;
constexpr u16 kRight = 0x0100;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr s32 kToggleOn = 0x08;
constexpr s32 kToggleDisabled = 0x01;

void Sound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

void InitButton(LabeledButton* button, s32 x, s32 y, s32 width, const char* label) {
    Window_InitLabeled(button, x, y, width, &gLabFilterWindowData.buttonColor, label);
}

// The whole window is reset first, so nothing from an earlier use survives; style, colour and
// title must therefore be set after that.
void InitWindow(Window* window, s32 x, s32 y, s32 w, s32 h, const char* title, const Color_RGBA8& colour) {
    *window = Window{};
    Window_SetRect(&window->frame, x, y, w, h);
    window->frame.style = kTitledStyle;
    window->frame.color = colour;
    window->title = title;
}

// Nothing stands in for an arrow without its pixels.
void DrawArrow(const UiImage& image, s32 x, s32 y) {
    Ui_DrawImageInStrips(&image, x, y);
}

// A digit as the console font prints it: the two-byte full-width form.
void PrintFilterDigit(s32 x, s32 y, s32 digit) {
    // The remainder lets callers pass a number whose higher digits are still attached: 57 prints
    // as 7, with second byte 0xB7.
    const char text[3] = {static_cast<char>(0xA3), static_cast<char>(0xB0 + digit % 10), 0};
    UiKit::Print(x, y, text);
}

// A null text draws nothing, which covers texts of the shared data that have not been set.
void PrintIn(s32 font, s32 x, s32 y, const char* text, const Color_RGBA8& colour) {
    if (text == nullptr) {
        return;
    }
    UiKit::BeginText(font, 0, colour);
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

// The level window's horizontal position decides what the d-pad's up and down change.
void ApplyLevelPosition(LabLevelInputWindow* window) {
    // Positions run left to right while cursorDigit counts from the ones, hence the subtraction:
    // position 0 gives digit 2 (hundreds) of the first number, position 3 gives digit 2 of the
    // second, position 5 its ones.
    const s32 position = window->selection.index;
    if (position < 3) {
        window->focus = 0;
        window->minLevel.cursorDigit = 2 - position;
    } else if (position < kButtonsPosition) {
        window->focus = 1;
        window->maxLevel.cursorDigit = 5 - position;
    } else {
        window->focus = 2;
        // Reaching the buttons starts on gather each time, so clear takes a further step down.
        window->cursor.index = 0;
    }
}

// Goes from list position to type id to name table index. A position outside the list, a table
// index out of range or absent names all end in nullptr, which SlotLabel turns into the empty-slot
// text.
const char* TypeName(s32 position) {
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    const s32 type = LabPCList_ListIndexToTypeId(position);
    const s32 table = type >= 0 ? Type_ToTableIndex(type) : -1;
    if (art.typeNames == nullptr || table < 0 || table >= art.typeCount) {
        return nullptr;
    }
    return art.typeNames[table];
}

// Takes the zero-based move index, not the move id. The -1 of an empty slot is accepted and gives
// nullptr.
const char* MoveName(s32 moveIndex) {
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    if (art.moveNames == nullptr || moveIndex < 0 || moveIndex >= art.moveCount) {
        return nullptr;
    }
    return art.moveNames[moveIndex];
}

const char* SlotLabel(const char* name) {
    return name != nullptr ? name : gLabFilterWindowData.emptySlot;
}

// The slots, buttons and list cursor of both list windows; returns the window's result.
struct SlotWindow {
    // These point into the window itself, so what UpdateSlotWindow changes through them lasts,
    // although the struct is rebuilt for each call.
    Window* window;
    LabFilterSlot* slots;
    s32 slotCount;
    LabeledButton* clearButton;
    LabeledButton* gatherButton;
    // Index 0 to slotCount - 1 is a slot, slotCount is gather and slotCount + 1 is clear.
    ChoiceCursor* cursor;
    ScrollList* list;
    u16* flags;
    s32* mode;
};

// Two states in mode: 0 moves over slots and buttons, 1 picks a row for the slot under the cursor.
// Only state 0 can return a result that ends the window. nameOf turns a list position into the
// label for the filled slot.
s32 UpdateSlotWindow(const SlotWindow& w, const char* (*nameOf)(s32 position)) {
    if (*w.mode == 0) {
        // A cursor move uses up the frame, so a button pressed at the same moment cannot act on an
        // entry the player has only just reached.
        if (Ui_HandleVerticalSelectionInput(w.cursor) != 0) {
            return LAB_FILTER_STAY;
        }
        if (Cont_Player1Pressed(kB)) {
            Sound(kSoundCancel);
            return LAB_FILTER_CANCEL;
        }
        if (!Cont_Player1Pressed(kA)) {
            return LAB_FILTER_STAY;
        }
        const s32 at = w.cursor->index;
        if (at < w.slotCount) {
            Sound(kSoundConfirm);
            *w.mode = 1;
            return LAB_FILTER_STAY;
        }
        if (at == w.slotCount) {
            Sound(kSoundConfirm);
            return LAB_FILTER_GATHER;
        }
        // Past the slots and gather, only clear is left. It was disabled at Init if the filter was
        // empty, and filling slots here does not enable it.
        if ((w.clearButton->flags & UI_ITEM_DISABLED) != 0) {
            Sound(kSoundRefused);
            return LAB_FILTER_STAY;
        }
        Sound(kSoundConfirm);
        return LAB_FILTER_CLEAR;
    }
    if (ScrollList_UpdateCursor(w.list) != 0) {
        return LAB_FILTER_STAY;
    }
    // With the list open, B only closes the list: the slot keeps what it had and the window stays.
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        *w.mode = 0;
        return LAB_FILTER_STAY;
    }
    if (!Cont_Player1Pressed(kA)) {
        return LAB_FILTER_STAY;
    }
    const s32 row = w.list->cursor;
    // The range test comes first because row indexes the flags next. A row already marked is
    // refused, whether another slot or this one holds it, so the same entry cannot be picked
    // twice.
    if (row < 0 || row >= w.list->items->count || (w.flags[row] & LAB_FILTER_ROW_CHOSEN) != 0) {
        Sound(kSoundRefused);
        return LAB_FILTER_STAY;
    }
    Sound(kSoundConfirm);
    LabFilterSlot& slot = w.slots[std::clamp(w.cursor->index, 0, w.slotCount - 1)];
    // The old row is released before the new one is marked. If the slot held row 3 and row 7 is
    // picked, row 3 loses its mark and can be chosen again. The -1 of an empty slot must not reach
    // the flags.
    if (slot.index >= 0) {
        w.flags[slot.index] &= static_cast<u16>(~LAB_FILTER_ROW_CHOSEN);
    }
    w.flags[row] |= LAB_FILTER_ROW_CHOSEN;
    slot.index = row;
    slot.button.label = SlotLabel(nameOf(row));
    *w.mode = 0;
    // Steps on to the next slot, and from the last one to gather. With two slots, filling slot 1
    // moves the cursor to 2, the gather button.
    w.cursor->index = std::min(w.cursor->index + 1, w.slotCount);
    return LAB_FILTER_STAY;
}

// frameX and listX are offsets from the window's corner, whereas the buttons were given their own
// positions at Init. Nothing inside is drawn while the frame call returns non-zero.
void DrawSlotWindow(const SlotWindow& w, s32 frameX, s32 frameW, s32 listX, bool inlineRows) {
    if (Window_UpdateAndDrawFrame(w.window) != 0) {
        return;
    }
    const WindowFrame& f = w.window->frame;
    const bool listOpen = *w.mode == 1;
    for (s32 i = 0; i < w.slotCount; i++) {
        const s32 lit = w.cursor->index == i ? (listOpen ? kLitSlotWhileListOpen : kLitSlot) : 0;
        Window_DrawLabeled(&w.slots[i].button, lit);
    }
    const s32 gatherLit = !listOpen && w.cursor->index == w.slotCount ? kLitSlot : 0;
    const s32 clearLit = !listOpen && w.cursor->index == w.slotCount + 1 ? kLitSlot : 0;
    Window_DrawLabeled(w.gatherButton, gatherLit);
    Window_DrawLabeled(w.clearButton, clearLit);
    Ui_DrawTexturedFrame(f.x + frameX, f.y + 14, frameW, 260, &gUiFrameStandard);
    // The list's cursor frame shows only while the list has the input.
    const s32 mask = listOpen ? kListMaskOpen : kListMaskClosed;
    // The two lists hold their rows differently. A type row holds a pointer, and that pointer is
    // what its row callback expects; a move row is a single byte, and its callback expects the
    // address of that byte. Swapping the calls would make the callbacks misread their item.
    if (inlineRows) {
        ScrollList_DrawInlineItems(w.list, f.x + listX, f.y + 32, mask, nullptr);
    } else {
        ScrollList_DrawItems(w.list, f.x + listX, f.y + 32, mask, nullptr);
    }
}

// One line, 26 of band and one more line fill the 28 of kCellHeight exactly, so a change to either
// needs the other.
void DrawRowBand(s32 x, s32 y, s32 width, s32 flags) {
    const LabFilterWindowData& d = gLabFilterWindowData;
    UiKit::FlatFill(x, y, width, 1, d.rowLine);
    UiKit::FlatFill(x, y + 1, width, 26, (flags & LAB_FILTER_ROW_CHOSEN) != 0 ? d.rowChosen : d.rowBand);
    UiKit::FlatFill(x, y + 27, width, 1, d.rowLine);
}

void DrawRowText(s32 x, s32 y, s32 number, s32 digits, s32 nameX, const char* name, s32 flags) {
    // The number is drawn before the name is checked, so a row without a name still shows its
    // place in the list.
    Ui_DrawNumberZeroPadded(x + 9, y + 8, number, digits);
    if (name == nullptr) {
        return;
    }
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    Font_SetColorForFlags(flags);
    UiKit::Print(x + nameX, y + 4, name);
    UiKit::EndText();
}

} // namespace LabFilterWindows

extern "C" {

// Members not named here start at zero: the texts are null, and moveOrderLoaded is 0, which
// selects id order.
LabFilterWindowData gLabFilterWindowData = {
    .windowColor = {24, 40, 72, 255},
    .buttonColor = {80, 120, 200, 255},
    .rowBand = {32, 48, 88, 255},
    .rowLine = {16, 24, 48, 255},
    .rowChosen = {120, 80, 40, 255},
    .separatorColor = {200, 200, 255, 255},
};

s32 LabPCList_ListIndexToTypeId(s32 index) {
    if (index < 0 || index >= LAB_FILTER_TYPE_COUNT) {
        return -1;
    }
    if (index < 6) {
        return index;
    }
    // Skips the ids that have no row: positions 6 and 7 give 7 and 8, position 8 gives 20 and
    // position 14 gives 26.
    return index < 8 ? index + 1 : index + 12;
}

s32 LabPCList_TypeIdToListIndex(s32 type) {
    // Type 6 and 9-19 have no place in the list: a filter holding one keeps its slot empty.
    if (type < 0 || type == 6 || (type > 8 && type < 20) || type > 26) {
        return -1;
    }
    // The reverse of LabPCList_ListIndexToTypeId: 7 gives 6, 8 gives 7, 20 gives 8 and 26 gives
    // 14. The two must change together, or a committed filter would reopen on other rows.
    if (type < 20) {
        return type > 6 ? type - 1 : type;
    }
    return type - 12;
}

// An empty slot's -1 comes back as -1, and both the labels and the commit rely on that.
s32 LabPCList_MoveListIndexToMoveIndex(s32 position) {
    if (position < 0 || position >= LAB_FILTER_MOVE_COUNT) {
        return -1;
    }
    return gLabFilterWindowData.moveOrderLoaded != 0 ? gLabFilterWindowData.moveOrder[position] : position;
}

s32 LabPCList_MoveIndexToMoveListIndex(s32 moveIndex) {
    if (moveIndex < 0 || moveIndex >= LAB_FILTER_MOVE_COUNT) {
        return -1;
    }
    // One flag vouches for both tables, so it may be set only once moveOrder and its inverse are
    // both filled and agree.
    return gLabFilterWindowData.moveOrderLoaded != 0 ? gLabFilterWindowData.moveOrderInverse[moveIndex] : moveIndex;
}

/* ---- Level range ---- */

void LabPCList_InitLevelInputWindow(LabLevelInputWindow* window, s32 x, s32 y, const Color_RGBA8* colour, s32 first,
                                    s32 second, s32 filterOn) {
    using namespace LabFilterWindows;
    const LabFilterWindowData& d = gLabFilterWindowData;
    *window = LabLevelInputWindow{};
    InitWindow(&window->window, x, y, kLevelWidth, kLevelHeight, d.levelTitle,
               colour != nullptr ? *colour : d.windowColor);
    // Each number is clamped on its own, so 0 becomes 1 and 150 becomes 100. The two are not
    // compared with each other.
    window->minLevel = {std::clamp(first, 1, 100), 1, 100, 3, 0};
    window->maxLevel = {std::clamp(second, 1, 100), 1, 100, 3, 0};
    InitButton(&window->gatherButton, x + 210, y + 14, kButtonWidth, d.gather);
    InitButton(&window->clearButton, x + 210, y + 42, kButtonWidth, d.clear);
    if (filterOn == 0) {
        window->clearButton.flags |= UI_ITEM_DISABLED;
    }
    window->cursor = {gPlayer1Controller, 0, 2};
    // Position 2 is the ones digit of the first number and goes with focus 0 below. Both are set
    // directly because ApplyLevelPosition runs only after a left or right press.
    window->selection = {gPlayer1Controller, 2, kLevelPositions};
    Input_SetRepeatController(gPlayer1Controller);
    window->focus = 0;
}

s32 LabPCList_UpdateLevelInput(LabLevelInputWindow* window) {
    using namespace LabFilterWindows;
    const s32 dpad = Input_GetRepeatedDPad();
    // Left and right are handled first, so on a diagonal press the selection moves and the value
    // stays as it was.
    if ((dpad & kDpadLeftRight) != 0) {
        Ui_AdjustHorizontalSelection(&window->selection, dpad & kDpadLeftRight);
        ApplyLevelPosition(window);
        return LAB_FILTER_STAY;
    }
    if ((dpad & kDpadUpDown) != 0) {
        // Up and down serve whatever has the focus: they switch between gather and clear, or
        // change the number that is selected.
        if (window->focus == 2) {
            Ui_AdjustVerticalSelection(&window->cursor, dpad & kDpadUpDown);
        } else {
            Ui_AdjustNumericSelection(window->focus == 1 ? &window->maxLevel : &window->minLevel, dpad & kDpadUpDown);
        }
        return LAB_FILTER_STAY;
    }
    if ((dpad & kDpadAny) != 0) {
        return LAB_FILTER_STAY;
    }
    const s32 direction = Ui_GetSelectionDirection(gPlayer1Controller);
    if (direction < 0) {
        Sound(kSoundCancel);
        return LAB_FILTER_CANCEL;
    }
    // Cancel works from any position, but confirm counts only on the buttons; on a digit it is
    // ignored.
    if (direction == 0 || window->focus != 2) {
        return LAB_FILTER_STAY;
    }
    if (window->cursor.index == 0) {
        Sound(kSoundConfirm);
        return LAB_FILTER_GATHER;
    }
    if ((window->clearButton.flags & UI_ITEM_DISABLED) != 0) {
        Sound(kSoundRefused);
        return LAB_FILTER_STAY;
    }
    Sound(kSoundConfirm);
    return LAB_FILTER_CLEAR;
}

void LabPCList_DrawLevelInput(const DigitSelector* selector, s32 x, s32 y, s32 flags) {
    using namespace LabFilterWindows;
    const s32 digit = selector->cursorDigit;
    const s32 value = selector->value;
    // The entries keep their higher digits, which PrintFilterDigit drops: 100 gives 1, 10, 100 and
    // prints 1 0 0, while 57 gives 0, 5, 57 and prints 0 5 7.
    const s32 digits[3] = {value / 100, value / 10, value};
    for (s32 i = 0; i < 3; i++) {
        // i counts from the left and cursorDigit from the right, so the leftmost column is digit
        // 2.
        const bool lit = flags != 0 && 2 - i == digit;
        UiKit::BeginText(kFont20, 0, lit ? gUiHighlightColor : gUiTextColors[UI_TEXT_NORMAL]);
        PrintFilterDigit(x + 22 * i, y, digits[i]);
        UiKit::EndText();
    }
    if (flags == 0) {
        return;
    }
    // Columns are 22 apart. For the ones digit, printed at x + 44, the arrows sit at x + 47 and
    // the frame starts at x + 41; for the hundreds these become x + 3 and x - 3.
    const s32 arrowX = x + 47 - 22 * digit;
    // In each pair the second picture is the one shown while the button is held: 0 and 1 for up, 2
    // and 3 for down.
    DrawArrow(gLabCountSelectorArrows[Cont_Player1Held(kUp) ? 1 : 0], arrowX, y - 10);
    DrawArrow(gLabCountSelectorArrows[Cont_Player1Held(kDown) ? 3 : 2], arrowX, y + 22);
    Ui_DrawRoundedFrame(x + 41 - 22 * digit, y - 3, kCursorSize, kCursorSize, &D_80073520);
}

void LabPCList_DrawLevelInputWindow(LabLevelInputWindow* window) {
    using namespace LabFilterWindows;
    if (Window_UpdateAndDrawFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    PrintIn(kFont20, f.x + 84, f.y + 19, gLabFilterWindowData.separator, gLabFilterWindowData.separatorColor);
    LabPCList_DrawLevelInput(&window->minLevel, f.x + 14, f.y + 16, window->focus == 0 ? 1 : 0);
    LabPCList_DrawLevelInput(&window->maxLevel, f.x + 122, f.y + 16, window->focus == 1 ? 1 : 0);
    const bool buttons = window->focus == 2;
    Window_DrawLabeled(&window->gatherButton, buttons && window->cursor.index == 0 ? UI_ITEM_CURSOR : 0);
    Window_DrawLabeled(&window->clearButton, buttons && window->cursor.index == 1 ? UI_ITEM_CURSOR : 0);
}

/* ---- Types ---- */

void LabPCList_InitTypeFilter(LabTypeFilterWindow* window, s32 x, s32 y, const LabTypeFilter* filter) {
    using namespace LabFilterWindows;
    const LabFilterWindowData& d = gLabFilterWindowData;
    *window = LabTypeFilterWindow{};
    InitWindow(&window->window, x, y, kTypeWidth, kFilterHeight, d.typeTitle, d.windowColor);
    for (s32 i = 0; i < LAB_FILTER_TYPE_COUNT; i++) {
        window->names[i] = TypeName(i);
        // These pointers lead into this same window, so it must stay where it was initialised:
        // rows of a copy would still point at the original's names.
        window->nameItems[i] = &window->names[i];
    }
    TableView_Initialize(&window->typeList, window->nameItems, sizeof(void*), LAB_FILTER_TYPE_COUNT,
                         LAB_FILTER_TYPE_COUNT);
    ScrollList_Init(&window->list, &window->typeList, window->typeFlags, kListRows, LabPCList_DrawTypeFilterRow,
                    kTypeCellWidth, kCellHeight);
    window->list.options |= MENU_OPTION_CURSOR_FRAME;
    // A null filter counts as empty, and the clamp keeps the count within the slots.
    const s32 count = std::clamp(filter != nullptr ? filter->count : 0, 0, LAB_FILTER_TYPE_SLOTS);
    for (s32 i = 0; i < LAB_FILTER_TYPE_SLOTS; i++) {
        LabFilterSlot& slot = window->slots[i];
        slot.index = i < count ? LabPCList_TypeIdToListIndex(filter->types[i]) : -1;
        InitButton(&slot.button, x + 32, y + 34 + 28 * i, kButtonWidth,
                   SlotLabel(slot.index >= 0 ? window->names[slot.index] : nullptr));
        if (slot.index >= 0) {
            window->typeFlags[slot.index] |= LAB_FILTER_ROW_CHOSEN;
        }
    }
    InitButton(&window->gatherButton, x + 32, y + 202, kButtonWidth, d.gather);
    InitButton(&window->clearButton, x + 32, y + 230, kButtonWidth, d.clear);
    // This tests the filter's count, not the filled slots: a filter holding only type 6 shows
    // empty slots, yet it can still be cleared.
    if (count == 0) {
        window->clearButton.flags |= UI_ITEM_DISABLED;
    }
    window->cursor = {gPlayer1Controller, 0, LAB_FILTER_TYPE_SLOTS + 2};
    Input_SetRepeatController(gPlayer1Controller);
    window->mode = 0;
}

s32 LabPCList_UpdateTypeFilter(LabTypeFilterWindow* window) {
    using namespace LabFilterWindows;
    const SlotWindow w = {&window->window,      window->slots,         LAB_FILTER_TYPE_SLOTS,
                          &window->clearButton, &window->gatherButton, &window->cursor,
                          &window->list,        window->typeFlags,     &window->mode};
    return UpdateSlotWindow(w, TypeName);
}

void LabPCList_DrawTypeFilter(LabTypeFilterWindow* window) {
    using namespace LabFilterWindows;
    const SlotWindow w = {&window->window,      window->slots,         LAB_FILTER_TYPE_SLOTS,
                          &window->clearButton, &window->gatherButton, &window->cursor,
                          &window->list,        window->typeFlags,     &window->mode};
    // The frame is 4 wider than the 174 of a row and the list starts 2 further in, which leaves a
    // margin of 2 on each side.
    DrawSlotWindow(w, 150, 178, 152, false);
}

void LabPCList_DrawTypeFilterRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* /*arg*/) {
    using namespace LabFilterWindows;
    DrawRowBand(x, y, kTypeCellWidth, flags);
    if (item == nullptr) {
        return;
    }
    // The item is the address of a names entry, hence the extra dereference; the name itself may
    // be null.
    DrawRowText(x, y, index + 1, 2, 66, *static_cast<const char* const*>(item), flags);
}

// Closes gaps: with slot 0 empty and slot 1 on position 8, types[0] becomes 20 and count 1.
// Entries beyond count keep their old values, so readers must go by count.
void LabPCList_CommitTypeFilter(const LabTypeFilterWindow* window, LabTypeFilter* filter) {
    s32 count = 0;
    for (const LabFilterSlot& slot : window->slots) {
        const s32 type = LabPCList_ListIndexToTypeId(slot.index);
        if (type >= 0) {
            filter->types[count++] = static_cast<u8>(type);
        }
    }
    filter->count = count;
}

/* ---- Moves ---- */

void LabPCList_InitMoveFilter(LabMoveFilterWindow* window, s32 x, s32 y, const LabMoveFilter* filter) {
    using namespace LabFilterWindows;
    LabFilterWindowData& d = gLabFilterWindowData;
    *window = LabMoveFilterWindow{};
    InitWindow(&window->window, x, y, kMoveWidth, kFilterHeight, d.moveTitle, d.windowColor);
    // The list draws straight from the bytes of moveOrder, so id order has to be written out here;
    // otherwise a zeroed table would show the first move in each row. The flag stays 0, and the
    // conversion functions give the same order without the table.
    if (d.moveOrderLoaded == 0) {
        for (s32 i = 0; i < LAB_FILTER_MOVE_COUNT; i++) {
            d.moveOrder[i] = static_cast<u8>(i);
        }
    }
    TableView_Initialize(&window->moveMatrix, d.moveOrder, 1, LAB_FILTER_MOVE_COUNT, LAB_FILTER_MOVE_COUNT);
    ScrollList_Init(&window->list, &window->moveMatrix, window->moveFlags, kListRows, LabPCList_DrawMoveFilterRow,
                    kMoveCellWidth, kCellHeight);
    window->list.options |= MENU_OPTION_CURSOR_FRAME;
    const s32 count = std::clamp(filter != nullptr ? filter->count : 0, 0, LAB_FILTER_MOVE_SLOTS);
    for (s32 i = 0; i < LAB_FILTER_MOVE_SLOTS; i++) {
        LabFilterSlot& slot = window->slots[i];
        // Filters store move ids, which start at 1, so id 1 is index 0. An id of 0 becomes -1 and
        // leaves the slot empty.
        slot.index = i < count ? LabPCList_MoveIndexToMoveListIndex(filter->moves[i] - 1) : -1;
        const s32 moveIndex = LabPCList_MoveListIndexToMoveIndex(slot.index);
        InitButton(&slot.button, x + 14, y + 34 + 28 * i, kMoveSlotWidth, SlotLabel(MoveName(moveIndex)));
        if (slot.index >= 0) {
            window->moveFlags[slot.index] |= LAB_FILTER_ROW_CHOSEN;
        }
    }
    InitButton(&window->gatherButton, x + 74, y + 202, kButtonWidth, d.gather);
    InitButton(&window->clearButton, x + 74, y + 230, kButtonWidth, d.clear);
    if (count == 0) {
        window->clearButton.flags |= UI_ITEM_DISABLED;
    }
    window->cursor = {gPlayer1Controller, 0, LAB_FILTER_MOVE_SLOTS + 2};
    Input_SetRepeatController(gPlayer1Controller);
    window->mode = 0;
}

s32 LabPCList_UpdateMoveFilter(LabMoveFilterWindow* window) {
    using namespace LabFilterWindows;
    const SlotWindow w = {&window->window,      window->slots,         LAB_FILTER_MOVE_SLOTS,
                          &window->clearButton, &window->gatherButton, &window->cursor,
                          &window->list,        window->moveFlags,     &window->mode};
    // Positions follow the game's move order, so they must be turned into a move index before the
    // name is looked up.
    return UpdateSlotWindow(w, [](s32 position) { return MoveName(LabPCList_MoveListIndexToMoveIndex(position)); });
}

void LabPCList_DrawMoveFilter(LabMoveFilterWindow* window) {
    using namespace LabFilterWindows;
    const SlotWindow w = {&window->window,      window->slots,         LAB_FILTER_MOVE_SLOTS,
                          &window->clearButton, &window->gatherButton, &window->cursor,
                          &window->list,        window->moveFlags,     &window->mode};
    // The same margins as in the type window: 216 is the 212 of a row plus 2 on each side.
    DrawSlotWindow(w, 174, 216, 176, true);
}

void LabPCList_DrawMoveFilterRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* /*arg*/) {
    using namespace LabFilterWindows;
    DrawRowBand(x, y, kMoveCellWidth, flags);
    if (item == nullptr) {
        return;
    }
    // The number shown is the row's place in the list; the move itself comes from the byte behind
    // item, so the two can differ.
    DrawRowText(x, y, index + 1, 3, 55, MoveName(*static_cast<const u8*>(item)), flags);
}

void LabPCList_CommitMoveFilter(const LabMoveFilterWindow* window, LabMoveFilter* filter) {
    s32 count = 0;
    for (const LabFilterSlot& slot : window->slots) {
        const s32 moveIndex = LabPCList_MoveListIndexToMoveIndex(slot.index);
        if (moveIndex >= 0) {
            // Adds back the 1 taken off at Init. The highest index, 163, becomes id 164, which
            // still fits a byte.
            filter->moves[count++] = static_cast<u8>(moveIndex + 1);
        }
    }
    filter->count = count;
}

/* ---- Toggle ---- */

void LabToggle_Init(LabToggle* toggle, s32 x, s32 y, s32 width, const LabToggleImages* images) {
    *toggle = {x, y, width, 0, images};
}

void LabToggle_Draw(LabToggle* toggle) {
    if (toggle->images == nullptr) {
        return;
    }
    const s32 on = (toggle->flags & LabFilterWindows::kToggleOn) != 0 ? 1 : 0;
    Ui_DrawImageInStrips(&toggle->images->left[on], toggle->x, toggle->y);
    // The right picture is aligned to the toggle's right edge: with x 100, width 200 and pictures
    // 80 wide, it starts at 220.
    Ui_DrawImageInStrips(&toggle->images->right[on], toggle->x + toggle->width - toggle->images->width, toggle->y);
}

s32 LabToggle_Update(LabToggle* toggle) {
    using namespace LabFilterWindows;
    if ((toggle->flags & kToggleDisabled) != 0) {
        return 0;
    }
    // Left sets the state instead of flipping it, so pressing it when already on returns 0x200
    // again. The result reports a press, not a change, and left wins if both are pressed.
    if (Cont_Player1Pressed(kLeft)) {
        toggle->flags |= kToggleOn;
        return 0x200;
    }
    if (Cont_Player1Pressed(kRight)) {
        toggle->flags &= ~(kToggleOn | kToggleDisabled);
        return 0x100;
    }
    return 0;
}

} // extern "C"
