#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/models/model_loader.h"
#include "game/modes/catalon/catalon.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace CatalonPicture {

constexpr u32 kW = 640;
constexpr u32 kH = 480;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kCRight = 0x0001;
constexpr s32 kPort = 1;
constexpr s32 kKanaOrderAt = 399;

// The Catalon on the whole frame machinery, drawn by the real interpreter into an OpenGL window and read back; the
// cartridge on port 1 has seen species 1, 2, 3 and 151 and owns 1 and 3 (3 also held); the game's syllabary order
// is the reverse of number order. Player 1's pad follows a timetable of presses in lockstep with the frames.
class CatalonDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    CatalonDisplay() : ScreenPictureTest("quenlow-catalon-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        ShowTextAsBlocks();
        mSavedPort = gTobikSavePorts.D_800AD210[kPort];
        mSavedData = gCatalonData;
        std::memcpy(mSavedTables.data(), D_8006B8C4, sizeof D_8006B8C4);
        std::memcpy(mSavedRecords.data(), D_80064C5C, sizeof D_80064C5C);
        mServices.link.ports[kPort] = {
            .saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = kPort;
        gTobikSavePorts.D_800AD210[kPort] = TobikSavePort{};
        gTobikSavePorts.D_800AD210[kPort].flags = TOBIK_SAVE_FLAG_MAIN;
        gTobikSavePorts.D_800AD210[kPort].mainData = mMain.data();
        for (const auto& [species, level] : std::map<s32, s32>{{1, 2}, {2, 1}, {3, 3}, {151, 1}}) {
            TobikSave_SetSeenOwnedBits(kPort, species, level);
        }
        for (s32 pos = 1; pos <= SPECIES_RECORD_COUNT; pos++) {
            D_8006B8C4[kKanaOrderAt + pos] = static_cast<u8>(SPECIES_RECORD_COUNT + 1 - pos);
            gSpeciesInfoTable[pos - 1].catalonNumber = static_cast<u8>(pos);
        }
        gCatalonData.numberFormat = "%03d";
        gCatalonData.numberOrderText = "BY NUMBER";
        gCatalonData.kanaOrderText = "BY KANA";
        gCatalonData.placeholder = "???";
        gCatalonData.descriptionPlaceholder = "UNKNOWN";
        gCatalonData.countFormats[0] = gCatalonData.countFormats[1] = gCatalonData.countFormats[2] = "%d";
        // Owned marks of our own: red, and green for held (16-bit, the console's byte order).
        for (size_t i = 0; i < mOwnedIcon.size(); i += 2) {
            mOwnedIcon[i] = 0xF8;
            mOwnedIcon[i + 1] = 0x01;
            mHeldIcon[i] = 0x07;
            mHeldIcon[i + 1] = 0xC1;
        }
        gCatalonData.ownedIcon = mOwnedIcon.data();
        gCatalonData.heldIcon = mHeldIcon.data();
    }
    void TearDown() override {
        if (!IsSkipped()) {
            gTobikSavePorts.D_800AD210[kPort] = mSavedPort;
            gCatalonData = mSavedData;
            std::memcpy(D_8006B8C4, mSavedTables.data(), sizeof D_8006B8C4);
            std::memcpy(D_80064C5C, mSavedRecords.data(), sizeof D_80064C5C);
        }
        ScreenPictureTest::TearDown();
    }
    static s32 RunCatalon() {
        VorpIcon_StartThread(); // the entry page's model loads, as the game starts it at boot
        Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
        StageContext* menuStage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
        menuStage->fadeMode = STAGE_FADE_CLEAR;
        StageContext_Activate(menuStage);
        return Catalon_Main(0, 0);
    }
    bool Printed(const std::string& call) const { return mServices.Has("print " + call); }

    std::array<u8, TOBIK_MAIN_DATA_SIZE> mMain{};
    std::array<u8, 20 * 20 * 2> mOwnedIcon{};
    std::array<u8, 20 * 20 * 2> mHeldIcon{};
    TobikSavePort mSavedPort{};
    CatalonData mSavedData{};
    std::array<u8, TOBIK_INDEX_TABLE_SIZE> mSavedTables{};
    std::array<u8, sizeof D_80064C5C> mSavedRecords{};
};

