#ifndef GAME_GEO_LAYOUT_H
#define GAME_GEO_LAYOUT_H

/* The layout-command interpreter: a layout stream of the game's data becomes a tree of scene-graph nodes. A stream
 * reaches it in one of three forms, told apart by where it lies: host words (8-byte slots), raw console words
 * (4-byte big-endian) or lifted words (4-byte host order); the form is found again after every jump. The
 * interpreter keeps its state in the globals below and is not re-entrant; game threads run it one at a time. */

#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

struct MainPoolState;

#ifdef __cplusplus
extern "C" {
#endif

enum { GEO_FORM_HOST = 0, GEO_FORM_RAW = 1, GEO_FORM_LIFTED = 2 };

#define GEO_LAYOUT_LEVELS 32
#define GEO_LAYOUT_STACK 16
#define GEO_LAYOUT_OPCODES 0x27
#define GEO_LAYOUT_TABLE_SLOTS 40

typedef void (*GeoLayoutCommandProc)(void);

/* ---- Interpreter state ---- */
struct GeoLayoutState {
    const u8* geoLayoutCommand = nullptr; /* the current command; null stops the run */
    int geoPacked = GEO_FORM_HOST;        /* GEO_FORM_* */
    uintptr_t geoLayoutStack[GEO_LAYOUT_STACK] = {};
    s16 geoLayoutStackIndex = 0;
    s16 geoLayoutReturnIndex = 0;
    GraphNode* curGraphNodeList[GEO_LAYOUT_LEVELS] = {};
    s16 curGraphNodeIndex = 0;
    GraphNode* curRootGraphNode = nullptr;
    struct MainPoolState* graphNodePool = nullptr;
    bool operator==(const GeoLayoutState&) const = default;
};
extern GeoLayoutState gGeoLayout;
extern const GeoLayoutCommandProc GeoLayoutJumpTable[GEO_LAYOUT_TABLE_SLOTS];

/* ---- Running a layout ---- */
/* address: a console, segmented or host address of the stream. Returns the first level-0 node, or null. */
GraphNode* GeoLayout_Process(struct MainPoolState* pool, uintptr_t address);
/* Registers a node made outside the commands at the current level; null is ignored. */
void GeoLayout_RegisterGraphNode(GraphNode* node);
/* The form of a stream that starts at p. */
int GeoLayout_DetectForm(const void* p);

#ifdef __cplusplus
}

namespace GeoLayout {

// The interpreter's state as at program start.
void Reset();

} // namespace GeoLayout
#endif

#endif
