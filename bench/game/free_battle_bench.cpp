// Speed of the free battle setup's team list. Goal: the list with its eligibility marks for four cartridge parties
// and sixteen registered teams in under 50 us. BM_TeamRowsCopy, the same twenty rows copied whole, is the
// same-run reference.
// One entry-screen scroll frame: the list one row further down, the icon slots' keys checked and five team rows
// drawn. Goal: under 100 us; BM_MainMenuFrame (front_end_bench.cpp) is the same-run reference of a menu frame.

#include "fakes/ScreenServices.h"

#include "bench_font_sets.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/free_battle/free_battle.h"
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/stage_loader.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/font.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<BattleCrin> BenchParty(u8 first) {
    std::vector<BattleCrin> party(6);
    for (u8 k = 0; k < 6; k++) {
        party[k].species.id = static_cast<u8>(1 + (first + 7 * k) % 151);
        party[k].exp = 125000u + 1000u * k;
        party[k].moves[0] = static_cast<u8>(1 + k);
        party[k].moves[1] = static_cast<u8>(20 + k);
        std::strcpy(reinterpret_cast<char*>(party[k].nickname), "NICKNAME");
    }
    return party;
}

// Four loaded cartridges and sixteen registered teams, with species eligibility set.
void FillCartridgesAndTeams(Fakes::ScreenServices& services) {
    for (u8 p = 0; p < 4; p++) {
        services.ports[p].saveState = 0;
        services.ports[p].trainerId = 1000 + p;
        services.ports[p].name = "TRAINER";
        services.parties[p] = BenchParty(static_cast<u8>(11 * p));
    }
    for (u8 i = 0; i < 16; i++) {
        services.registeredTeams[i] = {true, 2000 + i, "REGISTERED", BenchParty(static_cast<u8>(40 + 5 * i))};
    }
    for (s32 s = 0; s < SPECIES_RECORD_COUNT; s++) {
        gSpeciesInfoTable[s].cupEligibilityFlags = static_cast<u8>(s % 5 == 0 ? 0x02 : 0x03);
    }
}

void BM_TeamListFourCartridgesSixteenTeams(benchmark::State& state) {
    Fakes::ScreenServices services;
    FillCartridgesAndTeams(services);
    std::array<FreeBattleTeam, FREE_BATTLE_TEAM_CAPACITY> teams{};
    std::array<FreeBattleTeam*, FREE_BATTLE_TEAM_CAPACITY> pointers{};
    ByteMatrix table{};
    PointerList list{};
    for (auto _ : state) {
        FreeBattle_BuildTeamList(&table, teams.data(), &list, pointers.data(), 1, FREE_BATTLE_RULES_LV50);
        benchmark::DoNotOptimize(teams.data());
    }
    state.counters["rows"] = list.count;
    std::memset(D_80064C5C, 0, sizeof D_80064C5C);
}
BENCHMARK(BM_TeamListFourCartridgesSixteenTeams)->Unit(benchmark::kMicrosecond);

void BM_TeamRowsCopy(benchmark::State& state) {
    std::array<FreeBattleTeam, 20> from{};
    std::array<FreeBattleTeam, 20> to{};
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), sizeof to);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TeamRowsCopy)->Unit(benchmark::kMicrosecond);

void BM_EntryScrollFrame(benchmark::State& state) {
    Memory_InitPools();
    Gfx_InitDisplayListBuffers(0x8000, MAIN_POOL_SIDE_LEFT);
    stage = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    static std::array<FreeBattleTeam, FREE_BATTLE_TEAM_CAPACITY> teams{};
    std::array<FreeBattleTeam*, FREE_BATTLE_TEAM_CAPACITY> pointers{};
    std::array<FreeBattleTeam*, 5> picks{};
    ByteMatrix table{};
    PointerList list{};
    // The decks come from the fake; the text goes through the game's own text layer into the display list, as in a
    // real frame (the fake's recording of every printed line costs several times the screen itself).
    Fakes::ScreenServices services;
    FillCartridgesAndTeams(services);
    UseGameTextLayer(services.Table());
    BenchFontSets fonts;
    FreeBattle_BuildTeamList(&table, teams.data(), &list, pointers.data(), 1, FREE_BATTLE_RULES_LV50);
    FreeBattle_ClearIndices(sFreeBattleIconKeys, 0, FREE_BATTLE_ICON_SLOTS);
    picks[0] = pointers[0];
    s32 top = 0;
    const s32 last = list.count - 5;
    for (auto _ : state) {
        Gfx_DiscardDisplayList();
        top = top < last ? top + 1 : 0;
        for (s32 k = 0; k < 5; k++) {
            FreeBattle_DrawTeamRow(54, 64 + 100 * k, pointers[static_cast<size_t>(top + k)], top + k, 0, picks.data());
        }
        benchmark::DoNotOptimize(gDisplayListHead);
    }
    state.counters["rows"] = list.count;
    stage = nullptr;
    Gfx_FreeDisplayListBuffers();
    std::memset(D_80064C5C, 0, sizeof D_80064C5C);
}
BENCHMARK(BM_EntryScrollFrame)->Unit(benchmark::kMicrosecond);

} // namespace
