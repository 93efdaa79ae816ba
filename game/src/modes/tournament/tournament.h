#ifndef GAME_TOURNAMENT_H
#define GAME_TOURNAMENT_H

/* The tournament's own rules around each battle: the round's opponent (fragment009: a random unmet trainer in the
 * Lv 50-55 tournament, the cup's fixed trainer in the Lv 1-30 cups, the round's trainer in the series), and what a
 * cleared cup records in the save and asks of the battle state. The versus scene runs them. Game-state thread
 * only. */

#include "game/records/session_context.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOURNAMENT_TEMPLATE_COUNT 47
#define TOURNAMENT_FINALISTS 15
#define TOURNAMENT_ROUNDS 8
#define TOURNAMENT_CUPS 4
/* Tables by round, indexed by the round itself (0 unused). */
#define TOURNAMENT_ROUND_TABLE 9

/* Session modes of the series. */
enum { TOURNAMENT_MODE_LV50 = 1, TOURNAMENT_MODE_CUPS = 2, TOURNAMENT_MODE_SERIES = 0xFF };

/* transitionFlags set by the tournament beyond the session's own names. */
enum { TOURNAMENT_FRAME_TIER_1_NOW = 0x08, TOURNAMENT_FRAME_TIER_2_NOW = 0x10 };

/* Progress flags of the options record: the low byte counts the cleared Lv 1-30 cups. */
enum { TOURNAMENT_PROGRESS_CUPS = 0x00FF, TOURNAMENT_PROGRESS_LV50 = 0x0100, TOURNAMENT_PROGRESS_ZENITH = 0x0200 };

typedef struct TournamentOpponentTemplate {
    u16 nameLayoutFlags;
    u16 trainerId;
    const char* title;
    const char* fullName;
    const char* shortName;
    BattleCrin crins[6];
} TournamentOpponentTemplate;

/* ---- Overlay data (ROM, lifted) ---- */
extern TournamentOpponentTemplate sTournamentOpponents[TOURNAMENT_TEMPLATE_COUNT];
/* By cup (0-3): the template of the cup's first-round trainer. */
extern s8 sCupFirstOpponent[TOURNAMENT_CUPS];

/* ---- Opponents ---- */
s32 TournamentOpponent_SetUpRound(s32 unused, intptr_t session);
void TournamentOpponent_SetUpLv50Round(SessionContext* session);
void TournamentOpponent_SetUpLv1To30Round(SessionContext* session);
void TournamentOpponent_SetUpFinalistByRound(SessionContext* session);
void TournamentOpponent_SetUpFreeBattle(SessionContext* session);
s32 TournamentOpponent_PickUnfacedFinalist(SessionContext* session);
void TournamentOpponent_LoadTemplate(TeamRoster* roster, ExtendedRosterInfo* info,
                                     const TournamentOpponentTemplate* opponent, s32 trainerIndex);
void TournamentOpponent_InitBattleSide(BattleSide* side, TeamRoster* roster);

/* ---- Cup clear record ---- */
void Tournament_RecordCupClear(SessionContext* session);
void Tournament_CheckMove057Species025Reward(SessionContext* session);
void Tournament_UnlockTobikPlayerFrame(SessionContext* session);

#ifdef __cplusplus
}
#endif

#endif
