// The pointer sort behind the lab's lists: a box of creatures sorted by species number or by name.
// Goal: Sort_QuickSort of 1,000 pointers under 60 us, and an all-equal input (every creature of one species) linear.
// std::sort of the same pointers with the same comparison runs beside it as a reference. Each iteration sorts a fresh
// copy of the same shuffled order (copying 1,000 pointers is well under a microsecond).

#include "game/ui/table_view.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

constexpr int kEntries = 1000;

struct Entry {
    s32 species;
    std::array<u16, 7> name; // six codes and the terminator
};

s32 CompareSpecies(void* a, void* b) {
    return static_cast<Entry*>(a)->species - static_cast<Entry*>(b)->species;
}

s32 CompareNames(void* a, void* b) {
    return Text_CompareGlyphCodes(static_cast<Entry*>(a)->name.data(), static_cast<Entry*>(b)->name.data());
}

// Species 1 to 151 with repeats, names from a small syllable set so that many share their first codes.
std::vector<Entry> Box(bool oneSpecies) {
    std::mt19937 random(1000);
    std::vector<Entry> entries(kEntries);
    for (Entry& e : entries) {
        e.species = oneSpecies ? 25 : static_cast<s32>(random() % 151 + 1);
        for (size_t k = 0; k < 6; k++) {
            e.name[k] = static_cast<u16>(0x0100 + random() % 48 + (random() % 8 == 0 ? 0xA5 : 0));
        }
        e.name[6] = 0;
    }
    return entries;
}

std::vector<void*> PointersTo(std::vector<Entry>& entries) {
    std::vector<void*> items;
    for (Entry& e : entries) {
        items.push_back(&e);
    }
    std::shuffle(items.begin(), items.end(), std::mt19937(7));
    return items;
}

template <SortCompareFunc Compare, bool OneSpecies> void BM_Sort_QuickSort(benchmark::State& state) {
    std::vector<Entry> entries = Box(OneSpecies);
    const std::vector<void*> shuffled = PointersTo(entries);
    std::vector<void*> items(shuffled.size());
    for (auto _ : state) {
        std::copy(shuffled.begin(), shuffled.end(), items.begin());
        Sort_QuickSort(items.data(), kEntries, Compare);
        benchmark::DoNotOptimize(items.data());
    }
}

template <SortCompareFunc Compare, bool OneSpecies> void BM_StdSortReference(benchmark::State& state) {
    std::vector<Entry> entries = Box(OneSpecies);
    const std::vector<void*> shuffled = PointersTo(entries);
    std::vector<void*> items(shuffled.size());
    for (auto _ : state) {
        std::copy(shuffled.begin(), shuffled.end(), items.begin());
        std::sort(items.begin(), items.end(), [](void* a, void* b) { return Compare(a, b) < 0; });
        benchmark::DoNotOptimize(items.data());
    }
}

BENCHMARK(BM_Sort_QuickSort<CompareSpecies, false>)->Name("Sort_QuickSort/BySpecies");
BENCHMARK(BM_Sort_QuickSort<CompareNames, false>)->Name("Sort_QuickSort/ByName");
BENCHMARK(BM_Sort_QuickSort<CompareSpecies, true>)->Name("Sort_QuickSort/AllEqual");
BENCHMARK(BM_StdSortReference<CompareSpecies, false>)->Name("StdSortReference/BySpecies");
BENCHMARK(BM_StdSortReference<CompareNames, false>)->Name("StdSortReference/ByName");
BENCHMARK(BM_StdSortReference<CompareSpecies, true>)->Name("StdSortReference/AllEqual");

} // namespace
