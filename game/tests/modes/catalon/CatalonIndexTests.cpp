#include "game/modes/catalon/catalon.h"

#include "fakes/FrameArena.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/gfx/gfx_rect.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/records/tobik_data.h"
#include "port/text/text_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CatalonTesting {

// Port 2 holds a cartridge save whose encyclopedia bits the test sets; the port record and the species tables are
// put back afterwards.
class CatalonSave : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedPort = gTobikSavePorts.D_800AD210[kPort];
        std::memcpy(mSavedTables.data(), D_8006B8C4, sizeof D_8006B8C4);
        std::memcpy(mSavedRecords.data(), D_80064C5C, sizeof D_80064C5C);
        gTobikSavePorts.D_800AD210[kPort] = TobikSavePort{};
        gTobikSavePorts.D_800AD210[kPort].flags = TOBIK_SAVE_FLAG_MAIN;
        gTobikSavePorts.D_800AD210[kPort].mainData = mMain.data();
        CatalonFragment::Reset();
        gCatalon.tobikPort = kPort;
    }
    void TearDown() override {
        CatalonFragment::Reset();
        gTobikSavePorts.D_800AD210[kPort] = mSavedPort;
        std::memcpy(D_8006B8C4, mSavedTables.data(), sizeof D_8006B8C4);
        std::memcpy(D_80064C5C, mSavedRecords.data(), sizeof D_80064C5C);
    }
    static void Set(s32 species, s32 level) { TobikSave_SetSeenOwnedBits(kPort, species, level); }

    static constexpr s32 kPort = 2;
    std::array<u8, TOBIK_MAIN_DATA_SIZE> mMain{};
    TobikSavePort mSavedPort{};
    std::array<u8, TOBIK_INDEX_TABLE_SIZE> mSavedTables{};
    std::array<u8, sizeof D_80064C5C> mSavedRecords{};
};

TEST_F(CatalonSave, ProgressLevelsAndCountsFollowTheCartridgeBits) {
    struct Case {
        s32 species;
        s32 level;
    };
    const Case cases[] = {{1, 1}, {25, 2}, {150, 3}, {151, 3}, {7, 0}};
    for (const Case c : cases) {
        Set(c.species, c.level);
    }
    for (const Case c : cases) {
        EXPECT_EQ(Catalon_GetProgressLevel(c.species), c.level) << c.species;
    }
    for (const s32 outside : {0, -1, 152, 255}) {
        EXPECT_EQ(Catalon_GetProgressLevel(outside), 0) << outside;
    }
    s32 counts[3] = {-1, -1, -1};
    Catalon_GetCounts(counts);
    EXPECT_EQ(counts[0], 4) << "seen";
    EXPECT_EQ(counts[1], 3) << "owned";
    EXPECT_EQ(counts[2], 2) << "held";
    EXPECT_EQ(Catalon_GetHighestSeenSpeciesIndex(), 151);

    gCatalon.tobikPort = -1;
    Catalon_GetCounts(counts);
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 0);
    EXPECT_EQ(Catalon_GetProgressLevel(25), 0);
    EXPECT_EQ(Catalon_GetHighestSeenSpeciesIndex(), 0);
}

// In name order a row takes the species of the syllabary table; an entry outside 1-151 (a broken table) gives no
// species at all, so no record is read for it.
TEST_F(CatalonSave, NameOrderRowsNeverNameASpeciesOutsideTheTable) {
    constexpr s32 kKanaOrderAt = 399;
    D_8006B8C4[kKanaOrderAt + 1] = 42;
    D_8006B8C4[kKanaOrderAt + 2] = 0;
    D_8006B8C4[kKanaOrderAt + 3] = 200;
    Catalon_InitListWindow(&gCatalon.indexScreen.listWindow, 54, 85);
    EXPECT_EQ(Catalon_SpeciesOfRow(0), 1);
    EXPECT_EQ(Catalon_SpeciesOfRow(150), 151);
    EXPECT_EQ(Catalon_SpeciesOfRow(151), 0);
    EXPECT_EQ(Catalon_SpeciesOfRow(-1), 0);
    gCatalon.indexScreen.listWindow.sortByKana = 1;
    EXPECT_EQ(Catalon_SpeciesOfRow(0), 42);
    EXPECT_EQ(Catalon_SpeciesOfRow(1), 0);
    EXPECT_EQ(Catalon_SpeciesOfRow(2), 0);
    EXPECT_EQ(Catalon_SpeciesInfo(0), nullptr);
    EXPECT_EQ(Catalon_SpeciesInfo(152), nullptr);
    EXPECT_EQ(Catalon_SpeciesInfo(151), &gSpeciesInfoTable[150]);
}

