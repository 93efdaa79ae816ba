/*
 * Turns one move into damage and takes it off the target's HP or its substitute. The steps share
 * gBattleRecords: the user and target pointers, the running battleDamage and the turn flags. The
 * critical test has to come before the parameters are picked, because its result decides which
 * stats and level they use. The base damage is then scaled by type and by a random factor, the hit
 * test may set it back to zero, and what is left is applied. The text routines read the same flags
 * last, and two of them clear the critical result once they have reported it.
 */
#include "game/battle/rules/damage.h"

#include "game/battle/messages/battle_message.h"
#include "game/battle/rules/battle_random.h"
#include "game/battle/rules/move_effects.h"
#include "game/battle/rules/move_effects_status.h"
#include "game/battle/rules/rule_context.h"

#include <algorithm>
#include <utility>

using namespace BattleRules;

namespace {

// Effect numbers as they stand in the cached move. They steer the branches below; a move with
// another number takes the ordinary damage path.
enum DamageEffect : u8 {
    kEffectDrain = 3,
    kEffectNeverMisses = 17,
    kEffectFixedDamageA = 29,
    kEffectFixedDamageB = 30,
    kEffectOneHitKnockOut = 38,
    kEffectHalving = 40,
    kEffectFixedDamage = 41,
    kEffectCrashingKick = 45,
    kEffectAttackUp = 10
};

enum DamageMessage {
    kMsgUsedMove = 20,
    kMsgOneHitKnockOutFailed = 25,
    kMsgMissed = 26,
    kMsgImmune = 27,
    kMsgCrashed = 28,
    kMsgCritical = 29,
    kMsgOneHitKnockOut = 30,
    kMsgRageBuilds = 31,
    kMsgSuperEffective = 41,
    kMsgNotVeryEffective = 42,
    kMsgSubstituteHit = 43,
    kMsgSubstituteBroke = 44
};

constexpr s32 kSlotEffectiveness = 0;
constexpr s32 kSlotUsedMove = 1;
constexpr s32 kSlotCritical = 3;
constexpr s32 kSlotSubstitute = 6;
constexpr s32 kSlotCrash = 6;
constexpr s32 kSlotRageBuilds = 11;
constexpr s32 kSlotUsedMoveLate = 12;
constexpr u8 kMoveRage = 99;

// The cap applies before the constant 2 is added, so base damage ends between 2 and 998.
constexpr u16 kDamageCap = 996;
// The random factor runs from 217 to 255 over 255, which is roughly 85 to 100 percent.
constexpr u8 kRandomFactorFloor = 217;
// The effectiveness byte packs two things: the top bit marks the same-type bonus, and the low
// seven bits hold a multiplier in tenths, 10 being neutral.
constexpr u8 kSameTypeBit = 0x80;
constexpr u8 kMultiplierBits = 0x7F;
constexpr u8 kNeutral = 10;

// Physical or special follows from the move's type alone, so the type numbering must keep the
// special types at the upper end.
bool IsSpecialType(u8 type) {
    return type >= TYPE_FIRST_SPECIAL;
}

bool LowersStat(u8 effect) {
    return (effect >= 18 && effect <= 25) || (effect >= 58 && effect <= 65);
}

// Species count from 1 and the table from 0. The fallback of 0 makes the critical threshold 0, so
// such a creature lands no critical hits.
u8 SpeciesBaseSpeed(u8 species) {
    if (species < 1 || species > SPECIES_COUNT) {
        Battle_ReportFault(BattleFault::Species, "battle: species {} has no species record; base speed 0", species);
        return 0;
    }
    return gSpeciesData[species - 1].baseSpeed;
}

// One of `stage`'s ratios applied to the accuracy: 1 when the product stays below the denominator.
u32 ScaleAccuracy(u32 accuracy, StageRatio ratio) {
    // The floor of 1 keeps a heavily lowered accuracy from reaching 0: accuracy 1 at a ratio of
    // 1/4 gives 1. The denominator must not be 0.
    const u32 product = accuracy * ratio.numerator;
    return product < ratio.denominator ? 1 : product / ratio.denominator;
}

// Draws until 1 <= r < level + level / 2; bounded, and without a draw when no value qualifies (level 1).
u16 DrawFixedDamage(u8 level) {
    // At level 50 the end is 75, so the damage lies between 1 and 74.
    const u32 end = level + level / 2;
    if (end <= 1) {
        Battle_ReportFault(BattleFault::EndlessDraw,
                           "battle: a level-{} creature has no fixed damage to draw from; it deals 1", level);
        return 1;
    }
    u8 r = 0;
    for (int draw = 0; draw < kBattleRandomDrawBound; draw++) {
        r = Battle_Random();
        if (r >= 1 && r < end) {
            return r;
        }
    }
    Battle_ReportFault(BattleFault::EndlessDraw, "battle: the fixed-damage draw did not end; the last draw is folded");
    // The fold lands in the same range as a proper draw. At level 50 a last draw of 200 gives 1 +
    // 200 % 74 = 53.
    return static_cast<u16>(1 + r % (end - 1));
}

// The pointers and the acting side must change together, or names and participants would belong to
// the wrong creature. A second call restores both.
void SwapUserAndTarget() {
    std::swap(gBattleRecords.battleUser, gBattleRecords.battleTarget);
    Scene().actingSide ^= 1;
}

} // namespace

