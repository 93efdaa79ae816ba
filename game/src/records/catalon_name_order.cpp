#include "game/records/tobik_data.h"

#include "lumo/utils/StateRecords.h"
#include "port/text/collate.h"
#include "port/text/text_lookup.h"

#include <array>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kCatalonNameBytes = 48; // each name at most 47 bytes and a 0

// The sorted order and the names it was built from, reset whole with the rest of the game's. Guarded by
// sCatalonNameOrderLock: any thread that draws the encyclopedia or reads a cartridge may ask.
struct CatalonNameOrderState {
    int language = -1; // the language `order` was built for
    std::array<u8, SPECIES_RECORD_COUNT> order{};
    std::array<std::array<char, kCatalonNameBytes>, SPECIES_RECORD_COUNT> names{};
    bool operator==(const CatalonNameOrderState&) const = default;
};
CatalonNameOrderState sCatalonNameOrder;
[[maybe_unused]] const bool kCatalonNameOrderRegistered =
    Lumo::StateRecords::Register("encyclopedia name order", sCatalonNameOrder);

// Beside the record: a lock is not copied.
std::mutex sCatalonNameOrderLock;
// Beside the record: a seam the tests set before the resets run and the reset keeps. Null: the text system's
// collation. Guarded by sCatalonNameOrderLock.
CatalonNameOrder::CollateFunc sCatalonNameCollate = nullptr;

// At most 47 bytes, cut back to the start of a UTF-8 sequence: a split sequence would collate as garbage.
void CatalonNameOrderCopy(std::array<char, kCatalonNameBytes>& dst, const char* src) {
    size_t n = src != nullptr ? strnlen(src, kCatalonNameBytes) : 0;
    if (n >= kCatalonNameBytes) {
        n = kCatalonNameBytes - 1;
        while (n > 0 && (static_cast<u8>(src[n]) & 0xC0) == 0x80) {
            n--;
        }
    }
    if (n > 0) {
        std::memcpy(dst.data(), src, n);
    }
    dst[n] = '\0';
}

// The species' translated name; null when the tables have none.
const char* CatalonNameOrderTranslated(s32 species) {
    char japanese[16];
    Text_CopySpeciesName(japanese, species);
    return japanese[0] != 0 ? Port_Text_Lookup(japanese) : nullptr;
}

// Species 1-151 by translated name, a name without translation as empty; an insertion after every earlier name that
// collates at or before it keeps equal names in number order.
void CatalonNameOrderBuild(int language) {
    CatalonNameOrderState& cache = sCatalonNameOrder;
    for (s32 species = 1; species <= SPECIES_RECORD_COUNT; ++species) {
        CatalonNameOrderCopy(cache.names[species - 1], CatalonNameOrderTranslated(species));
    }
    const CatalonNameOrder::CollateFunc collate = sCatalonNameCollate != nullptr ? sCatalonNameCollate : Port_Collate;
    auto nameOf = [&](u8 species) { return cache.names[species - 1].data(); };
    for (s32 i = 0; i < SPECIES_RECORD_COUNT; ++i) {
        const u8 species = static_cast<u8>(i + 1);
        // The sorted prefix is ordered, so the first name after `species` is found by halving.
        s32 lo = 0;
        s32 hi = i;
        while (lo < hi) {
            const s32 mid = lo + (hi - lo) / 2;
            if (collate(nameOf(cache.order[mid]), nameOf(species), language) > 0) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        std::memmove(&cache.order[lo + 1], &cache.order[lo], static_cast<size_t>(i - lo));
        cache.order[lo] = species;
    }
    cache.language = language;
}

bool CatalonNameOrderLanguageSorts(int language) {
    return language != PORT_LANG_ORIGINAL && language != PORT_LANG_JA;
}

} // namespace

extern "C" s32 CatalonNameOrder_Active(void) {
    return CatalonNameOrderLanguageSorts(Port_Text_GetLanguage()) && Port_CatalonNameOrder_Enabled() != 0 ? 1 : 0;
}

extern "C" u8 CatalonNameOrder_Entry(s32 position) {
    const int language = Port_Text_GetLanguage();
    if (!CatalonNameOrderLanguageSorts(language) || position < 1 || position > SPECIES_RECORD_COUNT ||
        Port_CatalonNameOrder_Enabled() == 0) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(sCatalonNameOrderLock);
    if (sCatalonNameOrder.language != language) {
        CatalonNameOrderBuild(language);
    }
    return sCatalonNameOrder.order[position - 1];
}

void CatalonNameOrder::Reset() {
    std::lock_guard<std::mutex> guard(sCatalonNameOrderLock);
    Lumo::StateRecords::Reset(sCatalonNameOrder);
}

void CatalonNameOrder::SetCollation(CollateFunc collate) {
    std::lock_guard<std::mutex> guard(sCatalonNameOrderLock);
    sCatalonNameCollate = collate;
    sCatalonNameOrder.language = -1;
}
