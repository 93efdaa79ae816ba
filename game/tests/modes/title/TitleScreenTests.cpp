/*
 * Tests the title screen at two levels. One fixture runs the whole screen under a scripted pad and
 * judges it by the game state it returns, the sounds and frames it leaves behind and the session
 * it sets up for a demo. The other calls single drawing and timing functions and reads back the
 * recorded service calls and display-list words. Both work on globals such as the demo species
 * table, the message pointers and the frame counts, so these are filled before a check and cleared
 * after it.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/LogCapture.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/input/controller.h"
#include "game/modes/game_state.h"
#include "game/modes/title/title_screen.h"
#include "game/records/session_context.h"
#include "game/runtime/display_state.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using UiTesting::ListCapture;

namespace {

constexpr u16 kStartButton = 0x1000;

class TitleScreenRun : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTesting::ScreenTest::SetUp();
        // Numbers the entries 1, 2, 3 and so on, so that no two are alike: two different ids in
        // the demo test then prove two different entries, and an id of 0 would mean a slot left
        // unfilled.
        std::iota(std::begin(sDemoBattleSpecies), std::end(sDemoBattleSpecies), 1);
        mServices.link.Table().expForLevel = [](s32, s32) { return 0u; };
        mServices.link.Table().recalcStats = [](BattleCrin*) {};
        mServices.link.Table().copySpeciesName = [](char* out, s32) { out[0] = '\0'; };
    }
    void TearDown() override {
        std::fill(std::begin(sDemoBattleSpecies), std::end(sDemoBattleSpecies), 0);
        ScreenTesting::ScreenTest::TearDown();
    }
    s32 RunTitle(const ScreenTesting::PadScript& script) {
        s32 result = 0;
        RunScreens([&] { result = TitleScreen_Main(0, 0); }, script);
        return result;
    }
};

TEST_F(TitleScreenRun, StartIsTakenOnceTheFadeHasEnded) {
    EXPECT_EQ(RunTitle(ScreenTesting::Pulses(kStartButton, 20, 200)), GAME_STATE_CARTRIDGE_CHECK);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{15});
    EXPECT_TRUE(mServices.Has("wavetables")) << "the title music plays from its own heap";
    // Fewer than 200 frames rules out the idle path, which needs more than 600.
    EXPECT_LT(Draws().size(), 200u);
}

// Held from the first frame, START is newly pressed only while the screen still ignores it: nothing follows until
// the idle wait sets up a demo between two different entries of the demo table.
TEST_F(TitleScreenRun, StartHeldFromTheFirstFrameIsNotTakenAndTheDemoFollows) {
    EXPECT_EQ(RunTitle([](size_t) -> u16 { return kStartButton; }), GAME_STATE_TITLE);
    EXPECT_TRUE(mServices.Sounds().empty());
    // The return value alone does not say when the screen ended; the frame count shows that the
    // full idle wait ran first.
    EXPECT_GT(Draws().size(), 600u);
    EXPECT_EQ(gSessionContext.mode, 3);
    const s32 a = gSessionContext.trainerSlots[0].vorplinPicked[0].species.id;
    const s32 b = gSessionContext.trainerSlots[1].vorplinPicked[0].species.id;
    EXPECT_NE(a, b);
    EXPECT_GE(a, 1);
    EXPECT_LE(b, TITLE_DEMO_SPECIES);
}

TEST_F(TitleScreenRun, NoDemoWhileSoundPlays) {
    // Any activity other than zero should hold the demo back. START comes late enough for the run
    // to pass the 600-frame threshold, so a demo that ignored the sound would return
    // GAME_STATE_TITLE instead.
    mServices.audio.audioActivity = 3;
    EXPECT_EQ(RunTitle(ScreenTesting::Pulses(kStartButton, 700, 800)), GAME_STATE_CARTRIDGE_CHECK);
    EXPECT_GT(Draws().size(), 700u);
}

TEST_F(TitleScreenRun, PressStartShowsOnlyWithAControllerInPortOne) {
    mConnected = 0;
    sNoControllerMessage = "\xA3\xC1\xA3\xC2";
    // With START unread the run can end only through the idle demo, hence GAME_STATE_TITLE rather
    // than the cartridge check.
    EXPECT_EQ(RunTitle(ScreenTesting::Pulses(kStartButton, 20, 100)), GAME_STATE_TITLE)
        << "START on no controller is not read";
    sNoControllerMessage = nullptr;
    EXPECT_FALSE(mServices.Starting("char ").empty()) << "the ticker runs";
}

TEST(TitlePulse, PressStartAlphaRisesHoldsFallsAndRests) {
    // The alpha climbs by 16 a phase from phase 48: phase 49 gives 16, 63 gives 240, and 64 would
    // give 256 but is capped at 255. It falls the same way from 83, so 97 gives 16 and 98 gives 0.
    // The pairs sit on both sides of each change to catch a shift by one phase.
    const std::pair<s32, s32> cases[] = {{0, 0},    {47, 0},   {48, 0},  {49, 16}, {63, 240}, {64, 255},
                                         {82, 255}, {83, 240}, {97, 16}, {98, 0},  {108, 0}};
    for (const auto& [phase, alpha] : cases) {
        EXPECT_EQ(TitleScreen_PushStartAlpha(phase), alpha) << phase;
    }
}

class TitleDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        TitleScreen::Reset();
        // The mask is a global outside the title's own state, so TitleScreen::Reset is not relied
        // on to restore it; TearDown puts the saved value back.
        mSavedMask = gControllers.D_800AAFF8;
    }
    void TearDown() override {
        gControllers.D_800AAFF8 = mSavedMask;
        sNoControllerMessage = nullptr;
        TitleScreen::Reset();
    }
    Fakes::ScreenServices mServices;
    ListCapture mList;
    u8 mSavedMask = 0;
};

TEST_F(TitleDrawing, TickerScrollsOnePixelAFrameAndRepeats) {
    gControllers.D_800AAFF8 = 0;
    sNoControllerMessage = "\xA3\xC1\xA3\xC2"; // two characters
    TitleScreen_DrawNoControllerTicker();
    std::vector<std::string> chars = mServices.Starting("char ");
    // Characters stand 16 pixels apart from x 16, so 18 fill the 288 pixels up to 304. The 19th
    // covers the gap that opens at the right while the row is partly scrolled.
    ASSERT_EQ(chars.size(), 19u);
    // Two bytes make one character code, high byte first: 0xA3C1 is 41921 and 0xA3C2 is 41922.
    EXPECT_EQ(chars[0], "char 16,192,41921");
    EXPECT_EQ(chars[1], "char 32,192,41922");
    EXPECT_EQ(chars[2], "char 48,192,41921");
    for (int frame = 1; frame < 17; frame++) {
        // Emptied before each draw, so that the calls read after the loop belong to its last frame
        // alone.
        mServices.Clear();
        TitleScreen_DrawNoControllerTicker();
    }
    chars = mServices.Starting("char ");
    EXPECT_EQ(chars[0], "char 16,192,41922") << "sixteen pixels on, the next character leads";
    for (int frame = 17; frame < 33; frame++) {
        mServices.Clear();
        TitleScreen_DrawNoControllerTicker();
    }
    chars = mServices.Starting("char ");
    EXPECT_EQ(chars[0], "char 16,192,41921") << "the message repeats after two characters";
    const std::vector<UiTesting::Word> scissors = UiTesting::OfOpcode(mList.Words(), 0xED);
    ASSERT_GE(scissors.size(), 2u);
    // Scissor coordinates are in quarter pixels: 0x040 is x 16, 0x4C0 is x 304 and 0x3C0 is y 240,
    // which clips the characters sliding past either edge.
    EXPECT_EQ(scissors[0], (UiTesting::Word{0xED040000, 0x004C03C0}));
}

TEST_F(TitleDrawing, TickerIsHiddenWithAControllerInPortOne) {
    gControllers.D_800AAFF8 = 1;
    sNoControllerMessage = "\xA3\xC1";
    TitleScreen_DrawNoControllerTicker();
    EXPECT_TRUE(mServices.Calls().empty());
}

TEST_F(TitleDrawing, DiskErrorShowsTheLinesOfItsClassWithTheCodeFilledIn) {
    sDiskErrorCodeText3 = "CODE %d";
    sDiskErrorEjectButtonText = "EJECT";
    sDiskErrorRemoveDiskText = "REMOVE";
    sDiskErrorInsertFirmlyText = "INSERT";
    // The high byte, 3, picks the set of lines and the low byte, 5, is the number put into the
    // code line.
    TitleScreen_DrawDiskError(0x0305);
    EXPECT_EQ(mServices.Calls(),
              (std::vector<std::string>{"primrect 30,95,260,95,0,0,0,150", "begin", "font 2,-2", "print 50,100 CODE 5",
                                        "print 45,125 EJECT", "print 105,150 REMOVE", "print 90,165 INSERT", "end"}));
    mServices.Clear();
    TitleScreen_DrawDiskError(0xFF);
    EXPECT_TRUE(mServices.Calls().empty()) << "no error below 0x100";
    // TearDown clears only the ticker message, so a test that sets these pointers has to clear
    // them itself.
    sDiskErrorCodeText3 = sDiskErrorEjectButtonText = sDiskErrorRemoveDiskText = sDiskErrorInsertFirmlyText = nullptr;
}

// Input counts from the 16th frame and only in the boot states that leave the screen alone; the demo waits for more
// than 600 frames of silence on top. (The screen's own 16-frame fade-in hides the first gate from a player.)
TEST_F(TitleDrawing, InputAndTheDemoWaitForTheirFrameCountsAndAQuietBootState) {
    gControllers.D_800AAFF8 = 0;
    struct Case {
        int frames;
        s32 bootState;
        int audio;
        s32 input, demo;
    };
    // Boot states 0, 1, 3 and 5 let input through; 2, 4 and 6 block it, and the last case shows
    // that state 4 blocks the demo too. The pairs 15 and 16, 600 and 601 pin both thresholds to
    // the exact frame.
    const Case cases[] = {{15, 0, 0, 0, 0},  {16, 0, 0, 1, 0},  {16, 1, 0, 1, 0},  {16, 2, 0, 0, 0},
                          {16, 3, 0, 1, 0},  {16, 4, 0, 0, 0},  {16, 5, 0, 1, 0},  {16, 6, 0, 0, 0},
                          {600, 0, 0, 1, 0}, {601, 0, 0, 1, 1}, {601, 0, 2, 1, 0}, {601, 4, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, boot state " << c.bootState);
        // Without this the frames of the earlier cases would add up and the thresholds would be
        // passed too soon.
        TitleScreen::Reset();
        mServices.audio.audioActivity = c.audio;
        for (int frame = 0; frame < c.frames; frame++) {
            TitleScreen_Update(STAGE_FADE_IN); // counts the frame, reads nothing
            mList.Clear();
        }
        EXPECT_EQ(TitleScreen_CanAcceptInput(c.bootState), c.input);
        EXPECT_EQ(TitleScreen_ShouldStartDemo(c.bootState), c.demo);
    }
}

// The first pulse starts at once; after it the pulse comes back every 61 frames (phases 48 to 108 over again).
TEST_F(TitleDrawing, PressStartPulsesAgainEvery61Frames) {
    std::vector<int> risesOn;
    uintptr_t lastAlpha = 0;
    for (int frame = 0; frame < 200; frame++) {
        mList.Clear();
        TitleScreen_DrawPushStart(0, 0);
        const std::vector<UiTesting::Word> colours = UiTesting::OfOpcode(mList.Words(), 0xFB);
        ASSERT_EQ(colours.size(), 1u);
        const uintptr_t alpha = colours[0].w1 & 0xFF;
        // A rise is a step from zero to non-zero. Frame 49 is phase 49; phase 108 falls on frame
        // 108, phase 48 follows on 109, and so the next rise is on 110.
        if (lastAlpha == 0 && alpha != 0) {
            risesOn.push_back(frame);
        }
        lastAlpha = alpha;
    }
    EXPECT_EQ(risesOn, (std::vector<int>{49, 110, 171}));
}

// The code line's format is the game's data: one that asks for more than the one number is shown as it is.
TEST_F(TitleDrawing, CodeFormatAskingForMoreThanTheNumberIsShownAsItIs) {
    // Formatting this with a single number would make each %s read an argument as a string
    // pointer.
    sDiskErrorCodeText1 = "E%s%s";
    TitleScreen_DrawDiskError(0x0102);
    EXPECT_TRUE(mServices.Has("print 50,100 E%s%s"));
    sDiskErrorCodeText1 = nullptr;
}

} // namespace

namespace {

// With no room left for its 1 MiB sound heap the title says so and goes on without its music.
TEST_F(TitleScreenRun, WithoutRoomForTheSoundHeapTheTitleStaysSilent) {
    Fakes::LogCapture log;
    s32 result = 0;
    RunScreens(
        [&] {
            // Leaves about 1.25 MiB free rather than nothing: enough for the title to run, yet, as
            // the expected log line shows, not for its sound heap.
            MainPool_Alloc(static_cast<u32>(MainPool_GetAvailable() - 0x140000), MAIN_POOL_SIDE_LEFT);
            result = TitleScreen_Main(0, 0);
        },
        ScreenTesting::Pulses(kStartButton, 20, 200));
    EXPECT_EQ(result, GAME_STATE_CARTRIDGE_CHECK);
    EXPECT_TRUE(mServices.Starting("wavetables").empty());
    EXPECT_EQ(log.Count("no room for the 1 MiB sound heap"), 1u);
}

} // namespace
