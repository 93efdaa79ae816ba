/*
 * Exercises the random generator, the stat estimates and the team selection of the computer
 * player. The tests work on a ComWorld, in which roster 1 is the computer's and roster 0 the
 * player's; Select fills an array with roster indices in the order they are brought. The code
 * under test keeps its state in the global gBattleAi, so several tests run Select first and then
 * call a single scoring or picking function on the sides it left there. Chance is controlled
 * through sComTestCount, which decides how many generator steps a stir takes, and through the two
 * generator registers.
 */
#include "game/battle/ai/com_estimate.h"
#include "game/battle/ai/com_team.h"
#include "port/harness/xcheck_hooks.h"

#include "fakes/ComAiWorld.h"
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace ComTesting;

// The number of generator steps a stir took: the states match those of that many draws from the same start.
int StepsTaken(u32 lcg, u32 shift, int most = 64) {
    // The state to explain is saved, then the registers are rewound and replayed. On a match they
    // hold the saved state again, so a successful call leaves the generator as it found it; after
    // -1 they stand `most` draws past the start.
    const u32 afterLcg = gBattleAi.comLcgState;
    const u32 afterShift = gBattleAi.comShiftState;
    gBattleAi.comLcgState = lcg;
    gBattleAi.comShiftState = shift;
    // Comparing before drawing lets 0 steps be found. The state after exactly `most` draws is not
    // compared, so the default of 64 finds up to 63 steps, well past the 31 a stir can take.
    for (int steps = 0; steps < most; steps++) {
        if (gBattleAi.comLcgState == afterLcg && gBattleAi.comShiftState == afterShift) {
            return steps;
        }
        BattleAi_RandomPercent();
    }
    // No expected count is negative, so a state that the replay never meets fails the caller's
    // comparison.
    return -1;
}

TEST(ComRandom, TheStirTakesBitsFourToEightOfTheCountsLowHalf) {
    ComWorld world;
    struct StirCase {
        u32 count;
        int steps;
    };
    // Each count is worth (count >> 4) & 31 steps. 15 lies wholly below the field and 0x200 just
    // above it, so both give 0; 0x1F0 fills the field and gives 31; 0xFFFF0035 has a low half of
    // 0x35, which gives 3.
    for (const StirCase c : {StirCase{0, 0}, StirCase{15, 0}, StirCase{16, 1}, StirCase{0x1F0, 31}, StirCase{0x200, 0},
                             StirCase{0x10010, 1}, StirCase{0xFFFF0035, 3}}) {
        sComTestCount = c.count;
        // The registers go back to the same start for each count, because StepsTaken replays from
        // exactly these two values.
        gBattleAi.comLcgState = 12345;
        gBattleAi.comShiftState = 6789;
        BattleAi_StirRandom();
        EXPECT_EQ(StepsTaken(12345, 6789), c.steps) << "count " << c.count;
    }
}

TEST(ComRandom, BothRegistersStepFromTheSelectionSeed) {
    ComWorld world;
    gBattleAi.comLcgState = 12345;
    gBattleAi.comShiftState = 6789;
    // First step: 12345 x 1103515245 + 12345 = 3554416254 (mod 2^32); 6789 is odd, so 6789 >> 1 = 3394 takes the
    // feedback: 3394 ^ 0x8810 = 34130; (3554416254 ^ 34130) mod 100 = 72.
    EXPECT_EQ(BattleAi_RandomPercent(), 72);
    EXPECT_EQ(gBattleAi.comLcgState, 3554416254u);
    EXPECT_EQ(gBattleAi.comShiftState, 34130u);
    // 34130 is even: no feedback, 17065.
    EXPECT_EQ(BattleAi_RandomPercent(), 90);
    EXPECT_EQ(gBattleAi.comShiftState, 17065u);
    // 17065 is odd, so the feedback applies again: 17065 >> 1 = 8532, and 8532 ^ 0x8810 = 43332.
    EXPECT_EQ(BattleAi_RandomPercent(), 0);
    EXPECT_EQ(gBattleAi.comShiftState, 43332u);
    // The random pick score: a count of 0 stirs no step, then one step gives 72, and 72 & 15 = 8 steps of 400.
    gBattleAi.comLcgState = 12345;
    // Both registers must be restored, since the three draws above moved them; the draw of 72
    // belongs to this pair of values only.
    gBattleAi.comShiftState = 6789;
    sComTestCount = 0;
    ComBattler battler{};
    BattleAi_AddRandomPickScore(&battler);
    EXPECT_EQ(battler.pickScore, 3200);
}

