/*
 * Runs the save code against a real 32 KiB save file and checks both the image in memory and the
 * bytes on disk. The file holds 27 records in two copies, big-endian and closed by a footer;
 * loading repairs damaged copies and turns the fields into host order. Setters change the image
 * and mark the record dirty, and a commit stores dirty records in both copies. Most bodies run
 * inside Load, on a console thread after a successful load, and a counter of file writes shows
 * when the disk was touched. Creature and name conversions go through a simplified link installed
 * in SetUp.
 */
#include "fakes/GameStorageFixture.h"

#include "fakes/SramImages.h"
#include "game/handheld/link/decks.h"
#include "game/runtime/memory/memory_main.h"
#include "game/save/save_data.h"
#include "lumo/utils/ByteOrder.h"
#include "port/devices/frist_sram.h"
#include "port/userfiles/protected_save.h"

#include <cstring>
#include <fstream>
#include <iterator>

using namespace StorageTesting;

namespace {

using Bytes = std::vector<uint8_t>;

// The handheld link's conversions, simplified: the species byte is the species number, the level is the box level,
// and a handheld code c is the console character (0xA4, c).
struct FakeLink {
    // Reads the first 33 of a stored creature's 45 bytes: 29 bytes up to the genes and 4 of mp.
    // The names behind them are not handled here. The rental mark has no place in these bytes, so
    // it is cleared and the caller has to restore it.
    static void From(BattleCrin* out, const u8* r) {
        out->species.id = r[0];
        out->species.isRental = 0;
        out->hp = Lumo::LoadBe16(r + 1);
        out->boxLevel = r[3];
        out->statusCondition = r[4];
        out->type1 = r[5];
        out->type2 = r[6];
        out->catchRate = r[7];
        std::memcpy(out->moves, r + 8, 4);
        out->otId = Lumo::LoadBe16(r + 12);
        out->exp = static_cast<u32>(r[14] << 16 | r[15] << 8 | r[16]);
        for (int i = 0; i < 5; i++) {
            out->statExp[i] = Lumo::LoadBe16(r + 17 + 2 * i);
        }
        out->genes = Lumo::LoadBe16(r + 27);
        std::memcpy(out->mp, r + 29, 4);
    }
    // Mirrors From field by field, so a creature that goes out and back keeps these values. The
    // level stored is boxLevel, not level, so the caller must have copied the level there first.
    static void To(BattleCrin* in, u8* r) {
        r[0] = in->species.id;
        Lumo::StoreBe16(r + 1, in->hp);
        r[3] = in->boxLevel;
        r[4] = in->statusCondition;
        r[5] = in->type1;
        r[6] = in->type2;
        r[7] = in->catchRate;
        std::memcpy(r + 8, in->moves, 4);
        Lumo::StoreBe16(r + 12, in->otId);
        r[14] = static_cast<u8>(in->exp >> 16);
        r[15] = static_cast<u8>(in->exp >> 8);
        r[16] = static_cast<u8>(in->exp);
        for (int i = 0; i < 5; i++) {
            Lumo::StoreBe16(r + 17 + 2 * i, in->statExp[i]);
        }
        Lumo::StoreBe16(r + 27, in->genes);
        std::memcpy(r + 29, in->mp, 4);
    }
    // A stored creature carries neither its level nor its maximum hp, so both are filled from the
    // fields that are stored.
    static void Recalc(BattleCrin* crin) {
        crin->level = crin->boxLevel;
        crin->maxHp = crin->hp;
    }
    // Stops at 0x50 or after six codes, because a full field may have no terminator. Six
    // characters of two bytes and the final zero need 13 bytes of output.
    static u8* Untranscode(u8* out, const u8* codes) {
        u8* at = out;
        for (int i = 0; i < 6 && codes[i] != 0x50; i++) {
            *at++ = 0xA4;
            *at++ = codes[i];
        }
        *at = 0;
        return out;
    }
    // Takes the second byte of each pair and ignores the first, so the text must consist of whole
    // pairs up to its zero. The output needs one byte per character and one more for the
    // terminator.
    static u8* Transcode(u8* codes, const u8* text) {
        u8* at = codes;
        for (; text[0] != 0; text += 2) {
            *at++ = text[1];
        }
        *at = 0x50;
        return codes;
    }
    // The table is a function-local static, so the pointer handed to the save code stays valid
    // after SetUp returns.
    static const SaveCrinLink* Link() {
        static const SaveCrinLink link = {&From, &To, &Recalc, &Untranscode, &Transcode};
        return &link;
    }
};

class SaveData : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        Save_Reset();
        Save_SetCrinLink(FakeLink::Link());
        Port::SetSramCodec(FristSram::Codec());
        sWrites = 0;
        // The hook has no captures, so it counts into a static. A file write passes this stage
        // once, which makes the counter the number of writes and not of records. It is atomic
        // because saves run on the console thread and the checks may run on another.
        Port::SetProtectedSaveStageHookForTesting([](Port::ProtectedSaveStage stage) {
            if (stage == Port::ProtectedSaveStage::TemporaryWritten) {
                sWrites++;
            }
        });
    }
    void TearDown() override {
        StorageTest::TearDown();
        Save_Reset();
    }

    std::string SramFile() const { return mFolder.File("tarvel.sra"); }
    void PutSram(const Bytes& image) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before a load opens the file.
        std::ofstream(SramFile(), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    Bytes FileBytes() const {
        // A file that cannot be opened gives an empty result, which then fails the comparison in
        // the caller.
        std::ifstream file(SramFile(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Loads the save on a console thread, then runs body there.
    void Load(const std::function<void()>& body = [] {}) {
        RunGame([&] {
            // A failed assertion leaves just this lambda. The body is skipped, so it does not
            // touch an image that was not loaded, but the checks after Load still run.
            ASSERT_EQ(Save_LoadSram(), 1);
            body();
        });
    }
    // Forgets the loaded image, as the pool does when it frees the block.
    static void Forget() { Save_OnBufferFreed(gSaveData.saveBuffer, POOL_TAG('B', 'U', 'Q', 'Z')); }

    static inline std::atomic<int> sWrites{0};
};

TEST_F(SaveData, ABlankSaveLoadsAsFreshRecordsWrittenOnce) {
    PutSram(Bytes(32768, 0));
    Load([] {
        // Zeroed records have no valid footer, so both copies count as broken and fresh records
        // replace them. Lists and options start as present, while the names in a fresh team start
        // with the 0x50 terminator.
        EXPECT_EQ(gSaveData.saveBuffer->list[0].flags, 1);
        EXPECT_EQ(gSaveData.saveBuffer->options[0].flags, 1);
        EXPECT_EQ(gSaveData.saveBuffer->teams[5][1].trainerName[0], 0x50);
        EXPECT_EQ(gSaveData.saveBuffer->teams[5][1].secondName[0], 0x50);
        EXPECT_EQ(Save_RecordIsValid(&gSaveData.saveBuffer->cont[1], sizeof(SaveContinueRecord)), 1);
    });
    EXPECT_EQ(sWrites.load(), 1); // one write of the file for all 27 repairs
    const Bytes file = FileBytes();
    ASSERT_EQ(file.size(), 32768u);
    // 27 records in two copies each.
    EXPECT_EQ(FristSram::ValidCopies(file.data()), 54);
    EXPECT_EQ(file, Fakes::FreshSram());
}

// One row of the repair table: the footers put on the two copies, and which content both copies
// must hold after a load.
struct RepairCase {
    const char* name;
    Fakes::Footer primary;
    Fakes::Footer backup;
    enum { Fresh, Primary, Backup, AsTheyWere } result;
};

class Repair : public SaveData, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(Repair, EachDamagedCopyIsRepairedFromTheOtherAndOnlyThat) {
    // 16 team slots of two 296-byte copies fill the first 9472 bytes. A box slot takes 2 * 1376 =
    // 2752, so box 2 starts at 14976 and its backup at 16352.
    constexpr size_t kBox2 = 9472 + 2 * 2752;
    Bytes image = Fakes::FreshSram();
    const Bytes freshImage = image;
    uint8_t* primary = Fakes::SramRecord(image, 1, 2, 0);
    uint8_t* backup = Fakes::SramRecord(image, 1, 2, 1);
    for (uint8_t* copy : {primary, backup}) {
        // Byte 1 is the low half of the big-endian flags and marks the record present; byte 19
        // gives it one entry.
        copy[1] = 1;
        copy[19] = 1;
    }
    // Different first entries tell the copies apart afterwards. They have to be set before
    // sealing, because the footer's sum covers them.
    primary[20] = 0x11;
    backup[20] = 0x22;
    Fakes::SealSramRecord(primary, 1376, GetParam().primary);
    Fakes::SealSramRecord(backup, 1376, GetParam().backup);
    // Keeps the image as it was put on disk, including the broken footers, for the cases that
    // expect a copy to survive unchanged.
    const Bytes before = image;
    PutSram(image);
    Load();
    const Bytes file = FileBytes();
    const auto copy = [](const Bytes& bytes, int n) {
        const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(kBox2 + static_cast<size_t>(n) * 1376);
        return Bytes(at, at + 1376);
    };
    switch (GetParam().result) {
    case RepairCase::Fresh:
        EXPECT_EQ(copy(file, 0), copy(freshImage, 0));
        // Both copies are compared with the fresh primary, so the test also shows that the
        // repaired pair is identical.
        EXPECT_EQ(copy(file, 1), copy(freshImage, 0));
        break;
    case RepairCase::Primary:
        EXPECT_EQ(copy(file, 0), copy(before, 0));
        EXPECT_EQ(copy(file, 1), copy(before, 0));
        break;
    case RepairCase::Backup:
        EXPECT_EQ(copy(file, 0), copy(before, 1));
        EXPECT_EQ(copy(file, 1), copy(before, 1));
        break;
    case RepairCase::AsTheyWere:
        EXPECT_EQ(file, before); // two valid copies that differ are left alone and nothing is written
        EXPECT_EQ(sWrites.load(), 0);
        break;
    }
}

// A pending footer counts as broken: one pending copy is replaced from the other, and two pending
// copies reset the record. The last function supplies the test names, so they must be plain
// letters and unique.
INSTANTIATE_TEST_SUITE_P(
    Copies, Repair,
    ::testing::Values(RepairCase{"BothBroken", Fakes::Footer::Invalid, Fakes::Footer::Invalid, RepairCase::Fresh},
                      RepairCase{"BackupBroken", Fakes::Footer::Valid, Fakes::Footer::Invalid, RepairCase::Primary},
                      RepairCase{"PrimaryBroken", Fakes::Footer::Invalid, Fakes::Footer::Valid, RepairCase::Backup},
                      RepairCase{"PrimaryPending", Fakes::Footer::Pending, Fakes::Footer::Valid, RepairCase::Backup},
                      RepairCase{"BothPending", Fakes::Footer::Pending, Fakes::Footer::Pending, RepairCase::Fresh},
                      RepairCase{"BothValid", Fakes::Footer::Valid, Fakes::Footer::Valid, RepairCase::AsTheyWere}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SaveData, ALoadedImageHoldsItsFieldsInHostOrder) {
    Bytes image = Fakes::FreshSram();
    uint8_t* team = Fakes::SramRecord(image, 0, 1);
    team[1] = 1;
    team[8] = 0x12;
    team[9] = 0x34;
    Fakes::SealSramRecord(team, 296);
    // The backup gets the same sealed bytes, so the pair is valid and equal and the load has
    // nothing to repair. That is what makes the zero writes at the end hold.
    std::memcpy(Fakes::SramRecord(image, 0, 1, 1), team, 296);
    uint8_t* options = Fakes::SramRecord(image, 4, 0);
    options[8] = 0x02;
    options[9] = 0x05;
    Fakes::SealSramRecord(options, 16);
    std::memcpy(Fakes::SramRecord(image, 4, 0, 1), options, 16);
    PutSram(image);
    Load([] {
        // Bytes 0x12 0x34 in the file read as 0x1234 on the host, whatever its byte order. The
        // footer is converted along with the fields.
        EXPECT_EQ(Deck_GetSaveEntryTrainerId(SAVE_KIND_TEAM, 1), 0x1234);
        EXPECT_EQ(Deck_GetSaveEntryTrainerId(SAVE_KIND_TEAM, 2), -1); // not present
        // A fresh list record is present, so -1 here means that this kind has no trainer id.
        EXPECT_EQ(Deck_GetSaveEntryTrainerId(SAVE_KIND_LIST, 0), -1);
        EXPECT_EQ(Save_GetProgressFlags(), 0x0205);
        EXPECT_EQ(gSaveData.saveBuffer->teams[1][0].footer.magicHigh, 0x564F);
    });
    EXPECT_EQ(sWrites.load(), 0);
}

TEST_F(SaveData, OptionsAreStoredAndCommittedInTheFilesOrder) {
    Load([] {
        EXPECT_EQ(Save_SetTobikPlayerButtonConfig(0x01020304), 1);
        EXPECT_EQ(Save_SetTobikPlayerFrameTier(2), 1);
        Save_SetProgressFlags(0x0307);
        Save_SetOptionFlags(3);
        s8 frames = 0;
        s32 buttons = 0;
        EXPECT_EQ(Save_GetTobikPlayerSettings(&frames, &buttons), 1);
        EXPECT_EQ(frames, 2);
        EXPECT_EQ(buttons, 0x01020304);
        // Either output may be null when the caller does not want it.
        EXPECT_EQ(Save_GetTobikPlayerSettings(nullptr, nullptr), 1);
        EXPECT_EQ(Save_GetOptionFlags(), 3);
        // The setters change just the image and leave the mark that the commit needs. The commit
        // clears it again once the record is stored.
        EXPECT_EQ(Save_IsTypedRecordFlagSet(SAVE_KIND_OPTIONS, 0, SAVE_FLAG_DIRTY), 1);
        Save_CommitTypedRecord(SAVE_KIND_OPTIONS, 0);
        EXPECT_EQ(Save_IsTypedRecordFlagSet(SAVE_KIND_OPTIONS, 0, SAVE_FLAG_DIRTY), 0);
    });
    const Bytes file = FileBytes();
    // The options record is 16 bytes at 31296 and its backup follows directly.
    const Bytes options(file.begin() + 31296, file.begin() + 31312);
    EXPECT_EQ(options, Bytes(file.begin() + 31312, file.begin() + 31328)); // the backup copy too
    // In order: flags 0x0001, so the dirty mark is not in the file; frame tier 2; option flags 3;
    // the buttons as 1, 2, 3, 4; and the progress flags 0x0307.
    EXPECT_EQ(Bytes(options.begin(), options.begin() + 10), (Bytes{0, 1, 2, 3, 1, 2, 3, 4, 3, 7}));
    EXPECT_EQ(FristSram::ValidCopies(file.data()), 54);
}

TEST_F(SaveData, CommittingACleanRecordWritesNothing) {
    Load([] {
        // Taken after the load, which may have written the file itself, so just the commits below
        // are measured.
        const int before = sWrites.load();
        // Writing through the buffer bypasses the setters and leaves the dirty flag clear. Commits
        // go by that flag and do not compare contents or check the footer, so both changes stay in
        // memory.
        std::memset(&gSaveData.saveBuffer->teams[0][0].footer, 0, sizeof(SaveFooter)); // damaged, but clean
        gSaveData.saveBuffer->teams[0][0].trainerId = 4321;                            // changed, but clean
        Save_CommitTypedRecord(SAVE_KIND_TEAM, 0);
        Save_CommitVorplinRecords();
        EXPECT_EQ(sWrites.load(), before);
    });
    EXPECT_EQ(FileBytes(), Fakes::FreshSram());
}

TEST_F(SaveData, AnInvalidatedRecordIsResetByTheNextLoadUnlessCommittedFirst) {
    Load([] {
        Deck_SetSaveEntryTrainerIdAndName(SAVE_KIND_TEAM, 7, nullptr, nullptr, 99);
        // Invalidating stores the record with pending footers in both copies but leaves it dirty
        // in memory. If the game stops before the commit, the next load finds no valid copy and
        // resets the slot.
        Save_InvalidateTypedRecord(SAVE_KIND_TEAM, 7);
        EXPECT_EQ(Save_IsTypedRecordFlagSet(SAVE_KIND_TEAM, 7, SAVE_FLAG_DIRTY), 1);
    });
    Bytes file = FileBytes();
    for (int copy = 0; copy < 2; copy++) {
        // Team slot 7 starts at 592 * 7 = 4144. The footer is the last 6 bytes of a copy: the four
        // marker bytes at 290 and the sum at 294.
        const uint8_t* record = file.data() + 592 * 7 + 296 * copy;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 290), 4), "XXXX");
        EXPECT_EQ(Lumo::LoadBe16(record + 294), static_cast<uint16_t>(Fakes::SramSum(record, 296) ^ 0x00FF))
            << "a pending copy's sum is flipped in its low byte";
    }
    // Committed before the next load: valid again.
    RunGame([] {
        Save_CommitTypedRecord(SAVE_KIND_TEAM, 7);
        // Without this the load would find the image still in memory and the file would not be
        // read again.
        Forget();
        ASSERT_EQ(Save_LoadSram(), 1);
        EXPECT_EQ(Deck_GetSaveEntryTrainerId(SAVE_KIND_TEAM, 7), 99);
        // Invalidated again and loaded: both copies pending, so the slot is reset.
        Save_SetTypedRecordFlags(SAVE_KIND_TEAM, 7, SAVE_FLAG_DIRTY);
        Save_InvalidateTypedRecord(SAVE_KIND_TEAM, 7);
        Forget();
        ASSERT_EQ(Save_LoadSram(), 1);
        EXPECT_EQ(Deck_IsSaveEntryPresent(SAVE_KIND_TEAM, 7), 0);
    });
    file = FileBytes();
    const Bytes fresh = Fakes::FreshSram();
    // The whole slot is compared, so trainer id 99 must be gone from both copies.
    EXPECT_EQ(Bytes(file.begin() + 592 * 7, file.begin() + 592 * 8),
              Bytes(fresh.begin() + 592 * 7, fresh.begin() + 592 * 8));
}

TEST_F(SaveData, EntriesAreReadAndAppendedWithinTheirCount) {
    Load([] {
        Deck_SetSaveEntryTrainerIdAndName(SAVE_KIND_TEAM, 0, nullptr, nullptr, 1);
        BattleCrin crin{};
        crin.species.id = 25;
        crin.level = 9;
        for (s32 i = 0; i < 3; i++) {
            // Writing at the index equal to the count appends and raises the count by one, so 0,
            // 1, 2 give a count of 3.
            EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_TEAM, 0, i, &crin), 1);
        }
        // With a count of 3, index 4 would leave entry 3 unset, so it is refused. Index 3 is
        // accepted next.
        EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_TEAM, 0, 4, &crin), 0); // past the count
        EXPECT_EQ(Deck_GetSaveEntryCount(SAVE_KIND_TEAM, 0), 3);
        EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_TEAM, 0, 3, &crin), 1);
        EXPECT_EQ(Deck_GetSaveEntryCount(SAVE_KIND_TEAM, 0), 4);
        EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_TEAM, 0, 4, &crin), 1);
        EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_TEAM, 0, 5, &crin), 1);
        EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_TEAM, 0, 6, &crin), 0); // full
        // The count stops at the capacity of 6 instead of growing further.
        EXPECT_EQ(Deck_IncrementSaveEntryCount(SAVE_KIND_TEAM, 0), 6);
        BattleCrin back{};
        EXPECT_EQ(Deck_ReadSaveEntry(SAVE_KIND_TEAM, 0, 5, &back), 1);
        EXPECT_EQ(back.species.id, 25);
        // The level survives by way of the box level: it is copied there for storing and rebuilt
        // from it on reading.
        EXPECT_EQ(back.level, 9);
        EXPECT_EQ(Deck_ReadSaveEntry(SAVE_KIND_TEAM, 0, 6, &back), 0);

        // Raising the count changes nothing; lowering it marks the record dirty.
        Save_CommitTypedRecord(SAVE_KIND_TEAM, 0);
        Deck_SetSaveEntryCount(SAVE_KIND_TEAM, 0, 6);
        EXPECT_EQ(Save_IsTypedRecordFlagSet(SAVE_KIND_TEAM, 0, SAVE_FLAG_DIRTY), 0);
        Deck_SetSaveEntryCount(SAVE_KIND_TEAM, 0, 0);
        EXPECT_EQ(Save_IsTypedRecordFlagSet(SAVE_KIND_TEAM, 0, SAVE_FLAG_DIRTY), 1);
        EXPECT_EQ(Deck_GetSaveEntryCount(SAVE_KIND_TEAM, 0), 0);

        const SaveItemSlot tonic = {20, 3};
        EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_ITEM_BOX, 1, 0, const_cast<SaveItemSlot*>(&tonic)), 1);
        SaveItemSlot item{};
        EXPECT_EQ(Deck_ReadSaveEntry(SAVE_KIND_ITEM_BOX, 1, 0, &item), 1);
        EXPECT_EQ(item.id, 20);
        EXPECT_EQ(item.quantity, 3);
        EXPECT_EQ(Deck_GetSaveRecordCapacity(SAVE_KIND_BOX), 30);
        EXPECT_EQ(Deck_GetSaveRecordSize(SAVE_KIND_LIST), 80);
        // An item entry is two bytes, an id and a quantity, and needs no creature conversion.
        // Options hold no entries, so their capacity is 0.
        EXPECT_EQ(Deck_GetSaveRecordSize(SAVE_KIND_ITEM_BOX), 2);
        EXPECT_EQ(Deck_GetSaveRecordCapacity(SAVE_KIND_OPTIONS), 0);
    });
}

