/*
 * Models both sides from their rosters and picks which of the computer's creatures fight, and in
 * what order. BattleAi_SelectTeam seeds the random state, fills both sides and sets the shared
 * pointers in gBattleAi before it calls BattleAi_PickTeam, since the scoring reads both sides
 * through those pointers. Each pick scores the remaining candidates, takes the best one allowed
 * and marks it in usableMask. Its index goes into comPickOrder before the next pick, because the
 * level-sum rule and the trainer bonus look back at earlier picks. At the end the battlers are
 * moved so that battler k is pick k.
 */
#include "game/battle/ai/com_team.h"

#include "game/battle/ai/com_estimate.h"
#include "game/battle/ai/com_tables.h"

#include <algorithm>
#include <cstring>

using namespace ComAi;

namespace {

constexpr u32 kTeamLcgSeed = 12345;
constexpr u32 kTeamShiftSeed = 6789;
constexpr s32 kTeamStatTerm = 63; // floor(sqrt(65535)) / 4: full stat experience
// Stored in an estimated creature's record; the stat formulas below add nothing for genes.
constexpr u16 kTeamEstimateGenes = 0x7777;
constexpr u8 kTeamRevealedMoveMp = 16;
constexpr u8 kTeamComputerRoster = 0x02;
constexpr f32 kTeamLowSwitchThreshold = 0.5f;
constexpr f32 kTeamHighSwitchThreshold = 10.0f;
constexpr s32 kTeamLevelSumLow = 150;
constexpr s32 kTeamLevelSumHigh = 155;

// Integer division drops the fraction before the 5 is added: base 100 at level 50 gives 50 * 263 /
// 100 = 131, so 136.
s32 TeamCalcStat(s32 base, s32 level) {
    return level * (2 * base + kTeamStatTerm) / 100 + 5;
}

// How many creatures the roster lets the battle pick from: its info's byte, bounded by the six slots.
int TeamPickableCount(const TeamRoster& roster) {
    if (roster.rosterInfo == nullptr) {
        Battle_ReportFault(BattleFault::RosterIndex, "computer player: a roster without its roster info; none picked");
        return 0;
    }
    // The raw byte is kept so that the fault shows the value the roster held; the bounded count is
    // what callers get.
    const int count = roster.rosterInfo->numberOfVorplinCanBePicked;
    if (count > COM_SIDE_BATTLERS) {
        Battle_ReportFault(BattleFault::RosterIndex, "computer player: a roster offers {} creatures; 6 are read",
                           count);
    }
    return ComBoundedCount(count);
}

// A zeroed battler has no hit points, so slots that BattleAi_InitSide skipped drop out here. With
// wantPicked 0 the unpicked battlers qualify, otherwise those whose bit is already in usableMask.
bool TeamIsCandidate(const ComSide& side, int i, s32 wantPicked) {
    const bool picked = (side.usableMask & (1u << i)) != 0;
    return side.battlers[i].crin.hp != 0 && (wantPicked == 0 ? !picked : picked);
}

// The pick's lead score: how it fares against each opposing creature that still fights.
f32 TeamLeadScore(const ComBattler& mine) {
    f32 score = 0.0f;
    for (const ComBattler& foe : gBattleAi.comFoeSide->battlers) {
        if (foe.crin.hp == 0) {
            continue;
        }
        const s32 theirs = BattleAi_GetBestDamage(&foe, &mine, 0);
        // A foe that can do no damage is worth a flat 2.0, which also keeps the division below
        // from dividing by zero. Otherwise dealing 60 and taking 40 adds 1.5.
        if (theirs == 0) {
            score += 2.0f;
        } else {
            score += static_cast<f32>(BattleAi_GetBestDamage(&mine, &foe, 0)) / static_cast<f32>(theirs);
        }
    }
    return score;
}

// Adds to a pickScore that the caller has reset. With a foe given, that one matchup counts; with
// null, the matchups against the opposing creatures that can fight are summed.
void TeamScoreCandidate(ComSide& side, ComBattler& mine, ComBattler* foe, s32 addRandom, s32 pickIndex) {
    if (foe != nullptr) {
        BattleAi_AddMatchupPickScore(&mine, foe);
    } else {
        for (const ComBattler& other : gBattleAi.comFoeSide->battlers) {
            if (other.crin.hp != 0 && other.crin.species != 0 && other.crin.level != 0) {
                BattleAi_AddMatchupPickScore(&mine, &other);
            }
        }
    }
    if (addRandom != 0 && BattleAi_RandomPercent() < 40) {
        BattleAi_AddRandomPickScore(&mine);
    }
    // Chance grows with the mode: from 2 up it adds 1000 for each percent drawn, in mode 1 at most
    // 6000, and in mode 0 nothing here.
    if (side.mode >= 2) {
        mine.pickScore += BattleAi_RandomPercent() * 1000;
    } else if (side.mode == 1) {
        BattleAi_AddRandomPickScore(&mine);
    }
    BattleAi_AddTrainerPickScore(&mine, pickIndex);
}

s32 TeamLevel(int battler) {
    return gBattleAi.comSelfSide->battlers[battler].crin.level;
}

bool TeamInLevelSum(s32 sum) {
    return sum >= kTeamLevelSumLow && sum <= kTeamLevelSumHigh;
}

} // namespace

