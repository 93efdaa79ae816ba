/*
 * Plays a faint as a state machine on `phaseStep`: FaintRun calls one step a frame, from setup (0)
 * through the collapse on the ground (1) or from the air (10) and the vanish (2 and 3) to the end
 * decision (4). Both phases share the steps and differ in the end function they hand to FaintRun.
 * Step 3 writes the `faintState` that step 4 reads to choose the next phase or the winner. The
 * fainting creature is derived from `actingSide`, so flipping that side turns the whole sequence
 * onto the other creature.
 */
#include "game/battle/flow/faint_sequence.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_math.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/model_swaps.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/models/display_object_textures.h"
#include "lumo/utils/StateRecords.h"

namespace {

constexpr s32 kFaintStepStart = 0;
constexpr s32 kFaintStepCollapse = 1;
constexpr s32 kFaintStepVanish = 2;
constexpr s32 kFaintStepFinish = 3;
constexpr s32 kFaintStepEnd = 4;
// Lies outside the run 0 to 4, so this step cannot be left with `phaseStep++`; FaintCollapse sets
// the vanish step outright.
constexpr s32 kFaintStepAirborneCollapse = 10;
constexpr s32 kFaintRowGround = 0;
constexpr s32 kFaintRowAirborne = 17;
constexpr s32 kFaintShotFrame = 29;
constexpr s32 kFaintZoomFrame = 30;
constexpr s32 kFaintMessageDown = 5;
constexpr s32 kFaintMessageSideBase = 15;
constexpr s32 kFaintVanishFrames = 25;
constexpr s32 kFaintFinishFrames = 5;
constexpr s32 kFaintEndFrames = 2;
// The collapse waits on exact animation frames; data that never shows them must not hold the battle for ever.
constexpr s32 kFaintCollapseFrameBound = 300;
// A draw that keeps giving the excluded value is given up after this many tries.
constexpr s32 kFaintShotDraws = 64;

struct BattleFaintSequenceState {
    // Frames spent in the current collapse step.
    s32 faintCollapseFrames = 0;
    bool operator==(const BattleFaintSequenceState&) const = default;
};
BattleFaintSequenceState sBattleFaintSequence;
// The bool exists only so that the registration runs during static initialisation; nothing reads
// it.
[[maybe_unused]] const bool kBattleFaintSequenceRegistered =
    Lumo::StateRecords::Register("battle faint sequence", sBattleFaintSequence);

// With `actingSide` 0 this is participant 1, with any other value participant 0. The result
// changes as soon as FaintFlipActingSide runs, so a pointer fetched before a flip then means the
// acting creature.
ActiveVorplin* FaintingParticipant() {
    return gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide != 0 ? 0 : 1];
}

ActiveVorplin* FaintActingParticipant() {
    return gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide != 0 ? 1 : 0];
}

// The step functions use the scene and both participants without testing them; this check in
// FaintRun is what they rely on.
bool FaintReady() {
    return gBattleSceneRecord.battleScene != nullptr && gBattleParticipants.activeVorplin[0] != nullptr &&
           gBattleParticipants.activeVorplin[1] != nullptr;
}

void FaintFlipActingSide() {
    gBattleSceneRecord.battleScene->actingSide =
        static_cast<u16>(gBattleSceneRecord.battleScene->actingSide != 0 ? 0 : 1);
}

// `frameFixed` is 16.16 fixed point: 0x00398000, which is 57.5, gives frame 57.
s32 FaintBodyFrame(const ActiveVorplin* p) {
    return p->displayObject.transformAnim.frameFixed >> 16;
}

// A random framing of 0, 1, 2 or 4 (never 3).
s32 FaintDrawShot() {
    for (s32 i = 0; i < kFaintShotDraws; i++) {
        const s32 shot = BattleAnim_RandomRange(4);
        if (shot != 3) {
            return shot;
        }
    }
    Battle_ReportFault(BattleFault::EndlessDraw, "faint: the framing draw gave 3 {} times; the high shot is used",
                       kFaintShotDraws);
    return 0;
}

