/*
 * Works out one creature's action in a battle turn, from whether it can move at all to the effects
 * that follow its hit. Battle_ResolveCrinAction clears the per-action state and points
 * `battleUser` and `battleTarget` at the two runtimes, which must happen before anything else here
 * runs. Battle_ProcessTurn then asks Battle_CheckCrinCanAct for a verdict, and the verdict picks
 * the step at which a small state machine starts. The steps communicate through the user's move
 * cache, the turn flags and `battleDamage`. That damage value also outlives an action: stored
 * energy and the counter move both read what was left there before they calculate anything.
 */
#include "game/battle/rules/action.h"

#include "game/battle/messages/battle_message.h"
#include "game/battle/rules/battle_random.h"
#include "game/battle/rules/damage.h"
#include "game/battle/rules/faint.h"
#include "game/battle/rules/move_effects.h"
#include "game/battle/rules/rule_context.h"
#include "game/battle/rules/runtime_setup.h"

#include <algorithm>
#include <cstdio>
#include <utility>

using namespace BattleRules;

namespace {

// Message numbers, passed as the second argument of BattleMessage_Send after the slot.
enum ActionMessage {
    kMsgHitCount = 4,
    kMsgStillAsleep = 5,
    kMsgWokeUp = 6,
    kMsgFrozen = 7,
    kMsgTrapped = 8,
    kMsgFlinched = 9,
    kMsgRecharging = 10,
    kMsgDisableEnded = 11,
    kMsgConfusionEnded = 12,
    kMsgConfused = 13,
    kMsgHitItself = 14,
    kMsgMoveDisabled = 15,
    kMsgFullyParalysed = 16,
    kMsgEnergyReleased = 17,
    kMsgRampage = 18,
    kMsgTrapping = 19,
    kMsgNothingToMirror = 32
};

// Message slots, the first argument of BattleMessage_Send. Many reasons share slot 0 because each
// of them ends the action, so this code fills that slot at most once per action.
constexpr s32 kSlotCannotAct = 0;
constexpr s32 kSlotContinuing = 1;
constexpr s32 kSlotSelfHit = 3;
constexpr s32 kSlotConfusion = 4;
constexpr s32 kSlotDisableEnded = 12;
constexpr s32 kSlotHitCount = 13;

// The verdicts of Battle_CheckCrinCanAct. Battle_ProcessTurn maps each one to its first step, so a
// new value needs a case there or the action ends at once.
enum CanAct : s32 { kCannotAct = 0, kActs = 2, kActsRaging = 3, kRampage = 4, kStoredRelease = 5, kTrapping = 6 };

constexpr u8 kMoveCounter = 68;
constexpr u8 kMoveQuickAttack = 98;
constexpr u8 kMoveRampage = 37;
constexpr u8 kMoveStoring = 117;
constexpr u8 kEffectMirror = 9;
constexpr u8 kEffectRandomMove = 83;
constexpr u8 kEffectCharge = 39;
constexpr u8 kSelfHitPower = 40;
// What a self-hit or full paralysis leaves standing. Anything outside this mask, such as a charge,
// stored energy, a rampage or a trap, is broken off.
constexpr u8 kKeptAfterAction = IMMOBILIZED_CONFUSED | IMMOBILIZED_FLINCHED | IMMOBILIZED_MULTI_HIT;
constexpr u16 kPinnedHp = 900;
constexpr u16 kChargeReleased = 0x0008;
// A move that hands over to another (the random move, the mirror) does so this many times at most: a move whose
// drawn or mirrored move hands over again would otherwise turn for ever.
constexpr int kMostHandOvers = 4;

// Borrows the normal damage code by dressing the records up as an ordinary attack. Power and type
// stay overwritten in the move cache afterwards, while the effect and the target's defense are put
// back.
void ConfusionSelfHit(BattleCrinRuntime& user) {
    Scene().moveEffectKind = EFFECT_KIND_SELF_HIT;
    // Hitting itself interrupts whatever the creature was in the middle of; confusion alone
    // survives this mask.
    user.immobilizedReason &= IMMOBILIZED_CONFUSED;
    BattleMessage_Send(kSlotSelfHit, kMsgHitItself);
    // Its own defense against a power-40 typeless physical hit; the defender's screen still doubles it.
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    // The defense is read from the target's runtime, so the user's value is lent to the target for
    // the calculation. Both saved values must be restored, or the target would keep a foreign
    // defense.
    const u16 targetDefense = target.modifiedDefense;
    const u8 effect = user.moveCache.effect;
    target.modifiedDefense = user.modifiedDefense;
    user.moveCache.effect = 0;
    // A critical result left from an earlier attack would otherwise carry into this calculation.
    gBattleRecords.battleTurnFlags.criticalResult = 0;
    user.moveCache.power = kSelfHitPower;
    user.moveCache.type = TYPE_NORMAL;
    Battle_InitParameters();
    Battle_CalcDamage();
    user.moveCache.effect = effect;
    target.modifiedDefense = targetDefense;
    // The records trade places for this one call so that the damage falls on the user. The local
    // references still name the original creatures, and the second swap must follow before
    // anything else uses the records.
    std::swap(gBattleRecords.battleUser, gBattleRecords.battleTarget);
    Battle_ApplyDamage();
    std::swap(gBattleRecords.battleUser, gBattleRecords.battleTarget);
    user.immobilizedReason &= kKeptAfterAction;
}

// Whether the creature still acts after the sleep, freeze, trap, flinch and recharge checks; each that applies
// ends its action with its message.
bool PassesFirstChecks(ActiveVorplin* acting, BattleCrinRuntime& user) {
    const u8* nickname = ActiveVorplin_GetNickname(acting);
    // The first condition that applies wins and the later ones are not looked at. A creature that
    // is asleep and has also flinched reports sleep, and its flinch flag is still set afterwards.
    if (IsAsleep(user)) {
        // Lowers the turn count held inside the status byte and keeps the other bits. It needs a
        // count of at least 1, since 0 would wrap. A count of 3 becomes 2; a count of 1 becomes 0,
        // and the creature wakes but still loses this action.
        user.statusCondition = static_cast<u8>((user.statusCondition & ~CRIN_STATUS_SLEEP_TURNS) |
                                               ((user.statusCondition & CRIN_STATUS_SLEEP_TURNS) - 1));
        // The separate rest counter runs down beside the sleep count. It may be missing or already
        // 0, and the test keeps it from wrapping below 0.
        u8* counter = RestSleepCounter(user, acting->state.teamMemberIndex, acting->state.rosterIndex);
        if (counter != nullptr && *counter != 0) {
            --*counter;
        }
        // A sleeping creature leaves no last move, so a foe that tries to mirror it finds nothing.
        user.lastMove = 0;
        BattleMessage_Send(kSlotCannotAct, IsAsleep(user) ? kMsgStillAsleep : kMsgWokeUp, nickname);
        Scene().moveEffectKind = EFFECT_KIND_CANNOT_ACT;
        return false;
    }
    if ((user.statusCondition & CRIN_STATUS_FROZEN) != 0) {
        user.lastMove = 0;
        BattleMessage_Send(kSlotCannotAct, kMsgFrozen, nickname);
        Scene().moveEffectKind = EFFECT_KIND_CANNOT_ACT;
        return false;
    }
    // The trap flag sits on the creature that holds the other, so the target is asked here and not
    // the user.
    if ((gBattleRecords.battleTarget->immobilizedReason & IMMOBILIZED_TRAPPING) != 0) {
        BattleMessage_Send(kSlotCannotAct, kMsgTrapped, nickname);
        Scene().moveEffectKind = EFFECT_KIND_CANNOT_ACT;
        return false;
    }
    if ((user.immobilizedReason & IMMOBILIZED_FLINCHED) != 0) {
        // Flinching costs one action: the flag is used up as it is reported.
        user.immobilizedReason &= ~IMMOBILIZED_FLINCHED;
        BattleMessage_Send(kSlotCannotAct, kMsgFlinched, nickname);
        Scene().moveEffectKind = EFFECT_KIND_NOTHING;
        return false;
    }
    if ((user.volatileStatusFlags & VOLATILE_MUST_RECHARGE) != 0) {
        // The recharge is paid with this action. If sleep, ice, a trap or a flinch stopped the
        // creature first, the flag is still there for a later one.
        user.volatileStatusFlags &= ~VOLATILE_MUST_RECHARGE;
        BattleMessage_Send(kSlotCannotAct, kMsgRecharging, nickname);
        Scene().moveEffectKind = EFFECT_KIND_CANNOT_ACT;
        return false;
    }
    return true;
}

// The low four bits count the turns left and the upper bits are carried along: 0x53 becomes 0x52,
// while 0x51 becomes 0x50 and clears the whole entry. This runs before the disabled-move test, so
// the move can be used in the very action in which the count ends.
void CountDownDisable(BattleCrinRuntime& user) {
    if (user.disabledMoveState == 0) {
        return;
    }
    user.disabledMoveState--;
    if ((user.disabledMoveState & 0x0F) == 0) {
        user.disabledMoveState = 0;
        user.disabledMove = 0;
        BattleMessage_Send(kSlotDisableEnded, kMsgDisableEnded, ActingNickname());
    }
}

// False when confusion made the creature hit itself.
bool PassesConfusion(BattleCrinRuntime& user) {
    if ((user.immobilizedReason & IMMOBILIZED_CONFUSED) == 0) {
        return true;
    }
    // Counting down comes before the roll, so the action that reaches 0 goes ahead with no risk of
    // a self-hit. From 2, one action is rolled for and the next one ends the confusion.
    user.confusionTurnsLeft--;
    if (user.confusionTurnsLeft == 0) {
        user.immobilizedReason &= ~IMMOBILIZED_CONFUSED;
        BattleMessage_Send(kSlotConfusion, kMsgConfusionEnded, ActingNickname());
        return true;
    }
    BattleMessage_Send(kSlotConfusion, kMsgConfused, ActingNickname());
    // 128 of the 256 byte values let the creature act, an even chance.
    if (Battle_Random() < 128) {
        return true;
    }
    ConfusionSelfHit(user);
    return false;
}

// Picks up moves that run over several turns, testing storing, rampage, trap and rage in that
// order. Those verdicts go on with the move cache as it stands; plain kActs is the one for which
// Battle_ProcessTurn reloads it.
s32 ContinuingMoves(ActiveVorplin* acting, BattleCrinRuntime& user) {
    const u8* nickname = ActiveVorplin_GetNickname(acting);
    if ((user.immobilizedReason & IMMOBILIZED_STORING) != 0) {
        user.moveCache.lastMove = 0;
        // `battleDamage` still holds the damage last recorded, which is added to the store before
        // the turn count is checked, so the final turn counts too. With 30 stored and 45 recorded,
        // the store becomes 75 and the release deals 150.
        user.effectCounter = static_cast<u16>(user.effectCounter + gBattleRecords.battleDamage);
        user.effectTurnsLeft--;
        if (user.effectTurnsLeft != 0) {
            Scene().moveEffectKind = EFFECT_KIND_STORING;
            return kCannotAct;
        }
        user.immobilizedReason &= ~IMMOBILIZED_STORING;
        // A power above 0 lets this hit pass the power test in Battle_Effect_Move068 when the foe
        // answers with the counter move.
        user.moveCache.power = 1;
        gBattleRecords.battleDamage = static_cast<u16>(user.effectCounter * 2);
        // The release skips the damage step and its hit test, so an empty store has to mark the
        // failure itself for MainStep to report it.
        if (gBattleRecords.battleDamage == 0) {
            gBattleRecords.battleTurnFlags.moveFailed = 1;
        }
        user.effectCounter = 0;
        user.moveCache.lastMove = kMoveStoring;
        BattleMessage_Send(kSlotContinuing, kMsgEnergyReleased, nickname);
        return kStoredRelease;
    }
    if ((user.immobilizedReason & IMMOBILIZED_RAMPAGING) != 0) {
        // Set before the message below, because ActiveVorplin_GetMoveName takes the name from this
        // field.
        user.moveCache.lastMove = kMoveRampage;
        user.effectTurnsLeft--;
        // The last rampaging turn still attacks; the price comes with it. The remainder 0 to 3
        // gives 2 to 5 turns of confusion, and a draw of 7 gives 5. The count starts falling at
        // the next action, as the confusion check for this one is already past.
        if (user.effectTurnsLeft == 0) {
            user.immobilizedReason &= ~IMMOBILIZED_RAMPAGING;
            user.immobilizedReason |= IMMOBILIZED_CONFUSED;
            user.confusionTurnsLeft = static_cast<u8>(2 + Battle_Random() % 4);
        }
        BattleMessage_Send(kSlotContinuing, kMsgRampage, nickname, ActiveVorplin_GetMoveName(acting));
        return kRampage;
    }
    if ((user.immobilizedReason & IMMOBILIZED_TRAPPING) != 0) {
        // The trap flag is left set even when the count reaches 0, so it lasts through this
        // action. ReleaseSpentTraps takes it away afterwards.
        user.effectTurnsLeft--;
        BattleMessage_Send(kSlotContinuing, kMsgTrapping, nickname, ActiveVorplin_GetMoveName(acting));
        return kTrapping;
    }
    if ((user.volatileStatusFlags & VOLATILE_RAGING) != 0) {
        // With effect 0 no effect list or handler is meant to act on the repeated attack, and the
        // cache is not reloaded, which would bring the effect back.
        user.moveCache.effect = 0;
        return kActsRaging;
    }
    return kActs;
}

// The hit count in decimal through the battle text's number format, which may hold other text around its one
// number directive. Only a flag, a width and d, i or u are taken from it, into a format built here; other directives
// are left out, as the message formatter leaves them.
void FormatHitCount(char (&out)[16], u16 count) {
    // The text block need not hold a terminator after this offset, so the loop is also bounded by
    // the bytes that remain in the block.
    const char* format = reinterpret_cast<const char*>(&gBattleTextBlock[BATTLE_TEXT_NUMBER_FORMAT]);
    const size_t formatBytes = BATTLE_TEXT_BLOCK_SIZE - BATTLE_TEXT_NUMBER_FORMAT;
    size_t length = 0;
    size_t i = 0;
    while (i < formatBytes && format[i] != '\0' && length + 1 < sizeof out) {
        if (format[i] != '%') {
            out[length++] = format[i++];
            continue;
        }
        // The longest directive built is a percent sign, a flag, two width digits, u and the
        // terminator: 6 of the 8 bytes.
        char number[8] = "%";
        size_t numberLength = 1;
        size_t end = i + 1;
        if (end < formatBytes && (format[end] == '-' || format[end] == '0')) {
            number[numberLength++] = format[end++];
        }
        // Width digits past the second are read but not copied, which keeps the built directive
        // short and the position in the source text right.
        for (int digits = 0; end < formatBytes && format[end] >= '0' && format[end] <= '9'; end++, digits++) {
            if (digits < 2) {
                number[numberLength++] = format[end];
            }
        }
        // The text ended inside a directive, so there is nothing to print for it; what was written
        // so far stands.
        if (end >= formatBytes || format[end] == '\0') {
            break;
        }
        // All three forms are printed as unsigned to match the argument: `%3d` with a count of 5
        // is rebuilt as `%3u` and gives two spaces and 5.
        if (format[end] == 'd' || format[end] == 'i' || format[end] == 'u') {
            number[numberLength++] = 'u';
            number[numberLength] = '\0';
            const int written = std::snprintf(out + length, sizeof out - length, number, static_cast<unsigned>(count));
            // snprintf returns the length it wanted, not what fitted, and a negative value on
            // error. With 10 characters used and 20 wanted, the sum 30 is cut to 15, the last
            // place for the terminator.
            length = std::min(length + static_cast<size_t>(std::max(written, 0)), sizeof out - 1);
        }
        i = end + 1;
    }
    out[length] = '\0';
}

// The counter holds the hits to be shown, so it is formatted before it is cleared. Stored energy
// uses the same counter, which is why it must not keep a leftover.
void EndMultiHit(BattleCrinRuntime& user) {
    user.immobilizedReason &= ~IMMOBILIZED_MULTI_HIT;
    char count[16];
    FormatHitCount(count, user.effectCounter);
    BattleMessage_Send(kSlotHitCount, kMsgHitCount, static_cast<const char*>(count));
    Scene().hitReactionKind = HIT_REACTION_MULTI_HIT_END;
    user.effectCounter = 0;
}

// The damage step: the hit test alone for some effects, else the critical roll and the damage of the move.
void DamageStep(BattleCrinRuntime& user) {
    if (EffectInList(user.moveCache.effect, BATTLE_CONSTANTS_EFFECTS_HIT_TEST_ONLY,
                     BATTLE_EFFECTS_HIT_TEST_ONLY_COUNT)) {
        Battle_MoveHitTest();
        return;
    }
    // The critical roll comes before the parameters are set up, so the calculation works with this
    // attack's result and not the previous one's.
    Battle_CheckCriticalHit();
    // For the counter move this call has already set the damage and made the hit test, and it
    // returns 0 to skip the ordinary calculation. Running on would overwrite the foe's damage that
    // it pays back.
    if (!Battle_Effect_Move068()) {
        return;
    }
    Battle_InitParameters();
    // No damage means no type bonus, no random spread and no hit test; the main step still follows
    // and goes by the turn flags.
    if (Battle_CalcDamage() == 0) {
        return;
    }
    Battle_ApplyTypeEffectAndSameTypeBonus();
    Battle_RandomizeDamage();
    Battle_MoveHitTest();
}

// The stations of an action in their usual order. An action may enter at a later one, and kMain
// can return to kHandOver when the move is replaced by another.
enum class Step { kHandOver, kAnnounce, kDamage, kMain, kDone };

// Step E: the two-turn moves run their handler at once; every other move is announced.
Step HandOver(BattleCrinRuntime& user) {
    const u8 effect = user.moveCache.effect;
    // This is the charging turn. The turn that releases the charge enters at kAnnounce instead, so
    // the handler is not run a second time from here.
    if (effect == kEffectFlyingCharge || effect == kEffectCharge) {
        BattleEffect_ExecuteMoveEffect();
        return Step::kDone;
    }
    return Step::kAnnounce;
}

// Each pass asks for the move's MP to be taken. The random move and the mirror therefore refund MP
// before they hand over, since the move they bring in is announced as well.
Step Announce(BattleCrinRuntime& user) {
    BattleMessage_PrintUsedMove();
    Battle_DecrementMp(Scene().actingSide);
    const u8 effect = user.moveCache.effect;
    // Effects on this list replace the attack and end the action, while those on the next list run
    // first and then let the damage step follow.
    if (EffectInList(effect, BATTLE_CONSTANTS_EFFECTS_INSTEAD_OF_DAMAGE, BATTLE_EFFECTS_INSTEAD_OF_DAMAGE_COUNT)) {
        BattleEffect_ExecuteMoveEffect();
        return Step::kDone;
    }
    if (EffectInList(effect, BATTLE_CONSTANTS_EFFECTS_BEFORE_DAMAGE, BATTLE_EFFECTS_BEFORE_DAMAGE_COUNT)) {
        BattleEffect_ExecuteMoveEffect();
    }
    return Step::kDamage;
}

// Steps 7 to 12: the main step of each hit, the multi-hit loop and the handler after the damage.
Step MainStep(BattleCrinRuntime& user) {
    // One pass is one hit. Later hits of a multi-hit move repeat this loop without a new damage
    // step, so there is no fresh critical roll, damage calculation or hit test between them.
    for (;;) {
        const u8 effect = user.moveCache.effect;
        // Both replacing effects load another move into the cache and start again at kHandOver, so
        // a drawn two-turn move gets its charging turn.
        if (effect == kEffectRandomMove) {
            Battle_Effect_Move118();
            return Step::kHandOver;
        }
        if (effect == kEffectMirror) {
            return Battle_TryLoadFollowupMoveFromTarget() ? Step::kHandOver : Step::kDone;
        }
        if (EffectInList(effect, BATTLE_CONSTANTS_EFFECTS_INSTEAD_OF_APPLYING,
                         BATTLE_EFFECTS_INSTEAD_OF_APPLYING_COUNT)) {
            BattleEffect_ExecuteMoveEffect();
            return Step::kDone;
        }
        // A miss ends the action for every effect but self-destruct, which goes on to its handlers
        // because it takes its toll even without hitting.
        if (gBattleRecords.battleTurnFlags.moveFailed != 0) {
            Battle_PrintMoveFailureText();
            if (effect != kEffectSelfDestruct) {
                return Step::kDone;
            }
        } else {
            Battle_ApplyAttackToTarget();
            Battle_PrintCriticalOHKOText();
            Battle_DisplayEffectiveness();
            gBattleRecords.battleTurnFlags.attackLanded = 1;
        }
        if (EffectInList(user.moveCache.effect, BATTLE_CONSTANTS_EFFECTS_AFTER_DAMAGE,
                         BATTLE_EFFECTS_AFTER_DAMAGE_COUNT)) {
            BattleEffect_ExecuteMoveEffect();
        }
        // Once the target is down, rage building, the remaining hits, the hit-count message and
        // the closing handler are all left out.
        if (gBattleRecords.battleTarget->hp == 0) {
            return Step::kDone;
        }
        Battle_HandleBuildingRage();
        if ((user.immobilizedReason & IMMOBILIZED_MULTI_HIT) == 0) {
            break;
        }
        // From 3 the passes leave 2, 1 and 0, which makes three hits; the count must be at least 1
        // when the flag is set.
        user.effectTurnsLeft--;
        if (user.effectTurnsLeft == 0) {
            EndMultiHit(user);
            break;
        }
    }
    const u8 effect = user.moveCache.effect;
    // Effect 0 has nothing to run, which covers raging creatures too; effects on the list are held
    // back from this closing call.
    if (effect != 0 &&
        !EffectInList(effect, BATTLE_CONSTANTS_EFFECTS_NOT_AFTER_DAMAGE, BATTLE_EFFECTS_NOT_AFTER_DAMAGE_COUNT)) {
        BattleEffect_ExecuteMoveEffect();
    }
    return Step::kDone;
}

// `allFields` is false ahead of the turn and true after it, when the two later HP values may have
// been set as well. The roster copy is brought in line each time.
void PinHp(ActiveVorplin* participant, bool allFields) {
    BattleCrinRuntime& rt = participant->state.runtime;
    rt.hp = kPinnedHp;
    if (allFields) {
        rt.hpAfterPoisonBurn = kPinnedHp;
        rt.hpAfterMove073 = kPinnedHp;
    }
    Battle_SyncHpToRoster(participant);
}

// Both creatures are checked, since either may hold the other. Doing this after the action lets a
// trap on its last turn act before it is lifted.
void ReleaseSpentTraps(ActiveVorplin* acting, ActiveVorplin* other) {
    for (ActiveVorplin* participant : {acting, other}) {
        BattleCrinRuntime& rt = participant->state.runtime;
        if (rt.effectTurnsLeft == 0) {
            rt.immobilizedReason &= ~IMMOBILIZED_TRAPPING;
        }
    }
}

} // namespace

