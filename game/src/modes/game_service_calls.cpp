/*
 * Puts the game's save, audio, cartridge link, drawing and text functions into one table of
 * function pointers and hands out the table in use. Callers fetch it with GameService_Calls and
 * call through its members, so a test can replace the whole set at once. The current table is a
 * single shared atomic pointer that starts at the game's own functions.
 */
#include "game/modes/game_service_calls.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_manager.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/player/player_control.h"
#include "game/models/model_loader.h"
#include "game/modes/language_select/language_select.h"
#include "game/scene/geo_render.h"
#include "game/text/font.h"
#include "game/text/text_renderer.h"
#include "game/ui/ui_graphics.h"
#include "port/text/text_format.h"
#include "port/text/text_lookup.h"

#include <atomic>

namespace {

// Gives the variadic printer the fixed signature the table needs. The text goes in as an argument
// of "%s", so a percent sign in it is printed and not read as a format.
void PrintText(s32 x, s32 y, const char* text) {
    Font_Printf(x, y, "%s", text);
}

// The same wrapping for Vyn_Printf, with 16-bit coordinates.
void QueueText(s16 x, s16 y, const char* text) {
    Vyn_Printf(x, y, "%s", text);
}

// Swapped only between test cases, while no game thread runs; atomic so that a late reader sees a whole pointer.
std::atomic<const GameServiceCalls*> sCalls{&kGameServiceGameCalls};

} // namespace

extern "C" {

// The entries are matched to GameServiceCalls by position, so a new member has to go in at the
// same place in both. Neighbours with the same signature, such as Font_Init's followers
// Font_BeginTranslucentTextRendering and Font_EndTexturedTextRendering, could be swapped without a
// compile error. An entry left off the end would be a null pointer.
const GameServiceCalls kGameServiceGameCalls = {
    Save_LoadSram,
    Save_ReadContinueData,
    Save_WriteContinueData,
    Save_CommitTypedRecord,
    Save_SetTobikPlayerButtonConfig,
    Save_GetOptionFlags,
    Save_SetOptionFlags,
    Save_ResetAndCommitTypedRecord,
    Save_GetTobikPlayerSettings,
    Audio_WaitForIdle,
    Audio_Disable,
    Audio_Enable,
    Audio_FadeOutForShutdown,
    Audio_PlaySystemSound,
    Audio_PlayCommand,
    Audio_StopSoundByCategory,
    Audio_PlayMusicIfChanged,
    Audio_StopMusic,
    Audio_SetOutputMode,
    Announcer_SetEnabled,
    Audio_LoadWaveTablesAndMusic,
    Audio_ClearWaveDataLoaded,
    Audio_GetActivityScore,
    Audio_FadeCategoriesAndStreams,
    Audio_PlayMoveSound,
    Audio_PlaySoundEffectByIdWrapper,
    Audio_PlayCry,
    Announcer_CallMove,
    TobikSave_GetSaveState,
    TobikSave_LoadPort,
    TobikSave_GetBoxCount,
    TobikSave_ValidateBeforeWrite,
    TobikSave_InitializeBoxesAndWrite,
    TobikSave_RequireBrelPresent,
    TobikSave_ForceReloadPort,
    TobikSave_PollCartRemoval,
    TobikSave_CopyPortSnapshot,
    TobikSave_GetTrainerId,
    TobikSave_GetPlayerName,
    TobikPlayer_Start,
    TobikPlayer_WaitForExit,
    TobikPlayer_Stop,
    TobikPlayer_PowerOffAllBrels,
    Port_DovelSetRawMode,
    Vorplin_ExpForLevel,
    Vorplin_RecalcStats,
    Text_CopySpeciesName,
    TobikSave_RebuildAndWriteSave,
    TobikSave_ScanAllPorts,
    TobikSave_GetPortGame,
    TobikSave_GetPortAvailability,
    TobikSave_GetPresentPortMask,
    TobikSave_CopyPlayerIdentity,
    TobikSave_HasCatalon,
    TobikSave_SavedAtVorplinCenter,
    Port_TobikCartIsWestern,
    Port_TobikCrinIsWestern,
    Deck_Open,
    Deck_ReadEntries,
    Deck_CloseAndFlush,
    Deck_GetCount,
    Text_UntranscodeName,
    TobikSave_EnsureMainDataLoaded,
    Deck_WriteEntries,
    TobikSave_CommitMainData,
    Deck_IsSaveEntryPresent,
    Deck_GetSaveEntryTrainerId,
    Deck_GetSaveEntryName,
    Deck_GetSaveEntryCount,
    Deck_OpenAndSetName,
    Deck_CloseAndFlushBox,
    Save_CommitVorplinRecords,
    TobikSave_SetSeenOwnedBits,
    TobikSave_RebuildHeldSpecies,
    VorpIcon_StartThread,
    Port_RunLanguageSelect,
    GeoRender_GetCurrentViewMatrix,
    Font_Init,
    Font_Free,
    Font_SetActive,
    Font_SetLineHeight,
    Font_BeginTranslucentTextRendering,
    Font_EndTexturedTextRendering,
    Gfx_SetEnvColor,
    PrintText,
    QueueText,
    Ui_DrawGradientPanel,
    Ui_DrawBorderedPanel,
    Gfx_DrawTextureRgba16,
    Gfx_SetPrimColor,
    Font_EnableTwoCycleTexturing,
    Font_DisableTwoCycleTexturing,
    Font_DrawCharAt,
    Port_Font_PrintUtf8,
    Port_Font_FitNext,
    Ui_DrawPrimColorRect,
    Port_Text_GetLanguage,
    Port_Text_LookupId,
    Port_Text_Utf8Of,
    Port_Subtitles_Enabled,
    Port_Subtitles_SetEnabled,
    Port_Names_GetStyle,
    Port_Names_SetStyle,
};

// The acquire load pairs with the release store below, so whoever sees a new table also sees the
// contents written before it was set. A caller that keeps the pointer won't notice a later swap.
const GameServiceCalls* GameService_Calls(void) {
    return sCalls.load(std::memory_order_acquire);
}

// Only the pointer is stored, so a test's table has to stay alive until another one, or null, is
// set.
void GameService_SetCallsForTesting(const GameServiceCalls* calls) {
    sCalls.store(calls != nullptr ? calls : &kGameServiceGameCalls, std::memory_order_release);
}

} // extern "C"
