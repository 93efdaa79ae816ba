/*
 * Checks a rendered RGBA picture against a stored PNG and returns the outcome as a gtest
 * assertion. MatchesGolden drives it: it first checks that the picture's buffer fits its size,
 * then either writes the picture as the baseline or reads the baseline back and hands both to
 * Compare. Compare yields a count, a mark per pixel and a red-on-grey picture, and DensestSquare
 * searches the marks for a local cluster. Picture files are left in the output folder only when
 * the comparison fails.
 */
#include "fakes/GoldenImage.h"

// Debian's libstb carries the implementations; only the declarations are needed here.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace Fakes {

namespace {

// Only the exact value "1" switches regeneration on; an unset variable, "0" or "true" leaves the
// comparison running.
bool RegenerateRequested() {
    const char* value = std::getenv(kRegenerateGoldenSwitch);
    return value != nullptr && std::string_view(value) == "1";
}

// The PNG writer gets a bare pointer, so a buffer shorter than its size claims would be read past
// its end. A 320 x 240 picture must hold 307200 bytes; a picture without width or height is
// refused too.
bool HoldsItsPixels(const RgbaImage& image) {
    return image.Width > 0 && image.Height > 0 &&
           image.Pixels.size() == static_cast<size_t>(image.Width) * image.Height * 4;
}

// The running test's full name, fit to name a folder (parameterised names carry slashes).
std::string TestFolderName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) {
        return "outside-a-test";
    }
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // A slash left in would nest folders: "Sizes/Menu.Draws/0" becomes "Sizes_Menu.Draws_0".
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// Largest covers pixels within the tolerance as well, while FirstX and FirstY mean something only
// when Pixels is above zero.
struct Difference {
    size_t Pixels = 0;
    int Largest = 0;
    uint32_t FirstX = 0;
    uint32_t FirstY = 0;
    // Differing pixels in red over a dimmed grey copy of the baseline.
    RgbaImage Picture;
    std::vector<uint8_t> Marks; // 1 for a differing pixel, rows top first
};

// The square of a side (cut to the picture) that holds the most differing pixels, found through running sums.
struct Patch {
    size_t Pixels = 0;
    uint32_t X = 0;
    uint32_t Y = 0;
};

Patch DensestSquare(const Difference& difference, uint32_t side) {
    const uint32_t w = difference.Picture.Width;
    const uint32_t h = difference.Picture.Height;
    // Without the cut, a picture smaller than the square would offer no position to the search
    // below, and its marks would go uncounted.
    const uint32_t sx = std::min(side, w);
    const uint32_t sy = std::min(side, h);
    // sums[(y * (w + 1)) + x]: the marks above and left of (x, y).
    std::vector<size_t> sums(static_cast<size_t>(w + 1) * (h + 1), 0);
    for (uint32_t y = 0; y < h; y++) {
        size_t row = 0;
        for (uint32_t x = 0; x < w; x++) {
            row += difference.Marks[static_cast<size_t>(y) * w + x];
            // Row 0 and column 0 of the sums stay zero, so squares touching the top or left edge
            // need no special case.
            sums[static_cast<size_t>(y + 1) * (w + 1) + x + 1] = sums[static_cast<size_t>(y) * (w + 1) + x + 1] + row;
        }
    }
    const auto at = [&](uint32_t x, uint32_t y) { return sums[static_cast<size_t>(y) * (w + 1) + x]; };
    Patch densest;
    for (uint32_t y = 0; y + sy <= h; y++) {
        for (uint32_t x = 0; x + sx <= w; x++) {
            // Marks in the square are the sums at its far and near corners less those at the other
            // two, for example 20 + 3 - 7 - 6 = 10. Adding first keeps the unsigned arithmetic
            // from dropping below zero.
            const size_t n = at(x + sx, y + sy) + at(x, y) - at(x + sx, y) - at(x, y + sy);
            // On a tie the topmost, then leftmost square stays, and with no marks the result keeps
            // its zeros.
            if (n > densest.Pixels) {
                densest = {n, x, y};
            }
        }
    }
    return densest;
}

// Both pictures must have the same size and full buffers, since `actual` is indexed with the width
// of `expected`; MatchesGolden sees to that before the call.
Difference Compare(const RgbaImage& expected, const RgbaImage& actual, int channelTolerance) {
    Difference difference;
    difference.Picture = {expected.Width, expected.Height, std::vector<uint8_t>(expected.Pixels.size())};
    difference.Marks.assign(static_cast<size_t>(expected.Width) * expected.Height, 0);
    for (uint32_t y = 0; y < expected.Height; y++) {
        for (uint32_t x = 0; x < expected.Width; x++) {
            const size_t at = (static_cast<size_t>(y) * expected.Width + x) * 4;
            // The worst of the four channels, alpha included, decides for the pixel. With a
            // tolerance of 8, a channel off by 8 passes and one off by 9 marks the pixel.
            int worst = 0;
            for (size_t c = 0; c < 4; c++) {
                worst = std::max(worst, std::abs(int{expected.Pixels[at + c]} - int{actual.Pixels[at + c]}));
            }
            difference.Largest = std::max(difference.Largest, worst);
            uint8_t* out = &difference.Picture.Pixels[at];
            if (worst > channelTolerance) {
                if (difference.Pixels == 0) {
                    difference.FirstX = x;
                    difference.FirstY = y;
                }
                difference.Pixels++;
                difference.Marks[static_cast<size_t>(y) * expected.Width + x] = 1;
                out[0] = 255;
                out[1] = 0;
                out[2] = 0;
            } else {
                // The weights add up to 256, so the shift brings the sum back to 0..255. A third
                // of that is at most 85, dark enough for the red to stand out.
                const int luma =
                    (expected.Pixels[at] * 77 + expected.Pixels[at + 1] * 150 + expected.Pixels[at + 2] * 29) >> 8;
                out[0] = out[1] = out[2] = static_cast<uint8_t>(luma / 3);
            }
            // The buffer starts as zeros, so without this the picture would be fully transparent.
            out[3] = 255;
        }
    }
    return difference;
}

} // namespace

