/*
 * Checks how fill, texture, image and background rectangles become two triangles each: where their
 * corners land, which texels they show, and when they are widened, cut, turned into a clear or
 * skipped. Most tests call the interpreter's rectangle methods directly and read the corner
 * vertices it leaves behind, or flush and look at what reached the recording API. The later tests
 * draw the same thing twice, once with kept set-up and once without, and demand equal output.
 * Corners are in quarter pixels, texture coordinates in 1/32 texel. Run flags carry over from one
 * rectangle to the next, so tests that draw several reset them by hand.
 */
#include "FramebufferFixture.h"

#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <string>

using namespace RastraTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The cycle type sits in bits 20 and 21 of the high mode word. It decides whether the lower right
// corner belongs to the rectangle: in copy and fill mode it does, in one-cycle mode it does not.
constexpr uint32_t kCycle1 = 0;
constexpr uint32_t kCopy = 2u << 20;
constexpr uint32_t kFill = 3u << 20;

class Rectangles : public FramebufferTest {
protected:
    // Loads a 32 x 32 image of 16-bit texels and describes it as tile 0. The order matters: the
    // image is named first, tile 7 serves the load, and tile 0 then describes the loaded data with
    // lines of 8 words, which are 64 bytes or 32 texels. The log is cleared last so that tests see
    // only their own calls.
    void SetUp() override {
        FramebufferTest::SetUp();
        Render(640, 480);
        Zdp().combine_mode = kShadeCombine;
        Zdp().other_mode_h = kCycle1;
        mTexels.assign(32 * 32 * 2, 0x7F);
        Timg(0, 2, 32, mTexels.data());
        Tile(7, 0, 2, 0, 0);
        mGfx->GfxDpLoadBlock(7, 0, 0, 32 * 32 - 1, 0);
        Tile(0, 0, 2, 8, 0);
        TileTexels(0, 32, 32);
        mApi.Clear();
    }

    // Sets each of the sizes the rectangle code works from, so that they agree. At 1280 x 720 a
    // 4:3 picture fills three quarters of the width, from -0.75 to 0.75 in clip space.
    void Render(uint32_t w, uint32_t h) {
        mGfx->mView.mCurDimensions.width = w;
        mGfx->mView.mCurDimensions.height = h;
        mGfx->mView.mGameWindowViewport = {0, 0, w, h};
        mGfx->mView.mGfxCurrentWindowDimensions = {1.0f, w, h, static_cast<float>(w) / static_cast<float>(h)};
    }

    // Rectangle vertex i: 0 upper left, 1 lower left, 2 lower right, 3 upper right.
    const Rastra::LoadedVertex& V(int i) { return Zsp().loaded_vertices[Rastra::kRectVertexBase + i]; }

    // Native pixels of a vertex on a 4:3 render target.
    float PixelX(int i) { return (V(i).x + 1.0f) / 2.0f * static_cast<float>(mGfx->mView.mNativeDimensions.width); }
    // Clip y points up while rows count down, hence the reversed sign.
    float PixelY(int i) { return (1.0f - V(i).y) / 2.0f * static_cast<float>(mGfx->mView.mNativeDimensions.height); }

    // Triangles are batched, so they have to be flushed before they can be counted. The sum runs
    // over all draws since the log was last cleared; a test that counts again clears it first.
    size_t Triangles() {
        mGfx->Flush();
        return std::accumulate(mApi.mDrawTriangles.begin(), mApi.mDrawTriangles.end(), size_t{0});
    }

    // Draws with tile 0. The steps have ten fraction bits, so the default of 1024 advances one
    // texel per pixel.
    void TexRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t uls = 0, int16_t ult = 0,
                 int16_t dsdx = 1024, int16_t dtdy = 1024, bool flip = false) {
        mGfx->GfxDpTextureRectangle(ulx, uly, lrx, lry, 0, uls, ult, dsdx, dtdy, flip);
    }

    std::vector<uint8_t> mTexels;
};

TEST_F(Rectangles, AFullScreenFillAlsoCoversTheMargins) {
    struct Row {
        uint32_t cycle;
        int32_t lrx;
        float left, right;
    };
    // 1276 is pixel 319, the last column, so the first two rows count as full width and reach out
    // to -256 and 512, with one more pixel in fill mode for the included corner. 1272 stops one
    // column short and is not widened: 318 + 1 = 319.
    const Row rows[] = {
        {kFill, 1276, -256, 513},
        {kCycle1, 1276, -256, 512},
        {kFill, 1272, 0, 319},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lrx);
        Zdp().other_mode_h = row.cycle;
        mGfx->GfxDpFillRectangle(0, 0, row.lrx, 956);
        EXPECT_FLOAT_EQ(PixelX(0), row.left);
        EXPECT_FLOAT_EQ(PixelX(2), row.right);
    }
    Zdp().other_mode_h = kFill;
    mGfx->GfxDpFillRectangle(0, 0, 1276, 956);
    EXPECT_FLOAT_EQ(PixelY(0), -256);
    EXPECT_FLOAT_EQ(PixelY(2), 513);
    EXPECT_EQ(Zdp().combine_mode, kShadeCombine) << "the fill's own combiner is put back";
    // The fill colour travels as the vertex colour.
    EXPECT_EQ(V(0).color.a, Zdp().fill_color.a);
}

