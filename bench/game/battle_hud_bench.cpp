// The battle HUD. BM_BattleHudCommands: the 2D layer of one frame (Battle_RenderHud) into a display list, for the
// command phase (both status boxes, side 0's move panel, side 1's switch panel, captions) and for a turn (the two
// compact boxes and the message box); goal at most 50 us a frame. BM_BattleHudTurnFrame: whole running battle frames
// (BattleScene_UpdateFrame) on the frame machinery with both sides played by the computer, so that turns run: the
// median of the frames that start in the turn mode (mode 2), HUD included; goal at most 0.5 ms, with
// BM_StageFramePipeline (frame_bench.cpp) in the same run as the reference for the machinery around it. When no frame
// reaches the turn mode the counter `turn_frames` is 0 and the median is that of the command-phase frames.

#include "BattleBenchRom.h"
#include "fakes/BattleData.h"
#include "fakes/ModelFragments.h"
#include "fakes/TrigTables.h"

#include "game/battle/battle_frame.h"
#include "game/battle/battle_scene.h"
#include "game/battle/hud/hud_primitives.h"
#include "game/battle/messages/battle_hud.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/composition/game_modules.h"
#include "game/gfx/display_worker.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/models/model_loader.h"
#include "game/modes/stage_loader.h"
#include "game/records/session_context.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/scheduler.h"
#include "game/runtime/storage_thread.h"
#include "game/text/font.h"
#include "lumo_box/Env.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/gfx/memmap.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/port_os.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

namespace BattleHudBench {

constexpr size_t kBankBytes = 0xE000;
constexpr u32 kGlyphs = 0x300D000;

// A HUD bank with every glyph entry set, a block font and a palette: what the HUD reads of the ROM.
struct HudData {
    std::vector<u8> bank = std::vector<u8>(kBankBytes, 0x5A);
    std::vector<u8> glyphs = std::vector<u8>(8 * 8 * 257, 0xFF);
    FontContext font{};

