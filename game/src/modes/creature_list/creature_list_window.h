#ifndef GAME_CREATURE_LIST_WINDOW_H
#define GAME_CREATURE_LIST_WINDOW_H

/* The creature list's table: 20-pixel rows of the shown creatures, 14 visible, a row number and species cell and
 * one of three pages of detail columns, a header row with the exit cell, the species header and the column headers,
 * and the inner state machine that routes input to the popups and windows over it. Also the six filters (applied in
 * a fixed order) and the eighteen sort orders, with the sort and column menus that choose them. Game-state thread
 * only. */

#include "game/modes/creature_list/creature_list.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LAB_PC_PAGES 3
#define LAB_PC_ROW_HEIGHT 20
#define LAB_PC_ROW_WIDTH 552
/* Sort keys the menus name. */
enum {
    LAB_PC_SORT_STORAGE = 0,
    LAB_PC_SORT_LEVEL_ASC = 1,
    LAB_PC_SORT_LEVEL_DESC = 2,
    LAB_PC_SORT_ID = 13,
    LAB_PC_SORT_OT_NAME = 14,
    LAB_PC_SORT_NICKNAME = 15,
    LAB_PC_SORT_SPECIES_NAME = 16,
    LAB_PC_SORT_SPECIES_NUMBER = 17
};
/* Focus of the list window. */
enum { LAB_PC_FOCUS_ROWS = 0, LAB_PC_FOCUS_COLUMNS = 1, LAB_PC_FOCUS_HEADER = 2 };
/* Column codes of the column menus: the column number + 2. */
#define LAB_PC_COLUMN_CODES 18

/* The window's texts, colours and layout: the game's data. Without it the texts are empty and the colours black;
 * the layout numbers below are the program's own until the lifting replaces them, and keep every page's columns
 * ending before screen x 552. */
typedef struct LabPCListWindowData {
    s32 columnWidths[LAB_PC_COLUMNS];
    s32 pageColumnStart[LAB_PC_PAGES + 1];
    const char* headerLabels[LAB_PC_COLUMNS];
    const char* speciesHeader;
    const char* speciesPlaceholder; /* a species outside 1-151 */
    const char* movePlaceholder;    /* a move id of 166 or more */
    const char* hint;               /* the page hint */
    const char* pageFormat;         /* with the page number */
    const char* partyLabel;
    const char* tobikBoxLabel;
    const char* cartBoxLabel;
    const char* otherLabel;      /* deck kind 0x13 */
    Color_RGBA8 rowColors[2][2]; /* by row parity, then column parity */
    Color_RGBA8 headerColors[2]; /* by column parity */
    Color_RGBA8 rowText;
    Color_RGBA8 headerFrameColors[2];
    Color_RGBA8 lineColor; /* overlay colour 12 */
    Color_RGBA8 litCell;   /* the cursor row's species cell and a lit header cell */
    UiImage hintIcons[4];
    UiImage speciesIcon; /* 30 x 18 */
    /* the sort menu: five entries, entry 2 built from a prefix and one of two suffixes by the cup filter */
    const char* sortMenu[5];
    const char* sortMenuCupSuffix[2];
    /* per column code: the column menu's entries */
    const char* columnMenus[LAB_PC_COLUMN_CODES][3];
    s32 columnMenuCounts[LAB_PC_COLUMN_CODES];
} LabPCListWindowData;
extern LabPCListWindowData gLabPCListWindowData;

/* ---- List window (creature_list_window.cpp) ---- */
void LabPCList_ResetHeaderCursor(LabPCListScreen* screen);
s32 LabPCList_GetColumnCursorX(const LabPCListScreen* screen);
/* 1 when the user leaves the screen. */
s32 LabPCList_UpdateBrowse(LabPCListScreen* screen);
/* 1 handled, 0 not; the header's -1 leaves the screen. */
s32 LabPCList_UpdateListCursor(LabPCListScreen* screen);
s32 LabPCList_UpdateHeaderCursor(LabPCListScreen* screen);
/* Header cursor positions of the current page (the fixed two cells not counted). */
s32 LabPCList_GetPagePositions(const LabPCListScreen* screen, s32 page);
/* The column under header position `position` of the current page. */
s32 LabPCList_GetPositionColumn(const LabPCListScreen* screen, s32 position);

