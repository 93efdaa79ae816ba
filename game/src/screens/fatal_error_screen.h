#ifndef GAME_FATAL_ERROR_SCREEN_H
#define GAME_FATAL_ERROR_SCREEN_H

/* The fatal-error screen (the overlay fragment025): shown for good after an unrecoverable cartridge-link error, a
 * tiled background, a panel with a warning icon and one of four messages, and the console's controller ports with a
 * line to the port concerned. */

#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FATAL_ERROR_PORTS 4
#define FATAL_ERROR_MESSAGES 4

/* The overlay's data: the console addresses of the four message texts, which the data lifting resolves when a text
 * is drawn. */
extern u32 sFatalErrorMessages[FATAL_ERROR_MESSAGES];
extern const s16 kFatalErrorPortX[FATAL_ERROR_PORTS];

s32 FatalError_Main(s32 port, intptr_t messageId);
s32 FatalError_DrawFrame(u8 fadeMode);
void FatalError_DrawBackground(void);
void FatalError_DrawWarningIcon(s32 x, s32 y);
void FatalError_DrawMessagePanel(s32 messageId);
void FatalError_DrawPortDiagram(s32 port);

#ifdef __cplusplus
}

// The screen's state, reset whole with the rest of the game's. The message addresses stay outside: the overlay's
// data, not state.
struct FatalErrorScreenState {
    s32 fatalErrorPort = 0;
    s32 fatalErrorMessageId = 0;
    bool operator==(const FatalErrorScreenState&) const = default;
};
extern FatalErrorScreenState gFatalErrorScreen;

namespace FatalErrorScreen {
// The port and message forgotten, as at program start.
void Reset();
} // namespace FatalErrorScreen
#endif

#endif
