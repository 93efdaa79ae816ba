/*
 * Binds game models to the objects a participant is drawn with (body, thumbnail, afterimage copies
 * and ball) and chooses the body's idle and hit animations. First-time set-up attaches an object
 * to the renderer and binds it; a reload clears the object and binds it again through the same
 * helpers. The reload functions then reset the event track, and some also restore material, flags
 * or scale. Binding reads the participant's side and state flags, so the flags a reload depends on
 * must still be in place when it runs.
 */
#include "game/battle/models/participant_models.h"

#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_faults.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/models/display_object_textures.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_renderer.h"
#include "game/records/session_context.h"

namespace {

constexpr u16 kFlagAsleep = 0x0001;
constexpr u16 kFlagFrozen = 0x0002;
constexpr u16 kFlagAirborne = 0x0200;
constexpr u16 kFlagUnderground = 0x4000;
constexpr u16 kRenderFlagFogged = 0x20;
constexpr u16 kRenderFlagLit = 0x40;
constexpr u16 kNodeVisible = 0x01;
// Models whose bodies are drawn without the lit flag.
constexpr s32 kUnlitModelA = 50;
constexpr s32 kUnlitModelB = 51;
// Model 132 idles with one of six animations from this one on.
constexpr s32 kShapeshifterModel = 132;
constexpr s32 kShapeshifterIdleFirst = 13;
constexpr s32 kShapeshifterIdleChoices = 5;

s32 ModelSetupSide(const ActiveVorplin* p) {
    return BattleScene_GetParticipantSideIndex(p);
}

// The two sides face each other: side 0 gets a quarter turn and the other side 0xC000, which as an
// s16 is -0x4000.
s16 ModelSetupSideYaw(const ActiveVorplin* p) {
    return static_cast<s16>(ModelSetupSide(p) == 0 ? 0x4000 : 0xC000);
}

GraphNode* ModelSetupRootNode(const ActiveVorplin* p) {
    return Battle_GetLoadedModelNode(p, 0);
}

// The order is the caller's choice. First set-up of body and thumbnail picks the animation and
// then the frame; their reloads, and the afterimages in both cases, rewind the frame first.
void ModelSetupStart(DisplayObject* object, bool frameFirst) {
    if (frameFirst) {
        ModelAnim_SetFrame(object, 0);
        ModelAnim_SetAnimation(object, 0);
    } else {
        ModelAnim_SetAnimation(object, 0);
        ModelAnim_SetFrame(object, 0);
    }
}

// Body set-up steps 2 to 6: bind, species data, roster creature, lit flag, placement (unless kept), focus.
void ModelSetupBindBody(ActiveVorplin* p, s32 model, bool reload, bool keepPlacement) {
    // The body's effectSlot must be set before this call, as both callers do. The reload flag only
    // picks the order of frame and animation; keepPlacement leaves position and yaw alone.
    DisplayObject* body = &p->displayObject;
    Model_InitDisplayObject(body, 0, model, ModelSetupRootNode(p));
    ActiveVorplin_LoadSpeciesModelAssets(p);
    ModelSetupStart(body, reload);
    if (p->side != nullptr) {
        p->side->displayCrin = ActiveVorplin_GetRosterCrin(p);
    }
    if (model == kUnlitModelA || model == kUnlitModelB) {
        body->node.renderFlags &= ~kRenderFlagLit;
    }
    if (!keepPlacement) {
        BattleScene_PositionParticipantModel(p);
        body->rotation.y = ModelSetupSideYaw(p);
    }
    // The focus offset is refreshed even when the placement is kept. Its x is multiplied by
    // facingDirection, so a facing of -1 mirrors it.
    const ParticipantFocusOffset& focus = sParticipantFocusOffsets[ModelSetupSide(p)];
    p->modelTransform.focusOffset = {static_cast<f32>(p->facingDirection) * focus.x, focus.y, focus.z};
}

void ModelSetupBindThumbnail(ActiveVorplin* p) {
    DisplayObject* thumbnail = &p->thumbnail.displayObject;
    const s32 side = ModelSetupSide(p);
    // Side 0 uses slot 2 and side 1 slot 3, the same slots as that side's afterimages. Bodies use
    // 0 and 1.
    thumbnail->effectSlot = static_cast<u8>(2 + side);
    Model_InitDisplayObject(thumbnail, side == 0 ? 1 : 2, ActiveVorplin_GetDisplayModel(p), ModelSetupRootNode(p));
}

// The effect slot goes in before the binding, since binding resets the slot the object names.
void ModelSetupBindAfterimage(ActiveVorplin* p, DisplayObject* copy, s32 model, bool reload) {
    copy->effectSlot = static_cast<u8>(2 + ModelSetupSide(p));
    Model_InitDisplayObject(copy, 0, model, ModelSetupRootNode(p));
    ModelSetupStart(copy, true);
    copy->node.renderFlags &= ~kRenderFlagLit;
    // Only a reload moves the copy out to 150 units on its own side. First set-up leaves the
    // position as it is.
    if (reload) {
        copy->position = {ModelSetupSide(p) == 0 ? -150.0f : 150.0f, 0.0f, 0.0f};
    }
    copy->rotation.y = ModelSetupSideYaw(p);
    // Copies stay hidden after binding until a transform shows them.
    copy->node.flags &= ~kNodeVisible;
}

// The alpha in the state and the alpha in the material are set together so that they agree on
// fully opaque.
void ModelSetupMaterialWhite(ActiveVorplin* p) {
    p->state.alpha = 255;
    Model_SetMaterialColor(&p->displayObject, 255, 255, 255, 255);
}

// Rebinds body, thumbnail and afterimages to one display model, then resets the event track. Flags
// must not be masked before this, since the body reload reads the airborne flag and the track
// reset the asleep flag.
void ModelSetupReloadSpecies(ActiveVorplin* p) {
    const s32 model = ActiveVorplin_GetDisplayModel(p);
    BattleScene_ReinitParticipantBodyModel(p, p, model);
    BattleScene_ReinitParticipantThumbnailModel(p);
    BattleScene_ReinitParticipantAfterimages(p, model);
    Battle_ResetEventTrack(p);
}

// The idle animation of step 4, or -1 when the side has no cue buffer to choose from.
s32 ModelSetupIdleAnimation(const ActiveVorplin* p, s32 model) {
    // Tested before the cues are fetched, so this model can idle on the ground without a cue
    // buffer. In the air it takes the airborne cue like other models.
    if (model == kShapeshifterModel && (p->state.flags & kFlagAirborne) == 0) {
        return kShapeshifterIdleFirst + BattleAnim_RandomRange(kShapeshifterIdleChoices);
    }
    const VorplinBattleCues* cues = gBattleParticipants.sideBattleCues[ModelSetupSide(p)];
    if (cues == nullptr) {
        return -1;
    }
    // Airborne wins over asleep: a creature with both flags gets the airborne idle.
    if ((p->state.flags & kFlagAirborne) != 0) {
        return cues->cues[BATTLE_CUE_AIRBORNE_IDLE].id;
    }
    // Only these two models have their sleep idle chosen here. Other sleeping models fall through
    // to the ordinary idle.
    if ((p->state.flags & kFlagAsleep) != 0 && (model == 57 || model == 103)) {
        return cues->cues[BATTLE_CUE_SLEEP_IDLE].id;
    }
    return cues->cues[BATTLE_CUE_IDLE].id;
}

// Flags, side and the busy test come from p, while the body that gets the animation belongs to
// animated. The two may be different participants.
void ModelSetupChooseIdle(ActiveVorplin* p, ActiveVorplin* animated, bool onlyWhenFinished) {
    if ((p->state.flags & (kFlagUnderground | kFlagFrozen)) != 0) {
        return;
    }
    DisplayObject* body = &animated->displayObject;
    // An animationId of -1 leaves the body untouched, so this never starts an animation on a body
    // that has none set.
    if (BattleAnim_IsModelBusy(p) != 0 || body->transformAnim.animationId == -1) {
        return;
    }
    if (onlyWhenFinished && ModelAnim_IsAnimationDone(body) == 0) {
        return;
    }
    // Goes by the model bound to the body rather than the participant's species.
    const s32 idle = ModelSetupIdleAnimation(p, body->objectType);
    if (idle < 0) {
        return;
    }
    ModelAnim_SetAnimation(body, idle);
    ModelAnim_SetFrame(body, 0);
}

} // namespace

