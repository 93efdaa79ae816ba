#include "game/battle/geometry/trail_bindings.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/geometry/beam_trails.h"
#include "game/battle/geometry/effect_services.h"
#include "game/battle/geometry/grid_sheets.h"
#include "game/battle/geometry/node_trails.h"
#include "game/battle/geometry/radial_effects.h"
#include "game/battle/geometry/radial_mesh.h"
#include "game/battle/geometry/stat_ribbons.h"
#include "game/battle/geometry/stream_trails.h"
#include "game/battle/geometry/surface_grid.h"
#include "game/battle/geometry/water_grid.h"
#include "game/gfx/gfx_buffer.h"

#include <cmath>
#include <numbers>

s16 sMove050UseFrame = 0;
s16 sMove075UseFrame = 0;
s16 sMove080UseFrame = 0;
s16 sMove049UseFrame = 0;
s16 sMove131UseFrame = 0;
s16 sStingerFrame = 0;
s16 sMove161UseFrame = 0;
s16 sMove058UseFrame = 0;
s16 sMove063UseFrame = 0;

f32 sMove049ArcSpan = 0.0f;
f64 sMove049ArcBase = 0.0;
f64 sMove049SpinRate = 0.0;
f32 sMove131ArcStep = 0.0f;
f32 sMove131ArcBase = 0.0f;
f32 sMove131SpinRate = 0.0f;
f32 sStingerSpinRate = 0.0f;
f32 sMove161RadialRate = 0.0f;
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

struct BindingLaunch {
    f32 ox, oy, oz;
    f32 dx, dy, dz;
};

BindingLaunch BindingLaunchVector() {
    BindingLaunch l{};
    BattleAnim_CalcVectorAtToDm(&l.ox, &l.oy, &l.oz, &l.dx, &l.dy, &l.dz);
    return l;
}

// Every Draw of a binding: the shared matrix loaded (not pushed), then the family's list.
template <Gfx* (*DrawFamily)(Gfx*)> void BindingDraw() {
    gDisplayListHead = DrawFamily(BattleAnim_LoadSharedEffectMatrix(gDisplayListHead));
}

Gfx* BindingDrawTubesThenStrips(Gfx* gfx) {
    return Move063Move058Trail_DrawAll(DoubleTextureTrail_DrawAll(gfx));
}

/* ---- Ribbons ---- */

void BindingStartRibbons(f32 scale, s32 firstKind, bool withSecond) {
    BattleAnim_ResetSharedEffectMatrix();
    Vec3f p;
    BattleAnim_EffectSecondaryOwnerBonePosition(&p);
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
    if ((before & 1) != 0) {
        const f32 s = BattleAnim_EffectSecondaryOwnerModelScale();
        Vec3f a;
        BattleAnim_EffectSecondaryOwnerAnchorPosition(&a);
        const auto rx = static_cast<u32>(guRandom());
        const auto ry = static_cast<u32>(guRandom());
        const auto rz = static_cast<u32>(guRandom());
        const f32 x = a.x + static_cast<f32>(static_cast<s32>(rx % 50) - 25) * s;
        const f32 y = a.y + static_cast<f32>(static_cast<s32>(ry % 60) - 30) * s;
        const f32 z = a.z + static_cast<f32>(static_cast<s32>(rz % 50) - 25) * s;
        start(x, y, z, x > 0.0f ? -10.0f : 10.0f, 0.0f, 0.0f, 255, 255, 255, 100, 0.3f, 1.0f, 4.0f, 30);
    }
    step();
    return 0;
}

/* ---- Beam tubes ---- */

struct BindingTube {
    s32 textureA, textureB;
    s16 scrollA[4];
    s16 scrollB[4];
    const f32* speed;
    f32 startRadius, maxRadius;
    u8 prim[4];
    u8 primLod;
    u8 env[4];
    u8 line[4];
    CombinerCycleArgs cycle0;
    CombinerCycleArgs cycle1;
};

const BindingTube kTubeAB1{143,
                           143,
                           {6, 10, 15, 14},
                           {-3, 5, 0, 15},
                           &sMove062OuterSpeed,
                           2,
                           10,
                           {255, 255, 0, 150},
                           100,
                           {255, 0, 200, 50},
                           {255, 150, 255, 120},
                           {2, 1, 14, 1, 2, 2, 3, 1},
                           {3, 5, 0, 5, 3, 7, 0, 5}};
