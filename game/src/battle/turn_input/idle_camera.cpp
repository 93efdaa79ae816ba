/*
 * Runs the idle camera, which goes from shot to shot while actions are being chosen. The scene's
 * `phaseStep` drives it: a selection reads a code from a shot list, stores it there and runs that
 * shot's set-up, then BattleScene_RunBRollStep picks the camera move for the step until
 * BROLL_SHOT_TAKE_NEXT asks for another shot. `bRollShotIndex` is the position in the normal list
 * and in the demo lists alike. A set-up can start a new selection from within, so selections nest
 * and their depth is limited. The frame update also decides when the command input may run.
 */
#include "game/battle/turn_input/idle_camera.h"

#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_faults.h"
#include "game/battle/camera/camera_paths.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/demo_state.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/turn_input/command_input.h"

namespace {

constexpr f32 kIdleCompactHeightSum = 85.0f;
constexpr f32 kIdleFrontWideHeight = 27.0f;
constexpr s32 kIdleThumbnailLeftX = 23;
constexpr s32 kIdleThumbnailRightX = 259;
constexpr s32 kIdleModelClose1 = 113;
constexpr s32 kIdleModelClose2 = 121;
constexpr s32 kIdleModelAlwaysWide = 142;

// How many selections are running inside each other: a set-up that finds its participant unavailable takes the
// next shot from within. Its scope brings it back to 0 when the outermost selection ends, so no session leaves it
// set: not part of a record.
s32 sIdleSelectDepth = 0;

// Ties the count to the scope, so it drops again on every way out of a selection, early returns
// included.
struct IdleSelectScope {
    IdleSelectScope() { sIdleSelectDepth++; }
    ~IdleSelectScope() { sIdleSelectDepth--; }
};

// Runs before a set-up, so that the new shot starts with idle models and a reset frame counter.
void IdleResetForShot() {
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            Battle_ResetModelToIdleAnim(p);
        }
    }
    BattleScene_ResetCameraFrameCounter();
}

// A list met while both participants are unavailable may hold no arena shot: after one pass take the arena orbit.
bool IdleSelectionExhausted(CameraNode* camera, s32 pass) {
    // The caller's own scope is already counted, so depths 1 to `pass` go on and depth `pass` + 1
    // takes the orbit. Without this limit, a list holding only shots of unavailable participants
    // would nest without end. On true the orbit is already set up and the caller must return at
    // once.
    if (sIdleSelectDepth <= pass) {
        return false;
    }
    Battle_ReportFault(BattleFault::NoIdleShot,
                       "battle: the idle camera's shot list gave no shot for an available participant; arena orbit");
    gBattleSceneRecord.battleScene->phaseStep = BROLL_SHOT_ARENA_ORBIT;
    IdleResetForShot();
    BattleScene_BRollCameraSetupArenaOrbit(camera);
    BattleScene_UpdateParticipantsInView(camera);
    return true;
}

// The front-high and front-low shots become other shots for some models.
void IdleReplaceFrontShot(CameraNode* camera) {
    ActiveVorplin* p = gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide & 1];
    if (p == nullptr) {
        return;
    }
    const s32 model = p->displayObject.objectType;
    const bool airborne = (p->state.flags & VORPLIN_FLAG_AIRBORNE) != 0;
    if (!airborne && (model == kIdleModelClose1 || model == kIdleModelClose2)) {
        gBattleSceneRecord.battleScene->phaseStep = BROLL_SHOT_FRONT_CLOSE;
        BattleScene_BRollShotFrontClose(camera);
    } else if (!airborne && model != kIdleModelAlwaysWide) {
        if (ActiveVorplin_GetModelDimensions(p)->height <= kIdleFrontWideHeight) {
            gBattleSceneRecord.battleScene->phaseStep = BROLL_SHOT_FRONT_WIDE;
            BattleScene_BRollShotFrontWide(camera);
        }
    } else {
        // An odd random number picks A, an even one B. Both use the same set-up, which is only
        // given the camera, so `phaseStep` must hold the choice before the call.
        gBattleSceneRecord.battleScene->phaseStep =
            (BattleAnim_RandomRange(100) & 1) != 0 ? BROLL_SHOT_WIDE_ROTATED_A : BROLL_SHOT_WIDE_ROTATED_B;
        BattleScene_BRollShotWideFovRotatedX(camera);
    }
}

