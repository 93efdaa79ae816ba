/*
 * Answers, frame by frame, whether a participant's animation is finished, and holds the cue
 * lookups, event-track starts, effect starts and flag changes that go with it. Cue lookups end in
 * BattleScene_GetCue, which hands back an empty cue instead of null, so callers read the fields
 * without a check. The move waits go through MoveAnimWaitOnCue, which picks between the scene's
 * frame counter, the model's own animation end and one exact frame of the participant's timer.
 * Model swaps are requests written into the side's flag byte, and the cue-driven track starts are
 * refused while its busy bits are set.
 */
#include "game/battle/move_anim/anim_queries.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/demo_state.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_loader.h"
#include "lumo/utils/ByteOrder.h"
#include "port/harness/move_coverage.h"
#include "port/lift/frist_lift.h"

namespace {

// What a cue index outside the record reads as: no animation change of note, no track, wait for the model.
const MovePresentationCue kMoveAnimNoCue = {0, BATTLE_CUE_NO_TRACK,      0, 0, 0, 255, 0, 0, 0,
                                            0, BATTLE_CUE_WAIT_FOR_MODEL};

// True while the body's own animation is no guide to when a step ends; the waits then count frames
// up to a limit instead.
bool MoveAnimHeld(ActiveVorplin* p) {
    const u16 flags = p->state.flags;
    // Both airborne bits are masked but compared with AIRBORNE alone, so an airborne participant
    // counts as held until AIRBORNE_ACTION is set as well.
    if ((flags & (VORPLIN_FLAG_FROZEN_SHOWN | VORPLIN_FLAG_UNDERGROUND)) != 0 ||
        (flags & (VORPLIN_FLAG_AIRBORNE | VORPLIN_FLAG_AIRBORNE_ACTION)) == VORPLIN_FLAG_AIRBORNE) {
        return true;
    }
    // Sleep is read from the creature the thumbnail shows; with no such creature the participant
    // counts as awake.
    const BattleCrin* shown = BattleScene_GetShownCrin(p);
    return shown != nullptr && (shown->statusCondition & CRIN_STATUS_SLEEP_TURNS) != 0;
}

// The one-frame wait on `frameCounter`: true on that frame only. Polled after it the wait cannot end any more.
s32 MoveAnimTimerAt(const ActiveVorplin* p, const MovePresentationCue& cue) {
    // The test below is for equality, so a poll that misses the frame is lost: with frameCounter
    // 20, timer 19 gives 0, 20 gives 1, and 21 gives 0 and a report.
    if (p->animationTimer > cue.frameCounter) {
        Battle_ReportFault(BattleFault::StaleWait,
                           "move animation: a wait for frame {} was polled at timer {}; it can no longer end",
                           cue.frameCounter, p->animationTimer);
    }
    return p->animationTimer == cue.frameCounter ? 1 : 0;
}

// The order of the tests matters: a held body is settled by the frame limit before its animation
// is looked at, and a body without an animation is done before the cue is compared.
s32 MoveAnimWaitOnCue(ActiveVorplin* p, const MovePresentationCue& cue, s32 frameLimit) {
    if (MoveAnimHeld(p)) {
        return BattleScene_AdvanceCameraFrameCounter(frameLimit);
    }
    // Id -1 means that no animation is set. There is no end to wait for, so the wait is over at
    // once.
    if (p->displayObject.transformAnim.animationId == -1) {
        return 1;
    }
    // The comparison is by animation id, not by cue index, so a move whose cue shares the idle
    // animation also ends on frameLimit. The same cue with a frame of its own goes on to the
    // timer.
    const MovePresentationCue* idle = BattleScene_GetCue(p, BATTLE_CUE_IDLE);
    if (cue.id == idle->id && cue.frameCounter == BATTLE_CUE_WAIT_FOR_MODEL) {
        return BattleScene_AdvanceCameraFrameCounter(frameLimit);
    }
    // The step timer grows here without being compared or reset.
    gBattleSceneRecord.battleScene->stepFrameTimer++;
    // The empty cue carries this value too, so a bad cue index waits for the model and not for a
    // timer frame.
    if (cue.frameCounter == BATTLE_CUE_WAIT_FOR_MODEL) {
        return ModelAnim_IsAnimationDone(&p->displayObject);
    }
    return MoveAnimTimerAt(p, cue);
}

} // namespace

