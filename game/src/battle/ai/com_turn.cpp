/*
 * Chooses the computer's action each turn and learns from what the opponent then does.
 * BattleAi_ChooseTurnAction points gBattleAi at the two active creatures, refreshes their models
 * and asks BattleAi_ChooseSwitch; its result is a move slot or COM_ACTION_SWITCH plus a team
 * position. BattleAi_RecordUsedMove belongs after it, as it reads the action and the runtime
 * pointers stored there. It fills in the opponent's moves and who acted first, which later choices
 * use. The sides and comPickCount must already be set up by the team selection.
 */
#include "game/battle/ai/com_turn.h"

#include "game/battle/ai/com_estimate.h"
#include "game/battle/ai/com_tables.h"

#include <cstring>

using namespace ComAi;

namespace {

constexpr f32 kTurnLowThreshold = 0.5f;
constexpr f32 kTurnHighThreshold = 10.0f;
// Stands in for the damage ratio when the foe can do no damage, where a division would be by zero.
constexpr f32 kTurnNoFoeDamageRatio = 255.0f;
constexpr int kTurnLastTier = 9;
constexpr s32 kTurnBoomHpPercent = 34;
constexpr s32 kTurnRandomFoeHpPercent = 31;

// A roster position from the battle: 0-5, else 0 (logged).
s32 TurnBoundedIndex(s32 index) {
    if (index < 0 || index >= COM_SIDE_BATTLERS) {
        Battle_ReportFault(BattleFault::RosterIndex, "computer player: roster position {} is past the six; 0 is used",
                           index);
        return 0;
    }
    return index;
}

// The foe's modelled speed can be an estimate, so having once been seen to act first is enough.
// Without that, equal speed counts as not first.
bool TurnActsFirst(const ComBattler& mine, const ComBattler& foe) {
    return (mine.outspedMask & foe.partyBit) != 0 || foe.crin.speed < mine.crin.speed;
}

// mustSwitch makes BattleAi_ChooseSwitch loosen its tests until a creature passes; atEase waives
// the two tests on acting first.
struct TurnSituation {
    bool mustSwitch = false;
    bool atEase = true;
};

TurnSituation TurnJudgeOwnCreature(ComBattler& self) {
    const BattleCrinRuntime& crin = self.crin;
    if (crin.hp == 0) {
        // A fainted creature also loses its bit in the side's usable mask.
        self.side->usableMask = static_cast<u8>(self.side->usableMask & ~self.partyBit);
        return {true, false};
    }
    if (ComIsFrozen(crin) || ComIsBadlyPoisoned(crin)) {
        return {true, false};
    }
    if (ComIsAsleep(crin)) {
        // A sleeping creature stays in if its evasion stage is 10 or more, and must leave at 9 or
        // less.
        const bool must = crin.statStages[STAT_EVASION] < 10;
        return {must, !must};
    }
    return {false, true};
}

// Whether battler i passes every test of tier `tier` and above.
bool TurnPassesTier(int tier, ComBattler& mine, const ComBattler& foe, f32 cur, f32 threshold, bool atEase) {
    const BattleCrinRuntime& crin = mine.crin;
    const s32 hpPercent = BattleAi_GetHpPercent(&mine);
    const bool actsFirst = TurnActsFirst(mine, foe);
    // Each tier drops one more test from the front: tier 0 needs all nine, tier 8 just that the
    // creature isn't frozen, tier 9 nothing. With threshold 0.5 and a current ratio of 1.0, tier 0
    // asks for a ratio of 1.5 and 40 percent of hit points. The second and third entries are
    // alike, but BattleAi_ChooseSwitch lowers cur to -1 before tier 2.
    const bool tests[kTurnLastTier] = {
        mine.matchupRatio - cur >= threshold && hpPercent >= 40,
        mine.matchupRatio >= cur,
        mine.matchupRatio >= cur,
        !ComIsAsleep(crin),
        !ComIsBadlyPoisoned(crin),
        atEase || (BattleAi_PickBoomMove(&mine, &foe) >= 0 && actsFirst),
        atEase || actsFirst,
        hpPercent >= 55,
        !ComIsFrozen(crin),
    };
    for (int k = tier; k < kTurnLastTier; k++) {
        if (!tests[k]) {
            return false;
        }
    }
    return true;
}

bool TurnAnyOwnSleepingFromFoe(const ComSide& side) {
    const int count = ComBoundedCount(gBattleAi.comPickCount);
    for (int i = 0; i < count; i++) {
        const ComBattler& b = side.battlers[i];
        // A restSleepTurns of 0 tells sleep caused by the foe from sleep the creature brought on
        // itself.
        if (b.crin.hp != 0 && ComIsAsleep(b.crin) && b.restSleepTurns == 0) {
            return true;
        }
    }
    return false;
}

// Counts how many turns the same opposing creature has stayed in, starting from 0 on the turn it
// is first seen.
void TurnTrackOpponent(s32 foeIndex) {
    ComSide& self = *gBattleAi.comSelfSide;
    if (foeIndex == self.lastOpponentSlot) {
        self.opponentTurnsIn++;
        return;
    }
    // The bound also keeps the starting value COM_NO_OPPONENT from being used as an index.
    if (self.lastOpponentSlot < ComBoundedCount(gBattleAi.comPickCount) && gBattleAi.comFoeSide->roster != nullptr) {
        // The opponent's creature that left is back at its roster stats.
        const int left = self.lastOpponentSlot;
        BattleAi_ResetBattleStats(&gBattleAi.comFoeSide->battlers[left].crin,
                                  &gBattleAi.comFoeSide->roster->vorplinPicked[left]);
    }
    self.lastOpponentSlot = static_cast<u8>(foeIndex);
    self.opponentTurnsIn = 0;
}

// The own creature is copied whole, the foe through BattleAi_CopyVisibleBattleState, which leaves
// the estimated stats alone.
void TurnUpdateModel(const BattleCrinRuntime* selfRuntime, const BattleCrinRuntime* foeRuntime, s32 foeIndex) {
    ComBattler& self = *gBattleAi.comSelfBattler;
    self.crin = *selfRuntime;
    if (self.prevHp != self.crin.hp) {
        s32 lost = static_cast<s32>(self.prevHp) - self.crin.hp;
        // A critical hit is counted at half: from 120 down to 80 is 40, or 20 after a critical
        // hit.
        if (self.crin.receivedCritFlag != 0) {
            lost /= 2;
        }
        self.damageTaken = static_cast<u16>(lost);
        self.prevHp = self.crin.hp;
    }
    BattleAi_CopyVisibleBattleState(&gBattleAi.comFoeBattler->crin, foeRuntime);
    // Counts the turns spent badly poisoned and returns to 0 when that ends; the matchup score
    // lowers its rating after more than 2.
    self.rechargeTurns = ComIsBadlyPoisoned(self.crin) ? static_cast<u8>(self.rechargeTurns + 1) : 0;
    ComSide& side = *gBattleAi.comSelfSide;
    // A threshold raised by a switch wears down by one step a turn until it is below 0.5.
    if (side.switchThreshold >= kTurnLowThreshold) {
        side.switchThreshold = static_cast<f32>(static_cast<f64>(side.switchThreshold) - sComSwitchThresholdStep);
    }
    TurnTrackOpponent(foeIndex);
    const int count = ComBoundedCount(gBattleAi.comPickCount);
    for (int i = 0; i < count; i++) {
        // The active creature's record carries these turns for every team position, so the benched
        // battlers are refreshed too.
        gBattleAi.comSelfSide->battlers[i].restSleepTurns = selfRuntime->restSleepTurns[i];
        gBattleAi.comFoeSide->battlers[i].restSleepTurns = foeRuntime->restSleepTurns[i];
    }
}

// The foe's move m, seen in use: one MP less on the slot that holds it, or a new slot with its full MP less this use.
void TurnRevealFoeMove(s32 m) {
    BattleCrinRuntime& model = gBattleAi.comFoeBattler->crin;
    for (int slot = 0; slot < kComMoveSlots; slot++) {
        if (model.moves[slot] == 0) {
            const s32 p = ComMoveRecord(m).mp;
            model.moves[slot] = static_cast<u8>(m);
            // Full MP adds three for every five base points: 15 gives 24, stored as 23. At 40 that
            // rule would reach 64, more than the six bits of kComMpMask hold, so 21 is added
            // instead and 60 is stored.
            model.mp[slot] = static_cast<u8>(p + (p >= 40 ? 21 : (p / 5) * 3) - 1);
            return;
        }
        if (model.moves[slot] == m && model.mp[slot] != 0) {
            model.mp[slot]--;
            return;
        }
    }
}

} // namespace

