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
#include "lumo_box/Env.h"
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

using BattleBench::BattleBenchPlayBootedCase;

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
    BattleScene* s = gBattleSceneRecord.battleScene;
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
        sTurnBenchRun = {};
        std::chrono::steady_clock::time_point exited;
        BattleBenchPlayBootedCase(casePath, &TurnBenchUpdate, sTurnBenchOwnUpdates, sTurnBenchRun.start, exited);
        const TurnBenchRun run = sTurnBenchRun;
        allReached = allReached && run.changed && run.reachedTurn;
        state.SetIterationTime(run.changed ? TurnBenchSeconds(run.start, run.firstChange) : 0.0);
        toTurn += run.reachedTurn ? TurnBenchSeconds(run.start, run.turn) : 0.0;
    }
    state.counters["to_turn_ms"] =
        state.iterations() != 0 ? 1000.0 * toTurn / static_cast<double>(state.iterations()) : 0.0;
    state.counters["reached"] = allReached ? 1 : 0;
    Lumo::Env::Unset("LUMO_HOME");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BootCaseToFirstModeChange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
