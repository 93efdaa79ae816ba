/*
 * Finds where a species lives and keeps the map's run state: a scan files each matching encounter
 * under its area, input steps between the areas that got a match, and the frame update eases the
 * camera before the display lists are rebuilt. The functions share sMap, which the drawing code
 * reaches through Catalon_AreaMapState. The scan has to run before input or label composition,
 * which read the areas it fills.
 */
#include "game/modes/catalon/catalon_area_map.h"

#include "game/input/controller.h"
#include "game/modes/services/audio_calls.h"
#include "lumo/utils/StateRecords.h"
#include "port/text/text_format.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace CatalonAreaMapFragment {

constexpr u16 kMapA = 0x8000;
constexpr u16 kMapB = 0x4000;
constexpr u16 kMapR = 0x0010;
constexpr u16 kMapUp = 0x0800;
constexpr u16 kMapDown = 0x0400;
constexpr s32 kMapSoundCursor = 1;
constexpr s32 kMapSoundOpen = 2;
constexpr s32 kMapSoundClose = 3;
constexpr s32 kMapSoundZoomIn = 25;
constexpr s32 kMapSoundZoomOut = 26;
constexpr f32 kMapEaseStart = 8.0f;
constexpr f32 kMapEaseMovingDistance = 200.0f;
constexpr s32 kMapGroups = 7;
constexpr s32 kMapCirvan = 3;

CatalonAreaMapState sMap;
// Nothing reads this bool; its initialiser makes the registration run during static
// initialisation, after sMap above it.
[[maybe_unused]] const bool kCatalonAreaMapRegistered = Lumo::StateRecords::Register("catalon, area map", sMap);

// The area (1-36) of a slot, 0 for a slot or table outside the map.
s32 MapAreaOfSlot(s32 slot) {
    if (slot < 0 || slot >= CATALON_MAP_AREAS) {
        return 0;
    }
    const s32 area = gCatalonAreaMapData.slotToArea[slot];
    // A table still zeroed gives 0 for every slot, which stops callers from indexing an array with
    // area - 1 = -1.
    return area >= 1 && area <= CATALON_MAP_AREAS ? area : 0;
}

bool MapSlotHasSpecies(s32 slot) {
    const s32 area = MapAreaOfSlot(slot);
    return area != 0 && sMap.areas[area - 1].hasSpecies != 0;
}

// The slot of an area as the tables give it (slot + 1 stored), or the slot looked at when the table has none.
s32 MapSlotOfArea(s32 area, s32 fallback) {
    // Takes an area of 1-36. A stored 0 becomes -1 and so falls back to the given slot.
    const s32 stored = gCatalonAreaMapData.areaToSlot[area - 1] - 1;
    return stored >= 0 && stored < CATALON_MAP_AREAS ? stored : fallback;
}

// Tries the other 35 slots in the direction of step (1 or -1) and returns slot itself when none
// has the species, so the start is not tested. The second remainder keeps a backward step in
// range: from slot 0, -1 % 36 is -1, and adding 36 gives 35.
s32 MapFindArea(s32 slot, s32 step) {
    for (s32 k = 1; k < CATALON_MAP_AREAS; k++) {
        const s32 at = ((slot + step * k) % CATALON_MAP_AREAS + CATALON_MAP_AREAS) % CATALON_MAP_AREAS;
        if (MapSlotHasSpecies(at)) {
            return MapSlotOfArea(MapAreaOfSlot(at), at);
        }
    }
    return slot;
}

// The area must be 1-36, which the scan checks first. The encounter's address is stored, not a
// copy, so the encounter tables must stay in place until the next scan or reset.
void MapAddEntry(s32 area, const CatalonEncounter* encounter, s32 location, s32 species) {
    CatalonMapArea& a = sMap.areas[area - 1];
    a.hasSpecies = 1;
    // The record keeps five entries; the data may name more, which are left out.
    if (a.count >= CATALON_MAP_AREA_ENTRIES) {
        SPDLOG_WARN("catalon area map: area {} lists species {} at more than {} places; location {} left out", area,
                    species, CATALON_MAP_AREA_ENTRIES, location);
        return;
    }
    a.encounters[a.count] = encounter;
    a.locations[a.count] = static_cast<s16>(location);
    a.count++;
}

