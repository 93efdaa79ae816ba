/*
 * Runs one frame of a participant's active model transform and holds the sway physics that several
 * of them use. BattleAnim_TickModelTransform picks the entry function by id, and that function
 * picks its phase by the timer: 0 sets up the start values and moves the timer to 1, 1 advances
 * the motion until an end test passes. ModelTransform_End then sets id and timer to 0, so the tick
 * does nothing until a new transform is set. The sway keeps thrust, damping and speeds in the
 * participant's record between frames, so the start phase must fill them before the first update.
 */
#include "game/battle/models/model_transforms.h"

#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/models/afterimages.h"
#include "game/battle/models/model_transform_steps.h"
#include "game/battle/participants.h"
#include "game/math/math_helpers.h"
#include "game/models/model_animation_events.h"

f32 sModelTransformConstants[2] = {};
f32 sModelSwayDamping = 0.0f;
f32 sOwnerSwayGains[2] = {};
f32 sBallSwayGains[2] = {};
f32 sMove107ApproachSpeeds[2] = {};
f64 sModelSpinBrakingFactor = 0.0;

namespace {

// The pull toward the floor of each sway variant.
constexpr f32 kOwnerSwayPull = -18.0f;
constexpr f32 kBallSwayPull = -20.0f;

constexpr f32 kBallThrowThrust = 20.0f;
// About 45 degrees, which splits the thrust evenly between up and forward.
constexpr s16 kBallThrowAngle = 8190;
constexpr s16 kBallLandAngle = 16380;
constexpr f32 kBallRestY = 2.5f;

constexpr f32 kMove019Top = 800.0f;
constexpr f32 kMove127Top = 300.0f;
constexpr s16 kSwayJumpAngle = 10922;

using TransformEntry = void (*)(ActiveVorplin*, ActiveVorplin*);

// The position is the id minus 1: BattleAnim_RunSway is id 11 and BattleAnim_Move127 id 14. A new
// entry goes at the end together with a higher count, since moving one changes which transform an
// id starts, and a missing one would leave a null pointer in the last slot.
constexpr TransformEntry kTransformEntries[MODEL_TRANSFORM_COUNT] = {
    BattleAnim_VorpBallThrow, BattleAnim_VorpBallLand, BattleAnim_Move019,           BattleAnim_Move066,
    BattleAnim_Move091,       BattleAnim_Move097,      BattleAnim_Move104,           BattleAnim_Move069,
    BattleAnim_Move107,       BattleAnim_Move057,      BattleAnim_RunSway,           BattleAnim_Move110,
    BattleAnim_Move096,       BattleAnim_Move127,      BattleAnim_SquishHitReaction, BattleAnim_Move020HitReaction,
};

bool SwayIsSide0(const ActiveVorplin* p) {
    return BattleScene_GetParticipantSideIndex(p) == 0;
}

// One sway step of the thrust and the two speeds; returns nothing, leaves the speeds in the record.
void SwayStepSpeeds(ActiveVorplin* p, f32 target, f32 delta, s16 angle, f32 pull, const f32 gains[2]) {
    // The drag below uses the thrust from before this frame's step, while the push uses the new
    // one.
    const f32 thrust = p->y;
    const f32 damping = p->rotationZ;
    p->y = Math_StepToF(thrust, target, delta, delta);
    // The thrust pushes only while it is below the target. Once it gets there the push is 0, and
    // pull and drag alone change the speeds, which turns a rise into a fall.
    const f32 e = p->y < target ? p->y : 0.0f;
    const f32 eSin = e * GameMath::Sin(static_cast<u16>(angle));
    const f32 eCos = e * GameMath::Cos(static_cast<u16>(angle));
    Vec3f& speeds = p->modelTransform.rotation;
    const f32 v = speeds.y;
    const f32 h = speeds.z;
    // The pull acts on the vertical speed alone; the horizontal one is only damped. For a thrown
    // ball with thrust 20, no push and a speed of 10, the new speed is 10 + gains[0] * (-20 - 200
    // * damping).
    speeds.y = v + eSin + gains[0] * (pull - (thrust * v + eSin) * damping);
    speeds.z = h + eCos + gains[1] * (-(thrust * h + eCos) * damping);
    speeds.x = 0.0f;
}

// The horizontal speed is spread over x and z by the heading, and the vertical speed goes straight
// into y.
void SwayMove(Vec3f* position, s16 heading, const Vec3f& speeds) {
    Vec3f step{0.0f, 0.0f, 0.0f};
    BattleAnim_Vec3fSetPolarXZ(&step, heading, speeds.z);
    position->x += step.x;
    position->y += speeds.y;
    position->z += step.z;
}

void SwayStartRise(ActiveVorplin* p, s16 angle) {
    // Both vectors are zeroed before the init call, which writes its start speeds into the same
    // rotation vector; the other way round they would be lost.
    BattleAnim_Vec3fSetZero(&p->modelTransform.translation);
    BattleAnim_Vec3fSetZero(&p->modelTransform.rotation);
    BattleAnim_InitSwayOffset(p, sModelTransformConstants[0], angle);
}

f32 SwayHeightAboveGround(const ActiveVorplin* p) {
    return p->displayObject.position.y - ActiveVorplin_GetModelDimensions(p)->groundY;
}

} // namespace

