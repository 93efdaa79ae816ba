#ifndef GAME_BATTLE_STAGE_THUMBNAIL_H
#define GAME_BATTLE_STAGE_THUMBNAIL_H

/* The participants' portraits while commands are chosen: each side's model posed in its own 76x76 picture, framed
 * from the species placement record, sliding in and out at a screen edge and drawn at half size in four bands.
 * Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/gfx/gfx_rect.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define THUMBNAIL_IMAGE_SIZE 76
#define THUMBNAIL_SLIDE_STEP 9
#define THUMBNAIL_LEFT_REST_X 23
#define THUMBNAIL_LEFT_HIDDEN_X (-72)
#define THUMBNAIL_RIGHT_REST_X 259
#define THUMBNAIL_RIGHT_HIDDEN_X 351
/* Camera node flags: bit 0 drawn, 0x10 render the picture next frame. */
#define THUMBNAIL_CAMERA_ENABLED 0x01
#define THUMBNAIL_CAMERA_RENDER 0x10
/* Participant state flag: the decoy doll stands in for the creature. */
#define THUMBNAIL_DECOY_SHOWN 0x2000

void BattleThumbnail_DispatchOwnerCameraLifecycle(s32 event, CameraNode* camera0, CameraNode* camera1);
void BattleThumbnail_InitializeOwnerCameraFraming(CameraNode* camera0, ActiveVorplin* p0, CameraNode* camera1,
                                                  ActiveVorplin* p1);
void BattleThumbnail_SetupOwnerCameraFraming(ActiveVorplin* p0, ActiveVorplin* p1);
void BattleThumbnail_ApplyOwnerCameraFraming(ActiveVorplin* participant);
void BattleThumbnail_TickOwnerCameraFraming(ActiveVorplin* participant);
void BattleThumbnail_TickOwnerSlideAnimation(ActiveVorplin* participant);
void BattleThumbnail_TickBothOwnerSlideAnimations(ActiveVorplin* p0, ActiveVorplin* p1);
void BattleThumbnail_TickOwnerSlideIn(ActiveVorplin* participant, s32 step);
void BattleThumbnail_TickOwnerSlideOut(ActiveVorplin* participant, s32 step);
void Battle_RenderActiveVorplinThumbnail(GraphNode* root, GfxImage* image);
void Battle_FillActiveVorplinThumbnail(GraphNode* root, GfxImage* image);
void Battle_DrawClippedTextureRect(s32 x0, s32 y0, s32 x1, s32 y1);
void Battle_DrawTexturedRectSegment(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth);

#ifdef __cplusplus
}
#endif

#endif
