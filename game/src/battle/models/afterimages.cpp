/*
 * Moves, fades and shrinks up to three copies of a participant's model around its body. A show
 * function makes the copies visible and sets their start values, then a per-frame function carries
 * them on: the orbit follows the start at the main transform, the trail follows the staggered
 * start, and the shrink follows the start at the main pose. Position, alpha, orbit angle and the
 * minimized mark live in the participant's own afterimage records, so each update builds on what
 * the start and the frames before it left there.
 */
#include "game/battle/models/afterimages.h"

#include "game/battle/anim/anim_math.h"
#include "game/battle/models/model_transforms.h"
#include "game/battle/participants.h"
#include "game/math/math_helpers.h"

#include <cstdlib>

namespace {

constexpr int kAfterimageCount = 3;
constexpr u8 kOrbitAlpha = 60;
constexpr s16 kOrbitTopSpeed = 910;
// Fractions of the model radius, one for each copy; a negative one puts its copy on the other side
// of the body for the same sine.
constexpr f32 kOrbitReach[kAfterimageCount] = {0.3f, -0.4f, -0.2f};
// The share of the distance that remains after a frame: a copy 100 units from the body ends up 50
// away for the first and 40 for the second.
constexpr f32 kTrailKeep[2] = {0.5f, 0.4f};
constexpr f32 kTrailTurn[2] = {0.98f, 0.96f};
constexpr f32 kMove107Minimized = 0.68f;

DisplayObject& AfterimageObject(ActiveVorplin* p, int i) {
    return p->afterimages[i].displayObject;
}

// The body's animation and frame, shared by its copies.
void AfterimageFollowAnimation(DisplayObject& copy, const DisplayObject& body) {
    copy.transformAnim = body.transformAnim;
}

// Alpha, the visible bit and the animation are left to the caller.
void AfterimageCopyBody(DisplayObject& copy, const DisplayObject& body) {
    copy.position = body.position;
    copy.rotation = body.rotation;
    copy.scale = body.scale;
}

} // namespace

