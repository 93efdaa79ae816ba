#ifndef GAME_BATTLE_HUD_STATUS_BOXES_H
#define GAME_BATTLE_HUD_STATUS_BOXES_H

/* The creature in play on each side as the HUD shows it: nickname, level, HP bar and fraction, status label,
 * trainer name in the player's colour, the thumbnail window and the roster's balls; the full boxes of the command
 * phase, the compact boxes of a turn, and the drawings of the showcase and spectator modes. The creature shown is
 * always the thumbnail's. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/battle/hud/hud_primitives.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The shown creature ---- */

/* The side's roster the thumbnail shows (`shownTeamMemberIndex`), or null. */
TeamRoster* BattleHud_ShownRoster(const ActiveVorplin* participant);
/* Its creature `shownRosterIndex`, or null. */
BattleCrin* BattleHud_ShownCrin(const ActiveVorplin* participant);
/* The status label index of a creature: 1 at 0 HP, else `LabPC_StatusToIconIndex` of its status. */
s32 BattleHud_StatusLabelIndex(const BattleCrin* creature);

/* ---- Status drawings ---- */

void BattleHud_DrawCrinInfoBox(const ActiveVorplin* participant, const BattleCrin* creature,
                               const BattleStatusLabel* label, s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b,
                               s32 alpha);
void BattleHud_DrawTrainerNameLabel(s32 x, s32 y, s32 port, const char* name, s32 illegal);
void BattleHud_DrawTrainerNameLabelBlink(s32 x, s32 y, s32 port, const char* name, u16 phase, s32 illegal);
void BattleHud_DrawTrainerNameLabelAuto(const ActiveVorplin* participant, const TeamRoster* roster, s32 x, s32 y,
                                        s32 port, u16 phase, s32 ready);
void BattleHud_DrawPartyBallRow(const ActiveVorplin* participant, s32 x, s32 y);
void BattleHud_DrawCrinStatusBoxPlayer(const ActiveVorplin* participant, s32 x, s32 y, u16 phase, s32 ready);
void BattleHud_DrawCrinStatusBoxOpponent(const ActiveVorplin* participant, s32 x, s32 y, u16 phase, s32 ready);
/* Steps the box's flash (`infoBoxBlinkTimer`) and draws it. */
void BattleHud_DrawCompactCrinStatusBox(ActiveVorplin* participant, s32 x, s32 y, s32 port);
/* Both sides' compact boxes of the turn with their HUD marks (the message is the caller's). */
void BattleHud_DrawCompactBoxes(void);

/* ---- Modes 5, 6 and 7, the strip wipe and the time read-outs ---- */

struct BattleHudBoxesState {
    /* The text alpha of the showcase's nickname, stepped toward 255 by 5 each frame; the demo modes set it. */
    s32 battleHudNicknameAlpha = {};
    /* "TIME" and the command timer, "TOTAL TIME" and `battleHudTotalFrames`, as minutes, seconds and
     * hundredths. */
    u32 battleHudTotalFrames = {};
    bool operator==(const BattleHudBoxesState&) const = default;
};
extern BattleHudBoxesState gBattleHudBoxes;
void BattleHud_DrawActingVorplinNickname(void);
void Battle_DrawSpectatorModeBackgroundPanel(void);
void BattleScene_DrawStripWipeIfActive(void);
void BattleHud_DrawBattleTime(s32 x, s32 y);
void BattleHud_DrawTotalTime(s32 x, s32 y);

void BattleHud_UnusedNopA(void);
void BattleHud_UnusedNopB(void);
void ParticleEffect_InitNoop(void);

/* ---- HUD side marks (display-list no-ops the renderer keeps at the screen edges in wide views) ---- */
void BattleHud_MarkLeft(void);
void BattleHud_MarkRight(void);
void BattleHud_MarkNeutral(void);

#ifdef __cplusplus
}

namespace BattleHudBoxes {
// Showcase alpha and total time back to 0, as at program start.
void Reset();
} // namespace BattleHudBoxes
#endif

#endif
