// Speed of the lab's item storage. Goals: merging 50 of an item into a console item box of 100 rows in under 5 us
// (BM_LabItemTableCopy, the same table copied back whole each round, is the same-run reference and is part of the
// measured loop); one organize-window frame with both lists, their tabs and the footer's item description in
// under 80 us (BM_MainMenuFrame in front_end_bench.cpp is the same-run reference of a menu frame).

#include "fakes/LiftedBytes.h"
#include "fakes/ScreenServices.h"

#include "bench_font_sets.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/font.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A full console item box: 100 rows of 40 kinds of item, the benchmark's item 20 in four stacks spread through it.
struct LabBenchBox {
    std::array<u8, 2 * 102> base{};
    std::array<u8, 2 * 102> rows{};
    std::array<u16, 100> flags{};
    ByteMatrix table{};
    ScrollList list{};
    LabBenchBox() {
        for (s32 i = 0; i < 100; i++) {
            base[2 * i] = static_cast<u8>(i % 25 == 3 ? 20 : 21 + i % 40);
            base[2 * i + 1] = static_cast<u8>(i % 25 == 3 ? 12 : 1 + (i * 7) % 99);
        }
        TableView_Initialize(&table, rows.data(), LAB_ITEM_ROW_BYTES, 100, 100);
        ScrollList_Init(&list, &table, flags.data(), 8, nullptr, 236, 28);
    }
    void Refill() {
        std::memcpy(rows.data(), base.data(), rows.size());
        table.count = 100;
        list.cursor = 60;
    }
};

void BM_LabInsertItemStacks(benchmark::State& state) {
    LabBenchBox box;
    for (auto _ : state) {
        box.Refill();
        benchmark::DoNotOptimize(LabItem_InsertItemStacks(&box.list, 20, 50));
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = box.table.count;
}
BENCHMARK(BM_LabInsertItemStacks)->Unit(benchmark::kMicrosecond);

void BM_LabItemTableCopy(benchmark::State& state) {
    LabBenchBox box;
    for (auto _ : state) {
        box.Refill();
        benchmark::DoNotOptimize(box.rows.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LabItemTableCopy)->Unit(benchmark::kMicrosecond);

void BM_LabOrganizeFrame(benchmark::State& state) {
    Memory_InitPools();
    Gfx_InitDisplayListBuffers(0x8000, MAIN_POOL_SIDE_LEFT);
    stage = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    Fakes::ScreenServices services;
    UseGameTextLayer(services.text.Table(), services.ui.Table());
    BenchFontSets fonts;
    // One lifted description text, at a console address every item's row points to.
    static const char kDescription[] = "\xA5\xA2\xA5\xA4\xA5\xA6\xA5\xA8\n\xA5\xAA\xA5\xAB\xA5\xAD\xA5\xAF";
    constexpr u32 kDescriptionAddress = 0x80500000u;
    Fakes::LiftedBytes lifted;
    lifted.Add(kDescriptionAddress, std::vector<uint8_t>(std::begin(kDescription), std::end(kDescription)));
    lifted.Install();
    for (s32 i = 1; i < 100; i++) {
        gLabItemDescriptions[i] = kDescriptionAddress;
    }
    static LabItemScreen screen{};
    u8* storage[3] = {screen.bagItemRows, screen.pcItemRows, screen.gameBrelItemRows};
    const s32 counts[3] = {20, 50, 100};
    for (s32 t = 0; t < 3; t++) {
        TableView_Initialize(&screen.itemTables[t], storage[t], 2, counts[t], counts[t]);
        for (s32 i = 0; i < counts[t]; i++) {
            storage[t][2 * i] = static_cast<u8>(1 + (i * 3 + t) % 83);
            storage[t][2 * i + 1] = static_cast<u8>(1 + i % 99);
        }
    }
    screen.gameBrelSlot = 0;
    LabItemOrganizeWindow& win = screen.organizeWindow;
    LabItem_InitOrganizeWindow(&win, 38, 81, screen.itemTables, screen.dirty, &screen.gameBrelSlot);
    win.window.animTimer = 6;
    Window_UpdateAnimation(&win.window);
    win.rightBox = LAB_LIST_CONSOLE;
    LabItem_SetItemList(&win.rightList, &screen.itemTables[LAB_LIST_CONSOLE]);
    win.state = LAB_ORG_PICK;
    for (auto _ : state) {
        Gfx_DiscardDisplayList();
        LabItem_DrawOrganizeWindow(&win);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    for (s32 i = 1; i < 100; i++) {
        gLabItemDescriptions[i] = 0;
    }
    stage = nullptr;
    Gfx_FreeDisplayListBuffers();
}
BENCHMARK(BM_LabOrganizeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
