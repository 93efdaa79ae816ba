/*
 * Binds the text calls to the font, text renderer and port text functions and returns the
 * installed table. Two small adapters stand in for the printf-style functions, so that callers
 * pass finished text.
 */
#include "game/modes/services/text_calls.h"

#include "game/modes/language_select/language_select.h"
#include "game/modes/services/service_slot.h"
#include "game/text/font.h"
#include "game/text/text_renderer.h"
#include "port/text/text_format.h"
#include "port/text/text_lookup.h"

namespace {

// The text goes in as an argument, not as the format, so a percent sign in it prints as it is.
void TextServicePrint(s32 x, s32 y, const char* text) {
    Font_Printf(x, y, "%s", text);
}

void TextServiceQueue(s16 x, s16 y, const char* text) {
    Vyn_Printf(x, y, "%s", text);
}

constinit ServiceSlot<TextServiceCalls> sTextServiceCalls{&kTextServiceGameCalls};

} // namespace

extern "C" {

// Entries go by position, and the several void calls without arguments could be swapped unnoticed.
const TextServiceCalls kTextServiceGameCalls = {
    Port_RunLanguageSelect,
    Font_Init,
    Font_Free,
    Font_SetActive,
    Font_SetLineHeight,
    Font_BeginTranslucentTextRendering,
    Font_EndTexturedTextRendering,
    TextServicePrint,
    TextServiceQueue,
    Font_EnableTwoCycleTexturing,
    Font_DisableTwoCycleTexturing,
    Font_DrawCharAt,
    Port_Font_PrintUtf8,
    Port_Font_FitNext,
    Port_Text_GetLanguage,
    Port_Text_LookupId,
    Port_Text_Utf8Of,
    Port_Subtitles_Enabled,
    Port_Subtitles_SetEnabled,
    Port_Names_GetStyle,
    Port_Names_SetStyle,
};

const TextServiceCalls* TextService_Calls(void) {
    return sTextServiceCalls.Get();
}

void TextService_SetCallsForTesting(const TextServiceCalls* calls) {
    sTextServiceCalls.Set(calls);
}

} // extern "C"
