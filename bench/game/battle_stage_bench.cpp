// One running battle frame on the frame machinery: the battle built from its entry's set-up over a synthetic ROM (a
// model for every model number), both sides choosing their commands under the idle camera, each frame closed and
// handed to the display worker. BM_BattleRunningFrame's renderer only counts the lists it is given. Goal: the running
// frame (BattleScene_UpdateFrame) at most 0.5 ms median and no heap allocation in it; BM_StageFramePipeline
// (frame_bench.cpp, in game_bench) is the reference for the machinery around it. BM_BattleRunningFrameWithGeometry
// gives the models' parts geometry until the frame's list is of a real battle frame's size (the counters cmd_XX count
// its commands by kind, calls and ends included), and runs the interpreter over each list on the null rendering API.
// Goal: the update's median plus the interpreter pass's median at most 1 ms. The allocations are counted through a
// global operator new, which is why this benchmark is an executable of its own.

#include "BattleBenchRom.h"
#include "fakes/BattleData.h"
#include "fakes/RecordingRenderingApi.h"
#include "fakes/TrigTables.h"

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
#include "lumo_box/Env.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/port_os.h"
#include "rastra/backends/gfx_null/GfxRenderingAPINull.h"
#include "rastra/debug/GfxDebugger.h"
#include "rastra/interpreter/Interpreter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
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

// The renderer's side of the frame with geometry: the interpreter's pass over each list handed over, on the null
// rendering API, and the last list's commands by kind. Main thread only.
struct BattleBenchRenderer {
    Rastra::GfxRenderingAPINull api;
    Fakes::FakeWindowBackend window;
    std::shared_ptr<Rastra::Interpreter> gfx = std::make_shared<Rastra::Interpreter>();
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> none;
    std::vector<double> passMs;
    std::array<uint32_t, 256> kinds{};
    size_t trianglesDrawn = 0; // by the last list
    std::atomic<bool> measuring{false};

    BattleBenchRenderer() {
        Rastra::GfxSetInstance(gfx);
        gfx->SetGfxDebugger(std::make_shared<Rastra::GfxDebugger>());
        gfx->Init(&window, &api, "Bench", false, 320, 240, 0, 0, nullptr, nullptr);
        passMs.reserve(4096);
    }

    // The list's commands by kind: every one the interpreter meets, calls and ends included, with calls and branches
    // followed (bounded).
    void CountKinds(const Rastra::RastraGfx* list) {
        kinds.fill(0);
        constexpr size_t kMaxDepth = 64;
        const Rastra::RastraGfx* stack[kMaxDepth];
        size_t depth = 0;
        const Rastra::RastraGfx* p = list;
        for (int n = 0; n < 400000 && p != nullptr; n++) {
            const auto op = static_cast<uint8_t>(p->words.w0 >> 24);
            kinds[op]++;
            if (op == 0xDF) {
                if (depth == 0) {
                    return;
                }
                p = stack[--depth];
            } else if (op == 0xDE) {
                const bool call = ((p->words.w0 >> 16) & 0xFF) == 0;
                if (call && depth == kMaxDepth) {
                    p++;
                    continue;
                }
                if (call) {
                    stack[depth++] = p + 1;
                }
                p = reinterpret_cast<const Rastra::RastraGfx*>(gfx->SegAddr(p->words.w1));
            } else {
                p++;
            }
        }
    }

    void Draw(Rastra::RastraGfx* list) {
        const size_t drawnBefore = api.mTrianglesDrawn;
        const auto start = std::chrono::steady_clock::now();
        gfx->StartFrame();
        gfx->Run(list, none);
        gfx->EndFrame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (measuring.load()) {
            passMs.push_back(ms);
            trianglesDrawn = api.mTrianglesDrawn - drawnBefore;
            CountKinds(list);
        }
    }
};

BattleBenchRenderer* sBattleBenchRenderer = nullptr;

