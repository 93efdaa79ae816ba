/*
 * Runs the area map as a blocking sequence: fade out of the index, load, loop over drawing and
 * input until the player leaves, then fade back. The steps hand small frame callbacks to
 * BgStage_RunUntilCondition, and the map's callbacks share one drawing routine that updates the
 * state, draws the scene and 2D lists, and puts the texts on top. Loading must come before any map
 * frame, and the pool may go only after the last one.
 */
#include "game/modes/catalon/catalon.h"
#include "game/modes/catalon/catalon_area_map.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"

#include "game/input/controller.h"
#include "game/modes/free_battle/free_battle_text.h"
#include "game/modes/free_battle/setup_draw_kit.h"
#include "game/modes/session_setup.h"
#include "game/records/tobik_data.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr s32 kMapDrawFont = 1;
constexpr s32 kMapDrawFadeFrames = 8;
constexpr s32 kMapDrawFadeInFrames = 10;
constexpr s32 kMapDrawSoundLeave = 3;
constexpr Color_RGBA8 kMapDrawWhite = {255, 255, 255, 255};

void MapDrawText(s32 x, s32 y, const char* text) {
    FreeBattleDraw::Text(kMapDrawFont, x, y, text, kMapDrawWhite);
}

bool MapDrawSelectedHasSpecies(const CatalonAreaMapState& map) {
    if (map.selectedSlot < 0 || map.selectedSlot >= CATALON_MAP_AREAS) {
        return false;
    }
    const s32 area = gCatalonAreaMapData.slotToArea[map.selectedSlot];
    return area >= 1 && area <= CATALON_MAP_AREAS && map.areas[area - 1].hasSpecies != 0;
}

s32 MapDrawIndexFrame(u8 /*fadeMode*/) {
    return Catalon_DrawIndexScreen();
}

s32 MapDrawBlankFrame(u8 /*fadeMode*/) {
    BgStage_DrawFrame();
    return 0;
}

s32 MapDrawAreaFrame(u8 /*fadeMode*/) {
    return Catalon_DrawAreaMapScreen();
}

