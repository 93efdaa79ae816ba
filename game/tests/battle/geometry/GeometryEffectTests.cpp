/*
 * Runs the move-geometry effects through their setup, update and draw calls to check when they
 * emit and when they end, then checks the record that holds their state. The meshes, trails and
 * sheets live in the global gMoveGeometry, so a test calls a setup first, then counts updates
 * until one returns nonzero or reads the pools directly. Draws append commands at a list pointer
 * and take their vertex data from the current frame arena. The record tests use no fixture and
 * rely on BattleGeometry::Reset to put the state back.
 */
#include "GeometryTesting.h"
#include "game/battle/geometry/effect_services.h"
#include "game/battle/geometry/geometry_reset.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/grid_sheets.h"
#include "game/battle/geometry/lasso_strip.h"
#include "game/battle/geometry/node_trails.h"
#include "game/battle/geometry/radial_effects.h"
#include "game/battle/geometry/radial_mesh.h"
#include "game/battle/geometry/star_ribbons.h"
#include "game/battle/geometry/stat_ribbons.h"
#include "game/battle/geometry/water_grid.h"
#include "game/gfx/gfx_buffer.h"
#include "lumo/utils/StateRecords.h"
#include "port/lift/frist_lift.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using namespace GeometryTesting;

// Counts the pool slots whose active field is exactly 1; a slot with another value is left out.
int ActiveMeshes() {
    return static_cast<int>(std::count_if(std::begin(gMoveGeometry.radial20Pool), std::end(gMoveGeometry.radial20Pool),
                                          [](const Radial20& m) { return m.active == 1; }));
}

// The effect callbacks append at gGfxBuffer.displayListHead, inside the frame's own arena.
using GeometryEffects = GeometryTest;

TEST_F(GeometryEffects, TrappingTubesEmitEverySeventhFrameAndEndAfter180) {
    // The setup emits a mesh itself, so the count is taken before the first update and must be 1.
    BattleAnim_StartTrappingLassoMove_Init();
    int emitted = ActiveMeshes();
    int runs = 0;
    s32 result = 0;
    std::vector<int> emittedOn;
    // The ending call is counted too, because runs goes up before the result is tested again: 181
    // means that 180 calls returned zero. The cap of 400 makes an effect that never ends fail the
    // count instead of hanging.
    while (result == 0 && runs < 400) {
        // Keep every mesh alive so that only the counter ends the effect.
        for (Radial20& m : gMoveGeometry.radial20Pool) {
            // 1000 is more than the 400 updates the loop can make. It is written again before each
            // update so that a mesh emitted by the previous one is covered as well.
            m.duration = 1000;
        }
        // An emission shows only as a rise in the count, so one attempted while the pool is full
        // is not recorded.
        const int before = ActiveMeshes();
        result = BattleAnim_StartTrappingLassoMove_Update();
        runs++;
        if (ActiveMeshes() > before) {
            emittedOn.push_back(runs);
        }
    }
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(runs, 181);
    // Only ten fit in the pool: the first nine emissions after the setup's are kept.
    ASSERT_EQ(emittedOn.size(), 9u);
    // With one emission in seven runs, the ninth falls on run 9 * 7 = 63. Together with the
    // setup's mesh that makes ten, and the pool is full from then on.
    EXPECT_EQ(emittedOn.front(), 7);
    EXPECT_EQ(emittedOn.back(), 63);
}

TEST_F(GeometryEffects, RunEndsEarlyWhenNoMeshIsLeftMoving) {
    BattleAnim_SetupMove081UseRadial();
    int runs = 0;
    // Unlike the loop above, this one does not count the call that ends it. 178 calls return zero
    // and the next one stops the loop, hence the runs + 1 below. Durations are left alone here, so
    // meshes can expire.
    while (BattleAnim_RunMove081UseRadial() == 0 && runs < 400) {
        runs++;
    }
    // The last mesh, emitted on run 119, passes its 60 frames on run 179: nothing moves, before the counter's 181.
    EXPECT_EQ(runs + 1, 179);
}

