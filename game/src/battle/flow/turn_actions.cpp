/*
 * Decides what a battle turn does next by writing `phase` and `phaseStep` of the shared battle
 * scene, which later frames read. `actingSide` picks the actor, and the other side is derived from
 * it, so handing over the turn means flipping that one field. When an action's HP display is done,
 * the code picks a faint, a follow-up effect, residual damage or the end of the action. Ending an
 * action starts the second one or closes the turn, guided by `actionPass` and `turnActedSides`.
 * BattleScene_InitTurnPresentation must run first in a turn, since it resets both.
 */
#include "game/battle/flow/turn_actions.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/battle/ai/com_ai.h"
#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_faults.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/demo_state.h"
#include "game/battle/flow/opening.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/model_swaps.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/rules/action.h"
#include "game/battle/rules/runtime_setup.h"
#include "lumo/utils/StateRecords.h"

BattleTurnActionsState gBattleTurnActions;
// Registration happens during static initialisation; the constant exists to make that call run and
// is not read here.
[[maybe_unused]] const bool kBattleTurnActionsRegistered =
    Lumo::StateRecords::Register("battle turn flow", gBattleTurnActions);

namespace {

constexpr s16 kTurnClipMask = 0x1FFE;
constexpr s16 kTurnClipMaskWide = 0x2E36;
constexpr f32 kTurnNearPlane = 20.0f;
constexpr f32 kTurnFarPlane = 4000.0f;
constexpr f32 kTurnHighStance = 100.0f;
constexpr f32 kTurnHighTargetRaise = 200.0f;
constexpr s16 kTurnCommandPitch = 3640;
constexpr s32 kTurnCommandResetFrames = 10;
// A turn presents at most one action a side; a residual-only pass may not hand back and forth for ever.
constexpr u8 kTurnSideActed[BATTLE_SIDES] = {0x1, 0x2};

// Any nonzero side counts as side 1, so indexing with the result stays inside the two-entry arrays
// even if `actingSide` holds another value.
bool TurnSideOf(u16 side) {
    return side != 0;
}

// Reads the scene without a check, so callers test for a null scene first. The result follows
// `actingSide` at the time of the call: after a flip, TurnActing and TurnOther trade results, and
// pointers fetched earlier keep naming the old roles.
ActiveVorplin* TurnActing() {
    return gBattleParticipants.activeVorplin[TurnSideOf(gBattleSceneRecord.battleScene->actingSide) ? 1 : 0];
}

ActiveVorplin* TurnOther() {
    return gBattleParticipants.activeVorplin[TurnSideOf(gBattleSceneRecord.battleScene->actingSide) ? 0 : 1];
}

bool TurnParticipantsReady() {
    return gBattleSceneRecord.battleScene != nullptr && gBattleParticipants.activeVorplin[0] != nullptr &&
           gBattleParticipants.activeVorplin[1] != nullptr;
}

// The test is on bit 0x02 of `isHuman`, not on the whole field. A participant without a roster
// counts as not computer-controlled.
bool TurnIsComputer(const ActiveVorplin* p) {
    return p->teamRoster != nullptr && (p->teamRoster->isHuman & 0x02) != 0;
}

bool TurnSwitching(const ActiveVorplin* p) {
    return p->state.faintState == FAINT_SWITCH_CHOSEN || p->state.faintState == FAINT_WAITING_FOR_REPLACEMENT;
}

// Looks at status alone, not at HP. Callers that care about a knocked-out creature test its HP
// before this.
bool TurnTakesResidualDamage(const ActiveVorplin* p) {
    const BattleCrinRuntime& r = p->state.runtime;
    return (r.volatileStatusFlags & VOLATILE_SEEDED) != 0 ||
           (r.statusCondition & (CRIN_STATUS_POISONED | CRIN_STATUS_BURNED)) != 0;
}

bool TurnMadeNoMove(const ActiveVorplin* p) {
    return p->state.runtime.usedMove == MOVE_NONE_THIS_TURN;
}

// Both creatures must be strictly above 100; one high and one low gives the ordinary framing.
bool TurnBothStandHigh() {
    return gBattleParticipants.activeVorplin[0]->displayObject.position.y > kTurnHighStance &&
           gBattleParticipants.activeVorplin[1]->displayObject.position.y > kTurnHighStance;
}

// The cached acting and other pointers are refreshed right after the side changes, because code
// reading them would otherwise still see the previous actor.
void TurnFlipActingSide() {
    BattleScene* s = gBattleSceneRecord.battleScene;
    s->actingSide = static_cast<u16>(TurnSideOf(s->actingSide) ? 0 : 1);
    gBattleParticipants.actingVorplin = TurnActing();
    gBattleParticipants.otherVorplin = TurnOther();
}

// Step and step timer restart with the phase, so the new phase begins at its step 0.
// `phaseSubstep` and the camera frame counter are left alone; callers that need them cleared do it
// themselves.
void TurnSetPhase(s32 phase) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    s->phase = phase;
    s->phaseStep = 0;
    s->stepFrameTimer = 0;
}