// Runs the battle's frames over models of `shape` and reports the update's median; with `renderer`, each list is
// drawn by it and its pass reported beside the update.
void BattleBenchRunningFrames(benchmark::State& state, const ModelFragments::ModelSpec& shape,
                              BattleBenchRenderer* renderer) {
    constexpr int kFrames = 600;
    constexpr int kWarmUpFrames = 30;
    for (auto _ : state) {
        Lumo::Env::Set("PORT_SPEED", "max");
        Lumo::Env::Set("PORT_RENDER_EVERY", "1");
        Game::Reset();
        Memory_InitPools();
        BattleBenchLoadRom(shape);
        static std::atomic<uint64_t> drawn{0};
        drawn = 0;
        sBattleBenchRenderer = renderer;
        Port::OsHooks hooks;
        hooks.runGameFrame = [](void* list, bool) {
            drawn.fetch_add(1, std::memory_order_relaxed);
            if (sBattleBenchRenderer != nullptr) {
                sBattleBenchRenderer->Draw(static_cast<Rastra::RastraGfx*>(list));
            }
        };
        Port::SetOsHooks(hooks);

        BattleTesting::BattleWorld world;
        BattleBenchSession(world);
        const bool drawsModels = shape.partLoads > 0;
        if (drawsModels) {
            // The creatures' sizes, and the sine tables that turn the models and the camera.
            BattleTesting::BattleWorld::GiveCreatureSizes();
            TrigTables::Fill();
        }
        std::vector<uintptr_t> stageLayout = BattleBenchLayout(&gBattleStageEntry.stageCamera, 0, 2, drawsModels);
        std::vector<uintptr_t> thumb1 = BattleBenchLayout(&gBattleStageEntry.side1ThumbnailCamera, 2, 1, drawsModels);
        std::vector<uintptr_t> thumb2 = BattleBenchLayout(&gBattleStageEntry.side2ThumbnailCamera, 3, 1, drawsModels);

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
                if (drawsModels) {
                    // The creatures at full size under a held overview of both: the synthetic ROM has no camera shots
                    // to take turns with.
                    for (ActiveVorplin* participant : gBattleParticipants.activeVorplin) {
                        BattleScene_SetParticipantModelScale(participant, 1.0f);
                    }
                    gBattleStageEntry.stageCamera.view.eyePosition = {0.0f, 80.0f, 600.0f};
                    gBattleStageEntry.stageCamera.view.targetPosition = {0.0f, 40.0f, 0.0f};
                    gBattleSceneRecord.battleScene->phaseStep = 0; // no shot step: the camera holds
                }
                // The first frames read lazily loaded switches (the matrix logger's) once; steady frames follow.
                for (int i = 0; i < kWarmUpFrames; i++) {
                    BattleScene_UpdateFrame();
                    BgStage_AdvanceFrame();
                }
                if (renderer != nullptr) {
                    renderer->measuring = true;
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
        if (renderer != nullptr) {
            renderer->measuring = false;
            const double pass = BattleBenchMedianMs(renderer->passMs);
            state.counters["pass_median_ms"] = pass;
            state.counters["update_plus_pass_ms"] = median + pass;
            uint32_t commands = 0;
            for (size_t op = 0; op < renderer->kinds.size(); op++) {
                if (renderer->kinds[op] != 0) {
                    state.counters[fmt::format("cmd_{:02X}", op)] = renderer->kinds[op];
                    commands += renderer->kinds[op];
                }
            }
            state.counters["commands"] = commands;
            state.counters["triangles_drawn"] = static_cast<double>(renderer->trianglesDrawn);
            renderer->passMs.clear();
        }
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
        sBattleBenchRenderer = nullptr;
        if (drawsModels) {
            TrigTables::Clear();
        }
    }
}

void BM_BattleRunningFrame(benchmark::State& state) {
    BattleBenchRunningFrames(state, {}, nullptr);
}
BENCHMARK(BM_BattleRunningFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Parts with geometry, as many as make the frame's list of a real battle frame's size.
void BM_BattleRunningFrameWithGeometry(benchmark::State& state) {
    ModelFragments::ModelSpec shape;
    shape.parts = static_cast<int>(state.range(0));
    shape.partLoads = static_cast<int>(state.range(1));
    BattleBenchRenderer renderer;
    BattleBenchRunningFrames(state, shape, &renderer);
}
BENCHMARK(BM_BattleRunningFrameWithGeometry)
    ->Args({18, 5})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
