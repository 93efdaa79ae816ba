// A booted battle from the game-state loop's boot state to its first scene-mode change, on the frame machinery at
// full lockstep speed with a renderer that only counts the lists: the case file of the turn boot test (two creatures
// a side, side 0 scripted, side 1 the computer) read, the session built, the battle overlay entered, the opening
// played through both send-outs until the idle camera takes over. Goal: within 2 s; BM_BootToTitle (frame_bench.cpp)
// in the same run is the reference for the machinery's start. The time on to the first turn frame (both commands
// collected and the strip wipe played) is reported beside it.

#include "BattleBenchRom.h"
#include "fakes/BattleData.h"
#include "fakes/ExitStatus.h"

#include "game/battle/battle_scene.h"
#include "game/battle/flow/opening.h"
#include "game/battle/participant_cues.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/composition/game_modules.h"
#include "game/gfx/display_worker.h"
#include "game/input/controller.h"
#include "game/modes/game_state.h"
#include "game/records/session_context.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "game/runtime/scheduler.h"
#include "game/runtime/storage_thread.h"
#include "lumo/utils/Env.h"
#include "port/engine/runtime.h"
#include "port/harness/xcheck_hooks.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/port_os.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace {

using BattleBench::BattleBenchLayout;
using BattleBench::BattleBenchLoadRom;

constexpr int kTurnBenchFrameLimit = 3000;

// What the trampoline saw, written on the game-state thread and read once the run is over.
struct TurnBenchRun {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point firstChange;
    std::chrono::steady_clock::time_point turn;
    s32 firstMode = -1;
    bool changed = false;
    bool reachedTurn = false;
    int frames = 0;
};
TurnBenchRun sTurnBenchRun;
std::array<BattleSceneModeUpdate, BATTLE_SCENE_MODE_COUNT> sTurnBenchOwnUpdates{};

// Every mode's own frame; the first turn frame (or the frame limit) ends the battle.
void TurnBenchUpdate(CameraNode* camera) {
    TurnBenchRun& run = sTurnBenchRun;
    BattleScene* s = sBattleScene;
    if (run.firstMode < 0) {
        run.firstMode = s->mode;
    } else if (!run.changed && s->mode != run.firstMode) {
        run.changed = true;
        run.firstChange = std::chrono::steady_clock::now();
    }
    if (s->mode == SCENE_MODE_TURN || ++run.frames >= kTurnBenchFrameLimit) {
        run.reachedTurn = s->mode == SCENE_MODE_TURN;
        run.turn = std::chrono::steady_clock::now();
        s->winner = 1;
        return;
    }
    if (const BattleSceneModeUpdate own = sTurnBenchOwnUpdates[s->mode]; own != nullptr) {
        own(camera);
    }
}

std::vector<Port::Xcheck::CrinField> TurnBenchFields() {
    auto at = [](size_t offset) { return static_cast<int>(offset); };
    return {{"species", at(offsetof(BattleCrin, species.id)), 1},
            {"level", at(offsetof(BattleCrin, level)), 1},
            {"m1", at(offsetof(BattleCrin, moves)), 1},
            {"m2", at(offsetof(BattleCrin, moves) + 1), 1},
            {"m3", at(offsetof(BattleCrin, moves) + 2), 1},
            {"m4", at(offsetof(BattleCrin, moves) + 3), 1},
            {"p1", at(offsetof(BattleCrin, mp)), 1},
            {"spd", at(offsetof(BattleCrin, speed)), 2}};
}

double TurnBenchSeconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_BootCaseToFirstModeChange(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("quenlow-turn-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto casePath = folder / "case.txt";
    const std::string moves = " level=50 m1=69 m2=0 m3=0 m4=0 p1=20";
    std::ofstream(casePath) << "seed 7\n"
                            << "crin 0 0 species=4" << moves << " spd=20\n"
                            << "crin 0 1 species=4" << moves << " spd=20\n"
                            << "crin 1 0 species=19" << moves << " spd=200\n"
                            << "crin 1 1 species=19" << moves << " spd=200\n"
                            << "mode 0\nai 1\nact 0 m0\nthink 12\n";
    Lumo::Env::Set("LUMO_HOME", folder.string());
    double toTurn = 0.0;
    bool allReached = true;
    for (auto _ : state) {
        Lumo::Env::Set("PORT_SPEED", "max");
        Lumo::Env::Set("PORT_BATTLE", casePath.string());
        Game::Reset();
        Memory_InitPools();
        BattleBenchLoadRom();
        Port::OsHooks hooks;
        hooks.runGameFrame = [](void*, bool) {};
        Port::SetOsHooks(hooks);
        const Fakes::ExitThrows exitThrows;
        Port::Xcheck::Reset();
        Port::Xcheck::SetGameSeams({.guRandomSeed = nullptr, .crinFields = TurnBenchFields()});

        BattleTesting::BattleWorld world;
        const std::vector<uintptr_t> stageLayout = BattleBenchLayout(&sStageCamera, 0, 2);
        const std::vector<uintptr_t> thumb1 = BattleBenchLayout(&sSide1ThumbnailCamera, 2, 1);
        const std::vector<uintptr_t> thumb2 = BattleBenchLayout(&sSide2ThumbnailCamera, 3, 1);
        const PortFragmentEntry entries[2] = {GameState::OverlayEntry(kOverlayBattle, BattleStage_Init, "fragment012"),
                                              {0, 0, nullptr, nullptr}};
        const Port::Fragments::Tables tables{entries, nullptr, 0, nullptr, 0};
        Port::Fragments::SetTables(&tables);
        sSideThumbnailSettings[0].side = 1;
        sSideThumbnailSettings[0].viewportX = 23;
        sSideThumbnailSettings[1].viewportX = 259;
        std::memcpy(sSendOutMessageFormats[0], "Go! %s", 7);
        std::memcpy(sSendOutMessageFormats[1], "%s, go!", 8);
        std::copy(std::begin(gBattleSceneModeUpdates), std::end(gBattleSceneModeUpdates), sTurnBenchOwnUpdates.begin());
        std::fill(std::begin(gBattleSceneModeUpdates), std::end(gBattleSceneModeUpdates), &TurnBenchUpdate);
        sTurnBenchRun = {};

        std::atomic<bool> done{false};
        static OSThread thread;
        struct Body {
            std::function<void()> run;
            std::atomic<bool>* done;
        } body{[&] {
                   Storage_StartThread();
                   Sched_Init();
                   DisplayWorker_Initialize();
                   port_osCreateViManager(254);
                   port_osCreateMesgQueue(&gSIEventMesgQueue, gSIEventMesgBuf, 1);
                   D_800AAFF8 = 1;
                   D_800AAFFA = 0;
                   Cont_InitControllers();
                   VorpIcon_StartThread();
                   for (uintptr_t& layout : sBattleStageLayouts) {
                       layout = reinterpret_cast<uintptr_t>(stageLayout.data());
                   }
                   sBattleThumbnailLayouts[0] = reinterpret_cast<uintptr_t>(thumb1.data());
                   sBattleThumbnailLayouts[1] = reinterpret_cast<uintptr_t>(thumb2.data());
                   gNextGameState = GAME_STATE_BOOT;
                   sTurnBenchRun.start = std::chrono::steady_clock::now();
                   Fakes::CatchExit([] { Game_RunState(); });
               },
               &done};
        osCreateThread(
            &thread, 6,
            [](void* arg) -> void* {
                auto* b = static_cast<Body*>(arg);
                b->run();
                *b->done = true;
                return nullptr;
            },
            &body, nullptr, 20);
        osStartThread(&thread);
        while (!done.load()) {
            Port_ProcessControllerInitRequests();
            Port::PumpZspTasks();
            std::array<OSContPad, MAXCONTROLLERS> pads{};
            Port::PublishPads(pads.data());
            bool swapped = false;
            {
                std::lock_guard lock(Port::Os::gSwapLock);
                swapped = Port::Os::gSwap.pending != nullptr;
            }
            if (swapped) {
                Port::Os::TakePendingSwap();
            } else {
                Port::WaitForZspTasks(1);
            }
        }
        const TurnBenchRun run = sTurnBenchRun;
        allReached = allReached && run.changed && run.reachedTurn;
        state.SetIterationTime(run.changed ? TurnBenchSeconds(run.start, run.firstChange) : 0.0);
        toTurn += run.reachedTurn ? TurnBenchSeconds(run.start, run.turn) : 0.0;

        Port::ResetRuntime();
        Port::Fragments::Reset();
        Port::Xcheck::Reset();
        BattleStageEntry::Reset();
        BattleSceneDispatch::Reset();
        std::memset(sSideThumbnailSettings, 0, sizeof sSideThumbnailSettings);
        std::memset(sSendOutMessageFormats, 0, sizeof sSendOutMessageFormats);
        std::memset(&gSessionContext, 0, sizeof gSessionContext);
        Lumo::Env::Unset("PORT_BATTLE");
        Lumo::Env::Unset("PORT_SPEED");
    }
    state.counters["to_turn_ms"] =
        state.iterations() != 0 ? 1000.0 * toTurn / static_cast<double>(state.iterations()) : 0.0;
    state.counters["reached"] = allReached ? 1 : 0;
    Lumo::Env::Unset("LUMO_HOME");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BootCaseToFirstModeChange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
