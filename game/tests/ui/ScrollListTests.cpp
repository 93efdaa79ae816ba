/*
 * Feeds scripted pad input to scrolling lists and grids and checks the cursor, the view offset and
 * the recorded drawing that result. A Frame call writes the pad state to the first controller,
 * runs the update that reads it, then draws with gDrawCalls as the argument for RecordItem. The
 * suite names are aliases of one fixture, so the tests share its tables and display-list buffer
 * but are grouped by subject. The list tests' numbers follow from 20-pixel rows, 80 pixels on
 * view, with steps of 8 pixels for the cursor and 16 for a page.
 */
#include "MenuFixture.h"

#include "game/ui/scroll_list.h"

#include <vector>

using namespace ChromeTesting;
using namespace MenuTesting;

namespace {

// A frame as a screen runs it: the update with the pad's state, then the draw, which glides.
class ScrollTest : public MenuTest {
protected:
    // A fresh press sets its bit in both masks, a button kept down sets it in held alone, and 0, 0
    // is a released pad.
    static void Pad(u16 pressed, u16 held) {
        gControllers.controllers[0].buttonPressed = pressed;
        gControllers.controllers[0].buttonDown = held;
    }

    // The result is the update's, taken before the draw, while a test reads the list's fields
    // after both. With insertion set, the cursor may also rest one row past the last item.
    s32 Frame(ScrollList* list, u16 pressed, u16 held, bool insertion = false) {
        Pad(pressed, held);
        const s32 moving = insertion ? ScrollList_UpdateSmoothScroll(list) : ScrollList_UpdateCursor(list);
        // Rewinds to the start of the buffer, so that a test of many frames overwrites its
        // commands instead of running off the end of mList.
        gGfxBuffer.displayListHead = mList.data();
        ScrollList_DrawItems(list, 0, 0, 0, &gDrawCalls);
        return moving;
    }

    s32 Frame(ScrollGrid* grid, u16 pressed, u16 held) {
        Pad(pressed, held);
        const s32 moving = ScrollGrid_UpdateCursor(grid);
        gGfxBuffer.displayListHead = mList.data();
        ScrollGrid_DrawItems(grid, 0, 0, 0, &gDrawCalls);
        return moving;
    }

