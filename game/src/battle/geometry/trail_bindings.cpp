/*
 * Connects single moves and effects to the pooled ribbon, grid, radial, leaf and stream geometry.
 * A setup clears the pool or sheet it uses and, where the effect has a frame counter in
 * gMoveGeometry, restarts it; the run call then starts further pieces on chosen frames and steps
 * the pool, and the draw call appends the pool's display list. Start points, directions and scales
 * come from the owners at the moment a piece is started. Several effects use the same pool, so a
 * setup also discards what another effect had running there.
 */
#include "game/battle/geometry/trail_bindings.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/geometry/effect_services.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/grid_sheets.h"
#include "game/battle/geometry/node_trails.h"
#include "game/battle/geometry/radial_effects.h"
#include "game/battle/geometry/radial_mesh.h"
#include "game/battle/geometry/stat_ribbons.h"
#include "game/battle/geometry/stream_trails.h"
#include "game/battle/geometry/surface_grid.h"
#include "game/battle/geometry/trail_bindings_internal.h"
#include "game/battle/geometry/water_grid.h"
#include "game/gfx/gfx_buffer.h"

#include <cmath>

// The battle data's move constants (the data lifting fills them; tests stand in for it): not run state.
f32 sMove049ArcSpan = 0.0f;
// Double, like the spin rate below, so that the arc angle is computed in f64 and rounded to f32
// once.
f64 sMove049ArcBase = 0.0;
f64 sMove049SpinRate = 0.0;
f32 sMove131ArcStep = 0.0f;
f32 sMove131ArcBase = 0.0f;
f32 sMove131SpinRate = 0.0f;
f32 sStingerSpinRate = 0.0f;
f32 sMove161RadialRate = 0.0f;
// The beam tables hold the addresses of the speeds from here to sMove063InnerSpeed and read them
// at each spawn, so a value filled in after static initialisation still takes effect.
f32 sMove062OuterSpeed = 0.0f;
f32 sMove062InnerSpeed = 0.0f;
f32 sMove060OuterSpeed = 0.0f;
f32 sMove060InnerSpeed = 0.0f;
f32 sStartEffect77OuterSpeed = 0.0f;
f32 sStartEffect77InnerSpeed = 0.0f;
f32 sMove076Speed = 0.0f;
f32 sMove063OuterSpeed = 0.0f;
f32 sMove063InnerSpeed = 0.0f;
f32 sMove058SpreadAngleY = 0.0f;
f32 sMove058SpreadY = 0.0f;
f32 sMove058SpreadAngleZ = 0.0f;
f32 sMove058SpreadZ = 0.0f;
f32 sMove058SpinRate = 0.0f;