const BindingTube kTubeAB2{143,
                           144,
                           {2, 6, 0, 15},
                           {-4, 2, 0, 0},
                           &sMove062InnerSpeed,
                           3,
                           15,
                           {0, 255, 100, 150},
                           100,
                           {100, 0, 255, 200},
                           {0, 0, 0, 0},
                           {2, 1, 14, 1, 2, 1, 3, 1},
                           {3, 5, 0, 5, 0, 7, 5, 7}};
const BindingTube kTubePB1{147,
                           147,
                           {5, 10, 15, 15},
                           {-5, 5, 15, 15},
                           &sMove060OuterSpeed,
                           2,
                           10,
                           {200, 200, 0, 100},
                           0,
                           {0, 200, 0, 255},
                           {0, 255, 0, 90},
                           {3, 5, 1, 5, 6, 7, 2, 3},
                           {31, 31, 31, 0, 0, 7, 5, 7}};
const BindingTube kTubePB2{145,
                           145,
                           {-2, 10, 15, 15},
                           {5, 15, 15, 15},
                           &sMove060InnerSpeed,
                           3,
                           15,
                           {255, 50, 100, 200},
                           0,
                           {100, 50, 255, 255},
                           {0, 0, 0, 0},
                           {3, 5, 2, 5, 1, 7, 3, 7},
                           {31, 31, 31, 0, 0, 7, 5, 7}};
const BindingTube kTubeS1{151,
                          152,
                          {-5, 20, 15, 13},
                          {-5, 20, 0, 14},
                          &sStartEffect77OuterSpeed,
                          2,
                          10,
                          {255, 255, 255, 50},
                          100,
                          {100, 0, 255, 255},
                          {200, 255, 255, 150},
                          {2, 1, 14, 1, 2, 7, 1, 3},
                          {3, 5, 0, 5, 0, 7, 5, 7}};
const BindingTube kTubeS2{151,
                          152,
                          {5, 15, 15, 14},
                          {0, 15, 15, 15},
                          &sStartEffect77InnerSpeed,
                          3,
                          15,
                          {255, 255, 255, 50},
                          100,
                          {100, 100, 255, 255},
                          {0, 0, 0, 0},
                          {2, 1, 14, 1, 2, 7, 1, 3},
                          {3, 5, 0, 5, 0, 7, 5, 7}};
const BindingTube kTubeSB{151,
                          148,
                          {0, 20, 14, 15},
                          {0, 20, 15, 14},
                          &sMove076Speed,
                          3,
                          15,
                          {255, 255, 255, 150},
                          150,
                          {255, 255, 0, 255},
                          {255, 255, 0, 150},
                          {2, 1, 14, 1, 2, 1, 3, 1},
                          {3, 5, 0, 5, 0, 7, 5, 7}};
const BindingTube kTubeHB1{145,
                           146,
                           {5, 30, 0, 13},
                           {-5, 30, 15, 13},
                           &sMove063OuterSpeed,
                           2,
                           10,
                           {255, 255, 0, 255},
                           150,
                           {50, 0, 0, 255},
                           {255, 200, 100, 200},
                           {2, 1, 14, 1, 7, 7, 7, 3},
                           {3, 5, 0, 5, 7, 7, 7, 0}};
const BindingTube kTubeHB2{151,
                           150,
                           {6, 20, 14, 15},
                           {-3, 10, 0, 15},
                           &sMove063InnerSpeed,
                           3,
                           15,
                           {255, 255, 100, 150},
                           255,
                           {255, 100, 0, 200},
                           {0, 0, 0, 0},
                           {2, 1, 14, 1, 2, 1, 3, 1},
                           {3, 5, 0, 5, 0, 7, 5, 7}};

void BindingSpawnTube(const BindingLaunch& l, f32 m, const BindingTube& t) {
    // The pool keeps its own copies of the combiner records.
    CombinerCycleArgs c0 = t.cycle0;
    CombinerCycleArgs c1 = t.cycle1;
    DoubleTextureTrail_Spawn(l.ox, l.oy, l.oz, m * l.dx, m * l.dy, m * l.dz, 0.0f, 5.0f, *t.speed, t.startRadius,
                             t.maxRadius, 20, t.textureA, t.textureB, t.scrollA[0], t.scrollA[1], t.scrollA[2],
                             t.scrollA[3], t.scrollB[0], t.scrollB[1], t.scrollB[2], t.scrollB[3], &c0, &c1, t.prim[0],
                             t.prim[1], t.prim[2], t.prim[3], t.primLod, t.env[0], t.env[1], t.env[2], t.env[3],
                             t.line[0], t.line[1], t.line[2], t.line[3]);
}

