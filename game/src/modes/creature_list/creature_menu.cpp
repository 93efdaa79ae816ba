/*
 * Runs the menus that open from a list row: the creature menu, the destination menu beside it and
 * the box menu beside that, held in popup, subPopup and subPopup2. Each is filled by
 * LabPCList_InitPopupMenu, then given an anchor and limits, then placed; that order matters
 * because filling clears the popup and placing needs its size. B goes back one menu, and A opens
 * the next one, switches a filter, or finishes. A finished move passes through MoveTo, which
 * rebuilds the rows and reports LAB_PC_LIST_MOVED. The LabTextMenu functions offer a simpler menu
 * at a fixed position.
 */
#include "game/modes/creature_list/creature_menu.h"

#include "game/input/controller.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "port/text/text_format.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace LabPCCrinMenu {

constexpr s32 kRowHeight = 28;
constexpr s32 kCharWidth = 20;
constexpr s32 kFont20 = 8;
constexpr s32 kDisabledAlpha = 76;
constexpr s32 kSpeciesLast = 151;
constexpr s32 kMinShift = 8;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr s32 kSoundMove = 24;
constexpr s32 kCrinMenuEntries = 4;
constexpr s32 kDestinations = 3;
// Rows of screen->popupItemFlags. Up to three menus are open together, and each needs its own flag
// words so that opening a child does not wipe its parent's disabled entries.
constexpr s32 kPopupCrin = 0;
constexpr s32 kPopupDestination = 1;
constexpr s32 kPopupBox = 2;
constexpr s32 kRefusalFont = 0;
constexpr s32 kTextMenuHeight = 132;

void Sound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

// Lets texts that were not filled in pass through strlen and %s, where a null pointer would be
// undefined behaviour.
const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// head followed by tail, cut to the buffer, and noted so that its translation is found.
void JoinTexts(char* buffer, size_t size, const char* head, const char* tail) {
    std::snprintf(buffer, size, "%s%s", OrEmpty(head), OrEmpty(tail));
    Port_Text_NoteJoined(buffer, OrEmpty(head), OrEmpty(tail));
}

// The limits are the right and bottom edges of the list in screen coordinates, not sizes. Call it
// after LabPCList_SetPopupAnchor, which overwrites both limits, and before LabPCList_PlacePopup,
// which reads them.
void LimitToListFrame(LabPCListScreen* screen, LabPopupMenu* popup) {
    popup->limitX = screen->listFrame.x + screen->listFrame.width;
    popup->limitY = screen->listFrame.y + screen->listFrame.height;
}

// Both refusals share one text box, and the state passed in is what gets it drawn.
// LabPCList_UpdateList returns to browsing once it is confirmed.
void OpenRefusal(LabPCListScreen* screen, const char* text, s32 state) {
    TextBox_Init(&screen->textBox, OrEmpty(text), kRefusalFont, 1, 0);
    screen->state = state;
}

// The creature's own box is ruled out, so a move always changes box. With a capacity of 20, a box
// holding 19 still takes one and a box holding 20 does not.
bool BoxTakesCrin(const LabPCBox* box, const LabPCEntry* entry) {
    return box->available != 0 && box->entries.count < box->source->slotCapacity && box != entry->box;
}

// Shared end of the party and box choices. Without a creature under the cursor it drops back to
// browsing and reports nothing moved.
s32 MoveTo(LabPCListScreen* screen, s32 sourceIndex, s32 boxIndex) {
    LabPCEntry* entry = LabPCList_GetCursorEntry(screen);
    if (entry == nullptr) {
        screen->state = LAB_PC_BROWSE;
        return 0;
    }
    Sound(kSoundMove);
    LabPCList_MoveCrinTo(screen, entry, sourceIndex, boxIndex, screen->msg);
    // The rows still describe the boxes as they stood before the move, so they are rebuilt before
    // browsing goes on.
    LabPCList_RefreshKeepingCursor(screen);
    screen->state = LAB_PC_BROWSE;
    return LAB_PC_LIST_MOVED;
}

