/*
 * Keeps the beams of a move in two fixed pools inside gMoveGeometry and turns them into
 * display-list commands. A spawn fills the first free slot, the per-frame update moves rings or
 * segments and counts frames, and the draw builds fresh vertices from those positions, leaves them
 * in the slot's vtx for the triangle step and appends state, colours, textures and triangles. Draw
 * functions take the list position by value and return the advanced one, so a caller must carry
 * the result on. A pool has to be reset before its first spawn, and an update should come before
 * the draw because a new beam has all its points at the start position. The strips also share a
 * clock and a last-offset value across the whole pool.
 */
#include "game/battle/geometry/beam_trails.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/battle_faults.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/stage/thick_line.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/models/model_renderer.h"
#include "game/scene/geo_node.h"
#include "game/scene/geo_render.h"
#include "gu/gu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Gfx* sDoubleTextureTrailMaterialDL = nullptr;

// Two-cycle, untextured-shade-free state for the strip: pass-through first cycle, translucent anti-aliased surface in
// the second, perspective-correct bilinear texturing.
Gfx sBeamTrailMaterialDL[14] = {
    {GfxWords::kPipeSync, 0},
    {GfxWords::kCycleType, 0x00100000},
    {GfxWords::kGeometryMode, 0},
    {TextureWords::kGeometrySet, 0x00200005},
    {TextureWords::kTextureOn, TextureWords::kTextureScales},
    {GfxWords::kPipeSync, 0},
    {GfxWords::kRenderMode, 0x0C1849D8},
    {TextureWords::kTexturePersp, TextureWords::kPerspOn},
    {GfxWords::kTextureDetailClamp, 0},
    {GfxWords::kTextureLodTile, 0},
    {GfxWords::kTextureLut, 0},
    {GfxWords::kTextureConvert, 0x00000C00},
    {TextureWords::kTextureFilter, TextureWords::kFilterBilinear},
    {GfxWords::kEndList, 0},
};

