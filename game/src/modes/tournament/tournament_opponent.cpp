/*
 * Sets up whom the player meets in a tournament round. TournamentOpponent_SetUpRound chooses a
 * routine by session mode; a tournament routine checks the round, works out an index into
 * sTournamentOpponents and hands it to OpponentSetUp, which fills trainer slot 1, its info and
 * battle side 1 from that template. Free battle only relabels trainers already seated. The round
 * must be in the session before the call, and the Lv 50 and cup routines leave the trainer's index
 * in the session's history, where later Lv 50 picks look.
 */
#include "game/input/controller.h"
#include "game/math/vector_math.h"
#include "game/modes/tournament/tournament.h"

#include <spdlog/spdlog.h>

#include <cstring>

// Order matters: the Lv 50 pick draws from entries 0-14, the series takes entries 0-7 by round,
// and a cup walks consecutive entries from its sCupFirstOpponent value.
TournamentOpponentTemplate sTournamentOpponents[TOURNAMENT_TEMPLATE_COUNT] = {};
// A negative entry makes the cup routine set up nothing.
s8 sCupFirstOpponent[TOURNAMENT_CUPS] = {};

namespace {

constexpr s32 kOpponentFreeIndexBase = 22;
constexpr s32 kOpponentCupIndexBase = 14;
constexpr u8 kOpponentComHuman = 3;
constexpr u8 kOpponentPort = 1;
constexpr u8 kOpponentTeamSize = 6;
// A history that leaves no free trainer (it never does in a run of eight rounds) ends the draws here.
constexpr s32 kOpponentMaxDraws = 4096;

// A template text into a roster's text field: cut to the field and always ended.
template <size_t N> void OpponentCopyText(char (&to)[N], const char* from) {
    std::memset(to, 0, N);
    // A null text leaves the field empty, since the fill above has already removed the previous
    // trainer's text.
    if (from != nullptr) {
        std::strncpy(to, from, N - 1);
    }
}

// Rounds count from 1 but history slots and series templates from 0, so round - 1 is a usable
// index only after this check.
bool OpponentRoundIsValid(s32 round) {
    return round >= 1 && round <= TOURNAMENT_ROUNDS;
}

u8* OpponentHistory(SessionContext* session) {
    return &session->opponentHistory[0][0];
}

bool OpponentFaced(SessionContext* session, s32 round, s32 pick) {
    const u8* history = OpponentHistory(session);
    // Slots 0 to round - 2 hold the earlier rounds: round 3 reads slots 0 and 1, round 1 reads
    // none. The round's own slot is left out, so setting the same round up again is not limited by
    // its previous pick.
    for (s32 i = 0; i <= round - 2 && i < TOURNAMENT_ROUNDS; i++) {
        if (history[i] == pick) {
            return true;
        }
    }
    return false;
}

// The common part of every mode: the player's info gets the round's index, the opponent's roster and side the
// template.
void OpponentSetUp(SessionContext* session, s32 templateIndex, s32 trainerIndex) {
    const s32 round = session->roundOrDemoId;
    // The player gets 23 in round 1 and 30 in round 8.
    session->rosterInfo[0].trainerIndex = static_cast<u8>(round + kOpponentFreeIndexBase);
    TournamentOpponent_LoadTemplate(&session->trainerSlots[1], &session->rosterInfo[1],
                                    &sTournamentOpponents[templateIndex], trainerIndex);
    TournamentOpponent_InitBattleSide(&session->battleSides[1], &session->trainerSlots[1]);
}

} // namespace

