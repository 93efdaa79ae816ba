/*
 * Decides whether a move would be wasted in the present battle state, answering with the move's
 * own number or with 0. BattleAi_IsMoveUseful reads both battlers from gBattleAi, rules out a
 * damaging move that the foe's types cancel, then lets UsefulRefused weigh the move's effect
 * against both sides' status, stages and flags. The functions here write no state themselves, but
 * gBattleAi must already name self, foe and the foe's side.
 */
#include "game/battle/ai/com_estimate.h"
#include "game/battle/ai/com_tables.h"

using namespace ComAi;

namespace {

bool UsefulAllStagesNeutral(const BattleCrinRuntime& crin) {
    for (const u8 stage : crin.statStages) {
        if (stage != STAT_STAGE_NEUTRAL) {
            return false;
        }
    }
    return true;
}

// Nothing for the stage reset to undo on either side.
bool UsefulNothingToReset(const BattleCrinRuntime& crin) {
    return UsefulAllStagesNeutral(crin) && crin.statusCondition == 0 && crin.disabledMove == 0 &&
           crin.immobilizedReason == 0 && crin.volatileStatusFlags == 0 && crin.uniqueStatusFlags == 0 &&
           crin.scaleResize == 0;
}

// Both ends count: 4 and 6 accept 4, 5 and 6.
bool UsefulIsOneOf(u8 effect, int first, int last) {
    return effect >= first && effect <= last;
}

// Whether move `move` with effect `e` is of no use now; `u` is "the foe is out of reach and self acts first".
bool UsefulRefused(const ComBattler& self, const ComBattler& foe, const MoveData& move, bool u) {
    const BattleCrinRuntime& s = self.crin;
    const BattleCrinRuntime& f = foe.crin;
    const u8 e = move.effect;
    const bool sub = ComHasSubstitute(f);
    const bool status = f.statusCondition != 0;
    // The foe's types are compared with the move's own type, so one line serves these effects
    // whatever their element; sharing either type is enough to refuse.
    if (UsefulIsOneOf(e, 4, 6) || UsefulIsOneOf(e, 34, 36)) {
        return sub || status || f.type1 == move.type || f.type2 == move.type;
    }
    if (UsefulIsOneOf(e, 10, 15) || UsefulIsOneOf(e, 50, 55)) {
        return s.statStages[ComEffectStage(e)] == STAT_STAGE_MAX;
    }
    // Unlike a raise of self's own stage, a drop must also get past the foe's guard or substitute
    // and reach it. One stage above the minimum still counts as useful.
    if (UsefulIsOneOf(e, 18, 23) || UsefulIsOneOf(e, 58, 63)) {
        return (f.volatileStatusFlags & (VOLATILE_GUARDED | VOLATILE_SUBSTITUTE)) != 0 || u ||
               f.statStages[ComEffectStage(e)] == STAT_STAGE_MIN;
    }
    switch (e) {
    case 3:
        return sub || u;
    case 7:
    case 24:
    case 82:
        return u;
    case 8:
        return !ComIsAsleep(f) || sub || u;
    case 25:
        return UsefulNothingToReset(s) && UsefulNothingToReset(f);
    case 28:
        return true;
    case 29:
    case 30:
    case 44:
    case 77:
        return (f.immobilizedReason & IMMOBILIZED_MULTI_HIT) != 0;
    case 31:
    case 37:
        return sub;
    case 32:
        return status || u || BattleAi_SleepLimitAllows(gBattleAi.comFoeSide) == 0;
    case 38:
        // Kept when the foe's bit is set in outspedMask or the foe is slower right now; with the
        // bit clear, equal speeds are refused.
        return (self.outspedMask & foe.partyBit) == 0 && !(f.speed < s.speed);
    case 42:
        return (s.immobilizedReason & IMMOBILIZED_TRAPPING) != 0;
    case 46:
        return (s.volatileStatusFlags & VOLATILE_GUARDED) != 0;
    case 47:
        return (s.volatileStatusFlags & VOLATILE_FOCUSED) != 0;
    case 49:
        return sub || (f.immobilizedReason & IMMOBILIZED_CONFUSED) != 0 || u;
    case 56:
        return s.hp == s.maxHp;
    case 57:
        return u || sub;
    case 64:
        return (s.uniqueStatusFlags & UNIQUE_SPECIAL_SCREEN) != 0;
    case 65:
        return (s.uniqueStatusFlags & UNIQUE_PHYSICAL_SCREEN) != 0;
    case 66:
        return sub || f.type1 == TYPE_POISON || f.type2 == TYPE_POISON || status || u;
    case 67:
        return status || (move.type == TYPE_ELECTRIC && (f.type1 == TYPE_GROUND || f.type2 == TYPE_GROUND)) || u;
    // The division drops the remainder: with maxHp 103 the limit is 25, so 25 HP passes and 24 is
    // refused.
    case 79:
        return sub || s.hp < s.maxHp / 4;
    case 84:
        return u || f.type1 == TYPE_GRASS || f.type2 == TYPE_GRASS || (f.volatileStatusFlags & VOLATILE_SEEDED) != 0;
    case 86:
        return u || f.disabledMoveState != 0;
    default:
        return false;
    }
}

} // namespace

extern "C" {

s32 BattleAi_IsMoveUseful(s32 move) {
    const ComBattler& self = *gBattleAi.comSelfBattler;
    const ComBattler& foe = *gBattleAi.comFoeBattler;
    const MoveData record = ComMoveRecord(move);
    // Moves without power skip this test, so their type immunities have to be cases in
    // UsefulRefused, such as Electric against Ground under effect 67.
    if (record.power != 0 && BattleAi_GetTypeMultiplier(&self, &foe, move) == 0) {
        return 0;
    }
    // A foe that is out of reach but acts before self does not count as unreachable.
    const bool u = ComIsOutOfReach(foe.crin) && BattleAi_MovesFirst(&self, &foe) != 0;
    return UsefulRefused(self, foe, record, u) ? 0 : move;
}

} // extern "C"
