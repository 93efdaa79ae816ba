#ifndef GAME_BATTLE_MOVE_ANIM_STATE_ROWS_H
#define GAME_BATTLE_MOVE_ANIM_STATE_ROWS_H

/* The move animation's state rows: a row of the ROM's row table names three enter callbacks, run at once, and four
 * tick callbacks, parked in seven tick slots and run every frame until each has acted at its cue frame and freed
 * its slot. Callbacks are console addresses resolved through the data lifting. Game-state thread only. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*BattleSceneStateCallback)(ActiveVorplin* participant);

#define BATTLE_STATE_ROWS 23
#define BATTLE_STATE_ENTER_CALLBACKS 3
#define BATTLE_STATE_ROW_TICKS 4
#define BATTLE_STATE_TICK_SLOTS 7

/* 44 bytes in the ROM: words 0 and 10 are not read. */
typedef struct BattleSceneStateRow {
    u32 unused0;
    u32 enterCallbacks[BATTLE_STATE_ENTER_CALLBACKS]; /* console addresses */
    u32 tickCallbacks[BATTLE_STATE_ROW_TICKS];        /* console addresses */
    s32 cueIndex;                                     /* into the participant's cue record */
    s32 specialEntry;                                 /* an entry of the special effect table */
    u32 unused10;
} BattleSceneStateRow;

typedef struct BattleSceneStateTickSlot {
    ActiveVorplin* vorplin;
    BattleSceneStateCallback callback; /* the sentinel: free */
#ifdef __cplusplus
    bool operator==(const BattleSceneStateTickSlot&) const = default;
#endif
} BattleSceneStateTickSlot;

/* ---- ROM data of the battle image (filled at load; not run state) ---- */

extern BattleSceneStateRow sBattleSceneStateRowTable[BATTLE_STATE_ROWS];
/* The do-nothing callback that marks a free slot (console address). */
extern u32 sBattleSceneStateTickSentinel;
/* By move id - 1: the cue index of the move's charge turn. */
extern s16 sChargeMoveCues[MOVE_COUNT];
#define BATTLE_SHOWCASE_MOVES 16
extern u8 sShowcaseMoves[BATTLE_SHOWCASE_MOVES];
/* Values the debug viewers show; rows 5, 6 and 7 read them, nothing in the battle changes them (not run state). */
extern u8 sDebugViewerMove;
extern s32 sDebugViewerEffectFrame;
extern s32 sDebugViewerListFrame; /* 0 none */
extern s32 sDebugViewerLandingFrame;
extern s32 sDebugViewerCharging; /* 1 the charging script */

/* The host function of the sentinel (a do-nothing one when the data names no known routine). */
BattleSceneStateCallback BattleScene_StateTickSentinel(void);
/* The first free slot takes it; with all seven taken it is dropped. */
void BattleScene_RegisterStateTickCallback(ActiveVorplin* participant, BattleSceneStateCallback callback);
/* The running tick callback frees its own slot. */
void BattleScene_FreeCurrentStateTickSlot(void);
void BattleScene_ClearStateTickCallbacks(void);
/* Both timers + 1 (side 0 first), then slots 0 to 6. */
void BattleScene_TickStateCallbacks(void);

/* ---- Driving rows ---- */

/* The row number checked against the table (a bad one is logged once and enters nothing). */
void BattleScene_EnterStateRow(ActiveVorplin* participant, s32 row);
void BattleScene_SetMoveAndEnterRow3(ActiveVorplin* participant, s32 move);
void BattleScene_SetMoveAndEnterRow4(ActiveVorplin* participant, s32 move);
void BattleScene_ResetAndEnterRow5(ActiveVorplin* participant);
void BattleScene_ResetAndEnterRow6(ActiveVorplin* participant);
/* The row's cue index and special entry of the participant's current row (0 for a row past the table). */
s32 BattleScene_GetCurrentRowCueIndex(const ActiveVorplin* participant);
s32 BattleScene_GetCurrentRowSpecialEntry(const ActiveVorplin* participant);

#ifdef __cplusplus
}

/* The tick slots and the battle flow values the callbacks read, in one record so that the game's reset leaves no
 * callback of an old battle in a slot. */
struct MoveAnimRowsState {
    BattleSceneStateTickSlot battleSceneStateTickSlots[BATTLE_STATE_TICK_SLOTS] = {};
    s32 battleSceneStateTickSlotIndex = 0; /* the slot being run */
    /* Counts the repeated hits whose sound plays in the multi-hit form; lowered whenever `hitReactionKind` is 1. */
    s32 hitSoundCountdown = 0;
    /* 1 when the stat the move changes could still change. */
    s32 statCanBeChangedFurther = 0;
    bool operator==(const MoveAnimRowsState&) const = default;
};
extern MoveAnimRowsState gMoveAnimRows;

namespace MoveAnimRows {
// Free slots and the battle flow values 0, as at program start; the ROM data stays.
void Reset();
} // namespace MoveAnimRows
#endif

#endif
