/*
 * Winds a ribbon of vertex pairs round the current owner's bone and tightens it in repeated pulls.
 * Init must come first, since it sets the duration and radii that the rest reads. Each update then
 * advances the frame and reshapes the pairs in use, and the draw turns the stored positions into a
 * strip. The radius of a pair carries over from one update to the next, so an extra update alters
 * the shape and not just the timing.
 */
#include "game/battle/geometry/lasso_strip.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Gfx* sStrip400SetupDisplayList = nullptr;

namespace {

// The phases are counted back from this end: the pull starts after frame 70 - 52 = 18, and the
// release runs from frame 26 to 70 - 40 = 30.
constexpr s16 kLassoDuration = 70;
constexpr s16 kLassoLoops = 20;
constexpr s16 kLassoAlphaCap = 200;
constexpr s16 kLassoGrowth = 6;

// The radius change and the wobble of pair phase u at the current frame.
f32 LassoShapeRadius(f32 radius, s32 u, f32* wobble) {
    const s16 f = gMoveGeometry.trailState.frame;
    const s16 d = gMoveGeometry.trailState.duration;
    if (f <= d - 52) {
        // 60 pi over 200 pairs is 30 whole waves, so pair phase 199 runs on into 0 without a step.
        const f32 wind = std::sin(u * 188.4955644607544f / 200.0f);
        *wobble = wind;
        return radius + wind;
    }
    if (f <= d - 45) {
        *wobble = 0.1f * std::sin(u * 251.32741928100586f / 200.0f);
        // At scale 1 a radius of 40 goes to 32, 24 and then 20, where the floor holds it.
        return std::max(radius - 8.0f, gMoveGeometry.trailState.minRadius);
    }
    // Lies between 1 and 3, so the radius grows on every release frame.
    const f32 release = std::sin(u * 251.32741928100586f / 200.0f) + 2.0f;
    *wobble = release;
    return radius + release;
}

} // namespace

extern "C" {

void LassoHit_Init(f32 x, f32 y, f32 z, f32 scale, u8 innerR, u8 innerG, u8 innerB, u8 outerR, u8 outerG, u8 outerB) {
    gMoveGeometry.trailState.frame = 0;
    gMoveGeometry.trailState.loopCount = 0;
    gMoveGeometry.trailState.duration = kLassoDuration;
    gMoveGeometry.trailState.startPos = {x, y, z};
    gMoveGeometry.trailState.startRadius = 40.0f * scale;
    gMoveGeometry.trailState.minRadius = 20.0f * scale;
    gMoveGeometry.trailState.scale = scale;
    gMoveGeometry.trailState.fadeScale = 1.0f;
    gMoveGeometry.trailState.pointCount = 0;
    gMoveGeometry.trailState.alpha = 0;
    gMoveGeometry.trailState.innerColor = {innerR, innerG, innerB};
    gMoveGeometry.trailState.outerColor = {outerR, outerG, outerB};
    for (Strip400Node& p : gMoveGeometry.trailPoints) {
        p.position = {x, y, z};
        p.radius = 40.0f * scale;
    }
}

s32 LassoHit_Update(void) {
    Strip400State& s = gMoveGeometry.trailState;
    s.frame++;
    if (s.frame > s.duration) {
        return -1;
    }
    // Frame 31 becomes 18, so a loop takes 13 updates: 30 + 20 x 13 = 290 updates return 0 and the
    // next returns -1.
    if (s.frame > s.duration - 40) {
        // Back to the start of the pull: the lasso tightens again.
        s.frame = static_cast<s16>(s.duration - 52);
        s.loopCount++;
        if (s.loopCount > kLassoLoops) {
            return -1;
        }
    } else if (s.frame < 30) {
        s.alpha = std::min<s16>(static_cast<s16>(s.alpha + 10), kLassoAlphaCap);
    }
    Vec3f bone;
    BattleAnim_GetCurrentOwnerBonePosition(&bone);
    s.pointCount = std::min<s16>(static_cast<s16>(s.pointCount + kLassoGrowth), STRIP400_PAIRS);
    for (s32 i = 0; i < s.pointCount; i++) {
        // Adding the frame makes the winding run along the strip while each radius stays with its
        // pair.
        const s32 u = (i + s.frame) % STRIP400_PAIRS;
        Strip400Node& inner = gMoveGeometry.trailPoints[2 * i];
        Strip400Node& outer = gMoveGeometry.trailPoints[2 * i + 1];
        f32 wobble = 0.0f;
        const f32 r = LassoShapeRadius(inner.radius, u, &wobble);
        inner.radius = r;
        // 22 pi and 4 pi over the 200 pairs: 11 turns round the bone while the height rises and
        // falls twice.
        const f32 a = u * 69.11504030227661f / 200.0f;
        const f32 b = u * 12.566370964050293f / 200.0f;
        const f32 x = bone.x + r * std::sin(a);
        const f32 z = bone.z + r * std::cos(a);
        const f32 y = bone.y + 0.7f * r * std::sin(b);
        inner.position = {x, y + wobble, z};
        outer.position = {x, y + 2.0f * std::sin(3.0f * b) + wobble, z};
    }
    return 0;
}

Gfx* Strip400_Draw(Gfx* gfx) {
    const Strip400State& s = gMoveGeometry.trailState;
    if (s.pointCount <= 1) {
        return gfx;
    }
    auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(s.pointCount * 2, "lasso strip");
    if (vtx == nullptr) {
        return gfx;
    }
    std::memset(vtx, 0, sizeof(Vtx) * s.pointCount * 2);
    gMoveGeometry.trailState.vtx = vtx;
    const auto alpha = static_cast<u8>(s.alpha & 0xFF);
    for (s32 i = 0; i < s.pointCount * 2; i++) {
        const Vec3f& p = gMoveGeometry.trailPoints[i].position;
        const Color_RGB8& c = (i & 1) == 0 ? s.innerColor : s.outerColor;
        BattleGeometry::SetVertex(&vtx[i], p.x, p.y, p.z, c.r, c.g, c.b, (i & 1) == 0 ? alpha : alpha / 2);
        vtx[i].v.ob[1] = std::max<s16>(vtx[i].v.ob[1], 0);
    }
    const Vtx* dl = BattleGeometry::PrepareVertices(vtx, s.pointCount * 2);
    BattleGeometry::AppendDataList(&gfx, sStrip400SetupDisplayList);
    for (s32 i = 0; i < s.pointCount - 1; i++) {
        // Slots 0 and 1 hold pair i, 2 and 3 pair i + 1, so neighbouring quads share an edge.
        BattleGeometry::AppendVertices(&gfx, &dl[2 * i], 4, 0);
        BattleGeometry::AppendTwoTriangles(&gfx, 0, 2, 1, 2, 3, 1);
    }
    return gfx;
}

f32 Strip400_GetTailFadeRatio(void) {
    const Strip400State& s = gMoveGeometry.trailState;
    // A scale of 0 makes both radii 0, and the test avoids that division. At scale 1 a radius of
    // 20 gives 40 / 60, about 0.67.
    if (s.frame >= s.duration - 52 && s.minRadius != 0.0f) {
        return 2.0f * gMoveGeometry.trailPoints[0].radius / (s.minRadius + s.startRadius);
    }
    return 1.0f;
}

} // extern "C"
