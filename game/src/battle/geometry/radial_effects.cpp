/*
 * Starts, steps and draws radial meshes, a lasso and star ribbons. The mesh and ribbon set-ups
 * zero a frame counter in gMoveGeometry, reset the shared matrix, initialise their geometry and
 * start a first piece. The per-frame run then counts, adds further pieces and returns the
 * geometry's own step result, so it needs its set-up to have run first. The lasso callbacks keep
 * no counter here and pass on what LassoHit_Update returns. Draws append to the global display
 * list.
 */
#include "game/battle/geometry/radial_effects.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/geometry/effect_services.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/lasso_strip.h"
#include "game/battle/geometry/radial_mesh.h"
#include "game/battle/geometry/star_ribbons.h"
#include "game/gfx/gfx_buffer.h"

namespace {

struct RadialLaunch {
    f32 px, py, pz;
    f32 dx, dy, dz;
    u32 r1, r2;
};

RadialLaunch RadialEffectLaunch() {
    RadialLaunch l{};
    BattleAnim_CalcVectorAtToDm(&l.px, &l.py, &l.pz, &l.dx, &l.dy, &l.dz);
    l.r1 = static_cast<u32>(guRandom());
    l.r2 = static_cast<u32>(guRandom());
    return l;
}

void RadialEffectEmitTube(u8 r, u8 g, u8 b) {
    const RadialLaunch l = RadialEffectLaunch();
    // With dy = 0.5 the upward speed is 2 + 6 plus a jitter of -0.02 to 0.01. The z speed ignores
    // dz and is one of 0.6, 0.3, 0, -0.3 and -0.6.
    Radial20_VariantD(l.px, l.py, l.pz, 8.0f * l.dx, 4.0f * l.dy + 6.0f + static_cast<f32>(l.r1 % 4) * 0.01f - 0.02f,
                      static_cast<f32>(l.r2 % 5) * -0.3f + 0.6f, 3, r, g, b, 200, 0.1f, 2.0f, 5.0f, 60);
}

// One more mesh every 7 frames until frame 120; the effect ends after 180 or when no mesh moves.
s32 RadialEffectRun(s16* counter, void (*emit)()) {
    (*counter)++;
    if (*counter > 180) {
        return -1;
    }
    // Multiples of 7 from 7 to 119 give 17 meshes besides the one from set-up. Each lives 60
    // frames, so at most nine of them overlap, which fits the pool of ten.
    if (*counter < 120 && *counter % 7 == 0) {
        emit();
    }
    // This call also moves the meshes, so it runs once per frame, and after emit so that a new
    // mesh takes its first step at once. The mesh of frame 119 is freed on frame 179, just before
    // the limit.
    return Radial20_IsComplete();
}

// The start point comes from the secondary owner's bone, but the size from the tertiary owner's
// model.
void RadialEffectStartLasso(u8 ir, u8 ig, u8 ib, u8 orr, u8 og, u8 ob) {
    BattleAnim_ResetSharedEffectMatrix();
    Vec3f bone;
    BattleAnim_GetSecondaryOwnerBonePosition(&bone);
    LassoHit_Init(bone.x, bone.y, bone.z, BattleAnim_GetTertiaryOwnerModelScale(), ir, ig, ib, orr, og, ob);
}

template <Gfx* (*DrawGeometry)(Gfx*)> void RadialEffectDraw() {
    gGfxBuffer.displayListHead = DrawGeometry(BattleAnim_LoadSharedEffectMatrix(gGfxBuffer.displayListHead));
}

} // namespace

