/*
 * Runs the item window as a small state machine and draws it along with its move select and
 * message windows. A confirmed vitamin or Level Candy leads straight to a result code, while Move
 * Boost and discs first open the move select window. LabPCList_UpdateItemWindow returns that code
 * and changes nothing on the creature; its caller can then ask for the item under the cursor and
 * the chosen slot. Drawing is part of the control flow: the learning animation counts down in the
 * draw call, and the update waits for it to reach zero.
 */
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/creature_list/item_use.h"
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/lab_terminal/crin_status.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "port/text/text_format.h"

#include <algorithm>
#include <cstdio>

namespace LabItemUseWindow {

constexpr s32 kWidth = 388;
constexpr s32 kHeight = 366;
constexpr s32 kTitledStyle = 0x800; // title tab, filled
constexpr s32 kTextFrameStyle = 6;
constexpr s32 kListRows = 8;
constexpr s32 kRowWidth = 376;
constexpr s32 kRowHeight = 28;
constexpr s32 kNameBand = 268;
constexpr s32 kDeckBand = 108;
constexpr s32 kMoveSelectWidth = 168;
constexpr s32 kMoveSelectHeight = 132;
constexpr s32 kMoveCellWidth = 156;
constexpr s32 kMessageWidth = 276;
constexpr s32 kMessageHeight = 96;
// Each mask is 0xFFFF less a few bits. kMaskChoose leaves out kRowLit and kMaskOther keeps it,
// while each fade mask leaves out the opposite fade bit.
constexpr s32 kMaskChoose = 0xFFEF;
constexpr s32 kMaskOther = 0xFFFD;
constexpr s32 kMaskPopup = 0xFFED;
constexpr s32 kMaskFadeOut = 0xFDED;
constexpr s32 kMaskFadeIn = 0xFEED;
constexpr u16 kRowFadeOut = 0x100;
constexpr u16 kRowFadeIn = 0x200;
constexpr s32 kRowLit = 0x10;
constexpr s32 kLearnSwap = 30;
constexpr s32 kFont20 = 8;
constexpr s32 kFont24 = 16;
constexpr s32 kNameBytes = 64;
constexpr s32 kDescriptionBytes = 160;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr s32 kSoundApplied = 34;
constexpr u8 kBoostsFull = 0xC0;
constexpr s32 kFDiscTeachFirst = 50;
constexpr s32 kFDiscCount = 5;
constexpr Color_RGBA8 kNewMoveColor = {255, 200, 200, 255};
constexpr Color_RGBA8 kMessageTitle = {255, 255, 255, 255};
constexpr Color_RGBA8 kMessageTitlePrim = {255, 172, 172, 255};

void Sound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

void PrintText(s32 font, s32 x, s32 y, const char* text, const Color_RGBA8& colour) {
    if (text == nullptr) {
        return;
    }
    UiKit::BeginText(font, 0, colour);
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

void PrintNumber(s32 font, s32 x, s32 y, const char* format, s32 value) {
    char line[32];
    UiKit::FormatNumber(line, sizeof line, format, value);
    PrintText(font, x, y, line, gUiTextColors[UI_TEXT_NORMAL]);
}

// The row count was copied when the window was set up, while the list's own count can change
// later, so an index has to lie below both.
LabUsableItem* ItemAt(const LabItemWindow& window, s32 i) {
    if (window.items == nullptr || i < 0 || i >= window.rows.count || i >= window.items->count) {
        return nullptr;
    }
    return static_cast<LabUsableItem*>(window.items->items[i]);
}

bool SlotDisabled(const LabMoveSelectWindow& select) {
    const s32 cursor = select.menu.cursor;
    return cursor < 0 || cursor >= 4 || (select.itemFlags[cursor] & MENU_ITEM_DISABLED) != 0;
}

void OpenConfirm(LabItemWindow* window) {
    const WindowFrame& f = window->window.frame;
    const char* labels[1] = {gLabItemUseData.confirm};
    LabPCList_InitPopupMenu(&window->confirmPopup, labels, window->confirmItemFlags, 1, nullptr);
    // The anchor is the selected row on screen. The 22 matches the list's offset in
    // LabPCList_DrawItemWindow; with cursorY 56 and scrollY 28 the row lies at f.y + 50.
    LabPCList_SetPopupAnchor(&window->confirmPopup, f.x + 6, f.y + window->list.cursorY - window->list.scrollY + 22,
                             f.width - 12, 28, f.x + f.width - 6, f.y + 246);
    LabPCList_PlacePopup(&window->confirmPopup);
    window->confirmPopup.window.frame.color = gLabPCListPopupColor;
}

s32 UpdateChoose(LabItemWindow* window) {
    // A frame in which the cursor moves ignores the buttons, so a press never acts on a row
    // reached in that same frame.
    if (ScrollList_UpdateCursor(&window->list) != 0) {
        return LAB_ITEM_STAY;
    }
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        return LAB_ITEM_CLOSED;
    }
    if (!Cont_Player1Pressed(kA)) {
        return LAB_ITEM_STAY;
    }
    const s32 cursor = window->list.cursor;
    // ItemAt comes first because it bounds the cursor before itemFlags is indexed with it. An
    // empty list is refused the same way.
    if (ItemAt(*window, cursor) == nullptr || (window->list.itemFlags[cursor] & MENU_ITEM_DISABLED) != 0) {
        Sound(kSoundRefused);
        return LAB_ITEM_STAY;
    }
    Sound(kSoundConfirm);
    OpenConfirm(window);
    window->mode = LAB_ITEM_CONFIRM;
    return LAB_ITEM_STAY;
}

s32 UpdateConfirm(LabItemWindow* window) {
    LabPCList_UpdatePopupMenu(&window->confirmPopup);
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        window->mode = LAB_ITEM_CHOOSE;
        return LAB_ITEM_STAY;
    }
    const LabUsableItem* item = ItemAt(*window, window->list.cursor);
    if (!Cont_Player1Pressed(kA) || item == nullptr || window->crin == nullptr) {
        return LAB_ITEM_STAY;
    }
    const WindowFrame& f = window->window.frame;
    const BattleCrin& crin = window->crin->crin;
    LabMoveSelectWindow& select = window->moveSelect;
    // Covers kinds 0 to 5, which need no move slot. The mode returns to the list before the result
    // is handed back, so the next update starts from there.
    if (item->kind < LAB_USE_MOVE_BOOST) {
        Sound(kSoundApplied);
        window->mode = LAB_ITEM_CHOOSE;
        return LAB_ITEM_APPLY_VITAMIN;
    }
    Sound(kSoundConfirm);
    // Must come before any slot flags are set, since it resets the whole move select window. The
    // box ends at y 129 + 132 = 261, above the text frame at 268.
    LabMoveSelect_Init(&select, f.x + 213, f.y + 129, &crin);
    if (item->kind == LAB_USE_MOVE_BOOST) {
        for (s32 slot = 0; slot < 4; slot++) {
            // The same rule as CanTakeMoveBoost, tested on move indices, where a negative value is
            // an empty slot or an id of 166 or more. A slot accepted here is therefore not refused
            // when the boost is applied.
            if (select.moves[slot] < 0 || crin.mp[slot] >= kBoostsFull) {
                select.itemFlags[slot] |= MENU_ITEM_DISABLED;
            }
        }
        window->mode = LAB_ITEM_BOOST_MOVE;
        return LAB_ITEM_STAY;
    }
    const s32 known = BattleCrin_CountMoves(&crin);
    if (known >= 4) {
        LabMoveSelect_DisableFieldDiscMoves(&select);
        window->mode = LAB_ITEM_FORGET_MOVE;
        return LAB_ITEM_STAY;
    }
    // The count serves as the first free slot, which holds as long as the moves are stored without
    // gaps: with two known, slot 2 is filled. The cursor is set because
    // LabPCList_GetItemWindowMoveSlot reports it when the move is to be taught.
    select.menu.cursor = known;
    LabMoveSelect_StartLearnAnimation(&select, known, Move_GetIdFromTableIndex(LabPCList_GetTeachIndex(item->kind)));
    window->mode = LAB_ITEM_LEARN;
    return LAB_ITEM_STAY;
}

