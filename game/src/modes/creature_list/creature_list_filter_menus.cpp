/*
 * Runs the menus that sort and filter the creature list. An opening function fills a popup or
 * window and sets the screen's state; an update function then reads the input and either leaves
 * that state alone or finishes. Choices are written to the screen as a sort key, filter values and
 * filter flags, and have to be in place before the list is filtered or sorted again. Finishing or
 * cancelling returns the state to browsing, except where a menu entry leads on to another window.
 */
#include "game/input/controller.h"
#include "game/modes/creature_list/creature_list_window.h"
#include "game/modes/services/audio_calls.h"
#include "game/records/tobik_data.h"
#include "port/text/text_format.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>

namespace LabPCFilterMenus {

constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr s32 kPopupHeight = 22;
constexpr s32 kSpeciesCellX = 38;
constexpr s32 kSpeciesCellWidth = 80;
constexpr s32 kFilterWindowX = 129;
constexpr s32 kFilterWindowY = 148;
constexpr s32 kLevelWindowX = 272;
constexpr s32 kLevelWindowY = 245;
constexpr s32 kSourceSelectX = 120;
constexpr s32 kSourceSelectY = 103;
constexpr s32 kSortMenuEntries = 5;

void Sound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

// Shared by the sort menu and the column menus, which use the same popup and the same flag array,
// so only one of them can be open at a time.
void OpenPopup(LabPCListScreen* screen, const char* const* labels, s32 count, s32 anchorX, s32 anchorW) {
    LabPopupMenu* popup = &screen->popup;
    // Clears marks left by the menu that used the popup before. A caller that wants a disabled
    // entry must therefore set its flag after this function returns.
    std::fill(std::begin(screen->popupItemFlags[0]), std::end(screen->popupItemFlags[0]), 0);
    LabPCList_InitPopupMenu(popup, labels, screen->popupItemFlags[0], count, nullptr);
    const WindowFrame& frame = screen->listFrame;
    LabPCList_SetPopupAnchor(popup, anchorX, frame.y, anchorW, kPopupHeight, frame.x + frame.width,
                             frame.y + frame.height);
    // Placing gets nothing but the popup, so the anchor and the list frame's right and bottom
    // edges have to be set first.
    LabPCList_PlacePopup(popup);
    popup->window.frame.color = gLabPCListPopupColor;
}

// The column code of the header cursor: the column number + 2.
s32 ColumnCode(const LabPCListScreen* screen) {
    // Header position 2 is the page's first column, which is where the 2 comes from. With a page
    // starting at column 4, position 3 gives code 7, which is column 5. Positions 0 and 1 are not
    // page columns, so the result means nothing for them.
    return screen->headerCursor.index + screen->pageColumnStart[std::clamp(screen->page, 0, LAB_PC_PAGES - 1)];
}

bool IsStatCode(s32 k) {
    // Codes 12 to 17 are columns 10 to 15: level, maximum HP, attack, defense, speed and special.
    return k >= 12 && k <= 17;
}

void BackToBrowsing(LabPCListScreen* screen) {
    screen->state = LAB_PC_BROWSE;
}

// The sort or column menu's entry chosen with A this frame; -1 while its cursor moves, with nothing pressed, or
// after B went back to browsing.
s32 ChosenEntry(LabPCListScreen* screen) {
    if (LabPCList_UpdatePopupMenu(&screen->popup) != 0) {
        return -1;
    }
    // B is tested before A, so pressing both in one frame cancels. The returned entry may be a
    // disabled one; a caller whose menu has such entries checks for that itself.
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        BackToBrowsing(screen);
        return -1;
    }
    return Cont_Player1Pressed(kA) ? screen->popup.menu.cursor : -1;
}

void Rebuild(LabPCListScreen* screen) {
    LabPCList_ApplyFiltersAndSort(screen);
    BackToBrowsing(screen);
}

// A type or move window's choice: the filter stays on while it names anything.
void KeepFilterIfAny(LabPCListScreen* screen, s32 count, s32 flag) {
    if (count > 0) {
        LabPCList_SetFilterFlag(screen, flag);
    } else {
        LabPCList_ClearFilterFlag(screen, flag);
    }
    // The flag has to be settled before this call, because the rebuild decides from the flags
    // which filters to run.
    Rebuild(screen);
}

} // namespace LabPCFilterMenus