extern "C" {

void BattleAnim_StartEffect19Radial20_EmitVariantD(void) {
    RadialEffectEmitTube(128, 192, 255);
}

void BattleAnim_StartTrappingLassoMove_Init(void) {
    gMoveGeometry.trappingLassoMoveCounter = 0;
    BattleAnim_ResetSharedEffectMatrix();
    // Must precede the first emit, or it would clear the new mesh. Meshes that another effect left
    // in the pool vanish too.
    Radial20_ResetPool();
    BattleAnim_StartEffect19Radial20_EmitVariantD();
}

s32 BattleAnim_StartTrappingLassoMove_Update(void) {
    return RadialEffectRun(&gMoveGeometry.trappingLassoMoveCounter, BattleAnim_StartEffect19Radial20_EmitVariantD);
}

void BattleAnim_StartTrappingLassoMove_Draw(void) {
    RadialEffectDraw<Radial20_Draw>();
}

void BattleAnim_StartEffect33Radial20_EmitVariantC(void) {
    const RadialLaunch l = RadialEffectLaunch();
    Radial20_VariantC(l.px, l.py, l.pz, 8.0f * l.dx, static_cast<f32>(l.r1 % 5) * 0.1f + 4.0f * l.dy + 6.0f - 0.2f,
                      static_cast<f32>(l.r2 % 5) * -0.3f + 0.6f, 3, 255, 255, 255, 100, 0.1f, 1.0f, 3.0f, 60);
}

void BattleAnim_SetupMove081UseRadial(void) {
    gMoveGeometry.move081UseRadialCounter = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Radial20_ResetPool();
    BattleAnim_StartEffect33Radial20_EmitVariantC();
}

s32 BattleAnim_RunMove081UseRadial(void) {
    return RadialEffectRun(&gMoveGeometry.move081UseRadialCounter, BattleAnim_StartEffect33Radial20_EmitVariantC);
}

void BattleAnim_DrawMove081UseRadial(void) {
    RadialEffectDraw<Radial20_Draw>();
}

// Adds to the pool as it stands: it resets neither pool, matrix nor counter, and its mesh moves
// only when some callback steps the pool.
void BattleAnim_StartEffect98Radial20_EmitVariantD(void) {
    RadialEffectEmitTube(255, 255, 64);
}

void BattleAnim_EndEffect9Radial20_Init(void) {
    RadialEffectStartLasso(64, 255, 255, 0, 0, 255);
}

s32 BattleAnim_EndEffect9Radial20_Update(void) {
    return LassoHit_Update();
}

void BattleAnim_EndEffect9Radial20_Draw(void) {
    RadialEffectDraw<Strip400_Draw>();
}

void BattleAnim_InitializeMove081Use(void) {
    RadialEffectStartLasso(255, 255, 255, 255, 255, 255);
}

s32 BattleAnim_RunMove081HitRadial(void) {
    return LassoHit_Update();
}

void BattleAnim_DrawMove081HitRadial(void) {
    RadialEffectDraw<Strip400_Draw>();
}

void BattleAnim_SetupMove081HitRadial(void) {
    RadialEffectStartLasso(255, 255, 64, 255, 255, 64);
}

s32 BattleAnim_RunMove050HitRadial(void) {
    return LassoHit_Update();
}

void BattleAnim_DrawMove050HitRadial(void) {
    RadialEffectDraw<Strip400_Draw>();
}

void BattleAnim_StartEffect7TexturedRibbonSheet_Emit(void) {
    const f32 s = BattleAnim_GetSecondaryOwnerModelScale();
    Vec3f a;
    BattleAnim_GetSecondaryOwnerAnchorPosition(&a);
    // Takes the sign opposite to the anchor's x: x = 40 gives -15, x = 0 or x = -40 gives 15.
    const f32 v = a.x > 0.0f ? -15.0f : 15.0f;
    // Separate statements fix the order of the draws, which function arguments would leave open.
    // Each remainder is 0 to 59, so 30 - rx runs from 30 down to -29 before scaling.
    const auto rx = static_cast<s32>(static_cast<u32>(guRandom()) % 60);
    const auto ry = static_cast<s32>(static_cast<u32>(guRandom()) % 60);
    const auto rz = static_cast<s32>(static_cast<u32>(guRandom()) % 60);
    Move129RibbonSheet_Start(a.x + static_cast<f32>(30 - rx) * s, a.y + static_cast<f32>(30 - ry) * s,
                             a.z + static_cast<f32>(30 - rz) * s, v, 0.0f, 0.0f, 255, 255, 0, 60, 0.3f, 30);
}

void BattleAnim_SetupMove129UseRibbonSheet(void) {
    gMoveGeometry.move129UseRibbonCounter = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Move129RibbonSheet_Init();
    BattleAnim_StartEffect7TexturedRibbonSheet_Emit();
}

s32 BattleAnim_RunMove129UseRibbonSheet(void) {
    gMoveGeometry.move129UseRibbonCounter++;
    if (gMoveGeometry.move129UseRibbonCounter > 1800) {
        return -1;
    }
    // The last start comes on frame 1767, the highest multiple of 3 below 1770, which leaves it 33
    // more frames before the limit.
    if (gMoveGeometry.move129UseRibbonCounter < 1770 && gMoveGeometry.move129UseRibbonCounter % 3 == 0) {
        BattleAnim_StartEffect7TexturedRibbonSheet_Emit();
    }
    return Move129RibbonSheet_IsComplete();
}

void BattleAnim_DrawMove129UseRibbonSheet(void) {
    RadialEffectDraw<Move129RibbonSheet_Draw>();
}

void BattleAnim_InitializeMove057Use(void) {}

// Ends the effect on its first step, which suits the empty set-up above.
s32 BattleAnim_Move057CompleteImmediately(void) {
    return -1;
}

void Radial_UnusedNop(void) {}

} // extern "C"
