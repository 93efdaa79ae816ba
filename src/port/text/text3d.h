#pragma once

/* The versus scene's 3D title words in the chosen language: each word is several model parts of the game (one per
 * Japanese character, each its own display list); a build lays the translated text over the whole word, gives each
 * glyph to the nearest part and registers a solid mesh as the replacement of that part's list. The scene-graph
 * renderer asks for a replacement before it calls a list. Console threads only, one at a time; the lists handed
 * out are drawn later by the renderer. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Port3DTextSlot {
    uint32_t dl; /* console address of the part's display list */
    float x, y, z;
    float scaleX, scaleY, scaleZ;
} Port3DTextSlot;

int Port_Text3D_Enabled(void);
void Port_Text3D_Build(const char* id, const Port3DTextSlot* slots, int count, float maxGrow,
                       const Port3DTextSlot* followers, int followerCount);
/* The native list to call instead of the console list dl, or null. */
void* Port_Text3D_Replacement(uintptr_t dl);
void Port_Text3D_Clear(void);

/* How follower matrices are made: a translation matrix in the console's fixed-point format (the graphics-utility
 * library's guTranslate), filled in at composition by the game side, which owns that library. Without one, a word
 * whose followers would have to move keeps the game's letters. */
typedef void (*Port3DTranslateMatrix)(void* mtx, float x, float y, float z);
void Port_Text3D_SetTranslateMatrix(Port3DTranslateMatrix make);

#ifdef __cplusplus
}

namespace Port::Text3D {

// Forgets every replacement, mesh and follower record and the font. Tests only, between cases.
void Reset();

} // namespace Port::Text3D
#endif
