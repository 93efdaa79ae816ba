/*
 * Moves and draws scrolling lists and grids in two halves that meet in inputDirection and
 * scrollFlags. The update picks a direction, shifts the pixel position by one step, derives the
 * cursor index from it and records the move. The draw then glides that move on to a cell or page
 * boundary, unless the update has just pushed it, clears inputDirection and appends the visible
 * rows to the game's display list. One update followed by one draw a frame is needed, because that
 * clearing is what lets the repeat delay hold back a held button. The SetCursor functions bypass
 * the glide and write the index and pixel positions together.
 */
#include "game/ui/scroll_list.h"

#include "game/audio/audio_effects.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/texture_words.h"
#include "game/ui/menu_records.h"
#include "game/ui/ui_graphics.h"
#include "port/gfx/gfx_translate.h"

#include <algorithm>

// The arrow set-up and the state after the arrows: the game's lists.
Gfx D_80073408[] = {
    {GfxWords::kPipeSync, 0},
    {GfxWords::kCycleType, GFX_CYCLE_COPY},
    {TextureWords::kAlphaCompare, 1},
    {GfxWords::kEndList, 0},
};

// Leaves copy mode, turns alpha compare off again and restores the perspective setting that
// BeginArrows cleared. It does not itself set the combiner, the render mode or the texture filter,
// which BeginArrows also changes.
Gfx D_80073438[] = {
    {GfxWords::kPipeSync, 0},         {GfxWords::kCycleType, GfxWords::kCycleOne},
    {TextureWords::kAlphaCompare, 0}, {TextureWords::kTexturePersp, TextureWords::kPerspOn},
    {GfxWords::kEndList, 0},
};