namespace {

/* ---- Ribbons ---- */

void BindingStartRibbons(f32 scale, s32 firstKind, bool withSecond) {
    BattleAnim_ResetSharedEffectMatrix();
    Vec3f p;
    BattleAnim_EffectSecondaryOwnerBonePosition(&p);
    // Has to come before the spawns, which it would otherwise wipe out. The second ribbon, when
    // asked for, starts from the same point with kind 1 and 38 in place of 40.
    StatRibbon_Init();
    StatRibbon_Spawn(p.x, p.y, p.z, 40.0f, scale, firstKind);
    if (withSecond) {
        StatRibbon_Spawn(p.x, p.y, p.z, 38.0f, scale, 1);
    }
}

/* ---- Leaf trails ---- */

using BindingLeafStart = void (*)(f32, f32, f32, f32, f32, f32, u8, u8, u8, u8, f32, f32, f32, s16);

// Every second call from the second on, one more leaf near the user; the pool steps on every call.
s32 BindingRunLeaves(s16* counter, BindingLeafStart start, s32 (*step)()) {
    const s16 before = (*counter)++;
    // Tests the count before the increment: 0 on the first call gives no leaf, 1 on the second
    // gives one. This relies on the setup having zeroed the counter.
    if ((before & 1) != 0) {
        const f32 s = BattleAnim_EffectSecondaryOwnerModelScale();
        Vec3f a;
        BattleAnim_EffectSecondaryOwnerAnchorPosition(&a);
        // Drawn in separate statements to fix which random number goes to which axis; inside one
        // argument list the order of the calls would be unspecified.
        const auto rx = static_cast<u32>(guRandom());
        const auto ry = static_cast<u32>(guRandom());
        const auto rz = static_cast<u32>(guRandom());
        // The remainder is made signed before the subtraction, since 3 - 25 in u32 would wrap to a
        // huge number. A draw of 1003 gives 3, then -22, and at scale 2 an offset of -44; x and z
        // span -25 to 24 before scaling, y -30 to 29.
        const f32 x = a.x + static_cast<f32>(static_cast<s32>(rx % 50) - 25) * s;
        const f32 y = a.y + static_cast<f32>(static_cast<s32>(ry % 60) - 30) * s;
        const f32 z = a.z + static_cast<f32>(static_cast<s32>(rz % 50) - 25) * s;
        // The sign comes from the leaf's own scattered x, not from the anchor, so each leaf heads
        // toward x = 0 and two leaves of one user near the middle may fly opposite ways. An x of
        // exactly 0 takes +10.
        start(x, y, z, x > 0.0f ? -10.0f : 10.0f, 0.0f, 0.0f, 255, 255, 255, 100, 0.3f, 1.0f, 4.0f, 30);
    }
    // The pool's result is dropped, so a leaf effect does not report its own end: its run call
    // returns 0 for as long as it is called.
    step();
    return 0;
}

} // namespace

