/*
 * Turns the raw numbers of a creature record into table and icon indexes. Negative results mean
 * there is no entry to use, so callers must test for them before indexing.
 */
#include "game/modes/tobik_save/tobik_save.h"
#include "game/records/battle_data.h"

namespace UiKit::Crin {

constexpr s32 kMoveSlots = 4;
constexpr s32 kFirstUnknownMove = 166;
constexpr s32 kTypeTableGap = 11;
constexpr s32 kHighTypes = 20;

extern "C" {

// Stops at the first empty slot: moves 5, 0, 7, 0 count as 1.
s32 BattleCrin_CountMoves(const BattleCrin* crin) {
    s32 n = 0;
    while (n < kMoveSlots && crin->moves[n] != 0) {
        n++;
    }
    return n;
}

s32 BattleCrin_GetMoveIndex(const BattleCrin* crin, s32 slot) {
    if (slot < 0 || slot >= kMoveSlots) {
        return -1;
    }
    const s32 move = crin->moves[slot];
    if (move == 0) {
        return -1;
    }
    // Move 1 becomes index 0 and 165 becomes 164; from 166 up the result is -2, distinct from the
    // -1 of an empty slot.
    return move < kFirstUnknownMove ? move - 1 : -2;
}

s32 BattleCrin_GetMoveIndexChecked(const BattleCrin* crin, s32 slot) {
    if (slot >= BattleCrin_CountMoves(crin)) {
        return -1;
    }
    return BattleCrin_GetMoveIndex(crin, slot);
}

s32 Vorplin_GetTypeIndex(const BattleCrin* crin, s32 which) {
    const s32 species = crin->species.id;
    // A record's species comes from a save: one outside the table has no types.
    if (species < 1 || species > SPECIES_COUNT) {
        return -1;
    }
    const SpeciesData& data = gSpeciesData[species - 1];
    if (which == 0) {
        return Type_ToTableIndex(data.type1);
    }
    // A single-type species stores its type twice, so the second one reads as none.
    return data.type2 == data.type1 ? -1 : Type_ToTableIndex(data.type2);
}

s32 Type_ToTableIndex(s32 type) {
    // Closes the gap in the numbering: type 20 becomes 9.
    return type < kHighTypes ? type : type - kTypeTableGap;
}

s32 LabPC_StatusToIconIndex(s32 status) {
    // The lowest set bits win: 0x41 gives 2, not 6.
    if ((status & 0x07) != 0) {
        return 2;
    }
    if ((status & 0x08) != 0) {
        return 3;
    }
    if ((status & 0x10) != 0) {
        return 4;
    }
    if ((status & 0x20) != 0) {
        return 5;
    }
    return (status & 0x40) != 0 ? 6 : 0;
}

} // extern "C"

} // namespace UiKit::Crin
