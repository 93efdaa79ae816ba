/*
 * Tests the golden-picture comparison on small pictures built in memory. A test usually writes a
 * baseline PNG into a temporary folder, compares a changed picture with it, then checks the
 * verdict, the message and the files left in the output folder. The switch that regenerates
 * baselines is unset for the fixture, because with it on a comparison would overwrite the baseline
 * and succeed.
 */
#include "fakes/GoldenImage.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Fakes::GoldenFolders;
using Fakes::GoldenTolerance;
using Fakes::RgbaImage;

// A 4 x 3 picture of distinct opaque colours.
RgbaImage Baseline() {
    // Pixel i is (20i, 255 - 20i, 7i), so the last, i = 11, is (220, 35, 77): all values fit a
    // byte and no two pixels are equal.
    RgbaImage image{4, 3, {}};
    for (uint8_t i = 0; i < 12; i++) {
        image.Pixels.insert(image.Pixels.end(), {static_cast<uint8_t>(i * 20), static_cast<uint8_t>(255 - i * 20),
                                                 static_cast<uint8_t>(i * 7), 255});
    }
    return image;
}

// The baseline with `count` pixels changed by `by` in their green channel.
RgbaImage Changed(int count, int by) {
    // The count may be at most 12, the pixels in the baseline. The subtraction wraps in a byte:
    // green 35 less 100 becomes 191, a difference of 156 instead of 100, so exact differences need
    // a step no larger than the green value.
    RgbaImage image = Baseline();
    for (int i = 0; i < count; i++) {
        image.Pixels[static_cast<size_t>(i) * 4 + 1] =
            static_cast<uint8_t>(image.Pixels[static_cast<size_t>(i) * 4 + 1] - by);
    }
    return image;
}

// Gives each test its own baseline and output folders. The path helpers must name files just as
// the comparison does, or the existence checks would look in the wrong place.
class GoldenImage : public ::testing::Test {
protected:
    ::testing::AssertionResult Compare(const RgbaImage& actual, GoldenTolerance tolerance) {
        return Fakes::MatchesGolden(mFolders, "picture", actual, tolerance);
    }
    fs::path ActualFile() const { return mFolders.Output / TestFolder() / "picture.actual.png"; }
    fs::path DifferenceFile() const { return mFolders.Output / TestFolder() / "picture.diff.png"; }
    fs::path BaselineFile() const { return mFolders.Baselines / "picture.png"; }

    // Declared before the folders below, whose paths are built from it; members are initialised in
    // declaration order.
    Fakes::TemporaryFolder mFolder{"quenlow-golden"};
    GoldenFolders mFolders{mFolder.Path() / "golden", mFolder.Path() / "output"};
    Fakes::ScopedEnv mNoRegeneration{Fakes::kRegenerateGoldenSwitch, std::nullopt};

private:
    // Works only while a test is running, as there is no current test otherwise. Parameterised
    // names contain slashes, such as "Cases/GoldenImageTolerance", which would turn into nested
    // folders if they were not replaced.
    static std::string TestFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    }
};

TEST_F(GoldenImage, PngKeepsEveryChannelOfEveryPixel) {
    ASSERT_TRUE(Fakes::WritePng(BaselineFile(), Baseline()));
    const std::optional<RgbaImage> read = Fakes::ReadPng(BaselineFile());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Width, 4u);
    EXPECT_EQ(read->Height, 3u);
    EXPECT_EQ(read->Pixels, Baseline().Pixels);
}

// A pixel counts as differing when a channel is off by more than the channel tolerance; the second
// tolerance number is how many such pixels may pass.
struct ToleranceCase {
    const char* Name;
    int ChangedPixels;
    int By;
    GoldenTolerance Tolerance;
    bool Matches;
};

class GoldenImageTolerance : public GoldenImage, public ::testing::WithParamInterface<ToleranceCase> {};

