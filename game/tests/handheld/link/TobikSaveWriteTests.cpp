#include "TobikPortFixture.h"

#include "game/composition/game_modules.h"
#include "game/handheld/link/decks.h"
#include "game/records/tobik_data.h"

#include "fakes/LogCapture.h"
#include "port/tobik_save_convert/tobik_save_layout.h"

#include <array>
#include <cstring>
#include <filesystem>

namespace {

using TobikPortTest::Bytes;
namespace Saves = Fakes::TobikSaves;

constexpr size_t kWriteMainAt = 0x2580;
constexpr size_t kWriteCurrentBox = 0x2842;

// Internal species index 0x99 is catalogue number 1, 0x09 number 2, 0x9A number 3 (made up, both directions).
class SpeciesMapping {
public:
    SpeciesMapping() {
        std::memcpy(mSaved.data(), D_8006B8C4, mSaved.size());
        for (const auto& [internal, number] : kPairs) {
            D_8006B8C4[207 + internal] = number;
            D_8006B8C4[55 + number] = internal;
        }
    }
    ~SpeciesMapping() { std::memcpy(D_8006B8C4, mSaved.data(), mSaved.size()); }
    static constexpr std::array<std::pair<u8, u8>, 3> kPairs = {{{0x99, 1}, {0x09, 2}, {0x9A, 3}}};

private:
    std::array<u8, TOBIK_INDEX_TABLE_SIZE> mSaved{};
};

bool MainSumHolds(const Bytes& save) {
    u32 sum = 0;
    for (size_t i = 0x2598; i <= 0x3594; ++i) {
        sum += save[i];
    }
    return (sum & 0xFF) == 0xFF;
}

Saves::Creature Made(u8 species, u8 level) {
    Saves::Creature c;
    c.species = species;
    c.level = level;
    return c;
}

class TobikSaveWrite : public TobikPortTest::Ports {
protected:
    // Port 1: a party of two, boxes set up with box 2 holding one creature, box 0 selected.
    Bytes SetUpSave() const {
        return Saves::MakeSave(Saves::kJapanese, {0x80, 0x81}, {Made(0x99, 10), Made(0x09, 12)},
                               {{}, {}, {Made(0x9A, 30)}}, 0, true);
    }
    void Load(const Bytes& save) {
        PutFirst("VORPLIN UZO", save);
        ASSERT_EQ(TobikSave_ScanAllPorts(), 0x1);
        ASSERT_EQ(TobikSave_LoadPort(0), 1);
    }
    SpeciesMapping mSpecies;
};

TEST_F(TobikSaveWrite, ACreatureWrittenThroughADeckLandsInTheSaveFileWithValidSums) {
    const Bytes before = SetUpSave();
    Load(before);
    DeckHandle* deck = Deck_Open(DECK_TOBIK_BOX, 0, 2, DECK_MODE_APPEND);
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->count, 1);
    EXPECT_EQ(deck->cursor, 1);
    BattleCrin crin{};
    crin.species.id = 2;
    crin.level = 7;
    crin.otId = 0x4321;
    EXPECT_EQ(Deck_WriteEntries(&crin, 1, deck), 1);
    EXPECT_EQ(Deck_CloseAndFlush(deck), 0); // a cartridge deck is written by the save, not by closing
    ASSERT_EQ(TobikSave_RebuildAndWriteSave(0), 1);
    EXPECT_TRUE(TobikPortTest::FatalCalls().empty());

    const Bytes after = TobikPortTest::ReadBytes(FirstSave());
    ASSERT_EQ(after.size(), 32768u);
    EXPECT_TRUE(MainSumHolds(after));
    const size_t box2 = 0x4000 + 1382 * 2;
    EXPECT_EQ(after[box2], 2);
    EXPECT_EQ(after[box2 + 1], 0x9A);
    EXPECT_EQ(after[box2 + 2], 0x09);
    EXPECT_EQ(after[box2 + 3], 0xFF);
    EXPECT_EQ(after[box2 + 32 + 33], 0x09);
    EXPECT_EQ(after[box2 + 32 + 33 + 3], 7); // the box level is the level
    EXPECT_EQ(after[box2 + 32 + 33 + 12], 0x43);
    // The file it replaced is kept among the backups.
    bool kept = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder.Path())) {
        kept = kept || (entry.is_regular_file() && entry.path().string().find(".backups") != std::string::npos &&
                        TobikPortTest::ReadBytes(entry.path().string()) == before);
    }
    EXPECT_TRUE(kept);
    // The remembered checksum follows the write, so the next check accepts the save.
    u8 wasOn = 0;
    ASSERT_EQ(TobikPlayer_ProbeBrel(0, &wasOn, gTobikSavePorts.D_800AD210[0].brelId), 1);
    EXPECT_EQ(TobikSave_CheckMainDataUnchanged(0), 1);
}

