// Speed of the free battle setup's team list. Goal: the list with its eligibility marks for four cartridge parties
// and sixteen registered teams in under 50 us. BM_TeamRowsCopy, the same twenty rows copied whole, is the
// same-run reference.

#include "fakes/ScreenServices.h"

#include "game/modes/free_battle/free_battle.h"
#include "game/records/tobik_data.h"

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

} // namespace
