/*
 * Handles moves that change conditions instead of dealing damage: guards and screens, the
 * substitute, healing, resets, copying types, moves or a whole creature, disabling and seeding. A
 * handler usually sets an effect kind in the scene, tests whether the move can work, and then
 * either sends a failure message and returns or changes the creature and reports it. The tests
 * come before the changes, so a failed move leaves the conditions as they were. Three handlers run
 * the hit test themselves, and two of these share a bounded draw to find a filled move slot.
 */
#include "game/battle/anim/anim_math.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/rules/battle_random.h"
#include "game/battle/rules/damage.h"
#include "game/battle/rules/move_effects.h"
#include "game/battle/rules/rule_context.h"

#include <algorithm>
#include <cstring>

using namespace BattleRules;

namespace {

// Ids for `BattleMessage_Send`. Several effects have a pair, one for success and one for failure
// or for an effect that is already up.
enum FieldMessage {
    kMsgForcedAway = 173,
    kMsgTargetForcedAway = 174,
    kMsgAlreadyGuarded = 181,
    kMsgGuarded = 182,
    kMsgAlreadyFocused = 183,
    kMsgFocused = 184,
    kMsgMimicked = 192,
    kMsgMimicFailed = 193,
    kMsgSeeded = 194,
    kMsgSeedFailed = 195,
    kMsgNothingHappened = 196,
    kMsgDisabled = 197,
    kMsgDisableFailed = 198,
    kMsgNoEffect = 199,
    kMsgTypeCopied = 200,
    kMsgTypeCopyFailed = 201,
    kMsgStatsReset = 202,
    kMsgSleptWithStatus = 203,
    kMsgSlept = 204,
    kMsgHealed = 205,
    kMsgHpFull = 206,
    kMsgTransformed = 207,
    kMsgTransformFailed = 208,
    kMsgSpecialScreen = 209,
    kMsgSpecialScreenUp = 210,
    kMsgPhysicalScreen = 211,
    kMsgPhysicalScreenUp = 212,
    kMsgSubstituteUp = 213,
    kMsgTooWeakForSubstitute = 214,
    kMsgSubstitute = 215
};

// Healing by rest sends two messages in one action, so the second needs a slot other than the
// first.
constexpr s32 kSlotField = 0;
constexpr s32 kSlotHealed = 3;
constexpr s32 kSlotTransformed = 3;
constexpr u8 kEffectSpecialScreen = 64;
constexpr u8 kMoveWhirlwind = 100;
constexpr u8 kMoveRest = 156;
// Written both as the sleep turns in the status condition and into the counter that marks the
// sleep as the creature's own.
constexpr u8 kRestSleepTurns = 2;
constexpr u8 kTransformedMoveMp = 5;
constexpr u16 kSubstituteMade = 0x2800;
// What resetting every stage keeps of the volatile and unique bits: the substitute, recharge and rage bits, and
// the transformation.
constexpr u8 kKeptVolatile = 0x78;
constexpr u8 kKeptUnique = UNIQUE_TRANSFORMED;

// The bit is set while a creature charges high up or underground; copying from it then fails.
bool OutOfReach(const BattleCrinRuntime& creature) {
    return (creature.immobilizedReason & IMMOBILIZED_OUT_OF_REACH) != 0;
}

// A move id of 0 is an empty slot.
bool HasAnyMove(const BattleCrinRuntime& creature) {
    return std::any_of(std::begin(creature.moves), std::end(creature.moves), [](u8 move) { return move != 0; });
}

// Draws slots until one of the creature's holds a move: `draw` gives a slot from 0 to 3. Bounded; a creature with no
// move at all has no slot to find (-1), and after the bound the first slot with a move is taken.
template <typename Draw> s32 DrawFilledSlot(const BattleCrinRuntime& creature, Draw draw) {
    // Without this test a creature with no moves would use up the whole bound, and the search at
    // the end would return one past the last slot.
    if (!HasAnyMove(creature)) {
        return -1;
    }
    for (int i = 0; i < kBattleRandomDrawBound; i++) {
        // Used as an index without a check, so `draw` must keep to 0 to 3.
        const s32 slot = draw();
        if (creature.moves[slot] != 0) {
            return slot;
        }
    }
    Battle_ReportFault(BattleFault::EndlessDraw,
                       "battle: the draw of a foe's move slot did not end; its first is taken");
    return static_cast<s32>(
        std::find_if(std::begin(creature.moves), std::end(creature.moves), [](u8 move) { return move != 0; }) -
        std::begin(creature.moves));
}

// Stages and stats go back together, since a neutral stage beside a changed stat would contradict
// it. HP, types, moves and the status condition are not touched, so a caller that wants the status
// cured has to do it.
void ResetStagesAndVolatiles(BattleCrinRuntime& creature) {
    std::memset(creature.statStages, STAT_STAGE_NEUTRAL, sizeof creature.statStages);
    creature.modifiedAttack = creature.unmodifiedAttack;
    creature.modifiedDefense = creature.unmodifiedDefense;
    creature.speed = creature.unmodifiedSpeed;
    creature.modifiedSpecial = creature.unmodifiedSpecial;
    creature.disabledMoveState = 0;
    creature.disabledMove = 0;
    // Confusion alone is lifted; a charge, trap or multi-hit sequence in progress goes on.
    creature.immobilizedReason &= ~IMMOBILIZED_CONFUSED;
    creature.volatileStatusFlags &= kKeptVolatile;
    // This drops both screens and the bad-poison bit. The transformation stays, because the copied
    // types and moves are not undone here either.
    creature.uniqueStatusFlags &= kKeptUnique;
    creature.scaleResize = 0;
}

} // namespace

