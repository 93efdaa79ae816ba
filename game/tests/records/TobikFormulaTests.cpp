/*
 * Runs the creature formulas on small synthetic tables and compares the results with numbers
 * worked out in advance. The fixture saves the shared global tables, clears them and writes a few
 * rows; a test then calls one formula directly, or has a whole BattleCrin recalculated or
 * prepared. Species and move ids start at 1 while the tables start at 0, so id n is row n - 1.
 * Later tests build on the rules of the earlier ones: experience gives the level, and the level
 * feeds the stats.
 */
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

constexpr s32 kStarter = 1;         // bases 45/49/49/45/65, growth code 3
constexpr s32 kStrongest = 2;       // every base 255, growth code 0
constexpr s32 kFirstGrowthRow = 10; // species 10 to 15 have growth codes 0 to 5
constexpr s32 kOddGrowth = 20;      // growth code 9
constexpr u16 kMixedGenes = 0xA5C3; // attack 10, defense 5, speed 12, special 3: HP 0b0101

// Synthetic creature tables; the lifted tables are process-wide, so each test puts back what it found.
class TobikFormulas : public ::testing::Test {
protected:
    // The copies must be taken before the memset calls, because TearDown writes them back.
    // Clearing first means that a row not filled below has base 0 and growth code 0, which several
    // expected values rely on.
    void SetUp() override {
        std::memcpy(mSpecies, gSpeciesData, sizeof mSpecies);
        std::memcpy(mMoves, gMoveData, sizeof mMoves);
        std::memcpy(mIndices, D_8006B8C4, sizeof mIndices);
        std::memset(gSpeciesData, 0, sizeof gSpeciesData);
        std::memset(gMoveData, 0, sizeof gMoveData);
        std::memset(D_8006B8C4, 0, sizeof D_8006B8C4);

        SpeciesData& starter = gSpeciesData[kStarter - 1];
        starter.baseHitPoints = 45;
        starter.baseAttack = 49;
        starter.baseDefense = 49;
        starter.baseSpeed = 45;
        starter.baseSpecial = 65;
        starter.growthRate = 3;

        SpeciesData& strongest = gSpeciesData[kStrongest - 1];
        strongest.baseHitPoints = strongest.baseAttack = strongest.baseDefense = 255;
        strongest.baseSpeed = strongest.baseSpecial = 255;

        // These rows keep base 0, which is why the test of the stat experience term can borrow
        // kFirstGrowthRow for a stat made of nothing but the term and the constant.
        for (u8 code = 0; code <= 5; ++code) {
            gSpeciesData[kFirstGrowthRow - 1 + code].growthRate = code;
        }
        gSpeciesData[kOddGrowth - 1].growthRate = 9;
    }
    void TearDown() override {
        std::memcpy(gSpeciesData, mSpecies, sizeof mSpecies);
        std::memcpy(gMoveData, mMoves, sizeof mMoves);
        std::memcpy(D_8006B8C4, mIndices, sizeof mIndices);
    }

private:
    SpeciesData mSpecies[SPECIES_COUNT]{};
    MoveData mMoves[MOVE_COUNT]{};
    u8 mIndices[TOBIK_INDEX_TABLE_SIZE]{};
};

TEST_F(TobikFormulas, SpeciesIndexTablesMapBothWays) {
    // A synthetic shuffle: catalogue number n has internal index (n * 7) % 191 + 1, and back.
    for (s32 number = 1; number <= 151; ++number) {
        // 191 is prime, so the numbers 1 to 151 times 7 leave different remainders and no reverse
        // entry is written twice. Number 1 becomes internal index 8: byte 56 holds 8 and byte 215
        // holds 1.
        const u8 internal = static_cast<u8>(number * 7 % 191 + 1);
        D_8006B8C4[55 + number] = internal;
        D_8006B8C4[207 + internal] = static_cast<u8>(number);
    }
    for (s32 number = 1; number <= 151; ++number) {
        const u8 internal = Species_ToInternalIndex(number);
        EXPECT_EQ(internal, number * 7 % 191 + 1) << number;
        EXPECT_EQ(Species_FromInternalIndex(internal), number) << number;
    }
}

