/*
 * Turns a cleared tournament into saved progress and into transition bits on the session.
 * Tournament_RecordCupClear marks the clear, then the mode leads to the cup or the Lv 50 routine;
 * other modes get the mark alone. Both routines read one progress word from the save, write it
 * back changed and commit the options record. Session bits are ORed in, so those set earlier in
 * the sequence stay.
 */
#include "game/modes/services/save_calls.h"
#include "game/modes/tournament/tournament.h"
#include "game/save/save_data.h"

namespace {

constexpr s32 kProgressZenithCup = 3;
constexpr u8 kProgressSpecies025 = 25;
constexpr u8 kProgressMove057 = 57;
constexpr u8 kProgressLastLinkPort = 3;
constexpr s32 kProgressTeamRecords = 6;

// Keeps a stored count within 0-6, so the loops below stay inside six team records.
s32 ProgressClampCount(s32 count) {
    return count < 0 ? 0 : (count > kProgressTeamRecords ? kProgressTeamRecords : count);
}

void ProgressCommitOptions() {
    SaveService_Calls()->commitTypedRecord(SAVE_KIND_OPTIONS, 0);
}

void ProgressSet(SessionContext* session, u16 bits) {
    session->transitionFlags = static_cast<u16>(session->transitionFlags | bits);
}

// The Lv 1-30 cups: the count rises by one when the cup cleared is at or above it; the Zenith Ball Cup then asks
// for the bonus battle and, the first time, records its bit and a frame tier.
void ProgressRecordCup(SessionContext* session) {
    const u16 before = Save_GetProgressFlags();
    u16 count = before & TOURNAMENT_PROGRESS_CUPS;
    // Clearing cup 2 with a count of 2 makes it 3; clearing cup 0 again leaves it. The rise is one
    // step however high the cup, so cup 3 with a count of 1 gives 2.
    if (count <= session->modeSelection) {
        count++;
        Save_SetProgressFlags(static_cast<u16>((before & ~TOURNAMENT_PROGRESS_CUPS) | count));
        ProgressCommitOptions();
    }
    if (session->modeSelection != kProgressZenithCup) {
        return;
    }
    ProgressSet(session, SESSION_TRANSITION_BONUS_BATTLE);
    Tournament_CheckMove057Species025Reward(session);
    if ((before & TOURNAMENT_PROGRESS_ZENITH) != 0) {
        return;
    }
    // The value read at the start is out of date once the count has risen, so the word is rebuilt
    // from its other bits and the current count: 0x0103 becomes 0x0304.
    const u16 rest = before & static_cast<u16>(~(TOURNAMENT_PROGRESS_ZENITH | TOURNAMENT_PROGRESS_CUPS));
    Save_SetProgressFlags(static_cast<u16>(rest | count | TOURNAMENT_PROGRESS_ZENITH));
    Tournament_UnlockTobikPlayerFrame(session);
    ProgressCommitOptions();
}

void ProgressRecordLv50(SessionContext* session) {
    ProgressSet(session, SESSION_TRANSITION_BONUS_BATTLE);
    Tournament_CheckMove057Species025Reward(session);
    const u16 before = Save_GetProgressFlags();
    // The bonus battle and the reward check above happen on each clear; the bit and the frame tier
    // are recorded once.
    if ((before & TOURNAMENT_PROGRESS_LV50) != 0) {
        return;
    }
    Save_SetProgressFlags(static_cast<u16>(before | TOURNAMENT_PROGRESS_LV50));
    Tournament_UnlockTobikPlayerFrame(session);
    ProgressCommitOptions();
}

} // namespace

extern "C" {

// Moves up one tier per call: 0 to 1, then 1 to 2, and other tiers stay. It does not commit, so
// the callers do that afterwards.
void Tournament_UnlockTobikPlayerFrame(SessionContext* session) {
    s8 tier = 0;
    s32 buttons = 0;
    Save_GetTobikPlayerSettings(&tier, &buttons);
    if (tier == 0) {
        Save_SetTobikPlayerFrameTier(1);
        ProgressSet(session, TOURNAMENT_FRAME_TIER_1_NOW);
    } else if (tier == 1) {
        Save_SetTobikPlayerFrameTier(2);
        ProgressSet(session, TOURNAMENT_FRAME_TIER_2_NOW);
    }
}

void Tournament_CheckMove057Species025Reward(SessionContext* session) {
    if (session->teamTobikPort > kProgressLastLinkPort) {
        return;
    }
    const TeamRoster* player = session->battleSides[0].teamMember[0];
    if (player == nullptr || player->rosterInfo == nullptr) {
        return;
    }
    const ExtendedRosterInfo* team = player->rosterInfo;
    // One rental anywhere in the pickable team rules the reward out, even if it was not brought to
    // battle.
    for (s32 i = 0; i < ProgressClampCount(team->numberOfVorplinCanBePicked); i++) {
        if (team->battleCrin[i].species.isRental != 0) {
            return;
        }
    }
    const s32 brought = ProgressClampCount(player->numberOfVorplinBrought);
    for (s32 i = 0; i < brought; i++) {
        const BattleCrin& crin = player->vorplinPicked[i];
        if (crin.species.id != kProgressSpecies025 || crin.species.isRental != 0) {
            continue;
        }
        // Only the first such creature counts: due unless it already knows move 57.
        for (const u8 move : crin.moves) {
            if (move == kProgressMove057) {
                return;
            }
            // A zero ends the move list; the break leaves only this inner loop, so the reward is
            // still granted.
            if (move == 0) {
                break;
            }
        }
        ProgressSet(session, SESSION_TRANSITION_BONUS_REWARD);
        return;
    }
}

void Tournament_RecordCupClear(SessionContext* session) {
    ProgressSet(session, SESSION_TRANSITION_CUP_CLEARED);
    switch (session->mode) {
    case TOURNAMENT_MODE_CUPS:
        ProgressRecordCup(session);
        break;
    case TOURNAMENT_MODE_LV50:
        ProgressRecordLv50(session);
        break;
    default:
        break;
    }
}

} // extern "C"