// Only the invalid marker reached the cartridge: the save no longer reads, and the file keeps the last whole save.
TEST_F(TobikSaveWrite, AWriteCutAfterTheMarkerLeavesNoReadableSaveAndTheFileAsItWas) {
    Load(SetUpSave());
    const Bytes before = TobikPortTest::ReadBytes(FirstSave()); // as the scan's tag left it
    u8 wasOn = 0;
    ASSERT_EQ(TobikPlayer_ProbeBrel(0, &wasOn, gTobikSavePorts.D_800AD210[0].brelId), 1);
    gTobikSavePorts.D_800AD210[0].mainData[0x2ED5 + 8 + 3 - kWriteMainAt] = 99;
    ASSERT_EQ(TobikSave_WriteMainDataChecksum(0), 1);
    EXPECT_EQ(TobikSave_ReadMainData(0), 0);
    EXPECT_EQ(TobikPortTest::ReadBytes(FirstSave()), before);
}

// The marker is the plain sum, never the complement: even a save whose bytes did not change reads as none after it.
TEST_F(TobikSaveWrite, TheMarkerLeavesEvenAnUnchangedSaveUnreadable) {
    Load(SetUpSave());
    u8 wasOn = 0;
    ASSERT_EQ(TobikPlayer_ProbeBrel(0, &wasOn, gTobikSavePorts.D_800AD210[0].brelId), 1);
    ASSERT_EQ(TobikSave_WriteMainDataChecksum(0), 1);
    EXPECT_EQ(TobikSave_ReadMainData(0), 0);
    const Bytes ram = Port::Dovel::RamForTesting(0);
    ASSERT_EQ(ram.size(), 32768u);
    EXPECT_FALSE(Port::TobikLayout::JapaneseMainValid(ram.data() + 0x2598));
}

// Without its box data a save would stop after the marker and stay unreadable: nothing is written.
TEST_F(TobikSaveWrite, ASaveWithoutBoxDataIsNotTouched) {
    PutFirst("VORPLIN UZO", SetUpSave());
    ASSERT_EQ(TobikSave_ScanAllPorts(), 0x1); // loads the main data only
    const Bytes ram = Port::Dovel::RamForTesting(0);
    Fakes::LogCapture log;
    EXPECT_EQ(TobikSave_RebuildAndWriteSave(0), 0);
    EXPECT_EQ(Port::Dovel::RamForTesting(0), ram);
    EXPECT_TRUE(log.Contains("box data is not loaded"));
    u8 wasOn = 0;
    ASSERT_EQ(TobikPlayer_ProbeBrel(0, &wasOn, gTobikSavePorts.D_800AD210[0].brelId), 1);
    EXPECT_EQ(TobikSave_CheckMainDataUnchanged(0), 1);
}

TEST_F(TobikSaveWrite, BoxCountFollowsTheCurrentBoxByte) {
    struct Case {
        u8 currentBox;
        s32 count;
    };
    for (const Case c : {Case{0x83, 4}, Case{0x03, 0}, Case{0x80, 1}, Case{0x87, 8}}) {
        SCOPED_TRACE(static_cast<int>(c.currentBox));
        Bytes save = SetUpSave();
        save[kWriteCurrentBox] = c.currentBox;
        Saves::Seal(save, Saves::kJapanese);
        PutFirst("VORPLIN UZO", save);
        ASSERT_EQ(TobikSave_ScanAllPorts(), 0x1);
        EXPECT_EQ(TobikSave_GetBoxCount(0), c.count);
    }
    EXPECT_EQ(TobikSave_GetBoxCount(2), -1);
}

TEST_F(TobikSaveWrite, BoxesNeverSetUpAreEightEmptyBoxesWhateverTheBanksHold) {
    Bytes save = SetUpSave();
    std::fill(save.begin() + 0x4000, save.begin() + 0x8000, 0x12);
    save[kWriteCurrentBox] = 0x00;
    Saves::Seal(save, Saves::kJapanese);
    Load(save);
    for (s32 box = 1; box < 8; ++box) {
        SCOPED_TRACE(box);
        EXPECT_EQ(TobikSave_GetBoxEntryCount(0, box), 0);
        EXPECT_EQ(TobikSave_GetBoxEntry(0, box)[1], 0xFF);
    }
    DeckHandle* deck = Deck_Open(DECK_TOBIK_BOX, 0, 3, DECK_MODE_READ);
    ASSERT_NE(deck, nullptr);
    BattleCrin crins[30];
    EXPECT_EQ(Deck_ReadEntries(crins, 30, deck), 0);
    Deck_CloseAndFlush(deck);

    // Setting them up marks them so in the current-box byte and writes the eight empty boxes.
    ASSERT_EQ(TobikSave_InitializeBoxesAndWrite(0), 1);
    const Bytes after = TobikPortTest::ReadBytes(FirstSave());
    ASSERT_EQ(after.size(), 32768u);
    EXPECT_EQ(after[kWriteCurrentBox], 0x80);
    EXPECT_TRUE(MainSumHolds(after));
    EXPECT_EQ(after[0x4000 + 1382], 0);
    EXPECT_EQ(after[0x4000 + 1382 + 1], 0xFF);
}

