// Speed of the front end's drawing. Goals: one main-menu frame's commands (tinted background, item grid with its
// cursor) in under 60 us; the kit's screen background over 480 rows within 2x of the UI library's
// pattern rows on the same rows (BM_PatternRows480 is that reference, in the same run).

#include "game/gfx/gfx_buffer.h"
#include "game/modes/main_menu/main_menu.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/runtime/memory/memory_main.h"
#include "game/ui/ui_graphics.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr u32 kListUnits = 0x4000;

// A display list of its own and a stage to draw on, as a screen has them between frames.
class DrawSetup {
public:
    DrawSetup() {
        Memory_InitPools();
        std::memset(&gGfxBuffer.D_800AA158, 0, sizeof gGfxBuffer.D_800AA158);
        Gfx_InitDisplayListBuffers(kListUnits, MAIN_POOL_SIDE_LEFT);
        stage = StageContext_Allocate(0, 1, 2, 0, 2, 1);
        stage->fadeMode = STAGE_FADE_CLEAR;
    }
    ~DrawSetup() {
        stage = nullptr;
        Gfx_FreeDisplayListBuffers();
    }
    DrawSetup(const DrawSetup&) = delete;
    DrawSetup& operator=(const DrawSetup&) = delete;
};

void BM_ScreenBackgroundRows480(benchmark::State& state) {
    DrawSetup setup;
    for (auto _ : state) {
        Gfx_DiscardDisplayList();
        Ui_DrawScreenBackgroundRows(0, 480);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
}
BENCHMARK(BM_ScreenBackgroundRows480);

void BM_PatternRows480(benchmark::State& state) {
    DrawSetup setup;
    for (auto _ : state) {
        Gfx_DiscardDisplayList();
        Gfx_DrawPatternRows(0, 480, 200, 160, 128);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
}
BENCHMARK(BM_PatternRows480);

// The menu as it shows with a cartridge ready: the tinted background, nine framed items at full strength and the
// cursor frame.
void BM_MainMenuFrame(benchmark::State& state) {
    DrawSetup setup;
    gMainMenuBackgroundTint = 0xC8A08000;
    for (s32 i = 0; i < MAIN_MENU_ITEMS; i++) {
        gMainMenuItemRects[i] = {40 + 190 * (i % 3), 190 + 96 * (i / 3), 180, 90};
        gMainMenuColors.itemBar[i] = {200, 200, 40, 255};
    }
    static MainMenuScreen screen;
    MainMenu_InitScreen(&screen, MAIN_MENU_READY, 4);
    screen.itemList.fadeTimer = 12; // settled
    for (auto _ : state) {
        Gfx_DiscardDisplayList();
        MainMenu_DrawScreen(&screen);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    gMainMenuBackgroundTint = 0;
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

} // namespace
