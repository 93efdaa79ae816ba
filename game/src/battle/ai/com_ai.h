#ifndef GAME_BATTLE_AI_COM_AI_H
#define GAME_BATTLE_AI_COM_AI_H

/* The computer player: its own model of both sides (an exact copy of its creatures, estimates of the opponent's
 * that it refines as moves are seen), its own random source, the team it brings and each turn's command. What the
 * stage entry and the command input call; the steps are com_team.h, com_turn.h and com_estimate.h. Game-state
 * thread only, as the whole battle. */

#include "game/battle/battle_records.h"
#include "game/records/session_context.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define COM_SIDE_BATTLERS 6
/* `gBattleAi.comLastAction` before the first decision of a battle. */
#define COM_NO_ACTION 65244
/* A decision of 0-3 uses that move slot; COM_ACTION_SWITCH + k brings in roster position k. */
#define COM_ACTION_SWITCH 4
#define COM_NO_OPPONENT 255

/* Byte positions in `ComAiTables`. */
#define COM_AI_MACHINE_NUMBERS 0 /* one per move id 0-168 */
#define COM_AI_MACHINE_NUMBER_COUNT 169
#define COM_AI_CANDIDATE_MOVES 169 /* moves credited to an opponent whose moves are not all known */
#define COM_AI_CANDIDATE_MOVE_COUNT 78
#define COM_AI_LEARN_WORDS 245 /* big-endian, species s at 245 + 4 x s */
#define COM_AI_SLEEP_SPECIES 853
#define COM_AI_SLEEP_SPECIES_COUNT 25
#define COM_AI_HIGH_LEVEL_SLEEP_SPECIES 881 /* at level 50 or more */
#define COM_AI_HIGH_LEVEL_SLEEP_SPECIES_COUNT 8
#define COM_AI_MATCHUP_MOVES 889
#define COM_AI_MATCHUP_MOVE_COUNT 43
#define COM_AI_TABLES_SIZE 932

typedef struct ComSide ComSide;

/* The computer player's view of one creature. */
typedef struct ComBattler {
    ComSide* side;
    s32 pickScore;
    f32 matchupRatio; /* the switch decision's last ratio */
    BattleCrinRuntime crin;
    u16 prevHp;
    u16 damageTaken; /* HP lost between the last two decisions */
    u8 species;
    u8 partyBit;    /* 1 << its index in the side */
    u8 outspedMask; /* opposing `partyBit`s it was seen to act before */
    u8 seededMask;  /* opposing `partyBit`s it has seeded */
    u8 moveCount;   /* leading roster moves that are neither empty nor move 102 */
    u8 revealedMoveMp;
    u8 rechargeTurns; /* decisions taken in a row while badly poisoned */
    u8 restSleepTurns;
    u8 lastMoves[3]; /* most recent first */
#ifdef __cplusplus
    bool operator==(const ComBattler&) const = default;
#endif
} ComBattler;

struct ComSide {
    TeamRoster* roster;
    ComBattler battlers[COM_SIDE_BATTLERS]; /* index = position in the roster's `vorplinPicked` */
    f32 switchThreshold;
    u8 mode; /* difficulty 0-3 */
    u8 lastOpponentSlot;
    u8 opponentTurnsIn;
    u8 spare;
    u8 usableMask; /* bit i: battler i is picked and may still fight */
#ifdef __cplusplus
    bool operator==(const ComSide&) const = default;
#endif
};

/* The computer player's lists, from the ROM's battle data; the layout is the COM_AI_* positions above. */
extern u8 ComAiTables[COM_AI_TABLES_SIZE];
/* How far the switch threshold falls at each decision, from the ROM's battle data. */
extern f64 sComSwitchThresholdStep;

struct BattleAiState {
    /* Valid from `BattleAi_SelectTeam` to the end of the battle. Entry 0 models the computer's roster, entry 1 the
     * opponent's. */
    ComSide comSides[2] = {};
    ComSide* comSelfSide = nullptr;
    ComSide* comFoeSide = nullptr;
    ComBattler* comSelfBattler = nullptr;
    ComBattler* comFoeBattler = nullptr;
    /* The battle's own records of the two creatures fighting now. */
    BattleCrinRuntime* comSelfRuntime = nullptr;
    BattleCrinRuntime* comFoeRuntime = nullptr;
    s32 comLastAction = COM_NO_ACTION;
    u32 comLcgState = 0;
    u32 comShiftState = 0;
    u8 comPickOrder[8] = {};
    /* Creatures picked; also how many battlers the switch and clause tests look at (at most 6). */
    s32 comPickCount = 0;
    ComBattler comSwapBattlers[COM_SIDE_BATTLERS] = {};
    bool operator==(const BattleAiState&) const = default;
};
extern BattleAiState gBattleAi;

/* ---- Random source (independent of `Battle_Random`) ---- */

/* 0-99. */
s32 BattleAi_RandomPercent(void);
/* 0-31 steps taken from the console count, or from the harness' forced stream 1. */
void BattleAi_StirRandom(void);

/* ---- Team selection (com_team.h) ---- */

/* Picks n creatures of whichever roster the computer plays and writes their roster positions, in bringing order,
 * to order[0 .. n - 1]; 0, or -1 with the plain order 0, 1, ... when fewer could be picked. n above 6 is taken as
 * 6. */
s32 BattleAi_SelectTeam(TeamRoster* rosterA, TeamRoster* rosterB, s32 mode, u8* order, s32 n);

/* ---- Turn decision (com_turn.h) ---- */

/* 0-3: the move slot; COM_ACTION_SWITCH + k: switch to roster position k. `foeRoster` is not read. */
s32 BattleAi_ChooseTurnAction(BattleCrinRuntime* selfRuntime, BattleCrinRuntime* foeRuntime, s32 selfIndex,
                              s32 foeIndex, TeamRoster* foeRoster);
/* After a turn's actions or a switch: order 0 the computer's creature acted first, 1 the other, 2 a switch. The
 * roster indices are not read. */
void BattleAi_RecordUsedMove(s32 a, s32 b, s32 order);

/* ---- Small tests (com_estimate.h) ---- */

/* 0-100; 1 for a creature with HP below 1 % of its maximum. */
s32 BattleAi_GetHpPercent(const ComBattler* battler);

#ifdef __cplusplus
}

namespace BattleAi {
// The console count the stir reads; tests script it. Null goes back to the console's.
using CountSource = u32 (*)();
void SetCountSourceForTesting(CountSource source);
// Forgets both sides, the random source and the count source, as at program start; the ROM data stays.
void Reset();
} // namespace BattleAi
#endif

#endif
