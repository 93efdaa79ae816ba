/*
 * Draws single parts of the lab terminal's screens into a display list and checks which pictures,
 * colours and texts come out, and where. Each test puts its own pictures, colours or formats into
 * the terminal's global data, calls a draw function through Draw and then searches the result. A
 * picture is recognised by the address of its pixels, a tint by the colour set before it, and a
 * text by its printed position. Because that data is global, whatever a test changes must be put
 * back, by the fixture or by the test itself.
 */
#include "../ModeDrawFixture.h"

#include "game/modes/lab_terminal/box_storage.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/lab_terminal/sort_screen.h"
#include "game/modes/tobik_save/tobik_save_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace LabPicturesTesting {

using ChromeTesting::TexRect;

// A synthetic picture: pixels of its own, so that its loads stand in the list by their address.
struct Picture {
    // Two bytes are reserved per texel, so a 24 x 26 icon takes 1248 bytes. The image points into
    // this object's own vector: the Picture must outlive each draw that uses it, and a copy's
    // image would still point at the original's pixels.
    Picture(s32 width, s32 height) : pixels(static_cast<size_t>(width * height * 2), 0x5A) {
        image = {width, height, width, pixels.data()};
    }
    std::vector<u8> pixels;
    UiImage image{};
};

// The terminal's pictures and colours set by each test and given back after it; drawing into a list of its own.
class LabPictures : public ChromeTesting::ModeDrawTest {
protected:
    // The globals are saved after the base set-up and before the fill colour is replaced. The fill
    // has a known value of its own, so an untinted button can be told from one drawn in its
    // selected colour.
    void SetUp() override {
        ModeDrawTest::SetUp();
        mTerminal = gLabTerminalData;
        mSlash = gLabListSlash;
        std::memcpy(mCategories, gTobikGameCategory, sizeof mCategories);
        mCartridge = gTobikCartridgeImage;
        gLabTerminalData.fill = {0x44, 0x55, 0x66, 0xFF};
    }
    // The terminal's data goes back before the base class tears down, in the reverse of the
    // set-up's order.
    void TearDown() override {
        gLabTerminalData = mTerminal;
        gLabListSlash = mSlash;
        std::memcpy(gTobikGameCategory, mCategories, sizeof mCategories);
        gTobikCartridgeImage = mCartridge;
        ModeDrawTest::TearDown();
    }

    LabTerminalData mTerminal{};
    UiImage mSlash{};
    u8 mCategories[TOBIK_GAME_CODES]{};
    UiImage mCartridge{};
};