// Steps 1 and 10: the collapse, with the down message `downLead` frames before the cue's last frame.
void FaintCollapse(CameraNode* camera, s32 cueIndex, s32 downLead, bool airborne) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* p = FaintingParticipant();
    // A frame spent waiting for assets ends here, before the shot, the messages and the count, so
    // it does not use up the 300-frame bound.
    if (BattleAnim_IsAssetLoadBusy(p) != 0) {
        return;
    }
    if (s->stepFrameTimer == kFaintShotFrame) {
        BattleCamera_PlayFaintShot(p, camera, FaintDrawShot());
    }
    if (BattleScene_AdvanceCameraFrameCounterUntil(kFaintZoomFrame) != 0) {
        BattleScene_ApproachCameraZoom(camera, p);
    }
    const MovePresentationCue* cue = BattleScene_GetCue(p, cueIndex);
    const s32 frame = FaintBodyFrame(p);
    const s32 side = BattleScene_GetParticipantSideIndex(p);
    // The division drops the remainder: a duration of 61 shows the side's message on frame 30.
    if (frame == cue->animationDuration / 2) {
        Battle_ClearMessageCursor();
        BattleMessage_ShowForSide(kFaintMessageSideBase + side, s->actingSide);
    }
    // With a `frameCounter` of 60, the ground collapse (lead 3) ends on frame 57 and the airborne
    // one (lead 1) on frame 59. The test is for equality, so a frame that is skipped is never
    // matched later; the bound below covers that case.
    bool down = frame + downLead == cue->frameCounter;
    // The count rises only on frames that do not match. The 300th such frame ends the step as if
    // the creature were down, so the code below runs the same way for both endings.
    if (!down && ++sBattleFaintSequence.faintCollapseFrames >= kFaintCollapseFrameBound) {
        Battle_ReportFault(BattleFault::StaleWait,
                           "faint: the collapse never reached frame {} of cue {} in {} frames; it is ended",
                           cue->frameCounter - downLead, cueIndex, kFaintCollapseFrameBound);
        down = true;
    }
    if (down) {
        sBattleFaintSequence.faintCollapseFrames = 0;
        Battle_ClearMessageCursor();
        // A creature whose side is defeated gets no down message; the slot cleared just above
        // stays empty here.
        if (p->state.faintState != FAINT_SIDE_DEFEATED) {
            BattleMessage_ShowForSide(kFaintMessageDown, s->actingSide);
        }
        p->displayObject.node.renderFlags &= static_cast<u8>(~VORPLIN_RENDER_LIT);
        p->state.flags |= VORPLIN_FLAG_KEEP_UNLIT;
        BattleScene_ResetCameraFrameCounter();
        // From step 10 an increment would lead to 11, which FaintRun sends to the empty step, and
        // the sequence would stop there. The ground collapse goes from 1 to 2 by the increment.
        if (airborne) {
            BattleCamera_CaptureModelOrbit(p, camera);
            s->phaseStep = kFaintStepVanish;
        } else {
            s->phaseStep++;
        }
    }
    BattleScene_ApproachCameraTarget(camera, p);
}

// The track the cue record keeps after its 184 cues for waking up.
void FaintStartWakingTrack(ActiveVorplin* p) {
    // A side without a cue record counts as having no track, so the test below skips it just as it
    // skips a record that holds BATTLE_CUE_NO_TRACK.
    const VorplinBattleCues* cues =
        gBattleParticipants.sideBattleCues[BattleScene_GetParticipantSideIndex(p) != 0 ? 1 : 0];
    const u8 track = cues != nullptr ? cues->trailer[BATTLE_CUE_WAKING_TRACK_BYTE] : BATTLE_CUE_NO_TRACK;
    if (BattleAnim_IsModelBusy(p) == 0 && track != BATTLE_CUE_NO_TRACK) {
        BattleScene_StartEventTrack(p, track, 0, EVENT_TRACK_REPLACEABLE);
    }
}

// Step 4's common opening: 1 once its frames have passed and the announcer knows the side is down.
bool FaintEndReady() {
    // Until the wait is over `phaseStep` stays at 4, so the end function comes back here next
    // frame and changes nothing else.
    if (BattleScene_AdvanceCameraFrameCounter(kFaintEndFrames) == 0) {
        return false;
    }
    ActiveVorplin* p = FaintingParticipant();
    const BattleCrin* crin = ActiveVorplin_GetRosterCrin(p);
    Announcer_SetHp(static_cast<u32>(BattleScene_GetParticipantSideIndex(p)), 0, crin != nullptr ? crin->maxHp : 0);
    BattleScene_ResetCameraFrameCounter();
    gBattleSceneRecord.battleScene->phaseSubstep = 0;
    Battle_ClearMessageCursor();
    return true;
}

// The winner is numbered from 1: `actingSide` 0 gives 1, `actingSide` 1 gives 2. The acting side
// wins because the defeated creature is the one opposite it, so this must run before any flip.
void FaintDeclareWinner() {
    BattleScene* s = gBattleSceneRecord.battleScene;
    s->winner = (s->actingSide != 0 ? 1 : 0) + 1;
    Announcer_CommentOnBattleEnd();
    // Later frames of the fade-out run nothing more here.
    s->phaseStep = kFaintStepEnd + 1;
}