extern "C" {

// Same term as the other stats, but level + 10 is added in place of 5: base 100 at level 50 gives
// 131 + 50 + 10 = 191.
s32 BattleAi_CalcMaxHp(s32 base, s32 level) {
    return level * (2 * base + kTeamStatTerm) / 100 + level + 10;
}

s32 BattleAi_CalcAttack(s32 base, s32 level) {
    return TeamCalcStat(base, level);
}

s32 BattleAi_CalcDefense(s32 base, s32 level) {
    return TeamCalcStat(base, level);
}

s32 BattleAi_CalcSpeed(s32 base, s32 level) {
    return TeamCalcStat(base, level);
}

s32 BattleAi_CalcSpecial(s32 base, s32 level) {
    return TeamCalcStat(base, level);
}

// A species without a record leaves the runtime untouched, so a zeroed battler keeps 0 hit points
// and is no candidate. Moves and MP are not filled in, as species and level don't tell them.
void BattleAi_LoadBattlerFromSpecies(BattleCrinRuntime* runtime, s32 species, s32 level) {
    const SpeciesData* data = ComSpeciesRecord(species);
    if (data == nullptr) {
        return;
    }
    runtime->species = static_cast<u8>(species);
    runtime->maxHp = runtime->hp = static_cast<u16>(BattleAi_CalcMaxHp(data->baseHitPoints, level));
    runtime->type1 = data->type1;
    runtime->type2 = data->type2;
    runtime->genes = kTeamEstimateGenes;
    runtime->level = static_cast<u8>(level);
    runtime->modifiedAttack = static_cast<u16>(BattleAi_CalcAttack(data->baseAttack, level));
    runtime->modifiedDefense = static_cast<u16>(BattleAi_CalcDefense(data->baseDefense, level));
    runtime->speed = static_cast<u16>(BattleAi_CalcSpeed(data->baseSpeed, level));
    runtime->modifiedSpecial = static_cast<u16>(BattleAi_CalcSpecial(data->baseSpecial, level));
}

void BattleAi_LoadBattlerFromPartyCrin(BattleCrinRuntime* runtime, const BattleCrin* crin) {
    runtime->species = crin->species.id;
    runtime->hp = crin->hp;
    runtime->statusCondition = crin->statusCondition;
    runtime->type1 = crin->type1;
    runtime->type2 = crin->type2;
    int to = 0;
    // Moves are packed to the front, so readers may stop at the first 0. Slots past the last move
    // are not written, which relies on the caller having zeroed the runtime.
    for (const u8 move : crin->moves) {
        if (move != 0) {
            runtime->moves[to++] = move;
        }
    }
    runtime->genes = crin->genes;
    runtime->level = crin->level;
    runtime->maxHp = crin->maxHp;
    runtime->modifiedAttack = crin->attack;
    runtime->modifiedDefense = crin->defense;
    runtime->speed = crin->speed;
    runtime->modifiedSpecial = crin->special;
    // MP stays by slot, as the roster stores it.
    std::memcpy(runtime->mp, crin->mp, sizeof runtime->mp);
}

// The mode sets how large a lead in damage ratio a switch needs at the start of the battle. Slots
// that can't fight still get their side pointer and party bit, but the rest of their battle state
// stays zero.
void BattleAi_InitSide(ComSide* side, TeamRoster* roster, s32 mode) {
    side->roster = roster;
    side->mode = static_cast<u8>(mode);
    side->lastOpponentSlot = COM_NO_OPPONENT;
    side->spare = 255;
    side->switchThreshold = mode < 2 ? kTeamLowSwitchThreshold : kTeamHighSwitchThreshold;
    const int pickable = TeamPickableCount(*roster);
    const bool computer = (roster->isHuman & kTeamComputerRoster) != 0;
    for (int i = 0; i < COM_SIDE_BATTLERS; i++) {
        const BattleCrin& r = roster->vorplinPicked[i];
        ComBattler& b = side->battlers[i];
        // Clearing must come before the side pointer and party bit are set, or it would wipe them.
        std::memset(static_cast<void*>(&b), 0, sizeof b);
        b.side = side;
        b.partyBit = static_cast<u8>(1u << i);
        b.species = r.species.id;
        b.revealedMoveMp = kTeamRevealedMoveMp;
        if (i >= pickable || r.species.id == 0 || r.hp == 0 || r.maxHp == 0 || r.level == 0) {
            continue;
        }
        // The computer's own creatures are copied exactly, while the other side is estimated from
        // species and level, so its moves start out unknown.
        if (computer) {
            BattleAi_LoadBattlerFromPartyCrin(&b.crin, &r);
            // Starting level with the hit points keeps the first turn from reading them as a
            // change.
            b.prevHp = b.crin.hp;
        } else {
            BattleAi_LoadBattlerFromSpecies(&b.crin, r.species.id, r.level);
        }
        // Counts the leading moves up to an empty slot or move 102: moves 10, 20, 102, 0 give 2.
        // BattleAi_CopyVisibleBattleState takes this count as the slot where a copied move
        // appears.
        while (b.moveCount < kComMoveSlots && r.moves[b.moveCount] != 0 && r.moves[b.moveCount] != kComMove102) {
            b.moveCount++;
        }
    }
}

// Writes n roster positions to order and returns 0, or writes 0, 1, 2 and so on and returns -1
// when a pick found no candidate. The caller's order must have room for n entries, at most six.
s32 BattleAi_SelectTeam(TeamRoster* rosterA, TeamRoster* rosterB, s32 mode, u8* order, s32 n) {
    if (n < 0 || n > COM_SIDE_BATTLERS) {
        Battle_ReportFault(BattleFault::RosterIndex, "computer player: {} creatures asked for; {} are picked", n,
                           ComBoundedCount(n));
        n = ComBoundedCount(n);
    }
    gBattleAi.comLcgState = kTeamLcgSeed;
    gBattleAi.comShiftState = kTeamShiftSeed;
    BattleAi_StirRandom();
    std::memset(static_cast<void*>(gBattleAi.comSides), 0, sizeof gBattleAi.comSides);
    gBattleAi.comLastAction = COM_NO_ACTION;
    const bool aIsComputer = (rosterA->isHuman & kTeamComputerRoster) != 0;
    // Side 0 is the computer's. If roster A lacks the computer bit, roster B takes side 0 whatever
    // its own flag says.
    ComSide& sideOfA = gBattleAi.comSides[aIsComputer ? 0 : 1];
    ComSide& sideOfB = gBattleAi.comSides[aIsComputer ? 1 : 0];
    BattleAi_InitSide(&sideOfA, rosterA, mode);
    BattleAi_InitSide(&sideOfB, rosterB, mode);
    gBattleAi.comSelfSide = &gBattleAi.comSides[0];
    gBattleAi.comFoeSide = &gBattleAi.comSides[1];
    gBattleAi.comSelfBattler = &gBattleAi.comSelfSide->battlers[0];
    gBattleAi.comFoeBattler = &gBattleAi.comFoeSide->battlers[0];
    std::memset(gBattleAi.comPickOrder, 0, COM_SIDE_BATTLERS);
    const s32 result = BattleAi_PickTeam(n);
    for (s32 k = 0; k < n; k++) {
        order[k] = result == 0 ? gBattleAi.comPickOrder[k] : static_cast<u8>(k);
    }
    return result;
}

s32 BattleAi_PickTeam(s32 n) {
    n = ComBoundedCount(n);
    // Set before the picks; the turn code later uses it as the number of battlers in play.
    gBattleAi.comPickCount = n;
    for (s32 p = 0; p < n; p++) {
        const s32 k = BattleAi_PickNextVorplin(nullptr, 0, 1, p);
        if (k < 0) {
            return -1;
        }
        gBattleAi.comPickOrder[p] = static_cast<u8>(k);
    }
    ComSide& side = *gBattleAi.comSelfSide;
    // The first pick keeps the lead unless another scores strictly higher. Even then the swap
    // happens on a draw below 50.
    int lead = 0;
    f32 bestScore = 0.0f;
    for (s32 j = 0; j < n; j++) {
        const f32 score = TeamLeadScore(side.battlers[gBattleAi.comPickOrder[j]]);
        if (score > bestScore) {
            bestScore = score;
            lead = j;
        }
    }
    if (lead != 0 && BattleAi_RandomPercent() < 50) {
        std::swap(gBattleAi.comPickOrder[0], gBattleAi.comPickOrder[lead]);
    }
    // The reordering reads from a copy, since writing in place would destroy battlers still
    // needed: with order 2, 0, 1, position 0 is overwritten before position 1 asks for the old
    // battler 0.
    std::memcpy(static_cast<void*>(gBattleAi.comSwapBattlers), side.battlers, sizeof gBattleAi.comSwapBattlers);
    for (s32 k = 0; k < n; k++) {
        side.battlers[k] = gBattleAi.comSwapBattlers[gBattleAi.comPickOrder[k]];
        // Party bits follow the new positions, because the turn code compares them with the
        // position it chose.
        side.battlers[k].partyBit = static_cast<u8>(1u << k);
    }
    // From here a bit stands for a team position, not a roster slot: three picks give 7. The
    // battlers from n up keep stale contents and lie outside this mask.
    side.usableMask = static_cast<u8>((1u << n) - 1u);
    return 0;
}

s32 BattleAi_PickNextVorplin(ComBattler* foe, s32 wantPicked, s32 addRandom, s32 pickIndex) {
    ComSide& side = *gBattleAi.comSelfSide;
    for (int i = 0; i < COM_SIDE_BATTLERS; i++) {
        ComBattler& mine = side.battlers[i];
        // Scores are added up by several functions, so each call starts them afresh.
        mine.pickScore = -1;
        if (TeamIsCandidate(side, i, wantPicked)) {
            TeamScoreCandidate(side, mine, foe, addRandom, pickIndex);
        }
    }
    int chosen = -1;
    for (int i = 0; i < COM_SIDE_BATTLERS; i++) {
        if (!TeamIsCandidate(side, i, wantPicked)) {
            continue;
        }
        // The level sum applies to new picks, not to a choice among creatures already picked.
        if (wantPicked == 0 && BattleAi_IsPickAllowed(pickIndex, i) == 0) {
            continue;
        }
        // The first allowed candidate is taken at any score, and a tie stays with the lower index.
        if (chosen < 0 || side.battlers[i].pickScore > side.battlers[chosen].pickScore) {
            chosen = i;
        }
    }
    if (chosen >= 0) {
        side.usableMask = static_cast<u8>(side.usableMask | (1u << chosen));
    }
    return chosen;
}

// Adds one matchup's worth of points, dominated by the creature's condition: able to fight, not
// frozen, not badly poisoned for more than 2 turns and awake makes 61440. When a pick is scored
// against several foes, these terms count once for each foe.
void BattleAi_AddMatchupPickScore(ComBattler* mine, const ComBattler* foe) {
    const BattleCrinRuntime& crin = mine->crin;
    s32 score = 0;
    score += crin.hp != 0 ? 32768 : 0;
    score += ComIsFrozen(crin) ? 0 : 16384;
    score += ComIsBadlyPoisoned(crin) && mine->rechargeTurns > 2 ? 0 : 8192;
    score += ComIsAsleep(crin) ? 0 : 4096;
    score += BattleAi_FindUsableHealingMove(mine) != 0 ? 512 : 0;
    score += BattleAi_HasType(mine, 25) != 0 || BattleAi_HasType(mine, TYPE_POISON) != 0 ? 512 : 0;
    score += foe->crin.speed < crin.speed ? 768 : 0;
    for (int slot = 0; slot < kComMoveSlots && crin.moves[slot] != 0; slot++) {
        const s32 move = crin.moves[slot];
        if (BattleAi_CanUseMove(mine, move) == 0 || !ComInList(move, COM_AI_MATCHUP_MOVES, COM_AI_MATCHUP_MOVE_COUNT)) {
            continue;
        }
        const s32 a = ComMoveRecord(move).accuracy;
        // For accuracy 255 and a returned multiplier of 200: 255 * 255 / 650 = 100, t = 16, so the
        // move adds 16. Each division drops its fraction.
        const s32 t = BattleAi_GetTypeMultiplier(mine, foe, move) * 8 / 100;
        score += (a * a / 650) * t / 100;
    }
    mine->pickScore += score;
}

void BattleAi_AddRandomPickScore(ComBattler* battler) {
    BattleAi_StirRandom();
    // The low four bits of the draw give 0 to 15, so 0 to 6000 points in steps of 400.
    battler->pickScore += (BattleAi_RandomPercent() & 15) * 400;
}

s32 BattleAi_IsPickAllowed(s32 pickIndex, s32 candidate) {
    return gBattleAi.comSelfSide->mode != 0 || BattleAi_LevelSumAllowed(pickIndex, candidate) != 0 ? 1 : 0;
}

// Needs the earlier picks in comPickOrder. The first pick and those after the third are free; the
// third must bring the sum into range, so after 50 and 50 a level of 50 to 55 passes and 56 fails.
s32 BattleAi_LevelSumAllowed(s32 pickIndex, s32 candidate) {
    if (pickIndex == 0 || pickIndex > 2) {
        return 1;
    }
    const s32 first = TeamLevel(gBattleAi.comPickOrder[0]);
    const s32 mine = TeamLevel(candidate);
    if (pickIndex == 2) {
        return TeamInLevelSum(first + TeamLevel(gBattleAi.comPickOrder[1]) + mine) ? 1 : 0;
    }
    // The second pick looks ahead: some third creature, neither the first pick nor the candidate,
    // must be able to bring the sum into range. Without this the third pick could be left with no
    // candidate.
    for (int t = 0; t < COM_SIDE_BATTLERS; t++) {
        if (t != candidate && t != gBattleAi.comPickOrder[0] && TeamInLevelSum(TeamLevel(t) + first + mine)) {
            return 1;
        }
    }
    return 0;
}

} // extern "C"