void OpenBoxMenu(LabPCListScreen* screen, s32 sourceIndex) {
    const LabPCSource* source = LabPCList_GetSource(&screen->sourceMatrix, sourceIndex);
    const char* const* labels =
        sourceIndex == LAB_PC_SOURCE_TOBIK ? gLabPCListTexts.tobikBoxLabels : gLabPCListTexts.cartBoxLabels;
    LabPopupMenu* popup = &screen->subPopup2;
    LabPCList_InitPopupMenu(popup, labels, screen->popupItemFlags[kPopupBox], source->boxes.count, nullptr);
    const WindowFrame& parent = screen->subPopup.window.frame;
    popup->window.frame.style |= LAB_POPUP_PLACE_BESIDE;
    // The anchor is the chosen row of the destination menu: row 1 starts 28 pixels below row 0. If
    // the menu fits, its left edge lands at parent.x + 14 + 228.
    LabPCList_SetPopupAnchor(popup, parent.x + 14, parent.y + kRowHeight * sourceIndex, 228, kRowHeight, 0, 0);
    LimitToListFrame(screen, popup);
    // Has to follow the menu's setup, which clears the flag words, or the disabled marks would be
    // lost.
    LabPCList_DisableUnavailableBoxes(&popup->menu, LabPCList_GetCursorEntry(screen), source);
    LabPCList_PlacePopup(popup);
    screen->state = sourceIndex == LAB_PC_SOURCE_TOBIK ? LAB_PC_TOBIK_BOX_MENU : LAB_PC_CART_BOX_MENU;
}

// Cursor movement is handled first and ends the call, so a press of A in the same call cannot pick
// a row the cursor has just reached.
s32 UpdateBoxMenu(LabPCListScreen* screen, s32 sourceIndex) {
    LabPopupMenu* popup = &screen->subPopup2;
    if (LabPCList_UpdatePopupMenu(popup) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        // The destination menu in subPopup was left as it was, so changing the state is enough to
        // bring it back.
        screen->state = LAB_PC_DESTINATION_MENU;
        return 0;
    }
    if (!Cont_Player1Pressed(kA)) {
        return 0;
    }
    // Rows are in box order, so the cursor row is used directly as the box index.
    const s32 box = popup->menu.cursor;
    if (!Menu_IsItemEnabled(popup->menu.itemFlags, box)) {
        Sound(kSoundRefused);
        return 0;
    }
    return MoveTo(screen, sourceIndex, box);
}

} // namespace LabPCCrinMenu