TEST_F(SaveData, ConsoleDecksEmptyTheirRecordOnRewriteAndCommitItOnClose) {
    Load([] {
        Memory_InitPools(); // decks come from the block pool
        BattleCrin crin{};
        crin.species.id = 25;
        crin.level = 9;
        for (s32 i = 0; i < 3; i++) {
            ASSERT_EQ(Save_WriteTypedRecord(SAVE_KIND_TEAM, 2, i, &crin), 1);
        }
        Save_CommitTypedRecord(SAVE_KIND_TEAM, 2);
        // Only a lower count is stored: an equal or higher one leaves the record as it is, and clean.
        for (s32 count : {3, 5}) {
            Deck_SetSaveEntryCount(SAVE_KIND_TEAM, 2, count);
            EXPECT_EQ(Deck_GetSaveEntryCount(SAVE_KIND_TEAM, 2), 3);
            EXPECT_EQ(Save_IsTypedRecordFlagSet(SAVE_KIND_TEAM, 2, SAVE_FLAG_DIRTY), 0);
        }
        const int before = sWrites;
        // Opening a deck for rewriting empties the record in the image at once, not at the first
        // write, and stores the trainer id.
        DeckHandle* deck = Deck_OpenAndSetName(DECK_CONSOLE_TEAM, 0, 2, nullptr, nullptr, 4242);
        ASSERT_NE(deck, nullptr);
        EXPECT_EQ(deck->count, 0);
        EXPECT_EQ(Deck_GetSaveEntryCount(SAVE_KIND_TEAM, 2), 0);
        EXPECT_EQ(Deck_GetSaveEntryTrainerId(SAVE_KIND_TEAM, 2), 4242);
        BattleCrin two[2] = {crin, crin};
        two[1].species.id = 26;
        EXPECT_EQ(Deck_WriteEntries(two, 2, deck), 2);
        // The entries went into the image; the file is written when the deck is closed.
        EXPECT_EQ(sWrites, before);
        EXPECT_EQ(Deck_CloseAndFlush(deck), 1);
        EXPECT_GT(sWrites, before);
        DeckHandle* read = Deck_Open(DECK_CONSOLE_TEAM, 0, 2, DECK_MODE_READ);
        BattleCrin back[6] = {};
        // Asking for six returns the two that exist. The three old creatures do not show through.
        EXPECT_EQ(Deck_ReadEntries(back, 6, read), 2);
        EXPECT_EQ(back[1].species.id, 26);
        EXPECT_EQ(Deck_CloseAndFlush(read), 0); // nothing written
        // A box closed as pending is stored marked invalid until a later commit; a read-only one is not stored.
        DeckHandle* box = Deck_Open(DECK_CONSOLE_BOX, 0, 0, DECK_MODE_APPEND);
        EXPECT_EQ(Deck_WriteEntries(&crin, 1, box), 1);
        EXPECT_EQ(Deck_CloseAndFlushBox(box), 1);
        EXPECT_EQ(Deck_CloseAndFlushBox(Deck_Open(DECK_CONSOLE_BOX, 0, 0, DECK_MODE_READ)), 0);
    });
}

