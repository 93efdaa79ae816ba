#pragma once

// What an outside script sees of a running battle: the two participants' state as text for the planner pipe's
// exchanges, and each move animation as a sync event and a planner event.

#include "liblumo/libhexos/hexos_types.h"

struct ActiveVorplin;

extern "C" {
// The battle-state text in `out` (at most `size` bytes with the NUL); its length, or size - 1 when it did not fit.
int Port_MoveCoverageState(char* out, int size);
// A move animation of `user` starts (a charging move's first part when `charging`).
void Port_MoveCoverageAnim(struct ActiveVorplin* user, s32 move, int charging);
}

namespace Port::MoveCoverage {

// One participant's values, as the battle-state text names them.
struct Participant {
    int species = 0, hp = 0, maxHp = 0, status = 0, volatileFlags = 0, immobilized = 0, uniqueFlags = 0;
    int confusionTurns = 0, substituteHp = 0;
    int moves[4] = {0, 0, 0, 0};
    int mp[4] = {0, 0, 0, 0};
    int rosterIndex = 0, faintState = 0, commandOption = 0, command = 0;
    int type1 = 0, type2 = 0, level = 0, transformSpecies = 0, disabledMove = 0;
    // The creatures brought, at most 6: species, HP, status.
    int rosterCount = 0;
    int roster[6][3] = {};
};

// The battle's participants, which the game owns; filled at its composition and kept across runtime resets, like
// the other seams the game fills.
struct BattleSeams {
    // The participant record of side 0 or 1, null outside a battle.
    ActiveVorplin* (*participant)(int side) = nullptr;
    // Its values.
    void (*read)(const ActiveVorplin* record, Participant* out) = nullptr;
};
void SetBattleSeams(const BattleSeams& seams);

// The text of the sides given (null: no participant), cut to `size`.
int FormatState(const Participant* side0, const Participant* side1, char* out, int size);

} // namespace Port::MoveCoverage
