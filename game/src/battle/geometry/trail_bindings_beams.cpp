/*
 * Launches the beam effects from constant records that hold each beam's textures, scrolling,
 * colours, combiner settings and sizes. A seed call looks up the launch point and direction,
 * combines them with a record and spawns into the tube pool or the strip pool; a setup clears the
 * pool first and then seeds. The run calls step the pools, and those with strips also seed a new
 * strip every tenth frame. Move 63 drives both pools at once, and its tubes alone decide when it
 * ends. Tube effects share a single pool, so setting one up discards another's tubes.
 */
#include "game/battle/geometry/trail_bindings.h"

#include "game/battle/geometry/beam_trails.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/trail_bindings_internal.h"

#include <cmath>
#include <numbers>

namespace {

// Draw takes a single display-list function as its template argument, so the two pools are chained
// here: the strips are appended at the position the tubes return.
Gfx* BindingDrawTubesThenStrips(Gfx* gfx) {
    return Move063Move058Trail_DrawAll(DoubleTextureTrail_DrawAll(gfx));
}

/* ---- Beam tubes ---- */

struct BindingTube {
    // One full set of spawn arguments. The tables below fill it by position, so a field that is
    // moved or inserted shifts the values after it, often without a compile error.
    s32 textureA, textureB;
    s16 scrollA[4];
    s16 scrollB[4];
    // A pointer, since the speed is battle data that may be filled in after these tables are
    // initialised; it is read at each spawn and must not be null.
    const f32* speed;
    f32 startRadius, maxRadius;
    u8 prim[4];
    u8 primLod;
    u8 env[4];
    u8 line[4];
    // Kept const here and handed to the spawn through local copies, so no spawn can alter the
    // table.
    CombinerCycleArgs cycle0;
    CombinerCycleArgs cycle1;
};

// The pair for move 62. This record uses texture 143 twice, its partner 143 with 144.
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
// As in the other pairs, the second record is the wider one, its radius going from 3 to 15 against
// 2 to 10, and its line values are all zero.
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
// The pair for move 60: each record uses one texture for both layers, and the two share cycle1
// while cycle0 differs.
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
// The pair for start effect 77. Both records have the same textures, prim values and combiner
// cycles, so a change to the look of one usually needs the same change in the other.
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
// Differs from its partner in scrolling, speed, radius, env and line.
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
// Spawned without a partner for move 76: it has the radii of a second record but, unlike those,
// non-zero line values.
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
// The pair for move 63, which seeds it with a launch factor of 12 where the other tubes get 10.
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

// m sets the length of the launch vector: with a direction of (1, 0, 0) and m = 10 the tube gets
// (10, 0, 0). The growth and travel settings come from the record and do not scale with m.
void BindingSpawnTube(const TrailBinding::Launch& l, f32 m, const BindingTube& t) {
    // The pool keeps its own copies of the combiner records.
    CombinerCycleArgs c0 = t.cycle0;
    CombinerCycleArgs c1 = t.cycle1;
    // The arrays are unpacked in index order, so the order of elements in a record is the order of
    // the spawn's parameters.
    DoubleTextureTrail_Spawn(l.ox, l.oy, l.oz, m * l.dx, m * l.dy, m * l.dz, 0.0f, 5.0f, *t.speed, t.startRadius,
                             t.maxRadius, 20, t.textureA, t.textureB, t.scrollA[0], t.scrollA[1], t.scrollA[2],
                             t.scrollA[3], t.scrollB[0], t.scrollB[1], t.scrollB[2], t.scrollB[3], &c0, &c1, t.prim[0],
                             t.prim[1], t.prim[2], t.prim[3], t.primLod, t.env[0], t.env[1], t.env[2], t.env[3],
                             t.line[0], t.line[1], t.line[2], t.line[3]);
}

// The launch is looked up once for both tubes, which keeps them on the same origin and axis. A
// null inner gives a single tube.
void BindingSeedTubes(f32 m, const BindingTube& outer, const BindingTube* inner) {
    const TrailBinding::Launch l = TrailBinding::LaunchVector();
    BindingSpawnTube(l, m, outer);
    if (inner != nullptr) {
        BindingSpawnTube(l, m, *inner);
    }
}

// The seed runs last because clearing the pool would remove its tubes. Passing the public seed
// function means the first tubes are made exactly as later ones would be.
void BindingStartTubes(void (*seed)()) {
    BattleAnim_ResetSharedEffectMatrix();
    DoubleTextureTrail_InitPool();
    seed();
}

/* ---- Beam strips ---- */

struct BindingStrip {
    // What differs between the two strip kinds; the 60-frame life, the texture 149 for both layers
    // and the launch factor 12 are fixed in the spawn function.
    u8 prim[4];
    u8 primLod;
    u8 env[4];
    f32 maxHalfWidth;
    s16 scrollA[4];
    s16 scrollB[4];
    CombinerCycleArgs cycle0;
    CombinerCycleArgs cycle1;
};

// The strip of move 58, four times as wide at its limit as the one below (20 against 5), with a
// second layer whose scroll values are all zero.
const BindingStrip kStripIB{
    {255, 255, 255, 255},       0, {0, 100, 255, 255}, 20.0f, {0, 10, 0, 13}, {0, 0, 0, 0}, {3, 5, 1, 5, 1, 7, 3, 7},
    {31, 31, 31, 0, 7, 7, 7, 0}};
// The strip of move 63, narrow and with both layers scrolling.
const BindingStrip kStripHS{
    {255, 255, 100, 50},     200, {255, 50, 0, 255}, 5.0f, {0, 20, 0, 13}, {0, 25, 0, 13}, {2, 1, 14, 1, 2, 1, 3, 1},
    {3, 5, 0, 5, 0, 7, 5, 7}};

// One strip of 60 frames leaving the user toward the target, bent by two random draws (r1 then r2).
void BindingSpawnStrip(const BindingStrip& s, f32 spreadY, f32 angleY, f32 spreadZ, f32 angleZ, f32 angleStep) {
    const TrailBinding::Launch l = TrailBinding::LaunchVector();
    // Separate statements keep the first draw for y and the second for z. The unsigned cast keeps
    // the remainders within 0 to 9.
    const auto r1 = static_cast<u32>(guRandom());
    const auto r2 = static_cast<u32>(guRandom());
    // Ten possible bends per axis. With a spread of 0.4 and an angle of pi, a remainder of 0 adds
    // 0.4, 5 adds about 0, and 9 adds 0.4 x cos(0.9 pi), about -0.38.
    const f32 vy = l.dy + spreadY * std::cos(static_cast<f32>(r1 % 10) * angleY / 10.0f);
    const f32 vz = l.dz + spreadZ * std::cos(static_cast<f32>(r2 % 10) * angleZ / 10.0f);
    CombinerCycleArgs c0 = s.cycle0;
    CombinerCycleArgs c1 = s.cycle1;
    // The bent direction is not normalised again: x keeps its full 12 x dx while y and z gain the
    // bend, so a strongly bent strip also starts faster.
    Move063Move058Trail_Spawn(0, l.ox, l.oy, l.oz, 12.0f * l.dx, 12.0f * vy, 12.0f * vz, s.prim[0], s.prim[1],
                              s.prim[2], s.prim[3], s.primLod, s.env[0], s.env[1], s.env[2], s.env[3], angleStep, 2.0f,
                              s.maxHalfWidth, 60, 149, 149, s.scrollA[0], s.scrollA[1], s.scrollA[2], s.scrollA[3],
                              s.scrollB[0], s.scrollB[1], s.scrollB[2], s.scrollB[3], &c0, &c1);
}

} // namespace