TEST(ComRandom, AForcedStreamOfTheHarnessReplacesTheCount) {
    ComWorld world;
    Fakes::TemporaryFolder folder;
    const auto file = folder.Path() / "case.txt";
    // The stream is a temporary that closes at the end of the statement, so the rule is completely
    // written before the hooks are reset below.
    std::ofstream(file) << "rule BattleAi_StirRandom 32,0x1F0\n";
    Fakes::ScopedEnv caseFile("PORT_XCHECK_CASE", file.string());
    Fakes::ScopedEnv seed("PORT_XCHECK_RNG", "5");
    Port::Xcheck::Reset();
    // Left to itself this count would give 1 step, which none of the expected values is, so a stir
    // that ignored the forced stream would show.
    sComTestCount = 16;
    // The forced values pass through the same field as a real count: 32 >> 4 = 2 and 0x1F0 >> 4 =
    // 31. The third stir gets 2 again because the two values repeat from the start once they are
    // used up.
    for (const int expected : {2, 31, 2}) {
        gBattleAi.comLcgState = 12345;
        gBattleAi.comShiftState = 6789;
        BattleAi_StirRandom();
        EXPECT_EQ(StepsTaken(12345, 6789), expected);
    }
    // Reset once more so that the forced stream does not stay in force for the tests that run
    // after this one.
    Port::Xcheck::Reset();
}

TEST(ComTeam, StatEstimatesUseFullStatExperienceAndNoGenes) {
    struct StatCase {
        s32 base, level, maxHp, other;
    };
    // The numbers fit (2 x base + 63) x level / 100 rounded down, plus level + 10 for HP or plus 5
    // for the other stats. For base 45 at level 50 that is 153 x 50 / 100 = 76, so 136 HP and 81.
    // At base 1 and level 1 the product rounds to 0, which leaves 11 and 5.
    for (const StatCase c : {StatCase{45, 50, 136, 81}, StatCase{255, 100, 683, 578}, StatCase{1, 1, 11, 5}}) {
        EXPECT_EQ(BattleAi_CalcMaxHp(c.base, c.level), c.maxHp);
        EXPECT_EQ(BattleAi_CalcAttack(c.base, c.level), c.other);
        EXPECT_EQ(BattleAi_CalcSpecial(c.base, c.level), c.other);
    }
    ComWorld world;
    BattleCrinRuntime rt{};
    // Species 152 must leave the zeroed record without HP instead of reading species data for it;
    // the next load reuses the same record with a real species.
    BattleAi_LoadBattlerFromSpecies(&rt, 152, 50);
    EXPECT_EQ(rt.hp, 0);
    BattleAi_LoadBattlerFromSpecies(&rt, kSpeciesWater, 50);
    EXPECT_EQ(rt.maxHp, BattleAi_CalcMaxHp(44, 50));
    EXPECT_EQ(rt.hp, rt.maxHp);
    EXPECT_EQ(rt.speed, BattleAi_CalcSpeed(43, 50));
    // The record carries middling genes although the stats above match the estimates made without
    // them. Anything that recomputes stats from these genes would get other numbers.
    EXPECT_EQ(rt.genes, 0x7777);
    // A creature known only by its species has no known moves. The selection then goes by the
    // candidate move tables, and a battle fills the moves in as they are used.
    EXPECT_EQ(rt.moves[0], 0);
}

