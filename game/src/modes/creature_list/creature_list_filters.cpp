/*
 * Decides which entries the creature list shows and in what order. A rebuild starts from the full
 * row list, passes it through each active filter in turn, each working on what the last one kept,
 * and sorts the result. Filters are predicates on one entry that read their settings from the
 * screen. Comparators look at one field and settle ties by storage position. The sort acts on
 * whichever list the scroll list is showing, so the items have to be set before sorting.
 */
#include "game/modes/creature_list/creature_list_window.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cstring>

namespace LabPCFilters {

constexpr s32 kSpeciesMax = kLabPCSpeciesMax;
constexpr s32 kNameCodes = kLabPCNameCodes;

bool ValidSpecies(s32 species) {
    return species >= 1 && species <= kSpeciesMax;
}

const LabPCEntry* Entry(const void* item) {
    return static_cast<const LabPCEntry*>(item);
}

const LabPCListScreen* Screen(const void* arg) {
    return static_cast<const LabPCListScreen*>(arg);
}

// The species' own types: the species data decides the type filters, not the types the creature record holds.
// False for a species outside 1-151, which has none.
bool SpeciesTypes(s32 species, s32* type1, s32* type2) {
    if (!ValidSpecies(species)) {
        return false;
    }
    *type1 = gSpeciesData[species - 1].type1;
    *type2 = gSpeciesData[species - 1].type2;
    return true;
}

// An entry without a box or source counts as order 0, so it sorts among the entries of a source
// with that order.
s32 Order(const LabPCEntry* e) {
    return e->box != nullptr && e->box->source != nullptr ? e->box->source->order : 0;
}

s32 BoxIndex(const LabPCEntry* e) {
    return e->box != nullptr ? e->box->index : 0;
}

// Storage order: every entry has its own (source, box, slot), so the chain makes any key a total order.
s32 CompareStorage(const LabPCEntry* a, const LabPCEntry* b) {
    if (const s32 d = Order(a) - Order(b); d != 0) {
        return d;
    }
    if (const s32 d = BoxIndex(a) - BoxIndex(b); d != 0) {
        return d;
    }
    return a->slot - b->slot;
}

// The difference is used for its sign, so a key has to return values whose difference fits in an
// s32.
template <typename Key> s32 Ascending(void* a, void* b, Key key) {
    const s32 d = key(Entry(a)->crin) - key(Entry(b)->crin);
    return d != 0 ? d : CompareStorage(Entry(a), Entry(b));
}

// Only the key comparison is swapped. Entries with equal keys still follow storage order, so a
// descending list is not the exact reverse of the ascending one.
template <typename Key> s32 Descending(void* a, void* b, Key key) {
    const s32 d = key(Entry(b)->crin) - key(Entry(a)->crin);
    return d != 0 ? d : CompareStorage(Entry(a), Entry(b));
}

// Both arrays have to hold every code of the field plus the closing zero that
// LabPCList_TextToGlyphCodes writes.
s32 CompareNames(const u8* a, const u8* b, s32 bytes) {
    std::array<u16, kNameCodes> ca{};
    std::array<u16, kNameCodes> cb{};
    LabPCList_TextToGlyphCodes(a, bytes, ca.data());
    LabPCList_TextToGlyphCodes(b, bytes, cb.data());
    return Text_CompareGlyphCodes(ca.data(), cb.data());
}

// Converts every species name once before a sort, so the comparator does not have to do it for
// each pair.
void CacheSpeciesNames() {
    char name[LAB_PC_TEXT_BYTES];
    for (s32 species = 0; species <= kSpeciesMax; species++) {
        // Clearing the buffer for each species keeps the tail of a longer name out of a shorter
        // one. Index 0 is no valid species and so gets an empty name.
        std::memset(name, 0, sizeof name);
        if (ValidSpecies(species)) {
            Text_CopySpeciesName(name, species);
        }
        LabPCList_TextToGlyphCodes(reinterpret_cast<const u8*>(name), 12,
                                   gLabPCListState.labPCSpeciesNameCodes[species].data());
    }
}

const u16* SpeciesNameCodes(s32 species) {
    // Every id out of range shares the empty name at index 0. The codes come from the cache, so
    // CacheSpeciesNames has to have run first.
    return gLabPCListState.labPCSpeciesNameCodes[ValidSpecies(species) ? species : 0].data();
}

// The index is the sort key. Keys 1 to 12 must stay in ascending and descending pairs in this stat
// order, because the column menu computes them from the column code and does not name them.
constexpr SortCompareFunc kComparators[LAB_PC_SORT_KEYS] = {
    LabPCList_CompareByPointer,     LabPCList_CompareByLevelAsc,    LabPCList_CompareByLevelDesc,
    LabPCList_CompareByHpAsc,       LabPCList_CompareByHpDesc,      LabPCList_CompareByAttackAsc,
    LabPCList_CompareByAttackDesc,  LabPCList_CompareByDefenseAsc,  LabPCList_CompareByDefenseDesc,
    LabPCList_CompareBySpeedAsc,    LabPCList_CompareBySpeedDesc,   LabPCList_CompareBySpecialAsc,
    LabPCList_CompareBySpecialDesc, LabPCList_CompareById,          LabPCList_CompareByOtName,
    LabPCList_CompareByNickname,    LabPCList_CompareBySpeciesName, LabPCList_CompareBySpeciesNumber,
};

// Ties a flag in activeFilters to the predicate that runs while the flag is set.
struct FilterStep {
    s32 flag;
    PointerListKeepFunc keep;
};
// Each predicate depends only on the entry and the screen, so as long as the rows fit, the order
// changes how much work is done but not which rows remain.
constexpr FilterStep kFilterOrder[] = {
    {LAB_PC_FILTER_LEVEL, LabPCList_FilterByLevelRange},
    {LAB_PC_FILTER_TYPES, LabPCList_FilterByAnyType},
    {LAB_PC_FILTER_MOVES, LabPCList_FilterByAnyMove},
    {LAB_PC_FILTER_SPECIES, LabPCList_FilterBySpeciesId},
    {LAB_PC_FILTER_SAME_TYPES, LabPCList_FilterByExactTypePair},
    {LAB_PC_FILTER_CUP, LabPCList_FilterByBattleEligible},
};

} // namespace LabPCFilters

