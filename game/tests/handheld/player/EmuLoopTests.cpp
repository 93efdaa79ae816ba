/*
 * Steps the player's frame loop one console frame at a time and checks the screen state, fade,
 * sounds and exit code that come out. The first tests call the loop's separate rules on plain
 * values: button choices, speeds and the flash guard. The others use a fixture in which SetUp
 * builds the emulator state, Start sets up the screen and the loop, and Frame hands the held
 * buttons to a fake link before each step. Start has to come before ToRunning, and ToRunning
 * before OpenMenu. The text palettes and the core state are global, so they are reset around the
 * tests.
 */
#include "game/handheld/player/tobik_emu_loop.h"
#include "game/handheld/player/tobik_player_text.h"
#include "game/handheld/tobik_emu_frame.h"

#include "port/handheld/tobik_core_internal.h"
#include "port/text/text_lookup.h"

#include "fakes/TobikProgram.h"

#include "fakes/ScriptedGameThreads.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Fakes::Tobik;

// The expected start and select are choice numbers from 0 to 4. They are given for refused values
// too, since decoding then yields the defaults 0 and 1.
struct ConfigCase {
    u16 buttonConfig;
    bool valid;
    u8 start;
    u8 select;
};

class EmuLoopButtonConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(EmuLoopButtonConfig, DecodesStartAndSelectOrFallsBackToTheDefaults) {
    const ConfigCase& c = GetParam();
    // 9 is no valid choice, so the checks below also show that both outputs are written when the
    // value is refused.
    u8 start = 9;
    u8 select = 9;
    EXPECT_EQ(TobikEmu_DecodeButtonConfig(static_cast<s16>(c.buttonConfig), &start, &select), c.valid ? 1 : 0);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(select, c.select);
    // Only an accepted value survives the round trip; a refused one has been replaced by the
    // defaults, which encode to 0x0000.
    if (c.valid) {
        EXPECT_EQ(static_cast<u16>(TobikEmu_EncodeButtonConfig(start, select)), c.buttonConfig);
    }
}

// The high byte is the Start choice, and the low byte is a signed offset of the Select choice from
// its default of 1. So 0x0202 gives 2 and 1 + 2 = 3, while 0x0201 gives 2 and 2 and is refused
// because both share a button. In 0x00FF the offset is -1, which puts Select on 0 as well.
INSTANTIATE_TEST_SUITE_P(Tobik, EmuLoopButtonConfig,
                         ::testing::Values(ConfigCase{0x0201, false, 0, 1}, // both on R
                                           ConfigCase{0x0202, true, 2, 3},  // R and C-left
                                           ConfigCase{0x00FF, false, 0, 1}, // both on START
                                           ConfigCase{0x0000, true, 0, 1},  // the defaults themselves
                                           ConfigCase{0x0003, true, 0, 4},  // START and C-down
                                           ConfigCase{0x0500, false, 0, 1}, // Start past the five
                                           ConfigCase{0x0004, false, 0, 1}, // Select past the five
                                           ConfigCase{0xFF00, false, 0, 1}));

TEST(EmuLoopRules, ChoicesAreTheFiveConsoleButtons) {
    EXPECT_EQ(TobikEmu_ChoiceButton(0), 0x1000);
    EXPECT_EQ(TobikEmu_ChoiceButton(1), 0x0020);
    EXPECT_EQ(TobikEmu_ChoiceButton(2), 0x0010);
    EXPECT_EQ(TobikEmu_ChoiceButton(3), 0x0002);
    EXPECT_EQ(TobikEmu_ChoiceButton(4), 0x0004);
    // A choice past the five has an empty mask, which no held button can match.
    EXPECT_EQ(TobikEmu_ChoiceButton(5), 0);
}

TEST(EmuLoopRules, HeldButtonsMapToTheHandheldsStartAndSelect) {
    // Start on R, Select on C-left: the console's START and Z never reach the handheld themselves.
    EXPECT_EQ(TobikEmu_MapButtons(0x8010, 0x0010, 0x0002), 0x9010u);
    // START and Z are dropped first, leaving 0x0002. As C-left stands for Select, 0x2000 is then
    // set, the same bit that Z has on the console. The chosen button's own bit stays in the
    // result.
    EXPECT_EQ(TobikEmu_MapButtons(0x3002, 0x0010, 0x0002), 0x2002u);
    EXPECT_EQ(TobikEmu_MapButtons(0x1000, 0x1000, 0x0020), 0x1000u);
}

