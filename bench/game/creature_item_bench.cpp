// Gathering the items a creature can be given: the usable rows of the bag, the cartridge item storage and the
// console item box, sorted by usage and deck. Goal: LabPCList_BuildUsableItemList over 170 rows (three full decks,
// every row usable: the most the list can hold) with its sort under 20 us. The reference gathers nothing: it is
// std::sort of the same 170 pointers, shuffled the same way, with the same comparison, in the same run.

#include "game/modes/creature_list/creature_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

constexpr int kBagRows = 20;
constexpr int kPcRows = 50;
constexpr int kCartRows = 100;
constexpr int kRows = kBagRows + kPcRows + kCartRows;

// Vitamins, Level Candy, Move Boost and discs, in the mixed order a player's stores hold them.
u8 UsableItemId(std::mt19937& random) {
    switch (random() % 4) {
    case 0:
        return static_cast<u8>(35 + random() % 6);
    case 1:
        return 79;
    case 2:
        return static_cast<u8>(196 + random() % 5);
    default:
        return static_cast<u8>(201 + random() % 50);
    }
}

struct ItemStores {
    std::array<u8, kBagRows * 2> bag{};
    std::array<u8, kPcRows * 2> pc{};
    std::array<u8, kCartRows * 2> cart{};
    LabItemDeck decks[3]{};

    ItemStores() {
        std::mt19937 random(170);
        u8* buffers[3] = {bag.data(), pc.data(), cart.data()};
        const int rows[3] = {kBagRows, kPcRows, kCartRows};
        const u8 kinds[3] = {0x23, 0x22, 0x12};
        for (int d = 0; d < 3; d++) {
            for (int r = 0; r < rows[d]; r++) {
                buffers[d][2 * r] = UsableItemId(random);
                buffers[d][2 * r + 1] = static_cast<u8>(1 + random() % 99);
            }
            decks[d].deckKind = kinds[d];
            decks[d].present = 1;
            TableView_Initialize(&decks[d].items, buffers[d], 2, rows[d], rows[d]);
        }
    }
};

void BM_BuildUsableItemList(benchmark::State& state) {
    ItemStores stores;
    std::vector<LabUsableItem> usable(LAB_PC_USABLE_ITEMS);
    std::vector<void*> pointers(LAB_PC_USABLE_ITEMS);
    PointerList list;
    PointerList_Initialize(&list, pointers.data(), LAB_PC_USABLE_ITEMS, 0);
    for (auto _ : state) {
        LabPCList_BuildUsableItemList(&list, usable.data(), stores.decks, 3);
        benchmark::DoNotOptimize(list.items);
    }
    state.counters["rows"] = list.count;
}

void BM_StdSortUsableItemsReference(benchmark::State& state) {
    ItemStores stores;
    std::vector<LabUsableItem> usable(LAB_PC_USABLE_ITEMS);
    std::vector<void*> pointers(LAB_PC_USABLE_ITEMS);
    PointerList list;
    PointerList_Initialize(&list, pointers.data(), LAB_PC_USABLE_ITEMS, 0);
    LabPCList_BuildUsableItemList(&list, usable.data(), stores.decks, 3);
    std::vector<void*> shuffled(pointers.begin(), pointers.begin() + list.count);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<void*> items(shuffled.size());
    for (auto _ : state) {
        std::copy(shuffled.begin(), shuffled.end(), items.begin());
        std::sort(items.begin(), items.end(), [](void* a, void* b) { return LabPCList_CompareUsableItems(a, b) < 0; });
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["rows"] = static_cast<double>(items.size());
}

BENCHMARK(BM_BuildUsableItemList)->Name("LabPCList_BuildUsableItemList/170Rows");
BENCHMARK(BM_StdSortUsableItemsReference)->Name("StdSortUsableItemsReference/170Rows");

} // namespace

static_assert(kRows == LAB_PC_USABLE_ITEMS, "three full decks fill the usable-item list");
