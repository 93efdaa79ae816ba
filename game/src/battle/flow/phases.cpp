/*
 * Runs the battle's current phase: BattleScene_UpdatePhase refreshes the participant pointers,
 * then calls the body listed for the scene's phase number. A body keeps its place in the scene's
 * phaseStep, so it is called again and again until it changes the step or the phase. The two
 * action phases share one five-step runner, whose step kinds come from the used move or, in a demo
 * turn, from the demo tables. The BattlePhasePieces functions are shared by the phase bodies and
 * work on common state: one frame counter, the acting side and the two HP-settled flags. Two waits
 * must therefore not overlap on that counter.
 */
#include "game/battle/flow/phases.h"

#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_math.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/flow/action_steps.h"
#include "game/battle/flow/faint_sequence.h"
#include "game/battle/flow/phase_pieces.h"
#include "game/battle/flow/residual_phases.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/model_swaps.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/rules/runtime_setup.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/game_hooks.h"
#include "port/harness/xcheck_hooks.h"

#include <cstring>

// Holds the demo step tables and the entry chosen in them. They are read only in demo turns; other
// turns take their kinds from the used move.
BattlePhasesState gBattlePhases;
// Exists for its initialiser, which registers gBattlePhases during static initialisation. It must
// stay below gBattlePhases.
[[maybe_unused]] const bool kBattlePhasesRegistered =
    Lumo::StateRecords::Register("battle phase demo tables", gBattlePhases);