TEST_F(SaveData, ACreatureKeepsItsTrainerNameBytes) {
    Load([] {
        BattleCrin crin{};
        crin.species.id = 7;
        crin.level = 30;
        // Six two-byte characters and a zero, one character more than a stored name can hold with
        // its terminator.
        const u8 nickname[] = {0xA4, 0x80, 0xA4, 0x81, 0xA4, 0x82, 0xA4, 0x83, 0xA4, 0x84, 0xA4, 0x85, 0};
        std::memcpy(crin.nickname, nickname, sizeof nickname);
        const u8 head[3] = {0x91, 0x92, 0x93};
        // The middle byte is zero and the first is a terminator code, so treating these bytes as
        // text would cut them short. They have to be copied as raw bytes.
        const u8 tail[3] = {0x50, 0x00, 0x7F};
        std::memcpy(crin.tobikOtNameHead, head, 3);
        std::memcpy(crin.tobikOtNameTail, tail, 3);
        // A decoy: the stored trainer name must come from the head and tail bytes, so this text
        // should not appear in the record.
        std::memcpy(crin.otName, "whatever", 9);
        SaveCrinRecord record{};
        BattleCrin_ToTobikSaveRecord(&crin, &record);
        EXPECT_EQ(crin.boxLevel, 30);
        // The nickname takes bytes 33 to 38 and the trainer name follows as head and tail of 3
        // bytes each, which ends the record at 45.
        EXPECT_EQ(Bytes(record.bytes + 39, record.bytes + 45), (Bytes{0x91, 0x92, 0x93, 0x50, 0x00, 0x7F}));
        // Six characters do not fit a handheld name: five codes and the terminator.
        EXPECT_EQ(Bytes(record.bytes + 33, record.bytes + 39), (Bytes{0x80, 0x81, 0x82, 0x83, 0x84, 0x50}));
        BattleCrin back{};
        BattleCrin_FromTobikSaveRecord(&back, &record);
        EXPECT_EQ(Bytes(back.tobikOtNameHead, back.tobikOtNameHead + 3), Bytes(head, head + 3));
        EXPECT_EQ(Bytes(back.tobikOtNameTail, back.tobikOtNameTail + 3), Bytes(tail, tail + 3));
        EXPECT_EQ(back.level, 30);
        // Five characters of two bytes each, so the zero is at index 10.
        EXPECT_EQ(back.nickname[10], 0);
        SaveCrinRecord again{};
        BattleCrin_ToTobikSaveRecord(&back, &again);
        // Storing the creature that was read back gives the same 45 bytes, so the name is cut on
        // the first pass and not again.
        EXPECT_EQ(Bytes(again.bytes, again.bytes + 45), Bytes(record.bytes, record.bytes + 45));
    });
}

