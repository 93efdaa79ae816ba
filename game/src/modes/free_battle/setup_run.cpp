/*
 * Carries one visit to the battle setup from loading to release. FreeBattle_RunSetupScreen
 * prepares the font, renderers, archive and segments, creates the screen record, runs frames until
 * FreeBattle_UpdateScreen reports the end, then plays the closing frames and frees the record. The
 * frame callbacks receive no screen, so they share the record, the fade counters and the active
 * port through gFreeBattleSetup, which must be filled before they run. Its freeBattleNextState
 * holds whether the battle or the main menu follows.
 */
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/models/model_loader.h"
#include "game/modes/free_battle/free_battle_text.h"
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/game_state.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

constexpr uintptr_t kFbRunArchiveStart = 0x2F5940;
constexpr uintptr_t kFbRunArchiveEnd = 0x3139C0;
constexpr uintptr_t kFbRunFragment001Start = 0x15B1A0;
constexpr uintptr_t kFbRunFragment001End = 0x15E220;
constexpr s32 kFbRunFragment001Slot = 1;
constexpr uintptr_t kFbRunRentalsStart = 0x3FFD60;
constexpr uintptr_t kFbRunRentalsEnd = 0x400F70;
constexpr uintptr_t kFbRunAsset4Start = 0x400F70;
constexpr uintptr_t kFbRunAsset4End = 0x4076E0;
constexpr uintptr_t kFbRunAsset5Start = 0x4199E0;
constexpr uintptr_t kFbRunAsset5End = 0x42C4A0;
constexpr s32 kFbRunFontBits = 60;
constexpr s32 kFbRunIconSize = 40;
constexpr u16 kFbRunPreviewFlagsCleared = 0x0006;
constexpr s32 kFbRunFadeFrames = 8;
constexpr s32 kFbRunStageFadeFrames = 15;
// Two frames longer than the stage fade, so the fade's 15 frames fit inside the run.
constexpr s32 kFbRunTransitionFrames = 17;
constexpr s32 kFbRunMenuMusic = 9;
constexpr u16 kFbRunWhite = 0xFFFF;
constexpr s32 kFbRunBackgroundTop = 56;

// Null when no port is active, because the port summary is built just for an active port and would
// otherwise hold nothing from this visit.
const TobikSaveSummary* FbRunSummary() {
    return gFreeBattleSetup.fbRunActivePort != -1 ? &gFreeBattleSetup.fbRunPortSummary : nullptr;
}

// The creature preview and the icon renderer share one model-load context.
void FbRunCreateRenderers() {
    ModelLoadContext* context = VorpIcon_AllocFramebuffers(1);
    gFreeBattleSetup.freeBattlePreview = VorpIcon_CreateModelPreview(context, 128, 120, 0, 0, 120, 120, nullptr);
    if (gFreeBattleSetup.freeBattlePreview != nullptr) {
        gFreeBattleSetup.freeBattlePreview->flags &= static_cast<u16>(~kFbRunPreviewFlagsCleared);
    }
    gFreeBattleSetup.freeBattlePreviewLoaded = 0;
    gFreeBattleSetup.freeBattleIconRenderer =
        VorpIcon_CreateRenderList(context, FREE_BATTLE_ICON_SLOTS, kFbRunIconSize, kFbRunIconSize);
}

