#include "fakes/BattleData.h"
#include "fakes/ExitStatus.h"
#include "fakes/TemporaryFolder.h"
#include "game/battle/harness_seams.h"
#include "game/battle/participants.h"
#include "game/battle/turn.h"
#include "game/composition/game_modules.h"
#include "game/records/tobik_data.h"
#include "port/devices/rom_image.h"
#include "port/harness/move_coverage.h"
#include "port/harness/moveset_dump.h"
#include "port/lift/frist_lift.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Moves the test's species can learn, each by one route only, so a wrong route shows as a wrong answer.
constexpr u8 kSpecies = 4;
constexpr u8 kRelative = 5;
constexpr u8 kStartingMove = 10;
constexpr u8 kFamily1Move = 52;      // from level 9
constexpr u8 kFamily2Move = 53;      // from level 15
constexpr u8 kLevelZeroMove = 60;    // listed with level 0: never learned
constexpr u8 kMachineMove = 34;      // machine index 2
constexpr u8 kCorrectedMove = 120;   // machine index 60, whose bit only the correction sets
constexpr u8 kRelativeStarting = 99; // the relative's starting move
constexpr u8 kRelativeLevelMove = 7; // the relative learns it at level 36
constexpr u8 kUnlearnable = 77;

// The battle image's tables and the handheld index table with the test's data; all cleared again afterwards,
// as the data lifting leaves them before a ROM is lifted.
class BattleTables : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        Clear();
        SpeciesData& species = gSpeciesData[kSpecies - 1];
        species.startingMoves[0] = kStartingMove;
        species.discLearnset[0] = 1 << 2;
        u8* family1 = &gBattleLearnsets[LEARNSET_FAMILY1 + (kSpecies - 1) * LEARNSET_RECORD_SIZE];
        family1[0] = 9;
        family1[LEARNSET_LEVELS] = kFamily1Move;
        family1[1] = 0;
        family1[LEARNSET_LEVELS + 1] = kLevelZeroMove;
        u8* family2 = &gBattleLearnsets[LEARNSET_FAMILY2 + (kSpecies - 1) * LEARNSET_RECORD_SIZE];
        family2[0] = 15;
        family2[LEARNSET_LEVELS] = kFamily2Move;
        gBattleLearnsets[LEARNSET_RELATIVES + (kSpecies - 1) * 2] = kRelative;
        gSpeciesData[kRelative - 1].startingMoves[0] = kRelativeStarting;
        u8* relative = &gBattleLearnsets[LEARNSET_FAMILY1 + (kRelative - 1) * LEARNSET_RECORD_SIZE];
        relative[0] = 36;
        relative[LEARNSET_LEVELS] = kRelativeLevelMove;
        D_8006B8C4[2] = kMachineMove;
        D_8006B8C4[60] = kCorrectedMove;
        // The species is the fourth of the corrected ones: its correction sets bit 4 of the string's last byte.
        BattleConstants[BATTLE_CONSTANTS_MACHINE_FIX_SPECIES + 3] = kSpecies;
        gBattleMachineMoveFixes[3][0] = 7;
        gBattleMachineMoveFixes[3][1] = 0x10;
    }

    void TearDown() override {
        Clear();
        Game::Reset();
    }

    static void Clear() { BattleTesting::BattleWorld::ClearTables(); }

    // The tables the battle image's lifting fills (the handheld's machine table is not among them).
    static void ClearBattleImage() {
        std::vector<u8> machines(std::begin(D_8006B8C4), std::end(D_8006B8C4));
        BattleTesting::BattleWorld::ClearTables();
        std::copy(machines.begin(), machines.end(), D_8006B8C4);
    }

    static std::array<u8, 4> Illegality(u8 species, u8 level, std::array<u8, 4> moves) {
        ActiveVorplin participant{};
        participant.state.runtime.species = species;
        participant.state.runtime.level = level;
        std::memcpy(participant.state.runtime.moves, moves.data(), 4);
        std::memset(participant.state.moveSlotIllegality, 0xEE, 4);
        Battle_CheckMovesetLegality(&participant);
        std::array<u8, 4> out{};
        std::memcpy(out.data(), participant.state.moveSlotIllegality, 4);
        return out;
    }
};

