/*
 * Plays the short scene shown when a cup is won: the camera pulls back from a turning trophy, a
 * panel grows, and a title with a blinking line appears on it. CupClear_Main resets the state,
 * opens the scene, runs the fixed sequence and closes it again. Frame work goes through the
 * sCupFrames table, which a caller can replace, so the sequence itself does not depend on how
 * frames are polled or presented. The steps share gCupClear, whose cupClearData must be filled in
 * before a run.
 */
#include "game/modes/cup_clear/cup_clear.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/models/model_renderer.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

CupClearState gCupClear;
// Exists for its initialiser, which registers the state during static initialisation; nothing
// reads the value.
[[maybe_unused]] const bool kCupClearRegistered = Lumo::StateRecords::Register("cup clear", gCupClear);

namespace {

constexpr u32 kCupPoolTag = 0x54435550; // "TCUP"
constexpr u32 kCupArenaUnits = 0x10000;
constexpr s32 kCupFontBits = 16;
constexpr s32 kCupTournament = 4;
constexpr s32 kCupLastTrophy = 3;
// Added once per CupFrame to a 16-bit angle that wraps, so the trophy's angle comes round after
// about 65536 / 192 = 341 frames.
constexpr s16 kCupSpin = -192;
constexpr u16 kCupFill = 1;
constexpr s32 kCupFade = 30;
constexpr u32 kCupClearSound = 81;
constexpr s32 kCupMusicFade = 500;
constexpr s32 kCupBannerX = 171;
constexpr s32 kCupBannerY = 370;
constexpr s32 kCupBannerW = 298;
constexpr s32 kCupBannerH = 72;
constexpr s32 kCupTitleY = 378;
constexpr s32 kCupTitleX[CUP_CLEAR_TITLES] = {193, 205, 205, 205, 251};

CameraNode* CupCamera() {
    return GeoNode_RootCamera(gCupClear.cupClearStageRoot);
}

// The pool state is pushed first so that the pop in CupCloseScene covers what is allocated here.
// CupClear_InitScene comes after the other loads because it asks for all the pool space still
// available.
void CupOpenScene() {
    const CupClearData& d = gCupClear.cupClearData;
    MainPool_PushState(kCupPoolTag);
    Gfx_InitDisplayListBuffers(kCupArenaUnits, MAIN_POOL_SIDE_LEFT);
    gCupClear.scene.stage = StageContext_Allocate(1, 1, 2, 1, 2, 1);
    TextService_Calls()->fontInit(kCupFontBits, MAIN_POOL_SIDE_LEFT);
    // The pair is a start and an end; a zero start or an end not beyond it means there is nothing
    // to load.
    if (d.sharedAsset[0] != 0 && d.sharedAsset[1] > d.sharedAsset[0]) {
        Asset_LoadToSegment(1, d.sharedAsset[0], d.sharedAsset[1], MAIN_POOL_SIDE_LEFT);
    }
    if (d.trophyOverlay[0] != 0 && d.trophyOverlay[1] > d.trophyOverlay[0]) {
        Fragment_Load(d.trophySlot, d.trophyOverlay[0], d.trophyOverlay[1]);
    } else {
        SPDLOG_WARN("[cup clear] the trophy overlay has no ROM range; no trophy is shown");
    }
    CupClear_InitScene();
    StageContext_Activate(gCupClear.scene.stage);
}

// Undoes CupOpenScene in reverse, and the pop must use the same tag as the push.
void CupCloseScene() {
    StageContext_Deactivate();
    TextService_Calls()->fontFree();
    Gfx_FreeDisplayListBuffers();
    MainPool_PopState(kCupPoolTag);
}

// The extra draw runs after the scene, to land on top of it, and before the frame is advanced, to
// belong to the same frame.
void CupPresent(CupClearDraw draw) {
    CupClear_DrawFrame();
    if (draw != nullptr) {
        draw();
    }
    BgStage_AdvanceFrame();
}

// Filled by position, so the order must follow the fields: open, close, poll, present, run frames.
constexpr CupClearFrames kCupOwnFrames = {CupOpenScene, CupCloseScene, CupClear_PollInput, CupPresent,
                                          StageLoader_RunFrames};
CupClearFrames sCupFrames = kCupOwnFrames;

void CupFrame(CupClearDraw draw) {
    sCupFrames.poll();
    gCupClear.cupClearTrophy.rotation.y = static_cast<s16>(gCupClear.cupClearTrophy.rotation.y + kCupSpin);
    sCupFrames.present(draw);
}

// Keeps the panel centred on (320, 406) as it grows; 58 by 24 puts its corner at (291, 394).
void CupDrawGrowingPanel() {
    CupClear_DrawBannerPanel(320 - gCupClear.scene.panelW / 2, 406 - gCupClear.scene.panelH / 2, gCupClear.scene.panelW,
                             gCupClear.scene.panelH);
}

void CupDrawBannerText() {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    const CupClearData& d = gCupClear.cupClearData;
    CupClear_DrawBannerPanel(kCupBannerX, kCupBannerY, kCupBannerW, kCupBannerH);
    textCalls.fontSetActive(kCupFontBits, -1);
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(255, 255, 50, 255);
    const s32 title = gCupClear.cupClearTitleIndex;
    if (title >= 0 && title < CUP_CLEAR_TITLES && d.titles[title] != nullptr) {
        textCalls.print(kCupTitleX[title], kCupTitleY, d.titles[title]);
    }
    if (CupClear_ClearLineShown(gCupClear.scene.textFrame, gCupClear.scene.textBlink) != 0) {
        uiCalls.setEnvColor(255, 255, 150, 255);
        if (d.clearText != nullptr) {
            textCalls.print(261, 410, d.clearText);
        }
        if (d.exclamationText != nullptr) {
            textCalls.print(363, 410, d.exclamationText);
        }
    }
    textCalls.twoCycleTextOff();
}

// Everything but the scene's data, which a run reads.
void CupResetScene() {
    // A copy by value, since the next statement clears the original.
    const CupClearData data = gCupClear.cupClearData;
    gCupClear = {};
    gCupClear.cupClearData = data;
}

} // namespace

