/*
 * Fills the session record for a two-trainer battle or for a suspended tournament, and saves and
 * reloads that tournament. Loading reads the record into gSessionSetup and the party into trainer
 * slot 0, then checks both before the trainer is set up; Session_RestoreContinueSession later
 * moves the mode, cup, round and opponents into gSessionContext. A party from a cartridge is
 * accepted only while the active port still holds the same snapshot.
 */
#include "game/modes/session_setup.h"

#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/records/battle_data.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cstring>

SessionSetupState gSessionSetup;
[[maybe_unused]] const bool kSessionSetupRegistered =
    Lumo::StateRecords::Register("session context, continue record and port", gSessionSetup);

// Filled from the game's data image by the data lifting.
u8 gDefaultOtName[5] = {};
char gSetupTrainerName[5] = {};
char gContinueTrainerName[3] = {};
char gContinueRosterTitle[11] = {};

namespace {

constexpr u16 kDefaultStatExp = 25600;
constexpr u16 kAllGenes = 0xFFFF;
constexpr u8 kFirstMove = 1;
constexpr u8 kFirstMoveMp = 35;
constexpr s32 kLinkPorts = 4;
constexpr s8 kContinueLost = -1;
constexpr u8 kContinueModeLv50 = 1;
constexpr u8 kContinueModeCups = 2;
// The cup and opponent limits are exclusive, the round limit is inclusive: cup 4 is refused, round
// 8 is accepted.
constexpr u8 kContinueCups = 4;
constexpr u8 kContinueRounds = 8;
constexpr u8 kContinueOpponentTemplates = 47;

bool IsLinkPort(s32 port) {
    return port >= 0 && port < kLinkPorts;
}

// A fixed text into a longer field: its bytes, then zeros.
template <size_t N, size_t M> void CopyText(char (&to)[N], const char (&from)[M]) {
    // With equal sizes no zero is added, so the source must then bring its own terminator.
    static_assert(M <= N);
    std::memset(to, 0, N);
    std::memcpy(to, from, M);
}

} // namespace