// When no other area has the species, next equals the current slot, so there is neither sound nor
// a new ease.
void MapSelectStep(s32 next) {
    sMap.prevSelectedSlot = sMap.selectedSlot;
    sMap.selectedSlot = next;
    if (sMap.selectedSlot != sMap.prevSelectedSlot) {
        AudioService_Calls()->playSoundEffect(kMapSoundCursor);
        Catalon_ResetCameraEase();
    }
}

void Reset() {
    sMap = {};
}

} // namespace CatalonAreaMapFragment

extern "C" {

CatalonAreaMapData gCatalonAreaMapData = {};

CatalonAreaMapState* Catalon_AreaMapState(void) {
    return &CatalonAreaMapFragment::sMap;
}

// Counts the tier starts that rate has reached, so the result is 0-7 and fits tierTexts. A rate of
// 25 passes 2, 6, 11 and 21 but not 41, giving tier 4; rates below 2 give 0, and 100 or more give
// 7.
s32 Catalon_GetEncounterRateTier(s32 rate) {
    static constexpr s32 kTierStarts[CATALON_MAP_TIERS - 1] = {2, 6, 11, 21, 41, 81, 100};
    s32 tier = 0;
    while (tier < CATALON_MAP_TIERS - 1 && rate >= kTierStarts[tier]) {
        tier++;
    }
    return tier;
}

void Catalon_ScanMapAreas(s32 species, s32 category) {
    using namespace CatalonAreaMapFragment;
    for (CatalonMapArea& a : sMap.areas) {
        a = CatalonMapArea{};
    }
    sMap.habitatUnknown = 1;
    sMap.category = category;
    // A category outside 0-3 reads table 3, while sMap.category keeps the value as passed.
    const s32 table = category >= 0 && category < CATALON_MAP_CATEGORIES ? category : kMapCirvan;
    for (s32 i = 0; i < CATALON_MAP_LOCATIONS; i++) {
        const u16 slot = gCatalonAreaMapData.locationToSlot[i];
        if ((slot & CATALON_MAP_NO_AREA) != 0) {
            continue;
        }
        const s32 area = MapAreaOfSlot(slot);
        const CatalonEncounter* list = gCatalonAreaMapData.encounters[table][i];
        if (area == 0 || list == nullptr) {
            continue;
        }
        s32 n = 0;
        // The count is tested first, so a list without an end mark is read no further than entry
        // 63.
        for (; n < CATALON_MAP_MAX_ENCOUNTERS && (list[n].species & CATALON_MAP_END) == 0; n++) {
            if (list[n].species == species) {
                MapAddEntry(area, &list[n], i, species);
                // A species listed twice at one location makes two entries. This is also cleared
                // when the area was full and the entry was left out.
                sMap.habitatUnknown = 0;
            }
        }
        if (n == CATALON_MAP_MAX_ENCOUNTERS) {
            SPDLOG_WARN("catalon area map: the encounters of location {} have no end; read {} of them", i, n);
        }
    }
}

s32 Catalon_FindNextMapArea(s32 slot) {
    return CatalonAreaMapFragment::MapFindArea(slot, 1);
}

s32 Catalon_FindPrevMapArea(s32 slot) {
    return CatalonAreaMapFragment::MapFindArea(slot, -1);
}

s32 Catalon_CategoryTint(s32 category, Color_RGBA8* tint) {
    static constexpr Color_RGBA8 kTints[CATALON_MAP_CATEGORIES] = {
        {106, 40, 20, 200}, {0, 44, 0, 200}, {0, 0, 139, 200}, {160, 160, 0, 200}};
    if (category < 0 || category >= CATALON_MAP_CATEGORIES) {
        return 0;
    }
    *tint = kTints[category];
    return 1;
}

void Catalon_ResetCameraEase(void) {
    CatalonAreaMapFragment::sMap.cameraEaseDivisor = CatalonAreaMapFragment::kMapEaseStart;
    CatalonAreaMapFragment::sMap.cameraSettledFrames = 0;
}

// Falls from 8 by 0.5 a call: the 14th call reaches 1, and from the 15th on it is held there while
// the settled frames count up. The labels wait for that count.
void Catalon_UpdateCameraEaseSpeed(void) {
    using namespace CatalonAreaMapFragment;
    sMap.cameraEaseDivisor -= 0.5f;
    if (sMap.cameraEaseDivisor < 1.0f) {
        sMap.cameraEaseDivisor = 1.0f;
        sMap.cameraSettledFrames++;
    }
}

// Moves each axis by its distance over the divisor, so 800 away at divisor 8 moves 100, and lands
// exactly once less than 1 away. cameraMoving is judged on the distance before the step and
// rewritten on each call, so the last call in a frame decides it.
void Catalon_EaseVec3Toward(Vec3f* current, const Vec3f* target) {
    using namespace CatalonAreaMapFragment;
    f32* c[3] = {&current->x, &current->y, &current->z};
    const f32 t[3] = {target->x, target->y, target->z};
    // After a reset the divisor is 0; this floor prevents a division by zero and a step past the
    // target.
    const f32 divisor = sMap.cameraEaseDivisor >= 1.0f ? sMap.cameraEaseDivisor : 1.0f;
    bool far = false;
    for (s32 i = 0; i < 3; i++) {
        const f32 d = t[i] - *c[i];
        if (std::fabs(d) < 1.0f) {
            *c[i] = t[i];
        } else {
            *c[i] += d / divisor;
        }
        far = far || std::fabs(d) >= kMapEaseMovingDistance;
    }
    sMap.cameraMoving = far ? 1 : 0;
}

s32 Catalon_HandleAreaMapInput(void) {
    using namespace CatalonAreaMapFragment;
    // Tested before habitatUnknown so that the player can also leave when there are no areas to
    // show.
    if (sMap.zoomed == 0 && Cont_Player1Pressed(kMapB)) {
        return -1;
    }
    if (sMap.habitatUnknown != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kMapR)) {
        sMap.tobikMapShown = sMap.tobikMapShown != 0 ? 0 : 1;
        AudioService_Calls()->playSoundEffect(sMap.tobikMapShown != 0 ? kMapSoundOpen : kMapSoundClose);
    }
    if (Cont_Player1Pressed(kMapUp)) {
        MapSelectStep(Catalon_FindNextMapArea(sMap.selectedSlot));
    }
    if (Cont_Player1Pressed(kMapDown)) {
        MapSelectStep(Catalon_FindPrevMapArea(sMap.selectedSlot));
    }
    // Pressing A and B together while zoomed only zooms out, since A sits in the else branch.
    if (sMap.zoomed != 0 && Cont_Player1Pressed(kMapB)) {
        sMap.zoomed = 0;
        sMap.cameraMoving = 1;
        AudioService_Calls()->playSoundEffect(kMapSoundZoomOut);
        // Equal slots keep the area's name on screen during the zoom; the drawing code hides it
        // when they differ and the camera is moving.
        sMap.prevSelectedSlot = sMap.selectedSlot;
        Catalon_ResetCameraEase();
    } else if (sMap.zoomed == 0 && Cont_Player1Pressed(kMapA)) {
        sMap.zoomed = 1;
        sMap.tobikMapShown = 0;
        AudioService_Calls()->playSoundEffect(kMapSoundZoomIn);
        sMap.prevSelectedSlot = sMap.selectedSlot;
        Catalon_ResetCameraEase();
    }
    return 0;
}