namespace {

constexpr s32 kPhasesNoMove = 255;
constexpr s32 kPhasesFinalPass = 3;
constexpr f32 kPhasesEasedFieldOfView = 60.0f;
constexpr f32 kPhasesFieldOfViewRate = 0.03f;
// Both the size of kPhasesBodies (36 entries) and the upper bound checked by
// BattleScene_UpdatePhase. Raising it without adding a body would leave a null entry that the
// dispatcher calls untested.
constexpr s32 kPhasesLastPhase = 35;

// The four kinds of one action's steps: intro, use, travel, reaction.
struct PhasesStepKinds {
    // The zeros are what the steps receive when a demo entry has no record.
    s32 intro = 0;
    s32 use = 0;
    s32 travel = 0;
    s32 reaction = 0;
};

// Picks the source of the kinds by scene mode. The demo table is ignored outside a demo turn, and
// the used move is ignored within one.
PhasesStepKinds PhasesKindsFor(const u8* const* demoTable) {
    PhasesStepKinds kinds;
    if (gBattleSceneRecord.battleScene->mode == SCENE_MODE_DEMO_TURN) {
        const s32 entry = gBattlePhases.demoActionStepEntry;
        // The range test comes before the index, so an entry that is negative or too large ends up
        // as null, just like an empty table slot, and one check covers both.
        const u8* steps = entry >= 0 && entry < BATTLE_DEMO_STEP_ENTRIES ? demoTable[entry] : nullptr;
        if (steps == nullptr) {
            Battle_ReportFault(BattleFault::DemoStepEntry, "battle: demo step entry {} has no step record", entry);
            // Returns all zeros rather than stopping, so the action's steps still run, with kind
            // 0.
            return kinds;
        }
        // The record's first four bytes are in the order of the struct's fields: intro, use,
        // travel, reaction.
        kinds = {steps[0], steps[1], steps[2], steps[3]};
        return kinds;
    }
    const BattleActionStepKinds* record =
        BattleScene_GetActionStepKinds(gBattleParticipants.actingVorplin->state.runtime.usedMove);
    kinds = {record->intro, record->use, record->travel, record->reaction};
    return kinds;
}

// The kinds are looked up anew on each call, so nothing has to be kept between steps. A missing
// demo record is therefore reported on each call, even in step 1, which uses no kind. The step
// functions have to raise phaseStep, as this one does not.
void PhasesRunAction(CameraNode* camera, const u8* const* demoTable) {
    const PhasesStepKinds kinds = PhasesKindsFor(demoTable);
    switch (gBattleSceneRecord.battleScene->phaseStep) {
    case 0:
        BattleScene_ActionStepIntro(camera, kinds.intro);
        break;
    case 1:
        BattleScene_ActionStepSetHitCount(camera);
        break;
    case 2:
        BattleScene_ActionStepUseMove(camera, kinds.use);
        break;
    case 3:
        BattleScene_ActionStepTravel(camera, kinds.travel);
        break;
    case 4:
        BattleScene_ActionStepReaction(camera, kinds.reaction);
        break;
    default:
        break;
    }
}

void PhasesTurnCameraSetUp(CameraNode* camera) {
    BattleScene_InitTurnPresentation(camera);
    BattleScene_SetPhase(camera, 1);
    // Phase 1 is run directly after being set, so the command phase starts in this same call and
    // no call passes without it.
    BattleScene_PhaseCommand(camera);
}

// Phases 19, 24 and numbers past 35 have no body: the turn stays where it is.
void PhasesFreeze(CameraNode* /*camera*/) {
    Battle_ReportFault(BattleFault::PhaseFreeze, "battle: phase {} has no presentation; the turn does not go on",
                       gBattleSceneRecord.battleScene->phase);
}

using PhasesBody = void (*)(CameraNode*);

// By phase number, 0 to 35.
constexpr PhasesBody kPhasesBodies[kPhasesLastPhase + 1] = {&PhasesTurnCameraSetUp,                       // 0
                                                            &BattleScene_PhaseCommand,                    // 1
                                                            &BattleScene_PhaseFirstAction,                // 2
                                                            &BattleScene_PhaseSecondAction,               // 3
                                                            &BattleScene_PhaseEndTurn,                    // 4
                                                            &BattleScene_PhaseFaint,                      // 5
                                                            &BattleScene_PhaseResidualDamageAfterMove,    // 6
                                                            &BattleScene_PhaseSelfEffect,                 // 7
                                                            &BattleScene_PhaseMoveMissed,                 // 8
                                                            &BattleScene_PhaseRecoilDamage,               // 9
                                                            &BattleScene_Phase10,                         // 10
                                                            &BattleScene_PhaseSwitchOut,                  // 11
                                                            &BattleScene_PhaseMove019Up,                  // 12
                                                            &BattleScene_PhaseMove091Under,               // 13
                                                            &BattleScene_PhaseChargeUp,                   // 14
                                                            &BattleScene_PhaseMove144,                    // 15
                                                            &BattleScene_PhaseCrashDamage,                // 16
                                                            &BattleScene_PhaseCannotMove,                 // 17
                                                            &BattleScene_PhaseSendOutAfterFaint,          // 18
                                                            &PhasesFreeze,                                // 19
                                                            &BattleScene_PhaseConfusionSelfHit,           // 20
                                                            &BattleScene_PhaseHeal,                       // 21
                                                            &BattleScene_PhaseInflictStatus,              // 22
                                                            &BattleScene_PhaseDrainHp,                    // 23
                                                            &PhasesFreeze,                                // 24
                                                            &BattleScene_PhaseMove164,                    // 25
                                                            &BattleScene_PhaseLowerStat,                  // 26
                                                            &BattleScene_PhaseMove117,                    // 27
                                                            &BattleScene_PhaseMoveFailedMessage,          // 28
                                                            &BattleScene_PhaseMove114,                    // 29
                                                            &BattleScene_PhaseMove153,                    // 30
                                                            &BattleScene_PhaseFullParalysis,              // 31
                                                            &BattleScene_PhaseMove050,                    // 32
                                                            &BattleScene_PhaseResidualDamageFaintCheck,   // 33
                                                            &BattleScene_PhaseFaintEndingBattle,          // 34
                                                            &BattleScene_PhaseResidualDamageWithoutMove}; // 35

void PhasesSetShown(ActiveVorplin* p) {
    p->displayObject.node.flags |= 0x01;
}

void PhasesPutAtStandingHeight(ActiveVorplin* p) {
    const SpeciesModelDimensions* dims = ActiveVorplin_GetModelDimensions(p);
    // Without model dimensions the model is put at height 0.
    p->displayObject.position.y = dims != nullptr ? dims->groundY : 0.0f;
}

// Cue 184 read as a record lies over the cue record's trailer: its track is the waking track.
void PhasesStartWakingTrack(ActiveVorplin* p) {
    const s32 side = BattleScene_GetParticipantSideIndex(p);
    // A side index outside the table gives null, which the check below treats like a side with no
    // cues loaded.
    const VorplinBattleCues* cues =
        side >= 0 && side < BATTLE_SIDES ? gBattleParticipants.sideBattleCues[side] : nullptr;
    // A busy model keeps the animation it is playing, and the waking track is skipped, not queued.
    if (cues == nullptr || BattleAnim_IsModelBusy(p) != 0) {
        return;
    }
    const u8 track = cues->trailer[BATTLE_CUE_WAKING_TRACK_BYTE];
    if (track != BATTLE_CUE_NO_TRACK) {
        BattleScene_StartEventTrack(p, track, 0, EVENT_TRACK_REPLACEABLE);
    }
}

} // namespace

