/*
 * Chooses the slot of the move that comSelfBattler uses against comFoeBattler; both have to be set
 * beforehand. ChoiceChain asks the Pick methods in order of priority, where -1 means nothing
 * suitable and the first real slot wins. BattleAi_ChooseMove passes that slot through
 * BattleAi_ReplaceMove063 and otherwise falls back to a useful, then a usable move.
 * BattleAi_ChooseRandomMove is a separate way to a slot, and BattleAi_FindSlotWithMp shifts a
 * chosen slot to another copy of the same move when its mp is gone.
 */
#include "game/battle/ai/com_estimate.h"
#include "game/battle/ai/com_tables.h"
#include "game/battle/ai/com_turn.h"

#include <array>

using namespace ComAi;

namespace {

// Must stay above 80 by at least the number of slots: from try 80 on ChoiceRandomTakes refuses
// nothing, so the last tries go round the slots and find a usable one.
constexpr int kChoiceRandomTries = 100;
constexpr u8 kChoiceSetupMoves[] = {14, 74, 96, 97, 104, 106, 107, 110, 111, 112, 133, 151, 159};
constexpr u8 kChoiceStatLowerMoves[] = {28, 39, 43, 45, 81, 103, 108, 134, 148};

template <size_t N> bool ChoiceListHas(const u8 (&list)[N], s32 move) {
    for (const u8 entry : list) {
        if (entry == move) {
            return true;
        }
    }
    return false;
}

// The first pass of the beam's replacement in which a move counts when the creature acts first; 4 = never.
constexpr std::array<u8, 256> ChoiceReplacementPasses() {
    std::array<u8, 256> passes{};
    const auto set = [&passes](std::initializer_list<int> ranges, u8 pass) {
        // Ranges are pairs of first and last id, both included: 12, 14 covers 12 to 14, and a
        // single id is written twice. Ids in no list keep 0 and count from the first pass.
        for (auto it = ranges.begin(); it != ranges.end(); it += 2) {
            for (int m = it[0]; m <= it[1]; m++) {
                passes[m] = pass;
            }
        }
    };
    set({0,   0,   12,  14,  18,  18,  28,  28,  32,  32,  37,  37,  39,  39,  43,  43,  45,  48,  50,  50,  54,  54,
         63,  63,  68,  68,  73,  74,  76,  81,  83,  83,  86,  88,  90,  90,  92,  92,  95,  97,  99,  100, 102, 120,
         123, 123, 130, 130, 133, 135, 137, 139, 142, 144, 147, 151, 153, 153, 156, 156, 159, 160, 164, 255},
        4);
    set({3,  5,   27,  27,  31,  31,  35,  36,  42,  42,  49,  49,  59,  59,  67,
         67, 125, 126, 136, 136, 140, 140, 152, 152, 155, 155, 157, 158, 162, 162},
        2);
    set({15, 15, 19, 19, 26, 26, 33, 33, 75, 75}, 1);
    set({20, 21, 25, 25, 56, 56, 66, 66, 121, 121, 128, 128, 154, 154}, 3);
    return passes;
}
constexpr std::array<u8, 256> kChoiceReplacementPasses = ChoiceReplacementPasses();

// The usable moves in slot order up to the first empty slot; the first slot `qualifies` accepts, or -1.
template <typename Qualifies> s32 ChoiceFirstSlot(const ComBattler& self, Qualifies qualifies) {
    const BattleCrinRuntime& crin = self.crin;
    for (int slot = 0; slot < kComMoveSlots && crin.moves[slot] != 0; slot++) {
        const s32 move = crin.moves[slot];
        // The mp test goes by move id, so with two copies of a move this can accept the slot whose
        // mp is gone; BattleAi_FindSlotWithMp can settle that.
        if (BattleAi_CanUseMove(&self, move) != 0 && qualifies(slot, move)) {
            return slot;
        }
    }
    return -1;
}

bool ChoiceActsFirstOnUnreachable(const ComBattler& self, const ComBattler& foe) {
    return ComIsOutOfReach(foe.crin) && BattleAi_MovesFirst(&self, &foe) != 0;
}

s32 ChoiceOwnStage(const ComBattler& self, s32 move) {
    return self.crin.statStages[ComEffectStage(ComMoveRecord(move).effect)];
}

// The stage a stat-lowering move works on in the foe.
s32 ChoiceLoweredStage(const ComBattler& foe, s32 move) {
    const u8 e = ComMoveRecord(move).effect;
    // The index runs from 0 to 7 in either group: effect 19 gives 25 % 8 = 1, and effect 69 gives
    // 73 % 8 = 1.
    return foe.crin.statStages[e < 68 ? (e + 6) % 8 : (e + 4) % 8];
}

// The yes/no the chain asks of the strongest-move picker before healing and before raising a stat: yes when no
// move reaches the threshold, so that a creature that can hit hard enough attacks instead.
bool ChoiceNoStrongMove(s32 threshold) {
    return BattleAi_PickStrongestMove(threshold) < 0;
}

s32 ChoiceChain() {
    const ComBattler& self = *gBattleAi.comSelfBattler;
    const ComBattler& foe = *gBattleAi.comFoeBattler;
    const s32 foeHp = BattleAi_GetHpPercent(&foe);
    // r stays -1 until a picker finds a slot. Reordering the steps changes more than priority,
    // because the pickers that estimate damage may draw random numbers.
    s32 r = -1;
    // The threshold is the foe's HP percent, but it is compared with damage as a percent of its
    // current HP. At 50 of 200 HP it is 25, and an estimate of 20 gives 18 * 100 / 50 = 36, so the
    // creature attacks rather than heals.
    if (BattleAi_MovesFirst(&self, &foe) != 0 && BattleAi_OpponentCannotAct(&self, &foe) == 0 &&
        (foe.crin.statusCondition & (CRIN_STATUS_SLEEP_TURNS | CRIN_STATUS_FROZEN)) == 0 && ChoiceNoStrongMove(foeHp)) {
        r = BattleAi_PickHealingMove(&self);
    }
    if (r < 0) {
        if (BattleAi_OpponentCannotAct(&self, &foe) != 0) {
            r = BattleAi_PickSetupMove(&self);
        } else {
            r = BattleAi_PickMove092OrMove073(&self);
            r = r >= 0 ? r : BattleAi_PickParalysisMove(&self, &foe);
            r = r >= 0 ? r : BattleAi_PickSleepMove(&self, &foe);
            // A foe at 20 percent or less without a usable healing move is not given a turn of
            // stat lowering.
            if (r < 0 && !(BattleAi_FindUsableHealingMove(&foe) == 0 && foeHp <= 20)) {
                r = BattleAi_PickStatLowerMove(&self);
            }
        }
    }
    r = r >= 0 ? r : BattleAi_PickStrongestMove(50);
    if (r < 0 && (ChoiceNoStrongMove(30) || BattleAi_FindUsableHealingMove(&foe) != 0) &&
        (foeHp > 50 || BattleAi_GetHpPercent(&self) >= 81)) {
        r = BattleAi_PickStatBoostMove(&self);
    }
    if (r < 0) {
        const s32 ownHp = BattleAi_GetHpPercent(&self);
        const bool first = BattleAi_MovesFirst(&self, &foe) != 0;
        // For a creature acting second, the foe's best hit at nine tenths is weighed against half
        // its HP: 60 against 100 HP gives 54 > 50. Two creatures with HP are required, so that the
        // side has another one left.
        const bool desperate = (first && ownHp < 20) ||
                               (!first && BattleAi_GetBestDamage(&foe, &self, 0) * 90 / 100 > self.crin.hp / 2) ||
                               (BattleAi_FindUsableHealingMove(&self) == 0 && ownHp <= 39);
        if (desperate && BattleAi_CountUnfainted(gBattleAi.comSelfSide) >= 2) {
            r = BattleAi_PickBoomMove(&self, &foe);
        }
    }
    // Even with threshold 0 this can give -1: an estimate of 1 becomes 1 * 9 / 10 = 0, which is
    // not above 0.
    return r >= 0 ? r : BattleAi_PickStrongestMove(0);
}

// A creature of the opponent's asleep from a move of the computer's: the sleep limit is reached.
bool ChoiceFoeSideSleeping() {
    const int count = ComBoundedCount(gBattleAi.comPickCount);
    for (int i = 0; i < count; i++) {
        const ComBattler& b = gBattleAi.comFoeSide->battlers[i];
        if (b.crin.hp != 0 && ComIsAsleep(b.crin) && b.restSleepTurns == 0) {
            return true;
        }
    }
    return false;
}

// Whether the random choice takes slot move `move` on try n.
bool ChoiceRandomTakes(s32 move, int n) {
    const ComBattler& self = *gBattleAi.comSelfBattler;
    if (ComIsSleepMove(move)) {
        // The refusals wear off as n grows, so that a creature with nothing else still gets a
        // move. Sleep moves over the limit pass from try 30, healing moves above 90 percent HP
        // from try 50.
        return n > 29 || BattleAi_SleepLimitAllows(gBattleAi.comFoeSide) != 0;
    }
    if (ComIsHealingMove(move)) {
        return n > 49 || BattleAi_GetHpPercent(&self) <= 90;
    }
    if (ComIsBoomMove(move)) {
        if (n <= 9 && BattleAi_GetHpPercent(&self) > 50) {
            return false;
        }
        if (n <= 49 && BattleAi_RandomPercent() < 95) {
            return false;
        }
        return !(n <= 79 && BattleAi_CountUnfainted(gBattleAi.comSelfSide) == 1);
    }
    if (move == kComMove138 && n <= 49) {
        if (!ComIsAsleep(gBattleAi.comFoeBattler->crin)) {
            return false;
        }
        return !(BattleAi_RandomPercent() < 80 && BattleAi_CountUnfainted(gBattleAi.comFoeSide) != 1);
    }
    return true;
}

} // namespace

