/*
 * Checks the deck functions on lists inside a loaded save. Load builds a save with chosen list
 * lengths, seals it and loads it into port 1; a test then opens a deck on one list and reads,
 * appends or rewrites. The item lists are a count byte, two-byte entries and an 0xFF end marker,
 * so tests look at the handle's count and cursor as well as the bytes in mainData. Each opened
 * deck is closed before the next Load, which resets the port state.
 */
#include "TobikPortFixture.h"

#include "game/handheld/link/decks.h"

#include "fakes/LogCapture.h"

namespace {

using TobikPortTest::Bytes;
namespace Saves = Fakes::TobikSaves;

// The cartridge RAM address at which mainData begins. The other constants are RAM addresses too,
// so they need this subtracted before they index mainData; the bag count is at 0x25C4 - 0x2580 =
// 0x44.
constexpr size_t kDeckMain = 0x2580;
constexpr size_t kDeckBag = 0x25C4;
constexpr size_t kDeckStored = 0x27DC;
constexpr size_t kDeckParty = 0x2ED5;

class Decks : public TobikPortTest::Ports {
protected:
    // Port 1: a party of `party` creatures, `bag` bag items and `stored` stored items, boxes not set up.
    void Load(size_t party, size_t bag, size_t stored) {
        std::vector<Saves::Creature> members(party);
        Bytes save = Saves::MakeSave(Saves::kJapanese, {0x80}, members, {}, 0, false);
        // Item i gets 10 + i as its first byte and 1 as its second. With five items the marker
        // lands at offset 1 + 2 * 5 = 11 from the count byte.
        auto fill = [&](size_t at, size_t count) {
            save[at] = static_cast<u8>(count);
            for (size_t i = 0; i < count; ++i) {
                save[at + 1 + 2 * i] = static_cast<u8>(10 + i);
                save[at + 2 + 2 * i] = 1;
            }
            save[at + 1 + 2 * count] = 0xFF;
        };
        fill(kDeckBag, bag);
        fill(kDeckStored, stored);
        // Sealing has to come after the lists are filled, because the checksum covers them and a
        // save that fails it would not load.
        Saves::Seal(save, Saves::kJapanese);
        PutFirst("VORPLIN UZO", save);
        ASSERT_EQ(TobikSave_ScanAllPorts(), 0x1);
        ASSERT_EQ(TobikSave_LoadPort(0), 1);
    }
    u8 Main(size_t ram) const { return gTobikSavePorts.D_800AD210[0].mainData[ram - kDeckMain]; }
};

TEST_F(Decks, RewritingTheBagWithThreeItemsEndsItAfterTheThird) {
    Load(1, 5, 0);
    DeckHandle* deck = Deck_Open(DECK_TOBIK_BAG, 0, 0, DECK_MODE_REWRITE);
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->count, 0); // emptied at once
    EXPECT_EQ(Main(kDeckBag), 0);
    const u8 items[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    EXPECT_EQ(Deck_WriteEntries(items, 3, deck), 3);
    EXPECT_EQ(Main(kDeckBag), 3);
    EXPECT_EQ(Main(kDeckBag + 1 + 2 * 2), 5);
    // The marker takes the place of the old fourth item's first byte, 13, so the remains of the
    // longer list lie behind the end.
    EXPECT_EQ(Main(kDeckBag + 1 + 2 * 3), 0xFF);
    EXPECT_EQ(deck->flags & DECK_FLAG_WRITTEN, DECK_FLAG_WRITTEN);
    EXPECT_EQ(Deck_CloseAndFlush(deck), 0);
}

TEST_F(Decks, WritingPastTheCountFailsAndEndsWithWhatWasWritten) {
    Load(1, 4, 0);
    DeckHandle* deck = Deck_Open(DECK_TOBIK_BAG, 0, 0, DECK_MODE_APPEND);
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->cursor, 4);
    Deck_DeleteEntry(DECK_TOBIK_BAG, 0, 0, 2); // the list shrinks under the cursor
    const u8 items[2][2] = {{7, 7}, {8, 8}};
    // The cursor still stands at 4, beyond the shortened list, so neither entry is taken. The
    // count stays 2 and the marker follows the second item.
    EXPECT_EQ(Deck_WriteEntries(items, 2, deck), 0);
    EXPECT_EQ(Main(kDeckBag), 2);
    EXPECT_EQ(Main(kDeckBag + 1 + 2 * 2), 0xFF);
    Deck_CloseAndFlush(deck);
}

