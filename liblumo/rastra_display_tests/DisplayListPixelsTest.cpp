#include "GlHarness.h"

#include "rastra/tests/InterpreterFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace GlTest;
using RastraTest::DisplayList;

namespace {

constexpr uint32_t kW = 320;
constexpr uint32_t kH = 240;

// gsDPSetCombineLERP: both cycles the same (a, b, c, d) colour and (A, B, C, D) alpha selectors.
DisplayList& Combine(DisplayList& dl, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t aa, uint32_t ab,
                     uint32_t ac, uint32_t ad) {
    const uint64_t w0 = 0xFC000000ULL | (a & 0xF) << 20 | (c & 0x1F) << 15 | (aa & 7) << 12 | (ac & 7) << 9 |
                        (a & 0xF) << 5 | (c & 0x1F);
    const uint64_t w1 = (b & 0xF) << 28 | (b & 0xF) << 24 | (aa & 7) << 21 | (ac & 7) << 18 | (d & 7) << 15 |
                        (ab & 7) << 12 | (ad & 7) << 9 | (d & 7) << 6 | (ab & 7) << 3 | (ad & 7);
    return dl.Add(w0, w1);
}

uint64_t Ptr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Frame set-up shared by the lists: an orthographic projection of +-100 units, a full-screen viewport and scissor.
struct Scene {
    Rastra::MtxS projection{};
    Rastra::MtxS modelview = RastraTest::Identity();
    Rastra::RastraVp_t viewport{{640, 480, 511, 0}, {640, 480, 511, 0}};

    Scene() {
        const float p[4][4] = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}};
        projection = RastraTest::ToMtx(p);
    }

    void Begin(DisplayList& dl) {
        dl.Op(0xDA, (0x4 | 0x2) ^ 1, Ptr(&projection)); // G_MTX projection, load
        dl.Op(0xDA, 0x2 ^ 1, Ptr(&modelview));          // G_MTX model-view, load
        dl.Op(0xDC, 8, Ptr(&viewport));                 // G_MOVEMEM viewport
        dl.Op(0xED, 0, (kW * 4) << 12 | (kH * 4));      // G_SETSCISSOR
    }
};

void Vertices(DisplayList& dl, const Rastra::RastraVtx* v, uint32_t n, uint32_t dest) {
    dl.Op(0x01, n << 12 | (dest + n) << 1, Ptr(v));
}

void Tri(DisplayList& dl, uint32_t a, uint32_t b, uint32_t c) {
    dl.Op(0x05, a << 17 | b << 9 | c << 1);
}

// Sets the whole low other-mode word.
void OtherModeL(DisplayList& dl, uint32_t value) {
    dl.Op(0xE2, 31, value);
}

class DisplayListPixels : public ::testing::Test {
protected:
    void SetUp() override {
        mSession = std::make_unique<GlSession>(kW, kH);
        REQUIRE_GL(*mSession);
    }

    void TearDown() override { mSession.reset(); }

    // Runs one frame of the list and reads the game framebuffer back before the frame ends.
    Picture Frame(DisplayList& dl) {
        Rastra::Interpreter& gfx = *mSession->mGfx;
        gfx.StartFrame();
        gfx.Run(dl.Data(), mNoReplacements);
        Picture picture(mSession->mApi, gfx.mGameFb, kW, kH);
        gfx.EndFrame();
        return picture;
    }