extern "C" {

void ModelTransform_End(ActiveVorplin* p) {
    ActiveVorplin_SetModelTransform(p, 0, 0);
}

void ModelTransform_Place(ActiveVorplin* p) {
    BattleScene_PositionParticipantModel(p);
    p->displayObject.rotation = {0, ModelTransform_StandingYaw(p), 0};
}

s16 ModelTransform_StandingYaw(const ActiveVorplin* p) {
    // A facing of -1 gives -0x4000, the same 16-bit angle as 0xC000.
    return static_cast<s16>(p->facingDirection * 0x4000);
}

s32 ModelTransform_InYawWindow(s16 yaw, s16 target, s16 step) {
    if (step > 0) {
        // The unsigned 16-bit difference makes the window work across the wrap: target -32768, yaw
        // 32767 and step 5 give a difference of 1, which is inside. A yaw just past the target
        // gives a huge difference and falls outside.
        return static_cast<u16>(target - yaw) < static_cast<u16>(step) ? 1 : 0;
    }
    // The step is widened before it is negated so that -32768 becomes 32768. A step of 0 leaves an
    // empty window and the result is 0.
    return static_cast<u16>(yaw - target) < static_cast<u16>(-static_cast<s32>(step)) ? 1 : 0;
}

void BattleAnim_TickModelTransform(s32 sideIndex) {
    if (sideIndex < 0 || sideIndex >= BATTLE_SIDES || gBattleParticipants.activeVorplin[sideIndex] == nullptr) {
        return;
    }
    ActiveVorplin* p = gBattleParticipants.activeVorplin[sideIndex];
    const s32 id = p->modelTransformId;
    if (id == 0) {
        return;
    }
    if (id < 1 || id > MODEL_TRANSFORM_COUNT) {
        Battle_ReportFault(BattleFault::EffectRow, "battle: model transform {} is no transform; it is cleared", id);
        // Clearing the id here means that the fault is reported once and not on every frame.
        ModelTransform_End(p);
        return;
    }
    // The owner and the animated participant are the same record on this path.
    kTransformEntries[id - 1](p, p);
}

// Splits the thrust into the first vertical and horizontal speeds: 20 at about 45 degrees gives
// roughly 14.1 for each. It also loads the damping that later updates read from the record.
void BattleAnim_InitSwayOffset(ActiveVorplin* p, f32 thrust, s16 angle) {
    p->y = thrust;
    p->modelTransform.rotation.y = thrust * GameMath::Sin(static_cast<u16>(angle));
    p->modelTransform.rotation.z = thrust * GameMath::Cos(static_cast<u16>(angle));
    p->rotationZ = sModelSwayDamping;
}

void BattleAnim_UpdateSway(ActiveVorplin* owner, ActiveVorplin* p, f32 target, f32 delta, s16 angle) {
    SwayStepSpeeds(p, target, delta, angle, kOwnerSwayPull, sOwnerSwayGains);
    // The model travels a quarter turn away from its own yaw, and the sum wraps in 16 bits.
    const auto heading = static_cast<s16>(owner->displayObject.rotation.y + 0x4000);
    SwayMove(&owner->displayObject.position, heading, p->modelTransform.rotation);
}

void BattleAnim_UpdateSwayPhysicsToTarget(ActiveVorplin* /*owner*/, ActiveVorplin* p, f32 target, f32 delta, s16 angle,
                                          s16 heading) {
    SwayStepSpeeds(p, target, delta, angle, kBallSwayPull, sBallSwayGains);
    // Only the ball moves; the participant's model stays where it is although the speeds are kept
    // in its record.
    SwayMove(&p->vorpBall.position, heading, p->modelTransform.rotation);
}

// ---- 1 Ball throw ----

void BattleAnim_VorpBallThrowStart(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    DisplayObject& ball = p->vorpBall;
    ball.node.flags |= 1;
    ball.position = {SwayIsSide0(p) ? 35.0f : -35.0f, 50.0f, -250.0f};
    BattleAnim_InitSwayOffset(p, kBallThrowThrust, kBallThrowAngle);
    ball.node.renderFlags &= ~0x20;
    ModelAnim_SetFrame(&ball, 0);
    p->modelTransformTimer = 1;
}

void BattleAnim_VorpBallThrowContinue(ActiveVorplin* owner, ActiveVorplin* p) {
    DisplayObject& ball = p->vorpBall;
    // With a target of 0 the thrust never pushes in flight, so the start speeds, the pull and the
    // drag shape the arc. The two headings lie about 6 degrees to either side of a quarter turn.
    BattleAnim_UpdateSwayPhysicsToTarget(owner, p, 0.0f, 0.0f, kBallThrowAngle, SwayIsSide0(p) ? 17472 : 15288);
    // Adds about 30 degrees around x and 20 around z each frame, wrapping in 16 bits.
    ball.rotation.x = static_cast<s16>(ball.rotation.x + 5461);
    ball.rotation.z = static_cast<s16>(ball.rotation.z + 3640);
    // The throw ends below height 0, where the ball is hidden.
    if (ball.position.y < 0.0f) {
        ball.node.flags &= ~1;
        ball.position.y = 0.0f;
        p->modelTransform.rotation.y = 0.0f;
        ModelTransform_End(p);
    }
}

void BattleAnim_VorpBallThrow(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_VorpBallThrowStart(owner, p);
        break;
    case 1:
        BattleAnim_VorpBallThrowContinue(owner, p);
        break;
    default:
        break;
    }
}

