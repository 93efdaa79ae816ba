/*
 * Runs the demo cut as a state machine on the scene's phaseStep, one step function per call. Cuts
 * 0 to 4 go through start, fade in, hold, and fade out with a model request; the reload step then
 * starts the next cut itself and returns to the fade-in. Cut 5 follows a camera path instead and
 * leaves from the hold step straight to the end step with winner 3. The cut number, fade level and
 * featured creature live in gDemoModes, the step and its timer in the battle scene.
 */
#include "game/battle/scene/demo_cuts.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/camera_paths.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/demo_state.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/models/display_object_textures.h"
#include "game/models/model_animation_events.h"
#include "game/modes/stage_loader.h"
#include "game/records/session_context.h"

#include <spdlog/spdlog.h>

// The battle data's demo cut species (the data lifting fills them; tests stand in for it): not run state.
u8 sDemoCutSpecies[DEMO_CUT_SPECIES_BYTES] = {};

namespace {

constexpr f32 kCutNear = 20.0f;
constexpr f32 kCutFar = 4000.0f;
constexpr s32 kCutOpeningShot = 3;
constexpr s32 kCutPathCut = 5;
constexpr s32 kCutFadeInStep = 30;
// At 40 a frame the fade from 255 reaches 0 on the seventh frame, inside the 8 frames of
// kCutFadeOutFrames, so the model is fully black before its swap is requested.
constexpr s32 kCutFadeOutStep = 40;
constexpr s32 kCutHoldFrames = 40;
constexpr s32 kCutFadeOutFrames = 8;
constexpr s32 kCutPathEndFrames = 55;
constexpr s32 kCutPathSoundFrame = 38;
constexpr s8 kCutPathMoveSegment = 4;
constexpr u8 kCutPathMove = 56;
constexpr s32 kCutPathStateRow = 20;
constexpr s32 kCutSystemSoundBase = 18;
constexpr s32 kCutEndStep = 6;
constexpr s32 kCutFadeFrames = 4;
constexpr u16 kCutClearWhite = 0xFFFF;
constexpr u8 kCutModelLoaded = 0x10;
constexpr u8 kCutModelReload = 0x80;
// Clears 0x80 and 0x10 together, the reload request and the loaded mark, and keeps the other bits.
constexpr u8 kCutModelKeptFlags = 0x6F;
constexpr s16 kCutAimYaw = 0x4000;
constexpr s16 kCutModelYaw = static_cast<s16>(0xC000);
constexpr f32 kCutRaise = 500.0f;

// The moves whose cue animation each cut plays, and the frame it starts at.
constexpr u8 kCutMoves[DEMO_CUT_COUNT] = {1, 19, 27, 23, 36, 56};
constexpr s32 kCutStartFrames[DEMO_CUT_COUNT] = {0, 12, 14, 15, 70, 27};

// Cuts 1 to 4: the eye around the aim point.
struct CutFraming {
    s16 pitch;
    s16 yaw;
    f32 distance;
    f32 offset;
};
// Indexed by cut - 1, since cut 0 has a framing function of its own and cut 5 a camera path.
constexpr CutFraming kCutFramings[4] = {{static_cast<s16>(0xE38F), 0x38E3, 350.0f, 0.0f},
                                        {0x071C, static_cast<s16>(0xD556), 300.0f, -75.0f},
                                        {0x071C, 0x2AAA, 200.0f, 0.0f},
                                        {0, static_cast<s16>(0xDC72), 600.0f, -200.0f}};

// Callers other than SceneMode11_StartCut use the result unchecked; they rely on
// SceneMode11_Update having returned early when side 0 has no active participant.
ActiveVorplin* CutFeatured() {
    return gDemoModes.featuredVorplin != nullptr ? gDemoModes.featuredVorplin : gBattleParticipants.activeVorplin[0];
}

// Step and timer change together so that the next step starts counting from 0.
// SceneMode11_StepWaitModelReload does the same by hand because it goes back to step 2.
void CutNextStep() {
    gBattleSceneRecord.battleScene->phaseStep++;
    gBattleSceneRecord.battleScene->stepFrameTimer = 0;
}

// The model behind black at 255 - fade.
void CutShowFade(ActiveVorplin* p) {
    Model_SetMaterialColor(&p->displayObject, 0, 0, 0, 255 - gDemoModes.cutFadeAlpha);
}

// The position is 16.16 fixed point, so the shift drops the fraction: 0x00268000, frame 38.5,
// reads as 38.
s32 CutModelFrame(const ActiveVorplin* p) {
    return p->displayObject.transformAnim.frameFixed >> 16;
}

// Moves count from 1 and the cue table from 0: cut 1 plays move 19, which is cues[18], from frame
// 12. Without a cue table animation 0 is played.
void CutPlayCueAnimation(ActiveVorplin* p, s32 cut) {
    const VorplinBattleCues* cues = gBattleParticipants.sideBattleCues[0];
    const s32 animation = cues != nullptr ? cues->cues[kCutMoves[cut] - 1].id : 0;
    BattleScene_StartBodyAnimation(p, animation, kCutStartFrames[cut]);
}

// The target has to be set first, because the eye is placed around the targetPosition the camera
// holds after that call.
void CutFrameAimPoint(CameraNode* camera, ActiveVorplin* p, const CutFraming& framing) {
    Vec3f aim{};
    BattleScene_GetParticipantAimPoint(p, &aim);
    BattleScene_SetCameraAtFromAnchor(p, camera, aim, 0, kCutAimYaw, framing.offset, 0.0f);
    BattleScene_SetCameraEyeFromPosition(camera, camera->view.targetPosition, framing.pitch, framing.yaw,
                                         framing.distance, 0.0f);
}

} // namespace