    // A list of n items, 4 rows of 20 pixels on view: cursorStep 8, pageStep 16.
    ScrollList List(s32 n) {
        ScrollList list;
        ScrollList_Init(&list, Items(n, false, 40), flags.data(), 4, RecordItem, 120, 20);
        return list;
    }
};

using ScrollListInput = ScrollTest;

// The cursor step of 8 is two fifths of the 20-pixel row, the page step of 16 a fifth of the
// 80-pixel view. The timer starts at the full delay, whereas ScrollList_SetCursor leaves it at 0.
TEST_F(ScrollListInput, InitSetsStepsArrowsAndTheRepeatDelay) {
    ScrollList list = List(10);
    EXPECT_EQ(list.cursorStep, 8);
    EXPECT_EQ(list.pageStep, 16);
    EXPECT_EQ(list.repeatTimer, 8);
    EXPECT_EQ(list.options, 0x100000);
    EXPECT_EQ(list.unk_1C, 0x0C00);
    EXPECT_EQ(list.controller, gPlayer1Controller);
}

// During a down move cursorY is the bottom edge of the cursor's cell, so the first frame gives 0 +
// 19 + 8 = 27, already row 1 by 27 / 20. After 35 the next step would pass that row's bottom edge
// at 39, so the move ends and cursorY becomes the cell's top, 20.
TEST_F(ScrollListInput, OnePressGlidesToTheNextCellAndTheHeldButtonWaitsEightFrames) {
    ScrollList list = List(10);
    EXPECT_EQ(Frame(&list, MENU_DPAD_DOWN, MENU_DPAD_DOWN), SCROLL_MOVE_DOWN);
    EXPECT_EQ(list.cursorY, 27);
    EXPECT_EQ(list.cursor, 1);
    // Still held: the glides of the next frames end the move, then nothing until the delay has run out.
    const std::vector<s32> expected = {35, 20, 20, 20, 20, 20, 20, 20, 47};
    std::vector<s32> seen;
    for (size_t frame = 0; frame < expected.size(); frame++) {
        // pressed is 0, so the second move can come from the repeat alone. It starts at 20 and
        // gives 20 + 19 + 8 = 47, row 2.
        Frame(&list, 0, MENU_DPAD_DOWN);
        seen.push_back(list.cursorY);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(list.cursor, 2);
}

TEST_F(ScrollListInput, ReleasedDownMoveRestsOnTheNextCell) {
    ScrollList list = List(10);
    Frame(&list, MENU_DPAD_DOWN, MENU_DPAD_DOWN);
    // The button is up, yet the move is still reported: once started it runs until the cell is
    // reached.
    EXPECT_EQ(Frame(&list, 0, 0), SCROLL_MOVE_DOWN);
    EXPECT_EQ(list.cursorY, 35);
    Frame(&list, 0, 0);
    EXPECT_EQ(list.cursorY, 20);
    EXPECT_EQ(list.scrollFlags, 0);
}

// Twelve held frames outlast the delay of 8, so a repeat meets the top edge as well as the first
// press.
TEST_F(ScrollListInput, HoldingUpAtTheTopStaysAtTheTop) {
    ScrollList list = List(10);
    Frame(&list, MENU_DPAD_UP, MENU_DPAD_UP);
    for (int frame = 0; frame < 12; frame++) {
        Frame(&list, 0, MENU_DPAD_UP);
        EXPECT_EQ(list.cursorY, 0);
        EXPECT_EQ(list.cursor, 0);
        EXPECT_EQ(list.scrollY, 0);
    }
}

TEST_F(ScrollListInput, ViewFollowsTheCursorDown) {
    ScrollList list = List(10);
    ScrollList_SetCursor(&list, 3);
    EXPECT_EQ(list.scrollY, 0);
    Frame(&list, MENU_DPAD_DOWN, MENU_DPAD_DOWN);
    // The cell's bottom edge went from 79 to 87, past the view's 80 pixels.
    EXPECT_EQ(list.cursorY, 87);
    EXPECT_EQ(list.scrollY, 8);
    Frame(&list, 0, 0);
    Frame(&list, 0, 0);
    EXPECT_EQ(list.cursor, 4);
    // At rest row 4 covers pixels 80 to 99, so the view starts at 99 - 79 = 20.
    EXPECT_EQ(list.scrollY, 20);
}

// Row 7 ends at 160, which puts the view at 160 - 80 = 80. A whole page would aim for 160, so the
// target is held to 120 and the last step is cut short. The cursor moves the same 40 pixels as the
// view, from 140 to 180.
TEST_F(ScrollListInput, PageDownNearTheEndStopsAtTheLastView) {
    ScrollList list = List(10);
    ScrollList_SetCursor(&list, 7);
    ASSERT_EQ(list.scrollY, 80);
    Frame(&list, MENU_DPAD_RIGHT, MENU_DPAD_RIGHT);
    EXPECT_EQ(list.scrollFlags, SCROLL_MOVE_PAGE_DOWN);
    EXPECT_EQ(list.scrollY, 96);
    EXPECT_EQ(list.pageTargetY, 120) << "200 pixels of items less the 80-pixel view";
    for (int frame = 0; frame < 6; frame++) {
        Frame(&list, 0, MENU_DPAD_RIGHT);
        EXPECT_LE(list.pageTargetY, 120);
        EXPECT_LE(list.scrollY, 120);
    }
    EXPECT_EQ(list.scrollY, 120);
    EXPECT_EQ(list.cursorY, 180);
    EXPECT_EQ(list.cursor, 9);
}

// Row 12, at 240, sits on the last line of the view: 240 + 20 - 80 = 180. The 80 pixels back are
// five steps of 16, and the cursor goes with them from 240 to 160, row 8.
TEST_F(ScrollListInput, PageUpGlidesAWholeViewBack) {
    ScrollList list = List(20);
    ScrollList_SetCursor(&list, 12);
    ASSERT_EQ(list.scrollY, 180);
    Frame(&list, MENU_DPAD_LEFT, MENU_DPAD_LEFT);
    EXPECT_EQ(list.pageTargetY, 100);
    for (int frame = 0; frame < 5; frame++) {
        Frame(&list, 0, 0);
    }
    EXPECT_EQ(list.scrollY, 100);
    EXPECT_EQ(list.scrollFlags, 0);
    EXPECT_EQ(list.cursor, 8);
    EXPECT_EQ(list.cursorY - list.scrollY, 60) << "the cursor keeps its place in the view";
}

// Just 40 pixels lie above the view, so view and cursor both move 40 instead of 80, and the cursor
// goes from 100 to 60, row 3.
TEST_F(ScrollListInput, PageUpNearTheTopStopsAtTheTop) {
    ScrollList list = List(20);
    ScrollList_SetCursor(&list, 5);
    ASSERT_EQ(list.scrollY, 40);
    Frame(&list, MENU_DPAD_LEFT, MENU_DPAD_LEFT);
    EXPECT_EQ(list.pageTargetY, 0) << "a view back from 40 would be above the top";
    for (int frame = 0; frame < 5; frame++) {
        Frame(&list, 0, 0);
        EXPECT_GE(list.scrollY, 0);
    }
    EXPECT_EQ(list.scrollY, 0);
    EXPECT_EQ(list.scrollFlags, 0);
    EXPECT_EQ(list.cursor, 3) << "the cursor moves with the view";
}

// Both updates get the same input from the last of three items. ScrollList_UpdateSmoothScroll goes
// on to index 3, at 3 * 20 = 60, while ScrollList_UpdateCursor stays on item 2 at 40.
TEST_F(ScrollListInput, InsertionVariantReachesTheRowAfterTheLastItem) {
    for (bool insertion : {false, true}) {
        ScrollList list = List(3);
        ScrollList_SetCursor(&list, 2);
        Frame(&list, MENU_DPAD_DOWN, MENU_DPAD_DOWN, insertion);
        for (int frame = 0; frame < 4; frame++) {
            Frame(&list, 0, 0, insertion);
        }
        EXPECT_EQ(list.cursor, insertion ? 3 : 2);
        EXPECT_EQ(list.cursorY, insertion ? 60 : 40);
    }
}

TEST_F(ScrollListInput, OtherDirectionWaitsForTheGlideToEnd) {
    ScrollList list = List(10);
    ScrollList_SetCursor(&list, 4);
    Frame(&list, MENU_DPAD_DOWN, MENU_DPAD_DOWN);
    const s32 scrollY = list.scrollY;
    const s32 cursorY = list.cursorY;
    // The update is called without a draw, because the draw would carry the glide on and the
    // positions could no longer be compared with the saved ones.
    Pad(MENU_DPAD_LEFT, MENU_DPAD_LEFT);
    EXPECT_EQ(ScrollList_UpdateCursor(&list), SCROLL_MOVE_DOWN);
    EXPECT_EQ(list.scrollY, scrollY) << "no page move during the glide";
    EXPECT_EQ(list.cursorY, cursorY);
    EXPECT_EQ(list.cursor, 5);
}

TEST_F(ScrollListInput, EmptyTableDoesNothing) {
    ScrollList list = List(0);
    EXPECT_EQ(Frame(&list, MENU_DPAD_DOWN, MENU_DPAD_DOWN), 0);
    EXPECT_EQ(list.cursorY, 0);
    EXPECT_EQ(list.repeatTimer, 8);
}

// Each case runs a single update, so the expected cursor is the one in mid-glide, not where it
// comes to rest. Paging down from the top has gone 16 pixels, still row 0, but sounds because the
// page target changed. Paging up from row 9 has gone from 180 to 164, row 8.
TEST_F(ScrollListInput, CursorSoundOnlyWhenTheCursorOrThePageTargetChanges) {
    enum Kind { kList, kInsertion, kGrid };
    struct Case {
        const char* name;
        Kind kind;
        s32 n;
        s32 from;
        u16 direction;
        s32 to;
        bool sound;
    };
    // Lists show 4 rows of 20 pixels; the grid is 3 columns by 2 rows of 30 x 20.
    const Case cases[] = {
        {"Down", kList, 10, 0, MENU_DPAD_DOWN, 1, true},
        {"Up", kList, 10, 5, MENU_DPAD_UP, 4, true},
        {"UpAtTheTop", kList, 10, 0, MENU_DPAD_UP, 0, false},
        {"DownAtTheLastItem", kList, 10, 9, MENU_DPAD_DOWN, 9, false},
        {"PageDownFromTheTop", kList, 10, 0, MENU_DPAD_RIGHT, 0, true},
        {"PageDownAtTheLastView", kList, 10, 9, MENU_DPAD_RIGHT, 9, false},
        {"PageUpAtTheTop", kList, 10, 0, MENU_DPAD_LEFT, 0, false},
        {"PageUpFromTheLastView", kList, 10, 9, MENU_DPAD_LEFT, 8, true},
        {"InsertionDownPastTheLastItem", kInsertion, 3, 2, MENU_DPAD_DOWN, 3, true},
        {"InsertionDownAtTheRowAfterIt", kInsertion, 3, 3, MENU_DPAD_DOWN, 3, false},
        {"GridRight", kGrid, 7, 0, MENU_DPAD_RIGHT, 1, true},
        {"GridLeftWrapsWithinTheRow", kGrid, 7, 0, MENU_DPAD_LEFT, 2, true},
        {"GridRightAloneInTheLastRow", kGrid, 7, 6, MENU_DPAD_RIGHT, 6, false},
        {"GridLeftAloneInTheLastRow", kGrid, 7, 6, MENU_DPAD_LEFT, 6, false},
        {"GridDownIntoTheShortLastRow", kGrid, 7, 5, MENU_DPAD_DOWN, 6, true},
        {"GridUpAtTheTop", kGrid, 7, 1, MENU_DPAD_UP, 1, false},
    };
    CursorSounds sounds;
    for (const Case& c : cases) {
        s32 cursor = -1;
        if (c.kind == kGrid) {
            ScrollGrid grid;
            ScrollGrid_Init(&grid, Items(c.n, false, 40), flags.data(), 3, 2, RecordItem, 30, 20);
            ScrollGrid_SetCursor(&grid, c.from);
            CursorSounds::NextFrame();
            Pad(c.direction, c.direction);
            ScrollGrid_UpdateCursor(&grid);
            cursor = grid.cursor;
        } else {
            ScrollList list = List(c.n);
            // One insertion case starts at index 3 in a table of three, so SetCursor has to accept
            // the place after the last item.
            ScrollList_SetCursor(&list, c.from);
            // Stands between the setup and the update, so that Played is asked about the update
            // and not about SetCursor.
            CursorSounds::NextFrame();
            Pad(c.direction, c.direction);
            if (c.kind == kInsertion) {
                ScrollList_UpdateSmoothScroll(&list);
            } else {
                ScrollList_UpdateCursor(&list);
            }
            cursor = list.cursor;
        }
        EXPECT_EQ(cursor, c.to) << c.name;
        EXPECT_EQ(CursorSounds::Played(), c.sound) << c.name;
    }
}

using ScrollGridInput = ScrollTest;

// Seven items in three columns leave item 6 alone in row 2. Straight down from item 5 would be
// index 8, which has no item, so the cursor goes to item 6 and its column 0.
TEST_F(ScrollGridInput, DownIntoAShortLastRowTakesItsLastItem) {
    ScrollGrid grid;
    ScrollGrid_Init(&grid, Items(7, false, 40), flags.data(), 3, 2, RecordItem, 30, 20);
    ScrollGrid_SetCursor(&grid, 5);
    Frame(&grid, MENU_DPAD_DOWN, MENU_DPAD_DOWN);
    EXPECT_EQ(grid.cursor, 6);
    EXPECT_EQ(grid.cursorX, 0);
    Frame(&grid, 0, 0);
    Frame(&grid, 0, 0);
    EXPECT_EQ(grid.cursorY, 40);
    EXPECT_EQ(grid.scrollFlags, 0);
    EXPECT_EQ(ScrollGrid_GetRowLength(&grid), 1);
}

// The cells of a full row start at 0, 30 and 60 and the row ends at 90. Leaving it at either end
// enters the same row at the other, so the index goes from 2 to 0 and from 0 to 2 without a change
// of row.
TEST_F(ScrollGridInput, RightAndLeftWrapWithinTheRow) {
    ScrollGrid grid;
    ScrollGrid_Init(&grid, Items(7, false, 40), flags.data(), 3, 2, RecordItem, 30, 20);
    EXPECT_EQ(grid.cursorStepX, 12);
    ScrollGrid_SetCursor(&grid, 2);
    Frame(&grid, MENU_DPAD_RIGHT, MENU_DPAD_RIGHT);
    EXPECT_EQ(grid.cursor, 0) << "past the row's end to its start";
    Frame(&grid, 0, 0);
    Frame(&grid, 0, 0);
    EXPECT_EQ(grid.cursorX, 0);
    EXPECT_EQ(grid.scrollFlags, 0);
    Frame(&grid, MENU_DPAD_LEFT, MENU_DPAD_LEFT);
    EXPECT_EQ(grid.cursor, 2) << "before the row's start to its end";
    Frame(&grid, 0, 0);
    Frame(&grid, 0, 0);
    EXPECT_EQ(grid.cursorX, 60);

    ScrollGrid_SetCursor(&grid, 6);
    Frame(&grid, MENU_DPAD_RIGHT, MENU_DPAD_RIGHT);
    EXPECT_EQ(grid.cursor, 6) << "a row of one item";

    // A right move under way that reaches the row's 90 pixels exactly wraps too.
    ScrollGrid_SetCursor(&grid, 2);
    // The grid uses the page-down flag for a move to the right. The state is set by hand to land
    // on the boundary: 78 + 12 = 90 is the first pixel outside the row, so the wrap must include
    // equality.
    grid.scrollFlags = SCROLL_MOVE_PAGE_DOWN;
    grid.cursorX = 78;
    Pad(MENU_DPAD_RIGHT, MENU_DPAD_RIGHT);
    ScrollGrid_UpdateCursor(&grid);
    EXPECT_EQ(grid.cursorX, 0);
    EXPECT_EQ(grid.cursor, 0);
}

TEST_F(ScrollGridInput, SyncPlacesTheCursorOnAnEnabledItem) {
    ScrollGrid grid;
    ScrollGrid_Init(&grid, Items(9, false, 40), flags.data(), 3, 1, RecordItem, 30, 20);
    flags[7] = flags[8] = MENU_ITEM_DISABLED;
    // Writing the index directly leaves the pixel positions stale until the sync derives them
    // again. Item 6 is the enabled one in its row: 6 / 3 is row 2, so cursorY is 40, and the
    // column is 0.
    grid.cursor = 7;
    ScrollGrid_SyncCursor(&grid);
    EXPECT_EQ(grid.cursor, 6);
    EXPECT_EQ(grid.cursorY, 40);
    EXPECT_EQ(grid.cursorX, 0);
    EXPECT_EQ(grid.scrollY, 40) << "one row on view";
}

using ScrollPositioning = ScrollTest;

// The view moves no further than needed. Row 6 ends at 140, so going down gives 140 - 80 = 60.
// Going up from 100 to row 2 takes the row's top, 40. Row 7 covers 140 to 159, already inside 100
// to 179, and leaves the view where it was.
TEST_F(ScrollPositioning, SetCursorBringsTheCursorOnView) {
    struct Case {
        s32 scrollBefore, index, scrollAfter;
    };
    const Case cases[] = {{0, 2, 0}, {0, 6, 60}, {100, 2, 40}, {100, 7, 100}, {0, 9, 120}};
    for (const Case& c : cases) {
        ScrollList list = List(10);
        list.scrollY = c.scrollBefore;
        ScrollList_SetCursor(&list, c.index);
        EXPECT_EQ(list.scrollY, c.scrollAfter) << c.scrollBefore << " " << c.index;
        EXPECT_EQ(list.pageTargetY, c.scrollAfter);
        EXPECT_EQ(list.cursorY, c.index * 20);
        EXPECT_EQ(list.repeatTimer, 0);
    }
}

// The cursor's distance from the view's top is carried over, then the view is held between 0 and
// 120. From row 2 at offset 20 the distance is 40 - 20 = 20, so row 5 gives 100 - 20 = 80, while
// row 9 would give 160 and is cut to 120.
TEST_F(ScrollPositioning, KeepOffsetMovesTheViewWithTheCursorWithinTheTable) {
    struct Case {
        s32 from, scrollBefore, to, scrollAfter;
    };
    const Case cases[] = {{2, 20, 5, 80}, {5, 80, 9, 120}, {5, 80, 1, 0}};
    for (const Case& c : cases) {
        ScrollList list = List(10);
        ScrollList_SetCursor(&list, c.from);
        // Has to follow SetCursor, which sets scrollY itself.
        list.scrollY = c.scrollBefore;
        ScrollList_SetCursorKeepOffset(&list, c.to);
        EXPECT_EQ(list.scrollY, c.scrollAfter) << c.from << " to " << c.to;
        EXPECT_EQ(list.cursor, c.to);
    }
}

TEST_F(ScrollPositioning, ScrollingDownToTheCursorShowsTheRowBelowTheView) {
    // Four rows of 20: the view shows rows 0 to 79 of the list.
    ScrollList list = List(10);
    list.cursorY = 79;
    ScrollList_ScrollDownToCursor(&list);
    EXPECT_EQ(list.scrollY, 0);
    list.cursorY = 80;
    ScrollList_ScrollDownToCursor(&list);
    EXPECT_EQ(list.scrollY, 1);
}

// The second argument is the index, the third the row of the view to place it on, and the result
// is the item count. Index 30 is held to 9 and its offset, 180 - 20 = 160, to 120. Index 5 on row
// 2 gives 100 - 40 = 60, and index 1 on row 3 would give -40 and is held to 0.
TEST_F(ScrollPositioning, PagedSelectionHoldsToTheTable) {
    ScrollList list = List(10);
    EXPECT_EQ(WidgetTree_SetPagedGridSelectionWithOffset(&list, 30, 1), 10);
    EXPECT_EQ(list.cursor, 9);
    EXPECT_EQ(list.scrollY, 120);
    EXPECT_EQ(WidgetTree_SetPagedGridSelectionWithOffset(&list, 5, 2), 10);
    EXPECT_EQ(list.scrollY, 60);
    EXPECT_EQ(WidgetTree_SetPagedGridSelectionWithOffset(&list, 1, 3), 10);
    EXPECT_EQ(list.scrollY, 0);

    ScrollList empty = List(0);
    empty.cursor = 4;
    EXPECT_EQ(WidgetTree_SetPagedGridSelectionWithOffset(&empty, 2, 0), 0);
    EXPECT_EQ(empty.cursor, 4) << "an empty table is left alone";
}

using ScrollDraw = ScrollTest;

// With scrollY 30, row 1 lands at 50 + 20 - 30 = 40, ten pixels above the list's top. Five rows
// are therefore drawn for a view of four, and the scissor cuts off what sticks out. The cursor's
// row gets 0x12.
TEST_F(ScrollDraw, VisibleRowsAreDrawnInsideTheScissor) {
    ScrollList list = List(6);
    list.scrollY = 30;
    list.cursor = 3;
    list.cursorY = 60;
    list.options = 0;
    ScrollList_DrawInlineItems(&list, 10, 50, 0xFF, &gDrawCalls);
    // Rows 1 to 5 show, the first one half scrolled out.
    const std::vector<DrawCall> expected = {{10, 40, &rows[8], 1, 0},
                                            {10, 60, &rows[16], 2, 0},
                                            {10, 80, &rows[24], 3, 0x12},
                                            {10, 100, &rows[32], 4, 0},
                                            {10, 120, &rows[40], 5, 0}};
    EXPECT_EQ(gDrawCalls, expected);
    const std::vector<Gfx> words = Drawn();
    ASSERT_GE(words.size(), 2u);
    // The scissor command takes quarter pixels with x from bit 12, hence x << 14 and y << 2. The
    // corners are 10, 50 and 10 + 120, 50 + 80. The last command opens the area to 640 x 480
    // again, or later drawing would stay clipped to the list.
    EXPECT_EQ(words.front().w0, 0xED000000u | 10u << 14 | 50u << 2);
    EXPECT_EQ(words.front().w1, 130u << 14 | 130u << 2);
    EXPECT_EQ(words.back().w0, 0xED000000u);
    EXPECT_EQ(words.back().w1, 640u << 14 | 480u << 2);
}

// The item callback also runs for rows 2 and 3 of the view, which have no item, so a callback must
// be ready for a null one.
TEST_F(ScrollDraw, RowsPastTheTableHaveNoItem) {
    ScrollList list;
    ScrollList_Init(&list, Items(2, true, 40), flags.data(), 4, RecordItem, 120, 20);
    list.options = 0;
    ScrollList_DrawItems(&list, 0, 0, 0xFF, &gDrawCalls);
    ASSERT_EQ(gDrawCalls.size(), 4u);
    EXPECT_EQ(gDrawCalls[1].item, &values[1]);
    EXPECT_EQ(gDrawCalls[2], (DrawCall{0, 40, nullptr, 2, 0}));
}

// Ten rows allow offsets from 0 to 120: up lights above 0 and down below 120. Three rows fit the
// view whole, so neither lights.
TEST_F(ScrollDraw, ArrowsLightWhereMoreLiesBeyondTheView) {
    struct Case {
        s32 n, scrollY;
        bool up, down;
    };
    const Case cases[] = {{10, 0, false, true}, {10, 60, true, true}, {10, 120, true, false}, {3, 0, false, false}};
    for (const Case& c : cases) {
        ScrollList list = List(c.n);
        list.scrollY = c.scrollY;
        gGfxBuffer.displayListHead = mList.data();
        ScrollList_DrawScrollArrows(&list, 100, 30, 130, 120);
        std::vector<uintptr_t> images;
        for (const TexRect& r : TexRects()) {
            images.push_back(r.texture);
        }
        const std::vector<uintptr_t> expected = {0x04003A50,
                                                 0x04003A50,
                                                 c.up ? 0x04003AD8u : 0x040044F8u,
                                                 c.up ? 0x04003FE8u : 0x04004A08u,
                                                 c.down ? 0x04003D60u : 0x04004780u,
                                                 c.down ? 0x04004270u : 0x04004C90u};
        EXPECT_EQ(images, expected) << c.n << " " << c.scrollY;
    }
    // The buffer is rewound for each case, so these rectangles belong to the last one.
    const std::vector<TexRect> rects = TexRects();
    EXPECT_EQ(rects[2].x0, 100 + 60 - 9) << "arrows centred on the cell";
    EXPECT_EQ(rects[3].x0, 100 + 60 - 37);
    EXPECT_EQ(rects[5].x0, 100 + 60 + 17);
    EXPECT_EQ(rects[5].y0, 130);
}

// The gap is drawn first, with a null item, at the cursor's row, 40. Items before it keep their
// places and item 2 moves from 40 to 60. The gap uses up one of the four rows on view, so item 3,
// which would start at 80, is not drawn.
TEST_F(ScrollDraw, InsertionRowOpensAtTheCursor) {
    ScrollList list = List(5);
    list.options = 0;
    ScrollList_SetCursor(&list, 2);
    ScrollList_DrawSmoothScroll(&list, 0, 0, 0xFF, &gDrawCalls);
    const std::vector<DrawCall> expected = {
        {0, 40, nullptr, 0, 0}, {0, 0, &rows[0], 0, 0}, {0, 20, &rows[8], 1, 0}, {0, 60, &rows[16], 2, 0x12}};
    EXPECT_EQ(gDrawCalls, expected);
}

TEST_F(ScrollDraw, CursorFrameFollowsTheGlidingCursor) {
    ScrollList list = List(10);
    list.options = MENU_OPTION_CURSOR_FRAME;
    Frame(&list, MENU_DPAD_DOWN, MENU_DPAD_DOWN);
    // Rewound after Frame's own draw, so that the four rectangles counted are the cursor's alone.
    gGfxBuffer.displayListHead = mList.data();
    ScrollList_DrawCursor(&list, 10, 50);
    // cursorY 27 during the down move: the frame's cell top is 27 - 19 = 8 below the list's top.
    const std::vector<TexRect> rects = TexRects();
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].x0, 12);
    EXPECT_EQ(rects[0].y0, 50 + 8 + 2);
}

// Item 7 is in row 2, so the 40-pixel view starts at 40 + 20 - 40 = 20 and shows indices 3 to 8.
// Index 8 is past the eight items but completes its row, and is drawn with a null item.
TEST_F(ScrollDraw, GridDrawsWholeRowsOnView) {
    ScrollGrid grid;
    ScrollGrid_Init(&grid, Items(8, false, 40), flags.data(), 3, 2, RecordItem, 30, 20);
    grid.options = 0;
    ScrollGrid_SetCursor(&grid, 7);
    ASSERT_EQ(grid.scrollY, 20);
    ScrollGrid_DrawItems(&grid, 0, 0, 0xFF, &gDrawCalls);
    ASSERT_EQ(gDrawCalls.size(), 6u);
    EXPECT_EQ(gDrawCalls[0], (DrawCall{0, 0, &rows[24], 3, 0}));
    EXPECT_EQ(gDrawCalls[4], (DrawCall{30, 20, &rows[56], 7, 0x12}));
    EXPECT_EQ(gDrawCalls[5], (DrawCall{60, 20, nullptr, 8, 0}));
}

} // namespace