// `end` is called for step 4 only; it is the one point where phase 5 and phase 34 part.
void FaintRun(CameraNode* camera, void (*end)(CameraNode*)) {
    if (!FaintReady() || camera == nullptr) {
        return;
    }
    switch (gBattleSceneRecord.battleScene->phaseStep) {
    case kFaintStepStart:
        BattleScene_FaintStepStart(camera);
        break;
    case kFaintStepCollapse:
        BattleScene_FaintStepCollapse(camera);
        break;
    case kFaintStepVanish:
        BattleScene_FaintStepVanish(camera);
        break;
    case kFaintStepFinish:
        BattleScene_FaintStepFinishVanish(camera);
        break;
    case kFaintStepEnd:
        end(camera);
        break;
    case kFaintStepAirborneCollapse:
        BattleScene_AdvanceSendOutFollowupCamera(camera);
        break;
    // FaintDeclareWinner leaves `phaseStep` at 5, which lands here, so the winner is not declared
    // a second time.
    default:
        BattleScene_FaintStepNop(camera);
        break;
    }
}

} // namespace

extern "C" {

void BattleScene_PhaseFaint(CameraNode* camera) {
    FaintRun(camera, BattleScene_FaintStepEnd);
}

void BattleScene_PhaseFaintEndingBattle(CameraNode* camera) {
    FaintRun(camera, BattleScene_FaintStepUpdateHudOrEndBattle);
}

// The airborne branch only clears flags and skips the ground clean-up, the waking included. The
// other branch undoes each condition it finds, stopping that condition's particles along with its
// flags. The return value picks the state row and the collapse step in BattleScene_FaintStepStart.
s32 BattleScene_ResetFaintingCrinState(ActiveVorplin* p) {
    if (p == nullptr) {
        return 0;
    }
    s32 airborne = 0;
    if ((p->state.flags & VORPLIN_FLAG_AIRBORNE) != 0) {
        Battle_ClearRuntimeFlags(p, 0x060C);
        airborne = 1;
    } else {
        if ((p->state.flags & VORPLIN_FLAG_STATUS2_RUNNING) != 0) {
            BattleAnim_StopOwnerCategoryParticles(2, p);
            Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_STATUS2_RUNNING);
        }
        if ((p->state.flags & (VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_HEIGHT_CHANGED)) != 0) {
            p->displayObject.alpha = 255;
            BattleAnim_StopOwnerCategoryParticles(4, p);
            p->displayObject.position.y = ActiveVorplin_GetModelDimensions(p)->groundY;
            // The two flag lines together leave the rocking off and the lighting on, whatever was
            // set before.
            p->displayObject.node.renderFlags &= static_cast<u8>(~(VORPLIN_RENDER_LIT | VORPLIN_RENDER_ROCK));
            p->displayObject.node.renderFlags |= VORPLIN_RENDER_LIT;
            p->displayObject.node.flags |= 0x01;
            Battle_ClearRuntimeFlags(p, 0x4608);
        }
        BattleCrin* crin = ActiveVorplin_GetRosterCrin(p);
        // Any value from 1 to 7 in the low three bits counts as asleep. The whole status is then
        // zeroed, not just those bits.
        if (crin != nullptr && (crin->statusCondition & 0x07) != 0) {
            crin->statusCondition = 0;
            FaintStartWakingTrack(p);
            BattleAnim_StopOwnerCategoryParticles(3, p);
            Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_SLEEP_SHOWN);
        }
    }
    p->state.alpha = 255;
    Model_SetMaterialColor(&p->displayObject, 255, 255, 255, 255);
    return airborne;
}

void BattleScene_FaintStepStart(CameraNode* camera) {
    ActiveVorplin* p = FaintingParticipant();
    // While the reload is pending `phaseStep` stays 0 and the step begins again next frame, so
    // nothing with a lasting effect may be placed above this test.
    if (BattleScene_ReloadModelForFlag1000(p) != 0) {
        return;
    }
    Battle_ClearRuntimeFlags(p, 0x3800);
    BattleScene_FrameParticipantFrontAltThunk(camera, p);
    Audio_FadeAndClearStoredSounds();
    BattleAnim_CleanupEffects(2);
    BattleScene_ResetCameraFrameCounter();
    Battle_ClearMessageCursor();
    BattleCamera_CaptureModelOrbit(p, camera);
    // A collapse cut off by a new battle phase may have left a count; starting from it would reach
    // the bound too early.
    sBattleFaintSequence.faintCollapseFrames = 0;
    if (BattleScene_ResetFaintingCrinState(p) != 0) {
        BattleScene_EnterStateRow(p, kFaintRowAirborne);
        gBattleSceneRecord.battleScene->phaseStep = kFaintStepAirborneCollapse;
    } else {
        BattleScene_EnterStateRow(p, kFaintRowGround);
        gBattleSceneRecord.battleScene->phaseStep = kFaintStepCollapse;
    }
}