s32 UpdateMoveChoice(LabItemWindow* window) {
    LabMoveSelectWindow& select = window->moveSelect;
    if (LabMoveSelect_Update(&select) != 0) {
        return LAB_ITEM_STAY;
    }
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        window->mode = LAB_ITEM_CHOOSE;
        return LAB_ITEM_STAY;
    }
    if (!Cont_Player1Pressed(kA)) {
        return LAB_ITEM_STAY;
    }
    if (SlotDisabled(select)) {
        Sound(kSoundRefused);
        return LAB_ITEM_STAY;
    }
    if (window->mode == LAB_ITEM_BOOST_MOVE) {
        Sound(kSoundApplied);
        window->mode = LAB_ITEM_CHOOSE;
        return LAB_ITEM_APPLY_BOOST;
    }
    const LabUsableItem* item = ItemAt(*window, window->list.cursor);
    if (item == nullptr) {
        return LAB_ITEM_STAY;
    }
    Sound(kSoundConfirm);
    // The cursor is not updated during the animation, so it still names this slot when
    // LAB_ITEM_TEACH is returned.
    LabMoveSelect_StartLearnAnimation(&select, select.menu.cursor,
                                      Move_GetIdFromTableIndex(LabPCList_GetTeachIndex(item->kind)));
    window->mode = LAB_ITEM_LEARN;
    return LAB_ITEM_STAY;
}