extern "C" {

// Packs the moves to the front: 5, 0, 7, 0 puts 5 and 7 in the first two slots.
void BattleAi_CopyMoveList(const u8* source, u8* destination) {
    int to = 0;
    for (int i = 0; i < kComMoveSlots; i++) {
        if (source[i] != 0) {
            destination[to++] = source[i];
        }
    }
}

// Stats, speed, types and level are not taken over, so the model keeps its own. Moves come across
// in full just for a transformed creature; otherwise they are learned as they are used.
void BattleAi_CopyVisibleBattleState(BattleCrinRuntime* model, const BattleCrinRuntime* real) {
    model->maxHp = real->maxHp;
    model->hp = real->hp;
    model->statusCondition = real->statusCondition;
    model->moveCache = real->moveCache;
    model->immobilizedReason = real->immobilizedReason;
    model->volatileStatusFlags = real->volatileStatusFlags;
    model->uniqueStatusFlags = real->uniqueStatusFlags;
    model->effectCounter = real->effectCounter;
    model->scaleResize = real->scaleResize;
    model->disabledMove = real->disabledMove;
    model->lastMove = real->lastMove;
    model->substituteHp = real->substituteHp;
    model->usedMove = real->usedMove;
    model->receivedCritFlag = real->receivedCritFlag;
    std::memcpy(model->statStages, real->statStages, sizeof model->statStages);
    if ((real->uniqueStatusFlags & UNIQUE_TRANSFORMED) != 0) {
        BattleAi_CopyMoveList(real->moves, model->moves);
        std::memcpy(model->mp, real->mp, sizeof model->mp);
        return;
    }
    // A copied move shows in the slot past the creature's own moves.
    const u8 slot = gBattleAi.comFoeBattler != nullptr ? gBattleAi.comFoeBattler->moveCount : kComMoveSlots;
    // A null comFoeBattler gives a slot of 4, so this test also guards the access below. The MP
    // comes from the battler's fixed revealedMoveMp, not from the real record.
    if (slot < kComMoveSlots) {
        model->moves[slot] = real->moves[slot];
        model->mp[slot] = gBattleAi.comFoeBattler->revealedMoveMp;
    }
}

// Clears what a creature loses on leaving the field. Hit points, status condition, moves and MP
// stay as they are.
void BattleAi_ResetBattleStats(BattleCrinRuntime* runtime, const BattleCrin* record) {
    runtime->immobilizedReason = 0;
    runtime->volatileStatusFlags = 0;
    runtime->uniqueStatusFlags = 0;
    runtime->disabledMoveState = 0;
    runtime->scaleResize = 0;
    runtime->disabledMove = 0;
    runtime->modifiedAttack = record->attack;
    runtime->modifiedDefense = record->defense;
    runtime->speed = record->speed;
    runtime->modifiedSpecial = record->special;
    std::memset(runtime->statStages, STAT_STAGE_NEUTRAL, sizeof runtime->statStages);
}

// Returns a team position, which may be the creature already in, or -1 for no switch. Every team
// member's damage ratio against the foe is worked out first, because the tiers compare them with
// that of the active creature.
s32 BattleAi_ChooseSwitch(void) {
    ComBattler& self = *gBattleAi.comSelfBattler;
    const ComBattler& foe = *gBattleAi.comFoeBattler;
    ComSide& side = *gBattleAi.comSelfSide;
    const TurnSituation situation = TurnJudgeOwnCreature(self);
    const int count = ComBoundedCount(gBattleAi.comPickCount);
    f32 cur = 0.0f;
    for (int i = 0; i < count; i++) {
        ComBattler& mine = side.battlers[i];
        const s32 theirs = BattleAi_GetBestDamage(&foe, &mine, 0);
        mine.matchupRatio = theirs == 0
                                ? kTurnNoFoeDamageRatio
                                : static_cast<f32>(BattleAi_GetBestDamage(&mine, &foe, 0)) / static_cast<f32>(theirs);
        if (mine.partyBit == self.partyBit) {
            cur = mine.matchupRatio;
        }
    }
    s32 result = -1;
    for (int tier = 0;; tier++) {
        // From here a ratio of 0 or more passes, so a forced switch no longer depends on beating
        // the creature that leaves.
        if (tier == 2) {
            cur = -1.0f;
        }
        for (int i = 0; i < count; i++) {
            ComBattler& mine = side.battlers[i];
            if (mine.crin.hp != 0 && TurnPassesTier(tier, mine, foe, cur, side.switchThreshold, situation.atEase)) {
                result = i;
                // The raised threshold makes another switch unlikely until it wears down. At tier
                // 0 the shifted cur also ranks the rest: after a ratio of 3.0, cur is -7, so a
                // later creature needs 3.0 or more to replace it.
                side.switchThreshold = kTurnHighThreshold;
                cur = mine.matchupRatio - kTurnHighThreshold;
            }
        }
        // A voluntary switch gets the strict tier 0 alone; a forced one goes on to looser tiers.
        if (!situation.mustSwitch || result != -1) {
            break;
        }
        if (tier == kTurnLastTier) {
            // Tier 9 tests nothing, so only a side with no creature that can fight gets here.
            Battle_ReportFault(BattleFault::NoFighter,
                               "computer player: asked to switch with no creature that can fight; position 0");
            return 0;
        }
    }
    if (situation.mustSwitch) {
        return result;
    }
    // On a draw of 69 or less, a voluntary switch is called off if the foe may have a sleep move,
    // unless one of the team already sleeps because of the foe.
    if (BattleAi_RandomPercent() > 69) {
        return result;
    }
    if (TurnAnyOwnSleepingFromFoe(side)) {
        return result;
    }
    return BattleAi_MayHaveSleepMove(&foe) != 0 ? -1 : result;
}

// Both runtime pointers are kept in gBattleAi, so the records must still exist when
// BattleAi_RecordUsedMove reads them.
s32 BattleAi_ChooseTurnAction(BattleCrinRuntime* selfRuntime, BattleCrinRuntime* foeRuntime, s32 selfIndex,
                              s32 foeIndex, TeamRoster* foeRoster) {
    (void)foeRoster;
    selfIndex = TurnBoundedIndex(selfIndex);
    foeIndex = TurnBoundedIndex(foeIndex);
    gBattleAi.comSelfSide = &gBattleAi.comSides[0];
    gBattleAi.comFoeSide = &gBattleAi.comSides[1];
    gBattleAi.comSelfBattler = &gBattleAi.comSelfSide->battlers[selfIndex];
    gBattleAi.comFoeBattler = &gBattleAi.comFoeSide->battlers[foeIndex];
    gBattleAi.comSelfRuntime = selfRuntime;
    gBattleAi.comFoeRuntime = foeRuntime;
    TurnUpdateModel(selfRuntime, foeRuntime, foeIndex);
    ComBattler& self = *gBattleAi.comSelfBattler;
    const ComBattler& foe = *gBattleAi.comFoeBattler;
    s32 action = 0;
    const s32 k = BattleAi_ChooseSwitch();
    // The choice can fall on the active creature itself, for instance when it is frozen and the
    // last one able to fight; it then picks a move.
    if (k >= 0 && (1 << k) != self.partyBit) {
        s32 boom = -1;
        // Before a switch at 34 percent of hit points or less, a move from the boom group is tried
        // instead, provided the side has at least two unfainted creatures.
        if (self.crin.hp != 0 && BattleAi_GetHpPercent(&self) <= kTurnBoomHpPercent &&
            BattleAi_CountUnfainted(gBattleAi.comSelfSide) >= 2) {
            boom = BattleAi_PickBoomMove(&self, &foe);
        }
        if (boom >= 0) {
            action = BattleAi_FindSlotWithMp(boom);
        } else {
            if (gBattleAi.comSelfSide->roster != nullptr) {
                // Done before the switch is reported, so that the creature is later judged on the
                // bench without its battle changes.
                BattleAi_ResetBattleStats(&self.crin, &gBattleAi.comSelfSide->roster->vorplinPicked[selfIndex]);
            }
            action = COM_ACTION_SWITCH + k;
        }
    } else {
        // In mode 3 moves are random while the foe has 31 percent or more; below that they are
        // chosen properly.
        const bool random = gBattleAi.comSelfSide->mode == 3 && BattleAi_GetHpPercent(&foe) >= kTurnRandomFoeHpPercent;
        action = BattleAi_FindSlotWithMp(random ? BattleAi_ChooseRandomMove() : BattleAi_ChooseMove());
    }
    gBattleAi.comLastAction = action;
    return action;
}

void BattleAi_RecordUsedMove(s32 a, s32 b, s32 order) {
    (void)a;
    (void)b;
    // Without a chosen action there is nothing to learn from, and the pointers may not be set.
    if (gBattleAi.comLastAction == COM_NO_ACTION || gBattleAi.comSelfBattler == nullptr ||
        gBattleAi.comFoeBattler == nullptr || gBattleAi.comSelfRuntime == nullptr ||
        gBattleAi.comFoeRuntime == nullptr) {
        return;
    }
    ComBattler& self = *gBattleAi.comSelfBattler;
    const u8 foeMove = gBattleAi.comFoeRuntime->usedMove;
    // 255 is a switch, not a move to learn.
    if (foeMove != 0 && foeMove <= MOVE_COUNT) {
        TurnRevealFoeMove(foeMove);
    }
    if (order <= 1) {
        // An action of 0 to 3 is a move slot; the bound keeps a switch from indexing the moves.
        if (gBattleAi.comLastAction <= 3 && self.crin.moves[gBattleAi.comLastAction] == kComMove073) {
            self.seededMask = static_cast<u8>(self.seededMask | gBattleAi.comFoeBattler->partyBit);
        }
        // Newest first, so the shift must start at the old end or one move would fill all three
        // entries.
        self.lastMoves[2] = self.lastMoves[1];
        self.lastMoves[1] = self.lastMoves[0];
        self.lastMoves[0] = self.crin.usedMove;
    }
    if ((gBattleAi.comFoeRuntime->uniqueStatusFlags & UNIQUE_TRANSFORMED) != 0) {
        return;
    }
    const u8 own = gBattleAi.comSelfRuntime->usedMove;
    const u8 bit = gBattleAi.comFoeBattler->partyBit;
    // An order of 1 clears the record of having outsped this foe and 0 sets it, but just when the
    // moves leave speed as the explanation. Move 98 is treated as going ahead of speed and 68 as
    // going behind it: acting first with 98 against an ordinary move proves nothing, while acting
    // first with 68, or with 98 on both sides, does.
    if (order == 1) {
        if (foeMove == kComMove068 || (foeMove != kComMove098 && own != kComMove068) ||
            (foeMove == kComMove098 && own == kComMove098)) {
            self.outspedMask = static_cast<u8>(self.outspedMask & ~bit);
        }
    } else if (order == 0) {
        if (own == kComMove068 || (own != kComMove098 && foeMove != kComMove068) ||
            (own == kComMove098 && foeMove == kComMove098)) {
            self.outspedMask = static_cast<u8>(self.outspedMask | bit);
        }
    }
}

} // extern "C"
