#ifndef GAME_SESSION_CONTEXT_H
#define GAME_SESSION_CONTEXT_H

/* The session record that every overlay receives or reads: the mode and rules being played, the four trainer
 * slots and their rosters, the two battle sides, the opponents a tournament has met and how screens hand over to
 * each other. How sessions are set up is modes/session_setup. Game-state thread only. */

#include "game/input/controller.h"
#include "game/records/battle_crin.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ExtendedRosterInfo {
    u16 unk_000;
    u8 numberOfVorplinCanBePicked;
    u8 trainerIndex;
    char title[16];
    char fullName[20];
    BattleCrin battleCrin[6];
} ExtendedRosterInfo;

typedef struct TeamRoster {
    u8 isHuman;
    u8 controllerPort;
    u8 numberOfVorplinBrought;
    Controller* controller;
    char trainerName[16];
    s32 trainerId;
    BattleCrin vorplinPicked[6];
    ExtendedRosterInfo* rosterInfo;
    u8 unk200[4];
} TeamRoster;

struct ModelLoadContext;
struct ModelLoadResult;
struct ResourceTableEntry;

typedef struct BattleSide {
    u8 modelFlags;
    u8 tagTeamSize;
    s16 displayModel;
    BattleCrin* displayCrin;
    TeamRoster* teamMember[2];
    struct ModelLoadContext* modelLoadContext;
    struct ModelLoadResult* loadedModel;
    void* ballModelView; /* the first node view of the side's ball model */
    u8 won;              /* 1 on the winning side once the battle is over */
    u8 backgroundLoadFlags;
    u8 unk_1E;
    s16* backgroundFileList;
    struct ResourceTableEntry** background;
} BattleSide;

typedef struct SessionContext {
    s8 mode; /* SESSION_MODE_* or a menu's mode */
    s8 ruleCategory;
    s8 modeSelection;
    s8 roundOrDemoId;
    TeamRoster trainerSlots[4];
    ExtendedRosterInfo rosterInfo[4];
    BattleSide battleSides[2];
    u8 opponentHistory[2][4];
    u8 aiDifficulty;
    u8 timeLimitsEnabled;
    u8 battleLimitMinutes;
    u8 moveLimitSeconds;
    u8 tobikStarterChoice;
    u8 unk1091;
    u8 inRound2;
    u8 continueCount;
    u8 teamTobikPort;    /* 255: none */
    u8 sessionFlags;     /* SESSION_FLAG_* */
    u16 transitionFlags; /* SESSION_TRANSITION_* */
} SessionContext;

enum {
    SESSION_MODE_FREE_BATTLE = 0,
    SESSION_MODE_START = 1,
    SESSION_MODE_CUP_CLEAR = 4,
    SESSION_MODE_OPENING_DEMO = 5,
    SESSION_MODE_BONUS_BATTLE = 6
};

enum { SESSION_FLAG_CONTINUE_LOADED = 0x1, SESSION_FLAG_CONTINUING = 0x2 };

enum {
    SESSION_TRANSITION_SERIES_OVER = 0x1,
    SESSION_TRANSITION_CUP_CLEARED = 0x2,
    SESSION_TRANSITION_BONUS_BATTLE = 0x4,
    SESSION_TRANSITION_BONUS_REWARD = 0x20,
    SESSION_TRANSITION_TO_TITLE = 0x40,
    SESSION_TRANSITION_MENU_DIRECT = 0x100
};

#define SESSION_NO_PORT 255
#define SESSION_DEFAULT_LEVEL 50

extern SessionContext gSessionContext;

#ifdef __cplusplus
}
static_assert(sizeof(BattleCrin) == 80);
static_assert(sizeof(ExtendedRosterInfo) == 520);
static_assert(sizeof(SessionContext) == 4416, "the session record every overlay is handed is 4416 bytes");
#endif

#endif
