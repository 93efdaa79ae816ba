/*
 * Builds the creature list table, sends input to whichever part of the screen should have it, and
 * draws the table with the menu or window that lies over it. LabPCList_InitListWindow must run
 * first, since it ties the row tables, column layout and scroll list to storage in the screen
 * object. From then on LabPCList_UpdateList picks a handler by the inner state; while browsing,
 * LabPCList_UpdateBrowse splits input between rows and header by focus. Handlers and drawing share
 * their results through the screen's state, focus, page, headerCursor and list fields.
 */
#include "game/modes/creature_list/creature_list_window.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace LabPCListWindow {

constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kL = 0x0020;
constexpr u16 kR = 0x0010;
constexpr u16 kCLeft = 0x0002;
constexpr u16 kCRight = 0x0001;
constexpr s32 kSoundCursor = 1;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr s32 kWidth = 564;
constexpr s32 kHeight = 382;
constexpr s32 kSourceSelectX = 120;
constexpr s32 kSourceSelectY = 103;
constexpr s32 kFirstColumnX = 120;
constexpr s32 kHeaderDownRepeat = 8;

void Sound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

// Brings the stored page into 0 to LAB_PC_PAGES - 1 so that it can index pageColumnStart; with
// three pages a stored 5 reads as 2.
s32 Page(const LabPCListScreen* screen) {
    return std::clamp(screen->page, 0, LAB_PC_PAGES - 1);
}

bool PopupOpen(const LabPCListScreen* screen) {
    return screen->state != LAB_PC_BROWSE;
}

// Species 1-151 only: any other never reaches the species or move tables.
bool ValidSpecies(const LabPCEntry* entry) {
    return entry != nullptr && entry->crin.species.id >= 1 && entry->crin.species.id <= 151;
}

// Draws parent menus before their children, so the menu that takes input ends on top.
// LabPCList_DrawPopupMenu ORs the flag passed here into 0xFFED, where bits 2 and 16 are both
// clear, so exactly one of the two is set for each menu.
void DrawStatePopups(LabPCListScreen* screen) {
    constexpr s32 kInput = 2;
    constexpr s32 kParent = 16;
    switch (screen->state) {
    case LAB_PC_SOURCE_SELECT:
        LabSourceSelect_Draw(&screen->sourceSelect, kInput);
        break;
    case LAB_PC_SORT_MENU:
    case LAB_PC_COLUMN_MENU:
    case LAB_PC_CRIN_MENU:
        LabPCList_DrawPopupMenu(&screen->popup, kInput);
        break;
    case LAB_PC_LEVEL_FILTER:
        LabPCList_DrawLevelInputWindow(&screen->levelWindow);
        break;
    case LAB_PC_TYPE_FILTER:
        LabPCList_DrawTypeFilter(&screen->typeWindow);
        break;
    case LAB_PC_MOVE_FILTER:
        LabPCList_DrawMoveFilter(&screen->moveWindow);
        break;
    case LAB_PC_DESTINATION_MENU:
        LabPCList_DrawPopupMenu(&screen->popup, kParent);
        LabPCList_DrawPopupMenu(&screen->subPopup, kInput);
        break;
    case LAB_PC_TOBIK_BOX_MENU:
    case LAB_PC_CART_BOX_MENU:
        LabPCList_DrawPopupMenu(&screen->popup, kParent);
        LabPCList_DrawPopupMenu(&screen->subPopup, kParent);
        LabPCList_DrawPopupMenu(&screen->subPopup2, kInput);
        break;
    case LAB_PC_REFUSED_MOVE:
    case LAB_PC_REFUSED_ITEM:
        TextBox_Draw(&screen->textBox);
        break;
    default:
        break;
    }
}

} // namespace LabPCListWindow