TEST_F(BattleTables, LegalityFollowsEveryRouteOfLearning) {
    struct Case {
        const char* what;
        u8 species, level;
        std::array<u8, 4> moves, illegal;
    };
    const Case cases[] = {
        {"starting move and empty slots", kSpecies, 1, {kStartingMove, 0, 0, 0}, {0, 0, 0, 0}},
        {"first family below and at its level", kSpecies, 8, {kFamily1Move, kUnlearnable, 0, 0}, {1, 1, 0, 0}},
        {"first family at its level", kSpecies, 9, {kFamily1Move, kUnlearnable, 0, 0}, {0, 1, 0, 0}},
        {"second family", kSpecies, 15, {kFamily2Move, kFamily1Move, kLevelZeroMove, 0}, {0, 0, 1, 0}},
        {"machine and corrected machine bit", kSpecies, 1, {kMachineMove, kCorrectedMove, 0, 0}, {0, 0, 0, 0}},
        {"relative's starting and level moves",
         kSpecies,
         36,
         {kRelativeStarting, kRelativeLevelMove, 0, 0},
         {0, 0, 0, 0}},
        {"relative's level move too early", kSpecies, 35, {kRelativeLevelMove, 0, 0, 0}, {1, 0, 0, 0}},
        // Another species is not corrected and has no relative: nothing but its own routes count.
        {"uncorrected species", kRelative, 50, {kCorrectedMove, kStartingMove, kRelativeStarting, 0}, {1, 1, 0, 0}},
        // Species numbers a damaged roster may carry: no table is read for them.
        {"species 0", 0, 50, {kStartingMove, 0, 0, 0}, {1, 0, 0, 0}},
        {"species 200", 200, 50, {kStartingMove, 0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Illegality(test.species, test.level, test.moves), test.illegal) << test.what;
    }
}

TEST_F(BattleTables, DamagedLearnsetsReadNothingOutsideTheTables) {
    // A relative past the last species and a correction naming a byte past the bit string are ignored.
    gBattleLearnsets[LEARNSET_RELATIVES + (kSpecies - 1) * 2 + 1] = 250;
    gBattleMachineMoveFixes[3][0] = 200;
    EXPECT_EQ(Illegality(kSpecies, 1, {kCorrectedMove, kMachineMove, kRelativeStarting, 0}),
              (std::array<u8, 4>{1, 0, 0, 0}));
}

TEST_F(BattleTables, BattleStateTextReadsTheParticipants) {
    TeamRoster roster{};
    roster.numberOfVorplinBrought = 2;
    roster.vorplinPicked[0].species.id = 25;
    roster.vorplinPicked[0].hp = 35;
    roster.vorplinPicked[1].species.id = 4;
    roster.vorplinPicked[1].statusCondition = CRIN_STATUS_BURNED;
    ActiveVorplin side1{};
    side1.teamRoster = &roster;
    BattleCrinRuntime& rt = side1.state.runtime;
    rt.species = 25;
    rt.hp = 35;
    rt.maxHp = 95;
    rt.statusCondition = CRIN_STATUS_PARALYSED;
    rt.volatileStatusFlags = VOLATILE_SUBSTITUTE;
    rt.immobilizedReason = IMMOBILIZED_CONFUSED;
    rt.uniqueStatusFlags = UNIQUE_TRANSFORMED;
    rt.confusionTurnsLeft = 3;
    rt.substituteHp = 23;
    const u8 moves[4] = {85, 86, 0, 0};
    const u8 mp[4] = {15, 0x40 | 20, 0, 0};
    std::memcpy(rt.moves, moves, 4);
    std::memcpy(rt.mp, mp, 4);
    rt.type1 = rt.type2 = 23;
    rt.level = 50;
    rt.disabledMove = 86;
    side1.state.rosterIndex = 0;
    side1.state.faintState = FAINT_SWITCH_CHOSEN;
    side1.state.selectedCommandOption = 1;
    side1.state.selectedCommand = 2;
    side1.state.transformSpecies = 132;
    ActiveVorplin side2{};
    side2.state.runtime.species = 4;

    char out[512];
    EXPECT_EQ(Port_MoveCoverageState(out, sizeof out), 0) << "no participants outside a battle";
    gBattleParticipants.activeVorplin[0] = gBattleParticipants.side1ActiveVorplin = &side1;
    gBattleParticipants.activeVorplin[1] = gBattleParticipants.side2ActiveVorplin = &side2;
    const std::string expected =
        "S 0 sp=25 hp=35 mhp=95 st=64 vol=16 imm=128 uniq=8 conf=3 sub=23 m=85,86,0,0 pp=15,84,0,0 ri=0 faint=15 "
        "opt=1 cmd=2 t=23,23 lv=50 tr=132 disabled=86\n"
        "R 0 0 25 35 0\nR 0 1 4 0 16\n"
        "S 1 sp=4 hp=0 mhp=0 st=0 vol=0 imm=0 uniq=0 conf=0 sub=0 m=0,0,0,0 pp=0,0,0,0 ri=0 faint=0 opt=0 cmd=0 "
        "t=0,0 lv=0 tr=0 disabled=0\n";
    EXPECT_EQ(Port_MoveCoverageState(out, sizeof out), static_cast<int>(expected.size()));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(BattleScene_GetParticipantSideIndex(&side1), 0);
    EXPECT_EQ(BattleScene_GetParticipantSideIndex(&side2), 1);
}

// The moveset dump of the program: the battle image is found by name in the lifting tables, lifted from a
// synthetic ROM into the game's tables, and checked by the battle's own legality rules.
class MovesetDumpOfTheGame : public BattleTables {
protected:
    void SetUp() override {
        BattleTables::SetUp();
        // The image holds the tables the test set up, byte for byte, in one run; the globals are cleared so that
        // only the lifting can bring them back.
        std::vector<u8> image;
        auto place = [&](void* host, size_t size) {
            mSyms.push_back({kImageVram + static_cast<u32>(image.size()), static_cast<u32>(size), 1, -1, 1, 0,
                             static_cast<u32>(image.size()), host});
            const u8* bytes = static_cast<const u8*>(host);
            image.insert(image.end(), bytes, bytes + size);
        };
        for (int m = 1; m <= MOVE_COUNT; m++) {
            gMoveData[m - 1] = {
                static_cast<u8>(m), static_cast<u8>(m % 7), static_cast<u8>(m + 1), 21, static_cast<u8>(255 - m), 35};
        }
        SpeciesData& species = gSpeciesData[kSpecies - 1];
        species.speciesId = kSpecies;
        species.baseHitPoints = 39;
        species.baseAttack = 52;
        species.baseDefense = 43;
        species.baseSpeed = 65;
        species.baseSpecial = 50;
        species.type1 = species.type2 = 20;
        species.catchRate = 45;
        species.growthRate = 3;
        D_80064C5C[kSpecies - 1][24] = 0x05;
        D_80064C5C[kRelative - 1][24] = 0x04; // flags without bit 0: no battle species
        D_80064C5C[25 - 1][24] = 0x01;
        gSpeciesData[25 - 1].startingMoves[0] = 1;
        place(gMoveData, sizeof gMoveData);
        place(gSpeciesData, sizeof gSpeciesData);
        place(D_80064C5C, sizeof D_80064C5C);
        place(gBattleLearnsets, sizeof gBattleLearnsets);
        place(BattleConstants, sizeof BattleConstants);
        place(gBattleMachineMoveFixes, sizeof gBattleMachineMoveFixes);
        ClearBattleImage();
        D_8006B8C4[55 + kSpecies] = 177;
        D_8006B8C4[55 + 25] = 84;

        std::vector<u8> rom(kImageRom, 0);
        rom.insert(rom.end(), image.begin(), image.end());
        const std::string path = mFolder.File("battle.qzb");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        ASSERT_TRUE(Port::LoadRom(path.c_str()));
        mTables = {mImages,
                   2,
                   mSyms.data(),
                   static_cast<u32>(mSyms.size()),
                   nullptr,
                   0,
                   nullptr,
                   0,
                   nullptr,
                   0,
                   nullptr,
                   0,
                   nullptr,
                   0,
                   -1};
        Port::Lift::SetTables(&mTables);
    }

    void TearDown() override {
        Port::Lift::Reset();
        Port::RomImage::Reset();
        BattleTables::TearDown();
    }

    // The dump's file, or its exit status.
    std::optional<int> Dump(std::string& text) {
        const std::string path = mFolder.File("movesets.txt");
        testing::internal::CaptureStderr();
        const std::optional<int> status = Fakes::ExitStatusOf([&] { Port_DumpMovesets(path.c_str()); });
        mErr = testing::internal::GetCapturedStderr();
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return status;
    }

    static constexpr u32 kImageVram = 0x80300000u;
    static constexpr u32 kImageRom = 0x1000;
    const FLiftImage mImages[2] = {{"resident", 0x80000400u, 0}, {"fragment012", kImageVram, kImageRom}};
    std::vector<FLiftSym> mSyms;
    Port::Lift::Tables mTables{};
    Fakes::TemporaryFolder mFolder;
    std::string mErr;
};

TEST_F(MovesetDumpOfTheGame, ListsWhatTheLegalityCheckAcceptsFromTheLiftedImage) {
    std::string text;
    ASSERT_EQ(Dump(text), std::nullopt) << mErr;
    EXPECT_EQ(mErr, "[movesets] written to " + mFolder.File("movesets.txt") + "\n");
    EXPECT_NE(text.find("\nM 1 1 2 21 254 35\n"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("\nM 165 4 166 21 90 35\n"), std::string::npos);
    const std::string species4 = "\nS 4 177 5 39 52 43 65 50 20 20 45 3\n"
                                 "L 4 7 36\nL 4 10 1\nL 4 34 1\nL 4 52 9\nL 4 53 15\nL 4 99 1\nL 4 120 1\n";
    EXPECT_NE(text.find(species4), std::string::npos) << text.substr(text.find("\nS "));
    EXPECT_NE(text.find("\nS 25 84 1 0 0 0 0 0 0 0 0 0\nL 25 1 1\n"), std::string::npos);
    EXPECT_EQ(text.find("\nS 5 "), std::string::npos) << "species 5 is no battle species";
}

TEST_F(MovesetDumpOfTheGame, WithoutTheBattleImageNothingIsWritten) {
    mTables.imageCount = 1;
    std::string text;
    EXPECT_EQ(Dump(text), 1);
    EXPECT_EQ(mErr, "[movesets] no battle engine image\n");
    EXPECT_TRUE(text.empty());
}

} // namespace