extern "C" {

// These checks stand for all the steps, which use the scene, the camera and side 0's participant
// without testing them again.
void SceneMode11_Update(CameraNode* camera) {
    if (gBattleSceneRecord.battleScene == nullptr || camera == nullptr ||
        gBattleParticipants.activeVorplin[0] == nullptr) {
        return;
    }
    switch (gBattleSceneRecord.battleScene->phaseStep) {
    case 0:
        SceneMode11_StepInit(camera);
        break;
    case 1:
        SceneMode11_StepStartCut(camera);
        break;
    case 2:
        SceneMode11_StepFadeInCut(camera);
        break;
    case 3:
        SceneMode11_StepHoldCut(camera);
        break;
    case 4:
        SceneMode11_StepFadeOutAndSwapModel(camera);
        break;
    case 5:
        SceneMode11_StepWaitModelReload(camera);
        break;
    default:
        SceneMode11_StepEnd(camera);
        break;
    }
}

// Pins the featured creature to side 0's participant for the whole sequence and restarts the cut
// count, so entering the mode again plays from cut 0.
void SceneMode11_StepInit(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    gDemoModes.demoBattleState.stageFrames = 0;
    gDemoModes.battleDemoCut = 0;
    BattleScene_SetCameraClipPlanes(camera, kCutNear, kCutFar);
    BattleScene_ResetCameraFrameCounter();
    s->actingSide = 0;
    gDemoModes.featuredVorplin = gBattleParticipants.activeVorplin[0];
    BattleCamera_PlayShot(gDemoModes.featuredVorplin, camera, kCutOpeningShot);
    s->stageScale = 0.0f;
    CutNextStep();
}

// Called from step 1 for cut 0 and from the reload step for the later cuts. It sets the sound,
// framing and animation of the current cut, so battleDemoCut must already name the new one.
void SceneMode11_StartCut(CameraNode* camera) {
    const s32 cut = gDemoModes.battleDemoCut;
    ActiveVorplin* p = CutFeatured();
    if (cut < 0 || cut >= DEMO_CUT_COUNT || p == nullptr) {
        return;
    }
    // One system sound per cut: 18 for cut 0 up to 23 for cut 5.
    Audio_PlaySystemSound(kCutSystemSoundBase + cut);
    if (cut == 0) {
        BattleScene_FrameParticipantFrontAltThunk(camera, p);
    } else if (cut < kCutPathCut) {
        // The model is raised or turned before the framing call, which takes its aim point from
        // the participant.
        if (cut == 1) {
            p->displayObject.position.y += kCutRaise;
        } else if (cut == 2 || cut == 4) {
            p->displayObject.rotation.y = kCutModelYaw;
        }
        CutFrameAimPoint(camera, p, kCutFramings[cut - 1]);
    }
    if (cut < kCutPathCut) {
        CutPlayCueAnimation(p, cut);
    } else {
        ModelAnim_SetFrame(&p->displayObject, kCutStartFrames[cut]);
        gDemoModes.battleDemoStage = 10;
        BattleCamera_StartDemoPath(camera, p);
    }
    // Fade 0 is full black, since CutShowFade uses 255 minus this value; the fade-in step brings
    // the model out of it.
    gDemoModes.cutFadeAlpha = 0;
}

void SceneMode11_StepStartCut(CameraNode* camera) {
    SceneMode11_StartCut(camera);
    CutNextStep();
}

// Adds 30 a frame: 240 after eight frames, then 270 capped to 255 on the ninth. Cuts 0 to 4 stay
// in this step until the 40-frame counter runs out, so most of their showing time is spent here,
// already fully lit.
void SceneMode11_StepFadeInCut(CameraNode* camera) {
    ActiveVorplin* p = CutFeatured();
    gDemoModes.cutFadeAlpha =
        gDemoModes.cutFadeAlpha + kCutFadeInStep < 255 ? gDemoModes.cutFadeAlpha + kCutFadeInStep : 255;
    CutShowFade(p);
    if (gDemoModes.battleDemoCut < kCutPathCut) {
        if (BattleScene_AdvanceCameraFrameCounter(kCutHoldFrames) != 0) {
            CutNextStep();
        }
        return;
    }
    BattleCamera_StepDemoPath(camera, p);
    // Cut 5 goes by the camera path rather than by time: on reaching segment 4 the move is called
    // out and its state row starts, and the hold step carries the path on.
    if (gBattleSceneRecord.battleScene->splineSegment >= kCutPathMoveSegment) {
        Announcer_CallMove(0, kCutPathMove, static_cast<u32>(BattleAnim_GetOwnerSpecies(p)), 0);
        gDemoModes.battleDemoStage = 1;
        BattleScene_EnterStateRow(p, kCutPathStateRow);
        CutNextStep();
    }
}

void SceneMode11_StepHoldCut(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* p = CutFeatured();
    gDemoModes.cutFadeAlpha = 255;
    // Cuts 0 to 4 pass through in one frame, their time having been spent in the fade-in step.
    if (gDemoModes.battleDemoCut < kCutPathCut) {
        CutNextStep();
        return;
    }
    BattleCamera_StepDemoPath(camera, p);
    if (CutModelFrame(p) == kCutPathSoundFrame) {
        Audio_PlayMoveSound(kCutPathMove, static_cast<u32>(BattleAnim_GetOwnerSpecies(p)), 0);
    }
    if (BattleScene_AdvanceCameraFrameCounter(kCutPathEndFrames) != 0) {
        // Cut 5 is the last, so it skips the fade-out and reload steps. The screen fade and the
        // sound fade start on the same frame as the winner is set.
        s->winner = 3;
        StageContext_SetClearColor(kCutClearWhite);
        StageFade_StartFromTransparent(kCutFadeFrames);
        Audio_FadeAndClearStoredSounds();
        s->phaseStep = kCutEndStep;
    }
}

void SceneMode11_StepFadeOutAndSwapModel(CameraNode* /*camera*/) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* p = CutFeatured();
    gDemoModes.cutFadeAlpha =
        gDemoModes.cutFadeAlpha - kCutFadeOutStep > 0 ? gDemoModes.cutFadeAlpha - kCutFadeOutStep : 0;
    CutShowFade(p);
    if (BattleScene_AdvanceCameraFrameCounter(kCutFadeOutFrames) == 0) {
        return;
    }
    // Moved on before the lookup, so entry 0 of the species list is not read here: the first swap
    // reads entry 1 for cut 1.
    gDemoModes.battleDemoCut++;
    const s32 cut = gDemoModes.battleDemoCut;
    // The list is seven bytes; a cut past it ends the sequence as its end mark would.
    const u8 species = cut < DEMO_CUT_SPECIES_BYTES ? sDemoCutSpecies[cut] : DEMO_CUT_LIST_END;
    if (species == DEMO_CUT_LIST_END) {
        // Only cut 5 leaves the battle; a list that ends before it would hold the last cut's black screen forever.
        SPDLOG_WARN("battle: the demo cut list ends before cut {}; leaving the battle", cut);
        s->winner = 3;
        s->phaseStep = kCutEndStep;
        return;
    }
    // Only asks for the model. The load is done elsewhere, and step 5 polls the loaded bit for it.
    if (p->side != nullptr) {
        p->side->displayModel = species;
        p->side->modelFlags |= kCutModelReload;
    }
    CutNextStep();
}