TEST_F(TobikSaveWrite, EncyclopediaLevelsSetAndClearTheirBits) {
    Load(SetUpSave());
    struct Case {
        s32 level;
        s32 progress;
    };
    for (const Case c : {Case{3, 3}, Case{-1, 0}, Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{7, 3}}) {
        SCOPED_TRACE(c.level);
        TobikSave_SetSeenOwnedBits(0, 40, c.level);
        EXPECT_EQ(TobikSave_GetSpeciesProgressLevel(0, 40), c.progress);
        EXPECT_EQ(TobikSave_CountSeenSpecies(0), c.progress >= 1 ? 1 : 0);
        EXPECT_EQ(TobikSave_CountOwnedSpecies(0), c.progress >= 2 ? 1 : 0);
    }
    const Bytes main(gTobikSavePorts.D_800AD210[0].mainData,
                     gTobikSavePorts.D_800AD210[0].mainData + TOBIK_MAIN_DATA_SIZE);
    const Bytes held(gTobikSavePorts.D_800AD210[0].heldSpecies, gTobikSavePorts.D_800AD210[0].heldSpecies + 19);
    TobikSave_SetSeenOwnedBits(0, 152, 3);
    TobikSave_SetSeenOwnedBits(0, 0, 3);
    EXPECT_EQ(
        Bytes(gTobikSavePorts.D_800AD210[0].mainData, gTobikSavePorts.D_800AD210[0].mainData + TOBIK_MAIN_DATA_SIZE),
        main);
    EXPECT_EQ(Bytes(gTobikSavePorts.D_800AD210[0].heldSpecies, gTobikSavePorts.D_800AD210[0].heldSpecies + 19), held);
    EXPECT_EQ(TobikSave_GetSpeciesProgressLevel(0, 152), 0);
}

// Loading marks what the party and every box hold; species 40 was set by hand above, here only the save counts.
TEST_F(TobikSaveWrite, HeldSpeciesComeFromThePartyAndEveryBox) {
    Load(SetUpSave());
    EXPECT_EQ(TobikSave_CountHeldSpecies(0), 3);
    for (const s32 n : {1, 2, 3}) {
        EXPECT_EQ(TobikSave_GetSpeciesProgressLevel(0, n) >= 1, true) << n;
    }
}

TEST_F(TobikSaveWrite, SavingABoxCreatureStoresItsLevelAsBoxLevelAndKeepsItsTrainerBytes) {
    Load(SetUpSave());
    BattleCrin crin{};
    TobikSave_LoadBoxVorplin(&crin, 0, 2, 0);
    EXPECT_EQ(crin.species.id, 3);
    crin.level = 44;
    crin.boxLevel = 1;
    const std::array<u8, 3> head = {crin.tobikOtNameHead[0], crin.tobikOtNameHead[1], crin.tobikOtNameHead[2]};
    TobikSave_SaveBoxVorplin(&crin, 0, 2, 0);
    EXPECT_EQ(crin.boxLevel, 44);
    const u8* block = TobikSave_GetBoxEntry(0, 2);
    EXPECT_EQ(block[32 + 3], 44);
    EXPECT_EQ(block[1 + 0], 0x9A);
    EXPECT_EQ(std::memcmp(block + 1022, head.data(), 3), 0);
}

TEST_F(TobikSaveWrite, ValidatingBeforeAWriteCatchesASaveChangedOnTheCartridge) {
    Load(SetUpSave());
    TobikSave_ValidateBeforeWrite(0);
    EXPECT_TRUE(TobikPortTest::FatalCalls().empty());
    // Another console wrote a valid save meanwhile.
    u8 wasOn = 0;
    ASSERT_EQ(TobikPlayer_ProbeBrel(0, &wasOn, gTobikSavePorts.D_800AD210[0].brelId), 1);
    u8 byte = 0;
    u8 checksum = 0;
    ASSERT_EQ(Dovel_MbcRead(0, &byte, 0x2700, 1), 0);
    ASSERT_EQ(Dovel_MbcRead(0, &checksum, 0x3594, 1), 0);
    byte = static_cast<u8>(byte + 1);
    checksum = static_cast<u8>(checksum - 1);
    ASSERT_EQ(Dovel_MbcWrite(0, &byte, 0x2700, 1), 0);
    ASSERT_EQ(Dovel_MbcWrite(0, &checksum, 0x3594, 1), 0);
    EXPECT_EQ(TobikSave_CheckMainDataUnchanged(0), 0);
    TobikSave_ValidateBeforeWrite(0);
    ASSERT_EQ(TobikPortTest::FatalCalls().size(), 1u);
    EXPECT_EQ(TobikPortTest::FatalCalls()[0], std::make_pair(0, static_cast<s32>(BREL_FAIL_ACCESSORY)));
}