// ---- 2 Ball landing ----

void BattleAnim_VorpBallLandStart(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    DisplayObject& ball = p->vorpBall;
    ball.position = {static_cast<f32>(p->facingDirection) * -150.0f, 100.0f, 0.0f};
    // Without thrust the ball drops from rest; its first vertical speed is -20 *
    // sBallSwayGains[0].
    BattleAnim_InitSwayOffset(p, 0.0f, kBallLandAngle);
    ball.node.flags |= 1;
    ball.node.renderFlags &= ~0x20;
    ModelAnim_SetFrame(&ball, 0);
    p->modelTransformTimer = 1;
}

void BattleAnim_VorpBallLandContinue(ActiveVorplin* owner, ActiveVorplin* p) {
    DisplayObject& ball = p->vorpBall;
    ball.rotation.x = static_cast<s16>(ball.rotation.x + 5461);
    ball.rotation.z = static_cast<s16>(ball.rotation.z + 3640);
    // The heading of 0 has no effect because the horizontal speed stays 0 for the whole fall.
    BattleAnim_UpdateSwayPhysicsToTarget(owner, p, 0.0f, 0.0f, 0x4000, 0);
    if (ball.position.y < 0.0f) {
        // The spin is replaced by a fixed pose for the side, and unlike after the throw the ball
        // stays visible at its rest height.
        ball.rotation = {0, static_cast<s16>(SwayIsSide0(p) ? 0x4000 : 0xC000), 0};
        p->modelTransform.rotation.y = 0.0f;
        ball.position.y = kBallRestY;
        ModelTransform_End(p);
    }
}

void BattleAnim_VorpBallLand(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_VorpBallLandStart(owner, p);
        break;
    case 1:
        BattleAnim_VorpBallLandContinue(owner, p);
        break;
    default:
        break;
    }
}

// ---- 3 move 19: rise out of the picture ----

void BattleAnim_Move019Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    // At 0x4000 the sine is 1 and the cosine practically 0, so the whole thrust goes upward.
    SwayStartRise(p, 0x4000);
    BattleScene_ShowSecondaryModelsStaggeredFrame(p);
    p->modelTransformTimer = 1;
}