// Draws before handling input, so a press shows in the next frame. The input's -1 becomes 1 here,
// and other results become 0.
s32 MapDrawRunFrame(u8 /*fadeMode*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Catalon_DrawAreaMapScreen();
    return Catalon_HandleAreaMapInput() == -1 ? 1 : 0;
}

} // namespace

extern "C" {

s32 Catalon_DrawAreaMapScreen(void) {
    CatalonAreaMapState& map = *Catalon_AreaMapState();
    const CatalonAreaMapData& data = gCatalonAreaMapData;
    // Comes first because it moves the camera and rebuilds the lists drawn below. It runs before
    // labelWidth is cleared, so it starts with the previous frame's width.
    Catalon_UpdateAreaMapFrame();
    BgStage_DrawFrame();
    Catalon_DrawAreaMapScene();
    Catalon_DrawAreaMapFrameLists();
    MapDrawText(35, 23, map.speciesName);
    map.labelWidth = 0;
    if (map.habitatUnknown != 0) {
        CatalonAreaLabel& label = map.labels[0];
        label = CatalonAreaLabel{};
        FreeBattleText::CopyBounded(label.text, sizeof label.text, data.unknownHabitat);
        const s32 length = static_cast<s32>(strnlen(label.text, sizeof label.text));
        // Twenty characters give 130, rounded down to 128, so the text starts at 175 - 64 = 111.
        map.labelWidth = static_cast<s16>((5 * length + 30) & ~7);
        MapDrawText(175 - map.labelWidth / 2, 125, label.text);
    } else if (map.tobikMapShown != 0) {
        MapDrawText(101, 184, data.mapCaption);
    } else {
        MapDrawText(203, 213, data.areaCaption);
        // Labels are composed once the camera is near, which sets labelWidth, but their text waits
        // until the ease has settled.
        if (map.zoomed != 0 && MapDrawSelectedHasSpecies(map) && map.cameraMoving == 0) {
            const s32 n = Catalon_ComposeAreaLabels();
            if (map.cameraSettledFrames >= 1) {
                for (s32 k = 0; k < map.labelCount; k++) {
                    const CatalonAreaLabel& label = map.labels[map.labelOrder[k]];
                    if (label.width > 0) {
                        // Rows are 10 apart and stack upward from a fixed bottom: three labels sit
                        // at 165, 175 and 185, a single one at 185.
                        MapDrawText(160 - map.labelWidth / 2, 195 - 10 * n + 10 * k, label.text);
                    }
                }
            }
        }
    }
    // The name is hidden while the camera travels to a different area, and stays during a zoom,
    // where both slots are equal.
    if (map.habitatUnknown == 0 && !(map.cameraMoving != 0 && map.selectedSlot != map.prevSelectedSlot) &&
        map.selectedSlot >= 0 && map.selectedSlot < CATALON_MAP_AREAS) {
        char name[sizeof data.areaNames[0] + 1] = {};
        std::memcpy(name, data.areaNames[map.selectedSlot], strnlen(data.areaNames[map.selectedSlot], 20));
        // Centres the name on 84 at four units a character: 10 characters start at 64.
        MapDrawText(84 - 2 * static_cast<s32>(std::strlen(name)), 213, name);
    }
    map.lastLabelWidth = map.labelWidth;
    return 0;
}

void Catalon_LoadAreaMap(s32 species, void* pool, s32 poolSize, void* loadBuffer, s32 loadBufferSize) {
    // Wipes the whole state, so it has to precede everything that fills it below.
    CatalonAreaMapFragment::Reset();
    CatalonAreaMapState& map = *Catalon_AreaMapState();
    map.speciesIndex = species - 1;
    // A species from outside the tables has no name row to read.
    if (species >= 1 && species <= CATALON_SPECIES_COUNT) {
        FreeBattleText::CopyBounded(map.speciesName, sizeof map.speciesName,
                                    SpeciesInfo_Text(gSpeciesInfoTable[species - 1].name));
    }
    Catalon_OpenAreaMapPool(species, pool, poolSize, loadBuffer, loadBufferSize);
    Catalon_LoadAreaMapFrames();
    const s32 port = TobikSave_GetActivePort();
    // Without an active port the category is 4, outside the four tables: the scan then reads its
    // default table and Catalon_CategoryTint gives no tint.
    const s32 category = port >= 0 ? TobikSave_GameToCategoryIndex(LinkService_Calls()->tobikGetPortGame(port)) : 4;
    Catalon_ScanMapAreas(species, category);
    // Needs the finished scan. The search begins at slot 1 and ends up at slot 0 when no other
    // slot has the species.
    map.selectedSlot = map.prevSelectedSlot = Catalon_FindNextMapArea(0);
    map.cameraTarget = gCatalonAreaMapData.overviewTarget;
    map.cameraEye = gCatalonAreaMapData.overviewEye;
    Catalon_ResetCameraEase();
    Catalon_BuildAreaMapScene();
}

s32 Catalon_EnterAreaMapScreen(void) {
    StageFade_Start(kMapDrawFadeFrames);
    BgStage_RunUntilCondition(kMapDrawFadeFrames, MapDrawIndexFrame);
    BgStage_RunUntilCondition(2, MapDrawBlankFrame);
    if (gCatalon.areaMapStageContext != nullptr) {
        StageContext_SaveAndSwitch(gCatalon.areaMapStageContext);
    }
    // Blank frames on both sides of the context switch draw neither the index nor the map, whose
    // data is not loaded yet.
    BgStage_RunUntilCondition(2, MapDrawBlankFrame);
    Catalon_LoadAreaMap(gCatalon.selectedCatalonIndex + 1, gCatalon.areaMapPool, CATALON_AREA_MAP_POOL_SIZE,
                        gCatalon.areaMapLoadBuffer, CATALON_AREA_MAP_LOAD_SIZE);
    StageFade_Start(kMapDrawFadeFrames);
    BgStage_RunUntilCondition(kMapDrawFadeInFrames, MapDrawAreaFrame);
    return 1;
}

s32 Catalon_ExitAreaMapScreen(void) {
    AudioService_Calls()->playSystemSound(kMapDrawSoundLeave);
    StageFade_Start(kMapDrawFadeFrames);
    // This callback handles no input, so presses during the fade change nothing on the map.
    BgStage_RunUntilCondition(kMapDrawFadeFrames, MapDrawAreaFrame);
    BgStage_RunUntilCondition(2, MapDrawBlankFrame);
    if (gCatalon.menuStageContext != nullptr) {
        StageContext_SaveAndSwitch(gCatalon.menuStageContext);
    }
    // Comes after the last map frame, since the scene and icon live in this pool.
    Catalon_ExitAreaMapPool();
    StageFade_Start(kMapDrawFadeFrames);
    BgStage_RunUntilCondition(kMapDrawFadeInFrames, MapDrawIndexFrame);
    return 1;
}

s32 Catalon_ShowAreaMapScreen(void) {
    Catalon_EnterAreaMapScreen();
    BgStage_RunUntilCondition(0, MapDrawRunFrame);
    return Catalon_ExitAreaMapScreen();
}

} // extern "C"