extern "C" {

// The table is copied, so the caller's need not outlive the call. Null brings back the built-in
// one.
void CupClear_SetFrames(const CupClearFrames* frames) {
    sCupFrames = frames != nullptr ? *frames : kCupOwnFrames;
}

s32 CupClear_Main(s32 /*arg*/, intptr_t cup) {
    CupResetScene();
    gCupClear.cupClearTitleIndex = static_cast<s32>(cup);
    // The last cup has a title of its own but shares a trophy: cup 4 uses title 4 and trophy 3.
    gCupClear.cupClearTrophyIndex = cup == kCupTournament ? kCupLastTrophy : static_cast<s32>(cup);
    sCupFrames.openScene();
    CupClear_PlaySequence();
    sCupFrames.closeScene();
    return 0;
}

// Picks the trophy by setting the chosen child, so it must be attached to a switch node, as the
// cast assumes.
s32 CupClear_SelectTrophyCallback(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER && node != nullptr) {
        reinterpret_cast<GeoSwitchCaseNode*>(node)->selectedChild = static_cast<s16>(gCupClear.cupClearTrophyIndex);
    }
    return 0;
}

// Without an arena both layouts stay null, and the later code skips the stage and the trophy model
// while the banner still runs. The arena is finalised only after both layouts have been built in
// it.
void CupClear_InitScene(void) {
    const CupClearData& d = gCupClear.cupClearData;
    MainPoolState* arena = MainPool_AllocState(static_cast<u32>(MainPool_GetAvailable()), MAIN_POOL_SIDE_LEFT);
    if (arena == nullptr) {
        SPDLOG_ERROR("[cup clear] no room for the stage; only the banner is drawn");
    }
    gCupClear.cupClearStageRoot =
        arena != nullptr && d.stageLayout != 0 ? GeoLayout_Process(arena, d.stageLayout) : nullptr;
    gCupClear.cupClearTrophyModel =
        arena != nullptr && d.trophyLayout != 0 ? GeoLayout_Process(arena, d.trophyLayout) : nullptr;
    if (arena != nullptr) {
        MainPool_FinalizeAllocation(arena);
    }
    ModelRenderer_InitDisplayRoots();
    ModelRenderer_AttachDisplayObject(&gCupClear.cupClearTrophy);
    if (gCupClear.cupClearTrophyModel != nullptr) {
        Model_InitDisplayObject(&gCupClear.cupClearTrophy, 0, 0, gCupClear.cupClearTrophyModel);
    }
    gCupClear.cupClearTrophy.rotation.y = 0x4000;
}

