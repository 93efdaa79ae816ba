/*
 * Runs a battle from recorded input: two scripts in the game image, one per side, are turned into
 * pad words, and the presses in them start turns, change the text pages, move on to the next stage
 * and shrink the picture. DemoBattle_Update steps both scripts first and then acts on the presses,
 * so a press takes effect on the frame its record loads. Longer actions continue over later frames
 * through flags in demoBattleState. The move set-up fixes HP and turn results by hand, and a
 * separate dispatcher runs the camera shots by phase step.
 */
#include "game/battle/scene/demo_modes.h"

#include "game/battle/scene/demo_cuts.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_math.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/hud/status_boxes.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/turn_input/idle_camera.h"
#include "game/modes/stage_loader.h"
#include "game/records/session_context.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/lift/frist_lift.h"

#include <cmath>

// The battle data's demo stage records (the data lifting fills them; tests stand in for it): not run state.
DemoStageRecord sDemoStageRecords[DEMO_STAGE_COUNT] = {};

DemoModesState gDemoModes;
// The bool exists for its initializer, which registers the record during static initialisation.
[[maybe_unused]] const bool kDemoModesRegistered =
    Lumo::StateRecords::Register("battle demo, attract and showcase modes", gDemoModes);

namespace {

constexpr u8 kDemoModelLoaded = 0x10;
constexpr u8 kDemoModelReload = 0x80;
// Clears 0x80 and 0x10 together, the reload request and the loaded mark, so that a later wait
// cannot pass on an old mark.
constexpr u8 kDemoModelKeptFlags = 0x6F;
constexpr u16 kDemoClearBlack = 1;
constexpr s32 kDemoStageFadeFrames = 20;
constexpr s32 kDemoNextStageFadeFrames = 24;
// Five frames after the 20-frame fade has run out, so the models change behind a covered screen.
constexpr u16 kDemoModelSwapFrame = 25;
constexpr f32 kDemoSwapFieldOfView = 30.0f;
constexpr s16 kDemoScreenWidth = 320;
constexpr s16 kDemoScreenHeight = 240;
constexpr s16 kDemoWindowWidth = 160;
constexpr s16 kDemoWindowHeight = 120;
// The steps are matched: 320 to 160 by 8, 240 to 120 by 6 and the 20 travel steps each take 20
// frames, so size and position arrive together. Changing one alone breaks the end test in
// DemoShrinkWindow.
constexpr s16 kDemoWidthStep = 8;
constexpr s16 kDemoHeightStep = 6;
constexpr f32 kDemoTravelSteps = 20.0f;
constexpr s32 kDemoNextShotMode = 9;
constexpr s32 kDemoNextShotStep = 50;
constexpr s32 kDemoStage4 = 4;

const u8* DemoReadImage(u32 addr, u32 len) {
    return FLift_ImageData(addr, len);
}

// A seam that tests replace, outside the record; the reset puts the lifted images back.
DemoModes::ImageReader sDemoImageReader = &DemoReadImage;

// The record at `index` of the side's script for the current stage, or null (logged) where the image has none.
const u8* DemoScriptRecord(s32 side, s32 index) {
    // The lookup takes two reads: a big-endian pointer from the table, 4 bytes per stage within a
    // side's block, then the record at that pointer plus index times the record size. Side 1 at
    // stage 2 reads its pointer at the table start plus one side stride plus 8.
    const s32 stage = gDemoModes.battleDemoStage;
    if (stage >= DEMO_STAGE_COUNT) {
        Battle_ReportFault(BattleFault::DemoScript, "battle: demo stage {} has no input script", stage);
        return nullptr;
    }
    const u32 entry =
        DEMO_SCRIPT_TABLE_SIDE0 + static_cast<u32>(side) * DEMO_SCRIPT_TABLE_SIDE_STRIDE + static_cast<u32>(stage) * 4u;
    const u8* pointer = sDemoImageReader(entry, 4);
    if (pointer == nullptr) {
        Battle_ReportFault(BattleFault::DemoScript,
                           "battle: demo script pointer of side {} stage {} at {:#x} is outside the image; that "
                           "side's script stops",
                           side, stage, entry);
        return nullptr;
    }
    const u32 address = Lumo::LoadBe32(pointer) + static_cast<u32>(index) * DEMO_SCRIPT_RECORD_BYTES;
    const u8* record = sDemoImageReader(address, DEMO_SCRIPT_RECORD_BYTES);
    if (record == nullptr) {
        // Also where a script without its 0-frame end runs into the image's end.
        Battle_ReportFault(BattleFault::DemoScript,
                           "battle: demo script record {} of side {} stage {} at {:#x} is outside the image; that "
                           "side's script stops",
                           index, side, stage, address);
    }
    return record;
}

// One side's step: the pressed word lives for the frame its record is loaded on; a record of 0 frames, or none,
// holds the script where it is.
void DemoStepScript(s32 side) {
    // A record of 3 frames loads with its press on the first frame, leaves 2, then 1, then 0, and
    // the next record loads on the fourth, so a record lasts exactly its own count. The index is
    // moved on at the load and so names the record to come.
    Controller& pad = gDemoModes.attractPads[side];
    pad.buttonPressed = 0;
    s32& left = gDemoModes.attractScriptFramesLeft[side];
    s32& index = gDemoModes.attractScriptIndex[side];
    if (left == 0) {
        const u8* record = DemoScriptRecord(side, index);
        if (record == nullptr) {
            return;
        }
        // Bytes 0 and 1 are the frame count and bytes 2 and 3 the buttons, both big-endian.
        const u16 frames = static_cast<u16>((record[0] << 8) | record[1]);
        // The index has not moved yet, so the same end record is read again each frame until the
        // scripts are restarted.
        if (frames == 0) {
            return;
        }
        left = frames;
        index++;
        pad.buttonPressed = static_cast<u16>((record[2] << 8) | record[3]);
        gDemoModes.demoBattleState.recordFrames[side] = 0;
    }
    if (left > 0) {
        left--;
    }
}

// Zero frames left makes the next step load record 0 at once, from the script of whichever stage
// is current by then.
void DemoRestartScripts() {
    for (s32 side = 0; side < 2; side++) {
        gDemoModes.attractScriptIndex[side] = 0;
        gDemoModes.attractScriptFramesLeft[side] = 0;
    }
}

// Stages past the end share the last record, which keeps the stage + 1 lookups inside the table.
const DemoStageRecord& DemoStage(s32 stage) {
    return sDemoStageRecords[stage < DEMO_STAGE_COUNT ? stage : DEMO_STAGE_COUNT - 1];
}

bool DemoModelLoaded(const ActiveVorplin* p) {
    return p->side != nullptr && (p->side->modelFlags & kDemoModelLoaded) != 0;
}

// Only marks the side for a reload; DemoModelLoaded is then polled on later frames. A participant
// without a side is skipped.
void DemoRequestModel(ActiveVorplin* p, s16 model) {
    if (p->side == nullptr) {
        return;
    }
    p->side->displayModel = model;
    p->side->modelFlags |= kDemoModelReload;
}

// Stage 4 is followed by a fixed model instead of the one in the next stage's record.
s16 DemoNextSide0Model() {
    const s32 stage = gDemoModes.battleDemoStage;
    return stage == kDemoStage4 ? DEMO_STAGE4_NEXT_MODEL : DemoStage(stage + 1).model0;
}

// Side 1's pad serves as the page control: A turns to the next page and restarts its text from
// alpha 0, B hides it. With both in one press the page still advances but ends up hidden, as B is
// tested last.
void DemoSideButtons1() {
    DemoBattleState& d = gDemoModes.demoBattleState;
    const u16 pressed = gDemoModes.attractPads[1].buttonPressed;
    if ((pressed & A_BUTTON) != 0) {
        d.creditsPage = static_cast<u8>(d.creditsPage + 1); // 255 wraps to page 0
        gDemoModes.battleDemoCut++;
        d.flags |= DEMO_FLAG_CREDITS_SHOWN;
        d.textAlpha = 0;
    }
    if ((pressed & B_BUTTON) != 0) {
        d.flags &= static_cast<u8>(~DEMO_FLAG_CREDITS_SHOWN);
    }
}

// A and B choose between two pictures whose flags exclude each other, and L hides the picture
// without forgetting the choice. The nickname alpha goes back to 0 on each choice.
void DemoClosingStage(ActiveVorplin* p0) {
    DemoBattleState& d = gDemoModes.demoBattleState;
    const DemoStageRecord& record = DemoStage(DEMO_CLOSING_STAGE);
    d.textX = record.textX;
    d.textY = record.textY;
    p0->displayObject.node.flags |= 0x01;
    const u16 pressed = gDemoModes.attractPads[0].buttonPressed;
    if ((pressed & A_BUTTON) != 0) {
        gBattleHudBoxes.battleHudNicknameAlpha = 0;
        d.flags = static_cast<u8>((d.flags & ~DEMO_FLAG_PICTURE_TWO) | DEMO_FLAG_PICTURE_ONE | DEMO_FLAG_PICTURE_SHOWN);
    }
    if ((pressed & B_BUTTON) != 0) {
        gBattleHudBoxes.battleHudNicknameAlpha = 0;
        d.flags = static_cast<u8>((d.flags & ~DEMO_FLAG_PICTURE_ONE) | DEMO_FLAG_PICTURE_TWO | DEMO_FLAG_PICTURE_SHOWN);
    }
    if ((pressed & L_TRIG) != 0) {
        d.flags &= static_cast<u8>(~DEMO_FLAG_PICTURE_SHOWN);
    }
}

void DemoStartTurn(ActiveVorplin* p0, ActiveVorplin* p1) {
    const DemoStageRecord& record = DemoStage(gDemoModes.battleDemoStage);
    p0->state.selectedCommand = 0;
    p1->state.selectedCommand = 0;
    // A participant locked into a move keeps it; the stage record's move is used when the choice
    // is free.
    if (p0->state.moveSelectionLocked == 0) {
        p0->state.runtime.usedMove = record.move0;
    }
    if (p1->state.moveSelectionLocked == 0) {
        p1->state.runtime.usedMove = record.move1;
    }
    // Marks both sides as having finished their menus, so the turn can start without a command
    // being entered.
    p0->state.selectedCommandOption = BATTLE_MENU_READY;
    p1->state.selectedCommandOption = BATTLE_MENU_READY;
    DemoBattle_Setup();
}

// Steps 6 to 8: the fade, then side 0's and side 1's model for the next stage, then the next stage.
void DemoStageChange(ActiveVorplin* p0, ActiveVorplin* p1) {
    // Spread over many frames by flags: the fade sets STAGE_CHANGE, frame 25 turns it into
    // SIDE0_LOADING, side 0's loaded model into SIDE1_LOADING, and side 1's ends the change. Side
    // 1's model is not asked for until side 0's is in place.
    BattleScene* s = gBattleSceneRecord.battleScene;
    DemoBattleState& d = gDemoModes.demoBattleState;
    if ((gDemoModes.attractPads[0].buttonPressed & B_BUTTON) != 0) {
        StageContext_SetClearColor(kDemoClearBlack);
        StageFade_Start(kDemoStageFadeFrames);
        d.stageFrames = 0;
        d.flags = static_cast<u8>((d.flags & ~DEMO_FLAG_CREDITS_SHOWN) | DEMO_FLAG_STAGE_CHANGE);
    } else if (d.stageFrames == kDemoModelSwapFrame && (d.flags & DEMO_FLAG_STAGE_CHANGE) != 0) {
        DemoRequestModel(p0, DemoNextSide0Model());
        d.flags = static_cast<u8>((d.flags & ~DEMO_FLAG_STAGE_CHANGE) | DEMO_FLAG_SIDE0_LOADING);
        if (s->camera != nullptr) {
            s->camera->perspective.verticalFieldOfView = kDemoSwapFieldOfView;
        }
    }
    if ((d.flags & DEMO_FLAG_SIDE0_LOADING) != 0 && DemoModelLoaded(p0)) {
        p0->side->modelFlags &= kDemoModelKeptFlags;
        p0->side->displayModel = DemoNextSide0Model();
        Battle_LoadOwnerModelForSwitchIn(p0);
        DemoRequestModel(p1, DemoStage(gDemoModes.battleDemoStage + 1).model1);
        d.flags = static_cast<u8>((d.flags & ~DEMO_FLAG_SIDE0_LOADING) | DEMO_FLAG_SIDE1_LOADING);
    }
    if ((d.flags & DEMO_FLAG_SIDE1_LOADING) != 0 && DemoModelLoaded(p1)) {
        p1->side->modelFlags &= kDemoModelKeptFlags;
        Battle_LoadOwnerModelForSwitchIn(p1);
        StageFade_Start(kDemoNextStageFadeFrames);
        // The next script step comes in the following update, when battleDemoStage already names
        // the new stage, so record 0 of the new script is loaded.
        DemoRestartScripts();
        // Also drops a window shrink in progress; otherwise DemoShrinkWindow, called right after
        // this, would overwrite the full-screen viewport set below.
        d.flags = 0;
        // Moved on last: the model lookups above use stage + 1 over several frames and would name
        // the wrong stage if this changed sooner.
        gDemoModes.battleDemoStage++;
        d.stageFrames = 0;
        if (s->camera != nullptr) {
            GeoCamera_SetViewport(s->camera, 0, 0, kDemoScreenWidth, kDemoScreenHeight);
        }
        s->bRollShotIndex = 0;
        BattleScene_SetCameraModeAndStep(kDemoNextShotMode, kDemoNextShotStep);
        s->bRollShotIndex = 0;
        DemoBattle_ClearStatus(p0);
        DemoBattle_ClearStatus(p1);
    }
}

// Steps 9 and 10: the window shrinks to 160 x 120 and travels to the stage's corner in 20 frames.
void DemoShrinkWindow() {
    BattleScene* s = gBattleSceneRecord.battleScene;
    DemoBattleState& d = gDemoModes.demoBattleState;
    if ((gDemoModes.attractPads[0].buttonPressed & A_BUTTON) != 0) {
        const DemoStageRecord& record = DemoStage(gDemoModes.battleDemoStage);
        d.textX = record.textX;
        d.textY = record.textY;
        d.viewportWidth = kDemoScreenWidth;
        d.viewportHeight = kDemoScreenHeight;
        d.flags |= DEMO_FLAG_WINDOW_SHRINKING;
        const f32 x = record.windowX;
        const f32 y = record.windowY;
        // The corner is kept as an angle and a distance so that it travels in a straight line from
        // the top left. A corner at (120, 90) is 150 away and moves 7.5 a frame.
        d.windowDistance = std::sqrt(x * x + y * y);
        d.windowAngle = BattleAnim_Atan2sFromPoints(0.0f, 0.0f, x, y);
        d.windowTravel = 0.0f;
    }
    // The frame of the press already takes the first step, so the window goes from 320 x 240 to
    // 312 x 234 at once.
    if ((d.flags & DEMO_FLAG_WINDOW_SHRINKING) == 0) {
        return;
    }
    d.viewportWidth = Math_StepToS(d.viewportWidth, kDemoWindowWidth, kDemoWidthStep);
    d.viewportHeight = Math_StepToS(d.viewportHeight, kDemoWindowHeight, kDemoHeightStep);
    const f32 step = d.windowDistance / kDemoTravelSteps;
    d.windowTravel = Math_StepToF(d.windowTravel, d.windowDistance, step, step);
    Vec3f corner = {};
    // The polar helper works in the XZ plane, so the screen's y comes back in corner.z.
    BattleAnim_Vec3fSetPolarXZ(&corner, d.windowAngle, d.windowTravel);
    if (s->camera != nullptr) {
        GeoCamera_SetViewport(s->camera, static_cast<s16>(std::lround(corner.x)),
                              static_cast<s16>(std::lround(corner.z)), d.viewportWidth, d.viewportHeight);
    }
    // Testing the width is enough because the height and the travel need the same 20 steps.
    if (d.viewportWidth == kDemoWindowWidth) {
        d.flags &= static_cast<u8>(~DEMO_FLAG_WINDOW_SHRINKING);
    }
}

} // namespace