// Each picture is copied 1:1 with its top-left corner where the screen places it; the game of the port (code 0 here)
// picks the cartridge icon of its category.
TEST_F(LabPictures, EachPictureStandsAtItsPlace) {
    Picture trainer(40, 40), console(46, 26), consoleIcon(40, 26), cartridge(24, 26), otherCategory(24, 26),
        slash(8, 10), held(20, 20), level(8, 10);
    gLabTerminalData.trainerImage = trainer.image;
    gLabTerminalData.consoleImage = console.image;
    gLabTerminalData.consoleIcon = consoleIcon.image;
    // Every category gets the wrong icon first and only category 2 the right one. A draw that
    // picks another category then yields no rectangle with the expected pixels, and its case
    // fails.
    for (UiImage& icon : gLabTerminalData.cartridgeIcons) {
        icon = otherCategory.image;
    }
    gLabTerminalData.cartridgeIcons[2] = cartridge.image;
    gTobikGameCategory[0] = 2;
    gLabTerminalData.heldBoxImage = held.image;
    gLabTerminalData.levelGlyph = level.image;
    gLabListSlash = slash.image;

    LabItemSaveSlot slot{1, 0x1234, {'N', 'E', 'M'}};
    auto organize = std::make_unique<LabItemOrganizeWindow>();
    std::array<u8, 2 * 21> itemRows{};
    ByteMatrix items{};
    TableView_Initialize(&items, itemRows.data(), LAB_ITEM_ROW_BYTES, LAB_ITEM_BAG_ROWS, 0);
    auto itemList = std::make_unique<LabItemList>();
    LabItem_InitItemList(itemList.get(), 100, 50, &items);
    std::array<BattleCrin, PC_SORT_PARTY> party{};
    ByteMatrix partyTable{};
    TableView_Initialize(&partyTable, party.data(), sizeof(BattleCrin), PC_SORT_PARTY, 0);
    auto crinList = std::make_unique<PcSortCrinList>();
    PcSort_InitCrinList(crinList.get(), 100, 50, &partyTable);
    auto box = std::make_unique<PcBoxStorage>();
    // A count above zero makes the box rows draw the held picture as well as the count line.
    box->count = 3;
    LabPCBoxEntry entry{box.get(), 0};
    BattleCrin crin{};
    crin.level = 12;

    // The picture is held by reference, because its pixel address is what the search goes by. x
    // and y are the picture's top-left corner on the screen, not an offset from the part that is
    // drawn.
    struct Case {
        const char* where;
        const Picture& picture;
        std::function<void()> draw;
        int x, y;
    };
    // Nearly all parts are drawn at (100, 50), so the expected place shows the offset inside the
    // part: the trainer at (111, 61) stands 11 right and 11 down. In the sort screen tabs 0 to 8
    // are cartridge boxes and 9 is the first console box, which is why both sides of that border
    // are tested.
    const Case cases[] = {
        {"a console box owner's row", trainer, [&] { LabItem_DrawTrainerInfo(100, 50, &slot, 0, 0, nullptr); }, 111,
         61},
        {"the save-data owner panel", console, [&] { LabItem_DrawSaveDataOwner(100, 50, &slot, 0); }, 106, 58},
        {"the console list's tab", console, [&] { LabItem_DrawListTab(organize.get(), 100, 50, 0, 2); }, 105, 52},
        {"the bag's tab", cartridge, [&] { LabItem_DrawListTab(organize.get(), 100, 50, 0, 0); }, 105, 52},
        {"the cartridge PC's tab", cartridge, [&] { LabItem_DrawListTab(organize.get(), 100, 50, 0, 1); }, 105, 52},
        {"the cartridge boxes' label", cartridge, [] { PcBox_DrawStorageLabel(100, 50, 0, 0); }, 101, 59},
        {"the console boxes' label", consoleIcon, [] { PcBox_DrawStorageLabel(100, 50, 0, 1); }, 102, 59},
        {"the last cartridge box's tab", cartridge, [] { PcSort_DrawBoxTab(100, 50, 0, 8); }, 116, 52},
        {"the first console box's tab", consoleIcon, [] { PcSort_DrawBoxTab(100, 50, 0, 9); }, 102, 52},
        {"an item list's count line", slash, [&] { LabItem_DrawItemList(itemList.get(), 0); }, 296, 294},
        {"a creature list's count line", slash, [&] { PcSort_DrawCrinList(crinList.get(), 0xFDED); }, 270, 238},
        {"a cartridge box row's count", slash, [&] { PcBox_DrawTobikBoxRow(100, 50, &entry, 0, 0, nullptr); }, 270, 60},
        {"a cartridge box row that holds creatures", held,
         [&] { PcBox_DrawTobikBoxRow(100, 50, &entry, 0, 0, nullptr); }, 220, 54},
        {"a console box row that holds creatures", held,
         [&] { PcBox_DrawTarvelBoxRow(100, 50, &entry, 0, 0, nullptr); }, 240, 66},
        {"a box cell's level", level, [&] { PcBox_DrawListCell(100, 50, &crin, 0, 0, nullptr); }, 104, 86},
    };
    for (const Case& c : cases) {
        Draw(c.draw);
        const std::vector<TexRect> rects = RectsOf(c.picture.pixels.data());
        // Without this check rects[0] could be read from an empty list. Going on to the next case,
        // instead of leaving the test, reports every misplaced picture in one run.
        if (rects.size() != 1) {
            ADD_FAILURE() << c.where << ": drawn " << rects.size() << " times";
            continue;
        }
        // The trainer, 40 x 40 at (111, 61), must therefore end at (150, 100).
        const int w = c.picture.image.width;
        const int h = c.picture.image.height;
        // Copy mode: the rectangle ends on its last pixel.
        EXPECT_EQ(std::vector<int>({rects[0].x0, rects[0].y0, rects[0].x1, rects[0].y1}),
                  std::vector<int>({c.x, c.y, c.x + w - 1, c.y + h - 1}))
            << c.where;
    }
}