// What every end of an action does first.
void TurnEndActionCommon() {
    BattleAnim_ClearRockThrowingMoveFlag();
    Audio_FadeAndClearStoredSounds();
    BattleScene_ResetAnimationStep();
}

// The new actor either brings in its creature or has its action resolved now.
void TurnBeginActionOfActing() {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* actor = TurnActing();
    gBattleTurnActions.turnActedSides |= kTurnSideActed[TurnSideOf(s->actingSide) ? 1 : 0];
    if (TurnSwitching(actor)) {
        ActiveVorplin_BeginBattle(actor);
    } else if (s->mode == SCENE_MODE_DEMO_TURN) {
        // In the scripted demo the demo script sets up the move.
        DemoBattle_SetupDemoMove();
    } else {
        Battle_ResolveCrinAction();
    }
    // Marks that the turn is on its second pass, so the end of this action no longer starts
    // another ordinary one.
    s->actionPass = 1;
    // The command camera uses this same field as its easing ramp.
    s->easeRampRates.z = 0.0f;
}

bool TurnHpZero(const ActiveVorplin* p) {
    return p->state.runtime.hp == 0;
}

// The eye is placed relative to the camera's current target, so `targetPosition` has to be right
// before this is called.
void TurnPlaceEye(CameraNode* camera) {
    const BattleScene* s = gBattleSceneRecord.battleScene;
    BattleScene_SetCameraEyeFromAt(camera, s->rotationX, s->rotationY, s->distance, 0.0f);
}

} // namespace

extern "C" {

/* ---- Turn-mode frames ---- */

void BattleScene_UpdateActiveOwnerPointers(void) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    gBattleParticipants.actingVorplin = TurnActing();
    gBattleParticipants.otherVorplin = TurnOther();
    gBattleSceneRecord.battleScene->cameraPresetId = 0;
}

// Starts a turn's camera and bookkeeping from known values, then advances `phaseStep` so that the
// set-up is left behind. With a participant or the camera absent it returns early and the step
// does not advance.
void BattleScene_InitTurnPresentation(CameraNode* camera) {
    if (!TurnParticipantsReady() || camera == nullptr) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
    Announcer_SetActive(0);
    BattleScene_SetCameraClipPlanes(camera, kTurnNearPlane, kTurnFarPlane);
    BattleScene_ResetAnimationStep();
    s->stepFrameTimer = 0;
    s->rotationX = 0;
    s->rotationY = 0;
    s->distance = gBattleTurnActions.turnCameraDistance;
    s->actionPass = 0;
    BattleScene_ClearCameraOffsetVectors();
    s->phaseSubstep = 0;
    // Works on a copy, so raising the target by 200 for two high creatures does not shift the
    // shared arena centre.
    Vec3f target = sArenaCenter;
    if (TurnBothStandHigh()) {
        target.y += kTurnHighTargetRaise;
    }
    camera->view.targetPosition = target;
    TurnPlaceEye(camera);
    Battle_ResetModelToIdleAnim(gBattleParticipants.activeVorplin[0]);
    Battle_ResetModelToIdleAnim(gBattleParticipants.activeVorplin[1]);
    // Assigned rather than or-ed in, which drops the previous turn's bits. The side that acts
    // first is counted from the start: with side 0 first the mask is 0x1, and it becomes 0x3 once
    // side 1 begins its action.
    gBattleTurnActions.turnActedSides = kTurnSideActed[TurnSideOf(s->actingSide) ? 1 : 0];
    s->phaseStep++;
}

void BattleScene_PhaseCommand(CameraNode* camera) {
    if (!TurnParticipantsReady() || camera == nullptr) {
        return;
    }
    switch (gBattleSceneRecord.battleScene->phaseStep) {
    case 0:
        BattleScene_CommandCameraResetStep(camera);
        break;
    case 1:
        BattleScene_CommandCameraPullBackStep(camera);
        break;
    case 2:
        BattleScene_SetPhase(camera, 2);
        break;
    default:
        break;
    }
}

