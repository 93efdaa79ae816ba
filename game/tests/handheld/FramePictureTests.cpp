/*
 * Drives the emulator's frame picture, the image and palette shown around the handheld screen,
 * through resets, change-overs, frame cycling and decoding. The first fixture points one emulator
 * record at buffers it owns, resets the core and then advances it a frame at a time, so a test can
 * name the exact frame in which a fade value, picture or flag must change. A border enters by
 * being written into the process-wide core state with its ready flag raised, and later runs pick
 * it up from there. Decoding needs no emulator record and has its own small fixture.
 */
#include "game/handheld/tobik_emu_draw.h"
#include "game/handheld/tobik_emu_frame.h"

#include "port/app/host_routines.h"
#include "port/handheld/tobik_core_internal.h"

#include "fakes/Kiv9Encoder.h"
#include "fakes/TobikProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Fakes::Tobik;

constexpr size_t kPicture = TOBIK_FRAME_PICTURE_BYTES;
constexpr size_t kPalette = TOBIK_FRAME_PALETTE_BYTES;
constexpr size_t kSpare = TOBIK_FRAME_SPARE_BYTES;

// A picture buffer with its spare bytes before and after.
struct BorderBuffer {
    // Zeroed at the start. The spare bytes lie in the same allocation, so negative indices from
    // Picture() down to -kSpare stay inside the vector, and tests use them to look at the margins.
    std::vector<u8> bytes = std::vector<u8>(kSpare + kPicture + kSpare, 0);
    u8* Picture() { return bytes.data() + kSpare; }
};

// The emulator record over a spinning cartridge, with made-up frame pictures: picture n is filled with n, its
// palette with n too.
class FramePicture : public ::testing::Test {
protected:
    // The pictures, palettes and border buffers must be in place before TobikCpu_Reset, because
    // the reset already draws the default frame into curBorder.
    void SetUp() override {
        Port_TobikCoreSetSeams(TobikCoreSeams{});
        // The operand 0xFE is -2 as a signed offset, so the two-byte jump lands on itself and the
        // program never leaves it.
        mRom = MakeRom({Op::JR, 0xFE});
        for (int n = 0; n < 3; n++) {
            // The fill bytes are 0x10, 0x20 and 0x30 for n = 0, 1 and 2, so a single byte tells
            // which picture or palette is shown.
            mPictures[n].assign(kPicture, static_cast<u8>(0x10 * (n + 1)));
            mPalettes[n].assign(kPalette, static_cast<u8>(0x10 * (n + 1)));
        }
        mEmu.mem = mMem.get();
        mEmu.rom = mRom.data();
        mEmu.romSize = static_cast<u32>(mRom.size());
        mEmu.curBorder = mBorders[0].Picture();
        mEmu.nextBorder = mBorders[1].Picture();
        mEmu.stripSlide = TOBIK_STRIP_SLIDE_START;
        mEmu.defaultFrameImage = mPictures[0].data();
        mEmu.defaultFramePalette = mPalettes[0].data();
        // frameImages[n - 1] belongs to frame choice n, since choice 0 is the remembered cartridge
        // border. Choice 1 therefore shows 0x20 and choice 2 shows 0x30.
        mEmu.frameImages[0] = mPictures[1].data();
        mEmu.frameImages[1] = mPictures[2].data();
        mEmu.framePalettes[0] = mPalettes[1].data();
        mEmu.framePalettes[1] = mPalettes[2].data();
        TobikCpu_Reset(&mEmu);
    }
    // The core state is global and outlives the fixture, so a raised borderReady would otherwise
    // carry over into the next test.
    void TearDown() override { Port::TobikCore::G = TobikCoreState{}; }

    // The core has built a border: every pixel 0x4A, palette words 0x1234.
    void BorderArrives() {
        auto& g = Port::TobikCore::G;
        std::memset(g.borderImage, 0x4A, sizeof(g.borderImage));
        std::fill_n(g.borderPal, 256, 0x1234);
        g.borderReady = 1;
    }
    // A failed ASSERT_EQ here leaves only this helper. The calling test goes on with its next
    // line.
    void Run(int frames) {
        for (int i = 0; i < frames; i++) {
            ASSERT_EQ(TobikCpu_Run(&mEmu), 0);
        }
    }
    // Runs a whole change-over (120 frames) and the frame after it.
    void ChangeOver() { Run(121); }
    u8 Shown() const { return mEmu.curBorder[0]; }
    // Reads the palette as bytes because its words are stored high byte first: 0x1234 gives 0x12
    // here whatever the host's byte order.
    u8 ShownPaletteByte() const { return reinterpret_cast<const u8*>(mMem->borderPalette)[0]; }

    std::unique_ptr<TobikEmuMemory> mMem = std::make_unique<TobikEmuMemory>();
    std::vector<u8> mRom;
    std::array<BorderBuffer, 2> mBorders;
    std::array<std::vector<u8>, 3> mPictures;
    std::array<std::vector<u8>, 3> mPalettes;
    TobikEmuState mEmu{};
};

