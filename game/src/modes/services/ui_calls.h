#ifndef GAME_MODES_SERVICES_UI_CALLS_H
#define GAME_MODES_SERVICES_UI_CALLS_H

/* The 2D UI's drawing calls of the screens: panels, rectangles, textures and the primitive and environment colours.
 * Gathered in one table so that tests can script and record them; the game uses its own (kUiServiceGameCalls). */

#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct UiServiceCalls {
    void (*setEnvColor)(s32 r, s32 g, s32 b, s32 a);
    void (*gradientPanel)(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom);
    void (*borderedPanel)(s32 x, s32 y, s32 w, s32 h, u16 colour);
    void (*drawTextureRgba16)(s32 x, s32 y, s32 w, s32 h, u8* texture, s32 loadWidth, s32 cycleMode);
    void (*setPrimColor)(s32 r, s32 g, s32 b, s32 a);
    void (*primColorRect)(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a);
} UiServiceCalls;

extern const UiServiceCalls kUiServiceGameCalls;

const UiServiceCalls* UiService_Calls(void);
/* Null returns to the game's own calls. */
void UiService_SetCallsForTesting(const UiServiceCalls* calls);

#ifdef __cplusplus
}
#endif

#endif