// The area map's stage draws into the menu stage's two 640 x 480 images, which also hold its pool, its load buffer
// and its depth image: each piece where the game puts it, none over another, all inside the two images.
TEST_F(CatalonSave, TheAreaMapStageDrawsIntoTheMenuImages) {
    constexpr size_t kMenuBytes = 640 * 480 * 2;
    constexpr size_t kMapBytes = 320 * 240 * 2;
    std::vector<u8> memory(2 * kMenuBytes + 64);
    u8* const base = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(memory.data()) + 63) & ~uintptr_t{63});
    std::array<GfxImage, 2> menuImages{};
    StageContext menu{};
    menu.renderTargetCount = 2;
    for (size_t i = 0; i < menuImages.size(); i++) {
        GfxImage_Initialize(&menuImages[i], 0, IMAGE_SIZE_BITS_16, 640, 480, base + i * kMenuBytes);
        menu.renderTargets[i] = &menuImages[i];
    }
    StageContext map{};
    map.renderTargetCount = 2;
    gCatalon.menuStageContext = &menu;
    gCatalon.areaMapStageContext = &map;
    Catalon_InitFramebuffers();

    u8* const first = base;
    u8* const second = base + kMenuBytes;
    ASSERT_NE(map.renderTargets[0], nullptr);
    ASSERT_NE(map.renderTargets[1], nullptr);
    const GfxImage* depth = map.renderTargets[0]->depth_p;
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(map.renderTargets[1]->depth_p, depth) << "one depth image serves both";
    const GfxImage* images[] = {map.renderTargets[0], map.renderTargets[1], depth};
    for (const GfxImage* image : images) {
        EXPECT_EQ(image->width, 320);
        EXPECT_EQ(image->height, 240);
        EXPECT_EQ(image->size, IMAGE_SIZE_BITS_16);
    }
    struct Piece {
        const char* what;
        const u8* start;
        size_t bytes;
    };
    const Piece pieces[] = {
        {"first image", map.renderTargets[0]->img_p, kMapBytes},
        {"pool", static_cast<const u8*>(gCatalon.areaMapPool), CATALON_AREA_MAP_POOL_SIZE},
        {"second image", map.renderTargets[1]->img_p, kMapBytes},
        {"load buffer", static_cast<const u8*>(gCatalon.areaMapLoadBuffer), CATALON_AREA_MAP_LOAD_SIZE},
        {"depth image", depth->img_p, kMapBytes},
    };
    EXPECT_EQ(pieces[0].start, first);
    EXPECT_EQ(pieces[2].start, second);
    EXPECT_EQ(pieces[4].start, second + 460800);
    for (size_t i = 0; i < std::size(pieces); i++) {
        const Piece& p = pieces[i];
        const bool inFirst = p.start >= first && p.start + p.bytes <= first + kMenuBytes;
        const bool inSecond = p.start >= second && p.start + p.bytes <= second + kMenuBytes;
        EXPECT_TRUE(inFirst || inSecond) << p.what;
        for (size_t j = i + 1; j < std::size(pieces); j++) {
            const Piece& q = pieces[j];
            EXPECT_TRUE(p.start + p.bytes <= q.start || q.start + q.bytes <= p.start) << p.what << " and " << q.what;
        }
    }
}