extern "C" {

s32 BattleAi_PickStrongestMove(s32 threshold) {
    const ComBattler& self = *gBattleAi.comSelfBattler;
    const ComBattler& foe = *gBattleAi.comFoeBattler;
    s32 best = -1;
    s32 bestSlot = -1;
    // The callback answers false so that ChoiceFirstSlot visits each usable move; its result is
    // dropped. On equal estimates the earlier slot stays.
    ChoiceFirstSlot(self, [&](int slot, s32 move) {
        const s32 d = BattleAi_EstimateDamage(&self.crin, &foe.crin, move);
        if (d > best) {
            best = d;
            bestSlot = slot;
        }
        return false;
    });
    // The HP test comes before the division. The threshold must be exceeded: against 80 HP an
    // estimate of 45 gives 40 * 100 / 80 = 50 and fails a threshold of 50, while 46 gives 51 and
    // passes.
    if (bestSlot < 0 || foe.crin.hp == 0 || !(threshold < (best * 9 / 10) * 100 / foe.crin.hp)) {
        return -1;
    }
    return bestSlot;
}

s32 BattleAi_PickSetupMove(const ComBattler* self) {
    const ComBattler& foe = *gBattleAi.comFoeBattler;
    return ChoiceFirstSlot(*self, [&](int, s32 move) {
        if (ChoiceListHas(kChoiceSetupMoves, move)) {
            return ChoiceOwnStage(*self, move) <= 8;
        }
        if (move == kComMove068 || move == 117 || move == 119 || move == 150) {
            return true;
        }
        return move == 164 && !ComHasSubstitute(foe.crin) && BattleAi_GetHpPercent(self) > 50;
    });
}

s32 BattleAi_PickStatBoostMove(const ComBattler* self) {
    return ChoiceFirstSlot(*self, [&](int, s32 move) {
        return ChoiceListHas(kChoiceSetupMoves, move) && ChoiceOwnStage(*self, move) < STAT_STAGE_MAX;
    });
}

s32 BattleAi_PickHealingMove(const ComBattler* self) {
    const BattleCrinRuntime& crin = self->crin;
    // Healing is turned down under bad poison, after damage of more than half the maximum HP, and
    // right after another healing move.
    if (ComIsBadlyPoisoned(crin) || self->damageTaken > crin.maxHp / 2 || ComIsHealingMove(self->lastMoves[0]) ||
        BattleAi_GetHpPercent(self) >= 40) {
        return -1;
    }
    return ChoiceFirstSlot(*self, [&](int, s32 move) {
        if (move == kComMove105 || move == kComMove135) {
            return true;
        }
        return move == kComMove156 && self->lastMoves[1] != kComMove156 && self->lastMoves[2] != kComMove156;
    });
}

s32 BattleAi_PickMove092OrMove073(const ComBattler* self) {
    const ComBattler& foe = *gBattleAi.comFoeBattler;
    if (ComHasSubstitute(foe.crin) || self->lastMoves[0] == kComMove092) {
        return -1;
    }
    // A strong attack comes before both named moves, so the result may be neither of them. With
    // the foe at 80 percent the threshold is 100, which means more than its whole current HP.
    const s32 strong = BattleAi_PickStrongestMove(BattleAi_GetHpPercent(&foe) * 5 / 4);
    if (strong >= 0) {
        return strong;
    }
    if (foe.crin.statusCondition == 0 && BattleAi_HasType(&foe, TYPE_POISON) == 0) {
        const s32 slot = ChoiceFirstSlot(*self, [](int, s32 move) { return move == kComMove092; });
        if (slot >= 0) {
            return slot;
        }
    }
    if ((foe.crin.statusCondition & CRIN_STATUS_POISONED) != 0 && (self->seededMask & foe.partyBit) == 0 &&
        BattleAi_HasType(&foe, TYPE_GRASS) == 0) {
        return ChoiceFirstSlot(*self, [](int, s32 move) { return move == kComMove073; });
    }
    return -1;
}

s32 BattleAi_PickStatLowerMove(const ComBattler* self) {
    const ComBattler& foe = *gBattleAi.comFoeBattler;
    if ((foe.crin.volatileStatusFlags & (VOLATILE_GUARDED | VOLATILE_SUBSTITUTE)) != 0) {
        return -1;
    }
    return ChoiceFirstSlot(*self, [&](int, s32 move) {
        return ChoiceListHas(kChoiceStatLowerMoves, move) && ChoiceLoweredStage(foe, move) > 5 &&
               move != self->lastMoves[0];
    });
}

s32 BattleAi_PickParalysisMove(const ComBattler* self, const ComBattler* foe) {
    if (foe->crin.statusCondition != 0 || ChoiceActsFirstOnUnreachable(*self, *foe) ||
        BattleAi_GetHpPercent(foe) < 30 || BattleAi_GetHpPercent(self) < 30) {
        return -1;
    }
    bool refused = false;
    const s32 slot = ChoiceFirstSlot(*self, [&](int, s32 move) {
        if (move == 86 && BattleAi_HasType(foe, TYPE_GROUND) != 0) {
            // Answering true ends the scan, and refused then turns the slot into -1. A 78 or 137
            // in an earlier slot is met first and still wins.
            refused = true;
            return true;
        }
        return move == 78 || move == 137 || move == 86;
    });
    return refused ? -1 : slot;
}

s32 BattleAi_PickSleepMove(const ComBattler* self, const ComBattler* foe) {
    if (foe->crin.statusCondition != 0 || ChoiceActsFirstOnUnreachable(*self, *foe) || ChoiceFoeSideSleeping() ||
        BattleAi_GetHpPercent(foe) < 30 || BattleAi_GetHpPercent(self) < 30 || ComIsSleepMove(self->lastMoves[0])) {
        return -1;
    }
    return ChoiceFirstSlot(*self, [&](int, s32 move) {
        if (move == kComMove147) {
            return true;
        }
        return ComIsSleepMove(move) && foe->crin.statStages[STAT_EVASION] < 9;
    });
}

s32 BattleAi_PickBoomMove(const ComBattler* self, const ComBattler* foe) {
    if (ChoiceActsFirstOnUnreachable(*self, *foe)) {
        return -1;
    }
    return ChoiceFirstSlot(*self, [](int, s32 move) { return ComIsBoomMove(move); });
}

s32 BattleAi_ReplaceMove063(s32 slot) {
    const ComBattler& self = *gBattleAi.comSelfBattler;
    const ComBattler& foe = *gBattleAi.comFoeBattler;
    // The range test comes first so that -1 passes through without being used as an index. The
    // slot is also kept when the foe's best hit would knock the creature out.
    if (slot < 0 || slot >= kComMoveSlots || BattleAi_GetBestDamage(&foe, &self, 0) >= self.crin.hp ||
        self.crin.moves[slot] != kComMove063) {
        return slot;
    }
    // h is the HP the beam would leave: 200 HP and an estimate of 150 give 200 - 135 = 65. Another
    // move has to exceed h, not the foe's full HP, so an estimate of 80, counted as 72, is enough.
    const s32 h = foe.crin.hp - BattleAi_EstimateDamage(&self.crin, &foe.crin, kComMove063) * 9 / 10;
    if (h <= 0) {
        return slot;
    }
    // Another move that knocks the foe out where the beam would not, and leaves no recharge turn.
    const bool first = BattleAi_MovesFirst(&self, &foe) != 0;
    s32 best = -1;
    for (int pass = 0; pass < 4; pass++) {
        for (int s = 0; s < kComMoveSlots && self.crin.moves[s] != 0; s++) {
            const u8 move = self.crin.moves[s];
            // Passes widen: a later pass takes in the moves of the earlier ones again, so a larger
            // hit found late still replaces a smaller one. A creature that does not act first
            // considers move 098 alone.
            const bool counted = first ? kChoiceReplacementPasses[move] <= pass : move == kComMove098;
            if (!counted) {
                continue;
            }
            const s32 d = BattleAi_EstimateDamage(&self.crin, &foe.crin, move) * 9 / 10;
            if (d > best && d > h) {
                best = d;
                slot = s;
            }
        }
    }
    return slot;
}

s32 BattleAi_ChooseMove(void) {
    const ComBattler& self = *gBattleAi.comSelfBattler;
    const s32 r = BattleAi_ReplaceMove063(ChoiceChain());
    if (r >= 0) {
        return r;
    }
    const s32 useful = ChoiceFirstSlot(self, [](int, s32 move) { return BattleAi_IsMoveUseful(move) != 0; });
    if (useful >= 0) {
        return useful;
    }
    const s32 usable = ChoiceFirstSlot(self, [](int, s32) { return true; });
    // With no usable move the answer is slot 0, so the caller gets an index even then.
    return usable >= 0 ? usable : 0;
}

s32 BattleAi_ChooseRandomMove(void) {
    const BattleCrinRuntime& crin = gBattleAi.comSelfBattler->crin;
    u8 slots[kComMoveSlots] = {};
    bool any = false;
    for (int k = 0; k < kComMoveSlots && crin.moves[k] != 0; k++) {
        const u8 move = crin.moves[k];
        slots[k] = (crin.mp[k] & kComMpMask) == 0 || move == crin.disabledMove ? 0 : move;
        any = any || slots[k] != 0;
    }
    if (!any) {
        return 0;
    }
    s32 i = BattleAi_RandomPercent();
    // The draw sets where to start, and the tries go round from there: with four slots, 57 starts
    // at slot 1, then come 2, 3 and 0.
    for (int n = 0; n < kChoiceRandomTries; n++, i++) {
        i %= kComMoveSlots;
        if (slots[i] != 0 && ChoiceRandomTakes(slots[i], n)) {
            return i;
        }
    }
    return 0;
}

s32 BattleAi_FindSlotWithMp(s32 slot) {
    const BattleCrinRuntime& crin = gBattleAi.comSelfBattler->crin;
    if (slot < 0 || slot >= kComMoveSlots) {
        Battle_ReportFault(BattleFault::MoveSlot, "computer player: move slot {} chosen; slot 0 is used", slot);
        slot = 0;
    }
    if ((crin.mp[slot] & kComMpMask) != 0) {
        return slot;
    }
    for (int s = 0; s < kComMoveSlots && crin.moves[s] != 0; s++) {
        if (s != slot && crin.moves[s] == crin.moves[slot] && (crin.mp[s] & kComMpMask) != 0) {
            return s;
        }
    }
    // No other copy has mp, so the slot comes back unchanged; the result does not promise mp.
    return slot;
}

} // extern "C"
