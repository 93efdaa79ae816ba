/*
 * Converts between species numberings, copies species names and computes levels, stats and MP from
 * the species and move tables. Vorplin_PrepareBattleCrin runs the whole chain: experience gives
 * the level, the level with genes and stat experience gives the stats, and HP and MP are then
 * filled from the results. The tables start zeroed, so they must be filled before these functions
 * give useful values.
 */
#include "game/records/tobik_data.h"

#include "game/records/battle_data.h"
#include "port/gfx/memmap.h"
#include "port/text/text_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Aligned because the same bytes are also read as SpeciesInfo records through the pointer below.
alignas(8) u8 D_80064C5C[SPECIES_RECORD_COUNT][SPECIES_RECORD_SIZE] = {};
SpeciesInfo* const gSpeciesInfoTable = reinterpret_cast<SpeciesInfo*>(D_80064C5C);
u8 D_8006B8C4[TOBIK_INDEX_TABLE_SIZE] = {};

namespace {

constexpr size_t kSpeciesNameBytes = 12;

// Two maps lie back to back in D_8006B8C4: 55 + 152 = 207, where the second begins, and it ends
// before 207 + 192 = 399. An index past the first map's count would read the second, hence the
// range checks in the accessors.
constexpr s32 kCatalogueToInternalAt = 55;
constexpr s32 kCatalogueNumbers = 152;
constexpr s32 kInternalToCatalogueAt = 207;
constexpr s32 kInternalIndices = 192;

constexpr u8 kMoveBoostMask = 0xC0;
constexpr u8 kMoveMpMask = 0x3F;

// Species outside the table have no record: base stats and growth code 0.
const SpeciesData* SpeciesRecord(s32 species) {
    return species >= 1 && species <= SPECIES_COUNT ? &gSpeciesData[species - 1] : nullptr;
}

u8 BaseStat(s32 stat, const SpeciesData* record) {
    if (record == nullptr) {
        return 0;
    }
    switch (stat) {
    case VORPLIN_STAT_HP:
        return record->baseHitPoints;
    case VORPLIN_STAT_ATTACK:
        return record->baseAttack;
    case VORPLIN_STAT_DEFENSE:
        return record->baseDefense;
    case VORPLIN_STAT_SPEED:
        return record->baseSpeed;
    case VORPLIN_STAT_SPECIAL:
        return record->baseSpecial;
    default:
        return 0;
    }
}

// MP with `boosts` Move Boosts: a fifth of the base per boost for short moves, 7 per boost from 40 up.
u32 BoostedMp(u32 base, u32 boosts) {
    // Base 35 with 3 boosts gives 35 + 3 * 7 = 56. Base 40 gives 40 + 21 = 61, which fits the six
    // MP bits; a fifth per boost would give 64, which does not.
    return base < 40 ? base + boosts * (base / 5) : base + boosts * 7;
}

// The name's host address: the record holds a host pointer, or a console address that resolves to one.
const u8* SpeciesNameText(s32 species) {
    uint64_t address = 0;
    // The name word is at byte 8 of the row. The species must already be in 1 to
    // SPECIES_RECORD_COUNT, since the row index is not checked here.
    std::memcpy(&address, &D_80064C5C[species - 1][8], sizeof address);
    return reinterpret_cast<const u8*>(SpeciesInfo_Text(address));
}

} // namespace

