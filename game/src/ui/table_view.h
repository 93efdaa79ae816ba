#ifndef GAME_TABLE_VIEW_H
#define GAME_TABLE_VIEW_H

/* The containers behind the menus and lists: a table of fixed-size rows, a list of pointers and a list of 16-bit
 * words, all over storage that the caller owns, with a quicksort for pointer arrays and the comparisons of the
 * lab's name sorts. The functions that can refuse return 0 when done and 1 when refused, leaving the container as it
 * was. Any thread; a container belongs to one. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ByteMatrix {
    u8* rows;     /* capacity x rowSize bytes, the caller's */
    s32 capacity; /* rows that fit */
    s32 count;    /* rows in use */
    s32 rowSize;  /* bytes per row */
} ByteMatrix;

typedef struct PointerList {
    void** items; /* capacity pointers, the caller's */
    s32 capacity;
    s32 count;
} PointerList;

typedef struct WordList {
    s16* items;
    s32 capacity;
    s32 count;
} WordList;

/* Negative, 0 or positive as a sorts before, with or after b; called with the two item pointers. */
typedef s32 (*SortCompareFunc)(void* a, void* b);
/* Non-zero keeps the item. */
typedef s32 (*PointerListKeepFunc)(void* item, void* arg);

/* ---- Tables of rows ---- */
void TableView_Initialize(ByteMatrix* matrix, void* storage, s32 rowSize, s32 capacity, s32 count);
s32 ByteMatrix_AppendRow(ByteMatrix* matrix, const void* src);
s32 ByteMatrix_InsertRow(ByteMatrix* matrix, const void* src, s32 i);
s32 ByteMatrix_RemoveRow(ByteMatrix* matrix, s32 i);
s32 ByteMatrix_CopyRow(const ByteMatrix* matrix, void* dst, s32 i);
s32 ByteMatrix_CopyRowAt(ByteMatrix* matrix, const void* src, s32 i);

/* ---- Lists ---- */
s32 WordList_Remove(WordList* list, s32 i);
void PointerList_Initialize(PointerList* list, void** items, s32 capacity, s32 count);
/* Refused when the list is full or i is not within 0..count. */
s32 PointerList_Insert(PointerList* list, void* item, s32 i);
/* Refused when i is not within 0..count-1. */
s32 PointerList_Remove(PointerList* list, s32 i);
/* Keeps in dst, in order, the items of src that keep accepts; src and dst may be the same list. Refused (1) when dst
 * fills up before every kept item fits: dst then holds the first capacity of them. */
s32 PointerList_Filter(const PointerList* src, PointerList* dst, PointerListKeepFunc keep, void* arg);
void PointerList_Sort(PointerList* list, SortCompareFunc cmp);

/* ---- Sorting ---- */
void Sort_QuickSort(void** items, s32 n, SortCompareFunc cmp);
/* Whichever of the three elements holds the median item. */
void** Sort_SelectMedianPointer(void** x, void** y, void** z, SortCompareFunc cmp);
void PointerList_SwapRange(void** p, void** q, s32 n);

/* ---- Comparing 0-terminated 16-bit codes ---- */
s32 Text_CompareU16Terminated(const u16* a, const u16* b);
/* Codes whose low byte is 0xA5 count as the code 0x100 lower; raw codes decide between names equal that way. */
s32 Text_CompareGlyphCodes(const u16* a, const u16* b);

#ifdef __cplusplus
}
#endif

#endif