// Six computer creatures whose levels make several sums of 150 to 155, against three of the player's.
void PutLevelTeams(ComWorld& world) {
    // Several triples fit the band, such as 40 + 50 + 60 = 150 and 45 + 50 + 60 = 155, and others
    // miss it, such as 60 + 70 + 65 = 195. Both kinds are needed: the first so the rule can be
    // met, the second so that it has something to refuse.
    const u8 levels[6] = {40, 50, 60, 70, 45, 65};
    for (int i = 0; i < 6; i++) {
        world.Put(1, i, {.species = kSpeciesNormal, .level = levels[i]});
    }
    for (int i = 0; i < 3; i++) {
        world.Put(0, i, {.species = kSpeciesFire});
    }
}

TEST(ComTeam, TheEasiestDifficultyOnlyBringsThreeWhoseLevelsSumTo150To155) {
    // Shows that the band is a rule of mode 0 and not a property of the teams: at mode 1 at least
    // one of the 32 selections has to fall outside it.
    bool otherSumsAtMode1 = false;
    for (u32 stir = 0; stir < 32; stir++) {
        for (const s32 mode : {0, 1}) {
            ComWorld world;
            PutLevelTeams(world);
            // Shifting by 4 puts the loop counter into the bits the stir reads, so the 32 rounds
            // cover each possible number of steps from 0 to 31.
            sComTestCount = stir << 4;
            u8 order[8] = {};
            ASSERT_EQ(world.Select(mode, order, 3), 0);
            int sum = 0;
            for (int k = 0; k < 3; k++) {
                // The order holds roster indices, so the level is looked up through it and not by
                // position k.
                sum += world.Roster(1).vorplinPicked[order[k]].level;
            }
            if (mode == 0) {
                EXPECT_GE(sum, 150) << "stir " << stir;
                EXPECT_LE(sum, 155) << "stir " << stir;
            } else if (sum < 150 || sum > 155) {
                otherSumsAtMode1 = true;
            }
        }
    }
    EXPECT_TRUE(otherSumsAtMode1);
}

TEST(ComTeam, TheThirdPickCompletesALevelSumOf150To155AndTheSwitchThresholdFollowsTheDifficulty) {
    ComWorld world;
    PutLevelTeams(world);
    u8 order[8] = {};
    // This selection is run for the sides it sets up in gBattleAi; its own picks and levels are
    // overwritten below.
    ASSERT_EQ(world.Select(1, order, 3), 0);
    gBattleAi.comPickOrder[0] = 0;
    gBattleAi.comPickOrder[1] = 1;
    gBattleAi.comSelfSide->battlers[0].crin.level = 50;
    gBattleAi.comSelfSide->battlers[1].crin.level = 50;
    struct Case {
        u8 level;
        s32 allowed;
    };
    // Both ends of the band belong to it: 50 + 50 + 50 = 150 and 50 + 50 + 55 = 155 pass, while
    // 149 and 156 are refused.
    for (const Case c : {Case{49, 0}, Case{50, 1}, Case{55, 1}, Case{56, 0}}) {
        gBattleAi.comSelfSide->battlers[2].crin.level = c.level;
        EXPECT_EQ(BattleAi_LevelSumAllowed(2, 2), c.allowed) << "50 + 50 + " << int(c.level);
    }
    for (const s32 mode : {0, 1, 2, 3}) {
        BattleAi_InitSide(gBattleAi.comSelfSide, &world.Roster(1), mode);
        // The threshold has two values, 0.5 at modes 0 and 1 and 10.0 from mode 2 up. It is the
        // lead in matchup a benched creature needs before a healthy one leaves, so 10.0
        // practically keeps the healthy one in.
        EXPECT_FLOAT_EQ(gBattleAi.comSelfSide->switchThreshold, mode < 2 ? 0.5f : 10.0f) << "mode " << mode;
    }
}

