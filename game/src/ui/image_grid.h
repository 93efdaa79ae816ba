#ifndef GAME_IMAGE_GRID_H
#define GAME_IMAGE_GRID_H

/* Two small services of the menu screens. The image grid shows a 320 x 240 16-bit picture at any size inside a 3D
 * scene: its list cuts the picture into 40 tiles of 32 x 60 texels, small enough for the texture memory, and a
 * display node picks the list up through a callback. The Bezier path moves a point along a chain of cubic
 * segments, one step a frame, with linear or smoothstep timing. Game-state thread only. */

#include "game/math/vector_math.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define IMAGE_GRID_COLUMNS 10
#define IMAGE_GRID_ROWS 4
#define IMAGE_GRID_VERTEX_BYTES 2560
#define IMAGE_GRID_LIST_BYTES 5344

struct ImageGridState {
    /* 1 while a grid is installed. */
    s32 imageGridInstalled = 0;
    Gfx* portImageGridDisplayList = nullptr;
    bool operator==(const ImageGridState&) const = default;
};
extern ImageGridState gImageGrid;

Gfx* ImageGrid_Create(s16 x, s16 y, s16 z, void* texture, s16 width, s16 height);
Gfx* ImageGrid_BuildDisplayList(s16 x, s16 y, s16 z, Vtx* vertices, Gfx* list, void* texture, s16 width, s16 height);
void ImageGrid_Clear(void);
void ImageGrid_GeoCallback(s32 callStage, GeoDisplayListNode* node);

/* A key of a path: n steps to the next key (0 ends the path), the key's point a and its tangent b. */
typedef struct {
    s16 n;
    Vec3s a;
    Vec3s b;
} Key80027168;

typedef struct {
    s32 unk_00; /* bit 0: eased (smoothstep) timing */
    Key80027168* keys;
    Vec3f unk_08; /* P0 */
    Vec3f unk_14; /* P1 */
    Vec3f unk_20; /* P2 */
    Vec3f unk_2C; /* P3 */
    s16 unk_38;   /* steps taken in the segment */
    s16 unk_3A;   /* steps of the segment */
} Obj80027168;

void BezierPath_InitLinear(Obj80027168* path, Key80027168* keys);
void BezierPath_InitEased(Obj80027168* path, Key80027168* keys);
s32 BezierPath_LoadNextSegment(Obj80027168* path);
s32 BezierPath_Step(Obj80027168* path, Vec3f* out);

/* No grid installed, as at program start. */
void ImageGrid_Reset(void);

#ifdef __cplusplus
}
#endif

#endif
