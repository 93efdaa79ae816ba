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
enum ComMove : u8 {
    kMove019 = 19,
    kMove047 = 47,
    kMove063 = 63,
    kMove068 = 68,
    kMove073 = 73,
    kMove079 = 79,
    kMove091 = 91,
    kMove092 = 92,
    kMove095 = 95,
    kMove098 = 98,
    kMove102 = 102,
    kMove105 = 105,
    kMove120 = 120,
    kMove135 = 135,
    kMove138 = 138,
    kMove142 = 142,
    kMove147 = 147,
    kMove153 = 153,
    kMove156 = 156,
};

constexpr u8 kMpMask = 0x3F;
constexpr int kMoveSlots = 4;
constexpr int kHighestTableMove = COM_AI_MACHINE_NUMBER_COUNT - 1;

// The move's record, or an empty one (logged) for 0 or an id past the move table.
inline MoveData MoveRecord(s32 move) {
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
inline const SpeciesData* SpeciesRecord(s32 species) {
    if (species < 1 || species > SPECIES_COUNT) {
        if (species != 0) {
            Battle_ReportFault(BattleFault::Species, "computer player: species {} has no species record", species);
        }
        return nullptr;
    }
    return &gSpeciesData[species - 1];
}

inline u8 MachineNumber(s32 move) {
    return move >= 0 && move <= kHighestTableMove ? ComAiTables[COM_AI_MACHINE_NUMBERS + move] : 0;
}

// Species s's learn word (big-endian in the ROM); 0 outside 1 to 151.
inline u32 LearnWord(s32 species) {
    if (species < 1 || species > SPECIES_COUNT) {
        return 0;
    }
    const u8* word = &ComAiTables[COM_AI_LEARN_WORDS + 4 * species];
    return (u32{word[0]} << 24) | (u32{word[1]} << 16) | (u32{word[2]} << 8) | word[3];
}

inline bool InList(s32 value, size_t position, int count) {
    for (int i = 0; i < count; i++) {
        if (ComAiTables[position + static_cast<size_t>(i)] == value) {
            return true;
        }
    }
    return false;
}

inline bool IsAsleep(const BattleCrinRuntime& crin) {
    return (crin.statusCondition & CRIN_STATUS_SLEEP_TURNS) != 0;
}
inline bool IsFrozen(const BattleCrinRuntime& crin) {
    return (crin.statusCondition & CRIN_STATUS_FROZEN) != 0;
}
inline bool IsBadlyPoisoned(const BattleCrinRuntime& crin) {
    return (crin.uniqueStatusFlags & UNIQUE_BADLY_POISONED) != 0;
}
inline bool HasSubstitute(const BattleCrinRuntime& crin) {
    return (crin.volatileStatusFlags & VOLATILE_SUBSTITUTE) != 0;
}
inline bool IsOutOfReach(const BattleCrinRuntime& crin) {
    return (crin.immobilizedReason & IMMOBILIZED_OUT_OF_REACH) != 0;
}
inline bool IsSleepMove(s32 move) {
    return move == kMove047 || move == kMove079 || move == kMove095 || move == kMove142 || move == kMove147;
}
inline bool IsHealingMove(s32 move) {
    return move == kMove105 || move == kMove135 || move == kMove156;
}
inline bool IsBoomMove(s32 move) {
    return move == kMove120 || move == kMove153;
}

// The stage a stat-changing effect (10-15, 18-23, 50-55, 58-63) works on.
inline int EffectStage(u8 effect) {
    return (effect + 6) % 8;
}

// The number of battlers a side's counts may look at: a roster byte, bounded by the six battlers.
inline int BoundedCount(s32 count) {
    return count < 0 ? 0 : count > COM_SIDE_BATTLERS ? COM_SIDE_BATTLERS : count;
}

} // namespace ComAi
