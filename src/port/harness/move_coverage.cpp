/*
 * Turns battle state into lines of text and reports move animations as events.
 * Port_MoveCoverageState fetches both sides through the seams, copies their values into local
 * records and passes these to FormatState, which writes an S line and the roster's R lines for
 * each side present. The seams are shared state and must be set first; without them no side counts
 * as present.
 */
#include "port/harness/move_coverage.h"

#include "port/input/input_stage.h"

#include <algorithm>
#include <cstdio>

namespace Port::MoveCoverage {
namespace {

// Matches the rows of Participant::roster, so a larger rosterCount cannot read past the array.
constexpr int kMaxRoster = 6;

// Set at composition, before any console thread runs.
BattleSeams sBattleSeams;

// Appends with snprintf into what is left; `length` stops at `size` once the text no longer fits, so the next
// line never starts past the end of `out`.
template <typename... Args> void Append(char* out, int size, int& length, const char* format, Args... args) {
    if (length >= size) {
        return;
    }
    const int wrote = std::snprintf(out + length, static_cast<size_t>(size - length), format, args...);
    // snprintf returns the length the full text needs. With size 100 and length 90, a 10-character
    // line gives 100, which marks the buffer full, as one byte goes to the NUL.
    length = wrote < 0 ? size : std::min(size, length + wrote);
}

void AppendSide(int side, const Participant& p, char* out, int size, int& length) {
    Append(out, size, length,
           "S %d sp=%d hp=%d mhp=%d st=%d vol=%d imm=%d uniq=%d conf=%d sub=%d m=%d,%d,%d,%d pp=%d,%d,%d,%d ri=%d "
           "faint=%d opt=%d cmd=%d t=%d,%d lv=%d tr=%d disabled=%d\n",
           side, p.species, p.hp, p.maxHp, p.status, p.volatileFlags, p.immobilized, p.uniqueFlags, p.confusionTurns,
           p.substituteHp, p.moves[0], p.moves[1], p.moves[2], p.moves[3], p.mp[0], p.mp[1], p.mp[2], p.mp[3],
           p.rosterIndex, p.faintState, p.commandOption, p.command, p.type1, p.type2, p.level, p.transformSpecies,
           p.disabledMove);
    for (int i = 0; i < std::min(p.rosterCount, kMaxRoster); i++) {
        Append(out, size, length, "R %d %d %d %d %d\n", side, i, p.roster[i][0], p.roster[i][1], p.roster[i][2]);
    }
}

} // namespace

void SetBattleSeams(const BattleSeams& seams) {
    sBattleSeams = seams;
}

int FormatState(const Participant* side0, const Participant* side1, char* out, int size) {
    if (out == nullptr || size <= 0) {
        return 0;
    }
    int length = 0;
    const Participant* sides[2] = {side0, side1};
    for (int side = 0; side < 2; side++) {
        if (sides[side] == nullptr) {
            continue;
        }
        AppendSide(side, *sides[side], out, size, length);
        if (length >= size) {
            // `length` equals `size` here as the full mark, while the text itself ends at size -
            // 1.
            return size - 1;
        }
    }
    return length;
}

} // namespace Port::MoveCoverage

using Port::MoveCoverage::Participant;

extern "C" int Port_MoveCoverageState(char* out, int size) {
    const auto& seams = Port::MoveCoverage::sBattleSeams;
    Participant views[2];
    const Participant* present[2] = {nullptr, nullptr};
    if (seams.participant != nullptr && seams.read != nullptr) {
        for (int side = 0; side < 2; side++) {
            // A side without a record keeps its null pointer, and FormatState skips it.
            if (const ActiveVorplin* record = seams.participant(side)) {
                seams.read(record, &views[side]);
                present[side] = &views[side];
            }
        }
    }
    return Port::MoveCoverage::FormatState(present[0], present[1], out, size);
}

extern "C" void Port_MoveCoverageAnim(ActiveVorplin* user, s32 move, int charging) {
    const auto& seams = Port::MoveCoverage::sBattleSeams;
    // Side 0 is recognised by comparing record pointers; any other user, null included, is
    // reported as side 1.
    const bool side0 = user != nullptr && seams.participant != nullptr && user == seams.participant(0);
    if (side0) {
        Port_SyncEvent("anim1");
    }
    Port_PlannerEvent(charging != 0 ? "charge" : "anim", side0 ? 0 : 1, move);
}
