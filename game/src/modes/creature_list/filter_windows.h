#ifndef GAME_CREATURE_LIST_FILTER_WINDOWS_H
#define GAME_CREATURE_LIST_FILTER_WINDOWS_H

/* The creature list's three filter windows: a level range of two three-digit numbers, two type slots over the list
 * of the 15 types, and four move slots over the list of 164 moves. Each update ends with 0 (stay open), -1
 * (cancelled), 1 (gather: apply the entered values) or 2 (clear: switch the filter off); the list applies the
 * result. Also the small two-picture toggle of the same module. Game-state thread only. */

#include "game/modes/tobik_save/tobik_save.h"
#include "game/ui/scroll_list.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LAB_FILTER_TYPE_COUNT 15
#define LAB_FILTER_MOVE_COUNT 164
#define LAB_PC_TYPE_LIST_ROWS LAB_FILTER_TYPE_COUNT
#define LAB_PC_MOVE_LIST_ROWS LAB_FILTER_MOVE_COUNT
#define LAB_FILTER_TYPE_SLOTS 2
#define LAB_FILTER_MOVE_SLOTS 4
/* Row flag of a list row chosen in a slot. */
#define LAB_FILTER_ROW_CHOSEN 0x08

enum { LAB_FILTER_STAY = 0, LAB_FILTER_CANCEL = -1, LAB_FILTER_GATHER = 1, LAB_FILTER_CLEAR = 2 };

/* The type and move filters as the list keeps them: 0 to 2 type ids, 0 to 4 move ids. */
typedef struct LabTypeFilter {
    s32 count;
    u8 types[4];
} LabTypeFilter;

typedef struct LabMoveFilter {
    u8 moves[4];
    s32 count;
} LabMoveFilter;

/* A number entered digit by digit: the kit's number input (its cursorDigit is the selected digit, 0 = ones). */
typedef UiNumberInput DigitSelector;

typedef struct LabLevelInputWindow {
    Window window;
    LabeledButton clearButton; /* disabled unless the level filter was on */
    LabeledButton gatherButton;
    DigitSelector minLevel; /* the first number, 1-100 */
    DigitSelector maxLevel; /* the second number */
    ChoiceCursor cursor;    /* 0 gather, 1 clear */
    UiSelection selection;  /* 0-2 first number's digits (hundreds first), 3-5 the second's, 6 the buttons */
    s32 focus;              /* 0 first number, 1 second number, 2 buttons */
} LabLevelInputWindow;

typedef struct LabFilterSlot {
    LabeledButton button; /* labelled with the chosen name or the empty-slot text */
    s32 index;            /* the chosen list position, -1 empty */
} LabFilterSlot;

typedef struct LabTypeFilterWindow {
    Window window;
    LabFilterSlot slots[LAB_FILTER_TYPE_SLOTS];
    LabeledButton clearButton;
    LabeledButton gatherButton;
    ChoiceCursor cursor; /* slot 0, slot 1, gather, clear */
    ScrollList list;
    const char* names[LAB_FILTER_TYPE_COUNT];
    u16 typeFlags[LAB_FILTER_TYPE_COUNT + 1];
    void* nameItems[LAB_FILTER_TYPE_COUNT]; /* rows of typeList: each points at its names entry */
    ByteMatrix typeList;
    s32 mode; /* 0 slots and buttons, 1 choosing from the list */
} LabTypeFilterWindow;

typedef struct LabMoveFilterWindow {
    Window window;
    LabFilterSlot slots[LAB_FILTER_MOVE_SLOTS];
    LabeledButton clearButton;
    LabeledButton gatherButton;
    ChoiceCursor cursor; /* slots 0-3, gather, clear */
    ScrollList list;
    u16 moveFlags[LAB_FILTER_MOVE_COUNT];
    ByteMatrix moveMatrix; /* one-byte rows over the move order: position to move index */
    s32 mode;
} LabMoveFilterWindow;