extern "C" {

void Battle_Effect_Move054(void) {
    Scene().moveEffectKind = EFFECT_KIND_FIELD;
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    // A second use changes nothing and only says so; the next two handlers follow the same
    // pattern.
    if ((user.volatileStatusFlags & VOLATILE_GUARDED) != 0) {
        BattleMessage_Send(kSlotField, kMsgAlreadyGuarded);
        return;
    }
    user.volatileStatusFlags |= VOLATILE_GUARDED;
    BattleMessage_Send(kSlotField, kMsgGuarded, ActingNickname());
}

void Battle_Effect_Move116(void) {
    Scene().moveEffectKind = EFFECT_KIND_FIELD;
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    if ((user.volatileStatusFlags & VOLATILE_FOCUSED) != 0) {
        BattleMessage_Send(kSlotField, kMsgAlreadyFocused);
        return;
    }
    user.volatileStatusFlags |= VOLATILE_FOCUSED;
    BattleMessage_Send(kSlotField, kMsgFocused, ActingNickname());
}

void Battle_Effect_Move115Move113(void) {
    Scene().moveEffectKind = EFFECT_KIND_FIELD;
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    // One handler serves two moves, told apart by the effect id. Each screen has its own bit, so
    // both can be up together.
    const bool special = user.moveCache.effect == kEffectSpecialScreen;
    const u8 screen = special ? UNIQUE_SPECIAL_SCREEN : UNIQUE_PHYSICAL_SCREEN;
    if ((user.uniqueStatusFlags & screen) != 0) {
        BattleMessage_Send(kSlotField, special ? kMsgSpecialScreenUp : kMsgPhysicalScreenUp);
        return;
    }
    user.uniqueStatusFlags |= screen;
    BattleMessage_Send(kSlotField, special ? kMsgSpecialScreen : kMsgPhysicalScreen, ActingNickname());
}

// Changes no creature; the message is the whole effect.
void Battle_Effect_Move150(void) {
    Scene().moveEffectKind = EFFECT_KIND_FIELD;
    BattleMessage_Send(kSlotField, kMsgNothingHappened);
}

void Battle_Effect_Move006(void) {
    Scene().moveEffectKind = EFFECT_KIND_FIELD;
    BattleMessage_Send(kSlotField, kMsgNoEffect);
}

void Battle_Effect_ForceSwitchOrFlee(void) {
    // Nobody is switched or sent away in these battles: only the message.
    Scene().moveEffectKind = EFFECT_KIND_NO_EFFECT;
    // Only the wording depends on the move: every other move with this effect names the target.
    if (gBattleRecords.battleUser->moveCache.lastMove == kMoveWhirlwind) {
        BattleMessage_Send(kSlotField, kMsgForcedAway);
    } else {
        BattleMessage_Send(kSlotField, kMsgTargetForcedAway, TargetNickname());
    }
}

void Battle_Effect_Move164(void) {
    Scene().moveEffectKind = EFFECT_KIND_SUBSTITUTE;
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    if ((user.volatileStatusFlags & VOLATILE_SUBSTITUTE) != 0) {
        BattleMessage_Send(kSlotField, kMsgSubstituteUp, ActingNickname());
        return;
    }
    // With a maximum of 203 HP and 120 left, the quarter is 50: the substitute gets 50 and the
    // user keeps 70.
    const u16 quarter = user.maxHp / 4;
    if (user.hp < quarter) {
        BattleMessage_Send(kSlotField, kMsgTooWeakForSubstitute);
        return;
    }
    ActiveVorplin_SetStateFlags(Battle_ActingParticipant(), kSubstituteMade);
    // The field holds one byte, which fits a quarter for a maximum HP of up to 1023.
    user.substituteHp = static_cast<u8>(quarter);
    user.hp = static_cast<u16>(user.hp - quarter);
    user.volatileStatusFlags |= VOLATILE_SUBSTITUTE;
    BattleMessage_Send(kSlotField, kMsgSubstitute, ActingNickname());
}

void Battle_Effect_Heal(void) {
    BattleScene& scene = Scene();
    scene.moveEffectKind = EFFECT_KIND_HEAL;
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    // At full HP the move counts as failed, and a rest is refused as well, so the user neither
    // sleeps nor loses its status.
    if (user.hp == user.maxHp) {
        scene.moveEffectKind = EFFECT_KIND_NOTHING;
        gBattleRecords.battleTurnFlags.moveFailed = 1;
        BattleMessage_Send(kSlotField, kMsgHpFull);
        return;
    }
    if (user.moveCache.lastMove == kMoveRest) {
        // Read before the next line replaces the old status, as it decides which message is sent.
        const bool hadStatus = user.statusCondition != 0;
        user.statusCondition = kRestSleepTurns;
        const ActiveVorplin* acting = Battle_ActingParticipant();
        // A counter above 0 keeps this sleep out of `Battle_SleepLimitInEffect`, so a creature
        // that rests does not protect its side from being put to sleep. Without a counter for this
        // member and slot, the sleep goes unmarked.
        if (u8* counter = RestSleepCounter(user, acting->state.teamMemberIndex, acting->state.rosterIndex)) {
            *counter = kRestSleepTurns;
        }
        BattleMessage_Send(kSlotField, hadStatus ? kMsgSleptWithStatus : kMsgSlept, ActingNickname());
        user.hp = user.maxHp;
    } else {
        // Half the maximum, rounded down and capped: 60 of 201 HP becomes 160, and 150 becomes
        // 201. The sum is made in 32 bits so that it cannot wrap before the cap.
        user.hp = static_cast<u16>(std::min<u32>(u32{user.hp} + user.maxHp / 2, user.maxHp));
    }
    BattleMessage_Send(kSlotHealed, kMsgHealed, ActingNickname());
}

void Battle_Effect_Move114(void) {
    Scene().moveEffectKind = EFFECT_KIND_RESET;
    // Both creatures are reset, but only the target's status condition is cured below; the user
    // keeps its own.
    ResetStagesAndVolatiles(*gBattleRecords.battleUser);
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    ResetStagesAndVolatiles(target);
    // A sleeping or frozen foe wakes, and loses its action.
    if ((target.statusCondition & (CRIN_STATUS_SLEEP_TURNS | CRIN_STATUS_FROZEN)) != 0) {
        target.usedMove = MOVE_NONE_THIS_TURN;
    }
    // Comes after the test above, which needs the old status to tell whether the foe was asleep or
    // frozen.
    target.statusCondition = 0;
    BattleMessage_Send(kSlotField, kMsgStatsReset);
}

void Battle_Effect_Move160(void) {
    Scene().moveEffectKind = EFFECT_KIND_FIELD;
    const BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    // There is no accuracy roll here: being out of reach is the one thing that makes the copy
    // fail.
    if (OutOfReach(target)) {
        BattleMessage_Send(kSlotField, kMsgTypeCopyFailed);
        return;
    }
    gBattleRecords.battleUser->type1 = target.type1;
    gBattleRecords.battleUser->type2 = target.type2;
    BattleMessage_Send(kSlotField, kMsgTypeCopied, TargetNickname());
}

void Battle_Effect_Move144(void) {
    BattleScene& scene = Scene();
    // The plain kind stands for a failed attempt; it is replaced once the target is known to be
    // within reach.
    scene.moveEffectKind = EFFECT_KIND_FIELD;
    const BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    if (OutOfReach(target)) {
        BattleMessage_Send(kSlotField, kMsgTransformFailed);
        return;
    }
    scene.moveEffectKind = EFFECT_KIND_TRANSFORM;
    BattleMessage_Send(kSlotTransformed, kMsgTransformed, ActingNickname(), TargetNickname());
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    user.uniqueStatusFlags |= UNIQUE_TRANSFORMED;
    const ActiveVorplin* targetParticipant = Battle_TargetParticipant();
    // A target that is itself transformed passes on the shape it shows and not its own species, so
    // the user looks like what it faces.
    Battle_ActingParticipant()->state.transformSpecies = (target.uniqueStatusFlags & UNIQUE_TRANSFORMED) != 0
                                                             ? targetParticipant->state.transformSpecies
                                                             : static_cast<s16>(target.species);
    user.type1 = target.type1;
    user.type2 = target.type2;
    std::memcpy(user.moves, target.moves, sizeof user.moves);
    user.genes = target.genes;
    // Current stats, unmodified stats and stages are copied as one set. If one were left out, a
    // later reset would bring back the user's old stats under the copied moves and types. HP and
    // the status condition remain the user's.
    user.modifiedAttack = target.modifiedAttack;
    user.modifiedDefense = target.modifiedDefense;
    user.speed = target.speed;
    user.modifiedSpecial = target.modifiedSpecial;
    user.unmodifiedAttack = target.unmodifiedAttack;
    user.unmodifiedDefense = target.unmodifiedDefense;
    user.unmodifiedSpeed = target.unmodifiedSpeed;
    user.unmodifiedSpecial = target.unmodifiedSpecial;
    std::memcpy(user.statStages, target.statStages, sizeof user.statStages);
    // Stops at the first empty slot, which relies on moves being packed from the front: with two
    // moves, slots 0 and 1 get 5 MP and the other two keep their old values.
    for (int slot = 0; slot < 4 && user.moves[slot] != 0; slot++) {
        user.mp[slot] = kTransformedMoveMp;
    }
}

void BattleEffect_Move102(void) {
    Scene().moveEffectKind = EFFECT_KIND_FIELD;
    // The hit test also sets the shared damage to 0 on a miss.
    const bool hit = Battle_MoveHitTest() != 0;
    const BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    const s32 selected = Battle_ActingParticipant()->state.selectedMoveIndex;
    // A miss or a target out of reach gives -1 without drawing a slot, so all the failures meet in
    // one test. The minimum holds the result at the last slot should the range function return its
    // upper limit.
    const s32 slot =
        hit && !OutOfReach(target) ? DrawFilledSlot(target, [] { return std::min(BattleAnim_RandomRange(4), 3); }) : -1;
    // `selected` is the user's slot to overwrite, and an index outside the four slots must not
    // reach the write below.
    if (slot < 0 || selected < 0 || selected > 3) {
        BattleMessage_Send(kSlotField, kMsgMimicFailed);
        return;
    }
    // The copied move takes the slot; its MP stays as it was.
    const u8 move = target.moves[slot];
    gBattleRecords.battleUser->moves[selected] = move;
    BattleMessage_Send(kSlotField, kMsgMimicked, ActingNickname(), Battle_MoveName(move));
}

void Battle_Effect_Move050(void) {
    BattleScene& scene = Scene();
    scene.moveEffectKind = EFFECT_KIND_FIELD;
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    // Runs before the other condition is looked at, so the accuracy roll is made even when a move
    // is already disabled.
    const bool hit = Battle_MoveHitTest() != 0;
    // One move can be disabled at a time: a nonzero `disabledMove` makes the attempt fail before a
    // slot is drawn.
    const s32 slot = hit && target.disabledMove == 0 ? DrawFilledSlot(target, [] { return Battle_Random() % 4; }) : -1;
    if (slot < 0) {
        scene.moveEffectKind = EFFECT_KIND_NO_EFFECT;
        BattleMessage_Send(kSlotField, kMsgDisableFailed);
        return;
    }
    scene.moveEffectKind = EFFECT_KIND_DISABLE;
    // Two values in one byte: the slot in the upper four bits and 1 to 8 in the lower four. Slot 2
    // with a draw of 5 gives 2 * 16 + 5 + 1 = 38. The added 1 keeps the lower part from starting
    // at 0.
    target.disabledMoveState = static_cast<u8>(slot * 16 + Battle_Random() % 8 + 1);
    // The slot is known to be filled, so this is not 0 and can serve as the sign that a move is
    // disabled.
    target.disabledMove = target.moves[slot];
    BattleMessage_Send(kSlotField, kMsgDisabled, TargetNickname(), Battle_MoveName(target.disabledMove));
}

void Battle_Effect_Move073(void) {
    BattleScene& scene = Scene();
    scene.moveEffectKind = EFFECT_KIND_FIELD;
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    const bool hit = Battle_MoveHitTest() != 0;
    // Grass in either type slot is immune, and a creature cannot be seeded twice.
    if (!hit || target.type1 == TYPE_GRASS || target.type2 == TYPE_GRASS ||
        (target.volatileStatusFlags & VOLATILE_SEEDED) != 0) {
        scene.moveEffectKind = EFFECT_KIND_NO_EFFECT;
        BattleMessage_Send(kSlotField, kMsgSeedFailed, TargetNickname());
        return;
    }
    // Nothing is drained yet. The loss is taken in `Battle_ApplyMove073Damage` at the end of an
    // action in which the seeded creature is the battle user.
    target.volatileStatusFlags |= VOLATILE_SEEDED;
    BattleMessage_Send(kSlotField, kMsgSeeded, TargetNickname());
}

} // extern "C"
