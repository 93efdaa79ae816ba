#ifndef GAME_ANNOUNCER_H
#define GAME_ANNOUNCER_H

/* The battle announcer: the battle reports hit points, knock-outs, team sizes, turns, moves, messages and the end
 * of the battle; the rules here turn them into commentary lines placed in a small queue, which the audio frame
 * plays one after another, and fill long waits with further lines and crowd sounds. Creatures call out short voice
 * clips of their own. Battle threads and the audio thread share this state; they are console threads that run one
 * at a time, which is what keeps it consistent. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ANNOUNCER_QUEUE 10

typedef struct {
    s32 id;    /* the line */
    f32 value; /* the delay asked for */
    u32 level; /* volume + 112, at most 255 */
} QueuedEntry80043CE8;

/* ---- Per side ---- */
extern s32 D_800FD698[2]; /* HP */
extern s32 D_800FD6A0[2]; /* HP before the last change */
extern s32 D_800FD6A8[2]; /* maximum HP */
extern u8 D_800FD6B0[2];  /* knocked-out mark */
extern u8 D_800FD6B2[2];  /* team size, two units a creature */
extern u8 D_800FD6B4[2];  /* remaining count in the same units */
extern u8 D_800FD6B6[2];  /* knock-outs since the reset */
extern s32 D_800FD670[4]; /* voice-clip handles by side */

/* ---- Commentary state ---- */
extern s32 D_80077534; /* voice-clip cooldown in audio frames */
extern u8 D_80077548;  /* turn count */
extern u8 D_80077550;  /* moves commented since the last stop */
extern u8 D_80077554;  /* side of the last move commented */
extern u32 D_80077558; /* lines waiting */
extern u32 D_80077588; /* queue read index */
extern u32 D_8007758C; /* queue write index */
extern s32 D_80077590; /* the line playing */
extern u32 D_80077598; /* waiting timer */
extern u8 D_8007759C;  /* waiting stage */
extern s32 D_800775A4; /* battle effect 24 */
extern s32 D_800775A0; /* battle effect 25 */
extern s32 D_800FD6BC; /* battle effect 26 of side message 29 */
extern u8 D_800FD6B8;  /* ... and its mark */
extern s32 D_800775A8; /* battle effect 15, shared with the cries */
extern s32 D_800FD738; /* command 61 with argument 0 */
extern u8 D_800FD605;  /* voice-clip buffer ring index */
/* The line queue, a ring. */
extern QueuedEntry80043CE8 D_800FD6C0[ANNOUNCER_QUEUE];

/* ---- Marks ---- */
extern u8 D_8007755C; /* the next HP drop above 9 HP goes uncommented */
extern u8 D_80077560; /* the last knock-out came from full HP: side message 3 says line 69 */
extern u8 D_80077564; /* this move's damage was commented: lines 92 and 71 stay silent */
extern u8 D_80077568; /* line 47 was said: side messages 5 and 7 skip line 58 */
extern u8 D_8007756C; /* the mover had been knocked out: side messages 5 and 7 say line 86 */
extern u8 D_80077570; /* the mover's own HP falling to 29 or less is still to be commented */
extern u8 D_80077574; /* the next side message 13 or 19 is silent */
extern u8 D_80077578; /* the last turn-start line: 1 after line 52, 2 after line 93, 0 after line 53 */
extern u8 D_8007757C; /* a move sound queued line 35: side message 3 never says line 69 */
extern u8 D_80077580; /* side messages 43 and 44 stay silent */

/* ---- Reports from the battle ---- */
void Announcer_Reset(s32 mode, u32 team_size);
void Announcer_SetEnabled(s32 enabled);
void Announcer_SetTeamSizes(s32 side0_count, s32 side1_count);
void Announcer_SetHp(u32 side, s32 hp, s32 max_hp);
s32 Announcer_GetHp(u32 side);
s32 Announcer_GetMaxHp(u32 side);
s32 Announcer_GetRemainingCount(u32 side);
void Announcer_SetActive(u32 enable);
void Announcer_QueueLine(s32 line_id, f32 delay, s32 volume);
void Announcer_CommentOnMove(u32 side);
void Announcer_CommentOnSideMessage(s32 kind);
void Announcer_CommentOnMessage(s32 kind);
void Announcer_CommentOnHpChange(u32 side);
void Announcer_CommentOnBattleEnd(void);
s32 Announcer_CallMove(u32 side, u32 move, u32 species, u32 event);

/* ---- Per audio frame ---- */
void Audio_UpdateBattleAudioFrame(void);

/* Empties the line queue. */
void Announcer_ClearQueue(void);
/* Every stored handle forgotten and the queue emptied (at loading). */
void Announcer_ClearState(void);

#ifdef __cplusplus
}

namespace BattleAnnouncer {

// The console count read for every random choice; tests script it.
using DrawSource = u32 (*)();
void SetDrawSourceForTesting(DrawSource source);

// Every value back to program start.
void Reset();

} // namespace BattleAnnouncer
#endif

#endif