TEST_P(GoldenImageTolerance, CountsThePixelsOffByMoreThanTheChannelTolerance) {
    ASSERT_TRUE(Fakes::WritePng(BaselineFile(), Baseline()));
    const ToleranceCase& c = GetParam();
    // Must run before the file checks, since the comparison is what writes the pictures.
    EXPECT_EQ(static_cast<bool>(Compare(Changed(c.ChangedPixels, c.By), c.Tolerance)), c.Matches);
    // Pictures are left behind only for a mismatch, to be looked at.
    EXPECT_EQ(fs::exists(ActualFile()), !c.Matches);
    EXPECT_EQ(fs::exists(DifferenceFile()), !c.Matches);
}

// The cases sit on both sides of each limit: a change of 3 passes a channel tolerance of 3 and 4
// does not; two differing pixels pass where two are allowed and three do not.
INSTANTIATE_TEST_SUITE_P(Cases, GoldenImageTolerance,
                         ::testing::Values(ToleranceCase{"Identical", 0, 0, {0, 0}, true},
                                           ToleranceCase{"WithinTheChannelTolerance", 5, 3, {3, 0}, true},
                                           ToleranceCase{"OneStepBeyondIt", 1, 4, {3, 0}, false},
                                           ToleranceCase{"AsManyPixelsAsAllowed", 2, 50, {3, 2}, true},
                                           ToleranceCase{"OnePixelTooMany", 3, 50, {3, 2}, false}),
                         [](const ::testing::TestParamInfo<ToleranceCase>& param) {
                             return std::string(param.param.Name);
                         });

// A 32 x 32 grey picture with the pixels listed turned black.
RgbaImage Grey(const std::vector<std::pair<int, int>>& blackened = {}) {
    // The fill sets alpha to 128 as well, and blackening leaves alpha alone. A blackened pixel is
    // off by 128 in three channels, far beyond the channel tolerance of 8 used with it.
    RgbaImage image{32, 32, std::vector<uint8_t>(32 * 32 * 4, 128)};
    for (const auto& [x, y] : blackened) {
        std::fill_n(image.Pixels.begin() + (y * 32 + x) * 4, 3, uint8_t{0});
    }
    return image;
}

// Lists the w x h positions row by row; the caller keeps them inside the 32 x 32 picture, as the
// pixel offsets are not range-checked.
std::vector<std::pair<int, int>> Rectangle(int x, int y, int w, int h) {
    std::vector<std::pair<int, int>> pixels;
    for (int j = y; j < y + h; j++) {
        for (int i = x; i < x + w; i++) {
            pixels.emplace_back(i, j);
        }
    }
    return pixels;
}

// The positions to blacken and the expected verdict; the limits are the same for all cases.
struct SquareCase {
    const char* Name;
    std::vector<std::pair<int, int>> Changed;
    bool Matches;
};

class GoldenImageSquare : public GoldenImage, public ::testing::WithParamInterface<SquareCase> {};

// 100 differing pixels are allowed in all, 16 in any 8 x 8 square: a patch fails where as many pixels along edges
// pass.
TEST_P(GoldenImageSquare, LimitsTheDifferingPixelsInAnySquare) {
    ASSERT_TRUE(Fakes::WritePng(BaselineFile(), Grey()));
    const SquareCase& c = GetParam();
    const auto result = Compare(Grey(c.Changed), {.Channel = 8, .Pixels = 100, .Square = 8, .PerSquare = 16});
    EXPECT_EQ(static_cast<bool>(result), c.Matches) << result.message();
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenImageSquare,
                         ::testing::Values(SquareCase{"ARowAndAColumnAlongEdges",
                                                      [] {
                                                          // 32 + 24 = 56 pixels, under the total of 100. The
                                                          // fullest square spans rows 5..12 and column 20: 8
                                                          // pixels of the row and 5 of the column make 13,
                                                          // under 16.
                                                          auto pixels = Rectangle(0, 5, 32, 1);
                                                          const auto column = Rectangle(20, 8, 1, 24);
                                                          pixels.insert(pixels.end(), column.begin(), column.end());
                                                          return pixels;
                                                      }(),
                                                      true},
                                           SquareCase{"TwoEdgesInOneSquare", Rectangle(4, 4, 8, 2), true},
                                           SquareCase{"AFourByFivePatch", Rectangle(9, 17, 4, 5), false},
                                           SquareCase{"APatchAcrossTheLastColumns", Rectangle(28, 0, 4, 5), false}),
                         [](const ::testing::TestParamInfo<SquareCase>& param) {
                             return std::string(param.param.Name);
                         });

