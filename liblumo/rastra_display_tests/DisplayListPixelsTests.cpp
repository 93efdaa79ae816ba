#include "DisplayListScenes.h"
#include "fakes/GlHarness.h"
#include "lumo/utils/ByteOrder.h"

#include "fakes/DisplayListBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace GlTest;
using Fakes::DisplayList;
using namespace DlScenes;

namespace {

class DisplayListPixels : public ::testing::Test {
protected:
    void SetUp() override {
        mSession = std::make_unique<GlSession>(kW, kH);
        REQUIRE_GL(*mSession);
    }

    void TearDown() override { mSession.reset(); }

    // Runs one frame of the list and reads the game framebuffer back before the frame ends.
    Picture Frame(DisplayList& dl) { return DrawFrame(*mSession, dl.Data(), kW, kH); }

    Fakes::TemporaryFolder mTemp{"quenlow-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlSession> mSession;
};

TEST_F(DisplayListPixels, ShadedAndFogBlendedTrianglesLandOnTheirPixels) {
    Scene scene;
    DisplayList dl;
    ShadedAndFogged(dl, scene);
    ExpectShadedAndFoggedPixels(Frame(dl));
}

TEST_F(DisplayListPixels, FilterAndSrgbChangesRebuildProgramsThroughTheInterpreter) {
    Scene scene;
    DisplayList dl;
    GreenHalf(dl, scene);
    ExpectFilterAndSrgbChangesRebuildPrograms(mSession->mApi, *mSession->mGfx, [&] { return Frame(dl); });
}

// An 8 x 8 RGBA16 texture, its left half red and its right half blue, in console byte order.
struct SplitTexture {
    alignas(8) uint8_t bytes[8 * 8 * 2];

    SplitTexture() {
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                const uint16_t texel = x < 4 ? 0xF801 : 0x003F;
                bytes[(y * 8 + x) * 2] = static_cast<uint8_t>(texel >> 8);
                bytes[(y * 8 + x) * 2 + 1] = static_cast<uint8_t>(texel);
            }
        }
    }
};

TEST_F(DisplayListPixels, TexturedTriangleAndFillRectangleLandOnTheirPixels) {
    static const SplitTexture kTexture;
    // A right triangle over x 10..90 and y -90..70 units, texture s 0..8 texels from left to right.
    static const Rastra::RastraVtx kVerts[3] = {Fakes::Vtx(10, 70, 0, 0, 0), Fakes::Vtx(90, 70, 0, 8 * 32, 0),
                                                Fakes::Vtx(10, -90, 0, 0, 8 * 32)};
    Scene scene;
    DisplayList dl;
    scene.Begin(dl);

    // A green fill of pixels (0, 0)-(79, 59) in fill mode.
    dl.Add(0xE3000A01, 3u << 20);                                  // G_SETOTHERMODE_H: cycle type fill
    dl.Op(0xF7, 0, 0x07C107C1);                                    // G_SETFILLCOLOR
    dl.Add(uint64_t{0xF6} << 24 | (79u * 4) << 12 | (59u * 4), 0); // G_FILLRECT
    dl.Add(0xE3000A01, 0);                                         // one cycle, point sampled

    // The texture through the texture commands: a block load into tile 7, drawn from tile 0.
    dl.Op(0xFD, (0u << 21) | (2u << 19) | 7, Ptr(kTexture.bytes));        // G_SETTIMG RGBA16, 8 wide
    dl.Op(0xF5, (0u << 21) | (2u << 19), 7u << 24);                       // G_SETTILE 7
    dl.Op(0xF3, 0, 7u << 24 | 63u << 12);                                 // G_LOADBLOCK 64 texels
    dl.Op(0xF5, (0u << 21) | (2u << 19) | (2u << 9), 2u << 18 | 2u << 8); // G_SETTILE 0, clamped
    dl.Op(0xF2, 0, (7u * 4) << 12 | (7u * 4));                            // G_SETTILESIZE 8 x 8
    dl.Op(0xD7, 1u << 1, 0xFFFFFFFF);                                     // G_TEXTURE on, scale 1
    Combine(dl, 15, 15, 31, 1, 7, 7, 7, 1);                               // texel 0
    Vertices(dl, kVerts, 3, 0);
    Tri(dl, 0, 1, 2);
    dl.End();

    const Picture picture = Frame(dl);
    EXPECT_TRUE(Near(picture.At(40, 30), 0, 255, 0)) << "inside the fill";
    EXPECT_TRUE(Near(picture.At(78, 58), 0, 255, 0)) << "the fill's last pixel";
    EXPECT_TRUE(Near(picture.At(100, 30), 0, 0, 0)) << "right of the fill";
    EXPECT_TRUE(Near(picture.At(40, 70), 0, 0, 0)) << "below the fill";
    // The triangle spans pixels 176..304 and rows 36..228; each texel is 16 pixels wide.
    EXPECT_TRUE(Near(picture.At(190, 50), 255, 0, 0)) << "left half of the texture";
    EXPECT_TRUE(Near(picture.At(280, 50), 0, 0, 255)) << "right half of the texture";
    EXPECT_TRUE(Near(picture.At(300, 200), 0, 0, 0)) << "beyond the hypotenuse";
    EXPECT_TRUE(Near(picture.At(160, 120), 0, 0, 0)) << "left of the triangle";
    EXPECT_TRUE(Fakes::MatchesGolden("TexturedTriangleAndFillRectangle", picture.Rgba(), PictureTolerance(kW, kH)));
}

