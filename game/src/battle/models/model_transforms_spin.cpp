// Transforms that turn or move the model about its standing spot: the move-66 spin, the move-91 sink, the move-97
// dash, the move-104 orbiting copies and the move-69 toss.
#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_scene.h"
#include "game/battle/models/afterimages.h"
#include "game/battle/models/model_transform_steps.h"
#include "game/battle/models/model_transforms.h"
#include "game/battle/participants.h"
#include "game/math/math_helpers.h"

#include <cmath>

namespace {

constexpr s32 kSpinPhaseStep = 364;
// Reached in 36 steps of 364. The phase is the yaw turned per frame, so this caps the spin at 72
// degrees a frame.
constexpr s32 kMove066TopPhase = 13104;
constexpr s32 kMove091TopPhase = 16380;
constexpr s32 kSpinPasses = 3;
// Twenty degrees a frame, the slowest the braking spin may turn.
constexpr s32 kSpinLeastBrake = 3640;
constexpr f32 kMove091SinkGoal = -2.6f;
constexpr f32 kMove091SinkEnd = -2.5f;
constexpr f32 kMove097Reach = 50.0f;
constexpr s16 kMove097PhaseStep = 3640;
constexpr s32 kMove104Frames = 60;
constexpr s16 kMove069TopEase = 1456;

// Shared start of moves 66 and 91. The phase has to begin at zero because SpinUp uses it as the
// speed, and animationState because it counts the passes.
void SpinStart(ActiveVorplin* p) {
    BattleScene_ShowSecondaryModelsStaggeredFrame(p);
    p->oscillationVelocityEasePhase = 0;
    p->oscillationPhase = 0;
    p->animationState = 0;
    p->modelTransformTimer = 1;
}

// Spins faster up to the top phase, counting the passes over the standing yaw.
void SpinUp(ActiveVorplin* p, s32 topPhase) {
    const s32 phase = Math_StepToS32(p->oscillationPhase, topPhase, kSpinPhaseStep, kSpinPhaseStep);
    p->oscillationPhase = static_cast<s16>(phase);
    s16& yaw = p->displayObject.rotation.y;
    // The phase is a speed here: the yaw turns by 364, then 728, then 1092, and so on. The cast
    // lets the yaw wrap round a full turn.
    yaw = static_cast<s16>(yaw - phase);
    // The step just turned goes into the window test, since a fast spin can jump over the exact
    // standing yaw.
    if (ModelTransform_InYawWindow(yaw, ModelTransform_StandingYaw(p), static_cast<s16>(phase))) {
        p->animationState++;
    }
    BattleScene_UpdateSecondaryModelTrailPosition(p, static_cast<s16>(phase));
    // The third pass ends this stage, whether or not the top phase was reached. oscillationPhase
    // keeps the last speed for the next stage to use.
    if (p->animationState >= kSpinPasses) {
        p->modelTransformTimer = 2;
    }
}

// The dash: placed, then pushed along the yaw by the swinging amplitude.
void Move097Swing(ActiveVorplin* p, f32 goal) {
    BattleAnim_ApproachF(&p->oscillationAmplitude, goal, 0.1f);
    p->oscillationPhase = static_cast<s16>(p->oscillationPhase + kMove097PhaseStep);
    // Back to the standing place before the offset is added. Without this each frame's offset
    // would pile onto the last one and the model would drift away.
    ModelTransform_Place(p);
    // A copy, because the call below writes to the same position it is measured from.
    Vec3f base = p->displayObject.position;
    // A phase step of 3640 makes one swing to and fro last about 18 frames. The negative half of
    // the sine puts the model on the other side of its standing place.
    const f32 reach = GameMath::Sin(static_cast<u16>(p->oscillationPhase)) * p->oscillationAmplitude;
    BattleAnim_Vec3fOffsetByPolarXZ(&p->displayObject.position, &base, p->displayObject.rotation.y, reach);
    BattleScene_UpdateSecondaryModelTrailPosition(p, 0);
}

} // namespace

extern "C" {

// ---- 4 move 66: spin and brake ----

void BattleAnim_Move066Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    SpinStart(p);
}