void BindingSeedTubes(f32 m, const BindingTube& outer, const BindingTube* inner) {
    const BindingLaunch l = BindingLaunchVector();
    BindingSpawnTube(l, m, outer);
    if (inner != nullptr) {
        BindingSpawnTube(l, m, *inner);
    }
}

void BindingStartTubes(void (*seed)()) {
    BattleAnim_ResetSharedEffectMatrix();
    DoubleTextureTrail_InitPool();
    seed();
}

/* ---- Beam strips ---- */

struct BindingStrip {
    u8 prim[4];
    u8 primLod;
    u8 env[4];
    f32 maxHalfWidth;
    s16 scrollA[4];
    s16 scrollB[4];
    CombinerCycleArgs cycle0;
    CombinerCycleArgs cycle1;
};

const BindingStrip kStripIB{
    {255, 255, 255, 255},       0, {0, 100, 255, 255}, 20.0f, {0, 10, 0, 13}, {0, 0, 0, 0}, {3, 5, 1, 5, 1, 7, 3, 7},
    {31, 31, 31, 0, 7, 7, 7, 0}};
const BindingStrip kStripHS{
    {255, 255, 100, 50},     200, {255, 50, 0, 255}, 5.0f, {0, 20, 0, 13}, {0, 25, 0, 13}, {2, 1, 14, 1, 2, 1, 3, 1},
    {3, 5, 0, 5, 0, 7, 5, 7}};

