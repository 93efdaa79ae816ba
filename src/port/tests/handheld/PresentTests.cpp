/*
 * Checks how the finished handheld screen is composed into the 320 x 240 console picture. The
 * layers are a 256 x 224 frame picture, the 160 x 144 screen in its middle and an optional strip
 * laid over both, with a fade that can darken the frame, the screen or both. Present builds a
 * frame picture and palette whose pixels tell their own column, Compose fills the target with a
 * marker and runs the composition, and Pixel reads the result back as big-endian words. Tests
 * change shades, attributes and palettes directly in the core's state before composing.
 */
#include "port/tests/handheld/TobikCoreFixture.h"

#include "lumo/utils/ByteOrder.h"
#include "port/handheld/tobik_present.h"

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace Fakes::Tobik;

// The handheld's default shades after reset, lightest first, as the picture shows them: their alpha bit is clear
// and the picture sets it.
constexpr u16 kDefaultShadePixels[4] = {0xFFF5, 0xAE25, 0x5451, 0x0241};
// All colour bits clear but alpha set, which tells black that was drawn from the 0 outside the
// frame picture.
constexpr u16 kBlack = 0x0001;

// Console coordinates of frame-picture and screen pixels.
constexpr int FrameX(int x) {
    return 14 + x;
}
constexpr int FrameY(int y) {
    return 8 + y;
}
constexpr int ScreenX(int sx) {
    // The screen is centred in the frame picture: (256 - 160) / 2 = 48, and vertically (224 - 144)
    // / 2 = 40.
    return 14 + 48 + sx;
}
constexpr int ScreenY(int sy) {
    return 8 + 40 + sy;
}

class Present : public TobikCoreTest {
protected:
    void SetUp() override {
        TobikCoreTest::SetUp();
        Load({Op::JR, 0xFE});
        // A made-up frame picture: the index is the column's low byte, and colour i of its palette is i with the
        // alpha bit clear, so that forcing the alpha bit shows.
        mImage.resize(256 * 224);
        for (int y = 0; y < 224; y++) {
            for (int x = 0; x < 256; x++) {
                mImage[y * 256 + x] = static_cast<u8>(x);
            }
        }
        mPalette.resize(512);
        for (int i = 0; i < 256; i++) {
            const u16 colour = static_cast<u16>(i << 8);
            // Palette entries are stored high byte first. Index 5 becomes 0x0500 and shows as
            // 0x0501 once the alpha bit is forced.
            mPalette[i * 2] = static_cast<u8>(colour >> 8);
            mPalette[i * 2 + 1] = static_cast<u8>(colour);
        }
    }

    void Compose(int fade = 0, const u16* strip = nullptr, int stripY = 0, bool withFrame = true) {
        // A value that the tests do not expect anywhere, so that a pixel the composition fails to
        // write stands out.
        mPicture.fill(0xABCD);
        Port_TobikPlayerPresent(mPicture.data(), withFrame ? mImage.data() : nullptr,
                                withFrame ? mPalette.data() : nullptr, strip, stripY, fade);
    }
    // The stored pixel read as the big-endian word it is.
    u16 Pixel(int x, int y) const { return Lumo::LoadBe16(&mPicture[y * 320 + x]); }
    void SetColour(int palette, int colour, u16 value) {
        // The core's palettes are kept big-endian, so a plain assignment would be wrong on a
        // little-endian host.
        Lumo::StoreBe16(&Block().tobikPalettes[palette][colour], value);
    }

    std::vector<u8> mImage;
    std::vector<u8> mPalette;
    std::array<u16, 320 * 240> mPicture{};
};

TEST_F(Present, PlacesTheFramePictureAtColumn14Row8) {
    Compose();
    EXPECT_EQ(Pixel(FrameX(0), FrameY(0)), 0x0001) << "colour 0 with the alpha bit forced";
    EXPECT_EQ(Pixel(FrameX(5), FrameY(0)), 0x0501);
    EXPECT_EQ(Pixel(FrameX(255), FrameY(223)), 0xFF01);
    // The screen covers frame columns 48 to 207 and rows 40 to 183. These four samples lie one
    // pixel outside each side and must still show the frame picture.
    EXPECT_EQ(Pixel(FrameX(47), FrameY(100)), 0x2F01) << "left of the screen";
    EXPECT_EQ(Pixel(FrameX(208), FrameY(100)), 0xD001) << "right of the screen";
    EXPECT_EQ(Pixel(FrameX(100), FrameY(39)), 0x6401) << "above the screen";
    EXPECT_EQ(Pixel(FrameX(100), FrameY(184)), 0x6401) << "below the screen";
    for (const auto& [x, y] :
         std::array<std::array<int, 2>, 6>{{{13, 100}, {270, 100}, {319, 239}, {100, 7}, {100, 232}, {0, 0}}}) {
        EXPECT_EQ(Pixel(x, y), 0) << "outside the frame picture at " << x << "," << y;
    }
}