extern "C" {

/* ---- Flags ---- */

s32 LabPCList_HasFilterFlag(const LabPCListScreen* screen, s32 flag) {
    // Reduced to 0 or 1 because the sort menu uses the result as an array index.
    return (screen->activeFilters & flag) != 0 ? 1 : 0;
}

void LabPCList_SetFilterFlag(LabPCListScreen* screen, s32 flag) {
    screen->activeFilters |= flag;
}

void LabPCList_ClearFilterFlag(LabPCListScreen* screen, s32 flag) {
    screen->activeFilters &= ~flag;
}

void LabPCList_ClearFilterFlags(LabPCListScreen* screen) {
    screen->activeFilters = 0;
}

s32 LabPCList_ToggleFilterFlag(LabPCListScreen* screen, s32 flag) {
    screen->activeFilters ^= flag;
    // The result is the flag's own bit when it is now on and 0 when it is off, not 1 and 0.
    return screen->activeFilters & flag;
}

// Resets the values only. The bits in activeFilters stay set until they are cleared separately,
// and a level range of 1 to the maximum is the widest one.
void LabPCList_ResetFilterState(LabPCListScreen* screen) {
    screen->levelFilterMin = 1;
    screen->levelFilterMax = VORPLIN_MAX_LEVEL;
    screen->levelRangeReversed = 0;
    screen->typeFilter.count = 0;
    screen->moveFilter.count = 0;
}

/* ---- Predicates ---- */

s32 LabPCList_FilterByLevelRange(void* entry, void* screen) {
    using namespace LabPCFilters;
    const s32 level = Entry(entry)->crin.level;
    // Both ends belong to the range, so a range of 50 to 50 keeps level 50.
    return level >= Screen(screen)->levelFilterMin && level <= Screen(screen)->levelFilterMax ? 1 : 0;
}

// An entry passes when each chosen type is one of its species' types. Choosing types 4 and 2 keeps
// a species with 4 and 2 and drops one with 4 and 4. Three different types together keep nothing,
// since a species has at most two. With nothing chosen every entry passes.
s32 LabPCList_FilterByAnyType(void* entry, void* screen) {
    using namespace LabPCFilters;
    const LabTypeFilter& filter = Screen(screen)->typeFilter;
    if (filter.count <= 0) {
        return 1;
    }
    s32 type1 = 0;
    s32 type2 = 0;
    if (!SpeciesTypes(Entry(entry)->crin.species.id, &type1, &type2)) {
        return 0;
    }
    // At most four choices are read, however large the stored count is.
    const s32 n = filter.count < 4 ? filter.count : 4;
    for (s32 i = 0; i < n; i++) {
        const s32 want = filter.types[i];
        if (want != type1 && (type1 == type2 || want != type2)) {
            return 0;
        }
    }
    return 1;
}

// Each chosen move has to be among the creature's moves, in any slot. A creature with moves 10,
// 20, 30 and 40 passes a choice of 10 and 30 but not one of 10 and 50.
s32 LabPCList_FilterByAnyMove(void* entry, void* screen) {
    using namespace LabPCFilters;
    const LabMoveFilter& filter = Screen(screen)->moveFilter;
    if (filter.count <= 0) {
        return 1;
    }
    const BattleCrin& crin = Entry(entry)->crin;
    // A creature without moves is dropped before the search, so an empty slot cannot match a
    // stored choice.
    if (BattleCrin_CountMoves(&crin) == 0) {
        return 0;
    }
    const s32 n = filter.count < 4 ? filter.count : 4;
    for (s32 i = 0; i < n; i++) {
        bool known = false;
        for (const u8 move : crin.moves) {
            known = known || move == filter.moves[i];
        }
        if (!known) {
            return 0;
        }
    }
    return 1;
}

s32 LabPCList_FilterBySpeciesId(void* entry, void* screen) {
    using namespace LabPCFilters;
    return Entry(entry)->crin.species.id == Screen(screen)->speciesFilter ? 1 : 0;
}

s32 LabPCList_FilterByExactTypePair(void* entry, void* screen) {
    using namespace LabPCFilters;
    const LabPCListScreen* s = Screen(screen);
    s32 type1 = 0;
    s32 type2 = 0;
    if (!SpeciesTypes(Entry(entry)->crin.species.id, &type1, &type2)) {
        return 0;
    }
    // A species with the same type twice counts as having one type. It passes only when the filter
    // also holds one type and that type is the same.
    const s32 distinct = type1 == type2 ? 1 : 2;
    if (distinct != s->sameTypeFilterCount) {
        return 0;
    }
    // The counts are already equal here, so when the filter's types differ from each other,
    // finding each of them among the species' types means the sets match. The order does not
    // matter: 3 and 7 match 7 and 3.
    for (s32 i = 0; i < distinct; i++) {
        const s32 want = s->sameTypeFilterTypes[i];
        if (want != type1 && want != type2) {
            return 0;
        }
    }
    return 1;
}

s32 LabPCList_FilterByBattleEligible(void* entry, void* /*screen*/) {
    using namespace LabPCFilters;
    const s32 species = Entry(entry)->crin.species.id;
    if (!ValidSpecies(species)) {
        return 0;
    }
    return (gSpeciesInfoTable[species - 1].cupEligibilityFlags & SPECIES_ELIGIBLE_LV50) != 0 ? 1 : 0;
}

/* ---- Comparators ---- */

s32 LabPCList_CompareByPointer(void* a, void* b) {
    // Orders by storage position, not by the entries' addresses, so the result does not depend on
    // where they were allocated. It is also the comparator for key 0.
    return LabPCFilters::CompareStorage(LabPCFilters::Entry(a), LabPCFilters::Entry(b));
}

s32 LabPCList_CompareByLocation(void* a, void* b) {
    return LabPCFilters::CompareStorage(LabPCFilters::Entry(a), LabPCFilters::Entry(b));
}

// Makes the ascending and descending comparator for one field. The generated names are the ones
// listed in kComparators, so a new pair has to be added there as well.
#define LAB_PC_STAT_COMPARATORS(Name, field)                                                                           \
    s32 LabPCList_CompareBy##Name##Asc(void* a, void* b) {                                                             \
        return LabPCFilters::Ascending(a, b, [](const BattleCrin& c) { return static_cast<s32>(c.field); });           \
    }                                                                                                                  \
    s32 LabPCList_CompareBy##Name##Desc(void* a, void* b) {                                                            \
        return LabPCFilters::Descending(a, b, [](const BattleCrin& c) { return static_cast<s32>(c.field); });          \
    }
