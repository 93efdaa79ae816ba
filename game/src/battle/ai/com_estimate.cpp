/*
 * Estimates how much damage a move would do, and answers the questions about moves, speed, HP and
 * sleep that the computer player's choice rests on. BattleCalc_EstimateDamage runs its steps in a
 * fixed order, and they hand power, stats, level and damage to one another through gBattleRecords,
 * not as arguments. BattleAi_EstimateDamage corrects that raw figure by move, and
 * BattleAi_GetBestDamage takes the largest corrected figure over moves that are known or could be
 * known. Move id 0 marks an empty slot, and the move lookups return it as their answer for no.
 */
#include "game/battle/ai/com_estimate.h"

#include "game/battle/ai/com_tables.h"

#include <algorithm>

using namespace ComAi;

namespace {

constexpr u16 kEstimateDamageCap = 996;
// These three are values of a move record's effect field, while the lists below hold move ids; 41
// appears as both.
constexpr u8 kEstimateSelfDestruct = 7;
constexpr u8 kEstimateHalving = 40;
constexpr u8 kEstimateFixedDamage = 41;

// Moves whose estimate is 0 whatever the numbers say (138 only against a creature awake).
constexpr u8 kEstimateNoDamageMoves[] = {73, 79, 86, 95, 100, 104, 105, 107, 109, 115, 120, 135, 142, 153, 156};
constexpr u8 kEstimateOneAndThreeQuarterMoves[] = {2, 75, 152, 163};
constexpr u8 kEstimateDoubledMoves[] = {3, 4, 20, 24, 31, 35, 41, 42, 83, 128, 131, 140, 154, 155};
constexpr u8 kEstimateChargeMoves[] = {13, 76, 130, 143};

template <size_t N> bool EstimateListHas(const u8 (&list)[N], s32 move) {
    return std::find(std::begin(list), std::end(list), move) != std::end(list);
}

bool EstimateHasMove(const BattleCrinRuntime& crin, s32 move) {
    return std::find(std::begin(crin.moves), std::end(crin.moves), move) != std::end(crin.moves);
}

// Every type-chart row of `type` against either of the defender's types, applied in chart order.
template <typename Apply> void EstimateWalkChart(u8 type, const BattleCrinRuntime& defender, Apply apply) {
    // Rows are three bytes: attacking type, defending type and multiplier in tenths. The end
    // marker stops the walk, and the size test keeps the row inside the table should the marker be
    // absent.
    for (int at = BATTLE_CONSTANTS_TYPE_CHART;
         at + 3 <= BATTLE_CONSTANTS_SIZE && BattleConstants[at] != BATTLE_TYPE_CHART_END; at += 3) {
        const u8* row = &BattleConstants[at];
        // One test covers both of the defender's types, so a creature with the same type in both
        // fields gets the row once, not twice.
        if (row[0] == type && (row[1] == defender.type1 || row[1] == defender.type2)) {
            apply(row[2]);
        }
    }
}

// The attacker's moves in slot order up to the first empty slot.
template <typename Visit> void EstimateForEachMove(const BattleCrinRuntime& crin, Visit visit) {
    for (int slot = 0; slot < kComMoveSlots && crin.moves[slot] != 0; slot++) {
        visit(slot, crin.moves[slot]);
    }
}

bool EstimateIsComputerSide(const ComBattler& battler) {
    return battler.side != nullptr && battler.side->roster != nullptr && (battler.side->roster->isHuman & 0x02) != 0;
}

} // namespace