TEST(ComTeam, EqualScoresPickTheLowestIndexAndSpecies132IsPushedBackAtTheEasiestDifficulty) {
    ComWorld world;
    constexpr u8 kSpeciesExempt = 132;
    world.Put(1, 0, {.species = kSpeciesExempt});
    for (int i = 1; i < 4; i++) {
        world.Put(1, i, {.species = kSpeciesNormal});
    }
    world.Put(0, 0, {.species = kSpeciesFire});
    u8 order[8] = {};
    ASSERT_EQ(world.Select(0, order, 1), 0);
    // The side as before the picks; without chance in the scores the lowest index wins among equals.
    BattleAi_InitSide(gBattleAi.comSelfSide, &world.Roster(1), 0);
    // Clears the picks of the selection above, so that the calls below start with none of the four
    // creatures taken.
    gBattleAi.comSelfSide->usableMask = 0;
    EXPECT_EQ(BattleAi_PickNextVorplin(nullptr, 0, 0, 0), 1);
    // At mode 0 the other creatures get a bonus of 50000 that species 132 is not given, so it is
    // pushed back by a missing bonus and not by a penalty.
    EXPECT_EQ(gBattleAi.comSelfSide->battlers[0].pickScore + 50000, gBattleAi.comSelfSide->battlers[1].pickScore);
    // The calls build on each other: 1 is already taken, so the next of the equal creatures is 2.
    EXPECT_EQ(BattleAi_PickNextVorplin(nullptr, 0, 0, 0), 2);
    // With 3 out of HP, only the pushed-back creature 0 is left. It is still picked, since its low
    // score ranks it last without excluding it; after that no candidate remains and the answer is
    // -1.
    gBattleAi.comSelfSide->battlers[3].crin.hp = 0;
    EXPECT_EQ(BattleAi_PickNextVorplin(nullptr, 0, 0, 0), 0);
    EXPECT_EQ(BattleAi_PickNextVorplin(nullptr, 0, 0, 0), -1);
}

// The percent draw before (d - 1 steps) the generator's state after d steps from the selection's seed.
s32 LastDrawOf(int d) {
    gBattleAi.comLcgState = 12345;
    gBattleAi.comShiftState = 6789;
    // With d of 0 no draw is made and -1 comes back. In any case the generator is left d steps
    // past the seed, which the caller checks against the state it saved.
    s32 last = -1;
    for (int i = 0; i < d; i++) {
        last = BattleAi_RandomPercent();
    }
    return last;
}