extern "C" {

Color_RGBA8 gLabPCListPopupColor = {40, 56, 88, 240};

// Wipes the popup first, so style bits, anchor and limits must be set after this call. Label
// pointers are copied but the texts are not: the labels array may be a local one, while the texts
// must outlive the popup.
void LabPCList_InitPopupMenu(LabPopupMenu* popup, const char* const* labels, u16* itemFlags, s32 count,
                             const char* title) {
    using namespace LabPCCrinMenu;
    *popup = LabPopupMenu{};
    count = std::clamp(count, 0, LAB_POPUP_MAX_ENTRIES);
    s32 longest = 0;
    for (s32 i = 0; i < count; i++) {
        const char* label = labels != nullptr ? OrEmpty(labels[i]) : "";
        popup->labels[i] = const_cast<char*>(label);
        // Two bytes a character.
        longest = std::max(longest, static_cast<s32>(std::strlen(label) / 2));
    }
    PointerList_Initialize(&popup->itemList, popup->labels, LAB_POPUP_MAX_ENTRIES, count);
    TableView_Initialize(&popup->itemRows, popup->labels, sizeof(void*), LAB_POPUP_MAX_ENTRIES, count);
    Menu_Init(&popup->menu, &popup->itemRows, itemFlags, LabPCList_DrawPopupRow, longest * kCharWidth + 16, kRowHeight);
    popup->menu.options |= MENU_OPTION_CURSOR_FRAME;
    // A longest label of 12 bytes is 6 characters, giving rows 136 wide and a frame 148 wide, 6
    // pixels more on each side. Four entries make it 4 * 28 + 20 = 132 high, with 10 pixels above
    // and below the rows.
    Window_SetRect(&popup->window.frame, 0, 0, longest * kCharWidth + 28, count * kRowHeight + 20);
    popup->window.frame.style = UI_STYLE_FRAME8;
    popup->window.frame.color = gLabPCListPopupColor;
    popup->title = title;
    // The tab bit is added after the style was assigned; set any earlier, it would be overwritten.
    if (title != nullptr) {
        popup->window.title = title;
        popup->window.frame.style |= UI_STYLE_TITLE_TAB;
    }
}

// The anchor is the rectangle the popup opens next to. Callers here pass 0 for both limits and let
// LimitToListFrame fill them in.
void LabPCList_SetPopupAnchor(LabPopupMenu* popup, s32 x, s32 y, s32 w, s32 h, s32 limitX, s32 limitY) {
    popup->anchorX = x;
    popup->anchorY = y;
    popup->anchorW = w;
    popup->anchorH = h;
    popup->limitX = limitX;
    popup->limitY = limitY;
}

// Needs the final size, style, anchor and limits. A popup placed beside its anchor slides up to
// fit and flips to the left side; the other kind opens below, slides left to fit and flips above.
void LabPCList_PlacePopup(LabPopupMenu* popup) {
    using LabPCCrinMenu::kMinShift;
    WindowFrame& f = popup->window.frame;
    const s32 w = f.width;
    const s32 h = f.height;
    if ((f.style & LAB_POPUP_PLACE_BESIDE) != 0) {
        f.y = popup->anchorY;
        const s32 over = popup->anchorY + h - popup->limitY;
        if (over > 0) {
            // The shift is the overrun but at least 8 pixels: with anchorY 300, height 132 and
            // limitY 400 the overrun is 32 and y becomes 268, while an overrun of 3 still moves it
            // by 8.
            f.y = popup->anchorY - std::max(over, kMinShift);
        }
        f.x = popup->anchorX + popup->anchorW;
        if (f.x + w > popup->limitX) {
            f.x = popup->anchorX - w;
        }
    } else {
        f.x = popup->anchorX;
        const s32 over = popup->anchorX + w - popup->limitX;
        if (over > 0) {
            f.x = popup->anchorX - std::max(over, kMinShift);
        }
        f.y = popup->anchorY + popup->anchorH;
        if (f.y + h > popup->limitY) {
            f.y = popup->anchorY - h;
        }
    }
    // Restarts the opening animation, so a reused popup opens afresh each time it is placed.
    popup->window.animTimer = 0;
    popup->window.state = WINDOW_OPENING;
}

// Rows are left out while the frame call returns nonzero. The popup is passed along as the
// argument because LabPCList_DrawPopupRow takes the bar width from its frame.
void LabPCList_DrawPopupMenu(LabPopupMenu* popup, s32 flags) {
    if (Window_UpdateAndDrawFrame(&popup->window) != 0) {
        return;
    }
    Menu_DrawItems(&popup->menu, popup->window.frame.x + 6, popup->window.frame.y + 10, flags | 0xFFED, popup);
}

void LabPCList_DrawPopupRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* arg) {
    using namespace LabPCCrinMenu;
    const auto* popup = static_cast<const LabPopupMenu*>(arg);
    // Bit 0x10 is the one DrawStatePopups passes for a menu lying under another, so a parent's
    // chosen row is lit with a filled bar. The menu taking input is drawn without that bit and
    // relies on the cursor frame option instead.
    if ((flags & 0x10) != 0 && popup != nullptr) {
        // Rows start 6 pixels inside the frame, so x + 3 and width - 18 leave 9 pixels free on
        // each side: a 148-pixel frame gets a 130-pixel bar.
        UiKit::FlatFill(x + 3, y + 3, popup->window.frame.width - 18, 22, gLabPCListPopupColor);
    }
    Color_RGBA8 colour = gUiTextColors[(flags & 0x10) != 0 ? UI_TEXT_SELECTED : UI_TEXT_NORMAL];
    if ((flags & MENU_ITEM_DISABLED) != 0) {
        // A disabled row stays readable and selectable and is only faded; refusing it is up to the
        // code that handles A.
        colour.a = kDisabledAlpha;
    }
    UiKit::BeginText(kFont20, 0, colour);
    UiKit::Print(x + 8, y + 4, OrEmpty(static_cast<const char*>(item)));
    UiKit::EndText();
}