namespace {

constexpr f32 kBeamPi = 3.1415927f;
constexpr f32 kBeamTwoPi = 6.2831855f;
// Tubes compare this with their own frame count, strips with the clock shared by their pool.
constexpr s16 kBeamFadeStart = 70;
constexpr f32 kBeamTargetCeiling = 200.0f;
constexpr uintptr_t kBeamLoadTile = GfxWords::kLoadTileWord;
// Eight points around the ring plus a repeat of the first, so the last side can run up to the full
// texture coordinate instead of jumping back to 0.
constexpr s32 kBeamRingPoints = 9;

void BeamSetScroll(TextureScroll* scroll, s16 sStep, s16 tStep, s16 shiftS, s16 shiftT) {
    scroll->s = 0;
    scroll->t = 0;
    scroll->sStep = sStep;
    scroll->tStep = tStep;
    scroll->shiftS = shiftS;
    scroll->shiftT = shiftT;
}

void BeamAdvanceScroll(TextureScroll* scroll) {
    scroll->s = static_cast<s16>(scroll->s + scroll->sStep);
    scroll->t = static_cast<s16>(scroll->t + scroll->tStep);
}

// A 32 x 32 4-bit intensity image loaded as 8-bit texels of half the width through the load tile, then described
// as render tile `tile` with the scroll's shifts and its offset as the upper-left corner.
void BeamAppendScrolledTexture(Gfx** list, const void* image, u32 tile, const TextureScroll& scroll) {
    using namespace TextureWords;
    // The two textures sit in separate halves of texture memory, so loading the second leaves the
    // first in place and the combiner can use both.
    const uintptr_t tmem = tile == 0 ? 0 : kUpperHalf;
    // A mask of 5 in each direction repeats the image every 2^5 = 32 texels. The shifts are cut to
    // their 4-bit fields, so a shift of -1 is stored as 15 and cannot spill into the neighbouring
    // bits.
    const uintptr_t wrap = 5u << 14 | 5u << 4 | (static_cast<uintptr_t>(scroll.shiftT) & 0xF) << 10 |
                           (static_cast<uintptr_t>(scroll.shiftS) & 0xF);
    // The width field holds width minus one: 32 texels of 4 bits are 16 texels of 8 bits, hence
    // 15.
    Gfx_Append(list, TextureImage(kI, k8Bit) | 15, reinterpret_cast<uintptr_t>(image));
    Gfx_Append(list, SetTile(kI, k8Bit, 2, tmem), kLoadTile << 24 | wrap);
    Gfx_Append(list, kLoadSync, 0);
    // The corner is in quarter texels: 124 = 31 * 4 is the last row, and 62 is half of that
    // because each 8-bit texel carries two 4-bit ones.
    Gfx_Append(list, kBeamLoadTile, kLoadTile << 24 | 62u << 12 | 124u);
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    Gfx_Append(list, SetTile(kI, k4Bit, 2, tmem), static_cast<uintptr_t>(tile) << 24 | wrap);
    AppendTileSize(list, tile, 32, 32);
    // The scroll moves the window and leaves the loaded image alone. A scroll of 3 gives 12 to
    // 136, still a span of 124, and the mask wraps whatever lies past the edge.
    BattleGeometry::AppendTileSizeQuarters(list, tile, scroll.s, scroll.t, scroll.s * 4 + 124, scroll.t * 4 + 124);
}

Gfx* BeamAppendTextures(Gfx* gfx, s32 textureA, s32 textureB, const TextureScroll& a, const TextureScroll& b) {
    BeamAppendScrolledTexture(&gfx, BattleGeometry::Asset(textureA), 0, a);
    BeamAppendScrolledTexture(&gfx, BattleGeometry::Asset(textureB), 1, b);
    return gfx;
}

// A trail whose textures are not loaded is not drawn: the load would read from nowhere.
bool BeamTexturesPresent(s32 textureA, s32 textureB, const char* kind, s32 slot) {
    for (s32 id : {textureA, textureB}) {
        if (BattleGeometry::Asset(id) == nullptr) {
            // Reports at most one fault per call, since the first missing id ends the search.
            Battle_ReportFault(BattleFault::MissingAsset,
                               "battle effects: {} {} names texture asset {}, which is not loaded; slot not drawn",
                               kind, slot, id);
            return false;
        }
    }
    return true;
}

Gfx* BeamAppendCombiner(Gfx* gfx, const CombinerCycleArgs& c0, const CombinerCycleArgs& c1) {
    Gfx_SetCombineMode(gfx, c0.colorA, c0.colorB, c0.colorC, c0.colorD, c0.alphaA, c0.alphaB, c0.alphaC, c0.alphaD,
                       c1.colorA, c1.colorB, c1.colorC, c1.colorD, c1.alphaA, c1.alphaB, c1.alphaC, c1.alphaD);
    // The mode is written into the command at gfx, and the caller's position then steps over that
    // one command.
    return gfx + 1;
}

// Both alpha scales 1 - k, each clamped to 0 as the console clamps them.
void BeamApplyFade(f32 k, f32* primScale, f32* envScale) {
    *primScale = 1.0f - k;
    *envScale = 1.0f - k;
    // Without the clamp a negative scale would wrap in BeamScaledAlpha: alpha 200 at scale -0.2 is
    // -40, which masks to 216, so a faded beam would light up again.
    if (k > 1.0f) {
        *primScale = 0.0f;
    }
    if (1.0f - k < 0.0f) {
        *envScale = 0.0f;
    }
}

u8 BeamScaledAlpha(u8 alpha, f32 scale) {
    return static_cast<u8>(static_cast<s32>(alpha * scale) & 0xFF);
}

Vec3f BeamCameraEye() {
    const CameraNode* camera = BattleAnim_GetCameraContext();
    return camera != nullptr ? camera->view.eyePosition : Vec3f{0.0f, 0.0f, 0.0f};
}

// Shapes the tube along its length. With maxRadius 40, ring 0 stays at 1, ring 1 stops at 20, ring
// 2 at 30 and rings 3 to 8 at 40. The last ring is held at 1 through frame 4 and then widens by
// 0.5 a frame, whatever radiusStep is. The result depends on the ring's previous radius, so it
// must be applied once per frame.
f32 BeamRingRadius(const DoubleTextureTrail& trail, s32 ring, f32 radius) {
    const f32 grown = radius + trail.radiusStep;
    switch (ring) {
    case 0:
        return 1.0f;
    case 1:
        return std::min(grown, trail.maxRadius * 0.5f);
    case 2:
        return std::min(grown, trail.maxRadius * 0.75f);
    case DOUBLE_TEXTURE_TRAIL_RINGS - 1:
        return trail.frame <= 4 ? 1.0f : std::min(radius + 0.5f, trail.maxRadius);
    default:
        return std::min(grown, trail.maxRadius);
    }
}

void BeamWriteTubeVertices(const DoubleTextureTrail& trail, Vtx* vtx) {
    std::memset(vtx, 0, sizeof(Vtx) * DOUBLE_TEXTURE_TRAIL_VERTICES);
    for (s32 j = 0; j < DOUBLE_TEXTURE_TRAIL_RINGS; j++) {
        const DoubleTextureTrailSegment& ring = trail.segments[j];
        for (s32 k = 0; k < kBeamRingPoints; k++) {
            Vec3f offset;
            // The remainder gives point 8 exactly the angle of point 0, so the seam closes without
            // a rounding gap, while its texture coordinate below still goes on to 128 * 8 = 1024.
            DoubleTextureTrail_RotateVertexOffset(static_cast<f32>(k % 8) * (kBeamPi / 4.0f) + ring.angle, &offset,
                                                  ring.radius);
            Vtx* v = &vtx[kBeamRingPoints * j + k];
            BattleGeometry::SetVertex(v, ring.position.x + offset.x, ring.position.y + offset.y,
                                      ring.position.z + offset.z, 0, 0, 0, 0);
            v->v.tc[0] = static_cast<s16>(128 * k);
            // Integer steps along the tube: ring 1 gets 102 and ring 9 gets 921.
            v->v.tc[1] = static_cast<s16>(1024 * j / 10);
        }
    }
}

Gfx* BeamDrawTube(Gfx* gfx, DoubleTextureTrail* trail, s32 slot) {
    // Tested before anything changes, so a tube that is not drawn does not scroll either.
    if (!BeamTexturesPresent(trail->textureA, trail->textureB, "beam tube", slot)) {
        return gfx;
    }
    // The textures stand still while the model phase is idle. The step belongs to the draw, so
    // drawing twice in a frame would scroll twice as fast.
    if (ModelPhase_IsIdle() == 0) {
        BeamAdvanceScroll(&trail->scrollA);
        BeamAdvanceScroll(&trail->scrollB);
    }
    auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(DOUBLE_TEXTURE_TRAIL_VERTICES, "beam tube");
    if (vtx == nullptr) {
        return gfx;
    }
    // The array is taken anew on each draw, and WaterParticle_DrawPass reads it through this
    // pointer, so it must be set and filled before either pass.
    trail->vtx = vtx;
    BeamWriteTubeVertices(*trail, vtx);
    const Color_RGBA8& line = trail->lineColor;
    // One nonzero channel is enough to draw the line. Its alpha uses the scale left by the
    // previous draw, because this frame's fade is only worked out in pass 0 further down.
    if (line.r != 0 || line.g != 0 || line.b != 0 || line.a != 0) {
        Vec3f eye = BeamCameraEye();
        gfx = Gfx_DrawThickLine(gfx, &trail->segments[0].position,
                                &trail->segments[DOUBLE_TEXTURE_TRAIL_RINGS - 1].position, &eye, 20.0f, line.r, line.g,
                                line.b, BeamScaledAlpha(line.a, trail->primAlphaScale));
    }
    BattleGeometry::AppendDataList(&gfx, sDoubleTextureTrailMaterialDL);
    gfx = BeamAppendCombiner(gfx, trail->combineCycle0, trail->combineCycle1);
    gfx = DoubleTextureTrail_LoadTextures(gfx, trail);
    const Color_RGBA8& prim = trail->primColor.color;
    const Color_RGBA8& env = trail->envColor.color;
    BattleGeometry::AppendPrimColor(&gfx, trail->primColor.lodFrac, prim.r, prim.g, prim.b, prim.a);
    BattleGeometry::AppendEnvColor(&gfx, env.r, env.g, env.b, env.a);
    constexpr u32 bothCullings = BattleGeometry::kCullFront | BattleGeometry::kCullBack;
    // Both culling bits are cleared first so that exactly one is set for each pass. Front faces
    // are culled first, which draws the far inner wall, and the outside is then blended over it;
    // swapping the passes would change how the translucent layers mix.
    BattleGeometry::AppendGeometryMode(&gfx, bothCullings, 0);
    BattleGeometry::AppendGeometryMode(&gfx, 0, BattleGeometry::kCullFront);
    BattleGeometry::AppendPipeSync(&gfx);
    gfx = WaterParticle_DrawPass(gfx, trail, 0, 0);
    BattleGeometry::AppendGeometryMode(&gfx, bothCullings, 0);
    BattleGeometry::AppendGeometryMode(&gfx, 0, BattleGeometry::kCullBack);
    BattleGeometry::AppendPipeSync(&gfx);
    return WaterParticle_DrawPass(gfx, trail, 0, 1);
}

// Both offsets of a strip segment by its width mode; a waiting segment and an unknown mode keep the last one.
void BeamStripOffsets(const BeamTrail& trail, BeamTrailSegment* seg, Vec3f* first, Vec3f* second) {
    // A waiting segment gets the same offset on both sides, so its two vertices coincide and it
    // has no width. The value is the second offset of the last released segment, which makes the
    // strip taper to a point where the waiting part begins. This relies on segments being visited
    // in ascending order.
    if (seg->startDelay <= 0.0f) {
        if (trail.widthMode == 0) {
            Move063Move058Trail_ComputeRotatedOffset(seg->angle, &gMoveGeometry.beamLastOffset, seg->halfWidth);
            *first = gMoveGeometry.beamLastOffset;
            // Half a turn further on is the opposite edge, so the strip stays centred on the
            // segment.
            Move063Move058Trail_ComputeRotatedOffset(seg->angle + kBeamPi, &gMoveGeometry.beamLastOffset,
                                                     seg->halfWidth);
            *second = gMoveGeometry.beamLastOffset;
            return;
        }
        if (trail.widthMode == 1) {
            Move063Move058Trail_ComputeCameraRelativeOffset(seg->halfWidth, 0, &seg->velocity, &seg->position,
                                                            &gMoveGeometry.beamLastOffset);
            *first = gMoveGeometry.beamLastOffset;
            Move063Move058Trail_ComputeCameraRelativeOffset(seg->halfWidth, 1, &seg->velocity, &seg->position,
                                                            &gMoveGeometry.beamLastOffset);
            *second = gMoveGeometry.beamLastOffset;
            return;
        }
    }
    *first = gMoveGeometry.beamLastOffset;
    *second = gMoveGeometry.beamLastOffset;
}

} // namespace