extern "C" {

void DemoBattle_StepScriptedInputSide0(void) {
    DemoStepScript(0);
}

void DemoBattle_StepScriptedInputSide1(void) {
    DemoStepScript(1);
}

void DemoBattle_Update(void) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* p0 = gBattleParticipants.activeVorplin[0];
    ActiveVorplin* p1 = gBattleParticipants.activeVorplin[1];
    if (s == nullptr || p0 == nullptr || p1 == nullptr) {
        return;
    }
    s->cameraPresetId = 0;
    // Once the shot waits for a button to leave, the scripts and counters stand still and no new
    // turn or stage change begins.
    if (s->mode == SCENE_MODE_DEMO_CHOOSE && s->phaseStep == BROLL_STEP_BUTTON_EXIT) {
        return;
    }
    DemoBattleState& d = gDemoModes.demoBattleState;
    // Counted before the scripts are stepped, so recordFrames reads 0 on the frame a record loads
    // and 1 on the next.
    d.recordFrames[0]++;
    d.recordFrames[1]++;
    d.stageFrames++;
    DemoBattle_StepScriptedInputSide0();
    DemoBattle_StepScriptedInputSide1();
    DemoSideButtons1();
    // The closing stage ends the update here: turns, stage changes and the window shrink no longer
    // react to the scripts.
    if (gDemoModes.battleDemoStage == DEMO_CLOSING_STAGE) {
        DemoClosingStage(p0);
        return;
    }
    if ((gDemoModes.attractPads[0].buttonPressed & START_BUTTON) != 0) {
        DemoStartTurn(p0, p1);
    }
    DemoStageChange(p0, p1);
    DemoShrinkWindow();
}

