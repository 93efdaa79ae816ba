// The move animation's per-frame work and the species data read when a model comes in.
//
// Goals: the tick of the seven slots and the upkeep of both participants, all slots taken by ticks waiting for their
// frames, within 20 us a frame; one side's species data (cue record, placement, asset words) from the ROM within
// 50 us, beside three plain DMA reads of the same sizes as the same-run reference.

#include "fakes/ConsoleThreadRun.h"
#include "fakes/MoveAnimWorld.h"
#include "game/composition/game_modules.h"
#include "game/runtime/dma.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/storage_thread.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/os/port_os.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace MoveAnimTesting;

// Seven ticks of a move and its reaction, each waiting for a frame the timers do not reach in the measured frames.
void BM_MoveAnimTickAndUpkeepOfBothParticipants(benchmark::State& state) {
    Game::Reset();
    auto world = std::make_unique<MoveAnimWorld>();
    constexpr u8 kMove = BattleTesting::kMoveTackle;
    for (int side = 0; side < BATTLE_SIDES; side++) {
        MovePresentationCue& cue = world->Cue(side, kMove - 1);
        cue = {2, 3, 1, 2, 250, 7, 0, 250, 250, 200, 40};
        world->Cue(side, BATTLE_CUE_IDLE).id = 1;
        world->PutCrin(side, 0, {});
        world->P(side).state.runtime.usedMove = kMove;
        world->P(side).displayObject.transformAnim.animationId = 2;
    }
    world->SetRow(3, {},
                  {&BattleScene_TickMoveUseStartEffect, &BattleScene_TickMoveUsePlaySound,
                   &Battle_HandleStatBoostingMoveAnimation, &BattleScene_TickMoveUseEnd});
    world->SetRow(4, {},
                  {&BattleScene_TickHitReactionEnd, &BattleScene_TickHitReactionPlaySound,
                   &BattleScene_TickStatDownPlayEffect, &BattleScene_TickStatDownPlaySound});
    BattleScene_EnterStateRow(&world->P(0), 3);
    BattleScene_EnterStateRow(&world->P(1), 4);
    constexpr int kFrames = 100;
    for (auto _ : state) {
        world->P(0).animationTimer = 0;
        world->P(1).animationTimer = 0;
        for (int frame = 0; frame < kFrames; frame++) {
            BattleScene_TickStateCallbacks();
            BattleScene_UpdateParticipantVisuals(&world->P(0));
            BattleScene_UpdateParticipantVisuals(&world->P(1));
        }
        benchmark::DoNotOptimize(world->P(1).animationTimer);
    }
    // Seconds a frame, shown with its prefix (ns, us).
    state.counters["s_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["free_slots"] = MoveAnimWorld::FreeSlots();
    world.reset();
    Game::Reset();
}
BENCHMARK(BM_MoveAnimTickAndUpkeepOfBothParticipants)->Unit(benchmark::kMicrosecond);

// Runs `body` on a console thread beside the storage thread, over a ROM holding one species' data, and returns the
// seconds it took per call.
double MoveAnimRunOnRom(const std::function<void()>& body, int calls) {
    Game::Reset();
    Memory_InitPools();
    std::vector<char> rom(SPECIES_SEGMENT_ROM + SPECIES_ASSET_WORD_TABLE + 0x1000, 0x5A);
    // Model 25's placement names record 3 for side 1.
    const size_t mirror = SPECIES_SEGMENT_ROM + SPECIES_TRANSFORM_TABLE + 24 * 32 + 16;
    rom[mirror] = 0;
    rom[mirror + 1] = 5;
    Fakes::LoadRomBytes(rom, "quenlow-move-anim-bench.qzb");
    double seconds = 0;
    Fakes::RunOnConsoleThread([&] {
        Storage_StartThread();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; i++) {
            body();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    Port::ResetRuntime();
    return seconds / calls;
}

constexpr int kMoveAnimLoads = 200;

// Side 1's data, so that the mirror rule reads the second placement record too.
void BM_MoveAnimSpeciesDataOfOneSide(benchmark::State& state) {
    for (auto _ : state) {
        auto world = std::make_unique<BattleTesting::BattleWorld>();
        ActiveVorplin& p = world->P(1);
        p.displayObject.objectType = 25;
        gSpeciesCueRecordOffsets[24] = 0x2000;
        const double seconds = MoveAnimRunOnRom([&] { ActiveVorplin_LoadSpeciesModelAssets(&p); }, kMoveAnimLoads);
        state.SetIterationTime(seconds);
        state.counters["mirror"] = gSpeciesAssets.sidePresentationTransform[1]->mirrorBySide;
        world.reset();
        SpeciesAssets::Reset();
    }
}
BENCHMARK(BM_MoveAnimSpeciesDataOfOneSide)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// Reference: the four reads alone (cue record, two placements, asset words).
void BM_MoveAnimSpeciesDataRawDmaReference(benchmark::State& state) {
    alignas(16) static u8 buffer[SPECIES_CUE_BUFFER_BYTES];
    for (auto _ : state) {
        const double seconds = MoveAnimRunOnRom(
            [&] {
                const u32 segment = SPECIES_SEGMENT_ROM;
                Dma_WriteChunks(buffer, segment + 0x2000, segment + 0x2000 + SPECIES_CUE_READ_BYTES, 0);
                Dma_WriteChunks(buffer, segment + SPECIES_TRANSFORM_TABLE, segment + SPECIES_TRANSFORM_TABLE + 32, 0);
                Dma_WriteChunks(buffer, segment + SPECIES_TRANSFORM_TABLE, segment + SPECIES_TRANSFORM_TABLE + 32, 0);
                Dma_WriteChunks(buffer, segment + SPECIES_ASSET_WORD_TABLE, segment + SPECIES_ASSET_WORD_TABLE + 16, 0);
            },
            kMoveAnimLoads);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_MoveAnimSpeciesDataRawDmaReference)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

} // namespace
