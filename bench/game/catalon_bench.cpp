// Speed of the Catalon. Goals: building the name order of 151 translated names in under 5 ms
// (BM_CatalonNameStableSort, a std::stable_sort of the same names with the same collation, is the same-run
// reference); one index frame of the list window (8 visible rows with their owned marks and numbers, the footer)
// and the counts window in under 100 us (BM_MainMenuFrame in front_end_bench.cpp is the same-run reference of a
// menu frame).

#include "fakes/ScreenServices.h"

#include "bench_font_sets.h"

#include "game/gfx/gfx_buffer.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/modes/catalon/catalon.h"
#include "game/modes/stage_loader.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/font.h"
#include "port/text/collate.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/userfiles/digest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

// 151 names as a translation gives them: two to four syllables, capitals, a few accented letters; the species'
// own names are two hiragana each, as the test tables use.
struct CatalonBenchNames {
    // Index 0 stays unused, so a species number indexes directly. The species records hold the
    // addresses of these strings' characters, so no element may be changed or moved while the
    // records point here.
    std::array<std::string, SPECIES_RECORD_COUNT + 1> japanese;
    std::array<std::string, SPECIES_RECORD_COUNT + 1> english;
    std::array<u8, sizeof D_80064C5C> savedRecords{};
    std::filesystem::path home;

    CatalonBenchNames() {
        static const char* const kSyllables[] = {"ba",  "lo", "mir", "ka", "zu", "tre", "vel", "on",  "ix", "ar",
                                                 "pho", "ne", "dra", "gé", "sa", "rü",  "qui", "tor", "em", "lyn"};
        std::memcpy(savedRecords.data(), D_80064C5C, sizeof D_80064C5C);
        std::string table = "id,md5,addr,ja,en,es,de,pt,ko,fr,it,note\n";
        for (s32 n = 1; n <= SPECIES_RECORD_COUNT; n++) {
            std::string& name = japanese[static_cast<size_t>(n)];
            // The quotient and remainder by 83 give each species its own pair of kana, and so its
            // own digest: n = 100 gives 1 and 17, the bytes A4 A2 A4 B2.
            name = {'\xA4', static_cast<char>(0xA1 + n / 83), '\xA4', static_cast<char>(0xA1 + n % 83)};
            const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name.c_str()));
            // Records count from 0 and species from 1. The address is widened to 64 bits and
            // copied bytewise into the record from byte 8 on.
            std::memcpy(&D_80064C5C[n - 1][8], &address, sizeof address);
            std::string word;
            // The product wraps at 32 bits and depends on n alone, so each run sorts the same
            // names. For n = 1 the seed is 2654435761, whose remainder by 3 is 1, giving three
            // syllables: indices 10, 9 and 7, "Phoaron".
            u32 seed = static_cast<u32>(n) * 2654435761u;
            for (u32 k = 0; k < 2 + seed % 3; k++) {
                word += kSyllables[(seed >> (5 * k + 3)) % 20];
            }
            // Each syllable starts with a plain lowercase ASCII letter, so changing one byte is
            // enough; the accented letters, two bytes in UTF-8, come second at the earliest.
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
            english[static_cast<size_t>(n)] = word;
            // The digest covers the four bytes of the name without its terminator.
            const std::string md5 = Port::Md5Hex(reinterpret_cast<const uint8_t*>(name.data()), name.size());
            // The empty fields keep the word in the fifth column, en. Syllables hold no comma or
            // quote, so nothing needs escaping.
            table += "S" + std::to_string(n) + "," + md5 + ",,," + word + ",,,,,,,\n";
        }
        home = std::filesystem::temp_directory_path() / ("quenlow-catalon-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "translations");
        std::ofstream(home / "translations" / "ai.csv") << table;
        ::setenv("LUMO_HOME", home.c_str(), 1);
        ::unsetenv("PORT_LANGUAGE");
        // The table is written and the environment set before this reset, so text state loaded
        // from here on finds this folder.
        Port::Text::Reset();
        Port_Text_SetLanguage(PORT_LANG_EN);
    }
    ~CatalonBenchNames() {
        Port::Text::Reset();
        CatalonNameOrder::Reset();
        // The records get their old pointers back while the strings still exist, since members are
        // destroyed after this body.
        std::memcpy(D_80064C5C, savedRecords.data(), sizeof D_80064C5C);
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    // A copy would restore the records and delete the folder a second time, and its strings would
    // not be those the records point to.
    CatalonBenchNames(const CatalonBenchNames&) = delete;
    CatalonBenchNames& operator=(const CatalonBenchNames&) = delete;
};

