/*
 * Sets up a participant's look at the moment a state row is entered: typically it restarts the
 * timer, picks a cue from the flags, model and move, then starts the body animation and perhaps an
 * event track. The row number is stored before these callbacks run, so they may look up the
 * current row. Those that read the used move need it stored before the row is entered. The hit
 * reactions work on the other participant, not on the one whose row is entered.
 */
#include "game/audio/announcer.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_sound.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/state_callbacks.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/models/model_animation_events.h"

namespace {

// Tests the frozen look, not the condition itself. Callers leave the pose alone while it is set.
bool EnterFrozen(const ActiveVorplin* p) {
    return (p->state.flags & VORPLIN_FLAG_FROZEN_SHOWN) != 0;
}

s32 EnterModel(const ActiveVorplin* p) {
    return p->displayObject.objectType;
}

// Reads the shown record's sleep turns rather than the sleep flag; without a shown record the
// participant counts as awake.
bool EnterShownAsleep(const ActiveVorplin* p) {
    const BattleCrin* shown = BattleScene_GetShownCrin(p);
    return shown != nullptr && (shown->statusCondition & CRIN_STATUS_SLEEP_TURNS) != 0;
}

// An underground model 51 comes back up lit for the move.
void EnterSurfaceModel51(ActiveVorplin* p, u16 clearedFlags) {
    // Other underground models are left as they are. The move row passes mask 0x4008 and the
    // confused row 0x400A, which adds bit 0x0002.
    if ((p->state.flags & VORPLIN_FLAG_UNDERGROUND) != 0 && EnterModel(p) == 51) {
        p->displayObject.node.renderFlags |= VORPLIN_RENDER_LIT;
        Battle_ClearRuntimeFlags(p, clearedFlags);
    }
}

// The shared part of the two hit-reaction rows, on the participant hit; `softHit` picks the reaction over the hit.
void EnterReaction(ActiveVorplin* user, bool softHit) {
    ActiveVorplin* hit = BattleScene_GetOtherParticipant(user);
    if (hit == nullptr) {
        return;
    }
    const u16 flags = hit->state.flags;
    const s32 model = EnterModel(hit);
    const s32 reaction = ((flags & VORPLIN_FLAG_SLEEP_SHOWN) != 0 && (model == 57 || model == 103))
                             ? BATTLE_CUE_SLEEP_IDLE
                             : BATTLE_CUE_IDLE;
    // Restarted ahead of the exit below, so the timer begins again even when an underground or
    // frozen participant plays no reaction.
    hit->animationTimer = 0;
    if ((flags & (VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_FROZEN_SHOWN)) != 0) {
        return;
    }
    s32 cue;
    if (softHit) {
        // Airborne wins over the sleep pose here.
        cue = (flags & VORPLIN_FLAG_AIRBORNE) != 0 ? BATTLE_CUE_AIRBORNE_IDLE : reaction;
    } else {
        cue = BATTLE_CUE_HIT;
        const u8 track = BattleScene_GetCue(hit, cue)->eventTrack;
        // The hit's event track starts only when the target is not shown asleep, its model is not
        // busy, the cue names a track and the running track is not held. The body animation below
        // plays regardless.
        if ((flags & VORPLIN_FLAG_SLEEP_SHOWN) == 0 && BattleAnim_IsModelBusy(hit) == 0 &&
            track != BATTLE_CUE_NO_TRACK && hit->state.modelEventTrackState != EVENT_TRACK_HELD) {
            BattleScene_StartEventTrack(hit, track, 0, EVENT_TRACK_REPLACEABLE);
        }
    }
    BattleScene_StartBodyAnimation(hit, BattleScene_GetCue(hit, cue)->id, 0);
    const u8 lastMove = user->state.runtime.moveCache.lastMove;
    // These moves apply the transform after soft and full reactions alike, but not when the exit
    // above was taken.
    if (lastMove == 23 || lastMove == 34 || lastMove == 69) {
        ActiveVorplin_SetModelTransform(hit, 15, 0);
    }
}

} // namespace