void Catalon_UpdateAreaMapFrame(void) {
    using namespace CatalonAreaMapFragment;
    const CatalonAreaMapData& data = gCatalonAreaMapData;
    const s32 area = MapAreaOfSlot(sMap.selectedSlot);
    if (sMap.zoomed != 0 && area != 0) {
        const Vec3f p = data.pinPositions[area - 1];
        const Vec3f eye = {p.x, p.y + 1000.0f, p.z + 700.0f};
        Catalon_EaseVec3Toward(&sMap.cameraTarget, &p);
        Catalon_EaseVec3Toward(&sMap.cameraEye, &eye);
    } else {
        Catalon_EaseVec3Toward(&sMap.cameraTarget, &data.overviewTarget);
        Catalon_EaseVec3Toward(&sMap.cameraEye, &data.overviewEye);
    }
    // Lowered after both easing calls so that target and eye use the same divisor in a frame.
    Catalon_UpdateCameraEaseSpeed();
    Catalon_SetAreaMapCamera();
    sMap.frameCounter++;
    Catalon_BuildTobikMapDisplayList();
    Catalon_BuildAreaPinsDisplayList();
    Catalon_BuildTobikMapMarkersDisplayList();
    Catalon_BuildLabelFramesDisplayList();
}

void Catalon_NoteFormatted(const char* dst, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Port_Text_NoteFormatted(dst, fmt, ap);
    va_end(ap);
}

