/*
 * Drives the creature list's load, move, flatten and save functions without any frames or drawing,
 * and compares the screen's boxes and the log of deck operations with expected lists. Storage
 * contents go into mDecks first; Load then copies them into the shared screen, and moves or
 * hand-set flags dirty that copy until a save writes it back. Because Load also clears the
 * recorded steps, a step list holds just what happened after the latest load. Checks read either
 * the screen's copy, through Species, or the stored bytes, through DeckSpecies.
 */
#include "fakes/LabDecks.h"
#include "fakes/LinkServices.h"
#include "fakes/SaveServices.h"
#include "fakes/ServiceLog.h"

#include "fakes/LogCapture.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/session_setup.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CreatureListSourcesTesting {

using Steps = std::vector<std::string>;

constexpr s32 kPort = 1;
// Ownership of a console item box is decided by this id together with the name "NEM"; a case with
// kTrainer + 1 breaks the match on the id alone.
constexpr s32 kTrainer = 0x1234;

// The creature list's sources and decks over in-memory decks of the active port 1, whose trainer is 0x1234 "NEM".
class CreatureListSources : public ::testing::Test {
public:
    // Game::Reset leaves the list's port at -1, so the link entry and activeTobikPort have to be
    // filled in before LabPCList_ReadActivePort picks them up.
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        mSaved = gPlayer1Controller;
        gPlayer1Controller = &mPad;
        mLink.ports[kPort] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = kTrainer, .name = "NEM"};
        gSessionSetup.activeTobikPort = kPort;
        LabPCList_ReadActivePort();
        mScreen = std::make_unique<LabPCListScreen>();
    }
    // The global controller pointer refers to mPad, a member of this fixture, so it has to be put
    // back before the fixture is destroyed.
    void TearDown() override {
        gPlayer1Controller = mSaved;
        Game::Reset();
    }
    // A deck of creatures of the species given, in order.
    void SetBox(int type, int index, const std::vector<int>& species) {
        // Console box decks (type 0x11) are keyed with port 0 and the cartridge's with kPort.
        // DeckSpecies builds its key the same way; if the two differed, it would find nothing.
        std::vector<u8>& bytes = mDecks.decks[{type, type == 0x11 ? 0 : kPort, index}];
        bytes.assign(sizeof(BattleCrin) * species.size(), 0);
        for (size_t i = 0; i < species.size(); i++) {
            // The species sits in the first byte of each record and all other bytes stay zero, so
            // test species must fit in a u8; the largest used here is 150.
            bytes[sizeof(BattleCrin) * i] = static_cast<u8>(species[i]);
        }
    }
    // Reads the stored deck and not the screen's copy, so it shows whether a save arrived. A deck
    // that does not exist and one with no creatures both give an empty list.
    std::vector<int> DeckSpecies(int type, int index) const {
        std::vector<int> species;
        const auto it = mDecks.decks.find({type, type == 0x11 ? 0 : kPort, index});
        if (it != mDecks.decks.end()) {
            for (size_t i = 0; i < it->second.size(); i += sizeof(BattleCrin)) {
                species.push_back(it->second[i]);
            }
        }
        return species;
    }
    // The sources are set up before the boxes and item decks are read into them. Tests call this
    // repeatedly on one screen, so it must also wipe what an earlier load or change left behind.
    void Load() {
        LabPCList_InitSources(mScreen.get());
        PointerList_Initialize(&mScreen->rows, mScreen->rowBuffer, LAB_PC_LIST_ROWS, 0);
        LabPCList_LoadAllBoxes(&mScreen->sourceMatrix);
        LabPCList_LoadItemDecks(mScreen.get());
        mDecks.steps.clear();
    }
    LabPCBox* Box(s32 source, s32 box) {
        return LabPCList_GetBox(LabPCList_GetSource(&mScreen->sourceMatrix, source), box);
    }
    // Besides collecting species, this checks that every entry points back to its box and that its
    // slot equals its position. After slot 1 leaves {1, 2, 3}, for example, species 3 must have
    // been renumbered from slot 2 to slot 1.
    static std::vector<int> Species(const LabPCBox* box) {
        std::vector<int> species;
        for (s32 i = 0; i < box->entries.count; i++) {
            const auto* entry = static_cast<const LabPCEntry*>(box->entries.items[i]);
            EXPECT_EQ(entry->box, box);
            EXPECT_EQ(entry->slot, i);
            species.push_back(entry->crin.species.id);
        }
        return species;
    }
    // The slot must be below the box's count. Look an entry up again after a move, since the
    // entries behind the one that left shift down.
    LabPCEntry* Entry(s32 source, s32 box, s32 slot) {
        return static_cast<LabPCEntry*>(Box(source, box)->entries.items[slot]);
    }

    // The order of these members matters: the save and link fakes are built on mServices, and
    // mDecks on both of them, so each must be declared after what it uses.
    Fakes::ServiceLog mServices;
    Fakes::SaveServices mSave{mServices};
    Fakes::LinkServices mLink{mServices};
    LabTesting::LabDecks mDecks{mLink, mSave};
    Controller mPad{};
    Controller* mSaved = nullptr;
    std::unique_ptr<LabPCListScreen> mScreen;
};

