/*
 * Drives the creature list's menus one call at a time over save decks held in memory. A test fills
 * boxes, opens the list so that the checked boxes become rows, then places a popup's cursor and
 * feeds one button to the update function that the screen's state calls for. Results are read from
 * the state, the rows, the boxes and the logged sounds. A second fixture does the same for the
 * source selection that precedes browsing, and two plain tests check popup placement and text menu
 * size. Decks are filled before the list opens, and the global pad pointer is borrowed and put
 * back.
 */
#include "fakes/AudioServices.h"
#include "fakes/LabDecks.h"
#include "fakes/LinkServices.h"
#include "fakes/SaveServices.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/session_setup.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CreatureMenuTesting {

constexpr s32 kPort = 2;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;

// The list window over in-memory decks of the active port 2, with the boxes chosen and the list browsing.
class CreatureMenu : public ::testing::Test {
protected:
    // The order matters: the port's link data and the active port number are in place before
    // LabPCList_ReadActivePort runs, and the reset comes first so that it cannot undo any of them.
    // The pad pointer is saved because the code under test reads the global one.
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        mSaved = gPlayer1Controller;
        gPlayer1Controller = &mPad;
        mLink.ports[kPort] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 7, .name = "RED"};
        gSessionSetup.activeTobikPort = kPort;
        LabPCList_ReadActivePort();
        mScreen = std::make_unique<LabPCListScreen>();
    }
    // Without this the global pointer would go on pointing at mPad after the fixture is destroyed.
    void TearDown() override {
        gPlayer1Controller = mSaved;
        Game::Reset();
    }
    // Writes a deck of zeroed creature records in which only the first byte, the species, is set;
    // this relies on the species id lying at the start of BattleCrin. Type 0x11, the console
    // boxes, is keyed under port 0, while the party (0x20) and the cartridge boxes (0x21) are
    // keyed under the active port. An earlier deck under the same key is replaced whole.
    void SetBox(int type, int index, const std::vector<int>& species) {
        std::vector<u8>& bytes = mDecks.decks[{type, type == 0x11 ? 0 : kPort, index}];
        bytes.assign(sizeof(BattleCrin) * species.size(), 0);
        for (size_t i = 0; i < species.size(); i++) {
            bytes[sizeof(BattleCrin) * i] = static_cast<u8>(species[i]);
        }
    }
    // Opens the list with the party and the boxes given checked (source, box), browsing.
    void Open(const std::vector<std::pair<s32, s32>>& checked) {
        // This leaves the screen in the source selection with the party already checked, so an
        // empty argument lists the party alone. The helper then checks boxes directly and skips
        // that window.
        LabPCList_InitListWindow(mScreen.get(), 38, 72, &mResult);
        for (const auto& [source, box] : checked) {
            Box(source, box)->checked = 1;
        }
        // The checked marks have to be set before this point, since the rows are built from them;
        // setting the state by hand stands in for pressing OK.
        LabPCList_FlattenEntries(&mScreen->rows, &mScreen->sourceMatrix);
        LabPCList_ApplyFiltersAndSort(mScreen.get());
        mScreen->state = LAB_PC_BROWSE;
        // Drops whatever opening the list logged, so that later checks see only the sounds of the
        // menu.
        mServices.Clear();
    }
    // Source 0 is the party with its single box, 1 the cartridge with eight boxes, 2 the console
    // with four.
    LabPCBox* Box(s32 source, s32 box) {
        return LabPCList_GetBox(LabPCList_GetSource(&mScreen->sourceMatrix, source), box);
    }
    // Reads the rows after filtering and sorting, in display order, unlike Species, which reads
    // one box's entries whether or not they are listed.
    std::vector<int> Shown() {
        std::vector<int> species;
        for (s32 i = 0; i < mScreen->list.items->count; i++) {
            species.push_back(static_cast<LabPCEntry*>(Menu_ItemAt(mScreen->list.items, i, 0))->crin.species.id);
        }
        return species;
    }
    static std::vector<int> Species(const LabPCBox* box) {
        std::vector<int> species;
        for (s32 i = 0; i < box->entries.count; i++) {
            species.push_back(static_cast<const LabPCEntry*>(box->entries.items[i])->crin.species.id);
        }
        return species;
    }
    // The creature menu on list row `row`.
    void OpenCrinMenu(s32 row) {
        // The cursor comes first because the menu is built for the creature under it. A failed
        // ASSERT here ends only this helper, so the calling test still runs on.
        ScrollList_SetCursor(&mScreen->list, row);
        LabPCList_FormatGatherPrompt(mScreen.get());
        ASSERT_EQ(mScreen->state, LAB_PC_CRIN_MENU);
    }
    // Only the menu that owns the current state gets the button, as one frame's new press, and its
    // result is handed back. In a state without a menu, such as browsing, the test is marked as
    // failed and 0 is returned.
    s32 Press(u16 buttons) {
        mPad.buttonPressed = buttons;
        s32 result = 0;
        switch (mScreen->state) {
        case LAB_PC_CRIN_MENU:
            result = LabPCList_UpdateCrinMenu(mScreen.get());
            break;
        case LAB_PC_DESTINATION_MENU:
            result = LabPCList_UpdateDestinationMenu(mScreen.get());
            break;
        case LAB_PC_TOBIK_BOX_MENU:
            result = LabPCList_UpdateTobikBoxMenu(mScreen.get());
            break;
        case LAB_PC_CART_BOX_MENU:
            result = LabPCList_UpdateTarvelBoxMenu(mScreen.get());
            break;
        default:
            ADD_FAILURE() << "no menu in state " << mScreen->state;
        }
        mPad.buttonPressed = 0;
        return result;
    }
    // Chooses entry `i` of the popup that has the input.
    s32 Choose(LabPopupMenu& popup, s32 i) {
        popup.menu.cursor = i;
        return Press(kA);
    }
    std::vector<bool> Disabled(const LabPopupMenu& popup) const {
        std::vector<bool> disabled;
        for (s32 i = 0; i < popup.itemRows.count; i++) {
            disabled.push_back((popup.menu.itemFlags[i] & MENU_ITEM_DISABLED) != 0);
        }
        return disabled;
    }

    // The log is declared first because the fakes below are built on it, and mDecks in turn on
    // mLink and mSave; members are constructed in this order and destroyed in reverse.
    Fakes::ServiceLog mServices;
    Fakes::SaveServices mSave{mServices};
    Fakes::AudioServices mAudio{mServices};
    Fakes::LinkServices mLink{mServices};
    LabTesting::LabDecks mDecks{mLink, mSave};
    Controller mPad{};
    Controller* mSaved = nullptr;
    LabItemResult mResult{};
    std::unique_ptr<LabPCListScreen> mScreen;
};

