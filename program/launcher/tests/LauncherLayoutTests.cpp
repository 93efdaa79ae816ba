/*
 * Checks the launcher's layout arithmetic on plain numbers, with no window, font or graphics
 * context needed. Each test feeds sizes or rectangles to one function and compares the result with
 * values worked out by hand. The tests share no state, so they can run in any order. Most
 * expectations build on the canvas's design size of 960 x 556 units.
 */
#include "program/launcher/launcher_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace L = Port::Launcher;

TEST(LauncherLayout, CanvasIsScaledUniformlyAndCentred) {
    // The height binds here: 1080 / 556 is about 1.94 while 1920 / 960 is 2, so the smaller factor
    // is used and the spare width is split between the sides.
    const L::Canvas wide = L::FitCanvas(0, 0, 1920, 1080, L::kCanvasHeight);
    EXPECT_NEAR(wide.scale, 1080.0f / 556.0f, 1e-4);
    // Equal side margins, none above.
    EXPECT_NEAR(wide.originX * 2 + 960 * wide.scale, 1920, 1e-2);
    EXPECT_FLOAT_EQ(wide.originY, 0);
    // Now the width binds at scale 1, and the 644 spare units of height are halved: the origin is
    // 20 + 322 = 342. The area's own offset has to be added on both axes.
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
    // Zero has no logarithm, so this input needs an answer of its own: the smallest set.
    EXPECT_EQ(L::NearestFontSet(sets, 0.0f), 0u);
    EXPECT_EQ(L::NearestFontSet(sets, 40.0f), 7u);
    // With no sets there is no index to give, so the result is empty rather than 0.
    EXPECT_FALSE(L::NearestFontSet({}, 1.0f));
}

// Every tip of the bar's buttons, and of items at the window's top and sides, lies inside the window and off its item,
// whatever its size.
TEST(LauncherLayout, ItemTipsStayInsideTheWindowAndOffTheirItem) {
    const struct {
        const char* name;
        L::ScreenRect item;
    } items[] = {
        {"Import save", {450, 496, 550, 522}}, {"4:3", {616, 528, 668, 554}},       {"16:9", {672, 528, 724, 554}},
        {"Auto-play", {802, 526, 880, 546}},   {"Renderer", {616, 456, 744, 480}},  {"PLAY", {754, 452, 936, 518}},
        {"Load ROM", {164, 496, 240, 522}},    {"Files & help", {800, 8, 944, 38}}, {"left edge", {0, 300, 20, 320}},
        {"right edge", {940, 530, 960, 556}},  {"whole width", {0, 200, 960, 220}},
    };
    const struct {
        float w;
        float h;
    } tips[] = {{40, 14}, {150, 30}, {432, 45}, {700, 60}, {960, 90}};
    // The window at its design size, and doubled with the canvas's origin inside a larger one.
    const struct {
        L::ScreenRect window;
        float scale;
        float originX;
    } windows[] = {{{0, 0, 960, 556}, 1.0f, 0.0f}, {{0, 0, 2120, 1112}, 2.0f, 100.0f}};
    for (const auto& w : windows) {
        for (const auto& i : items) {
            const L::ScreenRect item{w.originX + i.item.minX * w.scale, i.item.minY * w.scale,
                                     w.originX + i.item.maxX * w.scale, i.item.maxY * w.scale};
            for (const auto& t : tips) {
                const float width = t.w * w.scale;
                const float height = t.h * w.scale;
                // The anchor is asked for without the tip's size, so one anchor and pivot per item
                // must suit every tip in the list.
                const L::TipAnchor anchor = L::ItemTipAnchor(item, w.window, 4.0f * w.scale);
                // The pivot is the share of the tip lying left of or above the anchor: 0 starts
                // the tip there, 1 ends it there.
                const float left = anchor.x - anchor.pivotX * width;
                const float top = anchor.y - anchor.pivotY * height;
                const std::string where = std::string(i.name) + ", tip " + std::to_string(t.w) + " x " +
                                          std::to_string(t.h) + " at scale " + std::to_string(w.scale);
                // A tip 960 wide fits the 960 window only with its left edge at 0, so rounding
                // gets a hundredth of a unit of slack.
                EXPECT_GE(left, w.window.minX - 0.01f) << where;
                EXPECT_LE(left + width, w.window.maxX + 0.01f) << where;
                EXPECT_GE(top, w.window.minY) << where;
                EXPECT_LE(top + height, w.window.maxY) << where;
                EXPECT_TRUE(top + height <= item.minY || top >= item.maxY) << where;
            }
        }
    }
}

TEST(LauncherLayout, SaveLineLimitCountsTheWholeLine) {
    EXPECT_EQ(L::SaveLine(std::string(24, 'a')), "Save: " + std::string(24, 'a'));
    // "Save: " takes 6 characters, so 24 more make 30, which still fits; with 25 the name is cut
    // to 21 and the dots bring the line back to 30.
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
    // 960 * 16 / 9 is 1706.67, and the fraction is dropped; the height stays and only the width
    // follows the shape.
    EXPECT_EQ(wide.width, 1706);
    EXPECT_EQ(wide.height, 960);
    EXPECT_EQ(L::RestoredWindowSize({1280, 960}, 0).width, 1280);
}

} // namespace