extern "C" {

/* ---- Beam tubes ---- */

void BattleAnim_SeedMove062UseDoubleTextureTrail(void) {
    // Both tubes are spawned into the pool as it stands; clearing it is left to the setup, so
    // calling this alone adds to the tubes already running.
    BindingSeedTubes(10.0f, kTubeAB1, &kTubeAB2);
}

void BattleAnim_SetupMove062UseDoubleTextureTrail(void) {
    BindingStartTubes(BattleAnim_SeedMove062UseDoubleTextureTrail);
}

s32 BattleAnim_RunMove062UseDoubleTextureTrail(void) {
    // The pool's result is passed on unchanged, so the tubes themselves determine when the move is
    // over; there is no frame limit here.
    return DoubleTextureTrail_UpdateAll();
}

void BattleAnim_DrawMove062UseDoubleTextureTrail(void) {
    TrailBinding::Draw<DoubleTextureTrail_DrawAll>();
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
    TrailBinding::Draw<DoubleTextureTrail_DrawAll>();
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
    TrailBinding::Draw<DoubleTextureTrail_DrawAll>();
}

void BattleAnim_SeedMove076UseDoubleTextureTrail(void) {
    // Null for the inner record: this beam is a single tube.
    BindingSeedTubes(10.0f, kTubeSB, nullptr);
}

void BattleAnim_SetupMove076UseDoubleTextureTrail(void) {
    BindingStartTubes(BattleAnim_SeedMove076UseDoubleTextureTrail);
}

s32 BattleAnim_RunMove076UseDoubleTextureTrail(void) {
    return DoubleTextureTrail_UpdateAll();
}

void BattleAnim_DrawMove076UseDoubleTextureTrail(void) {
    TrailBinding::Draw<DoubleTextureTrail_DrawAll>();
}

/* ---- Beam strips and the combined move 63 ---- */

void BattleAnim_SeedMove058UseSixSlotTrail(void) {
    // Spreads, angles and spin are read from the battle data at each seed, and each strip draws
    // its own random bend, so successive strips fan out.
    BindingSpawnStrip(kStripIB, sMove058SpreadY, sMove058SpreadAngleY, sMove058SpreadZ, sMove058SpreadAngleZ,
                      sMove058SpinRate);
}

void BattleAnim_SetupMove058UseSixSlotTrail(void) {
    // Restarting the count puts the next strip exactly ten run calls after the one seeded below.
    gMoveGeometry.move058UseFrame = 0;
    BattleAnim_ResetSharedEffectMatrix();
    Move063Move058Trail_ResetPool();
    BattleAnim_SeedMove058UseSixSlotTrail();
}

// A strip every 10 frames; with 60-frame strips the seed of frame 60 finds all six slots busy and is dropped.
s32 BattleAnim_RunMove058UseSixSlotTrail(void) {
    gMoveGeometry.move058UseFrame++;
    // The setup's strip and those of frames 10 to 50 make up the six. Seeding comes before the
    // update, so a strip that got a slot takes its first step in the same frame.
    if (gMoveGeometry.move058UseFrame % 10 == 0) {
        BattleAnim_SeedMove058UseSixSlotTrail();
    }
    return Move063Move058Trail_UpdateAll();
}

void BattleAnim_DrawMove058UseSixSlotTrail(void) {
    TrailBinding::Draw<Move063Move058Trail_DrawAll>();
}

void BattleAnim_SeedMove063UseDoubleTextureTrail(void) {
    BindingSeedTubes(12.0f, kTubeHB1, &kTubeHB2);
}

void BattleAnim_SeedMove063UseSixSlotTrail(void) {
    constexpr f32 kPi = std::numbers::pi_v<f32>;
    // Fixed values where move 58 uses battle data. The bend on each axis lies between +0.4 and
    // about -0.38 of the launch direction's scale, before the factor of 12.
    BindingSpawnStrip(kStripHS, 0.4f, kPi, 0.4f, kPi, 0.4f);
}

// The frame count is not reset here: a second use in a battle reseeds where the carried-over count says.
void BattleAnim_SetupMove063UseCombinedTrail(void) {
    BattleAnim_ResetSharedEffectMatrix();
    // Each pool is cleared right before its own seed; the two are independent, so their order
    // matters just for the sequence of random draws and spawns.
    DoubleTextureTrail_InitPool();
    BattleAnim_SeedMove063UseDoubleTextureTrail();
    Move063Move058Trail_ResetPool();
    BattleAnim_SeedMove063UseSixSlotTrail();
}

s32 BattleAnim_RunMove063UseCombinedTrail(void) {
    // With a count of 47 left from an earlier use, the first new strip comes on the third call
    // instead of the tenth.
    gMoveGeometry.move063UseFrame++;
    if (gMoveGeometry.move063UseFrame % 10 == 0) {
        BattleAnim_SeedMove063UseSixSlotTrail();
    }
    // The strips' result is dropped: when the tubes report the end, strips still in flight end
    // with them, and strips running out do not stop the move.
    Move063Move058Trail_UpdateAll();
    return DoubleTextureTrail_UpdateAll();
}

void BattleAnim_DrawMove063UseCombinedTrail(void) {
    TrailBinding::Draw<BindingDrawTubesThenStrips>();
}

} // extern "C"