void DemoBattle_Setup(void) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr) {
        return;
    }
    BattleScene_SetCameraSubstate(1, 0);
    // The acting side is set to 0 while the demo move is prepared, so the set-up works from side 0
    // as the user, and is put back at the end.
    const u16 acting = s->actingSide;
    s->sideCurrentlySwitching = 0;
    s->actingSide = 0;
    s->phase = 0;
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            p->state.infoBoxBlinkTimer = 0;
        }
    }
    // Written after the transition request, so in the demo the covered frame switches to the demo
    // turn mode.
    if (s->mode == SCENE_MODE_DEMO_CHOOSE) {
        s->modeAfterTransition = SCENE_MODE_DEMO_TURN;
    }
    DemoBattle_SetupDemoMove();
    s->actingSide = acting;
}

void DemoBattle_SetupDemoMove(void) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* a = Battle_ActingParticipant();
    ActiveVorplin* o = Battle_TargetParticipant();
    if (s == nullptr || a == nullptr || o == nullptr) {
        return;
    }
    // The rules' turn values every demo move starts from.
    gBattleRecords.battleTurnFlags.moveFailed = 0;
    gBattleRecords.battleTurnFlags.effectiveness = 20;
    gBattleRecords.battleTurnFlags.attackLanded = 1;
    gBattleRecords.battleRuleState.statusTookHold = 1;
    // Both sides start each demo move from 900 HP, so damage does not add up over the stages. The
    // roster's first member gets the same value to keep the two copies equal.
    for (ActiveVorplin* p : {a, o}) {
        p->state.runtime.hp = 900;
        p->state.runtime.pendingHp = 0xFFFF;
        if (p->teamRoster != nullptr) {
            p->teamRoster->vorplinPicked[0].hp = p->state.runtime.hp;
        }
    }
    s->hitReactionKind = 0;
    s->moveEffectKind = 0;
    Battle_ClearAllMessageQueues();
    // The moves listed need an effect kind, a hit reaction or a status for their animation; others
    // run with both kinds at 0. Move 47 puts status 3 on the target, while move 156 puts it on its
    // user.
    switch (a->state.runtime.usedMove) {
    case 47:
        s->moveEffectKind = EFFECT_KIND_STATUS;
        o->state.runtime.statusCondition = 3;
        break;
    case 81:
        s->hitReactionKind = HIT_REACTION_SIDE_EFFECT;
        break;
    case 106:
    case 107:
    case 150:
        s->moveEffectKind = EFFECT_KIND_FIELD;
        break;
    case 156:
        s->moveEffectKind = EFFECT_KIND_HEAL;
        a->state.runtime.statusCondition = 3;
        break;
    default:
        break;
    }
}