extern "C" {

/* ---- Owner queries ---- */

void BattleAnim_EffectSecondaryOwnerAnchorPosition(Vec3f* out) {
    BattleAnim_GetSecondaryOwnerAnchorPosition(out);
}

void BattleAnim_EffectSecondaryOwnerBonePosition(Vec3f* out) {
    BattleAnim_GetSecondaryOwnerBonePosition(out);
}

void BattleAnim_EffectTertiaryOwnerBonePosition(Vec3f* out) {
    BattleAnim_GetTertiaryOwnerBonePosition(out);
}

void Battle_GetTertiaryOwnerBonePositionUnused(Vec3f* out) {
    BattleAnim_GetTertiaryOwnerBonePosition(out);
}

f32 BattleAnim_EffectSecondaryOwnerModelScale(void) {
    return BattleAnim_GetSecondaryOwnerModelScale();
}

f32 BattleAnim_EffectTertiaryOwnerModelScale(void) {
    return BattleAnim_GetTertiaryOwnerModelScale();
}

/* ---- Stat ribbons, ribbon meshes, the move 57 terrain grid ---- */

void BattleAnim_SetupStatRaiseRibbon(void) {
    BindingStartRibbons(BattleAnim_EffectSecondaryOwnerModelScale(), 0, false);
}

// Steps the one ribbon pool that all four ribbon effects here use; with two of them running it
// would advance twice a frame.
s32 BattleAnim_RunStatRaiseRibbon(void) {
    return StatRibbon_UpdatePool();
}

void BattleAnim_DrawStatRaiseRibbon(void) {
    TrailBinding::Draw<StatRibbon_DrawPool>();
}

void BattleAnim_SetupStatLowerRibbon(void) {
    BindingStartRibbons(BattleAnim_EffectTertiaryOwnerModelScale(), 1, false);
}

s32 BattleAnim_RunStatLowerRibbon(void) {
    return StatRibbon_UpdatePool();
}

void BattleAnim_DrawStatLowerRibbon(void) {
    TrailBinding::Draw<StatRibbon_DrawPool>();
}

// Two ribbons of opposite kinds, sized by the target's model; the move 114 setup below differs
// just in taking the user's scale.
void BattleAnim_EndEffect19RibbonMesh_Init(void) {
    BindingStartRibbons(BattleAnim_EffectTertiaryOwnerModelScale(), 0, true);
}

s32 BattleAnim_EndEffect19RibbonMesh_Update(void) {
    return StatRibbon_UpdatePool();
}

void BattleAnim_EndEffect19RibbonMesh_Draw(void) {
    TrailBinding::Draw<StatRibbon_DrawPool>();
}

void BattleAnim_SetupMove114UseRibbonMesh(void) {
    BindingStartRibbons(BattleAnim_EffectSecondaryOwnerModelScale(), 0, true);
}

s32 BattleAnim_RunMove114UseRibbonMesh(void) {
    return StatRibbon_UpdatePool();
}

void BattleAnim_DrawMove114UseRibbonMesh(void) {
    TrailBinding::Draw<StatRibbon_DrawPool>();
}

void BattleAnim_SetupMove057UseTerrainGrid(void) {
    Vec3f a;
    BattleAnim_EffectSecondaryOwnerAnchorPosition(&a);
    BattleAnim_ResetSharedEffectMatrix();
    // The sign follows the side the user stands on: an anchor x of -40 gives 1, while 40 or 0
    // gives -1.
    Move057TerrainGrid_Init(a.x < 0.0f ? 1 : -1, 0, 18000);
}

s32 BattleAnim_RunMove057UseTerrainGrid(void) {
    return Move057TerrainGrid_Update();
}

void BattleAnim_DrawMove057UseTerrainGrid(void) {
    TrailBinding::Draw<Move057TerrainGrid_Draw>();
}

/* ---- Grids and radials ---- */

void BattleAnim_SetupMove050UseRadial(void) {
    gMoveGeometry.move050UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Radial20_ResetPool();
    // The first emission happens here, because the run call does not reach a multiple of 7 until
    // its seventh frame.
    BattleAnim_StartEffect98Radial20_EmitVariantD();
}

s32 BattleAnim_RunMove050UseRadial(void) {
    gMoveGeometry.move050UseFrame++;
    // A hard stop on the 181st call, whatever the pool still holds.
    if (gMoveGeometry.move050UseFrame > 180) {
        return -1;
    }
    // Emits on frames 7, 14 and so on to 119, 17 times on top of the setup's one. The last
    // emission then has about 60 frames to play out before the stop.
    if (gMoveGeometry.move050UseFrame < 120 && gMoveGeometry.move050UseFrame % 7 == 0) {
        BattleAnim_StartEffect98Radial20_EmitVariantD();
    }
    return Radial20_IsComplete();
}

void BattleAnim_DrawMove050UseRadial(void) {
    TrailBinding::Draw<Radial20_Draw>();
}

// The launch point and direction are looked up anew at each call; the direction is scaled by 6
// here, so its length sets the strength of the emission.
void BattleAnim_EmitMove161UseRadial(void) {
    const TrailBinding::Launch l = TrailBinding::LaunchVector();
    Move161Radial_EmitVariantA(l.ox, l.oy, l.oz, 6.0f * l.dx, 6.0f * l.dy, 6.0f * l.dz, 9, 255, 255, 255, 180,
                               sMove161RadialRate, 2.0f, 20.0f, 60);
}

void BattleAnim_SetupMove161UseRadial(void) {
    gMoveGeometry.move161UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    // The same pool as move 50 uses, so this also removes any radials of that move. Nothing more
    // is emitted after the setup.
    Radial20_ResetPool();
    BattleAnim_EmitMove161UseRadial();
}

s32 BattleAnim_RunMove161UseRadial(void) {
    gMoveGeometry.move161UseFrame++;
    if (gMoveGeometry.move161UseFrame > 180) {
        return -1;
    }
    return Radial20_IsComplete();
}

void BattleAnim_DrawMove161UseRadial(void) {
    TrailBinding::Draw<Radial20_Draw>();
}

void BattleAnim_SetupMove095Move103UseTrail(void) {
    BattleAnim_ResetSharedEffectMatrix();
    Vec3f unused;
    BattleAnim_EffectSecondaryOwnerAnchorPosition(&unused);
    // The sheet's step returns -1 once its frame passes this, so the run call goes on for 1800
    // steps and reports the end on the next.
    Move095Move103Trail_Init(1800);
}

s32 BattleAnim_RunMove095Move103UseTrail(void) {
    return Move095Move103Trail_IsComplete();
}

void BattleAnim_DrawMove095Move103UseTrail(void) {
    TrailBinding::Draw<Move095Move103Trail_Draw>();
}

void BattleAnim_SetupMove047UseTrail(void) {
    BattleAnim_ResetSharedEffectMatrix();
    Move047Trail_InitPool(1800);
}

s32 BattleAnim_RunMove047UseTrail(void) {
    return Move047Trail_AdvanceTimer();
}

void BattleAnim_DrawMove047UseTrail(void) {
    TrailBinding::Draw<Move047Trail_BuildGfx>();
}

void BattleAnim_SetupMove134Move048UseTrail(void) {
    BattleAnim_ResetSharedEffectMatrix();
    Trail40GridAlt_Init(1800);
}

s32 BattleAnim_RunMove134Move048UseTrail(void) {
    return Trail40GridAlt_IsComplete();
}

void BattleAnim_DrawMove134Move048UseTrail(void) {
    TrailBinding::Draw<Trail40GridAlt_Draw>();
}

/* ---- Leaf trails ---- */

void BattleAnim_SetupMove075UseTrail(void) {
    gMoveGeometry.move075UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Move075Trail_Init();
}

// Moves 75 and 80 share the emission code and differ in the counter and the pool functions handed
// over, so their leaves and timing stay independent.
s32 BattleAnim_RunMove075UseTrail(void) {
    return BindingRunLeaves(&gMoveGeometry.move075UseFrame, Move075Trail_Start, Move075Trail_IsComplete);
}

void BattleAnim_DrawMove075UseTrail(void) {
    TrailBinding::Draw<Move075Trail_Draw>();
}

void BattleAnim_SetupMove080UseTrail(void) {
    gMoveGeometry.move080UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Move080Trail_Init();
}

s32 BattleAnim_RunMove080UseTrail(void) {
    return BindingRunLeaves(&gMoveGeometry.move080UseFrame, Move080Trail_Start, Move080Trail_IsComplete);
}

void BattleAnim_DrawMove080UseTrail(void) {
    TrailBinding::Draw<Move080Trail_Draw>();
}

/* ---- Streams ---- */

void BattleAnim_SetupMove049UseFourStream(void) {
    gMoveGeometry.move049UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    FourStreamTrail_Init();
}

// Three streams on frames 1 to 3 at three angles; the pool steps from frame 2; the effect ends on frame 50.
s32 BattleAnim_RunMove049UseFourStream(void) {
    gMoveGeometry.move049UseFrame++;
    if (gMoveGeometry.move049UseFrame > 49) {
        return -1;
    }
    if (gMoveGeometry.move049UseFrame <= 3) {
        Vec3f p;
        BattleAnim_EffectSecondaryOwnerBonePosition(&p);
        // Frames 1, 2 and 3 give the factors 1, 2 and 0, so the third stream takes the base angle
        // itself and the others lie one and two thirds of the span beyond it.
        const auto theta = static_cast<f32>(
            static_cast<f64>(gMoveGeometry.move049UseFrame % 3) * sMove049ArcSpan / 3.0 + sMove049ArcBase);
        f32 vx = 1.0f;
        f32 vy = std::sin(theta);
        f32 vz = std::cos(theta);
        // With x at 1 the vector's length is the square root of 2, so y and z shrink to about
        // 0.707 of the sine and cosine. The factor 20 below thus gives a sideways speed of about
        // 14.1; the normalised x is not passed on.
        Vec3f_NormalizeComponents(&vx, &vy, &vz);
        const auto r = static_cast<u32>(guRandom());
        // An even draw gives -1 and an odd one +1, so each stream spins either way at the same
        // rate.
        const f64 sign = static_cast<f64>(2 * static_cast<s32>(r % 2) - 1);
        // Launched away from x = 0 on the user's own side; the pull back is left to the pool's
        // stepping.
        FourStreamTrail_Start(p.x, p.y, p.z, p.x < 0.0f ? -10.0f : 10.0f, 20.0f * vy, 20.0f * vz, 192, 255, 255, 128,
                              static_cast<f32>(sign * sMove049SpinRate), 2.0f, 13.0f, 40);
        // Frame 1 leaves before the pool is stepped, while frames 2 and 3 go on to step the stream
        // they have just started.
        if (gMoveGeometry.move049UseFrame < 2) {
            return 0;
        }
    }
    return FourStreamTrail_IsComplete();
}

void BattleAnim_DrawMove049UseFourStream(void) {
    // Matches the run call: on frame 1 a stream exists but has not been stepped yet, so it is held
    // back.
    if (gMoveGeometry.move049UseFrame < 2) {
        return;
    }
    TrailBinding::Draw<FourStreamTrail_Draw>();
}

void BattleAnim_SetupMove131UseFourStream(void) {
    gMoveGeometry.move131UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Move131FourStream_Init();
}

s32 BattleAnim_RunMove131UseFourStream(void) {
    gMoveGeometry.move131UseFrame++;
    if (gMoveGeometry.move131UseFrame < 16 && gMoveGeometry.move131UseFrame % 4 == 0) {
        const TrailBinding::Launch l = TrailBinding::LaunchVector();
        // Starts fall on frames 4, 8 and 12, where this gives 2, 1 and 0: the angle goes from two
        // steps beyond the base down to the base.
        const s32 steps = 2 - ((gMoveGeometry.move131UseFrame >> 2) + 2) % 3;
        const f32 theta = static_cast<f32>(steps) * sMove131ArcStep + sMove131ArcBase;
        // Just the x part of the launch direction is used, to turn the fan toward the target; y
        // comes from the angle alone and z stays 0, so the start velocity lies in the x-y plane.
        Move131FourStream_Start(l.ox, l.oy, l.oz, std::cos(theta) * 7.0f * l.dx, std::sin(theta) * 10.0f, 0.0f, 208,
                                255, 255, 128, sMove131SpinRate, 2.0f, 4.0f, 40);
    }
    // The first stream does not start until frame 4, so skipping frame 1 delays nothing visible.
    if (gMoveGeometry.move131UseFrame < 2) {
        return 0;
    }
    return Move131FourStream_IsComplete();
}

void BattleAnim_DrawMove131UseFourStream(void) {
    if (gMoveGeometry.move131UseFrame < 2) {
        return;
    }
    TrailBinding::Draw<Move131FourStream_Draw>();
}

void BattleAnim_StingerMoves_Init(void) {
    gMoveGeometry.stingerFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    OwnerAnchoredFourStream_Init();
    const TrailBinding::Launch l = TrailBinding::LaunchVector();
    // The whole effect is this one stream, started after the pool is cleared; the run call adds
    // none. The particle spawned next gets the same launch point.
    OwnerAnchoredFourStream_Start(l.ox, l.oy, l.oz, 5.0f * l.dx, 5.0f * l.dy, 5.0f * l.dz, 192, 255, 255, 160,
                                  sStingerSpinRate, 2.0f, 4.0f, 40);
    const Vec3f origin{l.ox, l.oy, l.oz};
    BattleAnim_SpawnSecondaryOwnerParticle(&origin, 1);
}

s32 BattleAnim_StingerMoves_Update(void) {
    gMoveGeometry.stingerFrame++;
    // This ends the effect, on the 50th call, later than the 40-frame duration given to the
    // stream.
    if (gMoveGeometry.stingerFrame > 49) {
        return -1;
    }
    return OwnerAnchoredFourStream_IsComplete();
}

void BattleAnim_StingerMoves_Draw(void) {
    TrailBinding::Draw<OwnerAnchoredFourStream_Draw>();
}

} // extern "C"
