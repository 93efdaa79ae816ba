/*
 * Keeps rows, pointers and 16-bit words packed at the front of arrays that the caller owns, so
 * inserting and removing shift the tail with memmove and adjust count. Nothing here allocates or
 * grows: an insert into a full container is turned away before anything is written.
 * PointerList_Sort hands its array to Sort_QuickSort, which takes a pivot from PickPivot,
 * partitions in place and finishes short pieces by insertion.
 */
#include "game/ui/table_view.h"

#include <algorithm>
#include <cstring>

namespace {

// Both factors are widened before multiplying, so a large table does not overflow s32. i is not
// checked: the callers test it first, and i == count gives the free slot that an append fills.
u8* TableRow(const ByteMatrix* matrix, s32 i) {
    return matrix->rows + static_cast<size_t>(i) * static_cast<size_t>(matrix->rowSize);
}

void SwapItems(void** a, void** b) {
    void* t = *a;
    *a = *b;
    *b = t;
}

// Only a strictly greater neighbour is swapped, so equal items keep their order within the piece;
// n of 0 or 1 does nothing.
void InsertionSortPointers(void** items, s32 n, SortCompareFunc cmp) {
    for (s32 i = 1; i < n; i++) {
        for (s32 j = i; j > 0 && cmp(items[j - 1], items[j]) > 0; j--) {
            SwapItems(&items[j - 1], &items[j]);
        }
    }
}

// Returns the item, not its slot, so the pivot stays valid while partitioning moves things. Above
// 40 items each candidate is itself a median of three: n = 48 gives d = 6 and samples slots 0, 6,
// 12, then 18, 24, 30, then 35, 41, 47.
void* PickPivot(void** items, s32 n, SortCompareFunc cmp) {
    void** middle = items + n / 2;
    if (n == 7) {
        return *middle;
    }
    void** first = items;
    void** last = items + n - 1;
    if (n > 40) {
        const s32 d = n / 8;
        first = Sort_SelectMedianPointer(first, first + d, first + 2 * d, cmp);
        middle = Sort_SelectMedianPointer(middle - d, middle, middle + d, cmp);
        last = Sort_SelectMedianPointer(last - 2 * d, last - d, last, cmp);
    }
    return *Sort_SelectMedianPointer(first, middle, last, cmp);
}

} // namespace