// One named namespace for the file: its helpers stay apart from those of the other files of a unity batch, and the
// C functions defined inside it are still the global ones that the header declares.
namespace ScrollMenus {

constexpr s32 kCursorSound = 1;
// The bands lie directly above and below the view, so a screen that shows the arrows needs 16 free
// pixels on both sides of it.
constexpr s32 kArrowBandHeight = 16;

// The arrow images of segment 4: 16-bit, 20 texels a row, 16 rows.
constexpr u32 kArrowBand = 0x04003A50;
constexpr u32 kUpLit = 0x04003AD8;
constexpr u32 kUpDim = 0x040044F8;
constexpr u32 kPageUpLit = 0x04003FE8;
constexpr u32 kPageUpDim = 0x04004A08;
constexpr u32 kDownLit = 0x04003D60;
constexpr u32 kDownDim = 0x04004780;
constexpr u32 kPageDownLit = 0x04004270;
constexpr u32 kPageDownDim = 0x04004C90;

// The result is used as a divisor, so a column count of zero or less is taken as one column.
s32 Columns(const ScrollGrid* grid) {
    return grid->columns > 0 ? grid->columns : 1;
}

// Stands in for the raw height where pixels are divided into rows; a zero height would otherwise
// divide by zero.
s32 CellHeight(s32 cellHeight) {
    return cellHeight > 0 ? cellHeight : 1;
}

s32 CellWidth(s32 cellWidth) {
    return cellWidth > 0 ? cellWidth : 1;
}

// The list and the grid share their first fields, and so these steps.
template <typename L> s32 ViewHeight(const L* list) {
    return list->visibleRows * list->cellHeight;
}

// Treats cursorY as the cursor's bottom pixel, as it is during a down move, and makes it the last
// visible line. With a 60-pixel view at scrollY 0, cursorY 63 gives scrollY 4, and the view then
// covers 4 to 63.
template <typename L> void KeepCursorAboveViewBottom(L* list) {
    if (list->cursorY - ViewHeight(list) >= list->scrollY) {
        list->scrollY = list->cursorY - ViewHeight(list) + 1;
    }
}

// Treats cursorY as the cell's top, which holds for up moves and at rest, and scrolls by no more
// than brings that line to the view's first line.
template <typename L> void KeepCursorBelowViewTop(L* list) {
    if (list->cursorY < list->scrollY) {
        list->scrollY = list->cursorY;
    }
}

// The settings both kinds start with: at rest at the top, a cursor that glides 2/5 of a cell a frame and pages that
// glide a fifth of the view.
template <typename L> void InitScrolling(L* list, s32 visibleRows, s32 cellHeight) {
    list->visibleRows = visibleRows;
    list->inputDirection = 0;
    list->scrollFlags = 0;
    list->scrollY = 0;
    list->cursorY = 0;
    // Cells of 20 pixels give a step of 8, so a single press crosses a row in three frames: 8, 8,
    // then the remaining 4.
    list->cursorStep = cellHeight * 4 / 10;
    list->pageStep = visibleRows * cellHeight / 5;
    // Starting with the full delay keeps a button still held from before the set-up from moving
    // the cursor at once; a new press is not held back.
    list->repeatTimer = SCROLL_REPEAT_DELAY;
}

// The cursor put on `row` at once: the view moves the least that shows it, and a page move has nowhere left to go.
template <typename L> void PlaceCursorRow(L* list, s32 row) {
    const s32 h = list->cellHeight;
    // With no delay left, a direction held at this moment acts on the next update.
    list->repeatTimer = 0;
    list->cursorY = h * row;
    if (list->cursorY < list->scrollY) {
        list->scrollY = list->cursorY;
    } else if (list->scrollY < h * (row - list->visibleRows + 1)) {
        // Puts the row last in the view. With 20-pixel cells and three visible rows, row 5 gives
        // scrollY 60: the view covers 60 to 119 and the cell 100 to 119.
        list->scrollY = h * (row - list->visibleRows + 1);
    }
    list->pageTargetY = list->scrollY;
}

// Step 1 and 2 of every update: a new press acts at once and starts the repeat delay; a held direction acts again
// only once the delay has run out.
template <typename L> void ChooseDirection(L* list) {
    const Controller* controller = list->controller;
    const u16 pressed = controller != nullptr ? controller->buttonPressed : 0;
    // When several directions are pressed in one frame, the first in this order wins, so
    // inputDirection holds a single bit after a press.
    for (u16 direction : {MENU_DPAD_UP, MENU_DPAD_DOWN, MENU_DPAD_LEFT, MENU_DPAD_RIGHT}) {
        if ((pressed & direction) != 0) {
            list->repeatTimer = SCROLL_REPEAT_DELAY;
            list->inputDirection = direction;
            return;
        }
    }
    // A press sets the timer to 8. The next eight updates count it down and leave inputDirection
    // at the 0 the draw stored, so the move just glides to its end; the ninth copies the held
    // buttons. That copy can hold several directions and other buttons, so users test single bits.
    if (list->repeatTimer <= 0) {
        list->inputDirection = controller != nullptr ? controller->buttonDown : 0;
    } else {
        list->repeatTimer--;
    }
}

// One move runs at a time: another direction is refused until the glide has set scrollFlags back
// to 0. A press made in the meantime still restarts the repeat delay.
template <typename L> bool MayMove(const L* list, u16 move) {
    return list->scrollFlags == 0 || list->scrollFlags == move;
}

template <typename L> void MoveUp(L* list) {
    list->scrollFlags = SCROLL_MOVE_UP;
    // The step shrinks near the top so that cursorY stops at 0. From rest at 20 with a step of 8
    // it becomes 12, which already lies in row 0, so the index changes on the first frame.
    list->cursorY -= std::min(list->cursorStep, list->cursorY);
    KeepCursorBelowViewTop(list);
}

// Down to at most `limit`, following the cell's bottom edge.
template <typename L> void MoveDown(L* list, s32 limit) {
    // From rest, cursorY jumps from the cell's top to its bottom edge, so that the first step
    // already crosses into the next row. With 20-pixel cells and a step of 8, 0 becomes 19 and
    // then 27, which is row 1. Later frames of the same move must not add this again.
    if (list->scrollFlags == 0) {
        list->cursorY += list->cellHeight - 1;
    }
    list->scrollFlags = SCROLL_MOVE_DOWN;
    // The last step is cut short at the limit, and the outer max keeps a cursor already beyond the
    // limit from being pulled back.
    list->cursorY += std::max(std::min(list->cursorStep, limit - list->cursorY), 0);
    KeepCursorAboveViewBottom(list);
}

// Scrolls the view and the cursor by the same amount, so the cursor keeps its place on the screen
// while the rows pass under it. At the table's top the step is 0 and nothing moves.
void PageUp(ScrollList* list) {
    if (list->scrollFlags == 0) {
        list->pageTargetY = list->scrollY;
    }
    list->scrollFlags = SCROLL_MOVE_PAGE_UP;
    const s32 s = std::min(list->pageStep, list->scrollY);
    list->scrollY -= s;
    list->cursorY -= s;
    // The target is moved a further view as soon as the scroll passes it, so a held button runs on
    // page after page and a released one stops at a page boundary. With a 100-pixel view at 150
    // and a step of 20, scrollY becomes 130 and the target 50.
    if (list->scrollY < list->pageTargetY) {
        list->pageTargetY = std::max(list->pageTargetY - ViewHeight(list), 0);
    }
}

void PageDown(ScrollList* list, s32 n) {
    if (list->scrollFlags == 0) {
        list->pageTargetY = list->scrollY;
    }
    list->scrollFlags = SCROLL_MOVE_PAGE_DOWN;
    // The largest scrollY that still fills the view. It is negative for a table shorter than the
    // view, and the clamp below then makes the step 0.
    const s32 end = n * list->cellHeight - ViewHeight(list);
    const s32 s = std::clamp(end - list->scrollY, 0, list->pageStep);
    list->scrollY += s;
    list->cursorY += s;
    if (list->pageTargetY < list->scrollY) {
        // The last page may be shorter than a view. Twelve rows of 20 pixels in a 100-pixel view
        // end at 140, so the target goes from 0 to 100 and then to 140.
        list->pageTargetY += std::min(ViewHeight(list), end - list->pageTargetY);
    }
}

void PlayIfMoved(s32 before, s32 after) {
    if (before != after) {
        Audio_PlaySystemSound(kCursorSound);
    }
}

// Takes one step of the move for this frame. downRows is the number of rows the cursor may reach
// going down; paging is still bounded by the item count n.
s32 UpdateList(ScrollList* list, s32 downRows) {
    const s32 n = MenuRecords::Count(list->items);
    if (n == 0) {
        return 0;
    }
    ChooseDirection(list);
    const s32 h = CellHeight(list->cellHeight);
    const s32 cursorBefore = list->cursor;
    const s32 targetBefore = list->pageTargetY;
    const u16 input = list->inputDirection;
    // With several directions held, one that MayMove refuses falls through to the next test, so a
    // move in progress can continue even when a direction tested earlier is also down.
    if ((input & MENU_DPAD_UP) != 0 && MayMove(list, SCROLL_MOVE_UP)) {
        MoveUp(list);
    } else if ((input & MENU_DPAD_DOWN) != 0 && MayMove(list, SCROLL_MOVE_DOWN)) {
        MoveDown(list, downRows * h - 1);
    } else if ((input & MENU_DPAD_LEFT) != 0 && MayMove(list, SCROLL_MOVE_PAGE_UP)) {
        PageUp(list);
    } else if ((input & MENU_DPAD_RIGHT) != 0 && MayMove(list, SCROLL_MOVE_PAGE_DOWN)) {
        PageDown(list, n);
    } else {
        // No step is taken this frame, but a move may still be gliding, so its flag is returned
        // and not 0.
        return list->scrollFlags;
    }
    list->cursor = list->cursorY / h;
    // A page move carries the cursor across many rows, so its sound follows the page target and
    // plays once per page; up and down moves sound once per row reached.
    const bool paging = list->scrollFlags == SCROLL_MOVE_PAGE_UP || list->scrollFlags == SCROLL_MOVE_PAGE_DOWN;
    if (paging) {
        PlayIfMoved(targetBefore, list->pageTargetY);
    } else {
        PlayIfMoved(cursorBefore, list->cursor);
    }
    return list->scrollFlags;
}

// Ten items in four columns make three rows: rows 0 and 1 have length 4, row 2 has 10 mod 4 = 2. A
// last row that is exactly full gives the full column count.
s32 RowLength(const ScrollGrid* grid, s32 n, s32 row) {
    const s32 columns = Columns(grid);
    const s32 rows = (n + columns - 1) / columns;
    return row == rows - 1 && n % columns != 0 ? n % columns : columns;
}

// The gliding of up and down moves, shared by both kinds: `row` is the cursor's row.
template <typename L> void GlideVertically(L* list, s32 row) {
    const s32 h = list->cellHeight;
    if (list->scrollFlags == SCROLL_MOVE_UP) {
        const s32 target = row * h;
        // The distance left caps the step, so the cursor lands on the cell's top without
        // overshooting.
        list->cursorY -= std::min(list->cursorStep, list->cursorY - target);
        KeepCursorBelowViewTop(list);
        if (list->cursorY <= target) {
            list->scrollFlags = 0;
        }
    } else if (list->scrollFlags == SCROLL_MOVE_DOWN) {
        // The target is the cell's bottom edge, matching what cursorY means during a down move.
        // After a press that left cursorY at 27 with 20-pixel cells, it goes to 35 and then 39.
        const s32 target = h * (row + 1) - 1;
        list->cursorY += std::min(list->cursorStep, target - list->cursorY);
        KeepCursorAboveViewBottom(list);
        if (list->cursorY >= target) {
            list->scrollFlags = 0;
            // Back at rest, cursorY must mean the cell's top again (39 becomes 20), or the next
            // down move would add the cell height twice and skip a row.
            list->cursorY = row * h;
        }
    }
}

void SetScissor(s32 x0, s32 y0, s32 x1, s32 y1) {
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kScissor | GfxWords::Corner(x0, y0), GfxWords::Corner(x1, y1));
}