// The cartridge tabs show the 24 x 26 icon of the category, never the whole cartridge picture with its label, which
// would reach far below the 30-high tab.
TEST_F(LabPictures, TheCartridgeTabsShowTheCategoryIconAndNotTheCartridge) {
    Picture whole(48, 56), icon(24, 26);
    // The whole cartridge gets a picture of its own, so that drawing it by mistake would be found
    // by its address instead of passing unseen.
    gTobikCartridgeImage = whole.image;
    gLabTerminalData.cartridgeIcons[0] = icon.image;
    gTobikGameCategory[0] = 0;
    auto organize = std::make_unique<LabItemOrganizeWindow>();
    const std::function<void()> tabs[] = {
        [&] { LabItem_DrawListTab(organize.get(), 100, 50, 0, LAB_LIST_BAG); },
        [] { PcBox_DrawStorageLabel(100, 50, 0, 0); },
        [] { PcSort_DrawBoxTab(100, 50, 0, 0); },
    };
    for (const auto& tab : tabs) {
        Draw(tab);
        EXPECT_TRUE(RectsOf(whole.pixels.data()).empty());
        // Finding no cartridge picture is not enough, since a tab that drew nothing would pass
        // too; the icon must appear exactly once.
        EXPECT_EQ(RectsOf(icon.pixels.data()).size(), 1u);
    }
}

// A list's count line without the slash picture leaves its place empty: no block between the two numbers.
TEST_F(LabPictures, ACountLineWithoutItsSlashPictureFillsNothing) {
    std::array<u8, 2 * 21> itemRows{};
    ByteMatrix items{};
    TableView_Initialize(&items, itemRows.data(), LAB_ITEM_ROW_BYTES, LAB_ITEM_BAG_ROWS, 0);
    auto itemList = std::make_unique<LabItemList>();
    LabItem_InitItemList(itemList.get(), 100, 50, &items);
    // For a list made at (100, 50) the slash belongs at (296, 294). With its size of 8 x 10 that
    // gives the corner looked for below: 296 + 8 = 304 and 294 + 10 = 304.
    Draw([&] { LabItem_DrawItemList(itemList.get(), 0); });
    for (const Gfx& g : Drawn()) {
        // A fill rectangle's lower-right corner in its first word: none ends at the slash's (304, 304).
        EXPECT_FALSE(g.w0 >> 24 == 0xF6 && ChromeTesting::Pixel(g.w0, 12) == 304 &&
                     ChromeTesting::Pixel(g.w0, 0) == 304);
    }
}