struct EmuSpeedCase {
    u8 tier;
    std::vector<u8> speeds; // after each press, from 1
};

class EmuLoopSpeed : public ::testing::TestWithParam<EmuSpeedCase> {};

TEST_P(EmuLoopSpeed, TheSpeedButtonStepsThroughTheTiersSpeeds) {
    u8 speed = 1;
    std::vector<u8> seen;
    for (size_t i = 0; i < GetParam().speeds.size(); i++) {
        // Each result is fed back in as the next press would, so the whole cycle is checked and
        // not just single steps.
        speed = TobikEmu_NextSpeed(speed, GetParam().tier);
        seen.push_back(speed);
    }
    EXPECT_EQ(seen, GetParam().speeds);
}

INSTANTIATE_TEST_SUITE_P(Tobik, EmuLoopSpeed,
                         ::testing::Values(EmuSpeedCase{0, {1, 1, 1}}, EmuSpeedCase{1, {2, 1, 2, 1}},
                                           EmuSpeedCase{2, {2, 4, 1, 2, 4}}));

// One palette value goes in per step. The kept list holds what the guard returned for each, and
// state is checked only after the last one.
struct GuardCase {
    const char* name;
    std::vector<u8> bgp;
    std::vector<u8> kept;
    u8 state;
};

class EmuLoopFlashGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(EmuLoopFlashGuard, HoldsTheNormalPaletteAfterFastFlashing) {
    TobikFlashGuard guard{};
    std::vector<u8> kept;
    for (const u8 b : GetParam().bgp) {
        kept.push_back(TobikEmu_FlashGuardStep(&guard, b, 2));
    }
    EXPECT_EQ(kept, GetParam().kept);
    EXPECT_EQ(guard.state, GetParam().state);
}

// The guard reacts one step late: the value that completes the flashing still passes, and 0xE4 is
// returned from the next step on. In ThreeAlternationsAreHeld the sixth value, 0x1B, passes and
// the seventh does not. In TheOverwrittenValueLetsGo the 0x40 itself still comes back as 0xE4, and
// only the 0x1B after it passes again.
INSTANTIATE_TEST_SUITE_P(
    Tobik, EmuLoopFlashGuard,
    ::testing::Values(
        GuardCase{"SteadyPaletteIsLeftAlone", {0xE4, 0xE4, 0xE4}, {0xE4, 0xE4, 0xE4}, 1},
        GuardCase{"ThreeAlternationsAreHeld",
                  {0xE4, 0x1B, 0xE4, 0xE6, 0xE4, 0x1B, 0x1B, 0x00},
                  {0xE4, 0x1B, 0xE4, 0xE6, 0xE4, 0x1B, 0xE4, 0xE4},
                  6},
        GuardCase{"AnAlternationEndingInBlackIsHeld", {0xE4, 0x1B, 0x00, 0x1B}, {0xE4, 0x1B, 0x00, 0xE4}, 6},
        GuardCase{"TheOverwrittenValueLetsGo", {0xE4, 0x1B, 0x00, 0x40, 0x1B}, {0xE4, 0x1B, 0x00, 0xE4, 0x1B}, 0},
        GuardCase{"AnyOtherPaletteResets", {0xE4, 0x1B, 0x90}, {0xE4, 0x1B, 0x90}, 0}),
    OsTesting::CaseName<GuardCase>);

TEST(EmuLoopRules, TheHoldRunsOutAfterTwentyFramesPerSpeedStep) {
    TobikFlashGuard guard{};
    // The shortest sequence in the cases above that brings the guard into its holding state, 6.
    for (const u8 b : {0xE4, 0x1B, 0x00}) {
        TobikEmu_FlashGuardStep(&guard, b, 4);
    }
    ASSERT_EQ(guard.state, 6);
    // At speed 4 the hold lasts 20 * 4 = 80 steps, so 79 of them must leave it in place and the
    // next one ends it.
    for (s32 i = 0; i < 79; i++) {
        ASSERT_EQ(TobikEmu_FlashGuardStep(&guard, 0x1B, 4), 0xE4);
    }
    EXPECT_EQ(guard.state, 6);
    TobikEmu_FlashGuardStep(&guard, 0x1B, 4);
    EXPECT_EQ(guard.state, 0);
}