extern "C" {

// Pages hold columns 0-5, 6-9 and 10-15, and the widths of each page add up to 384. With the 120
// pixels before the first column, a page ends 504 pixels into the 552-pixel row. Changing a width
// means checking that sum again. The menu counts are indexed by column code, so the 3 at index 12
// belongs to column 10.
LabPCListWindowData gLabPCListWindowData = {
    .columnWidths = {80, 56, 80, 64, 52, 52, 96, 96, 96, 96, 44, 68, 68, 68, 68, 68},
    .pageColumnStart = {0, 6, 10, 16},
    .columnMenuCounts = {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 3, 2, 2, 2, 2, 2},
};

// The steps depend on each other: boxes are loaded before they are flattened into rows, rows are
// counted and sorted before the scroll list is set up on their table. It ends in the source select
// state, so that window comes before browsing.
void LabPCList_InitListWindow(LabPCListScreen* screen, s32 x, s32 y, LabItemResult* msg) {
    using namespace LabPCListWindow;
    const LabPCListWindowData& data = gLabPCListWindowData;
    LabPCList_InitSources(screen);
    screen->window = Window{};
    Window_SetRect(&screen->window.frame, x, y, kWidth, kHeight);
    Window_SetRect(&screen->headerFrame, x + 6, y + 6, kWidth - 12, 30);
    screen->headerFrame.style = 6;
    screen->headerFrame.color = data.headerFrameColors[0];
    screen->headerFrame.color2 = data.headerFrameColors[1];
    // The height of 302 is 22 pixels for the header row and its line, plus 14 rows of 20. The
    // width of 552 is the window's 564 less 6 pixels on each side.
    Window_SetRect(&screen->listFrame, x + 6, y + 58, LAB_PC_ROW_WIDTH, 302);
    screen->listFrame.style = 1;
    // The pointer list and the table view are two views of one buffer, each with its own count.
    // The list is filled and sorted, the table is what the scroll list reads; the filtered pair
    // works the same way.
    PointerList_Initialize(&screen->rows, screen->rowBuffer, LAB_PC_LIST_ROWS, 0);
    PointerList_Initialize(&screen->filteredRows, screen->filteredRowBuffer, LAB_PC_LIST_ROWS, 0);
    TableView_Initialize(&screen->rowTable, screen->rowBuffer, sizeof(void*), LAB_PC_LIST_ROWS, 0);
    TableView_Initialize(&screen->filteredRowTable, screen->filteredRowBuffer, sizeof(void*), LAB_PC_LIST_ROWS, 0);
    LabPCList_LoadAllBoxes(&screen->sourceMatrix);
    screen->activeFilters = 0;
    screen->columnWidths = data.columnWidths;
    LabPCList_FlattenEntries(&screen->rows, &screen->sourceMatrix);
    screen->sortKey = LAB_PC_SORT_STORAGE;
    // The table was set up with a count of 0 and does not follow the pointer list, so the count is
    // copied across by hand.
    screen->rowTable.count = screen->rows.count;
    PointerList_Sort(&screen->rows, LabPCList_CompareByPointer);
    screen->focus = LAB_PC_FOCUS_ROWS;
    LabPCList_LoadItemDecks(screen);
    screen->page = 0;
    ScrollList_Init(&screen->list, &screen->rowTable, screen->rowFlags, LAB_PC_VISIBLE_ROWS, LabPCList_DrawCrinRow,
                    LAB_PC_ROW_WIDTH, LAB_PC_ROW_HEIGHT);
    // LabPCList_DrawListScreen draws the arrows itself, placed around listFrame, so the list's own
    // option is cleared.
    screen->list.options &= ~MENU_OPTION_SCROLL_ARROWS;
    screen->pageColumnStart = data.pageColumnStart;
    // Reads focus, page and pageColumnStart, so it has to come after all three are set.
    LabPCList_ResetHeaderCursor(screen);
    screen->hasChanges = 0;
    screen->msg = msg;
    LabPCList_ResetFilterState(screen);
    screen->typeFilter.count = 0;
    screen->moveFilter.count = 0;
    screen->state = LAB_PC_SOURCE_SELECT;
    LabSourceSelect_Init(&screen->sourceSelect, kSourceSelectX, kSourceSelectY, &screen->sourceMatrix,
                         &gLabPCListPopupColor);
}

// Gives 5 positions for page 0 (6 - 0 - 1), 1 for page 1 and 6 for page 2 (16 - 10) with the
// default layout. A null layout gives 0, which leaves the header with its two fixed cells.
s32 LabPCList_GetPagePositions(const LabPCListScreen* screen, s32 page) {
    const s32* start = screen->pageColumnStart;
    if (start == nullptr) {
        return 0;
    }
    switch (std::clamp(page, 0, LAB_PC_PAGES - 1)) {
    case 0:
        return std::max(start[1] - start[0] - 1, 0); // the two type columns are one position
    case 1:
        return 1; // every move column at once
    default:
        return std::max(start[3] - start[2], 0);
    }
}

// Positions 0 and 1 are the fixed cells, hence the - 2: on page 2, position 4 is column 10 + 4 - 2
// = 12. On page 0 the last position, 6, gives column 4, so column 5 is not reached on its own.
// Unlike LabPCList_GetPagePositions, this needs a non-null layout.
s32 LabPCList_GetPositionColumn(const LabPCListScreen* screen, s32 position) {
    return screen->pageColumnStart[LabPCListWindow::Page(screen)] + position - 2;
}

// Must follow a page change, because the number of positions differs: 7, 3 and 8 for the default
// pages. The index goes back to the first column unless focus is on the fixed cells, where it is
// kept.
void LabPCList_ResetHeaderCursor(LabPCListScreen* screen) {
    screen->headerCursor.count = LabPCList_GetPagePositions(screen, screen->page) + 2;
    screen->headerCursor.controller = gPlayer1Controller;
    if (screen->focus != LAB_PC_FOCUS_HEADER) {
        screen->headerCursor.index = 2;
    }
    screen->headerCursor.index = std::clamp(screen->headerCursor.index, 0, screen->headerCursor.count - 1);
    Input_SetRepeatController(gPlayer1Controller);
}

// Adds up the widths before the cursor's column. On page 2 at position 4 that is columns 10 and
// 11, 44 + 68, so the result is listFrame.x + 120 + 112.
s32 LabPCList_GetColumnCursorX(const LabPCListScreen* screen) {
    s32 x = screen->listFrame.x + LabPCListWindow::kFirstColumnX;
    const s32 first = screen->pageColumnStart[LabPCListWindow::Page(screen)];
    const s32 column = LabPCList_GetPositionColumn(screen, screen->headerCursor.index);
    for (s32 c = first; c < column && c < LAB_PC_COLUMNS; c++) {
        x += screen->columnWidths[c];
    }
    return x;
}

s32 LabPCList_UpdateListCursor(LabPCListScreen* screen) {
    using namespace LabPCListWindow;
    ScrollList& list = screen->list;
    // Tested before the scroll list sees the input, so Up on the first row moves to the species
    // header instead of being handled as a list move.
    if (list.cursorY == 0 && Cont_Player1Held(MENU_DPAD_UP)) {
        Sound(kSoundCursor);
        screen->focus = LAB_PC_FOCUS_HEADER;
        screen->headerCursor.index = 1;
        // Row and pixel position are set together so that they keep agreeing. The division drops a
        // partly scrolled row: a scrollY of 45 gives row 2 and cursorY 40.
        list.cursor = list.scrollY / LAB_PC_ROW_HEIGHT;
        list.cursorY = list.cursor * LAB_PC_ROW_HEIGHT;
        return 1;
    }
    if (ScrollList_UpdateCursor(&list) != 0) {
        return 1;
    }
    if (!Cont_Player1Pressed(kA)) {
        return 0;
    }
    // An empty list gives a null entry and is refused here too. LabPCList_FormatGatherPrompt does
    // more than format: it opens the creature menu and changes the state.
    if (ValidSpecies(LabPCList_GetCursorEntry(screen))) {
        Sound(kSoundConfirm);
        LabPCList_FormatGatherPrompt(screen);
    } else {
        Sound(kSoundRefused);
    }
    return 1;
}

s32 LabPCList_UpdateHeaderCursor(LabPCListScreen* screen) {
    using namespace LabPCListWindow;
    ChoiceCursor& cursor = screen->headerCursor;
    const s32 before = cursor.index;
    const s32 dpad = Ui_HandleHorizontalSelectionInput(&cursor);
    if ((dpad & MENU_DPAD_DOWN) != 0 && cursor.index == 1) {
        Sound(kSoundCursor);
        screen->focus = LAB_PC_FOCUS_ROWS;
        // Presets the list's direction and repeat timer, so the Down that left the header is
        // carried over instead of whatever these fields held before.
        screen->list.inputDirection = MENU_DPAD_DOWN;
        screen->list.repeatTimer = kHeaderDownRepeat;
        return 1;
    }
    if (cursor.index != before) {
        // Focus follows the index: 0 and 1 are the fixed cells, 2 and up are columns. Drawing
        // picks the cursor from focus, so the two must change together.
        screen->focus = cursor.index <= 1 ? LAB_PC_FOCUS_HEADER : LAB_PC_FOCUS_COLUMNS;
        return 1;
    }
    if (!Cont_Player1Pressed(kA)) {
        return 0;
    }
    if (cursor.index == 0) {
        Sound(kSoundCancel);
        return -1;
    }
    Sound(kSoundConfirm);
    if (cursor.index == 1) {
        LabPCList_InitSortMenu(screen);
    } else {
        LabPCList_OpenColumnMenu(screen);
    }
    return 1;
}

// At most one action happens per call: input used by the rows or header ends the call before B,
// paging or the focus buttons are looked at.
s32 LabPCList_UpdateBrowse(LabPCListScreen* screen) {
    using namespace LabPCListWindow;
    const s32 handled =
        screen->focus == LAB_PC_FOCUS_ROWS ? LabPCList_UpdateListCursor(screen) : LabPCList_UpdateHeaderCursor(screen);
    if (handled == -1) {
        return 1;
    }
    if (handled != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kB)) {
        Sound(kSoundCancel);
        return 1;
    }
    if (Cont_Player1Pressed(kCLeft) || Cont_Player1Pressed(kCRight)) {
        Sound(kSoundConfirm);
        // Going left adds LAB_PC_PAGES - 1 rather than subtracting 1, which keeps the remainder
        // from going negative: page 0 gives (0 + 2) % 3 = 2. Left wins if both are pressed.
        screen->page = Cont_Player1Pressed(kCLeft) ? (Page(screen) + LAB_PC_PAGES - 1) % LAB_PC_PAGES
                                                   : (Page(screen) + 1) % LAB_PC_PAGES;
        LabPCList_ResetHeaderCursor(screen);
    } else if (Cont_Player1Pressed(kL) && screen->focus != LAB_PC_FOCUS_ROWS) {
        Sound(kSoundConfirm);
        screen->focus = LAB_PC_FOCUS_ROWS;
    } else if (Cont_Player1Pressed(kR) && screen->focus != LAB_PC_FOCUS_COLUMNS) {
        Sound(kSoundConfirm);
        screen->focus = LAB_PC_FOCUS_COLUMNS;
        // The count is at least 2, so a page without columns puts the index on 1 instead of past
        // the end.
        screen->headerCursor.index = std::min(2, screen->headerCursor.count - 1);
    }
    return 0;
}