// A set-up may itself select another shot, so `phaseStep` can differ from `code` when this
// returns.
void IdleRunSetup(CameraNode* camera, s32 code) {
    switch (code) {
    case BROLL_SHOT_ARENA_ORBIT:
        BattleScene_BRollCameraSetupArenaOrbit(camera);
        break;
    case BROLL_SHOT_ARENA_OVERVIEW:
        BattleScene_BRollCameraSetupRotatingArenaOverview(camera);
        break;
    case BROLL_SHOT_FRONT_HIGH:
        BattleScene_BRollShotFrontHigh(camera);
        break;
    case BROLL_SHOT_RANDOM_SIDE0:
        BattleScene_BRollShotRandomVorplin0(camera);
        break;
    case BROLL_SHOT_RANDOM_SIDE1:
        BattleScene_BRollShotRandomVorplin1(camera);
        break;
    case BROLL_SHOT_FRONT_LOW:
        BattleScene_BRollShotFrontLow(camera);
        break;
    case BROLL_SHOT_AIM_SIDE0:
        BattleScene_BRollShotAimVorplin0(camera);
        break;
    case BROLL_SHOT_AIM_SIDE1:
        BattleScene_BRollShotAimVorplin1(camera);
        break;
    case BROLL_SHOT_WIDE_ROTATED_A:
    case BROLL_SHOT_WIDE_ROTATED_B:
        BattleScene_BRollShotWideFovRotatedX(camera);
        break;
    case BROLL_SHOT_FRONT_WIDE:
        BattleScene_BRollShotFrontWide(camera);
        break;
    case BROLL_SHOT_FRONT_CLOSE:
        BattleScene_BRollShotFrontClose(camera);
        break;
    default:
        break; // a code outside the table leaves the camera where it is
    }
}

// The code at the list position, wrapping at the end mark; a list without one wraps at its room.
s32 IdleNextSequenceCode() {
    BattleScene* s = gBattleSceneRecord.battleScene;
    const BRollShotSequence list = sBRollShotSequence[0];
    s32 at = s->bRollShotIndex;
    if (at < 0 || at >= BROLL_SHOT_SEQUENCE_CODES) {
        Battle_ReportFault(BattleFault::ShotList, "battle: idle shot list read at {} without its end mark; wrapped",
                           at);
        // A position out of range becomes -1, which the next test catches before it reads the
        // list, so it wraps just like the end mark.
        at = -1;
    }
    if (at < 0 || list.codes[at] == BROLL_SHOT_LIST_END) {
        // The first code is handed out right now, so the next position is 1. With the end mark at
        // 3, the reads go 0, 1, 2, 0, 1 and so on.
        s->bRollShotIndex = 1;
        return list.codes[0];
    }
    s->bRollShotIndex = at + 1;
    return list.codes[at];
}

s32 IdleNextDemoCode() {
    BattleScene* s = gBattleSceneRecord.battleScene;
    const s32 demo = gDemoModes.battleDemoStage;
    // The range test comes before the lookup, and a null entry counts as a demo without a list.
    const u8* list = demo >= 0 && demo < BROLL_DEMO_LIST_COUNT ? sBRollDemoShotLists[demo] : nullptr;
    if (list == nullptr) {
        Battle_ReportFault(BattleFault::ShotList, "battle: demo {} has no idle shot list", demo);
        return BROLL_SHOT_LIST_END;
    }
    s32 at = s->bRollShotIndex;
    if (at < 0 || at >= BROLL_DEMO_LIST_MAX_CODES) {
        Battle_ReportFault(BattleFault::ShotList, "battle: demo {}'s idle shot list read at {} without its end mark",
                           demo, at);
        // Position 0 is read in this same call and 1 is stored for the next, so a wrap costs no
        // frame.
        at = 0;
    } else if (list[at] == BROLL_SHOT_LIST_END) {
        at = 0;
    }
    s->bRollShotIndex = at + 1;
    return list[at];
}

} // namespace