s32 LabPCList_UpdatePopupMenu(LabPopupMenu* popup) {
    return Menu_UpdateCursor(&popup->menu);
}

// Needs no placing step: the position is fixed by the caller and the window starts opening at
// once. As with the popups, the texts are kept by pointer and must outlive the menu.
void LabTextMenu_Init(LabTextMenu* menu, s32 x, s32 y, const char* const* texts, u16* flags, s32 count) {
    using namespace LabPCCrinMenu;
    *menu = LabTextMenu{};
    count = std::clamp(count, 0, LAB_POPUP_MAX_ENTRIES);
    s32 longest = 0;
    for (s32 i = 0; i < count; i++) {
        const char* text = texts != nullptr ? OrEmpty(texts[i]) : "";
        menu->labels[i] = const_cast<char*>(text);
        // Two bytes a character.
        longest = std::max(longest, static_cast<s32>(std::strlen(text) / 2));
    }
    // The menu clears one flag word per row the table can hold: as many as the caller gave.
    TableView_Initialize(&menu->itemRows, menu->labels, sizeof(void*), count, count);
    Menu_Init(&menu->menu, &menu->itemRows, flags, LabTextMenu_DrawRow, longest * kCharWidth + 16, kRowHeight);
    // The height does not follow the number of entries; 132 is what four rows of 28 and the 20
    // pixels of margin take.
    Window_SetRect(&menu->window.frame, x, y, longest * kCharWidth + 28, kTextMenuHeight);
    menu->window.frame.style = UI_STYLE_FRAME8;
    menu->window.frame.color = gLabPCListPopupColor;
    menu->window.animTimer = 0;
    menu->window.state = WINDOW_OPENING;
}

void LabTextMenu_Draw(LabTextMenu* menu) {
    if (Window_UpdateAndDrawFrame(&menu->window) != 0) {
        return;
    }
    // The full mask leaves bits 2 and 16 both set, unlike the popups, whose caller chooses between
    // them.
    Menu_DrawItems(&menu->menu, menu->window.frame.x + 6, menu->window.frame.y + 10, 0xFFFF, menu);
}

s32 LabTextMenu_Update(LabTextMenu* menu) {
    return Menu_UpdateCursor(&menu->menu);
}

void LabTextMenu_DrawRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* arg) {
    using namespace LabPCCrinMenu;
    const auto* menu = static_cast<const LabTextMenu*>(arg);
    const bool lit = (flags & LAB_TEXT_MENU_ROW_LIT) != 0;
    if (lit && menu != nullptr) {
        // Across the window, 3 pixels in from each side.
        UiKit::FlatFill(x - 3, y + 3, menu->window.frame.width - 6, 22, gLabPCListPopupColor);
    }
    Color_RGBA8 colour = gUiTextColors[lit ? UI_TEXT_SELECTED : UI_TEXT_NORMAL];
    if ((flags & MENU_ITEM_DISABLED) != 0) {
        colour.a = kDisabledAlpha;
    }
    UiKit::BeginText(kFont20, 0, colour);
    UiKit::Print(x + 8, y + 4, OrEmpty(static_cast<const char*>(item)));
    UiKit::EndText();
}