// Segment 10 holds the rentals and presets in the console's byte order; a block too short to hold them leaves the
// setup without rentals or presets rather than reading past it.
void FbRunLoadAssets() {
    Asset_LoadToSegment(1, kCommonMenu1Ui, MAIN_POOL_SIDE_LEFT);
    void* rentals = Asset_LoadToSegment(10, kFbRunRentalsStart, kFbRunRentalsEnd, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(4, kFbRunAsset4Start, kFbRunAsset4End, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(5, kFbRunAsset5Start, kFbRunAsset5End, MAIN_POOL_SIDE_LEFT);
    // A missing block counts as size 0. The byte order is turned in place, so this is done once
    // per load and before binding; on failure null is bound.
    const size_t size = rentals != nullptr ? MainPool_GetBlockDist(rentals) : 0;
    const bool turned = Port_SwapFreeBattleRentals(rentals, size) != 0;
    FreeBattle_BindRentalData(turned ? static_cast<u8*>(rentals) : nullptr);
}

void FbRunFrames(s32 count, StageFrameCallback callback) {
    BgStage_RunUntilCondition(static_cast<u32>(count), callback);
}

void FbRunReleaseRenderers() {
    gFreeBattleSetup.freeBattleIconRenderer = nullptr;
    gFreeBattleSetup.freeBattlePreview = nullptr;
    gFreeBattleSetup.fbRunArchive = nullptr;
}

} // namespace

FreeBattleSetupState gFreeBattleSetup;
// Exists for its initialiser, which registers the record during static initialisation. It stands
// below gFreeBattleSetup so that the record is initialised first.
[[maybe_unused]] const bool kFreeBattleSetupRegistered =
    Lumo::StateRecords::Register("free battle setup", gFreeBattleSetup);

namespace FreeBattleSetup {

void Reset() {
    gFreeBattleSetup = {};
}

} // namespace FreeBattleSetup

extern "C" {

u8* sPresetTrainerImages[FREE_BATTLE_PRESET_TEAMS] = {};
/* The archive file ids of the eight preset trainers' pictures (overlay data). */
s32 gFreeBattlePresetImageIds[FREE_BATTLE_PRESET_TEAMS] = {};

// Run this after the archive is opened; without one the pictures become null, which
// FreeBattleDraw::Picture skips.
void FreeBattle_LoadArchiveFiles(void) {
    for (s32 i = 0; i < FREE_BATTLE_PRESET_TEAMS; i++) {
        sPresetTrainerImages[i] =
            gFreeBattleSetup.fbRunArchive != nullptr
                ? static_cast<u8*>(BinArchive_GetFile(gFreeBattleSetup.fbRunArchive, gFreeBattlePresetImageIds[i]))
                : nullptr;
    }
}

// Draws the background and summary bar without the setup's windows, and reads no input. The fade
// level counts eighths, so level 4 gives a factor of 0.5 and level 7, the highest, gives 0.875.
s32 FreeBattle_UpdateFade(u8 /*fadeMode*/) {
    const s32 eighths = FreeBattle_StepFade();
    BgStage_DrawFrame();
    TobikSave_DrawSummaryBar(0, FbRunSummary(), gFreeBattleArt.barLabel, gFreeBattleSetup.fbRunActivePort);
    const Color_RGBA8 tint = Color_InterpolateFromGray(gFreeBattleArt.colors[FREE_BATTLE_COLOR_BACKGROUND],
                                                       static_cast<f32>(eighths) * 0.125f);
    Ui_DrawTintedScreenBackground(kFbRunBackgroundTop, 480, tint.r, tint.g, tint.b);
    return 0;
}

s32 FreeBattle_DrawScreenWithSummary(u8 /*fadeMode*/) {
    FreeBattle_DrawScreen(gFreeBattleSetup.fbRunScreen);
    TobikSave_DrawSummaryBar(0, FbRunSummary(), gFreeBattleArt.secondBarLabel, gFreeBattleSetup.fbRunActivePort);
    return 0;
}

// Drawing comes before the update, so a frame shows the result of the previous update and a choice
// made now appears one frame later. The update's 1 ends the main loop.
s32 FreeBattle_RunFrame(u8 /*fadeMode*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Input_ResetRepeatState();
    FreeBattle_DrawScreenWithSummary(0);
    return FreeBattle_UpdateScreen(gFreeBattleSetup.fbRunScreen);
}

void FreeBattle_RunSetupScreen(void) {
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    // Set first, so that leaving early because the record cannot be allocated still leads to the
    // main menu.
    gFreeBattleSetup.freeBattleNextState = GAME_STATE_MAIN_MENU;
    textCalls.fontInit(kFbRunFontBits, MAIN_POOL_SIDE_LEFT);
    FbRunCreateRenderers();
    gFreeBattleSetup.fbRunArchive = BinArchive_Open(kFbRunArchiveStart, kFbRunArchiveEnd, 1, 1);
    VorpIcon_OpenModelArchives();
    Fragment_Load(kFbRunFragment001Slot, kFbRunFragment001Start, kFbRunFragment001End);
    FbRunLoadAssets();
    FreeBattle_LoadArchiveFiles();
    gFreeBattleSetup.fbRunActivePort = TobikSave_GetActivePort();
    if (gFreeBattleSetup.fbRunActivePort != -1) {
        TobikSave_BuildPortSummary(&gFreeBattleSetup.fbRunPortSummary, gFreeBattleSetup.fbRunActivePort);
    }
    auto* screen = static_cast<FreeBattleScreen*>(Util_Malloc(static_cast<s32>(sizeof(FreeBattleScreen))));
    if (screen == nullptr) {
        SPDLOG_ERROR("[free battle] no room for the setup's {}-byte record; back to the main menu",
                     sizeof(FreeBattleScreen));
        FbRunReleaseRenderers();
        textCalls.fontFree();
        return;
    }
    // Fields that the first set-up does not write start at zero, among them cupIndex, which a free
    // battle passes on to the rosters without choosing a cup.
    std::memset(screen, 0, sizeof *screen);
    gFreeBattleSetup.fbRunScreen = screen;
    FreeBattle_ResetFade();
    FreeBattle_InitBattleModeScreen(screen);
    StageLoader_UpdateSegments();

    SessionContext& session = gSessionContext;
    if ((session.transitionFlags & SESSION_TRANSITION_MENU_DIRECT) != 0) {
        // The flag serves one visit and is cleared so that the next does not skip the mode window
        // by mistake. The restore follows FreeBattle_InitBattleModeScreen because it replaces the
        // view chosen there.
        session.transitionFlags = static_cast<u16>(session.transitionFlags & ~SESSION_TRANSITION_MENU_DIRECT);
        FreeBattle_RestoreMenuState(screen);
        StageFade_Start(kFbRunStageFadeFrames);
        FbRunFrames(kFbRunTransitionFrames, FreeBattle_DrawScreenWithSummary);
        audioCalls.playMusicIfChanged(kFbRunMenuMusic);
    } else {
        FbRunFrames(kFbRunFadeFrames, FreeBattle_UpdateFade);
    }
    // The count of 0 leaves the end to FreeBattle_RunFrame's return value.
    BgStage_RunUntilCondition(0, FreeBattle_RunFrame);
    if (gFreeBattleSetup.freeBattleNextState == GAME_STATE_BATTLE) {
        StageContext_SetClearColor(kFbRunWhite);
        StageFade_Start(kFbRunStageFadeFrames);
        // The finished screen is drawn throughout the fade, so the record has to stay allocated
        // until these frames are done.
        FbRunFrames(kFbRunTransitionFrames, FreeBattle_DrawScreenWithSummary);
        audioCalls.stopMusic(kFbRunStageFadeFrames);
    } else {
        FbRunFrames(kFbRunFadeFrames, FreeBattle_UpdateFade);
    }
    StageLoader_WaitForRetrace();
    // Cleared before the memory is freed, so that the pointer used by the draw callbacks does not
    // outlive the record.
    gFreeBattleSetup.fbRunScreen = nullptr;
    Util_Free(screen);
    FbRunReleaseRenderers();
    textCalls.fontFree();
}

} // extern "C"