TEST_F(TobikFormulas, SpeciesIndexTablesEndAtTheirOwnBytes) {
    // Every byte set, so that a look-up that strays into a neighbouring table would answer something.
    std::memset(D_8006B8C4, 0xEE, sizeof D_8006B8C4);
    D_8006B8C4[55] = 0x11;
    D_8006B8C4[55 + 151] = 0x12;
    D_8006B8C4[207] = 0x21;
    D_8006B8C4[207 + 191] = 0x22;
    // Index 0 lies inside both tables, so it answers its stored byte and not the 0 given for
    // arguments out of range.
    EXPECT_EQ(Species_ToInternalIndex(0), 0x11);
    EXPECT_EQ(Species_ToInternalIndex(151), 0x12);
    EXPECT_EQ(Species_FromInternalIndex(0), 0x21);
    EXPECT_EQ(Species_FromInternalIndex(191), 0x22);
    // The two tables touch, so the range check has to come before the read. An unchecked 152 would
    // read byte 55 + 152 = 207 and answer 0x21; in the reverse look-up an unchecked -1 would read
    // byte 206 and answer 0x12.
    for (s32 outside : {-1, 152, 255, 1000}) {
        EXPECT_EQ(Species_ToInternalIndex(outside), 0) << outside;
    }
    for (s32 outside : {-1, 192, 255, 1000}) {
        EXPECT_EQ(Species_FromInternalIndex(outside), 0) << outside;
    }
}

TEST_F(TobikFormulas, GenesComeFromTheirNibblesAndHpFromTheOthersLowBits) {
    struct GeneCase {
        u16 genes;
        u8 hp, attack, defense, speed, special;
    };
    // In 0x1000 the attack gene is 1 and its low bit becomes bit 3 of HP, giving 8; defense, speed
    // and special supply bits 2, 1 and 0. 0xEEEE has four even genes, so HP is 0 while the others
    // are 14.
    const GeneCase cases[] = {
        {0x0000, 0, 0, 0, 0, 0},        {0xFFFF, 15, 15, 15, 15, 15}, {0x1000, 8, 1, 0, 0, 0},
        {0x0100, 4, 0, 1, 0, 0},        {0x0010, 2, 0, 0, 1, 0},      {0x0001, 1, 0, 0, 0, 1},
        {kMixedGenes, 5, 10, 5, 12, 3}, {0xEEEE, 0, 14, 14, 14, 14},
    };
    for (const GeneCase& c : cases) {
        EXPECT_EQ(Vorplin_GetGene(VORPLIN_STAT_HP, c.genes), c.hp) << std::hex << c.genes;
        EXPECT_EQ(Vorplin_GetGene(VORPLIN_STAT_ATTACK, c.genes), c.attack) << std::hex << c.genes;
        EXPECT_EQ(Vorplin_GetGene(VORPLIN_STAT_DEFENSE, c.genes), c.defense) << std::hex << c.genes;
        EXPECT_EQ(Vorplin_GetGene(VORPLIN_STAT_SPEED, c.genes), c.speed) << std::hex << c.genes;
        EXPECT_EQ(Vorplin_GetGene(VORPLIN_STAT_SPECIAL, c.genes), c.special) << std::hex << c.genes;
    }
    // A stat number outside the five gives gene 0 even when all gene bits are set. The stat 0 row
    // of the later stat test depends on this.
    EXPECT_EQ(Vorplin_GetGene(0, 0xFFFF), 0);
    EXPECT_EQ(Vorplin_GetGene(6, 0xFFFF), 0);
}

TEST_F(TobikFormulas, StatExpRootIsTheSmallestCoveringRootUpTo255) {
    // Roots are rounded up: 10000 is exactly 100 squared, while 10001 needs 101. Zero still gives
    // 1. Above 255 squared the answer stays 255, since 256 would not fit the u8 result.
    const std::pair<u16, u8> cases[] = {
        {0, 1},       {1, 1},       {2, 2},       {4, 2},       {5, 3},       {10000, 100},
        {10001, 101}, {64009, 253}, {64010, 254}, {64516, 254}, {64517, 255}, {0xFFFF, 255},
    };
    for (const auto& [value, root] : cases) {
        EXPECT_EQ(Vorplin_StatExpSqrt(value), root) << value;
    }
}

TEST_F(TobikFormulas, StatExpTermStopsAt63) {
    // Base and gene 0 at level 100: the stat is the term plus 5.
    const std::pair<u16, u16> cases[] = {
        {0, 5}, {9, 5}, {10, 6}, {60025, 66}, {64516, 68}, {64517, 68}, {0xFFFF, 68},
    };
    for (const auto& [statExp, stat] : cases) {
        EXPECT_EQ(Vorplin_CalcStat(VORPLIN_STAT_ATTACK, kFirstGrowthRow, statExp, 100, 0), stat) << statExp;
    }
}