TEST_F(SaveData, SuspendedTournamentsRoundTripWithTheirRentals) {
    Load([] {
        SaveContinueSession session{};
        TobikSavePortSnapshot snapshot{};
        BattleCrin team[6] = {};
        EXPECT_EQ(Save_ReadContinueData(&session, &snapshot, team), -1); // nothing stored yet
        session.mode = 1;
        session.round = 3;
        snapshot.playerId = 0xABCD;
        team[0].species.id = 1;
        team[1].species.id = 2;
        team[1].species.isRental = 1;
        Save_WriteContinueData(&session, &snapshot, team, 2);
        // Bit i stands for team member i. The second member is the rental, so the mask is 1 << 1 =
        // 2.
        EXPECT_EQ(gSaveData.saveBuffer->cont[0].rentalMask, 2);
        Save_CommitTypedRecord(SAVE_KIND_CONTINUE, 0);
        SaveContinueSession readSession{};
        TobikSavePortSnapshot readSnapshot{};
        BattleCrin read[6] = {};
        EXPECT_EQ(Save_ReadContinueData(&readSession, &readSnapshot, read), 2);
        EXPECT_EQ(readSession.round, 3);
        EXPECT_EQ(readSnapshot.playerId, 0xABCD);
        EXPECT_EQ(read[1].species.id, 2);
        // The creature conversion clears the rental mark, so this value must come back from the
        // mask after the creature has been read.
        EXPECT_EQ(read[1].species.isRental, 1);
        EXPECT_EQ(read[0].species.isRental, 0);
        gSaveData.saveBuffer->cont[0].flags = 0;
        // Clearing the flags removes the present mark, and the stored data is treated as absent
        // although its bytes are still there.
        EXPECT_EQ(Save_ReadContinueData(&readSession, &readSnapshot, read), -1);
    });
    const Bytes file = FileBytes();
    // The six creatures start at offset 16 and take 6 * 45 bytes, up to 286; the player id is at
    // 288.
    EXPECT_EQ(file[31328 + 288], 0xAB); // the snapshot's player id, big-endian in the file
    EXPECT_EQ(file[31328 + 289], 0xCD);
}