void DemoBattle_ClearStatus(ActiveVorplin* participant) {
    if (participant == nullptr) {
        return;
    }
    BattleScene_ClearStateTickCallbacks();
    // Tested before the status is zeroed below, since the sleep bits decide whether the category 3
    // particles have to be stopped.
    if ((participant->state.runtime.statusCondition & CRIN_STATUS_SLEEP_TURNS) != 0) {
        BattleAnim_StopOwnerCategoryParticles(3, participant);
    }
    // The status is held twice, in the roster and in the runtime state, and both copies are
    // cleared so that neither brings it back.
    if (BattleCrin* crin = ActiveVorplin_GetRosterCrin(participant)) {
        crin->statusCondition = 0;
    }
    participant->state.flags = 0;
    participant->state.runtime.statusCondition = 0;
    BattleAnim_CleanupEffects(1);
    BattleAnim_CleanupEffects(2);
}

// Assumes the creature on the field is the team's first member, as DemoBattle_SetupDemoMove does.
void DemoBattle_CopyHpToFirstMember(ActiveVorplin* participant) {
    if (participant != nullptr && participant->teamRoster != nullptr) {
        participant->teamRoster->vorplinPicked[0].hp = participant->state.runtime.hp;
    }
}

// Four phase steps have handlers here and the rest go to BattleScene_RunBRollStep, so a new step
// needs a case only if the common handler does not cover it.
void Rental_TeamSlotsUpdate(CameraNode* camera) {
    if (gBattleSceneRecord.battleScene == nullptr || camera == nullptr) {
        return;
    }
    switch (gBattleSceneRecord.battleScene->phaseStep) {
    case 25:
        BattleScene_BRollStepOrbitUntilEnd(camera);
        break;
    case BROLL_STEP_ORBIT_WAIT:
        BattleScene_BRollWait440Frames(camera);
        break;
    case BROLL_STEP_BUTTON_EXIT:
        BattleScene_BRollWaitForButtonToExit(camera);
        break;
    case BROLL_SHOT_TAKE_NEXT:
        BattleCamera_StartNextBRollShot(camera);
        break;
    default:
        BattleScene_RunBRollStep(camera);
        break;
    }
}

} // extern "C"

namespace DemoModes {

// Passing null puts the reader of the lifted image back.
void SetImageReaderForTesting(ImageReader reader) {
    sDemoImageReader = reader != nullptr ? reader : &DemoReadImage;
}

// Leaves sDemoStageRecords alone, since that is lifted data and not run state.
void Reset() {
    sDemoImageReader = &DemoReadImage;
    gDemoModes = {};
}

} // namespace DemoModes