// Called through BattleScene_PhaseCommand, which has checked the scene and camera that are used
// here unchecked. It repeats each frame until the frame counter reports that the 10-frame wait is
// over; zeroing `orbitDistance` makes the following swing start slowly.
void BattleScene_CommandCameraResetStep(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    BattleScene_SetCameraClipMaskBothSides(kTurnClipMask);
    s->verticalFieldOfView = camera->perspective.verticalFieldOfView;
    BattleScene_ResetAnimationStep();
    Battle_ClearMessageCursor();
    BattleScene_ClearCameraOffsetVectors();
    s->orbitDistance = 0.0f;
    if (BattleScene_AdvanceCameraFrameCounter(kTurnCommandResetFrames) != 0) {
        s->phaseStep = 1;
    }
    TurnPlaceEye(camera);
}

// Three values ease together: distance, field of view and pitch. `orbitDistance` serves as the
// pitch speed here: it approaches 120 at a rate given by the ramp, and its whole part is the most
// `rotationX` may step this frame. At 12.7, for instance, the pitch step is 12.
void BattleScene_CommandCameraPullBackStep(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    f32& ramp = s->easeRampRates.z;
    if (s->mode == SCENE_MODE_DEMO_TURN) {
        ramp = Math_StepToF(ramp, 0.05f, 0.03f, 0.03f);
        BattleAnim_ApproachF(&s->distance, 250.0f, 0.055f);
        BattleAnim_ApproachF(&camera->perspective.verticalFieldOfView, 80.0f, 0.03f);
    } else {
        BattleScene_SetCameraClipMaskBothSides(kTurnClipMaskWide);
        const bool high = TurnBothStandHigh();
        ramp = Math_StepToF(ramp, high ? 0.1f : 0.2f, 0.1f, 0.1f);
        BattleAnim_ApproachF(&s->distance, high ? 350.0f : 250.0f, 0.2f);
        BattleAnim_ApproachF(&camera->perspective.verticalFieldOfView, 80.0f, 0.02f);
    }
    BattleAnim_ApproachF(&s->orbitDistance, 120.0f, ramp);
    s->rotationX = Math_StepToS(s->rotationX, kTurnCommandPitch, static_cast<s16>(s->orbitDistance));
    TurnPlaceEye(camera);
    // The phase ends on exact equality, so the pitch has to land on the target value. Distance and
    // field of view may still be on their way at that moment.
    if (s->rotationX == kTurnCommandPitch) {
        s->phase = 2;
        s->phaseStep = 0;
    }
}

/* ---- Phase changes ---- */

void BattleScene_SetPhase(CameraNode* camera, s32 phase) {
    (void)camera;
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->phase = phase;
        gBattleSceneRecord.battleScene->phaseStep = 0;
    }
}

// Also drops a pending rage follow-up, so BattleScene_UpdateDisplayedHpAndTransition does not
// enter phase 10 again from the same request. `moveEffectKind` survives, which lets a recoil still
// be presented afterwards. The constant 1 lets callers return the result directly as "the phase
// changed".
s32 BattleScene_TransitionToPhase(s32 phase) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr) {
        return 1;
    }
    s->phaseSubstep = 0;
    BattleScene_ResetCameraFrameCounter();
    s->rageFollowupPhase = 0;
    s->phaseStep = 0;
    s->stepFrameTimer = 0;
    s->phase = phase;
    return 1;
}

// Clearing the effect kind consumes it: an effect that has been given its phase is not started a
// second time by a later check.
s32 BattleScene_TransitionToPhaseFull(s32 phase) {
    BattleScene_TransitionToPhase(phase);
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->moveEffectKind = EFFECT_KIND_NONE;
    }
    return 1;
}

void BattleScene_SetPhaseFlag(void) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->phaseSubstep = 1;
    }
}

void BattleScene_ClearPhaseFlag(void) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->phaseSubstep = 0;
    }
}

/* ---- Instead of, before and after an action's move ---- */