TEST(ComTeam, ABetterLeadComesToTheFrontOnAboutHalfTheSelections) {
    int swapped = 0;
    // Records that some draw fell between 50 and 59. Without one, a limit of 60 would pass this
    // test just as well as the real limit of 50.
    bool drewFiftyToFiftyNine = false;
    for (u32 stir = 0; stir < 32; stir++) {
        ComWorld world;
        // The trainer's bonus against a 128 makes species 94 the first pick whatever chance adds; the Water
        // creature leads better.
        world.Roster(1).trainerId = 26996;
        constexpr u8 kSpeciesFavoured = 94;
        world.Put(1, 0, {.species = kSpeciesWater, .moves = {kMoveWaterGun, 0, 0, 0}});
        world.Put(1, 1, {.species = kSpeciesFavoured, .moves = {kMoveGrowl, 0, 0, 0}});
        world.Put(0, 0, {.species = kSpeciesFire});
        world.Put(0, 1, {.species = 128});
        // The player's moves are not known, so what the Fire creature may do comes from these
        // tables: Tackle is a candidate with machine number 1, and the lowest bit of the species'
        // first learnset byte says it can learn machine 1. This gives it damage to deal, so the
        // two possible leads score differently.
        ComAiTables[COM_AI_CANDIDATE_MOVES] = kMoveTackle;
        ComAiTables[COM_AI_MACHINE_NUMBERS + kMoveTackle] = 1;
        gSpeciesData[kSpeciesFire - 1].discLearnset[0] = 0x01;
        sComTestCount = stir << 4;
        u8 order[8] = {};
        ASSERT_EQ(world.Select(1, order, 2), 0);
        ASSERT_TRUE((order[0] == 1 && order[1] == 0) || (order[0] == 0 && order[1] == 1));
        // Roster index 1 is the first pick, so index 0 in front means that the better lead was
        // moved forward.
        swapped += order[0] == 0 ? 1 : 0;
        // The lead's draw is the selection's last: below 50 it comes to the front.
        const u32 lcg = gBattleAi.comLcgState;
        const u32 shift = gBattleAi.comShiftState;
        // A whole selection may draw many more times than one stir, hence the wider search. The
        // limit must exceed the number of draws or StepsTaken returns -1, which the next check
        // reports.
        const int steps = StepsTaken(12345, 6789, 4096);
        ASSERT_GT(steps, 0) << "stir " << stir;
        const s32 draw = LastDrawOf(steps);
        // LastDrawOf has rewritten the generator. Ending in the saved state proves that the replay
        // followed the same path, so that its last draw really is the selection's last.
        ASSERT_EQ(gBattleAi.comLcgState, lcg);
        ASSERT_EQ(gBattleAi.comShiftState, shift);
        EXPECT_EQ(order[0] == 0, draw < 50) << "stir " << stir << ", draw " << draw;
        drewFiftyToFiftyNine = drewFiftyToFiftyNine || (draw >= 50 && draw < 60);
        // The side's battlers follow the bringing order, each with its new party bit.
        EXPECT_EQ(gBattleAi.comSelfSide->battlers[0].crin.species, world.Roster(1).vorplinPicked[order[0]].species.id);
        // Party bits go by the new position and not the roster index: battler 1 has 1 << 1 = 2,
        // and the two bits together make the mask 3.
        EXPECT_EQ(gBattleAi.comSelfSide->battlers[1].partyBit, 2);
        EXPECT_EQ(gBattleAi.comSelfSide->usableMask, 3);
    }
    // Half of the 32 rounds would be 16; the bounds accept a quarter to three quarters.
    EXPECT_GE(swapped, 8);
    EXPECT_LE(swapped, 24);
    EXPECT_TRUE(drewFiftyToFiftyNine);
}

TEST(ComTeam, ALeadScoreCountsTwoForAnOpponentThatCannotHurtThePick) {
    ComWorld world;
    world.Put(1, 0, {.species = kSpeciesNormal, .moves = {kMoveTackle, 0, 0, 0}});
    world.Put(0, 0, {.species = kSpeciesFire});
    world.Put(0, 1, {.species = kSpeciesWater});
    u8 order[8] = {};
    ASSERT_EQ(world.Select(1, order, 1), 0);
    // The opponent's moves are unknown and no candidate list is given: it can do nothing, so a creature that hits
    // neither still leads with 2.0 per opponent; the pick stays first.
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(BattleAi_GetBestDamage(&gBattleAi.comFoeSide->battlers[0], &gBattleAi.comSelfSide->battlers[0], 0), 0);
}