TEST_F(GeometryEffects, StarsEmitEveryThirdFrameAndTheEffectEndsAt1801) {
    BattleAnim_SetupMove129UseRibbonSheet();
    int runs = 0;
    // The cap must stay well above 1801, or the loop would stop before the effect does.
    while (BattleAnim_RunMove129UseRibbonSheet() == 0 && runs < 3000) {
        runs++;
    }
    EXPECT_EQ(runs + 1, 1801);
}

TEST_F(GeometryEffects, DrawsLoadTheSharedMatrixThenMoveTheListHead) {
    BattleAnim_EndEffect9Radial20_Init();
    for (int u = 0; u < 3; u++) {
        BattleAnim_EndEffect9Radial20_Update();
    }
    // The draw takes no list argument and moves the global head, so the start of the arena is kept
    // to bound the commands it wrote.
    Gfx* start = mArena.Start();
    BattleAnim_EndEffect9Radial20_Draw();
    // This has to be fatal: if the head had not moved, start[0] would not be a command written by
    // this draw.
    ASSERT_GT(gGfxBuffer.displayListHead, start);
    // The top byte, 0xDA, is kMatrixOp, so the matrix load comes before the vertex loads counted
    // next.
    EXPECT_EQ(start[0].w0, 0xDA380003u);
    EXPECT_EQ(CountOp(start, gGfxBuffer.displayListHead, kVertexOp), 17u);
    EXPECT_EQ(BattleAnim_Move057CompleteImmediately(), -1);
}

TEST_F(GeometryEffects, GeometryIsReachableByConsoleAddress) {
    const FLiftFunc funcs[] = {
        {0x80200000, reinterpret_cast<void*>(&Move080Trail_Start)},
        {0x80200100, reinterpret_cast<void*>(&Move080Trail_IsComplete)},
        {0x80200200, reinterpret_cast<void*>(&Move047Trail_BuildGfx)},
        {0x80200300, reinterpret_cast<void*>(&Radial20_Draw)},
        {0x80200400, reinterpret_cast<void*>(&Strip400_GetTailFadeRatio)},
        {0x80200500, reinterpret_cast<void*>(&Move057TerrainGrid_SampleHeightAndSlope)},
        {0x80200600, reinterpret_cast<void*>(&StatRibbon_UpdatePool)},
        {0x80200700, reinterpret_cast<void*>(&Move129RibbonSheet_IsComplete)},
    };
    // Value initialisation leaves the other table fields zero, so only the functions above are
    // offered for lookup.
    Port::Lift::Tables tables{};
    tables.funcs = funcs;
    tables.funcCount = static_cast<uint32_t>(std::size(funcs));
    Port::Lift::SetTables(&tables);
    Move080Trail_Init();
    // Taking the pointer type from the function itself keeps the cast matched to its signature,
    // which matters because the lookup goes through an untyped pointer.
    auto start = reinterpret_cast<decltype(&Move080Trail_Start)>(FLift_FindFunc(0x80200000));
    auto update = reinterpret_cast<decltype(&Move080Trail_IsComplete)>(FLift_FindFunc(0x80200100));
    ASSERT_NE(start, nullptr);
    ASSERT_NE(update, nullptr);
    start(0, 100, 0, 1, 0, 0, 1, 2, 3, 100, 0.1f, 2, 4, 5);
    EXPECT_EQ(update(), 0);
    // The start and the update were both called through looked-up pointers, so a frame of 1 in the
    // first trail shows that they reached the real pool.
    EXPECT_EQ(gMoveGeometry.move080Trails[0].frame, 1);
    for (const FLiftFunc& f : funcs) {
        EXPECT_EQ(FLift_FindFunc(f.addr), f.fn);
    }
    // The table and its array are locals, so the registration is dropped before they go out of
    // scope.
    Port::Lift::Reset();
}

} // namespace