extern "C" {

// The result is not null: an index out of range and a side without a loaded cue record both give
// the shared empty cue, but only the bad index is reported.
const MovePresentationCue* BattleScene_GetCue(const ActiveVorplin* participant, s32 index) {
    if (index < 0 || index >= BATTLE_CUE_COUNT) {
        Battle_ReportFault(BattleFault::CueIndex, "move animation: cue {} is past the {} cues; an empty cue is used",
                           index, BATTLE_CUE_COUNT);
        return &kMoveAnimNoCue;
    }
    // The record belongs to the side, so the same index can give different cues for the two
    // participants.
    const VorplinBattleCues* cues =
        gBattleParticipants.sideBattleCues[BattleScene_GetParticipantSideIndex(participant)];
    return cues != nullptr ? &cues->cues[index] : &kMoveAnimNoCue;
}

// Moves count from 1 and cues from 0, so move 1 reads cue 0. With no move used (0) the index is
// -1, which is reported and gives the empty cue.
const MovePresentationCue* BattleScene_GetMoveCue(const ActiveVorplin* participant) {
    return BattleScene_GetCue(participant, participant->state.runtime.usedMove - 1);
}

const MovePresentationCue* BattleScene_GetMoveCueOf(const ActiveVorplin* owner, s32 move) {
    return BattleScene_GetCue(owner, move - 1);
}

s32 BattleScene_GetChargeCueIndex(s32 move) {
    if (move < 1 || move > MOVE_COUNT) {
        Battle_ReportFault(BattleFault::MoveId, "move animation: move {} has no charge cue; cue 0 is used", move);
        return 0;
    }
    // The table starts at move 1, hence the minus one; the range check above keeps the index
    // within 0 to MOVE_COUNT - 1.
    return sChargeMoveCues[move - 1];
}

u8 BattleScene_GetShowcaseMove(void) {
    if (gDemoModes.battleDemoCut < 0 || gDemoModes.battleDemoCut >= BATTLE_SHOWCASE_MOVES) {
        Battle_ReportFault(BattleFault::CueIndex, "move animation: demo cut {} is past the {} showcase moves",
                           gDemoModes.battleDemoCut, BATTLE_SHOWCASE_MOVES);
        return 0;
    }
    return sShowcaseMoves[gDemoModes.battleDemoCut];
}

// Side 0 gives slot 1 and any other side gives slot 0. The slot is null when that participant
// could not be allocated, so callers that write through the result test it first.
ActiveVorplin* BattleScene_GetOtherParticipant(const ActiveVorplin* participant) {
    return gBattleParticipants.activeVorplin[BattleScene_GetParticipantSideIndex(participant) == 0 ? 1 : 0];
}

// Goes by the creature on the thumbnail and not by state.rosterIndex, so status effects follow
// what the player sees. Null means no roster or an index outside 0 to 5, and callers must take it
// as no status.
BattleCrin* BattleScene_GetShownCrin(const ActiveVorplin* participant) {
    const s32 index = participant->thumbnail.shownRosterIndex;
    if (participant->teamRoster == nullptr) {
        return nullptr;
    }
    if (index < 0 || index >= 6) {
        Battle_ReportFault(BattleFault::RosterIndex, "move animation: the thumbnail shows roster creature {}", index);
        return nullptr;
    }
    return &participant->teamRoster->vorplinPicked[index];
}

// The animation is set before the frame, because the frame counts within the new animation.
void BattleScene_StartBodyAnimation(ActiveVorplin* participant, s32 id, s32 frame) {
    ModelAnim_SetAnimation(&participant->displayObject, id);
    ModelAnim_SetFrame(&participant->displayObject, frame);
}

// The wait without a cue: it has the same held and no-animation cases as MoveAnimWaitOnCue, but
// leaves the step timer alone and has no idle exception.
s32 BattleScene_IsModelAnimationDone(ActiveVorplin* participant, s32 frameLimit) {
    if (MoveAnimHeld(participant)) {
        return BattleScene_AdvanceCameraFrameCounter(frameLimit);
    }
    if (participant->displayObject.transformAnim.animationId == -1) {
        return 1;
    }
    return ModelAnim_IsAnimationDone(&participant->displayObject);
}

s32 BattleScene_IsRowWaitCompleteWithEventCount(ActiveVorplin* participant, s32 frameLimit) {
    if (MoveAnimHeld(participant)) {
        return BattleScene_AdvanceCameraFrameCounter(frameLimit);
    }
    // The second idle cue can carry a wait of its own, which replaces frameLimit: 40 waits on the
    // scene counter with limit 41, while 10 or 255 falls through to the end of the model's
    // animation.
    const s32 d = BattleScene_GetCue(participant, BATTLE_CUE_SECOND_IDLE)->frameCounter;
    if (d >= 11 && d <= 254) {
        return BattleScene_AdvanceCameraFrameCounter(d + 1);
    }
    if (participant->displayObject.transformAnim.animationId == -1) {
        return 1;
    }
    return ModelAnim_IsAnimationDone(&participant->displayObject);
}

s32 BattleScene_IsMoveAnimationDone(ActiveVorplin* participant, s32 frameLimit) {
    return MoveAnimWaitOnCue(participant, *BattleScene_GetMoveCue(participant), frameLimit);
}

// Takes the cue of the charge turn where BattleScene_IsMoveAnimationDone takes that of the move
// itself. A move out of range waits on cue 0.
s32 BattleScene_IsMoveKeyedRowWaitComplete(ActiveVorplin* participant, s32 frameLimit) {
    const s32 cue = BattleScene_GetChargeCueIndex(participant->state.runtime.usedMove);
    return MoveAnimWaitOnCue(participant, *BattleScene_GetCue(participant, cue), frameLimit);
}

// Waits for the hit animation only; whatever else the body plays counts as done. Sleep and the
// underground flag are not tested here, unlike in MoveAnimHeld, so a sleeping creature's hit
// animation is still waited for.
s32 BattleScene_IsRowAnimWaitComplete(ActiveVorplin* participant, s32 frameLimit) {
    const u16 flags = participant->state.flags;
    if ((flags & VORPLIN_FLAG_FROZEN_SHOWN) != 0 ||
        (flags & (VORPLIN_FLAG_AIRBORNE | VORPLIN_FLAG_AIRBORNE_ACTION)) == VORPLIN_FLAG_AIRBORNE) {
        return BattleScene_AdvanceCameraFrameCounter(frameLimit);
    }
    if (participant->displayObject.transformAnim.animationId == BattleScene_GetCue(participant, BATTLE_CUE_HIT)->id) {
        return ModelAnim_IsAnimationDone(&participant->displayObject);
    }
    return 1;
}

// Returns the masked bits and not 1, so test it against 0. Bit 0x80 is the one the model swaps
// below set, which makes a side busy from the moment a swap is requested.
s32 BattleAnim_IsModelBusy(const ActiveVorplin* participant) {
    return participant->side->modelFlags & 0xD0;
}

s32 BattleAnim_IsAssetLoadBusy(const ActiveVorplin* participant) {
    return participant->side->backgroundLoadFlags & 0xD0;
}

// Polls first so that the flags are current. Bit 0x10 is left out of the mask: with only 0x10 set
// this reads as idle while BattleAnim_IsAssetLoadBusy still reads as busy.
s32 BattleAnim_PollAssetLoadBusy(ActiveVorplin* participant) {
    VorpIcon_PollBackgroundForObject(participant->side);
    return participant->side->backgroundLoadFlags & 0xC0;
}

s32 BattleAnim_TryRegisterAssetTables(ActiveVorplin* participant) {
    VorpIcon_PollBackgroundForObject(participant->side);
    // At or above 0x40 means that bit 0x40 or 0x80 is still set, whatever the lower bits hold.
    if (participant->side->backgroundLoadFlags >= 0x40) {
        return 0;
    }
    // Each call that gets here registers again, so a caller should stop polling once it has
    // received 1.
    BattleAnim_RegisterAssetTablesForSession(participant->side);
    return 1;
}

// Sets track, frame and state together, as the per-frame upkeep uses the state to decide whether
// the track may end or be replaced. It does not test for a busy model; callers do.
void BattleScene_StartEventTrack(ActiveVorplin* participant, s32 track, s32 frame, s32 trackState) {
    ModelAnim_SetEventTrack(&participant->displayObject, track);
    ModelAnim_SetEventFrame(&participant->displayObject, frame);
    participant->state.modelEventTrackState = static_cast<u16>(trackState);
}

// A request made while the model is busy is dropped, not queued. A cue without a track leaves the
// running track and its state untouched.
void BattleAnim_StartCueEventTrack(ActiveVorplin* participant, s32 cue, s32 trackState) {
    if (BattleAnim_IsModelBusy(participant) != 0) {
        return;
    }
    const u8 track = BattleScene_GetCue(participant, cue)->eventTrack;
    if (track != BATTLE_CUE_NO_TRACK) {
        BattleScene_StartEventTrack(participant, track, 0, trackState);
    }
}

// The polite start: a track marked held, such as the sleeping one, is not replaced.
void BattleAnim_SetModelEventTrackFromRow(ActiveVorplin* participant, s32 cue) {
    const u8 track = BattleScene_GetCue(participant, cue)->eventTrack;
    if (BattleAnim_IsModelBusy(participant) != 0 || track == BATTLE_CUE_NO_TRACK ||
        participant->state.modelEventTrackState == EVENT_TRACK_HELD) {
        return;
    }
    if (cue == BATTLE_CUE_IDLE && participant->displayObject.objectType == 51) {
        // Model 51 has three idle tracks side by side; the state stays as it was.
        const s32 r = BattleAnim_RandomRange(3);
        BattleScene_StartEventTrack(participant, track + (r > 2 ? 2 : r), 0, participant->state.modelEventTrackState);
        return;
    }
    BattleScene_StartEventTrack(participant, track, 0, EVENT_TRACK_REPLACEABLE);
}

// Puts the track straight at its last frame instead of playing it. The result 1 means that the cue
// has no track; both a busy model and a track that was set return 0.
s32 BattleAnim_TrySetModelEventTrackFromRow(ActiveVorplin* participant, s32 cue, s32 trackState) {
    if (BattleAnim_IsModelBusy(participant) != 0) {
        return 0;
    }
    const u8 track = BattleScene_GetCue(participant, cue)->eventTrack;
    if (track == BATTLE_CUE_NO_TRACK) {
        return 1;
    }
    DisplayObject* body = &participant->displayObject;
    ModelAnim_SetEventTrack(body, track);
    const EventTrackData* data = body->eventTrack.data;
    if (data != nullptr) {
        // Raw data is still big-endian, so its end frame goes through LoadBe16: the bytes 00 14
        // read as 20. Converted data is read directly.
        const s32 end = FLift_IsRaw(data) != 0 ? Lumo::LoadBe16(&data->endFrame) : data->endFrame;
        ModelAnim_SetEventFrame(body, end);
    }
    participant->state.modelEventTrackState = static_cast<u16>(trackState);
    return 0;
}

// The user's own cue supplies both anchors, and the other participant is passed as the target.
void BattleAnim_PlayMoveEffectScript(ActiveVorplin* user, s32 move) {
    Port_MoveCoverageAnim(user, move, 0);
    BattleAnim_QueueMoveEffectScript(move, user, BattleScene_GetOtherParticipant(user),
                                     BattleScene_GetMoveCueDefaultAnchor(user),
                                     BattleScene_GetMoveCueAlternateAnchor(user));
}

void BattleAnim_PlayChargingMoveEffectScript(ActiveVorplin* user, s32 move) {
    Port_MoveCoverageAnim(user, move, 1);
    BattleAnim_QueueChargingMoveEffectScript(move, user, BattleScene_GetOtherParticipant(user),
                                             BattleScene_GetMoveCueDefaultAnchor(user),
                                             BattleScene_GetMoveCueAlternateAnchor(user));
}

// Called with the participant that was hit, so the user is looked up as the other one, and the
// anchors come from the hit cue of the one struck.
void BattleAnim_PlayMoveEffectEnd(ActiveVorplin* hit, s32 move) {
    BattleAnim_QueueMoveEffectEnd(move, BattleScene_GetOtherParticipant(hit), hit,
                                  BattleScene_GetHitCueDefaultAnchor(hit), BattleScene_GetHitCueAlternateAnchor(hit));
}

void BattleScene_QueueRowEffectList3(ActiveVorplin* participant, s32 entry) {
    BattleAnim_QueueEffectList3(entry, participant, participant, BATTLE_ANIM_NO_ANCHOR, BATTLE_ANIM_NO_ANCHOR);
}

void Battle_ClearRuntimeFlags(ActiveVorplin* participant, u16 bits) {
    participant->state.flags &= static_cast<u16>(~bits);
}

void ActiveVorplin_ResetCueTimer(ActiveVorplin* participant) {
    participant->animationTimer = 0;
}

void BattleScene_ResetOpponentStateFrameCounter(ActiveVorplin* participant) {
    if (ActiveVorplin* other = BattleScene_GetOtherParticipant(participant)) {
        other->animationTimer = 0;
    }
}

// Both bodies get the render flag, whichever participant used the move. It stays until
// BattleAnim_ClearRockThrowingMoveFlag, which clears it without looking at the move.
void BattleAnim_SetFlagForRockThrowingMoves(ActiveVorplin* participant) {
    const u8 move = participant->state.runtime.usedMove;
    if (move != 70 && move != 88 && move != 157) {
        return;
    }
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            p->displayObject.node.renderFlags |= VORPLIN_RENDER_ROCK;
        }
    }
}