// Every image button of the terminal shows its own picture (48 texels a row) inside its frame, tinted in its own
// selected colour under the cursor and in the fill colour elsewhere.
TEST_F(LabPictures, EveryImageButtonShowsItsPictureInItsColours) {
    std::vector<std::unique_ptr<Picture>> pictures;
    // Makes a 48 x 36 picture, keeps it alive in the vector above and gives the button a selected
    // colour of three rising values. Tone 0x1C, for item button 3, becomes (0x1C, 0x1D, 0x1E).
    auto art = [&](LabButtonArt& a, u8 tone) {
        pictures.push_back(std::make_unique<Picture>(48, 36));
        a = {pictures.back()->pixels.data(), {tone, static_cast<u8>(tone + 1), static_cast<u8>(tone + 2), 0xFF}};
    };
    // Steps of 4 leave room for the three values of one colour, so neighbouring buttons never
    // share a channel value.
    for (s32 i = 0; i < LAB_ITEM_BUTTONS; i++) {
        art(gLabTerminalData.itemButtons[i], static_cast<u8>(0x10 + 4 * i));
    }
    for (s32 i = 0; i < LAB_SAVE_DATA_BUTTONS; i++) {
        art(gLabTerminalData.saveDataButtons[i], static_cast<u8>(0x40 + 4 * i));
    }
    for (s32 i = 0; i < LAB_BOX_BUTTONS; i++) {
        art(gLabTerminalData.boxButtons[i], static_cast<u8>(0x60 + 4 * i));
    }
    for (s32 i = 0; i < LAB_SORT_BUTTONS; i++) {
        art(gLabTerminalData.sortButtons[i], static_cast<u8>(0x90 + 4 * i));
    }

    std::array<std::array<u8, 2 * 102>, 3> itemRows{};
    std::array<ByteMatrix, 3> itemTables{};
    for (s32 i = 0; i < 3; i++) {
        TableView_Initialize(&itemTables[i], itemRows[i].data(), LAB_ITEM_ROW_BYTES, 20, 0);
    }
    std::array<s32, 3> itemDirty{};
    // The window is given the addresses of the tables, the dirty flags and this index, so these
    // locals have to live as long as the window is drawn.
    s32 slotIndex = -1;
    auto organize = std::make_unique<LabItemOrganizeWindow>();
    LabItem_InitOrganizeWindow(organize.get(), 38, 81, itemTables.data(), itemDirty.data(), &slotIndex);
    Open(organize->window);
    LabItemSaveSlot slot{1, 0x1234, {'N', 'E', 'M'}};
    auto saveData = std::make_unique<LabItemSaveDataWindow>();
    LabItem_InitSaveDataWindow(saveData.get(), 214, 69, &slot, &itemTables[2]);
    Open(saveData->window);
    auto boxes = std::make_unique<PcBoxScreen>();
    TableView_Initialize(&boxes->tobikBoxTable, boxes->tobikBoxEntries, sizeof(LabPCBoxEntry), 8, 0);
    TableView_Initialize(&boxes->tarvelBoxTable, boxes->tarvelBoxEntries, sizeof(LabPCBoxEntry), 4, 0);
    PcBox_InitOperationWindow(&boxes->operationWindow, 38, 83, &boxes->tobikBoxTable, &boxes->tarvelBoxTable);
    Open(boxes->operationWindow.window);
    auto sort = std::make_unique<PcSortScreen>();
    // All the sort lists can share one buffer here, because they start with no rows and the test
    // only looks at the buttons.
    for (s32 i = 0; i < PC_SORT_LISTS; i++) {
        TableView_Initialize(&sort->tables[i], sort->tarvelBoxCrins[0], sizeof(BattleCrin), PC_SORT_BOX, 0);
    }
    PcSort_InitOrganizeWindow(&sort->organizeWindow, 38, 83, sort->tables, sort->dirty);
    Open(sort->organizeWindow.window);

    // x and y are the corner of the button's frame; the picture's own place is worked out from it
    // in the loop. underCursor chooses which of the two tints is expected.
    struct Case {
        const char* which;
        std::function<void()> draw;
        const LabButtonArt& art;
        int x, y;
        bool underCursor;
    };
    const LabTerminalData& d = gLabTerminalData;
    // The windows are drawn just as their init functions leave them, so the button marked true in
    // each is the one the cursor starts on. The others are taken from different places in the
    // window, to catch an art index that is paired with the wrong position.
    const Case cases[] = {
        {"item move", [&] { LabItem_DrawOrganizeWindow(organize.get()); }, d.itemButtons[0], 293, 197, true},
        {"item back", [&] { LabItem_DrawOrganizeWindow(organize.get()); }, d.itemButtons[3], 293, 139, false},
        {"item exchange", [&] { LabItem_DrawOrganizeWindow(organize.get()); }, d.itemButtons[2], 293, 313, false},
        {"save-data discard", [&] { LabItem_DrawSaveDataWindow(saveData.get()); }, d.saveDataButtons[0], 257, 228,
         true},
        {"save-data back", [&] { LabItem_DrawSaveDataWindow(saveData.get()); }, d.saveDataButtons[2], 257, 140, false},
        {"box move to the console", [&] { PcBox_DrawOperationWindow(&boxes->operationWindow); }, d.boxButtons[0], 266,
         143, true},
        {"box back", [&] { PcBox_DrawOperationWindow(&boxes->operationWindow); }, d.boxButtons[5], 266, 97, false},
        {"box view", [&] { PcBox_DrawOperationWindow(&boxes->operationWindow); }, d.boxButtons[4], 266, 327, false},
        {"sort move", [&] { PcSort_DrawOrganizeWindow(&sort->organizeWindow); }, d.sortButtons[0], 263, 155, true},
        {"sort release", [&] { PcSort_DrawOrganizeWindow(&sort->organizeWindow); }, d.sortButtons[5], 323, 251, false},
    };
    for (const Case& c : cases) {
        Draw(c.draw);
        // The same window is drawn again for several cases, and the button's own pixel address
        // picks its picture out from the other buttons.
        const std::vector<TexRect> rects = RectsOf(c.art.image);
        if (rects.size() != 1) {
            ADD_FAILURE() << c.which << ": drawn " << rects.size() << " times";
            continue;
        }
        // Inset by 3 in the 54 x 42 button: 48 x 36, the lower-right corner outside.
        EXPECT_EQ(std::vector<int>({rects[0].x0, rects[0].y0, rects[0].x1, rects[0].y1}),
                  std::vector<int>({c.x + 3, c.y + 3, c.x + 51, c.y + 39}))
            << c.which;
        // Item move is under the cursor, so its tint packs to 0x101112FF. Item back is not and
        // must have the fill, 0x445566FF.
        const Color_RGBA8& tint = c.underCursor ? c.art.selected : gLabTerminalData.fill;
        EXPECT_EQ(PrimBefore(c.art.image), static_cast<uintptr_t>(tint.r) << 24 | static_cast<uintptr_t>(tint.g) << 16 |
                                               static_cast<uintptr_t>(tint.b) << 8 | tint.a)
            << c.which;
    }
}