// The accessory here never loses its cartridge, so the watch's later steps are entered by setting its state.
TEST_F(TobikSaveWrite, TheSwapWatchTellsTheSameCartridgeFromAnother) {
    Load(SetUpSave());
    u8& state = D_8006B8C4[728];
    state = 0;
    EXPECT_EQ(TobikSave_PollCartRemoval(0), TOBIK_CART_STILL_IN);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(gBrelAccess.D_800AB1F0[0], 0); // powered off
    state = 2;
    EXPECT_EQ(TobikSave_PollCartRemoval(0), TOBIK_CART_PULLED);
    EXPECT_EQ(state, 3); // back in
    EXPECT_EQ(TobikSave_PollCartRemoval(0), TOBIK_CART_SAME_BACK);
    EXPECT_EQ(state, 0);
    // Same game, but the tag is gone: another cartridge of that game.
    u8 wasOn = 0;
    ASSERT_EQ(TobikPlayer_ProbeBrel(0, &wasOn, gTobikSavePorts.D_800AD210[0].brelId), 1);
    u8 other[32] = {};
    ASSERT_EQ(Dovel_MbcWrite(0, other, 0, sizeof other), 0);
    TobikPlayer_IsBrelInserted(0, 0);
    state = 3;
    EXPECT_EQ(TobikSave_PollCartRemoval(0), TOBIK_CART_OTHER);
    state = 0;
}

// The watcher's state bytes live in the loaded index table, which no session reloads: the game's reset clears them,
// so a session that ended with a cartridge half pulled does not start the next one mid-swap.
TEST_F(TobikSaveWrite, TheGamesResetForgetsACartridgeSwapLeftHalfWay) {
    Load(SetUpSave());
    u8* watch = D_8006B8C4 + 728;
    watch[0] = 2; // pulled, not yet back
    watch[3] = 3;
    Game::Reset();
    EXPECT_EQ(Bytes(watch, watch + 4), (Bytes{0, 0, 0, 0}));
}

// Seven full-width spaces (handheld code 0x7F each) do not fit the rival's field: five codes and the terminator.
TEST_F(TobikSaveWrite, ALongNameIsCutToFiveCodesAndTheTerminator) {
    Load(SetUpSave());
    const u8 playerFirst = gTobikSavePorts.D_800AD210[0].mainData[0x2598 - kWriteMainAt];
    const std::string spaces = "\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1";
    TobikSave_SetRivalName(0, spaces.c_str());
    const u8* field = gTobikSavePorts.D_800AD210[0].mainData + 0x25F1 - kWriteMainAt;
    EXPECT_EQ(Bytes(field, field + 7), (Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x50, 0x00}));
    EXPECT_EQ(gTobikSavePorts.D_800AD210[0].mainData[0x2598 - kWriteMainAt], playerFirst);
    char text[13] = "x";
    const u16 saved = D_80076FD4_jp[0x7F];
    D_80076FD4_jp[0x7F] = 0xA1A1;
    EXPECT_EQ(TobikSave_GetRivalName(0, text), 1);
    D_80076FD4_jp[0x7F] = saved;
    EXPECT_EQ(std::string(text), spaces.substr(0, 10));
    EXPECT_EQ(TobikSave_GetRivalName(3, text), 0);
    TobikSave_SetTrainerId(0, 0xBEEF);
    EXPECT_EQ(TobikSave_GetTrainerId(0), 0xBEEF);
}

TEST_F(TobikSaveWrite, ASnapshotHoldsTheIdentityAndTheWholeParty) {
    Load(SetUpSave());
    TobikSavePortSnapshot snapshot{};
    ASSERT_EQ(TobikSave_CopyPortSnapshot(0, &snapshot), 1);
    EXPECT_EQ(snapshot.gameType, VORPLIN_ROM_UZO);
    EXPECT_EQ(snapshot.checksum, gTobikSavePorts.D_800AD210[0].checksum);
    EXPECT_EQ(snapshot.party.count, 2);
    EXPECT_EQ(std::memcmp(&snapshot.party, gTobikSavePorts.D_800AD210[0].mainData + 0x2ED5 - kWriteMainAt, 344), 0);
    EXPECT_EQ(TobikSave_CopyPortSnapshot(1, &snapshot), 0);
}

} // namespace
