// The pooled trails' per-frame work, each with its goal: every pool full and drawn (4 tubes of 90 vertices in two
// passes, 6 strips of 40, 8 streams of 30) under 150 µs; one step of the rippling surface (256 heights and normals)
// under 30 µs and its draw under 50 µs. Run beside BM_MtxF_ToFixed (gu_bench.cpp), whose time x 364 is the
// same-run reference: --benchmark_filter='BM_Trail|BM_MtxF_ToFixed'.

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/geometry/beam_trails.h"
#include "game/battle/geometry/stream_trails.h"
#include "game/battle/geometry/surface_grid.h"
#include "game/gfx/gfx_buffer.h"
#include "game/scene/geo_node.h"

#include "fakes/FrameArena.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

// The move's user and target, the effects' camera and loaded textures, as a beam move's frame has them; put back
// afterwards.
class TrailBenchScene {
public:
    // Saves each global before overwriting it, so the destructor can restore the earlier state.
    // Member initialisers have already run by now, so mImage holds its bytes before its address is
    // handed out.
    TrailBenchScene() {
        mSavedUser = gBattleAnimQueue.battleAnimSecondaryOwner;
        mSavedTarget = gBattleAnimQueue.battleAnimTertiaryOwner;
        mSavedAnchor = gBattleAnimQueue.battleAnimDefaultAnchor;
        mSavedCurrent = gBattleAnimQueue.battleAnimCurrentAnchor;
        mSavedCamera = gBattleAnimQueue.battleAnimCamera;
        mUser = Participant({-60.0f, 25.0f, 0.0f});
        mTarget = Participant({60.0f, 35.0f, 10.0f});
        gBattleAnimQueue.battleAnimSecondaryOwner = &mUser;
        gBattleAnimQueue.battleAnimTertiaryOwner = &mTarget;
        gBattleAnimQueue.battleAnimDefaultAnchor = BATTLE_ANIM_BODY_ANCHOR;
        gBattleAnimQueue.battleAnimCurrentAnchor = BATTLE_ANIM_BODY_ANCHOR;
        // The camera looks at the midpoint of the pair in x and y: -60 and 60 give 0, 25 and 35
        // give 30.
        mCamera.view.eyePosition = {0.0f, 60.0f, 300.0f};
        mCamera.view.targetPosition = {0.0f, 30.0f, 0.0f};
        mCamera.perspective.verticalFieldOfView = 30.0f;
        gBattleAnimQueue.battleAnimCamera = &mCamera;
        // This id list must match the destructor's. An id added only here would keep pointing into
        // mImage after the scene is gone.
        for (s32 id : {40, 41, 73, 168}) {
            mSavedAssets[id] = gBattleAnimAssets.battleAnimAssetPointers[id];
            gBattleAnimAssets.battleAnimAssetPointers[id] = mImage.data();
        }
    }
    // Runs before the members are destroyed, so the globals stop pointing at mUser, mTarget,
    // mCamera and mImage while those still exist.
    ~TrailBenchScene() {
        for (s32 id : {40, 41, 73, 168}) {
            gBattleAnimAssets.battleAnimAssetPointers[id] = mSavedAssets[id];
        }
        gBattleAnimQueue.battleAnimSecondaryOwner = mSavedUser;
        gBattleAnimQueue.battleAnimTertiaryOwner = mSavedTarget;
        gBattleAnimQueue.battleAnimDefaultAnchor = mSavedAnchor;
        gBattleAnimQueue.battleAnimCurrentAnchor = mSavedCurrent;
        gBattleAnimQueue.battleAnimCamera = mSavedCamera;
    }
    // The globals hold addresses inside this one object, and a copy's destructor would restore the
    // saved values a second time.
    TrailBenchScene(const TrailBenchScene&) = delete;
    TrailBenchScene& operator=(const TrailBenchScene&) = delete;

private:
    static ActiveVorplin Participant(Vec3f at) {
        ActiveVorplin p{};
        p.displayObject.objectType = 25;
        // The count starts at zero from the value-initialisation above, so the anchor lands in
        // entry 0 and the count becomes 1.
        p.displayObject.anchors[p.displayObject.anchorCount++] = {BATTLE_ANIM_BODY_ANCHOR, at};
        return p;
    }

    ActiveVorplin mUser{};
    ActiveVorplin mTarget{};
    CameraNode mCamera{};
    // One 2048-byte buffer stands behind all four asset ids. It must not be resized while the
    // scene lives, since the asset table holds its raw data pointer.
    std::vector<u8> mImage = std::vector<u8>(32 * 32 * 2, 0x5A);
    // Indexed by asset id directly; only the four replaced entries are ever filled or read back.
    std::array<void*, BATTLE_ANIM_ASSETS> mSavedAssets{};
    ActiveVorplin* mSavedUser = nullptr;
    ActiveVorplin* mSavedTarget = nullptr;
    s16 mSavedAnchor = 0;
    s16 mSavedCurrent = 0;
    CameraNode* mSavedCamera = nullptr;
};