// Rows whose flags name a colour pair take its first colour under the cursor and its second elsewhere.
TEST_F(LabPictures, FlaggedRowsTakeTheirPairsColourByTheCursor) {
    // The numbers 1 to 30 are each used once, so a wrong colour in a failure tells both the pair
    // and the side it came from.
    gLabTerminalData.quantitylessText[0] = {1, 2, 3, 255};
    gLabTerminalData.quantitylessText[1] = {4, 5, 6, 255};
    gLabTerminalData.emptyListText[0] = {7, 8, 9, 255};
    gLabTerminalData.emptyListText[1] = {10, 11, 12, 255};
    gLabTerminalData.emptyBoxText[0] = {13, 14, 15, 255};
    gLabTerminalData.emptyBoxText[1] = {16, 17, 18, 255};
    gLabTerminalData.refusedRowText[0] = {19, 20, 21, 255};
    gLabTerminalData.refusedRowText[1] = {22, 23, 24, 255};
    gLabTerminalData.fullRowText[0] = {25, 26, 27, 255};
    gLabTerminalData.fullRowText[1] = {28, 29, 30, 255};
    u8 quantityless[2] = {5, 1}; // item 5 carries no quantity
    // The new box has a count of 0, which is what makes its row count as empty; no flag is needed
    // for that.
    auto emptyBox = std::make_unique<PcBoxStorage>();
    LabPCBoxEntry entry{emptyBox.get(), 0};
    char list[] = "LIST";

    struct Case {
        const char* what;
        std::function<void(s32 flags)> draw;
        s32 flags;
        const char* env;
    };
    // Bit 0x02 marks the row under the cursor and the higher bits its condition, so 0x102 is 0x100
    // with the cursor on it. In the sort menu 0x100 and 0x200 share the refused pair, while 0x400
    // has the full pair. The first two and the box rows find their condition in the data and get
    // only the cursor bit.
    const Case cases[] = {
        {"quantityless name, cursor", [&](s32 f) { LabItem_DrawItemCountRow(100, 50, quantityless, 0, f, nullptr); },
         0x02, "1,2,3,255"},
        {"quantityless name", [&](s32 f) { LabItem_DrawItemCountRow(100, 50, quantityless, 0, f, nullptr); }, 0,
         "4,5,6,255"},
        {"empty list's row, cursor", [&](s32 f) { LabItem_DrawMenuRow(100, 50, list, 0, f, nullptr); }, 0x102,
         "7,8,9,255"},
        {"empty list's row", [&](s32 f) { LabItem_DrawMenuRow(100, 50, list, 0, f, nullptr); }, 0x100, "10,11,12,255"},
        {"empty box row, cursor", [&](s32 f) { PcBox_DrawTobikBoxRow(100, 50, &entry, 0, f, nullptr); }, 0x02,
         "13,14,15,255"},
        {"empty box row", [&](s32 f) { PcBox_DrawTobikBoxRow(100, 50, &entry, 0, f, nullptr); }, 0, "16,17,18,255"},
        {"empty sort list, cursor", [&](s32 f) { PcSort_DrawMenuRow(100, 50, list, 0, f, nullptr); }, 0x102,
         "19,20,21,255"},
        {"party's last creature", [&](s32 f) { PcSort_DrawMenuRow(100, 50, list, 0, f, nullptr); }, 0x200,
         "22,23,24,255"},
        {"full sort list, cursor", [&](s32 f) { PcSort_DrawMenuRow(100, 50, list, 0, f, nullptr); }, 0x402,
         "25,26,27,255"},
        {"full sort list", [&](s32 f) { PcSort_DrawMenuRow(100, 50, list, 0, f, nullptr); }, 0x400, "28,29,30,255"},
    };
    for (const Case& c : cases) {
        Draw([&] { c.draw(c.flags); });
        // The row starts at (100, 50) and its text 8 right and 4 down from there. The expected
        // string is the text colour as red, green, blue and alpha.
        EXPECT_EQ(EnvOfPrintAt("108,54"), c.env) << c.what;
    }
}