extern "C" {

u8 Species_FromInternalIndex(s32 index) {
    return index >= 0 && index < kInternalIndices ? D_8006B8C4[kInternalToCatalogueAt + index] : 0;
}

u8 Species_ToInternalIndex(s32 number) {
    return number >= 0 && number < kCatalogueNumbers ? D_8006B8C4[kCatalogueToInternalAt + number] : 0;
}

u8 Move_GetIdFromTableIndex(s32 index) {
    return index >= 0 && index < TOBIK_INDEX_TABLE_SIZE ? D_8006B8C4[index] : 0;
}

// A word above 32 bits is taken as a host pointer unchanged, and a smaller one is converted first.
// Zero, or a conversion that still fits in 32 bits, gives null.
const char* SpeciesInfo_Text(u64 word) {
    uint64_t address = word;
    if (address != 0 && address <= 0xFFFFFFFFu) {
        address = reinterpret_cast<uintptr_t>(Util_ConvertAddrToVirtAddr(static_cast<uintptr_t>(address)));
    }
    return address > 0xFFFFFFFFu ? reinterpret_cast<const char*>(static_cast<uintptr_t>(address)) : nullptr;
}

void Text_CopySpeciesName(char* out, s32 species) {
    if (out == nullptr) {
        return;
    }
    out[0] = '\0';
    const u8* name = species >= 1 && species <= SPECIES_RECORD_COUNT ? SpeciesNameText(species) : nullptr;
    if (name == nullptr) {
        return;
    }
    size_t n = 0;
    // Characters are copied as byte pairs, at most six, so `out` needs room for 13 bytes with the
    // closing 0.
    for (; n + 1 < kSpeciesNameBytes && name[n] != 0; n += 2) {
        u8 lead = name[n];
        const u8 trail = name[n + 1];
        // These three pairs change only their lead byte, and only in the copy: A5 EA is written as
        // A4 EA.
        if (lead == 0xA5 && (trail == 0xEA || trail == 0xD8 || trail == 0xD9)) {
            lead = 0xA4;
        }
        out[n] = static_cast<char>(lead);
        out[n + 1] = static_cast<char>(trail);
    }
    out[n] = '\0';
    Port_Text_NoteCopy(out, reinterpret_cast<const char*>(name));
}

u8 Vorplin_GetGene(s32 stat, u16 genes) {
    switch (stat) {
    case VORPLIN_STAT_HP:
        // The HP gene has no bits of its own; it gathers the lowest bit of the other four. Genes
        // 0xABCD hold 10, 11, 12 and 13, whose low bits 0, 1, 0, 1 make 5.
        return static_cast<u8>((Vorplin_GetGene(VORPLIN_STAT_ATTACK, genes) & 1) << 3 |
                               (Vorplin_GetGene(VORPLIN_STAT_DEFENSE, genes) & 1) << 2 |
                               (Vorplin_GetGene(VORPLIN_STAT_SPEED, genes) & 1) << 1 |
                               (Vorplin_GetGene(VORPLIN_STAT_SPECIAL, genes) & 1));
    case VORPLIN_STAT_ATTACK:
        return (genes >> 12) & 0xF;
    case VORPLIN_STAT_DEFENSE:
        return (genes >> 8) & 0xF;
    case VORPLIN_STAT_SPEED:
        return (genes >> 4) & 0xF;
    case VORPLIN_STAT_SPECIAL:
        return genes & 0xF;
    default:
        return 0;
    }
}

// The square root rounded up, kept within 1 to 255: 0 gives 1, 10 gives 4, and 65535 gives 255.
u8 Vorplin_StatExpSqrt(u16 value) {
    u32 root = 1;
    while (root < 255 && root * root < value) {
        ++root;
    }
    return static_cast<u8>(root);
}

u16 Vorplin_CalcStat(s32 stat, s32 species, u16 statExp, s32 level, u16 genes) {
    const s64 base = BaseStat(stat, SpeciesRecord(species));
    const s64 term = Vorplin_StatExpSqrt(statExp) / 4;
    // Each division drops its remainder, so the order matters. Base 100, gene 15, stat experience
    // 65535 and level 50: 255 / 4 = 63, then (230 + 63) * 50 / 100 = 146, which makes 151 for
    // attack and 206 for HP.
    const s64 d = ((base + Vorplin_GetGene(stat, genes)) * 2 + term) * level / 100;
    const s64 value = stat == VORPLIN_STAT_HP ? d + level + 10 : d + 5;
    // Only a negative level could go below 0; no record holds one.
    return static_cast<u16>(std::clamp<s64>(value, 0, VORPLIN_STAT_CAP));
}

// Growth codes 1 to 3 fall below 0 at level 1 and wrap in u32, so Vorplin_LevelFromExp asks from
// level 2 up. There code 3 gives 9 - 60 + 200 - 140 = 9; a wrap in mid-sum cancels out.
u32 Vorplin_ExpForLevel(s32 species, s32 level) {
    const SpeciesData* record = SpeciesRecord(species);
    const u32 n = static_cast<u32>(level);
    const u32 n2 = n * n;
    const u32 n3 = n2 * n;
    switch (record != nullptr ? record->growthRate : 0) {
    case 1:
        return 3 * n3 / 4 + 10 * n2 - 30;
    case 2:
        return 3 * n3 / 4 + 20 * n2 - 30;
    case 3:
        return 6 * n3 / 5 - 15 * n2 + 100 * n - 140;
    case 4:
        return 4 * n3 / 5;
    case 5:
        return 5 * n3 / 4;
    default:
        return n3;
    }
}

// Climbs while the next level's threshold is met. With the plain cubic growth, 26 experience is
// level 2 and 27 is level 3.
s32 Vorplin_LevelFromExp(s32 species, u32 exp) {
    s32 level = 1;
    while (level < VORPLIN_MAX_LEVEL && exp >= Vorplin_ExpForLevel(species, level + 1)) {
        ++level;
    }
    return level;
}

u16 Vorplin_StatExpForTarget(s32 stat, s32 species, u16 target, s32 level, u16 genes) {
    // Tries odd values until the stat passes the target, then returns the value before, so the
    // result may give a stat below the target. If 3 already passes, the answer is 1. The counter
    // is u32 because a u16 could never exceed 0xFFFF and end the loop.
    for (u32 statExp = 3; statExp <= 0xFFFF; statExp += 2) {
        if (Vorplin_CalcStat(stat, species, static_cast<u16>(statExp), level, genes) > target) {
            return static_cast<u16>(statExp - 2);
        }
    }
    return VORPLIN_NO_STAT_EXP;
}

void Vorplin_RecalcStats(BattleCrin* crin) {
    if (crin == nullptr) {
        return;
    }
    const s32 species = crin->species.id;
    const s32 level = Vorplin_LevelFromExp(species, crin->exp);
    crin->level = static_cast<u8>(level);
    // The order must match both statExp[] and the VORPLIN_STAT_* values counted up from HP, since
    // one index drives all three.
    u16* const stats[] = {&crin->maxHp, &crin->attack, &crin->defense, &crin->speed, &crin->special};
    for (s32 i = 0; i < 5; ++i) {
        *stats[i] = Vorplin_CalcStat(VORPLIN_STAT_HP + i, species, crin->statExp[i], level, crin->genes);
    }
}

// The stats are recalculated first because the full HP is copied from the new maxHp. An empty move
// slot keeps its MP byte as it was.
void Vorplin_PrepareBattleCrin(BattleCrin* crin) {
    if (crin == nullptr) {
        return;
    }
    Vorplin_RecalcStats(crin);
    crin->statusCondition = 0;
    crin->hp = crin->maxHp;
    for (size_t slot = 0; slot < 4; ++slot) {
        const s32 move = crin->moves[slot];
        if (move == 0) {
            continue;
        }
        // A move number beyond the table counts as base 0, which leaves the slot with its boost
        // bits and no MP.
        const u32 base = move <= MOVE_COUNT ? gMoveData[move - 1].mp : 0;
        const u8 boosts = crin->mp[slot] & kMoveBoostMask;
        // The game's bases stay far below; a larger one stops at the field's top rather than carrying into the
        // boost bits.
        const u32 mp = std::min<u32>(BoostedMp(base, boosts >> 6), kMoveMpMask);
        // With base 10 and an old byte of 0x85, the two boosts give 10 + 2 * 2 = 14, stored as
        // 0x80 | 14 = 0x8E.
        crin->mp[slot] = static_cast<u8>(boosts | mp);
    }
}

} // extern "C"
