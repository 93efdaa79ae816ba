// Transforms that resize the model or ride it on the water: the move-107 and move-110 shrinks, the move-96 squash,
// the two hit reactions and the move-57 wave ride.
#include "game/battle/anim/anim_math.h"
#include "game/battle/geometry/lasso_strip.h"
#include "game/battle/geometry/water_grid.h"
#include "game/battle/models/afterimages.h"
#include "game/battle/models/model_transform_steps.h"
#include "game/battle/models/model_transforms.h"
#include "game/battle/participants.h"
#include "game/math/math_helpers.h"

#include <cstdlib>

namespace {

// Shared by move 107 as its goal and by ScaleBaseOf as the rest size, so a creature hit while
// shrunk settles on the size the shrink aims for.
constexpr f32 kShrunkScale = 0.65f;
constexpr f32 kMove110Vanished = 0.001f;
constexpr s16 kMove096EaseStep = 45;
// A quarter turn in binary angle, where the sine peaks at 1 and the stretch is at its fullest.
constexpr s32 kMove096SwingTop = 0x4000;
constexpr s32 kMove020Frames = 151;
constexpr s32 kMove057Frames = 200;
constexpr f32 kMove057RideHeight = 5.0f;
// The console's degrees to binary angle factor (65536 / 360, truncated).
constexpr s32 kDegreesToAngle = 182;

// The hit reactions' rest size: a shrunk creature keeps its smaller size.
f32 ScaleBaseOf(const ActiveVorplin* p) {
    // A nonzero scaleResize gives exactly kShrunkScale. Move 20's reaction compares the result
    // with that constant by equality, so return the constant itself and not a computed size.
    return p->state.runtime.scaleResize != 0 ? kShrunkScale : 1.0f;
}

// Parks the current scale in modelTransform.rotation, which holds sizes and not angles until the
// transform ends. BattleAnim_Move096End copies it back.
void ScaleKeep(ActiveVorplin* p) {
    p->modelTransform.rotation = p->displayObject.scale;
}

// Height moves against width and depth: base 1 and s 0.4 give {0.6, 1.4, 0.6}, tall and thin. A
// negative s flattens the model instead.
void ScaleSquash(ActiveVorplin* p, f32 base, f32 s) {
    p->displayObject.scale = {base - s, base + s, base - s};
}

// Height and pitch are set afresh from the water under the model's x and z, so nothing builds up
// from frame to frame and the ride can be called any number of times.
void Move057Ride(ActiveVorplin* p) {
    Vec3f& position = p->displayObject.position;
    f32 slope = 0.0f;
    const f32 height = Move057TerrainGrid_SampleHeightAndSlope(position.x, position.z, &slope);
    position.y = height + kMove057RideHeight + ActiveVorplin_GetModelDimensions(p)->groundY;
    // The slope is cut to whole degrees before scaling: 12.7 becomes 12, then 12 * 182 = 2184.
    p->displayObject.rotation.x = static_cast<s16>(GameMath::TruncS32(slope) * kDegreesToAngle);
}

} // namespace

extern "C" {

// ---- 9 move 107: shrink with two copies ----

void BattleAnim_Move107Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    // Only a model at exactly full height may shrink. Otherwise the transform ends at once, before
    // the copies are shown, and the scale is left as it was.
    if (p->displayObject.scale.y != 1.0f) {
        ModelTransform_End(p);
        return;
    }
    BattleScene_ShowSecondaryModelsAtMainPose(p);
    p->modelTransformTimer = 1;
}

void BattleAnim_Move107Continue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    Vec3f& scale = p->displayObject.scale;
    BattleAnim_ApproachF(&scale.x, kShrunkScale, 0.04f);
    BattleAnim_ApproachF(&scale.y, kShrunkScale, 0.04f);
    BattleAnim_ApproachF(&scale.z, kShrunkScale, 0.04f);
    // The copies decide when the move ends, not the scale. When their step returns 1 the model
    // keeps the size it has reached by then.
    if (BattleAnim_StepMove107Afterimages(p) == 1) {
        ModelTransform_End(p);
        BattleScene_HideParticipantSecondaryModels(p);
    }
}

// modelTransformTimer is the stage number, not a clock: 0 runs the start and each stage sets the
// next one. Values without a case do nothing. The other dispatchers work the same way.
void BattleAnim_Move107(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move107Start(owner, p);
        break;
    case 1:
        BattleAnim_Move107Continue(owner, p);
        break;
    default:
        break;
    }
}

// ---- 12 move 110: shrink away (stays until cleaned up) ----