// What the frame loop asked of the link, and what it answers.
struct FakeLink {
    u16 held = 0;
    // Reported for one frame only: writeBackStep hands it out and goes back to idle, so a test
    // sets it again for a second event.
    s32 writeBack = TOBIK_WB_IDLE;
    // Decides what a write error leads to: with unsaved blocks the loop waits for the cartridge,
    // without them it exits.
    bool unsaved = false;
    bool inserted = true;
    // 0 stands for the same cartridge as before; the test with another cartridge sets 1.
    s32 reidentified = 0;
    s32 verified = 0;
    s32 connection = 0;
    s32 powerOffs = 0;
    // 0 means that no console reset is under way. The reset tests raise it by one a frame, as the
    // scheduler would.
    s32 resetCountdown = 0;
    s32 blacks = 0;
    s32 reads = 0;
    s32 statusChecks = 0;
    std::vector<s32> sounds;

    // The lambdas capture nothing and reach the fake through ctx, so this object must stay alive
    // and in place as long as the loop uses the table.
    TobikEmuLink Table() {
        TobikEmuLink t{};
        t.ctx = this;
        t.streamStep = [](void*) { return static_cast<s32>(TOBIK_STREAM_OFF); };
        t.writeBackStep = [](void* c) {
            auto* f = static_cast<FakeLink*>(c);
            const s32 r = f->writeBack;
            f->writeBack = TOBIK_WB_IDLE;
            return r;
        };
        t.hasUnsavedBlocks = [](void* c) { return static_cast<FakeLink*>(c)->unsaved ? 1 : 0; };
        t.ioIdle = [](void*) { return 1; };
        t.checkConnection = [](void* c) { return static_cast<FakeLink*>(c)->connection; };
        t.cartridgeInserted = [](void* c) { return static_cast<FakeLink*>(c)->inserted ? 1 : 0; };
        t.reidentify = [](void* c) { return static_cast<FakeLink*>(c)->reidentified; };
        t.verifyBlocks = [](void* c) { return static_cast<FakeLink*>(c)->verified; };
        t.powerOff = [](void* c) { static_cast<FakeLink*>(c)->powerOffs++; };
        t.readButtons = [](void* c) {
            static_cast<FakeLink*>(c)->reads++;
            return static_cast<FakeLink*>(c)->held;
        };
        t.playSound = [](void* c, s32 id) { static_cast<FakeLink*>(c)->sounds.push_back(id); };
        t.postStatusCheck = [](void* c) { static_cast<FakeLink*>(c)->statusChecks++; };
        t.consoleReset = [](void* c) { return static_cast<FakeLink*>(c)->resetCountdown; };
        t.blackVideo = [](void* c) { static_cast<FakeLink*>(c)->blacks++; };
        return t;
    }
};

