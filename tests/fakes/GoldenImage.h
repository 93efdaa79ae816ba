#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Fakes {

// A picture as 8-bit RGBA, top row first.
struct RgbaImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Pixels; // four bytes a pixel
};

// How far a picture may stray from its baseline: a pixel differs when any of its channels is off by more than
// `Channel`, and up to `Pixels` differing pixels still pass (rasterisers place some edge pixels differently). With a
// `Square` side, no Square x Square part of the picture may hold more than `PerSquare` of them either: another
// rasteriser's pixels lie along edges, while a picture or a text lost from the screen leaves a patch of them.
struct GoldenTolerance {
    int Channel = 0;
    size_t Pixels = 0;
    uint32_t Square = 0; // 0: the differing pixels are only counted
    size_t PerSquare = 0;
};

// Where a suite keeps its baselines (beside its source) and where it leaves the pictures that did not match.
struct GoldenFolders {
    std::filesystem::path Baselines;
    std::filesystem::path Output;
};

// Names the switch that makes MatchesGolden write baselines instead of comparing.
inline constexpr const char* kRegenerateGoldenSwitch = "QUENLOW_REGENERATE_GOLDEN";

// Compares `actual` with the baseline <Baselines>/<name>.png. A missing baseline fails; on either failure the
// picture and, when the sizes agree, a picture of the differing pixels go to <Output>/<test name>/ and the message
// names them. With QUENLOW_REGENERATE_GOLDEN=1 the picture is written as the new baseline and nothing is compared.
::testing::AssertionResult MatchesGolden(const GoldenFolders& folders, const std::string& name, const RgbaImage& actual,
                                         const GoldenTolerance& tolerance);

bool WritePng(const std::filesystem::path& path, const RgbaImage& image);
std::optional<RgbaImage> ReadPng(const std::filesystem::path& path);

#if defined(QUENLOW_GOLDEN_BASELINES) && defined(QUENLOW_GOLDEN_OUTPUT)
// The folders the calling suite's build names.
inline ::testing::AssertionResult MatchesGolden(const std::string& name, const RgbaImage& actual,
                                                const GoldenTolerance& tolerance) {
    return MatchesGolden(GoldenFolders{QUENLOW_GOLDEN_BASELINES, QUENLOW_GOLDEN_OUTPUT}, name, actual, tolerance);
}
#endif

} // namespace Fakes