extern "C" {

void BattleScene_InitializeParticipantModel(ActiveVorplin* participant) {
    DisplayObject* body = &participant->displayObject;
    ModelRenderer_AttachDisplayObject(body);
    // Set between attaching and binding, because binding resets the slot the object names.
    body->effectSlot = static_cast<u8>(ModelSetupSide(participant));
    ModelSetupBindBody(participant, ActiveVorplin_GetDisplayModel(participant), false, false);
}

// Despite the name it sets up the thumbnail object, not the body: unlit and at the origin.
void BattleScene_InitializeParticipantOwnerModel(ActiveVorplin* participant) {
    DisplayObject* thumbnail = &participant->thumbnail.displayObject;
    ModelRenderer_AttachDisplayObject(thumbnail);
    ModelSetupBindThumbnail(participant);
    ModelSetupStart(thumbnail, false);
    thumbnail->node.renderFlags &= ~kRenderFlagLit;
    thumbnail->position = {0.0f, 0.0f, 0.0f};
}

// The caller must pass at least three afterimages, since the loop doesn't check the length. They
// are bound to the current display model and left hidden.
void BattleScene_InitializeParticipantSecondaryModels(ActiveVorplin* participant, VorplinAfterimage* afterimages) {
    for (int i = 0; i < 3; i++) {
        DisplayObject* copy = &afterimages[i].displayObject;
        ModelRenderer_AttachDisplayObject(copy);
        ModelSetupBindAfterimage(participant, copy, ActiveVorplin_GetDisplayModel(participant), false);
    }
}

void BattleScene_InitializeParticipantAuxiliaryModel(ActiveVorplin* participant) {
    DisplayObject* ball = &participant->vorpBall;
    ModelRenderer_AttachDisplayObject(ball);
    ball->effectSlot = 2;
    // A participant without a side binds the ball with a null model node.
    GraphNode* ballModel =
        participant->side != nullptr ? static_cast<GraphNode*>(participant->side->ballModelView) : nullptr;
    Model_InitDisplayObject(ball, 0, BATTLE_MODEL_BALL, ballModel);
    ModelAnim_SetAnimation(ball, 0);
    ball->node.renderFlags &= ~kRenderFlagFogged;
    ball->node.flags &= ~kNodeVisible;
    // The ball waits hidden 50 units out on its own side, 2 units above zero, until it is made
    // visible.
    ball->position = {ModelSetupSide(participant) == 0 ? -50.0f : 50.0f, 2.0f, 0.0f};
    ball->rotation.y = ModelSetupSideYaw(participant);
}

// Side slot and airborne flag come from owner, while the body rebound is participant's. The reload
// functions here pass the same participant for both.
void BattleScene_ReinitParticipantBodyModel(ActiveVorplin* owner, ActiveVorplin* participant, s32 model) {
    DisplayObject* body = &participant->displayObject;
    ModelRenderer_ClearDisplayObject(body);
    body->effectSlot = static_cast<u8>(ModelSetupSide(owner));
    // A creature up in the air stays where it flew to.
    const bool airborne = (owner->state.flags & kFlagAirborne) != 0;
    ModelSetupBindBody(participant, model, true, airborne);
}

void BattleScene_ReinitParticipantThumbnailModel(ActiveVorplin* participant) {
    DisplayObject* thumbnail = &participant->thumbnail.displayObject;
    ModelRenderer_ClearDisplayObject(thumbnail);
    ModelSetupBindThumbnail(participant);
    ModelSetupStart(thumbnail, true);
    thumbnail->node.renderFlags &= ~kRenderFlagLit;
}

void BattleScene_ReinitParticipantAfterimages(ActiveVorplin* participant, s32 model) {
    for (VorplinAfterimage& afterimage : participant->afterimages) {
        ModelRenderer_ClearDisplayObject(&afterimage.displayObject);
        ModelSetupBindAfterimage(participant, &afterimage.displayObject, model, true);
    }
}

// A sleeping creature gets its sleep event track back, and the early return keeps the lines below
// from clearing it. Otherwise state, frame and track all go back to none.
void Battle_ResetEventTrack(ActiveVorplin* participant) {
    if ((participant->state.flags & kFlagAsleep) != 0) {
        BattleAnim_TrySetModelEventTrackFromRow(participant, BATTLE_CUE_SLEEP_IDLE, 2);
        return;
    }
    participant->state.modelEventTrackState = 0;
    ModelAnim_SetEventFrame(&participant->displayObject, 0);
    ModelAnim_SetEventTrack(&participant->displayObject, -1);
}

void Battle_LoadOwnerModelForSpecies(ActiveVorplin* participant) {
    ModelSetupReloadSpecies(participant);
    // Must follow the reload, which still needs the flags as they were: masking first could drop
    // the airborne bit and move a flying creature back to its standing place.
    participant->state.flags &= PARTICIPANT_RELOAD_KEPT_FLAGS;
    BattleScene_SetParticipantModelScale(participant, 1.0f);
}

void Battle_LoadOwnerModelForSwitchIn(ActiveVorplin* participant) {
    ModelSetupReloadSpecies(participant);
    // The one difference from Battle_LoadOwnerModelForSpecies: the creature coming in must not
    // inherit the faint state.
    participant->state.faintState = 0;
    participant->state.flags &= PARTICIPANT_RELOAD_KEPT_FLAGS;
    BattleScene_SetParticipantModelScale(participant, 1.0f);
}

void Battle_ResetOwnerModelToDecoyDoll(ActiveVorplin* participant) {
    ModelSetupMaterialWhite(participant);
    // Records the model bound at this moment, so it has to run before the doll takes the body
    // over.
    participant->state.model = participant->displayObject.objectType;
    Battle_ReloadDecoyDoll(participant);
}

// Only body and afterimages change to the doll. The thumbnail keeps its model, and flags and scale
// stay as they are.
void Battle_ReloadDecoyDoll(ActiveVorplin* participant) {
    BattleScene_ReinitParticipantBodyModel(participant, participant, BATTLE_MODEL_DECOY_DOLL);
    BattleScene_ReinitParticipantAfterimages(participant, BATTLE_MODEL_DECOY_DOLL);
    Battle_ResetEventTrack(participant);
}

// Brings the display model back on body and afterimages, opaque white. Unlike the species reloads
// it leaves thumbnail, flags and scale alone.
void Battle_ReloadDisplayModel(ActiveVorplin* participant) {
    ModelSetupMaterialWhite(participant);
    const s32 model = ActiveVorplin_GetDisplayModel(participant);
    BattleScene_ReinitParticipantBodyModel(participant, participant, model);
    BattleScene_ReinitParticipantAfterimages(participant, model);
    Battle_ResetEventTrack(participant);
}

// Switches to idle even in the middle of an animation, provided the model isn't busy, frozen or
// underground.
void Battle_ResetModelToIdleAnim(ActiveVorplin* participant) {
    ModelSetupChooseIdle(participant, participant, false);
}

void Battle_ReturnToIdleAnimIfFinished(ActiveVorplin* participant, ActiveVorplin* animated) {
    ModelSetupChooseIdle(participant, animated, true);
}

void Battle_SetModelToHitAnim(ActiveVorplin* participant) {
    DisplayObject* body = &participant->displayObject;
    const VorplinBattleCues* cues = gBattleParticipants.sideBattleCues[ModelSetupSide(participant)];
    // Without a current animation or a cue buffer there is nothing to switch, and the body carries
    // on as it was. Unlike the idle choice, no state flag stops a hit animation.
    if (body->transformAnim.animationId == -1 || cues == nullptr) {
        return;
    }
    ModelAnim_SetFrame(body, 0);
    ModelAnim_SetAnimation(body, cues->cues[BATTLE_CUE_HIT].id);
}

} // extern "C"