TEST_F(CreatureListSources, LoadsThePartyTheCartridgeBoxesAndTheConsoleBoxes) {
    SetBox(0x20, 0, {1, 2, 3, 4, 5, 6});
    std::vector<int> full(30);
    for (int i = 0; i < 30; i++) {
        full[static_cast<size_t>(i)] = 100 + i;
    }
    // Species 100 to 129 fill all thirty slots of the last of the eight cartridge boxes, so both
    // the last box and the last slot are covered.
    SetBox(0x21, 7, full);
    SetBox(0x11, 3, {150});
    Load();
    EXPECT_EQ(Species(Box(0, 0)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Species(Box(1, 7)), full);
    EXPECT_TRUE(Species(Box(1, 0)).empty()) << "an empty box is still a box";
    EXPECT_EQ(Species(Box(2, 3)), (std::vector<int>{150}));
    EXPECT_EQ(mScreen->sourceMatrix.count, 3);
    EXPECT_EQ(LabPCList_GetSource(&mScreen->sourceMatrix, 1)->boxes.count, 8);
    EXPECT_EQ(LabPCList_GetSource(&mScreen->sourceMatrix, 2)->boxes.count, 4);
    // At set-up only the party is shown.
    EXPECT_EQ(Box(0, 0)->checked, 1);
    EXPECT_EQ(Box(1, 7)->checked, 0);
    EXPECT_EQ(Box(2, 3)->checked, 0);
}

// A damaged save whose deck claims more creatures than the box has slots must not write past the box.
TEST_F(CreatureListSources, ADeckClaimingMoreThanTheBoxHoldsStopsAtTheBoxsSlots) {
    SetBox(0x20, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<int> overfull(33, 9);
    SetBox(0x21, 0, overfull);
    // The box right after the overfull one holds a single creature, which would show up wrong if
    // the three surplus creatures spilled over.
    SetBox(0x21, 1, {77});
    Fakes::LogCapture log;
    Load();
    EXPECT_EQ(Species(Box(0, 0)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Box(1, 0)->entries.count, 30);
    EXPECT_EQ(Species(Box(1, 1)), (std::vector<int>{77}));
    // One message per overfull deck, not per creature dropped: eight in the six-slot party and 33
    // in a thirty-slot box give two.
    EXPECT_EQ(log.Count("the rest are not read"), 2u);
}

// A deck that cannot be opened reads as an empty box that takes no creature, so that the save never rewrites
// storage it could not read; a write whose deck cannot be opened fails the save and is logged.
TEST_F(CreatureListSources, AnUnopenableDeckReadsAsEmptyTakesNothingAndFailsItsWrite) {
    SetBox(0x20, 0, {25, 26});
    mDecks.openFails = true;
    Load();
    EXPECT_EQ(Box(0, 0)->entries.count, 0);
    EXPECT_EQ(Box(1, 0)->available, 0);
    EXPECT_EQ(mDecks.nullDeckUses, 0) << "no read is handed a missing deck";

    // The second half needs boxes that loaded properly, so opening works again for this load and
    // fails once more just before the save.
    mDecks.openFails = false;
    SetBox(0x11, 0, {25});
    Load();
    mDecks.openFails = true;
    // Marked by hand, without a move, so that exactly one console box is due for writing and one
    // failure is logged.
    Box(2, 0)->changed = 1;
    Fakes::LogCapture log;
    EXPECT_EQ(LabPCList_SaveChanges(mScreen.get()), 0);
    EXPECT_FALSE(mDecks.HasStep("commit"));
    EXPECT_EQ(log.Count("could not be opened for writing"), 1u);
    EXPECT_EQ(mDecks.nullDeckUses, 0);
}

TEST_F(CreatureListSources, FlattensOnlyCheckedBoxesInStorageOrder) {
    SetBox(0x20, 0, {1, 2});
    SetBox(0x21, 0, {10});
    SetBox(0x21, 5, {15, 16});
    SetBox(0x11, 1, {21});
    Load();
    // The party is already checked after loading. Cartridge box 0 stays unchecked, so its species
    // 10 must be missing from the rows.
    Box(1, 5)->checked = 1;
    Box(2, 1)->checked = 1;
    LabPCList_FlattenEntries(&mScreen->rows, &mScreen->sourceMatrix);
    std::vector<int> shown;
    for (s32 i = 0; i < mScreen->rows.count; i++) {
        shown.push_back(static_cast<LabPCEntry*>(mScreen->rows.items[i])->crin.species.id);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 15, 16, 21}));
}

// owners and filled run in parallel, one element per console record. index is compared only when
// present is 1.
struct ItemBoxCase {
    const char* what;
    std::vector<LabTesting::LabDecks::Owner> owners;
    std::vector<bool> filled;
    s32 present;
    s32 index;
};

TEST_F(CreatureListSources, TheConsoleItemBoxIsTheTrainersOwnWhenNotEmpty) {
    const std::vector<ItemBoxCase> cases = {
        {"the same trainer", {{true, kTrainer, "NEM"}}, {true}, 1, 0},
        {"another name", {{true, kTrainer, "NEL"}}, {true}, 0, 0},
        {"another id", {{true, kTrainer + 1, "NEM"}}, {true}, 0, 0},
        {"record 2 after two others",
         {{true, kTrainer, "NEL"}, {true, 0x4321, "NEM"}, {true, kTrainer, "NEM"}},
         {true, true, true},
         1,
         2},
        {"an empty box never matches", {{true, kTrainer, "NEM"}, {true, kTrainer, "NEM"}}, {false, true}, 1, 1},
        {"none", {}, {}, 0, 0},
    };
    for (const ItemBoxCase& c : cases) {
        mDecks.owners = {};
        mDecks.decks.clear();
        for (size_t i = 0; i < c.owners.size(); i++) {
            mDecks.owners[i] = c.owners[i];
            if (c.filled[i]) {
                // The second number is the record's index plus one, so the row read back tells
                // which record was loaded: record 2 gives 3.
                mDecks.SetItems(0x12, 0, static_cast<int>(i), {{35, static_cast<int>(i) + 1}});
            }
        }
        // The screen is reused between cases, so a match must not linger: "another name" follows a
        // match and expects present to be 0 again.
        Load();
        const LabItemDeck& deck = mScreen->itemDecks[LAB_PC_DECK_CART];
        EXPECT_EQ(deck.present, c.present) << c.what;
        if (c.present != 0) {
            EXPECT_EQ(deck.index, c.index) << c.what;
            ASSERT_EQ(deck.items.count, 1) << c.what;
            EXPECT_EQ(deck.items.rows[1], c.index + 1) << c.what;
        }
        // These two decks count as present even with no stored deck behind them, unlike the
        // console item box, which needs a matching owner and contents.
        EXPECT_EQ(mScreen->itemDecks[LAB_PC_DECK_BAG].present, 1) << c.what;
        EXPECT_EQ(mScreen->itemDecks[LAB_PC_DECK_PC].present, 1) << c.what;
    }
}

TEST_F(CreatureListSources, AMoveAppendsAtTheEndAndClosesUpTheOldBox) {
    SetBox(0x20, 0, {1, 2, 3});
    SetBox(0x21, 2, {40});
    SetBox(0x11, 0, {50, 51});
    Load();
    LabItemResult result{};
    // Species 2 leaves the middle of the party, which tests closing the gap, and joins a box that
    // already holds two, which tests appending.
    LabPCList_MoveCrinTo(mScreen.get(), Entry(0, 0, 1), 2, 0, &result);
    EXPECT_EQ(Species(Box(0, 0)), (std::vector<int>{1, 3}));
    EXPECT_EQ(Species(Box(2, 0)), (std::vector<int>{50, 51, 2}));
    EXPECT_EQ(Box(0, 0)->changed, 1);
    EXPECT_EQ(Box(2, 0)->changed, 1);
    EXPECT_EQ(mScreen->hasChanges, 1);
    EXPECT_EQ(result.kind, 1);
    EXPECT_STREQ(result.left.text, "\xA4\xC6\xA4\xE2\xA4\xC1");
    EXPECT_STREQ(result.right.text, "\xA3\xD1\xA3\xDA\xA1\xA1\xA3\xB1");

    // Both boxes belong to the same source here. The labels count boxes from one: their last byte
    // is 0xB1 plus the box index, so box 2 ends in 0xB3 and box 7 in 0xB8.
    LabPCList_MoveCrinTo(mScreen.get(), Entry(1, 2, 0), 1, 7, &result);
    EXPECT_EQ(Box(1, 2)->entries.count, 0) << "the only creature moved out";
    EXPECT_EQ(Species(Box(1, 7)), (std::vector<int>{40}));
    EXPECT_STREQ(result.left.text, "\xA3\xD4\xA3\xC2\xA1\xA1\xA3\xB3");
    EXPECT_STREQ(result.right.text, "\xA3\xD4\xA3\xC2\xA1\xA1\xA3\xB8");
}

TEST_F(CreatureListSources, LocationLabelsStayInTheirBuffer) {
    struct Case {
        s32 kind;
        s32 box;
        const char* abbrev;
        std::string label;
    };
    // An abbreviation of the game's data too long for the label is cut at the buffer, never past it.
    const std::vector<Case> cases = {
        {0, 5, nullptr, "\xA4\xC6\xA4\xE2\xA4\xC1"},
        {1, 0, nullptr, "\xA3\xD4\xA3\xC2\xA1\xA1\xA3\xB1"},
        {2, 3, nullptr, "\xA3\xD1\xA3\xDA\xA1\xA1\xA3\xB4"},
        {2, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNO"},
        {7, 0, nullptr, "untouched"},
    };
    // Kind 0 ignores the box number, a null abbreviation selects the built-in text, and an unknown
    // kind such as 7 writes nothing, so the preset text survives.
    for (const Case& c : cases) {
        // The four extra bytes keep their '#' filling, so a write one past the label's end is
        // caught by the last check.
        char buffer[LAB_PC_LABEL_BYTES + 4];
        std::memset(buffer, '#', sizeof(buffer));
        std::strcpy(buffer, "untouched");
        gLabPCListTexts.cartAbbrev = c.abbrev;
        LabPCList_FormatLocationName(buffer, c.kind, c.box);
        EXPECT_EQ(std::string(buffer), c.label) << c.kind << "," << c.box;
        EXPECT_EQ(buffer[LAB_PC_LABEL_BYTES], '#');
    }
    gLabPCListTexts.cartAbbrev = nullptr;
}

TEST_F(CreatureListSources, WritingACartridgeBoxMarksItsSpeciesHeld) {
    SetBox(0x20, 0, {1, 2});
    SetBox(0x21, 0, {3});
    Load();
    LabItemResult result{};
    LabPCList_MoveCrinTo(mScreen.get(), Entry(0, 0, 0), 1, 0, &result);
    // Called directly with the cartridge box flag alone, so the validate, rebuild and write steps
    // of a full save do not appear.
    ASSERT_EQ(LabPCList_SaveDirtyBoxes(&mScreen->sourceMatrix, LAB_PC_SAVE_TOBIK_BOXES), 1);
    // Steps print the deck type in decimal: 32 is 0x20, the party, and 33 is 0x21, a cartridge
    // box. Each deck's species are marked held in slot order just before its flush, so the moved
    // species 1 comes last, after 3.
    EXPECT_EQ(mDecks.Steps(), (Steps{"held 1,2,3", "flush 32,1,0", "held 1,3,3", "held 1,1,3", "flush 33,1,0"}));
    EXPECT_EQ(DeckSpecies(0x21, 0), (std::vector<int>{3, 1}));
}

} // namespace CreatureListSourcesTesting

namespace CreatureListSourcesTesting {

// What changed decides what is written, in this order: the cartridge's lists, its save, then the console's records
// pending and committed.
TEST_F(CreatureListSources, SaveFlagsDecideWhatIsWrittenAndInWhichOrder) {
    struct Case {
        const char* what;
        std::function<void(CreatureListSources&)> change;
        s32 flags;
        Steps steps;
    };
    // Console-only changes never touch the cartridge, so they have no validate or write step. The
    // bag alone is flushed and written without the rebuild that a changed party brings.
    const std::vector<Case> cases = {
        {"only console boxes",
         [](CreatureListSources& t) {
             LabItemResult r{};
             // A move dirties both ends, so box 0 is written too although it is now empty: two
             // pending records, one commit.
             LabPCList_MoveCrinTo(t.mScreen.get(), t.Entry(2, 0, 0), 2, 1, &r);
         },
         LAB_PC_SAVE_CART_BOXES,
         {"pending 17,0,0", "pending 17,0,1", "commit"}},
        {"only the console item box",
         [](CreatureListSources& t) { t.mScreen->itemDecks[LAB_PC_DECK_CART].dirty = 1; },
         LAB_PC_SAVE_CART_ITEMS,
         {"pending 18,0,1", "commit"}},
        {"only the bag",
         [](CreatureListSources& t) { t.mScreen->itemDecks[LAB_PC_DECK_BAG].dirty = 1; },
         LAB_PC_SAVE_TOBIK_ITEMS,
         {"validate 1", "flush 35,1,0", "write 1", "require 1"}},
        {"both sides",
         [](CreatureListSources& t) {
             LabItemResult r{};
             // Species 1 has left the party by the time it is written, so only species 2 is marked
             // held; the console box brings no held step.
             LabPCList_MoveCrinTo(t.mScreen.get(), t.Entry(0, 0, 0), 2, 0, &r);
             t.mScreen->itemDecks[LAB_PC_DECK_PC].dirty = 1;
             t.mScreen->itemDecks[LAB_PC_DECK_CART].dirty = 1;
         },
         LAB_PC_SAVE_TOBIK_BOXES | LAB_PC_SAVE_TOBIK_ITEMS | LAB_PC_SAVE_CART_BOXES | LAB_PC_SAVE_CART_ITEMS,
         {"validate 1", "held 1,2,3", "flush 32,1,0", "flush 34,1,0", "rebuild 1", "write 1", "require 1",
          "pending 17,0,0", "pending 18,0,1", "commit"}},
        {"nothing", [](CreatureListSources&) {}, 0, {}},
    };
    for (const Case& c : cases) {
        mDecks.decks.clear();
        SetBox(0x20, 0, {1, 2});
        SetBox(0x11, 0, {50});
        // The matching owner is record 1, not 0, so "pending 18,0,1" proves that the save uses the
        // index found while loading.
        mDecks.owners[1] = {true, kTrainer, "NEM"};
        mDecks.SetItems(0x12, 0, 1, {{35, 2}});
        // Reloading also has to clear the changed and dirty marks, or the final "nothing" case
        // would still see those of "both sides".
        Load();
        c.change(*this);
        EXPECT_EQ(LabPCList_GetChangedSaveFlags(mScreen.get()), c.flags) << c.what;
        // A save with nothing to write also returns 1, as the last case shows.
        EXPECT_EQ(LabPCList_SaveChanges(mScreen.get()), 1) << c.what;
        EXPECT_EQ(mDecks.Steps(), c.steps) << c.what;
    }
}

} // namespace CreatureListSourcesTesting
