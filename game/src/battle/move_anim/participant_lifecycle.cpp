/*
 * Creates the two battle participants, brings them to their starting state and runs their
 * per-frame update, and also controls their thumbnails. BattleScene_DispatchLifecycle is the
 * entry: stage 0 allocates the records, stage 3 sets up controllers, models, camera and messages,
 * stages 1 and 2 update, and stage 5 draws the HUD. Stage 0 has to come first, because the later
 * steps find the participants through gBattleParticipants. A failed allocation leaves a null slot
 * there, which the loops skip.
 */
#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/messages/battle_hud.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/model_transforms.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/turn_setup.h"
#include "game/input/controller.h"
#include "game/models/model_animation_events.h"
#include "game/runtime/memory/memory_main.h"
#include "port/harness/xcheck_hooks.h"

#include <cstring>

// Zeroed at start. The values have to be in place before
// BattleThumbnail_LoadOwnerCameraFramingConstants copies them, or the camera gets a field of view
// and clip planes of 0.
SideThumbnailSettings sSideThumbnailSettings[BATTLE_SIDES] = {};

namespace {

// The camera mode and step a session mode opens with; modes past 6 leave the camera as it is.
bool LifecycleCameraForSession(s32 sessionMode, s32* mode, s32* step) {
    switch (sessionMode) {
    case 0:
        *mode = 8;
        *step = 0;
        return true;
    case 1:
    case 2:
        *mode = 4;
        *step = 0;
        return true;
    case 3:
        *mode = 5;
        *step = 50;
        return true;
    case 4:
        *mode = 7;
        *step = 0;
        return true;
    case 5:
        *mode = 11;
        *step = 0;
        return true;
    case 6:
        *mode = 9;
        *step = 50;
        return true;
    // The outputs stay unwritten here, so the caller must test the result before using them.
    default:
        return false;
    }
}

} // namespace

extern "C" {

// `sides` is read at stage 0 only. Stage 4 and unknown stages do nothing, and the result is 0 in
// every case.
s32 BattleScene_DispatchLifecycle(s32 stage, BattleSide* sides) {
    switch (stage) {
    case 0:
        BattleScene_AllocateParticipants(sides);
        Battle_InitMessageQueues();
        // These are copies of the slot pointers, taken after allocation; a later change to
        // activeVorplin has to update them as well.
        gBattleParticipants.side1ActiveVorplin = gBattleParticipants.activeVorplin[0];
        gBattleParticipants.side2ActiveVorplin = gBattleParticipants.activeVorplin[1];
        break;
    case 1:
    case 2:
        BattleScene_UpdateParticipantsAndQueueEffects();
        break;
    case 3:
        BattleScene_InitializeRuntime();
        break;
    case 5:
        Battle_RenderHud();
        break;
    default:
        break;
    }
    return 0;
}

void BattleScene_AllocateParticipants(BattleSide* sides) {
    BattleScene_AllocateParticipantRecord(&sides[0], 0);
    BattleScene_AllocateParticipantRecord(&sides[1], 1);
    SpeciesAssets::Reset();
}

// When the pool is full the slot is set to null explicitly, so that no pointer from an earlier
// battle stays behind.
void BattleScene_AllocateParticipantRecord(BattleSide* side, s32 index) {
    auto* p = static_cast<ActiveVorplin*>(MainPool_Alloc(sizeof(ActiveVorplin), 0));
    if (p == nullptr) {
        SPDLOG_ERROR("battle: no room in the main pool for participant {}", index);
        gBattleParticipants.activeVorplin[index] = nullptr;
        return;
    }
    // The pool memory is cleared before the side is stored, so flags, timers and pointers start at
    // zero.
    std::memset(static_cast<void*>(p), 0, sizeof(ActiveVorplin));
    p->side = side;
    gBattleParticipants.activeVorplin[index] = p;
}

void Battle_InitMessageQueues(void) {
    Battle_AllocMessageQueues();
}

void BattleScene_InitializeRuntime(void) {
    // When the hook reports a battle start, the random accumulator is set to 0 ahead of the rest
    // of the set-up, so that set-up begins from a fixed value.
    if (Port_XcheckBattleStart() != 0) {
        gBattleRecords.battleRuleState.randomAccumulator = 0;
    }
    BattleScene_ClearStateTickCallbacks();
    // The two sides get opposite facings, 1 and -1. Upkeep multiplies the facing by 0x4000 to get
    // a yaw, so the bodies turn a quarter circle in opposite directions.
    BattleScene_ResetParticipantAuxTransform(gBattleParticipants.activeVorplin[0], gBattleParticipants.activeVorplin[0],
                                             1);
    BattleScene_ResetParticipantAuxTransform(gBattleParticipants.activeVorplin[1], gBattleParticipants.activeVorplin[1],
                                             -1);
    BattleScene_InitializePresentation();
    Battle_InitBothParticipants();
}

// Runs in three passes: controller, roster and models for each participant, then the camera, then
// the model transforms. The controller step goes first because it selects the roster and resets
// the shown indices.
void BattleScene_InitializePresentation(void) {
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p == nullptr) {
            continue;
        }
        BattleScene_InitializeParticipantController(p);
        BattleScene_InitializeParticipantModel(p);
        BattleScene_InitializeParticipantOwnerModel(p);
        BattleScene_InitializeParticipantSecondaryModels(p, p->afterimages);
        BattleScene_InitializeParticipantAuxiliaryModel(p);
    }
    s32 mode = 0;
    s32 step = 0;
    if (LifecycleCameraForSession(gSessionContext.mode, &mode, &step)) {
        BattleScene_SetCameraModeAndStep(mode, step);
    }
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            ActiveVorplin_SetModelTransform(p, 0, 0);
        }
    }
    BattleScene_SetCameraClipMaskBothSides(8190);
    BattleScene_ResetMessageQueue();
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            ActiveVorplin_ClearCaption(p);
        }
    }
}

