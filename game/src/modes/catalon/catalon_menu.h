#ifndef GAME_MODES_CATALON_MENU_H
#define GAME_MODES_CATALON_MENU_H

/* The Catalon menu overlay: six items (Catalon, creatures, items, name, settings, close) of which the first two
 * open the Catalon and the party screen and the others return to the main menu. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CATALON_MENU_ITEMS 6

/* The overlay's texts and asset ranges: the game's data, empty without the ROM. */
typedef struct CatalonMenuData {
    const char* title;
    const char* items[CATALON_MENU_ITEMS];
    uintptr_t assets[2][2]; /* ROM ranges of segments 1 and 2; an empty range is not loaded */
} CatalonMenuData;
extern CatalonMenuData gCatalonMenuData;

#ifdef __cplusplus
// The menu's state, reset whole with the rest of the game's.
struct CatalonMenuState {
    s32 selection = 0; /* 0-5 */
    bool operator==(const CatalonMenuState&) const = default;
};
extern CatalonMenuState gCatalonMenu;
#endif

/* Overlay entry; returns 0x8040 with the chosen overlay queued. */
s32 CatalonMenu_Init(s32 unused0, intptr_t unused1);
/* One frame: 0x8000 once a choice was made, else 0. */
s32 CatalonMenu_RunFrame(u8 fadeMode);
void CatalonMenu_Draw(void);
void CatalonMenu_DrawItem(s32 index, s32 x, s32 y, const char* text);
void CatalonMenu_UpdateCursor(void);
void CatalonMenu_LoadSelectedFragment(void);

#ifdef __cplusplus
}

namespace CatalonMenuFragment {
// The overlay's state as a fresh load leaves it.
void Reset();
} // namespace CatalonMenuFragment
#endif

#endif
