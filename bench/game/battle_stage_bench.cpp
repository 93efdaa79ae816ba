// One running battle frame on the frame machinery, with a renderer that only counts the lists it is given: the
// battle built from its entry's set-up over a synthetic ROM (a small model for every model number), both sides
// choosing their commands under the idle camera, each frame closed and handed to the display worker. Goal: the
// running frame (BattleScene_UpdateFrame) at most 0.5 ms median and no heap allocation in it; BM_StageFramePipeline
// (frame_bench.cpp, in game_bench) is the reference for the machinery around it. The allocations are counted through
// a global operator new, which is why this benchmark is an executable of its own.

#include "BattleBenchRom.h"
#include "fakes/BattleData.h"

#include "game/battle/battle_frame.h"
#include "game/battle/battle_scene.h"
#include "game/battle/participants.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/battle/turn_input/idle_camera.h"
#include "game/composition/game_modules.h"
#include "game/gfx/display_worker.h"
#include "game/gfx/gfx_buffer.h"
#include "game/models/fragment_loader.h"
#include "game/models/model_loader.h"
#include "game/modes/stage_loader.h"
#include "game/records/session_context.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/scheduler.h"
#include "game/runtime/storage_thread.h"
#include "lumo/utils/Env.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/port_os.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

namespace {

using BattleBench::BattleBenchLayout;
using BattleBench::BattleBenchLoadRom;
using BattleBench::BattleBenchRunOnGameThread;

// Heap allocations made on a thread while it counts.
std::atomic<uint64_t> sBattleBenchAllocations{0};
thread_local bool tBattleBenchCounting = false;

void* BattleBenchAllocate(std::size_t size) {
    if (tBattleBenchCounting) {
        sBattleBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return BattleBenchAllocate(size);
}
void* operator new[](std::size_t size) {
    return BattleBenchAllocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

void BattleBenchSession(BattleTesting::BattleWorld& world) {
    std::memset(&gSessionContext, 0, sizeof gSessionContext);
    const u8 species[2][3] = {
        {BattleTesting::kSpeciesFire, BattleTesting::kSpeciesGrass, BattleTesting::kSpeciesFast},
        {BattleTesting::kSpeciesWater, BattleTesting::kSpeciesRock, BattleTesting::kSpeciesNormal}};
    for (int side = 0; side < 2; side++) {
        TeamRoster& roster = gSessionContext.trainerSlots[side];
        gSessionContext.battleSides[side].tagTeamSize = 1;
        gSessionContext.battleSides[side].teamMember[0] = &roster;
        roster.controllerPort = static_cast<u8>(side);
        roster.isHuman = side == 0 ? 1 : 2;
        roster.rosterInfo = &gSessionContext.rosterInfo[side];
        roster.numberOfVorplinBrought = 3;
        for (int i = 0; i < 3; i++) {
            BattleCrin& crin = roster.vorplinPicked[i];
            crin.species.id = species[side][i];
            crin.level = 50;
            crin.hp = crin.maxHp = 120;
            crin.attack = crin.defense = crin.speed = crin.special = 90;
            crin.moves[0] = BattleTesting::kMoveTackle;
            crin.moves[1] = BattleTesting::kMoveEmber;
            crin.mp[0] = crin.mp[1] = 10;
            crin.type1 = gSpeciesData[crin.species.id - 1].type1;
            crin.type2 = gSpeciesData[crin.species.id - 1].type2;
        }
    }
    (void)world;
}

double BattleBenchMedianMs(std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[ms.size() / 2];
}

void BM_BattleRunningFrame(benchmark::State& state) {
    constexpr int kFrames = 600;
    constexpr int kWarmUpFrames = 30;
    for (auto _ : state) {
        Lumo::Env::Set("PORT_SPEED", "max");
        Lumo::Env::Set("PORT_RENDER_EVERY", "1");
        Game::Reset();
        Memory_InitPools();
        BattleBenchLoadRom();
        static std::atomic<uint64_t> drawn{0};
        drawn = 0;
        Port::OsHooks hooks;
        hooks.runGameFrame = [](void*, bool) { drawn.fetch_add(1, std::memory_order_relaxed); };
        Port::SetOsHooks(hooks);

        BattleTesting::BattleWorld world;
        BattleBenchSession(world);
        std::vector<uintptr_t> stageLayout = BattleBenchLayout(&gBattleStageEntry.stageCamera, 0, 2);
        std::vector<uintptr_t> thumb1 = BattleBenchLayout(&gBattleStageEntry.side1ThumbnailCamera, 2, 1);
        std::vector<uintptr_t> thumb2 = BattleBenchLayout(&gBattleStageEntry.side2ThumbnailCamera, 3, 1);

        std::vector<double> frameMs;
        frameMs.reserve(kFrames);
        uint64_t allocations = 0;
        BattleBenchRunOnGameThread(
            [&] {
                Storage_StartThread();
                Sched_Init();
                DisplayWorker_Initialize();
                port_osCreateViManager(254);
                VorpIcon_StartThread();
                for (uintptr_t& layout : gBattleStageEntry.battleStageLayouts) {
                    layout = reinterpret_cast<uintptr_t>(stageLayout.data());
                }
                gBattleStageEntry.battleThumbnailLayouts[0] = reinterpret_cast<uintptr_t>(thumb1.data());
                gBattleStageEntry.battleThumbnailLayouts[1] = reinterpret_cast<uintptr_t>(thumb2.data());
                gBattleStageEntry.session = &gSessionContext;
                gBattleStageEntry.battleSides = gSessionContext.battleSides;
                MainPool_PushState(POOL_TAG('B', 'A', 'T', 'L'));
                Gfx_InitDisplayListBuffers(BATTLE_DISPLAY_LIST_UNITS * static_cast<u32>(sizeof(Gfx) / 8),
                                           MAIN_POOL_SIDE_LEFT);
                StageContext* context = StageContext_Allocate(0, 1, 3, 1, 2, 1);
                BattleScene_Init(context);
                StageContext_Activate(context);
                context->fadeMode = STAGE_FADE_CLEAR;
                gBattleSceneDispatch.battleSceneModeStarts[SCENE_MODE_CHOOSE] = [](CameraNode* camera, ActiveVorplin*,
                                                                                   ActiveVorplin*) {
                    BattleScene_SelectNextBRollCameraShot(camera);
                };
                gBattleSceneDispatch.battleSceneModeUpdates[SCENE_MODE_CHOOSE] = &BattleScene_UpdateBRollCameraSequence;
                gBattleSceneRecord.battleScene->mode = SCENE_MODE_CHOOSE;
                BattleScene_StartPresentationForMode(&gBattleStageEntry.stageCamera,
                                                     gBattleParticipants.activeVorplin[0],
                                                     gBattleParticipants.activeVorplin[1]);
                // The first frames read lazily loaded switches (the matrix logger's) once; steady frames follow.
                for (int i = 0; i < kWarmUpFrames; i++) {
                    BattleScene_UpdateFrame();
                    BgStage_AdvanceFrame();
                }
                for (int i = 0; i < kFrames; i++) {
                    const auto start = std::chrono::steady_clock::now();
                    tBattleBenchCounting = true;
                    const uint64_t before = sBattleBenchAllocations.load();
                    BattleScene_UpdateFrame();
                    allocations += sBattleBenchAllocations.load() - before;
                    tBattleBenchCounting = false;
                    frameMs.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                    BgStage_AdvanceFrame();
                }
            },
            false);
        const double median = BattleBenchMedianMs(frameMs);
        state.SetIterationTime(median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["max_ms"] = frameMs.empty() ? 0.0 : frameMs.back();
        state.counters["allocations"] = static_cast<double>(allocations);
        state.counters["drawn"] = static_cast<double>(drawn.load());
        Port::ResetRuntime();
        Lumo::Env::Unset("PORT_SPEED");
        Lumo::Env::Unset("PORT_RENDER_EVERY");
        BattleStageEntry::Reset();
        BattleSceneDispatch::Reset();
        std::memset(&gSessionContext, 0, sizeof gSessionContext);
    }
}
BENCHMARK(BM_BattleRunningFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
