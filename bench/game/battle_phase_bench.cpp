// A booted battle played from the game-state loop's boot state to the game's exit, on the frame machinery at full
// lockstep speed with a renderer that only counts the lists: the case file of the end-to-end battle test (two
// creatures a side, side 0 scripted, side 1 the computer, the fixed-damage move) read, the session built, the
// opening, every turn's phases and the faint that sets the winner played, the harness's end written. Goal: within
// 3 s; BM_BootToTitle (frame_bench.cpp) in the same run is the reference for the machinery's start. The scene frames
// played and the winner are reported beside it.

#include "BattleBenchRom.h"
#include "fakes/BattleData.h"
#include "fakes/ExitStatus.h"
#include "fakes/TrigTables.h"

#include "game/battle/battle_scene.h"
#include "game/battle/flow/opening.h"
#include "game/battle/models/model_transforms.h"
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

constexpr int kPhaseBenchFrameLimit = 20000;

// What the trampoline saw, written on the game-state thread and read once the run is over.
struct PhaseBenchRun {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point end;
    s32 winner = 0;
    int frames = 0;
};
PhaseBenchRun sPhaseBenchRun;
std::array<BattleSceneModeUpdate, BATTLE_SCENE_MODE_COUNT> sPhaseBenchOwnUpdates{};

// Every mode's own frame, counted; the frame limit ends a battle that finds no winner.
void PhaseBenchUpdate(CameraNode* camera) {
    PhaseBenchRun& run = sPhaseBenchRun;
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (++run.frames >= kPhaseBenchFrameLimit) {
        s->winner = 3;
        return;
    }
    if (const BattleSceneModeUpdate own = sPhaseBenchOwnUpdates[s->mode]; own != nullptr) {
        own(camera);
    }
    if (s->winner != 0) {
        run.winner = s->winner;
    }
}

double PhaseBenchSeconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_BootCaseToWinner(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("quenlow-phase-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto casePath = folder / "case.txt";
    const std::string slow = " level=50 m1=69 m2=0 m3=0 m4=0 p1=20 hp=100 maxhp=100 spd=20\n";
    const std::string fast = " level=50 m1=69 m2=0 m3=0 m4=0 p1=20 hp=40 maxhp=100 spd=200\n";
    std::ofstream(casePath) << "seed 7\n"
                            << "crin 0 0 species=4" << slow << "crin 0 1 species=4" << slow << "crin 1 0 species=19"
                            << fast << "crin 1 1 species=19" << fast
                            << "mode 0\nai 1\nact 0 m0\nact 0 m0\nact 0 s1\nact 0 m0\nact 0 m0\nthink 12\n";
    Lumo::Env::Set("LUMO_HOME", folder.string());
    double frames = 0.0;
    bool allWon = true;
    for (auto _ : state) {
        sPhaseBenchRun = {};
        // The ROM's ball physics: a pull that brings a thrown ball down within a few frames.
        sBallSwayGains[0] = 0.5f;
        sBallSwayGains[1] = 0.5f;
        sModelSwayDamping = 0.05f;
        TrigTables::Fill();
        BattleBenchPlayBootedCase(casePath, &PhaseBenchUpdate, sPhaseBenchOwnUpdates, sPhaseBenchRun.start,
                                  sPhaseBenchRun.end);
        const PhaseBenchRun run = sPhaseBenchRun;
        allWon = allWon && (run.winner == 1 || run.winner == 2);
        state.SetIterationTime(PhaseBenchSeconds(run.start, run.end));
        frames += run.frames;

        sBallSwayGains[0] = sBallSwayGains[1] = 0.0f;
        sModelSwayDamping = 0.0f;
        TrigTables::Clear();
    }
    state.counters["frames"] = state.iterations() != 0 ? frames / static_cast<double>(state.iterations()) : 0.0;
    state.counters["won"] = allWon ? 1 : 0;
    Lumo::Env::Unset("LUMO_HOME");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BootCaseToWinner)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