void BattleScene_FaintStepCollapse(CameraNode* camera) {
    FaintCollapse(camera, BATTLE_CUE_FAINT, 3, false);
}

void BattleScene_AdvanceSendOutFollowupCamera(CameraNode* camera) {
    FaintCollapse(camera, BATTLE_CUE_COLLAPSE, 1, true);
}

// The camera keeps following during the 25 frames, so the move from the collapse's last frame has
// no halt in it.
void BattleScene_FaintStepVanish(CameraNode* camera) {
    BattleScene_ApproachCameraTarget(camera, FaintingParticipant());
    if (BattleScene_AdvanceCameraFrameCounter(kFaintVanishFrames) != 0) {
        Battle_ClearMessageCursor();
        Audio_FadeAndClearStoredSounds();
        gBattleSceneRecord.battleScene->phaseStep++;
    }
}

void BattleScene_FaintStepFinishVanish(CameraNode* camera) {
    ActiveVorplin* p = FaintingParticipant();
    BattleScene_ApproachCameraTarget(camera, p);
    if (BattleScene_AdvanceCameraFrameCounter(kFaintFinishFrames) != 0) {
        BattleAnim_CleanupEffects(1);
        Audio_StopSoundByCategory(3, 0);
        // Must be settled before step 4, which knows only these two results. A defeated side
        // becomes "presented", which also keeps BattleScene_FaintStepEnd from presenting it again
        // after a flip.
        p->state.faintState =
            p->state.faintState == FAINT_SIDE_DEFEATED ? FAINT_DEFEAT_PRESENTED : FAINT_WAITING_FOR_REPLACEMENT;
        gBattleSceneRecord.battleScene->phaseStep++;
    }
}

void BattleScene_FaintStepEnd(CameraNode* camera) {
    (void)camera;
    if (!FaintEndReady()) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
    const u8 fainted = FaintingParticipant()->state.faintState;
    const u8 acting = FaintActingParticipant()->state.faintState;
    if (fainted == FAINT_WAITING_FOR_REPLACEMENT) {
        s->phaseStep = 0;
        // The acting creature has fainted too and has not been presented, so phase 5 starts over
        // with the sides flipped. On that second pass the creature now acting already carries its
        // step 3 result, neither of these two values, so the sequence does not flip for ever.
        if (acting == FAINT_IN_THIS_ACTION || acting == FAINT_SIDE_DEFEATED) {
            // The second faint of a double faint.
            s->phase = 5;
            FaintFlipActingSide();
        } else {
            s->phase = 4;
        }
    } else if (fainted == FAINT_DEFEAT_PRESENTED) {
        if (acting != FAINT_SIDE_DEFEATED) {
            FaintDeclareWinner();
        } else {
            // Both sides are out: the other faint is presented too; the side presented first wins.
            s->phaseStep = 0;
            // Example: `actingSide` 0 presents side 1, then flips to 1 and presents side 0. On
            // that pass side 1 reads as already presented, so FaintDeclareWinner runs with
            // `actingSide` 1 and sets `winner` to 2.
            s->phase = 5;
            FaintFlipActingSide();
        }
    }
    Audio_FadeAndClearStoredSounds();
}

// Does not look at the acting creature's `faintState`, so a double faint gets no second pass here:
// the outcome is phase 4 or a winner.
void BattleScene_FaintStepUpdateHudOrEndBattle(CameraNode* camera) {
    (void)camera;
    if (!FaintEndReady()) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (FaintingParticipant()->state.faintState == FAINT_WAITING_FOR_REPLACEMENT) {
        s->phaseStep = 0;
        s->phase = 4;
    } else {
        FaintDeclareWinner();
    }
    Audio_FadeAndClearStoredSounds();
}

void BattleScene_FaintStepNop(CameraNode* camera) {
    (void)camera;
}

} // extern "C"

namespace BattleFaintSequence {

void Reset() {
    sBattleFaintSequence = {};
}

} // namespace BattleFaintSequence