void BattleAnim_Move110Continue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    Vec3f& scale = p->displayObject.scale;
    scale.x = Math_StepToF(scale.x, 0.0f, 0.05f, 0.05f);
    scale.y = Math_StepToF(scale.y, 0.0f, 0.05f, 0.05f);
    scale.z = Math_StepToF(scale.z, 0.0f, 0.05f, 0.05f);
    // Once the height is 0.1 or less all three axes jump to 0.001. Later calls step down from
    // there and are set to 0.001 again, so the model holds that tiny size and is not left at zero.
    // No stage here ends the transform.
    if (scale.y <= 0.1f) {
        scale = {kMove110Vanished, kMove110Vanished, kMove110Vanished};
    }
}

// Takes the first shrinking step itself, so the start frame already shows a smaller model.
void BattleAnim_Move110Start(ActiveVorplin* owner, ActiveVorplin* p) {
    BattleAnim_Move110Continue(owner, p);
    p->modelTransformTimer = 1;
}

void BattleAnim_Move110(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move110Start(owner, p);
        break;
    case 1:
        BattleAnim_Move110Continue(owner, p);
        break;
    default:
        break;
    }
}

// ---- 13 move 96: squash and wobble back ----

void BattleAnim_Move096Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    p->oscillationPhase = 0;
    p->oscillationAmplitude = 0.4f;
    ScaleKeep(p);
    // Starts at 409. The first Continue call adds 45 before using it, so the first speed comes
    // from phase 454: sin is about 0.0435, times 2730 gives 118.
    p->oscillationVelocityEasePhase = 364 + kMove096EaseStep;
    p->modelTransformTimer = 1;
}

// The ease phase sets the speed, and the speed moves the swing phase toward a quarter turn. The
// height therefore rises slowly at first and then faster, up to about 1.4 with the width near 0.6.
void BattleAnim_Move096Continue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    if (static_cast<u16>(p->oscillationVelocityEasePhase) < 0x8000) {
        p->oscillationVelocityEasePhase = static_cast<s16>(p->oscillationVelocityEasePhase + kMove096EaseStep);
    }
    // 182 * 15 is 2730, so the swing phase advances by at most fifteen degrees a frame.
    p->oscillationAngularVelocity = static_cast<s16>(
        GameMath::TruncS32(GameMath::Sin(static_cast<u16>(p->oscillationVelocityEasePhase)) * 182.0f * 15.0f));
    if (static_cast<u16>(p->oscillationPhase) <= kMove096SwingTop) {
        p->oscillationPhase = static_cast<s16>(p->oscillationPhase + p->oscillationAngularVelocity);
    }
    const f32 s = GameMath::Sin(static_cast<u16>(p->oscillationPhase)) * p->oscillationAmplitude;
    ScaleSquash(p, 1.0f, s);
    if (static_cast<u16>(p->oscillationPhase) >= kMove096SwingTop) {
        // The wobble starts at 5460, thirty degrees a frame, whatever speed the ease had reached.
        p->oscillationAngularVelocity = 5460;
        p->modelTransformTimer = 2;
    }
}

// Keeps swinging from the peak. On each frame where the stretch is 0.01 or less, the swing speeds
// up and loses a fifth of its amplitude, so the wobble gets quicker and smaller.
void BattleAnim_Move096End(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    p->oscillationPhase = static_cast<s16>(p->oscillationPhase + p->oscillationAngularVelocity);
    f32 s = GameMath::Sin(static_cast<u16>(p->oscillationPhase)) * p->oscillationAmplitude;
    if (s <= 0.01f) {
        // Going from 0.4 to 0.01 or less takes 17 cuts by 0.8, so the speed ends at 5460 + 17 *
        // 1092 = 24024, which still fits an s16.
        p->oscillationAngularVelocity = static_cast<s16>(p->oscillationAngularVelocity + 1092);
        p->oscillationAmplitude *= 0.8f;
        s = GameMath::Sin(static_cast<u16>(p->oscillationPhase)) * p->oscillationAmplitude;
    }
    ScaleSquash(p, 1.0f, s);
    if (p->oscillationAmplitude <= 0.01f) {
        // The wobble is centred on 1.0 whatever the model's own size, so the scale kept at the
        // start has to be put back here.
        p->displayObject.scale = p->modelTransform.rotation;
        ModelTransform_End(p);
    }
}

void BattleAnim_Move096(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move096Start(owner, p);
        break;
    case 1:
        BattleAnim_Move096Continue(owner, p);
        break;
    case 2:
        BattleAnim_Move096End(owner, p);
        break;
    default:
        break;
    }
}