void BM_CatalonNameOrderRebuild(benchmark::State& state) {
    CatalonBenchNames names;
    // This first call also proves that there is an order to build; with 0 the loop would time a
    // call that sorts nothing.
    if (CatalonNameOrder_Entry(1) == 0) {
        state.SkipWithError("the name order is not active");
        return;
    }
    for (auto _ : state) {
        // Dropping the order makes the next call build it again instead of reading the finished
        // one.
        CatalonNameOrder::Reset();
        benchmark::DoNotOptimize(CatalonNameOrder_Entry(1));
    }
}
BENCHMARK(BM_CatalonNameOrderRebuild)->Unit(benchmark::kMillisecond);

void BM_CatalonNameStableSort(benchmark::State& state) {
    CatalonBenchNames names;
    std::vector<const char*> texts(SPECIES_RECORD_COUNT + 1, "");
    for (s32 n = 1; n <= SPECIES_RECORD_COUNT; n++) {
        texts[static_cast<size_t>(n)] = names.english[static_cast<size_t>(n)].c_str();
    }
    std::array<u8, SPECIES_RECORD_COUNT> order{};
    for (auto _ : state) {
        // The order is refilled each round, or every round after the first would sort sorted
        // input. The refill is part of the measured time.
        std::iota(order.begin(), order.end(), u8{1});
        std::stable_sort(order.begin(), order.end(),
                         [&](u8 a, u8 b) { return Port_Collate(texts[a], texts[b], PORT_LANG_EN) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_CatalonNameStableSort)->Unit(benchmark::kMillisecond);

void BM_CatalonIndexFrame(benchmark::State& state) {
    Memory_InitPools();
    Gfx_InitDisplayListBuffers(0x8000, MAIN_POOL_SIDE_LEFT);
    stage = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    Fakes::ScreenServices services;
    UseGameTextLayer(services.text.Table(), services.ui.Table());
    BenchFontSets fonts;
    CatalonBenchNames names;
    // The names' constructor switched to English; the frame is measured in the original language,
    // with the two-kana names that the records still point to.
    Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
    // A cartridge that has seen most species and owns every third; its party holds a few.
    const TobikSavePort savedPort = gTobikSavePorts.D_800AD210[0];
    static std::array<u8, TOBIK_MAIN_DATA_SIZE> main{};
    gTobikSavePorts.D_800AD210[0] = TobikSavePort{};
    gTobikSavePorts.D_800AD210[0].flags = TOBIK_SAVE_FLAG_MAIN;
    gTobikSavePorts.D_800AD210[0].mainData = main.data();
    for (s32 n = 1; n <= SPECIES_RECORD_COUNT; n++) {
        // The test for 7 comes first: 21 gets 0 although 3 divides it. Otherwise 6 gets 3, 9 gets
        // 2 and 8 gets 1.
        TobikSave_SetSeenOwnedBits(0, n, n % 7 == 0 ? 0 : (n % 3 == 0 ? (n % 2 == 0 ? 3 : 2) : 1));
        gSpeciesInfoTable[n - 1].catalonNumber = static_cast<u8>(n);
    }
    gCatalon.tobikPort = 0;
    static std::array<u8, 20 * 20 * 2> icon{};
    // Saved before the placeholder pictures and texts go in, and put back after the loop.
    const CatalonData savedData = gCatalonData;
    gCatalonData.ownedIcon = gCatalonData.heldIcon = gCatalonData.cRightGlyph = icon.data();
    gCatalonData.numberFormat = "%03d";
    gCatalonData.numberOrderText = "\xA4\xAA\xA4\xAB";
    gCatalonData.countCaptions[0] = gCatalonData.countCaptions[1] = gCatalonData.countCaptions[2] = "\xA4\xAC";
    gCatalonData.countFormats[0] = gCatalonData.countFormats[1] = gCatalonData.countFormats[2] = "%d";
    Catalon_InitListWindow(&gCatalon.indexScreen.listWindow, 54, 85);
    Catalon_InitCountsWindow(&gCatalon.indexScreen.countsWindow, 342, 114);
    gCatalon.indexScreen.listWindow.list.cursor = 3;
    // Both windows are stepped here once, outside the measured part; the loop itself makes no
    // animation update.
    for (Window* w : {&gCatalon.indexScreen.listWindow.window, &gCatalon.indexScreen.countsWindow}) {
        w->animTimer = 6;
        Window_UpdateAnimation(w);
    }
    for (auto _ : state) {
        // Each round starts the list over; otherwise the commands of thousands of frames would
        // pile up in one buffer.
        Gfx_DiscardDisplayList();
        Catalon_DrawListWindow(&gCatalon.indexScreen.listWindow, MENU_DRAW_CURSOR);
        Catalon_DrawCounts(&gCatalon.indexScreen.countsWindow);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    gCatalonData = savedData;
    CatalonFragment::Reset();
    gTobikSavePorts.D_800AD210[0] = savedPort;
    stage = nullptr;
    Gfx_FreeDisplayListBuffers();
}
BENCHMARK(BM_CatalonIndexFrame)->Unit(benchmark::kMicrosecond);

} // namespace
