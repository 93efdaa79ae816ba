#ifndef GAME_MODES_CATALON_OLVAR_MAP_H
#define GAME_MODES_CATALON_OLVAR_MAP_H

/* The Olvar region model's moving water: the sea and the rivers are display-list nodes whose callbacks give their
 * material a scrolled texture window each render. The lists they name are the region overlay's data, empty
 * without the ROM. Game-state thread only. */

#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The region overlay's lists (the game's data; not run state); one left 0 is not called (a mesh left 0 ends the node's
 * list). */
typedef struct OlvarMapData {
    uintptr_t seaMaterial;
    uintptr_t seaMesh;
    uintptr_t riversMaterial;
    uintptr_t riversMesh;
} OlvarMapData;
extern OlvarMapData gOlvarMapData;

/* Texture scroll in quarter texels (10.2 fixed point). */
typedef struct OlvarMapScroll {
    s32 seaS, seaT;
    s32 riversS, riversT;
#ifdef __cplusplus
    bool operator==(const OlvarMapScroll&) const = default;
#endif
} OlvarMapScroll;
/* The module's state, forgotten with the area map's scene and reset whole with the rest of the game's. */
extern OlvarMapScroll gOlvarMapScroll;

/* Callbacks of the region model's layout: act on code 2 only. */
s32 OlvarMap_SeaGeoCallback(s32 context, GraphNode* node);
s32 OlvarMap_RiversGeoCallback(s32 context, GraphNode* node);
/* Step the layer's scroll and write its list into gfx; return the end of what was written. */
Gfx* OlvarMap_BuildSeaDisplayList(Gfx* gfx);
Gfx* OlvarMap_BuildRiversDisplayList(Gfx* gfx);

#ifdef __cplusplus
}

namespace OlvarMap {

// The scroll back at its start, as when the region overlay is loaded.
void Reset();

} // namespace OlvarMap
#endif

#endif