// Copy mode moves four texels per step, so 4096, or 4.0, still means one texel per pixel. The
// corner pixel is included: 31 becomes a right edge of 32 and 15 a lower edge of 16. The filter
// bits set here must not take effect, since blending would smear a plain copy, but they have to be
// back afterwards.
TEST_F(Rectangles, CopyModeShowsOneTexelPerPixel) {
    Zdp().other_mode_h = kCopy | (2u << 12);
    TexRect(0, 0, 31 * 4, 15 * 4, 0, 0, 4096, 1024);
    EXPECT_FLOAT_EQ(PixelX(0), 0);
    EXPECT_FLOAT_EQ(PixelX(2), 32);
    EXPECT_FLOAT_EQ(PixelY(2), 16);
    EXPECT_FLOAT_EQ(V(2).u, 32 * 32);
    EXPECT_FLOAT_EQ(V(2).v, 16 * 32);
    EXPECT_EQ(Zdp().other_mode_h, kCopy | (2u << 12)) << "point sampling lasts one rectangle";
    EXPECT_EQ(Zdp().combine_mode, kShadeCombine);
    EXPECT_EQ(Triangles(), 2u);
}

// With the flip, s follows the rows and t the columns. Positive steps come out as falling
// coordinates: 32 rows give u = -1024 and 16 columns give v = -512.
TEST_F(Rectangles, AFlippedRectangleRunsTextureSDownTheScreen) {
    TexRect(0, 0, 16 * 4, 32 * 4, 0, 0, 1024, 1024, true);
    EXPECT_FLOAT_EQ(V(0).u, 0);
    EXPECT_FLOAT_EQ(V(0).v, 0);
    EXPECT_FLOAT_EQ(V(1).u, -32 * 32) << "s changes from the top to the bottom edge";
    EXPECT_FLOAT_EQ(V(1).v, 0);
    EXPECT_FLOAT_EQ(V(3).u, 0) << "and stays along the top edge";
    EXPECT_FLOAT_EQ(V(3).v, -16 * 32);
}

// In one-cycle mode the corner is excluded, so a rectangle from 40 to 40 has no width. The second
// one has its lower edge above its upper edge.
TEST_F(Rectangles, EmptyOrInvertedTextureRectanglesDrawNothing) {
    TexRect(40, 40, 40, 80);
    TexRect(40, 80, 80, 40);
    EXPECT_EQ(Triangles(), 0u);
}

// When the colour image and the depth image share an address, a fill is meant for depth and must
// not paint. The small one covers pixels 40 to 49, the corner included, which doubles to x = 80
// and a size of 20. The region's y counts from the bottom: (240 - 50) * 2 = 380.
TEST_F(Rectangles, FillsOfTheDepthImageClearDepthOnly) {
    Zdp().other_mode_h = kFill;
    mGfx->GfxDpSetZImage(At(0x90000));
    Zdp().color_image_address = At(0x90000);
    mGfx->GfxDpFillRectangle(0, 0, 1276, 956);
    EXPECT_THAT(mApi.Calls("ClearDepthRegion"), IsEmpty()) << "the whole screen's depth is cleared anyway";
    mGfx->GfxDpFillRectangle(160, 160, 196, 196);
    EXPECT_THAT(mApi.Calls("ClearDepthRegion"), ElementsAre("ClearDepthRegion(80, 380, 20, 20)"));
    EXPECT_EQ(Triangles(), 0u);
}

// Corners 63 and 15 are included, so the fill covers the whole 64 x 16 target and one clear can
// replace the triangles. 0xF801 has full red, no green or blue, and its alpha bit set.
TEST_F(Rectangles, FillingAWholeRenderTargetClearsItsColour) {
    Zdp().other_mode_h = kFill;
    mGfx->GfxDpSetFillColor(0xF801);
    Target(0, 64, 16);
    mGfx->GfxDpFillRectangle(0, 0, 63 * 4, 15 * 4);
    EXPECT_THAT(mApi.Calls("ClearFramebufferColor"), ElementsAre("ClearFramebufferColor(1.000, 0.000, 0.000, 1.000)"));
    EXPECT_EQ(Triangles(), 0u);

    // The API may report that it did not clear; the fill then has to be drawn, or it would be
    // lost.
    mApi.mClearColorResult = false;
    mGfx->GfxDpFillRectangle(0, 0, 63 * 4, 15 * 4);
    EXPECT_EQ(Triangles(), 2u) << "drawn when the API cannot clear";
}

