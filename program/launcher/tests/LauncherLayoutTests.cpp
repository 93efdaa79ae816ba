#include "program/launcher/launcher_layout.h"

#include <gtest/gtest.h>

namespace {

namespace L = Port::Launcher;

TEST(LauncherLayout, CanvasIsScaledUniformlyAndCentred) {
    const L::Canvas wide = L::FitCanvas(0, 0, 1920, 1080, L::kCanvasHeight);
    EXPECT_NEAR(wide.scale, 1080.0f / 556.0f, 1e-4);
    // Equal side margins, none above.
    EXPECT_NEAR(wide.originX * 2 + 960 * wide.scale, 1920, 1e-2);
    EXPECT_FLOAT_EQ(wide.originY, 0);
    const L::Canvas tall = L::FitCanvas(10, 20, 960, 1200, L::kCanvasHeight);
    EXPECT_FLOAT_EQ(tall.scale, 1);
    EXPECT_FLOAT_EQ(tall.originX, 10);
    EXPECT_FLOAT_EQ(tall.originY, 20 + (1200 - 556) / 2.0f);
}

TEST(LauncherLayout, FontSetNearestOnALogScaleTheSmallerOnATie) {
    const std::vector<float> sets = {0.625f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f};
    EXPECT_EQ(L::NearestFontSet(sets, 1.1f), 2u);
    // 2 is the geometric mean of 1 and 4: the smaller set wins.
    EXPECT_EQ(L::NearestFontSet({1.0f, 4.0f}, 2.0f), 0u);
    EXPECT_EQ(L::NearestFontSet(sets, 0.0f), 0u);
    EXPECT_EQ(L::NearestFontSet(sets, 40.0f), 7u);
    EXPECT_FALSE(L::NearestFontSet({}, 1.0f));
}

TEST(LauncherLayout, SaveLineLimitCountsTheWholeLine) {
    EXPECT_EQ(L::SaveLine(std::string(24, 'a')), "Save: " + std::string(24, 'a'));
    EXPECT_EQ(L::SaveLine(std::string(25, 'a')), "Save: " + std::string(21, 'a') + "...");
}

TEST(LauncherLayout, WindowSizesAtTheStartAndTheEnd) {
    const auto plain = L::LauncherWindowSize(1.0f, 1.0f, std::nullopt, L::kCanvasHeight);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->width, 960);
    EXPECT_EQ(plain->height, 556);
    // A small display bounds the window, margins kept.
    const auto small = L::LauncherWindowSize(2.0f, 1.0f, L::WindowSize{992, 636}, L::kCanvasHeight);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 960);
    EXPECT_EQ(small->height, 556);
    // A wide but low display bounds it by its height, 80 units kept free.
    const auto low = L::LauncherWindowSize(2.0f, 1.0f, L::WindowSize{1920, 636}, L::kCanvasHeight);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->width, 960);
    EXPECT_EQ(low->height, 556);
    EXPECT_FALSE(L::LauncherWindowSize(0.0f, 1.0f, std::nullopt, L::kCanvasHeight));

    const L::WindowSize wide = L::RestoredWindowSize({1280, 960}, 1);
    EXPECT_EQ(wide.width, 1706);
    EXPECT_EQ(wide.height, 960);
    EXPECT_EQ(L::RestoredWindowSize({1280, 960}, 0).width, 1280);
}

} // namespace