// Drawing with the UI and text fakes recording every text.
class CatalonDrawing : public CatalonSave {
protected:
    void SetUp() override {
        CatalonSave::SetUp();
        mSavedData = gCatalonData;
        gCatalonData.numberFormat = "No%03d";
        gCatalonData.tenthsFormat = "%d.";
        gCatalonData.categoryFormat = "%s KIND";
        gCatalonData.placeholder = "???";
    }
    void TearDown() override {
        gCatalonData = mSavedData;
        CatalonSave::TearDown();
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const std::string& c : mServices.Calls()) {
            if (c.rfind("print ", 0) == 0 || c.rfind("char ", 0) == 0) {
                texts.push_back(c);
            }
        }
        return texts;
    }
    void SetName(s32 species, const char* name) {
        const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name));
        std::memcpy(&D_80064C5C[species - 1][8], &address, sizeof address);
    }

    Fakes::ServiceLog mServices;
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    Fakes::FrameArena mArena{4096};
    CatalonData mSavedData{};
};

// The whole part with the overlay's format, the tenths digit as a glyph 84 pixels on.
TEST_F(CatalonDrawing, TenthsShowTheWholePartAndTheDigit) {
    struct Case {
        s32 tenths;
        const char* whole;
        s32 digit;
    };
    for (const Case c : {Case{7, "0.", '7'}, Case{1000, "100.", '0'}, Case{255, "25.", '5'}, Case{-3, "0.", '0'}}) {
        mServices.Clear();
        Catalon_DrawTenthsValue(100, 50, c.tenths);
        EXPECT_EQ(Texts(), (std::vector<std::string>{std::string("print 100,50 ") + c.whole,
                                                     "char 184,50," + std::to_string(c.digit)}))
            << c.tenths;
    }
}

// A species only seen shows its number, name and category, and placeholders for its height and weight; an owned
// one shows the values.
TEST_F(CatalonDrawing, TheEntryPanelHidesSizesUntilOwned) {
    static const char kName[] = "CRAWLER";
    static const char kKind[] = "WORM";
    SetName(12, kName);
    const auto kind = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(kKind));
    std::memcpy(&gSpeciesInfoTable[11].category, &kind, sizeof kind);
    gSpeciesInfoTable[11].catalonNumber = 12;
    gSpeciesInfoTable[11].heightTenths = 7;
    gSpeciesInfoTable[11].weightTenths = 1000;
    gCatalon.selectedCatalonIndex = 11;
    Set(12, 1);
    Catalon_DrawEntryInfo(0, 0);
    std::vector<std::string> seen = Texts();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "print 112,56 CRAWLER"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "print 8,106 WORM KIND"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "print 78,18 No012"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "print 121,142 ???"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "print 121,178 ???"), seen.end());

    mServices.Clear();
    Set(12, 2);
    Catalon_DrawEntryInfo(0, 0);
    const std::vector<std::string> owned = Texts();
    EXPECT_NE(std::find(owned.begin(), owned.end(), "print 121,142 0."), owned.end());
    EXPECT_NE(std::find(owned.begin(), owned.end(), "char 205,142,55"), owned.end());
    EXPECT_NE(std::find(owned.begin(), owned.end(), "print 121,178 100."), owned.end());
    EXPECT_NE(std::find(owned.begin(), owned.end(), "char 205,178,48"), owned.end());
}

// A category longer than the label buffer is cut inside it: the bytes after the buffer stay as they were.
TEST_F(CatalonDrawing, LabelsNeverRunPastTheirBuffer) {
    struct Guarded {
        char label[CATALON_LABEL_BYTES];
        char guard[64];
    } g{};
    std::memset(g.guard, 0x5A, sizeof g.guard);
    const std::string longKind(100, 'K');
    Catalon_FormatLabel(g.label, sizeof g.label, "%s KIND", longKind.c_str());
    EXPECT_EQ(std::strlen(g.label), sizeof g.label - 1);
    for (const char c : g.guard) {
        ASSERT_EQ(c, 0x5A);
    }
}

