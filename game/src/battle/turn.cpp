/*
 * Decides for a creature's four move slots whether the species could know the move held there, and
 * leaves the answer in `moveSlotIllegality`. The check flags all the slots, then runs a clearing
 * pass for the creature's own species and one for each related species the learnset block gives,
 * so a slot stays flagged only when no pass accounts for its move. A pass tries the starting
 * moves, then the two level tables, then the machine bit string, and it never sets a flag itself.
 */
#include "game/battle/turn.h"

#include "game/records/tobik_data.h"

#include <cstring>
#include <initializer_list>

namespace {

// Eight bytes give 64 machine indexes; the last byte is taken from the species record's `padding`
// field.
constexpr int kMachineStringBytes = 8;
constexpr int kMachineMoves = kMachineStringBytes * 8;
constexpr int kRelatedSpecies = 2;

bool IsSpecies(s32 number) {
    return number >= 1 && number <= SPECIES_COUNT;
}

// A zero entry is an unused place in the list, so move 0 matches nothing here.
bool IsStartingMove(const SpeciesData& species, u8 move) {
    for (const u8 starting : species.startingMoves) {
        if (starting != 0 && starting == move) {
            return true;
        }
    }
    return false;
}

bool LearnsByLevel(s32 speciesIndex, u8 move, u8 level) {
    for (const int family : {LEARNSET_FAMILY1, LEARNSET_FAMILY2}) {
        const u8* record = &gBattleLearnsets[family + speciesIndex * LEARNSET_RECORD_SIZE];
        // A record is LEARNSET_LEVELS level bytes followed by as many move bytes, so entry i has
        // its move LEARNSET_LEVELS further on. Level 0 marks an unused entry; without that test it
        // would pass `at <= level` for any creature.
        for (int i = 0; i < LEARNSET_LEVELS; i++) {
            const u8 at = record[i];
            if (at != 0 && at <= level && record[LEARNSET_LEVELS + i] == move) {
                return true;
            }
        }
    }
    return false;
}

// The species' machine bit string with the ROM's correction for it applied; a correction that names a byte
// outside the string changes nothing.
void MachineString(s32 speciesIndex, u8 (&bits)[kMachineStringBytes]) {
    const SpeciesData& species = gSpeciesData[speciesIndex];
    std::memcpy(bits, species.discLearnset, sizeof species.discLearnset);
    bits[kMachineStringBytes - 1] = species.padding;
    // The fix list holds species numbers, which start at 1, while `speciesIndex` starts at 0.
    const s32 k = BattleScene_FindU16InByteArray(static_cast<u16>(speciesIndex + 1),
                                                 &BattleConstants[BATTLE_CONSTANTS_MACHINE_FIX_SPECIES],
                                                 BATTLE_MACHINE_FIX_COUNT);
    // A fix is a byte index and a mask. It is ORed in, so it can add machines but not take one
    // away.
    if (k >= 0 && gBattleMachineMoveFixes[k][0] < kMachineStringBytes) {
        bits[gBattleMachineMoveFixes[k][0]] |= gBattleMachineMoveFixes[k][1];
    }
}

bool LearnsByMachine(const u8 (&bits)[kMachineStringBytes], u8 move) {
    for (int i = 0; i < kMachineMoves; i++) {
        // Bits run from the lowest of each byte: i = 10 is bit 2 of byte 1.
        if ((bits[i / 8] >> (i % 8) & 1) != 0 && Move_GetIdFromTableIndex(i) == move) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" {

s32 BattleScene_FindU16InByteArray(u16 value, const u8* list, s32 length) {
    for (s32 i = 0; i < length; i++) {
        // Both sides are compared as integers, so a `value` above 255 matches no byte.
        if (list[i] == value) {
            return i;
        }
    }
    return -1;
}

void Battle_MarkLegalMovesForSpecies(ActiveVorplin* participant, s32 speciesIndex) {
    ActiveVorplinState& state = participant->state;
    // A species number from a damaged roster or learnset block has no records to read: it teaches nothing.
    if (!IsSpecies(speciesIndex + 1)) {
        // Empty slots still have to be cleared here, because Battle_CheckMovesetLegality makes no
        // further pass for such a species.
        for (int slot = 0; slot < 4; slot++) {
            if (state.runtime.moves[slot] == 0) {
                state.moveSlotIllegality[slot] = 0;
            }
        }
        return;
    }
    const SpeciesData& species = gSpeciesData[speciesIndex];
    u8 machine[kMachineStringBytes];
    MachineString(speciesIndex, machine);
    for (int slot = 0; slot < 4; slot++) {
        const u8 move = state.runtime.moves[slot];
        if (move == 0 || IsStartingMove(species, move) || LearnsByLevel(speciesIndex, move, state.runtime.level) ||
            LearnsByMachine(machine, move)) {
            state.moveSlotIllegality[slot] = 0;
        }
    }
}

void Battle_CheckMovesetLegality(ActiveVorplin* participant) {
    ActiveVorplinState& state = participant->state;
    std::memset(state.moveSlotIllegality, 1, sizeof state.moveSlotIllegality);
    const s32 species = state.runtime.species;
    Battle_MarkLegalMovesForSpecies(participant, species - 1);
    if (!IsSpecies(species)) {
        return;
    }
    for (int i = 0; i < kRelatedSpecies; i++) {
        // Relatives take two bytes a species: species 5 has those at offsets 8 and 9 from
        // LEARNSET_RELATIVES. Zero means no relative.
        const u8 related = gBattleLearnsets[LEARNSET_RELATIVES + (species - 1) * kRelatedSpecies + i];
        if (related != 0) {
            Battle_MarkLegalMovesForSpecies(participant, related - 1);
        }
    }
}

} // extern "C"