// The picture is halved (0x10 to 0x08, 0x35 to 0x1A) but the palette is copied as it is. 22
// colours of two bytes fill bytes 0 to 43, bytes 44 to 127 are cleared, and byte 128 keeps its
// 0x55. SetUp has already reset once, so the buffers are dirtied first to show that this reset
// does the writing.
TEST_F(FramePicture, AResetHandheldShowsTheDefaultFrameHalvedWithItsFirst22Colours) {
    std::fill(mBorders[0].bytes.begin(), mBorders[0].bytes.end(), 0xAA);
    auto* palette = reinterpret_cast<u8*>(mMem->borderPalette);
    std::memset(palette, 0x55, kPalette);
    mPictures[0][1] = 0x35;
    TobikCpu_Reset(&mEmu);
    EXPECT_EQ(mEmu.tobikPc, 0x0100);
    EXPECT_EQ(mEmu.curBorder[0], 0x08);
    EXPECT_EQ(mEmu.curBorder[1], 0x1A);
    EXPECT_EQ(mEmu.curBorder[-1], 0) << "the spare bytes before the picture";
    EXPECT_EQ(mEmu.curBorder[-static_cast<int>(kSpare)], 0);
    EXPECT_EQ(mEmu.curBorder[kPicture + kSpare - 1], 0) << "the spare bytes after it";
    EXPECT_EQ(palette[43], 0x10);
    EXPECT_EQ(palette[44], 0);
    EXPECT_EQ(palette[127], 0);
    EXPECT_EQ(palette[128], 0x55);
}

// The low bits of borderFade count the darkness and 0x40 marks a change-over. Frames 1 to 60 count
// up to 60, where picture and palette are replaced. Frames 61 to 120 count down to 0 and return
// the phase to 0, and 0x40 itself goes only in frame 121. That is why ChangeOver runs 121 frames.
TEST_F(FramePicture, ANewBorderDarkensOverSixtyFramesThenBrightensOverSixty) {
    BorderArrives();
    Run(1);
    EXPECT_EQ(mMem->borderPhase, 1);
    EXPECT_EQ(mMem->borderFade, 0x41) << "the change-over starts in the frame the border arrives";
    Run(58);
    EXPECT_EQ(mMem->borderFade, 0x40 | 59);
    EXPECT_EQ(Shown(), 0x08) << "the old picture until the darkest frame";
    Run(1);
    EXPECT_EQ(mMem->borderFade, 0x40 | 60);
    EXPECT_EQ(mMem->borderPhase, 2);
    EXPECT_EQ(Shown(), 0x4A);
    EXPECT_EQ(ShownPaletteByte(), 0x12) << "palette words are stored big-endian";
    Run(1);
    EXPECT_EQ(mMem->borderFade, 0x40 | 59);
    Run(58);
    EXPECT_EQ(mMem->borderFade, 0x41);
    Run(1);
    EXPECT_EQ(mMem->borderFade, 0x40);
    EXPECT_EQ(mMem->borderPhase, 0);
    Run(1);
    EXPECT_EQ(mMem->borderFade, 0);
}

// The cartridge border is saved over the default picture's own storage, so mPictures[0] turns from
// 0x10 to 0x4A. The slide moves only one step in these 121 frames. The second border must neither
// restart nor advance it, hence the arbitrary 12.
TEST_F(FramePicture, TheFirstBorderBecomesChoiceZeroAndStartsTheStripSlide) {
    BorderArrives();
    ChangeOver();
    EXPECT_TRUE(mMem->borderSaved);
    EXPECT_EQ(mPictures[0][0], 0x4A);
    EXPECT_EQ(mPalettes[0][0], 0x12);
    EXPECT_EQ(mEmu.stripSlide, TOBIK_STRIP_SLIDE_START - 1);
    mEmu.stripSlide = 12;
    BorderArrives();
    ChangeOver();
    EXPECT_EQ(mEmu.stripSlide, 12) << "a slide under way is left alone";
}

// Sixty frames are just enough to reach the darkest one, where the picture is replaced. Choice 2
// puts 0x30 there instead of the border's 0x4A.
TEST_F(FramePicture, AnUnlockedFrameChoiceReplacesTheFirstBorderAtOnce) {
    mEmu.frameChoice = 2;
    BorderArrives();
    Run(60);
    EXPECT_EQ(Shown(), 0x30);
    EXPECT_EQ(ShownPaletteByte(), 0x30);
    EXPECT_EQ(mPictures[0][0], 0x4A) << "the border is still remembered as choice 0";
}

// The second border comes after frame 10. At frame 110 the fade is still running and the flag is
// still up. Frame 120 ends the fade, and frame 121 takes the flag and enters phase 1 again.
TEST_F(FramePicture, ABorderSentDuringAChangeOverWaitsForTheNextOne) {
    BorderArrives();
    Run(10);
    BorderArrives();
    Run(100);
    EXPECT_EQ(Port::TobikCore::G.borderReady, 1);
    Run(11);
    EXPECT_EQ(Port::TobikCore::G.borderReady, 0);
    EXPECT_EQ(mMem->borderPhase, 1);
}

struct CycleCase {
    const char* name;
    s32 tier;
    std::vector<u8> shown; // first byte of the shown picture after each press
};