// The frame loop over a spinning cartridge and the fake link, started with a given buttonConfig.
class EmuLoop : public ::testing::Test {
protected:
    void SetUp() override {
        TobikPlayerText::Reset();
        Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
        Port_TobikCoreSetSeams(TobikCoreSeams{});
        // 0xFE is -2 as a signed offset, counted from the end of the two-byte jump, so the program
        // jumps to itself for ever and each frame runs its full time without a trap.
        mRom = MakeRom({Op::JR, 0xFE});
        mEmu.mem = mMem.get();
        mEmu.rom = mRom.data();
        mEmu.romSize = static_cast<u32>(mRom.size());
        // The border pointers skip the first spare bytes. With the buffers sized for two such
        // margins, there is room both before and after the picture.
        mEmu.curBorder = mBorders[0].data() + TOBIK_FRAME_SPARE_BYTES;
        mEmu.nextBorder = mBorders[1].data() + TOBIK_FRAME_SPARE_BYTES;
        mEmu.defaultFrameImage = mPicture.data();
        mEmu.defaultFramePalette = mPalette.data();
        mEmu.framebuffer = mStrip.data();
        mEmu.accessStrip = mAccess.data();
        // Comes last, when the memory and the ROM are in place for the processor to start on.
        TobikCpu_Reset(&mEmu);
    }
    void TearDown() override {
        Port::TobikCore::G = TobikCoreState{};
        TobikPlayerText::Reset();
    }
    // The screen is set up before the loop that takes it, and the tier is stored before both. The
    // null art leaves the screen without pictures or glyph lists; StartWithArt supplies them for
    // the tests that look at pixels.
    void Start(u16 buttonConfig = 0, u8 tier = 0) {
        mEmu.unlockTier = tier;
        TobikEmu_ScreenInit(&mScreen, &mEmu, nullptr);
        const TobikEmuLink link = mLink.Table();
        TobikEmu_LoopInit(&mLoop, &mEmu, &mScreen, &link, static_cast<s16>(buttonConfig));
    }
    // One console frame with these buttons held; true once the loop has exited.
    bool Frame(u16 held = 0) {
        mLink.held = held;
        return TobikEmu_StepScreens(&mLoop) != 0;
    }
    // For stretches in which the loop must keep running; tests that expect an exit call Frame
    // themselves. A failed ASSERT returns from this helper only, so the calling test goes on.
    void Frames(s32 n, u16 held = 0) {
        for (s32 i = 0; i < n; i++) {
            ASSERT_FALSE(Frame(held)) << "frame " << i;
        }
    }
    // The second frame releases the button, so that the next Press counts as a new one and a menu
    // pick that waits for the release goes through.
    void Press(u16 button) {
        Frames(1, button);
        Frames(1, 0);
    }
    void ToRunning() {
        // The fade-in still shows state 1 after 30 frames, and frame 31 switches to running.
        Frames(31);
        ASSERT_EQ(mLoop.screenState, 2);
    }
    void OpenMenu() {
        Frames(1, TOBIK_BUTTON_C_UP);
        Frames(16);
        ASSERT_EQ(mLoop.screenState, 4);
    }

    std::unique_ptr<TobikEmuMemory> mMem = std::make_unique<TobikEmuMemory>();
    std::vector<u8> mRom;
    std::array<std::vector<u8>, 2> mBorders = {
        std::vector<u8>(TOBIK_FRAME_PICTURE_BYTES + 2 * TOBIK_FRAME_SPARE_BYTES, 0),
        std::vector<u8>(TOBIK_FRAME_PICTURE_BYTES + 2 * TOBIK_FRAME_SPARE_BYTES, 0)};
    std::vector<u8> mPicture = std::vector<u8>(TOBIK_FRAME_PICTURE_BYTES, 0x22);
    std::vector<u8> mPalette = std::vector<u8>(TOBIK_FRAME_PALETTE_BYTES, 0x11);
    std::vector<u16> mStrip = std::vector<u16>(TOBIK_STRIP_PIXELS, 0);
    std::vector<u16> mAccess = std::vector<u16>(TOBIK_STRIP_PIXELS, 0);
    TobikEmuState mEmu{};
    TobikEmuScreen mScreen{};
    TobikEmuLoop mLoop{};
    FakeLink mLink;
};

TEST_F(EmuLoop, FadesInOverThirtyFramesThenRuns) {
    Start();
    Frames(1);
    EXPECT_EQ(mLoop.fade, 0xFF);
    Frames(1);
    // 192 + 58 = 250: the second frame has 29 fade steps of 2 left above 0xC0, while the first is
    // fully black.
    EXPECT_EQ(mLoop.fade, 0xC0 + 29 * 2);
    Frames(28);
    EXPECT_EQ(mLoop.screenState, 1);
    Frames(1);
    EXPECT_EQ(mLoop.screenState, 2);
    EXPECT_EQ(mLoop.fade, 0);
}

TEST_F(EmuLoop, CUpAloneOpensTheMenuAndCUpWithAnotherButtonDoesNot) {
    Start();
    ToRunning();
    Frames(3, TOBIK_BUTTON_C_UP | 0x8000);
    EXPECT_EQ(mLoop.screenState, 2);
    // C-up was held together with A until now. It has to be let go before C-up alone can count as
    // a new press.
    Frames(1);
    Frames(1, TOBIK_BUTTON_C_UP);
    EXPECT_EQ(mLoop.screenState, 3);
    ASSERT_FALSE(mLink.sounds.empty());
    EXPECT_EQ(mLink.sounds.back(), 1);
    Frames(15);
    EXPECT_EQ(mLoop.screenState, 4);
    EXPECT_EQ(mLoop.fade, 0xBF);
}

