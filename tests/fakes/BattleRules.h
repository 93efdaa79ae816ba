/*
 * Lets a test run battle rules on a prepared pair of sides, with the random bytes decided
 * beforehand. The handler rows, the lifting table, the random source and the script are global
 * state that the world's constructor installs and its destructor takes out, so only one world
 * should be alive at a time. A test calls BringIn for both sides, then Choose, then Act: Choose
 * reads the moves in the runtime copy, and Act reads the used move that Choose wrote. Bytes queued
 * with Random are handed out one by one through ScriptedCount whenever the rules draw.
 */
#pragma once

#include "fakes/BattleData.h"
#include "game/battle/rules/battle_random.h"
#include "game/battle/rules/move_effects.h"
#include "game/battle/rules/move_effects_status.h"
#include "game/battle/rules/runtime_setup.h"
#include "port/lift/frist_lift.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <vector>

// The battle data of BattleData.h with what the rules read besides: the effect handlers bound to console addresses
// through a lifting table, as the ROM's handler table names them, the random scaling constants, and the rules'
// random bytes scripted.
namespace BattleTesting {

// ---- Handlers at console addresses of their own ----
struct HandlerBinding {
    // Counts from 1: BindHandlers writes the handler row at effect - 1, so an entry with effect 0
    // would land before the table.
    u8 effect;
    MoveEffectHandler fn;
};

// Built once, on the first call, and shared by later worlds. One handler may stand under several
// effects, and its order here doesn't matter because BindHandlers sorts the result by address.
inline const std::vector<HandlerBinding>& HandlerBindings() {
    static const std::vector<HandlerBinding> bindings = [] {
        std::vector<HandlerBinding> b = {
            {kEffectSleep, Battle_Effect_Sleep},
            {kEffectPoisonLow, Battle_Effect_Poison},
            {kEffectDrain, Battle_Effect_DrainHP},
            {kEffectBurnLow, Battle_Effect_FreezeBurnParalyze},
            {kEffectFreezeLow, Battle_Effect_FreezeBurnParalyze},
            {kEffectParalyseLow, Battle_Effect_FreezeBurnParalyze},
            {kEffectSelfDestruct, BattleEffect_Move153},
            {kEffectDrainSleeping, Battle_Effect_DrainHP},
            {kEffectGuard, Battle_Effect_Move054},
            {kEffectHeal, Battle_Effect_Heal},
            {kEffectSubstitute, Battle_Effect_Move164},
            {kEffectNothingHappens, Battle_Effect_Move150},
            {kEffectNoEffect, Battle_Effect_Move006},
            {kEffectFlinchLow, Battle_Effect_Flinch},
            {kEffectFlinch, Battle_Effect_Flinch},
            {kEffectPoisonHigh, Battle_Effect_Poison},
            {kEffectBurnHigh, Battle_Effect_FreezeBurnParalyze},
            {kEffectFreezeHigh, Battle_Effect_FreezeBurnParalyze},
            {kEffectParalyseHigh, Battle_Effect_FreezeBurnParalyze},
            {kEffectRecoil, Battle_Effect_Recoil},
            {kEffectOneHitKnockOut, BattleEffect_OHKO},
            {kEffectCharge, Battle_Effect_Charge},
            {kEffectTrapping, Battle_Effect_Trapping},
            {kEffectFlyingCharge, Battle_Effect_Charge},
            {kEffectTwoHits, BattleEffect_MultiHit},
            {kEffectCrashingKick, BattleAnim_EffectEndNop},
            {kEffectMultiHit, BattleEffect_MultiHit},
            {kEffectConfuse, Battle_Effect_Confuse},
            {kEffectConfuseChance, Battle_Effect_ConfuseChance},
            {kEffectParalyse, Battle_Effect_Paralyze},
            {kEffectSpecialScreen, Battle_Effect_Move115Move113},
            {kEffectPoison, Battle_Effect_Poison},
            {kEffectPhysicalScreen, Battle_Effect_Move115Move113},
            {kEffectRecharge, BattleEffect_Recharge},
            {kEffectTwoHitsPoison, BattleEffect_MultiHit},
            {kEffectRampage, BattleEffect_Move037},
            {kEffectStoring, BattleEffect_Move117},
            {kEffectRage, BattleEffect_Move099},
            {kEffectFocus, Battle_Effect_Move116},
            {kEffectResetStages, Battle_Effect_Move114},
            {kEffectCopyType, Battle_Effect_Move160},
            {kEffectTransform, Battle_Effect_Move144},
            {kEffectMimic, BattleEffect_Move102},
            {kEffectDisable, Battle_Effect_Move050},
            {kEffectSeed, Battle_Effect_Move073},
        };
        for (u8 e = 10; e <= 17; e++) {
            b.push_back({e, Battle_Effect_StatUp});
        }
        for (u8 e = 50; e <= 57; e++) {
            b.push_back({e, Battle_Effect_StatUp});
        }
        // Ids 64, 66 and 67 are left out, so no stat handler is bound to them here.
        for (u8 e : {18, 19, 20, 21, 22, 23, 24, 25, 58, 59, 60, 61, 62, 63, 65}) {
            b.push_back({e, Battle_Effect_LowerStat});
        }
        for (u8 e = 68; e <= 75; e++) {
            b.push_back({e, Battle_Effect_LowerStat});
        }
        return b;
    }();
    return bindings;
}

// Derived from the effect and not from the function, so effects that share a handler still get
// addresses of their own: effect 10 gives 0x80400A00 and effect 11 gives 0x80400B00.
constexpr u32 HandlerAddress(u8 effect) {
    return 0x80400000u + 0x100u * effect;
}

// The scripted random bytes of the rules: each draw gives the next byte; a draw past the script repeats the last
// byte and is counted.
struct RandomScript {
    std::deque<u8> bytes;
    int extraDraws = 0;
    int draws = 0;
};
// Global because the random source is a plain function pointer and carries no world with it; the
// world's destructor empties it so that unused bytes don't reach the next test.
inline RandomScript sRandomScript;

// The count that takes the accumulator to the next scripted byte, with both scaling constants 1.
inline u32 ScriptedCount() {
    RandomScript& script = sRandomScript;
    // Counts draws past the end of the script too, so the scripted draws are draws - extraDraws.
    script.draws++;
    if (script.bytes.empty()) {
        script.extraDraws++;
        return 0;
    }
    const u8 want = script.bytes.front();
    script.bytes.pop_front();
    // The cast wraps the difference into 0 to 255, so a wanted byte below the accumulator still
    // gives a positive step: from 0xF0 to 0x10 the step is 0x20, and the count is 5577 * 32 =
    // 178464.
    return 5577u * static_cast<u8>(want - gBattleRecords.battleRuleState.randomAccumulator);
}

class RuleWorld : public BattleWorld {
public:
    RuleWorld() {
        sBattleRandomDivisor = 1.0;
        sBattleRandomMultiplier = 1.0;
        BindHandlers();
        BattleRandom::SetCountSourceForTesting(&ScriptedCount);
    }
    ~RuleWorld() {
        // The lifting code was given a pointer to mTables, which points into mFuncs, so it has to
        // let go before these members are destroyed.
        Port::Lift::Reset();
        BattleRandom::Reset();
        sRandomScript = {};
        MoveEffects::Reset();
        std::fill(std::begin(sMoveEffectHandlers), std::end(sMoveEffectHandlers), 0u);
        sBattleRandomDivisor = 0.0;
        sBattleRandomMultiplier = 0.0;
    }

