#ifndef GAME_BATTLE_MESSAGES_BATTLE_HUD_H
#define GAME_BATTLE_MESSAGES_BATTLE_HUD_H

/* The battle's 2D layer of each frame, chosen by the scene mode: the menus and status boxes while choosing, the
 * compact boxes and the message during a turn, the message of the opening and intro, the spectator panel, and the
 * strip wipe over all of it. Drawn after the 3D scene into the current display list. The boxes, panels and marks are
 * battle/hud's. */

#include "game/battle/hud/menu_panels.h"
#include "game/battle/hud/status_boxes.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BATTLE_MESSAGE_BOX_X 41
#define BATTLE_MESSAGE_BOX_Y 187
#define BATTLE_CAPTION_SIDE0_X 95
#define BATTLE_CAPTION_SIDE0_Y 14
#define BATTLE_CAPTION_SIDE1_X 23
#define BATTLE_CAPTION_SIDE1_Y 187

/* Scene mode 2: the marks, the compact status boxes and the message, nothing while a transition runs. */
void Battle_DrawCompactStatusBoxesIfVisible(void);
/* The frame's 2D layer by scene mode; it first gives the renderer the two thumbnail cameras as HUD anchors. */
void Battle_RenderHud(void);

#ifdef __cplusplus
}
#endif

#endif
