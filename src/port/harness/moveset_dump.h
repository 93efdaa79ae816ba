#pragma once

// PORT_DUMP_MOVESETS: instead of running the game, the ROM loader writes the
// move table, the battle species with their base data and, per species and
// move, the lowest level the battle's own legality check accepts.

#include <cstddef>
#include <cstdint>

extern "C" {
// Writes the moveset file; ends the process with status 1 when the battle
// engine or the file is missing.
void Port_DumpMovesets(const char* path);
}

namespace Port::MoveCoverage {

inline constexpr int kMoveCount = 165;
inline constexpr int kSpeciesCount = 151;
inline constexpr int kMaxLevel = 100;
inline constexpr size_t kMoveRecordBytes = 6;
inline constexpr size_t kSpeciesDataBytes = 23;
inline constexpr size_t kSpeciesRecordBytes = 48;

// The battle engine, which the game owns; filled at composition.
struct MovesetSeams {
    // Finds and lifts the battle engine's data image; false when there is none.
    bool (*loadBattleImage)() = nullptr;
    // Its lifted tables: move records (k - 1 for move k), species data (d - 1 for
    // species d) and the species records whose byte 24 holds the flags (bit 0: a
    // battle species).
    const uint8_t* (*moveData)() = nullptr;
    const uint8_t* (*speciesData)() = nullptr;
    const uint8_t* (*speciesRecords)() = nullptr;
    // The legality check on a cleared work participant given this species, level
    // and first move: whether it accepts that first move slot.
    bool (*firstMoveLegal)(int species, int level, int move) = nullptr;
    // The handheld's index of a species.
    int (*internalIndex)(int species) = nullptr;
};
void SetMovesetSeams(const MovesetSeams& seams);

} // namespace Port::MoveCoverage