// Fills labels in scan order, then sorts their indexes into labelOrder. The entries hold pointers
// from the scan, and an area of 0 leaves no labels.
s32 Catalon_ComposeAreaLabels(void) {
    using namespace CatalonAreaMapFragment;
    const CatalonAreaMapData& data = gCatalonAreaMapData;
    sMap.labelCount = 0;
    const s32 area = MapAreaOfSlot(sMap.selectedSlot);
    if (area == 0) {
        return 0;
    }
    const CatalonMapArea& a = sMap.areas[area - 1];
    const s32 n = std::clamp<s32>(a.count, 0, CATALON_MAP_AREA_ENTRIES);
    for (s32 i = 0; i < n; i++) {
        const CatalonEncounter& e = *a.encounters[i];
        const s32 location = std::clamp<s32>(a.locations[i], 0, CATALON_MAP_LOCATIONS - 1);
        // One byte longer than the table's field, so a name filling all 10 bytes still ends in a
        // zero.
        char name[sizeof data.locations[0].name + 1] = {};
        std::memcpy(name, data.locations[location].name, strnlen(data.locations[location].name, sizeof name - 1));
        const char* tier = data.tierTexts[Catalon_GetEncounterRateTier(e.rate)];
        char tierText[sizeof data.tierTexts[0] + 1] = {};
        std::memcpy(tierText, tier, strnlen(tier, sizeof tierText - 1));
        const bool range = e.maxLevel != e.minLevel;
        // The two formats take different arguments: the range one also expects the range word and
        // the highest level, so the calls below must stay matched to this choice.
        const char* format = data.labelFormats[n > 1 ? 1 : 0][range ? 1 : 0];
        CatalonAreaLabel& label = sMap.labels[i];
        label = CatalonAreaLabel{};
        const char* level = data.levelWord != nullptr ? data.levelWord : "";
        const char* rangeWord = data.rangeWord != nullptr ? data.rangeWord : "";
        if (format != nullptr) {
            // The label holds 46 bytes: a long location name or tier text is cut, never written past.
            if (range) {
                std::snprintf(label.text, sizeof label.text, format, name, level, e.minLevel, rangeWord, e.maxLevel,
                              tierText);
                Catalon_NoteFormatted(label.text, format, name, level, e.minLevel, rangeWord, e.maxLevel, tierText);
            } else {
                std::snprintf(label.text, sizeof label.text, format, name, level, e.minLevel, tierText);
                Catalon_NoteFormatted(label.text, format, name, level, e.minLevel, tierText);
            }
        }
        const s32 length = static_cast<s32>(strnlen(label.text, sizeof label.text));
        // Five per character plus 50, rounded down to a multiple of 8: 20 characters give 150,
        // then 144.
        label.width = static_cast<s16>((5 * length + 50) & ~7);
        sMap.labelWidth = label.width;
    }
    s32 k = 0;
    // One pass per group keeps scan order within a group: entries of groups 4, 0, 4 come out as 1,
    // 0, 2. An entry whose group is outside 0-6 gets no place, so labelCount can be below the
    // returned n.
    for (s32 group = 0; group < kMapGroups; group++) {
        for (s32 i = 0; i < n; i++) {
            if (data.locations[std::clamp<s32>(a.locations[i], 0, CATALON_MAP_LOCATIONS - 1)].group == group) {
                sMap.labelOrder[k++] = i;
            }
        }
    }
    sMap.labelCount = k;
    return n;
}

} // extern "C"
