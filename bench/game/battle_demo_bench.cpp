// The demo battle with the staff roll. BM_DemoBattleFrame: one frame of scene mode 9 as the demo plays it: both
// input scripts stepped from the overlay's image, the window shrinking toward its corner, the idle camera's running
// step, and the HUD of the mode (an eight-line credits page through the font, fading in, and the closing picture)
// into a display list; goal at most 0.5 ms a frame, with BM_StageFramePipeline (frame_bench.cpp) in the same run as
// the reference for the frame machinery around it.

#include "fakes/BattleData.h"
#include "fakes/TrigTables.h"

#include "game/battle/battle_scene.h"
#include "game/battle/demo_state.h"
#include "game/battle/hud/demo_credits.h"
#include "game/battle/hud/hud_primitives.h"
#include "game/battle/hud/status_boxes.h"
#include "game/battle/messages/battle_hud.h"
#include "game/battle/participant_cues.h"
#include "game/battle/scene/demo_modes.h"
#include "game/composition/game_modules.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/font.h"
#include "port/gfx/memmap.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace BattleDemoBench {

constexpr u32 kImageBase = DEMO_SCRIPT_TABLE_SIDE0;
constexpr u32 kScriptAt = kImageBase + 0x400;
constexpr int kRecords = 200;

std::vector<u8>& Image() {
    static std::vector<u8> image;
    return image;
}

const u8* ReadImage(u32 addr, u32 len) {
    const std::vector<u8>& image = Image();
    if (addr < kImageBase || addr - kImageBase + len > image.size()) {
        return nullptr;
    }
    return image.data() + (addr - kImageBase);
}

void Put32(u32 addr, u32 value) {
    u8* p = &Image()[addr - kImageBase];
    p[0] = static_cast<u8>(value >> 24);
    p[1] = static_cast<u8>(value >> 16);
    p[2] = static_cast<u8>(value >> 8);
    p[3] = static_cast<u8>(value);
}

// Both sides' stage-0 scripts: side 0 presses A every 20 frames (the window shrinks again and again), side 1 turns
// nothing; records of 20 frames, then the end.
void BuildImage() {
    std::vector<u8>& image = Image();
    image.assign(0x400 + 2 * DEMO_SCRIPT_RECORD_BYTES * (kRecords + 1), 0);
    for (u32 side = 0; side < 2; side++) {
        const u32 script = kScriptAt + side * DEMO_SCRIPT_RECORD_BYTES * (kRecords + 1);
        Put32(kImageBase + side * DEMO_SCRIPT_TABLE_SIDE_STRIDE, script);
        for (int i = 0; i < kRecords; i++) {
            u8* r = &image[script - kImageBase + static_cast<u32>(i) * DEMO_SCRIPT_RECORD_BYTES];
            r[1] = 20;
            r[2] = side == 0 ? 0x80 : 0x00;
        }
    }
}

// A HUD bank of glyphs and a block font: what the credits and the pictures read of the ROM.
struct DemoHudData {
    std::vector<u8> bank = std::vector<u8>(0xE000, 0x5A);
    std::vector<u8> glyphs = std::vector<u8>(8 * 8 * 257, 0xFF);
    FontContext font{};
    std::vector<std::string> texts;
    u8 colors[12] = {200, 200, 255, 40, 40, 90, 255, 230, 120, 90, 60, 20};

    DemoHudData() {
        for (FontGlyphSet8001A3E4& set : font.sets) {
            set = {8, 8, 8, glyphs.data()};
        }
        font.lineHeight = 10;
        Memmap_SetSegmentMap(3, reinterpret_cast<uintptr_t>(bank.data()), bank.size());
        gBitmapFont.D_800AD200 = &font;
        texts = {"Director Ana Marsh", "Producer Ben Okoro",   "Music Cleo Vance",
                 "Sound Dmitri Hale",  "Models Eva Lindqvist", "Camera Farid Nasser",
                 "Effects Greta Holm", "Testing Hugo Brandt",  "Exit"};
        for (size_t i = 0; i < texts.size(); i++) {
            sDemoCredits[i] = {texts[i].c_str(), static_cast<s32>(i % 2)};
        }
        sDemoCreditsEndMarker = texts.back().c_str();
        sDemoCreditColors = colors;
        sDemoCreditColorCount = 2;
    }
    ~DemoHudData() {
        for (DemoCreditLine& line : sDemoCredits) {
            line = {};
        }
        sDemoCreditsEndMarker = nullptr;
        sDemoCreditColors = nullptr;
        sDemoCreditColorCount = 0;
        gBitmapFont.D_800AD200 = nullptr;
        Memmap_ClearSegmentMemmap(3);
    }
};

void BM_DemoBattleFrame(benchmark::State& state) {
    Game::Reset();
    std::vector<u8> pool((4u << 20) + 64, 0);
    MainPool_Init(pool.data(), pool.data() + (4u << 20));
    TrigTables::Fill();
    Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_RIGHT);
    GfxImage* image = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 320, 240, MAIN_POOL_SIDE_LEFT);
    BuildImage();
    DemoModes::SetImageReaderForTesting(&ReadImage);
    {
        DemoHudData hud;
        BattleTesting::BattleWorld world;
        for (int side = 0; side < BATTLE_SIDES; side++) {
            world.PutCrin(side, 0, {});
        }
        CameraNode camera{};
        camera.viewport = {nullptr, 0, 0, 320, 240};
        camera.view.eyePosition = {0.0f, 200.0f, 800.0f};
        camera.view.targetPosition = {0.0f, 50.0f, 0.0f};
        world.Scene().mode = SCENE_MODE_DEMO_CHOOSE;
        world.Scene().phaseStep = 1;
        world.Scene().camera = &camera;
        sDemoStageRecords[0] = {100, 60, 200, 180, {}, 1, 2, 4, 7, {}};
        DemoBattle_ResetState();
        gDemoModes.demoBattleState.creditsPage = 0;
        gDemoModes.demoBattleState.flags = DEMO_FLAG_CREDITS_SHOWN | DEMO_FLAG_PICTURE_SHOWN;
        gDemoModes.demoBattleState.textX = 200;
        gDemoModes.demoBattleState.textY = 180;
        size_t commands = 0;
        int frame = 0;
        for (auto _ : state) {
            Gfx_SwapDisplayListBuffer();
            Gfx* const start = gGfxBuffer.displayListHead;
            GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, image);
            DemoBattle_Update();
            Rental_TeamSlotsUpdate(&camera);
            Battle_RenderHud();
            commands = static_cast<size_t>(gGfxBuffer.displayListHead - start);
            // The page and the picture keep fading in, and the script keeps its records coming.
            gDemoModes.demoBattleState.textAlpha = static_cast<u8>(frame % 200);
            gBattleHudBoxes.battleHudNicknameAlpha = frame % 200;
            gDemoModes.demoBattleState.flags |= DEMO_FLAG_CREDITS_SHOWN | DEMO_FLAG_PICTURE_SHOWN;
            world.Scene().phaseStep = 1;
            if (++frame % (20 * (kRecords - 1)) == 0) {
                DemoBattle_ResetState();
                gDemoModes.demoBattleState.creditsPage = 0;
                gDemoModes.demoBattleState.textY = 180;
            }
            benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
        }
        state.counters["commands"] = static_cast<double>(commands);
        sDemoStageRecords[0] = {};
    }
    DemoModes::Reset();
    TrigTables::Clear();
    Game::Reset();
}
BENCHMARK(BM_DemoBattleFrame)->Unit(benchmark::kMicrosecond);

} // namespace BattleDemoBench