// Rebuilds the rows after the boxes change, keeping the cursor and the top row where they were if
// the new length allows. With cursor 17 and top row 10, a list cut to 12 rows gives cursor 11, one
// row below the top; a list of 5 gives cursor 4 with offset 0.
void LabPCList_RefreshKeepingCursor(LabPCListScreen* screen) {
    ScrollList& list = screen->list;
    const s32 oldCursor = list.cursor;
    // Read before the rebuild, which may change the scroll position. A cell height of 0 counts as
    // top row 0 instead of dividing by it.
    const s32 oldTop = list.cellHeight > 0 ? list.scrollY / list.cellHeight : 0;
    // Filters and sort work on the flattened rows, so flattening comes first.
    LabPCList_FlattenEntries(&screen->rows, &screen->sourceMatrix);
    LabPCList_ApplyFiltersAndSort(screen);
    const s32 count = list.items != nullptr ? list.items->count : 0;
    // With no rows left there is nothing to select and the old cursor stays;
    // LabPCList_GetCursorEntry then returns null for it.
    if (count > 0) {
        const s32 cursor = std::clamp(oldCursor, 0, count - 1);
        WidgetTree_SetPagedGridSelectionWithOffset(&list, cursor, std::max(0, cursor - oldTop));
    }
}

// Reads the table the scroll list is showing, so the result follows the active filters. Null means
// no table, an empty one or a cursor outside it, and callers must check for it.
LabPCEntry* LabPCList_GetCursorEntry(LabPCListScreen* screen) {
    const ByteMatrix* items = screen->list.items;
    const s32 cursor = screen->list.cursor;
    if (items == nullptr || cursor < 0 || cursor >= items->count) {
        return nullptr;
    }
    return static_cast<LabPCEntry*>(Menu_ItemAt(items, cursor, 0));
}

// Reads the entry without a null check, so the caller tests it first. LabPCList_UpdateCrinMenu
// uses the answer to refuse a move before the destination menu opens.
s32 LabPCList_IsLastPartyCrin(const LabPCEntry* entry) {
    return entry->box->source->deckKind == 0x20 && entry->box->entries.count == 1 ? 1 : 0;
}

// Only adds the disabled bit and does not clear it, so it expects flags fresh from the menu's
// setup. A null entry disables every box.
void LabPCList_DisableUnavailableBoxes(Menu* menu, const LabPCEntry* entry, const LabPCSource* source) {
    for (s32 i = 0; i < source->boxes.count; i++) {
        if (entry == nullptr || !LabPCCrinMenu::BoxTakesCrin(LabPCList_GetBox(source, i), entry)) {
            menu->itemFlags[i] |= MENU_ITEM_DISABLED;
        }
    }
}

// One box with room is enough to keep a source enabled. A null entry or a source without boxes
// leaves any false and disables it. The source index doubles as the menu row, so rows must be in
// source order.
void LabPCList_DisableUnavailableSources(Menu* menu, const LabPCEntry* entry, const ByteMatrix* sourceMatrix) {
    for (s32 s = 0; s < sourceMatrix->count; s++) {
        const LabPCSource* source = LabPCList_GetSource(sourceMatrix, s);
        bool any = false;
        for (s32 b = 0; b < source->boxes.count && entry != nullptr; b++) {
            any = any || LabPCCrinMenu::BoxTakesCrin(LabPCList_GetBox(source, b), entry);
        }
        if (!any) {
            menu->itemFlags[s] |= MENU_ITEM_DISABLED;
        }
    }
}