s32 LabPCList_UpdateList(LabPCListScreen* screen) {
    // No handler runs during the opening, so a press made then has no effect on the list.
    if (screen->window.state == WINDOW_OPENING) {
        return LAB_PC_LIST_STAY;
    }
    switch (screen->state) {
    case LAB_PC_BROWSE:
        return LabPCList_UpdateBrowse(screen) != 0 ? LAB_PC_LIST_LEAVE : LAB_PC_LIST_STAY;
    case LAB_PC_SOURCE_SELECT:
        LabPCList_UpdateSourceSelect(screen);
        return LAB_PC_LIST_STAY;
    case LAB_PC_SORT_MENU:
        LabPCList_UpdateSortMenu(screen);
        return LAB_PC_LIST_STAY;
    case LAB_PC_COLUMN_MENU:
        LabPCList_UpdateColumnMenu(screen);
        return LAB_PC_LIST_STAY;
    case LAB_PC_LEVEL_FILTER:
        LabPCList_RunLevelFilter(screen);
        return LAB_PC_LIST_STAY;
    case LAB_PC_TYPE_FILTER:
        LabPCList_RunTypeFilter(screen);
        return LAB_PC_LIST_STAY;
    case LAB_PC_MOVE_FILTER:
        LabPCList_RunMoveFilter(screen);
        return LAB_PC_LIST_STAY;
    case LAB_PC_CRIN_MENU:
        // The menus from here on return their own result, because a choice in them can end in a
        // move or an item use that the caller has to hear about.
        return LabPCList_UpdateCrinMenu(screen);
    case LAB_PC_DESTINATION_MENU:
        return LabPCList_UpdateDestinationMenu(screen);
    case LAB_PC_TOBIK_BOX_MENU:
        return LabPCList_UpdateTobikBoxMenu(screen);
    case LAB_PC_CART_BOX_MENU:
        return LabPCList_UpdateTarvelBoxMenu(screen);
    case LAB_PC_REFUSED_MOVE:
    case LAB_PC_REFUSED_ITEM:
        if (Ui_CheckConfirmPressed(nullptr) == 1) {
            screen->state = LAB_PC_BROWSE;
        }
        return LAB_PC_LIST_STAY;
    default:
        // Going back to browsing keeps an unexpected state from leaving the screen without a
        // handler for input.
        SPDLOG_WARN("creature list: inner state {} unknown, back to browsing", screen->state);
        screen->state = LAB_PC_BROWSE;
        return LAB_PC_LIST_STAY;
    }
}

