/*
 * Simulates and draws a flood as a height grid kept in gMoveGeometry. Init lays the grid flat and
 * can run some wave steps ahead of the first frame. After that, each Update drives row 0, lets the
 * heights spread to the later rows, moves the texture scrolls and refits the view quad to the
 * camera. Draw reads those results, so it shows the state of the latest Update, and it ends with a
 * curtain over the view when a lower corner of the quad is under the surface. The sampler reads
 * the same points to give other code the height and tilt at a spot.
 */
#include "game/battle/geometry/water_grid.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/scene/geo_node.h"
#include "port/engine/display_settings.h"

#include <algorithm>
#include <cmath>

// With the zeros given here the coupling stays 0 and no height spreads past row 0. The real values
// must be in place before Init is called with pre-steps, because those steps already read them.
f64 sMove057RampStep = 0.0;
f64 sMove057RampLateStep = 0.0;
f64 sMove057RampLimit = 0.0;
f32 sMove057RampReset = 0.0f;

namespace {

constexpr s32 kWaterSide = MOVE057_GRID_SIDE;
constexpr s32 kWaterDriveFrames = 60;
constexpr f32 kWaterTwoPi = 6.2831854820251465f;

// No bounds check: i and j must both be 0 to 15. Point (2, 3) is entry 35.
Move057WaterGridPoint& WaterPoint(s32 i, s32 j) {
    return gMoveGeometry.waterHeightMap.points[kWaterSide * i + j];
}

// Only row 0 gets height from outside the grid; the other rows get theirs through WaterSpread,
// which must therefore run after this.
void WaterDriveFirstRow() {
    Move057WaterHeightMap& map = gMoveGeometry.waterHeightMap;
    const s32 frame = map.frame;
    // UpdateWaves raises the frame before calling, so this phase covers frames 1 to 59.
    if (frame < kWaterDriveFrames) {
        for (s32 j = 0; j < kWaterSide; j++) {
            // The sine has a period of 15 in j + frame, so the crest travels along the row. A step
            // adds between about -20 and 40, and 10 on average, which makes the row climb while it
            // ripples.
            WaterPoint(0, j).position.y +=
                std::sin(static_cast<f32>((j + frame) % 15) * kWaterTwoPi / 15.0f) * 30.0f + 10.0f;
        }
        // The sum is made in double and narrowed once, so a small step is not rounded before it is
        // added.
        map.coupling = static_cast<f32>(map.coupling + sMove057RampStep);
        return;
    }
    // A 90-frame cycle of 70 frames ebb and 20 frames rise: frames 60 to 129 fall, 130 to 149
    // rise, 150 to 219 fall again.
    const bool rising = (frame - kWaterDriveFrames) % 90 >= 70;
    for (s32 j = 2; j <= 14; j++) {
        f32& y = WaterPoint(0, j).position.y;
        if (rising) {
            y += 30.0f;
        } else if (y > 0.0f) {
            // The fall stops at the floor: 100 goes to 60, but 25 goes to 0 and not to -15.
            y = std::max(y - 40.0f, 0.0f);
        }
    }
    map.coupling = static_cast<f32>(map.coupling + sMove057RampLateStep);
    // Past the limit the coupling drops back to the reset value and climbs again, so in this phase
    // the spread strength follows a sawtooth.
    if (map.coupling > sMove057RampLimit) {
        map.coupling = sMove057RampReset;
    }
}

// Each point follows its side neighbours and the one ahead of it; the one behind does not pull.
void WaterSpread() {
    // With coupling 0.2, a point at 10 with side neighbours at 20 and 10 and the previous row at
    // 40 has a pull of 40 and moves to 18. Its own weight is 1 - 3d, so a coupling above one third
    // makes a point overshoot its neighbours.
    const f32 d = gMoveGeometry.waterHeightMap.coupling;
    for (s32 i = 0; i < kWaterSide; i++) {
        for (s32 j = 0; j < kWaterSide; j++) {
            const f32 y = WaterPoint(i, j).position.y;
            f32 pull = 0.0f;
            if (j > 0) {
                pull += WaterPoint(i, j - 1).position.y - y;
            }
            if (j < kWaterSide - 1) {
                pull += WaterPoint(i, j + 1).position.y - y;
            }
            if (i > 0) {
                pull += WaterPoint(i - 1, j).position.y - y;
            }
            WaterPoint(i, j).nextHeight = y + d * pull;
        }
    }
    // Heights are replaced only after the whole grid is computed. Writing them in the first loop
    // would let later points read new values and make the result depend on the loop order.
    for (Move057WaterGridPoint& p : gMoveGeometry.waterHeightMap.points) {
        p.position.y = std::max(p.nextHeight, 0.0f);
    }
}

// A zero vector comes back unchanged, which avoids a division by zero when the camera's eye and
// target coincide.
Vec3f WaterNormalised(Vec3f v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 0.0f ? Vec3f{v.x / len, v.y / len, v.z / len} : v;
}

Vec3f WaterCross(const Vec3f& a, const Vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The mask keeps the scroll in 0 to 16383: 5 becomes 4, and 0 wraps to 16383.
s16 WaterScrollDown(s16 v) {
    return static_cast<s16>((v - 1) & 0x3FFF);
}

// halfUp points down the view (see BuildCameraBounds), so p1 and p2 are the bottom corners of the
// view rectangle. The curtain runs from them to the water height at the x and z of the top
// corners. Nothing is appended when both bottom corners are at or above the surface, or when no
// vertices can be had.
Gfx* WaterDrawCurtain(Gfx* gfx) {
    const CameraFacingQuad& q = gMoveGeometry.move057ViewQuad;
    const Vec3f p1{q.center.x - q.halfRight.x + q.halfUp.x, q.center.y - q.halfRight.y + q.halfUp.y,
                   q.center.z - q.halfRight.z + q.halfUp.z};
    const Vec3f p2{q.center.x + q.halfRight.x + q.halfUp.x, q.center.y + q.halfRight.y + q.halfUp.y,
                   q.center.z + q.halfRight.z + q.halfUp.z};
    f32 tilt;
    const f32 h1 = Move057TerrainGrid_SampleHeightAndSlope(p1.x, p1.z, &tilt);
    const f32 h2 = Move057TerrainGrid_SampleHeightAndSlope(p2.x, p2.z, &tilt);
    if (!(p1.y < h1 || h2 > p2.y)) {
        return gfx;
    }
    auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(4, "move 57 water curtain");
    if (vtx == nullptr) {
        return gfx;
    }
    const Vec3f lowLeft{q.center.x - q.halfRight.x - q.halfUp.x, h1, q.center.z - q.halfRight.z - q.halfUp.z};
    const Vec3f lowRight{q.center.x + q.halfRight.x - q.halfUp.x, h1, q.center.z + q.halfRight.z - q.halfUp.z};
    const Vec3f corners[4] = {lowLeft, lowRight, p1, p2};
    // 992 is 31 texels in the vertex format's units of 1/32 texel, so the quad spans the 32-texel
    // texture once.
    static constexpr s16 kCurtainTexCoords[4][2] = {{0, 0}, {992, 0}, {0, 992}, {992, 992}};
    for (s32 n = 0; n < 4; n++) {
        vtx[n] = {};
        BattleGeometry::SetVertex(&vtx[n], corners[n].x, corners[n].y, corners[n].z, 255, 255, 255, 255);
        vtx[n].v.tc[0] = kCurtainTexCoords[n][0];
        vtx[n].v.tc[1] = kCurtainTexCoords[n][1];
    }
    const s32 s = gMoveGeometry.move057ScrollC;
    BattleGeometry::AppendDataList(&gfx, sMove057CurtainSetupDisplayList);
    BattleGeometry::AppendI4Texture32(&gfx, BattleGeometry::Asset(186), 0, 0, 15, 0);
    BattleGeometry::AppendTileSizeQuarters(&gfx, 0, s, 0, s + 31, 31);
    BattleGeometry::AppendI4Texture32(&gfx, BattleGeometry::Asset(186), 1, 256, 14, 0);
    BattleGeometry::AppendTileSizeQuarters(&gfx, 1, -s, 0, 31 - s, 31);
    BattleGeometry::AppendVertices(&gfx, BattleGeometry::PrepareVertices(vtx, 4), 4, 0);
    BattleGeometry::AppendTwoTriangles(&gfx, 0, 2, 1, 2, 3, 1);
    return gfx;
}

} // namespace

Gfx* sMove057WaterSetupDisplayList = nullptr;
Gfx* sMove057CurtainSetupDisplayList = nullptr;

extern "C" {

// Pre-steps count toward the duration: with 40 of them and a duration of 100, 60 live steps
// remain. They do not move the scrolls. The view quad is built here only if there are pre-steps;
// otherwise the first Update builds it.
void Move057TerrainGrid_Init(s32 side, s16 preSteps, s16 duration) {
    Move057WaterHeightMap& map = gMoveGeometry.waterHeightMap;
    map.frame = 0;
    map.coupling = 0.0f;
    map.preSteps = preSteps;
    map.duration = duration;
    const f32 s = side < 0 ? -1.0f : 1.0f;
    for (s32 i = 0; i < kWaterSide; i++) {
        for (s32 j = 0; j < kWaterSide; j++) {
            Move057WaterGridPoint& p = WaterPoint(i, j);
            // For a side of 0 or more, x runs from -1640 at row 0 to 610 at row 15; a negative
            // side mirrors it, so the flood comes from the other end. z runs from -1600 to 1400
            // either way.
            p.position = {static_cast<f32>(150 * i - 1640) * s, 1.0f, static_cast<f32>(200 * j - 1600)};
            p.nextHeight = 1.0f;
            // The two side edges and the far row are transparent, so the sheet fades out there.
            // Row 0 keeps full alpha between its ends.
            p.alpha = j == 0 || j == kWaterSide - 1 || i == kWaterSide - 1 ? 0 : 255;
        }
    }
    gMoveGeometry.move057ScrollA = 0;
    gMoveGeometry.move057ScrollB = 8;
    gMoveGeometry.move057ScrollC = 0;
    if (preSteps > 0) {
        for (s32 n = 0; n < preSteps; n++) {
            Move057TerrainGrid_UpdateWaves();
        }
        Move057TerrainGrid_BuildCameraBounds(&gMoveGeometry.move057ViewQuad, 50.0f);
    }
}

// The scrolls and the quad advance even on a call that returns -1.
s32 Move057TerrainGrid_Update(void) {
    const s32 result = Move057TerrainGrid_UpdateWaves();
    gMoveGeometry.move057ScrollA = WaterScrollDown(gMoveGeometry.move057ScrollA);
    gMoveGeometry.move057ScrollB = WaterScrollDown(gMoveGeometry.move057ScrollB);
    gMoveGeometry.move057ScrollC = WaterScrollDown(gMoveGeometry.move057ScrollC);
    Move057TerrainGrid_BuildCameraBounds(&gMoveGeometry.move057ViewQuad, 50.0f);
    return result;
}

s32 Move057TerrainGrid_UpdateWaves(void) {
    gMoveGeometry.waterHeightMap.frame++;
    // With duration 100, calls 1 to 100 step the waves and call 101 returns -1, leaving the
    // heights as they are. The frame keeps counting on further calls.
    if (gMoveGeometry.waterHeightMap.frame > gMoveGeometry.waterHeightMap.duration) {
        return -1;
    }
    WaterDriveFirstRow();
    WaterSpread();
    return 0;
}

// Fits a rectangle across the view at the given distance beyond the near plane. Without a camera
// the quad keeps its previous contents.
void Move057TerrainGrid_BuildCameraBounds(CameraFacingQuad* quad, f32 distance) {
    const CameraNode* camera = BattleAnim_GetCameraContext();
    if (camera == nullptr) {
        return;
    }
    const Vec3f e = camera->view.eyePosition;
    const Vec3f t = camera->view.targetPosition;
    const Vec3f u = camera->view.upDirection;
    const f32 f = camera->perspective.verticalFieldOfView;
    const f32 reach = distance + camera->perspective.nearPlane;
    const Vec3f dir = WaterNormalised({t.x - e.x, t.y - e.y, t.z - e.z});
    quad->center = {e.x + dir.x * reach, e.y + dir.y * reach, e.z + dir.z * reach};
    // Half the field of view in radians: 30 degrees gives 15 degrees, about 0.262.
    const f32 halfAngle = f * kWaterTwoPi / 720.0f;
    const f32 h = std::cos(halfAngle) == 0.0f ? 0.0f : reach * std::tan(halfAngle);
    const f32 w = Port_WidenViewSpan(camera->perspective.aspect * std::fabs(h) * (f / 30.0f) * 1.2f);
    const Vec3f side = WaterCross(dir, u);
    const Vec3f right = WaterNormalised(side);
    // Crossing dir with side gives the reverse of the camera's up. Looking along -z with up +y,
    // side is +x and this is -y. The curtain relies on that direction, so flipping it here would
    // swap its top and bottom corners.
    const Vec3f up = WaterNormalised(WaterCross(dir, side));
    quad->halfRight = {right.x * w, right.y * w, right.z * w};
    quad->halfUp = {up.x * std::fabs(h), up.y * std::fabs(h), up.z * std::fabs(h)};
}

f32 Move057TerrainGrid_SampleHeightAndSlope(f32 x, f32 z, f32* rotationX) {
    // Truncated toward zero and not mirrored for side -1, as the move's ride expects.
    const s32 r = std::clamp(static_cast<s32>((x + 440.0f) / 150.0f) + 8, 0, 14);
    const s32 k = std::clamp(static_cast<s32>(z / 200.0f) + 8, 0, 14);
    const Vec3f p00 = WaterPoint(r, k).position;
    const Vec3f p10 = WaterPoint(r + 1, k).position;
    const Vec3f p01 = WaterPoint(r, k + 1).position;
    const Vec3f p11 = WaterPoint(r + 1, k + 1).position;
    auto flatDistance = [x, z](const Vec3f& p) { return std::hypot(x - p.x, z - p.z); };
    // p10 and p11 share their x, so this asks which z half of the cell holds the spot. Either base
    // is joined to p10 and p01, the same diagonal that Draw splits its cells along.
    const bool nearCorner = flatDistance(p11) >= flatDistance(p10);
    const Vec3f base = nearCorner ? p00 : p11;
    const Vec3f n =
        WaterCross({p10.x - base.x, p10.y - base.y, p10.z - base.z}, {p01.x - base.x, p01.y - base.y, p01.z - base.z});
    f32 height;
    if (n.y == 0.0f) {
        height = (base.y + p10.y + p01.y) / 3.0f;
    } else {
        height = base.y - ((x - base.x) * n.x + (z - base.z) * n.z) / n.y;
    }
    // The angle has 65536 units to a turn. The normal points down for one base corner and up for
    // the other, so angles past 90 degrees are folded by 180 to give the same tilt from both: 170
    // becomes -10.
    f32 tilt = static_cast<f32>(MathUtil_Atan2s(n.y, n.x)) * 360.0f / 65536.0f;
    if (tilt > 90.0f) {
        tilt -= 180.0f;
    }
    if (tilt < -90.0f) {
        tilt += 180.0f;
    }
    if (rotationX != nullptr) {
        *rotationX = tilt;
    }
    return height;
}

Gfx* Move057TerrainGrid_Draw(Gfx* gfx) {
    auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(kWaterSide * kWaterSide, "move 57 water");
    if (vtx == nullptr) {
        return gfx;
    }
    gMoveGeometry.waterHeightMap.vtx = vtx;
    for (s32 i = 0; i < kWaterSide; i++) {
        for (s32 j = 0; j < kWaterSide; j++) {
            const Move057WaterGridPoint& p = WaterPoint(i, j);
            Vtx* v = &vtx[kWaterSide * i + j];
            *v = {};
            BattleGeometry::SetVertex(v, p.position.x, p.position.y, p.position.z, 0, 0, 0,
                                      static_cast<u8>(p.alpha & 0xFF));
            // Multiplying before dividing keeps the rounding from adding up: rows 1, 2 and 3 get
            // 682, 1365 and 2048. The largest value, 10240, fits in s16.
            v->v.tc[0] = static_cast<s16>(2048 * i / 3);
            v->v.tc[1] = static_cast<s16>(2048 * j / 3);
        }
    }
    const Vtx* dl = BattleGeometry::PrepareVertices(vtx, kWaterSide * kWaterSide);
    BattleGeometry::AppendDataList(&gfx, sMove057WaterSetupDisplayList);
    BattleGeometry::AppendPipeSync(&gfx);
    const s32 frame = gMoveGeometry.waterHeightMap.frame;
    // The fade-in has two stages: the primitive alpha rises over frames 0 to 9, then the
    // environment alpha over 10 to 19, where frame 15 gives 127. From frame 20 both are 255, so 20
    // or more pre-steps skip the fade.
    const auto primAlpha = static_cast<u8>(frame <= 9 ? static_cast<s32>(25.5f * static_cast<f32>(frame)) : 255);
    const auto envAlpha = static_cast<u8>(frame <= 9 ? 0 : frame <= 19 ? (frame * 255 - 2550) / 10 : 255);
    BattleGeometry::AppendPrimColor(&gfx, 180, 255, 255, 255, primAlpha);
    BattleGeometry::AppendEnvColor(&gfx, 0, 100, 200, envAlpha);
    BattleGeometry::AppendBlendColor(&gfx, 255, 255, 255, 255);
    const s32 a = gMoveGeometry.move057ScrollA;
    const s32 b = gMoveGeometry.move057ScrollB;
    BattleGeometry::AppendI4Texture32(&gfx, BattleGeometry::Asset(184), 0, 0, 1, 1);
    // The two layers scroll along different diagonals, because tile 0 negates its second offset
    // and tile 1 does not.
    BattleGeometry::AppendTileSizeQuarters(&gfx, 0, a, -a, a + 31, 31 - a);
    BattleGeometry::AppendI4Texture32(&gfx, BattleGeometry::Asset(185), 1, 256, 1, 1);
    BattleGeometry::AppendTileSizeQuarters(&gfx, 1, b, b, b + 31, b + 31);
    for (s32 i = 0; i < kWaterSide - 1; i++) {
        for (s32 j = 0; j < kWaterSide - 1; j++) {
            const Vtx* row = &dl[kWaterSide * i + j];
            BattleGeometry::AppendVertices(&gfx, row, 1, 0);
            BattleGeometry::AppendVertices(&gfx, row + 1, 1, 1);
            BattleGeometry::AppendVertices(&gfx, row + kWaterSide, 1, 2);
            BattleGeometry::AppendVertices(&gfx, row + kWaterSide + 1, 1, 3);
            // Slots 0 to 3 hold (i, j), (i, j + 1), (i + 1, j) and (i + 1, j + 1); the two
            // triangles share the edge between slots 1 and 2.
            BattleGeometry::AppendTwoTriangles(&gfx, 0, 2, 1, 2, 3, 1);
        }
    }
    return WaterDrawCurtain(gfx);
}

} // extern "C"