extern "C" {

// Returns 0 when `a` goes first and 1 when `b` does. A move priority counts when just one side
// uses that move, so two quick attacks are settled by speed. Quick attack is tested before the
// counter, then speeds decide: 120 against 90 gives 0.
u16 Battle_DetermineMoveOrder(ActiveVorplin* a, ActiveVorplin* b) {
    const u8 moveA = a->state.runtime.usedMove;
    const u8 moveB = b->state.runtime.usedMove;
    if ((moveA == kMoveQuickAttack) != (moveB == kMoveQuickAttack)) {
        return moveA == kMoveQuickAttack ? 0 : 1;
    }
    if ((moveA == kMoveCounter) != (moveB == kMoveCounter)) {
        return moveA == kMoveCounter ? 1 : 0;
    }
    const u16 speedA = a->state.runtime.speed;
    const u16 speedB = b->state.runtime.speed;
    if (speedA != speedB) {
        return speedA > speedB ? 0 : 1;
    }
    // The draw is made on a speed tie alone, so other cases do not advance the random sequence.
    // Half the byte values have this bit set.
    return (Battle_Random() & 0x80) != 0 ? 1 : 0;
}

void Battle_ResolveCrinAction(void) {
    ActiveVorplin* acting = Battle_ActingParticipant();
    ActiveVorplin* other = Battle_TargetParticipant();
    // Everything below dereferences both participants, so nothing may be changed before this test.
    if (acting == nullptr || other == nullptr) {
        SPDLOG_ERROR("battle: an action was asked for without both participants; nothing happens");
        return;
    }
    for (ActiveVorplin* participant : {acting, other}) {
        participant->state.moveSelectionLocked = 0;
        participant->state.runtime.pendingHp = 0xFFFF;
    }
    gBattleRecords.battleRuleState.statusTookHold = 1;
    gBattleRecords.battleRuleState.showStatChange = 1;
    BattleScene& scene = Scene();
    scene.hitReactionKind = HIT_REACTION_NORMAL;
    scene.moveEffectKind = EFFECT_KIND_NONE;
    scene.rageFollowupPhase = 0;
    Battle_ClearAllMessageQueues();
    ActiveVorplin_CommitPendingStatus(acting);
    ActiveVorplin_CommitPendingStatus(other);
    // Battle_ProcessTurn and its helpers follow these pointers without a null check. They address
    // the live runtimes, so changes made through them are seen at once on the participants.
    gBattleRecords.battleUser = &acting->state.runtime;
    gBattleRecords.battleTarget = &other->state.runtime;
    if (scene.mode != SCENE_MODE_ATTRACT_CHOOSE && scene.mode != SCENE_MODE_ATTRACT_TURN) {
        Battle_ProcessTurn();
        Battle_ApplyResidualEffects();
        ReleaseSpentTraps(acting, other);
        Battle_CheckFaintAfterMove();
        return;
    }
    // The attract demo holds both creatures at 900 HP: nobody faints.
    PinHp(acting, false);
    PinHp(other, false);
    Battle_ProcessTurn();
    // Pinning before the residual effects makes them start from full demo HP, and the second
    // pinning undoes what they take. The faint check is left out on this path.
    PinHp(acting, true);
    PinHp(other, true);
    Battle_ApplyResidualEffects();
    ReleaseSpentTraps(acting, other);
    PinHp(acting, true);
    PinHp(other, true);
}

// Returns before touching the turn flags when the creature has no move, so the flags of the
// previous action stay readable.
void Battle_ProcessTurn(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    if (user.usedMove == MOVE_NONE_THIS_TURN) {
        return;
    }
    gBattleRecords.battleTurnFlags.moveFailed = 0;
    gBattleRecords.battleTurnFlags.attackLanded = 0;
    gBattleRecords.battleTurnFlags.effectiveness = 10;
    Step step = Step::kDone;
    switch (Battle_CheckCrinCanAct()) {
    case kActs:
        Battle_LoadMoveCache();
        // A charge set earlier is released now. Its flags go first, which brings an out-of-reach
        // creature back, and kAnnounce is chosen because HandOver would begin the charge again.
        if ((user.immobilizedReason & IMMOBILIZED_CHARGING) != 0) {
            user.immobilizedReason &= ~(IMMOBILIZED_CHARGING | IMMOBILIZED_OUT_OF_REACH);
            ActiveVorplin_SetStateFlags(Battle_ActingParticipant(), kChargeReleased);
            step = Step::kAnnounce;
        } else {
            step = Step::kHandOver;
        }
        break;
    // Starts past HandOver and leaves the move cache alone, keeping the effect that was zeroed for
    // the rage.
    case kActsRaging:
        step = Step::kAnnounce;
        break;
    // A rampage already sent its own message, so it skips the announcement and takes no MP, but
    // rolls new damage each turn.
    case kRampage:
        step = Step::kDamage;
        break;
    case kStoredRelease:
    case kTrapping:
        // Straight to the main step, without a hit test.
        step = Step::kMain;
        break;
    default:
        return;
    }
    int handOvers = 0;
    while (step != Step::kDone) {
        switch (step) {
        case Step::kHandOver:
            step = HandOver(user);
            break;
        case Step::kAnnounce:
            step = Announce(user);
            break;
        case Step::kDamage:
            DamageStep(user);
            step = Step::kMain;
            break;
        case Step::kMain:
            step = MainStep(user);
            // Four hand-overs are allowed; the fifth in one action is reported and ends it.
            if (step == Step::kHandOver && ++handOvers > kMostHandOvers) {
                Battle_ReportFault(BattleFault::EndlessHandOver,
                                   "battle: move {} keeps handing over to another move; the action ends",
                                   user.usedMove);
                step = Step::kDone;
            }
            break;
        case Step::kDone:
            break;
        }
    }
}

// The order matters for the counters: a creature stopped by sleep, ice, a trap, a flinch or a
// recharge returns before its disable and confusion turns are counted down.
s32 Battle_CheckCrinCanAct(void) {
    ActiveVorplin* acting = Battle_ActingParticipant();
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    if (!PassesFirstChecks(acting, user)) {
        return kCannotAct;
    }
    CountDownDisable(user);
    if (!PassesConfusion(user)) {
        return kCannotAct;
    }
    // A disabled move of 0 means none. The move may have been disabled during its charging turn,
    // so the charge is dropped with it.
    if (user.disabledMove != 0 && user.disabledMove == user.usedMove) {
        user.immobilizedReason &= ~IMMOBILIZED_CHARGING;
        BattleMessage_Send(kSlotCannotAct, kMsgMoveDisabled, ActiveVorplin_GetNickname(acting),
                           Battle_MoveName(user.disabledMove));
        Scene().moveEffectKind = EFFECT_KIND_CANNOT_ACT;
        return kCannotAct;
    }
    // 63 of 256 byte values stop the creature, close to one in four. The draw is made for
    // paralysed creatures alone.
    if ((user.statusCondition & CRIN_STATUS_PARALYSED) != 0 && Battle_Random() < 63) {
        user.immobilizedReason &= kKeptAfterAction;
        BattleMessage_Send(kSlotCannotAct, kMsgFullyParalysed, ActiveVorplin_GetNickname(acting));
        Scene().moveEffectKind = EFFECT_KIND_FULLY_PARALYSED;
        return kCannotAct;
    }
    return ContinuingMoves(acting, user);
}

// Draws until a move from 1 to MOVE_COUNT - 1 other than itself comes up, then makes it the used
// move. MainStep ignores the return value and hands over in any case.
s32 Battle_Effect_Move118(void) {
    Battle_RefundSelectedMoveMp();
    u8 r = 0;
    int draw = 0;
    for (; draw < kBattleRandomDrawBound; draw++) {
        r = Battle_Random();
        if (r >= 1 && r <= MOVE_COUNT - 1 && r != kMoveRandom) {
            break;
        }
    }
    if (draw == kBattleRandomDrawBound) {
        Battle_ReportFault(BattleFault::EndlessDraw, "battle: the random move did not come; the last draw is folded");
        // Folding brings any byte into the accepted range, with 0 becoming 1, and stepping over
        // the random move keeps it from drawing itself. The bound on draws guarantees that the
        // loop ends.
        r = static_cast<u8>(1 + r % (MOVE_COUNT - 1));
        if (r == kMoveRandom) {
            r++;
        }
    }
    gBattleRecords.battleUser->usedMove = r;
    Battle_LoadMoveCache();
    return 1;
}

// Returns 1 when the used move is not the counter and the normal damage step should go on, and 0
// when the counter has been dealt with, whether it worked or not.
s32 Battle_Effect_Move068(void) {
    if (gBattleRecords.battleUser->usedMove != kMoveCounter) {
        return 1;
    }
    // Failure is assumed first and withdrawn once all conditions hold, so the early return below
    // needs no flag of its own.
    gBattleRecords.battleTurnFlags.moveFailed = 1;
    const BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    // Only a Normal or Fighting move with power that did damage can be paid back.
    if (target.usedMove == kMoveCounter || target.moveCache.power == 0 || target.moveCache.type > TYPE_FIGHTING ||
        gBattleRecords.battleDamage == 0) {
        return 0;
    }
    // Doubles the damage the foe's move left behind, 100 becoming 200. A value with the top bit
    // set would not fit in 16 bits when doubled, so it is capped at 0xFFFF.
    gBattleRecords.battleDamage =
        (gBattleRecords.battleDamage & 0x8000) != 0 ? 0xFFFF : static_cast<u16>(gBattleRecords.battleDamage * 2);
    gBattleRecords.battleTurnFlags.moveFailed = 0;
    // The counter can still miss: the flag was cleared just above so that this test has the last
    // word.
    Battle_MoveHitTest();
    return 0;
}

s32 Battle_TryLoadFollowupMoveFromTarget(void) {
    const u8 mirrored = gBattleRecords.battleTarget->lastMove;
    // A last move of 0 is what sleep and freezing leave behind. Mirroring a mirror is refused too,
    // as it would hand over to itself.
    if (mirrored == 0 || mirrored == kMoveMirror) {
        Scene().moveEffectKind = EFFECT_KIND_NOTHING;
        BattleMessage_Send(kSlotCannotAct, kMsgNothingToMirror);
        return 0;
    }
    // The mirrored move has to be the used move before the cache is loaded, so that the steps
    // after the hand-over work with its data.
    gBattleRecords.battleUser->usedMove = mirrored;
    Battle_RefundSelectedMoveMp();
    Battle_LoadMoveCache();
    return 1;
}

} // extern "C"
