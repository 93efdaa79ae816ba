// The battle's frame between turns: the idle camera cutting between its shots while both sides choose.
//
// Goal: one idle-camera frame with both sides' command collection (a human with an open menu, the computer on its
// schedule) within 50 us on average over a command phase of 150 frames; beside it, the same frames of the idle camera
// alone as the same-run reference.

#include "fakes/MoveAnimWorld.h"
#include "fakes/TrigTables.h"
#include "game/battle/turn_input/command_input.h"
#include "game/battle/turn_input/cpu_commands.h"
#include "game/battle/turn_input/idle_camera.h"
#include "game/composition/game_modules.h"
#include "game/input/controller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using namespace MoveAnimTesting;

constexpr int kPhaseFrames = 150;
constexpr s32 kTurnInputModel = 25;

s32 TurnInputBenchDecision(ActiveVorplin* /*participant*/, ActiveVorplin* /*foe*/) {
    return 1;
}

// A battle in mode 1 with the HUD in place and a shot list of arena and participant shots.
struct TurnInputBenchWorld {
    TurnInputBenchWorld() {
        Game::Reset();
        TrigTables::Fill();
        world = std::make_unique<MoveAnimWorld>();
        world->SetRow(1, {}, {});
        world->SetRow(16, {}, {});
        sSpeciesModelDimensions[kTurnInputModel] = {30.0f, 60.0f, 0.0f, 5.0f};
        for (int side = 0; side < BATTLE_SIDES; side++) {
            BattleTesting::BattleWorld::CrinSpec spec;
            spec.moves = {BattleTesting::kMoveTackle, BattleTesting::kMoveEmber, BattleTesting::kMoveWaterGun, 0};
            for (int slot = 0; slot < 6; slot++) {
                world->PutCrin(side, slot, spec);
            }
            ActiveVorplin& p = world->P(side);
            p.displayObject.objectType = kTurnInputModel;
            p.displayObject.position = {side == 0 ? -200.0f : 200.0f, 0.0f, 0.0f};
            p.state.controller = &gControllers.controllers[side];
            p.state.runtime.moves[0] = BattleTesting::kMoveTackle;
            p.state.runtime.moves[1] = BattleTesting::kMoveEmber;
            p.state.runtime.mp[0] = p.state.runtime.mp[1] = 10;
            p.thumbnail.camera = &thumbs[side];
        }
        world->Roster(0).isHuman = 1;
        world->Roster(1).isHuman = 0x02;
        thumbs[0].viewport.x = 23;
        thumbs[1].viewport.x = 259;
        const s32 codes[] = {0, 6, 20, 8, 2, 22, 16, 255};
        std::fill(std::begin(sBRollShotSequence[0].codes), std::end(sBRollShotSequence[0].codes), 255);
        std::copy(std::begin(codes), std::end(codes), sBRollShotSequence[0].codes);
        world->Scene().mode = SCENE_MODE_CHOOSE;
        world->Scene().verticalFieldOfView = 30.0f;
        camera.perspective.verticalFieldOfView = 30.0f;
        BattleCpuCommands::SetDecisionSourceForTesting(&TurnInputBenchDecision);
        BattleScene_SelectNextBRollCameraShot(&camera);
    }
    ~TurnInputBenchWorld() {
        std::memset(sBRollShotSequence, 0, sizeof sBRollShotSequence);
        sSpeciesModelDimensions[kTurnInputModel] = {};
        world.reset();
        TrigTables::Clear();
        Game::Reset();
    }
    // A new command phase: both menus closed, the human's open on the move menu.
    void NewPhase() {
        for (int side = 0; side < BATTLE_SIDES; side++) {
            world->P(side).state.selectedCommandOption = BATTLE_MENU_COMMAND;
            world->P(side).state.selectedCommand = BATTLE_COMMAND_NONE;
        }
        world->P(0).state.selectedCommand = BATTLE_COMMAND_FIGHT;
        BattleMenu_ResetCommandTimer();
    }

    std::unique_ptr<MoveAnimWorld> world;
    CameraNode camera{};
    CameraNode thumbs[2]{};
};

void BM_IdleCameraFrameWithBothSidesChoosing(benchmark::State& state) {
    TurnInputBenchWorld bench;
    for (auto _ : state) {
        bench.NewPhase();
        for (int frame = 0; frame < kPhaseFrames; frame++) {
            BattleScene_UpdateBRollCameraSequence(&bench.camera);
        }
        benchmark::DoNotOptimize(bench.camera.view.eyePosition);
    }
    // Seconds a frame, shown with its prefix (ns, us).
    state.counters["s_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPhaseFrames,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["computer_ready"] = bench.world->P(1).state.selectedCommandOption == BATTLE_MENU_READY ? 1 : 0;
}
BENCHMARK(BM_IdleCameraFrameWithBothSidesChoosing)->Unit(benchmark::kMicrosecond);

// The reference: the same shots stepped without the command collection.
void BM_IdleCameraFrameAlone(benchmark::State& state) {
    TurnInputBenchWorld bench;
    for (auto _ : state) {
        for (int frame = 0; frame < kPhaseFrames; frame++) {
            BattleScene_RunBRollStep(&bench.camera);
        }
        benchmark::DoNotOptimize(bench.camera.view.eyePosition);
    }
    // Seconds a frame, shown with its prefix (ns, us).
    state.counters["s_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPhaseFrames,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdleCameraFrameAlone)->Unit(benchmark::kMicrosecond);

} // namespace