TEST_F(CreatureMenu, ThePartysLastCreatureStaysAndASecondOneMayLeave) {
    SetBox(0x20, 0, {25});
    Open({});
    OpenCrinMenu(0);
    // Entry 2 of the creature menu is the move. With one creature in the party it is refused: no
    // destination menu opens, sound 8 is played and the box keeps its creature.
    EXPECT_EQ(Choose(mScreen->popup, 2), 0);
    EXPECT_EQ(mScreen->state, LAB_PC_REFUSED_MOVE);
    EXPECT_EQ(mServices.Sounds().back(), 8);
    EXPECT_EQ(Species(Box(0, 0)), (std::vector<int>{25}));

    // Filling the deck again and reopening starts the second half from a party of two; row 1 is
    // species 26.
    SetBox(0x20, 0, {25, 26});
    Open({});
    OpenCrinMenu(1);
    Choose(mScreen->popup, 2);
    ASSERT_EQ(mScreen->state, LAB_PC_DESTINATION_MENU);
    Choose(mScreen->subPopup, LAB_PC_SOURCE_CART);
    ASSERT_EQ(mScreen->state, LAB_PC_CART_BOX_MENU);
    EXPECT_EQ(Choose(mScreen->subPopup2, 3), LAB_PC_LIST_MOVED);
    EXPECT_EQ(Species(Box(0, 0)), (std::vector<int>{25}));
    // Source 2, box 3 is the fourth console box, the entry chosen above. It was never checked, yet
    // the creature is found there because this reads the box and not the rows.
    EXPECT_EQ(Species(Box(2, 3)), (std::vector<int>{26}));
    EXPECT_EQ(mScreen->state, LAB_PC_BROWSE);
    EXPECT_EQ(mScreen->hasChanges, 1);
    EXPECT_EQ(mServices.Sounds().back(), 24);
    EXPECT_EQ(mResult.kind, 1);
}

