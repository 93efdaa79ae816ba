// Speed of the free battle setup's team list. Goal: the list with its eligibility marks for four cartridge parties
// and sixteen registered teams in under 50 us. BM_TeamRowsPlainBuild, the same rows filled and marked by a plain loop
// straight from the fake's parties, is the same-run reference.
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
        services.link.ports[p].saveState = 0;
        services.link.ports[p].trainerId = 1000 + p;
        services.link.ports[p].name = "TRAINER";
        services.link.parties[p] = BenchParty(static_cast<u8>(11 * p));
    }
    for (u8 i = 0; i < 16; i++) {
        services.link.registeredTeams[i] = {true, 2000 + i, "REGISTERED", BenchParty(static_cast<u8>(40 + 5 * i))};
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

void BM_TeamRowsPlainBuild(benchmark::State& state) {
    Fakes::ScreenServices services;
    FillCartridgesAndTeams(services);
    std::array<FreeBattleTeam, FREE_BATTLE_TEAM_CAPACITY> rows{};
    size_t count = 0;
    const auto add = [&](s32 trainerId, const std::string& name, const std::vector<BattleCrin>& crins) {
        FreeBattleTeam& row = rows[count++];
        row = FreeBattleTeam{};
        row.trainerId = trainerId;
        name.copy(row.name, sizeof row.name - 1);
        row.slotCount = TEAM_SLOT_COUNT;
        for (size_t k = 0; k < TEAM_SLOT_COUNT; k++) {
            TeamCrinSlot& slot = row.slots[k];
            if (k >= crins.size()) {
                slot.flags = TEAM_SLOT_EMPTY;
                continue;
            }
            slot.crin = crins[k];
            const s32 species = slot.crin.species.id;
            const u8 allowed = species >= 1 && species <= SPECIES_RECORD_COUNT
                                   ? gSpeciesInfoTable[species - 1].cupEligibilityFlags
                                   : 0;
            if ((allowed & SPECIES_ELIGIBLE_LV50) == 0 || slot.crin.level < 50 || slot.crin.level > 55) {
                slot.flags |= TEAM_SLOT_NOT_LV50;
            }
        }
    };
    for (auto _ : state) {
        count = 0;
        for (size_t p = 0; p < 4; p++) {
            add(services.link.ports[p].trainerId, services.link.ports[p].name, services.link.parties[p]);
        }
        for (const Fakes::LinkServices::RegisteredTeam& team : services.link.registeredTeams) {
            add(team.trainerId, team.name, team.crins);
        }
        rows[count] = FreeBattleTeam{};
        rows[count++].flags = TEAM_RENTAL_ENTRY;
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(BM_TeamRowsPlainBuild)->Unit(benchmark::kMicrosecond);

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
    UseGameTextLayer(services.text.Table(), services.ui.Table());
    BenchFontSets fonts;
    FreeBattle_BuildTeamList(&table, teams.data(), &list, pointers.data(), 1, FREE_BATTLE_RULES_LV50);
    FreeBattle_ClearIndices(gFreeBattleSetup.freeBattleIconKeys, 0, FREE_BATTLE_ICON_SLOTS);
    picks[0] = pointers[0];
    s32 top = 0;
    const s32 last = list.count - 5;
    for (auto _ : state) {
        Gfx_DiscardDisplayList();
        top = top < last ? top + 1 : 0;
        for (s32 k = 0; k < 5; k++) {
            FreeBattle_DrawTeamRow(54, 64 + 100 * k, pointers[static_cast<size_t>(top + k)], top + k, 0, picks.data());
        }
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    state.counters["rows"] = list.count;
    stage = nullptr;
    Gfx_FreeDisplayListBuffers();
    std::memset(D_80064C5C, 0, sizeof D_80064C5C);
}
BENCHMARK(BM_EntryScrollFrame)->Unit(benchmark::kMicrosecond);

} // namespace
