/*
 * Exercises the area map's logic without drawing it: finding the areas that hold a species, moving
 * the selection, zooming, composing labels, easing the camera and tinting frames. The fixture
 * swaps the global map tables and the player 1 controller for its own and records sound ids in a
 * list. A test first adds encounters with Meet, then calls Load to scan them and select a starting
 * slot, and from there sends buttons through Press or calls a function directly. Because the map
 * code reads globals, TearDown puts the tables and the controller back.
 */
#include "fakes/AudioServices.h"
#include "fakes/LogCapture.h"
#include "fakes/ServiceLog.h"

#include "game/input/controller.h"
#include "game/modes/catalon/catalon_area_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CatalonAreaMapTesting {

constexpr u16 kMapTestA = 0x8000;
constexpr u16 kMapTestB = 0x4000;
constexpr u16 kMapTestUp = 0x0800;
constexpr u16 kMapTestDown = 0x0400;
// As an s16 this is -32768; Meet writes it in the species field to close a list.
constexpr s16 kMapTestEnd = static_cast<s16>(0x8000);

// Outside the fixture because the sound callback is a lambda without captures, which can only
// reach static storage. It outlives each test, so SetUp empties it.
std::vector<int> sMapTestSounds;

// Synthetic tables: slot s is area s + 1, locations 0-35 lie in slots 0-35 (location i in slot i), 36-58 have no
// area. Encounter lists are built per location and category by the tests.
class CatalonAreaMap : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = gCatalonAreaMapData;
        gCatalonAreaMapData = CatalonAreaMapData{};
        CatalonAreaMapData& d = gCatalonAreaMapData;
        for (s32 s = 0; s < CATALON_MAP_AREAS; s++) {
            d.slotToArea[s] = static_cast<s16>(s + 1);
            d.areaToSlot[s] = static_cast<s16>(s + 1);
            std::snprintf(d.areaNames[s], sizeof d.areaNames[s], "AREA%d", s);
        }
        for (s32 i = 0; i < CATALON_MAP_LOCATIONS; i++) {
            d.locationToSlot[i] = i < CATALON_MAP_AREAS ? static_cast<u16>(i) : CATALON_MAP_NO_AREA;
            std::snprintf(d.locations[i].name, sizeof d.locations[i].name, "LOC%d", i);
        }
        static const char* const kTiers[CATALON_MAP_TIERS] = {"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7"};
        for (s32 t = 0; t < CATALON_MAP_TIERS; t++) {
            std::snprintf(d.tierTexts[t], sizeof d.tierTexts[t], "%s", kTiers[t]);
        }
        // The second index separates a single level from a range: with the words below, level 5
        // reads "L5" and levels 6 to 8 read "L6-8".
        d.labelFormats[0][0] = d.labelFormats[1][0] = "%s %s%d %s";
        d.labelFormats[0][1] = d.labelFormats[1][1] = "%s %s%d%s%d %s";
        d.levelWord = "L";
        d.rangeWord = "-";
        // One list for each pair of category and location, flattened into one vector. These lists
        // own the entries that the game's table points to, so they must live as long as the test.
        mLists.assign(CATALON_MAP_CATEGORIES * CATALON_MAP_LOCATIONS, {});
        sMapTestSounds.clear();
        mAudio.Table().playSoundEffect = [](s32 id) {
            sMapTestSounds.push_back(id);
            return 0;
        };
        CatalonAreaMapFragment::Reset();
        mSavedController = gPlayer1Controller;
        gPlayer1Controller = &mPad;
    }
    void TearDown() override {
        // Both globals lead into the fixture, the controller to mPad and the tables to mLists, and
        // would dangle once it is destroyed.
        gPlayer1Controller = mSavedController;
        gCatalonAreaMapData = mSaved;
        CatalonAreaMapFragment::Reset();
    }
    // Adds an encounter of `species` at `location` to the category's table (ended again after it).
    void Meet(s32 category, s32 location, s16 species, s16 minLevel, s16 maxLevel, s16 rate) {
        std::vector<CatalonEncounter>& list = mLists[category * CATALON_MAP_LOCATIONS + location];
        // A list that already has entries ends in a marker, which must go before the next entry:
        // {a, end} becomes {a, b, end}.
        if (!list.empty()) {
            list.pop_back();
        }
        list.push_back({species, minLevel, maxLevel, rate});
        list.push_back({kMapTestEnd, 0, 0, 0});
        // Stored again after every addition, since push_back may move the vector's storage.
        gCatalonAreaMapData.encounters[category][location] = list.data();
    }
    // Acts as one frame of input: the buttons are cleared after the call so that they do not
    // repeat. The handler's result is dropped.
    void Press(u16 buttons) {
        mPad.buttonPressed = buttons;
        Catalon_HandleAreaMapInput();
        mPad.buttonPressed = 0;
    }
    CatalonAreaMapState& Map() { return *Catalon_AreaMapState(); }
    void Load(s32 species, s32 category) {
        Catalon_ScanMapAreas(species, category);
        // The search goes on from slot 0, so a species in slots 3, 9 and 30 starts at 3. The
        // previous selection is set to the same slot.
        Map().selectedSlot = Map().prevSelectedSlot = Catalon_FindNextMapArea(0);
        Catalon_ResetCameraEase();
    }

    // Must stay above mAudio, which is constructed from it: members are initialised in declaration
    // order.
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    CatalonAreaMapData mSaved{};
    std::vector<std::vector<CatalonEncounter>> mLists;
    Controller mPad{};
    Controller* mSavedController = nullptr;
};

