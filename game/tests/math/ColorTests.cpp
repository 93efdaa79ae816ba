/*
 * Checks the conversions between packed or float RGB and hue, saturation and lightness, then the
 * colour adjustment built on them. Despite the HSV in the function names, the third component is
 * lightness, running from -1 for black to 1 for white. Adjusting shifts hue and saturation and
 * sends lightness through one of sixteen curves, chosen by the value shift. Those curves are
 * lifted from a synthetic ROM, so the adjustment tests hold a LiftedMathTables, while the plain
 * conversion tests need none. The last test builds its own, with the curves running on into the
 * sine table.
 */
#include "MathTablesFixture.h"

#include "game/math/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using MathTesting::CurvesLayout;
using MathTesting::LiftedMathTables;

class Color : public ::testing::Test {
protected:
    LiftedMathTables mTables;
};

struct HslCase {
    f32 r, g, b;
    f32 hue, saturation, lightness;
};

class RgbToHsl : public ::testing::TestWithParam<HslCase> {};

// Hue shifts count 64ths of a degree, so 120 * 64 turns red into green. A saturation shift of -8
// takes all saturation away and 8 fills it up.
struct ShiftCase {
    // Used as the test's name suffix, which gtest requires to be unique and made of letters,
    // digits or underscores.
    const char* name;
    u32 color;
    s16 hue;
    s8 saturation;
    s8 value;
    u32 adjusted;
};

class AdjustRGBA8 : public ::testing::TestWithParam<ShiftCase> {
protected:
    LiftedMathTables mTables;
};

ModelColorVariant Variant(s16 hue, s8 saturation, s8 value) {
    ModelColorVariant v{};
    v.hueShift = hue;
    v.saturationShift = saturation;
    v.valueShift = value;
    return v;
}

// Turns a 16-bit curve entry into lightness from -1 to 1 and then into a byte, rounding halves up.
// The entry 32768 gives 127.502 + 0.5, hence 128 or 0x80.
u8 GreyFor(u16 curve) {
    const double lightness = 2.0 * curve / 65535.0 - 1.0;
    return static_cast<u8>(std::floor((lightness + 1.0) * 0.5 * 255.0 + 0.5));
}

} // namespace

TEST_P(RgbToHsl, HueDegreesSaturationAndTwiceTheLightnessLessOne) {
    const HslCase& c = GetParam();
    // No case expects -9, so a component left unwritten shows up.
    Vec3f hsl{-9, -9, -9};
    Color_RGBToHSV(c.r, c.g, c.b, &hsl);
    EXPECT_NEAR(hsl.x, c.hue, 1e-4f);
    EXPECT_NEAR(hsl.y, c.saturation, 1e-6f);
    EXPECT_NEAR(hsl.z, c.lightness, 1e-6f);
}

// Lightness is the largest plus the smallest channel, less 1. Saturation divides their difference
// by that sum, or by 2 minus the sum in the light half: (0.25, 0.25, 0.5) gives 0.25 / 0.75, and
// (1, 0.5, 0.5) gives 0.5 / (2 - 1.5) = 1.
INSTANTIATE_TEST_SUITE_P(Colours, RgbToHsl,
                         ::testing::Values(HslCase{0.5f, 0.5f, 0.5f, 0, 0, 0}, HslCase{0, 0, 0, 0, 0, -1},
                                           HslCase{1, 1, 1, 0, 0, 1}, HslCase{1, 0, 0, 0, 1, 0},
                                           HslCase{0, 1, 0, 120, 1, 0}, HslCase{0, 0, 1, 240, 1, 0},
                                           HslCase{1, 1, 0, 60, 1, 0},  // red wins a tie with green
                                           HslCase{1, 0, 1, 300, 1, 0}, // blue must be strictly greater
                                           HslCase{0.75f, 0.25f, 0.25f, 0, 0.5f, 0},
                                           HslCase{1, 0.5f, 0.5f, 0, 1, 0.5f}, // saturation over 2 - sum
                                           HslCase{0.25f, 0.25f, 0.5f, 240, 1.0f / 3, -0.25f}));

TEST(ColorConversion, EightBitColoursSurviveTheRoundTrip) {
    // Steps of 15 reach both 0 and 255 (17 x 15), so the grid has 18 values a channel and 5832
    // colours in all.
    for (u32 r = 0; r < 256; r += 15) {
        for (u32 g = 0; g < 256; g += 15) {
            for (u32 b = 0; b < 256; b += 15) {
                const u32 color = r << 24 | g << 16 | b << 8 | 0x5A;
                Vec3f hsl;
                Color_RGBA8ToHSV(color, &hsl);
                Color_RGBA8_u32 back = 0;
                ASSERT_EQ(Color_HSVToRGBA8(&back, &hsl, 0x5A), &back);
                ASSERT_EQ(back, color) << std::hex << color;
            }
        }
    }
}

