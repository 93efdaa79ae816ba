#ifndef GAME_SESSION_SETUP_H
#define GAME_SESSION_SETUP_H

/* Setting up the session record: the two-trainer set-ups of demos and bonus battles, the default creature, the
 * continue record of a suspended tournament, the active cartridge-link port and the snapshot of that cartridge's
 * party. Game-state thread only. */

#include "game/records/session_context.h"
#include "game/save/save_data.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fixed texts of the game's data: the default creature's owner name, a set-up trainer's name, and the name and
 * roster title of a continuing trainer without a cartridge. */
extern u8 gDefaultOtName[5];
extern char gSetupTrainerName[5];
extern char gContinueTrainerName[3];
extern char gContinueRosterTitle[11];

void Vorplin_CreateDefault(BattleCrin* crin, s32 species);
void Session_InitHumanTrainer(s32 port, TeamRoster* roster, ExtendedRosterInfo* info, s32 species);
void BattleSide_InitSingleTrainer(BattleSide* side, TeamRoster* roster);
void Session_InitTwoTrainers(s32 mode, s32 species1, s32 species2);
void Session_LoadPortSnapshot(s32 port);
void Tournament_SaveContinueData(void);
s32 Tournament_LoadContinueData(void);
/* 1 when a continue record names a tournament (mode 1 or 2), a cup 0-3, a round 1-8 and opponents 0-46. */
s32 Session_IsContinueRecordValid(const SaveContinueSession* record);
/* The stored tournament into the session; 0 (continue flags cleared, nothing restored) for a record out of range. */
s32 Session_RestoreContinueSession(void);
void Session_InitContinueTrainer(s32 isTobikTeam);
TeamRoster* Trainer_GetSlots(void);
s32 TobikSave_GetActivePort(void);
void TobikSave_SetActivePort(s32 port);

/* The session, the continue record and the active port back to program start. */
void Session_Reset(void);

#ifdef __cplusplus
}

#include <cstring>

// The continue record and the port snapshot are byte strings without padding: they compare as bytes.
static_assert(sizeof(SaveContinueSession) == 12 && sizeof(TobikSavePortSnapshot) == 354);

// The session's set-up state beside the session record, reset whole with it. The fixed texts above are the game's
// data, kept across resets.
struct SessionSetupState {
    SaveContinueSession continueSession = {};
    TobikSavePortSnapshot sessionTobikSnapshot = {};
    s16 activeTobikPort = -1;
    s16 activeTobikPortChanged = 0;
    bool operator==(const SessionSetupState& other) const {
        return std::memcmp(&continueSession, &other.continueSession, sizeof continueSession) == 0 &&
               std::memcmp(&sessionTobikSnapshot, &other.sessionTobikSnapshot, sizeof sessionTobikSnapshot) == 0 &&
               activeTobikPort == other.activeTobikPort && activeTobikPortChanged == other.activeTobikPortChanged;
    }
};
extern SessionSetupState gSessionSetup;
#endif

#endif