void CupClear_PollInput(void) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Input_ResetRepeatState();
}

s32 CupClear_DrawFrame(void) {
    GeoRender_AdvanceFrameCounter();
    BgStage_DrawFrame();
    GfxImage_FillCurrent(&gGfxBuffer.displayListHead, kCupFill);
    if (gCupClear.cupClearStageRoot != nullptr) {
        Geo_RenderRootNode(gCupClear.cupClearStageRoot);
    }
    return 0;
}

void CupClear_DrawBannerPanel(s32 x, s32 y, s32 width, s32 height) {
    Color_RGB8 top = {0, 0, 50};
    Color_RGB8 bottom = {0, 0, 200};
    UiService_Calls()->gradientPanel(x, y, width, height, &top, &bottom);
}

// Falls from 220 in integer steps that truncate toward zero: k = 1 gives 220 - 11 = 209, k = 15
// gives 45 and k = 29 gives -118.
s32 CupClear_PullBackHeight(s32 k) {
    return 220 + (-350 * k) / 30;
}

void CupClear_PullBackCamera(void) {
    for (s32 k = 0; k < 30; k++) {
        // A missing camera skips the movement but not the frame, so this step lasts 30 frames
        // either way. Eye and target share one height, which keeps the view level.
        if (CameraNode* camera = CupCamera()) {
            const f32 y = static_cast<f32>(CupClear_PullBackHeight(k));
            camera->view.eyePosition.y = y;
            camera->view.targetPosition.y = y;
            camera->view.eyePosition.z = static_cast<f32>(1200 + 50 * k);
        }
        CupFrame(nullptr);
    }
}

// Ends at 268 by 66 for k = 7. One more step would be 298 by 72, the size of the fixed banner that
// follows, so the growth runs on without a jump.
void CupClear_OpenBannerPanel(void) {
    for (s32 k = 0; k < 8; k++) {
        gCupClear.scene.panelW = 58 + 30 * k;
        gCupClear.scene.panelH = 24 + 6 * k;
        CupFrame(CupDrawGrowingPanel);
    }
}

// With blinking on, the line is hidden in frames 0 to 9, 20 to 24 and 35 to 39, then stays on from
// 40.
s32 CupClear_ClearLineShown(s32 frame, s32 blink) {
    if (blink == 0) {
        return 1;
    }
    return (frame >= 10 && frame <= 19) || (frame >= 25 && frame <= 34) || frame >= 40 ? 1 : 0;
}

void CupClear_ShowBannerText(s32 frames, s32 blink) {
    gCupClear.scene.textBlink = blink;
    for (s32 i = 0; i < frames; i++) {
        gCupClear.scene.textFrame = i;
        CupFrame(CupDrawBannerText);
    }
}

// The order sets the timing: the sound waits for the panel to finish growing, and the text blinks
// during its first 100 frames, then holds steady for 40 more while the second fade is started.
void CupClear_PlaySequence(void) {
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    sCupFrames.runFrames(2);
    StageFade_Start(kCupFade);
    CupClear_PullBackCamera();
    CupClear_OpenBannerPanel();
    audioCalls.playSoundCommand(kCupClearSound, 0, 0);
    audioCalls.stopMusic(kCupMusicFade);
    CupClear_ShowBannerText(100, 1);
    StageContext_SetClearColor(kCupFill);
    StageFade_Start(kCupFade);
    CupClear_ShowBannerText(40, 0);
    sCupFrames.runFrames(2);
}

} // extern "C"

namespace CupClear {

// Clears cupClearData as well, unlike the reset at the start of a run, so the data has to be
// supplied again afterwards.
void Reset() {
    gCupClear = {};
    sCupFrames = kCupOwnFrames;
}

} // namespace CupClear