TEST_F(GoldenImage, TheMessageNamesTheSquareWithTheMostDifferingPixels) {
    ASSERT_TRUE(Fakes::WritePng(BaselineFile(), Grey()));
    const auto result =
        Compare(Grey(Rectangle(9, 17, 4, 5)), {.Channel = 8, .Pixels = 100, .Square = 8, .PerSquare = 16});
    ASSERT_FALSE(result);
    // The patch covers x 9..12 and y 17..21. Several squares hold all 20 pixels; (5, 14) is the
    // topmost and leftmost of them, as 5 + 7 = 12 and 14 + 7 = 21, so a tie goes to the first one
    // found.
    EXPECT_NE(std::string(result.message()).find("20 of them in the 8 x 8 square at (5, 14) (16 allowed)"),
              std::string::npos)
        << result.message();
}

TEST_F(GoldenImage, DifferencePictureMarksTheDifferingPixelsInRed) {
    ASSERT_TRUE(Fakes::WritePng(BaselineFile(), Baseline()));
    const auto result = Compare(Changed(1, 100), {0, 0});
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(DifferenceFile().string()), std::string::npos) << result.message();
    const std::optional<RgbaImage> difference = Fakes::ReadPng(DifferenceFile());
    ASSERT_TRUE(difference.has_value());
    // Pixel 0 is the changed one. Its mark is full opaque red, not a shade scaled by the
    // difference.
    EXPECT_EQ(std::vector<uint8_t>(difference->Pixels.begin(), difference->Pixels.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));
    // Byte 5 is the green channel of pixel 1, which would be 0 if that pixel were marked red too.
    EXPECT_NE(difference->Pixels[5], 0) << "a matching pixel stays grey";
    EXPECT_EQ(Fakes::ReadPng(ActualFile()).value().Pixels, Changed(1, 100).Pixels);
}

TEST_F(GoldenImage, MissingBaselineFailsAndLeavesThePictureToLookAt) {
    // A channel tolerance of 255 accepts any colour, so the failure can come only from the absent
    // baseline.
    const auto result = Compare(Baseline(), {255, 100});
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(Fakes::kRegenerateGoldenSwitch), std::string::npos)
        << result.message();
    // Without the switch, a failed comparison must not create the baseline, or the next run would
    // pass unexamined.
    EXPECT_FALSE(fs::exists(BaselineFile()));
    EXPECT_EQ(Fakes::ReadPng(ActualFile()).value().Pixels, Baseline().Pixels);
}

TEST_F(GoldenImage, PictureOfAnotherSizeFails) {
    ASSERT_TRUE(Fakes::WritePng(BaselineFile(), Baseline()));
    RgbaImage wider = Baseline();
    // 6 x 2 has the same 12 pixels and the same bytes as 4 x 3, so nothing but the check of width
    // and height can tell them apart.
    wider.Width = 6;
    wider.Height = 2;
    EXPECT_FALSE(Compare(wider, {255, 100}));
    EXPECT_TRUE(fs::exists(ActualFile()));
}

TEST_F(GoldenImage, OnlyTheSwitchSetToOneWritesTheBaseline) {
    {
        // Scoped to its own block, so this value is gone before the switch is set to 1 below.
        Fakes::ScopedEnv off(Fakes::kRegenerateGoldenSwitch, "0");
        EXPECT_FALSE(Compare(Baseline(), {0, 0}));
        EXPECT_FALSE(fs::exists(BaselineFile()));
    }
    Fakes::ScopedEnv on(Fakes::kRegenerateGoldenSwitch, "1");
    // All 12 pixels differ from the picture compared next, so with zero tolerance a real
    // comparison would fail; success shows that the picture was written instead.
    ASSERT_TRUE(Fakes::WritePng(BaselineFile(), Changed(12, 100)));
    EXPECT_TRUE(Compare(Baseline(), {0, 0})) << "the switch compares nothing";
    EXPECT_EQ(Fakes::ReadPng(BaselineFile()).value().Pixels, Baseline().Pixels) << "and overwrites the baseline";
}

} // namespace