// Polls once a frame while the model, already faded to black, stays behind the fixed camera.
void SceneMode11_StepWaitModelReload(CameraNode* camera) {
    ActiveVorplin* p = CutFeatured();
    if (p->side == nullptr || (p->side->modelFlags & kCutModelLoaded) == 0) {
        return;
    }
    BattleAnim_CleanupEffects(2);
    // If the loaded bit stayed set, the next cut's wait would pass at once on the old model's
    // mark.
    p->side->modelFlags &= kCutModelKeptFlags;
    Battle_LoadOwnerModelForSwitchIn(p);
    // Comes after the model load, because it starts the cut's animation and framing on the new
    // model.
    SceneMode11_StartCut(camera);
    Model_SetMaterialColor(&p->displayObject, 0, 0, 0, 255);
    gDemoModes.cutFadeAlpha = 0;
    // Step 2, not 1: the cut has just been started here, and step 1 would start it a second time.
    gBattleSceneRecord.battleScene->phaseStep = 2;
    gBattleSceneRecord.battleScene->stepFrameTimer = 0;
}

// Resting place of the sequence: the winner has been set by then, and phaseStep stays here.
void SceneMode11_StepEnd(CameraNode* /*camera*/) {}

// A framing outside 0 to 3 leaves the camera as it was.
void SceneMode11_FrameDemoVorplin(ActiveVorplin* participant, CameraNode* camera, s32 framing) {
    switch (framing) {
    case 0:
        BattleScene_CameraShotTargetHigh(camera, participant);
        break;
    case 1:
        BattleScene_FrameParticipantFromAbove(camera, participant);
        break;
    case 2:
        BattleScene_FrameParticipantFromBelowClamped(camera, participant);
        break;
    case 3:
        BattleScene_FrameParticipantFrontAltThunk(camera, participant);
        break;
    default:
        break;
    }
}

// Same two calls in the same order as CutFrameAimPoint, with loose values; zoom takes the place of
// CutFraming's offset and moves the target, not the field of view.
void SceneMode11_FrameFromAimPoint(CameraNode* camera, ActiveVorplin* participant, s16 pitch, s16 yaw, f32 distance,
                                   f32 zoom) {
    Vec3f aim{};
    BattleScene_GetParticipantAimPoint(participant, &aim);
    BattleScene_SetCameraAtFromAnchor(participant, camera, aim, 0, kCutAimYaw, zoom, 0.0f);
    BattleScene_SetCameraEyeFromPosition(camera, camera->view.targetPosition, pitch, yaw, distance, 0.0f);
}

void SceneMode11_UnusedNop(void) {}

} // extern "C"
