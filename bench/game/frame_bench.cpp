// Speed of the game's frame machinery on the OS emulation, with a renderer that only counts the lists it is given.
// Goals: the scheduler, display worker and task pump carry at least 2,000 frames a second (lockstep clock at full
// speed, two retraces a frame); closing a frame takes under 10 us. port_bench's BM_TaskRoundTrip is the same-run
// reference for one task through the pump alone. The game from its entry to the title, with overlays that return at
// once, in under 1 s at speed "max"; a 320 x 240 JPEG picture decoded through the scheduler's task queue in at most
// 2 ms and within 2.5x of BM_JpegDecodeGame in jpeg_bench (the same picture without the queue).

#include "fakes/JpegFiles.h"

#include "game/composition/game_modules.h"
#include "game/composition/main.h"
#include "game/gfx/display_worker.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/jpeg/jpeg_decoder.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/game_state.h"
#include "game/modes/logo/qzx_logo.h"
#include "game/modes/stage_loader.h"
#include "game/modes/title/title_screen.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "game/runtime/scheduler.h"
#include "game/runtime/storage_thread.h"
#include "lumo_box/Env.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/lift/fragment_tables.h"
#include "port/os/jpeg_task.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/port_os.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::atomic<uint64_t> sDrawn{0};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A synthetic cartridge image for the worker's boot microcode read and the overlays' ROM ranges.
void LoadSyntheticRom(size_t size = 0x2000) {
    const auto path = std::filesystem::temp_directory_path() / "quenlow-frame-bench.qzb";
    // Past the boot microcode the overlays' ROM ranges stay zero: their headers then name no sections.
    std::vector<char> bytes(size);
    for (size_t i = 0; i < bytes.size() && i < 0x2000; i++) {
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

// Player 1's buttons after a number of swaps.
using PadScript = std::function<u16(size_t swaps)>;

// Plays the main loop until done: controller set-ups, queued tasks and swaps as soon as they come, and player 1's
// buttons after each swap when a script is given. Between them it sleeps until a task is queued, as the program's
// main loop does.
void MainLoopUntil(const std::atomic<bool>& done, const PadScript& pad1 = {}) {
    size_t swaps = 0;
    while (!done.load()) {
        Port_ProcessControllerInitRequests();
        Port::PumpZspTasks();
        bool swapped = false;
        {
            std::lock_guard lock(Port::Os::gSwapLock);
            swapped = Port::Os::gSwap.pending != nullptr;
        }
        if (swapped) {
            Port::Os::TakePendingSwap();
            if (pad1) {
                std::array<OSContPad, MAXCONTROLLERS> pads{};
                pads[0].button = pad1(++swaps);
                Port::PublishPads(pads.data());
            }
        } else {
            Port::WaitForZspTasks(1);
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
                    GfxImage_FillRectangle(&gGfxBuffer.displayListHead, 20 * r, 10 * r, 40, 30, 0x07C1);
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
    std::memset(&gGfxBuffer.D_800AA158, 0, sizeof gGfxBuffer.D_800AA158);
    Gfx_InitDisplayListBuffers(0x1000, MAIN_POOL_SIDE_LEFT);
    stage = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    stage->fadeMode = STAGE_FADE_OPAQUE;
    for (auto _ : state) {
        Gfx_DiscardDisplayList();
        StageLoader_SetupFrame();
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    stage = nullptr;
    Gfx_FreeDisplayListBuffers();
}
BENCHMARK(BM_StageFrameClose);

} // namespace

namespace {

std::atomic<bool> sTitleReached{false};

s32 BenchOverlayReturns(s32 /*arg*/, intptr_t /*session*/) {
    return 0;
}

// The title holds the game-state thread until the run is torn down.
s32 BenchTitle(s32 /*arg*/, intptr_t /*session*/) {
    sTitleReached = true;
    for (;;) {
        Port_SpinWait();
    }
}

const PortFragmentEntry kBenchBootOverlays[] = {
    GameState::OverlayEntry(kOverlayTitleScreen, BenchTitle, "fragment002"),
    GameState::OverlayEntry(kOverlayLogo, BenchOverlayReturns, "fragment003"),
    GameState::OverlayEntry(kOverlayBattle, BenchOverlayReturns, "fragment012"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kBenchBootTables{kBenchBootOverlays, nullptr, 0, nullptr, 0};

// The game from its entry until `reached`, timed: a fresh game over a zero ROM of romSize bytes with these overlays,
// the language forced and `env` set for the run.
void BootUntil(benchmark::State& state, const Port::Fragments::Tables& tables, size_t romSize,
               std::atomic<bool>& reached, const PadScript& pad1,
               std::initializer_list<std::pair<const char*, const char*>> env) {
    // The controllers' set-up leaves the user a controller database in the application folder: a folder of its own.
    const auto home = std::filesystem::temp_directory_path() / ("quenlow-boot-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    Lumo::Env::Set("LUMO_HOME", home.string());
    for (auto _ : state) {
        FreshGame();
        Lumo::Env::Set("PORT_LANGUAGE", "2");
        for (const auto& [name, value] : env) {
            Lumo::Env::Set(name, value);
        }
        LoadSyntheticRom(romSize);
        Port::Fragments::SetTables(&tables);
        reached = false;
        const auto start = std::chrono::steady_clock::now();
        Main();
        MainLoopUntil(reached, pad1);
        state.SetIterationTime(Seconds(start));
        EndGame();
        Port::Fragments::SetTables(nullptr);
        for (const auto& [name, value] : env) {
            Lumo::Env::Unset(name);
        }
        Lumo::Env::Unset("PORT_LANGUAGE");
    }
    Lumo::Env::Unset("LUMO_HOME");
    std::filesystem::remove_all(home);
}

// The whole start: the entry, the idle thread starting every thread in order, the game-state loop's set-up, the boot
// state with the logo and the opening battle (the overlays' ROM ranges are copied as for real), then the title.
void BM_BootToTitle(benchmark::State& state) {
    BootUntil(state, kBenchBootTables, 0x240000, sTitleReached, {}, {});
}
BENCHMARK(BM_BootToTitle)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

std::atomic<bool> sMenuReached{false};

// The main menu holds the game-state thread until the run is torn down.
s32 BenchMenu(s32 /*arg*/, intptr_t /*session*/) {
    sMenuReached = true;
    for (;;) {
        Port_SpinWait();
    }
}

const PortFragmentEntry kBenchFrontEndOverlays[] = {
    GameState::OverlayEntry(kOverlayTitleScreen, TitleScreen_Main, "fragment002"),
    GameState::OverlayEntry(kOverlayLogo, QZXLogo_Main, "fragment003"),
    GameState::OverlayEntry(kOverlayCartridgeCheck, CartridgeCheck_Main, "fragment006"),
    GameState::OverlayEntry(kOverlayBattle, BenchOverlayReturns, "fragment012"),
    GameState::OverlayEntry(kOverlayMainMenu, BenchMenu, "fragment014"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kBenchFrontEndTables{kBenchFrontEndOverlays, nullptr, 0, nullptr, 0};

// The same start through the game's own front end: the console logo, the title taking START, the cartridge check
// (no cartridge) taking A, up to the main menu's entry, player 1 pressing START and A together on every other pair of
// frames. The ROM reaches the end of the main menu's assets; all of it zero, so every asset is a plain copy. Goal:
// under 2 s; BM_BootToTitle is the same-run reference.
void BM_BootToMenu(benchmark::State& state) {
    BootUntil(state, kBenchFrontEndTables, 0x420000, sMenuReached,
              [](size_t swaps) -> u16 { return (swaps / 2) % 2 != 0 ? 0x9000 : 0; }, {{"PORT_FRIST_LOGO_HOLD", "0"}});
}
BENCHMARK(BM_BootToMenu)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

std::thread::id sPumpThread;
std::atomic<uint64_t> sPumpedMacroblocks{0};
std::atomic<uint64_t> sOtherMacroblocks{0};
std::atomic<uint64_t> sJpegHandOvers{0};

// The task's conversion, counting the hand-overs and the macroblocks converted on the pump's thread and elsewhere.
void CountedJpegTask(void* data, uint32_t bytes) {
    const uint64_t macroblocks = bytes < sizeof(JpegTaskData) ? 1 : bytes / sizeof(JpegTaskData);
    (std::this_thread::get_id() == sPumpThread ? sPumpedMacroblocks : sOtherMacroblocks) += macroblocks;
    sJpegHandOvers++;
    Port_RunJpegTasks(data, bytes);
}

// A 320 x 240 baseline picture as the game decodes it in real time: every macroblock goes in a JPEG task through the
// scheduler and the task queue to the main thread's pump (PORT_JPEG_ON_WINDOW_THREAD, as real-time mode does), and
// the run fails when a macroblock was converted anywhere else. Time per picture; "handovers": tasks per picture. Goals:
// at most 2 ms, and within 2.5x of BM_JpegDecodeGame (jpeg_bench: the same picture decoded at once, without the queue).
void BM_JpegDecodeThroughTaskQueue(benchmark::State& state) {
    constexpr int kPictures = 50;
    constexpr uint64_t kMacroblocks = 20 * 15;
    static const std::vector<uint8_t> file = JpegFiles::Encode(JpegFiles::SyntheticRgb(320, 240, 7), 320, 240, 85);
    std::vector<uint8_t> out(320 * 240 * 2 + 1024);
    sPumpThread = std::this_thread::get_id();
    Lumo::Env::Set("PORT_JPEG_ON_WINDOW_THREAD", "1");
    for (auto _ : state) {
        FreshGame();
        Port::OsHooks hooks = Port::Hooks();
        hooks.runJpegTask = CountedJpegTask;
        Port::SetOsHooks(hooks);
        sPumpedMacroblocks = 0;
        sOtherMacroblocks = 0;
        sJpegHandOvers = 0;
        GameThread game;
        std::chrono::steady_clock::time_point start;
        s32 written = 0;
        game.body = [&] {
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < kPictures; i++) {
                written = Jpeg_DecodeImage(out.data(), static_cast<s32>(out.size()), file.data(),
                                           static_cast<u32>(file.size()));
            }
        };
        StartGame(game);
        MainLoopUntil(game.done);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds / kPictures);
        state.counters["handovers"] = static_cast<double>(sJpegHandOvers.load()) / kPictures;
        EndGame();
        if (written != 320 * 240 * 2 || sOtherMacroblocks != 0 || sPumpedMacroblocks != kPictures * kMacroblocks) {
            state.SkipWithError("the picture did not go through the task queue whole");
            break;
        }
    }
    Lumo::Env::Unset("PORT_JPEG_ON_WINDOW_THREAD");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 320 * 240);
}
BENCHMARK(BM_JpegDecodeThroughTaskQueue)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

} // namespace