TEST_F(TobikFormulas, StatsFollowBaseGeneTermAndLevel) {
    struct StatCase {
        s32 stat;
        u16 statExp;
        s32 level;
        u16 expected;
    };
    // A stat is ((base + gene) * 2 + term) * level / 100 plus 5; HP adds level + 10 instead.
    // Attack at level 50 is (49 + 10) * 2 = 118, halved to 59, plus 5 = 64. HP is (45 + 5) * 2 =
    // 100, halved to 50, plus 60 = 110. At level 0 just the 5 is left.
    const StatCase cases[] = {
        {VORPLIN_STAT_HP, 0, 50, 110},       {VORPLIN_STAT_ATTACK, 0, 50, 64},
        {VORPLIN_STAT_DEFENSE, 0, 50, 59},   {VORPLIN_STAT_SPEED, 0, 50, 62},
        {VORPLIN_STAT_SPECIAL, 0, 50, 73},   {VORPLIN_STAT_ATTACK, 10000, 50, 76}, // 143 * 50 / 100 truncates
        {VORPLIN_STAT_HP, 0xFFFF, 100, 273}, {VORPLIN_STAT_HP, 0, 1, 12},
        {VORPLIN_STAT_SPECIAL, 0, 0, 5},     {0, 0xFFFF, 100, 68}, // no base, no gene: only the term
    };
    for (const StatCase& c : cases) {
        EXPECT_EQ(Vorplin_CalcStat(c.stat, kStarter, c.statExp, c.level, kMixedGenes), c.expected)
            << "stat " << c.stat << " level " << c.level;
    }
}

TEST_F(TobikFormulas, StatsStopAt999) {
    // Base 255, gene 15 and term 63 give 603 before the level.
    const std::pair<s32, u16> cases[] = {{100, 608}, {164, 993}, {165, 999}, {166, 999}, {255, 999}};
    for (const auto& [level, attack] : cases) {
        EXPECT_EQ(Vorplin_CalcStat(VORPLIN_STAT_ATTACK, kStrongest, 0xFFFF, level, 0xFFFF), attack) << level;
    }
    EXPECT_EQ(Vorplin_CalcStat(VORPLIN_STAT_HP, kStrongest, 0xFFFF, 255, 0xFFFF), 999);
}

TEST_F(TobikFormulas, SpeciesWithoutARecordHaveBaseZero) {
    // With base, gene and term all 0, only the constants remain: 5 for attack, and level 100 + 10
    // for HP. Id 0 would be row -1, so the id has to be checked before the table is read.
    for (s32 species : {0, 152, 255, -1}) {
        EXPECT_EQ(Vorplin_CalcStat(VORPLIN_STAT_ATTACK, species, 0, 100, 0), 5) << species;
        EXPECT_EQ(Vorplin_CalcStat(VORPLIN_STAT_HP, species, 0, 100, 0), 110) << species;
    }
}

// Requirements are unsigned, so a negative result shows up just under 2^32: code 3 at level 1
// works out to -54 and is expected as 4294967242. Divisions truncate: code 5 is five quarters of
// the cube, so level 3 gives 135 / 4 = 33.
TEST_F(TobikFormulas, ExperienceFollowsEachGrowthCode) {
    struct GrowthCase {
        u8 code;
        s32 level;
        u32 exp;
    };
    // Worked out by hand; codes 1 to 3 wrap below 0 at level 1.
    const GrowthCase cases[] = {
        {0, 1, 1},          {0, 2, 8},  {0, 3, 27},  {0, 10, 1000}, {0, 100, 1000000},
        {1, 1, 4294967276}, {1, 2, 16}, {1, 3, 80},  {1, 10, 1720}, {1, 100, 849970},
        {2, 1, 4294967286}, {2, 2, 56}, {2, 3, 170}, {2, 10, 2720}, {2, 100, 949970},
        {3, 1, 4294967242}, {3, 2, 9},  {3, 3, 57},  {3, 10, 560},  {3, 100, 1059860},
        {4, 1, 0},          {4, 2, 6},  {4, 3, 21},  {4, 10, 800},  {4, 100, 800000},
        {5, 1, 1},          {5, 2, 10}, {5, 3, 33},  {5, 10, 1250}, {5, 100, 1250000},
    };
    for (const GrowthCase& c : cases) {
        EXPECT_EQ(Vorplin_ExpForLevel(kFirstGrowthRow + c.code, c.level), c.exp)
            << "code " << int(c.code) << " level " << c.level;
    }
}