    Fakes::TempFolder mTemp{"quenlow-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlSession> mSession;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNoReplacements;
};

// Colour and alpha: the shade colour alone.
constexpr uint32_t kCcShade[8] = {15, 15, 31, 4, 7, 7, 7, 4};

TEST_F(DisplayListPixels, ShadedAndFogBlendedTrianglesLandOnTheirPixels) {
    // Left: a red triangle in the lower half. Right: a red triangle with half fog of blue.
    static const Rastra::RastraVtx kVerts[6] = {
        RastraTest::Vtx(-90, -90, 0, 0, 0, 255, 0, 0, 255), RastraTest::Vtx(-10, -90, 0, 0, 0, 255, 0, 0, 255),
        RastraTest::Vtx(-90, -10, 0, 0, 0, 255, 0, 0, 255), RastraTest::Vtx(10, 10, 0, 0, 0, 255, 0, 0, 128),
        RastraTest::Vtx(90, 10, 0, 0, 0, 255, 0, 0, 128),   RastraTest::Vtx(90, 90, 0, 0, 0, 255, 0, 0, 128),
    };
    Scene scene;
    DisplayList dl;
    scene.Begin(dl);
    Combine(dl, kCcShade[0], kCcShade[1], kCcShade[2], kCcShade[3], kCcShade[4], kCcShade[5], kCcShade[6], kCcShade[7]);
    Vertices(dl, kVerts, 6, 0);
    Tri(dl, 0, 1, 2);
    dl.Op(0xF8, 0, 0x0000FFFF); // G_SETFOGCOLOR blue
    OtherModeL(dl, 0xC0000000); // blender: fog colour by the shade alpha
    Tri(dl, 3, 4, 5);
    dl.End();

    const Picture picture = Frame(dl);
    // Clip x -0.9..-0.1 is pixels 16..144; y -0.9..-0.1 (below the middle) is rows 132..228.
    EXPECT_TRUE(Near(picture.At(30, 220), 255, 0, 0)) << "shaded triangle";
    EXPECT_TRUE(Near(picture.At(30, 100), 0, 0, 0)) << "above the shaded triangle";
    // The fogged triangle: x 0.1..0.9, y 0.1..0.9 (upper half), right-angled at its lower right.
    EXPECT_TRUE(Near(picture.At(280, 100), 128, 0, 127)) << "fogged triangle";
    EXPECT_TRUE(Near(picture.At(180, 30), 0, 0, 0)) << "beside the fogged triangle";
    EXPECT_TRUE(Near(picture.At(160, 120), 0, 0, 0)) << "centre";
}

TEST_F(DisplayListPixels, FilterAndSrgbChangesRebuildProgramsThroughTheInterpreter) {
    static const Rastra::RastraVtx kVerts[3] = {RastraTest::Vtx(-100, -100, 0, 0, 0, 0, 255, 0, 255),
                                                RastraTest::Vtx(100, -100, 0, 0, 0, 0, 255, 0, 255),
                                                RastraTest::Vtx(-100, 100, 0, 0, 0, 0, 255, 0, 255)};
    Scene scene;
    DisplayList dl;
    scene.Begin(dl);
    Combine(dl, kCcShade[0], kCcShade[1], kCcShade[2], kCcShade[3], kCcShade[4], kCcShade[5], kCcShade[6], kCcShade[7]);
    Vertices(dl, kVerts, 3, 0);
    Tri(dl, 0, 1, 2);
    dl.End();
    Rastra::Interpreter& gfx = *mSession->mGfx;
    EXPECT_TRUE(Near(Frame(dl).At(20, 220), 0, 255, 0));
    ASSERT_FALSE(gfx.mColorCombinerPool.empty());
    ASSERT_EQ(mSession->mApi.ProgramCount(), 1u);

    mSession->mApi.SetTextureFilter(Rastra::FilteringMode::FILTER_LINEAR);
    EXPECT_TRUE(gfx.mColorCombinerPool.empty()) << "the interpreter let go of its program handles";
    EXPECT_EQ(mSession->mApi.ProgramCount(), 0u);
    EXPECT_TRUE(Near(Frame(dl).At(20, 220), 0, 255, 0));

    mSession->mApi.SetSrgbMode();
    EXPECT_TRUE(gfx.mColorCombinerPool.empty());
    EXPECT_TRUE(Near(Frame(dl).At(20, 220), 0, 255, 0)) << "full green stays full green in sRGB";
    EXPECT_EQ(mSession->mApi.ProgramCount(), 1u);
    // Setting what is already set keeps the programs.
    mSession->mApi.SetSrgbMode();
    mSession->mApi.SetTextureFilter(Rastra::FilteringMode::FILTER_LINEAR);
    EXPECT_EQ(mSession->mApi.ProgramCount(), 1u);
}

} // namespace
