/*
 * Puts sleep, poison, burn, freeze, paralysis and confusion on the creature `battleTarget` points
 * at, and moves stat stages up for `battleUser` or down for the target. Handlers that serve
 * several effects take the stat, strength or chance from the effect number in the user's move
 * cache, so the cache must be loaded and both pointers set before they run. A stage change works
 * the stat out anew from its unmodified value, keeps it within 1 to 999 and then puts the
 * paralysis and burn cuts back on. Side effects of damaging moves mostly fail in silence, while
 * status moves mostly report their failure.
 */
#include "game/battle/rules/move_effects_status.h"

#include "game/battle/messages/battle_message.h"
#include "game/battle/rules/battle_random.h"
#include "game/battle/rules/damage.h"
#include "game/battle/rules/faint.h"
#include "game/battle/rules/rule_context.h"
#include "game/battle/rules/runtime_setup.h"

#include <algorithm>

using namespace BattleRules;

namespace {

// The four rise and fall entries are bases to which the stat index is added: index 2 rising one
// stage sends 147 + 2 = 149. The gaps after them must stay free for that.
enum StatusMessage {
    kMsgAlreadyAsleep = 128,
    kMsgSleepFailed = 129,
    kMsgFellAsleep = 130,
    kMsgPoisonMissed = 131,
    kMsgBadlyPoisoned = 132,
    kMsgPoisoned = 133,
    kMsgPoisonFailed = 134,
    kMsgThawed = 137,
    kMsgBurned = 138,
    kMsgFrozenBySide = 139,
    kMsgParalysedBySide = 140,
    kMsgRoseSharply = 141,
    kMsgRose = 147,
    kMsgCannotRise = 153,
    kMsgFellSharply = 154,
    kMsgFell = 160,
    kMsgNothingLowered = 166,
    kMsgStatFailed = 167,
    kMsgConfusedBySide = 186,
    kMsgConfusedTarget = 187,
    kMsgConfuseFailed = 188,
    kMsgParalysed = 189,
    kMsgGroundImmune = 190,
    kMsgParalyseFailed = 191
};

// The low values must stay below 7, because `Battle_Effect_FreezeBurnParalyze` picks the smaller
// chance by that bound.
enum StatusEffect : u8 {
    kEffectPoisonSideLow = 2,
    kEffectBurnLow = 4,
    kEffectFreezeLow = 5,
    kEffectParalyseLow = 6,
    kEffectPoisonSideHigh = 33,
    kEffectBurnHigh = 34,
    kEffectFreezeHigh = 35,
    kEffectParalyseHigh = 36
};

constexpr s32 kSlotStatus = 0;
constexpr s32 kSlotSideEffect = 6;
constexpr s32 kSlotSecondHitPoison = 10;
constexpr s32 kSlotStatChange = 6;
constexpr s32 kSlotRageBoost = 9;
constexpr u8 kMoveToxic = 92;
constexpr u8 kMoveShrink = 107;
constexpr u8 kMoveLowFreeze = 59;
// A raised stat is cut off here, and a stat that already stands at exactly this value counts as
// unable to rise.
constexpr u16 kStatCeiling = 999;
constexpr s32 kRagePhase = 10;

bool HasSubstitute(const BattleCrinRuntime& creature) {
    return (creature.volatileStatusFlags & VOLATILE_SUBSTITUTE) != 0;
}

bool HasType(const BattleCrinRuntime& creature, u8 type) {
    return creature.type1 == type || creature.type2 == type;
}

// The stat of stage index 0 to 3 as modified and as the creature came in.
u16& ModifiedStat(BattleCrinRuntime& creature, s32 index) {
    switch (index) {
    case STAT_ATTACK:
        return creature.modifiedAttack;
    case STAT_DEFENSE:
        return creature.modifiedDefense;
    case STAT_SPEED:
        return creature.speed;
    // Any index past the first three lands here, so callers test `index <= STAT_SPECIAL` before
    // they write through the returned reference.
    default:
        return creature.modifiedSpecial;
    }
}

u16 UnmodifiedStat(const BattleCrinRuntime& creature, s32 index) {
    switch (index) {
    case STAT_ATTACK:
        return creature.unmodifiedAttack;
    case STAT_DEFENSE:
        return creature.unmodifiedDefense;
    case STAT_SPEED:
        return creature.unmodifiedSpeed;
    default:
        return creature.unmodifiedSpecial;
    }
}

// Multiplies before it divides, in 32 bits, so that little is lost to rounding: 101 at a ratio of
// 3/2 gives 303 / 2 = 151, where dividing first would give 150.
u32 StatAtStage(const BattleCrinRuntime& creature, s32 index) {
    const StageRatio ratio = StatRatio(creature.statStages[index]);
    return u32{UnmodifiedStat(creature, index)} * ratio.numerator / ratio.denominator;
}

// A recomputed stat starts from its unmodified value and so has lost its cut. Both calls do
// nothing unless the matching status bit is set.
void ReapplyPenalties(ActiveVorplin* participant) {
    Battle_ApplyParalysisSpeedCut(participant);
    Battle_ApplyBurnAttackCut(participant);
}

// Gives 2 to 5 turns: a draw of 7 leaves 3 and gives 5.
u8 DrawConfusionTurns() {
    return static_cast<u8>(2 + Battle_Random() % 4);
}

// 1 to 3 turns of sleep: the draw of 0 is drawn again (bounded).
u8 DrawSleepTurns() {
    u8 r = 0;
    for (int draw = 0; draw < kBattleRandomDrawBound; draw++) {
        r = Battle_Random() % 4;
        if (r != 0) {
            return r;
        }
    }
    Battle_ReportFault(BattleFault::EndlessDraw, "battle: the sleep turns did not come; one turn is used");
    // The turn count is itself the sleep status, so the fallback must not be 0: the target would
    // stay awake under a message that it fell asleep.
    return 1;
}

// Whose stat rises, who is named, where it is reported, and whether rage raised it.
struct StatRise {
    BattleCrinRuntime& creature;
    // Supplies the nickname and receives the paralysis and burn cuts, while the stage and stat are
    // written through `creature`. The two must therefore belong to the same creature.
    ActiveVorplin* participant;
    s32 slot;
    // When set, a failed rise leaves `showStatChange` as it was.
    bool fromRage;
};

// Raises stat `index` by `stages` and recomputes the stat; the failure message when it can rise no further.
void RaiseStat(const StatRise& rise, s32 index, s32 stages) {
    BattleCrinRuntime& creature = rise.creature;
    const u8* nickname = ActiveVorplin_GetNickname(rise.participant);
    auto fail = [&] {
        if (!rise.fromRage) {
            gBattleRecords.battleRuleState.showStatChange = 0;
        }
        BattleMessage_Send(rise.slot, kMsgCannotRise, nickname);
    };
    if (creature.statStages[index] >= STAT_STAGE_MAX) {
        fail();
        return;
    }
    // A two-stage rise from 12 stops at 13 and still counts as a sharp rise in the message.
    creature.statStages[index] = static_cast<u8>(std::min(creature.statStages[index] + stages, STAT_STAGE_MAX));
    // Later indexes have no stored stat to recompute; their stage alone changes.
    if (index <= STAT_SPECIAL) {
        u16& stat = ModifiedStat(creature, index);
        if (stat == kStatCeiling) {
            // The stage stays raised.
            fail();
            return;
        }
        // Worked out from the unmodified stat and the new stage, not from the present value, so
        // repeated rises do not pile up rounding errors.
        stat = static_cast<u16>(std::min<u32>(StatAtStage(creature, index), kStatCeiling));
    }
    // Hangs on the move and not on the stat, and is reached only after a rise that went through.
    if (creature.moveCache.lastMove == kMoveShrink) {
        creature.scaleResize = 1;
    }
    BattleMessage_Send(rise.slot, (stages == 1 ? kMsgRose : kMsgRoseSharply) + index, nickname);
    ReapplyPenalties(rise.participant);
}

// The stat index and stage count of a raising effect.
void RiseOfEffect(u8 effect, s32* index, s32* stages) {
    // Effect 12 gives index 2 and one stage, effect 53 index 3 and two stages. The clamp matters
    // for rage, whose move need not have a raising effect: a number below 10 gives index 0.
    const bool sharply = effect >= 50;
    *index = std::clamp(effect - (sharply ? 50 : 10), 0, 7);
    *stages = sharply ? 2 : 1;
}

} // namespace