TEST(ColorConversion, FiveBitColoursSurviveTheRoundTrip) {
    for (u32 c = 0; c < 0x8000; c++) {
        // Bit 0 is the opacity bit. It is set here because packing sets it, and a transparent
        // colour would not come back equal.
        const u16 color = static_cast<u16>(c << 1 | 1);
        Vec3f hsl;
        Color_RGB5551ToHSV(color, &hsl);
        ASSERT_EQ(Color_HSVToRGB5551(&hsl), color) << std::hex << color;
    }
}

// The value rises over hues 0 to 60, stays high to 180, falls until 240 and stays low after that.
// At 30 it is 0.2 + 0.6 x 30 / 60 = 0.5. -400 becomes -40, which the rising part extends to 0.2 -
// 0.4 = -0.2.
TEST(ColorConversion, InterpolationFollowsTheHueAroundTheCircle) {
    struct Case {
        f32 hue;
        f32 value;
    };
    for (const Case& c : {Case{0, 0.2f}, Case{30, 0.5f}, Case{60, 0.8f}, Case{179, 0.8f}, Case{210, 0.5f},
                          Case{240, 0.2f}, Case{359, 0.2f}, Case{-330, 0.5f}, Case{390, 0.5f}, Case{750, 0.5f},
                          Case{-400, -0.2f}}) { // below -360 the one correction leaves it negative
        EXPECT_NEAR(Color_HSVInterpolate(c.hue, 0.2f, 0.8f), c.value, 1e-6f) << c.hue;
    }
}

TEST(ColorConversion, HslToRgbBringsItsInputIntoRangeInPlace) {
    Vec3f hsl{400, 1.5f, -2};
    f32 r = -1;
    f32 g = -1;
    f32 b = -1;
    Color_HSVToRGB(&r, &g, &b, &hsl);
    EXPECT_FLOAT_EQ(hsl.x, 40);
    EXPECT_EQ(hsl.y, 1.0f);
    EXPECT_EQ(hsl.z, -1.0f);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);

    hsl = {-60, 1, 0};
    Color_HSVToRGB(&r, &g, &b, &hsl);
    EXPECT_EQ(hsl.x, 300.0f);
    EXPECT_FLOAT_EQ(r, 1);
    EXPECT_FLOAT_EQ(g, 0);
    EXPECT_FLOAT_EQ(b, 1);

    // A hue far beyond a turn still ends.
    hsl = {3e9f, 0, 0};
    Color_HSVToRGB(&r, &g, &b, &hsl);
    // Floats near 3e9 lie 256 apart, so the test asks for a hue within one turn, not for a
    // particular one.
    EXPECT_GE(hsl.x, 0.0f);
    EXPECT_LT(hsl.x, 360.0f);
}

TEST(ColorConversion, PackingSetsOpacityAndAlpha) {
    Vec3f red{0, 1, 0};
    EXPECT_EQ(Color_HSVToRGB5551(&red), 0xF801);
    Vec3f grey{0, 0, 0};
    Color_RGBA8_u32 out = 0;
    EXPECT_EQ(Color_HSVToRGBA8(&out, &grey, 0x1234), &out);
    // Lightness 0 is half intensity, 127.5 rounded up to 0x80; of 0x1234 just the low byte 0x34
    // fits in the alpha.
    EXPECT_EQ(out, 0x80808034u);
}

TEST(ColorRecords, SetRgbKeepsAlpha) {
    Color_RGBA8 c{1, 2, 3, 4};
    EXPECT_EQ(Color_SetRGB(&c, 10, 20, 30), &c);
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.b, 30);
    EXPECT_EQ(c.a, 4);
    EXPECT_EQ(Color_SetRGBA(&c, 5, 6, 7, 8), &c);
    EXPECT_EQ(c.g, 6);
    EXPECT_EQ(c.a, 8);
}

TEST(ColorVariant, FieldsSitInTheGamesBits) {
    ModelColorVariant v{};
    // From the top: 0xF9 is the value shift -7, 0x03 the saturation shift, and the low half 0xFFC0
    // the hue shift -64, one degree back.
    v.raw = 0xF903FFC0;
    EXPECT_EQ(v.hueShift, -64);
    EXPECT_EQ(v.saturationShift, 3);
    EXPECT_EQ(v.valueShift, -7);
}

// Value shifts -8 to -1 pick rows 0 to 7 and 1 to 8 pick rows 8 to 15; 0 leaves lightness as it
// is. The column is the lightness scaled to 0 to 255. White shifted by -8 reads row 0, column 255:
// 4080 of 65535, which is 15.9 of 255 and rounds to 0x10.
TEST_P(AdjustRGBA8, ShiftsHueSaturationAndLightness) {
    const ShiftCase& c = GetParam();
    EXPECT_EQ(Color_AdjustRGBA8(c.color, Variant(c.hue, c.saturation, c.value)), c.adjusted)
        << std::hex << Color_AdjustRGBA8(c.color, Variant(c.hue, c.saturation, c.value));
}

