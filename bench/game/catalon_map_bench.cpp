// Speed of the Catalon area map's load scan: one species looked up in the encounter lists of all 59 handheld
// locations, with the handheld edition's density (12 encounters a location, the species met at a dozen of them).
// Goal: under 50 us. BM_EncounterListWalk, the same lists walked once without filling any area, is its same-run
// reference.

#include "game/modes/catalon/catalon_area_map.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr s32 kMapBenchPerLocation = 12;
constexpr s16 kMapBenchSpecies = 16;

class MapBenchTables {
public:
    MapBenchTables() {
        mSaved = gCatalonAreaMapData;
        CatalonAreaMapData& d = gCatalonAreaMapData;
        d = CatalonAreaMapData{};
        for (s32 s = 0; s < CATALON_MAP_AREAS; s++) {
            d.slotToArea[s] = static_cast<s16>((s * 7) % CATALON_MAP_AREAS + 1);
            d.areaToSlot[(s * 7) % CATALON_MAP_AREAS] = static_cast<s16>(s + 1);
        }
        mLists.resize(CATALON_MAP_CATEGORIES * CATALON_MAP_LOCATIONS);
        for (s32 i = 0; i < CATALON_MAP_LOCATIONS; i++) {
            d.locationToSlot[i] = i % 10 == 9 ? CATALON_MAP_NO_AREA : static_cast<u16>(i % CATALON_MAP_AREAS);
            for (s32 c = 0; c < CATALON_MAP_CATEGORIES; c++) {
                std::vector<CatalonEncounter>& list = mLists[c * CATALON_MAP_LOCATIONS + i];
                for (s32 k = 0; k < kMapBenchPerLocation; k++) {
                    const s16 species =
                        (i + k + c) % 5 == 0 ? kMapBenchSpecies : static_cast<s16>(20 + (i * 13 + k) % 120);
                    list.push_back(
                        {species, static_cast<s16>(2 + k), static_cast<s16>(5 + k), static_cast<s16>(k * 8)});
                }
                list.push_back({static_cast<s16>(0x8000), 0, 0, 0});
                d.encounters[c][i] = list.data();
            }
        }
    }
    ~MapBenchTables() { gCatalonAreaMapData = mSaved; }

private:
    CatalonAreaMapData mSaved{};
    std::vector<std::vector<CatalonEncounter>> mLists;
};

void BM_AreaMapLoadScan(benchmark::State& state) {
    MapBenchTables tables;
    for (auto _ : state) {
        Catalon_ScanMapAreas(kMapBenchSpecies, 1);
        benchmark::DoNotOptimize(Catalon_FindNextMapArea(0));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(Catalon_AreaMapState()->areas[0].count);
}
BENCHMARK(BM_AreaMapLoadScan);

void BM_EncounterListWalk(benchmark::State& state) {
    MapBenchTables tables;
    for (auto _ : state) {
        s32 found = 0;
        for (s32 i = 0; i < CATALON_MAP_LOCATIONS; i++) {
            for (const CatalonEncounter* e = gCatalonAreaMapData.encounters[1][i]; (e->species & 0x8000) == 0; e++) {
                found += e->species == kMapBenchSpecies ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_EncounterListWalk);

} // namespace