void BattleAnim_Move019Continue(ActiveVorplin* owner, ActiveVorplin* p) {
    BattleAnim_UpdateSway(owner, p, 7.0f, 0.1f, 0x4000);
    // Runs after the body has moved, so the copies close in on its new position. The turn of 0
    // gives them a yaw step of 0.
    BattleScene_UpdateSecondaryModelTrailPosition(p, 0);
    if (SwayHeightAboveGround(p) >= kMove019Top) {
        p->modelTransform.rotation.y = 0.0f;
        // The transform ends with the model still at the top; nothing here puts it back on its
        // spot.
        ModelTransform_End(p);
        BattleScene_HideParticipantSecondaryModels(p);
    }
}

void BattleAnim_Move019(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move019Start(owner, p);
        break;
    case 1:
        BattleAnim_Move019Continue(owner, p);
        break;
    default:
        break;
    }
}

// ---- 14 move 127: rise and hold ----

void BattleAnim_Move127Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    SwayStartRise(p, 0x4000);
    p->modelTransformTimer = 1;
}

void BattleAnim_Move127Continue(ActiveVorplin* owner, ActiveVorplin* p) {
    BattleAnim_UpdateSway(owner, p, 3.0f, 0.01f, 0x4000);
    if (SwayHeightAboveGround(p) >= kMove127Top) {
        // Phase 2 does nothing and the id stays set, so the model hangs at this height until
        // something else changes the transform.
        p->modelTransformTimer = 2;
        p->modelTransform.rotation.y = 0.0f;
    }
}

void BattleAnim_Move127End(ActiveVorplin* /*owner*/, ActiveVorplin* /*p*/) {}

void BattleAnim_Move127(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move127Start(owner, p);
        break;
    case 1:
        BattleAnim_Move127Continue(owner, p);
        break;
    case 2:
        BattleAnim_Move127End(owner, p);
        break;
    default:
        break;
    }
}

// ---- 11 Sway jump ----

void BattleAnim_InitSway(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    // About 60 degrees: some 0.87 of the thrust goes up and half of it forward.
    SwayStartRise(p, kSwayJumpAngle);
    p->modelTransformTimer = 1;
}

void BattleAnim_StepSwayUntilGrounded(ActiveVorplin* owner, ActiveVorplin* p) {
    BattleAnim_UpdateSway(owner, p, 9.0f, 0.9f, kSwayJumpAngle);
    // Tests the position against 0 and not against the model's ground height; the model stays
    // where it came down.
    if (p->displayObject.position.y < 0.0f) {
        p->modelTransform.rotation.y = 0.0f;
        ModelTransform_End(p);
    }
}

void BattleAnim_RunSway(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_InitSway(owner, p);
        break;
    case 1:
        BattleAnim_StepSwayUntilGrounded(owner, p);
        break;
    default:
        break;
    }
}

// ---- Facing and ends ----

s32 BattleAnim_ApproachAngleAndCheckThreshold(ActiveVorplin* p, s16 step, s16 target) {
    s16& yaw = p->displayObject.rotation.y;
    // Because the yaw has just gone down by the step, the window catches the frame that reaches or
    // passes the target. With step 1000 and target 0, a yaw of 300 becomes -700 and gives 1, while
    // 1300 becomes 300 and gives 0.
    yaw = static_cast<s16>(yaw - step);
    return ModelTransform_InYawWindow(yaw, target, step);
}

void BattleAnim_ResetOwnerFacingAndExitStatusIdle(ActiveVorplin* p) {
    ModelTransform_Place(p);
    // Without a scene or camera only the up direction is skipped; the placement and the end still
    // happen.
    if (gBattleSceneRecord.battleScene != nullptr && gBattleSceneRecord.battleScene->camera != nullptr) {
        gBattleSceneRecord.battleScene->camera->view.upDirection = {0.0f, 1.0f, 0.0f};
    }
    ModelTransform_End(p);
}

void BattleScene_ResetParticipantModelFlags(ActiveVorplin* p) {
    // Unlike BattleAnim_ResetOwnerFacingAndExitStatusIdle, this leaves the model's position and
    // rotation and the camera alone.
    ModelTransform_End(p);
}

void BattleAnim_DrawParticleNoop(Particle* /*particle*/, CameraNode* /*camera*/) {}

} // extern "C"
