// Speed of the game's frame machinery on the OS emulation, with a renderer that only counts the lists it is given.
// Goals: the scheduler, display worker and task pump carry at least 2,000 frames a second (lockstep clock at full
// speed, two retraces a frame); closing a frame takes under 10 us. port_bench's BM_TaskRoundTrip is the same-run
// reference for one task through the pump alone.

#include "dp_intro.h"
#include "game_modules.h"
#include "gfx_buffer.h"
#include "lumo/utils/Env.h"
#include "memory_main.h"
#include "port/engine/runtime.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"
#include "port/os/rom_image.h"
#include "scheduler.h"
#include "stage_loader.h"
#include "zsp.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

std::atomic<uint64_t> sDrawn{0};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A synthetic cartridge image for the worker's boot microcode read.
void LoadSyntheticRom() {
    const auto path = std::filesystem::temp_directory_path() / "quenlow-frame-bench.qzb";
    std::vector<char> bytes(0x2000);
    for (size_t i = 0; i < bytes.size(); i++) {
        bytes[i] = static_cast<char>(i * 7);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Port::LoadRom(path.c_str());
    std::filesystem::remove(path);
}

// The OS emulation at full lockstep speed, every frame drawn, and fresh game state.
void FreshGame() {
    Lumo::Env::Set("PORT_SPEED", "max");
    Lumo::Env::Set("PORT_RENDER_EVERY", "1");
    Game::Reset();
    Memory_InitPools();
    LoadSyntheticRom();
    Port::OsHooks hooks;
    hooks.runGameFrame = [](void*, bool) { sDrawn.fetch_add(1, std::memory_order_relaxed); };
    Port::SetOsHooks(hooks);
    sDrawn = 0;
}

// Every console thread leaves game code at its next blocking OS call, running or not.
void EndGame() {
    Port::ResetRuntime();
    Lumo::Env::Unset("PORT_SPEED");
    Lumo::Env::Unset("PORT_RENDER_EVERY");
}

// Plays the main loop until done: queued tasks and swaps as soon as they come.
void MainLoopUntil(const std::atomic<bool>& done) {
    while (!done.load()) {
        Port::PumpZspTasks();
        bool swapped = false;
        {
            std::lock_guard lock(Port::Os::gSwapLock);
            swapped = Port::Os::gSwap.pending != nullptr;
        }
        if (swapped) {
            Port::Os::TakePendingSwap();
        } else {
            std::this_thread::yield();
        }
    }
}

struct GameThread {
    OSThread thread{};
    std::function<void()> body;
    std::atomic<bool> done{false};
};

void StartGame(GameThread& game) {
    osCreateThread(
        &game.thread, 6,
        [](void* arg) -> void* {
            auto* g = static_cast<GameThread*>(arg);
            Storage_StartThread();
            Sched_Init();
            DisplayWorker_Initialize();
            port_osCreateViManager(254);
            g->body();
            g->done = true;
            return nullptr;
        },
        &game, nullptr, 20);
    osStartThread(&game.thread);
}

// Whole frames: the stage clears, draws a few rectangles and closes each frame; the display worker submits it to the
// scheduler, the task pump hands it to the renderer, and the worker shows it two retraces later.
void BM_StageFramePipeline(benchmark::State& state) {
    constexpr int kFrames = 5'000;
    for (auto _ : state) {
        FreshGame();
        GameThread game;
        std::chrono::steady_clock::time_point start;
        game.body = [&] {
            Gfx_InitDisplayListBuffers(0x1000, MAIN_POOL_SIDE_LEFT);
            StageContext* s = StageContext_Allocate(0, 1, 2, 0, 2, 1);
            StageContext_Activate(s);
            s->fadeMode = STAGE_FADE_CLEAR;
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < kFrames; i++) {
                StageLoader_FillFrame();
                for (int r = 0; r < 8; r++) {
                    GfxImage_FillRectangle(&gDisplayListHead, 20 * r, 10 * r, 40, 30, 0x07C1);
                }
                BgStage_AdvanceFrame();
            }
        };
        StartGame(game);
        MainLoopUntil(game.done);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        state.counters["frames_per_s"] = kFrames / seconds;
        state.counters["drawn"] = static_cast<double>(sDrawn.load());
        EndGame();
    }
}
BENCHMARK(BM_StageFramePipeline)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Graphics tasks straight to the scheduler, back to back, each waited for: the scheduler and the pump alone.
void BM_SchedulerTaskRoundTrip(benchmark::State& state) {
    constexpr int kTasks = 10'000;
    static SchedTask task;
    for (auto _ : state) {
        FreshGame();
        GameThread game;
        std::chrono::steady_clock::time_point start;
        game.body = [&] {
            task = SchedTask{};
            task.task.t.type = M_GFXTASK;
            port_osCreateMesgQueue(&task.queue, &task.mesg, 1);
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < kTasks; i++) {
                Sched_SubmitTask(&task, 1);
                Sched_WaitForTaskMessage(&task);
            }
        };
        StartGame(game);
        MainLoopUntil(game.done);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        state.counters["us_per_task"] = seconds * 1e6 / kTasks;
        EndGame();
    }
}
BENCHMARK(BM_SchedulerTaskRoundTrip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Closing one frame: render target, 2D projection, default state, fade quad, trailer; no OS involved.
void BM_StageFrameClose(benchmark::State& state) {
    Memory_InitPools();
    std::memset(&D_800AA158, 0, sizeof D_800AA158);
    Gfx_InitDisplayListBuffers(0x1000, MAIN_POOL_SIDE_LEFT);
    stage = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    stage->fadeMode = STAGE_FADE_OPAQUE;
    for (auto _ : state) {
        Gfx_DiscardDisplayList();
        StageLoader_SetupFrame();
        benchmark::DoNotOptimize(gDisplayListHead);
    }
    stage = nullptr;
    Gfx_FreeDisplayListBuffers();
}
BENCHMARK(BM_StageFrameClose);

} // namespace