    HudData() {
        for (int i = 0; i < BATTLE_GLYPH_COUNT; i++) {
            const u32 address = kGlyphs + 0x60 * static_cast<u32>(i);
            u8* entry = &bank[(BATTLE_HUD_GLYPH_TABLE & 0xFFFFFF) + 4 * static_cast<size_t>(i)];
            entry[0] = static_cast<u8>(address >> 24);
            entry[1] = static_cast<u8>(address >> 16);
            entry[2] = static_cast<u8>(address >> 8);
            entry[3] = static_cast<u8>(address);
        }
        for (FontGlyphSet8001A3E4& set : font.sets) {
            set = {8, 8, 8, glyphs.data()};
        }
        font.lineHeight = 10;
        Install();
        for (int i = 0; i < BATTLE_HUD_PALETTE_SIZE; i++) {
            gBattleHudPalette[i] = {static_cast<u8>(i * 4), static_cast<u8>(100 + i), static_cast<u8>(200 - i)};
        }
    }
    // The battle's own set-up maps segment 3 to the (here empty) ROM asset: put the bank and the font back after it.
    void Install() {
        Memmap_SetSegmentMap(3, reinterpret_cast<uintptr_t>(bank.data()), bank.size());
        gBitmapFont.D_800AD200 = &font;
    }
    ~HudData() {
        gBitmapFont.D_800AD200 = nullptr;
        Memmap_ClearSegmentMemmap(3);
    }
};

void SetUpSides(BattleTesting::BattleWorld& world, CameraNode* cameras) {
    for (int side = 0; side < BATTLE_SIDES; side++) {
        for (int slot = 0; slot < 3; slot++) {
            BattleTesting::BattleWorld::CrinSpec spec;
            spec.hp = static_cast<u16>(40 + 17 * slot);
            spec.maxHp = 120;
            spec.level = static_cast<u8>(48 + slot);
            spec.status = slot == 1 ? 0x08 : 0;
            spec.moves = {BattleTesting::kMoveTackle, BattleTesting::kMoveEmber, BattleTesting::kMoveThunder,
                          BattleTesting::kMoveGrowl};
            spec.nickname = "NICKNAME";
            world.PutCrin(side, slot, spec);
        }
        std::snprintf(world.Roster(side).trainerName, sizeof world.Roster(side).trainerName, "TRAINER%d", side);
        const BattleCrin& shown = world.Roster(side).vorplinPicked[0];
        std::copy(std::begin(shown.moves), std::end(shown.moves), world.Rt(side).moves);
        cameras[side].viewport.x = static_cast<s16>(side == 0 ? 23 : 259);
        cameras[side].viewport.y = 80;
        world.P(side).thumbnail.camera = &cameras[side];
    }
    world.P(0).state.selectedCommandOption = BATTLE_MENU_MOVES;
    world.P(0).state.showingCommandOptions = 1;
    world.P(1).state.selectedCommandOption = BATTLE_MENU_SWITCH;
    world.P(1).state.showingCommandOptions = 1;
    ActiveVorplin_ShowCaption(&world.P(0), "NO MP LEFT");
    BattleMessage_Format(0, 0, "THE FOE TOOK A HIT");
    BattleMessage_ShowForSide(0, 0);
}

// Arg 0: scene mode (1 the command phase, 2 a turn).
void BM_BattleHudCommands(benchmark::State& state) {
    Game::Reset();
    std::vector<u8> pool((4u << 20) + 64, 0);
    MainPool_Init(pool.data(), pool.data() + (4u << 20));
    TrigTables::Fill();
    Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_RIGHT);
    GfxImage* image = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 320, 240, MAIN_POOL_SIDE_LEFT);
    {
        HudData data;
        BattleTesting::BattleWorld world;
        CameraNode cameras[BATTLE_SIDES]{};
        SetUpSides(world, cameras);
        world.Scene().mode = static_cast<s32>(state.range(0));
        size_t commands = 0;
        for (auto _ : state) {
            Gfx_SwapDisplayListBuffer();
            Gfx* const start = gGfxBuffer.displayListHead;
            GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, image);
            Battle_RenderHud();
            commands = static_cast<size_t>(gGfxBuffer.displayListHead - start);
            // Keep the compact box flashing and the typewriter from settling into a cheaper steady state.
            world.P(0).state.infoBoxBlinkTimer = 2048;
            benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
        }
        state.counters["commands"] = static_cast<double>(commands);
    }
    TrigTables::Clear();
    Game::Reset();
}
BENCHMARK(BM_BattleHudCommands)->Arg(SCENE_MODE_CHOOSE)->Arg(SCENE_MODE_TURN)->Unit(benchmark::kMicrosecond);

// ---- Whole frames on the frame machinery ----

// Two sides of three creatures, both played by the computer.
void ComputerSession() {
    std::memset(&gSessionContext, 0, sizeof gSessionContext);
    const u8 species[2][3] = {
        {BattleTesting::kSpeciesFire, BattleTesting::kSpeciesGrass, BattleTesting::kSpeciesFast},
        {BattleTesting::kSpeciesWater, BattleTesting::kSpeciesRock, BattleTesting::kSpeciesNormal}};
    for (int side = 0; side < 2; side++) {
        TeamRoster& roster = gSessionContext.trainerSlots[side];
        gSessionContext.battleSides[side].tagTeamSize = 1;
        gSessionContext.battleSides[side].teamMember[0] = &roster;
        roster.controllerPort = static_cast<u8>(side);
        roster.isHuman = 2;
        roster.rosterInfo = &gSessionContext.rosterInfo[side];
        roster.numberOfVorplinBrought = 3;
        for (int i = 0; i < 3; i++) {
            BattleCrin& crin = roster.vorplinPicked[i];
            crin.species.id = species[side][i];
            crin.level = 50;
            crin.hp = crin.maxHp = 120;
            crin.attack = crin.defense = crin.speed = crin.special = 90;
            crin.moves[0] = BattleTesting::kMoveTackle;
            crin.moves[1] = BattleTesting::kMoveEmber;
            crin.mp[0] = crin.mp[1] = 10;
            crin.type1 = gSpeciesData[crin.species.id - 1].type1;
            crin.type2 = gSpeciesData[crin.species.id - 1].type2;
        }
    }
}

double Median(std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[ms.size() / 2];
}

