#ifndef GAME_BATTLE_HUD_MENU_PANELS_H
#define GAME_BATTLE_HUD_MENU_PANELS_H

/* The 2D menus of the command phase and the boxes messages and captions appear in: the command menu, the back/OK
 * bar, the OK button, the move panel, the forfeit prompt, the switch and roster panels, the message and caption
 * boxes, and the debug viewers. What is drawn follows the participant's menu state (`selectedCommandOption`);
 * nothing here changes battle state. (x, y) is a panel's top-left corner in 320 x 240 space, p the controller port
 * whose colours it takes. Game-state thread only. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- One side's status box and current menu ---- */

/* `state` is the participant's menu state (BATTLE_MENU_*). */
void BattleMenu_DrawSide0Menus(ActiveVorplin* participant, s32 state);
void BattleMenu_DrawSide1Menus(ActiveVorplin* participant, s32 state);

/* ---- Panels ---- */

void BattleMenu_DrawCommandMenu(const ActiveVorplin* participant, s32 x, s32 y, s32 p);
void BattleMenu_DrawBackConfirmBar(const ActiveVorplin* participant, s32 x, s32 y, s32 p);
void BattleMenu_DrawConfirmButton(const ActiveVorplin* participant, s32 x, s32 y, s32 p);
void BattleMenu_DrawMovePanel(const ActiveVorplin* participant, s32 x, s32 y, s32 p);
/* A slot's maximum MP: base MP plus (MP byte / 64) x (7 above base 39, else base / 5). */
s32 BattleMenu_MoveMaxMp(s32 baseMp, u8 mpByte);
void BattleMenu_DrawSurrenderPromptWithCursor(const ActiveVorplin* participant, s32 x, s32 y, s32 p);
void BattleMenu_DrawSurrenderPrompt(const ActiveVorplin* participant, s32 x, s32 y, s32 p);
void BattleMenu_DrawSwitchPanel(const ActiveVorplin* participant, s32 x, s32 y, s32 p);
void BattleMenu_DrawSwitchPanelEntry(const TeamRoster* roster, const BattleCrin* creature, s32 x, s32 y, s32 slot);
void BattleMenu_DrawRosterPanel(const TeamRoster* roster, s32 x, s32 y, s32 p);
void BattleMenu_DrawRosterMemberDetails(const TeamRoster* roster, const BattleCrin* creature, s32 x, s32 y, s32 slot);

/* ---- Message and caption boxes (the text at x + 10, y + 5 in font 2; translated text as UTF-8) ---- */

void BattleMessage_DrawBox(u8 p, s32 x, s32 y, const char* text);
void BattleHud_DrawCaptionBox(u8 p, s32 x, s32 y, const char* text);

/* ---- Debug viewers (nothing in the battle draws them; debug_viewers.cpp) ---- */

/* Labels of the ROM's debug data by role; null entries draw nothing. */
enum {
    BATTLE_DEBUG_TEXT_X = 0,
    BATTLE_DEBUG_TEXT_Y,
    BATTLE_DEBUG_TEXT_Z,
    BATTLE_DEBUG_TEXT_ROTATION_X,
    BATTLE_DEBUG_TEXT_ROTATION_Y,
    BATTLE_DEBUG_TEXT_IDLE_TIMER,
    BATTLE_DEBUG_TEXT_CAMERA,
    BATTLE_DEBUG_TEXT_SIDE,
    BATTLE_DEBUG_TEXT_OPTION0, /* four option names */
    BATTLE_DEBUG_TEXT_MOVE = BATTLE_DEBUG_TEXT_OPTION0 + 4,
    BATTLE_DEBUG_TEXT_EFFECT_MODE0, /* four effect-mode names; mode 3 is drawn dimmed */
    BATTLE_DEBUG_TEXT_CAMERA_MODE0 = BATTLE_DEBUG_TEXT_EFFECT_MODE0 + 4, /* four camera-mode names */
    BATTLE_DEBUG_TEXT_TIMER = BATTLE_DEBUG_TEXT_CAMERA_MODE0 + 4,
    BATTLE_DEBUG_TEXT_FRAMES,
    BATTLE_DEBUG_TEXT_END_FRAME,
    BATTLE_DEBUG_TEXT_NEAR,
    BATTLE_DEBUG_TEXT_FAR,
    BATTLE_DEBUG_TEXT_NO_SPECIES, /* the placeholder name from model 152 up */
    BATTLE_DEBUG_TEXT_COUNT
};
extern const char* gBattleDebugTexts[BATTLE_DEBUG_TEXT_COUNT];
/* The camera names the camera label shows, by the scene's debug index. */
#define BATTLE_DEBUG_CAMERA_NAME_COUNT 32
extern const char* gBattleDebugCameraNames[BATTLE_DEBUG_CAMERA_NAME_COUNT];

/* The list panel: `state` bytes dimmed, repeated line, cursor row; and its eight lines. */
void BattleMenu_DrawListPanelUnused(s32 x, s32 y, const u8* state, const char* const* lines);
void BattleDebug_DrawCameraParams(s32 x, s32 y);
void BattleDebug_DrawCameraLabel(s32 x, s32 y, s32 index);
void BattleDebug_DrawStepMenu(s32 x, s32 y, s32 side, s32 number1, s32 number2);
void BattleDebug_DrawMoveEffectViewer(s32 x, s32 y, s32 move, s32 mode, s32 frame1, s32 frame2);
void BattleDebug_DrawMoveCameraViewer(s32 x, s32 y, s32 move, s32 mode, s32 frame1, s32 frame2);
void BattleDebug_DrawEffectSoundTiming(s32 x, s32 y, s32 frame1, s32 frame2);
void BattleDebug_DrawVorpBallViewer(s32 x, s32 y, s32 side);
void BattleDebug_DrawCameraClipPlanes(s32 x, s32 y);

#ifdef __cplusplus
}
#endif

#endif