extern "C" {

// Experience is set before the stats are recalculated, and HP is copied from the maximum only
// after that; in another order the creature could start with stale HP.
void Vorplin_CreateDefault(BattleCrin* crin, s32 species) {
    crin->species.id = static_cast<u8>(species);
    crin->boxLevel = 0;
    crin->statusCondition = 0;
    // The species table has no record outside 1 to 151: such a creature keeps no types.
    const bool known = species >= 1 && species <= SPECIES_COUNT;
    // The table starts at species 1, so species 151 reads element 150, while 0 and 152 get type 0
    // twice.
    crin->type1 = known ? gSpeciesData[species - 1].type1 : 0;
    crin->type2 = known ? gSpeciesData[species - 1].type2 : 0;
    crin->catchRate = 0;
    crin->moves[0] = kFirstMove;
    crin->moves[1] = crin->moves[2] = crin->moves[3] = 0;
    crin->otId = 0;
    for (u16& exp : crin->statExp) {
        exp = kDefaultStatExp;
    }
    crin->genes = kAllGenes;
    crin->mp[0] = kFirstMoveMp;
    crin->mp[1] = crin->mp[2] = crin->mp[3] = 0;
    crin->exp = LinkService_Calls()->expForLevel(species, SESSION_DEFAULT_LEVEL);
    LinkService_Calls()->recalcStats(crin);
    crin->hp = crin->maxHp;
    std::memset(crin->nickname, 0, sizeof crin->nickname);
    std::memset(crin->tobikOtNameHead, 0, sizeof crin->tobikOtNameHead);
    std::memset(crin->otName, 0, sizeof crin->otName);
    std::memset(crin->tobikOtNameTail, 0, sizeof crin->tobikOtNameTail);
    // The species name is written to a buffer wider than the nickname and then cut, so a long name
    // cannot run into the next field. The nickname's last byte stays zero.
    char name[sizeof crin->nickname + sizeof crin->tobikOtNameHead] = {};
    LinkService_Calls()->copySpeciesName(name, species);
    std::memcpy(crin->nickname, name, sizeof crin->nickname - 1);
    std::memcpy(crin->otName, gDefaultOtName, sizeof gDefaultOtName);
}

void Session_InitHumanTrainer(s32 port, TeamRoster* roster, ExtendedRosterInfo* info, s32 species) {
    roster->isHuman = 1;
    roster->controllerPort = static_cast<u8>(port);
    // A port outside 0 to 3 gets no controller, though controllerPort still takes its low byte: -1
    // is stored as 255.
    roster->controller = IsLinkPort(port) ? &gControllers.controllers[port] : nullptr;
    roster->trainerId = 0;
    roster->rosterInfo = info;
    roster->numberOfVorplinBrought = 1;
    CopyText(roster->trainerName, gSetupTrainerName);
    Vorplin_CreateDefault(&roster->vorplinPicked[0], species);
    info->unk_000 = 0;
    info->numberOfVorplinCanBePicked = 1;
    info->trainerIndex = 0;
    info->title[0] = '\0';
    info->fullName[0] = '\0';
    // This is a copy, made once the creature is complete; later changes to the roster's creature
    // do not reach it.
    info->battleCrin[0] = roster->vorplinPicked[0];
}

// The side keeps the roster's address, so the roster must outlive it. The empty second member
// agrees with a team size of 1.
void BattleSide_InitSingleTrainer(BattleSide* side, TeamRoster* roster) {
    side->modelFlags = 0;
    side->tagTeamSize = 1;
    side->displayModel = 0;
    side->displayCrin = nullptr;
    side->loadedModel = nullptr;
    side->teamMember[0] = roster;
    side->teamMember[1] = nullptr;
    side->backgroundLoadFlags = 0;
    side->backgroundFileList = nullptr;
}

// Trainer 1 plays on port 0 and trainer 2 on port 1. Session fields not set here or in the helpers
// keep their values.
void Session_InitTwoTrainers(s32 mode, s32 species1, s32 species2) {
    SessionContext& s = gSessionContext;
    s.mode = static_cast<s8>(mode);
    s.ruleCategory = 1;
    s.roundOrDemoId = 1;
    Session_InitHumanTrainer(0, &s.trainerSlots[0], &s.rosterInfo[0], species1);
    Session_InitHumanTrainer(1, &s.trainerSlots[1], &s.rosterInfo[1], species2);
    BattleSide_InitSingleTrainer(&s.battleSides[0], &s.trainerSlots[0]);
    BattleSide_InitSingleTrainer(&s.battleSides[1], &s.trainerSlots[1]);
}

void Session_LoadPortSnapshot(s32 port) {
    if (IsLinkPort(port)) {
        LinkService_Calls()->tobikCopyPortSnapshot(port, &gSessionSetup.sessionTobikSnapshot);
    } else {
        // A game type of 0 marks the snapshot as holding no cartridge; its other bytes are left as
        // they were.
        gSessionSetup.sessionTobikSnapshot.gameType = 0;
    }
}

void Tournament_SaveContinueData(void) {
    SessionContext& s = gSessionContext;
    const TeamRoster* first = s.battleSides[0].teamMember[0];
    // Without a first trainer or roster info there is no party to store, and the saved record
    // stays untouched.
    ExtendedRosterInfo* info = first != nullptr ? first->rosterInfo : nullptr;
    if (info == nullptr) {
        return;
    }
    SaveContinueSession record{};
    record.mode = static_cast<u8>(s.mode);
    record.modeSelection = static_cast<u8>(s.modeSelection);
    // The next round is stored: a session at round 3 saves 4. Round 7 is the last whose record
    // Session_IsContinueRecordValid accepts.
    record.round = static_cast<u8>(s.roundOrDemoId + 1);
    std::memcpy(record.opponentHistory, s.opponentHistory, sizeof record.opponentHistory);
    SaveService_Calls()->writeContinueData(&record, &gSessionSetup.sessionTobikSnapshot, info->battleCrin,
                                           info->numberOfVorplinCanBePicked);
    SaveService_Calls()->commitTypedRecord(SAVE_KIND_CONTINUE, 0);
}

s32 Tournament_LoadContinueData(void) {
    SessionContext& s = gSessionContext;
    // Clearing the flags first means that every early return leaves the tournament marked as not
    // loaded. The party is read straight into slot 0, so a result of 0 does not promise an
    // unchanged slot.
    s.sessionFlags = 0;
    TobikSavePortSnapshot stored{};
    const s8 count =
        SaveService_Calls()->readContinueData(&gSessionSetup.continueSession, &stored, s.trainerSlots[0].vorplinPicked);
    if (count == kContinueLost) {
        return 0;
    }
    if (Session_IsContinueRecordValid(&gSessionSetup.continueSession) == 0) {
        SPDLOG_WARN("[session] continue record (mode {}, cup {}, round {}) is out of range; no tournament to continue",
                    gSessionSetup.continueSession.mode, gSessionSetup.continueSession.modeSelection,
                    gSessionSetup.continueSession.round);
        return 0;
    }
    // Session_InitContinueTrainer copies this count into the roster info, so it must be set before
    // that call.
    s.trainerSlots[0].numberOfVorplinBrought = static_cast<u8>(count);
    if (stored.gameType != 0) {
        TobikSavePortSnapshot current{};
        const s32 port = gSessionSetup.activeTobikPort;
        // The order matters: the port is checked before it is used, and the snapshots are compared
        // only after the current one has been copied. One differing byte refuses the tournament.
        if (!IsLinkPort(port) || LinkService_Calls()->tobikCopyPortSnapshot(port, &current) == 0 ||
            std::memcmp(&stored, &current, sizeof stored) != 0) {
            return 0;
        }
        Session_InitContinueTrainer(stored.gameType);
        s.sessionFlags |= SESSION_FLAG_CONTINUE_LOADED;
        s.teamTobikPort = static_cast<u8>(port);
        gSessionSetup.sessionTobikSnapshot = current;
        return 1;
    }
    Session_InitContinueTrainer(0);
    s.sessionFlags |= SESSION_FLAG_CONTINUE_LOADED;
    s.teamTobikPort = SESSION_NO_PORT;
    gSessionSetup.sessionTobikSnapshot.gameType = 0;
    return 1;
}

s32 Session_IsContinueRecordValid(const SaveContinueSession* record) {
    if (record->mode != kContinueModeLv50 && record->mode != kContinueModeCups) {
        return 0;
    }
    if (record->modeSelection >= kContinueCups || record->round < 1 || record->round > kContinueRounds) {
        return 0;
    }
    // The whole history is checked, including entries for rounds not yet played, so a filler value
    // of 47 or more would refuse the record.
    for (const u8 opponent : record->opponentHistory) {
        if (opponent >= kContinueOpponentTemplates) {
            return 0;
        }
    }
    return 1;
}

s32 Session_RestoreContinueSession(void) {
    SessionContext& s = gSessionContext;
    // The record comes from the user's save: its round indexes the history and the per-round tables.
    if (Session_IsContinueRecordValid(&gSessionSetup.continueSession) == 0) {
        SPDLOG_WARN("[session] continue record (mode {}, cup {}, round {}) is out of range; starting afresh",
                    gSessionSetup.continueSession.mode, gSessionSetup.continueSession.modeSelection,
                    gSessionSetup.continueSession.round);
        // Only the two continue flags are cleared; the other session flags survive.
        s.sessionFlags = static_cast<u8>(s.sessionFlags & ~(SESSION_FLAG_CONTINUE_LOADED | SESSION_FLAG_CONTINUING));
        return 0;
    }
    s.mode = static_cast<s8>(gSessionSetup.continueSession.mode);
    // Tournament_SaveContinueData stores no rule category, so it is taken from the mode: mode 2
    // gives category 2.
    s.ruleCategory = static_cast<s8>(gSessionSetup.continueSession.mode);
    s.modeSelection = static_cast<s8>(gSessionSetup.continueSession.modeSelection);
    s.roundOrDemoId = static_cast<s8>(gSessionSetup.continueSession.round);
    std::memcpy(s.opponentHistory, gSessionSetup.continueSession.opponentHistory, sizeof s.opponentHistory);
    return 1;
}

// Expects slot 0 to hold its creatures and their count already. Any nonzero argument means a
// cartridge team, but the trainer's ID and name are read only when port 0 is active; otherwise the
// ID is 0 and the name is the fixed text.
void Session_InitContinueTrainer(s32 isTobikTeam) {
    SessionContext& s = gSessionContext;
    TeamRoster& slot = s.trainerSlots[0];
    ExtendedRosterInfo& info = s.rosterInfo[0];
    slot.isHuman = 1;
    slot.controllerPort = 0;
    slot.controller = gPlayer1Controller;
    slot.rosterInfo = &info;
    if (isTobikTeam != 0 && gSessionSetup.activeTobikPort == 0) {
        slot.trainerId = LinkService_Calls()->tobikGetTrainerId(0);
        // The player name is at most a few bytes of console text; a longer one is cut to the field.
        char name[64] = {};
        LinkService_Calls()->tobikGetPlayerName(0, name);
        std::memset(slot.trainerName, 0, sizeof slot.trainerName);
        std::memcpy(slot.trainerName, name, sizeof slot.trainerName - 1);
    } else {
        slot.trainerId = 0;
        CopyText(slot.trainerName, gContinueTrainerName);
    }
    info.unk_000 = 0;
    info.numberOfVorplinCanBePicked = slot.numberOfVorplinBrought;
    info.trainerIndex = 0;
    // The full array is copied, including places beyond the number brought.
    std::memcpy(info.battleCrin, slot.vorplinPicked, sizeof info.battleCrin);
    CopyText(info.title, gContinueRosterTitle);
    CopyText(info.fullName, slot.trainerName);
    BattleSide_InitSingleTrainer(&s.battleSides[0], &slot);
}

TeamRoster* Trainer_GetSlots(void) {
    return gSessionContext.trainerSlots;
}

s32 TobikSave_GetActivePort(void) {
    return gSessionSetup.activeTobikPort;
}

// A port out of range is ignored, so this cannot return to "no port"; Session_Reset does that. The
// changed mark is set even when the same port is chosen again.
void TobikSave_SetActivePort(s32 port) {
    if (IsLinkPort(port)) {
        gSessionSetup.activeTobikPort = static_cast<s16>(port);
        gSessionSetup.activeTobikPortChanged = 1;
    }
}

// The active port returns to -1, so a continue record with a cartridge party is refused until a
// port is set again.
void Session_Reset(void) {
    gSessionContext = {};
    gSessionSetup = {};
}

} // extern "C"
