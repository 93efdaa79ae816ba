/*
 * Checks a 32768-byte save image made of 27 records, each stored as a primary and a backup copy
 * whose footer tells whether it may be loaded. Most tests start from a fresh or varied image,
 * damage or reseal a copy in place, and then ask the model which copy loads or have it mend the
 * footers. Writing through the Copy helper bypasses the model, so a footer goes stale until
 * something seals it again. The remaining tests cover reading files, the names of modes and
 * walking a JSON path.
 */
#include "save_model/tests/SaveModelFixture.h"

#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <sys/stat.h>

using namespace SaveModelTesting;
namespace ts = tarvel_save;

namespace {

class SaveFile : public WithTestTables {
protected:
    static const ts::RecordRef& Ref(const json& path) { return ts::SaveFile::Record(path); }
    // The backup lies directly behind the primary, so record 15 at 592 * 15 = 8880 has its backup
    // at 8880 + 296 = 9176. The pointer aims into file.data and dangles if that vector is
    // reallocated.
    static uint8_t* Copy(ts::SaveFile& file, const json& path, bool backup) {
        const ts::RecordRef& ref = Ref(path);
        return file.data.data() + ref.offset + (backup ? ref.size() : 0);
    }
    Fakes::TemporaryFolder mFolder;
};

TEST_F(SaveFile, ANewSaveIsFreshEverywhere) {
    const ts::SaveFile file;
    EXPECT_EQ(file.data, Fakes::FreshSram());
    for (const ts::CheckRow& row : file.Check()) {
        EXPECT_EQ(row.primary, "valid") << row.path.dump();
        EXPECT_EQ(row.backup, "valid");
        EXPECT_EQ(row.loaded, "primary");
    }
    EXPECT_EQ(file.Check().size(), 27u);
}

// Each stride counts both copies: 592 is 2 * 296. The groups follow without gaps: 16 teams end at
// 9472, four boxes of 2752 end at 20480, and four item boxes of 448 end at 22272, where the list
// starts.
TEST_F(SaveFile, TheRecordTableFollowsTheFileLayout) {
    const auto& records = ts::Records();
    ASSERT_EQ(records.size(), 27u);
    EXPECT_EQ(records[15].offset, 592u * 15);
    EXPECT_EQ(records[16].path, json::parse(R"(["boxes",0])"));
    EXPECT_EQ(records[19].offset, 9472u + 2752 * 3);
    EXPECT_EQ(records[23].offset, 20480u + 448 * 3);
    EXPECT_EQ(records[24].key(), "list");
    EXPECT_EQ(records[26].size(), 648u);
    EXPECT_EQ(Ref(json::parse(R"(["item_boxes",2])")).key(), "item_boxes/2");
}

TEST_F(SaveFile, FooterStatesFollowMagicAndSum) {
    Bytes record(16, 0);
    // The magic, then the sum over the record with that magic, XORed with `flip`.
    const struct {
        const char* magic;
        uint16_t flip;
        std::string state;
    } cases[] = {
        {"VORP", 0, "valid"},   {"XXXX", 0x00FF, "pending"}, {"VORP", 0x00FF, "invalid"},
        {"XXXX", 0, "invalid"}, {"VORP", 0x0100, "invalid"}, {"XXXX", 0x01FF, "invalid"},
        {"VORQ", 0, "invalid"}, {"XXXY", 0x00FF, "invalid"},
    };
    for (const auto& c : cases) {
        // The footer takes the last six bytes: magic at 10 to 13, then the sum with its high byte
        // first. Both parts must agree. With a sum of 0x0158, VORP needs 01 58 and XXXX needs 01
        // A7; any mixture is invalid.
        std::memcpy(record.data() + 10, c.magic, 4);
        // The record is reused, so bytes 14 and 15 still hold the previous case's sum here. The
        // sum must leave them out, or the cases would depend on each other.
        const uint16_t sum = static_cast<uint16_t>(Fakes::SramSum(record.data(), record.size()) ^ c.flip);
        record[14] = static_cast<uint8_t>(sum >> 8);
        record[15] = static_cast<uint8_t>(sum & 0xFF);
        EXPECT_EQ(ts::FooterState(record.data(), record.size()), c.state) << c.magic << " ^ " << c.flip;
    }
    EXPECT_EQ(ts::Checksum(record.data(), 2), 0);
}

TEST_F(SaveFile, TheLoadedCopyIsTheFirstValidOne) {
    ts::SaveFile file;
    const json team = json::parse(R"(["teams",4])");
    // Pending does not count as valid when a copy is chosen: with both copies pending the record
    // is reset, and a valid primary wins again whatever the backup holds.
    Fakes::SealSramRecord(Copy(file, team, false), 296, Fakes::Footer::Pending);
    EXPECT_EQ(file.LoadedCopy(Ref(team)), "backup");
    Fakes::SealSramRecord(Copy(file, team, true), 296, Fakes::Footer::Pending);
    EXPECT_EQ(file.LoadedCopy(Ref(team)), "reset");
    Fakes::SealSramRecord(Copy(file, team, false), 296);
    EXPECT_EQ(file.LoadedCopy(Ref(team)), "primary");
}

TEST_F(SaveFile, RepairMakesBothCopiesEqualAndValid) {
    ts::SaveFile file;
    EXPECT_TRUE(file.Repair().empty());
    const json team = json::parse(R"(["teams",3])");
    // Flipping one content bit without resealing leaves a sum that no longer matches, which makes
    // the backup invalid.
    Copy(file, team, true)[40] ^= 1;
    const Bytes primary = file.RecordBytes(Ref(team), false);
    EXPECT_EQ(file.Repair(), std::vector<json>{team});
    EXPECT_EQ(file.RecordBytes(Ref(team), true), primary);

    // A damaged primary gives way to its backup; two damaged copies to a fresh record.
    ts::SaveFile other(Fakes::VariedSram(4));
    for (const ts::RecordRef& ref : ts::Records()) {
        // The offset alone addresses the primary, so this spoils the first copy of every record
        // and leaves the backups as the varied image has them.
        Fakes::SealSramRecord(other.data.data() + ref.offset, ref.size(), Fakes::Footer::Invalid);
    }
    const json list = json::parse(R"(["list"])");
    const Bytes backup = other.RecordBytes(Ref(list), true);
    // Must be read before Repair, which makes every copy valid. The varied image may hold a backup
    // that is not valid, and then there is nothing to restore from it.
    const bool backupValid = ts::FooterState(backup.data(), backup.size()) == "valid";
    other.Repair();
    for (const ts::CheckRow& row : other.Check()) {
        EXPECT_EQ(row.primary, "valid");
        EXPECT_EQ(row.backup, "valid");
    }
    if (backupValid) {
        EXPECT_EQ(other.RecordBytes(Ref(list), false), backup);
    }
}

TEST_F(SaveFile, FixChecksumsKeepsContentsAndLeavesPendingCopiesWhenAsked) {
    ts::SaveFile file;
    const json options = json::parse(R"(["options"])");
    const json box = json::parse(R"(["boxes",1])");
    Copy(file, options, false)[3] = 9; // content change: footer invalid
    Fakes::SealSramRecord(Copy(file, box, true), 1376, Fakes::Footer::Pending);
    auto fixed = file.FixChecksums(false);
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_EQ(fixed[0], (std::pair<json, std::string>{options, "primary"}));
    // The edited byte survives because the footer is recomputed around it. Repair would instead
    // have replaced this copy with the valid backup.
    EXPECT_EQ(Copy(file, options, false)[3], 9);
    EXPECT_EQ(ts::FooterState(Copy(file, box, true), 1376), "pending");
    // The options record is missing from this second result because the first call already fixed
    // it; just the pending box is left to seal.
    fixed = file.FixChecksums(true);
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_EQ(fixed[0], (std::pair<json, std::string>{box, "backup"}));
    EXPECT_EQ(ts::FooterState(Copy(file, box, true), 1376), "valid");
}

TEST_F(SaveFile, RecordsAreFoundByTheirExactPath) {
    EXPECT_EQ(ErrorOf([] { ts::SaveFile::Record(json::parse(R"(["teams",16])")); }), "no record [\"teams\",16]");
    EXPECT_EQ(ErrorOf([] { ts::SaveFile::Record(json::parse(R"(["team",0])")); }), "no record [\"team\",0]");
    EXPECT_EQ(Ref(json::parse(R"(["list"])")).offset, 22272u);
}

TEST_F(SaveFile, OnlyWholeImagesAreTaken) {
    EXPECT_EQ(ErrorOf([] { ts::SaveFile(Bytes(32767, 0)); }), "a Pellaroo Tarvel SRAM save is 32768 bytes, got 32767");
    ts::SaveFile file;
    // One byte too many would run into the backup, which starts right behind the primary.
    EXPECT_EQ(ErrorOf([&] { file.WriteRecord(Ref(json::parse(R"(["options"])")), Bytes(17, 0)); }),
              "a options record is 16 bytes, got 17");
}

TEST_F(SaveFile, LoadingNormalisesTheFilesByteOrder) {
    const Bytes save = Fakes::VariedSram(9);
    Bytes swapped(save.size());
    for (size_t i = 0; i < save.size(); i++) {
        // XOR with 1 exchanges the bytes of each pair: 0 with 1, 2 with 3. It stays inside the
        // buffer because the size is even.
        swapped[i] = save[i ^ 1];
    }
    const std::string path = mFolder.File("half.sra");
    Fakes::TemporaryFolder::Write(path, std::string(swapped.begin(), swapped.end()));
    const ts::SaveFile file = ts::SaveFile::Load(path);
    EXPECT_EQ(file.data, save);
    EXPECT_EQ(file.normalizeError, "");
    EXPECT_EQ(ErrorOf([&] { ts::SaveFile::Load(mFolder.File("missing.sra")); }),
              "cannot open " + mFolder.File("missing.sra"));
}

// The save model used to load a file the normaliser did not recognise without a word; the editor now has the
// normaliser's reason to show.
TEST_F(SaveFile, AnUnrecognisedFileLoadsRawWithTheNormalisersReason) {
    Bytes noise(32768);
    for (size_t i = 0; i < noise.size(); i++) {
        noise[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    const std::string path = mFolder.File("noise.sra");
    Fakes::TemporaryFolder::Write(path, std::string(noise.begin(), noise.end()));
    const ts::SaveFile file = ts::SaveFile::Load(path);
    EXPECT_EQ(file.data, noise);
    // rfind from position 0 tests for a prefix, so the rest of the reason may change without
    // failing the test.
    EXPECT_EQ(file.normalizeError.rfind("No valid Pellaroo Tarvel save records found", 0), 0u) << file.normalizeError;
    std::string reason;
    EXPECT_EQ(ts::ReadSave(path, &reason), noise);
    EXPECT_EQ(reason, file.normalizeError);
}

// Reading a FIFO waits for a writer that never comes.
TEST_F(SaveFile, OnlyRegularFilesAreRead) {
    const std::string fifo = mFolder.File("pipe.sra");
    // Asserted because a missing file gives the same "cannot open" text, and the test would then
    // pass without ever meeting a FIFO.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Has to exist before the read, which could otherwise block the whole test run.
    Fakes::Watchdog watchdog("reading a FIFO as a save", std::chrono::seconds(20));
    EXPECT_EQ(ErrorOf([&] { ts::ReadFile(fifo); }), "cannot open " + fifo);
    // POSIX lets a directory be opened for reading, so a successful open is not enough to accept a
    // path.
    EXPECT_EQ(ErrorOf([&] { ts::ReadFile(mFolder.Path().string()); }), "cannot open " + mFolder.Path().string());
}

TEST(ModeName, NamesTheTwoTournamentModes) {
    EXPECT_STREQ(ts::ModeName(1), "Lv 50-55 tournament");
    EXPECT_STREQ(ts::ModeName(2), "Lv 1-30 cups");
    // Numbers on either side of the known modes give a null pointer, which callers must check
    // before using the name as text.
    EXPECT_EQ(ts::ModeName(0), nullptr);
    EXPECT_EQ(ts::ModeName(3), nullptr);
}

TEST(GetPath, IndexesObjectsAndArrays) {
    json root = json::parse(R"({"teams":[{"x":1},{"x":2}],"list":{"y":3}})");
    EXPECT_EQ(ts::GetPath(root, json::parse(R"(["teams",1,"x"])")), 2);
    // The result is a reference into the document, so assigning to it changes root itself.
    ts::GetPath(root, json::parse(R"(["list","y"])")) = 4;
    EXPECT_EQ(root["list"]["y"], 4);
    // Missing steps throw. The library's operator[] would quietly add a null entry for an absent
    // key in a document that can be modified.
    EXPECT_THROW(ts::GetPath(root, json::parse(R"(["teams",2])")), json::out_of_range);
    EXPECT_THROW(ts::GetPath(root, json::parse(R"(["boxes"])")), json::out_of_range);
}

} // namespace