TEST_F(CreatureMenu, FullBoxesAndTheCreaturesOwnAreDisabled) {
    // Six creatures fill the party and thirty fill a box, so cartridge box 0 and all four console
    // boxes have no room, while cartridge box 1 holds only two.
    SetBox(0x20, 0, {1, 2, 3, 4, 5, 6});
    SetBox(0x21, 0, std::vector<int>(30, 9));
    SetBox(0x21, 1, {10, 11});
    for (s32 b = 0; b < 4; b++) {
        SetBox(0x11, b, std::vector<int>(30, 20));
    }
    // Cartridge box 0 stays unchecked, so its thirty creatures take no rows: rows 0 to 5 are the
    // party and rows 6 and 7 are species 10 and 11.
    Open({{1, 1}});
    // A party creature: the party is its own box and full; every console box is full.
    OpenCrinMenu(0);
    Choose(mScreen->popup, 2);
    ASSERT_EQ(mScreen->state, LAB_PC_DESTINATION_MENU);
    EXPECT_EQ(Disabled(mScreen->subPopup), (std::vector<bool>{true, false, true}));
    // A disabled entry answers with 0 and sound 8 and leaves the same menu open, which is why the
    // next choice can use the same popup.
    EXPECT_EQ(Choose(mScreen->subPopup, LAB_PC_SOURCE_CART), 0);
    EXPECT_EQ(mServices.Sounds().back(), 8);
    Choose(mScreen->subPopup, LAB_PC_SOURCE_TOBIK);
    ASSERT_EQ(mScreen->state, LAB_PC_TOBIK_BOX_MENU);
    EXPECT_EQ(Disabled(mScreen->subPopup2), (std::vector<bool>{true, false, false, false, false, false, false, false}));
    EXPECT_EQ(Choose(mScreen->subPopup2, 0), 0);
    EXPECT_EQ(mScreen->state, LAB_PC_TOBIK_BOX_MENU);

    // B goes back one level at a time.
    Press(kB);
    EXPECT_EQ(mScreen->state, LAB_PC_DESTINATION_MENU);
    Press(kB);
    EXPECT_EQ(mScreen->state, LAB_PC_CRIN_MENU);
    Press(kB);
    EXPECT_EQ(mScreen->state, LAB_PC_BROWSE);

    // A creature of cartridge box 1: its own box is disabled, and the party is full.
    OpenCrinMenu(6);
    Choose(mScreen->popup, 2);
    EXPECT_EQ(Disabled(mScreen->subPopup), (std::vector<bool>{true, false, true}));
    Choose(mScreen->subPopup, LAB_PC_SOURCE_TOBIK);
    // Box 0 is disabled for being full, and box 1 for being the creature's own although it has 28
    // places left.
    EXPECT_EQ(Disabled(mScreen->subPopup2), (std::vector<bool>{true, true, false, false, false, false, false, false}));
}

TEST_F(CreatureMenu, AMoveIntoAnUncheckedBoxLeavesTheList) {
    SetBox(0x20, 0, {1, 2, 3});
    SetBox(0x21, 4, {40, 41});
    Open({{1, 4}});
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 40, 41}));
    // Row 3 is species 40. Its target, console box 0, is not among the checked boxes, so the row
    // disappears and the cursor, still at 3, now stands on 41.
    OpenCrinMenu(3);
    Choose(mScreen->popup, 2);
    Choose(mScreen->subPopup, LAB_PC_SOURCE_CART);
    EXPECT_EQ(Choose(mScreen->subPopup2, 0), LAB_PC_LIST_MOVED);
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 41}));
    EXPECT_EQ(mScreen->list.cursor, 3) << "the cursor stays on the same row";

    // Moved into a checked box it stays, at its new place in storage order.
    OpenCrinMenu(0);
    Choose(mScreen->popup, 2);
    Choose(mScreen->subPopup, LAB_PC_SOURCE_TOBIK);
    EXPECT_EQ(Choose(mScreen->subPopup2, 4), LAB_PC_LIST_MOVED);
    // Species 1 leaves the party and is added at the end of cartridge box 4, behind 41, so it goes
    // from the first row to the last.
    EXPECT_EQ(Shown(), (std::vector<int>{2, 3, 41, 1}));
}

