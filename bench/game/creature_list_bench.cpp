// Speed of the creature list's rebuild. Goals: LabPCList_ApplyFiltersAndSort over all 366 creatures with all six
// filters on and the nickname order in under 300 us, with std::sort of the same surviving pointers by the same
// comparator as the same-run reference (as sort_bench.cpp pairs them); LabPCList_FlattenEntries of 366 creatures
// in under 20 us, with a plain copy of the same 366 pointers as its reference.

#include "fakes/ScreenServices.h"

#include "game/modes/creature_list/creature_list_window.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace CreatureListBench {

constexpr u8 kFireFlying = 6;
constexpr u8 kFire = 20;
constexpr u8 kFlying = 2;

// Every box of the three sources full (6 + 8 x 30 + 4 x 30 = 366), every box shown. A third of the creatures are
// of the species the filters look for, most of them know the filtered move, and the nicknames are 1-6 kana of
// both scripts, so many share their first codes.
struct CreatureListBenchScreen {
    Fakes::ScreenServices services;
    std::unique_ptr<LabPCListScreen> screen = std::make_unique<LabPCListScreen>();

    CreatureListBenchScreen() {
        gSpeciesData[kFireFlying - 1].type1 = kFire;
        gSpeciesData[kFireFlying - 1].type2 = kFlying;
        gSpeciesInfoTable[kFireFlying - 1].cupEligibilityFlags = SPECIES_ELIGIBLE_LV50;
        LabPCListScreen& s = *screen;
        LabPCList_InitSources(&s);
        PointerList_Initialize(&s.rows, s.rowBuffer, LAB_PC_LIST_ROWS, 0);
        PointerList_Initialize(&s.filteredRows, s.filteredRowBuffer, LAB_PC_LIST_ROWS, 0);
        TableView_Initialize(&s.rowTable, s.rowBuffer, sizeof(void*), LAB_PC_LIST_ROWS, 0);
        TableView_Initialize(&s.filteredRowTable, s.filteredRowBuffer, sizeof(void*), LAB_PC_LIST_ROWS, 0);
        ScrollList_Init(&s.list, &s.rowTable, s.rowFlags, LAB_PC_VISIBLE_ROWS, nullptr, 552, 20);
        std::mt19937 random(366);
        for (s32 i = 0; i < LAB_PC_SOURCES; i++) {
            LabPCSource* source = LabPCList_GetSource(&s.sourceMatrix, i);
            for (s32 b = 0; b < source->boxes.count; b++) {
                LabPCBox* box = LabPCList_GetBox(source, b);
                box->checked = 1;
                box->entries.count = source->slotCapacity;
                for (s32 slot = 0; slot < box->entries.count; slot++) {
                    auto* e = static_cast<LabPCEntry*>(box->entries.items[slot]);
                    e->box = box;
                    e->slot = slot;
                    Fill(&e->crin, random);
                }
            }
        }
        LabPCList_FlattenEntries(&s.rows, &s.sourceMatrix);
        LabPCList_ResetFilterState(&s);
        s.typeFilter = {1, {kFire}};
        s.moveFilter = {{33}, 1};
        s.speciesFilter = kFireFlying;
        s.sameTypeFilterCount = 2;
        s.sameTypeFilterTypes[0] = kFire;
        s.sameTypeFilterTypes[1] = kFlying;
        s.activeFilters = LAB_PC_FILTER_LEVEL | LAB_PC_FILTER_TYPES | LAB_PC_FILTER_MOVES | LAB_PC_FILTER_SPECIES |
                          LAB_PC_FILTER_SAME_TYPES | LAB_PC_FILTER_CUP;
        s.sortKey = LAB_PC_SORT_NICKNAME;
    }

    static void Fill(BattleCrin* crin, std::mt19937& random) {
        *crin = BattleCrin{};
        crin->species.id = random() % 3 == 0 ? kFireFlying : static_cast<u8>(1 + random() % 151);
        crin->level = static_cast<u8>(1 + random() % 100);
        crin->moves[0] = random() % 5 == 0 ? 45 : 33;
        crin->moves[1] = static_cast<u8>(1 + random() % 165);
        const size_t length = 1 + random() % 6;
        for (size_t k = 0; k < length; k++) {
            crin->nickname[2 * k] = static_cast<u8>(random() % 2 == 0 ? 0xA4 : 0xA5);
            crin->nickname[2 * k + 1] = static_cast<u8>(0xA1 + random() % 83);
        }
    }
};

void BM_LabPCList_ApplyFiltersAndSort(benchmark::State& state) {
    CreatureListBenchScreen bench;
    LabPCListScreen& s = *bench.screen;
    for (auto _ : state) {
        LabPCList_ApplyFiltersAndSort(&s);
        benchmark::DoNotOptimize(s.filteredRowBuffer);
    }
    state.counters["shown"] = static_cast<double>(s.list.items->count);
}

// The same surviving pointers, shuffled afresh each round, sorted by std::sort with the same comparator.
void BM_CreatureListStdSort(benchmark::State& state) {
    CreatureListBenchScreen bench;
    LabPCListScreen& s = *bench.screen;
    LabPCList_ApplyFiltersAndSort(&s);
    std::vector<void*> shuffled(s.filteredRowBuffer, s.filteredRowBuffer + s.filteredRows.count);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<void*> items(shuffled.size());
    for (auto _ : state) {
        std::copy(shuffled.begin(), shuffled.end(), items.begin());
        std::sort(items.begin(), items.end(), [](void* a, void* b) { return LabPCList_CompareByNickname(a, b) < 0; });
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["shown"] = static_cast<double>(items.size());
}

void BM_LabPCList_FlattenEntries(benchmark::State& state) {
    CreatureListBenchScreen bench;
    LabPCListScreen& s = *bench.screen;
    for (auto _ : state) {
        LabPCList_FlattenEntries(&s.rows, &s.sourceMatrix);
        benchmark::DoNotOptimize(s.rowBuffer);
    }
    state.counters["rows"] = static_cast<double>(s.rows.count);
}

void BM_CreatureListFlattenCopy(benchmark::State& state) {
    CreatureListBenchScreen bench;
    LabPCListScreen& s = *bench.screen;
    std::vector<void*> copy(LAB_PC_LIST_ROWS);
    for (auto _ : state) {
        std::memcpy(copy.data(), s.rowBuffer, sizeof(void*) * static_cast<size_t>(s.rows.count));
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_LabPCList_ApplyFiltersAndSort)->Name("LabPCList_ApplyFiltersAndSort/AllFiltersNickname");
BENCHMARK(BM_CreatureListStdSort)->Name("StdSortReference/NicknameSurvivors");
BENCHMARK(BM_LabPCList_FlattenEntries)->Name("LabPCList_FlattenEntries/366");
BENCHMARK(BM_CreatureListFlattenCopy)->Name("FlattenCopyReference/366");

} // namespace CreatureListBench