// The footer names the order: the game's captions for number and syllabary order, and in a translated language
// with the name order on the program's own caption, "A to Z" when the text tables have none.
TEST_F(CatalonDrawing, TheFooterNamesTheOrder) {
    gCatalonData.numberOrderText = "NUMBERS";
    gCatalonData.kanaOrderText = "KANA";
    CatalonListWindow& list = gCatalon.indexScreen.listWindow;
    Catalon_InitListWindow(&list, 54, 85);
    list.window.animTimer = 6;
    Window_UpdateAnimation(&list.window);
    auto footer = [&](s32 sortByKana) {
        mServices.Clear();
        mArena.Rewind();
        list.sortByKana = sortByKana;
        Catalon_DrawListWindow(&list, MENU_DRAW_CURSOR);
        for (const std::string& c : mServices.Calls()) {
            if (c.rfind("print 90,421 ", 0) == 0 || c.rfind("utf8 90,421 ", 0) == 0) {
                return c;
            }
        }
        return std::string();
    };
    EXPECT_EQ(footer(0), "print 90,421 NUMBERS");
    EXPECT_EQ(footer(1), "print 90,421 KANA");
    Port_Text_SetLanguage(PORT_LANG_EN);
    ASSERT_EQ(CatalonNameOrder_Active(), 1);
    EXPECT_EQ(footer(1), "utf8 90,421 A to Z");
    mText.textIds["PORT_CATALON_NAME_ORDER"] = "Alphabetical";
    EXPECT_EQ(footer(1), "utf8 90,421 Alphabetical");
    EXPECT_EQ(footer(0), "print 90,421 NUMBERS");
    Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
}

// Rows of species outside 1-151 show the placeholder and no number; a row of an unseen species shows only its
// number.
TEST_F(CatalonDrawing, RowsOfUnknownOrUnseenSpeciesShowNoName) {
    static const char kName[] = "SPROUT";
    SetName(3, kName);
    gSpeciesInfoTable[2].catalonNumber = 3;
    Catalon_InitListWindow(&gCatalon.indexScreen.listWindow, 54, 85);
    Catalon_DrawListRow(0, 0, nullptr, 2, 0, nullptr);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"print 16,8 No003"}));
    mServices.Clear();
    Set(3, 1);
    Catalon_DrawListRow(0, 0, nullptr, 2, 0, nullptr);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"print 16,8 No003", "print 124,6 SPROUT"}));
    mServices.Clear();
    gCatalon.indexScreen.listWindow.sortByKana = 1;
    D_8006B8C4[399 + 1] = 0;
    Catalon_DrawListRow(0, 0, nullptr, 0, 0, nullptr);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"print 124,6 ???"}));
}

} // namespace CatalonTesting

#include "fakes/ScreenFrameFixture.h"

#include "game/audio/audio_manager.h"
#include "game/models/model_loader.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"

namespace CatalonTesting {

constexpr u16 kIndexA = 0x8000;
constexpr u16 kIndexB = 0x4000;
constexpr u16 kIndexDown = 0x0400;
constexpr u16 kIndexCRight = 0x0001;

// The whole overlay on the frame machinery with port 1's save: species 1 seen, species 2 never seen.
class CatalonRun : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mSavedPort = gTobikSavePorts.D_800AD210[1];
        gTobikSavePorts.D_800AD210[1] = TobikSavePort{};
        gTobikSavePorts.D_800AD210[1].flags = TOBIK_SAVE_FLAG_MAIN;
        gTobikSavePorts.D_800AD210[1].mainData = mMain.data();
        TobikSave_SetSeenOwnedBits(1, 1, 1);
        mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = 1;
    }
    void TearDown() override {
        Cry_SetEnabled(0); // no audio thread ends the cry here: later tests must not find one playing
        CatalonFragment::Reset();
        gTobikSavePorts.D_800AD210[1] = mSavedPort;
        ScreenTest::TearDown();
    }
    s32 Run(const std::vector<u16>& presses) {
        s32 result = 0;
        RunScreens(
            [&] {
                VorpIcon_StartThread(); // the entry page's model loads
                Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
                StageContext* menuStage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
                menuStage->fadeMode = STAGE_FADE_CLEAR;
                StageContext_Activate(menuStage);
                result = Catalon_Main(0, 0);
            },
            ScreenTesting::Sequence(presses, 30));
        return result;
    }

    std::array<u8, TOBIK_MAIN_DATA_SIZE> mMain{};
    TobikSavePort mSavedPort{};
};

