/*
 * Looks up species and move numbers in one shared byte table and copies species names out of the
 * per-species records. Each lookup checks its argument and answers 0 outside its range. The name
 * copy first turns the address held in the record into a host pointer, then copies the text in
 * two-byte characters.
 */
#include "tobik_data.h"

#include "port/memmap/memmap.h"
#include "port/text/text_format.h"

#include <cstdint>
#include <cstring>

u8 D_80064C5C[SPECIES_RECORD_COUNT][SPECIES_RECORD_SIZE] = {};
u8 D_8006B8C4[TOBIK_INDEX_TABLE_SIZE] = {};

namespace {

constexpr size_t kSpeciesNameBytes = 12;

// The two species tables lie back to back: 55 + 152 = 207, and 207 + 192 = 399. Catalogue number
// 25 is thus read from byte 80.
constexpr s32 kCatalogueToInternalAt = 55;
constexpr s32 kCatalogueNumbers = 152;
constexpr s32 kInternalToCatalogueAt = 207;
constexpr s32 kInternalIndices = 192;

// The name's host address: the record holds a host pointer, or a console address that resolves to one.
const u8* SpeciesNameText(s32 species) {
    // Copied bytewise because the record is a plain byte array. A value that fits in 32 bits is
    // taken for a console address and converted; a result that still fits in 32 bits counts as no
    // name.
    uint64_t address = 0;
    std::memcpy(&address, &D_80064C5C[species - 1][8], sizeof address);
    if (address != 0 && address <= 0xFFFFFFFFu) {
        address = reinterpret_cast<uintptr_t>(Util_ConvertAddrToVirtAddr(static_cast<uintptr_t>(address)));
    }
    return address > 0xFFFFFFFFu ? reinterpret_cast<const u8*>(static_cast<uintptr_t>(address)) : nullptr;
}

} // namespace

extern "C" {

u8 Species_FromInternalIndex(s32 index) {
    return index >= 0 && index < kInternalIndices ? D_8006B8C4[kInternalToCatalogueAt + index] : 0;
}

u8 Species_ToInternalIndex(s32 number) {
    return number >= 0 && number < kCatalogueNumbers ? D_8006B8C4[kCatalogueToInternalAt + number] : 0;
}

// Bounded by the whole table, not by the 55 items: index 55 reads the entry of catalogue number 0.
u8 Move_GetIdFromTableIndex(s32 index) {
    return index >= 0 && index < TOBIK_INDEX_TABLE_SIZE ? D_8006B8C4[index] : 0;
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
    // Stops at a pair whose first byte is 0 or after six pairs, so out needs room for 13 bytes.
    size_t n = 0;
    for (; n + 1 < kSpeciesNameBytes && name[n] != 0; n += 2) {
        u8 lead = name[n];
        const u8 trail = name[n + 1];
        if (lead == 0xA5 && (trail == 0xEA || trail == 0xD8 || trail == 0xD9)) {
            lead = 0xA4;
        }
        out[n] = static_cast<char>(lead);
        out[n + 1] = static_cast<char>(trail);
    }
    out[n] = '\0';
    Port_Text_NoteCopy(out, reinterpret_cast<const char*>(name));
}

} // extern "C"