TEST_F(Present, StoresEveryPixelBigEndian) {
    Compose();
    // Looks at raw memory without LoadBe16, which would hide a fault shared by storing and
    // loading.
    const u8* bytes = reinterpret_cast<const u8*>(&mPicture[FrameY(0) * 320 + FrameX(5)]);
    EXPECT_EQ(bytes[0], 0x05);
    EXPECT_EQ(bytes[1], 0x01);
}

TEST_F(Present, DrawsTheScreenThroughEachCellsPalette) {
    SetColour(2, 3, 0x1234);
    G().shades[0][0] = 1;
    G().shades[143][159] = 3;
    G().shades[9][17] = 3;
    // Attributes go by 8 x 8 cells, row first: pixel (17, 9) lies in column 17 / 8 = 2 and row 9 /
    // 8 = 1.
    G().vexaAttr[1][2] = 2;
    Compose();
    EXPECT_EQ(Pixel(ScreenX(0), ScreenY(0)), kDefaultShadePixels[1]);
    EXPECT_EQ(Pixel(ScreenX(159), ScreenY(143)), kDefaultShadePixels[3]);
    EXPECT_EQ(Pixel(ScreenX(17), ScreenY(9)), 0x1235) << "cell (2, 1) uses palette 2, alpha forced";
    EXPECT_EQ(Pixel(ScreenX(1), ScreenY(0)), kDefaultShadePixels[0]);
}

TEST_F(Present, WithoutAPictureOrPaletteTheFrameIsOpaqueBlack) {
    G().shades[5][5] = 2;
    Compose(0, nullptr, 0, false);
    EXPECT_EQ(Pixel(FrameX(0), FrameY(0)), kBlack);
    EXPECT_EQ(Pixel(FrameX(255), FrameY(223)), kBlack);
    EXPECT_EQ(Pixel(ScreenX(5), ScreenY(5)), kDefaultShadePixels[2]);
    EXPECT_EQ(Pixel(13, 100), 0);
}

TEST_F(Present, WithTheDisplayOffEachCellShowsColourZeroOfItsPalette) {
    SetColour(3, 0, 0x4242);
    G().vexaAttr[0][1] = 3;
    // Both pixels hold shade 3, so getting colour 0 shows that the stored shades are ignored while
    // bit 7 of the display control register is clear.
    G().shades[0][0] = 3;
    G().shades[0][8] = 3;
    G().io[0x40] = 0x11;
    Compose();
    EXPECT_EQ(Pixel(ScreenX(0), ScreenY(0)), kDefaultShadePixels[0]);
    EXPECT_EQ(Pixel(ScreenX(8), ScreenY(0)), 0x4243);
}

struct MaskCase {
    const char* name;
    int mask;
    u16 pixel;
};

class PresentMask : public Present, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(PresentMask, ShowsWhatTheMaskSays) {
    // Every source gives a different pixel: the live shade 1, the frozen shade 2 through palette
    // 1, black, and colour 0. The last comes from palette 0 although the cell uses palette 1,
    // hence 0x7771.
    SetColour(0, 0, 0x7770);
    SetColour(1, 2, 0x2222);
    G().vexaAttr[0][0] = 1;
    G().shades[0][0] = 1;
    G().frozen[0][0] = 2;
    G().vexaMask = GetParam().mask;
    Compose();
    EXPECT_EQ(Pixel(ScreenX(0), ScreenY(0)), GetParam().pixel);
}