// The player looks at the index in number order, turns to the syllabary order with C-right, opens species 151 (now
// the first row; only seen) and its entry page, closes it once the cry is over and leaves. The index rows, the
// footer captions and the entry page's placeholders appear where they belong, and the model is translucent.
TEST_F(CatalonDisplay, TheIndexTurnsToNameOrderAndOpensAnEntryPage) {
    // Frame of each press; the entry page refuses to close while the cry plays, which the test's silent audio never
    // ends, so the close waits for the cry's frame bound.
    constexpr size_t kCRightAt = 40;
    constexpr size_t kOpenMenuAt = 64;
    constexpr size_t kOpenEntryAt = 88;
    constexpr size_t kCloseEntryAt = kOpenEntryAt + CATALON_CRY_FRAME_BOUND + 40;
    constexpr size_t kLeaveAt = kCloseEntryAt + 40;
    const std::map<size_t, u16> presses = {
        {kCRightAt, kCRight}, {kOpenMenuAt, kA}, {kOpenEntryAt, kA}, {kCloseEntryAt, kB}, {kLeaveAt, kB}};
    const size_t numberOrder = kCRightAt - 2;
    const size_t nameOrder = kOpenMenuAt - 2;
    const size_t entryPage = kOpenEntryAt + 40;
    mWanted = {numberOrder, nameOrder, entryPage};
    s32 result = 0;
    RunScreens([&] { result = RunCatalon(); },
               [&presses](size_t frame) -> u16 {
                   for (const auto& [at, button] : presses) {
                       if (frame >= at && frame < at + 2) {
                           return button;
                       }
                   }
                   return 0;
               });
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)), kOverlayMainMenu.romStart);

    // List window at (54, 85): row 0's number at (76, 115), the footer caption at (90, 421).
    EXPECT_TRUE(Printed("76,115 001"));
    EXPECT_TRUE(Printed("76,115 151"));
    EXPECT_TRUE(Printed("90,421 BY NUMBER"));
    EXPECT_TRUE(Printed("90,421 BY KANA"));
    EXPECT_TRUE(Printed("516,128 4") && Printed("516,156 2") && Printed("516,184 1")) << "seen, owned, held";
    // Entry window at (44, 84): its panel at (300, 90), the description at (50, 306).
    EXPECT_TRUE(Printed("378,108 151"));
    EXPECT_TRUE(Printed("421,232 ???") && Printed("421,268 ???")) << "height and weight hidden";
    EXPECT_TRUE(Printed("92,318 UNKNOWN"));
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 8), 0) << "nothing refused";

    ASSERT_EQ(mPictures.count(numberOrder), 1u);
    ASSERT_EQ(mPictures.count(nameOrder), 1u);
    ASSERT_EQ(mPictures.count(entryPage), 1u);
    const Color_RGBA8 panel = gCatalonData.panel;
    EXPECT_TRUE(GlTest::Near(mPictures.at(numberOrder).At(60 + 200, 107 + 36 * 3 + 18), panel.r, panel.g, panel.b))
        << "a list row's fill";
    // Row 0 holds species 1 (owned) in number order and species 151 (only seen) in name order; row 2 species 3
    // (held) in number order. The marks sit at (x + 88, y + 8) of their rows.
    EXPECT_TRUE(GlTest::Near(mPictures.at(numberOrder).At(148 + 10, 115 + 10), 248, 0, 0)) << "owned mark";
    EXPECT_TRUE(GlTest::Near(mPictures.at(numberOrder).At(148 + 10, 187 + 10), 0, 248, 0)) << "held mark";
    EXPECT_TRUE(GlTest::Near(mPictures.at(nameOrder).At(148 + 10, 115 + 10), panel.r, panel.g, panel.b))
        << "no mark for a species only seen";
    EXPECT_TRUE(GlTest::Near(mPictures.at(entryPage).At(300 + 200, 90 + 150), panel.r, panel.g, panel.b))
        << "the information panel";
    // The preview's fill (0x108D) at alpha 100 over the page: not the fill itself.
    EXPECT_FALSE(GlTest::Near(mPictures.at(entryPage).At(50 + 122, 90 + 105), 16, 16, 48, 4)) << "translucent model";
    const Fakes::GoldenTolerance tolerance = GlTest::PictureTolerance(kW, kH);
    EXPECT_TRUE(Fakes::MatchesGolden("CatalonIndexNumberOrder", mPictures.at(numberOrder).Rgba(), tolerance));
    EXPECT_TRUE(Fakes::MatchesGolden("CatalonIndexNameOrder", mPictures.at(nameOrder).Rgba(), tolerance));
    EXPECT_TRUE(Fakes::MatchesGolden("CatalonEntrySeenOnly", mPictures.at(entryPage).Rgba(), tolerance));
}

} // namespace CatalonPicture