void LabPCList_DrawListScreen(LabPCListScreen* screen) {
    using namespace LabPCListWindow;
    if (Window_DrawAnimatedFrame(&screen->window) != 0) {
        return;
    }
    const WindowFrame& w = screen->window.frame;
    const WindowFrame& list = screen->listFrame;
    const LabPCListWindowData& data = gLabPCListWindowData;
    Window_DrawHeaderStripe(w.x, w.y - 10, 500);
    Window_DrawFrame(&screen->headerFrame);
    Ui_DrawTexturedDivider(w.x, w.y + 35, w.width, &gUiFrameStandard);
    LabPCList_DrawPageHint(screen);
    ScrollList_DrawScrollArrows(&screen->list, list.x, list.y - 16, list.y + list.height, list.width);
    const bool onRows = screen->focus == LAB_PC_FOCUS_ROWS;
    // Bit 2 means the rows have focus and bit 16 that something is open over them: 0xFFED has
    // neither, 0xFFEF the first, 0xFFFF both. The header flags below use the same bits, 18 being
    // 16 + 2.
    const s32 mask = !onRows ? 0xFFED : PopupOpen(screen) ? 0xFFFF : 0xFFEF;
    ScrollList_DrawItems(&screen->list, list.x, list.y + 22, mask, screen);
    const s32 headerFlags = screen->focus != LAB_PC_FOCUS_COLUMNS ? 0 : PopupOpen(screen) ? 18 : 2;
    LabPCList_DrawDetailColumns(screen, list.x, list.y, headerFlags);
    // Drawn after the rows and columns so that the lines stay visible over their fills. The
    // vertical line covers pixels 118 and 119, ending where the first detail column starts.
    UiKit::FlatFill(list.x, list.y + 20, list.width, 2, data.lineColor);
    UiKit::FlatFill(list.x + 118, list.y, 2, list.height, data.lineColor);
    if (screen->state == LAB_PC_BROWSE) {
        if (onRows) {
            LabPCList_DrawRowCursor(screen);
        } else if (screen->focus == LAB_PC_FOCUS_COLUMNS) {
            LabPCList_DrawColumnCursor(screen);
        } else {
            LabPCList_DrawHeaderCursor(screen);
        }
    }
    // Comes last so that menus and windows cover the table.
    DrawStatePopups(screen);
}

} // extern "C"