void BattleAnim_Move066Continue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    SpinUp(p, kMove066TopPhase);
}

// Turns on with a step worked out from the present yaw, not from the last step. oscillationPhase
// stays at the speed SpinUp left, and the least step keeps the model turning until it meets the
// standing yaw.
void BattleAnim_Move066End(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    s16& yaw = p->displayObject.rotation.y;
    // Comes to (114688 + yaw) / 131072. Yaw 0 gives 0.875 and yaw -0x4000 gives 0.75. From yaw
    // 0x4000 up the value is 1 or more, and the next line brings it down to between 0 and 0.125.
    const f32 f0 = static_cast<f32>(131072 - (0x4000 - static_cast<s32>(yaw))) / 131072.0f;
    const f32 f = f0 < 1.0f ? f0 : f0 - 1.0f;
    s32 brake = static_cast<s32>(p->oscillationPhase * f * sModelSpinBrakingFactor);
    if (brake < kSpinLeastBrake + 1) {
        brake = kSpinLeastBrake;
    }
    yaw = static_cast<s16>(yaw - brake);
    const s16 standing = ModelTransform_StandingYaw(p);
    BattleScene_UpdateSecondaryModelTrailPosition(p, static_cast<s16>(brake));
    if (ModelTransform_InYawWindow(yaw, standing, static_cast<s16>(brake))) {
        // The window may match a little off the standing yaw, so the remainder is removed before
        // the transform ends.
        yaw = standing;
        ModelTransform_End(p);
        BattleScene_HideParticipantSecondaryModels(p);
    }
}

void BattleAnim_Move066(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move066Start(owner, p);
        break;
    case 1:
        BattleAnim_Move066Continue(owner, p);
        break;
    case 2:
        BattleAnim_Move066End(owner, p);
        break;
    default:
        break;
    }
}

// ---- 5 move 91: spin and sink under ground ----

void BattleAnim_Move091Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    SpinStart(p);
}

void BattleAnim_Move091Continue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    SpinUp(p, kMove091TopPhase);
}

// Spins on at the speed SpinUp reached while the model goes down. The depth is measured in model
// heights: a height of 40 heads for -104 and ends at -100 or lower.
void BattleAnim_Move091SinkUnderground(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    const s16 phase = p->oscillationPhase;
    p->displayObject.rotation.y = static_cast<s16>(p->displayObject.rotation.y - phase);
    BattleScene_UpdateSecondaryModelTrailPosition(p, phase);
    const f32 height = BattleScene_GetParticipantHeight(p);
    BattleAnim_ApproachF(&p->displayObject.position.y, kMove091SinkGoal * height, 0.04f);
    if (p->displayObject.position.y <= kMove091SinkEnd * height) {
        // Pitch and roll are cleared and the yaw returns to standing, but the position stays below
        // ground. A caller that wants the creature seen again has to place it.
        p->displayObject.rotation = {0, ModelTransform_StandingYaw(p), 0};
        ModelTransform_End(p);
        BattleScene_HideParticipantSecondaryModels(p);
    }
}

void BattleAnim_Move091(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move091Start(owner, p);
        break;
    case 1:
        BattleAnim_Move091Continue(owner, p);
        break;
    case 2:
        BattleAnim_Move091SinkUnderground(owner, p);
        break;
    default:
        break;
    }
}

// ---- 6 move 97: dash to and fro ----

void BattleAnim_Move097Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    p->animationState = 0;
    p->oscillationAmplitude = 0.0f;
    p->oscillationVelocityEasePhase = 0;
    p->oscillationPhase = 0;
    ModelTransform_Place(p);
    BattleScene_ShowSecondaryModelsStaggeredFrame(p);
    p->modelTransformTimer = 1;
}

void BattleAnim_Move097Continue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    Move097Swing(p, kMove097Reach);
    // Swings widen until the amplitude passes 49, one short of the goal, so the stage doesn't wait
    // for exactly 50.
    if (p->oscillationAmplitude > kMove097Reach - 1.0f) {
        p->modelTransformTimer = 2;
    }
}