extern "C" {

void TournamentOpponent_LoadTemplate(TeamRoster* roster, ExtendedRosterInfo* info,
                                     const TournamentOpponentTemplate* opponent, s32 trainerIndex) {
    roster->isHuman = kOpponentComHuman;
    roster->controllerPort = kOpponentPort;
    roster->controller = &gControllers.controllers[kOpponentPort];
    roster->trainerId = opponent->trainerId;
    roster->numberOfVorplinBrought = kOpponentTeamSize;
    // The roster keeps a pointer to the info, so the info must live as long as the roster does.
    roster->rosterInfo = info;
    OpponentCopyText(roster->trainerName, opponent->shortName);
    // The byte count comes from the destination, so the picked list must not be larger than the
    // template's six entries.
    std::memcpy(roster->vorplinPicked, opponent->crins, sizeof roster->vorplinPicked);
    info->unk_000 = opponent->nameLayoutFlags;
    info->numberOfVorplinCanBePicked = kOpponentTeamSize;
    info->trainerIndex = static_cast<u8>(trainerIndex);
    std::memcpy(info->battleCrin, opponent->crins, sizeof info->battleCrin);
    OpponentCopyText(info->title, opponent->title);
    OpponentCopyText(info->fullName, opponent->fullName);
}

void TournamentOpponent_InitBattleSide(BattleSide* side, TeamRoster* roster) {
    side->modelFlags = 0;
    side->tagTeamSize = 1;
    side->displayModel = 0;
    side->displayCrin = nullptr;
    side->loadedModel = nullptr;
    side->teamMember[0] = roster;
    // A side of one trainer: the second seat is cleared so that no earlier partner stays in it.
    side->teamMember[1] = nullptr;
    side->backgroundLoadFlags = 0;
    side->backgroundFileList = nullptr;
}

s32 TournamentOpponent_PickUnfacedFinalist(SessionContext* session) {
    const s32 round = session->roundOrDemoId;
    for (s32 draw = 0; draw < kOpponentMaxDraws; draw++) {
        // The mask gives 0-15 and 15 is thrown away, which keeps the fifteen trainers equally
        // likely; taking a remainder instead would favour some.
        const s32 pick = MathUtil_Random16() & 0x0F;
        if (pick != TOURNAMENT_FINALISTS && !OpponentFaced(session, round, pick)) {
            return pick;
        }
    }
    // After too many failed draws, the lowest unmet index is taken in order, so the function
    // returns in bounded time.
    for (s32 pick = 0; pick < TOURNAMENT_FINALISTS; pick++) {
        if (!OpponentFaced(session, round, pick)) {
            SPDLOG_WARN("[tournament] no unmet trainer drawn in {} draws; taking trainer {}", kOpponentMaxDraws, pick);
            return pick;
        }
    }
    SPDLOG_WARN("[tournament] every trainer has been met this run; taking trainer 0");
    return 0;
}

void TournamentOpponent_SetUpFreeBattle(SessionContext* session) {
    session->modeSelection = 0;
    const u8 index = static_cast<u8>(session->roundOrDemoId + kOpponentFreeIndexBase);
    for (BattleSide& side : session->battleSides) {
        TeamRoster* first = side.teamMember[0];
        // Empty seats and rosters without info are skipped; no template is loaded here.
        if (first != nullptr && first->rosterInfo != nullptr) {
            first->rosterInfo->trainerIndex = index;
        }
    }
}

void TournamentOpponent_SetUpLv50Round(SessionContext* session) {
    const s32 round = session->roundOrDemoId;
    if (!OpponentRoundIsValid(round)) {
        SPDLOG_ERROR("[tournament] round {} is outside 1-8; no opponent set up", round);
        return;
    }
    session->ruleCategory = 1;
    const s32 pick = TournamentOpponent_PickUnfacedFinalist(session);
    // Stored before the set-up so that the next round's pick finds this trainer among those met.
    OpponentHistory(session)[round - 1] = static_cast<u8>(pick);
    OpponentSetUp(session, pick, pick);
}

void TournamentOpponent_SetUpLv1To30Round(SessionContext* session) {
    const s32 round = session->roundOrDemoId;
    const s32 cup = session->modeSelection;
    // A cup outside 0-3 becomes -1 without touching the table, and the check below turns it away
    // together with negative entries.
    const s32 first = cup >= 0 && cup < TOURNAMENT_CUPS ? sCupFirstOpponent[cup] : -1;
    // With a first entry of 20, round 4 uses template 23, while its trainer index is 4 + 14 = 18.
    const s32 index = first + round - 1;
    if (!OpponentRoundIsValid(round) || first < 0 || index >= TOURNAMENT_TEMPLATE_COUNT) {
        SPDLOG_ERROR("[tournament] cup {} round {} names no opponent; none set up", cup, round);
        return;
    }
    session->ruleCategory = 2;
    OpponentHistory(session)[round - 1] = static_cast<u8>(index);
    OpponentSetUp(session, index, round + kOpponentCupIndexBase);
}

void TournamentOpponent_SetUpFinalistByRound(SessionContext* session) {
    const s32 round = session->roundOrDemoId;
    if (!OpponentRoundIsValid(round)) {
        SPDLOG_ERROR("[tournament] round {} is outside 1-8; no opponent set up", round);
        return;
    }
    session->ruleCategory = 1;
    // Round 1 meets template 0 and round 8 template 7; the history is neither read nor written.
    OpponentSetUp(session, round - 1, round - 1);
}

s32 TournamentOpponent_SetUpRound(s32 /*unused*/, intptr_t sessionAddress) {
    auto* session = reinterpret_cast<SessionContext*>(sessionAddress);
    if (session == nullptr) {
        return 0;
    }
    // The cast makes a stored -1 equal 0xFF, so the series case matches even if the mode field is
    // signed.
    switch (static_cast<u8>(session->mode)) {
    case SESSION_MODE_FREE_BATTLE:
        TournamentOpponent_SetUpFreeBattle(session);
        break;
    case TOURNAMENT_MODE_LV50:
        TournamentOpponent_SetUpLv50Round(session);
        break;
    case TOURNAMENT_MODE_CUPS:
        TournamentOpponent_SetUpLv1To30Round(session);
        break;
    case TOURNAMENT_MODE_SERIES:
        TournamentOpponent_SetUpFinalistByRound(session);
        break;
    default:
        break;
    }
    return 0;
}

} // extern "C"
