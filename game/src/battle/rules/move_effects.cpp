/*
 * Turns the effect id of the acting creature's move into a handler and runs it. The id picks an
 * address from the handler table, the address is resolved, and the result is called only if it is
 * one of the routines listed here. Handlers take no arguments: they read and change the battle
 * user and target, the shared damage value and the turn flags, and many leave an effect kind in
 * the scene and send a message. Effects that last several turns set a bit and a counter, and some
 * test that bit so that a repeated call changes nothing.
 */
#include "game/battle/rules/move_effects.h"

#include "game/battle/messages/battle_message.h"
#include "game/battle/rules/battle_random.h"
#include "game/battle/rules/move_effects_status.h"
#include "game/battle/rules/rule_context.h"
#include "lumo/utils/StateRecords.h"
#include "port/lift/frist_lift.h"

#include <algorithm>

using namespace BattleRules;

// Game-state thread only, as the whole battle. The battle data's handler table (the data lifting fills it): not run
// state.
u32 sMoveEffectHandlers[MOVE_EFFECT_HANDLER_COUNT] = {};
// Registered with the state records by the initializer below, which exists for that side effect
// alone.
MoveEffectsState gMoveEffects;
[[maybe_unused]] const bool kMoveEffectsRegistered = Lumo::StateRecords::Register("move effects", gMoveEffects);

namespace {

// Every routine a handler entry of the battle data may name; an entry that resolves to anything else runs nothing.
constexpr MoveEffectHandler kKnownHandlers[] = {
    BattleEffect_Move117,        BattleEffect_Move037,        BattleEffect_MultiHit,
    Battle_Effect_Trapping,      Battle_Effect_Charge,        BattleEffect_Recharge,
    BattleEffect_Move099,        BattleEffect_OHKO,           Battle_Effect_Recoil,
    Battle_Effect_DrainHP,       BattleEffect_Move153,        Battle_Effect_Flinch,
    Battle_Effect_Move054,       Battle_Effect_Move116,       Battle_Effect_Move115Move113,
    Battle_Effect_Move150,       Battle_Effect_Move006,       Battle_Effect_ForceSwitchOrFlee,
    Battle_Effect_Move164,       Battle_Effect_Heal,          Battle_Effect_Move114,
    Battle_Effect_Move160,       Battle_Effect_Move144,       BattleEffect_Move102,
    Battle_Effect_Move050,       Battle_Effect_Move073,       Battle_Effect_Sleep,
    Battle_Effect_Poison,        Battle_Effect_Paralyze,      Battle_Effect_FreezeBurnParalyze,
    Battle_Effect_Confuse,       Battle_Effect_ConfuseChance, Battle_Effect_StatUp,
    BattleEffect_ApplyStatBoost, Battle_Effect_LowerStat,     Battle_CheckBoomVsSubstitute,
    BattleAnim_EffectEndNop,     Battle_ResidualEffectsNop,   MoveEffect_UnusedNop,
};

enum EffectsMessage {
    kMsgFlyUp = 175,
    kMsgDigCharge = 180,
    kMsgRecoil = 185,
    kMsgDrainSleeping = 135,
    kMsgDrain = 136
};

// Effect ids as they stand in the move cache. The multi-hit handler rewrites one of them into
// another between two hits.
enum EffectsId : u8 { kEffectPoisonSide = 2, kEffectLowFlinch = 31, kEffectTwoHits = 44, kEffectTwoHitsPoison = 77 };

constexpr u8 kMoveDig = 91;
constexpr u8 kMoveStruggle = MOVE_STRUGGLE;
constexpr s32 kSlotCharge = 1;
constexpr s32 kSlotChargeLow = 3;
constexpr s32 kSlotRecoil = 14;
constexpr s32 kSlotDrain = 6;

// The announcement of a charging move, by move: its message and slot, or none.
struct ChargeLine {
    u8 move;
    s32 message;
    s32 slot;
};
// Searched by move id. A charging move that is not listed still charges, but sends no message.
constexpr ChargeLine kChargeLines[] = {{13, kMsgFlyUp, kSlotCharge}, {76, 176, kSlotCharge},
                                       {130, 177, kSlotCharge},      {143, 178, kSlotCharge},
                                       {19, 179, kSlotChargeLow},    {kMoveDig, kMsgDigCharge, kSlotChargeLow}};

// 0 to 3, drawn a second time when the first is 2 or 3: two extra hits or turns are likelier than three or four.
s32 DrawExtraHits() {
    // With even draws, 0 and 1 come up 3 times in 8 each, and 2 and 3 once in 8 each.
    s32 k = Battle_Random() % 4;
    if (k >= 2) {
        k = Battle_Random() % 4;
    }
    return k;
}

} // namespace