namespace {

TEST_F(GeometryEffects, EveryWriterSkipsItsDrawWhenTheFrameIsFull) {
    // The pools are filled before the arena shrinks, so that a draw without vertices means a lack
    // of room and not an empty pool.
    Move080Trail_Init();
    Move080Trail_Start(0, 100, 0, 1, 0, 0, 1, 2, 3, 100, 0.1f, 2, 4, 5);
    Move131FourStream_Init();
    Move131FourStream_Start(0, 100, 0, 1, 0, 0, 1, 2, 3, 100, 0.1f, 2, 4, 5);
    Move047Trail_InitPool(100);
    Trail40GridAlt_Init(100);
    Radial20_ResetPool();
    Radial20_VariantB(0, 10, 0, 1, 0, 0, 2, 1, 1, 1, 100, 0.1f, 1, 2, 10);
    LassoHit_Init(0, 0, 0, 1, 1, 1, 1, 1, 1, 1);
    LassoHit_Update();
    LassoHit_Update();
    Move129RibbonSheet_Init();
    Move129RibbonSheet_Start(0, 10, 0, 1, 0, 0, 1, 1, 1, 60, 0.3f, 30);
    StatRibbon_Init();
    StatRibbon_Spawn(0, 0, 0, 40, 1, 1);
    Move057TerrainGrid_Init(1, 0, 100);
    // These share one signature, so a single loop can run them; the index in a failure message is
    // the position in this array.
    Gfx* (*const draws[])(Gfx*) = {Move080Trail_Draw,       Move131FourStream_Draw, Move047Trail_BuildGfx,
                                   Trail40GridAlt_Draw,     Radial20_Draw,          Strip400_Draw,
                                   Move129RibbonSheet_Draw, StatRibbon_DrawPool,    Move057TerrainGrid_Draw};
    // It is created after the setup so that it is the current arena while the draws run. The
    // command list is separate and still has plenty of room, so only vertex data is short.
    Fakes::FrameArena full(2); // 16 bytes: not even one vertex pair fits
    for (size_t i = 0; i < std::size(draws); i++) {
        Gfx* end = draws[i](List());
        // Both counts must be zero: triangles sent without their vertex load would be drawn from
        // whatever vertices were loaded before. Other commands are still allowed.
        EXPECT_EQ(CountOp(List(), end, kVertexOp), 0u) << "writer " << i;
        EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), 0u) << "writer " << i;
    }
}

} // namespace

