#ifndef GAME_BATTLE_TURN_INPUT_COMMAND_MENUS_H
#define GAME_BATTLE_TURN_INPUT_COMMAND_MENUS_H

/* The human side's command menus: the command buttons, the move menu with its captions, the switch menu, the
 * forfeit prompt and the takeover of a tag team's menus by the partner's pad. Each step reads the participant's pads
 * and moves its menu state (`selectedCommandOption`). Game-state thread only. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The menus' captions, texts of the ROM's battle data (the data lifting fills them). */
enum {
    BATTLE_CAPTION_NO_MOVES_LINE1 = 0, /* "%s has no moves", the creature's nickname */
    BATTLE_CAPTION_NO_MOVES_LINE2 = 1, /* "left to use!" */
    BATTLE_CAPTION_NO_MP = 2,          /* "No MP left for this move!" */
    BATTLE_CAPTION_DISABLED = 3,       /* "This move is disabled!" */
    BATTLE_CAPTION_NO_WILL = 4,        /* "No will to fight!" */
    BATTLE_CAPTION_ALREADY_OUT = 5,    /* "%s is already out", the creature's nickname */
    BATTLE_CAPTION_COUNT = 6
};
extern const char* gBattleMenuCaptionTexts[BATTLE_CAPTION_COUNT];

/* Pad 1 of the participant's side (team roster 0's port) and pad 2 (team roster 1's, or pad 1 again when the side
 * has one roster); null for a port outside 0-3. */
Controller* BattleMenu_SidePad(const ActiveVorplin* participant, s32 which);

/* A ready choice waits for L, which cancels it, unless the foe's creature is being replaced; 1 while it waits. */
s32 BattleMenu_WaitForLAfterCommit(ActiveVorplin* participant, ActiveVorplin* foe);
/* 1 when it handled the frame: a ready choice waiting (or cancelled by L), the forfeit prompt, the switch menu. */
s32 BattleScene_HandlePlayerActionInput(ActiveVorplin* participant, ActiveVorplin* foe);
void BattleMenu_ReadCommandButtons(ActiveVorplin* participant, ActiveVorplin* foe);
void BattleMenu_UpdateMoveMenu(ActiveVorplin* participant);
/* 1 when no usable move is left and the frame was spent on its caption. */
s32 BattleMenu_HandleNoUsableMoves(ActiveVorplin* participant);
void BattleMenu_HandleMoveButtons(ActiveVorplin* participant);
/* `moveIndex` is chosen unless its slot has no MP or is disabled (the caption then says which); 1 when chosen. */
s32 BattleMenu_TryConfirmMove(ActiveVorplin* participant);
void BattleMenu_UpdateSwitchMenu(ActiveVorplin* participant);
void BattleMenu_HandleSwitchButtons(ActiveVorplin* participant, Controller* pad);
void BattleMenu_UpdateSurrenderPrompt(ActiveVorplin* participant, ActiveVorplin* foe);
/* 1 while the participant's creature must be replaced (the frame is then handled). */
s32 BattleScene_HandlePlayerFaintedSwitch(ActiveVorplin* participant, ActiveVorplin* foe);

/* ---- Shared tests ---- */

/* The OR of the slots' MP left, leaving out the disabled slot; 0: the fallback move must be used. */
u8 BattleMenu_UsableMp(const ActiveVorplin* participant);
s32 BattleMenu_MustUseMove165(const ActiveVorplin* participant);
s32 BattleMenu_IsSlotDisabled(const ActiveVorplin* participant, s32 slot);
/* The pad of `which` takes over the menus for roster `which`, remembering the one before. */
void BattleMenu_TakeOverMenus(ActiveVorplin* participant, s32 which);
/* Menu roster and pad back to `prevMenuTeamMemberIndex`. */
void BattleScene_SelectActiveController(ActiveVorplin* participant);
/* The takeover by the pad that pressed B (pad 1 first); 1 when one did. */
s32 BattleMenu_TakeControlOnBPress(ActiveVorplin* participant);
/* The same with C-up, C-down and C-right when team roster 0 brings three, else A, B and the C buttons. */
s32 BattleMenu_TakeControlOnCButtonPress(ActiveVorplin* participant);
/* 1 when the menu roster's creature in `slot` has HP; otherwise "No will to fight!" shows. */
s32 BattleScene_ValidateSelectedPartyMember(ActiveVorplin* participant, s32 slot);
/* "%s is already out" with the creature's nickname. */
void BattleMenu_ShowNicknameCaption(ActiveVorplin* participant);

#ifdef __cplusplus
}
#endif

#endif