TEST_F(Decks, ListsStopAtTheirCapacity) {
    struct Case {
        s32 type;
        size_t party, bag, stored;
        s32 written;   // of two entries offered in append mode
        size_t marker; // where the end marker must be, 0: not checked
    };
    // The limits are 6 creatures, 50 stored items and 20 bag items. A full party takes nothing;
    // the others are one short and take one of the two offered. Markers follow six one-byte
    // species codes, 50 * 2 = 100 bytes or 20 * 2 = 40 bytes.
    const Case cases[] = {
        {DECK_TOBIK_PARTY, 6, 0, 0, 0, 0},
        {DECK_TOBIK_PARTY, 5, 0, 0, 1, kDeckParty + 1 + 6},
        {DECK_TOBIK_PC_ITEMS, 1, 0, 49, 1, kDeckStored + 1 + 100},
        {DECK_TOBIK_BAG, 1, 19, 0, 1, kDeckBag + 1 + 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Load(c.party, c.bag, c.stored);
        DeckHandle* deck = Deck_Open(c.type, 0, 0, DECK_MODE_APPEND);
        ASSERT_NE(deck, nullptr);
        // Sized for two creatures, the larger entry, so the same buffer also serves the two-byte
        // items.
        std::vector<u8> entries(2 * sizeof(BattleCrin), 0);
        EXPECT_EQ(Deck_WriteEntries(entries.data(), 2, deck), c.written);
        EXPECT_EQ(deck->count, deck->capacity);
        if (c.marker != 0) {
            EXPECT_EQ(Main(c.marker), 0xFF);
        }
        Deck_CloseAndFlush(deck);
    }
}

TEST_F(Decks, TheCursorMovesOnlyWithinTheCount) {
    Load(3, 0, 0);
    DeckHandle* deck = Deck_Open(DECK_TOBIK_PARTY, 0, 0, DECK_MODE_READ);
    ASSERT_NE(deck, nullptr);
    // Position 4 is past the three creatures and is ignored. Position 3, just behind the last, is
    // allowed; from position 1 a read of six yields 3 - 1 = 2.
    Counter_SetIfAtMostMax(deck, 4);
    EXPECT_EQ(deck->cursor, 0);
    Counter_SetIfAtMostMax(deck, 3);
    EXPECT_EQ(deck->cursor, 3);
    Counter_SetIfAtMostMax(deck, 1);
    BattleCrin crins[6];
    EXPECT_EQ(Deck_ReadEntries(crins, 6, deck), 2);
    Deck_CloseAndFlush(deck);
}

TEST_F(Decks, ADamagedCountIsHeldToTheListAndSaidOnce) {
    Load(2, 0, 0);
    // Changes the loaded copy directly, after the checksum was accepted, so the bad count reaches
    // the deck functions.
    gTobikSavePorts.D_800AD210[0].mainData[kDeckParty - kDeckMain] = 200;
    Fakes::LogCapture log;
    EXPECT_EQ(Deck_GetCount(DECK_TOBIK_PARTY, 0, 0), 6);
    EXPECT_EQ(Deck_GetCount(DECK_TOBIK_PARTY, 0, 0), 6);
    EXPECT_EQ(log.Count("party count 200"), 1u);
    DeckHandle* deck = Deck_Open(DECK_TOBIK_PARTY, 0, 0, DECK_MODE_READ);
    BattleCrin crins[8];
    EXPECT_EQ(Deck_ReadEntries(crins, 8, deck), 6);
    Deck_CloseAndFlush(deck);
}

TEST_F(Decks, OnlyConsoleAndCartridgeTypesOpen) {
    Load(1, 0, 0);
    EXPECT_EQ(Deck_Open(0x30, 0, 0, DECK_MODE_READ), nullptr);
    EXPECT_EQ(Deck_Open(0x05, 0, 0, DECK_MODE_READ), nullptr);
    // For a type outside the known lists the size and capacity queries answer 0, where opening
    // answers null.
    EXPECT_EQ(Deck_GetEntrySize(0x24), 0);
    EXPECT_EQ(Deck_GetCapacity(0x1F), 0);
}

} // namespace
