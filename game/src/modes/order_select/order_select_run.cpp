/*
 * Runs the order selection screen from entry to exit. BattleMenu_RunOrderSelectScreen clears
 * gOrderSelect, sets up memory, icons, text, assets and panels, then hands
 * BattleMenu_UpdateOrderSelect to the background stage's wait as its frame callback. That callback
 * reads input, updates and draws the panels, and returns 1 once their results add up to the panel
 * count. The selection is committed while gOrderSelect is still filled; the text, display lists
 * and pool state are released after that.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/input/input.h"
#include "game/models/model_loader.h"
#include "game/modes/order_select/order_select.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_render.h"

#include <spdlog/spdlog.h>

#include <cstring>

/* The ROM ranges of the screen's three asset segments (segments 1-3), filled by the data lifting; a range left
 * empty is not loaded. */
uintptr_t gOrderSelectAssetRanges[3][2] = {};

namespace {

constexpr u32 kOrderPoolTag = 0x4D53454C; // "MSEL"
constexpr u32 kOrderArenaUnits = 0x10000;
constexpr s32 kOrderFontBits = 60;
constexpr s32 kOrderFadeFrames = 16;
constexpr s32 kOrderMusic = 7;
constexpr s32 kOrderMusicFade = 30;
constexpr u32 kOrderReadyCommand = 84;
constexpr uintptr_t kOrderCompanionStart = 0x15B1A0;
constexpr uintptr_t kOrderCompanionEnd = 0x15E220;
constexpr s32 kOrderCompanionSlot = 1;

void OrderLoadAssets() {
    for (s32 i = 0; i < 3; i++) {
        const uintptr_t start = gOrderSelectAssetRanges[i][0];
        const uintptr_t end = gOrderSelectAssetRanges[i][1];
        // A start of 0 counts as unset whatever the end is, and an end at or below the start
        // counts as empty. The loop goes on, so one absent segment does not keep the others from
        // loading.
        if (start == 0 || end <= start) {
            SPDLOG_WARN("[order select] asset segment {} has no ROM range; drawn without it", i + 1);
            continue;
        }
        Asset_LoadToSegment(i + 1, start, end, MAIN_POOL_SIDE_LEFT);
    }
}

// Panel n's icons are slots n, n + 4, ...: a finished slot redraws the panel that shows it.
void OrderProcessIcons() {
    if (gOrderSelect.orderIconRenderer == nullptr) {
        return;
    }
    const s32 slot = VorpIcon_ProcessNextSlot(gOrderSelect.orderIconRenderer, 0);
    // A negative slot leaves the panels alone. Otherwise the remainder picks the panel: slot 6
    // gives 6 % 4 = 2, which is marked for redrawing when at least three panels are shown and
    // ignored when there are two.
    if (slot >= 0 && gOrderSelect.orderPanelCount > 0) {
        OrderSelectPanel& panel = gOrderSelect.orderPanels[slot % 4];
        if (slot % 4 < gOrderSelect.orderPanelCount) {
            panel.redrawFrames = 3;
        }
    }
}

} // namespace

extern "C" {

s32 BattleMenu_UpdateOrderSelect(u8 fadeMode) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Input_ResetRepeatState();
    // Fed after the controllers are read and before the panels update, so that the scripted input
    // is in place by the time the panels run.
    if (gOrderSelect.orderPanelCount > 1 && BattleMenu_IsComPanel(&gOrderSelect.orderPanels[1])) {
        BattleMenu_FeedScriptedComOrderInput();
    }
    GeoRender_AdvanceFrameCounter();
    OrderProcessIcons();
    BgStage_DrawFrame();
    if (gOrderSelect.orderRedrawFrames != 0) {
        BattleMenu_DrawBottomActionButtons();
    }
    s32 done = 0;
    for (s32 p = 0; p < gOrderSelect.orderPanelCount; p++) {
        done += BattleMenu_UpdateOrderSelectPanel(fadeMode, &gOrderSelect.orderPanels[p]);
        BattleMenu_DrawOrderSelectPanel(&gOrderSelect.orderPanels[p]);
    }
    BattleMenu_DrawTeamOrderSidebarTeam0(&gOrderSelect.orderSidebars[0]);
    BattleMenu_DrawTeamOrderSidebarTeam1(&gOrderSelect.orderSidebars[1]);
    BattleMenu_DrawScrollingInstructionPanel();
    // During a fade the panels still update and draw, but their results cannot end the screen. The
    // count set here makes the bottom buttons draw on the first two frames after the fade: it goes
    // 2, 1, 0.
    if (fadeMode != 0) {
        gOrderSelect.orderRedrawFrames = 2;
        return 0;
    }
    s32 result = 0;
    // With two panels, results of 1 and 0 keep the screen running, and 1 and 1 end it. A panel
    // count of 0 matches at once.
    if (done == gOrderSelect.orderPanelCount) {
        const AudioServiceCalls& audioCalls = *AudioService_Calls();
        audioCalls.stopMusic(kOrderMusicFade);
        audioCalls.playSoundCommand(kOrderReadyCommand, 0, 0);
        result = 1;
    }
    if (gOrderSelect.orderRedrawFrames > 0) {
        gOrderSelect.orderRedrawFrames--;
    }
    return result;
}

s32 BattleMenu_RunOrderSelectScreen(s32 /*arg*/, intptr_t session) {
    auto* context = reinterpret_cast<SessionContext*>(session);
    // Checked before anything is pushed or allocated, so this return has nothing to undo.
    if (context == nullptr) {
        SPDLOG_ERROR("[order select] called without a session; the battle keeps the rosters as they are");
        return 0;
    }
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    OrderSelect::Reset();
    // Pushed ahead of the allocations below. The pop at the end has to use the same tag and comes
    // last, after the fonts and display list buffers are freed.
    MainPool_PushState(kOrderPoolTag);
    Gfx_InitDisplayListBuffers(kOrderArenaUnits, MAIN_POOL_SIDE_LEFT);
    StageContext* orderStage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
    ModelLoadContext* loader = VorpIcon_AllocFramebuffers(1);
    gOrderSelect.orderIconRenderer =
        VorpIcon_CreateRenderList(loader, ORDER_SELECT_ICON_SLOTS, ORDER_SELECT_ICON_SIZE, ORDER_SELECT_ICON_SIZE);
    textCalls.fontInit(kOrderFontBits, MAIN_POOL_SIDE_LEFT);
    VorpIcon_OpenModelArchives();
    Fragment_Load(kOrderCompanionSlot, kOrderCompanionStart, kOrderCompanionEnd);
    OrderLoadAssets();
    BattleMenu_InitOrderSelectPanels(context);
    audioCalls.playMusicIfChanged(kOrderMusic);
    StageContext_Activate(orderStage);
    BgStage_WaitForCondition(BattleMenu_UpdateOrderSelect, kOrderFadeFrames, kOrderFadeFrames);
    StageContext_Deactivate();
    BattleMenu_CommitOrderSelection();
    // Cleared before the pool state is popped, so that OrderProcessIcons would return early
    // instead of using a renderer from the old state.
    gOrderSelect.orderIconRenderer = nullptr;
    textCalls.fontFree();
    Gfx_FreeDisplayListBuffers();
    MainPool_PopState(kOrderPoolTag);
    return 0;
}

} // extern "C"

namespace OrderSelect {

void Reset() {
    gOrderSelect = {};
}

} // namespace OrderSelect