// Counts above a record's capacity (a foreign file with valid footers) used to read past the record and past the
// caller's team of six.
TEST_F(SaveData, ForeignCountsStayInsideTheRecordAndTheCallersTeam) {
    Bytes image = Fakes::FreshSram();
    uint8_t* team = Fakes::SramRecord(image, 0, 2);
    team[1] = 1;
    // A count of 9 in a record with room for 6, under a valid footer, so the load does not repair
    // it away.
    team[19] = 9;
    Fakes::SealSramRecord(team, 296);
    std::memcpy(Fakes::SramRecord(image, 0, 2, 1), team, 296);
    uint8_t* cont = Fakes::SramRecord(image, 5, 0);
    cont[1] = 1;
    cont[15] = 9;
    for (size_t i = 0; i < 6; i++) {
        // The first byte of each 45-byte creature is its species, so the six become 10 to 15.
        cont[16 + 45 * i] = static_cast<uint8_t>(10 + i);
    }
    Fakes::SealSramRecord(cont, 648);
    std::memcpy(Fakes::SramRecord(image, 5, 0, 1), cont, 648);
    PutSram(image);
    Load([] {
        EXPECT_EQ(Deck_GetSaveEntryCount(SAVE_KIND_TEAM, 2), 6);
        BattleCrin crin{};
        // These indexes are below the stored count of 9 but past the capacity, so a check against
        // the raw count would let them through.
        for (s32 i : {6, 7, 8}) {
            EXPECT_EQ(Deck_ReadSaveEntry(SAVE_KIND_TEAM, 2, i, &crin), 0) << i;
            EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_TEAM, 2, i, &crin), 0) << i;
        }
        EXPECT_EQ(Deck_IncrementSaveEntryCount(SAVE_KIND_TEAM, 2), 6);
        // The guard directly follows the sixth creature, so a seventh one written by the read
        // would change its 0xEE bytes.
        struct {
            BattleCrin team[6];
            u8 guard[80];
        } out{};
        std::memset(out.guard, 0xEE, sizeof out.guard);
        SaveContinueSession session{};
        TobikSavePortSnapshot snapshot{};
        EXPECT_EQ(Save_ReadContinueData(&session, &snapshot, out.team), 6);
        // The last creature that fits is read in full: 10 + 5 = 15.
        EXPECT_EQ(out.team[5].species.id, 15);
        EXPECT_EQ(Bytes(out.guard, out.guard + 80), Bytes(80, 0xEE));
    });
}

