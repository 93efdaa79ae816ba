#ifndef GAME_BATTLE_HUD_DEMO_CREDITS_H
#define GAME_BATTLE_HUD_DEMO_CREDITS_H

/* The demo battle's HUD texts (scene modes 9 and 10): the credits page beside the shrunken battle window and the
 * two closing pictures. Everything appends to gGfxBuffer.displayListHead. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ROM battle data (the data lifting fills it) ---- */

#define DEMO_CREDIT_LINES 169

typedef struct DemoCreditLine {
    const char* text; /* console text; the end marker separates pages */
    s32 colorIndex;
} DemoCreditLine;

extern DemoCreditLine sDemoCredits[DEMO_CREDIT_LINES];
/* The battle text that ends a page ("Exit" in English). */
extern const char* sDemoCreditsEndMarker;
/* By colour index six bytes: the environment then the primitive colour; the count bounds the index. */
extern const u8* sDemoCreditColors;
extern s32 sDemoCreditColorCount;

/* The closing pictures in the HUD bank: intensity-alpha, 8 bits a pixel. */
#define DEMO_PICTURE_ONE 0x3001DA0
#define DEMO_PICTURE_ONE_WIDTH 144
#define DEMO_PICTURE_ONE_HEIGHT 42
#define DEMO_PICTURE_TWO 0x3003540
#define DEMO_PICTURE_TWO_WIDTH 152
#define DEMO_PICTURE_TWO_HEIGHT 16

/* ---- Layout ---- */

#define DEMO_CREDIT_PAGE_MAX_LINES 32

typedef struct DemoCreditsLayout {
    s32 first; /* index of the page's first line in sDemoCredits */
    s32 count; /* 0: nothing to draw */
    s32 firstY;
} DemoCreditsLayout;

/* Page `page` anchored at `textY`: the lines after the page-th end marker up to the next one. A page without its
 * closing marker has no lines. */
DemoCreditsLayout BattleText_LayoutCreditsPage(s32 page, s32 textY);
/* The first line's y for k lines anchored at `textY`. */
s32 BattleText_CreditsFirstLineY(s32 lines, s32 textY);

/* ---- Drawing ---- */

void BattleText_DrawTextBox(void);
void BattleText_DrawTextBoxFrame(void);
/* The first word into `first`, the rest into `rest` (40 bytes each, always ended). */
void BattleText_SplitAtFirstSpace(const char* text, char* first, char* rest);
#define DEMO_CREDIT_WORD_BYTES 40

#ifdef __cplusplus
}
#endif

#endif
