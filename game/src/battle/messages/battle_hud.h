#ifndef GAME_BATTLE_MESSAGES_BATTLE_HUD_H
#define GAME_BATTLE_MESSAGES_BATTLE_HUD_H

/* The battle's 2D layer of each frame, chosen by the scene mode, and the boxes its messages and captions are drawn
 * in. Drawn after the 3D scene into the current display list. */

#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BATTLE_MESSAGE_BOX_X 41
#define BATTLE_MESSAGE_BOX_Y 187
#define BATTLE_CAPTION_SIDE0_X 95
#define BATTLE_CAPTION_SIDE0_Y 14
#define BATTLE_CAPTION_SIDE1_X 23
#define BATTLE_CAPTION_SIDE1_Y 187

/* What follows in the display list belongs to the left-hand HUD, the right-hand HUD or neither: the renderer keeps
 * the side HUDs at the screen edges in wide views. */
void BattleHud_MarkLeft(void);
void BattleHud_MarkRight(void);
void BattleHud_MarkNeutral(void);

/* The text of a message box at (x, y) (the text at x + 10, y + 5) in the colours of controller port `port`; a
 * text in the game's own language is console text, a translated one UTF-8. */
void BattleMessage_DrawBox(u8 port, s32 x, s32 y, const char* text);
void BattleHud_DrawCaptionBox(u8 port, s32 x, s32 y, const char* text);

/* Scene mode 2: the marks, the compact status boxes and the message, nothing while a transition runs. */
void Battle_DrawCompactStatusBoxesIfVisible(void);
/* The frame's 2D layer by scene mode; it also gives the renderer the two thumbnail cameras as HUD anchors. */
void Battle_RenderHud(void);

#ifdef __cplusplus
}
#endif

#endif