LAB_PC_STAT_COMPARATORS(Level, level)
LAB_PC_STAT_COMPARATORS(Hp, maxHp)
LAB_PC_STAT_COMPARATORS(Attack, attack)
LAB_PC_STAT_COMPARATORS(Defense, defense)
LAB_PC_STAT_COMPARATORS(Speed, speed)
LAB_PC_STAT_COMPARATORS(Special, special)
#undef LAB_PC_STAT_COMPARATORS

s32 LabPCList_CompareById(void* a, void* b) {
    return LabPCFilters::Ascending(a, b, [](const BattleCrin& c) { return static_cast<s32>(c.otId); });
}

s32 LabPCList_CompareByOtName(void* a, void* b) {
    using namespace LabPCFilters;
    // The names are turned into codes on each comparison, unlike species names, which come from a
    // cache.
    const s32 d = CompareNames(Entry(a)->crin.otName, Entry(b)->crin.otName, sizeof(BattleCrin::otName));
    return d != 0 ? d : CompareStorage(Entry(a), Entry(b));
}

s32 LabPCList_CompareByNickname(void* a, void* b) {
    using namespace LabPCFilters;
    const s32 d = CompareNames(Entry(a)->crin.nickname, Entry(b)->crin.nickname, sizeof(BattleCrin::nickname));
    return d != 0 ? d : CompareStorage(Entry(a), Entry(b));
}