// The controller comes from the side's first roster. A port at or past MAXCONTROLLERS is reported
// and leaves no controller bound, but the rest of the set-up still runs.
void BattleScene_InitializeParticipantController(ActiveVorplin* p) {
    const TeamRoster* first = p->side != nullptr ? p->side->teamMember[0] : nullptr;
    if (first != nullptr) {
        const u8 port = first->controllerPort;
        if (port < MAXCONTROLLERS) {
            ActiveVorplin_SetController(p, &gControllers.controllers[port]);
        } else {
            Battle_ReportFault(BattleFault::RosterIndex, "battle: roster names controller port {}; none bound", port);
        }
    }
    p->state.rosterIndex = 0;
    ActiveVorplin_SelectTeamRoster(p, 0);
    ActiveVorplin_SetReplacementState(p, 0);
    p->thumbnail.shownRosterIndex = 0;
    p->thumbnail.shownTeamMemberIndex = 0;
    p->state.menuTeamMemberIndex = 0;
    p->state.prevMenuTeamMemberIndex = 0;
}

// `owner` has no effect; the transform and the facing are written to `p`, and a null `p` is
// accepted.
void BattleScene_ResetParticipantAuxTransform(ActiveVorplin* owner, ActiveVorplin* p, s32 facing) {
    (void)owner;
    if (p == nullptr) {
        return;
    }
    p->modelTransform.translation = Vec3f{0.0f, 0.0f, 0.0f};
    p->modelTransform.rotation = Vec3f{0.0f, 0.0f, 0.0f};
    p->facingDirection = facing;
}

// The idle return runs first, then the transforms, and the idle effects last, so the effect test
// sees the animation and frame that this update has settled on.
void BattleScene_UpdateParticipantsAndQueueEffects(void) {
    for (s32 i = BATTLE_SIDES - 1; i >= 0; i--) {
        if (ActiveVorplin* p = gBattleParticipants.activeVorplin[i]) {
            Battle_ReturnToIdleAnimIfFinished(p, p);
        }
    }
    BattleAnim_TickModelTransform(0);
    BattleAnim_TickModelTransform(1);
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            BattleScene_TryQueueIdleCueEffect(p);
        }
    }
}

void ActiveVorplin_ShowThumbnail(ActiveVorplin* p) {
    p->thumbnail.showing = 1;
}

void ActiveVorplin_HideThumbnail(ActiveVorplin* p) {
    p->thumbnail.showing = 0;
}

// Despite the name, this sets the `showing` field of both thumbnails; its counterpart below clears
// it.
void BattleThumbnail_SetBothOwnerIdleFlags(void) {
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            ActiveVorplin_ShowThumbnail(p);
        }
    }
}

void BattleThumbnail_ClearBothOwnerIdleFlags(void) {
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            ActiveVorplin_HideThumbnail(p);
        }
    }
}

void BattleThumbnail_SetFlagToUpdateVorplinThumbnail(CameraNode* camera) {
    if (camera != nullptr) {
        camera->node.flags |= 0x10;
    }
}

// The camera is flagged after the new animation and frame are in place, so that the thumbnail
// update it asks for sees the new pose.
void BattleThumbnail_TriggerOwnerModelAnimation(ActiveVorplin* p) {
    DisplayObject* model = &p->thumbnail.displayObject;
    ModelAnim_SetAnimation(model, p->thumbnail.idleAnimation);
    ModelAnim_SetFrame(model, p->thumbnail.idleTimer);
    BattleThumbnail_SetFlagToUpdateVorplinThumbnail(p->thumbnail.camera);
}

void BattleThumbnail_LoadOwnerCameraFramingConstants(ActiveVorplin* p) {
    // Whatever is not in slot 0 takes the settings of side 1.
    const SideThumbnailSettings& s = sSideThumbnailSettings[p == gBattleParticipants.activeVorplin[0] ? 0 : 1];
    if (CameraNode* camera = p->thumbnail.camera) {
        camera->viewport.x = s.viewportX;
        camera->viewport.y = s.viewportY;
        camera->viewport.width = static_cast<s16>(s.viewportWidth);
        camera->perspective.verticalFieldOfView = s.verticalFieldOfView;
        camera->perspective.nearPlane = s.nearPlane;
        camera->perspective.farPlane = s.farPlane;
    }
    // Written even when the thumbnail has no camera; only the viewport and perspective values
    // depend on one.
    p->thumbnail.side = s.side;
}

} // extern "C"
