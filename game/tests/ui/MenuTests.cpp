/*
 * Drives list and grid menus one key press at a time and checks where the cursor lands, whether
 * the cursor sound is asked for, and what the drawing code passes to its callback. A test builds
 * an item table, initialises a menu on it, sets flags and cursor, and then steps or draws. That
 * order matters, because initialising clears the item flags and puts the cursor at the start. The
 * table, flags and list of recorded calls belong to the fixture or are global, so menus in one
 * test share them.
 */
#include "MenuFixture.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/ui/menu.h"

#include <array>
#include <cstring>
#include <set>
#include <vector>

using namespace ChromeTesting;

namespace {

using namespace MenuTesting;

using MenuInput = MenuTest;

TEST_F(MenuInput, InitTakesPlayerOnesControllerForTheRepeat) {
    flags.fill(0xFFFF);
    Menu menu;
    Menu_Init(&menu, Items(3), flags.data(), RecordItem, 100, 20);
    EXPECT_EQ(menu.controller, gPlayer1Controller);
    EXPECT_EQ(gInputRepeat.D_800AB030, gPlayer1Controller);
    EXPECT_EQ(menu.cursor, 0);
    EXPECT_EQ(menu.unk_1C, 0x0C00);
    EXPECT_EQ(menu.options, 0);
    // The table holds 3 items but has room for 12, and the clearing goes by the room. The flags
    // array a menu is given therefore needs an entry for each slot, not just for each item.
    for (s32 i = 0; i < 12; i++) {
        EXPECT_EQ(flags[i], 0) << "every one of the capacity's flags cleared";
    }
    EXPECT_EQ(flags[12], 0xFFFF) << "and none past it";
}

TEST_F(MenuInput, ListWrapsAtBothEnds) {
    Menu menu;
    Menu_Init(&menu, Items(3), flags.data(), RecordItem, 100, 20);
    menu.cursor = 2;
    // The step returns the direction it read, not whether the cursor moved: left and right below
    // are returned too, though they change nothing.
    EXPECT_EQ(Step(&menu, MENU_DPAD_DOWN), MENU_DPAD_DOWN);
    EXPECT_EQ(menu.cursor, 0);
    EXPECT_EQ(Step(&menu, MENU_DPAD_UP), MENU_DPAD_UP);
    EXPECT_EQ(menu.cursor, 2);
    EXPECT_EQ(Step(&menu, MENU_DPAD_LEFT), MENU_DPAD_LEFT);
    EXPECT_EQ(Step(&menu, MENU_DPAD_RIGHT), MENU_DPAD_RIGHT);
    EXPECT_EQ(menu.cursor, 2) << "left and right do nothing in a list";
}

TEST_F(MenuInput, EmptyMenuReadsNoInput) {
    Menu menu;
    Menu_Init(&menu, Items(0), flags.data(), RecordItem, 100, 20);
    GridMenu grid;
    GridMenu_Init(&grid, Items(0), flags.data(), RecordItem, 3, 30, 30);
    // Set after both menus are initialised and before the press, so a change to it can come only
    // from the four updates below.
    gInputRepeat.D_800AB02C = 3; // a read with the press would set the repeat delay again
    Press(MENU_DPAD_DOWN);
    EXPECT_EQ(Menu_UpdateCursor(&menu), 0);
    EXPECT_EQ(Menu_UpdateCursorSkipDisabled(&menu), 0);
    EXPECT_EQ(GridMenu_UpdateCursor(&grid), 0);
    EXPECT_EQ(GridMenu_UpdateCursorSkipDisabled(&grid), 0);
    EXPECT_EQ(gInputRepeat.D_800AB02C, 3) << "the press is still there for the next reader";
}

TEST_F(MenuInput, ShortLastRowsOfAThreeColumnGrid) {
    // Up and down keep the column and fall back to the last item when the target cell is empty.
    // From 5 with seven items, down aims at 8 and lands on 6; from 2, up wraps to the same empty
    // cell and also lands on 6. Down from the last row goes to the first row in the same column,
    // so 6 goes to 0.
    struct Case {
        s32 items;
        s32 from;
        u16 direction;
        s32 to;
    };
    // Seven items: rows 0-2, 3-5 and 6. Eight: rows 0-2, 3-5 and 6-7.
    const Case cases[] = {
        {7, 6, MENU_DPAD_RIGHT, 6},
        {7, 6, MENU_DPAD_LEFT, 6},
        {7, 5, MENU_DPAD_DOWN, 6},
        {7, 6, MENU_DPAD_DOWN, 0},
        {7, 2, MENU_DPAD_UP, 6},
        {7, 0, MENU_DPAD_UP, 6},
        {7, 1, MENU_DPAD_DOWN, 4},
        {7, 2, MENU_DPAD_RIGHT, 0},
        {7, 3, MENU_DPAD_LEFT, 5},
        {7, 4, MENU_DPAD_RIGHT, 5},
        {7, 4, MENU_DPAD_UP, 1},
        // Right past the last item goes back to the row's start; left into the empty cell goes to the last item.
        {8, 7, MENU_DPAD_RIGHT, 6},
        {8, 6, MENU_DPAD_LEFT, 7},
        {8, 6, MENU_DPAD_RIGHT, 7},
    };
    for (const Case& c : cases) {
        GridMenu grid;
        GridMenu_Init(&grid, Items(c.items), flags.data(), RecordItem, 3, 30, 30);
        grid.cursor = c.from;
        Step(&grid, c.direction);
        EXPECT_EQ(grid.cursor, c.to) << c.items << " items, from " << c.from << " direction 0x" << std::hex
                                     << c.direction;
    }
}

TEST_F(MenuInput, SkippingListPassesDisabledItems) {
    Menu menu;
    Menu_Init(&menu, Items(5), flags.data(), RecordItem, 100, 20);
    flags[1] = flags[2] = MENU_ITEM_DISABLED;
    // The extra bit shows that an item counts as disabled whatever else its flags hold.
    flags[4] = MENU_ITEM_DISABLED | 0x40;
    EXPECT_EQ(Step(&menu, MENU_DPAD_DOWN, true), MENU_DPAD_DOWN);
    EXPECT_EQ(menu.cursor, 3);
    // From 3 the next item, 4, is disabled, so the search wraps to 0. The upward step then crosses
    // 4 in the other direction and returns to 3.
    Step(&menu, MENU_DPAD_DOWN, true);
    EXPECT_EQ(menu.cursor, 0) << "past the disabled last item to the first";
    Step(&menu, MENU_DPAD_UP, true);
    EXPECT_EQ(menu.cursor, 3);
}

TEST_F(MenuInput, EveryItemDisabledLeavesTheCursorAfterOneRound) {
    flags.fill(MENU_ITEM_DISABLED);
    Menu menu;
    Menu_Init(&menu, Items(5), flags.data(), RecordItem, 100, 20);
    // Filled again because initialising has just cleared the flags of the table's slots. The grid
    // below needs the same.
    flags.fill(MENU_ITEM_DISABLED);
    menu.cursor = 2;
    for (u16 direction : {MENU_DPAD_DOWN, MENU_DPAD_UP}) {
        // With nothing enabled the search has to give up after one round. The cursor then stays
        // where it was, even though that item is disabled too.
        Step(&menu, direction, true);
        EXPECT_EQ(menu.cursor, 2);
    }
    GridMenu grid;
    GridMenu_Init(&grid, Items(7), flags.data(), RecordItem, 3, 30, 30);
    flags.fill(MENU_ITEM_DISABLED);
    grid.cursor = 4;
    for (u16 direction : {MENU_DPAD_DOWN, MENU_DPAD_UP, MENU_DPAD_LEFT, MENU_DPAD_RIGHT}) {
        Step(&grid, direction, true);
        EXPECT_EQ(grid.cursor, 4);
    }
    menu.cursor = 3;
    Menu_SkipDisabledForward(&menu);
    EXPECT_EQ(menu.cursor, 3);
}

TEST_F(MenuInput, SkippingGridLooksLeftThenRightInTheNextRow) {
    // The column is kept while rows are passed: from 1 with 3, 4 and 5 disabled, down reaches 7,
    // still in column 1. Left and right search only within the row, so they can come back to the
    // starting item.
    struct Case {
        std::set<s32> disabled;
        s32 from;
        u16 direction;
        s32 to;
    };
    // Nine items in rows 0-2, 3-5, 6-8.
    const Case cases[] = {
        {{5}, 2, MENU_DPAD_DOWN, 4},       // same column disabled: leftwards first
        {{3, 4, 5}, 1, MENU_DPAD_DOWN, 7}, // a row without an enabled item is passed
        {{3}, 0, MENU_DPAD_DOWN, 4},       // nothing to the left: rightwards
        {{6, 7, 8}, 1, MENU_DPAD_UP, 4},   // up from the first row wraps to the last, which is all disabled
        {{1}, 0, MENU_DPAD_RIGHT, 2},      // within the row
        {{1, 2}, 0, MENU_DPAD_RIGHT, 0},   // round the row back to itself
        {{0}, 1, MENU_DPAD_LEFT, 2},       // left wraps within the row
        {{}, 8, MENU_DPAD_DOWN, 2},        // wraps to the first row
    };
    for (const Case& c : cases) {
        GridMenu grid;
        GridMenu_Init(&grid, Items(9), flags.data(), RecordItem, 3, 30, 30);
        // Disabled only after the menu is initialised. Each case starts from cleared flags and
        // does not inherit the disabled items of the one before.
        for (s32 i : c.disabled) {
            flags[i] = MENU_ITEM_DISABLED;
        }
        grid.cursor = c.from;
        Step(&grid, c.direction, true);
        EXPECT_EQ(grid.cursor, c.to) << "from " << c.from << " direction 0x" << std::hex << c.direction;
    }
}

TEST_F(MenuInput, SkippingGridNeverLandsPastTheLastItem) {
    // Seven items: the last row has one; rightwards from 6 finds no other item there.
    GridMenu grid;
    // Slots 7 and 8 lie within the table's room of 12 and their flags are 0, so they look enabled.
    // Only the item count keeps the cursor off them.
    GridMenu_Init(&grid, Items(7), flags.data(), RecordItem, 3, 30, 30);
    grid.cursor = 6;
    Step(&grid, MENU_DPAD_RIGHT, true);
    EXPECT_EQ(grid.cursor, 6);
    grid.cursor = 5;
    // Column 2 of the last row would be slot 8. The search goes left from there, past the empty
    // slot 7, to 6.
    Step(&grid, MENU_DPAD_DOWN, true);
    EXPECT_EQ(grid.cursor, 6);
}

TEST_F(MenuInput, SkipForwardPrefersLaterItemsThenEarlierOnes) {
    struct Case {
        std::set<s32> disabled;
        s32 from;
        s32 to;
    };
    // An enabled item keeps the cursor. Otherwise the nearest later one is taken, as from 2 to 4.
    // If there is none, the search goes backwards instead of wrapping: from 3 with 2, 3 and 4
    // disabled it gives 1, not 0.
    const Case cases[] = {{{}, 2, 2}, {{2, 3}, 2, 4}, {{2, 3, 4}, 3, 1}, {{0, 1, 2, 3, 4}, 3, 3}};
    for (const Case& c : cases) {
        Menu menu;
        Menu_Init(&menu, Items(5), flags.data(), RecordItem, 100, 20);
        for (s32 i : c.disabled) {
            flags[i] = MENU_ITEM_DISABLED;
        }
        menu.cursor = c.from;
        Menu_SkipDisabledForward(&menu);
        EXPECT_EQ(menu.cursor, c.to) << c.from;
    }
}

TEST_F(MenuInput, CursorSoundOnlyWhenTheCursorLandsOnAnotherItem) {
    struct Case {
        const char* name;
        s32 count;
        s32 columns; // 0: a list
        std::set<s32> disabled;
        bool skip;
        s32 from;
        u16 direction;
        s32 to;
        bool sound;
    };
    // The sound depends on where the cursor ends, not on the press or on the items passed. With 0
    // and 2 disabled, down from 1 goes round the list and back to 1 in silence, while a wrap from
    // 2 to 0 is heard.
    const Case cases[] = {
        {"ListDown", 3, 0, {}, false, 0, MENU_DPAD_DOWN, 1, true},
        {"ListDownFromTheLastWraps", 3, 0, {}, false, 2, MENU_DPAD_DOWN, 0, true},
        {"ListUpFromTheFirstWraps", 3, 0, {}, false, 0, MENU_DPAD_UP, 2, true},
        {"OneItemListDown", 1, 0, {}, false, 0, MENU_DPAD_DOWN, 0, false},
        {"OneItemListUp", 1, 0, {}, false, 0, MENU_DPAD_UP, 0, false},
        {"ListRight", 3, 0, {}, false, 1, MENU_DPAD_RIGHT, 1, false},
        {"ListSkipsADisabledItem", 3, 0, {1}, true, 0, MENU_DPAD_DOWN, 2, true},
        {"ListSkipsRoundToItself", 3, 0, {0, 2}, true, 1, MENU_DPAD_DOWN, 1, false},
        {"GridRightAloneInTheLastRow", 7, 3, {}, false, 6, MENU_DPAD_RIGHT, 6, false},
        {"GridLeftAloneInTheLastRow", 7, 3, {}, false, 6, MENU_DPAD_LEFT, 6, false},
        {"GridDownIntoTheShortLastRow", 7, 3, {}, false, 5, MENU_DPAD_DOWN, 6, true},
        {"GridDownFromTheLastRowWraps", 7, 3, {}, false, 6, MENU_DPAD_DOWN, 0, true},
        {"GridRightWrapsWithinTheRow", 7, 3, {}, false, 2, MENU_DPAD_RIGHT, 0, true},
        {"OneItemGridDown", 1, 3, {}, false, 0, MENU_DPAD_DOWN, 0, false},
        {"GridSkipsRoundTheRowToItself", 9, 3, {1, 2}, true, 0, MENU_DPAD_RIGHT, 0, false},
        {"GridSkipsToTheNextRow", 9, 3, {3, 4, 5}, true, 1, MENU_DPAD_DOWN, 7, true},
    };
    // One object spans all the cases: it prepares the sound driver's state now and puts it back
    // when the test ends.
    CursorSounds sounds;
    for (const Case& c : cases) {
        s32 cursor = -1;
        if (c.columns == 0) {
            Menu menu;
            Menu_Init(&menu, Items(c.count), flags.data(), RecordItem, 100, 20);
            for (s32 i : c.disabled) {
                flags[i] = MENU_ITEM_DISABLED;
            }
            menu.cursor = c.from;
            // Empties the list of started sounds just before the step, so that Played answers for
            // this case alone.
            CursorSounds::NextFrame();
            Step(&menu, c.direction, c.skip);
            cursor = menu.cursor;
        } else {
            GridMenu grid;
            GridMenu_Init(&grid, Items(c.count), flags.data(), RecordItem, c.columns, 30, 30);
            for (s32 i : c.disabled) {
                flags[i] = MENU_ITEM_DISABLED;
            }
            grid.cursor = c.from;
            CursorSounds::NextFrame();
            Step(&grid, c.direction, c.skip);
            cursor = grid.cursor;
        }
        EXPECT_EQ(cursor, c.to) << c.name;
        EXPECT_EQ(CursorSounds::Played(), c.sound) << c.name;
    }
}

using MenuDraw = MenuTest;

TEST_F(MenuDraw, ListPassesItemPointersAndMaskedFlags) {
    Menu menu;
    Menu_Init(&menu, Items(3), flags.data(), RecordItem, 100, 20);
    flags[0] = 0x0101;
    menu.cursor = 1;
    Menu_DrawItems(&menu, 10, 40, 0xFF, &gDrawCalls);
    // Rows are 20 apart. Item 0's 0x0101 is cut to 0x01 by the mask, and the item under the cursor
    // gets 0x12 although its own flags are 0.
    const std::vector<DrawCall> expected = {
        {10, 40, &values[0], 0, 0x01}, {10, 60, &values[1], 1, 0x12}, {10, 80, &values[2], 2, 0}};
    EXPECT_EQ(gDrawCalls, expected);

    gDrawCalls.clear();
    // The mask is applied after the cursor's bits are added, so a caller can draw a menu without
    // any sign of the cursor.
    Menu_DrawItems(&menu, 10, 40, 0, &gDrawCalls);
    for (const DrawCall& call : gDrawCalls) {
        EXPECT_EQ(call.flags, 0) << "a mask of 0 hides the cursor marker too";
    }
}

TEST_F(MenuDraw, InlineItemsPassTheirRows) {
    Menu menu;
    Menu_Init(&menu, Items(2, false), flags.data(), RecordItem, 100, 20);
    Menu_DrawInlineItems(&menu, 0, 0, 0xFF, &gDrawCalls);
    ASSERT_EQ(gDrawCalls.size(), 2u);
    // Inline items are not read as pointers: the callback gets the address of the row itself, here
    // the second row of 8 bytes.
    EXPECT_EQ(gDrawCalls[1].item, &rows[8]);
}

TEST_F(MenuDraw, GridDrawsEverySlotOfTheCapacity) {
    GridMenu grid;
    GridMenu_Init(&grid, Items(7), flags.data(), RecordItem, 5, 30, 24);
    grid.cursor = 6;
    GridMenu_DrawItems(&grid, 100, 50, 0xFF, &gDrawCalls);
    // Unlike a list, which stops at its item count, a grid calls back for all 12 slots. Those past
    // the seventh item come with a null item, so a grid's callback must be ready for one.
    ASSERT_EQ(gDrawCalls.size(), 12u);
    // Slot 6 in five columns is row 1, column 1: x = 100 + 30 and y = 50 + 24. Slot 11 is one row
    // further down, at y = 98.
    EXPECT_EQ(gDrawCalls[6], (DrawCall{130, 74, &values[6], 6, 0x12}));
    EXPECT_EQ(gDrawCalls[11], (DrawCall{130, 98, nullptr, 11, 0}));
}

TEST_F(MenuDraw, CursorFrameNeedsTheMaskBitTheOptionAndAnItem) {
    struct Case {
        s32 count, mask, options;
        bool frame;
    };
    // The first case meets all three conditions, and each of the others takes away exactly one.
    const Case cases[] = {{3, 0x2, MENU_OPTION_CURSOR_FRAME, true},
                          {3, 0x1, MENU_OPTION_CURSOR_FRAME, false},
                          {3, 0x2, 0, false},
                          {0, 0x2, MENU_OPTION_CURSOR_FRAME, false}};
    for (const Case& c : cases) {
        // Drawing appends at the head, so it is rewound for each case. Otherwise the rectangles of
        // the case before would be counted again.
        gGfxBuffer.displayListHead = mList.data();
        Menu menu;
        Menu_Init(&menu, Items(c.count), flags.data(), RecordItem, 100, 20);
        menu.options = c.options;
        menu.cursor = c.count > 0 ? 2 : 0;
        Menu_DrawItems(&menu, 10, 40, c.mask, &gDrawCalls);
        const std::vector<TexRect> rects = TexRects();
        ASSERT_EQ(rects.size(), c.frame ? 4u : 0u) << c.count << " " << c.mask << " " << c.options;
        if (c.frame) {
            // Cell (10, 80, 100, 20) inset by 2: the frame's top-left corner piece covers (12, 82)-(108, 90).
            EXPECT_EQ(rects[0].x0, 12);
            EXPECT_EQ(rects[0].y0, 82);
            // The inset leaves a frame 96 wide and 16 high. The first piece stops 8 short of its
            // right edge, at 12 + 96 - 8 = 100, and the second ends 8 short of its bottom, at 90.
            EXPECT_EQ(rects[0].x1, 100);
            EXPECT_EQ(rects[1].y1, 82 + 16 - 8);
        }
    }
}

TEST_F(MenuDraw, GridCursorFrameSitsOnTheCursorsCell) {
    GridMenu grid;
    GridMenu_Init(&grid, Items(7), flags.data(), RecordItem, 3, 30, 24);
    grid.cursor = 5;
    // Drawn directly, without a mask argument. Item 5 in three columns is row 1, column 2, so the
    // cell starts at (160, 74) and the frame 2 pixels inside it.
    GridMenu_DrawCursor(&grid, 100, 50);
    const std::vector<TexRect> rects = TexRects();
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].x0, 100 + 60 + 2);
    EXPECT_EQ(rects[0].y0, 50 + 24 + 2);
}

} // namespace
