/*
 * The view matrix getter always returns null; callers must handle that.
 */
#include "graph_node.h"

extern "C" MtxF* GeoRender_GetCurrentViewMatrix(void) {
    return nullptr;
}