    void BindHandlers() {
        // Starting from an empty list lets this be called again, for instance after a reset has
        // dropped the table, without doubling the rows.
        mFuncs.clear();
        for (const HandlerBinding& binding : HandlerBindings()) {
            sMoveEffectHandlers[binding.effect - 1] = HandlerAddress(binding.effect);
            mFuncs.push_back({HandlerAddress(binding.effect), reinterpret_cast<void*>(binding.fn)});
        }
        // The bindings are not listed in effect order, and the lifting table is kept sorted by
        // address.
        std::sort(mFuncs.begin(), mFuncs.end(), [](const FLiftFunc& a, const FLiftFunc& b) { return a.addr < b.addr; });
        mTables = {};
        // Taken only after the last push_back, since growth of the vector would move its storage.
        mTables.funcs = mFuncs.data();
        mTables.funcCount = static_cast<uint32_t>(mFuncs.size());
        mTables.gfxType = -1;
        Port::Lift::SetTables(&mTables);
    }

    // The roster creature of each side brought in: its runtime copy built and its volatile state cleared.
    void BringIn(int side, const CrinSpec& spec) {
        PutCrin(side, 0, spec);
        ActiveVorplin& p = P(side);
        // Matches the slot 0 that PutCrin has just filled.
        p.state.rosterIndex = 0;
        p.displayObject.objectType = spec.species;
        Battle_InitVorplinRuntimeState(&p);
        BattleCrinRuntime& rt = p.state.runtime;
        // Cleared after the runtime copy is built, so that whatever the build left in these flags
        // is overwritten.
        rt.immobilizedReason = rt.volatileStatusFlags = rt.uniqueStatusFlags = 0;
        rt.pendingHp = 0xFFFF;
    }

    // Side `side` uses the move in `slot` this turn.
    void Choose(int side, int slot) {
        // The slot must index the runtime copy's moves, so the side has to be brought in first.
        P(side).state.selectedMoveIndex = slot;
        Rt(side).usedMove = Rt(side).moves[slot];
    }

    // Points the rules at side `side` acting against the other, with the move in its cache.
    void Act(int side) {
        Scene().actingSide = static_cast<u16>(side);
        gBattleRecords.battleUser = &Rt(side);
        // The other side is found as 1 - side, so side must be 0 or 1.
        gBattleRecords.battleTarget = &Rt(1 - side);
        // Move ids count from 1, so move 1 reads row 0 and a used move must be set beforehand. The
        // row is copied: a later change to gMoveData or to the used move needs another Act.
        gBattleRecords.battleUser->moveCache =
            *reinterpret_cast<const CachedMoveData*>(&gMoveData[gBattleRecords.battleUser->usedMove - 1]);
    }

    // ---- Random bytes ----
    static void Random(std::initializer_list<u8> bytes) {
        // Appends, so calls add up: {1, 2} followed by {3} is drawn as 1, 2, 3.
        sRandomScript.bytes.insert(sRandomScript.bytes.end(), bytes.begin(), bytes.end());
    }
    // Zero here together with zero ExtraDraws means that the rules drew exactly as many bytes as
    // were scripted.
    static size_t RandomLeft() { return sRandomScript.bytes.size(); }
    static int ExtraDraws() { return sRandomScript.extraDraws; }

private:
    std::vector<FLiftFunc> mFuncs;
    Port::Lift::Tables mTables{};
};

} // namespace BattleTesting
