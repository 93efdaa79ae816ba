#pragma once

// What the computer player's files share of the ROM tables and of a creature's state: the move and species records
// taken through a bounds check (roster moves and species come from saves and case files), the machine numbers and
// learn words of `ComAiTables`, and the status and stage tests by name.

#include "game/battle/ai/com_ai.h"
#include "game/battle/battle_faults.h"
#include "game/records/battle_data.h"

#include <cstddef>

namespace ComAi {

// Moves the computer player names by number.
enum ComMoveId : u8 {
    kComMove019 = 19,
    kComMove047 = 47,
    kComMove063 = 63,
    kComMove068 = 68,
    kComMove073 = 73,
    kComMove079 = 79,
    kComMove091 = 91,
    kComMove092 = 92,
    kComMove095 = 95,
    kComMove098 = 98,
    kComMove102 = 102,
    kComMove105 = 105,
    kComMove120 = 120,
    kComMove135 = 135,
    kComMove138 = 138,
    kComMove142 = 142,
    kComMove147 = 147,
    kComMove153 = 153,
    kComMove156 = 156,
};

constexpr u8 kComMpMask = 0x3F;
constexpr int kComMoveSlots = 4;
constexpr int kComHighestTableMove = COM_AI_MACHINE_NUMBER_COUNT - 1;

// The move's record, or an empty one (logged) for 0 or an id past the move table.
inline MoveData ComMoveRecord(s32 move) {
    if (move < 1 || move > MOVE_COUNT) {
        if (move != 0) {
            Battle_ReportFault(BattleFault::MoveId, "computer player: move {} has no move record; taken as empty",
                               move);
        }
        return MoveData{};
    }
    return gMoveData[move - 1];
}

// The species' record, or null (logged) outside 1 to 151.
inline const SpeciesData* ComSpeciesRecord(s32 species) {
    if (species < 1 || species > SPECIES_COUNT) {
        if (species != 0) {
            Battle_ReportFault(BattleFault::Species, "computer player: species {} has no species record", species);
        }
        return nullptr;
    }
    return &gSpeciesData[species - 1];
}

inline u8 ComMachineNumber(s32 move) {
    return move >= 0 && move <= kComHighestTableMove ? ComAiTables[COM_AI_MACHINE_NUMBERS + move] : 0;
}

// Species s's learn word (big-endian in the ROM); 0 outside 1 to 151.
inline u32 ComLearnWord(s32 species) {
    if (species < 1 || species > SPECIES_COUNT) {
        return 0;
    }
    const u8* word = &ComAiTables[COM_AI_LEARN_WORDS + 4 * species];
    return (u32{word[0]} << 24) | (u32{word[1]} << 16) | (u32{word[2]} << 8) | word[3];
}

inline bool ComInList(s32 value, size_t position, int count) {
    for (int i = 0; i < count; i++) {
        if (ComAiTables[position + static_cast<size_t>(i)] == value) {
            return true;
        }
    }
    return false;
}

inline bool ComIsAsleep(const BattleCrinRuntime& crin) {
    return (crin.statusCondition & CRIN_STATUS_SLEEP_TURNS) != 0;
}
inline bool ComIsFrozen(const BattleCrinRuntime& crin) {
    return (crin.statusCondition & CRIN_STATUS_FROZEN) != 0;
}
inline bool ComIsBadlyPoisoned(const BattleCrinRuntime& crin) {
    return (crin.uniqueStatusFlags & UNIQUE_BADLY_POISONED) != 0;
}
inline bool ComHasSubstitute(const BattleCrinRuntime& crin) {
    return (crin.volatileStatusFlags & VOLATILE_SUBSTITUTE) != 0;
}
inline bool ComIsOutOfReach(const BattleCrinRuntime& crin) {
    return (crin.immobilizedReason & IMMOBILIZED_OUT_OF_REACH) != 0;
}
inline bool ComIsSleepMove(s32 move) {
    return move == kComMove047 || move == kComMove079 || move == kComMove095 || move == kComMove142 ||
           move == kComMove147;
}
inline bool ComIsHealingMove(s32 move) {
    return move == kComMove105 || move == kComMove135 || move == kComMove156;
}
inline bool ComIsBoomMove(s32 move) {
    return move == kComMove120 || move == kComMove153;
}

// The stage a stat-changing effect (10-15, 18-23, 50-55, 58-63) works on.
inline int ComEffectStage(u8 effect) {
    return (effect + 6) % 8;
}

// The number of battlers a side's counts may look at: a roster byte, bounded by the six battlers.
inline int ComBoundedCount(s32 count) {
    return count < 0 ? 0 : count > COM_SIDE_BATTLERS ? COM_SIDE_BATTLERS : count;
}

} // namespace ComAi