s32 LabPCList_CompareBySpeciesName(void* a, void* b) {
    using namespace LabPCFilters;
    // Reads the cached codes, so the cache has to be filled before sorting with this comparator;
    // LabPCList_SortCurrentItems does that.
    const s32 d = Text_CompareGlyphCodes(SpeciesNameCodes(Entry(a)->crin.species.id),
                                         SpeciesNameCodes(Entry(b)->crin.species.id));
    return d != 0 ? d : CompareStorage(Entry(a), Entry(b));
}

s32 LabPCList_CompareBySpeciesNumber(void* a, void* b) {
    return LabPCFilters::Ascending(a, b, [](const BattleCrin& c) { return static_cast<s32>(c.species.id); });
}

SortCompareFunc LabPCList_GetSortComparator(s32 key) {
    // The check keeps a bad key from reading past the table. The list is then sorted in storage
    // order and a warning is logged.
    if (key < 0 || key >= LAB_PC_SORT_KEYS) {
        SPDLOG_WARN("creature list: sort key {} outside 0-17, storage order used", key);
        key = LAB_PC_SORT_STORAGE;
    }
    return LabPCFilters::kComparators[key];
}

// The names are read as the host's 16-bit words, lead byte low: the kana's own byte then decides first, so a
// katakana name sorts beside the hiragana one of the same reading.
void LabPCList_TextToGlyphCodes(const u8* text, s32 bytes, u16* codes) {
    // Needs room for one code per two bytes, rounded up, plus the closing zero. Fields of 11 and
    // 12 bytes both need up to seven codes.
    s32 n = 0;
    for (s32 i = 0; i < bytes; i += 2) {
        const u8 lead = text[i];
        if (lead == 0) {
            break;
        }
        // With an odd field length the last lead byte has no partner, so its trail is taken as 0
        // and nothing beyond the field is read.
        const u8 trail = i + 1 < bytes ? text[i + 1] : 0;
        // The trail byte goes into the high half: lead 0x82 with trail 0xA0 becomes 0xA082.
        codes[n++] = static_cast<u16>(lead | trail << 8);
        // A zero trail ends the text, but only after the single byte before it has been stored as
        // a code of its own.
        if (trail == 0) {
            break;
        }
    }
    codes[n] = 0;
}

/* ---- Rebuilding the list ---- */

void LabPCList_SortCurrentItems(LabPCListScreen* screen) {
    const SortCompareFunc compare = LabPCList_GetSortComparator(screen->sortKey);
    // The species names are converted again for each such sort, so the order follows the names as
    // Text_CopySpeciesName gives them at that moment.
    if (compare == LabPCList_CompareBySpeciesName) {
        LabPCFilters::CacheSpeciesNames();
    }
    // The table view on display tells which list to sort. The view reads the same pointers as the
    // list, so sorting in place reorders what is shown.
    PointerList* current = screen->list.items == &screen->filteredRowTable ? &screen->filteredRows : &screen->rows;
    PointerList_Sort(current, compare);
}

void LabPCList_ApplyFiltersAndSort(LabPCListScreen* screen) {
    // The scroll list reads the same pointers through its table views; their counts follow the lists'.
    screen->rowTable.count = screen->rows.count;
    // The list first shows all rows, which is how it stays when no filter is active. Starting from
    // the full list each time also brings rows back when a filter is loosened or removed.
    ScrollList_SetItems(&screen->list, &screen->rowTable, screen->rowFlags);
    const PointerList* source = &screen->rows;
    for (const LabPCFilters::FilterStep& step : LabPCFilters::kFilterOrder) {
        if ((screen->activeFilters & step.flag) == 0) {
            continue;
        }
        // The first active filter reads the full list and leaves it intact. From the second on,
        // source and destination are both filteredRows, so PointerList_Filter has to be able to
        // work in place. A nonzero result is logged and the rebuild goes on with the rows in the
        // list.
        if (PointerList_Filter(source, &screen->filteredRows, step.keep, screen) != 0) {
            SPDLOG_WARN("creature list: more than {} rows after a filter", screen->filteredRows.capacity);
        }
        source = &screen->filteredRows;
        // The count is copied before the items are set, so the scroll list starts from the new
        // length. If 100 rows shrink to 40 and then 7, the view is set to 40 and then to 7.
        screen->filteredRowTable.count = screen->filteredRows.count;
        ScrollList_SetItems(&screen->list, &screen->filteredRowTable, screen->rowFlags);
    }
    // Comes last because it sorts the list that the calls above have put on display.
    LabPCList_SortCurrentItems(screen);
}

} // extern "C"