// The sort window's footer, while a creature is picked, shows the creature under the left cursor (the right one while
// an exchange partner is picked) from the footer's corner (44, 339): the stat labels in (255, 200, 200), the level
// and the four stats through their formats, and each known move's slot picture.
TEST_F(LabPictures, TheSortFooterShowsTheCreatureUnderTheCursor) {
    // The fixture does not save these texts, so the test keeps a copy and gives it back at its
    // end.
    const PcSortTexts saved = gPcSortTexts;
    Picture first(20, 20), second(20, 20), third(20, 20);
    gPcSortTexts.statLabels[0] = "ATK";
    gPcSortTexts.statLabels[3] = "SPC";
    gPcSortTexts.levelFormat = "L%s";
    gPcSortTexts.statFormat = "%s";
    // The second number is the slot's height in the footer and the fourth the picture's x, as the
    // places checked below show.
    gPcSortTexts.moveSlots[0] = {10, 40, 0, 300, first.image};
    gPcSortTexts.moveSlots[1] = {20, 60, 1, 320, second.image};
    gPcSortTexts.moveSlots[2] = {30, 80, 0, 340, third.image};
    auto sort = std::make_unique<PcSortScreen>();
    BattleCrin& left = sort->partyCrins[0];
    left.species.id = 7;
    left.level = 12;
    left.attack = 30;
    left.special = 45;
    // Only two moves are set and the rest stay 0, so the third slot has a picture ready but no
    // move to show it for.
    left.moves[0] = 5;
    left.moves[1] = 9;
    BattleCrin& right = sort->tobikBoxCrins[0][0];
    right.species.id = 8;
    right.level = 34;
    TableView_Initialize(&sort->tables[0], sort->partyCrins, sizeof(BattleCrin), PC_SORT_PARTY, 1);
    // Every list but the first looks at the same box, so whichever one the window opens on the
    // right, its first creature is the one at level 34.
    for (s32 i = 1; i < PC_SORT_LISTS; i++) {
        TableView_Initialize(&sort->tables[i], sort->tobikBoxCrins[0], sizeof(BattleCrin), PC_SORT_BOX, 1);
    }
    PcSort_InitOrganizeWindow(&sort->organizeWindow, 38, 83, sort->tables, sort->dirty);
    PcSortOrganizeWindow& win = sort->organizeWindow;

    // The state is set directly, without button presses, because the footer chooses its creature
    // by the state and the cursors alone.
    win.state = PC_SORT_OP_PICK;
    Draw([&] { PcSort_DrawHelpText(&win); });
    EXPECT_EQ(EnvOfPrintAt("50,425"), "255,200,200,255") << "the first stat label";
    // The level 12 goes through "L%s" and becomes L12. Attack and special are the first and the
    // last of the four stats, so their columns at x 114 and 531 cover both ends of the line.
    for (const char* print :
         {"print 50,425 ATK", "print 467,425 SPC", "print 52,375 L12", "print 114,423 30", "print 531,423 45"}) {
        EXPECT_TRUE(mServices.Has(print)) << print;
    }
    struct Placed {
        const Picture& picture;
        int x, y;
    };
    // The footer's corner is added to the slot's numbers: 44 + 300 = 344 and 339 + 40 = 379 for
    // the first, 44 + 320 = 364 and 339 + 60 = 399 for the second.
    for (const Placed& p : {Placed{first, 344, 379}, Placed{second, 364, 399}}) {
        const std::vector<TexRect> rects = RectsOf(p.picture.pixels.data());
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(std::vector<int>({rects[0].x0, rects[0].y0}), std::vector<int>({p.x, p.y}));
    }
    EXPECT_TRUE(RectsOf(third.pixels.data()).empty()) << "two moves known: no third slot";

    win.state = PC_SORT_OP_PARTNER;
    // Nothing but the state has changed since the first draw, so the new level comes from the
    // switch to the right cursor.
    Draw([&] { PcSort_DrawHelpText(&win); });
    EXPECT_TRUE(mServices.Has("print 52,375 L34")) << "the exchange partner under the right cursor";
    gPcSortTexts = saved;
}