// Opens the creature menu for the row under the cursor; with no entry there it returns without
// changing the state.
void LabPCList_FormatGatherPrompt(LabPCListScreen* screen) {
    using namespace LabPCCrinMenu;
    LabPCEntry* entry = LabPCList_GetCursorEntry(screen);
    if (entry == nullptr) {
        return;
    }
    char species[LAB_PC_TEXT_BYTES] = {};
    const s32 id = entry->crin.species.id;
    // Outside 1-151 the name stays empty and the entry shows its suffix alone.
    if (id >= 1 && id <= kSpeciesLast) {
        Text_CopySpeciesName(species, id);
    }
    // Picks the wording by whether the filter is on, since choosing the entry switches it the
    // other way.
    const s32 speciesOn = (screen->activeFilters & LAB_PC_FILTER_SPECIES) != 0 ? 1 : 0;
    const s32 typesOn = (screen->activeFilters & LAB_PC_FILTER_SAME_TYPES) != 0 ? 1 : 0;
    // Joined into buffers in the screen because the popup keeps pointers to them after this
    // function returns.
    JoinTexts(screen->crinMenuTexts[0], LAB_PC_TEXT_BYTES, species, gLabPCListTexts.crinMenuSpecies[speciesOn]);
    JoinTexts(screen->crinMenuTexts[1], LAB_PC_TEXT_BYTES, gLabPCListTexts.crinMenuTypesPrefix,
              gLabPCListTexts.crinMenuTypes[typesOn]);
    const char* labels[kCrinMenuEntries] = {screen->crinMenuTexts[0], screen->crinMenuTexts[1],
                                            gLabPCListTexts.crinMenuMove, gLabPCListTexts.crinMenuUseItem};
    LabPopupMenu* popup = &screen->popup;
    LabPCList_InitPopupMenu(popup, labels, screen->popupItemFlags[kPopupCrin], kCrinMenuEntries, nullptr);
    // The anchor is the cursor row on screen: cursorY 200 with scrollY 120 puts it 80 + 22 = 102
    // pixels below the list's top. Its height of 20 is one row, so the menu opens under the row or
    // flips above it without covering it. The width of 0 is not read for this kind of placing.
    LabPCList_SetPopupAnchor(popup, screen->listFrame.x + 38,
                             screen->listFrame.y + screen->list.cursorY - screen->list.scrollY + 22, 0, 20, 0, 0);
    LimitToListFrame(screen, popup);
    LabPCList_PlacePopup(popup);

    // Collected again on each opening, so entry 3 reflects the items held at that moment.
    PointerList_Initialize(&screen->usableItemList, screen->usableItemPtrs, LAB_PC_USABLE_ITEMS, 0);
    LabPCList_BuildUsableItemList(&screen->usableItemList, screen->usableItems, screen->itemDecks, LAB_PC_ITEM_DECKS);
    if (screen->usableItemList.count == 0) {
        popup->menu.itemFlags[3] |= MENU_ITEM_DISABLED;
    }
    screen->state = LAB_PC_CRIN_MENU;
}

s32 LabPCList_UpdateCrinMenu(LabPCListScreen* screen) {
    using namespace LabPCCrinMenu;
    LabPopupMenu* popup = &screen->popup;
    if (LabPCList_UpdatePopupMenu(popup) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        screen->state = LAB_PC_BROWSE;
        return 0;
    }
    if (!Cont_Player1Pressed(kA)) {
        return 0;
    }
    LabPCEntry* entry = LabPCList_GetCursorEntry(screen);
    if (entry == nullptr) {
        screen->state = LAB_PC_BROWSE;
        return 0;
    }
    const s32 species = entry->crin.species.id;
    switch (popup->menu.cursor) {
    case 0:
        Sound(kSoundConfirm);
        // The species is stored before the filters are applied, so that the rebuilt list uses the
        // new one.
        if (LabPCList_ToggleFilterFlag(screen, LAB_PC_FILTER_SPECIES) != 0) {
            screen->speciesFilter = species;
        }
        LabPCList_ApplyFiltersAndSort(screen);
        screen->state = LAB_PC_BROWSE;
        return 0;
    case 1:
        Sound(kSoundConfirm);
        if (LabPCList_ToggleFilterFlag(screen, LAB_PC_FILTER_SAME_TYPES) != 0 && species >= 1 &&
            species <= kSpeciesLast) {
            // The table starts at species 1, hence the - 1; the range check above keeps the index
            // between 0 and 150.
            const SpeciesData& data = gSpeciesData[species - 1];
            screen->sameTypeFilterTypes[0] = data.type1;
            screen->sameTypeFilterTypes[1] = data.type2;
            // A species with the same type twice counts as having one, so the filter is told to
            // compare a single type.
            screen->sameTypeFilterCount = data.type1 == data.type2 ? 1 : 2;
        }
        LabPCList_ApplyFiltersAndSort(screen);
        screen->state = LAB_PC_BROWSE;
        return 0;
    case 2:
        // Refused before the destination menu opens, so the later menus need not test for it.
        if (LabPCList_IsLastPartyCrin(entry) != 0) {
            Sound(kSoundRefused);
            OpenRefusal(screen, gLabPCListTexts.lastPartyCrin, LAB_PC_REFUSED_MOVE);
            return 0;
        }
        Sound(kSoundConfirm);
        LabPCList_OpenDestinationMenu(screen, entry);
        return 0;
    default:
        // A on the disabled entry is answered with a text box giving the reason, where the
        // destination and box menus only play the refusal sound.
        if (!Menu_IsItemEnabled(popup->menu.itemFlags, 3)) {
            Sound(kSoundRefused);
            OpenRefusal(screen, gLabPCListTexts.noUsableItem, LAB_PC_REFUSED_ITEM);
            return 0;
        }
        Sound(kSoundConfirm);
        // Set before returning, so the list is back in browsing when the caller has dealt with the
        // item.
        screen->state = LAB_PC_BROWSE;
        return LAB_PC_LIST_USE_ITEM;
    }
}