extern "C" {

// ---- double-texture tubes ----

void DoubleTextureTrail_InitPool(void) {
    for (DoubleTextureTrail& trail : gMoveGeometry.doubleTextureTrails) {
        trail.active = 0;
        trail.frame = 0;
        trail.growFrames = 0;
        for (DoubleTextureTrailSegment& ring : trail.segments) {
            ring.index = 0;
            ring.alpha = 0;
            ring.radius = 1.0f;
            ring.angle = 0.0f;
            ring.position = {0.0f, 0.0f, 0.0f};
            ring.velocity = {0.0f, 0.0f, 0.0f};
        }
    }
}

void DoubleTextureTrail_Spawn(f32 startX, f32 startY, f32 startZ, f32 dirX, f32 dirY, f32 dirZ, f32 angleStep,
                              f32 radiusStep, f32 speed, f32 startRadius, f32 maxRadius, s16 growFrames, s32 textureA,
                              s32 textureB, s16 scrollASStep, s16 scrollATStep, s16 scrollAShiftS, s16 scrollAShiftT,
                              s16 scrollBSStep, s16 scrollBTStep, s16 scrollBShiftS, s16 scrollBShiftT,
                              CombinerCycleArgs* cycle0, CombinerCycleArgs* cycle1, u8 primR, u8 primG, u8 primB,
                              u8 primA, u8 primLodFrac, u8 envR, u8 envG, u8 envB, u8 envA, u8 lineR, u8 lineG,
                              u8 lineB, u8 lineA) {
    DoubleTextureTrail* trail =
        std::find_if(std::begin(gMoveGeometry.doubleTextureTrails), std::end(gMoveGeometry.doubleTextureTrails),
                     [](const DoubleTextureTrail& t) { return t.active == 0; });
    if (trail == std::end(gMoveGeometry.doubleTextureTrails)) {
        return;
    }
    trail->active = 1;
    trail->frame = 0;
    trail->growFrames = growFrames;
    trail->maxRadius = maxRadius;
    trail->angleStep = angleStep;
    trail->radiusStep = radiusStep;
    trail->speed = speed;
    trail->textureA = textureA;
    trail->textureB = textureB;
    // The cycles are copied into the slot, so the caller's structures need not outlive the call,
    // but both pointers must be valid whenever a slot is free.
    trail->combineCycle0 = *cycle0;
    trail->combineCycle1 = *cycle1;
    BeamSetScroll(&trail->scrollA, scrollASStep, scrollATStep, scrollAShiftS, scrollAShiftT);
    BeamSetScroll(&trail->scrollB, scrollBSStep, scrollBTStep, scrollBShiftS, scrollBShiftT);
    trail->primColor = {{primR, primG, primB, primA}, primLodFrac};
    trail->envColor = {{envR, envG, envB, envA}, 0};
    trail->lineColor = {lineR, lineG, lineB, lineA};
    trail->primAlphaScale = 1.0f;
    trail->envAlphaScale = 1.0f;
    trail->fadeStartFrame = kBeamFadeStart;
    for (s32 i = 0; i < DOUBLE_TEXTURE_TRAIL_RINGS; i++) {
        DoubleTextureTrailSegment& ring = trail->segments[i];
        ring.index = i;
        ring.alpha = 255;
        ring.radius = startRadius;
        ring.angle = 0.0f;
        ring.position = {startX, startY, startZ};
        ring.velocity = {dirX * speed, dirY * speed, dirZ * speed};
    }
}

s32 DoubleTextureTrail_UpdateAll(void) {
    for (DoubleTextureTrail& trail : gMoveGeometry.doubleTextureTrails) {
        if (trail.active != 0) {
            // Counted before the step, so the first update of a tube sees frame 1.
            trail.frame++;
            DoubleTextureTrail_Update(&trail);
        }
    }
    return 0;
}

void DoubleTextureTrail_Update(DoubleTextureTrail* trail) {
    Vec3f user;
    Vec3f target;
    // Both ends are read again on every update, so the tube follows its user and target as they
    // move.
    BattleAnim_GetSecondaryOwnerAnchorPosition(&user);
    BattleAnim_GetTertiaryOwnerBone9Position(&target);
    target.y = std::min(target.y, kBeamTargetCeiling);
    for (s32 i = 0; i < DOUBLE_TEXTURE_TRAIL_RINGS; i++) {
        DoubleTextureTrailSegment& ring = trail->segments[i];
        f32 u;
        if (trail->frame < trail->growFrames) {
            // The tip travels from user to target while the rings stay evenly spaced. With
            // growFrames 11, ring 9 is at u = 0.5 on frame 5 and at 1.0 on frame 10, and ring 3 is
            // at a third of that. Since frame is already at least 1 here, a growFrames of 1 takes
            // the other branch and the division by growFrames - 1 = 0 is not reached.
            u = static_cast<f32>(i) * trail->frame / 9.0f / static_cast<f32>(trail->growFrames - 1);
        } else {
            u = static_cast<f32>(i) / 9.0f;
        }
        ring.position.x = user.x * (1.0f - u) + target.x * u;
        ring.position.y = user.y * (1.0f - u) + target.y * u;
        ring.position.z = user.z * (1.0f - u) + target.z * u;
        ring.angle += trail->angleStep;
        ring.radius = BeamRingRadius(*trail, i, ring.radius);
    }
}

Gfx* DoubleTextureTrail_DrawAll(Gfx* gfx) {
    for (s32 slot = 0; slot < DOUBLE_TEXTURE_TRAIL_POOL; slot++) {
        if (gMoveGeometry.doubleTextureTrails[slot].active != 0) {
            gfx = BeamDrawTube(gfx, &gMoveGeometry.doubleTextureTrails[slot], slot);
        }
    }
    return gfx;
}

Gfx* WaterParticle_DrawPass(Gfx* gfx, DoubleTextureTrail* trail, s16 /*unused*/, s16 pass) {
    // Only pass 0 computes the fade; pass 1 reuses the stored scales so both walls match. Starting
    // at 70, frame 71 gives 0.9 and frame 80 reaches 0, after which the tube stays in its slot but
    // invisible.
    if (pass == 0 && trail->fadeStartFrame < trail->frame) {
        BeamApplyFade(static_cast<f32>(trail->frame - trail->fadeStartFrame) * 0.1f, &trail->primAlphaScale,
                      &trail->envAlphaScale);
    }
    const PrimLodColor& prim = trail->primColor;
    const Color_RGBA8& env = trail->envColor.color;
    BattleGeometry::AppendPrimColor(&gfx, prim.lodFrac, prim.color.r, prim.color.g, prim.color.b,
                                    BeamScaledAlpha(prim.color.a, trail->primAlphaScale));
    BattleGeometry::AppendEnvColor(&gfx, env.r, env.g, env.b, BeamScaledAlpha(env.a, trail->envAlphaScale));
    const Vtx* dl = BattleGeometry::PrepareVertices(trail->vtx, DOUBLE_TEXTURE_TRAIL_VERTICES);
    for (s32 j = 0; j < DOUBLE_TEXTURE_TRAIL_RINGS - 1; j++) {
        // Loads ring j as indices 0 to 8 and ring j + 1 as 9 to 17, the last round taking vertices
        // 72 to 89. Each side is two triangles between the rings; side 7 uses 7, 16, 8 and 16, 17,
        // 8, ending on the repeated points.
        BattleGeometry::AppendVertices(&gfx, &dl[kBeamRingPoints * j], 2 * kBeamRingPoints, 0);
        for (s32 k = 0; k < 8; k++) {
            BattleGeometry::AppendTwoTriangles(&gfx, k, k + 9, k + 1, k + 9, k + 10, k + 1);
        }
    }
    return gfx;
}

Gfx* DoubleTextureTrail_LoadTextures(Gfx* gfx, DoubleTextureTrail* trail) {
    return BeamAppendTextures(gfx, trail->textureA, trail->textureB, trail->scrollA, trail->scrollB);
}

void DoubleTextureTrail_RotateVertexOffset(f32 angle, Vec3f* out, f32 radius) {
    BattleGeometry::OffsetAboutX(angle, out, radius);
}

// ---- beam strips ----

void Move063Move058Trail_ResetPool(void) {
    // The fade of every strip is timed by this clock, so without the reset strips of a later move
    // could start out already faded.
    gMoveGeometry.beamTrailClock = 0;
    gMoveGeometry.beamLastOffset = {0.0f, 0.0f, 0.0f};
    for (BeamTrail& trail : gMoveGeometry.beamTrails) {
        trail.active = 0;
        trail.frame = 0;
        trail.duration = 0;
        trail.primColor = {{0, 0, 0, 0}, 0};
        trail.envColor = {{0, 0, 0, 0}, 0};
        for (BeamTrailSegment& seg : trail.segments) {
            seg.startDelay = 0.0f;
            seg.halfWidth = 1.0f;
            seg.angle = 0.0f;
            seg.position = {0.0f, 0.0f, 0.0f};
            seg.velocity = {0.0f, 0.0f, 0.0f};
        }
    }
}

void Move063Move058Trail_Spawn(s16 widthMode, f32 startX, f32 startY, f32 startZ, f32 velX, f32 velY, f32 velZ,
                               u8 primR, u8 primG, u8 primB, u8 primA, u8 primLodFrac, u8 envR, u8 envG, u8 envB,
                               u8 envA, f32 angleStep, f32 startHalfWidth, f32 maxHalfWidth, s16 duration, s32 textureA,
                               s32 textureB, s16 scrollASStep, s16 scrollATStep, s16 scrollAShiftS, s16 scrollAShiftT,
                               s16 scrollBSStep, s16 scrollBTStep, s16 scrollBShiftS, s16 scrollBShiftT,
                               CombinerCycleArgs* cycle0, CombinerCycleArgs* cycle1) {
    BeamTrail* trail = std::find_if(std::begin(gMoveGeometry.beamTrails), std::end(gMoveGeometry.beamTrails),
                                    [](const BeamTrail& t) { return t.active == 0; });
    if (trail == std::end(gMoveGeometry.beamTrails)) {
        return;
    }
    trail->active = 1;
    trail->frame = 0;
    trail->widthMode = widthMode;
    trail->duration = duration;
    trail->primColor = {{primR, primG, primB, primA}, primLodFrac};
    trail->envColor = {{envR, envG, envB, envA}, 0};
    trail->primAlphaScale = 1.0f;
    trail->envAlphaScale = 1.0f;
    trail->fadeStartFrame = kBeamFadeStart;
    trail->textureA = textureA;
    trail->textureB = textureB;
    trail->combineCycle0 = *cycle0;
    trail->combineCycle1 = *cycle1;
    BeamSetScroll(&trail->scrollA, scrollASStep, scrollATStep, scrollAShiftS, scrollAShiftT);
    BeamSetScroll(&trail->scrollB, scrollBSStep, scrollBTStep, scrollBShiftS, scrollBShiftT);
    trail->maxHalfWidth = maxHalfWidth;
    trail->angleStep = angleStep;
    for (s32 i = 0; i < BEAM_TRAIL_SEGMENTS; i++) {
        BeamTrailSegment& seg = trail->segments[i];
        // Delays run 0, 2, 4 up to 38 frames. A segment with delay 2 waits through two updates and
        // first moves on the third, so the last one moves on the 39th and needs a duration of at
        // least 39.
        seg.startDelay = static_cast<f32>(2 * i);
        seg.halfWidth = startHalfWidth;
        seg.angle = 0.0f;
        seg.position = {startX, startY, startZ};
        seg.velocity = {velX, velY, velZ};
    }
}

s32 Move063Move058Trail_UpdateAll(void) {
    // Advances once per call even with no strip active, so strips spawned at different times fade
    // together.
    gMoveGeometry.beamTrailClock++;
    bool stepped = false;
    for (BeamTrail& trail : gMoveGeometry.beamTrails) {
        if (trail.active != 1) {
            continue;
        }
        trail.frame++;
        // A duration of 30 gives 30 steps; the 31st update frees the slot.
        if (trail.frame > trail.duration) {
            trail.active = 0;
        } else {
            Move063Move058Trail_UpdateSlot(&trail);
            stepped = true;
        }
        // From 70 on, clock 71 gives scale 0.98 and clock 120 reaches 0. A strip that ended just
        // now may pass through here too, which has no effect on later ones because a spawn sets
        // both scales back to 1.
        if (trail.fadeStartFrame < gMoveGeometry.beamTrailClock) {
            BeamApplyFade(static_cast<f32>(gMoveGeometry.beamTrailClock - trail.fadeStartFrame) * 0.02f,
                          &trail.primAlphaScale, &trail.envAlphaScale);
        }
    }
    return stepped ? 0 : -1;
}

void Move063Move058Trail_UpdateSlot(BeamTrail* trail) {
    Vec3f user;
    BattleAnim_GetSecondaryOwnerAnchorPosition(&user);
    for (BeamTrailSegment& seg : trail->segments) {
        if (seg.startDelay > 0.0f) {
            // Jitter at the user until released: small remainders, taken in 8 bits.
            const auto r1 = static_cast<u32>(guRandom());
            // The four draws are separate statements so that their order, and with it the use made
            // of each random value, is fixed.
            const auto r2 = static_cast<u32>(guRandom());
            const auto r3 = static_cast<u32>(guRandom());
            const auto r4 = static_cast<u32>(guRandom());
            // The divisors lie in 4 to 13 (q1, q3) and 24 to 33 (q2), so no remainder or division
            // below meets a zero. q2 and q3 share r4, so q2 is always q3 + 20, and m, at most 21,
            // passes through the remainder by q2 unchanged.
            const u8 q1 = static_cast<u8>(r2 % 10 + 4);
            const u8 q3 = static_cast<u8>(r4 % 10 + 4);
            const u8 q2 = static_cast<u8>(r4 % 10 + 24);
            const u8 m = static_cast<u8>(r3 % 20 + 2);
            const u8 p = static_cast<u8>(r1 % 20 + 2);
            // Picks one of q1 evenly spaced points of a sine wave: p = 9 and q1 = 4 leave 1, a
            // quarter turn, giving 1.
            const f32 a = sinf(static_cast<f32>(static_cast<u8>(p % q1)) * kBeamTwoPi / q1);
            const f32 b = sinf(static_cast<f32>(static_cast<u8>(m % q2)) * kBeamTwoPi / q2);
            const f32 d = sinf(static_cast<f32>(static_cast<u8>(m % q3)) * kBeamTwoPi / q3);
            // Set from the user's current position rather than added up, so a waiting segment
            // follows the user and strays at most 10 units in y and z, never in x. Its flight
            // starts from the last such position.
            seg.position = {user.x, user.y + 10.0f * a * b, user.z + 10.0f * d};
            seg.startDelay -= 1.0f;
        } else {
            // Width grows only after release: from 1 with a limit of 10 it goes 4, 7, 10 and stays
            // there.
            seg.halfWidth = std::min(seg.halfWidth + 3.0f, trail->maxHalfWidth);
            seg.angle += trail->angleStep;
            seg.position.x += seg.velocity.x;
            seg.position.y += seg.velocity.y;
            seg.position.z += seg.velocity.z;
        }
    }
}

void Move063Move058Trail_ComputeCameraRelativeOffset(f32 halfWidth, s32 side, Vec3f* velocity, Vec3f* position,
                                                     Vec3f* out) {
    const Vec3f eye = BeamCameraEye();
    f32 nx;
    f32 ny;
    f32 nz;
    // The product is perpendicular to both the flight direction and the line of sight, so the
    // strip turns its flat side to the camera. Velocity (1, 0, 0) seen along (0, 0, -100) gives
    // (0, 100, 0), normalised to (0, 1, 0); a half width of 5 then puts the edges at y +5 and -5.
    Vec3f_CrossProductComponents(velocity->x, velocity->y, velocity->z, position->x - eye.x, position->y - eye.y,
                                 position->z - eye.z, &nx, &ny, &nz);
    // A zero cross product stays zero: the segment has no width rather than a NaN one.
    Vec3f_NormalizeComponents(&nx, &ny, &nz);
    if (side == 0) {
        *out = {halfWidth * nx, halfWidth * ny, halfWidth * nz};
    } else if (side == 1) {
        *out = {-halfWidth * nx, -halfWidth * ny, -halfWidth * nz};
    }
}

void Move063Move058Trail_ComputeRotatedOffset(f32 angle, Vec3f* out, f32 halfWidth) {
    BattleGeometry::OffsetAboutX(angle, out, halfWidth);
}

Gfx* Move063Move058Trail_DrawSegments(Gfx* gfx, BeamTrail* trail) {
    const Vtx* dl = BattleGeometry::PrepareVertices(trail->vtx, BEAM_TRAIL_VERTICES);
    for (s32 i = 0; i < BEAM_TRAIL_SEGMENTS - 1; i++) {
        // Each quad reloads the pair shared with the one before: segment i supplies indices 0 and
        // 1, segment i + 1 supplies 2 and 3. Twenty segments make 19 quads, the last from vertices
        // 36 to 39.
        BattleGeometry::AppendVertices(&gfx, &dl[2 * i], 4, 0);
        BattleGeometry::AppendTwoTriangles(&gfx, 0, 2, 1, 1, 2, 3);
    }
    return gfx;
}

Gfx* Move063Move058Trail_LoadTextures(Gfx* gfx, BeamTrail* trail) {
    return BeamAppendTextures(gfx, trail->textureA, trail->textureB, trail->scrollA, trail->scrollB);
}

Gfx* Move063Move058Trail_DrawAll(Gfx* gfx) {
    for (s32 slot = 0; slot < BEAM_TRAIL_POOL; slot++) {
        BeamTrail* trail = &gMoveGeometry.beamTrails[slot];
        if (trail->active != 1 || !BeamTexturesPresent(trail->textureA, trail->textureB, "beam strip", slot)) {
            continue;
        }
        auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(BEAM_TRAIL_VERTICES, "beam strip");
        // Ends the whole draw, unlike a missing texture, which skips one slot. Strips already
        // appended stay in the list.
        if (vtx == nullptr) {
            return gfx;
        }
        // Comes after the array is obtained, so a strip that could not be drawn keeps its scroll.
        if (ModelPhase_IsIdle() == 0) {
            BeamAdvanceScroll(&trail->scrollA);
            BeamAdvanceScroll(&trail->scrollB);
        }
        trail->vtx = vtx;
        std::memset(vtx, 0, sizeof(Vtx) * BEAM_TRAIL_VERTICES);
        for (s32 i = 0; i < BEAM_TRAIL_SEGMENTS; i++) {
            BeamTrailSegment* seg = &trail->segments[i];
            Vec3f offsets[2];
            BeamStripOffsets(*trail, seg, &offsets[0], &offsets[1]);
            for (s32 side = 0; side < 2; side++) {
                Vtx* v = &vtx[2 * i + side];
                BattleGeometry::SetVertex(v, seg->position.x + offsets[side].x, seg->position.y + offsets[side].y,
                                          seg->position.z + offsets[side].z, 255, 255, 255, 64);
                v->v.tc[0] = static_cast<s16>(side == 0 ? 0 : 1024);
                // Integer steps along the strip: segment 1 gets 51 and segment 19 gets 972.
                v->v.tc[1] = static_cast<s16>(1024 * i / BEAM_TRAIL_SEGMENTS);
            }
        }
        BattleGeometry::AppendDataList(&gfx, sBeamTrailMaterialDL);
        gfx = BeamAppendCombiner(gfx, trail->combineCycle0, trail->combineCycle1);
        const PrimLodColor& prim = trail->primColor;
        const Color_RGBA8& env = trail->envColor.color;
        // The scales come from Move063Move058Trail_UpdateAll; unlike the tube, a strip does not
        // work out its fade while drawing.
        BattleGeometry::AppendPrimColor(&gfx, prim.lodFrac, prim.color.r, prim.color.g, prim.color.b,
                                        BeamScaledAlpha(prim.color.a, trail->primAlphaScale));
        BattleGeometry::AppendEnvColor(&gfx, env.r, env.g, env.b, BeamScaledAlpha(env.a, trail->envAlphaScale));
        gfx = Move063Move058Trail_LoadTextures(gfx, trail);
        BattleGeometry::AppendPipeSync(&gfx);
        gfx = Move063Move058Trail_DrawSegments(gfx, trail);
    }
    return gfx;
}

} // extern "C"