extern "C" {

void LabPCList_InitSortMenu(LabPCListScreen* screen) {
    using namespace LabPCFilterMenus;
    const LabPCListWindowData& data = gLabPCListWindowData;
    const char* prefix = data.sortMenu[2] != nullptr ? data.sortMenu[2] : "";
    // LabPCList_HasFilterFlag returns exactly 0 or 1, so it can pick the suffix for the cup filter
    // being off or on.
    const char* suffix = data.sortMenuCupSuffix[LabPCList_HasFilterFlag(screen, LAB_PC_FILTER_CUP)];
    std::snprintf(gLabPCListState.labPCSortMenuCupText, sizeof gLabPCListState.labPCSortMenuCupText, "%s%s", prefix,
                  suffix != nullptr ? suffix : "");
    Port_Text_NoteJoined(gLabPCListState.labPCSortMenuCupText, prefix, suffix != nullptr ? suffix : "");
    const char* labels[kSortMenuEntries] = {data.sortMenu[0], data.sortMenu[1], gLabPCListState.labPCSortMenuCupText,
                                            data.sortMenu[3], data.sortMenu[4]};
    OpenPopup(screen, labels, kSortMenuEntries, screen->listFrame.x + kSpeciesCellX, kSpeciesCellWidth);
    // Entry 3 removes all filters, so it is disabled while none is active. This has to follow
    // OpenPopup, which clears the flags.
    if (screen->activeFilters == 0) {
        screen->popupItemFlags[0][3] |= MENU_ITEM_DISABLED;
    }
    screen->state = LAB_PC_SORT_MENU;
}

void LabPCList_UpdateSortMenu(LabPCListScreen* screen) {
    using namespace LabPCFilterMenus;
    const s32 entry = ChosenEntry(screen);
    if (entry < 0) {
        return;
    }
    // A disabled entry plays the refusal sound and leaves the state alone, so the menu stays open.
    if ((screen->popupItemFlags[0][entry] & MENU_ITEM_DISABLED) != 0) {
        Sound(kSoundRefused);
        return;
    }
    Sound(kSoundConfirm);
    switch (entry) {
    case 0:
    case 1:
        // Changing the order does not change which rows pass, so the current rows are sorted
        // without running the filters again.
        screen->sortKey = entry == 0 ? LAB_PC_SORT_SPECIES_NAME : LAB_PC_SORT_SPECIES_NUMBER;
        LabPCList_SortCurrentItems(screen);
        BackToBrowsing(screen);
        break;
    case 2:
        LabPCList_ToggleFilterFlag(screen, LAB_PC_FILTER_CUP);
        Rebuild(screen);
        break;
    case 3:
        // Both calls are needed: the first resets the stored level range and the type and move
        // choices, the second switches the filters off. The sort key is kept.
        LabPCList_ResetFilterState(screen);
        LabPCList_ClearFilterFlags(screen);
        Rebuild(screen);
        break;
    default:
        LabSourceSelect_Init(&screen->sourceSelect, kSourceSelectX, kSourceSelectY, &screen->sourceMatrix,
                             &gLabPCListPopupColor);
        screen->state = LAB_PC_SOURCE_SELECT;
        break;
    }
}

// Picks what to open from the column code: 6 and 7 share the type window, 8 to 11 the move window,
// and 2 to 5 and the stat codes get a popup. Any other code is logged and the state stays as it
// was.
void LabPCList_OpenColumnMenu(LabPCListScreen* screen) {
    using namespace LabPCFilterMenus;
    const s32 k = ColumnCode(screen);
    if (k == 6 || k == 7) {
        LabPCList_InitTypeFilter(&screen->typeWindow, kFilterWindowX, kFilterWindowY, &screen->typeFilter);
        screen->state = LAB_PC_TYPE_FILTER;
        return;
    }
    if (k >= 8 && k <= 11) {
        LabPCList_InitMoveFilter(&screen->moveWindow, kFilterWindowX, kFilterWindowY, &screen->moveFilter);
        screen->state = LAB_PC_MOVE_FILTER;
        return;
    }
    if ((k < 2 || k > 5) && !IsStatCode(k)) {
        SPDLOG_WARN("creature list: no column menu for column code {}", k);
        return;
    }
    const LabPCListWindowData& data = gLabPCListWindowData;
    // LabPCList_UpdateColumnMenu handles entries 0 to 2, hence the limit of three.
    const s32 count = std::clamp(data.columnMenuCounts[k], 0, 3);
    const s32 column = k - 2;
    const s32 width = column >= 0 && column < LAB_PC_COLUMNS ? data.columnWidths[column] : 0;
    OpenPopup(screen, data.columnMenus[k], count, LabPCList_GetColumnCursorX(screen), width);
    screen->state = LAB_PC_COLUMN_MENU;
}

void LabPCList_UpdateColumnMenu(LabPCListScreen* screen) {
    using namespace LabPCFilterMenus;
    const s32 entry = ChosenEntry(screen);
    if (entry < 0) {
        return;
    }
    if (entry > 2) {
        return;
    }
    Sound(kSoundConfirm);
    const s32 k = ColumnCode(screen);
    if (entry == 2) {
        // The range is stored with the lower level first, and a flag remembers that it was typed
        // the other way round. A range typed as 50 then 20 is kept as 20 to 50 and shown again as
        // 50, 20.
        const s32 low = screen->levelFilterMin;
        const s32 high = screen->levelFilterMax;
        const bool reversed = screen->levelRangeReversed != 0;
        LabPCList_InitLevelInputWindow(&screen->levelWindow, kLevelWindowX, kLevelWindowY, &gLabPCListPopupColor,
                                       reversed ? high : low, reversed ? low : high,
                                       LabPCList_HasFilterFlag(screen, LAB_PC_FILTER_LEVEL));
        screen->state = LAB_PC_LEVEL_FILTER;
        return;
    }
    // The first entry sorts columns 2 to 5 by their own key and stat columns from high to low; the
    // second sorts stat columns from low to high. On other columns the second entry leaves the key
    // alone, so the list is sorted again as before.
    if (entry == 0) {
        static constexpr s32 kNameKeys[4] = {LAB_PC_SORT_NICKNAME, LAB_PC_SORT_ID, LAB_PC_SORT_OT_NAME,
                                             LAB_PC_SORT_STORAGE};
        if (k >= 2 && k <= 5) {
            screen->sortKey = kNameKeys[k - 2];
        } else if (IsStatCode(k)) {
            // Relies on the sort keys running in ascending and descending pairs from 1, in column
            // order. For attack, code 14, this gives 2 * 2 + 2 = 6, the descending key, and the
            // line for the other entry gives 5.
            screen->sortKey = 2 * (k - 12) + 2;
        }
    } else if (IsStatCode(k)) {
        screen->sortKey = 2 * (k - 12) + 1;
    }
    LabPCList_SortCurrentItems(screen);
    BackToBrowsing(screen);
}

// Result 1 applies the range; any other value removes it, so a caller must not pass on a result
// that means cancelled or still open.
void LabPCList_ApplyLevelFilterResult(LabPCListScreen* screen, s32 result, s32 first, s32 second) {
    if (result == 1) {
        first = std::clamp(first, 1, static_cast<s32>(VORPLIN_MAX_LEVEL));
        second = std::clamp(second, 1, static_cast<s32>(VORPLIN_MAX_LEVEL));
        // The order typed also sets the sort direction. First 50 and second 20 keep levels 20 to
        // 50 and sort from high to low; equal values count as ascending.
        const bool reversed = second < first;
        screen->levelFilterMin = static_cast<u8>(reversed ? second : first);
        screen->levelFilterMax = static_cast<u8>(reversed ? first : second);
        screen->levelRangeReversed = reversed ? 1 : 0;
        screen->sortKey = reversed ? LAB_PC_SORT_LEVEL_DESC : LAB_PC_SORT_LEVEL_ASC;
        LabPCList_SetFilterFlag(screen, LAB_PC_FILTER_LEVEL);
    } else {
        screen->levelFilterMin = 1;
        screen->levelFilterMax = VORPLIN_MAX_LEVEL;
        screen->levelRangeReversed = 0;
        LabPCList_ClearFilterFlag(screen, LAB_PC_FILTER_LEVEL);
    }
    LabPCFilterMenus::Rebuild(screen);
}

void LabPCList_RunLevelFilter(LabPCListScreen* screen) {
    const s32 result = LabPCList_UpdateLevelInput(&screen->levelWindow);
    // -1 closes the window without touching the filter, 1 applies the values and 2 removes the
    // filter. Anything else leaves the window open for another call.
    if (result == -1) {
        LabPCFilterMenus::BackToBrowsing(screen);
    } else if (result == 1 || result == 2) {
        LabPCList_ApplyLevelFilterResult(screen, result, screen->levelWindow.minLevel.value,
                                         screen->levelWindow.maxLevel.value);
    }
}

void LabPCList_RunTypeFilter(LabPCListScreen* screen) {
    const s32 result = LabPCList_UpdateTypeFilter(&screen->typeWindow);
    if (result == -1) {
        LabPCFilterMenus::BackToBrowsing(screen);
        return;
    }
    if (result == 1) {
        // The count is read after this commit, so accepting a window with nothing chosen switches
        // the filter off, just as result 2 does.
        LabPCList_CommitTypeFilter(&screen->typeWindow, &screen->typeFilter);
    } else if (result == 2) {
        screen->typeFilter.count = 0;
    } else {
        return;
    }
    LabPCFilterMenus::KeepFilterIfAny(screen, screen->typeFilter.count, LAB_PC_FILTER_TYPES);
}

// Works like LabPCList_RunTypeFilter, with the same result values, on the move window and its own
// filter and flag.
void LabPCList_RunMoveFilter(LabPCListScreen* screen) {
    const s32 result = LabPCList_UpdateMoveFilter(&screen->moveWindow);
    if (result == -1) {
        LabPCFilterMenus::BackToBrowsing(screen);
        return;
    }
    if (result == 1) {
        LabPCList_CommitMoveFilter(&screen->moveWindow, &screen->moveFilter);
    } else if (result == 2) {
        screen->moveFilter.count = 0;
    } else {
        return;
    }
    LabPCFilterMenus::KeepFilterIfAny(screen, screen->moveFilter.count, LAB_PC_FILTER_MOVES);
}

} // extern "C"