TEST_F(TobikFormulas, UnknownGrowthCodeAndSpeciesWithoutRecordGrowLikeCodeZero) {
    // Code 0 is the plain cube, hence 1000 at level 10. Both directions need the same fallback, or
    // a level turned into experience and back would change.
    for (s32 species : {kOddGrowth, 0, 152, -1}) {
        EXPECT_EQ(Vorplin_ExpForLevel(species, 10), 1000u) << species;
        EXPECT_EQ(Vorplin_LevelFromExp(species, 1000), 10) << species;
    }
}

TEST_F(TobikFormulas, LevelIsTheHighestRequirementReachedUpTo100) {
    struct LevelCase {
        s32 species;
        u32 exp;
        s32 level;
    };
    const LevelCase cases[] = {
        {kFirstGrowthRow, 0, 1},
        {kFirstGrowthRow, 7, 1},
        {kFirstGrowthRow, 8, 2},
        {kFirstGrowthRow, 999, 9},
        {kFirstGrowthRow, 1000, 10},
        {kFirstGrowthRow, 999999, 99},
        {kFirstGrowthRow, 1000000, 100},
        {kFirstGrowthRow, 1000001, 100},
        {kFirstGrowthRow, 0xFFFFFFFF, 100},
        // Level 1's requirement wraps to nearly 2^32; level 1 is where counting starts, so it is never asked.
        {kStarter, 0, 1},
        {kStarter, 8, 1},
        {kStarter, 9, 2},
        {kStarter, 741, 10},
        {kStarter, 742, 11},
        {kStarter, 1059859, 99},
        {kStarter, 1059860, 100},
        {kStarter, 0xFFFFFFFF, 100},
    };
    // A requirement counts as reached when it is met exactly: the starter needs 742 for level 11,
    // so 741 stays at 10. The 0xFFFFFFFF rows show that the search stops at 100 however much
    // experience is left.
    for (const LevelCase& c : cases) {
        EXPECT_EQ(Vorplin_LevelFromExp(c.species, c.exp), c.level) << "species " << c.species << " exp " << c.exp;
    }
}

// The answer is the square of the last root whose stat does not exceed the target. For attack 123,
// root 4 adds 1 and gives 124, so root 3 answers 9. For 185, root 252 adds 63 and gives 186, so
// the answer is 251 squared, 63001. A target exceeded from the start answers 1, one never exceeded
// 0xFFFF. At level 50 a stat point takes two points of the term, so 64 answers 7 squared.
TEST_F(TobikFormulas, StatExpForTargetAnswersTheStepBeforeTheFirstThatExceeds) {
    struct TargetCase {
        s32 stat;
        u16 target;
        s32 level;
        u16 statExp;
    };
    // At level 100 the starter's attack is 123 plus the term, its HP 210 plus the term.
    const TargetCase cases[] = {
        {VORPLIN_STAT_ATTACK, 0, 100, 1},        {VORPLIN_STAT_ATTACK, 122, 100, 1},
        {VORPLIN_STAT_ATTACK, 123, 100, 9},      {VORPLIN_STAT_ATTACK, 185, 100, 63001},
        {VORPLIN_STAT_ATTACK, 186, 100, 0xFFFF}, {VORPLIN_STAT_ATTACK, 999, 100, 0xFFFF},
        {VORPLIN_STAT_ATTACK, 64, 50, 49},       {VORPLIN_STAT_HP, 210, 100, 9},
    };
    for (const TargetCase& c : cases) {
        EXPECT_EQ(Vorplin_StatExpForTarget(c.stat, kStarter, c.target, c.level, kMixedGenes), c.statExp)
            << "stat " << c.stat << " target " << c.target;
    }
}

// Level, hp and the stats start at 0, so what a test finds there was computed. The terms differ
// and run in the order HP, attack, defense, speed, special.
BattleCrin StarterAtExp(u32 exp) {
    BattleCrin crin{};
    crin.species.id = kStarter;
    crin.exp = exp;
    crin.genes = kMixedGenes;
    const u16 statExp[5] = {0, 100, 400, 2500, 10000}; // terms 0, 2, 5, 12, 25
    std::memcpy(crin.statExp, statExp, sizeof statExp);
    return crin;
}