TEST(CatalonAreaMapTiers, RatesFallIntoTheirTiers) {
    // The pairs sit on both sides of each limit: tiers 0 to 6 end at 1, 5, 10, 20, 40, 80 and 99.
    // Rates below 1 fall into tier 0 and rates above 100 into tier 7.
    const std::vector<std::pair<int, int>> cases = {{1, 0},  {2, 1},   {5, 1},  {6, 2},  {10, 2}, {11, 3},
                                                    {20, 3}, {21, 4},  {40, 4}, {41, 5}, {80, 5}, {81, 6},
                                                    {99, 6}, {100, 7}, {0, 0},  {-3, 0}, {500, 7}};
    for (const auto& [rate, tier] : cases) {
        EXPECT_EQ(Catalon_GetEncounterRateTier(rate), tier) << rate;
    }
}

TEST_F(CatalonAreaMap, OneAreaKeepsItsSlotWithoutASound) {
    Meet(2, 7, 25, 3, 5, 20);
    Load(25, 2);
    EXPECT_EQ(Map().habitatUnknown, 0);
    EXPECT_EQ(Map().selectedSlot, 7);
    Press(kMapTestUp);
    Press(kMapTestDown);
    // Both directions at once must leave the slot alone too.
    Press(kMapTestUp | kMapTestDown);
    EXPECT_EQ(Map().selectedSlot, 7);
    EXPECT_TRUE(sMapTestSounds.empty());
}