extern "C" {

BRollShotSequence sBRollShotSequence[2];
const u8* sBRollDemoShotLists[BROLL_DEMO_LIST_COUNT];
Vec3f sBRollArenaFocus;
Vec3f sBRollArenaFocusCompact;

// Null counts as unavailable, so a result of 0 also tells the caller that the pointer can be used.
s32 BattleScene_IsBRollParticipantUnavailable(const ActiveVorplin* participant) {
    return participant == nullptr || participant->state.faintState == FAINT_WAITING_FOR_REPLACEMENT ||
                   (participant->state.flags & 0x4000) != 0
               ? 1
               : 0;
}

s32 BattleScene_AreBothParticipantModelsCompact(void) {
    const ActiveVorplin* a = gBattleParticipants.activeVorplin[0];
    const ActiveVorplin* b = gBattleParticipants.activeVorplin[1];
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    const SpeciesModelDimensions* da = ActiveVorplin_GetModelDimensions(a);
    const SpeciesModelDimensions* db = ActiveVorplin_GetModelDimensions(b);
    // Heights of 40 and 45 still pass, 40 and 46 do not. The ground offsets and positions are
    // compared with exactly 0, so a creature even slightly off the ground fails the test.
    return da->height + db->height <= kIdleCompactHeightSum && da->groundY == 0.0f && db->groundY == 0.0f &&
                   a->displayObject.position.y == 0.0f && b->displayObject.position.y == 0.0f
               ? 1
               : 0;
}

// For use at the start of a set-up. A result of 1 means that another shot has been selected and
// set up already, so the caller must return without touching the camera, or it would overwrite
// that shot.
s32 BattleScene_SkipUnavailableBRollShot(CameraNode* camera) {
    if (!BattleScene_IsBRollParticipantUnavailable(
            gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide & 1])) {
        return 0;
    }
    BattleScene_SelectNextBRollCameraShot(camera);
    return 1;
}

s32 BattleScene_BRollCloseShotForSpecies113Species121(CameraNode* camera) {
    const ActiveVorplin* p = gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide & 1];
    // Without a participant the model is 0, which matches neither number, so the caller keeps its
    // own shot.
    const s32 model = p != nullptr ? p->displayObject.objectType : 0;
    if (model != kIdleModelClose1 && model != kIdleModelClose2) {
        return 0;
    }
    // Unlike IdleReplaceFrontShot, this does not ask whether the creature is airborne. After a 1
    // the close shot stands and the caller has to leave it alone.
    gBattleSceneRecord.battleScene->phaseStep = BROLL_SHOT_FRONT_CLOSE;
    BattleScene_BRollShotFrontClose(camera);
    return 1;
}

void BattleScene_SelectNextBRollCameraShot(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr || camera == nullptr) {
        return;
    }
    if (s->mode == SCENE_MODE_DEMO_CHOOSE) {
        // Handed over before the scope opens, so that a demo selection is counted once, by the
        // function that makes it.
        BattleCamera_StartNextBRollShot(camera);
        return;
    }
    // Has to be opened before the limit is tested, since the test expects this selection to be in
    // the count.
    IdleSelectScope scope;
    if (IdleSelectionExhausted(camera, BROLL_SHOT_SEQUENCE_CODES)) {
        return;
    }
    s->phaseStep = IdleNextSequenceCode();
    IdleResetForShot();
    IdleRunSetup(camera, s->phaseStep);
    // These are the steps right after the two front codes. If the set-up ended on some other step,
    // it took a different shot, and that one is kept.
    if (s->phaseStep == BROLL_SHOT_FRONT_HIGH + 1 || s->phaseStep == BROLL_SHOT_FRONT_LOW + 1) {
        IdleReplaceFrontShot(camera);
    }
    BattleScene_UpdateParticipantsInView(camera);
}