void ResetScissor() {
    SetScissor(0, 0, 640, 480);
}

// Slots past the last item are still passed to the callback, with a null item and flags 0, so it
// must accept null; that lets a screen paint empty cells in a table shorter than the view.
template <typename L> void DrawItem(L* list, s32 x, s32 y, s32 i, s32 n, s32 mask, void* userArg, s32 inlineItems) {
    if (list->drawItem != nullptr) {
        list->drawItem(x, y, i < n ? Menu_ItemAt(list->items, i, inlineItems) : nullptr, i,
                       MenuRecords::DrawFlags(list, i, n, mask), userArg);
    }
}

// The cursor frame's top: the cell's top, which during a down move is H - 1 above cursorY.
template <typename L> s32 FrameTop(const L* list, s32 y) {
    const s32 down = list->scrollFlags == SCROLL_MOVE_DOWN ? list->cellHeight - 1 : 0;
    return y + list->cursorY - list->scrollY + 2 - down;
}

// Sets plain one-cycle texture drawing for the bands. The arrows need copy mode instead, which the
// list called after the bands switches on.
void BeginArrows() {
    using namespace TextureWords;
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kCycleType, GfxWords::kCycleOne);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kRenderMode, GfxWords::kOpaqueSurface);
    Gfx_Append(&gGfxBuffer.displayListHead, kCombineTexel[0], kCombineTexel[1]);
    Gfx_Append(&gGfxBuffer.displayListHead, kTexturePersp, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kTextureFilter, kFilterPoint);
}

