/*
 * Keeps the battle's working copy of a creature in step with its roster record. Starting a battle
 * points `battleUser` and `battleTarget` at the two runtimes, fills the participant's runtime from
 * the roster and then clears what belongs to a single stay on the field. Damage and status then
 * change the runtime, and separate calls carry HP and status back, whereas MP is changed in both
 * places at once. The move cache filled here is what the effect handlers read.
 */
#include "game/battle/rules/runtime_setup.h"

#include "game/audio/announcer.h"
#include "game/battle/rules/faint.h"
#include "game/battle/rules/rule_context.h"
#include "game/battle/turn.h"
#include "game/math/vector_math.h"

#include <algorithm>
#include <cstring>

using namespace BattleRules;

namespace {

// MP takes the low six bits of its byte, 0 to 63.
constexpr u8 kMpLeft = 0x3F;
// While one of these is set the move is a continued one, and `Battle_DecrementMp` takes nothing
// for it.
constexpr u8 kMovesContinuingWithoutMp = IMMOBILIZED_STORING | IMMOBILIZED_RAMPAGING | IMMOBILIZED_MULTI_HIT;

bool IsMoveId(u8 move) {
    return move >= 1 && move <= MOVE_COUNT;
}

u8 SpeciesBaseHp(u8 species) {
    if (species < 1 || species > SPECIES_COUNT) {
        Battle_ReportFault(BattleFault::Species, "battle: species {} has no species record; base HP 0", species);
        return 0;
    }
    // Records start with species 1, so species 1 reads entry 0.
    return gSpeciesData[species - 1].baseHitPoints;
}

// The slot of the selected move, or -1 (logged) for a slot past the four.
s32 SelectedSlot(const ActiveVorplin* participant) {
    const s32 slot = participant->state.selectedMoveIndex;
    if (slot < 0 || slot > 3) {
        Battle_ReportFault(BattleFault::MoveSlot, "battle: selected move slot {} is no slot; no MP changes", slot);
        return -1;
    }
    return slot;
}

// MP never runs below 0 or above 63 into the Move Boost bits of its byte.
void SpendMp(u8& mp) {
    // With six zero bits a decrement would borrow from the bits above: 0x40 would become 0x3F, a
    // full 63 MP with the boost gone.
    if ((mp & kMpLeft) != 0) {
        mp--;
    }
}

void RefundMp(u8& mp) {
    // With six set bits an increment would carry: 0x7F would become 0x80 and change the boost.
    if ((mp & kMpLeft) != kMpLeft) {
        mp++;
    }
}

} // namespace