extern "C" {

void TableView_Initialize(ByteMatrix* matrix, void* storage, s32 rowSize, s32 capacity, s32 count) {
    matrix->rows = static_cast<u8*>(storage);
    matrix->rowSize = rowSize;
    matrix->capacity = capacity;
    matrix->count = count;
}

s32 ByteMatrix_AppendRow(ByteMatrix* matrix, const void* src) {
    if (matrix->count >= matrix->capacity) {
        return 1;
    }
    std::memcpy(TableRow(matrix, matrix->count), src, matrix->rowSize);
    matrix->count++;
    return 0;
}

s32 ByteMatrix_InsertRow(ByteMatrix* matrix, const void* src, s32 i) {
    if (i < 0 || i > matrix->count || matrix->count >= matrix->capacity) {
        return 1;
    }
    // Opens the gap before the copy: with count 5 and i 2, rows 2 to 4 move to 3 to 5. src must
    // therefore lie outside the rows that move.
    std::memmove(TableRow(matrix, i + 1), TableRow(matrix, i),
                 static_cast<size_t>(matrix->count - i) * static_cast<size_t>(matrix->rowSize));
    std::memcpy(TableRow(matrix, i), src, matrix->rowSize);
    matrix->count++;
    return 0;
}

s32 ByteMatrix_RemoveRow(ByteMatrix* matrix, s32 i) {
    if (i < 0 || i >= matrix->count) {
        return 1;
    }
    // Lowered first, so count - i is the number of rows behind the removed one: 5 rows with i 1
    // move 3, and removing the last row moves none.
    matrix->count--;
    std::memmove(TableRow(matrix, i), TableRow(matrix, i + 1),
                 static_cast<size_t>(matrix->count - i) * static_cast<size_t>(matrix->rowSize));
    return 0;
}

s32 ByteMatrix_CopyRow(const ByteMatrix* matrix, void* dst, s32 i) {
    if (i < 0 || i >= matrix->count) {
        return 1;
    }
    std::memcpy(dst, TableRow(matrix, i), matrix->rowSize);
    return 0;
}

s32 ByteMatrix_CopyRowAt(ByteMatrix* matrix, const void* src, s32 i) {
    if (i < 0 || i >= matrix->count) {
        return 1;
    }
    // memmove lets src overlap the row, even be the row itself.
    std::memmove(TableRow(matrix, i), src, matrix->rowSize);
    return 0;
}

s32 WordList_Remove(WordList* list, s32 i) {
    if (i < 0 || i >= list->count) {
        return 1;
    }
    list->count--;
    std::memmove(list->items + i, list->items + i + 1, static_cast<size_t>(list->count - i) * sizeof(s16));
    return 0;
}

void PointerList_Initialize(PointerList* list, void** items, s32 capacity, s32 count) {
    list->items = items;
    list->capacity = capacity;
    list->count = count;
}

s32 PointerList_Insert(PointerList* list, void* item, s32 i) {
    if (i < 0 || i > list->count || list->count >= list->capacity) {
        return 1;
    }
    std::memmove(list->items + i + 1, list->items + i, static_cast<size_t>(list->count - i) * sizeof(void*));
    list->items[i] = item;
    list->count++;
    return 0;
}

s32 PointerList_Remove(PointerList* list, s32 i) {
    if (i < 0 || i >= list->count) {
        return 1;
    }
    list->count--;
    std::memmove(list->items + i, list->items + i + 1, static_cast<size_t>(list->count - i) * sizeof(void*));
    return 0;
}

s32 PointerList_Filter(const PointerList* src, PointerList* dst, PointerListKeepFunc keep, void* arg) {
    // Read the source's count first: dst may be the same list, and kept items never overtake the read position.
    const s32 n = src->count;
    void** const from = src->items;
    s32 kept = 0;
    s32 refused = 0;
    for (s32 i = 0; i < n; i++) {
        void* item = from[i];
        if (keep(item, arg) == 0) {
            continue;
        }
        // Tested only once keep has accepted an item, so a list that is exactly full still
        // succeeds when the remaining items are rejected.
        if (kept >= dst->capacity) {
            refused = 1;
            break;
        }
        dst->items[kept++] = item;
    }
    dst->count = kept;
    return refused;
}

void PointerList_Sort(PointerList* list, SortCompareFunc cmp) {
    Sort_QuickSort(list->items, list->count, cmp);
}

// With x below y, y is the median if z is above it, otherwise the larger of x and z; the other
// branch mirrors this. Items 3, 1, 2 give p > 0 and q < 0, so the smaller of 3 and 2 is chosen and
// z returned.
void** Sort_SelectMedianPointer(void** x, void** y, void** z, SortCompareFunc cmp) {
    const s32 p = cmp(*x, *y);
    const s32 q = cmp(*y, *z);
    if (p < 0) {
        if (q < 0) {
            return y;
        }
        return cmp(*x, *z) < 0 ? z : x;
    }
    if (q > 0) {
        return y;
    }
    return cmp(*x, *z) <= 0 ? x : z;
}

void PointerList_SwapRange(void** p, void** q, s32 n) {
    for (s32 i = 0; i < n; i++) {
        SwapItems(p + i, q + i);
    }
}

void Sort_QuickSort(void** items, s32 n, SortCompareFunc cmp) {
    // Three-way partition: items equal to the pivot gather at both ends and are swapped to the middle, so runs of
    // equal items end after one pass. Recurse on the left part, loop on the right.
    for (;;) {
        if (n <= 6) {
            InsertionSortPointers(items, n, cmp);
            return;
        }
        void* const pivot = PickPivot(items, n, cmp);
        void** const last = items + n - 1;
        // During the pass, items before pa equal the pivot, pa to pb are smaller, pb to pc are
        // unread, pc to pd are greater, and those after pd are equal again.
        void** pa = items;
        void** pb = items;
        void** pc = last;
        void** pd = last;
        for (;;) {
            s32 r;
            while (pb <= pc && (r = cmp(*pb, pivot)) <= 0) {
                if (r == 0) {
                    SwapItems(pa, pb);
                    pa++;
                }
                pb++;
            }
            while (pb <= pc && (r = cmp(*pc, pivot)) >= 0) {
                if (r == 0) {
                    SwapItems(pc, pd);
                    pd--;
                }
                pc--;
            }
            if (pb > pc) {
                break;
            }
            // Both scans stopped early, so *pb is greater than the pivot and *pc smaller; one swap
            // puts both on their proper side.
            SwapItems(pb, pc);
            pb++;
            pc--;
        }
        // Swapping the shorter of the two neighbouring runs is enough to bring the equal items
        // inward. For 2, 5, 9, 5, 1, 5, 7 with pivot 5 the pass leaves 5, 5, 1, 2, 9, 7, 5, and
        // the two range swaps make it 1, 2, 5, 5, 5, 7, 9.
        s32 r = static_cast<s32>(std::min(pa - items, pb - pa));
        PointerList_SwapRange(items, pb - r, r);
        r = static_cast<s32>(std::min(pd - pc, last - pd));
        PointerList_SwapRange(pb, last + 1 - r, r);

        const auto before = static_cast<s32>(pb - pa);
        const auto after = static_cast<s32>(pd - pc);
        if (before > 1) {
            Sort_QuickSort(items, before, cmp);
        }
        if (after < 2) {
            return;
        }
        items = last + 1 - after;
        n = after;
    }
}

s32 Text_CompareU16Terminated(const u16* a, const u16* b) {
    s32 i = 0;
    while (a[i] != 0 && a[i] == b[i]) {
        i++;
    }
    // Also right when one string is a prefix of the other: the 0 of the shorter one is the
    // difference, so it sorts first.
    return static_cast<s32>(a[i]) - static_cast<s32>(b[i]);
}

s32 Text_CompareGlyphCodes(const u16* a, const u16* b) {
    // 0x01A5 counts as 0x00A5, and 0x00A5 as -0x5B. A mapped code keeps its low byte, so only the
    // terminator maps to 0 and the end test below stays valid.
    auto mapped = [](u16 code) { return (code & 0xFF) == 0xA5 ? static_cast<s32>(code) - 0x100 : code; };
    for (s32 i = 0;; i++) {
        const s32 ma = mapped(a[i]);
        const s32 mb = mapped(b[i]);
        if (ma != mb) {
            return ma - mb;
        }
        if (ma == 0) {
            break;
        }
    }
    for (s32 i = 0;; i++) {
        if (a[i] != b[i]) {
            return static_cast<s32>(a[i]) - static_cast<s32>(b[i]);
        }
        if (a[i] == 0) {
            return 0;
        }
    }
}

} // extern "C"