s32 BattleScene_TryStartSwitchAction(void) {
    if (!TurnParticipantsReady()) {
        return 0;
    }
    BattleScene_SetCameraClipMaskBothSides(kTurnClipMask);
    ActiveVorplin* actor = TurnActing();
    if (!TurnSwitching(actor)) {
        return 0;
    }
    if (TurnIsComputer(actor)) {
        BattleAi_RecordUsedMove(actor->state.rosterIndex, TurnOther()->state.rosterIndex, 2);
    }
    Battle_ClearRuntimeFlags(actor, 0x3800);
    TurnSetPhase(actor->state.faintState == FAINT_WAITING_FOR_REPLACEMENT ? 18 : 11);
    return 1;
}

// Applies when the actor used no move but still has poison, burn or seeding to suffer; the turn
// then goes to phase 35 in place of a move.
s32 BattleScene_PrepareResidualStatusPresentation(void) {
    if (!TurnParticipantsReady()) {
        return 0;
    }
    const ActiveVorplin* actor = TurnActing();
    if (TurnTakesResidualDamage(actor) && TurnMadeNoMove(actor)) {
        return BattleScene_TransitionToPhaseFull(35);
    }
    return 0;
}

s32 BattleScene_TryEnterEffectPhaseBeforeLaunch(void) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return 0;
    }
    // Effect kinds double as phase numbers: kind 12 enters phase 12, and `moveEffectKind` is
    // cleared on the way. A kind not listed is left untouched, so the check before impact can
    // still find it; the two lists share no value.
    switch (const s32 kind = gBattleSceneRecord.battleScene->moveEffectKind) {
    case 7:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case 21:
    case 25:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
        return BattleScene_TransitionToPhaseFull(kind);
    default:
        return 0;
    }
}

s32 BattleScene_TryEnterEffectPhaseBeforeImpact(void) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return 0;
    }
    switch (const s32 kind = gBattleSceneRecord.battleScene->moveEffectKind) {
    case 8:
    case 16:
    case 20:
    case 22:
    case 23:
    case 26:
    case 32:
        return BattleScene_TransitionToPhaseFull(kind);
    default:
        // Reached only for kinds outside the list, so a listed effect takes precedence over the
        // plain failure display.
        if (gBattleRecords.battleTurnFlags.moveFailed != 0) {
            return BattleScene_TransitionToPhaseFull(EFFECT_KIND_NO_EFFECT);
        }
        return 0;
    }
}

/* ---- The end of an action's HP display ---- */

void BattleScene_StepPartyHpAndUpdateHpBar(void) {
    if (!TurnParticipantsReady()) {
        return;
    }
    gBattleTurnActions.hpDisplaySettled[0] = Battle_StepPartyHpToDisplay(gBattleParticipants.activeVorplin[0]);
    gBattleTurnActions.hpDisplaySettled[1] = Battle_StepPartyHpToDisplay(gBattleParticipants.activeVorplin[1]);
    BattleScene_UpdateDisplayedHpAndTransition();
}

void BattleScene_UpdateHpBarWhenHpSettled(void) {
    if (!TurnParticipantsReady() || gBattleTurnActions.hpDisplaySettled[0] == 0 ||
        gBattleTurnActions.hpDisplaySettled[1] == 0) {
        return;
    }
    gBattleSceneRecord.battleScene->cameraPresetId = 1;
    BattleScene_UpdateDisplayedHpAndTransition();
}

// The order of the tests is the priority: the actor's own faint, the other side's faint, rage
// follow-up, recoil, residual damage, then a plain end. The branches through
// BattleScene_ResolveDisplayedHpCompletion wait for both HP displays to settle; the others change
// phase at once.
void BattleScene_UpdateDisplayedHpAndTransition(void) {
    if (!TurnParticipantsReady()) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
    s->phaseSubstep = 0;
    BattleScene_ResetCameraFrameCounter();
    Battle_ClearMessageCursor();
    // Has to come before any flip, because afterwards TurnOther would name the creature that has
    // just acted.
    BattleAnim_StartQueuedCategory2Effect(TurnOther());
    const ActiveVorplin* actor = TurnActing();
    if (TurnHpZero(actor)) {
        // The user knocked itself out: its faint is the one presented.
        TurnFlipActingSide();
        TurnSetPhase(5);
    } else if (TurnHpZero(TurnOther())) {
        BattleScene_ResolveDisplayedHpCompletion();
    } else if (s->rageFollowupPhase == 10) {
        BattleScene_TransitionToPhase(10);
    } else if (s->moveEffectKind == EFFECT_KIND_RECOIL) {
        BattleScene_TransitionToPhaseFull(EFFECT_KIND_RECOIL);
    } else if (TurnTakesResidualDamage(actor)) {
        BattleScene_TransitionToPhaseFull(6);
    } else {
        BattleScene_ResolveDisplayedHpCompletion();
    }
}