TEST_F(CatalonAreaMap, UpAndDownCycleThroughTheAreasWithTheSpecies) {
    for (s32 location : {3, 9, 30}) {
        Meet(1, location, 4, 10, 10, 5);
    }
    Load(4, 1);
    EXPECT_EQ(Map().selectedSlot, 3);
    // The third press wraps from 30 to 3, and the Down press after it wraps back to 30.
    const std::vector<s32> up = {9, 30, 3};
    for (const s32 slot : up) {
        Press(kMapTestUp);
        EXPECT_EQ(Map().selectedSlot, slot);
    }
    Press(kMapTestDown);
    EXPECT_EQ(Map().selectedSlot, 30);
    EXPECT_EQ(sMapTestSounds, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(Map().cameraEaseDivisor, 8.0f);
}

// Slots 1-35 are tried first; the species' only area in slot 0 is found last, and kept.
TEST_F(CatalonAreaMap, AnAreaOnlyInSlotZeroStartsSelected) {
    Meet(0, 0, 150, 70, 70, 1);
    Load(150, 0);
    EXPECT_EQ(Map().selectedSlot, 0);
}

// Without a cartridge the Cirvan table is used; an unknown habitat leaves only B working.
TEST_F(CatalonAreaMap, NoCartridgeReadsTheCirvanTable) {
    // Category 4 is given no list here, so slot 12 can only be marked through category 3. The
    // entry in category 0 must not mark slot 13.
    Meet(3, 12, 60, 20, 25, 50);
    Meet(0, 13, 60, 20, 25, 50);
    Load(60, 4);
    EXPECT_EQ(Map().areas[12].hasSpecies, 1);
    EXPECT_EQ(Map().areas[13].hasSpecies, 0);
    Load(61, 4);
    EXPECT_EQ(Map().habitatUnknown, 1);
    Press(kMapTestA);
    Press(kMapTestUp);
    EXPECT_EQ(Map().zoomed, 0);
    EXPECT_TRUE(sMapTestSounds.empty());
    // Set by hand because this check needs the handler's result, which Press drops.
    mPad.buttonPressed = kMapTestB;
    EXPECT_EQ(Catalon_HandleAreaMapInput(), -1);
}

// An area's record keeps five entries; the data may name more, which are left out with a log line.
TEST_F(CatalonAreaMap, AnAreaKeepsItsFirstFiveEntries) {
    // The levels 10 to 16 record the order of the entries: level 14 at index 4 shows that the
    // first five stayed. The two left out give one log line each.
    for (s32 i = 0; i < 7; i++) {
        Meet(0, 5, 33, static_cast<s16>(10 + i), static_cast<s16>(10 + i), 30);
    }
    // Has to exist before Load, whose scan writes the lines.
    Fakes::LogCapture log;
    Load(33, 0);
    const CatalonMapArea& area = Map().areas[5];
    EXPECT_EQ(area.count, CATALON_MAP_AREA_ENTRIES);
    EXPECT_EQ(area.encounters[4]->minLevel, 14);
    EXPECT_EQ(area.locations[4], 5);
    EXPECT_EQ(log.Count("more than 5 places"), 2u);
}

// Zooming out sets the camera moving at once, so the labels go before the camera starts back.
TEST_F(CatalonAreaMap, ZoomingOutStopsTheLabelsAtOnce) {
    Meet(0, 2, 7, 4, 4, 90);
    Load(7, 0);
    Press(kMapTestA);
    EXPECT_EQ(Map().zoomed, 1);
    EXPECT_EQ(Map().cameraMoving, 0);
    Press(kMapTestB);
    EXPECT_EQ(Map().zoomed, 0);
    EXPECT_EQ(Map().cameraMoving, 1);
    EXPECT_EQ(sMapTestSounds, (std::vector<int>{25, 26}));
}

// Labels are cut to their 46 bytes, whatever the location name, tier text and format make of them; their order
// follows the locations' groups, entries in order within a group.
TEST_F(CatalonAreaMap, LabelsAreBoundedAndOrderedByGroup) {
    CatalonAreaMapData& d = gCatalonAreaMapData;
    // Locations 40 and 41 have no area by default; placing them in slot 4 beside location 4 gives
    // one area three labels.
    d.locationToSlot[40] = 4;
    d.locationToSlot[41] = 4;
    d.locations[4].group = 2;
    d.locations[40].group = 0;
    d.locations[41].group = 2;
    std::memset(d.locations[41].name, 'N', sizeof d.locations[41].name); // no terminator
    std::memset(d.tierTexts[7], 'T', sizeof d.tierTexts[7]);
    d.labelFormats[1][1] = "%s %s%d%s%d %s and a long tail that does not fit";
    Meet(0, 4, 9, 5, 5, 1);
    Meet(0, 40, 9, 6, 8, 100);
    Meet(0, 41, 9, 30, 40, 100);
    Load(9, 0);
    Map().selectedSlot = 4;
    ASSERT_EQ(Catalon_ComposeAreaLabels(), 3);
    EXPECT_EQ(std::string(Map().labels[0].text), "LOC4 L5 T0");
    EXPECT_EQ(std::string(Map().labels[1].text).substr(0, 15), "LOC40 L6-8 TTTT");
    EXPECT_EQ(std::strlen(Map().labels[2].text), static_cast<size_t>(CATALON_MAP_LABEL_BYTES - 1));
    // The text has 10 characters; 5 * 10 + 50 = 100, rounded down to a multiple of 8, gives 96.
    EXPECT_EQ(Map().labels[0].width, (5 * 10 + 50) & ~7);
    EXPECT_EQ(Map().labelWidth, Map().labels[2].width);
    // The order holds indices into labels, which stay in location order themselves. Group 0
    // (location 40, index 1) comes first, then group 2 with indices 0 and 2.
    EXPECT_EQ(std::vector<s32>(Map().labelOrder, Map().labelOrder + Map().labelCount), (std::vector<s32>{1, 0, 2}));
}

TEST_F(CatalonAreaMap, CameraEasesAndSettles) {
    Map().cameraEaseDivisor = 8.0f;
    Vec3f at = {0, 0, 0};
    const Vec3f to = {1600, 0.5f, -8};
    Catalon_EaseVec3Toward(&at, &to);
    // Each step covers the distance divided by the divisor: 1600 / 8 = 200 and -8 / 8 = -1. The
    // 0.5 on y is small enough to be taken whole.
    EXPECT_FLOAT_EQ(at.x, 200.0f);
    EXPECT_FLOAT_EQ(at.y, 0.5f);
    EXPECT_FLOAT_EQ(at.z, -1.0f);
    EXPECT_EQ(Map().cameraMoving, 1);
    // Fourteen updates bring the divisor from 8 down to 1 without counting a settled frame; the
    // fifteenth counts the first.
    for (s32 i = 0; i < 14; i++) {
        Catalon_UpdateCameraEaseSpeed();
    }
    EXPECT_EQ(Map().cameraEaseDivisor, 1.0f);
    EXPECT_EQ(Map().cameraSettledFrames, 0);
    Catalon_UpdateCameraEaseSpeed();
    EXPECT_EQ(Map().cameraSettledFrames, 1);
    // The distance before the step decides: the step that arrives still counts as moving.
    Catalon_EaseVec3Toward(&at, &to);
    // With the divisor at 1 the step takes all of the remaining 1400, so the match is exact.
    EXPECT_EQ(at.x, to.x);
    EXPECT_EQ(Map().cameraMoving, 1);
    Catalon_EaseVec3Toward(&at, &to);
    EXPECT_EQ(Map().cameraMoving, 0);
}

TEST(CatalonAreaMapTint, CategoriesTintTheFilledFrames) {
    Color_RGBA8 tint{1, 2, 3, 4};
    EXPECT_EQ(Catalon_CategoryTint(2, &tint), 1);
    EXPECT_EQ((std::vector<int>{tint.r, tint.g, tint.b, tint.a}), (std::vector<int>{0, 0, 139, 200}));
    EXPECT_EQ(Catalon_CategoryTint(0, &tint), 1);
    EXPECT_EQ((std::vector<int>{tint.r, tint.g, tint.b, tint.a}), (std::vector<int>{106, 40, 20, 200}));
    // A category without a tint returns 0 and leaves the colour untouched, so red is still the 106
    // from category 0.
    EXPECT_EQ(Catalon_CategoryTint(4, &tint), 0);
    EXPECT_EQ(tint.r, 106);
}

} // namespace CatalonAreaMapTesting
