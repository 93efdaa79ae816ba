/*
 * Binds the panel, rectangle, texture and colour calls to the game's functions and returns the
 * installed table.
 */
#include "game/modes/services/ui_calls.h"

#include "game/modes/services/service_slot.h"
#include "game/text/font.h"
#include "game/ui/ui_graphics.h"

namespace {

constinit ServiceSlot<UiServiceCalls> sUiServiceCalls{&kUiServiceGameCalls};

} // namespace

extern "C" {

// Entries go by position: setEnvColor and setPrimColor take the same arguments, so a swap would
// still compile.
const UiServiceCalls kUiServiceGameCalls = {
    Gfx_SetEnvColor,       Ui_DrawGradientPanel, Ui_DrawBorderedPanel,
    Gfx_DrawTextureRgba16, Gfx_SetPrimColor,     Ui_DrawPrimColorRect,
};

const UiServiceCalls* UiService_Calls(void) {
    return sUiServiceCalls.Get();
}

void UiService_SetCallsForTesting(const UiServiceCalls* calls) {
    sUiServiceCalls.Set(calls);
}

} // extern "C"