// Acts once both HP displays have settled and otherwise returns with nothing changed, so it can be
// called again on later frames. HP is tested again here because this is also an entry point of its
// own.
void BattleScene_ResolveDisplayedHpCompletion(void) {
    if (!TurnParticipantsReady() || gBattleTurnActions.hpDisplaySettled[0] == 0 ||
        gBattleTurnActions.hpDisplaySettled[1] == 0) {
        return;
    }
    BattleScene_ResetCameraFrameCounter();
    Battle_ClearMessageCursor();
    gBattleSceneRecord.battleScene->phaseSubstep = 0;
    if (TurnHpZero(TurnActing())) {
        TurnFlipActingSide();
        TurnSetPhase(5);
    } else if (TurnHpZero(TurnOther())) {
        TurnSetPhase(5);
    } else {
        BattleScene_CompleteActionPhase();
    }
}

/* ---- The end of an action and of the turn ---- */

void BattleScene_StartSecondAction(void) {
    if (!TurnParticipantsReady()) {
        return;
    }
    TurnFlipActingSide();
    TurnBeginActionOfActing();
}

// Ends an action without looking at faints or residual damage. On the second pass the turn goes to
// phase 4. On the first, both sides need a used move for an ordinary second action; if either has
// none, the other side still gets its pass when it is switching, and otherwise the turn closes.
void BattleScene_EndActingSideAction(void) {
    if (!TurnParticipantsReady()) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
    TurnEndActionCommon();
    if (s->actionPass != 0) {
        TurnSetPhase(4);
        return;
    }
    if (TurnMadeNoMove(gBattleParticipants.activeVorplin[0]) || TurnMadeNoMove(gBattleParticipants.activeVorplin[1])) {
        if (TurnSwitching(TurnOther())) {
            TurnFlipActingSide();
            gBattleTurnActions.turnActedSides |= kTurnSideActed[TurnSideOf(s->actingSide) ? 1 : 0];
            ActiveVorplin_BeginBattle(TurnActing());
            s->actionPass = 1;
            s->easeRampRates.z = 0.0f;
            TurnSetPhase(3);
        } else {
            TurnSetPhase(4);
        }
        return;
    }
    BattleScene_StartSecondAction();
    TurnSetPhase(3);
}

// Unlike BattleScene_EndActingSideAction, this asks only whether the other side made no move, and
// before closing the turn it gives that side a chance to show its residual damage.
void BattleScene_CompleteActionPhase(void) {
    if (!TurnParticipantsReady()) {
        return;
    }
    TurnEndActionCommon();
    if (gBattleSceneRecord.battleScene->actionPass != 0 || TurnMadeNoMove(TurnOther())) {
        if (BattleScene_HandleFaintStatusCompletion() == 0) {
            TurnSetPhase(4);
        }
        return;
    }
    BattleScene_StartSecondAction();
    TurnSetPhase(3);
}

// Gives a side that made no move a pass for its residual damage. Say side 0 acts first, so the
// mask is 0x1, and side 1 is poisoned without a move: bit 0x2 is clear, side 1 gets its pass and
// the mask becomes 0x3. If side 0 then qualifies too, its bit is already set and 0 is returned,
// which makes the caller end the turn.
s32 BattleScene_HandleFaintStatusCompletion(void) {
    if (!TurnParticipantsReady()) {
        return 0;
    }
    const ActiveVorplin* other = TurnOther();
    if (!TurnTakesResidualDamage(other) || !TurnMadeNoMove(other)) {
        return 0;
    }
    const u8 otherBit = kTurnSideActed[TurnSideOf(gBattleSceneRecord.battleScene->actingSide) ? 0 : 1];
    if ((gBattleTurnActions.turnActedSides & otherBit) != 0) {
        // Both made no move and both take residual damage: each has had its pass, the turn ends.
        Battle_ReportFault(BattleFault::EndlessTurn,
                           "turn flow: side {} already had its action pass this turn; the turn ends",
                           TurnSideOf(gBattleSceneRecord.battleScene->actingSide) ? 0 : 1);
        return 0;
    }
    TurnEndActionCommon();
    BattleScene_StartSecondAction();
    gBattleSceneRecord.battleScene->actionPass = 1;
    TurnSetPhase(3);
    return 1;
}