extern "C" {

void BattleScene_EnterMoveUseRow(ActiveVorplin* p) {
    if (EnterFrozen(p)) {
        return;
    }
    p->animationTimer = 0;
    const u8 move = p->state.runtime.usedMove;
    Announcer_CallMove(static_cast<u32>(BattleScene_GetParticipantSideIndex(p)), move, static_cast<u32>(EnterModel(p)),
                       0);
    EnterSurfaceModel51(p, 0x4008);
    BattleAnim_SetFlagForRockThrowingMoves(p);
    BattleScene_StartBodyAnimation(p, BattleScene_GetMoveCue(p)->id, 0);
    // Moves count from 1 and rows from 0, so move 1 passes 0.
    BattleAnim_SetModelEventTrackFromRow(p, move - 1);
}

void BattleScene_EnterConfusedRow(ActiveVorplin* p) {
    if (EnterFrozen(p)) {
        return;
    }
    p->animationTimer = 0;
    EnterSurfaceModel51(p, 0x400A);
    BattleScene_StartBodyAnimation(p, BattleScene_GetCue(p, 0)->id, 0);
    // The body plays cue 0 while the event track comes from cue 4.
    const u8 track = BattleScene_GetCue(p, 4)->eventTrack;
    if (BattleAnim_IsModelBusy(p) == 0 && track != BATTLE_CUE_NO_TRACK &&
        p->state.modelEventTrackState != EVENT_TRACK_HELD) {
        BattleScene_StartEventTrack(p, track, 0, EVENT_TRACK_REPLACEABLE);
    }
}

void BattleScene_EnterRepeatHitRow(ActiveVorplin* p) {
    if (EnterFrozen(p)) {
        return;
    }
    const MovePresentationCue* cue = BattleScene_GetMoveCue(p);
    // Timer, body and track all start at the cue's current frame so they stay in step. With frame
    // 12 the next tick raises the timer to 13, which is when a callback waiting for cue frame 12
    // acts.
    p->animationTimer = cue->currentFrame;
    if ((p->state.flags & VORPLIN_FLAG_UNDERGROUND) != 0) {
        return;
    }
    BattleAnim_SetFlagForRockThrowingMoves(p);
    BattleScene_StartBodyAnimation(p, cue->id, cue->currentFrame);
    if (cue->eventTrack != BATTLE_CUE_NO_TRACK) {
        BattleScene_StartEventTrack(p, cue->eventTrack, cue->currentFrame, EVENT_TRACK_REPLACEABLE);
    }
}

void BattleScene_EnterHitReactionRow(ActiveVorplin* p) {
    // An effectiveness of 5 gives the soft reaction and 10 the hit cue; a failed move is soft
    // whatever the number.
    EnterReaction(p, gBattleRecords.typeEffectiveness < 10 || gBattleRecords.battleTurnFlags.moveFailed != 0);
}

void BattleScene_EnterStatusHitRow(ActiveVorplin* p) {
    // A status move gives the hit cue only if the status took hold and the move did not fail.
    EnterReaction(p,
                  gBattleRecords.battleRuleState.statusTookHold == 0 || gBattleRecords.battleTurnFlags.moveFailed != 0);
}

// Here the participant passed in is itself the one hit, unlike in the two reaction rows.
void BattleScene_EnterConfusionSelfHitRow(ActiveVorplin* p) {
    BattleScene_StartBodyAnimation(p, BattleScene_GetCue(p, BATTLE_CUE_HIT)->id, 0);
    BattleAnim_PlayBattleSequenceById(p, 30);
}

void BattleScene_EnterIdleRow(ActiveVorplin* p) {
    const u16 flags = p->state.flags;
    if ((flags & (VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_FROZEN_SHOWN)) != 0) {
        return;
    }
    const s32 model = EnterModel(p);
    s32 cue;
    // Sleep is tested first, then airborne, and only then does the row's own cue apply. A sleeper
    // of any model but 57 and 103 uses the plain idle.
    if (EnterShownAsleep(p)) {
        cue = (model == 57 || model == 103) ? BATTLE_CUE_SLEEP_IDLE : BATTLE_CUE_IDLE;
    } else if ((flags & VORPLIN_FLAG_AIRBORNE) != 0) {
        cue = BATTLE_CUE_AIRBORNE_IDLE;
    } else {
        cue = BattleScene_GetCurrentRowCueIndex(p);
    }
    BattleScene_StartBodyAnimation(p, BattleScene_GetCue(p, cue)->id, 0);
    // The last argument follows the airborne flag alone, so a sleeping airborne participant still
    // passes 0x1A.
    Announcer_CallMove(static_cast<u32>(BattleScene_GetParticipantSideIndex(p)), 0, static_cast<u32>(model),
                       (flags & VORPLIN_FLAG_AIRBORNE) != 0 ? 0x1A : 0x0A);
}

void BattleScene_EnterChargeTurnRow(ActiveVorplin* p) {
    const s32 cue = BattleScene_GetChargeCueIndex(p->state.runtime.usedMove);
    p->animationTimer = 0;
    BattleScene_StartBodyAnimation(p, BattleScene_GetCue(p, cue)->id, 0);
    BattleAnim_SetModelEventTrackFromRow(p, cue);
}

void BattleScene_EnterCannotMoveRow(ActiveVorplin* p) {
    // Restarted even for a frozen participant, whose animation is then left untouched.
    p->animationTimer = 0;
    if (EnterFrozen(p)) {
        return;
    }
    const s32 model = EnterModel(p);
    const s32 cue = (EnterShownAsleep(p) && (model == 57 || model == 103)) ? BATTLE_CUE_SLEEP_IDLE : BATTLE_CUE_IDLE;
    // The frame is kept: only the animation changes.
    ModelAnim_SetAnimation(&p->displayObject, BattleScene_GetCue(p, cue)->id);
    BattleAnim_SetModelEventTrackFromRow(p, cue);
}

void BattleScene_EnterRow9QueueEffectList6(ActiveVorplin* p) {
    const ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    // The trapping reason and the move are both read from the other participant, while the effect
    // and transform go on this one.
    if (other == nullptr || (other->state.runtime.immobilizedReason & IMMOBILIZED_TRAPPING) == 0) {
        return;
    }
    const u8 move = other->state.runtime.usedMove;
    if (move == 20 || move == 35 || move == 81) {
        BattleAnim_QueueEffectList6(2, p);
        ActiveVorplin_SetModelTransform(p, 16, 0);
    }
}

void BattleScene_EnterRowSetQueuedMove(ActiveVorplin* p) {
    p->state.runtime.usedMove = sDebugViewerMove;
}

void BattleScene_EnterRow20SetCueMove(ActiveVorplin* p) {
    // Stored first, because the loader is given only the participant and works from its used move.
    p->state.runtime.usedMove = BattleScene_GetShowcaseMove();
    BattleScene_LoadUsedMoveResourceList(p);
}

// Acts on the participant passed in, not on its opponent, and starts only the event track, leaving
// the body animation alone.
void BattleScene_SetOpponentEventTrackA6(ActiveVorplin* p) {
    const u8 track = BattleScene_GetCue(p, BATTLE_CUE_SECOND_IDLE)->eventTrack;
    if (BattleAnim_IsModelBusy(p) == 0 && track != BATTLE_CUE_NO_TRACK &&
        p->state.modelEventTrackState != EVENT_TRACK_HELD) {
        BattleScene_StartEventTrack(p, track, 0, EVENT_TRACK_REPLACEABLE);
    }
}

// Also fills free tick slots when no sentinel routine can be resolved, so ticking such a slot does
// nothing.
void BattleScene_StateCallbackNop(ActiveVorplin* p) {
    (void)p;
}

} // extern "C"