INSTANTIATE_TEST_SUITE_P(Tobik, PresentMask,
                         ::testing::Values(MaskCase{"None", 0, kDefaultShadePixels[1]}, MaskCase{"Frozen", 1, 0x2223},
                                           MaskCase{"Black", 2, kBlack}, MaskCase{"ColourZero", 3, 0x7771}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// In the fade value bit 7 selects the screen, bit 6 the frame, and the low six bits are the
// amount, from 0 for unchanged to 63 for black.
struct FadeCase {
    const char* name;
    int fade;
    u16 frame;  // frame colour 0xFFFF after the fade
    u16 screen; // screen colour 0xFFFF after the fade
};

class PresentFade : public Present, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(PresentFade, DarkensTheScreenTheFrameOrBoth) {
    // Frame colour 0 and screen colour 0 both start as white. A channel of 31 faded by 21 becomes
    // 20, and three channels of 20 plus the alpha bit make 0xA529; alpha itself is not faded.
    mPalette[0] = 0xFF;
    mPalette[1] = 0xFF;
    SetColour(0, 0, 0xFFFF);
    Compose(GetParam().fade);
    EXPECT_EQ(Pixel(FrameX(0), FrameY(0)), GetParam().frame);
    EXPECT_EQ(Pixel(ScreenX(0), ScreenY(0)), GetParam().screen);
}

// 31 x (63 - 21) / 63 = 20.67 -> 20; 31 x 1 / 63 -> 0.
INSTANTIATE_TEST_SUITE_P(Tobik, PresentFade,
                         ::testing::Values(FadeCase{"None", 0x00, 0xFFFF, 0xFFFF},
                                           FadeCase{"AmountWithoutTarget", 0x3F, 0xFFFF, 0xFFFF},
                                           FadeCase{"ScreenToBlack", 0xBF, 0xFFFF, kBlack},
                                           FadeCase{"BothToBlack", 0xFF, kBlack, kBlack},
                                           FadeCase{"FramePart", 0x40 | 21, 0xA529, 0xFFFF},
                                           FadeCase{"ScreenPart", 0x80 | 21, 0xFFFF, 0xA529},
                                           FadeCase{"FrameNearlyBlack", 0x40 | 62, kBlack, 0xFFFF},
                                           FadeCase{"FrameZeroAmount", 0x40, 0xFFFF, 0xFFFF}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct StripCase {
    const char* name;
    int stripY;
    int firstRow; // console row of the strip's first row, or -1 when nothing is drawn
    int rows;
};

class PresentStrip : public Present, public ::testing::WithParamInterface<StripCase> {};

TEST_P(PresentStrip, CopiesTheStripClippedAtTheBottomWithZeroTransparent) {
    const StripCase& test = GetParam();
    // Each strip row's pixels are its row number plus 0x100, except column 100, which is transparent.
    std::vector<u16> strip(320 * 16);
    for (int row = 0; row < 16; row++) {
        for (int x = 0; x < 320; x++) {
            strip[row * 320 + x] = x == 100 ? 0 : static_cast<u16>(0x100 + row);
        }
    }
    // The same picture without a strip serves as the reference for uncovered rows and for the
    // transparent column.
    std::array<u16, 320 * 240> plain;
    Compose();
    plain = mPicture;
    Compose(0, strip.data(), test.stripY);
    for (int y = 0; y < 240; y++) {
        const bool covered = test.firstRow >= 0 && y >= test.firstRow && y < test.firstRow + test.rows;
        for (const int x : {0, 100, 319}) {
            // Compared as stored, without a byte swap: strip pixels are copied unchanged, and
            // their alpha bit is not forced, so 0x0100 stays 0x0100.
            const u16 stored = mPicture[y * 320 + x];
            if (covered && x != 100) {
                ASSERT_EQ(stored, 0x100 + (y - test.firstRow)) << x << "," << y;
            } else {
                ASSERT_EQ(stored, plain[y * 320 + x]) << x << "," << y;
            }
        }
    }
}

// A strip too low is cut off, as at 230, where 240 - 230 = 10 rows remain. A negative position
// draws nothing at all, not even the rows that would reach the screen.
INSTANTIATE_TEST_SUITE_P(Tobik, PresentStrip,
                         ::testing::Values(StripCase{"Top", 0, 0, 16}, StripCase{"Row209", 209, 209, 16},
                                           StripCase{"ClippedTo10Rows", 230, 230, 10},
                                           StripCase{"LastRow", 239, 239, 1}, StripCase{"PastTheEnd", 240, -1, 0},
                                           StripCase{"Negative", -1, -1, 0}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Present, BeforeTheCoreIsResetThePictureIsBlack) {
    // An empty state stands for a core that was never reset. The frame picture is left out as
    // well, and the result is 0 everywhere, without the alpha bit.
    G() = TobikCoreState{};
    Compose();
    for (const u16 pixel : mPicture) {
        ASSERT_EQ(pixel, 0);
    }
}

TEST_F(Present, WithoutAFrameBufferNothingHappens) {
    // A null target has to return before any pixel is stored; reaching the end of the test is the
    // whole check.
    Port_TobikPlayerPresent(nullptr, mImage.data(), mPalette.data(), nullptr, 0, 0);
}

} // namespace