TEST_F(DisplayListPixels, PixelsDrawnIntoARenderTargetReachConsoleMemoryTopRowFirst) {
    // A 64 x 16 console image: cleared red, then its top four rows filled green.
    alignas(8) static uint8_t image[64 * 16 * 2];
    std::fill(std::begin(image), std::end(image), uint8_t{0});
    DisplayList dl;
    dl.Add(0xE3000A01, 3u << 20);                                  // cycle type fill
    dl.Op(0xFF, (2u << 19) | 63, Ptr(image));                      // G_SETCIMG 64 wide: a render target
    dl.Op(0xED, 0, (64u * 4) << 12 | (16u * 4));                   // G_SETSCISSOR makes it 64 x 16
    dl.Op(0xF7, 0, 0xF801F801);                                    // red
    dl.Add(uint64_t{0xF6} << 24 | (63u * 4) << 12 | (15u * 4), 0); // the whole target
    dl.Op(0xF7, 0, 0x07C107C1);                                    // green
    dl.Add(uint64_t{0xF6} << 24 | (63u * 4) << 12 | (3u * 4), 0);  // rows 0-3
    dl.Op(0xFF, (2u << 19) | 319, Ptr(image + sizeof(image) / 2)); // the screen: the target is read back
    dl.Op(0xED, 0, (kW * 4) << 12 | (kH * 4));
    dl.End();
    Frame(dl);
    auto at = [](uint32_t x, uint32_t y) { return Lumo::LoadBe16(image + (size_t{y} * 64 + x) * 2); };
    EXPECT_EQ(at(10, 1), 0x07C1) << "top rows green";
    EXPECT_EQ(at(60, 3), 0x07C1);
    EXPECT_EQ(at(10, 4), 0xF801) << "the rest red";
    EXPECT_EQ(at(63, 15), 0xF801);
}

// The screen's second console image and an icon's render target in a window opened after another one: the earlier
// window's record of the second image named a framebuffer id that the new window's API gives to the icon, so the
// screen was drawn into the icon and the icon showed a shrunken screen.
TEST_F(DisplayListPixels, AnIconInTheNextWindowKeepsItsPicture) {
    alignas(8) static uint8_t screens[2][320 * 240 * 2];
    alignas(8) static uint8_t icon[40 * 40 * 2];
    auto screen = [](DisplayList& dl, const uint8_t* image) {
        dl.Op(0xFF, (2u << 19) | 319, Ptr(image)); // G_SETCIMG 320 wide: a screen image
        dl.Op(0xED, 0, (kW * 4) << 12 | (kH * 4));
    };
    DisplayList both;
    screen(both, screens[0]);
    screen(both, screens[1]);
    both.End();
    Frame(both);

    mSession.reset();
    mSession = std::make_unique<GlSession>(kW, kH);
    REQUIRE_GL(*mSession);
    DisplayList green;
    green.Add(0xE3000A01, 3u << 20);                                  // cycle type fill
    green.Op(0xFF, (2u << 19) | 39, Ptr(icon));                       // G_SETCIMG 40 wide: a render target
    green.Op(0xED, 0, (40u * 4) << 12 | (40u * 4));                   // 40 x 40
    green.Op(0xF7, 0, 0x07C107C1);                                    // green
    green.Add(uint64_t{0xF6} << 24 | (39u * 4) << 12 | (39u * 4), 0); // the whole icon
    screen(green, screens[0]);
    green.End();
    Frame(green);

    DisplayList red;
    screen(red, screens[1]);
    red.Add(0xE3000A01, 3u << 20);
    red.Op(0xF7, 0, 0xF801F801);
    red.Add(uint64_t{0xF6} << 24 | ((kW - 1) * 4) << 12 | ((kH - 1) * 4), 0);
    red.End();
    Frame(red);

    DisplayList shown;
    screen(shown, screens[0]);
    shown.Add(0xE3000A01, 0);                                         // one cycle, point sampled
    shown.Op(0xFD, (0u << 21) | (2u << 19) | 39, Ptr(icon));          // G_SETTIMG RGBA16, 40 wide
    shown.Op(0xF5, (0u << 21) | (2u << 19), 7u << 24);                // G_SETTILE 7
    shown.Op(0xF3, 0, 7u << 24 | 1599u << 12);                        // G_LOADBLOCK 1600 texels
    shown.Op(0xF5, (0u << 21) | (2u << 19) | (10u << 9), 0);          // G_SETTILE 0, 10 words a row
    shown.Op(0xF2, 0, (39u * 4) << 12 | (39u * 4));                   // G_SETTILESIZE 40 x 40
    Combine(shown, 15, 15, 31, 1, 7, 7, 7, 1);                        // texel 0
    shown.Add(uint64_t{0xE4} << 24 | (40u * 4) << 12 | (40u * 4), 0); // G_TEXRECT (0, 0)-(40, 40)
    shown.Add(uint64_t{0xE1} << 24, 0);
    shown.Add(uint64_t{0xF1} << 24, 1024u << 16 | 1024u);
    shown.End();
    const Picture picture = Frame(shown);
    EXPECT_TRUE(Near(picture.At(20, 20), 0, 255, 0)) << "the icon's own picture";
    EXPECT_TRUE(Near(picture.At(2, 37), 0, 255, 0));
}

} // namespace