bool WritePng(const std::filesystem::path& path, const RgbaImage& image) {
    if (!HoldsItsPixels(image)) {
        return false;
    }
    std::error_code error;
    // The error is left unread: if the folder cannot be made, the write below fails and returns
    // false.
    std::filesystem::create_directories(path.parent_path(), error);
    return stbi_write_png(path.string().c_str(), static_cast<int>(image.Width), static_cast<int>(image.Height), 4,
                          image.Pixels.data(), static_cast<int>(image.Width * 4)) != 0;
}

std::optional<RgbaImage> ReadPng(const std::filesystem::path& path) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument asks for four channels whatever the file stores, which is why the copy
    // below can count on width * height * 4 bytes.
    stbi_uc* data = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
    if (data == nullptr) {
        return std::nullopt;
    }
    RgbaImage image{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                    std::vector<uint8_t>(data, data + static_cast<size_t>(width) * height * 4)};
    stbi_image_free(data);
    return image;
}

::testing::AssertionResult MatchesGolden(const GoldenFolders& folders, const std::string& name, const RgbaImage& actual,
                                         const GoldenTolerance& tolerance) {
    if (!HoldsItsPixels(actual)) {
        return ::testing::AssertionFailure() << "picture " << name << " is " << actual.Width << " x " << actual.Height
                                             << " but holds " << actual.Pixels.size() << " bytes";
    }
    const std::filesystem::path baseline = folders.Baselines / (name + ".png");
    // This comes before any work on the output folder, so regenerating leaves pictures of earlier
    // failures where they are.
    if (RegenerateRequested()) {
        if (!WritePng(baseline, actual)) {
            return ::testing::AssertionFailure() << "cannot write the baseline " << baseline.string();
        }
        return ::testing::AssertionSuccess() << "wrote the baseline " << baseline.string();
    }

    const std::filesystem::path output = folders.Output / TestFolderName();
    const std::filesystem::path actualFile = output / (name + ".actual.png");
    const std::filesystem::path differenceFile = output / (name + ".diff.png");
    // Pictures of an earlier failure would mislead once the test passes.
    std::error_code error;
    std::filesystem::remove(actualFile, error);
    std::filesystem::remove(differenceFile, error);
    // Called only while a failure message is built, so a passing test writes no picture.
    const auto keepActual = [&] {
        return WritePng(actualFile, actual) ? "the picture is in " + actualFile.string()
                                            : "the picture could not be written to " + actualFile.string();
    };

    const std::optional<RgbaImage> expected = ReadPng(baseline);
    if (!expected) {
        return ::testing::AssertionFailure()
               << "no baseline " << baseline.string() << " for picture " << name << "; " << keepActual()
               << ": look at it, then run the test with " << kRegenerateGoldenSwitch << "=1 to make it the baseline";
    }
    if (expected->Width != actual.Width || expected->Height != actual.Height) {
        return ::testing::AssertionFailure()
               << "picture " << name << " is " << actual.Width << " x " << actual.Height << ", its baseline "
               << baseline.string() << " " << expected->Width << " x " << expected->Height << "; " << keepActual();
    }
    const Difference difference = Compare(*expected, actual, tolerance.Channel);
    // When the total is within PerSquare, no single square can exceed it, so the search is skipped
    // and the patch stays at zero.
    const Patch patch = tolerance.Square > 0 && difference.Pixels > tolerance.PerSquare
                            ? DensestSquare(difference, tolerance.Square)
                            : Patch{};
    // Both limits must hold. With 153 pixels allowed in all and 16 per 8 x 8 square, 100 scattered
    // pixels pass, but a lost block of 5 x 4 fails with its 20.
    if (difference.Pixels <= tolerance.Pixels && patch.Pixels <= tolerance.PerSquare) {
        return ::testing::AssertionSuccess();
    }
    const bool wroteDifference = WritePng(differenceFile, difference.Picture);
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "picture " << name << " differs from its baseline " << baseline.string() << ": " << difference.Pixels
            << " pixels have a channel off by more than " << tolerance.Channel << " (" << tolerance.Pixels
            << " allowed), by up to " << difference.Largest << ", the first at (" << difference.FirstX << ", "
            << difference.FirstY << ")";
    if (tolerance.Square > 0) {
        failure << "; " << patch.Pixels << " of them in the " << tolerance.Square << " x " << tolerance.Square
                << " square at (" << patch.X << ", " << patch.Y << ") (" << tolerance.PerSquare << " allowed)";
    }
    return failure << "; " << keepActual()
                   << (wroteDifference ? ", the differing pixels (red) in " + differenceFile.string() : std::string());
}

} // namespace Fakes