// One strip of 60 frames leaving the user toward the target, bent by two random draws (r1 then r2).
void BindingSpawnStrip(const BindingStrip& s, f32 spreadY, f32 angleY, f32 spreadZ, f32 angleZ, f32 angleStep) {
    const BindingLaunch l = BindingLaunchVector();
    const auto r1 = static_cast<u32>(guRandom());
    const auto r2 = static_cast<u32>(guRandom());
    const f32 vy = l.dy + spreadY * std::cos(static_cast<f32>(r1 % 10) * angleY / 10.0f);
    const f32 vz = l.dz + spreadZ * std::cos(static_cast<f32>(r2 % 10) * angleZ / 10.0f);
    CombinerCycleArgs c0 = s.cycle0;
    CombinerCycleArgs c1 = s.cycle1;
    Move063Move058Trail_Spawn(0, l.ox, l.oy, l.oz, 12.0f * l.dx, 12.0f * vy, 12.0f * vz, s.prim[0], s.prim[1],
                              s.prim[2], s.prim[3], s.primLod, s.env[0], s.env[1], s.env[2], s.env[3], angleStep, 2.0f,
                              s.maxHalfWidth, 60, 149, 149, s.scrollA[0], s.scrollA[1], s.scrollA[2], s.scrollA[3],
                              s.scrollB[0], s.scrollB[1], s.scrollB[2], s.scrollB[3], &c0, &c1);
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

s32 BattleAnim_RunStatRaiseRibbon(void) {
    return StatRibbon_UpdatePool();
}

void BattleAnim_DrawStatRaiseRibbon(void) {
    BindingDraw<StatRibbon_DrawPool>();
}

void BattleAnim_SetupStatLowerRibbon(void) {
    BindingStartRibbons(BattleAnim_EffectTertiaryOwnerModelScale(), 1, false);
}

s32 BattleAnim_RunStatLowerRibbon(void) {
    return StatRibbon_UpdatePool();
}

void BattleAnim_DrawStatLowerRibbon(void) {
    BindingDraw<StatRibbon_DrawPool>();
}

void BattleAnim_EndEffect19RibbonMesh_Init(void) {
    BindingStartRibbons(BattleAnim_EffectTertiaryOwnerModelScale(), 0, true);
}

s32 BattleAnim_EndEffect19RibbonMesh_Update(void) {
    return StatRibbon_UpdatePool();
}

void BattleAnim_EndEffect19RibbonMesh_Draw(void) {
    BindingDraw<StatRibbon_DrawPool>();
}

void BattleAnim_SetupMove114UseRibbonMesh(void) {
    BindingStartRibbons(BattleAnim_EffectSecondaryOwnerModelScale(), 0, true);
}

s32 BattleAnim_RunMove114UseRibbonMesh(void) {
    return StatRibbon_UpdatePool();
}

void BattleAnim_DrawMove114UseRibbonMesh(void) {
    BindingDraw<StatRibbon_DrawPool>();
}

void BattleAnim_SetupMove057UseTerrainGrid(void) {
    Vec3f a;
    BattleAnim_EffectSecondaryOwnerAnchorPosition(&a);
    BattleAnim_ResetSharedEffectMatrix();
    Move057TerrainGrid_Init(a.x < 0.0f ? 1 : -1, 0, 18000);
}

s32 BattleAnim_RunMove057UseTerrainGrid(void) {
    return Move057TerrainGrid_Update();
}

void BattleAnim_DrawMove057UseTerrainGrid(void) {
    BindingDraw<Move057TerrainGrid_Draw>();
}

/* ---- Grids and radials ---- */

void BattleAnim_SetupMove050UseRadial(void) {
    sMove050UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Radial20_ResetPool();
    BattleAnim_StartEffect98Radial20_EmitVariantD();
}

s32 BattleAnim_RunMove050UseRadial(void) {
    sMove050UseFrame++;
    if (sMove050UseFrame > 180) {
        return -1;
    }
    if (sMove050UseFrame < 120 && sMove050UseFrame % 7 == 0) {
        BattleAnim_StartEffect98Radial20_EmitVariantD();
    }
    return Radial20_IsComplete();
}

void BattleAnim_DrawMove050UseRadial(void) {
    BindingDraw<Radial20_Draw>();
}

void BattleAnim_EmitMove161UseRadial(void) {
    const BindingLaunch l = BindingLaunchVector();
    Move161Radial_EmitVariantA(l.ox, l.oy, l.oz, 6.0f * l.dx, 6.0f * l.dy, 6.0f * l.dz, 9, 255, 255, 255, 180,
                               sMove161RadialRate, 2.0f, 20.0f, 60);
}

void BattleAnim_SetupMove161UseRadial(void) {
    sMove161UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Radial20_ResetPool();
    BattleAnim_EmitMove161UseRadial();
}

s32 BattleAnim_RunMove161UseRadial(void) {
    sMove161UseFrame++;
    if (sMove161UseFrame > 180) {
        return -1;
    }
    return Radial20_IsComplete();
}

void BattleAnim_DrawMove161UseRadial(void) {
    BindingDraw<Radial20_Draw>();
}

void BattleAnim_SetupMove095Move103UseTrail(void) {
    BattleAnim_ResetSharedEffectMatrix();
    Vec3f unused;
    BattleAnim_EffectSecondaryOwnerAnchorPosition(&unused);
    Move095Move103Trail_Init(1800);
}

s32 BattleAnim_RunMove095Move103UseTrail(void) {
    return Move095Move103Trail_IsComplete();
}

void BattleAnim_DrawMove095Move103UseTrail(void) {
    BindingDraw<Move095Move103Trail_Draw>();
}

void BattleAnim_SetupMove047UseTrail(void) {
    BattleAnim_ResetSharedEffectMatrix();
    Move047Trail_InitPool(1800);
}

s32 BattleAnim_RunMove047UseTrail(void) {
    return Move047Trail_AdvanceTimer();
}

void BattleAnim_DrawMove047UseTrail(void) {
    BindingDraw<Move047Trail_BuildGfx>();
}

void BattleAnim_SetupMove134Move048UseTrail(void) {
    BattleAnim_ResetSharedEffectMatrix();
    Trail40GridAlt_Init(1800);
}

s32 BattleAnim_RunMove134Move048UseTrail(void) {
    return Trail40GridAlt_IsComplete();
}

void BattleAnim_DrawMove134Move048UseTrail(void) {
    BindingDraw<Trail40GridAlt_Draw>();
}

/* ---- Leaf trails ---- */

void BattleAnim_SetupMove075UseTrail(void) {
    sMove075UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Move075Trail_Init();
}

s32 BattleAnim_RunMove075UseTrail(void) {
    return BindingRunLeaves(&sMove075UseFrame, Move075Trail_Start, Move075Trail_IsComplete);
}

void BattleAnim_DrawMove075UseTrail(void) {
    BindingDraw<Move075Trail_Draw>();
}

void BattleAnim_SetupMove080UseTrail(void) {
    sMove080UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Move080Trail_Init();
}

s32 BattleAnim_RunMove080UseTrail(void) {
    return BindingRunLeaves(&sMove080UseFrame, Move080Trail_Start, Move080Trail_IsComplete);
}

void BattleAnim_DrawMove080UseTrail(void) {
    BindingDraw<Move080Trail_Draw>();
}

/* ---- Streams ---- */

void BattleAnim_SetupMove049UseFourStream(void) {
    sMove049UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    FourStreamTrail_Init();
}

// Three streams on frames 1 to 3 at three angles; the pool steps from frame 2; the effect ends on frame 50.
s32 BattleAnim_RunMove049UseFourStream(void) {
    sMove049UseFrame++;
    if (sMove049UseFrame > 49) {
        return -1;
    }
    if (sMove049UseFrame <= 3) {
        Vec3f p;
        BattleAnim_EffectSecondaryOwnerBonePosition(&p);
        const auto theta =
            static_cast<f32>(static_cast<f64>(sMove049UseFrame % 3) * sMove049ArcSpan / 3.0 + sMove049ArcBase);
        f32 vx = 1.0f;
        f32 vy = std::sin(theta);
        f32 vz = std::cos(theta);
        Vec3f_NormalizeComponents(&vx, &vy, &vz);
        const auto r = static_cast<u32>(guRandom());
        const f64 sign = static_cast<f64>(2 * static_cast<s32>(r % 2) - 1);
        FourStreamTrail_Start(p.x, p.y, p.z, p.x < 0.0f ? -10.0f : 10.0f, 20.0f * vy, 20.0f * vz, 192, 255, 255, 128,
                              static_cast<f32>(sign * sMove049SpinRate), 2.0f, 13.0f, 40);
        if (sMove049UseFrame < 2) {
            return 0;
        }
    }
    return FourStreamTrail_IsComplete();
}

void BattleAnim_DrawMove049UseFourStream(void) {
    if (sMove049UseFrame < 2) {
        return;
    }
    BindingDraw<FourStreamTrail_Draw>();
}

void BattleAnim_SetupMove131UseFourStream(void) {
    sMove131UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Move131FourStream_Init();
}

s32 BattleAnim_RunMove131UseFourStream(void) {
    sMove131UseFrame++;
    if (sMove131UseFrame < 16 && sMove131UseFrame % 4 == 0) {
        const BindingLaunch l = BindingLaunchVector();
        const s32 steps = 2 - ((sMove131UseFrame >> 2) + 2) % 3;
        const f32 theta = static_cast<f32>(steps) * sMove131ArcStep + sMove131ArcBase;
        Move131FourStream_Start(l.ox, l.oy, l.oz, std::cos(theta) * 7.0f * l.dx, std::sin(theta) * 10.0f, 0.0f, 208,
                                255, 255, 128, sMove131SpinRate, 2.0f, 4.0f, 40);
    }
    if (sMove131UseFrame < 2) {
        return 0;
    }
    return Move131FourStream_IsComplete();
}

void BattleAnim_DrawMove131UseFourStream(void) {
    if (sMove131UseFrame < 2) {
        return;
    }
    BindingDraw<Move131FourStream_Draw>();
}

void BattleAnim_StingerMoves_Init(void) {
    sStingerFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    OwnerAnchoredFourStream_Init();
    const BindingLaunch l = BindingLaunchVector();
    OwnerAnchoredFourStream_Start(l.ox, l.oy, l.oz, 5.0f * l.dx, 5.0f * l.dy, 5.0f * l.dz, 192, 255, 255, 160,
                                  sStingerSpinRate, 2.0f, 4.0f, 40);
    const Vec3f origin{l.ox, l.oy, l.oz};
    BattleAnim_SpawnSecondaryOwnerParticle(&origin, 1);
}

s32 BattleAnim_StingerMoves_Update(void) {
    sStingerFrame++;
    if (sStingerFrame > 49) {
        return -1;
    }
    return OwnerAnchoredFourStream_IsComplete();
}

void BattleAnim_StingerMoves_Draw(void) {
    BindingDraw<OwnerAnchoredFourStream_Draw>();
}

/* ---- Beam tubes ---- */

void BattleAnim_SeedMove062UseDoubleTextureTrail(void) {
    BindingSeedTubes(10.0f, kTubeAB1, &kTubeAB2);
}

void BattleAnim_SetupMove062UseDoubleTextureTrail(void) {
    BindingStartTubes(BattleAnim_SeedMove062UseDoubleTextureTrail);
}

s32 BattleAnim_RunMove062UseDoubleTextureTrail(void) {
    return DoubleTextureTrail_UpdateAll();
}

void BattleAnim_DrawMove062UseDoubleTextureTrail(void) {
    BindingDraw<DoubleTextureTrail_DrawAll>();
}

void BattleAnim_SeedMove060UseDoubleTextureTrail(void) {
    BindingSeedTubes(10.0f, kTubePB1, &kTubePB2);
}

void BattleAnim_SetupMove060UseDoubleTextureTrail(void) {
    BindingStartTubes(BattleAnim_SeedMove060UseDoubleTextureTrail);
}

s32 BattleAnim_RunMove060UseDoubleTextureTrail(void) {
    return DoubleTextureTrail_UpdateAll();
}

void BattleAnim_DrawMove060UseDoubleTextureTrail(void) {
    BindingDraw<DoubleTextureTrail_DrawAll>();
}

void BattleAnim_StartEffect77DoubleTextureTrail_Seed(void) {
    BindingSeedTubes(10.0f, kTubeS1, &kTubeS2);
}

void BattleAnim_StartEffect77DoubleTextureTrail_Init(void) {
    BindingStartTubes(BattleAnim_StartEffect77DoubleTextureTrail_Seed);
}

s32 BattleAnim_StartEffect77DoubleTextureTrail_Update(void) {
    return DoubleTextureTrail_UpdateAll();
}

void BattleAnim_StartEffect77DoubleTextureTrail_Draw(void) {
    BindingDraw<DoubleTextureTrail_DrawAll>();
}

void BattleAnim_SeedMove076UseDoubleTextureTrail(void) {
    BindingSeedTubes(10.0f, kTubeSB, nullptr);
}

void BattleAnim_SetupMove076UseDoubleTextureTrail(void) {
    BindingStartTubes(BattleAnim_SeedMove076UseDoubleTextureTrail);
}

s32 BattleAnim_RunMove076UseDoubleTextureTrail(void) {
    return DoubleTextureTrail_UpdateAll();
}

void BattleAnim_DrawMove076UseDoubleTextureTrail(void) {
    BindingDraw<DoubleTextureTrail_DrawAll>();
}

/* ---- Beam strips and the combined move 63 ---- */

void BattleAnim_SeedMove058UseSixSlotTrail(void) {
    BindingSpawnStrip(kStripIB, sMove058SpreadY, sMove058SpreadAngleY, sMove058SpreadZ, sMove058SpreadAngleZ,
                      sMove058SpinRate);
}

void BattleAnim_SetupMove058UseSixSlotTrail(void) {
    sMove058UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Move063Move058Trail_ResetPool();
    BattleAnim_SeedMove058UseSixSlotTrail();
}

// A strip every 10 frames; with 60-frame strips the seed of frame 60 finds all six slots busy and is dropped.
s32 BattleAnim_RunMove058UseSixSlotTrail(void) {
    sMove058UseFrame++;
    if (sMove058UseFrame % 10 == 0) {
        BattleAnim_SeedMove058UseSixSlotTrail();
    }
    return Move063Move058Trail_UpdateAll();
}

void BattleAnim_DrawMove058UseSixSlotTrail(void) {
    BindingDraw<Move063Move058Trail_DrawAll>();
}

void BattleAnim_SeedMove063UseDoubleTextureTrail(void) {
    BindingSeedTubes(12.0f, kTubeHB1, &kTubeHB2);
}

void BattleAnim_SeedMove063UseSixSlotTrail(void) {
    constexpr f32 kPi = std::numbers::pi_v<f32>;
    BindingSpawnStrip(kStripHS, 0.4f, kPi, 0.4f, kPi, 0.4f);
}

// The frame count is not reset here: a second use in a battle reseeds where the carried-over count says.
void BattleAnim_SetupMove063UseCombinedTrail(void) {
    BattleAnim_ResetSharedEffectMatrix();
    DoubleTextureTrail_InitPool();
    BattleAnim_SeedMove063UseDoubleTextureTrail();
    Move063Move058Trail_ResetPool();
    BattleAnim_SeedMove063UseSixSlotTrail();
}

s32 BattleAnim_RunMove063UseCombinedTrail(void) {
    sMove063UseFrame++;
    if (sMove063UseFrame % 10 == 0) {
        BattleAnim_SeedMove063UseSixSlotTrail();
    }
    Move063Move058Trail_UpdateAll();
    return DoubleTextureTrail_UpdateAll();
}

void BattleAnim_DrawMove063UseCombinedTrail(void) {
    BindingDraw<BindingDrawTubesThenStrips>();
}

} // extern "C"
