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

typedef struct QueuedEntry80043CE8_s {
    s32 id;    /* the line */
    f32 value; /* the delay asked for */
    u32 level; /* volume + 112, at most 255 */
#ifdef __cplusplus
    bool operator==(const QueuedEntry80043CE8_s&) const = default;
#endif
} QueuedEntry80043CE8;

/* ---- Per side ---- */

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

// The module's state, reset whole with the rest of the game's.
struct AnnouncerState {
    s32 D_800FD698[2] = {}; // HP
    s32 D_800FD6A0[2] = {}; // HP before the last change
    s32 D_800FD6A8[2] = {}; // maximum HP
    u8 D_800FD6B0[2] = {};  // knocked-out mark
    u8 D_800FD6B2[2] = {};  // team size, two units a creature
    u8 D_800FD6B4[2] = {};  // remaining count in the same units
    u8 D_800FD6B6[2] = {};  // knock-outs since the reset
    s32 D_800FD670[4] = {}; // voice-clip handles by side
    s32 D_80077534 = 0;     // voice-clip cooldown in audio frames
    u8 D_80077548 = 0;      // turn count
    u8 D_80077550 = 0;      // moves commented since the last stop
    u8 D_80077554 = 0;      // side of the last move commented
    u32 D_80077558 = 0;     // lines waiting
    u32 D_80077588 = 0;     // queue read index
    u32 D_8007758C = 0;     // queue write index
    s32 D_80077590 = 0;     // the line playing
    u32 D_80077598 = 0;     // waiting timer
    u8 D_8007759C = 0;      // waiting stage
    s32 D_800775A4 = 0;     // battle effect 24
    s32 D_800775A0 = 0;     // battle effect 25
    s32 D_800FD6BC = 0;     // battle effect 26 of side message 29
    u8 D_800FD6B8 = 0;      // ... and its mark
    s32 D_800775A8 = 0;     // battle effect 15, shared with the cries
    s32 D_800FD738 = 0;     // command 61 with argument 0
    u8 D_800FD605 = 0;      // voice-clip buffer ring index
    // The line queue, a ring.
    QueuedEntry80043CE8 D_800FD6C0[ANNOUNCER_QUEUE] = {};
    u8 D_8007755C = 0; // the next HP drop above 9 HP goes uncommented
    u8 D_80077560 = 0; // the last knock-out came from full HP: side message 3 says line 69
    u8 D_80077564 = 0; // this move's damage was commented: lines 92 and 71 stay silent
    u8 D_80077568 = 0; // line 47 was said: side messages 5 and 7 skip line 58
    u8 D_8007756C = 0; // the mover had been knocked out: side messages 5 and 7 say line 86
    u8 D_80077570 = 0; // the mover's own HP falling to 29 or less is still to be commented
    u8 D_80077574 = 0; // the next side message 13 or 19 is silent
    u8 D_80077578 = 0; // the last turn-start line: 1 after line 52, 2 after line 93, 0 after line 53
    u8 D_8007757C = 0; // a move sound queued line 35: side message 3 never says line 69
    u8 D_80077580 = 0; // side messages 43 and 44 stay silent
    // The clip last started from each clip buffer: it must be stopped before the buffer is read again.
    s32 clipBufferHandles[5] = {};
    bool operator==(const AnnouncerState&) const = default;
};
extern AnnouncerState gAnnouncer;

namespace BattleAnnouncer {

// The console count read for every random choice; tests script it.
using DrawSource = u32 (*)();
void SetDrawSourceForTesting(DrawSource source);

// Every value back to program start.
void Reset();

} // namespace BattleAnnouncer
#endif

#endif
