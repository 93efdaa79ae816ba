#ifndef GAME_BATTLE_TURN_SETUP_H
#define GAME_BATTLE_TURN_SETUP_H

/* What the participants' lifecycle needs of the command input at a battle's start: both runtime copies built, their
 * transient state cleared, and the attract and demo state from the start; and the command timer the HUD reads. The
 * command input (turn_input/) defines them. Game-state thread only. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

void Battle_InitBothParticipants(void);
void Battle_InitParticipantRuntime(ActiveVorplin* participant);

#ifdef __cplusplus
}

/* The command input's state (turn_input/command_input.cpp). */
struct BattleCommandInputState {
    /* Frames since the command phase began: 0 while the HUD slides in, held at 150 once reached (the HUD's time
     * read-out shows it too). */
    f32 commandTimer = 0.0f;
    /* The computer's decision for this phase: 0-3 a move slot, 4 + n a switch to roster slot n. */
    s32 comChosenAction = 0;
    s32 comChoiceMade = 0;
    bool operator==(const BattleCommandInputState&) const = default;
};
extern BattleCommandInputState gBattleCommandInput;

#endif

#endif
