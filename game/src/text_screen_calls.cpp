/*
 * Hands out the table of functions that the text screens draw and play through: an atomic pointer
 * that starts at the game's own table and can be swapped for a recording one.
 */
#include "text_screen_calls.h"

#include "audio_effects.h"
#include "font.h"
#include "libnumus/player_control.h"
#include "ui_graphics.h"

#include <atomic>

namespace {

std::atomic<const TextScreenCalls*> sCalls{&kTextScreenGameCalls};

} // namespace

extern "C" {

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
    return sCalls.load(std::memory_order_acquire);
}

void TextScreen_SetCallsForTesting(const TextScreenCalls* calls) {
    // Only the pointer is kept, so the caller's table must stay alive while installed; the release
    // store pairs with the acquire load in TextScreen_Calls.
    sCalls.store(calls != nullptr ? calls : &kTextScreenGameCalls, std::memory_order_release);
}

} // extern "C"