// The 2.0 outweighs a foe the other pick only outdoes by a ratio between 1 and 2: the first pick, which no foe can
// hurt, keeps the lead on every selection. Counted as 1.0 it would lose it on about half of them.
TEST(ComTeam, AnOpponentThatCannotHurtThePickOutweighsAFoeOutdoneByLessThanTwice) {
    for (u32 stir = 0; stir < 32; stir++) {
        ComWorld world;
        // The trainer's bonus against a 128 makes species 94, here of rock and ground, the first pick.
        world.Roster(1).trainerId = 26996;
        constexpr u8 kSpeciesFavoured = 94;
        BattleWorld::SetSpecies(kSpeciesFavoured, 40, 50, 50, 50, 50, kTypeRock, TYPE_GROUND);
        // The raised special makes Water Gun do more to the electric foe than Thunder does in
        // return, which lifts the ratio checked below above 1.
        world.Put(1, 0, {.species = kSpeciesWater, .moves = {kMoveWaterGun, 0, 0, 0}, .special = 200});
        world.Put(1, 1, {.species = kSpeciesFavoured, .moves = {kMoveGrowl, 0, 0, 0}});
        // The electric foe's only move cannot touch ground; the 128 knows nothing.
        world.Put(0, 0, {.species = kSpeciesFast});
        world.Put(0, 1, {.species = 128});
        ComAiTables[COM_AI_CANDIDATE_MOVES] = kMoveThunder;
        ComAiTables[COM_AI_MACHINE_NUMBERS + kMoveThunder] = 1;
        gSpeciesData[kSpeciesFast - 1].discLearnset[0] = 0x01;
        sComTestCount = stir << 4;
        u8 order[8] = {};
        ASSERT_EQ(world.Select(1, order, 2), 0);
        // With a ratio of 1.5, for example, the first pick scores 2.0 + 2.0 = 4.0 against the
        // Water creature's 1.5 + 2.0 = 3.5 and stays in front. If harmless foes counted 1.0, it
        // would be 2.0 against 2.5 and the lead could change.
        EXPECT_EQ(order[0], 1) << "stir " << stir;
        if (stir == 0) {
            // Battlers stand in bringing order, so the two are found through order[0] and not by
            // their roster index.
            const ComBattler& favoured = gBattleAi.comSelfSide->battlers[order[0] == 1 ? 0 : 1];
            const ComBattler& water = gBattleAi.comSelfSide->battlers[order[0] == 1 ? 1 : 0];
            const ComBattler& electric = gBattleAi.comFoeSide->battlers[0];
            ASSERT_EQ(favoured.crin.species, kSpeciesFavoured);
            EXPECT_EQ(BattleAi_GetBestDamage(&electric, &favoured, 0), 0);
            // The test tells 2.0 from 1.0 only while this ratio lies strictly between 1 and 2, so
            // a change to the species or moves above that leaves this range is caught here.
            const f32 ratio = static_cast<f32>(BattleAi_GetBestDamage(&water, &electric, 0)) /
                              static_cast<f32>(BattleAi_GetBestDamage(&electric, &water, 0));
            EXPECT_GT(ratio, 1.0f);
            EXPECT_LT(ratio, 2.0f);
        }
    }
}

TEST(ComTeam, CountsPastTheSixPlacesAreBoundedAndLogged) {
    ComWorld world;
    Fakes::LogCapture log;
    for (int i = 0; i < 6; i++) {
        world.Put(1, i, {.species = kSpeciesNormal});
        world.Put(0, i, {.species = kSpeciesFire});
    }
    // Both counts exceed the six places of a roster. The player's is the more exposed one, as the
    // trainer bonuses walk through that pool.
    world.Info(0).numberOfVorplinCanBePicked = 200;
    world.Info(1).numberOfVorplinCanBePicked = 9;
    world.Roster(1).trainerId = 25241; // its bonuses count the opponent's pool
    // Ten entries are filled with a marker that is no roster index, so a write to places 6 or 7,
    // which the request for 8 would reach, lands inside the array and is noticed.
    u8 order[10];
    std::fill(std::begin(order), std::end(order), 0xEE);
    EXPECT_EQ(world.Select(1, order, 8), 0);
    EXPECT_EQ(gBattleAi.comPickCount, 6);
    for (int k = 0; k < 6; k++) {
        EXPECT_LT(order[k], 6);
    }
    EXPECT_EQ(order[6], 0xEE);
    EXPECT_EQ(order[7], 0xEE);
    EXPECT_TRUE(log.Contains("8 creatures asked for; 6 are picked")) << log.Text();
}

