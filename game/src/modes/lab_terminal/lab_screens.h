#ifndef GAME_LAB_SCREENS_H
#define GAME_LAB_SCREENS_H

/* The creature screens the lab terminal hosts beside its item storage: the creature sort screen (single creatures
 * among the party and the boxes) and the box storage screen (whole boxes). Until they are built each stands in by
 * saying once that it is not ready and handing straight back to the terminal's menu. Game-state thread only. */

#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PcSortScreen {
    s32 state;
    const char* title;
} PcSortScreen;

typedef struct PcBoxScreen {
    s32 state;
} PcBoxScreen;

void PcSort_Init(PcSortScreen* screen, const char* title);
/* 1 to leave. */
s32 PcSort_UpdateScreen(PcSortScreen* screen);
void PcSort_DrawScreen(PcSortScreen* screen);
void PcSort_Free(PcSortScreen* screen);

void PcBox_Init(PcBoxScreen* screen);
/* 1 to leave. */
s32 PcBox_UpdateScreen(PcBoxScreen* screen);
void PcBox_DrawScreen(PcBoxScreen* screen);
void PcBox_Free(PcBoxScreen* screen);

#ifdef __cplusplus
}
#endif

#endif
