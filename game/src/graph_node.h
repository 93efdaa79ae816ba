#ifndef GAME_GRAPH_NODE_H
#define GAME_GRAPH_NODE_H

/* The scene graph's node header and its display-list node, as node callbacks see them. The scene graph itself is
 * not built yet; these records are what its callbacks are handed. */

#include "liblumo/libhexos/ultratypes.h"
#include "matrix.h"
#include "port/memmap/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GraphNode GraphNode;
typedef s32 (*GraphNodeCallback)(s32 code, GraphNode* node);

struct GraphNode {
    u8 type;
    u8 flags; /* bit 0: enabled */
    u8 renderFlags;
    u8 renderLayer;
    GraphNode* prevSibling;
    GraphNode* nextSibling;
    GraphNode* children;
    GraphNodeCallback callback;
    void* callbackArg;
};

typedef struct GeoDisplayListNode {
    GraphNode node;
    Gfx* displayList;
} GeoDisplayListNode;

/* The float view matrix of the camera being drawn; null while no camera is (always, until the scene graph exists). */
MtxF* GeoRender_GetCurrentViewMatrix(void);

#ifdef __cplusplus
}
#endif

#endif