TEST_F(EmuLoop, QuitYesFadesOutAndEndsWithCodeZeroAndTheChoicesBack) {
    Start(0x0202); // Start on R, Select on C-left
    ToRunning();
    OpenMenu();
    Press(0x0400); // down to Quit
    EXPECT_EQ(mLoop.menuCursor, 1);
    Frames(1, 0x8000);
    EXPECT_EQ(mLoop.screenState, 4) << "the pick waits for the buttons to be released";
    Frames(1);
    EXPECT_EQ(mLoop.screenState, 11);
    EXPECT_EQ(mLoop.quitYes, 1) << "Yes comes preselected";
    Frames(1, 0x8000);
    EXPECT_EQ(mLoop.screenState, 5);
    // The fade-out takes 30 frames. The first 29 must not end the run, and the one after the loop
    // does.
    for (s32 i = 0; i < 29; i++) {
        ASSERT_FALSE(Frame());
    }
    EXPECT_TRUE(Frame());
    EXPECT_EQ(mLoop.exitCode, TOBIK_EXIT_QUIT);
    EXPECT_EQ(static_cast<u16>(TobikEmu_LoopButtonConfig(&mLoop)), 0x0202);
    // One sound for each action, in order: opening the menu, moving the cursor, picking Quit and
    // answering Yes.
    EXPECT_EQ(mLink.sounds, (std::vector<s32>{1, 7, 2, 6}));
}

TEST_F(EmuLoop, AButtonTheOtherRowHasIsRefused) {
    Start(0x0003); // Start on START, Select on C-down
    ToRunning();
    OpenMenu();
    Press(0x0400);
    // Two steps down from Continue pass Quit and reach the third item.
    Press(0x0400); // Help & config
    Frames(1, 0x8000);
    Frames(1);
    ASSERT_EQ(mLoop.screenState, 7);
    mLink.sounds.clear();
    // The cursor is on the Start row and Select already has C-down, so sound 3 refuses it and the
    // Start choice stays 0. L is free and is taken below.
    Press(TOBIK_CHOICE_C_DOWN);
    EXPECT_EQ(mLink.sounds, (std::vector<s32>{3}));
    EXPECT_EQ(mLoop.choices[0], 0);
    Press(TOBIK_CHOICE_L);
    EXPECT_EQ(mLoop.choices[0], 1) << "a free button alone is taken";
    // The list: open it, step right twice to R and take it.
    Press(0x8000);
    Frames(6);
    ASSERT_EQ(mLoop.screenState, 9);
    // One step to the right moves the marked choice from 1, which is L, to 2, which is R.
    Press(0x0100);
    Press(0x8000);
    EXPECT_EQ(mLoop.choices[0], 2);
    Frames(6);
    EXPECT_EQ(mLoop.screenState, 7);
    // Start is choice 2 in the high byte. Select is still choice 4, stored as its offset from 1,
    // which is 3.
    EXPECT_EQ(static_cast<u16>(TobikEmu_LoopButtonConfig(&mLoop)), 0x0203);
    Press(0x4000);
    Press(0x4000);
    ASSERT_EQ(mLoop.screenState, 2) << "B leaves Help & config, B again continues";
    EXPECT_EQ(mLoop.startMask, TOBIK_CHOICE_R);
}

TEST_F(EmuLoop, TheSpeedButtonRunsTwoOrFourHandheldFramesAFrame) {
    Start(0, 2);
    ToRunning();
    Frames(1, TOBIK_BUTTON_C_RIGHT);
    EXPECT_EQ(mLoop.speedFactor, 2);
    // The sound time base is left at the start of the last handheld frame run. Two frames a
    // console frame leave it at 1 unit, four at 3 units, and one at 0.
    EXPECT_EQ(mMem->vars.soundTimeBase, TOBIK_HANDHELD_FRAME_UNITS) << "the second of two frames";
    Frames(1);
    Frames(1, TOBIK_BUTTON_C_RIGHT);
    EXPECT_EQ(mMem->vars.soundTimeBase, 3 * TOBIK_HANDHELD_FRAME_UNITS);
    Frames(1);
    Frames(1, TOBIK_BUTTON_C_RIGHT);
    EXPECT_EQ(mLoop.speedFactor, 1);
    EXPECT_EQ(mMem->vars.soundTimeBase, 0);
}