extern "C" {

u16 BattleCalc_EstimateDamage(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender, s32 move) {
    // The critical flag is set aside and put back around the estimate; the other shared terms keep
    // the estimate's values afterwards.
    gBattleRecords.battleTurnFlags.savedCriticalResult = gBattleRecords.battleTurnFlags.criticalResult;
    gBattleRecords.battleTurnFlags.criticalResult = 0;
    BattleAi_PrepareDamageCalcState(attacker, defender, move);
    BattleCalc_AddBaseDamage();
    BattleCalc_ApplyTypeEffectAndSameTypeBonus(attacker, defender);
    gBattleRecords.battleTurnFlags.criticalResult = gBattleRecords.battleTurnFlags.savedCriticalResult;
    // This comes after the type step because it overwrites the damage: a fixed amount stands even
    // where the chart brought the damage to 0.
    BattleAi_ApplyMoveEffectDamageOverride(attacker, defender, move);
    return gBattleRecords.battleDamage;
}

void BattleAi_PrepareDamageCalcState(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender, s32 move) {
    const MoveData record = ComMoveRecord(move);
    gBattleRecords.battleEstimateMove = {record.moveId, record.effect,   record.power,
                                         record.type,   record.accuracy, record.mp};
    gBattleRecords.battleDamage = 0;
    gBattleRecords.battleMovePower = record.power;
    // The attack, defense and level left from before drop out of the result, since the base
    // multiplies by a power of 0 and comes to 0 + 2 = 2 before the type step.
    if (record.power == 0) {
        return;
    }
    const bool special = record.type >= TYPE_FIRST_SPECIAL;
    u16 defense = special ? defender->modifiedSpecial : defender->modifiedDefense;
    const u8 screen = special ? UNIQUE_SPECIAL_SCREEN : UNIQUE_PHYSICAL_SCREEN;
    if ((defender->uniqueStatusFlags & screen) != 0) {
        defense = static_cast<u16>(defense * 2);
    }
    u16 attack = special ? attacker->modifiedSpecial : attacker->modifiedAttack;
    // Both stats are scaled together, after the screen has doubled defense: attack 300 against 150
    // behind a screen becomes 75 against 75. With one of them at 255 or less, neither is changed.
    if (attack > 255 && defense > 255) {
        attack /= 4;
        defense /= 4;
    }
    gBattleRecords.battleAttackStat = attack;
    gBattleRecords.battleDefenseStat = defense;
    gBattleRecords.battleAttackerLevel = attacker->level;
}

void BattleCalc_AddBaseDamage(void) {
    if (gBattleRecords.battleEstimateMove.effect == kEstimateSelfDestruct) {
        gBattleRecords.battleDefenseStat = std::max<u16>(gBattleRecords.battleDefenseStat / 2, 1);
    }
    if (gBattleRecords.battleDefenseStat == 0) {
        gBattleRecords.battleDefenseStat = 1;
    }
    // Dividing last loses less to rounding. Level 50, attack 100, power 80 and defense 100 give
    // 100 * 80 * 22 / 100 / 50 = 35, and 37 after the added 2.
    const u32 base = u32{gBattleRecords.battleAttackStat} * gBattleRecords.battleMovePower *
                     (gBattleRecords.battleAttackerLevel * 2u / 5u + 2u) / gBattleRecords.battleDefenseStat / 50u;
    gBattleRecords.battleDamage =
        static_cast<u16>(std::min(static_cast<u16>(base + gBattleRecords.battleDamage), kEstimateDamageCap) + 2);
}

void BattleCalc_ApplyTypeEffectAndSameTypeBonus(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender) {
    const u8 type = gBattleRecords.battleEstimateMove.type;
    if (type == attacker->type1 || type == attacker->type2) {
        gBattleRecords.battleDamage = static_cast<u16>(gBattleRecords.battleDamage + gBattleRecords.battleDamage / 2);
    }
    EstimateWalkChart(type, *defender, [](u8 multiplier) {
        // Each row rounds down on its own, so chart order can matter: 37 through 5 and then 20
        // gives 18 and 36, but through 20 and then 5 gives 74 and 37. A multiplier of 0 leaves 0
        // for the rest of the walk.
        gBattleRecords.battleDamage = static_cast<u16>(u32{multiplier} * gBattleRecords.battleDamage / 10);
    });
}

void BattleAi_ApplyMoveEffectDamageOverride(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender,
                                            s32 move) {
    const u8 level = attacker->level;
    if (gBattleRecords.battleEstimateMove.effect == kEstimateFixedDamage) {
        switch (move) {
        case 49:
            gBattleRecords.battleDamage = 20;
            break;
        case 69:
        case 101:
            gBattleRecords.battleDamage = level;
            break;
        case 82:
            gBattleRecords.battleDamage = 40;
            break;
        default:
            // Level 50 gives 25 + 12 = 37; the two divisions round separately.
            gBattleRecords.battleDamage = static_cast<u16>(level / 2 + level / 4);
            break;
        }
    } else if (gBattleRecords.battleEstimateMove.effect == kEstimateHalving) {
        gBattleRecords.battleDamage = std::max<u16>(defender->hp / 2, 1);
    }
}

s32 BattleAi_EstimateDamage(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender, s32 move) {
    const s32 d = BattleCalc_EstimateDamage(attacker, defender, move);
    if (EstimateListHas(kEstimateNoDamageMoves, move) || (move == kComMove138 && !ComIsAsleep(*defender))) {
        return 0;
    }
    const s32 evasion = defender->statStages[STAT_EVASION];
    // The tests on d and evasion come first, so a number is drawn only when it matters. Evasion 8
    // gives up the hit from a draw of 60, evasion 12 from a draw of 20; the move then counts as 1,
    // just above no effect.
    if (d >= 6 && evasion >= 8 && BattleAi_RandomPercent() >= 140 - 10 * evasion) {
        return 1;
    }
    if (EstimateListHas(kEstimateOneAndThreeQuarterMoves, move)) {
        // The parts round down separately: 10 gives 10 + 2 + 5 = 17.
        return d + d / 4 + d / 2;
    }
    if (EstimateListHas(kEstimateDoubledMoves, move)) {
        return 2 * d;
    }
    if (move == 12 || move == 32) {
        return defender->type1 == 8 || defender->type2 == 8 ? 0 : d;
    }
    if (EstimateListHas(kEstimateChargeMoves, move)) {
        // A flat 10 replaces d when the attacker is slower or the defender holds one of the two
        // moves; equal speed does not count as slower.
        const bool slower = attacker->speed < defender->speed;
        return slower || EstimateHasMove(*defender, kComMove019) || EstimateHasMove(*defender, kComMove091) ? 10 : d;
    }
    if (move == 90) {
        return defender->type1 == 2 || defender->type2 == 2 ? 0 : d;
    }
    if (move == 162) {
        return defender->hp / 2;
    }
    return d;
}

s32 BattleAi_GetBestDamage(const ComBattler* attacker, const ComBattler* defender, s32 allowBoom) {
    s32 best = 0;
    const auto consider = [&](s32 move) {
        best = std::max(best, BattleAi_EstimateDamage(&attacker->crin, &defender->crin, move));
    };
    // A filled fourth slot means the move set is complete, so nothing has to be guessed from the
    // species. This branch does not look at allowBoom.
    if (EstimateIsComputerSide(*attacker) || attacker->crin.moves[3] != 0) {
        EstimateForEachMove(attacker->crin, [&](int, u8 move) {
            if (BattleAi_CanUseMove(attacker, move) != 0) {
                consider(move);
            }
        });
        return best;
    }
    for (int i = 0; i < COM_AI_CANDIDATE_MOVE_COUNT; i++) {
        const s32 move = ComAiTables[COM_AI_CANDIDATE_MOVES + i];
        if (move == 0 || (ComIsBoomMove(move) && allowBoom <= 0)) {
            continue;
        }
        if (BattleAi_MayKnowMove(attacker, move) != 0) {
            consider(move);
        }
    }
    return best;
}

s32 BattleAi_GetTypeMultiplier(const ComBattler* attacker, const ComBattler* defender, s32 move) {
    const MoveData record = ComMoveRecord(move);
    if (move == 0 || record.power == 0) {
        return 100;
    }
    // Percent, while chart multipliers are tenths: 150 through a row of 20 gives 300, and a
    // further row of 5 brings it back to 150.
    s32 m = record.type == attacker->crin.type1 || record.type == attacker->crin.type2 ? 150 : 100;
    EstimateWalkChart(record.type, defender->crin, [&](u8 multiplier) { m = m * multiplier / 10; });
    return m;
}

s32 BattleAi_SpeciesHasLearnsetBit(s32 species, s32 bit) {
    const SpeciesData* data = ComSpeciesRecord(species);
    if (data == nullptr || bit < 0 || bit >= 56) {
        return 0;
    }
    u8 byte = data->discLearnset[bit / 8];
    if (bit >= 48) {
        // Machines the learnset bytes leave out for these species.
        if (species == 12 || species == 48 || species == 49) {
            byte |= 0x40;
        }
        if (species == 50 || species == 51 || species == 141) {
            byte |= 0x04;
        }
        if (species == 6) {
            byte |= 0x08;
        }
    }
    return (byte >> (bit % 8)) & 1;
}

s32 BattleAi_SpeciesCanLearnMove(const ComBattler* battler, s32 move) {
    const s32 species = battler->crin.species;
    const s32 q = ComMachineNumber(move);
    if (move == 0 || q == 0 || species == 0) {
        return 0;
    }
    if (q <= 55) {
        return BattleAi_SpeciesHasLearnsetBit(species, q - 1) != 0 ? move : 0;
    }
    // Numbers above 55 use a separate word: 64 reads bit 8 and 87 reads bit 31. Numbers 56 to 63
    // come out at 32 to 39 and are turned down, which also keeps the shift below 32.
    const s32 bit = q % 32 + 8;
    if (bit > 31) {
        return 0;
    }
    return ((ComLearnWord(species) >> bit) & 1u) != 0 ? move : 0;
}

s32 BattleAi_MayKnowMove(const ComBattler* battler, s32 move) {
    const BattleCrinRuntime& crin = battler->crin;
    for (int slot = 0; slot < kComMoveSlots && crin.moves[slot] != 0; slot++) {
        if (crin.moves[slot] == move && crin.mp[slot] != 0) {
            return move;
        }
    }
    return BattleAi_SpeciesCanLearnMove(battler, move);
}

s32 BattleAi_CanUseMove(const ComBattler* battler, s32 move) {
    const BattleCrinRuntime& crin = battler->crin;
    if (move == 0 || move == crin.disabledMove) {
        return 0;
    }
    for (int slot = 0; slot < kComMoveSlots && crin.moves[slot] != 0; slot++) {
        // Tested per slot, so a second copy of the move with mp left still makes it usable.
        if (crin.moves[slot] == move && (crin.mp[slot] & kComMpMask) != 0) {
            return move;
        }
    }
    return 0;
}

s32 BattleAi_FindUsableHealingMove(const ComBattler* battler) {
    const BattleCrinRuntime& crin = battler->crin;
    for (int slot = 0; slot < kComMoveSlots && crin.moves[slot] != 0; slot++) {
        const s32 move = crin.moves[slot];
        if (ComIsHealingMove(move) && BattleAi_CanUseMove(battler, move) != 0) {
            return move;
        }
    }
    return 0;
}

s32 BattleAi_MayHaveSleepMove(const ComBattler* battler) {
    const BattleCrinRuntime& crin = battler->crin;
    for (int slot = 0; slot < kComMoveSlots && crin.moves[slot] != 0; slot++) {
        const s32 move = crin.moves[slot];
        if (ComIsSleepMove(move) && BattleAi_CanUseMove(battler, move) != 0) {
            return 1;
        }
    }
    // With the fourth slot filled there is nothing left to guess; otherwise the species lists
    // decide, the second of them from level 50 up.
    if (crin.moves[3] != 0) {
        return 0;
    }
    if (ComInList(crin.species, COM_AI_SLEEP_SPECIES, COM_AI_SLEEP_SPECIES_COUNT)) {
        return 1;
    }
    return crin.level > 49 &&
                   ComInList(crin.species, COM_AI_HIGH_LEVEL_SLEEP_SPECIES, COM_AI_HIGH_LEVEL_SLEEP_SPECIES_COUNT)
               ? 1
               : 0;
}

s32 BattleAi_HasType(const ComBattler* battler, s32 type) {
    return battler->crin.type1 == type || battler->crin.type2 == type ? 1 : 0;
}

const u8* BattleAi_FindByte(const u8* bytes, s32 stride, s32 count, s32 value) {
    for (s32 i = 0; i < count; i++) {
        if (bytes[i * stride] == value) {
            return &bytes[i * stride];
        }
    }
    return nullptr;
}

s32 BattleAi_GetHpPercent(const ComBattler* battler) {
    const u32 hp = battler->crin.hp;
    const u32 maxHp = battler->crin.maxHp;
    if (hp == 0) {
        return 0;
    }
    if (maxHp == 0) {
        Battle_ReportFault(BattleFault::ZeroDivisor,
                           "computer player: a creature with {} HP has a maximum of 0; it counts as unhurt", hp);
        return 100;
    }
    // 3 HP of 400 would round to 0 and look fainted, so such a creature gives 1. A result of 0 is
    // kept for HP 0.
    if (hp * 100 < maxHp) {
        return 1;
    }
    return static_cast<s32>(hp * 100 / maxHp);
}

s32 BattleAi_CountUnfainted(const ComSide* side) {
    if (side->roster == nullptr) {
        return 0;
    }
    const int brought = ComBoundedCount(side->roster->numberOfVorplinBrought);
    s32 count = 0;
    for (int i = 0; i < brought; i++) {
        count += side->battlers[i].crin.hp != 0 ? 1 : 0;
    }
    return count;
}

s32 BattleAi_MovesFirst(const ComBattler* a, const ComBattler* b) {
    // A set bit for b in a's mask outranks the speeds. Without it, equal speeds give 0 whichever
    // of the two is passed as a.
    return (a->outspedMask & b->partyBit) != 0 || b->crin.speed < a->crin.speed ? 1 : 0;
}

s32 BattleAi_OpponentCannotAct(const ComBattler* a, const ComBattler* b) {
    return ComIsOutOfReach(b->crin) && BattleAi_MovesFirst(a, b) != 0 ? 1 : 0;
}

s32 BattleAi_IsFoeWithoutSubstitute(void) {
    return ComHasSubstitute(gBattleAi.comFoeBattler->crin) ? 0 : 1;
}

s32 BattleAi_SleepLimitAllows(const ComSide* side) {
    // The active foe blocks another sleep move whatever its restSleepTurns; the loop below lets a
    // sleeper pass when that count is not 0.
    if (side == gBattleAi.comFoeSide && gBattleAi.comFoeBattler != nullptr &&
        ComIsAsleep(gBattleAi.comFoeBattler->crin)) {
        return 0;
    }
    const int count = ComBoundedCount(gBattleAi.comPickCount);
    for (int i = 0; i < count; i++) {
        const ComBattler& b = side->battlers[i];
        if (b.crin.hp != 0 && ComIsAsleep(b.crin) && b.restSleepTurns == 0) {
            return 0;
        }
    }
    return 1;
}

} // extern "C"