extern "C" {

// A target that must recharge loses that duty and skips the tests for sleep, other status and a
// hit; for it the sleep limit is the one thing left that can refuse.
void Battle_Effect_Sleep(void) {
    Scene().moveEffectKind = EFFECT_KIND_STATUS;
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    ActiveVorplin* targetParticipant = Battle_TargetParticipant();
    const bool wasRecharging = (target.volatileStatusFlags & VOLATILE_MUST_RECHARGE) != 0;
    target.volatileStatusFlags &= ~VOLATILE_MUST_RECHARGE;
    // A recharging creature cannot dodge.
    if (!wasRecharging) {
        if (IsAsleep(target)) {
            gBattleRecords.battleRuleState.statusTookHold = 0;
            BattleMessage_Send(kSlotStatus, kMsgAlreadyAsleep, TargetNickname());
            return;
        }
        // The order counts: a target that already has a status is refused before any hit test is
        // made.
        if (target.statusCondition != 0 || Battle_MoveHitTest() == 0 ||
            Battle_SleepLimitInEffect(targetParticipant) != 0) {
            gBattleRecords.battleRuleState.statusTookHold = 0;
            BattleMessage_Send(kSlotStatus, kMsgSleepFailed, TargetNickname());
            return;
        }
    }
    // Asked here for the recharging target, which skipped the block above.
    if (Battle_SleepLimitInEffect(targetParticipant) != 0) {
        gBattleRecords.battleRuleState.statusTookHold = 0;
        BattleMessage_Send(kSlotStatus, kMsgSleepFailed, TargetNickname());
        return;
    }
    // Assigned, not added: the count fills the bits `IsAsleep` tests, and any status a recharging
    // target had is replaced.
    target.statusCondition = DrawSleepTurns();
    BattleMessage_Send(kSlotStatus, kMsgFellAsleep, TargetNickname());
}

// The effect number decides between a side effect, which rolls its own chance, and a status move,
// which makes the hit test. Both end in the same poisoning code, with `slot` remembering where to
// report.
void Battle_Effect_Poison(void) {
    BattleScene& scene = Scene();
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    const u8 effect = gBattleRecords.battleUser->moveCache.effect;
    const bool sideEffect = effect == kEffectPoisonSideLow || effect == kEffectPoisonSideHigh;
    if (HasSubstitute(target) || target.statusCondition != 0 || HasType(target, TYPE_POISON)) {
        if (sideEffect) {
            return;
        }
        // Within a multi-hit move a refused poisoning must not mark the whole move as failed or
        // replace its effect kind; the message still goes out.
        if (scene.moveEffectKind != EFFECT_KIND_MULTI_HIT) {
            gBattleRecords.battleTurnFlags.moveFailed = 1;
            scene.moveEffectKind = EFFECT_KIND_STATUS;
            gBattleRecords.battleRuleState.statusTookHold = 0;
        }
        BattleMessage_Send(kSlotStatus, kMsgPoisonFailed, TargetNickname());
        return;
    }
    s32 slot = kSlotStatus;
    if (effect == kEffectPoisonSideHigh) {
        scene.moveEffectKind = EFFECT_KIND_NONE;
        slot = kSlotSideEffect;
        // A draw of 102 still poisons, 103 does not. The effect kind was reset before the roll, so
        // that holds for a failed roll too.
        if (Battle_Random() > 102) {
            return;
        }
    } else if (effect == kEffectPoisonSideLow) {
        // The second hit of a two-hit poison move reports in a slot of its own.
        if (scene.moveEffectKind == EFFECT_KIND_MULTI_HIT) {
            slot = kSlotSecondHitPoison;
        } else {
            scene.moveEffectKind = EFFECT_KIND_NONE;
            slot = kSlotSideEffect;
        }
        // About half the chance of the stronger effect: 51 still poisons, 52 does not.
        if (Battle_Random() > 51) {
            return;
        }
    } else {
        scene.moveEffectKind = EFFECT_KIND_STATUS;
        gBattleRecords.typeEffectiveness = 10;
        if (Battle_MoveHitTest() == 0) {
            BattleMessage_Send(kSlotStatus, kMsgPoisonMissed, TargetNickname());
            return;
        }
    }
    target.statusCondition |= CRIN_STATUS_POISONED;
    // Bad poisoning sets its flag beside the ordinary poison bit, and the counter starts at 0 so
    // that no count from an earlier poisoning carries over.
    if (gBattleRecords.battleUser->moveCache.lastMove == kMoveToxic) {
        target.uniqueStatusFlags |= UNIQUE_BADLY_POISONED;
        target.toxicCounter = 0;
        BattleMessage_Send(slot, kMsgBadlyPoisoned, TargetNickname());
    } else {
        BattleMessage_Send(slot, kMsgPoisoned, TargetNickname());
    }
}

void Battle_Effect_Paralyze(void) {
    Scene().moveEffectKind = EFFECT_KIND_STATUS;
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    auto fail = [] {
        gBattleRecords.battleRuleState.statusTookHold = 0;
        BattleMessage_Send(kSlotStatus, kMsgParalyseFailed, TargetNickname());
    };
    if (target.statusCondition != 0) {
        fail();
        return;
    }
    // The Ground type protects against Electric moves alone; a paralysing move of another type
    // goes on to the hit test.
    if (gBattleRecords.battleUser->moveCache.type == TYPE_ELECTRIC && HasType(target, TYPE_GROUND)) {
        gBattleRecords.battleRuleState.statusTookHold = 0;
        BattleMessage_Send(kSlotStatus, kMsgGroundImmune);
        return;
    }
    if (Battle_MoveHitTest() == 0) {
        fail();
        return;
    }
    target.statusCondition |= CRIN_STATUS_PARALYSED;
    // Must follow the status bit, since the cut tests that bit and would otherwise do nothing.
    Battle_ApplyParalysisSpeedCut(Battle_TargetParticipant());
    BattleMessage_Send(kSlotStatus, kMsgParalysed, TargetNickname());
}

// Refusals here are silent, because the damage has its own report. The order is substitute,
// existing status, type, roll, and for freezing the limit last.
void Battle_Effect_FreezeBurnParalyze(void) {
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    const CachedMoveData& move = gBattleRecords.battleUser->moveCache;
    if (HasSubstitute(target)) {
        return;
    }
    if (target.statusCondition != 0) {
        // A Fire move thaws a frozen creature whatever the roll would give.
        if ((target.statusCondition & CRIN_STATUS_FROZEN) != 0 && move.type == TYPE_FIRE) {
            target.statusCondition = 0;
            BattleMessage_Send(kSlotStatus, kMsgThawed, TargetNickname());
        }
        // Also ends the handler after a thaw, so the Fire move cannot burn the creature it has
        // just thawed.
        return;
    }
    // A creature that shares the move's type is immune: a Fire move does not burn a Fire type.
    if (HasType(target, move.type)) {
        return;
    }
    // Effects 4 to 6 get the small chance, and so does move 59 whatever its effect number. A draw
    // equal to the chance still succeeds, so 25 passes and 26 fails.
    const u8 chance = move.effect < 7 || move.lastMove == kMoveLowFreeze ? 25 : 76;
    if (Battle_Random() > chance) {
        return;
    }
    ActiveVorplin* targetParticipant = Battle_TargetParticipant();
    switch (move.effect) {
    case kEffectBurnLow:
    case kEffectBurnHigh:
        target.statusCondition = CRIN_STATUS_BURNED;
        Battle_ApplyBurnAttackCut(targetParticipant);
        BattleMessage_Send(kSlotSideEffect, kMsgBurned, TargetNickname());
        break;
    case kEffectFreezeLow:
    case kEffectFreezeHigh:
        // Asked after the roll, so a refused freeze has already used up its random draw.
        if (Battle_FreezeLimitInEffect(targetParticipant) != 0) {
            return;
        }
        target.volatileStatusFlags &= ~VOLATILE_MUST_RECHARGE;
        target.statusCondition = CRIN_STATUS_FROZEN;
        BattleMessage_Send(kSlotSideEffect, kMsgFrozenBySide, TargetNickname());
        break;
    case kEffectParalyseLow:
    case kEffectParalyseHigh:
        target.statusCondition = CRIN_STATUS_PARALYSED;
        Battle_ApplyParalysisSpeedCut(targetParticipant);
        BattleMessage_Send(kSlotSideEffect, kMsgParalysedBySide, TargetNickname());
        break;
    default:
        break;
    }
}

void Battle_Effect_Confuse(void) {
    Scene().moveEffectKind = EFFECT_KIND_STATUS;
    // Starts as failed and is set to 1 on success, so the failing paths below need not touch it.
    gBattleRecords.battleRuleState.statusTookHold = 0;
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    // A substitute stops the test before the hit test is made; an existing confusion is looked at
    // after it and keeps its remaining turns.
    if (!HasSubstitute(target) && Battle_MoveHitTest() != 0 && (target.immobilizedReason & IMMOBILIZED_CONFUSED) == 0) {
        gBattleRecords.battleRuleState.statusTookHold = 1;
        target.immobilizedReason |= IMMOBILIZED_CONFUSED;
        target.confusionTurnsLeft = DrawConfusionTurns();
        BattleMessage_Send(kSlotStatus, kMsgConfusedTarget, TargetNickname());
        return;
    }
    // Nothing is said about the failure when the attack is marked as landed.
    if (gBattleRecords.battleTurnFlags.attackLanded == 0) {
        BattleMessage_Send(kSlotStatus, kMsgConfuseFailed);
    }
}

void Battle_Effect_ConfuseChance(void) {
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    // The draw comes first and is used up even when the target is already confused. 25 still
    // confuses, 26 does not.
    if (Battle_Random() > 25 || (target.immobilizedReason & IMMOBILIZED_CONFUSED) != 0) {
        return;
    }
    Scene().hitReactionKind = HIT_REACTION_SIDE_EFFECT;
    gBattleRecords.battleRuleState.showStatChange = 0;
    target.immobilizedReason |= IMMOBILIZED_CONFUSED;
    target.confusionTurnsLeft = DrawConfusionTurns();
    BattleMessage_Send(kSlotSideEffect, kMsgConfusedBySide, TargetNickname());
}

// The user raises its own stat, so there is no hit test and no look at the target.
void Battle_Effect_StatUp(void) {
    Scene().moveEffectKind = EFFECT_KIND_FIELD;
    s32 index = 0;
    s32 stages = 1;
    RiseOfEffect(gBattleRecords.battleUser->moveCache.effect, &index, &stages);
    RaiseStat({*gBattleRecords.battleUser, Battle_ActingParticipant(), kSlotStatus, false}, index, stages);
}

// Writes to the creature `battleUser` points at but names and cuts the target participant, so the
// caller must have `battleUser` pointing at that participant's runtime.
void BattleEffect_ApplyStatBoost(void) {
    Scene().rageFollowupPhase = kRagePhase;
    s32 index = 0;
    s32 stages = 1;
    RiseOfEffect(gBattleRecords.battleUser->moveCache.effect, &index, &stages);
    RaiseStat({*gBattleRecords.battleUser, Battle_TargetParticipant(), kSlotRageBoost, true}, index, stages);
}

void Battle_Effect_LowerStat(void) {
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    const u8 effect = gBattleRecords.battleUser->moveCache.effect;
    const bool sideEffect = effect >= 68 && effect <= 75;
    // Each range starts with stat index 0: effects 20, 60 and 70 all give index 2.
    const s32 index = std::clamp(effect - (sideEffect ? 68 : effect >= 58 ? 58 : 18), 0, 7);
    if (sideEffect) {
        Scene().hitReactionKind = HIT_REACTION_SIDE_EFFECT;
    } else {
        Scene().moveEffectKind = EFFECT_KIND_LOWER_STAT;
    }
    // Step 7 of the rule: nothing reached the target.
    auto unreached = [&] {
        gBattleRecords.battleRuleState.showStatChange = 0;
        if (sideEffect) {
            return;
        }
        gBattleRecords.battleRuleState.statusTookHold = 0;
        if (gBattleRecords.battleTurnFlags.attackLanded == 0) {
            BattleMessage_Send(kSlotStatChange, kMsgStatFailed);
        }
    };
    // Step 6: the stat could go no lower.
    auto noLower = [&] {
        // A side effect drops its stat change without a message, whether the roll failed or the
        // stage is at its end.
        if (sideEffect) {
            unreached();
            return;
        }
        gBattleRecords.battleRuleState.statusTookHold = 0;
        gBattleRecords.battleRuleState.showStatChange = 0;
        BattleMessage_Send(kSlotStatChange, kMsgNothingLowered);
    };
    if (HasSubstitute(target)) {
        unreached();
        return;
    }
    s32 stages = 1;
    if (sideEffect) {
        // 84 still lowers the stat, 85 does not.
        if (Battle_Random() > 84) {
            noLower();
            return;
        }
    } else {
        // The hit test runs first, even against a target that is out of reach.
        if (Battle_MoveHitTest() == 0 || (target.immobilizedReason & IMMOBILIZED_OUT_OF_REACH) != 0) {
            unreached();
            return;
        }
        stages = effect >= 58 ? 2 : 1;
    }
    if (target.statStages[index] <= STAT_STAGE_MIN) {
        noLower();
        return;
    }
    // Two stages down from stage 2 stop at 1, the lowest stage `StatRatio` has a pair for.
    target.statStages[index] = static_cast<u8>(std::max(target.statStages[index] - stages, STAT_STAGE_MIN));
    if (index <= STAT_SPECIAL) {
        u16& stat = ModifiedStat(target, index);
        if (stat == 1) {
            // The stage stays lowered.
            noLower();
            return;
        }
        // Never below 1, so a low stat with a small ratio does not round down to 0.
        stat = static_cast<u16>(std::max<u32>(StatAtStage(target, index), 1));
    }
    BattleMessage_Send(kSlotStatChange, (stages == 1 ? kMsgFell : kMsgFellSharply) + index, TargetNickname());
    ReapplyPenalties(Battle_TargetParticipant());
}

} // extern "C"