extern "C" {

// The status and the full stats must be copied before the two cuts run, as the cuts read them from
// the runtime. The unmodified stats come straight from the roster, uncut, so that stage changes
// start from the full value.
void Battle_InitVorplinRuntimeState(ActiveVorplin* participant) {
    BattleCrinRuntime& rt = participant->state.runtime;
    BattleCrin* crin = ActiveVorplin_GetMenuRosterCrin(participant);
    rt.rosterIndex = static_cast<u8>(participant->state.rosterIndex);
    rt.species = crin->species.id;
    rt.hp = crin->hp;
    rt.statusCondition = crin->statusCondition;
    rt.type1 = crin->type1;
    rt.type2 = crin->type2;
    rt.catchRate = crin->catchRate;
    std::memcpy(rt.moves, crin->moves, sizeof rt.moves);
    rt.genes = crin->genes;
    std::memcpy(rt.mp, crin->mp, sizeof rt.mp);
    for (int slot = 0; slot < 4; slot++) {
        // An id past the move table stays in its slot but has no MP.
        if (!IsMoveId(rt.moves[slot])) {
            rt.mp[slot] = 0;
        }
    }
    // Empty slots are trailing: the roster creature is corrected in place.
    const u8* firstEmpty = std::find(crin->moves, crin->moves + 4, 0);
    // Everything from the first empty slot on is cleared: moves 33, 0, 45, 0 leave just 33, and 45
    // is lost from the roster too.
    for (int slot = static_cast<int>(firstEmpty - crin->moves); slot < 4; slot++) {
        crin->moves[slot] = 0;
        rt.moves[slot] = 0;
        rt.mp[slot] = 0;
    }
    rt.level = crin->level;
    rt.maxHp = crin->maxHp;
    rt.modifiedAttack = crin->attack;
    rt.modifiedDefense = crin->defense;
    rt.speed = crin->speed;
    rt.modifiedSpecial = crin->special;
    Battle_ApplyParalysisSpeedCut(participant);
    Battle_ApplyBurnAttackCut(participant);
    rt.baseHp = SpeciesBaseHp(rt.species);
    rt.unmodifiedAttack = crin->attack;
    rt.unmodifiedDefense = crin->defense;
    rt.unmodifiedSpeed = crin->speed;
    rt.unmodifiedSpecial = crin->special;
    // Fills byte by byte, which works because a stage is one byte.
    std::memset(rt.statStages, STAT_STAGE_NEUTRAL, sizeof rt.statStages);
    Battle_CheckMovesetLegality(participant);
    Announcer_SetHp(static_cast<u32>(BattleScene_GetParticipantSideIndex(participant)), crin->hp, crin->maxHp);
}

void ActiveVorplin_BeginBattle(ActiveVorplin* participant) {
    ActiveVorplin* foe = ActiveVorplin_GetFoe(participant);
    for (ActiveVorplin* each : {participant, foe}) {
        each->state.moveSelectionLocked = 0;
        each->state.runtime.pendingHp = 0xFFFF;
    }
    // Both start at 1; the status and stat handlers clear them when nothing took hold or no change
    // is to be shown.
    gBattleRecords.battleRuleState.statusTookHold = 1;
    gBattleRecords.battleRuleState.showStatChange = 1;
    Scene().moveEffectKind = EFFECT_KIND_NONE;
    Scene().rageFollowupPhase = 0;
    gBattleRecords.battleUser = &participant->state.runtime;
    gBattleRecords.battleTarget = &foe->state.runtime;
    Battle_FormatDamageComment(participant);
    Vec3f_SetComponentsDuplicate(&participant->modelTransform.translation, 0.0f, 0.0f, 0.0f);
    Vec3f_SetComponentsDuplicate(&participant->modelTransform.rotation, 0.0f, 0.0f, 0.0f);
    // Only the participant's runtime is rebuilt; the foe's keeps its HP, stats and stages.
    Battle_InitVorplinRuntimeState(participant);
    const s32 side = BattleScene_GetParticipantSideIndex(participant);
    // Runs after the rebuild, which does not touch the volatile flags, the last move or the
    // disabled move.
    Battle_ResetTransientRuntimeState(side, side == 0 ? 1 : 0);
}

void Battle_ResetTransientRuntimeState(s32 side, s32 foeSide) {
    BattleMessage_ShowDamage(side, foeSide);
    gBattleRecords.battleTurnFlags.effectiveness = 0;
    // The mask keeps the index at 0 or 1.
    BattleCrinRuntime& rt = gBattleParticipants.activeVorplin[side & 1]->state.runtime;
    rt.moveCache.lastMove = 0;
    rt.lastMove = 0;
    rt.immobilizedReason = 0;
    rt.volatileStatusFlags = 0;
    rt.uniqueStatusFlags = 0;
    rt.disabledMoveState = 0;
    rt.scaleResize = 0;
    rt.disabledMove = 0;
    // A foe that was binding the creature that left lets go.
    BattleCrinRuntime& foe = gBattleParticipants.activeVorplin[foeSide & 1]->state.runtime;
    foe.lastMove = 0;
    // Clears the binding bit alone, so a confusion or other reason the foe has stays.
    foe.immobilizedReason &= ~IMMOBILIZED_TRAPPING;
}

// A quarter, rounded down but at least 1: 103 becomes 25 and 3 becomes 1. It cuts the present
// speed and leaves no mark, so each call cuts again.
void Battle_ApplyParalysisSpeedCut(ActiveVorplin* participant) {
    BattleCrinRuntime& rt = participant->state.runtime;
    if ((rt.statusCondition & CRIN_STATUS_PARALYSED) != 0) {
        rt.speed = std::max<u16>(rt.speed / 4, 1);
    }
}

// Halves in the same way: 75 becomes 37, and 1 stays 1. The burn bit must be set first.
void Battle_ApplyBurnAttackCut(ActiveVorplin* participant) {
    BattleCrinRuntime& rt = participant->state.runtime;
    if ((rt.statusCondition & CRIN_STATUS_BURNED) != 0) {
        rt.modifiedAttack = std::max<u16>(rt.modifiedAttack / 2, 1);
    }
}

void ActiveVorplin_CommitPendingStatus(ActiveVorplin* participant) {
    ActiveVorplin_GetRosterCrin(participant)->statusCondition = participant->state.runtime.statusCondition;
}

void Battle_SyncHpToRoster(ActiveVorplin* participant) {
    ActiveVorplin_GetRosterCrin(participant)->hp = participant->state.runtime.hp;
}

// Moves the roster HP one step towards the runtime HP and returns 1 once they match, so a caller
// repeats it until then.
s32 Battle_StepPartyHpToDisplay(ActiveVorplin* participant) {
    BattleCrin* crin = ActiveVorplin_GetRosterCrin(participant);
    const u16 goal = participant->state.runtime.hp;
    if (crin->hp == goal) {
        return 1;
    }
    crin->hp = static_cast<u16>(Math_StepToS32(crin->hp, goal, 1, 1));
    if (crin->hp != goal) {
        return 0;
    }
    // Reached just on the step that arrives; a call that finds both equal returned above, so the
    // comment is not repeated.
    if (BattleAnim_GetOwnerSpecies(participant) != MODEL_DECOY_DOLL && gBattleParticipants.otherVorplin != nullptr) {
        Announcer_CommentOnHpChange(
            static_cast<u32>(BattleScene_GetParticipantSideIndex(gBattleParticipants.otherVorplin)));
    }
    return 1;
}

// Struggle, continued moves and rage cost nothing. The slot is checked before it indexes either MP
// array.
void Battle_DecrementMp(s32 side) {
    ActiveVorplin* participant = gBattleParticipants.activeVorplin[side & 1];
    const BattleCrinRuntime& rt = participant->state.runtime;
    if (rt.usedMove == MOVE_STRUGGLE || (rt.immobilizedReason & kMovesContinuingWithoutMp) != 0 ||
        (rt.volatileStatusFlags & VOLATILE_RAGING) != 0) {
        return;
    }
    const s32 slot = SelectedSlot(participant);
    if (slot < 0) {
        return;
    }
    SpendMp(participant->state.runtime.mp[slot]);
    // While transformed, the runtime's MP is spent and the roster's left alone.
    if ((rt.uniqueStatusFlags & UNIQUE_TRANSFORMED) == 0) {
        SpendMp(ActiveVorplin_GetRosterCrin(participant)->mp[slot]);
    }
}

// Does not repeat the exemptions of `Battle_DecrementMp`, so a caller must know that MP was really
// spent. The transformed rule is the same, which keeps both copies even.
void Battle_RefundSelectedMoveMp(void) {
    ActiveVorplin* participant = Battle_ActingParticipant();
    const s32 slot = SelectedSlot(participant);
    if (slot < 0) {
        return;
    }
    RefundMp(participant->state.runtime.mp[slot]);
    if ((participant->state.runtime.uniqueStatusFlags & UNIQUE_TRANSFORMED) == 0) {
        RefundMp(ActiveVorplin_GetRosterCrin(participant)->mp[slot]);
    }
}

void Battle_LoadMoveCache(void) {
    const u8 move = gBattleRecords.battleUser->usedMove;
    if (!IsMoveId(move)) {
        Battle_ReportFault(BattleFault::MoveId, "battle: move {} has no move record; a move of nothing is used", move);
        // Zeroed so that no effect, type or number of an earlier move is left for the handlers to
        // read.
        gBattleRecords.battleUser->moveCache = {};
        return;
    }
    // Move ids start at 1, so move 1 copies record 0. The raw copy needs the cache to share the
    // record's layout.
    std::memcpy(&gBattleRecords.battleUser->moveCache, &gMoveData[move - 1],
                sizeof gBattleRecords.battleUser->moveCache);
}

} // extern "C"