// The cartridge's status is asked for on every fourth frame of play, not on every frame.
TEST_F(EmuLoop, TheLinksStatusIsCheckedEveryFourthFrame) {
    Start();
    ToRunning();
    const s32 before = mLink.statusChecks;
    // Forty frames hold ten whole rounds of four, so the result does not depend on where in a
    // round the count begins.
    Frames(40);
    EXPECT_EQ(mLink.statusChecks - before, 10);
}

TEST_F(EmuLoop, APulledCartridgeResumesOnlyAfterThirtyFramesOut) {
    Start();
    ToRunning();
    mLink.writeBack = TOBIK_WB_ERROR;
    mLink.unsaved = true;
    Frames(1);
    EXPECT_EQ(mLoop.screenState, 21);
    EXPECT_EQ(mLink.powerOffs, 1);
    mLink.inserted = false;
    Frames(10);
    EXPECT_EQ(mLoop.screenState, 22);
    // The cartridge was out for only 10 frames, so putting it back does not resume play, however
    // long it then stays in.
    mLink.inserted = true; // too early
    Frames(40);
    EXPECT_EQ(mLoop.screenState, 22);
    mLink.inserted = false;
    Frames(31);
    mLink.inserted = true;
    Frames(1);
    EXPECT_EQ(mLoop.screenState, 23);
    Frames(2);
    EXPECT_EQ(mLoop.screenState, 2);
    EXPECT_EQ(mLoop.lastResult, TOBIK_FRAME_OK);
    // The saving indicator is set to its full ten frames again when play resumes with blocks still
    // to be written.
    EXPECT_EQ(mEmu.savingIndicator, 10);
}

TEST_F(EmuLoop, AnotherCartridgeAfterTheFailureAsksForTheRightOne) {
    Start();
    ToRunning();
    mLink.writeBack = TOBIK_WB_ERROR;
    mLink.unsaved = true;
    // With a nonzero answer the same pull and return ends in state 25 instead of 23, the step that
    // leads back to play.
    mLink.reidentified = 1;
    Frames(1);
    mLink.inserted = false;
    Frames(31);
    mLink.inserted = true;
    Frames(1);
    EXPECT_EQ(mLoop.screenState, 25);
}

struct ExitCase {
    s32 writeBack;
    bool unsaved;
    s32 code;
};

class EmuLoopExit : public EmuLoop, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(EmuLoopExit, LinkFailuresWithNothingToSaveEndTheRun) {
    Start();
    ToRunning();
    mLink.writeBack = GetParam().writeBack;
    mLink.unsaved = GetParam().unsaved;
    // Without unsaved blocks there is nothing to wait for, so the error ends the run in the very
    // frame that reports it.
    EXPECT_TRUE(Frame());
    EXPECT_EQ(mLoop.exitCode, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Tobik, EmuLoopExit, ::testing::Values(ExitCase{TOBIK_WB_ERROR, false, TOBIK_EXIT_LINK}));

TEST_F(EmuLoop, ATrappedProgramEndsWithCodeThree) {
    mRom = MakeRom({Op::LD_B_B});
    // Assigning a new ROM can move the vector's storage, so the pointer is taken again, and the
    // processor is reset to start on the new program.
    mEmu.rom = mRom.data();
    TobikCpu_Reset(&mEmu);
    Start();
    bool ended = false;
    // Up to three frames are allowed, because the test fixes the exit code and not the frame in
    // which the trap is noticed.
    for (s32 i = 0; i < 3 && !ended; i++) {
        ended = Frame();
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(mLoop.exitCode, TOBIK_EXIT_FAILED);
}

TEST_F(EmuLoop, ALostLinkInTheMenuEndsWithCodeOne) {
    Start();
    ToRunning();
    OpenMenu();
    mLink.connection = -1;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(mLoop.exitCode, TOBIK_EXIT_LINK);
}

} // namespace

// The pause menu over the composed picture: made-up glyph lists and a font whose every cell is ink of entry 1.
class EmuLoopMenuPicture : public EmuLoop {
protected:
    void SetUp() override {
        EmuLoop::SetUp();
        for (s32 row = 0; row < TOBIK_TEXT_LIST_COUNT; row++) {
            // Each row gets its own height on the screen, 40 + 10 * row, so that one pixel tells
            // whether that row was drawn and in which palette. Row 3, for instance, starts at x
            // 20, y 70.
            mLists[row] = {0x02, 20, static_cast<u8>(40 + row * 10), 10, 1, 1, 1, 0};
            mArt.lists[row] = mLists[row].data();
        }
        mLists[TOBIK_TEXT_ANSWERS] = {0x02, 20, 200, 10, 1, 1, 1, 0x02, 60, 200, 10, 1, 1, 1, 0};
        // The longer list may have moved the vector's bytes, so the pointer stored in the loop
        // above is taken again.
        mArt.lists[TOBIK_TEXT_ANSWERS] = mLists[TOBIK_TEXT_ANSWERS].data();
        mFont.assign(4 * TOBIK_FONT1_CELL_BYTES, 1);
        u16 palettes[TOBIK_TEXT_PALETTES][16] = {};
        // The array counts from 0 and the palettes from 1, so this is palette 1. Text that is not
        // a menu item comes out in it here.
        palettes[0][1] = 0x0003;
        palettes[7][1] = 0xF801; // palette 8: the chosen item
        palettes[9][1] = 0x07C1; // palette 10: the others
        TobikPlayerText_SetPalettes(palettes, nullptr);
    }
    void StartWithArt() {
        Start();
        // Start has set up this same screen object without art. It is set up again with the art,
        // and the fonts follow once that is done.
        TobikEmu_ScreenInit(&mScreen, &mEmu, &mArt);
        TobikEmu_ScreenSetFonts(&mScreen, mFont.data(), static_cast<u32>(mFont.size()), nullptr, 0);
    }
    // The picture is stored big-endian. On a little-endian host the bytes 07 C1 read as 0xC107 and
    // are swapped back to 0x07C1.
    u16 Pixel(s32 x, s32 y) const {
        const u16 v = mImage[y * 320 + x];
        return static_cast<u16>((v >> 8) | (v << 8));
    }
    // The first pixel of the list of a row.
    u16 ListPixel(s32 row) const { return Pixel(mLists[row][1], mLists[row][2]); }

