#ifndef GAME_BATTLE_GEOMETRY_STAR_RIBBONS_H
#define GAME_BATTLE_GEOMETRY_STAR_RIBBONS_H

/* The stars of move 129, each trailing a short textured ribbon: a star drops for a few frames, then flies
 * sideways, and its ribbon is the history of its last edge pairs. A pool of 40; a start while all are busy is
 * ignored. Game-state thread only. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RIBBON_SHEET_POOL 40
#define RIBBON_SHEET_NODES 10

typedef struct TexturedRibbonSheetNode {
    f32 startDelay; /* 0 marks the head; never counted down */
    u8 alpha;
    f32 angle; /* radians */
    Vec3f position;
    Vec3f velocity;
    Vec3f riseVelocity;
    Vtx vertices[2]; /* the node's ribbon edge pair */
} TexturedRibbonSheetNode;

typedef struct TexturedRibbonSheet {
    s16 active;
    s16 phase; /* 0 drop, 1 fly */
    s16 frame;
    s16 duration;
    s16 direction;
    Color_RGB8 color;
    f32 scale;
    f32 angleStep;
    Vtx* vtx;
    TexturedRibbonSheetNode nodes[RIBBON_SHEET_NODES];
} TexturedRibbonSheet;

/* The battle data's star model and ribbon set-up list (null: none called). */
extern Gfx* sMove129StarDisplayList;
extern Gfx* sMove129RibbonSetupDisplayList;

void Move129RibbonSheet_Init(void);
void Move129RibbonSheet_Start(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                              s16 duration);
/* -1 when no record was updated, else 0. */
s32 Move129RibbonSheet_IsComplete(void);
void Move129RibbonSheet_UpdateRecord(TexturedRibbonSheet* sheet);
void Move129RibbonSheet_Update(f32 angle, Vec3f* out, f32 radius);
Gfx* Move129RibbonSheet_Draw(Gfx* gfx);

#ifdef __cplusplus
}
#endif

#endif