TEST_F(CreatureMenu, TheSameSpeciesFilterGoesOffFromAnyCreature) {
    SetBox(0x20, 0, {25, 26, 25});
    Open({});
    // Entry 0 of the menu switches the filter. Chosen on species 26 it leaves a single row, so the
    // second choice is made on row 0, and all three creatures come back in their old order.
    OpenCrinMenu(1);
    Choose(mScreen->popup, 0);
    EXPECT_EQ(Shown(), (std::vector<int>{26}));
    OpenCrinMenu(0);
    Choose(mScreen->popup, 0);
    EXPECT_EQ(Shown(), (std::vector<int>{25, 26, 25}));
    EXPECT_EQ(mScreen->state, LAB_PC_BROWSE);
}

TEST_F(CreatureMenu, NoUsableItemDisablesItemUse) {
    SetBox(0x20, 0, {25});
    Open({});
    OpenCrinMenu(0);
    EXPECT_EQ(Choose(mScreen->popup, 3), 0);
    EXPECT_EQ(mScreen->state, LAB_PC_REFUSED_ITEM);
    EXPECT_EQ(mServices.Sounds().back(), 8);

    // One piece of item 40 in the active port's bag is enough to enable the entry. The list is
    // opened again before the menu, and this time the choice returns a result for the caller and
    // goes back to browsing.
    mDecks.SetItems(0x23, kPort, 0, {{40, 1}});
    Open({});
    OpenCrinMenu(0);
    EXPECT_EQ(Choose(mScreen->popup, 3), LAB_PC_LIST_USE_ITEM);
    EXPECT_EQ(mScreen->state, LAB_PC_BROWSE);
}

// The creature menu's two built texts are cut at their buffers whatever the game's suffixes hold.
TEST_F(CreatureMenu, TheCreatureMenuTextsStayInTheirBuffers) {
    SetBox(0x20, 0, {25});
    Open({});
    // Three times the buffer size, so either text would run well past its own end if it were not
    // cut.
    const std::string longText(3 * LAB_PC_TEXT_BYTES, 'X');
    gLabPCListTexts.crinMenuSpecies[0] = longText.c_str();
    gLabPCListTexts.crinMenuTypesPrefix = "TYPES";
    gLabPCListTexts.crinMenuTypes[0] = longText.c_str();
    OpenCrinMenu(0);
    // The menu has built its texts by now. The global is emptied here because it still points into
    // longText, which ends with this test.
    gLabPCListTexts = LabPCListTexts{};
    char name[LAB_PC_TEXT_BYTES] = {};
    Text_CopySpeciesName(name, 25);
    // One byte of the buffer is kept for the terminator, hence LAB_PC_TEXT_BYTES - 1 characters.
    EXPECT_EQ(std::string(mScreen->crinMenuTexts[0]), (name + longText).substr(0, LAB_PC_TEXT_BYTES - 1));
    EXPECT_EQ(std::string(mScreen->crinMenuTexts[1]), ("TYPES" + longText).substr(0, LAB_PC_TEXT_BYTES - 1));
    EXPECT_EQ(mScreen->resultTitle[0], 0) << "the next buffer is untouched";
    EXPECT_STREQ(static_cast<const char*>(mScreen->popup.labels[1]), mScreen->crinMenuTexts[1]);
}

// The source selection as the list opens it: its window open, the cursor on OK.
class SourceSelect : public CreatureMenu {
protected:
    void OpenSelection() {
        LabPCList_InitListWindow(mScreen.get(), 38, 72, &mResult);
        ASSERT_EQ(mScreen->state, LAB_PC_SOURCE_SELECT);
        Window& window = mScreen->sourceSelect.window;
        // With the timer at 6 a single update finishes the opening, so no frames have to be
        // stepped before the first press.
        window.animTimer = 6;
        Window_UpdateAnimation(&window);
        mServices.Clear();
    }
    void Select(u16 buttons) {
        mPad.buttonPressed = buttons;
        LabPCList_UpdateSourceSelect(mScreen.get());
        mPad.buttonPressed = 0;
    }
    // Rows 0, 1 and 2 are the party, the cartridge and the console; row 3 is OK.
    void Row(s32 row) { mScreen->sourceSelect.cursor.index = row; }
    // Lists the marks of all 13 boxes in one row: index 0 is the party, 1 to 8 the cartridge
    // boxes, 9 to 12 the console boxes.
    std::vector<s32> Checked() {
        std::vector<s32> checked;
        for (s32 s = 0; s < 3; s++) {
            const LabPCSource* source = LabPCList_GetSource(&mScreen->sourceMatrix, s);
            for (s32 b = 0; b < source->boxes.count; b++) {
                checked.push_back(LabPCList_GetBox(source, b)->checked);
            }
        }
        return checked;
    }
    // Builds the list that Checked is compared with. Indices have to be 0 to 12, as nothing checks
    // them; console box 1, for example, is 1 + 8 + 1 = 10.
    static std::vector<s32> Only(const std::vector<s32>& on) {
        std::vector<s32> checked(1 + 8 + 4, 0);
        for (s32 i : on) {
            checked[static_cast<size_t>(i)] = 1;
        }
        return checked;
    }
};