namespace BattlePhasePieces {

// The field of view is saved before the user shot plays, so the saved value is the one from before
// that shot. The orbit is captured after it, so it describes the new view.
void Opening(CameraNode* camera, OpeningOptions options) {
    BattleScene_SaveCameraFovAndClipMask(camera);
    ShowSlot(1);
    BattleCamera_PlayMoveUserShot(camera);
    if (options.captureOrbit) {
        BattleCamera_CaptureModelOrbit(gBattleParticipants.actingVorplin, camera);
    }
    BattleScene_EnterStateRow(gBattleParticipants.actingVorplin, 3);
    ActiveVorplin_CommitPendingStatus(gBattleParticipants.actingVorplin);
    // Lets the first wait of the phase count from 0.
    BattleScene_ResetCameraFrameCounter();
    if (options.resetSubstepCounter) {
        BattleScene_ResetCameraSubstepCounter();
    }
}

// May be called on each frame of the closing step: the last call is the one that checks whether HP
// has settled, so earlier frames only move the displays.
void Closing(bool resetCounter) {
    StepBothHpDisplays();
    // With no move from the other participant there is no second action to show, so the pass is
    // set straight to the final one.
    if (gBattleParticipants.otherVorplin->state.runtime.usedMove == kPhasesNoMove) {
        gBattleSceneRecord.battleScene->actionPass = kPhasesFinalPass;
    }
    // Pass false when the caller still needs the running frame count.
    if (resetCounter) {
        BattleScene_ResetCameraFrameCounter();
    }
    BattleScene_ResetAnimationStep();
    BattleScene_UpdateHpBarWhenHpSettled();
}

// Moves the angle one step per call, so a phase has to call it on each frame of the wait. Unless
// the user shot set the flag to 1, the angle is left alone.
void EaseFieldOfView(CameraNode* camera) {
    if (gBattleSceneRecord.battleScene->easeFovAfterUserShot == 1) {
        BattleAnim_ApproachF(&camera->perspective.verticalFieldOfView, kPhasesEasedFieldOfView, kPhasesFieldOfViewRate);
    }
}

// Both flags are overwritten on each call, so they are current only after this has run in the same
// frame.
void StepBothHpDisplays() {
    gBattleTurnActions.hpDisplaySettled[0] = Battle_StepPartyHpToDisplay(gBattleParticipants.actingVorplin);
    gBattleTurnActions.hpDisplaySettled[1] = Battle_StepPartyHpToDisplay(gBattleParticipants.otherVorplin);
}

bool BothHpSettled() {
    // Only the value 1 counts as settled; another nonzero result would keep the phase waiting.
    return gBattleTurnActions.hpDisplaySettled[0] == 1 && gBattleTurnActions.hpDisplaySettled[1] == 1;
}

void ShowSlot(s32 slot) {
    BattleMessage_ShowForSide(slot, gBattleSceneRecord.battleScene->actingSide);
}

void ShowSlotForOther(s32 slot) {
    // Flips the lowest bit: side 0 gives 1 and side 1 gives 0.
    BattleMessage_ShowForSide(slot, gBattleSceneRecord.battleScene->actingSide ^ 1);
}

// With a range of 4, draws 0, 1 and 2 are the three named framings, while 3 and the rare 4 both
// give the alternative front. A caller that needs to know the shot later must keep the returned
// value.
s32 RandomFraming(ActiveVorplin* p, CameraNode* camera, s32 range) {
    const s32 value = BattleAnim_RandomRange(range);
    BattleCamera_PlayFaintShot(p, camera, value);
    return value;
}

// Each call counts a frame, so call it once per frame and store the result if it is needed twice.
// As the counter returns to 0 on the true frame, a second After can follow in the next step
// without a reset.
bool After(s32 frames) {
    return BattleScene_AdvanceCameraFrameCounter(frames) != 0;
}

// The counter stays at the limit, so it must be reset before the next wait, or that wait starts
// partway through.
bool Reached(s32 frames) {
    return BattleScene_AdvanceCameraFrameCounterUntil(frames) != 0;
}

bool OnFrame(s32 frame) {
    // Filters out frames after the target. With 3 and a counter at 0, the first two calls count to
    // 1 and 2 and return false, the third makes 3 and returns true, and later calls stop here. A
    // counter already at 3 or more on the first call never gives true.
    if (BattleScene_IsCameraFrameCounterAtLeast(frame) != 0) {
        return false;
    }
    BattleScene_AdvanceCameraFrameCounterUntil(frame);
    return BattleScene_IsCameraFrameCounterAtLeast(frame) != 0;
}

// Does not count by itself, so a counting call must come first in the frame. On the frame where
// After ends its wait this reads 0, so it cannot match After's own limit.
bool CounterIs(s32 frame) {
    return gBattleSceneRecord.battleScene->stepFrameTimer == frame;
}

void CleanupCategoryOneEffects() {
    BattleAnim_CleanupEffects(1);
}

void ResetForTransition() {
    BattleScene_ClearPhaseFlag();
    BattleScene_ResetCameraFrameCounter();
    Battle_ClearMessageCursor();
    BattleScene_ResetAnimationStep();
}

} // namespace BattlePhasePieces