void CallGameList(Gfx* list) {
    TextureWords::AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

// Carries the segment address in a pointer type for the draw calls; nothing in this file reads
// through it.
u8* SegmentImage(u32 address) {
    return reinterpret_cast<u8*>(static_cast<uintptr_t>(address));
}

void DrawArrowBand(s32 x, s32 y, s32 width) {
    Gfx_DrawTextureI8(x, y, width, kArrowBandHeight, SegmentImage(kArrowBand), 8, 0);
}

// The row pitch stays 20 texels whatever the width, so an 18-wide arrow draws the left 18 texels
// of its image.
void DrawArrow(s32 x, s32 y, s32 width, u32 image) {
    Gfx_DrawTextureRgba16(x, y, width, 16, SegmentImage(image), 20, GFX_CYCLE_COPY);
}

// The list's arrows, with the count of rows the table has (one more with an insertion row).
void DrawListArrows(ScrollList* list, s32 x, s32 topY, s32 bottomY, s32 width, s32 rows) {
    BeginArrows();
    DrawArrowBand(x, topY, width);
    DrawArrowBand(x, bottomY, width);
    CallGameList(D_80073408);
    const s32 cx = x + list->cellWidth / 2;
    const bool above = list->scrollY > 0;
    const bool below = ViewHeight(list) + list->scrollY < rows * list->cellHeight;
    DrawArrow(cx - 9, topY, 18, above ? kUpLit : kUpDim);
    // The page signs mirror each other around the centre: this one spans cx - 37 to cx - 17 and
    // the other starts at cx + 17, which leaves 8 pixels beside the 18-wide arrow.
    DrawArrow(cx - 37, topY, 20, above ? kPageUpLit : kPageUpDim);
    DrawArrow(cx - 9, bottomY, 18, below ? kDownLit : kDownDim);
    DrawArrow(cx + 17, bottomY, 20, below ? kPageDownLit : kPageDownDim);
    CallGameList(D_80073438);
}

void DrawList(ScrollList* list, s32 x, s32 y, s32 mask, void* userArg, s32 inlineItems) {
    const s32 n = MenuRecords::Count(list->items);
    const s32 h = CellHeight(list->cellHeight);
    SetScissor(x, y, x + list->cellWidth, y + ViewHeight(list));
    // The glide must come before scrollY is read below, so that rows, arrows and cursor frame are
    // drawn from the same position.
    ScrollList_AnimateScroll(list);
    const s32 first = list->scrollY / h;
    // Takes in a row that is only partly visible at the bottom. With a 60-pixel view, 20-pixel
    // rows and scrollY 4, rows 0 to 3 are drawn, the first 4 pixels above the view; the scissor
    // cuts off what sticks out at both ends.
    const s32 last = (ViewHeight(list) + list->scrollY - 1) / h;
    for (s32 row = first; row <= last; row++) {
        DrawItem(list, x, y - list->scrollY % h + (row - first) * h, row, n, mask, userArg, inlineItems);
    }
    // The arrow bands lie outside the view and would be clipped away if the view's scissor stayed
    // in force.
    ResetScissor();
    if ((list->options & MENU_OPTION_SCROLL_ARROWS) != 0) {
        ScrollList_DrawScrollArrows(list, x, y - kArrowBandHeight, y + ViewHeight(list), list->cellWidth);
    }
    if ((mask & MENU_DRAW_CURSOR) != 0 && n > 0 && (list->options & MENU_OPTION_CURSOR_FRAME) != 0) {
        ScrollList_DrawCursor(list, x, y);
    }
}

extern "C" {

void ScrollList_Init(ScrollList* list, ByteMatrix* items, u16* flags, s32 visibleRows, MenuDrawItemFunc drawItem,
                     s32 cellWidth, s32 cellHeight) {
    // The only option set is the arrows. The cursor frame stays off until the screen adds
    // MENU_OPTION_CURSOR_FRAME to options.
    MenuRecords::InitShared(list, items, flags, drawItem, cellWidth, cellHeight, MENU_OPTION_SCROLL_ARROWS);
    MenuRecords::ClearFlags(list);
    InitScrolling(list, visibleRows, cellHeight);
    list->pageTargetY = 0;
}

void ScrollGrid_Init(ScrollGrid* grid, ByteMatrix* items, u16* flags, s32 columns, s32 visibleRows,
                     MenuDrawItemFunc drawItem, s32 cellWidth, s32 cellHeight) {
    MenuRecords::InitShared(grid, items, flags, drawItem, cellWidth, cellHeight, MENU_OPTION_SCROLL_ARROWS);
    MenuRecords::ClearFlags(grid);
    InitScrolling(grid, visibleRows, cellHeight);
    grid->columns = columns;
    grid->cursorX = 0;
    grid->cursorStepX = cellWidth * 4 / 10;
}

void ScrollList_SetItems(ScrollList* list, ByteMatrix* items, u16* flags) {
    MenuRecords::SetItems(list, items, flags);
    list->cursorY = 0;
    list->scrollY = 0;
    list->pageTargetY = 0;
    list->repeatTimer = 0;
}

void ScrollGrid_SetItems(ScrollGrid* grid, ByteMatrix* items, u16* flags) {
    MenuRecords::SetItems(grid, items, flags);
}

s32 ScrollList_UpdateCursor(ScrollList* list) {
    return UpdateList(list, MenuRecords::Count(list->items));
}

// One extra row lets cursor become equal to the item count, so a caller must check it before using
// it as an item index.
s32 ScrollList_UpdateSmoothScroll(ScrollList* list) {
    return UpdateList(list, MenuRecords::Count(list->items) + 1);
}

s32 ScrollGrid_UpdateCursor(ScrollGrid* grid) {
    const s32 n = MenuRecords::Count(grid->items);
    if (n == 0) {
        return 0;
    }
    ChooseDirection(grid);
    const s32 columns = Columns(grid);
    const s32 h = CellHeight(grid->cellHeight);
    const s32 w = CellWidth(grid->cellWidth);
    const s32 rows = (n + columns - 1) / columns;
    const s32 cursorBefore = grid->cursor;
    const u16 input = grid->inputDirection;
    if ((input & MENU_DPAD_UP) != 0 && MayMove(grid, SCROLL_MOVE_UP)) {
        MoveUp(grid);
        grid->cursor = grid->cursorY / h * columns + grid->cursorX / w;
    } else if ((input & MENU_DPAD_DOWN) != 0 && MayMove(grid, SCROLL_MOVE_DOWN)) {
        MoveDown(grid, rows * h - 1);
        // The last row may be short, so the cursor is pulled left to that row's last cell. With
        // ten items, four columns and 30-pixel cells, coming down from column 3 at cursorX 90
        // gives 30, and the cursor becomes item 9.
        const s32 rowEnd = (RowLength(grid, n, grid->cursorY / h) - 1) * w;
        grid->cursorX = std::min(grid->cursorX, rowEnd);
        grid->cursor = grid->cursorX / w + columns * (grid->cursorY / h);
    } else if ((input & MENU_DPAD_LEFT) != 0 && MayMove(grid, SCROLL_MOVE_PAGE_UP)) {
        const s32 row = grid->cursorY / h;
        grid->scrollFlags = SCROLL_MOVE_PAGE_UP;
        // Stepping left past the row's start wraps to its end within the same row. With four
        // 30-pixel cells and a step of 12, cursorX 0 becomes 120 and then 108, which is column 3;
        // the glide then settles it at 90.
        if (grid->cursorX < grid->cursorStepX) {
            grid->cursorX += RowLength(grid, n, row) * w;
        }
        grid->cursorX -= grid->cursorStepX;
        grid->cursor = row * columns + grid->cursorX / w;
    } else if ((input & MENU_DPAD_RIGHT) != 0 && MayMove(grid, SCROLL_MOVE_PAGE_DOWN)) {
        const s32 row = grid->cursorY / h;
        // As with a down move, cursorX switches from the cell's left edge to its right edge once,
        // so that the first step reaches the next column: 0 becomes 29 and then 41, column 1 of
        // 30-pixel cells.
        if (grid->scrollFlags == 0) {
            grid->cursorX += w - 1;
        }
        grid->scrollFlags = SCROLL_MOVE_PAGE_DOWN;
        grid->cursorX += grid->cursorStepX;
        const s32 rowWidth = RowLength(grid, n, row) * w;
        // Wraps to the start of the same row: from column 3 of four 30-pixel cells, 90 becomes
        // 119, then 131, and then 11, which is column 0.
        if (grid->cursorX >= rowWidth) {
            grid->cursorX -= rowWidth;
        }
        grid->cursor = grid->cursorX / w + columns * row;
    } else {
        return grid->scrollFlags;
    }
    PlayIfMoved(cursorBefore, grid->cursor);
    return grid->scrollFlags;
}

void ScrollList_AnimateScroll(ScrollList* list) {
    // When the input matches the running move, the update has already stepped it this frame, and
    // gliding as well would move it twice. A released or delayed button leaves no matching bit, so
    // the glide carries the move to its end.
    if ((list->inputDirection & list->scrollFlags) == 0) {
        const s32 h = CellHeight(list->cellHeight);
        if (list->scrollFlags == SCROLL_MOVE_UP || list->scrollFlags == SCROLL_MOVE_DOWN) {
            GlideVertically(list, list->cursor);
        } else if (list->scrollFlags == SCROLL_MOVE_PAGE_UP) {
            const s32 d = std::min(list->pageStep, list->scrollY - list->pageTargetY);
            list->scrollY -= d;
            list->cursorY -= d;
            // The index is derived again on each glide step, because the rows keep passing under
            // the cursor after the button is let go.
            list->cursor = list->cursorY / h;
            if (list->scrollY <= list->pageTargetY) {
                list->scrollFlags = 0;
            }
        } else if (list->scrollFlags == SCROLL_MOVE_PAGE_DOWN) {
            const s32 d = std::min(list->pageStep, list->pageTargetY - list->scrollY);
            list->scrollY += d;
            list->cursorY += d;
            list->cursor = list->cursorY / h;
            if (list->scrollY >= list->pageTargetY) {
                list->scrollFlags = 0;
            }
        }
    }
    // ChooseDirection leaves inputDirection alone while the repeat delay runs, so without this
    // clearing a single press would keep acting through the whole delay.
    list->inputDirection = 0;
}

void ScrollGrid_AnimateScroll(ScrollGrid* grid) {
    if ((grid->inputDirection & grid->scrollFlags) == 0) {
        const s32 columns = Columns(grid);
        const s32 column = grid->cursor % columns;
        if (grid->scrollFlags == SCROLL_MOVE_UP || grid->scrollFlags == SCROLL_MOVE_DOWN) {
            GlideVertically(grid, grid->cursor / columns);
        } else if (grid->scrollFlags == SCROLL_MOVE_PAGE_UP) {
            const s32 target = column * grid->cellWidth;
            grid->cursorX -= std::min(grid->cursorStepX, grid->cursorX - target);
            if (grid->cursorX <= target) {
                grid->scrollFlags = 0;
            }
        } else if (grid->scrollFlags == SCROLL_MOVE_PAGE_DOWN) {
            const s32 target = grid->cellWidth * (column + 1) - 1;
            grid->cursorX += std::min(grid->cursorStepX, target - grid->cursorX);
            if (grid->cursorX >= target) {
                grid->scrollFlags = 0;
                // Returns cursorX from the right edge to the left edge of the cell, its meaning at
                // rest.
                grid->cursorX = column * grid->cellWidth;
            }
        }
    }
    grid->inputDirection = 0;
}

void ScrollList_DrawItems(ScrollList* list, s32 x, s32 y, s32 mask, void* userArg) {
    DrawList(list, x, y, mask, userArg, 0);
}

void ScrollList_DrawInlineItems(ScrollList* list, s32 x, s32 y, s32 mask, void* userArg) {
    DrawList(list, x, y, mask, userArg, 1);
}

// Draws the table opened up at the cursor: an empty row takes the cursor's place, and the items
// from there on are drawn one row lower.
void ScrollList_DrawSmoothScroll(ScrollList* list, s32 x, s32 y, s32 mask, void* userArg) {
    const s32 n = MenuRecords::Count(list->items);
    const s32 h = CellHeight(list->cellHeight);
    SetScissor(x, y, x + list->cellWidth, y + ViewHeight(list));
    ScrollList_AnimateScroll(list);
    const s32 first = list->scrollY / h;
    const s32 last = (ViewHeight(list) + list->scrollY - 1) / h;
    const s32 offset = list->scrollY % h;
    if (list->drawItem != nullptr) {
        list->drawItem(x, y + h * (list->cursor - first) - offset, nullptr, first, 0, userArg);
    }
    // Stops one row earlier than DrawList, because the insertion row fills one place. In an
    // unscrolled view of three rows, two items are drawn around the gap.
    for (s32 row = first; row < last; row++) {
        const s32 shift = row >= list->cursor ? h : 0;
        DrawItem(list, x, y - offset + (row - first) * h + shift, row, n, mask, userArg, 1);
    }
    ResetScissor();
    if ((list->options & MENU_OPTION_SCROLL_ARROWS) != 0) {
        // The insertion row counts as a row, so the down arrow stays lit until that row can be
        // seen too.
        DrawListArrows(list, x, y - kArrowBandHeight, y + ViewHeight(list), list->cellWidth, n + 1);
    }
    if ((mask & MENU_DRAW_CURSOR) != 0 && (list->options & MENU_OPTION_CURSOR_FRAME) != 0) {
        ScrollList_DrawCursor(list, x, y);
    }
}

void ScrollGrid_DrawItems(ScrollGrid* grid, s32 x, s32 y, s32 mask, void* userArg) {
    const s32 n = MenuRecords::Count(grid->items);
    const s32 columns = Columns(grid);
    const s32 h = CellHeight(grid->cellHeight);
    SetScissor(x, y, x + columns * grid->cellWidth, y + ViewHeight(grid));
    ScrollGrid_AnimateScroll(grid);
    const s32 last = (ViewHeight(grid) + grid->scrollY - 1) / h;
    // Starts with the first item of the top visible row and runs to the end of the last one, so
    // partly visible rows are drawn whole and clipped by the scissor.
    for (s32 i = grid->scrollY / h * columns; i < columns * (last + 1); i++) {
        DrawItem(grid, x + (i % columns) * grid->cellWidth, y + (i / columns) * h - grid->scrollY, i, n, mask, userArg,
                 1);
    }
    ResetScissor();
    if ((grid->options & MENU_OPTION_SCROLL_ARROWS) != 0) {
        ScrollGrid_DrawScrollArrows(grid, x, y);
    }
    if ((mask & MENU_DRAW_CURSOR) != 0 && n > 0 && (grid->options & MENU_OPTION_CURSOR_FRAME) != 0) {
        ScrollGrid_DrawCursor(grid, x, y);
    }
}

void ScrollList_DrawCursor(ScrollList* list, s32 x, s32 y) {
    Ui_DrawRoundedFrame(x + 2, FrameTop(list, y), list->cellWidth - 4, list->cellHeight - 4, &D_80073520);
}

void ScrollGrid_DrawCursor(ScrollGrid* grid, s32 x, s32 y) {
    // The column comes from the index and not from cursorX, so the frame jumps from column to
    // column, while vertically it follows the glide.
    Ui_DrawRoundedFrame(x + grid->cellWidth * (grid->cursor % Columns(grid)), FrameTop(grid, y), grid->cellWidth - 4,
                        grid->cellHeight - 4, &D_80073520);
}

void ScrollList_DrawScrollArrows(ScrollList* list, s32 x, s32 topY, s32 bottomY, s32 width) {
    DrawListArrows(list, x, topY, bottomY, width, MenuRecords::Count(list->items));
}

void ScrollGrid_DrawScrollArrows(ScrollGrid* grid, s32 x, s32 y) {
    const s32 columns = Columns(grid);
    const s32 n = MenuRecords::Count(grid->items);
    const s32 rows = (n + columns - 1) / columns;
    const s32 width = columns * grid->cellWidth;
    BeginArrows();
    DrawArrowBand(x, y - kArrowBandHeight, width);
    DrawArrowBand(x, y + ViewHeight(grid), width);
    CallGameList(D_80073408);
    const s32 ax = x + width / 2 - 9;
    DrawArrow(ax, y - kArrowBandHeight, 18, grid->scrollY > 0 ? kUpLit : kUpDim);
    DrawArrow(ax, y + ViewHeight(grid), 18,
              ViewHeight(grid) + grid->scrollY < rows * grid->cellHeight ? kDownLit : kDownDim);
    CallGameList(D_80073438);
}

void ScrollList_SetCursor(ScrollList* list, s32 i) {
    list->cursor = i;
    PlaceCursorRow(list, i);
}

void ScrollList_SetCursorKeepOffset(ScrollList* list, s32 i) {
    const s32 h = list->cellHeight;
    const s32 n = MenuRecords::Count(list->items);
    list->repeatTimer = 0;
    list->cursor = i;
    // Shifts the view by as much as the cursor moves, which keeps the cursor's height on the
    // screen; it needs the old cursorY and so comes before the assignment below. With 20-pixel
    // cells, cursorY 60 and scrollY 40, item 10 gives scrollY 180 and cursorY 200, still 20 apart.
    list->scrollY += i * h - list->cursorY;
    list->cursorY = i * h;
    // Near either end of the table the view stops at the limit, and there the cursor's place on
    // the screen changes after all.
    list->scrollY = std::clamp(list->scrollY, 0, h * std::max(n - list->visibleRows, 0));
    list->pageTargetY = list->scrollY;
}

s32 WidgetTree_SetPagedGridSelectionWithOffset(ScrollList* list, s32 i, s32 rowsFromTop) {
    const s32 n = MenuRecords::Count(list->items);
    if (n == 0) {
        return 0;
    }
    const s32 h = list->cellHeight;
    list->repeatTimer = 0;
    list->cursor = std::min(i, n - 1);
    list->cursorY = list->cursor * h;
    // With ten 20-pixel rows, four of them visible, and rowsFromTop 1, item 7 gives scrollY 120.
    // Item 9 would give 160 but is held to 120, so it appears three rows below the top instead.
    list->scrollY = std::clamp((list->cursor - rowsFromTop) * h, 0, h * std::max(n - list->visibleRows, 0));
    list->pageTargetY = list->scrollY;
    return n;
}

void ScrollList_ScrollUpToCursor(ScrollList* list) {
    KeepCursorBelowViewTop(list);
}

void ScrollList_ScrollDownToCursor(ScrollList* list) {
    KeepCursorAboveViewBottom(list);
}

void ScrollGrid_ScrollUpToCursor(ScrollGrid* grid) {
    KeepCursorBelowViewTop(grid);
}

void ScrollGrid_ScrollDownToCursor(ScrollGrid* grid) {
    KeepCursorAboveViewBottom(grid);
}

void ScrollGrid_SetCursor(ScrollGrid* grid, s32 i) {
    const s32 columns = Columns(grid);
    grid->cursor = i;
    grid->cursorX = (i % columns) * grid->cellWidth;
    PlaceCursorRow(grid, i / columns);
}

void ScrollGrid_SyncCursor(ScrollGrid* grid) {
    // The search starts from the present index, so after ScrollGrid_SetItems, which resets the
    // index but not the positions, this also brings cursorX, cursorY and the view into line with
    // it.
    ScrollGrid_SetCursor(grid, Menu_FindEnabledNear(grid->itemFlags, MenuRecords::Count(grid->items), grid->cursor));
}

s32 ScrollGrid_GetRowLength(ScrollGrid* grid) {
    // Takes the row from cursorY, which lies inside the cursor's row at rest as well as during a
    // glide. An empty table gives the full column count and not 0.
    return RowLength(grid, MenuRecords::Count(grid->items), grid->cursorY / CellHeight(grid->cellHeight));
}

} // extern "C"

} // namespace ScrollMenus