// The synthetic curves: row r holds r x 4096 + 16 x column.
INSTANTIATE_TEST_SUITE_P(Shifts, AdjustRGBA8,
                         ::testing::Values(ShiftCase{"NoShift", 0xC04040FF, 0, 0, 0, 0xC04040FF},
                                           ShiftCase{"TransparentUntouched", 0x12345600, 7680, 8, 8, 0x12345600},
                                           ShiftCase{"RedToGreen", 0xFF0000FF, 120 * 64, 0, 0, 0x00FF00FF},
                                           ShiftCase{"AlphaKept", 0xFF000080, 120 * 64, 0, 0, 0x00FF0080},
                                           ShiftCase{"BackwardsToMagenta", 0xFF0000FF, -60 * 64, 0, 0, 0xFF00FFFF},
                                           ShiftCase{"Desaturated", 0xC04040FF, 0, -8, 0, 0x808080FF},
                                           ShiftCase{"FullySaturated", 0xC04040FF, 0, 8, 0, 0xFF0101FF},
                                           ShiftCase{"BlackUpOne", 0x000000FF, 0, 0, 1, 0x808080FF}, // row 8, column 0
                                           ShiftCase{"BlackDownOne", 0x000000FF, 0, 0, -1, 0x707070FF}, // row 7
                                           ShiftCase{"BlackUpEight", 0x000000FF, 0, 0, 8, 0xEFEFEFFF},  // row 15
                                           ShiftCase{"WhiteDownEight", 0xFFFFFFFF, 0, 0, -8,
                                                     0x101010FF}, // row 0, column 255
                                           // Shifts past 8 stay on the outer rows.
                                           ShiftCase{"BlackUpTooFar", 0x000000FF, 0, 0, 100, 0xEFEFEFFF},
                                           ShiftCase{"BlackUpAsFarAsItGoes", 0x000000FF, 0, 0, 127, 0xEFEFEFFF},
                                           ShiftCase{"WhiteDownTooFar", 0xFFFFFFFF, 0, 0, -100, 0x101010FF},
                                           ShiftCase{"WhiteDownAsFarAsItGoes", 0xFFFFFFFF, 0, 0, -128, 0x101010FF}),
                         [](const ::testing::TestParamInfo<ShiftCase>& c) { return std::string(c.param.name); });

TEST_F(Color, FiveBitAdjustSetsOpacityAndPassesTransparentTexels) {
    // Bit 0 is clear, so the texel comes back unchanged in spite of the shifts.
    EXPECT_EQ(Color_AdjustRGB5551(0xF800, Variant(7680, 8, 8)), 0xF800);
    EXPECT_EQ(Color_AdjustRGB5551(0xF801, Variant(120 * 64, 0, 0)), 0x07C1);
    EXPECT_EQ(Color_AdjustRGB5551(0xFFFF, Variant(0, 0, -8)), 0x1085); // grey 2 of 31
    EXPECT_EQ(Color_AdjustRGB5551(0xFFFF, Variant(0, 0, -120)), 0x1085);
}

TEST(ColorCurves, RowsPastTheFirstReadTheFollowingConsoleBytes) {
    LiftedMathTables tables(CurvesLayout::RunOnIntoSine);
    const u32 curves = LiftedMathTables::kSineAddr - LiftedMathTables::kCurvesRunOn;
    // Row 0 starts inside the curves' own 308 bytes; row 1 (shift -7) lies in the sine table's bytes.
    EXPECT_EQ(Color_AdjustRGBA8(0x000000FF, Variant(0, 0, -8)), 0x000000FFu);
    // Row 1 starts 512 bytes in, 204 bytes past the curves' own 308 and so inside the sine table.
    const u16 consoleCurve = tables.ConsoleHalf(curves + 512);
    // If these bytes happened to equal the plain curve's entry, the check below could not tell the
    // two layouts apart.
    ASSERT_NE(consoleCurve, LiftedMathTables::Curve(1, 0));
    const u32 grey = GreyFor(consoleCurve);
    EXPECT_EQ(Color_AdjustRGBA8(0x000000FF, Variant(0, 0, -7)), grey << 24 | grey << 16 | grey << 8 | 0xFF);
    // White reads the last column of the last row, the sine table's bytes 7882 and 7883.
    const u32 white = GreyFor(tables.ConsoleHalf(curves + 15 * 512 + 2 * 255));
    EXPECT_EQ(Color_AdjustRGBA8(0xFFFFFFFF, Variant(0, 0, 8)), white << 24 | white << 16 | white << 8 | 0xFF);
}