extern "C" {

// Leaves without running a phase when the scene, the camera or either participant is missing, so
// the phase bodies use these pointers without testing them.
void BattleScene_UpdatePhase(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr || camera == nullptr) {
        return;
    }
    Port_PhaseLog(s->mode, s->phase, s->phaseStep, s->phaseSubstep, s->actingSide, s->moveEffectKind);
    Port_BattleBootPhase(s->phase);
    // Must run before the body, which reads the acting and other participants from here.
    BattleScene_UpdateActiveOwnerPointers();
    if (gBattleParticipants.actingVorplin == nullptr || gBattleParticipants.otherVorplin == nullptr) {
        return;
    }
    const s32 phase = s->phase;
    // The range is checked before the table is indexed. Numbers outside it are reported and leave
    // the phase as it is.
    if (phase < 0 || phase > kPhasesLastPhase) {
        PhasesFreeze(camera);
        return;
    }
    kPhasesBodies[phase](camera);
}

// Differs from the second action only in the demo table it passes. Outside demo turns both run the
// same way for whichever participant is acting.
void BattleScene_PhaseFirstAction(CameraNode* camera) {
    PhasesRunAction(camera, gBattlePhases.demoFirstActionSteps);
}

void BattleScene_PhaseSecondAction(CameraNode* camera) {
    PhasesRunAction(camera, gBattlePhases.demoSecondActionSteps);
}

void BattleScene_PhaseEndTurn(CameraNode* /*camera*/) {
    // Acts only in step 0 and does not raise the step itself; what follows is left to the camera's
    // return transition.
    if (gBattleSceneRecord.battleScene->phaseStep == 0) {
        Battle_ClearMessageCursor();
        BattleScene_BeginCameraReturnTransition();
    }
}

// Undoes the height and look of a participant that was in the air or underground. With none of the
// three flags set it changes nothing, so phases may call it without checking first.
void BattleScene_ReturnToGroundHeight(ActiveVorplin* p) {
    if ((p->state.flags & VORPLIN_FLAG_AIRBORNE) != 0) {
        PhasesPutAtStandingHeight(p);
        Battle_ClearRuntimeFlags(p, 0x0608);
        // The airborne case ends here, so the alpha, particle and render changes below are made
        // only for a participant that was not airborne.
        return;
    }
    if ((p->state.flags & (VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_HEIGHT_CHANGED)) != 0) {
        // Full opacity, the lit flag and the shown flag are all restored, so that none of the
        // hidden look stays on once the model is at standing height.
        p->displayObject.alpha = 255;
        BattleAnim_StopOwnerCategoryParticles(4, p);
        PhasesPutAtStandingHeight(p);
        p->displayObject.node.renderFlags &= static_cast<u8>(~VORPLIN_RENDER_ROCK);
        p->displayObject.node.renderFlags |= VORPLIN_RENDER_LIT;
        PhasesSetShown(p);
        // Clears the same bits as the airborne case plus 0x4000.
        Battle_ClearRuntimeFlags(p, 0x4608);
    }
}

// Ends the shown effects first and commits the pending status last, so the commit does not find
// the old frozen or sleep flags still set on the participant.
void BattleScene_Move114ClearStatusEffects(ActiveVorplin* p) {
    if ((p->state.flags & VORPLIN_FLAG_FROZEN_SHOWN) != 0) {
        BattleAnim_StopOwnerCategoryParticles(1, p);
        p->displayObject.node.renderFlags |= VORPLIN_RENDER_LIT;
        Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_FROZEN_SHOWN);
    }
    if ((p->state.flags & VORPLIN_FLAG_SLEEP_SHOWN) != 0) {
        // The roster entry may be missing. Then only the stored condition is left alone, and the
        // animation and particles are still dealt with.
        if (BattleCrin* crin = ActiveVorplin_GetRosterCrin(p)) {
            crin->statusCondition = 0;
        }
        PhasesStartWakingTrack(p);
        BattleAnim_StopOwnerCategoryParticles(3, p);
        Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_SLEEP_SHOWN);
    }
    if ((p->state.flags & VORPLIN_FLAG_STATUS2_RUNNING) != 0 && gBattleParticipants.actingVorplin != nullptr) {
        BattleAnim_StopOwnerCategoryParticles(2, gBattleParticipants.actingVorplin);
        Battle_ClearRuntimeFlags(gBattleParticipants.actingVorplin, VORPLIN_FLAG_STATUS2_RUNNING);
    }
    ActiveVorplin_CommitPendingStatus(p);
}

void BattleAnim_RenderNop1(void) {}

void BattleAnim_RenderNop2(void) {}

} // extern "C"

namespace BattlePhases {

// Assigns over the existing object, so its address, which was registered at startup, stays the
// same.
void Reset() {
    gBattlePhases = {};
}

} // namespace BattlePhases