void DrawPrompt(const LabItemWindow* window) {
    const WindowFrame& t = window->textFrame;
    // Modes 1 to 3 select prompts[0] to prompts[2]. The list mode shows only the description, and
    // the learning mode shows neither.
    if (window->mode >= LAB_ITEM_CONFIRM && window->mode <= LAB_ITEM_FORGET_MOVE) {
        PrintText(kFont20, t.x + 8, t.y + 8, gLabItemUseData.prompts[window->mode - 1], gLabItemUseData.promptColor);
    }
    const LabUsableItem* item = ItemAt(*window, window->list.cursor);
    if (window->mode <= LAB_ITEM_FORGET_MOVE && item != nullptr && item->row != nullptr) {
        char text[kDescriptionBytes];
        LabItem_GetItemDescription(item->row[0], text, sizeof text);
        PrintText(kFont20, t.x + 8, t.y + 36, text, gUiTextColors[UI_TEXT_NORMAL]);
    }
}

} // namespace LabItemUseWindow

extern "C" {

// Only the colours have starting values. The text pointers begin as null, which is why the title
// code and PrintText allow for null.
LabItemUseData gLabItemUseData = {
    .windowColor = {24, 40, 72, 255},
    .promptColor = {255, 220, 140, 255},
    .rowBand = {32, 48, 88, 255},
    .rowLine = {16, 24, 48, 255},
    .rowLit = {200, 120, 40, 255},
    .messageColor = {24, 40, 72, 255},
};

/* ---- Item window ---- */

void LabPCList_InitItemWindow(LabItemWindow* window, s32 x, s32 y, PointerList* list, u16* flags, LabPCEntry* entry) {
    using namespace LabItemUseWindow;
    *window = LabItemWindow{};
    Window_SetRect(&window->window.frame, x, y, kWidth, kHeight);
    window->window.frame.style = kTitledStyle;
    window->window.frame.color = gLabItemUseData.windowColor;
    char species[kNameBytes] = {};
    if (entry != nullptr) {
        Text_CopySpeciesName(species, entry->crin.species.id);
    }
    const char* suffix = gLabItemUseData.titleSuffix != nullptr ? gLabItemUseData.titleSuffix : "";
    std::snprintf(window->title, sizeof window->title, "%s%s", species, suffix);
    Port_Text_NoteJoined(window->title, species, suffix);
    // The title points into this struct, so the window must stay where it was initialised: a copy
    // would go on pointing at the first one's buffer.
    window->window.title = window->title;
    Window_SetRect(&window->textFrame, x + 6, y + 268, kRowWidth, 92);
    window->textFrame.style = kTextFrameStyle;
    window->textFrame.color = gLabItemUseData.windowColor;
    window->items = list;
    // The rows are a view of the list's own pointer array, but the count is passed as it is now
    // and does not follow a list that is gathered again later.
    TableView_Initialize(&window->rows, list->items, static_cast<s32>(sizeof(void*)), list->capacity, list->count);
    ScrollList_Init(&window->list, &window->rows, flags, kListRows, LabPCList_DrawItemRow, kRowWidth, kRowHeight);
    window->list.options |= MENU_OPTION_CURSOR_FRAME;
    window->crin = entry;
    window->mode = LAB_ITEM_CHOOSE;
    // Reads the items' reason flags, so LabPCList_UpdateItemUsability has to have run for this
    // creature before.
    LabPCList_DisableUnusableItems(window);
    Input_SetRepeatController(gPlayer1Controller);
}

// Sets or clears just the one bit and leaves the others in place, so it can be run again whenever
// the items' flags have changed.
void LabPCList_DisableUnusableItems(LabItemWindow* window) {
    u16* flags = window->list.itemFlags;
    for (s32 i = 0; i < window->rows.count; i++) {
        const LabUsableItem* item = LabItemUseWindow::ItemAt(*window, i);
        if (item != nullptr && (item->flags & LAB_USE_REASONS) != 0) {
            flags[i] |= MENU_ITEM_DISABLED;
        } else {
            flags[i] &= static_cast<u16>(~MENU_ITEM_DISABLED);
        }
    }
}

LabUsableItem* LabPCList_GetItemWindowItem(LabItemWindow* window) {
    return LabItemUseWindow::ItemAt(*window, window->list.cursor);
}

s32 LabPCList_GetItemWindowMoveSlot(const LabItemWindow* window) {
    return window->moveSelect.menu.cursor;
}

s32 LabPCList_UpdateItemWindow(LabItemWindow* window) {
    using namespace LabItemUseWindow;
    switch (window->mode) {
    case LAB_ITEM_CHOOSE:
        return UpdateChoose(window);
    case LAB_ITEM_CONFIRM:
        return UpdateConfirm(window);
    case LAB_ITEM_BOOST_MOVE:
    case LAB_ITEM_FORGET_MOVE:
        return UpdateMoveChoice(window);
    default:
        // LAB_ITEM_LEARN lands here. The timer falls only in LabMoveSelect_DrawLearnAnimation, so
        // the buttons cannot cut the animation short. Afterwards A and B do the same: both report
        // the move as ready to teach.
        if (window->moveSelect.learnTimer == 0 && (Cont_Player1Pressed(kA) || Cont_Player1Pressed(kB))) {
            Sound(kSoundCancel);
            window->mode = LAB_ITEM_CHOOSE;
            return LAB_ITEM_TEACH;
        }
        return LAB_ITEM_STAY;
    }
}

void LabPCList_DrawItemWindow(LabItemWindow* window) {
    using namespace LabItemUseWindow;
    // The screen advances the window's opening; nothing but the frame shows until it is open.
    if (Window_DrawAnimatedFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    Window_DrawFrame(&window->textFrame);
    Ui_DrawTexturedDivider(window->textFrame.x, window->textFrame.y - 7, window->textFrame.width, &gUiFrameStandard);
    ScrollList_DrawItems(&window->list, f.x + 6, f.y + 22, window->mode == LAB_ITEM_CHOOSE ? kMaskChoose : kMaskOther,
                         window);
    if (window->rows.count > 0) {
        DrawPrompt(window);
    }
    switch (window->mode) {
    case LAB_ITEM_CONFIRM:
        LabPCList_DrawPopupMenu(&window->confirmPopup, MENU_DRAW_CURSOR);
        break;
    case LAB_ITEM_BOOST_MOVE:
    case LAB_ITEM_FORGET_MOVE:
        LabMoveSelect_Draw(&window->moveSelect, MENU_DRAW_CURSOR);
        break;
    case LAB_ITEM_LEARN:
        LabMoveSelect_DrawLearnAnimation(&window->moveSelect);
        break;
    default:
        break;
    }
}

// The bands are filled before the item is tested, so a row without one still shows its background.
// Line, band and line add up to 1 + 26 + 1 = 28.
void LabPCList_DrawItemRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace LabItemUseWindow;
    const LabItemUseData& d = gLabItemUseData;
    const bool lit = (flags & kRowLit) != 0;
    UiKit::FlatFill(x, y, kRowWidth, 1, d.rowLine);
    UiKit::FlatFill(x, y + 1, kNameBand, 26, lit ? d.rowLit : d.rowBand);
    UiKit::FlatFill(x + kNameBand, y + 1, kDeckBand, 26, lit ? d.rowLit : d.rowBand);
    UiKit::FlatFill(x, y + 27, kRowWidth, 1, d.rowLine);
    const LabUsableItem* usable = static_cast<const LabUsableItem*>(item);
    if (usable == nullptr || usable->row == nullptr) {
        return;
    }
    char name[kNameBytes] = {};
    Text_GetDiscName(usable->row[0], name);
    UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    Font_SetColorForFlags(flags);
    UiKit::Print(x + 8, y + 4, name);
    if (usable->deckOrder >= 0 && usable->deckOrder < 3) {
        UiKit::Print(x + 288, y + 4, d.deckLabels[usable->deckOrder]);
    }
    UiKit::EndText();
    if (LabItem_IsQuantitylessItem(usable->row[0]) == 0) {
        PrintNumber(kFont20, x + 188, y + 4, d.quantityFormat, usable->row[1]);
    }
}

/* ---- Move select ---- */

void LabMoveSelect_Init(LabMoveSelectWindow* window, s32 x, s32 y, const BattleCrin* crin) {
    using namespace LabItemUseWindow;
    *window = LabMoveSelectWindow{};
    Window_SetRect(&window->window.frame, x, y, kMoveSelectWidth, kMoveSelectHeight);
    window->window.frame.color = gLabItemUseData.windowColor;
    for (s32 slot = 0; slot < 4; slot++) {
        window->moves[slot] = BattleCrin_GetMoveIndex(crin, slot);
    }
    // The matrix views the moves array in place, so a changed entry shows at the next draw; the
    // learning animation relies on this to swap the name.
    TableView_Initialize(&window->moveMatrix, window->moves, static_cast<s32>(sizeof(s32)), 4, 4);
    Menu_Init(&window->menu, &window->moveMatrix, window->itemFlags, LabMoveSelect_DrawMoveRow, kMoveCellWidth,
              kRowHeight);
    window->menu.options |= MENU_OPTION_CURSOR_FRAME;
    window->learnSlot = -1;
    window->learnMove = -1;
}

void LabMoveSelect_DisableFieldDiscMoves(LabMoveSelectWindow* window) {
    using namespace LabItemUseWindow;
    for (s32 slot = 0; slot < 4; slot++) {
        for (s32 f = 0; f < kFDiscCount; f++) {
            // The table gives ids while moves holds ids less one, hence the + 1. Testing for a
            // negative entry keeps an empty slot, -1, from matching an id of 0.
            if (window->moves[slot] >= 0 && window->moves[slot] + 1 == Move_GetIdFromTableIndex(kFDiscTeachFirst + f)) {
                window->itemFlags[slot] |= MENU_ITEM_DISABLED;
            }
        }
    }
}

void LabMoveSelect_StartLearnAnimation(LabMoveSelectWindow* window, s32 slot, s32 moveId) {
    window->learnSlot = std::clamp(slot, 0, 3);
    window->learnMove = moveId - 1;
    window->learnTimer = LAB_LEARN_FRAMES;
    // Both fade bits stay on the slot for the whole animation; the mask picked in each frame
    // decides which of them its row is drawn with.
    window->itemFlags[window->learnSlot] |= LabItemUseWindow::kRowFadeOut | LabItemUseWindow::kRowFadeIn;
}

s32 LabMoveSelect_DrawLearnAnimation(LabMoveSelectWindow* window) {
    using namespace LabItemUseWindow;
    const s32 t = window->learnTimer;
    if (t > 0) {
        window->learnTimer = t - 1;
    }
    s32 mask = kMaskFadeIn;
    // For t from 60 to 31 the old name fades out: alpha is 255 * 29 / 30 = 246 at 60 and 0 at 31.
    if (t - 1 >= kLearnSwap) {
        gLabPCListState.itemUseLearnAlpha = 255 * (t - 31) / 30;
        mask = kMaskFadeOut;
    } else {
        // The timer passes 30 once, right after alpha has reached 0, so the move changes while its
        // name is invisible.
        if (t == kLearnSwap && window->learnSlot >= 0) {
            window->moves[window->learnSlot] = window->learnMove;
            Sound(kSoundApplied);
        }
        // The new name starts at 255 * 1 / 30 = 8 and reaches 255 at t = 1. At t = 0 the formula
        // gives 263, which the minimum holds at 255.
        gLabPCListState.itemUseLearnAlpha = std::min(255, 255 * (31 - t) / 30);
    }
    // The timer has already moved, so the animation also counts frames in which the window's frame
    // keeps the rows from being drawn.
    if (Window_UpdateAndDrawFrame(&window->window) == 0) {
        const WindowFrame& f = window->window.frame;
        Menu_DrawInlineItems(&window->menu, f.x + 6, f.y + 10, mask, window);
    }
    return window->learnTimer == 0 ? 1 : 0;
}

void LabMoveSelect_Draw(LabMoveSelectWindow* window, s32 flags) {
    using namespace LabItemUseWindow;
    if (Window_UpdateAndDrawFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    Menu_DrawInlineItems(&window->menu, f.x + 6, f.y + 10, flags | kMaskPopup, window);
}

void LabMoveSelect_DrawMoveRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace LabItemUseWindow;
    if (item == nullptr) {
        return;
    }
    const s32 move = *static_cast<const s32*>(item);
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    // Only -2 gets the unknown-move text. The empty-slot text is also the fallback when the names
    // are absent or the index lies beyond them.
    const char* name = move == -2 ? gLabItemUseData.unknownMoveText : gLabItemUseData.noMoveText;
    if (move >= 0 && move < MOVE_COUNT && art.moveNames != nullptr && move < art.moveCount) {
        name = art.moveNames[move];
    }
    Color_RGBA8 colour = gUiTextColors[UI_TEXT_NORMAL];
    const u8 alpha = static_cast<u8>(std::clamp(gLabPCListState.itemUseLearnAlpha, 0, 255));
    if ((flags & kRowFadeOut) != 0) {
        colour.a = alpha;
    } else if ((flags & kRowFadeIn) != 0) {
        colour = kNewMoveColor;
        colour.a = alpha;
    }
    UiKit::BeginText(kFont20, 0, colour);
    // During a fade the flag colour is not applied, which leaves the colour and alpha chosen above
    // in force.
    if ((flags & (kRowFadeOut | kRowFadeIn)) == 0) {
        Font_SetColorForFlags(flags);
    }
    UiKit::Print(x + 8, y + 4, name);
    UiKit::EndText();
}

s32 LabMoveSelect_Update(LabMoveSelectWindow* window) {
    return Menu_UpdateCursor(&window->menu);
}

/* ---- Message window ---- */

void LabPCList_InitMessageWindow(LabMessageWindow* window, s32 x, s32 y, LabItemResult* result) {
    using namespace LabItemUseWindow;
    *window = LabMessageWindow{};
    Window_SetRect(&window->window.frame, x, y, kMessageWidth, kMessageHeight);
    window->window.frame.color = gLabItemUseData.messageColor;
    // The result is kept by pointer, so it must live as long as the window is drawn, and so must
    // the title text it refers to.
    window->result = result;
}

void LabPCList_DrawMessageWindow(LabMessageWindow* window) {
    using namespace LabItemUseWindow;
    if (Window_UpdateAndDrawFrame(&window->window) != 0 || window->result == nullptr) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    const LabItemResult& r = *window->result;
    if (r.title != nullptr) {
        UiKit::BeginText(kFont24, 0, kMessageTitle);
        // Two-cycle text is switched on for the title alone and off again before EndText, so the
        // values below print without it.
        TextService_Calls()->twoCycleTextOn();
        UiService_Calls()->setPrimColor(kMessageTitlePrim.r, kMessageTitlePrim.g, kMessageTitlePrim.b,
                                        kMessageTitlePrim.a);
        UiKit::Print(f.x + 18, f.y + 18, r.title);
        TextService_Calls()->twoCycleTextOff();
        UiKit::EndText();
    }
    // Kind 1 reads the text members and any other kind the numbers, so kind has to match the
    // members that were filled. The vitamin and Move Boost functions set 0.
    if (r.kind == 1) {
        PrintText(kFont20, f.x + 18, f.y + 54, r.left.text, gUiTextColors[UI_TEXT_NORMAL]);
        PrintText(kFont20, f.x + 162, f.y + 54, r.right.text, gUiTextColors[UI_TEXT_NORMAL]);
    } else {
        PrintNumber(kFont20, f.x + 18, f.y + 54, gLabItemUseData.numberFormats[0], r.left.number);
        PrintNumber(kFont20, f.x + 162, f.y + 54, gLabItemUseData.numberFormats[1], r.right.number);
    }
    // The arrow is 32 wide, so from x 122 it ends at 154, short of the right value at 162.
    Ui_DrawImageInStrips(&gLabItemUseData.arrow, f.x + 122, f.y + 54);
}

s32 LabPCList_UpdateMessageWindow(LabMessageWindow* /*window*/) {
    using namespace LabItemUseWindow;
    if (Cont_Player1Pressed(kA) || Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        return 1;
    }
    return 0;
}

} // extern "C"