TEST_F(SourceSelect, CancellingTheFirstWindowShowsThePartyAlone) {
    SetBox(0x20, 0, {25, 26});
    SetBox(0x21, 0, {40});
    OpenSelection();
    Row(1);
    Select(kA);
    EXPECT_EQ(mScreen->sourceSelect.itemFlags[1] & LAB_PC_ROW_CHECKED, LAB_PC_ROW_CHECKED);
    // Cancelling drops the cartridge mark made just before and keeps only the party's.
    Select(kB);
    EXPECT_EQ(mScreen->state, LAB_PC_BROWSE);
    EXPECT_EQ(Checked(), Only({0}));
    LabPCList_ApplyFiltersAndSort(mScreen.get());
    EXPECT_EQ(Shown(), (std::vector<int>{25, 26}));
}

TEST_F(SourceSelect, ASourceRowChecksAllItsBoxesAndABoxChecksItsRow) {
    SetBox(0x20, 0, {25});
    SetBox(0x21, 2, {40});
    SetBox(0x11, 1, {50});
    OpenSelection();
    // One cartridge box from its list checks the row; the row off and on again: all eight boxes.
    Row(1);
    Select(MENU_DPAD_RIGHT);
    ASSERT_EQ(mScreen->sourceSelect.openBoxList, 1);
    mScreen->sourceSelect.tobikBoxes.menu.cursor = 2;
    Select(kA);
    EXPECT_EQ(mScreen->sourceSelect.itemFlags[1] & LAB_PC_ROW_CHECKED, LAB_PC_ROW_CHECKED);
    Select(MENU_DPAD_LEFT);
    // With the box list closed, A acts on the row itself. The row is checked through box 2, so
    // this press clears the row and that box; the next one checks all eight.
    Select(kA);
    EXPECT_EQ(mScreen->sourceSelect.tobikBoxFlags[2] & LAB_PC_ROW_CHECKED, 0);
    Select(kA);
    Row(3);
    Select(kA);
    EXPECT_EQ(mScreen->state, LAB_PC_BROWSE);
    EXPECT_EQ(Checked(), Only({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Shown(), (std::vector<int>{25, 40}));

    // One console box from its list checks the console row; D-pad left closes the list.
    mScreen->state = LAB_PC_SOURCE_SELECT;
    // The selection is set up again over the same matrix, so the marks confirmed above carry over;
    // the final check still expects indices 0 to 8 beside the new 10.
    LabSourceSelect_Init(&mScreen->sourceSelect, 120, 103, &mScreen->sourceMatrix, nullptr);
    mScreen->sourceSelect.window.animTimer = 6;
    Window_UpdateAnimation(&mScreen->sourceSelect.window);
    Row(2);
    Select(MENU_DPAD_RIGHT);
    ASSERT_EQ(mScreen->sourceSelect.openBoxList, 2);
    mScreen->sourceSelect.cartBoxes.menu.cursor = 1;
    Select(kA);
    EXPECT_EQ(mScreen->sourceSelect.itemFlags[2] & LAB_PC_ROW_CHECKED, LAB_PC_ROW_CHECKED);
    Select(MENU_DPAD_LEFT);
    EXPECT_EQ(mScreen->sourceSelect.openBoxList, 0);
    Row(3);
    Select(kA);
    EXPECT_EQ(Checked(), Only({0, 1, 2, 3, 4, 5, 6, 7, 8, 10}));
    EXPECT_EQ(Shown(), (std::vector<int>{25, 40, 50}));
}

TEST_F(SourceSelect, EmptySourcesAreMarkedButCheckableAndNothingCheckedShowsNothing) {
    SetBox(0x20, 0, {25});
    OpenSelection();
    // Points into the live array, so the later checks see what each press changed.
    const u16* flags = mScreen->sourceSelect.itemFlags;
    EXPECT_EQ(flags[0], LAB_PC_ROW_CHECKED);
    EXPECT_EQ(flags[1], LAB_PC_ROW_EMPTY);
    EXPECT_EQ(flags[2], LAB_PC_ROW_EMPTY);
    EXPECT_EQ(mScreen->sourceSelect.tobikBoxFlags[0], LAB_PC_ROW_EMPTY);
    Row(2);
    Select(kA);
    EXPECT_EQ(flags[2], LAB_PC_ROW_EMPTY | LAB_PC_ROW_CHECKED);
    Row(0);
    Select(kA);
    Row(3);
    Select(kA);
    // The party is unchecked and the four console boxes are checked. They hold nothing, so the
    // list ends up empty.
    EXPECT_EQ(Checked(), Only({9, 10, 11, 12}));
    EXPECT_TRUE(Shown().empty());
}

// Popups stay inside the list frame: below their anchor unless that passes the bottom, beside it unless that passes
// the right edge; pushed back by at least 8 pixels.
TEST(CreatureListPopup, PlacementStaysInsideTheLimits) {
    struct Case {
        const char* what;
        bool beside;
        s32 anchorX, anchorY, anchorW, anchorH;
        s32 x, y;
    };
    // A 100 x 80 popup inside limits (600, 400).
    const std::vector<Case> cases = {
        {"below", false, 100, 100, 0, 20, 100, 120},
        {"above near the bottom", false, 100, 320, 0, 20, 100, 240},
        {"pushed left by the overlap", false, 520, 100, 0, 20, 500, 120},
        {"pushed left at least 8", false, 502, 100, 0, 20, 494, 120},
        {"beside", true, 300, 100, 108, 28, 408, 100},
        {"to the left near the right edge", true, 450, 100, 108, 28, 350, 100},
        {"up by the overlap", true, 300, 350, 108, 28, 408, 320},
        {"up at least 8", true, 300, 322, 108, 28, 408, 314},
    };
    for (const Case& c : cases) {
        LabPopupMenu popup{};
        // Size and style have to be set before placing, since both decide where the popup ends up.
        Window_SetRect(&popup.window.frame, 0, 0, 100, 80);
        popup.window.frame.style = c.beside ? LAB_POPUP_PLACE_BESIDE : 0;
        LabPCList_SetPopupAnchor(&popup, c.anchorX, c.anchorY, c.anchorW, c.anchorH, 600, 400);
        LabPCList_PlacePopup(&popup);
        EXPECT_EQ(popup.window.frame.x, c.x) << c.what;
        EXPECT_EQ(popup.window.frame.y, c.y) << c.what;
        EXPECT_EQ(popup.window.state, WINDOW_OPENING) << c.what;
    }
}

// The plain text menu: as wide as its longest text (two bytes a character), 132 high, opening where it is put; the
// D-pad moves its cursor.
TEST(CreatureListTextMenu, SizedByItsLongestTextAndMovedByTheDPad) {
    static const char* const kTexts[] = {"\xA4\xA2\xA4\xA4", "\xA4\xA2\xA4\xA4\xA4\xA6", nullptr};
    u16 flags[3] = {};
    Controller pad{};
    Controller* const savedPad = gPlayer1Controller;
    gPlayer1Controller = &pad;
    LabTextMenu menu{};
    LabTextMenu_Init(&menu, 40, 60, kTexts, flags, 3);
    EXPECT_EQ(menu.window.frame.x, 40);
    EXPECT_EQ(menu.window.frame.y, 60);
    // The longest text is six bytes, so three characters of 20 pixels: 60, plus 28 for the frame
    // and, below, plus 16 for the cell.
    EXPECT_EQ(menu.window.frame.width, 3 * 20 + 28);
    EXPECT_EQ(menu.window.frame.height, 132);
    EXPECT_EQ(menu.menu.cellWidth, 3 * 20 + 16);
    EXPECT_EQ(menu.menu.cellHeight, 28);
    EXPECT_EQ(menu.itemRows.count, 3) << "a missing text is an empty row";
    EXPECT_EQ(menu.window.state, WINDOW_OPENING);
    pad.buttonPressed = D_JPAD;
    LabTextMenu_Update(&menu);
    EXPECT_EQ(menu.menu.cursor, 1);
    // The checks above are all EXPECT, so this line is reached even when one fails; an ASSERT
    // could leave the global pointing at the local pad.
    gPlayer1Controller = savedPad;
}

} // namespace CreatureMenuTesting