void BM_BattleHudTurnFrame(benchmark::State& state) {
    constexpr int kFrames = 900;
    for (auto _ : state) {
        Lumo::Env::Set("PORT_SPEED", "max");
        Lumo::Env::Set("PORT_RENDER_EVERY", "1");
        Game::Reset();
        Memory_InitPools();
        BattleBench::BattleBenchLoadRom();
        Port::OsHooks hooks;
        hooks.runGameFrame = [](void*, bool) {};
        Port::SetOsHooks(hooks);

        BattleTesting::BattleWorld world;
        HudData data;
        ComputerSession();
        // The ROM's thumbnail framing: side 0's picture on the left, side 1's on the right (the choice waits for it).
        std::memset(sSideThumbnailSettings, 0, sizeof sSideThumbnailSettings);
        sSideThumbnailSettings[0].side = 1;
        sSideThumbnailSettings[0].viewportX = 23;
        sSideThumbnailSettings[1].viewportX = 259;
        std::vector<uintptr_t> stageLayout = BattleBench::BattleBenchLayout(&gBattleStageEntry.stageCamera, 0, 2);
        std::vector<uintptr_t> thumb1 = BattleBench::BattleBenchLayout(&gBattleStageEntry.side1ThumbnailCamera, 2, 1);
        std::vector<uintptr_t> thumb2 = BattleBench::BattleBenchLayout(&gBattleStageEntry.side2ThumbnailCamera, 3, 1);
        std::vector<double> turnMs;
        std::vector<double> chooseMs;
        BattleBench::BattleBenchRunOnGameThread(
            [&] {
                Storage_StartThread();
                Sched_Init();
                DisplayWorker_Initialize();
                port_osCreateViManager(254);
                VorpIcon_StartThread();
                for (uintptr_t& layout : gBattleStageEntry.battleStageLayouts) {
                    layout = reinterpret_cast<uintptr_t>(stageLayout.data());
                }
                gBattleStageEntry.battleThumbnailLayouts[0] = reinterpret_cast<uintptr_t>(thumb1.data());
                gBattleStageEntry.battleThumbnailLayouts[1] = reinterpret_cast<uintptr_t>(thumb2.data());
                gBattleStageEntry.session = &gSessionContext;
                gBattleStageEntry.battleSides = gSessionContext.battleSides;
                MainPool_PushState(POOL_TAG('B', 'A', 'T', 'L'));
                Gfx_InitDisplayListBuffers(BATTLE_DISPLAY_LIST_UNITS * static_cast<u32>(sizeof(Gfx) / 8),
                                           MAIN_POOL_SIDE_LEFT);
                StageContext* context = StageContext_Allocate(0, 1, 3, 1, 2, 1);
                BattleScene_Init(context);
                data.Install();
                StageContext_Activate(context);
                context->fadeMode = STAGE_FADE_CLEAR;
                gBattleSceneRecord.battleScene->mode = SCENE_MODE_CHOOSE;
                // As after the opening: both thumbnails slide in, and the choice starts once they rest.
                for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
                    p->thumbnail.showing = 1;
                }
                BattleScene_StartPresentationForMode(&gBattleStageEntry.stageCamera,
                                                     gBattleParticipants.activeVorplin[0],
                                                     gBattleParticipants.activeVorplin[1]);
                for (int i = 0; i < kFrames && gBattleSceneRecord.battleScene->winner == 0; i++) {
                    const s32 mode = gBattleSceneRecord.battleScene->mode;
                    const auto start = std::chrono::steady_clock::now();
                    BattleScene_UpdateFrame();
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                    (mode == SCENE_MODE_TURN ? turnMs : chooseMs).push_back(ms);
                    BgStage_AdvanceFrame();
                }
            },
            false);
        const double median = turnMs.empty() ? Median(chooseMs) : Median(turnMs);
        state.SetIterationTime(median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["turn_frames"] = static_cast<double>(turnMs.size());
        state.counters["choose_frames"] = static_cast<double>(chooseMs.size());
        Port::ResetRuntime();
        Lumo::Env::Unset("PORT_SPEED");
        Lumo::Env::Unset("PORT_RENDER_EVERY");
        BattleStageEntry::Reset();
        BattleSceneDispatch::Reset();
        std::memset(&gSessionContext, 0, sizeof gSessionContext);
        std::memset(sSideThumbnailSettings, 0, sizeof sSideThumbnailSettings);
    }
}
BENCHMARK(BM_BattleHudTurnFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace BattleHudBench