// The same swing with a goal of zero. The phase carries on from the stage before, so the motion
// has no jump as it dies down.
void BattleAnim_Move097End(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    Move097Swing(p, 0.0f);
    if (p->oscillationAmplitude <= 0.5f) {
        // Up to half a unit of swing can be left at this point. Placing the model again removes
        // it.
        ModelTransform_Place(p);
        ModelTransform_End(p);
        BattleScene_HideParticipantSecondaryModels(p);
    }
}

void BattleAnim_Move097(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move097Start(owner, p);
        break;
    case 1:
        BattleAnim_Move097Continue(owner, p);
        break;
    case 2:
        BattleAnim_Move097End(owner, p);
        break;
    default:
        break;
    }
}

// ---- 7 move 104: orbiting copies ----

void BattleAnim_Move104Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    BattleScene_ShowSecondaryModelsAtMainTransform(p);
    p->move104Timer = 0;
    ModelTransform_Place(p);
    p->modelTransformTimer = 1;
}

void BattleAnim_Move104Continue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    BattleScene_UpdateSecondaryModelOrbit(p);
    // The start frame sets the count to zero and doesn't orbit, so the copies circle for 60 calls
    // and are hidden on the last of them.
    p->move104Timer++;
    if (p->move104Timer >= kMove104Frames) {
        ModelTransform_End(p);
        BattleScene_HideParticipantSecondaryModels(p);
    }
}

void BattleAnim_Move104(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move104Start(owner, p);
        break;
    case 1:
        BattleAnim_Move104Continue(owner, p);
        break;
    default:
        break;
    }
}

// ---- 8 move 69: toss (the camera rolls until the battle flow restores the user) ----

void BattleAnim_Move069Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    // oscillationAngularVelocity holds the camera's roll angle in this move, and
    // oscillationVelocityEasePhase the roll's speed. Both start at zero, so the roll begins from
    // upright.
    p->oscillationAngularVelocity = 0;
    p->animationState = 0;
    p->oscillationAmplitude = 0.0f;
    p->oscillationVelocityEasePhase = 0;
    p->oscillationPhase = 0;
    ModelTransform_Place(p);
    p->modelTransformTimer = 1;
}

// The speed is stepped first and then used as the step of the angle, so the roll gathers pace
// toward half a turn. No stage ends this transform, and the camera keeps the last up direction.
void BattleAnim_Move069Continue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    BattleAnim_StepToS16(&p->oscillationVelocityEasePhase, kMove069TopEase, 60);
    BattleAnim_StepToS16(&p->oscillationAngularVelocity, static_cast<s16>(-0x8000), p->oscillationVelocityEasePhase);
    // Without a scene or camera only the roll is skipped. The angle still advances and the height
    // is still held at zero or above.
    CameraNode* camera = gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->camera : nullptr;
    if (camera != nullptr) {
        const Vec3f& eye = camera->view.eyePosition;
        const Vec3f& at = camera->view.targetPosition;
        f32 kx = at.x - eye.x;
        f32 ky = at.y - eye.y;
        f32 kz = at.z - eye.z;
        const f32 length = sqrtf(kx * kx + ky * ky + kz * kz);
        // An eye on its target has no view direction to roll about.
        if (length > 0.0f) {
            kx /= length;
            ky /= length;
            kz /= length;
            const auto theta = static_cast<u16>(p->oscillationAngularVelocity);
            const f32 s = GameMath::Sin(theta);
            const f32 c = GameMath::Cos(theta);
            // Turns the world's up vector {0, 1, 0} about the view direction, which must have unit
            // length. An angle of 0 gives {0, 1, 0} back; half a turn with a level view gives {0,
            // -1, 0}, upside down.
            camera->view.upDirection = {kx * ky * (1.0f - c) - kz * s, ky * ky * (1.0f - c) + c,
                                        kx * s + kz * ky * (1.0f - c)};
        }
    }
    if (p->displayObject.position.y < 0.0f) {
        p->displayObject.position.y = 0.0f;
    }
}

void BattleAnim_Move069(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move069Start(owner, p);
        break;
    case 1:
        BattleAnim_Move069Continue(owner, p);
        break;
    default:
        break;
    }
}

} // extern "C"