typedef struct LabToggleImages {
    s32 width;
    s32 height;
    UiImage left[2]; /* off, on */
    UiImage right[2];
} LabToggleImages;

typedef struct LabToggle {
    s32 x;
    s32 y;
    s32 width;
    s32 flags; /* 0x01 disabled, 0x08 on */
    const LabToggleImages* images;
} LabToggle;

/* The windows' texts, colours and move order: the game's data. The move order holds 164 positions to move index
 * (move id - 1) and its inverse by move index; an order left empty reads as the moves in id order. */
typedef struct LabFilterWindowData {
    const char* levelTitle;
    const char* typeTitle;
    const char* moveTitle;
    const char* gather;
    const char* clear;
    const char* emptySlot;
    const char* separator;
    Color_RGBA8 windowColor;
    Color_RGBA8 buttonColor;
    Color_RGBA8 rowBand;
    Color_RGBA8 rowLine;
    Color_RGBA8 rowChosen;
    Color_RGBA8 separatorColor;
    u8 moveOrder[LAB_FILTER_MOVE_COUNT];
    u8 moveOrderInverse[LAB_FILTER_MOVE_COUNT];
    s32 moveOrderLoaded; /* 0: id order */
} LabFilterWindowData;
extern LabFilterWindowData gLabFilterWindowData;

/* ---- Type list positions ---- */
/* Position 0-14 to type id (0-5, 7-8, 20-26); -1 outside. */
s32 LabPCList_ListIndexToTypeId(s32 index);
/* Type id to position; -1 for an id without one. */
s32 LabPCList_TypeIdToListIndex(s32 type);
/* Move list position to move index and back through the game's order; -1 outside. */
s32 LabPCList_MoveListIndexToMoveIndex(s32 position);
s32 LabPCList_MoveIndexToMoveListIndex(s32 moveIndex);

/* ---- Level range ---- */
void LabPCList_InitLevelInputWindow(LabLevelInputWindow* window, s32 x, s32 y, const Color_RGBA8* colour, s32 first,
                                    s32 second, s32 filterOn);
s32 LabPCList_UpdateLevelInput(LabLevelInputWindow* window);
void LabPCList_DrawLevelInputWindow(LabLevelInputWindow* window);
/* One three-digit number at (x, y); lit (flags non-zero) with its arrows and cursor frame. */
void LabPCList_DrawLevelInput(const DigitSelector* selector, s32 x, s32 y, s32 flags);

/* ---- Types ---- */
void LabPCList_InitTypeFilter(LabTypeFilterWindow* window, s32 x, s32 y, const LabTypeFilter* filter);
s32 LabPCList_UpdateTypeFilter(LabTypeFilterWindow* window);
void LabPCList_DrawTypeFilter(LabTypeFilterWindow* window);
void LabPCList_DrawTypeFilterRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
void LabPCList_CommitTypeFilter(const LabTypeFilterWindow* window, LabTypeFilter* filter);

/* ---- Moves ---- */
void LabPCList_InitMoveFilter(LabMoveFilterWindow* window, s32 x, s32 y, const LabMoveFilter* filter);
s32 LabPCList_UpdateMoveFilter(LabMoveFilterWindow* window);
void LabPCList_DrawMoveFilter(LabMoveFilterWindow* window);
void LabPCList_DrawMoveFilterRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
void LabPCList_CommitMoveFilter(const LabMoveFilterWindow* window, LabMoveFilter* filter);

/* ---- Toggle ---- */
void LabToggle_Init(LabToggle* toggle, s32 x, s32 y, s32 width, const LabToggleImages* images);
void LabToggle_Draw(LabToggle* toggle);
/* 0x200 switched on (left), 0x100 switched off (right), else 0. */
s32 LabToggle_Update(LabToggle* toggle);

#ifdef __cplusplus
}
#endif

#endif