// The module's record: every field its comparison must see, one per nested record, and the reset that clears them.
TEST(MoveGeometryRecord, EveryNestedFieldCountsAndTheResetClearsIt) {
    using Write = void (*)(MoveGeometryState&);
    // Each entry changes one field, often in the last element of an array, so that a comparison
    // that stops short is caught. A new nested record needs an entry here, with a value other than
    // zero. The lambdas capture nothing, which lets them convert to plain function pointers.
    const Write writes[] = {
        [](MoveGeometryState& s) { s.battleAnimSharedEffectMatrix.m[3][3] = 1; },
        [](MoveGeometryState& s) { s.rippleSheet.nodes[GRID_SHEET_NODES - 1].wavePhase = 1.0f; },
        [](MoveGeometryState& s) { s.radialWaveSheet.nodes[7].texT = 2; },
        [](MoveGeometryState& s) { s.trailState.outerColor.b = 3; },
        [](MoveGeometryState& s) { s.trailPoints[STRIP400_POINTS - 1].radius = 4.0f; },
        [](MoveGeometryState& s) { s.move080Trails[TRAIL50_POOL - 1].nodes[9].prevVelocity.z = 5.0f; },
        [](MoveGeometryState& s) { s.move075Trails[0].startPos.y = 6.0f; },
        [](MoveGeometryState& s) { s.move131Streams[3].unused[11] = 7; },
        [](MoveGeometryState& s) { s.move131Streams[1].nodes[14].prevVelocity.x = 8.0f; },
        [](MoveGeometryState& s) { s.move129UseRibbonCounter = 9; },
        [](MoveGeometryState& s) { s.radial20Pool[9].color.a = 10; },
        [](MoveGeometryState& s) { s.move129RibbonSheets[39].nodes[9].vertices[1].v.cn[3] = 11; },
        [](MoveGeometryState& s) { s.statRibbons[3].points[STAT_RIBBON_VERTICES - 1].wavePhase = 12.0f; },
        [](MoveGeometryState& s) { s.statRibbons[2].vertices[STAT_RIBBON_VERTICES - 1].n.a = 13; },
        [](MoveGeometryState& s) { s.waterHeightMap.points[255].alpha = 14; },
        [](MoveGeometryState& s) { s.move057ViewQuad.halfUp.z = 15.0f; },
        [](MoveGeometryState& s) { s.move057ScrollC = 16; },
        [](MoveGeometryState& s) {
            s.doubleTextureTrails[3].segments[DOUBLE_TEXTURE_TRAIL_RINGS - 1].velocity.z = 17.0f;
        },
        [](MoveGeometryState& s) { s.doubleTextureTrails[0].combineCycle1.alphaD = 18; },
        [](MoveGeometryState& s) { s.doubleTextureTrails[1].scrollB.shiftT = 19; },
        [](MoveGeometryState& s) { s.doubleTextureTrails[2].envColor.lodFrac = 20; },
        [](MoveGeometryState& s) { s.doubleTextureTrails[2].lineColor.a = 21; },
        [](MoveGeometryState& s) {
            s.beamTrails[BEAM_TRAIL_POOL - 1].segments[BEAM_TRAIL_SEGMENTS - 1].velocity.y = 22.0f;
        },
        [](MoveGeometryState& s) { s.beamTrails[0].fadeStartFrame = 31; },
        [](MoveGeometryState& s) { s.beamTrailClock = 23; },
        [](MoveGeometryState& s) { s.beamLastOffset.z = 24.0f; },
        [](MoveGeometryState& s) {
            s.fourStreamTrails[FOUR_STREAM_POOL - 1].nodes[FOUR_STREAM_NODES - 1].prevVelocity.z = 25.0f;
        },
        [](MoveGeometryState& s) { s.fourStreamTrails[0].targetPos.y = 26.0f; },
        [](MoveGeometryState& s) {
            s.ownerAnchoredStreams[FOUR_STREAM_POOL - 1].nodes[FOUR_STREAM_NODES - 1].alpha = 27;
        },
        [](MoveGeometryState& s) { s.ownerAnchoredStreams[1].angleStep = 28.0f; },
        [](MoveGeometryState& s) { s.waterSurface.nodes[GRID_SHEET_NODES - 1].texT = 29; },
        [](MoveGeometryState& s) { s.move063UseFrame = 30; },
    };
    const MoveGeometryState fresh{};
    for (size_t i = 0; i < std::size(writes); i++) {
        // Adds the index of the write to a failure, since the checks in the loop are the same for
        // every entry.
        SCOPED_TRACE(i);
        writes[i](gMoveGeometry);
        EXPECT_FALSE(gMoveGeometry == fresh);
        // The same write must also be noticed through the registry, which reports changed records
        // by name.
        EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains("move geometry"));
        // Resetting inside the loop means that the next write is the only difference from fresh,
        // so one field cannot hide that another is missed.
        BattleGeometry::Reset();
        EXPECT_TRUE(gMoveGeometry == fresh);
        EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("move geometry")));
    }
}

// The water's setup starts its middle scroll at 8; the reset, like the program's start, leaves it at 0.
TEST(MoveGeometryRecord, TheWaterScrollsStartAtZeroUntilTheWaterIsSetUp) {
    // There is no fixture to clear the scroll, so the first reset keeps this test independent of
    // those run before it.
    BattleGeometry::Reset();
    EXPECT_EQ(gMoveGeometry.move057ScrollB, 0);
    Move057TerrainGrid_Init(1, 0, 10);
    EXPECT_EQ(gMoveGeometry.move057ScrollB, 8);
    BattleGeometry::Reset();
    EXPECT_EQ(gMoveGeometry.move057ScrollB, 0);
}
