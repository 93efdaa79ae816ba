/*
 * Runs the moveset listing against an invented battle engine and checks its text, how often it
 * asks whether a move is legal, and what a failure leaves behind. SetUp fills the engine's tables
 * with predictable bytes and installs seams that reach them through a global pointer. Dump then
 * runs the listing with stderr captured and turns an exit into a status, where no value means that
 * the call returned normally.
 */
#include "fakes/ExitStatus.h"
#include "fakes/TemporaryFolder.h"

#include "lumo/utils/AtomicFile.h"
#include "port/harness/moveset_dump.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Port::MoveCoverage;

// A battle engine of the test's own: species 1 and 3 are battle species;
// species 1 may use move 5 from level 1 and move 7 from level 30, species 3
// nothing.
struct FakeEngine {
    // The tables are packed from number 1, so entry n starts at (n - 1) times the record size.
    std::vector<uint8_t> moves = std::vector<uint8_t>(kMoveCount * kMoveRecordBytes);
    std::vector<uint8_t> species = std::vector<uint8_t>(kSpeciesCount * kSpeciesDataBytes);
    std::vector<uint8_t> records = std::vector<uint8_t>(kSpeciesCount * kSpeciesRecordBytes);
    bool imageFound = true;
    long checks = 0;
};
// The seam lambdas capture nothing, so they find the running test's engine through this pointer.
// It is null outside a test.
FakeEngine* sEngine = nullptr;

class MovesetDump : public ::testing::Test {
protected:
    void SetUp() override {
        sEngine = &mEngine;
        for (int k = 1; k <= kMoveCount; k++) {
            for (size_t b = 0; b < kMoveRecordBytes; b++) {
                // Byte b of move k holds k + b, so move 165 starts 165, 166, 167, and its M line
                // can be worked out by hand.
                mEngine.moves[(k - 1) * kMoveRecordBytes + b] = static_cast<uint8_t>(k + b);
            }
        }
        for (int d = 1; d <= kSpeciesCount; d++) {
            for (size_t b = 0; b < kSpeciesDataBytes; b++) {
                mEngine.species[(d - 1) * kSpeciesDataBytes + b] = static_cast<uint8_t>(d * 2 + b);
            }
        }
        // Byte 24 decides whether a species is listed. Species 1 (0x03) and 3 (0x01) have the
        // lowest bit set; species 2 (0x02) has only the next one and must be left out, as must the
        // rest, whose byte stays 0.
        mEngine.records[0 * kSpeciesRecordBytes + 24] = 0x03;
        mEngine.records[1 * kSpeciesRecordBytes + 24] = 0x02;
        mEngine.records[2 * kSpeciesRecordBytes + 24] = 0x01;
        MovesetSeams seams;
        seams.loadBattleImage = [] { return sEngine->imageFound; };
        seams.moveData = [] { return static_cast<const uint8_t*>(sEngine->moves.data()); };
        seams.speciesData = [] { return static_cast<const uint8_t*>(sEngine->species.data()); };
        seams.speciesRecords = [] { return static_cast<const uint8_t*>(sEngine->records.data()); };
        seams.firstMoveLegal = [](int species, int level, int move) {
            sEngine->checks++;
            return species == 1 && ((move == 5) || (move == 7 && level >= 30));
        };
        seams.internalIndex = [](int species) { return 0x100 + species * 3; };
        SetMovesetSeams(seams);
    }

    void TearDown() override {
        SetMovesetSeams({});
        sEngine = nullptr;
    }

    static std::optional<int> Dump(const std::string& path, std::string& err) {
        testing::internal::CaptureStderr();
        const std::optional<int> status = Fakes::ExitStatusOf([&] { Port_DumpMovesets(path.c_str()); });
        err = testing::internal::GetCapturedStderr();
        return status;
    }

    FakeEngine mEngine;
    Fakes::TemporaryFolder mFolder;
};

TEST_F(MovesetDump, ListsBattleSpeciesWithTheLowestAcceptedLevels) {
    const std::string path = (mFolder.Path() / "movesets.txt").string();
    std::string err;
    EXPECT_EQ(Dump(path, err), std::nullopt);
    EXPECT_EQ(err, "[movesets] written to " + path + "\n");
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("\nM 1 2 3 4 5 6\n"), std::string::npos);
    EXPECT_NE(text.find("\nM 165 166 167 168 169 170\n"), std::string::npos);
    // Species 1 traced: its internal index 0x103 is listed as its low byte 3, then comes record
    // byte 24 (3), then data bytes 1 to 8 (2 + 1 to 2 + 8, so 3 to 10), then data byte 14 (2 + 14
    // = 16). Species 3 gives 9, 1, 7 to 14 and 20 in the same way.
    EXPECT_NE(text.find("\nS 1 3 3 3 4 5 6 7 8 9 10 16\nL 1 5 1\nL 1 7 30\nS 3 9 "
                        "1 7 8 9 10 11 12 13 14 20\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("\nS 2 "), std::string::npos) << "species 2 is no battle species";
    EXPECT_EQ(text.find("\nL 3 "), std::string::npos) << "a move no level accepts gets no line";
    // Each accepted move stops at its first level; the rest are asked at all 100.
    EXPECT_EQ(mEngine.checks, 2L * 165 * 100 - 99 - 70);
}

TEST_F(MovesetDump, MissingFolderOrEngineEndsWithStatusOne) {
    std::string err;
    EXPECT_EQ(Dump((mFolder.Path() / "none" / "movesets.txt").string(), err), 1);
    EXPECT_NE(err.find("[movesets] cannot write "), std::string::npos) << err;
    // The folder is good this time, so the missing image alone ends the run, and it must do so
    // before a file appears.
    mEngine.imageFound = false;
    EXPECT_EQ(Dump((mFolder.Path() / "movesets.txt").string(), err), 1);
    EXPECT_EQ(err, "[movesets] no battle engine image\n");
    EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "movesets.txt"));
}

// A disk that fails while the listing is written leaves the file that was there, not half a listing.
TEST_F(MovesetDump, FailedWriteKeepsThePreviousFileAndEndsWithStatusOne) {
    const std::filesystem::path path = mFolder.Path() / "movesets.txt";
    std::ofstream(path) << "previous listing\n";
    // The listing's sync step now fails with EIO. The old text can survive only if the new listing
    // takes the file's place after a successful sync.
    Lumo::AtomicFile::SetSyncForTesting([](int) {
        errno = EIO;
        return -1;
    });
    std::string err;
    const std::optional<int> status = Dump(path.string(), err);
    // The replacement is global, so it is taken out before the checks and cannot reach a later
    // test.
    Lumo::AtomicFile::SetSyncForTesting(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "[movesets] cannot write " + path.string() + "\n");
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "previous listing\n");
}

} // namespace