// In a wide window, x maps to 0.75 * (x / 640 - 1). Without an anchor, a piece lying wholly in the
// outermost strip is dropped and one crossing the picture's edge is cut there. Starting at -8
// loses two pixels, so u begins at 2 * 32 = 64 to keep the image in place. With an anchor nothing
// is cut.
TEST_F(Rectangles, HudRectanglesInAWideWindowKeepToThePicture) {
    Render(1280, 720);
    struct Row {
        const char* what;
        int32_t ulx, lrx;
        int anchor;
        size_t triangles;
        float u, left;
    };
    const Row rows[] = {
        {"in the right band", 1264, 1276, 0, 0, 0, 0},
        {"in the right band, kept in the margin", 1264, 1276, 2, 2, 0, 0.75f * (1264 / 640.0f - 1)},
        {"in the left band", 0, 16, 0, 0, 0, 0},
        {"starting left of the picture", -8, 400, 0, 2, 64, -0.75f},
        {"starting left, anchored", -8, 400, -1, 2, 0, 0.75f * (-8 / 640.0f - 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mApi.Clear();
        Rastra::gRunFlags.anchor = row.anchor;
        TexRect(row.ulx, 100, row.lrx, 200);
        EXPECT_EQ(Triangles(), row.triangles);
        if (row.triangles != 0) {
            EXPECT_FLOAT_EQ(V(0).u, row.u);
            EXPECT_FLOAT_EQ(V(0).x, row.left);
        }
    }
    // The anchor would otherwise carry over from the last row.
    Rastra::gRunFlags.anchor = 0;
    TexRect(1000, 100, 1400, 200);
    EXPECT_FLOAT_EQ(V(2).x, 0.75f) << "cut at the right edge of the picture";
}

// The first rectangle covers 320 x 200 = 64000 pixels. The second adds 320 x 16 = 5120, which
// makes 69120, exactly 90 percent of 320 x 240, and that is already enough to lock.
TEST_F(Rectangles, ATwoDimensionalRunLocksTo43OnceItCoversNinetyPercent) {
    TexRect(0, 0, 1280, 800);
    EXPECT_FALSE(Rastra::gRunFlags.lock43ThisRun);
    EXPECT_FLOAT_EQ(Rastra::gRunFlags.rectArea2D, 64000);
    TexRect(0, 800, 1280, 864);
    EXPECT_TRUE(Rastra::gRunFlags.lock43ThisRun) << "69120 square pixels";

    // No new run begins here, so what the first part added up is cleared by hand.
    Rastra::gRunFlags.lock43ThisRun = false;
    Rastra::gRunFlags.rectArea2D = 0;
    Rastra::gRunFlags.seen3DThisRun = true;
    TexRect(0, 0, 1280, 960);
    EXPECT_FALSE(Rastra::gRunFlags.lock43ThisRun) << "a run with 3D is never locked";
}

TEST_F(Rectangles, ARepeatingBackgroundStretchesOverTheMarginsInPhase) {
    Render(1280, 720);
    // Tile 0 now wraps in s with a mask of 5, so the pattern repeats every 32 texels, or 1024
    // units of u. That is what lets it carry on into the margins.
    mGfx->GfxDpSetTile(0, 2, 8, 0, 0, 0, 2, 0, 0, 0, 5, 0);
    TexRect(-8, 0, 1276, 960);
    EXPECT_FLOAT_EQ(V(0).x, 0.75f * (-1280 / 640.0f - 1));
    EXPECT_FLOAT_EQ(V(2).x, 0.75f * (2560 / 640.0f - 1));
    // The picture's left edge shows u = 64, two pixels into the rectangle. The widened one begins
    // 320 pixels further left, which is ten whole periods, so its u has to equal 64 modulo 1024;
    // -960 + 1024 = 64.
    EXPECT_FLOAT_EQ(V(0).u, -960) << "the pattern's phase at the picture's left edge is kept";
    EXPECT_TRUE(Rastra::gRunFlags.filledWideThisRun);
    EXPECT_FALSE(Rastra::gRunFlags.widePattern);

    Rastra::gRunFlags.filledWideThisRun = false;
    Rastra::gRunFlags.lock43ThisRun = false; // the first rectangle covered the whole picture
    Rastra::gRunFlags.rectArea2D = 0;
    Rastra::sNoWidePattern = true;
    TexRect(-8, 0, 1276, 960);
    // The switch is a process-wide variable, so it is put back at once, before an expectation can
    // end the test.
    Rastra::sNoWidePattern = false;
    EXPECT_FLOAT_EQ(V(0).x, -0.75f) << "kept to 4:3";
    EXPECT_FLOAT_EQ(V(0).u, 64);
    EXPECT_FALSE(Rastra::gRunFlags.filledWideThisRun);
}

TEST_F(Rectangles, SolidAndFullScreenRectanglesReachTheWindowEdges) {
    Render(1280, 720);
    // A step of 0 in s gives each row a single colour, so stretching it sideways cannot distort
    // anything. It runs from -1280 to 2560, the picture and one screen on either side.
    TexRect(0, 0, 1276, 600, 0, 0, 0, 1024);
    EXPECT_FLOAT_EQ(V(0).x, 0.75f * (-1280 / 640.0f - 1)) << "a solid band spans three screen widths";
    EXPECT_TRUE(Rastra::gRunFlags.filledWideThisRun);

    // Once 3D has been drawn, the run is not held to 4:3, and a rectangle covering the whole
    // picture fills the window exactly, from -1.
    Rastra::gRunFlags.seen3DThisRun = true;
    TexRect(0, 0, 1276, 956);
    EXPECT_FLOAT_EQ(V(0).x, -1.0f) << "a full-screen picture over 3D is stretched to the window";
    EXPECT_FALSE(Rastra::gRunFlags.wideRects);
}

TEST_F(Rectangles, CopiesOfTheScreenOntoItselfAreSkipped) {
    std::vector<uint8_t> screen(320 * 240 * 2, 0);
    Zdp().color_image_address = screen.data();
    Rastra::gRunFlags.colorImageWidth = 320;
    Rastra::gRunFlags.colorImageSiz = 2;
    Zdp().other_mode_h = kCopy;
    // Takes 32 x 8 pixels from the screen image at (px, py) and draws them at the same place. For
    // (20, 10) the texels begin (320 * 10 + 20) * 2 = 6440 bytes into the image.
    auto copyAt = [&](size_t px, size_t py) {
        Timg(0, 2, 320, screen.data() + (320 * py + px) * 2);
        mGfx->GfxDpLoadTile(0, 0, 0, 31 * 4, 7 * 4);
        TexRect(static_cast<int32_t>(px * 4), static_cast<int32_t>(py * 4), static_cast<int32_t>(px + 31) * 4,
                static_cast<int32_t>(py + 7) * 4, 0, 0, 4096, 1024);
        return Triangles();
    };
    EXPECT_EQ(copyAt(20, 10), 0u);
    mApi.Clear();
    // The same destination, but the texels now come from the upper left corner, so the copy
    // changes the picture and has to be drawn.
    Timg(0, 2, 320, screen.data());
    mGfx->GfxDpLoadTile(0, 0, 0, 31 * 4, 7 * 4);
    TexRect(20 * 4, 10 * 4, 51 * 4, 17 * 4, 0, 0, 4096, 1024);
    EXPECT_EQ(Triangles(), 2u) << "copied from elsewhere on the screen";

    Fakes::ScopedEnv env("PORT_DRAW_FB_SELF_COPIES", std::string("1"));
    mApi.Clear();
    EXPECT_EQ(copyAt(20, 10), 2u);
}

TEST_F(Rectangles, ARectangleInsideItsTileSamplesClampedAndPutsTheWrapBack) {
    // The shade combiner from the set-up reads no texel, so a texel combiner is needed for the
    // sampler to be set at all.
    Zdp().combine_mode = 0xF | 0xF << 4 | 0x1F << 8 | 1 << 13 | uint64_t{7 | 7 << 3 | 7 << 6 | 1 << 9} << 16;
    mGfx->GfxDpSetTile(0, 2, 8, 0, 0, 0, 0, 5, 0, 0, 5, 0);
    // 128 quarter pixels are 32 pixels and show exactly the tile's 32 texels, so the wrap is never
    // reached. Clamping, mode 2 on both axes, keeps filtering from mixing in the opposite edge.
    // The tile itself must still say wrap afterwards, because later draws use it.
    TexRect(0, 0, 128, 128);
    mGfx->Flush();
    ASSERT_FALSE(mApi.Calls("SetSamplerParameters").empty());
    EXPECT_EQ(mApi.Calls("SetSamplerParameters").back(), "SetSamplerParameters(0, false, 2, 2)");
    EXPECT_EQ(Zdp().texture_tile[0].cms, 0);
    EXPECT_EQ(Zdp().texture_tile[0].cmt, 0);

    Fakes::ScopedEnv env("PORT_NO_RECT_CLAMP", std::string("1"));
    TexRect(0, 0, 128, 128);
    mGfx->Flush();
    EXPECT_EQ(mApi.Calls("SetSamplerParameters").back(), "SetSamplerParameters(0, false, 0, 0)");
}

// The 16 x 8 image is stored with 8 bits per texel: 16 bytes per line and 128 in total. The tile's
// lower right corner is in quarter texels, so 16 becomes 64 and 8 becomes 32. The current tile
// index has to be the same afterwards, although tile 1 was drawn.
TEST_F(Rectangles, ImageRectanglesRewriteTheirTile) {
    Zdp().first_tile_index = 0;
    mGfx->GfxDpImageRectangle(1, 16, 8, 0, 0, 0, 0, 64, 32, 16, 8);
    const Rastra::TileState& t = Zdp().texture_tile[1];
    EXPECT_EQ(t.fmt, 0);
    EXPECT_EQ(t.siz, 1);
    EXPECT_FLOAT_EQ(t.lrs, 64);
    EXPECT_FLOAT_EQ(t.lrt, 32);
    EXPECT_EQ(t.line_size_bytes, 16u);
    EXPECT_EQ(Zdp().loaded_texture[t.tmem_index].size_bytes, 128u);
    EXPECT_FLOAT_EQ(V(2).u, 16 * 32);
    EXPECT_FLOAT_EQ(V(2).v, 8 * 32);
    EXPECT_EQ(Zdp().first_tile_index, 0);
    EXPECT_EQ(Triangles(), 2u);

    mApi.Clear();
    mGfx->GfxDpImageRectangle(1, -16, 8, 0, 0, 0, 0, 64, 32, 16, 8);
    EXPECT_EQ(Triangles(), 0u) << "a negative size reads nothing";
}

// The [rect] and [frect] lines give corners in quarter pixels as passed in, while [trect] gives
// whole pixels: 4,8 - 12,16 becomes 1,2-3,4.
TEST_F(Rectangles, TextureRectangleTracesItsFields) {
    Fakes::ScopedEnv log("PORT_TEXLOG", std::string("1"));
    Fakes::ScopedEnv rect("PORT_RECTLOG", std::string("1"));
    Rastra::gPortServices.drawLog = true;
    testing::internal::CaptureStderr();
    TexRect(4, 8, 12, 16, 32, 64, 1024, 2048);
    mGfx->GfxDpFillRectangle(0, 0, 40, 40);
    const std::string text = testing::internal::GetCapturedStderr();
    Rastra::gPortServices.drawLog = false;
    EXPECT_THAT(text, HasSubstr("[rect] 4,8 - 12,16 tile=0 st=32,64 d=1024,2048 flip=0\n"));
    EXPECT_THAT(text, HasSubstr("[trect] 1,2-3,4 cc="));
    EXPECT_THAT(text, HasSubstr("[frect] 0,0-40,40 fill="));
}

// A rectangle's second triangle takes its first one's set-up; with a per-triangle trace on, each takes the whole path.
// Both ways draw the same floats, in fill, copy and one-cycle modes, flipped, filtered, fogged and blended.
TEST_F(Rectangles, TheSecondTriangleDrawsAsItsOwnWholePathWould) {
    struct Row {
        const char* what;
        uint32_t otherH;
        uint32_t otherL;
        uint64_t combine;
        bool texture;
        bool flip;
    };
    const Row rows[] = {
        {"fill mode", kFill, 0, kShadeCombine, false, false},
        {"one-cycle fill, fogged and blended", kCycle1, 0xC8112078, kShadeCombine, false, false},
        {"copy mode", kCopy, 0, kTexelCombine, true, false},
        {"one cycle, filtered", kCycle1 | 2u << 12, 0x00552078, kTexelCombine, true, false},
        {"one cycle, flipped", kCycle1, 0, kTexelCombine, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Sets all the state the rows differ in before each draw, so that no run inherits modes
        // from the one before. The floats of all draws are joined, so how the triangles are split
        // into draw calls does not count.
        const auto draw = [&] {
            mApi.Clear();
            Zdp().other_mode_h = row.otherH;
            Zdp().other_mode_l = row.otherL;
            Zdp().combine_mode = row.combine;
            Zdp().fill_color = {10, 200, 30, 255};
            Zdp().prim_color = {90, 80, 70, 128};
            if (row.texture) {
                TexRect(40, 32, 200, 120, 32, 64, 1024, 1024, row.flip);
            } else {
                mGfx->GfxDpFillRectangle(40, 32, 200, 120);
            }
            mGfx->Flush();
            std::vector<float> floats;
            for (const auto& d : mApi.mDraws) {
                floats.insert(floats.end(), d.begin(), d.end());
            }
            return floats;
        };
        // This result is thrown away; it lets both compared runs start after the same rectangle
        // has been drawn once.
        draw();
        const std::vector<float> paired = draw();
        std::vector<float> alone;
        {
            Fakes::ScopedEnv trace("PORT_TRILOG", std::string("1"));
            alone = draw();
        }
        // Two empty results would be equal too, so something must have been drawn.
        ASSERT_FALSE(paired.empty());
        EXPECT_EQ(paired, alone);
    }
}

// The first triangle's import reloads a slot that still said it was masked: the modes the second decodes differ from
// the ones the first drew with, so the second takes its own set-up, as it does with a per-triangle trace.
TEST_F(Rectangles, ASecondTriangleWhoseModesTheFirstsImportChangedTakesItsOwnSetUp) {
    const auto draw = [&] {
        mApi.Clear();
        Zdp().combine_mode = kTexelCombine;
        Zdp().other_mode_l = 0;
        // The slot claims to be masked and is marked as changed, so the first triangle's import
        // reloads it and drops the claim. This has to be set up again for each draw, because the
        // import uses it up.
        Zdp().loaded_texture[0].masked = true;
        Zdp().loaded_texture[0].addr = nullptr;
        Zdp().textures_changed[0] = true;
        TexRect(40, 32, 200, 120);
        mGfx->Flush();
        EXPECT_FALSE(Zdp().loaded_texture[0].masked);
        return mApi.mDraws;
    };
    const std::vector<std::vector<float>> paired = draw();
    std::vector<std::vector<float>> alone;
    {
        Fakes::ScopedEnv trace("PORT_TRILOG", std::string("1"));
        alone = draw();
    }
    // The modes differ between the two triangles, so they cannot share a draw call.
    EXPECT_EQ(paired.size(), 2u);
    EXPECT_EQ(paired, alone);
}

// A fill rectangle draws with the set-up the one before it kept while its modes, combiner and program are the same,
// reading the colours anew; a change to any of them takes the whole path again. Each case draws two rectangles with a
// change between and must send what it sends when the second finds no set-up kept and takes the whole path.
TEST_F(Rectangles, ARectangleKeepsTheSetUpOfTheOneBeforeOnlyWhileItsModesHold) {
    // Colour and alpha both the primitive colour, built like kShadeCombine with input 3 in place
    // of 4.
    constexpr uint64_t kPrimCombine =
        0xF | 0xF << 4 | 0x1F << 8 | 3 << 13 | uint64_t{7 | 7 << 3 | 7 << 6 | 3 << 9} << 16;
    struct Case {
        const char* what;
        uint32_t otherL;
        uint64_t combine;
        // Applied between the two recorded rectangles, after the colours, which change in each
        // case.
        std::function<void(Rastra::ZDP&, Rastra::Interpreter&)> change;
    };
    const Case cases[] = {
        {"only the colours", 0x00552078, kPrimCombine, [](Rastra::ZDP&, Rastra::Interpreter&) {}},
        {"the fog colour, fogged", 0xC8112078, kShadeCombine,
         [](Rastra::ZDP& zdp, Rastra::Interpreter&) {
             zdp.fog_color = {200, 10, 60, 90};
         }},
        {"blending turned on", 0x00552078, kShadeCombine,
         [](Rastra::ZDP& zdp, Rastra::Interpreter&) { zdp.other_mode_l = 0x005049D8; }},
        {"another combiner", 0x00552078, kShadeCombine,
         [](Rastra::ZDP& zdp, Rastra::Interpreter&) { zdp.combine_mode = kPrimCombine; }},
        {"two cycles", 0x00552078, kPrimCombine,
         [](Rastra::ZDP& zdp, Rastra::Interpreter&) { zdp.other_mode_h = 1u << 20; }},
        {"grey scale", 0x00552078, kPrimCombine,
         [](Rastra::ZDP& zdp, Rastra::Interpreter&) {
             zdp.grayscale = true;
             zdp.grayscale_color = {30, 60, 90, 120};
         }},
        {"the combiners and programs forgotten", 0x00552078, kPrimCombine,
         [](Rastra::ZDP&, Rastra::Interpreter& gfx) { gfx.ResetShaderPrograms(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto draw = [&](bool forget) {
            // Starts each run without programs. The first rectangle then makes them again outside
            // the recorded part, so that kept and whole meet the same state; it is flushed before
            // the log is cleared, or its triangles would turn up among the recorded ones.
            mGfx->ResetShaderPrograms();
            Zdp().other_mode_h = kCycle1;
            Zdp().other_mode_l = c.otherL;
            Zdp().combine_mode = c.combine;
            Zdp().grayscale = false;
            Zdp().fog_color = {1, 2, 3, 4};
            Zdp().fill_color = {10, 200, 30, 255};
            Zdp().prim_color = {90, 80, 70, 128};
            mGfx->GfxDpFillRectangle(40, 32, 200, 120);
            mGfx->Flush();
            mApi.Clear();
            // Queries are logged as well, so a set-up wrongly kept or retaken shows even if the
            // drawn floats agree.
            mApi.mRecordQueries = true;
            mGfx->GfxDpFillRectangle(40, 32, 200, 120);
            Zdp().fill_color = {50, 60, 70, 80};
            Zdp().prim_color = {15, 25, 35, 45};
            c.change(Zdp(), *mGfx);
            // Drops the kept set-up, which forces the second rectangle down the whole path and
            // gives the reference result.
            if (forget) {
                Rastra::Interpreter::ForgetTriangleSetup();
            }
            mGfx->GfxDpFillRectangle(60, 48, 260, 200);
            mGfx->Flush();
            mApi.mRecordQueries = false;
            return std::make_pair(mApi.mLog, mApi.mDraws);
        };
        const auto kept = draw(false);
        const auto whole = draw(true);
        ASSERT_FALSE(kept.second.empty());
        EXPECT_EQ(kept, whole);
    }
}

// During a run a rectangle's viewport is kept with all it is worked out from; a change to any of that between two
// runs sends the viewport the second would send if it found none kept.
TEST_F(Rectangles, TheKeptRectangleViewportFollowsTheTargetAndTheWindow) {
    struct Case {
        const char* what;
        bool rendersToFb;
        std::function<void(Rastra::Interpreter&)> change;
    };
    const Case cases[] = {
        {"the render size", false, [](Rastra::Interpreter& gfx) { gfx.mView.mCurDimensions.width = 800; }},
        {"the native size", false, [](Rastra::Interpreter& gfx) { gfx.mView.mNativeDimensions.height = 200; }},
        {"the picture moved in the window", false,
         [](Rastra::Interpreter& gfx) { gfx.mView.mGameWindowViewport.x = 24; }},
        {"the window's height", false,
         [](Rastra::Interpreter& gfx) { gfx.mView.mGfxCurrentWindowDimensions.height = 500; }},
        {"drawn into the window's framebuffer", false,
         [](Rastra::Interpreter& gfx) { gfx.mTargets.mRendersToFb = true; }},
        {"multisampled at the render size", true, [](Rastra::Interpreter& gfx) { gfx.mTargets.mMsaaLevel = 4; }},
    };
    DisplayList dl;
    // A fill from (10, 8) to (50, 30) in pixels; the lower right corner comes first in the
    // command.
    dl.Add(uint64_t{0xF6} << 24 | 200u << 12 | 120, 40u << 12 | 32);
    dl.End();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back everything a case may change, runs once so that a viewport is kept, applies
        // the change and runs again. With forget, the kept viewport is invalidated first, so the
        // second run has to work it out afresh. The window offset of 8, 16 is not zero, so a lost
        // offset would show.
        const auto viewports = [&](bool forget) {
            Render(640, 480);
            mGfx->mView.mNativeDimensions = {0, 0, 320, 240};
            mGfx->mView.mGameWindowViewport = {8, 16, 640, 480};
            mGfx->mTargets.mRendersToFb = c.rendersToFb;
            mGfx->mTargets.mMsaaLevel = 1;
            Zdp().other_mode_h = kFill;
            Run(dl);
            c.change(*mGfx);
            if (forget) {
                mGfx->mDraw.mRectViewportKnown = false;
            }
            mApi.Clear();
            Run(dl);
            return mApi.Calls("SetViewport");
        };
        const std::vector<std::string> kept = viewports(false);
        // Exactly one viewport must be sent; otherwise two empty lists could pass as equal.
        EXPECT_THAT(kept, ::testing::SizeIs(1));
        EXPECT_EQ(kept, viewports(true));
    }
}

class Backgrounds : public Rectangles {
protected:
    // A 16 x 8 image of 16-bit texels placed at pixel (10, 5), with sizes and positions in quarter
    // pixels. frameW and frameH hold the right and lower edges, not a size: 40 + 64 = 104, which
    // is pixel 26.
    Rastra::RastrauObjBg Bg(void* image, uint16_t flip = 0) {
        Rastra::RastrauObjBg bg{};
        bg.b.imageW = 16 * 4;
        bg.b.imageH = 8 * 4;
        bg.b.frameX = 40;
        bg.b.frameY = 20;
        bg.b.frameW = 40 + 16 * 4;
        bg.b.frameH = 20 + 8 * 4;
        bg.b.imagePtr = static_cast<uint64_t*>(image);
        bg.b.imageSiz = 2;
        bg.b.imageFlip = flip;
        return bg;
    }
};

// The image covers x from 10 to 10 + 16 = 26 and ends at y = 5 + 8 = 13. A line takes 16 * 2 = 32
// bytes. Mirroring swaps the ends of u, 0 and 512, and leaves the corners where they are.
TEST_F(Backgrounds, CopyBackgroundDrawsItsImageOneTexelPerPixel) {
    Zdp().other_mode_h = kCopy;
    std::vector<uint8_t> image(16 * 8 * 2, 0x33);
    const Rastra::RastrauObjBg bg = Bg(image.data());
    mGfx->GfxsprastraexBgCopy(&bg);
    EXPECT_FLOAT_EQ(PixelX(0), 10);
    EXPECT_FLOAT_EQ(PixelX(2), 26);
    EXPECT_FLOAT_EQ(PixelY(2), 13);
    EXPECT_FLOAT_EQ(V(2).u, 16 * 32);
    const Rastra::TileState& t = Zdp().texture_tile[0];
    EXPECT_EQ(t.line_size_bytes, 32u);
    EXPECT_EQ(Zdp().loaded_texture[0].raw_addr, image.data());
    EXPECT_EQ(Triangles(), 2u);

    const Rastra::RastrauObjBg mirrored = Bg(image.data(), 1);
    mGfx->GfxsprastraexBgCopy(&mirrored);
    EXPECT_FLOAT_EQ(V(0).u, 16 * 32);
    EXPECT_FLOAT_EQ(V(2).u, 0) << "mirrored horizontally";
}

TEST_F(Backgrounds, ABackgroundNamingAResourceDrawsThatResourceOrNothing) {
    Zdp().other_mode_h = kCopy;
    const char path[] = "__KZR__textures/bg";
    // The image pointer is a pointer to 64-bit words, so the name needs their alignment.
    alignas(8) char name[sizeof(path)];
    std::memcpy(name, path, sizeof(path));
    const Rastra::RastrauObjBg bg = Bg(name);
    mGfx->GfxsprastraexBgCopy(&bg);
    // No resource of that name exists yet, so nothing may be drawn. Once it has been added, the
    // same background draws the resource's own pixels.
    EXPECT_EQ(Triangles(), 0u) << "the path's bytes are never read as pixels";

    const auto texture = MakeTexture("textures/bg", std::vector<uint8_t>(16 * 8 * 2, 0x44), 16, 8);
    AddResource(texture);
    mGfx->GfxsprastraexBgCopy(&bg);
    EXPECT_EQ(Triangles(), 2u);
    EXPECT_EQ(Zdp().loaded_texture[0].raw_addr, texture->Image());
}

// The right edge is read from the frame, 104 / 4 = 26, and the texture still runs over all 16
// texels.
TEST_F(Backgrounds, OneCycleBackgroundTakesItsLowerRightCornerFromTheFrame) {
    std::vector<uint8_t> image(16 * 8 * 2, 0x33);
    const Rastra::RastrauObjBg bg = Bg(image.data());
    mGfx->GfxsprastraexBg1cyc(&bg);
    EXPECT_FLOAT_EQ(PixelX(0), 10);
    EXPECT_FLOAT_EQ(PixelX(2), 26);
    EXPECT_FLOAT_EQ(V(2).u, 16 * 32);
    EXPECT_EQ(Zdp().texture_tile[0].line_size_bytes, 4u * 8);
    EXPECT_EQ(Triangles(), 2u);
}

// Scales are texels per pixel with ten fraction bits. 512 is one half, so 16 texels cover 32
// pixels, from 2 to 34; 1024 is one, so 8 texels reach from 1 to 9. The image size has five
// fraction bits.
TEST_F(Backgrounds, ObjectRectanglesScaleTheirImage) {
    Rastra::RastrauObjSprite spr{};
    spr.objX = 8;
    spr.objY = 4;
    spr.imageW = 16 * 32;
    spr.imageH = 8 * 32;
    spr.scaleW = 512;
    spr.scaleH = 1024;
    mGfx->GfxsprastraexRecyCopy(&spr);
    EXPECT_NEAR(PixelX(0), 2, 1e-3);
    EXPECT_NEAR(PixelX(2), 34, 1e-3) << "twice as wide at half scale";
    EXPECT_NEAR(PixelY(2), 9, 1e-3);
    EXPECT_EQ(Triangles(), 2u);

    // A scale of zero has no finite size, so the object is left out.
    spr.scaleW = 0;
    mApi.Clear();
    mGfx->GfxsprastraexRecyCopy(&spr);
    EXPECT_EQ(Triangles(), 0u);
}

TEST_F(Backgrounds, MarkedListsDrawNoCopiesOrObjects) {
    std::vector<uint8_t> image(16 * 8 * 2, 0x33);
    const Rastra::RastrauObjBg bg = Bg(image.data());
    Rastra::RastrauObjSprite spr{};
    spr.imageW = 512;
    spr.imageH = 512;
    spr.scaleW = spr.scaleH = 1024;
    DisplayList dl;
    dl.Op(0xDD, Rastra::ucode_sprastraex);
    // This command marks the list. The copy background and the object rectangle after it are then
    // passed over, while the one-cycle background is still drawn.
    dl.Op(0x33).Add(0);
    dl.Op(0x0A, 0, reinterpret_cast<uintptr_t>(&bg));
    dl.Op(0x01, 0, reinterpret_cast<uintptr_t>(&spr));
    dl.Op(0x09, 0, reinterpret_cast<uintptr_t>(&bg));
    dl.End();
    Run(dl);
    // The list switched the process-wide command set, so the usual one is selected again.
    Rastra::gfx_set_target_ucode(Rastra::ucode_rastraex2);
    EXPECT_EQ(std::accumulate(mApi.mDrawTriangles.begin(), mApi.mDrawTriangles.end(), size_t{0}), 2u)
        << "only the one-cycle background";
}

} // namespace