void LabPCList_OpenDestinationMenu(LabPCListScreen* screen, LabPCEntry* entry) {
    using namespace LabPCCrinMenu;
    LabPopupMenu* popup = &screen->subPopup;
    LabPCList_InitPopupMenu(popup, gLabPCListTexts.sourceNames, screen->popupItemFlags[kPopupDestination],
                            kDestinations, gLabPCListTexts.destinationTitle);
    const WindowFrame& parent = screen->popup.window.frame;
    popup->window.frame.style |= LAB_POPUP_PLACE_BESIDE;
    // The offset of 56 is two rows of 28, the level of the move entry that opened this menu.
    LabPCList_SetPopupAnchor(popup, parent.x + 14, parent.y + 56, 108, kRowHeight, 0, 0);
    LimitToListFrame(screen, popup);
    LabPCList_DisableUnavailableSources(&popup->menu, entry, &screen->sourceMatrix);
    LabPCList_PlacePopup(popup);
    screen->state = LAB_PC_DESTINATION_MENU;
}

s32 LabPCList_UpdateDestinationMenu(LabPCListScreen* screen) {
    using namespace LabPCCrinMenu;
    LabPopupMenu* popup = &screen->subPopup;
    if (LabPCList_UpdatePopupMenu(popup) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        // The creature menu in popup is still filled in, so it reappears with its cursor
        // unchanged.
        screen->state = LAB_PC_CRIN_MENU;
        return 0;
    }
    if (!Cont_Player1Pressed(kA)) {
        return 0;
    }
    const s32 chosen = popup->menu.cursor;
    if (!Menu_IsItemEnabled(popup->menu.itemFlags, chosen)) {
        Sound(kSoundRefused);
        return 0;
    }
    // The party is moved to directly as box 0, without a box menu; the other sources need one more
    // choice.
    if (chosen == LAB_PC_SOURCE_PARTY) {
        return MoveTo(screen, LAB_PC_SOURCE_PARTY, 0);
    }
    Sound(kSoundConfirm);
    OpenBoxMenu(screen, chosen);
    return 0;
}

// The source passed here must match the state OpenBoxMenu set, because MoveTo uses it as the
// target.
s32 LabPCList_UpdateTobikBoxMenu(LabPCListScreen* screen) {
    return LabPCCrinMenu::UpdateBoxMenu(screen, LAB_PC_SOURCE_TOBIK);
}

s32 LabPCList_UpdateTarvelBoxMenu(LabPCListScreen* screen) {
    return LabPCCrinMenu::UpdateBoxMenu(screen, LAB_PC_SOURCE_CART);
}

} // extern "C"