// Resets the four pools before spawning, so entries left by an earlier run don't take up slots.
// Callers set up a TrailBenchScene first.
void FillTrailPools() {
    CombinerCycleArgs c0{1, 2, 14, 2, 1, 2, 0, 2};
    CombinerCycleArgs c1{0, 31, 3, 5, 0, 7, 3, 5};
    DoubleTextureTrail_InitPool();
    Move063Move058Trail_ResetPool();
    FourStreamTrail_Init();
    OwnerAnchoredFourStream_Init();
    // Varies two arguments per tube: with four tubes they run 0.1 to 0.4 and 20 to 35.
    for (int i = 0; i < DOUBLE_TEXTURE_TRAIL_POOL; i++) {
        DoubleTextureTrail_Spawn(-60, 25, 0, 1, 0, 0, 0.1f * (i + 1), 1.5f, 1.0f, 2.0f, 20.0f + 5 * i, 20, 40, 41, 3,
                                 -2, 0, 0, -4, 5, 1, 1, &c0, &c1, 200, 220, 255, 255, 128, 80, 120, 255, 200, 255, 255,
                                 255, 160);
    }
    // The first argument alternates between 0 and 1, so both values are present in the full pool.
    for (int i = 0; i < BEAM_TRAIL_POOL; i++) {
        Move063Move058Trail_Spawn(static_cast<s16>(i % 2), -60, 25, 0, 5, 0.5f * i, 1, 255, 255, 200, 255, 0, 100, 100,
                                  255, 255, 0.2f, 2.0f, 18.0f, 30000, 40, 41, 2, 2, 0, 0, -3, 1, 0, 0, &c0, &c1);
    }
    for (int i = 0; i < FOUR_STREAM_POOL; i++) {
        FourStreamTrail_Start(-60, 40 + 5 * i, 0, 10, 3, 1, 255, 220, 120, 255, 0.3f, 2.0f, 12.0f, 30000);
        OwnerAnchoredFourStream_Start(-60, 40 + 5 * i, 0, 4, 0.5f, 0, 255, 150, 80, 255, 0.3f, 2.0f, 12.0f, 30000);
    }
    // Every tube grown, every strip segment released, every stream node spread out.
    for (int f = 0; f < 40; f++) {
        DoubleTextureTrail_UpdateAll();
        Move063Move058Trail_UpdateAll();
        // Called for the step it performs; the answer is not needed here.
        FourStreamTrail_IsComplete();
        OwnerAnchoredFourStream_IsComplete();
    }
}

void BM_TrailFullPoolsDrawn(benchmark::State& state) {
    TrailBenchScene scene;
    Fakes::FrameArena arena(16384);
    std::vector<Gfx> list(8192);
    FillTrailPools();
    // Nothing is stepped inside the loop, so each iteration draws the same grown pools and the
    // time covers drawing alone.
    for (auto _ : state) {
        arena.Rewind();
        // Each draw continues at the position the previous one returned. Every iteration starts
        // again at the front of the list, so its 8192 entries need to hold just one pass over the
        // four pools.
        Gfx* g = DoubleTextureTrail_DrawAll(list.data());
        g = Move063Move058Trail_DrawAll(g);
        g = FourStreamTrail_Draw(g);
        g = OwnerAnchoredFourStream_Draw(g);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_TrailFullPoolsDrawn)->Unit(benchmark::kMicrosecond);

void BM_TrailSurfaceGridStep(benchmark::State& state) {
    TrailBenchScene scene;
    Move095Move103Trail_Init(30000);
    // The surface is not reinitialised between iterations; each timed step carries on from the
    // last.
    for (auto _ : state) {
        benchmark::DoNotOptimize(Move095Move103Trail_IsComplete());
        // Makes the compiler treat the step's memory writes as observed; DoNotOptimize above
        // covers only the returned value.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TrailSurfaceGridStep)->Unit(benchmark::kMicrosecond);

void BM_TrailSurfaceGridDraw(benchmark::State& state) {
    TrailBenchScene scene;
    Fakes::FrameArena arena(16384);
    std::vector<Gfx> list(4096);
    Move095Move103Trail_Init(1800);
    // Steps the surface 25 times outside the timing, so the draw works on a surface already in
    // motion rather than its initial state.
    for (int f = 0; f < 25; f++) {
        Move095Move103Trail_IsComplete();
    }
    for (auto _ : state) {
        arena.Rewind();
        benchmark::DoNotOptimize(Move095Move103Trail_Draw(list.data()));
    }
}
BENCHMARK(BM_TrailSurfaceGridDraw)->Unit(benchmark::kMicrosecond);

} // namespace
