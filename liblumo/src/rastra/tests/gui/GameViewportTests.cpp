/*
 * Checks the arithmetic that sizes the game's render target and places the finished picture in the
 * window. CalculateGameViewport turns the available area and the settings into a render size,
 * PlaceGamePicture then fits a picture of that size into the content area, and IntegerScaleFactor
 * gives the whole-number scale. The functions depend on their arguments alone, so each case is a
 * set of settings and a worked result.
 */
#include "rastra/gui/GameViewport.h"

#include <gtest/gtest.h>

namespace {

using Rastra::GameViewportSettings;
using Rastra::Vec2f;

// The other fields keep their defaults, and the cases below rely on these: an aspect of 16:9 and
// 480 vertical pixels.
GameViewportSettings Advanced() {
    GameViewportSettings s;
    s.Advanced = true;
    return s;
}

struct RenderCase {
    const char* name;
    GameViewportSettings settings;
    Vec2f avail;
    uint32_t width;
    uint32_t height;
};

TEST(GameViewport, RenderSizeFollowsTheWindowAndTheResolutionRules) {
    GameViewportSettings vertical = Advanced();
    vertical.VerticalToggle = true;
    GameViewportSettings verticalNoAspect = vertical;
    // An aspect of 0 means that the window's own aspect is used: at 1000 x 500, a height of 480
    // gives a width of 960.
    verticalNoAspect.AspectX = 0.0f;
    GameViewportSettings lowRes1;
    lowRes1.LowResMode = 1;
    GameViewportSettings lowRes2;
    lowRes2.LowResMode = 2;
    GameViewportSettings lowRes3;
    lowRes3.LowResMode = 3;
    GameViewportSettings huge = vertical;
    huge.VerticalPixels = 5000;
    GameViewportSettings wideAspect = Advanced();
    wideAspect.AspectX = 4.0f;
    wideAspect.AspectY = 3.0f;
    // An aspect is fitted inside the area and rounded: 1000 * 9 / 16 = 562.5 becomes 563, and 500
    // * 16 / 9 becomes 889. Results are held between 320 x 240 and 8096 x 4320 on each axis, so
    // the clamped cases no longer have the aspect asked for. The low resolution modes ignore the
    // window's size.
    const RenderCase cases[] = {
        {"plain window", GameViewportSettings{}, {1280, 720}, 1280, 720},
        {"16:9 in a square", Advanced(), {1000, 1000}, 1000, 563},
        {"16:9 in a wide window", Advanced(), {2000, 500}, 889, 500},
        {"4:3 in a square", wideAspect, {1000, 1000}, 1000, 750},
        {"vertical 480 at 16:9", vertical, {1280, 720}, 853, 480},
        {"vertical 480 at the window's aspect", verticalNoAspect, {1000, 500}, 960, 480},
        {"clamped small", Advanced(), {100, 100}, 320, 240},
        {"clamped large", huge, {1280, 720}, 8096, 4320},
        {"low resolution 1", lowRes1, {1280, 720}, 320, 240},
        {"low resolution 2", lowRes2, {1280, 720}, 426, 240},
        {"low resolution 3", lowRes3, {1280, 720}, 853, 480},
    };
    for (const auto& c : cases) {
        const auto layout = Rastra::CalculateGameViewport({0, 0}, c.avail, 1.0f, 1.0f, c.settings);
        EXPECT_EQ(layout.width, c.width) << c.name;
        EXPECT_EQ(layout.height, c.height) << c.name;
    }
}

// The multiplier 1.5 turns 640 into 960, and the second factor, 2.0, counts only with MatchPixels,
// giving 1920. The viewport keeps the unscaled width of 640, and its position drops the fraction:
// 12.7 becomes 12.
TEST(GameViewport, MultiplierAndPixelMatchingScaleTheRenderSize) {
    GameViewportSettings s;
    EXPECT_EQ(Rastra::CalculateGameViewport({0, 0}, {640, 480}, 1.5f, 2.0f, s).width, 960u);
    s.MatchPixels = true;
    const auto layout = Rastra::CalculateGameViewport({12.7f, 30.2f}, {640, 480}, 1.5f, 2.0f, s);
    EXPECT_EQ(layout.width, 1920u);
    EXPECT_EQ(layout.height, 1440u);
    EXPECT_EQ(layout.viewport.x, 12);
    EXPECT_EQ(layout.viewport.y, 30);
    EXPECT_EQ(layout.viewport.width, 640u);
}

TEST(GameViewport, PictureIsPlacedByTheFirstRuleThatApplies) {
    GameViewportSettings pixelPerfect = Advanced();
    pixelPerfect.PixelPerfect = true;
    GameViewportSettings lowRes;
    lowRes.LowResMode = 1;
    GameViewportSettings stretch = Advanced();
    stretch.IgnoreAspectCorrection = true;

    // The factors are 6 across and 4.5 down; the smaller, cut to 4, gives 1280 x 960. Centring
    // leaves (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60.
    auto p = Rastra::PlaceGamePicture({1920, 1080}, 320, 240, 1.0f, pixelPerfect);
    EXPECT_FLOAT_EQ(p.pos.x, 320.0f);
    EXPECT_FLOAT_EQ(p.pos.y, 60.0f);
    EXPECT_FLOAT_EQ(p.size.x, 1280.0f);
    EXPECT_FLOAT_EQ(p.size.y, 960.0f);

    // Content smaller than the picture: no integer factor, the aspect rule instead.
    p = Rastra::PlaceGamePicture({200, 100}, 320, 240, 1.0f, pixelPerfect);
    // The factor would be 0 here, and the picture would vanish. The height of 100 at 4:3 gives
    // 133.33 instead, and the left margin of 33.33 is cut to whole pixels.
    EXPECT_FLOAT_EQ(p.size.x, 133.33333f);
    EXPECT_FLOAT_EQ(p.pos.x, 33.0f);

    p = Rastra::PlaceGamePicture({1280, 720}, 320, 240, 1.0f, lowRes);
    EXPECT_FLOAT_EQ(p.pos.x, 160.0f);
    EXPECT_FLOAT_EQ(p.size.x, 960.0f);
    EXPECT_FLOAT_EQ(p.size.y, 720.0f);

    // Letterbox: a 4:3 picture in a wide window is pillarboxed.
    p = Rastra::PlaceGamePicture({1280, 720}, 640, 480, 1.0f, Advanced());
    EXPECT_FLOAT_EQ(p.pos.x, 160.0f);
    EXPECT_FLOAT_EQ(p.pos.y, 0.0f);
    EXPECT_FLOAT_EQ(p.size.x, 960.0f);
    EXPECT_FLOAT_EQ(p.size.y, 720.0f);

    p = Rastra::PlaceGamePicture({1280, 720}, 640, 480, 1.0f, stretch);
    EXPECT_FLOAT_EQ(p.pos.x, 0.0f);
    EXPECT_FLOAT_EQ(p.size.x, 1280.0f);
}

// The area holds the picture 4 times across and 3 times down, so the fitting factor is the
// smaller, 3, and ExceedBoundsBy is added to it afterwards.
TEST(GameViewport, IntegerScaleFactor) {
    const Rastra::XYWidthHeight viewport{0, 0, 1280, 720};
    GameViewportSettings fit;
    fit.FitAutomatically = true;
    EXPECT_EQ(Rastra::IntegerScaleFactor(viewport, 320, 240, fit), 3);
    fit.ExceedBoundsBy = 1;
    EXPECT_EQ(Rastra::IntegerScaleFactor(viewport, 320, 240, fit), 4);

    GameViewportSettings requested;
    for (int factor : {0, 1}) {
        requested.Factor = factor;
        EXPECT_EQ(Rastra::IntegerScaleFactor(viewport, 320, 240, requested), 1) << factor;
    }
    // A requested factor is capped at the fitting one while NeverExceedBounds is on, so 5 becomes
    // 3. A negative request gives the fitting factor under that rule, but 1 once the rule is off,
    // when 5 is taken as it is.
    requested.Factor = 5;
    EXPECT_EQ(Rastra::IntegerScaleFactor(viewport, 320, 240, requested), 3);
    requested.Factor = -1;
    EXPECT_EQ(Rastra::IntegerScaleFactor(viewport, 320, 240, requested), 3);
    requested.NeverExceedBounds = false;
    EXPECT_EQ(Rastra::IntegerScaleFactor(viewport, 320, 240, requested), 1);
    requested.Factor = 5;
    EXPECT_EQ(Rastra::IntegerScaleFactor(viewport, 320, 240, requested), 5);
}

} // namespace
