// Speed of the computer player on synthetic battle data with full lists: the team pick of 6 against 6 (goal: under
// 200 µs) and its worst turn decision (goal: under 100 µs). The worst realistic decision is a healthy creature
// against an opponent whose moves are not yet known: every best-damage question about the opponent then estimates
// all 78 candidate moves, the switch scan asks it for each of the six creatures, the chain asks again before the
// exploding-move test, and a chosen beam runs its replacement passes. Beside them, one estimate, and the rules'
// whole action of battle_bench.cpp (BM_BattleResolveDamagingAction) as the same-run reference.

#include "game/battle/ai/com_ai.h"
#include "game/battle/ai/com_estimate.h"
#include "game/composition/game_modules.h"

#include "fakes/ComAiWorld.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace ComTesting;

constexpr u8 kBenchSpecies[6] = {kSpeciesFire, kSpeciesWater,  kSpeciesGrass,
                                 kSpeciesRock, kSpeciesNormal, kSpeciesFast};

// 78 candidate moves, each a machine move or a learn-word bit that every species has: every candidate may be known.
void FillFullLists() {
    int listed = 0;
    for (int move = 1; move <= MOVE_COUNT && listed < COM_AI_CANDIDATE_MOVE_COUNT; move += 2) {
        ComAiTables[COM_AI_CANDIDATE_MOVES + listed] = static_cast<u8>(move);
        ComAiTables[COM_AI_MACHINE_NUMBERS + move] = static_cast<u8>(listed < 55 ? listed + 1 : 56 + listed % 24);
        listed++;
    }
    for (int s = 1; s <= SPECIES_COUNT; s++) {
        std::memset(gSpeciesData[s - 1].discLearnset, 0xFF, sizeof gSpeciesData[s - 1].discLearnset);
        std::memset(&ComAiTables[COM_AI_LEARN_WORDS + 4 * s], 0xFF, 4);
    }
    for (int i = 0; i < COM_AI_MATCHUP_MOVE_COUNT; i++) {
        ComAiTables[COM_AI_MATCHUP_MOVES + i] = static_cast<u8>(2 + 3 * i);
    }
}

void PutTeams(ComWorld& world) {
    for (int i = 0; i < 6; i++) {
        world.Put(1, i,
                  {.species = kBenchSpecies[i],
                   .level = static_cast<u8>(48 + i),
                   .moves = {kMoveHyperBeam, kMoveTackle, kMoveWaterGun, kMoveThunder}});
        world.Put(0, i, {.species = kBenchSpecies[5 - i], .level = 50, .moves = {kMoveTackle, kMoveEmber, 0, 0}});
    }
}

void BM_BattleAiSelectTeam6Against6(benchmark::State& state) {
    Game::Reset();
    {
        ComWorld world;
        FillFullLists();
        PutTeams(world);
        u8 order[8] = {};
        for (auto _ : state) {
            benchmark::DoNotOptimize(world.Select(1, order, 6));
            benchmark::DoNotOptimize(order);
        }
    }
    Game::Reset();
}
BENCHMARK(BM_BattleAiSelectTeam6Against6)->Unit(benchmark::kMicrosecond);

void BM_BattleAiChooseTurnActionWorst(benchmark::State& state) {
    Game::Reset();
    {
        ComWorld world;
        FillFullLists();
        PutTeams(world);
        u8 order[8] = {};
        world.Select(1, order, 6);
        // The battle's records of the two creatures fighting: the computer's lead and the player's first.
        BattleCrinRuntime self = ComWorld::RuntimeOf(world.Roster(1).vorplinPicked[order[0]]);
        self.moves[0] = kMoveHyperBeam;
        BattleCrinRuntime foe = ComWorld::RuntimeOf(world.Roster(0).vorplinPicked[0]);
        foe.hp = 90;
        ComSide snapshot[2];
        std::memcpy(static_cast<void*>(snapshot), gBattleAi.comSides, sizeof snapshot);
        const u32 lcg = gBattleAi.comLcgState;
        const u32 shift = gBattleAi.comShiftState;
        for (auto _ : state) {
            // The same decision each time: the model as selection left it.
            std::memcpy(static_cast<void*>(gBattleAi.comSides), snapshot, sizeof snapshot);
            gBattleAi.comLcgState = lcg;
            gBattleAi.comShiftState = shift;
            benchmark::DoNotOptimize(BattleAi_ChooseTurnAction(&self, &foe, 0, 0, &world.Roster(0)));
        }
    }
    Game::Reset();
}
BENCHMARK(BM_BattleAiChooseTurnActionWorst)->Unit(benchmark::kMicrosecond);

void BM_BattleAiEstimateDamage(benchmark::State& state) {
    Game::Reset();
    {
        ComWorld world;
        const BattleCrinRuntime attacker = ComWorld::Creature(kSpeciesWater);
        const BattleCrinRuntime defender = ComWorld::Creature(kSpeciesFire);
        for (auto _ : state) {
            benchmark::DoNotOptimize(BattleAi_EstimateDamage(&attacker, &defender, kMoveWaterGun));
        }
    }
    Game::Reset();
}
BENCHMARK(BM_BattleAiEstimateDamage);

} // namespace