    std::array<std::vector<u8>, TOBIK_TEXT_LIST_COUNT> mLists;
    std::vector<u8> mFont;
    TobikEmuScreenArt mArt{};
    std::vector<u16> mImage = std::vector<u16>(320 * 240, 0);
};

TEST_F(EmuLoopMenuPicture, TheItemUnderTheCursorIsDrawnInTheChosenPalette) {
    StartWithArt();
    ToRunning();
    OpenMenu();
    Press(0x0400);
    TobikEmu_ComposeFrame(&mLoop, mImage.data());
    EXPECT_EQ(ListPixel(TOBIK_TEXT_CONTINUE), 0x07C1);
    EXPECT_EQ(ListPixel(TOBIK_TEXT_QUIT), 0xF801);
    EXPECT_EQ(ListPixel(TOBIK_TEXT_HELP_CONFIG), 0x07C1);
    EXPECT_EQ(ListPixel(TOBIK_TEXT_QUIT_HELP), 0x0003) << "the help of the item under the cursor";
    // The speed button row is not drawn in this menu either, so equal pixels mean that both show
    // the bare background.
    EXPECT_EQ(ListPixel(TOBIK_TEXT_CONTINUE_HELP), ListPixel(TOBIK_TEXT_SPEED_BUTTON)) << "not drawn";
}

TEST_F(EmuLoopMenuPicture, TheQuitQuestionShowsTheChosenAnswer) {
    StartWithArt();
    ToRunning();
    OpenMenu();
    Press(0x0400);
    Press(0x8000);
    ASSERT_EQ(mLoop.screenState, 11);
    TobikEmu_ComposeFrame(&mLoop, mImage.data());
    EXPECT_EQ(Pixel(20, 200), 0xF801) << "Yes";
    EXPECT_EQ(Pixel(60, 200), 0x07C1);
    EXPECT_EQ(ListPixel(TOBIK_TEXT_QUIT_CONFIRM), 0x0003);
    Press(0x0200);
    // The picture changes only when it is composed, so it is composed again after the answer has
    // moved to No.
    TobikEmu_ComposeFrame(&mLoop, mImage.data());
    EXPECT_EQ(Pixel(20, 200), 0x07C1);
    EXPECT_EQ(Pixel(60, 200), 0xF801) << "No";
}

TEST_F(EmuLoop, CUpDuringAFramePictureChangeOverDoesNotOpenTheMenu) {
    Start();
    ToRunning();
    auto& g = Port::TobikCore::G;
    std::memset(g.borderImage, 0x4A, sizeof(g.borderImage));
    g.borderReady = 1;
    Frames(2);
    // Makes sure that the change-over is still going on; without it the C-up frames below would
    // prove nothing.
    ASSERT_NE(mMem->borderFade, 0);
    Frames(3, TOBIK_BUTTON_C_UP);
    EXPECT_EQ(mLoop.screenState, 2);
}

TEST_F(EmuLoop, AStartedWriteShowsTheSavingIndicatorForTenReadFrames) {
    Start();
    ToRunning();
    mLink.writeBack = TOBIK_WB_STARTED;
    Frames(1, 0x8000);
    EXPECT_EQ(TobikEmu_ShownStrip(&mScreen), mAccess.data());
    EXPECT_EQ(mLoop.taskStrip, mAccess.data());
    // With the frame that started the write this makes ten. The strip goes back in the eleventh,
    // and the handheld sees A again in the twelfth.
    Frames(9, 0x8000);
    EXPECT_EQ(TobikEmu_ShownStrip(&mScreen), mAccess.data());
    EXPECT_EQ(mEmu.buttons, 0u) << "the handheld sees no buttons meanwhile";
    Frames(1, 0x8000);
    EXPECT_EQ(TobikEmu_ShownStrip(&mScreen), mStrip.data());
    Frames(1, 0x8000);
    EXPECT_EQ(mEmu.buttons, 0x8000u);
}

namespace {

// A console reset, whatever screen is up: the handheld and the menus stop, the picture fades to black over 20
// frames and the player exits with code 0 (the scheduler's countdown rises by one a frame meanwhile).
struct EmuResetCase {
    const char* name;
    bool fromMenu;
    s32 countdownFrom;
    s32 framesToExit;
};

class EmuLoopConsoleReset : public EmuLoop, public ::testing::WithParamInterface<EmuResetCase> {};

TEST_P(EmuLoopConsoleReset, FadesToBlackAndExitsWithCodeZero) {
    const EmuResetCase& c = GetParam();
    Start(0x0202);
    ToRunning();
    if (c.fromMenu) {
        OpenMenu();
    }
    mLink.resetCountdown = c.countdownFrom;
    const s32 readsBefore = mLink.reads;
    s32 frames = 0;
    u8 lastFade = 0;
    bool exited = false;
    // The limit of 40 frames ends the test if the loop never exits.
    while (!exited && frames < 40) {
        exited = Frame(0x8000); // A held: the menu must not take it
        frames++;
        EXPECT_EQ(mLoop.screenState, TOBIK_STATE_CONSOLE_RESET);
        EXPECT_GE(mLoop.fade, lastFade) << "frame " << frames;
        lastFade = mLoop.fade;
        mLink.resetCountdown++;
    }
    EXPECT_TRUE(exited);
    EXPECT_EQ(frames, c.framesToExit);
    EXPECT_EQ(mLoop.exitCode, TOBIK_EXIT_QUIT);
    EXPECT_EQ(mLink.reads, readsBefore) << "neither the handheld nor the menus read the controllers";
    EXPECT_EQ(mLink.blacks, 1);
    EXPECT_EQ(static_cast<u16>(TobikEmu_LoopButtonConfig(&mLoop)), 0x0202);
    // A reset seen late exits before its fade is complete, so full black is required only of the
    // 20-frame cases.
    if (c.framesToExit == TOBIK_RESET_FADE_FRAMES) {
        EXPECT_EQ(lastFade, 0xFF) << "black at the end of the fade";
    }
}

// Each case exits in the frame that sees a countdown of 20: from 1 that is frame 20, as 1 + 19 =
// 20, and from 12 it is frame 9, as 12 + 8 = 20.
INSTANTIATE_TEST_SUITE_P(Tobik, EmuLoopConsoleReset,
                         ::testing::Values(EmuResetCase{"WhileRunning", false, 1, 20},
                                           EmuResetCase{"FromThePauseMenu", true, 1, 20},
                                           // Woken late: the exit comes before the scheduler stops the threads.
                                           EmuResetCase{"SeenLate", false, 12, 9}),
                         OsTesting::CaseName<EmuResetCase>);

} // namespace