extern "C" {

// Ids start at 1, so effect 88 reads entry 87. Effect 0 has no handler, which is why some handlers
// write 0 into the move cache to switch the effect off.
MoveEffectHandler BattleEffect_HandlerOf(u8 effect) {
    if (effect < 1 || effect > MOVE_EFFECT_HANDLER_COUNT) {
        return nullptr;
    }
    const u32 address = sMoveEffectHandlers[effect - 1];
    // An empty entry is a normal case and is not reported, unlike an address that matches no
    // handler.
    if (address == 0) {
        return nullptr;
    }
    void* resolved = FLift_ResolveCode(address);
    // The resolved address is only compared and never called itself. A new handler must therefore
    // be in `kKnownHandlers` as well as in the table, or its effect does nothing.
    for (MoveEffectHandler known : kKnownHandlers) {
        if (reinterpret_cast<void*>(known) == resolved) {
            return known;
        }
    }
    Battle_ReportFault(BattleFault::Handler, "battle: effect {} names 0x{:08X}, no effect handler; it does nothing",
                       effect, address);
    return nullptr;
}

// The effect is read from the acting participant while the handlers work on
// `gBattleRecords.battleUser`, so the two must stand for the same creature.
void BattleEffect_ExecuteMoveEffect(void) {
    const ActiveVorplin* acting = Battle_ActingParticipant();
    if (acting == nullptr) {
        return;
    }
    if (MoveEffectHandler handler = BattleEffect_HandlerOf(acting->state.runtime.moveCache.effect)) {
        handler();
    }
}

void BattleEffect_RunMoveEffect(s32 /*a0*/, s32 /*a1*/, s32 /*a2*/, s32 /*a3*/) {
    BattleEffect_ExecuteMoveEffect();
}

// Begins two or three turns of storing with the counter at 0. The cached effect is cleared, so
// another dispatch from the same cache finds no handler and cannot draw the turns again.
void BattleEffect_Move117(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    Scene().moveEffectKind = EFFECT_KIND_STORING;
    user.moveCache.effect = 0;
    user.immobilizedReason |= IMMOBILIZED_STORING;
    user.effectCounter = 0;
    user.effectTurnsLeft = static_cast<u8>(2 + Battle_Random() % 2);
}

// Two or three turns as well, with the cached effect cleared for the same reason.
void BattleEffect_Move037(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    user.moveCache.effect = 0;
    user.immobilizedReason |= IMMOBILIZED_RAMPAGING;
    user.effectTurnsLeft = static_cast<u8>(2 + Battle_Random() % 2);
}

void BattleEffect_MultiHit(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    // The later hits of the same move must not draw a new count. `Battle_HandleFaint` clears this
    // bit when the creature being hit goes down.
    if ((user.immobilizedReason & IMMOBILIZED_MULTI_HIT) != 0) {
        return;
    }
    user.immobilizedReason |= IMMOBILIZED_MULTI_HIT;
    const u8 effect = user.moveCache.effect;
    if (effect == kEffectTwoHits || effect == kEffectTwoHitsPoison) {
        user.effectCounter = 2;
        user.effectTurnsLeft = 2;
        gMoveEffects.multihitCount = 1;
        if (effect == kEffectTwoHitsPoison) {
            // The second step poisons.
            user.moveCache.effect = kEffectPoisonSide;
        }
    } else {
        // A draw of 3 means five hits: counter and turns are 5 and `multihitCount` is 4. The
        // lowest draw, 0, means two.
        const s32 k = DrawExtraHits();
        user.effectCounter = static_cast<u16>(k + 2);
        user.effectTurnsLeft = static_cast<u8>(k + 2);
        gMoveEffects.multihitCount = k + 1;
    }
    Scene().moveEffectKind = EFFECT_KIND_MULTI_HIT;
}

void Battle_Effect_Trapping(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    // While the trap holds, the turn count is left to run and is not drawn again.
    if ((user.immobilizedReason & IMMOBILIZED_TRAPPING) != 0) {
        return;
    }
    gBattleRecords.battleTarget->volatileStatusFlags &= ~VOLATILE_MUST_RECHARGE;
    user.immobilizedReason |= IMMOBILIZED_TRAPPING;
    // One to four turns, where one and two are the likelier.
    user.effectTurnsLeft = static_cast<u8>(DrawExtraHits() + 1);
}

void Battle_Effect_Charge(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    BattleScene& scene = Scene();
    scene.moveEffectKind = EFFECT_KIND_CHARGE;
    user.immobilizedReason |= IMMOBILIZED_CHARGING;
    const u8 move = user.moveCache.lastMove;
    // The bit for being out of reach makes several handlers in the field effects fail against this
    // creature. The two ways of leaving reach get their own effect kinds, replacing the plain
    // charge set above.
    if (user.moveCache.effect == kEffectFlyingCharge || move == kMoveDig) {
        user.immobilizedReason |= IMMOBILIZED_OUT_OF_REACH;
        scene.moveEffectKind = user.moveCache.effect == kEffectFlyingCharge ? EFFECT_KIND_FLY_UP : EFFECT_KIND_DIG;
    }
    for (const ChargeLine& line : kChargeLines) {
        if (line.move == move) {
            BattleMessage_Send(line.slot, line.message, ActingNickname());
            break;
        }
    }
}

// The bit stays after the action; the trapping and flinch handlers clear it again on a creature
// they are used against.
void BattleEffect_Recharge(void) {
    gBattleRecords.battleUser->volatileStatusFlags |= VOLATILE_MUST_RECHARGE;
}

void BattleEffect_Move099(void) {
    gBattleRecords.battleUser->volatileStatusFlags |= VOLATILE_RAGING;
}

// Decided by speed alone, and equal speed is enough. The failure values are in place before the
// test: no damage and a `criticalResult` of 255. Success writes the largest 16-bit damage and 2,
// which keeps it apart from the 1 of a critical hit.
void BattleEffect_OHKO(void) {
    gBattleRecords.battleDamage = 0;
    gBattleRecords.battleTurnFlags.criticalResult = 255;
    if (gBattleRecords.battleUser->speed < gBattleRecords.battleTarget->speed) {
        gBattleRecords.battleTurnFlags.moveFailed = 1;
        return;
    }
    gBattleRecords.battleDamage = 0xFFFF;
    gBattleRecords.battleTurnFlags.criticalResult = 2;
}

// Needs the final damage of the hit. The loss goes into `pendingHp` and not `hp`, so the residual
// step starts from it and the faint test can find it at 0. With 90 damage the recoil is 22, or 45
// for Struggle; a user with 20 HP is left with a pending 0.
void Battle_Effect_Recoil(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    const u16 share =
        user.moveCache.lastMove == kMoveStruggle ? gBattleRecords.battleDamage / 2 : gBattleRecords.battleDamage / 4;
    const u16 recoil = std::max<u16>(share, 1);
    user.pendingHp = user.hp > recoil ? static_cast<u16>(user.hp - recoil) : 0;
    gBattleRecords.battleTarget->pendingHp = gBattleRecords.battleTarget->hp;
    BattleMessage_Send(kSlotRecoil, kMsgRecoil, ActingNickname());
    Scene().moveEffectKind = EFFECT_KIND_RECOIL;
}

void Battle_Effect_DrainHP(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    // The halved value replaces the damage itself, so whatever reads it afterwards sees the
    // drained amount: 51 becomes 25.
    gBattleRecords.battleDamage = std::max<u16>(gBattleRecords.battleDamage / 2, 1);
    user.hp = static_cast<u16>(std::min<u32>(u32{user.hp} + gBattleRecords.battleDamage, user.maxHp));
    BattleMessage_Send(kSlotDrain, user.moveCache.effect == kEffectDrainSleeping ? kMsgDrainSleeping : kMsgDrain,
                       TargetNickname());
}

// The user's status and seeded bit go too, because the faint handling keeps the seeded bit.
void BattleEffect_Move153(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    Scene().moveEffectKind = EFFECT_KIND_SELF_DESTRUCT;
    user.hp = 0;
    user.statusCondition = 0;
    user.volatileStatusFlags &= ~VOLATILE_SEEDED;
}

void Battle_Effect_Flinch(void) {
    BattleCrinRuntime& target = *gBattleRecords.battleTarget;
    if ((target.volatileStatusFlags & VOLATILE_SUBSTITUTE) != 0) {
        return;
    }
    // The recharge is lifted before the roll, so the target is freed from it even when it does not
    // flinch.
    target.volatileStatusFlags &= ~VOLATILE_MUST_RECHARGE;
    // The comparison includes the limit, so 26 or 77 values of the draw succeed.
    const u8 chance = gBattleRecords.battleUser->moveCache.effect == kEffectLowFlinch ? 25 : 76;
    if (Battle_Random() <= chance) {
        target.immobilizedReason |= IMMOBILIZED_FLINCHED;
    }
}

// The empty handlers are listed as known, so that a table entry naming one is accepted without a
// fault report.
void Battle_CheckBoomVsSubstitute(void) {}

void BattleAnim_EffectEndNop(void) {}

void Battle_ResidualEffectsNop(void) {}

void MoveEffect_UnusedNop(void) {}

} // extern "C"

namespace MoveEffects {

void Reset() {
    gMoveEffects = {};
}

} // namespace MoveEffects