extern "C" {

// Picks attack, defense and level for Battle_CalcDamage and resets the damage it adds to. The
// critical result must already be settled. A move without power returns early and leaves the
// earlier stats in the records.
void Battle_InitParameters(void) {
    gBattleRecords.battleDamage = 0;
    const BattleCrinRuntime& user = *gBattleRecords.battleUser;
    const BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    gBattleRecords.battleMovePower = user.moveCache.power;
    if (gBattleRecords.battleMovePower == 0) {
        return;
    }
    const bool special = IsSpecialType(user.moveCache.type);
    u16 attack = 0;
    u16 defense = 0;
    if (gBattleRecords.battleTurnFlags.criticalResult != 0) {
        // A critical hit ignores the screens and every stage.
        attack = special ? user.unmodifiedSpecial : user.unmodifiedAttack;
        defense = special ? target.unmodifiedSpecial : target.unmodifiedDefense;
    } else {
        attack = special ? user.modifiedSpecial : user.modifiedAttack;
        defense = special ? target.modifiedSpecial : target.modifiedDefense;
        const u8 screen = special ? UNIQUE_SPECIAL_SCREEN : UNIQUE_PHYSICAL_SCREEN;
        if ((target.uniqueStatusFlags & screen) != 0) {
            defense = static_cast<u16>(defense * 2);
        }
    }
    // Both stats are quartered together, which roughly keeps their ratio: 300 against 260 becomes
    // 75 against 65. A screen's doubling counts towards the limit, and the defense stays at 64 or
    // more.
    if (attack >= 256 && defense >= 256) {
        attack /= 4;
        defense /= 4;
    }
    gBattleRecords.battleAttackStat = attack;
    gBattleRecords.battleDefenseStat = defense;
    // A critical hit doubles the level, not the damage. At level 50 the level term in
    // Battle_CalcDamage rises from 22 to 42.
    gBattleRecords.battleAttackerLevel =
        gBattleRecords.battleTurnFlags.criticalResult != 0 ? user.level * 2 : user.level;
}

// Returns 1 when the damage steps should go on and 0 when there is nothing to deal; the amount
// itself goes into battleDamage.
s32 Battle_CalcDamage(void) {
    const u8 effect = gBattleRecords.battleUser->moveCache.effect;
    if (effect == kEffectSelfDestruct) {
        // The halved defense is written back to the records, so a second call without
        // Battle_InitParameters would halve it again.
        gBattleRecords.battleDefenseStat = std::max<u16>(gBattleRecords.battleDefenseStat / 2, 1);
    }
    if (effect == kEffectOneHitKnockOut) {
        // A one-hit knock-out has no base damage; its effect handler alone decides whether it
        // works.
        return Battle_CheckMoveSuccess();
    }
    if (effect != kEffectFixedDamageA && effect != kEffectFixedDamageB && gBattleRecords.battleMovePower == 0) {
        return 0;
    }
    if (gBattleRecords.battleDefenseStat == 0) {
        Battle_ReportFault(BattleFault::ZeroDivisor, "battle: a defense of 0 from a roster; 1 is used");
        gBattleRecords.battleDefenseStat = 1;
    }
    // All factors are multiplied before the two divisions, so little is lost to truncation. Attack
    // 100, power 80, level 50 and defense 100 give 176000 / 100 / 50 = 35, and 37 after the
    // constant is added.
    const u32 base = u32{gBattleRecords.battleAttackStat} * gBattleRecords.battleMovePower *
                     (gBattleRecords.battleAttackerLevel * 2u / 5u + 2u) / gBattleRecords.battleDefenseStat / 50u;
    const u16 sum = static_cast<u16>(base + gBattleRecords.battleDamage);
    gBattleRecords.battleDamage = static_cast<u16>(std::min(sum, kDamageCap) + 2);
    return 1;
}

// Runs the effect handler and reads its verdict from moveFailed, where only the value 1 counts as
// failure.
s32 Battle_CheckMoveSuccess(void) {
    BattleEffect_ExecuteMoveEffect();
    return gBattleRecords.battleTurnFlags.moveFailed != 1 ? 1 : 0;
}

s32 Battle_CheckCriticalHit(void) {
    gBattleRecords.battleTurnFlags.criticalResult = 0;
    const BattleCrinRuntime& user = *gBattleRecords.battleUser;
    // Leaving here also skips the draw, so a move without power does not advance the random byte.
    if (user.moveCache.power == 0) {
        return 0;
    }
    const u32 baseSpeed = SpeciesBaseSpeed(user.species);
    // The focused state lowers the chance: the game's own rule.
    const u32 t = (user.volatileStatusFlags & VOLATILE_FOCUSED) != 0 ? baseSpeed / 4 : baseSpeed & ~1u;
    const bool highCritical =
        Battle_IsByteInArray(user.moveCache.lastMove, &BattleStatStageRatios[BATTLE_HIGH_CRITICAL_MOVES],
                             BATTLE_HIGH_CRITICAL_MOVE_COUNT) != 0;
    // With base speed 100 the threshold is 50 of 256, or 12 when focused. A high-critical move
    // gets 400, held to 255, so a draw of 255 still fails.
    const u32 threshold = highCritical ? std::min(t * 4, 255u) : t / 2;
    if (Battle_Random() < threshold) {
        gBattleRecords.battleTurnFlags.criticalResult = 1;
        return 1;
    }
    return 0;
}

// Scales battleDamage in place, the same-type bonus first and then the chart rows in table order,
// truncating at each step. Damage 37 becomes 55 with the bonus and 110 after a row of 20. Without
// a matching row the multiplier bits stay as they were, so the caller must have set them.
void Battle_ApplyTypeEffectAndSameTypeBonus(void) {
    const BattleCrinRuntime& user = *gBattleRecords.battleUser;
    const BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    const u8 type = user.moveCache.type;
    if (type == user.type1 || type == user.type2) {
        gBattleRecords.battleDamage = static_cast<u16>(gBattleRecords.battleDamage + gBattleRecords.battleDamage / 2);
        gBattleRecords.battleTurnFlags.effectiveness |= kSameTypeBit;
    }
    s32 at = BATTLE_CONSTANTS_TYPE_CHART;
    for (; at + 3 <= BATTLE_CONSTANTS_SIZE && BattleConstants[at] != BATTLE_TYPE_CHART_END; at += 3) {
        const u8* row = &BattleConstants[at];
        // One test covers both target types, so a target whose two types are equal takes a row
        // once, not twice.
        if (row[0] != type || (row[1] != target.type1 && row[1] != target.type2)) {
            continue;
        }
        // Every matching row applies; the effectiveness keeps the last one's multiplier.
        gBattleRecords.battleTurnFlags.effectiveness =
            static_cast<u8>((gBattleRecords.battleTurnFlags.effectiveness & kSameTypeBit) | (row[2] & kMultiplierBits));
        gBattleRecords.battleDamage = static_cast<u16>(u32{gBattleRecords.battleDamage} * row[2] / 10);
        // Rounding can end here as well as immunity: damage 2 under two rows of 5 goes to 1, then
        // 0, and the move counts as failed.
        if (gBattleRecords.battleDamage == 0) {
            gBattleRecords.battleTurnFlags.moveFailed = 1;
        }
    }
    if (at + 3 > BATTLE_CONSTANTS_SIZE) {
        Battle_ReportFault(BattleFault::TypeChartEnd,
                           "battle: the type chart has no end mark; it is read to the end of the battle constants");
    }
}

void Battle_RandomizeDamage(void) {
    // Damage of 1 is left alone, since any factor below 255 would truncate it to 0.
    if (gBattleRecords.battleDamage < 2) {
        return;
    }
    u8 r = 0;
    int draw = 0;
    for (; draw < kBattleRandomDrawBound; draw++) {
        r = Battle_Random();
        if (r >= kRandomFactorFloor) {
            break;
        }
    }
    if (draw == kBattleRandomDrawBound) {
        Battle_ReportFault(BattleFault::EndlessDraw,
                           "battle: the damage's random factor did not come; the last draw is folded");
        r = static_cast<u8>(kRandomFactorFloor + r % (256 - kRandomFactorFloor));
    }
    // Damage 100 becomes 85 with the lowest factor and stays 100 with the highest.
    gBattleRecords.battleDamage = static_cast<u16>(u32{gBattleRecords.battleDamage} * r / 255);
}

// The scaled accuracy overwrites the cached move's own, so a second call on the same cached move
// would apply the stages twice.
void Battle_CalcHitChance(void) {
    CachedMoveData& move = gBattleRecords.battleUser->moveCache;
    u32 accuracy = ScaleAccuracy(move.accuracy, AccuracyRatio(gBattleRecords.battleUser->statStages[STAT_ACCURACY]));
    // Evasion reads the accuracy table mirrored around stage 7: evasion 9 uses the ratio of
    // accuracy stage 5.
    accuracy = ScaleAccuracy(accuracy, AccuracyRatio(14 - gBattleRecords.battleTarget->statStages[STAT_EVASION]));
    move.accuracy = static_cast<u8>(std::min(accuracy, 255u));
}

// In demo mode a miss keeps moveFailed at 0 unless the target is out of reach, so the hit test
// then reports success with zero damage.
void Battle_MoveMissed(void) {
    gBattleRecords.battleDamage = 0;
    const bool outOfReach = (gBattleRecords.battleTarget->immobilizedReason & IMMOBILIZED_OUT_OF_REACH) != 0;
    gBattleRecords.battleTurnFlags.moveFailed = !DemoMode() || outOfReach ? 1 : 0;
    gBattleRecords.battleUser->immobilizedReason &= ~IMMOBILIZED_TRAPPING;
}

// The result follows moveFailed, so a failure set earlier, such as by type immunity, stands even
// when the accuracy draw passes. The order matters: being out of reach and the guard are tested
// before the sure-hit state, which therefore does not get past them.
s32 Battle_MoveHitTest(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    const BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    const u8 effect = user.moveCache.effect;
    if (effect == kEffectDrainSleeping && !IsAsleep(target)) {
        Battle_MoveMissed();
        return gBattleRecords.battleTurnFlags.moveFailed == 0;
    }
    if ((target.volatileStatusFlags & VOLATILE_SUBSTITUTE) != 0) {
        if (effect == kEffectDrain || effect == kEffectDrainSleeping) {
            Battle_MoveMissed();
            return gBattleRecords.battleTurnFlags.moveFailed == 0;
        }
        if (effect == kEffectNeverMisses) {
            return gBattleRecords.battleTurnFlags.moveFailed == 0;
        }
    }
    if ((target.immobilizedReason & IMMOBILIZED_OUT_OF_REACH) != 0) {
        gBattleRecords.battleDamage = 0;
        gBattleRecords.battleTurnFlags.moveFailed = 1;
        user.immobilizedReason &= ~IMMOBILIZED_TRAPPING;
        return 0;
    }
    if (LowersStat(effect) && (target.volatileStatusFlags & VOLATILE_GUARDED) != 0) {
        gBattleRecords.battleDamage = 0;
        gBattleRecords.battleTurnFlags.moveFailed = DemoMode() ? 0 : 1;
        user.immobilizedReason &= ~IMMOBILIZED_TRAPPING;
        return gBattleRecords.battleTurnFlags.moveFailed == 0;
    }
    if ((user.volatileStatusFlags & VOLATILE_SURE_HIT) != 0) {
        return gBattleRecords.battleTurnFlags.moveFailed == 0;
    }
    Battle_CalcHitChance();
    // The comparison is strict, so accuracy 255 passes on draws 0 to 254.
    if (Battle_Random() < user.moveCache.accuracy) {
        return gBattleRecords.battleTurnFlags.moveFailed == 0;
    }
    Battle_MoveMissed();
    return gBattleRecords.battleTurnFlags.moveFailed == 0;
}

// Settles the final amount for moves that ignore the damage formula, then applies it. Those
// effects overwrite battleDamage and skip the power test, so they work with a power of 0.
void Battle_ApplyAttackToTarget(void) {
    const BattleCrinRuntime& user = *gBattleRecords.battleUser;
    switch (user.moveCache.effect) {
    case kEffectOneHitKnockOut:
        break;
    case kEffectFixedDamage:
        switch (user.moveCache.lastMove) {
        case 49:
            gBattleRecords.battleDamage = 20;
            break;
        case 69:
        case 101:
            gBattleRecords.battleDamage = user.level;
            break;
        case 82:
            gBattleRecords.battleDamage = 40;
            break;
        default:
            gBattleRecords.battleDamage = DrawFixedDamage(user.level);
            break;
        }
        break;
    case kEffectHalving:
        // Half of the target's current HP, rounded down: 75 gives 37, and 1 still gives 1.
        gBattleRecords.battleDamage = std::max<u16>(gBattleRecords.battleTarget->hp / 2, 1);
        break;
    default:
        if (user.moveCache.power == 0) {
            return;
        }
        break;
    }
    if (gBattleRecords.battleDamage != 0) {
        Battle_ApplyDamage();
    }
}

// Without a substitute the damage is cut to the HP that was left, so battleDamage then tells what
// was really lost: 50 against 30 HP records 30. A substitute takes the whole blow, and damage
// beyond its HP is dropped, not passed on.
void Battle_ApplyDamage(void) {
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    if ((target.volatileStatusFlags & VOLATILE_SUBSTITUTE) == 0) {
        if (target.hp > gBattleRecords.battleDamage) {
            target.hp -= gBattleRecords.battleDamage;
        } else {
            gBattleRecords.battleDamage = target.hp;
            target.hp = 0;
        }
        return;
    }
    // A confusion self-hit strikes the acting creature's own substitute.
    ActiveVorplin* owner =
        Scene().moveEffectKind == EFFECT_KIND_SELF_HIT ? Battle_ActingParticipant() : Battle_TargetParticipant();
    BattleMessage_Send(kSlotSubstitute, kMsgSubstituteHit, ActiveVorplin_GetNickname(owner));
    // Damage equal to the substitute's HP leaves it standing at 0; the next damage breaks it.
    if (gBattleRecords.battleDamage <= target.substituteHp) {
        target.substituteHp = static_cast<u8>(target.substituteHp - gBattleRecords.battleDamage);
        return;
    }
    target.volatileStatusFlags &= ~VOLATILE_SUBSTITUTE;
    BattleMessage_Send(kSlotSubstitute, kMsgSubstituteBroke, ActiveVorplin_GetNickname(owner));
    // Clearing the effect means later steps find no side effect to run for this move.
    gBattleRecords.battleUser->moveCache.effect = 0;
    ActiveVorplin_SetStateFlags(owner, 0x1000);
}

// The stat boost routine works on the acting creature's cached move, so the raging target is made
// the user for a moment and given an attack-raising effect. At the highest attack stage nothing
// happens and no message is sent.
void Battle_HandleBuildingRage(void) {
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    if ((target.volatileStatusFlags & VOLATILE_RAGING) == 0 || target.statStages[STAT_ATTACK] == STAT_STAGE_MAX) {
        return;
    }
    BattleCrinRuntime* user = gBattleRecords.battleUser;
    gBattleRecords.battleUser = &target;
    target.moveCache.lastMove = 0;
    target.moveCache.effect = kEffectAttackUp;
    BattleMessage_Send(kSlotRageBuilds, kMsgRageBuilds, TargetNickname());
    BattleEffect_ApplyStatBoost();
    // The cached move is left as rage without an effect, whatever it held before, and the real
    // user is put back last.
    target.moveCache.lastMove = kMoveRage;
    target.moveCache.effect = 0;
    gBattleRecords.battleUser = user;
}

void BattleMessage_PrintUsedMove(void) {
    ActiveVorplin* acting = Battle_ActingParticipant();
    const u8 move = gBattleRecords.battleUser->moveCache.lastMove;
    acting->state.runtime.lastMove = move;
    struct FormList {
        int position;
        int count;
    };
    static constexpr FormList kForms[] = {{BATTLE_CONSTANTS_USED_MOVE_FORM0, BATTLE_USED_MOVE_FORM0_COUNT},
                                          {BATTLE_CONSTANTS_USED_MOVE_FORM1, BATTLE_USED_MOVE_FORM1_COUNT},
                                          {BATTLE_CONSTANTS_USED_MOVE_FORM2, BATTLE_USED_MOVE_FORM2_COUNT},
                                          {BATTLE_CONSTANTS_USED_MOVE_FORM3, BATTLE_USED_MOVE_FORM3_COUNT}};
    // The form picks one of five consecutive messages, and the first list holding the move wins. A
    // move in the third list gives message 22; one in no list gives 24.
    s32 form = 4;
    for (s32 i = 0; i < 4; i++) {
        if (EffectInList(move, kForms[i].position, kForms[i].count)) {
            form = i;
            break;
        }
    }
    // Moves that bring in another move use a slot of their own, which keeps their message apart
    // from the one for the move they bring.
    const s32 slot = move == kMoveRandom || move == kMoveMirror ? kSlotUsedMoveLate : kSlotUsedMove;
    BattleMessage_Send(slot, kMsgUsedMove + form, ActiveVorplin_GetNickname(acting), ActiveVorplin_GetMoveName(acting));
}

// Results other than 1 and 2 send no message but are still copied to the target. The clearing
// keeps a result from being reported twice.
void Battle_PrintCriticalOHKOText(void) {
    const u8 result = gBattleRecords.battleTurnFlags.criticalResult;
    if (result == 1 || result == 2) {
        BattleMessage_Send(kSlotCritical, result == 1 ? kMsgCritical : kMsgOneHitKnockOut);
        Scene().hitReactionKind = HIT_REACTION_CRITICAL;
    }
    gBattleRecords.battleTarget->receivedCritFlag = result;
    gBattleRecords.battleTurnFlags.criticalResult = 0;
}

void Battle_DisplayEffectiveness(void) {
    // The same-type bit must be masked off first: with it, a neutral 10 would read as 138 and be
    // reported as super effective.
    gBattleRecords.typeEffectiveness = gBattleRecords.battleTurnFlags.effectiveness & kMultiplierBits;
    if (gBattleRecords.typeEffectiveness > kNeutral) {
        BattleMessage_Send(kSlotEffectiveness, kMsgSuperEffective);
    } else if (gBattleRecords.typeEffectiveness < kNeutral) {
        BattleMessage_Send(kSlotEffectiveness, kMsgNotVeryEffective);
    }
}

// Immunity is tested first, so it takes precedence over a failed one-hit knock-out, which is
// marked by a critical result of 255.
void Battle_PrintMoveFailureText(void) {
    if ((gBattleRecords.battleTurnFlags.effectiveness & kMultiplierBits) == 0) {
        BattleMessage_Send(kSlotEffectiveness, kMsgImmune, TargetNickname());
    } else if (gBattleRecords.battleTurnFlags.criticalResult == 255) {
        BattleMessage_Send(kSlotEffectiveness, kMsgOneHitKnockOutFailed, TargetNickname());
    } else {
        BattleMessage_Send(kSlotEffectiveness, kMsgMissed, ActingNickname());
    }
    gBattleRecords.battleTurnFlags.criticalResult = 0;
    if (gBattleRecords.battleUser->moveCache.effect != kEffectCrashingKick) {
        return;
    }
    // The kick that missed hurts its user: an eighth of the damage, at least 1.
    Scene().moveEffectKind = EFFECT_KIND_CRASH;
    // After an ordinary miss the damage is already 0, so the crash costs 1; damage of 80 left
    // standing would cost 10.
    gBattleRecords.battleDamage = std::max<u16>(gBattleRecords.battleDamage / 8, 1);
    BattleMessage_Send(kSlotCrash, kMsgCrashed, ActingNickname());
    // Battle_ApplyDamage strikes the target, so the sides are swapped around it. The crash message
    // is sent beforehand, while the acting name is still the kicker's.
    SwapUserAndTarget();
    Battle_ApplyDamage();
    SwapUserAndTarget();
}

} // extern "C"