/* ---- Rows, columns and cursors (creature_list_columns.cpp) ---- */
void LabPCList_DrawCrinRow(s32 x, s32 y, void* entry, s32 row, s32 flags, void* screen);
void LabPCList_DrawDetailColumns(LabPCListScreen* screen, s32 left, s32 top, s32 flags);
void LabPCList_DrawRowCursor(LabPCListScreen* screen);
void LabPCList_DrawColumnCursor(LabPCListScreen* screen);
void LabPCList_DrawHeaderCursor(LabPCListScreen* screen);
void LabPCList_DrawPageHint(LabPCListScreen* screen);
void LabPCList_DrawTypeIcon(s32 x, s32 y, const BattleCrin* crin, s32 slot);
void LabPCList_DrawMoveName(s32 x, s32 y, const BattleCrin* crin, s32 slot);
void LabPCList_DrawLocation(s32 x, s32 y, const LabPCEntry* entry);
void LabPCList_DrawPlainText(s32 x, s32 y, const char* text, const Color_RGBA8* colour);
/* The species name drawn in the species cell: the placeholder for a species outside 1-151. */
const char* LabPCList_SpeciesCellName(s32 species, char* buffer, size_t size);

/* ---- Filters and sorts (creature_list_filters.cpp) ---- */
s32 LabPCList_HasFilterFlag(const LabPCListScreen* screen, s32 flag);
void LabPCList_SetFilterFlag(LabPCListScreen* screen, s32 flag);
void LabPCList_ClearFilterFlag(LabPCListScreen* screen, s32 flag);
void LabPCList_ClearFilterFlags(LabPCListScreen* screen);
/* Predicates (PointerListKeepFunc): item a LabPCEntry, arg the screen. */
s32 LabPCList_FilterByLevelRange(void* entry, void* screen);
s32 LabPCList_FilterByAnyType(void* entry, void* screen);
s32 LabPCList_FilterByAnyMove(void* entry, void* screen);
s32 LabPCList_FilterBySpeciesId(void* entry, void* screen);
s32 LabPCList_FilterByExactTypePair(void* entry, void* screen);
s32 LabPCList_FilterByBattleEligible(void* entry, void* screen);
/* Comparators (SortCompareFunc) on two LabPCEntry; every one ends with storage order. */
s32 LabPCList_CompareByPointer(void* a, void* b);
s32 LabPCList_CompareByLocation(void* a, void* b);
s32 LabPCList_CompareByLevelAsc(void* a, void* b);
s32 LabPCList_CompareByLevelDesc(void* a, void* b);
s32 LabPCList_CompareByHpAsc(void* a, void* b);
s32 LabPCList_CompareByHpDesc(void* a, void* b);
s32 LabPCList_CompareByAttackAsc(void* a, void* b);
s32 LabPCList_CompareByAttackDesc(void* a, void* b);
s32 LabPCList_CompareByDefenseAsc(void* a, void* b);
s32 LabPCList_CompareByDefenseDesc(void* a, void* b);
s32 LabPCList_CompareBySpeedAsc(void* a, void* b);
s32 LabPCList_CompareBySpeedDesc(void* a, void* b);
s32 LabPCList_CompareBySpecialAsc(void* a, void* b);
s32 LabPCList_CompareBySpecialDesc(void* a, void* b);
s32 LabPCList_CompareById(void* a, void* b);
s32 LabPCList_CompareByOtName(void* a, void* b);
s32 LabPCList_CompareByNickname(void* a, void* b);
s32 LabPCList_CompareBySpeciesName(void* a, void* b);
s32 LabPCList_CompareBySpeciesNumber(void* a, void* b);
/* The comparator of a sort key; key 0's for a key outside 0-17. */
SortCompareFunc LabPCList_GetSortComparator(s32 key);
/* Sorts the scroll list's current items by sortKey. */
void LabPCList_SortCurrentItems(LabPCListScreen* screen);
/* A console text of at most `bytes` bytes as 0-terminated 16-bit glyph codes (codes holds bytes / 2 + 2). */
void LabPCList_TextToGlyphCodes(const u8* text, s32 bytes, u16* codes);

/* Sort menu (inner state 2) and column menus (inner state 3). */
void LabPCList_InitSortMenu(LabPCListScreen* screen);
void LabPCList_UpdateSortMenu(LabPCListScreen* screen);
void LabPCList_OpenColumnMenu(LabPCListScreen* screen);
void LabPCList_UpdateColumnMenu(LabPCListScreen* screen);
/* Inner states 4, 5, 6: the filter windows and their results. */
void LabPCList_RunLevelFilter(LabPCListScreen* screen);
void LabPCList_RunTypeFilter(LabPCListScreen* screen);
void LabPCList_RunMoveFilter(LabPCListScreen* screen);
/* The level window's result applied: 1 gather (first, second as entered), 2 clear. Rebuilds the list. */
void LabPCList_ApplyLevelFilterResult(LabPCListScreen* screen, s32 result, s32 first, s32 second);

#ifdef __cplusplus
}
#endif

#endif