// A on a species never seen is refused; B closes the three windows and leaves with the main menu queued.
TEST_F(CatalonRun, AnUnseenSpeciesIsRefusedAndCancelLeaves) {
    EXPECT_EQ(Run({kIndexDown, 0, 0, 0, kIndexA, 0, kIndexB}), GAME_STATE_MAIN_MENU);
    const std::vector<int> sounds = mServices.Sounds();
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[sounds.size() - 2], 8);
    EXPECT_EQ(sounds.back(), 3);
    EXPECT_EQ(gCatalon.selectedCatalonIndex, 1);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)), kOverlayMainMenu.romStart);
    EXPECT_TRUE(mServices.Has("fontfree"));
}

// C-right changes the order and puts the cursor back on the first row: on the second row in number order, the
// selection becomes the first species in name order (5 here), not the second (9).
TEST_F(CatalonRun, ChangingTheOrderPutsTheCursorOnTheFirstRow) {
    constexpr s32 kKanaOrderAt = 400;
    const u8 saved[2] = {D_8006B8C4[kKanaOrderAt], D_8006B8C4[kKanaOrderAt + 1]};
    D_8006B8C4[kKanaOrderAt] = 5;
    D_8006B8C4[kKanaOrderAt + 1] = 9;
    EXPECT_EQ(Run({kIndexDown, 0, 0, 0, kIndexCRight, 0, 0, 0, kIndexB}), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gCatalon.indexScreen.listWindow.sortByKana, 1);
    EXPECT_EQ(gCatalon.selectedCatalonIndex, 5 - 1);
    D_8006B8C4[kKanaOrderAt] = saved[0];
    D_8006B8C4[kKanaOrderAt + 1] = saved[1];
}

// The cry item waits for the cry (which never ends without the audio thread, so up to its bound) and goes back to
// the action menu, where quit leaves.
TEST_F(CatalonRun, TheCryReturnsToTheMenuAndQuitLeaves) {
    std::vector<u16> presses = {kIndexA, 0, 0, 0, kIndexDown, 0, kIndexA};
    presses.resize(presses.size() + CATALON_CRY_FRAME_BOUND / 4 + 4, 0);
    presses.insert(presses.end(), {kIndexDown, 0, kIndexDown, 0, kIndexA});
    EXPECT_EQ(Run(presses), GAME_STATE_MAIN_MENU);
    const std::vector<int> sounds = mServices.Sounds();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), 3) << "quit";
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 8), 0);
}

// B on the entry page while the cry still plays does nothing; once the cry is over (here its bound) B closes the
// page, and B on the index leaves.
TEST_F(CatalonRun, TheEntryPageStaysWhileTheCryPlays) {
    std::vector<u16> presses = {kIndexA, 0, 0, 0, kIndexA, 0, 0, 0, 0, 0, 0, 0, 0, 0, kIndexB};
    presses.resize(presses.size() + CATALON_CRY_FRAME_BOUND / 4 + 4, 0);
    presses.push_back(kIndexB); // closes the page
    presses.resize(presses.size() + 40, 0);
    presses.push_back(kIndexB); // leaves the index
    const size_t lastB = 30 + 4 * (presses.size() - 1);
    EXPECT_EQ(Run(presses), GAME_STATE_MAIN_MENU);
    // Had the early B closed the page, the second would have left the index and the run ended long before this.
    EXPECT_GT(DrawnFrames().size(), lastB);
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 3), 2) << "the page's close and the index's";
}

} // namespace CatalonTesting