TEST(ComTeam, NoCandidateAtSomePickGivesThePlainOrder) {
    ComWorld world;
    world.Put(1, 0, {.species = kSpeciesNormal});
    // The only other creature has no HP, so the first pick succeeds and the second finds no
    // candidate.
    world.Put(1, 1, {.species = kSpeciesNormal, .hp = 0});
    world.Put(0, 0, {.species = kSpeciesFire});
    u8 order[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(world.Select(1, order, 2), -1);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    // The plain order covers just the two places asked for; the rest of the caller's array keeps
    // its 9.
    EXPECT_EQ(order[2], 9);
}

TEST(ComTeam, TheMatchupScoreAddsEachTermOfItsTable) {
    ComWorld world;
    ComAiTables[COM_AI_MATCHUP_MOVES] = kMoveWaterGun;
    // Alive, not frozen, not long badly poisoned, awake: 32768 + 16384 + 8192 + 4096.
    constexpr s32 kHealthy = 61440;
    // A type1 of 0 means that the creature keeps the type of its species. The expected value is
    // the score added, without the starting score.
    struct Case {
        const char* what;
        u8 species;
        std::initializer_list<u8> moves;
        u16 hp, speed, foeSpeed;
        u8 status, unique, rechargeTurns, type1;
        s32 expected;
    };
    // Each row changes one condition from the healthy one, so a failure points at a single term.
    // Neighbouring rows mark the limits: equal speed earns nothing and one point more earns 768;
    // two decisions of bad poisoning cost nothing and the third costs 8192.
    const Case cases[] = {
        {"healthy, as fast as the foe", kSpeciesNormal, {}, 100, 100, 100, 0, 0, 0, 0, kHealthy},
        {"faster than the foe", kSpeciesNormal, {}, 100, 101, 100, 0, 0, 0, 0, kHealthy + 768},
        {"slower than the foe", kSpeciesNormal, {}, 100, 100, 150, 0, 0, 0, 0, kHealthy},
        {"no HP", kSpeciesNormal, {}, 0, 100, 100, 0, 0, 0, 0, kHealthy - 32768},
        {"frozen", kSpeciesNormal, {}, 100, 100, 100, CRIN_STATUS_FROZEN, 0, 0, 0, kHealthy - 16384},
        {"badly poisoned for three decisions",
         kSpeciesNormal,
         {},
         100,
         100,
         100,
         0,
         UNIQUE_BADLY_POISONED,
         3,
         0,
         kHealthy - 8192},
        {"badly poisoned for two decisions",
         kSpeciesNormal,
         {},
         100,
         100,
         100,
         0,
         UNIQUE_BADLY_POISONED,
         2,
         0,
         kHealthy},
        {"asleep", kSpeciesNormal, {}, 100, 100, 100, 2, 0, 0, 0, kHealthy - 4096},
        {"a usable healing move", kSpeciesNormal, {kMoveRecover}, 100, 100, 100, 0, 0, 0, 0, kHealthy + 512},
        {"Poison type", kSpeciesGrass, {}, 100, 100, 100, 0, 0, 0, 0, kHealthy + 512},
        {"Ice type", kSpeciesNormal, {}, 100, 100, 100, 0, 0, 0, 25, kHealthy + 512},
        // Accuracy 255: 255 x 255 / 650 = 100; Water from Water against Fire 150 x 2 = 300, x 8 / 100 = 24.
        {"a matchup move", kSpeciesWater, {kMoveWaterGun}, 100, 100, 100, 0, 0, 0, 0, kHealthy + 24},
        {"a move the list does not name", kSpeciesWater, {kMoveTackle}, 100, 100, 100, 0, 0, 0, 0, kHealthy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComBattler mine{};
        mine.crin = ComWorld::Creature(c.species, c.hp, c.moves);
        mine.crin.speed = c.speed;
        mine.crin.statusCondition = c.status;
        mine.crin.uniqueStatusFlags = c.unique;
        // For a badly poisoned creature this counter holds the number of decisions spent in that
        // state, whatever its name suggests.
        mine.rechargeTurns = c.rechargeTurns;
        if (c.type1 != 0) {
            mine.crin.type1 = c.type1;
        }
        ComBattler foe{};
        foe.crin = ComWorld::Creature(kSpeciesFire);
        foe.crin.speed = c.foeSpeed;
        // A score other than 0 to begin with shows that the function adds to it and does not
        // overwrite it.
        mine.pickScore = 7;
        BattleAi_AddMatchupPickScore(&mine, &foe);
        EXPECT_EQ(mine.pickScore, 7 + c.expected);
    }
}

struct TrainerCase {
    const char* name;
    s32 trainerId;
    u8 species;
    std::vector<u8> opponents;
    s32 mode;
    s32 expected;
};

TEST(ComTeam, TrainerBonusesFollowTheirTable) {
    // Bonuses add up: 103 against a Ground type at mode 0 gets 50000 + 5000 = 55000. They can also
    // go down: 121 for 38380 starts from 10000, rises to 15000 against a 149 and falls to 5000
    // against a 124.
    const std::vector<TrainerCase> cases = {
        {"not listed", 1, kSpeciesNormal, {kSpeciesFire}, 1, 0},
        {"not listed, easiest difficulty", 1, kSpeciesNormal, {kSpeciesFire}, 0, 50000},
        {"101 for its trainer", 20423, 101, {kSpeciesFire}, 1, 10000},
        {"101 for another", 20424, 101, {kSpeciesFire}, 1, 0},
        {"94 against a 128", 26996, 94, {128}, 1, 30000},
        {"94 without one", 26996, 94, {kSpeciesFire}, 1, 0},
        {"51 against Electric or Poison", 7, 51, {kSpeciesGrass}, 1, 5000},
        {"103 above the easiest difficulty", 1, 103, {kSpeciesFire}, 2, 1000},
        {"103 against a Ground type", 49404, 103, {kSpeciesRock}, 0, 55000},
        {"128 for 38380 against nothing listed", 38380, 128, {kSpeciesFire}, 1, 5000},
        {"128 for 38380 against a 51", 38380, 128, {51}, 1, 10000},
        {"135 for 38380 without Ground types", 38380, 135, {kSpeciesFire}, 1, 5000},
        {"135 for 37903 against Water and a 103", 37903, 135, {kSpeciesWater, 103}, 1, 10000},
        {"130 for 25241 against few Electric types", 25241, 130, {kSpeciesFast}, 1, 10000},
        {"130 for 25241 against two Electric types", 25241, 130, {kSpeciesFast, kSpeciesFast}, 1, 0},
        {"132 at the easiest difficulty", 1, 132, {kSpeciesFire}, 0, 0},
        {"121 for 38380 against nothing listed", 38380, 121, {kSpeciesFire}, 1, 10000},
        {"121 for 38380 against a 149", 38380, 121, {149}, 1, 15000},
        {"121 for 38380 against a 124", 38380, 121, {124}, 1, 5000},
        {"121 for 15454", 15454, 121, {kSpeciesFire}, 1, 5000},
        {"121 for 33082 against a 143", 33082, 121, {143}, 1, 10000},
        {"121 for 33082 without a 103 or 143", 33082, 121, {kSpeciesFire}, 1, 0},
        {"121 for 49404 against a Ground type", 49404, 121, {kSpeciesRock}, 1, 5000},
        {"121 for 49404 without one", 49404, 121, {kSpeciesFire}, 1, 0},
        {"121 for 26996", 26996, 121, {kSpeciesFire}, 1, 10000},
        {"121 for 52606", 52606, 121, {kSpeciesFire}, 1, 10000},
        {"121 for another", 20423, 121, {kSpeciesFire}, 1, 0},
    };
    for (const TrainerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each row keeps the opponents of a longer row from counting in the next
        // one.
        ComWorld world;
        world.Roster(1).trainerId = c.trainerId;
        world.Put(1, 0, {.species = c.species});
        for (size_t i = 0; i < c.opponents.size(); i++) {
            world.Put(0, static_cast<int>(i), {.species = c.opponents[i]});
        }
        u8 order[8] = {};
        ASSERT_EQ(world.Select(c.mode, order, 1), 0);
        ComBattler& mine = gBattleAi.comSelfSide->battlers[0];
        // The selection has already scored this battler, chance included, so the score is cleared
        // to leave the trainer's share alone.
        mine.pickScore = 0;
        BattleAi_AddTrainerPickScore(&mine, 0);
        EXPECT_EQ(mine.pickScore, c.expected);
    }
}

} // namespace