void BattleScene_BeginCameraReturnTransition(void) {
    if (!TurnParticipantsReady()) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
    Announcer_SetActive(1);
    gBattleParticipants.activeVorplin[0]->state.selectedCommandOption = 0;
    gBattleParticipants.activeVorplin[1]->state.selectedCommandOption = 0;
    // Style 2 maps to 0 and any other to 1. Intro and demo modes, or a side waiting for a
    // replacement, then force 0 whatever was chosen.
    u16 style = s->transitionStyle == 2 ? 0 : 1;
    if (s->mode == SCENE_MODE_INTRO || s->mode == SCENE_MODE_DEMO_CHOOSE || s->mode == SCENE_MODE_DEMO_TURN ||
        gBattleParticipants.activeVorplin[0]->state.faintState == FAINT_WAITING_FOR_REPLACEMENT ||
        gBattleParticipants.activeVorplin[1]->state.faintState == FAINT_WAITING_FOR_REPLACEMENT) {
        style = 0;
    }
    BattleScene_SetCameraSubstate(1, style);
    // Each turn mode returns to its own choosing mode, so the attract and demo sequences do not
    // fall into the normal command choice.
    if (s->mode == SCENE_MODE_ATTRACT_TURN) {
        s->modeAfterTransition = SCENE_MODE_ATTRACT_CHOOSE;
    } else if (s->mode == SCENE_MODE_DEMO_TURN) {
        s->modeAfterTransition = SCENE_MODE_DEMO_CHOOSE;
    } else {
        s->modeAfterTransition = SCENE_MODE_CHOOSE;
    }
    s->phaseStep++;
}

/* ---- Camera and participant helpers ---- */

void BattleScene_UseCameraPreset1AndIdleUser(void) {
    if (!TurnParticipantsReady()) {
        return;
    }
    gBattleSceneRecord.battleScene->cameraPresetId = 1;
    Battle_ResetModelToIdleAnim(TurnActing());
}

void BattleScene_UseCameraPreset3AndIdleBoth(void) {
    if (!TurnParticipantsReady()) {
        return;
    }
    gBattleSceneRecord.battleScene->cameraPresetId = 3;
    Battle_ResetModelToIdleAnim(gBattleParticipants.activeVorplin[0]);
    Battle_ResetModelToIdleAnim(gBattleParticipants.activeVorplin[1]);
}

// The mask is set even without a scene or camera; the field of view is copied only when both
// exist.
void BattleScene_SaveCameraFovAndClipMask(CameraNode* camera) {
    BattleScene_SetCameraClipMaskBothSides(kTurnClipMask);
    if (gBattleSceneRecord.battleScene != nullptr && camera != nullptr) {
        gBattleSceneRecord.battleScene->verticalFieldOfView = camera->perspective.verticalFieldOfView;
    }
}

// Camera and saved value are written together, so a later restore from the scene would also give
// 30.
void BattleScene_ResetCameraFovTo30(CameraNode* camera) {
    BattleScene_SetCameraClipMaskBothSides(kTurnClipMask);
    if (camera != nullptr) {
        camera->perspective.verticalFieldOfView = 30.0f;
    }
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->verticalFieldOfView = 30.0f;
    }
}

void BattleCamera_PlayFaintShot(ActiveVorplin* participant, CameraNode* camera, s32 shot) {
    if (participant == nullptr || camera == nullptr) {
        return;
    }
    switch (shot) {
    case 0:
        BattleScene_CameraShotTargetHighThunk(camera, participant);
        break;
    case 1:
        BattleScene_FrameParticipantFromAboveThunk(camera, participant);
        break;
    case 2:
        BattleScene_FrameParticipantFromBelowClamped(camera, participant);
        break;
    default:
        BattleScene_FrameParticipantFrontAltThunk(camera, participant);
        break;
    }
}

void ActiveVorplin_StartInfoBoxBlink(ActiveVorplin* participant) {
    if (participant != nullptr) {
        participant->state.infoBoxBlinkTimer = 2048;
    }
}

void BattleScene_UnusedStepNop(void) {}

} // extern "C"

namespace BattleTurnActions {

// Zeroes the turn camera distance as well, so it must be filled again before
// BattleScene_InitTurnPresentation copies it. With the settled flags at 0, the HP completion paths
// hold until BattleScene_StepPartyHpAndUpdateHpBar has run.
void Reset() {
    gBattleTurnActions = {};
}

} // namespace BattleTurnActions