// The quantity selector's arrows are their pictures above and below the active digit; without pixels nothing stands
// in their place.
TEST_F(LabPictures, TheQuantityArrowsArePicturesOrNothing) {
    // Only the two entries that this test replaces are saved, 0 for the upper arrow and 2 for the
    // lower.
    const UiImage saved[2] = {gLabCountSelectorArrows[0], gLabCountSelectorArrows[2]};
    LabItemCountSelector selector{};
    LabItem_InitCountSelector(&selector, 100, 50, 20, 20);
    Open(selector.window);
    Draw([&] { LabItem_DrawCountSelector(&selector); });
    for (const ChromeTesting::FillRect& f : Fills()) {
        EXPECT_FALSE(f.x0 == 157 && (f.y0 == 56 || f.y0 == 88)) << "a block where an arrow goes";
    }
    Picture up(14, 8), down(14, 8);
    gLabCountSelectorArrows[0] = up.image;
    gLabCountSelectorArrows[2] = down.image;
    Draw([&] { LabItem_DrawCountSelector(&selector); });
    const std::vector<TexRect> ups = RectsOf(up.pixels.data());
    const std::vector<TexRect> downs = RectsOf(down.pixels.data());
    // The arrows are put back before the assertions, because a failed ASSERT leaves the test at
    // once and would keep the globals pointing at pixels that are gone.
    gLabCountSelectorArrows[0] = saved[0];
    gLabCountSelectorArrows[2] = saved[1];
    ASSERT_EQ(ups.size(), 1u);
    ASSERT_EQ(downs.size(), 1u);
    // Both arrows share x 157. The upper one is 8 high and ends at 56 + 8 = 64, which leaves 24
    // rows for the digit before the lower one starts at 88.
    EXPECT_EQ(std::vector<int>({ups[0].x0, ups[0].y0, downs[0].x0, downs[0].y0}), std::vector<int>({157, 56, 157, 88}));
}

// A console box row prints its count and the capacity 30 through the count format, each number where the format
// puts it; without a format the count alone.
TEST_F(LabPictures, AConsoleBoxRowPrintsItsCountAndTheCapacityThroughTheCountFormat) {
    const char* const savedFormat = gPcBoxTexts.countFormat;
    auto box = std::make_unique<PcBoxStorage>();
    box->count = 12;
    LabPCBoxEntry entry{box.get(), 0};
    // The count is the first argument and the capacity the second. "%2$s:%1$s" names them by
    // position and so turns 12 and 30 into 30:12, while a lone "%s" takes the count and drops the
    // capacity.
    const struct {
        const char* format;
        const char* printed;
    } cases[] = {
        {"%s/%s", "12/30"}, {"%s of %s", "12 of 30"}, {"%2$s:%1$s", "30:12"}, {"%s", "12"}, {nullptr, "12"},
    };
    for (const auto& c : cases) {
        gPcBoxTexts.countFormat = c.format;
        Draw([&] { PcBox_DrawTarvelBoxRow(100, 50, &entry, 0, 0, nullptr); });
        // All the printed texts are gathered only for the failure message, so that a wrong
        // position or text can be read there.
        std::string printed;
        for (const std::string& p : mServices.Starting("print ")) {
            printed += " [" + p + "]";
        }
        EXPECT_TRUE(mServices.Has(std::string("print 276,70 ") + c.printed))
            << (c.format != nullptr ? c.format : "no format") << ":" << printed;
    }
    // The checks in the loop are EXPECTs, which do not leave the test, so this line is reached
    // after a mismatch as well.
    gPcBoxTexts.countFormat = savedFormat;
}

} // namespace LabPicturesTesting