TEST_F(TobikFormulas, RecalcSetsLevelFromExperienceAndAllFiveStats) {
    // 741 is one short of level 11. The stale level 77 has to be replaced before the stats are
    // computed, as they use the new level: attack is (118 + 2) * 10 / 100 + 5 = 17, special (136 +
    // 25) * 10 / 100 + 5 = 21.
    BattleCrin crin = StarterAtExp(741);
    crin.hp = 7;
    crin.level = 77;
    Vorplin_RecalcStats(&crin);
    EXPECT_EQ(crin.level, 10);
    EXPECT_EQ(crin.maxHp, 30);
    EXPECT_EQ(crin.attack, 17);
    EXPECT_EQ(crin.defense, 16);
    EXPECT_EQ(crin.speed, 17);
    EXPECT_EQ(crin.special, 21);
    EXPECT_EQ(crin.hp, 7) << "recalculating does not heal";
}

TEST_F(TobikFormulas, RecalcReachesTheLargestHp) {
    BattleCrin crin{};
    crin.species.id = kStrongest;
    crin.exp = 1000000;
    crin.genes = 0xFFFF;
    for (u16& statExp : crin.statExp) {
        statExp = 0xFFFF;
    }
    Vorplin_RecalcStats(&crin);
    EXPECT_EQ(crin.level, 100);
    // HP is 603 + 100 + 10, with base 255, gene 15 and term 63 at level 100.
    EXPECT_EQ(crin.maxHp, 713);
    EXPECT_EQ(crin.attack, 608);
    EXPECT_EQ(crin.special, 608);
}

TEST_F(TobikFormulas, PrepareHealsClearsStatusAndFillsBoostedMp) {
    struct MpCase {
        u8 baseMp;
        u8 boosts;
        u8 mp;
    };
    // Short moves gain a fifth of their base per boost, moves from 40 up gain 7; the field holds at most 63.
    const MpCase cases[] = {
        {40, 3, 61}, {35, 3, 56}, {10, 1, 12}, {5, 0, 5}, {39, 2, 53}, {45, 2, 59}, {63, 3, 63}, {0, 3, 0},
    };
    for (const MpCase& c : cases) {
        gMoveData[4].mp = c.baseMp;
        BattleCrin crin = StarterAtExp(560);
        crin.statusCondition = 0x40;
        crin.moves[0] = 5;
        // The top two bits hold the boosts and the low six the points. Base 40 with 3 boosts gives
        // 40 + 21 = 61, so 0xC1 becomes 0xFD. Without the limit of 63 the points would spill into
        // the boost bits.
        crin.mp[0] = static_cast<u8>(c.boosts << 6 | 1);
        crin.mp[1] = 0x8A; // no move in this slot: left alone
        Vorplin_PrepareBattleCrin(&crin);
        EXPECT_EQ(crin.level, 10);
        EXPECT_EQ(crin.statusCondition, 0);
        // hp starts at 0 and ends at the recomputed maximum, so healing has to follow the
        // recalculation.
        EXPECT_EQ(crin.hp, 30);
        EXPECT_EQ(crin.mp[0], c.boosts << 6 | c.mp) << "base " << int(c.baseMp) << " boosts " << int(c.boosts);
        EXPECT_EQ(crin.mp[1], 0x8A);
    }
}

TEST_F(TobikFormulas, PrepareGivesMovesWithoutARecordNoMp) {
    gMoveData[MOVE_COUNT - 1].mp = 30;
    BattleCrin crin = StarterAtExp(0);
    // MOVE_COUNT is the last id with a row. For ids beyond it the points drop to 0 but the boost
    // bits stay: 0xC9 becomes 0xC0.
    crin.moves[0] = MOVE_COUNT;
    crin.moves[1] = MOVE_COUNT + 1;
    crin.moves[2] = 255;
    crin.mp[1] = 0xC0 | 9;
    crin.mp[2] = 0x40;
    Vorplin_PrepareBattleCrin(&crin);
    EXPECT_EQ(crin.mp[0], 30);
    EXPECT_EQ(crin.mp[1], 0xC0);
    EXPECT_EQ(crin.mp[2], 0x40);
}

} // namespace