void BattleAnim_ClearRockThrowingMoveFlag(void) {
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            p->displayObject.node.renderFlags &= static_cast<u8>(~VORPLIN_RENDER_ROCK);
        }
    }
}

void BattleAnim_ClearMove106Texture(ActiveVorplin* participant) {
    if (participant->state.runtime.usedMove == 106) {
        participant->displayObject.textureMode = 0;
    }
}

void BattleScene_LoadMoveResourceList(ActiveVorplin* participant) {
    BattleAnim_LoadMoveResourceList(participant->side, participant->state.runtime.usedMove);
}

void BattleScene_LoadUsedMoveResourceList(ActiveVorplin* participant) {
    BattleAnim_LoadMoveResourceList(participant->side, participant->state.runtime.usedMove);
}

void BattleScene_LoadRowResourceList(ActiveVorplin* participant) {
    BattleAnim_LoadModeResourceList(participant->side,
                                    static_cast<s16>(BattleScene_GetCurrentRowSpecialEntry(participant)));
}

// This only records the wanted model and raises 0x80; BattleAnim_RestoreDisplayModel makes the
// same request with the participant's own model, kept in state.model.
void BattleAnim_SwapToMove164Model(ActiveVorplin* participant) {
    participant->side->displayModel = MODEL_DECOY_DOLL;
    participant->side->modelFlags |= 0x80;
}

void BattleAnim_RestoreDisplayModel(ActiveVorplin* participant) {
    participant->side->modelFlags |= 0x80;
    participant->side->displayModel = participant->state.model;
}

// Does nothing until bit 0x10 is set. Both 0x10 and 0x80 are then cleared, so a repeated call
// returns at once; 0x40 is left as it is.
void BattleScene_ResetOwnerModelIfLoaded(ActiveVorplin* participant) {
    if ((participant->side->modelFlags & 0x10) == 0) {
        return;
    }
    participant->side->modelFlags &= static_cast<u8>(~0x90);
    Battle_ResetOwnerModelToDecoyDoll(participant);
}

} // extern "C"