void BattleCamera_StartNextBRollShot(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr || camera == nullptr) {
        return;
    }
    // This demo has no use for a list: it goes straight to the orbit step and its own presentation
    // set-up, outside the depth count.
    if (gDemoModes.battleDemoStage == BROLL_ORBIT_DEMO_ID) {
        s->phaseStep = BROLL_SHOT_SPECIES_ORBIT;
        BattleScene_InitializeBattlePresentation(camera);
        return;
    }
    IdleSelectScope scope;
    if (IdleSelectionExhausted(camera, BROLL_DEMO_LIST_MAX_CODES)) {
        return;
    }
    s->phaseStep = IdleNextDemoCode();
    IdleResetForShot();
    // The demo lists are played without the IdleReplaceFrontShot pass that the normal list gets.
    IdleRunSetup(camera, s->phaseStep);
    BattleScene_UpdateParticipantsInView(camera);
}

void BattleScene_UpdateBRollCameraSequence(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr) {
        return;
    }
    if (s->mode == SCENE_MODE_CHOOSE) {
        const ActiveVorplin* a = gBattleParticipants.activeVorplin[0];
        const ActiveVorplin* b = gBattleParticipants.activeVorplin[1];
        // Both thumbnails have to stand at their final x, 23 on the left and 259 on the right.
        // Null participants or cameras count as not in place.
        const bool inPlace = a != nullptr && b != nullptr && a->thumbnail.camera != nullptr &&
                             b->thumbnail.camera != nullptr && a->thumbnail.camera->viewport.x == kIdleThumbnailLeftX &&
                             b->thumbnail.camera->viewport.x == kIdleThumbnailRightX;
        if (s->transitionStep == 0 && inPlace) {
            Battle_ChooseActionsForMode();
        } else {
            // Resetting the timer on each waiting frame makes the command phase start from the
            // beginning once the thumbnails are in place, so neither the menus nor the computer's
            // schedule lose frames to the transition.
            BattleMenu_ResetCommandTimer();
        }
    } else if (s->mode == SCENE_MODE_ATTRACT_CHOOSE) {
        // This mode does not wait for the transition or the thumbnails.
        Battle_ChooseActionsForMode();
    }
    // The camera moves on in any mode, even while the commands are held back.
    BattleScene_RunBRollStep(camera);
}

// Returns 1 when the step has a camera move here and 0 when it has none, which leaves the camera
// as it is. Steps that share a case, such as 7 and 9, differ only in the shot that led to them.
s32 BattleScene_RunBRollStep(CameraNode* camera) {
    if (gBattleSceneRecord.battleScene == nullptr || camera == nullptr) {
        return 0;
    }
    switch (gBattleSceneRecord.battleScene->phaseStep) {
    case 1:
        BattleScene_BRollCameraUpdateArenaOrbit(camera);
        break;
    case 3:
        BattleScene_BRollCameraUpdateRotatingArenaOverview(camera);
        break;
    case 5:
        BattleScene_BRollTiltUpToHead(camera);
        break;
    case 7:
    case 9:
        BattleScene_BRollHoldFollow60Frames(camera);
        break;
    case 11:
        BattleScene_BRollTiltUpHigh(camera);
        break;
    case 13:
    case 15:
        BattleScene_BRollHoldOrbit(camera);
        break;
    case 17:
    case 19:
        BattleScene_BRollRaiseRotationXRestoreFov(camera);
        break;
    case 21:
        BattleScene_BRollDollyIn(camera);
        break;
    case 23:
        BattleScene_BRollCameraUpdatePresetHold(camera);
        break;
    case BROLL_SHOT_TAKE_NEXT:
        // Only the set-up happens in this call; the first move of the new shot follows on the next
        // one.
        BattleScene_SelectNextBRollCameraShot(camera);
        break;
    default:
        return 0;
    }
    return 1;
}

void BattleScene_BRollStepNop(void) {}

} // extern "C"