// ---- 15 Squish hit reaction ----

void BattleAnim_SquishHitReactionStart(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    p->oscillationAngularVelocity = 1820;
    p->oscillationAmplitude = 0.4f;
    ScaleKeep(p);
    p->modelTransformTimer = 1;
}

// Here oscillationAngularVelocity is the angle itself, growing by 3276 a frame and wrapping as an
// s16.
void BattleAnim_SquishHitReactionContinue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    p->oscillationAngularVelocity = static_cast<s16>(p->oscillationAngularVelocity + 3276);
    p->oscillationAmplitude = Math_StepToF(p->oscillationAmplitude, 0.0f, 0.02f, 0.02f);
    // Widening to s32 first keeps abs valid for -32768. The magnitude lies in 0 to 0x8000, so the
    // sine of its negative is never above zero: the model is only pressed flat, never stretched.
    const s32 magnitude = std::abs(static_cast<s32>(p->oscillationAngularVelocity));
    const f32 s = GameMath::Sin(static_cast<u16>(-magnitude)) * p->oscillationAmplitude;
    const f32 base = ScaleBaseOf(p);
    ScaleSquash(p, base, s);
    if (p->oscillationAmplitude <= 0.01f) {
        p->displayObject.scale = {base, base, base};
        ModelTransform_End(p);
    }
}

void BattleAnim_SquishHitReaction(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_SquishHitReactionStart(owner, p);
        break;
    case 1:
        BattleAnim_SquishHitReactionContinue(owner, p);
        break;
    default:
        break;
    }
}

// ---- 16 move 20 hit reaction: squeezed while the wrap tightens ----

void BattleAnim_Move020HitReactionStart(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    p->oscillationAngularVelocity = 0x4000;
    p->oscillationAmplitude = 0.1f;
    ScaleKeep(p);
    // This reaction counts its frames in move104Timer, so it can't share a participant with a
    // running move 104.
    p->move104Timer = 0;
    p->modelTransformTimer = 1;
}

void BattleAnim_Move020HitReactionContinue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    // As the strip's fade ratio falls from 1 to 0, the squeeze r grows from 0 to 1. At r = 1 the
    // goal is {0.4, 1.6, 0.4} at full size, or {0.35, 0.95, 0.35} for a shrunk creature.
    const f32 r = 1.0f - Strip400_GetTailFadeRatio();
    const f32 base = ScaleBaseOf(p);
    const f32 reach = base == kShrunkScale ? 0.3f : 0.6f;
    Vec3f& scale = p->displayObject.scale;
    BattleAnim_ApproachF(&scale.x, base - reach * r, 0.5f);
    BattleAnim_ApproachF(&scale.y, base + reach * r, 0.5f);
    BattleAnim_ApproachF(&scale.z, base - reach * r, 0.5f);
    // The start frame is the first; the reaction ends on its 151st whatever the wrap does.
    p->move104Timer++;
    if (p->move104Timer >= kMove020Frames - 1) {
        scale = {base, base, base};
        ModelTransform_End(p);
    }
}

void BattleAnim_Move020HitReaction(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move020HitReactionStart(owner, p);
        break;
    case 1:
        BattleAnim_Move020HitReactionContinue(owner, p);
        break;
    default:
        break;
    }
}

// ---- 10 move 57: ride the wave ----

void BattleAnim_Move057Start(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    // animationState counts the ride's frames. The start is frame 1 and already rides, so the
    // model is on the water for 199 frames and lands on the 200th.
    p->animationState = 1;
    Move057Ride(p);
    p->modelTransformTimer = 1;
}

void BattleAnim_Move057Continue(ActiveVorplin* /*owner*/, ActiveVorplin* p) {
    p->animationState++;
    if (p->animationState >= kMove057Frames) {
        // The ride overwrote height and pitch, so both return to standing values here. The x and z
        // position isn't touched.
        p->displayObject.position.y = ActiveVorplin_GetModelDimensions(p)->groundY;
        p->displayObject.rotation.x = 0;
        ModelTransform_End(p);
        return;
    }
    Move057Ride(p);
}

void BattleAnim_Move057(ActiveVorplin* owner, ActiveVorplin* p) {
    switch (p->modelTransformTimer) {
    case 0:
        BattleAnim_Move057Start(owner, p);
        break;
    case 1:
        BattleAnim_Move057Continue(owner, p);
        break;
    default:
        break;
    }
}

} // extern "C"