class FrameCycling : public FramePicture, public ::testing::WithParamInterface<CycleCase> {};

// Cycling goes up by one and wraps to choice 0 after the last unlocked frame. Tier 2 starts on
// choice 2, so the presses give 0, 1, 2, 0, which show 0x4A, 0x20, 0x30, 0x4A. A border has to
// arrive first, because cycling is refused until one is remembered.
TEST_P(FrameCycling, StepsThroughTheUnlockedFrames) {
    const CycleCase& test = GetParam();
    TobikEmu_SetUnlockedFrames(&mEmu, test.tier);
    EXPECT_EQ(mEmu.frameChoice, mEmu.unlockTier) << "the emulator starts on the last unlocked frame";
    BorderArrives();
    ChangeOver();
    for (size_t i = 0; i < test.shown.size(); i++) {
        ASSERT_EQ(TobikEmu_CycleFramePicture(&mEmu), 1) << "press " << i;
        // The refused press must not be queued or counted either, or the next expected picture
        // would be skipped.
        EXPECT_EQ(TobikEmu_CycleFramePicture(&mEmu), 0) << "not while a change-over runs";
        ChangeOver();
        EXPECT_EQ(Shown(), test.shown[i]) << "press " << i;
        EXPECT_EQ(ShownPaletteByte(), test.shown[i] == 0x4A ? 0x12 : test.shown[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Tobik, FrameCycling,
                         ::testing::Values(CycleCase{"OneUnlocked", 1, {0x4A, 0x20, 0x4A}},
                                           CycleCase{"TwoUnlocked", 2, {0x4A, 0x20, 0x30, 0x4A}},
                                           // Only two unlockable frames exist, whatever the launch asks for.
                                           CycleCase{"MoreAskedForThanExist", 7, {0x4A, 0x20, 0x30, 0x4A}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Setting unlockTier directly leaves no border remembered, so each of the two conditions is seen
// to refuse by itself.
TEST_F(FramePicture, CyclingNeedsAnUnlockedFrameAndARememberedBorder) {
    EXPECT_EQ(TobikEmu_CycleFramePicture(&mEmu), 0) << "nothing unlocked";
    mEmu.unlockTier = 1;
    EXPECT_EQ(TobikEmu_CycleFramePicture(&mEmu), 0) << "no cartridge border remembered yet";
    EXPECT_EQ(mMem->borderPhase, 0);
}

TEST_F(FramePicture, AStoppedCoreEndsTheRunWithOne) {
    mRom = MakeRom({Op::LD_B_B});
    // Assigning mRom can move its storage, so the record needs the new pointer before the reset.
    mEmu.rom = mRom.data();
    TobikCpu_Reset(&mEmu);
    EXPECT_EQ(TobikCpu_Run(&mEmu), 1);
    Port::TobikCore::G = TobikCoreState{};
    EXPECT_EQ(TobikCpu_Run(&mEmu), 1) << "a core never reset";
}

class FramePictureDecoding : public ::testing::Test {
protected:
    void SetUp() override { Port::HostRoutines::Reset(); }
    void TearDown() override { Port::HostRoutines::Reset(); }
};

TEST_F(FramePictureDecoding, DecodesExactlyOnePicture) {
    std::vector<u8> picture(kPicture);
    for (size_t i = 0; i < kPicture; i++) {
        // The value changes with every 256-byte row and also with a period of 7, so shifted or
        // swapped data would not compare equal. Byte 515 is 2 ^ 4 = 6.
        picture[i] = static_cast<u8>((i / 256) ^ (i % 7));
    }
    const std::vector<u8> stream = Fakes::Kiv9Encode(picture);
    // The decoder accepts only streams in registered memory. Without this call the same stream
    // would be refused.
    Port::RegisterBuffer(stream.data(), stream.size());
    std::vector<u8> out(kPicture, 0xEE);
    ASSERT_EQ(TobikEmu_DecodeFramePicture(stream.data(), out.data()), 1);
    EXPECT_EQ(out, picture);
}

TEST_F(FramePictureDecoding, RefusesAStreamOfAnotherSizeOrOutsideKnownMemory) {
    const std::vector<u8> larger = Fakes::Kiv9Encode(std::vector<u8>(kPicture + 16, 7));
    // This stream has the right size, so being unregistered is the only reason left to refuse it.
    const std::vector<u8> unknown = Fakes::Kiv9Encode(std::vector<u8>(kPicture, 7));
    Port::RegisterBuffer(larger.data(), larger.size());
    // Sixteen bytes longer than a picture, so that a write past the end lands in memory the test
    // can check.
    std::vector<u8> out(kPicture + 16, 0xEE);
    EXPECT_EQ(TobikEmu_DecodeFramePicture(larger.data(), out.data()), 0);
    EXPECT_EQ(out[0], 0) << "a refused picture is black";
    EXPECT_EQ(out[kPicture], 0xEE) << "nothing is written past the picture";
    EXPECT_EQ(TobikEmu_DecodeFramePicture(unknown.data(), out.data()), 0);
}

} // namespace
