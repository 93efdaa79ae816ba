/*
 * Gives text screens one table of the game functions they call, reached through an atomic pointer
 * that a test can redirect.
 */
#include "game/text/text_screen_calls.h"

#include "game/audio/audio_effects.h"
#include "game/audio/player/player_control.h"
#include "game/text/font.h"
#include "game/ui/ui_graphics.h"

#include <atomic>

namespace {

std::atomic<const TextScreenCalls*> sTextScreenCalls{&kTextScreenGameCalls};

} // namespace

extern "C" {

// Filled by position, so the entries must follow the field order of TextScreenCalls.
const TextScreenCalls kTextScreenGameCalls = {
    Font_Init,
    Font_SetActive,
    Font_BeginTranslucentTextRendering,
    Font_EndTexturedTextRendering,
    Gfx_SetEnvColor,
    Port_Font_MeasureUtf8,
    Port_Font_PrintUtf8,
    Port_Font_SetHeight,
    Ui_DrawGradientPanel,
    Ui_DrawTextureMarker,
    Ui_DrawPrimColorRect,
    Audio_PlaySystemSound,
    Audio_QueueSetMonoOutputCommand,
};

const TextScreenCalls* TextScreen_Calls(void) {
    return sTextScreenCalls.load(std::memory_order_acquire);
}

// Null brings the game's table back. Only the pointer is stored, so calls must outlive its use.
void TextScreen_SetCallsForTesting(const TextScreenCalls* calls) {
    sTextScreenCalls.store(calls != nullptr ? calls : &kTextScreenGameCalls, std::memory_order_release);
}

} // extern "C"