TEST_F(SaveData, WithoutTheHandheldLinkCreaturesAreLeftAlone) {
    // Replaces the link set in SetUp. Creatures and names cannot be converted without it, while
    // trainer ids and items need no conversion and go on working.
    Save_SetCrinLink(nullptr);
    Load([] {
        Deck_SetSaveEntryTrainerIdAndName(SAVE_KIND_BOX, 0, nullptr, nullptr, 5);
        BattleCrin crin{};
        EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_BOX, 0, 0, &crin), 0);
        // The refused write must not raise the count, or the box would claim an entry that was not
        // stored.
        EXPECT_EQ(Deck_GetSaveEntryCount(SAVE_KIND_BOX, 0), 0);
        u8 name[13];
        EXPECT_EQ(Deck_GetSaveEntryName(SAVE_KIND_BOX, 0, name), nullptr);
        const SaveItemSlot item = {1, 1};
        EXPECT_EQ(Save_WriteTypedRecord(SAVE_KIND_ITEM_BOX, 0, 0, const_cast<SaveItemSlot*>(&item)), 1);
    });
}

TEST_F(SaveData, NamesGoThroughTheHandheldCharacterSet) {
    Load([] {
        const u8 trainer[] = {0xA4, 0x90, 0xA4, 0x91, 0};
        const u8 second[] = {0xA4, 0x92, 0};
        // The second name comes before the trainer name in the argument list. Two characters
        // become two codes and the 0x50 terminator, and the rest of the field is zero.
        Deck_SetSaveEntryTrainerIdAndName(SAVE_KIND_BOX, 3, second, trainer, 0x4242);
        const SaveBoxRecord& box = gSaveData.saveBuffer->boxes[3][0];
        EXPECT_EQ(Bytes(box.trainerName, box.trainerName + 6), (Bytes{0x90, 0x91, 0x50, 0, 0, 0}));
        EXPECT_EQ(Bytes(box.secondName, box.secondName + 8), (Bytes{0x92, 0x50, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(box.flags, SAVE_FLAG_PRESENT | SAVE_FLAG_DIRTY);
        u8 out[13];
        EXPECT_EQ(Deck_GetSaveEntryName(SAVE_KIND_BOX, 3, out), out);
        EXPECT_EQ(Bytes(out, out + 5), (Bytes{0xA4, 0x90, 0xA4, 0x91, 0}));
        EXPECT_EQ(Deck_GetSaveEntrySecondName(SAVE_KIND_BOX, 3, out), out);
        EXPECT_EQ(Deck_GetSaveEntrySecondName(SAVE_KIND_ITEM_BOX, 3, out), nullptr);
        // The previous call left 0xA4 here, so the zero shows that a failed lookup still ends the
        // output as an empty string.
        EXPECT_EQ(out[0], 0);
        // An item box takes the trainer name but has no second one.
        Deck_SetSaveEntryTrainerIdAndName(SAVE_KIND_ITEM_BOX, 0, second, trainer, 1);
        EXPECT_EQ(gSaveData.saveBuffer->itemBoxes[0][0].trainerName[0], 0x90);
    });
}

TEST_F(SaveData, ThePoolFreeingTheImageMeansReadingItAgain) {
    Load([] {
        SaveSram* first = gSaveData.saveBuffer;
        // A block freed under another tag is not the save image, so the pointer stays.
        Save_OnBufferFreed(first, POOL_TAG('D', 'Y', 'N', '0'));
        EXPECT_EQ(gSaveData.saveBuffer, first);
        EXPECT_EQ(Save_LoadSram(), 1);
        // The second argument 1 runs the release callbacks, which is how the save code learns that
        // the image is gone. With 0 it would keep a pointer to freed memory.
        MainPool_Free(first, 1);
        EXPECT_EQ(gSaveData.saveBuffer, nullptr);
        EXPECT_EQ(gSaveData.saveBufferLoaded, 0);
        EXPECT_EQ(Save_GetBuffer(), nullptr);
        EXPECT_EQ(Save_LoadSram(), 1);
        EXPECT_NE(Save_GetBuffer(), nullptr);
    });
}

TEST_F(SaveData, ClearingARecordMakesItFreshAndDirty) {
    Load([] {
        const struct {
            s32 kind;
            s32 slot;
            // The expected flags: 2 is dirty alone, 3 is dirty and present. Lists and options stay
            // present when cleared, since their fresh records are.
            u16 flags;
        } cases[] = {{SAVE_KIND_TEAM, 4, 2},
                     {SAVE_KIND_ITEM_BOX, 1, 2},
                     {SAVE_KIND_LIST, 0, 3},
                     {SAVE_KIND_OPTIONS, 0, 3},
                     {SAVE_KIND_CONTINUE, 0, 2}};
        for (const auto& c : cases) {
            Save_ClearTypedRecord(c.kind, c.slot);
            // A mask of several bits asks whether at least one of them is set, and the result is 1
            // or 0, not the masked value.
            EXPECT_TRUE(Save_IsTypedRecordFlagSet(c.kind, c.slot, 0xFFFF) == 1);
            EXPECT_EQ(Save_IsTypedRecordFlagSet(c.kind, c.slot, SAVE_FLAG_PRESENT), c.flags & 1);
        }
        EXPECT_EQ(gSaveData.saveBuffer->teams[4][0].secondName[0], 0x50);
        // Reverting drops the change made by the clear, dirty mark included, so there is nothing
        // left to commit.
        Save_RevertTypedRecord(SAVE_KIND_TEAM, 4);
        EXPECT_EQ(gSaveData.saveBuffer->teams[4][0].flags, 0);
        EXPECT_EQ(Save_IsTypedRecordFlagSet(99, 0, 0xFFFF), 0);
        // Team slots run from 0 to 15. An unknown kind and a slot out of range both answer 0
        // instead of reading outside the image.
        EXPECT_EQ(Deck_IsSaveEntryPresent(SAVE_KIND_TEAM, 16), 0); // a slot past the kind's range
    });
}

} // namespace
