/*
 * Builds equality for the session record from its parts: creatures compare as bytes, rosters and
 * sides by their fields, and the session runs these operators over its arrays. Pointer members
 * compare by address, not by what they point to, so equal contents at two addresses count as
 * different. Text compares as whole buffers.
 */
#pragma once

// Comparisons of the session record and its parts, so that the record can be registered as a module's state. They
// are C layouts without comparisons and with padding: they compare field by field.

#include "game/records/battle_crin_compare.h"
#include "game/records/session_context.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// A field added to one of these records changes its size; its comparison below must then name it.
static_assert(sizeof(ExtendedRosterInfo) == 520 && sizeof(TeamRoster) == 536 && sizeof(BattleSide) == 80 &&
              sizeof(SessionContext) == 4416);

// Bytes after a text's closing 0 count as well: two titles that read the same but differ in
// leftover bytes are unequal.
inline bool operator==(const ExtendedRosterInfo& a, const ExtendedRosterInfo& b) {
    return a.unk_000 == b.unk_000 && a.numberOfVorplinCanBePicked == b.numberOfVorplinCanBePicked &&
           a.trainerIndex == b.trainerIndex && std::memcmp(a.title, b.title, sizeof a.title) == 0 &&
           std::memcmp(a.fullName, b.fullName, sizeof a.fullName) == 0 &&
           std::equal(std::begin(a.battleCrin), std::end(a.battleCrin), std::begin(b.battleCrin));
}

// With 8-byte pointers, padding follows numberOfVorplinBrought (5 bytes), trainerId's creatures
// (4) and unk200 (4). One memcmp over the 536 bytes would let those stray bytes make equal rosters
// differ.
inline bool operator==(const TeamRoster& a, const TeamRoster& b) {
    return a.isHuman == b.isHuman && a.controllerPort == b.controllerPort &&
           a.numberOfVorplinBrought == b.numberOfVorplinBrought && a.controller == b.controller &&
           std::memcmp(a.trainerName, b.trainerName, sizeof a.trainerName) == 0 && a.trainerId == b.trainerId &&
           std::equal(std::begin(a.vorplinPicked), std::end(a.vorplinPicked), std::begin(b.vorplinPicked)) &&
           a.rosterInfo == b.rosterInfo && std::memcmp(a.unk200, b.unk200, sizeof a.unk200) == 0;
}

// Both teamMember pointers must match in order; the same two rosters in swapped places make a
// different side.
inline bool operator==(const BattleSide& a, const BattleSide& b) {
    return a.modelFlags == b.modelFlags && a.tagTeamSize == b.tagTeamSize && a.displayModel == b.displayModel &&
           a.displayCrin == b.displayCrin && a.teamMember[0] == b.teamMember[0] && a.teamMember[1] == b.teamMember[1] &&
           a.modelLoadContext == b.modelLoadContext && a.loadedModel == b.loadedModel &&
           a.ballModelView == b.ballModelView && a.won == b.won && a.backgroundLoadFlags == b.backgroundLoadFlags &&
           a.unk_1E == b.unk_1E && a.backgroundFileList == b.backgroundFileList && a.background == b.background;
}

// The chain stops at the first difference, so the cheap mode fields come before the large arrays.
// A plain copy of the session equals its source even where pointers lead into the source's own
// arrays, because the copy holds the same addresses.
inline bool operator==(const SessionContext& a, const SessionContext& b) {
    return a.mode == b.mode && a.ruleCategory == b.ruleCategory && a.modeSelection == b.modeSelection &&
           a.roundOrDemoId == b.roundOrDemoId &&
           std::equal(std::begin(a.trainerSlots), std::end(a.trainerSlots), std::begin(b.trainerSlots)) &&
           std::equal(std::begin(a.rosterInfo), std::end(a.rosterInfo), std::begin(b.rosterInfo)) &&
           std::equal(std::begin(a.battleSides), std::end(a.battleSides), std::begin(b.battleSides)) &&
           std::memcmp(a.opponentHistory, b.opponentHistory, sizeof a.opponentHistory) == 0 &&
           a.aiDifficulty == b.aiDifficulty && a.timeLimitsEnabled == b.timeLimitsEnabled &&
           a.battleLimitMinutes == b.battleLimitMinutes && a.moveLimitSeconds == b.moveLimitSeconds &&
           a.tobikStarterChoice == b.tobikStarterChoice && a.unk1091 == b.unk1091 && a.inRound2 == b.inRound2 &&
           a.continueCount == b.continueCount && a.teamTobikPort == b.teamTobikPort &&
           a.sessionFlags == b.sessionFlags && a.transitionFlags == b.transitionFlags;
}