extern "C" {

void BattleScene_HideParticipantSecondaryModels(ActiveVorplin* p) {
    for (VorplinAfterimage& afterimage : p->afterimages) {
        // Undoes the shrink of BattleAnim_StepMove107Afterimages; alpha, position and the orbit
        // values stay as they were.
        afterimage.displayObject.scale = {1.0f, 1.0f, 1.0f};
        afterimage.displayObject.node.flags &= ~1;
        afterimage.minimized = 0;
    }
}

void BattleScene_ShowSecondaryModelsAtMainTransform(ActiveVorplin* p) {
    // With 65536 to a full turn, 3640 is about 20 degrees, so the copies swing out of phase.
    constexpr s16 kOrbitStart[kAfterimageCount] = {0, 3640, -3640};
    for (int i = 0; i < kAfterimageCount; i++) {
        DisplayObject& copy = AfterimageObject(p, i);
        copy.node.flags |= 1;
        // The copies start invisible because the orbit update fades them in, 5 a frame up to 60,
        // which takes 12 frames.
        copy.alpha = 0;
        AfterimageCopyBody(copy, p->displayObject);
        p->afterimages[i].orbitAngle = kOrbitStart[i];
        p->afterimages[i].orbitSpeed = 0;
    }
}

void BattleScene_ShowSecondaryModelsAtMainPose(ActiveVorplin* p) {
    for (int i = 0; i < 2; i++) {
        DisplayObject& copy = AfterimageObject(p, i);
        copy.node.flags |= 1;
        copy.alpha = kOrbitAlpha;
        copy.scale = {1.0f, 1.0f, 1.0f};
        copy.position = p->displayObject.position;
        p->afterimages[i].minimized = 0;
    }
}

void BattleScene_ShowSecondaryModelsStaggeredFrame(ActiveVorplin* p) {
    constexpr u8 kStaggerAlpha[2] = {65, 61};
    for (int i = 0; i < 2; i++) {
        DisplayObject& copy = AfterimageObject(p, i);
        copy.node.flags |= 1;
        copy.alpha = kStaggerAlpha[i];
        AfterimageFollowAnimation(copy, p->displayObject);
        AfterimageCopyBody(copy, p->displayObject);
    }
}

// The sine of the orbit angle scales an offset along the body's yaw, so each copy swings to and
// fro on a line through the body instead of circling it. Scale and rotation keep the values given
// at the start.
void BattleScene_UpdateSecondaryModelOrbit(ActiveVorplin* p) {
    const f32 radius = BattleScene_GetParticipantModelRadiusScaled(p);
    for (int i = 0; i < kAfterimageCount; i++) {
        VorplinAfterimage& afterimage = p->afterimages[i];
        DisplayObject& copy = afterimage.displayObject;
        const s32 alpha = Math_StepToS32(copy.alpha, kOrbitAlpha, 5, 5);
        copy.alpha = static_cast<u8>(alpha);
        // Stepped twice, so the speed gains up to 200 a frame: 0, 200, 400, 600, 800, then the top
        // speed of 910.
        BattleAnim_StepToS16(&afterimage.orbitSpeed, kOrbitTopSpeed, 100);
        BattleAnim_StepToS16(&afterimage.orbitSpeed, kOrbitTopSpeed, 100);
        // The cast wraps the angle in 16 bits, and the sine below reads the same bits as unsigned.
        afterimage.orbitAngle = static_cast<s16>(afterimage.orbitAngle + afterimage.orbitSpeed);
        const f32 reach = GameMath::Sin(static_cast<u16>(afterimage.orbitAngle)) * radius * kOrbitReach[i];
        BattleAnim_Vec3fOffsetByPolarXZ(&copy.position, &p->displayObject.position, p->displayObject.rotation.y, reach);
        AfterimageFollowAnimation(copy, p->displayObject);
    }
}

void BattleScene_UpdateSecondaryModelTrailPosition(ActiveVorplin* p, s16 turn) {
    for (int i = 0; i < 2; i++) {
        DisplayObject& copy = AfterimageObject(p, i);
        AfterimageFollowAnimation(copy, p->displayObject);
        f32 distance = 0.0f;
        s16 pitch = 0;
        s16 yaw = 0;
        // The angles run from the body to the copy, so the copy stays in its direction and only
        // comes nearer.
        Vec3f body = p->displayObject.position;
        Vec3f at = copy.position;
        Vec3f_CalculateDistanceAngles(&body, &at, &distance, &pitch, &yaw);
        Camera_ComputeEyeFromAngles(&body, &copy.position, distance * kTrailKeep[i], pitch, yaw);
        // Only the size of the turn counts, since the step always goes toward the body's yaw: a
        // turn of -1000 gives steps of 980 and 960. The factors below 1 keep the result within
        // s16.
        const s32 step = std::abs(static_cast<s32>(kTrailTurn[i] * static_cast<f32>(turn)));
        copy.rotation.y = Math_StepToS(copy.rotation.y, p->displayObject.rotation.y, static_cast<s16>(step));
    }
}

s32 BattleAnim_StepMove107Afterimages(ActiveVorplin* p) {
    s32 minimized = 0;
    for (int i = 0; i < 2; i++) {
        VorplinAfterimage& afterimage = p->afterimages[i];
        DisplayObject& copy = afterimage.displayObject;
        copy.position = p->displayObject.position;
        BattleAnim_ApproachF(&copy.scale.x, 0.65f, sMove107ApproachSpeeds[i]);
        BattleAnim_ApproachF(&copy.scale.y, 0.65f, sMove107ApproachSpeeds[i]);
        BattleAnim_ApproachF(&copy.scale.z, 0.65f, sMove107ApproachSpeeds[i]);
        AfterimageFollowAnimation(copy, p->displayObject);
        if (copy.scale.y < kMove107Minimized) {
            // The mark stays set until a hide or a new start at the main pose clears it, so a copy
            // that got there first still counts while the other one shrinks.
            afterimage.minimized = 1;
        }
        minimized += afterimage.minimized;
    }
    return minimized == 2 ? 1 : 0;
}

} // extern "C"
