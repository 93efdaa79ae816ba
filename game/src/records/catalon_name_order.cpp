#include "game/records/tobik_data.h"

#include "port/text/collate.h"
#include "port/text/text_lookup.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <numeric>

namespace {

struct CatalonNameOrderCache {
    std::mutex lock;         // guards the fields below: any thread that draws the encyclopedia may ask
    int language = -1;       // the language the order was built for
    bool translated = false; // every species had a translated name
    std::array<u8, SPECIES_RECORD_COUNT> order{};
};

CatalonNameOrderCache& TheCatalonNameOrder() {
    static CatalonNameOrderCache sCache;
    return sCache;
}

// Sorts species 1-151 by their translated names; false when a name has no translation, so the kana order stands.
bool CatalonNameOrderBuild(int language, std::array<u8, SPECIES_RECORD_COUNT>& order) {
    std::array<const char*, SPECIES_RECORD_COUNT + 1> names{};
    char japanese[16];
    for (s32 species = 1; species <= SPECIES_RECORD_COUNT; ++species) {
        Text_CopySpeciesName(japanese, species);
        names[species] = japanese[0] != 0 ? Port_Text_Lookup(japanese) : nullptr;
        if (names[species] == nullptr) {
            return false;
        }
    }
    std::iota(order.begin(), order.end(), u8{1});
    std::stable_sort(order.begin(), order.end(),
                     [&](u8 a, u8 b) { return Port_Collate(names[a], names[b], language) < 0; });
    return true;
}

} // namespace

extern "C" u8 CatalonNameOrder_Entry(s32 position) {
    const int language = Port_Text_GetLanguage();
    if (language == PORT_LANG_ORIGINAL || language == PORT_LANG_JA || position < 1 || position > SPECIES_RECORD_COUNT) {
        return 0;
    }
    CatalonNameOrderCache& cache = TheCatalonNameOrder();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.language != language) {
        cache.translated = CatalonNameOrderBuild(language, cache.order);
        cache.language = language;
    }
    return cache.translated ? cache.order[position - 1] : 0;
}

void CatalonNameOrder::Reset() {
    CatalonNameOrderCache& cache = TheCatalonNameOrder();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.language = -1;
    cache.translated = false;
}
