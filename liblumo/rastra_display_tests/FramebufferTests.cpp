/*
 * Exercises the framebuffer side of the OpenGL backend: a picture is uploaded or drawn into a
 * target, then pixels, depth or GL state are read back and compared. The fixture opens a session
 * per test, and the session is checked before the first call on its API. Id 0 is the window;
 * further targets are created and sized together, with a sample count and a storage order. A
 * four-quadrant picture serves most upload, copy and resize tests, since a flip or a shift moves a
 * colour to the wrong place.
 */
#include "GlFixture.h"

#include "lumo/config/ConsoleVariable.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

using namespace GlTest;

namespace {

using Framebuffers = GlFixture;

TEST_F(Framebuffers, SizesAndSampleCountsAreKeptWithinWhatTheDeviceTakes) {
    GL_FIXTURE_REQUIRED();
    const int fb = Api().CreateFramebuffer();
    // An empty size is raised to 1 x 1, so a target asked for at 0 x 0 still has storage.
    Api().UpdateFramebufferParameters(fb, 0, 0, 1, true, true, true, true);
    EXPECT_EQ(Api().Framebuffer(fb)->width, 1u);
    EXPECT_EQ(Api().Framebuffer(fb)->height, 1u);
    // A request for 1000 samples ends at the device's maximum, so later tests may ask for 4
    // samples without an error on lesser devices.
    Api().UpdateFramebufferParameters(fb, 64, 64, 1000, true, true, true, true);
    EXPECT_EQ(Api().Framebuffer(fb)->msaa_level, static_cast<uint32_t>(Api().MaxMsaaLevel()));
    EXPECT_FALSE(Api().Framebuffer(99));
}

TEST_F(Framebuffers, ColourFillIsRefusedOnTheWindowAndFillsAnOffscreenTarget) {
    GL_FIXTURE_REQUIRED();
    Target(Api(), 0, 320, 240);
    // The refusal has to show twice: in the returned false, and in a window pixel that stays black
    // instead of turning red.
    EXPECT_FALSE(Api().ClearFramebufferColor(1, 0, 0, 1));
    EXPECT_TRUE(Near(Picture(Api(), 0, 320, 240).At(10, 10), 0, 0, 0));
    const int fb = Offscreen(32, 32);
    Api().StartDrawToFramebuffer(fb, 1.0f);
    EXPECT_TRUE(Api().ClearFramebufferColor(0, 0, 1, 1));
    EXPECT_TRUE(Near(Picture(Api(), fb, 32, 32).At(3, 30), 0, 0, 255));
}

TEST_F(Framebuffers, UploadedPictureReadsBackTopRowFirstWhateverTheStorageOrder) {
    GL_FIXTURE_REQUIRED();
    const auto picture = Quadrants(40, 30);
    for (bool invertY : {true, false}) {
        // No skip is needed for 4 samples here, because the count is lowered to what the device
        // takes and the upload is still checked.
        for (uint32_t msaa : {1u, 4u}) {
            const int fb = Offscreen(40, 30, msaa, invertY);
            Api().InitializeFramebuffer(fb, 40, 30, picture.data());
            ExpectQuadrants(Picture(Api(), fb, 40, 30), 40, 30,
                            (std::string(invertY ? "invertY" : "upright") + " msaa " + std::to_string(msaa)).c_str());
        }
    }
    // An upload to an id that was not created throws, whereas a copy naming such an id is silently
    // ignored.
    EXPECT_THROW(Api().InitializeFramebuffer(99, 1, 1, picture.data()), std::out_of_range);
}

TEST_F(Framebuffers, UploadIntoAMultisampledTargetIsWhatLaterDrawingBlendsOver) {
    GL_FIXTURE_REQUIRED();
    // With fewer samples the request would be lowered, and the test would no longer cover a 4x
    // target.
    if (Api().MaxMsaaLevel() < 4) {
        GTEST_SKIP() << "no 4x multisampling";
    }
    const int fb = Offscreen(40, 30, 4, false);
    const auto picture = Quadrants(40, 30);
    Api().InitializeFramebuffer(fb, 40, 30, picture.data());
    // Drawing goes to the multisampled colour: a small quad in the middle leaves the seeded corners visible.
    Api().StartDrawToFramebuffer(fb, 1.0f);
    // The draw state is set in full here, with depth test and alpha off, so the quad replaces the
    // colour under it whatever its depth.
    Api().SetViewport(0, 0, 40, 30);
    Api().SetScissor(0, 0, 40, 30);
    Api().SetDepthTestAndMask(false, false);
    Api().SetUseAlpha(false);
    Api().LoadShader(Api().CreateAndLoadNewShader(kInput1Id0, kNoCustomShader));
    // Clip -0.2..0.2 on a 40 x 30 target is x 16..24 and y 12..18, which holds the probe at (20,
    // 15) and stays clear of the corners.
    Draw(Api(), ColouredQuad(-0.2f, -0.2f, 0.2f, 0.2f, 1, 1, 0));
    const Picture after(Api(), fb, 40, 30);
    ExpectQuadrants(after, 40, 30, "seeded corners");
    EXPECT_TRUE(Near(after.At(20, 15), 255, 255, 0));
}

// A copy into the other storage order is turned over in storage, so the picture stays upright.
TEST_F(Framebuffers, CopiesScaleKeepThePictureUprightAndResolveMultisampledSources) {
    GL_FIXTURE_REQUIRED();
    const auto picture = Quadrants(64, 48);
    struct Row {
        const char* name;
        uint32_t srcMsaa;
        bool srcInvert;
        bool dstInvert;
    };
    // Storage order and sample count vary independently, because turning the picture over and
    // resolving its samples must also work together in one copy.
    const Row rows[] = {
        {"same order", 1, true, true},
        {"into the other order", 1, true, false},
        {"from multisampled, scaled", 4, true, true},
        {"from multisampled into the other order", 4, false, true},
    };
    for (const Row& row : rows) {
        // Leaves out just the rows the device can't take, so the single-sample rows still run
        // there.
        if (row.srcMsaa > static_cast<uint32_t>(Api().MaxMsaaLevel())) {
            continue;
        }
        const int src = Offscreen(64, 48, row.srcMsaa, row.srcInvert);
        Api().InitializeFramebuffer(src, 64, 48, picture.data());
        const int dst = Offscreen(32, 24, 1, row.dstInvert);
        // Halves both sides. OpenGL rejects a blit from a multisampled source between rectangles
        // of different sizes, so those rows need a resolve at full size before the scaling; the
        // error check below catches a direct blit.
        Api().CopyFramebuffer(dst, src, 0, 0, 64, 48, 0, 0, 32, 24);
        ExpectQuadrants(Picture(Api(), dst, 32, 24), 32, 24, row.name);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << row.name;
    }
    // Ids that were never made copy nothing.
    Api().CopyFramebuffer(99, 0, 0, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Framebuffers, MultisampledResolveScalesToTheTarget) {
    GL_FIXTURE_REQUIRED();
    if (Api().MaxMsaaLevel() < 4) {
        GTEST_SKIP() << "no 4x multisampling";
    }
    const int src = Offscreen(64, 48, 4, true);
    Api().InitializeFramebuffer(src, 64, 48, Quadrants(64, 48).data());
    const int dst = Offscreen(128, 96, 1, true);
    // Source and target differ by a factor of two, so this can't be a single multisample blit
    // either.
    Api().ResolveMSAAColorBuffer(dst, src);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ExpectQuadrants(Picture(Api(), dst, 128, 96), 128, 96, "resolved and scaled");
}

TEST_F(Framebuffers, PixelDepthReadsClearedAndDrawnDepthAlsoWhenMultisampled) {
    GL_FIXTURE_REQUIRED();
    Rastra::ShaderProgram* prg = Api().CreateAndLoadNewShader(kInput1Id0, kNoCustomShader);
    for (uint32_t msaa : {1u, 4u}) {
        if (msaa > static_cast<uint32_t>(Api().MaxMsaaLevel())) {
            continue;
        }
        // Both halves run over the full height, so the expected depths depend on x alone and a
        // mix-up of rows would not show here.
        const int fb = Offscreen(64, 64, msaa, false);
        Target(Api(), fb, 64, 64);
        Api().SetDepthTestAndMask(true, true);
        Api().LoadShader(prg);
        // Left half at depth 0.5 (z = 0), right half untouched (cleared to 1).
        Draw(Api(), ColouredQuad(-1, -1, 0, 1, 1, 1, 1, 0.0f));
        // One point and a group of points are asked for separately, so both kinds of request are
        // covered. Results are keyed by the exact coordinates passed in, and at() throws if one is
        // absent.
        const std::set<std::pair<float, float>> one = {{48.0f, 10.0f}};
        const auto single = Api().GetPixelDepth(fb, one);
        EXPECT_EQ(single.at({48.0f, 10.0f}), 0xFFFC) << "msaa " << msaa;
        const std::set<std::pair<float, float>> three = {{5.0f, 5.0f}, {20.0f, 60.0f}, {60.0f, 30.0f}};
        const auto many = Api().GetPixelDepth(fb, three);
        // Depth 0.5 on a 16-bit scale is about 32767.5, hence 0x8000 with a tolerance of 4. Points
        // at x 5 and 20 lie in the drawn half (x below 32), while 60 keeps the cleared depth,
        // reported as 0xFFFC.
        EXPECT_NEAR(many.at({5.0f, 5.0f}), 0x8000, 4) << "msaa " << msaa;
        EXPECT_NEAR(many.at({20.0f, 60.0f}), 0x8000, 4) << "msaa " << msaa;
        EXPECT_EQ(many.at({60.0f, 30.0f}), 0xFFFC) << "msaa " << msaa;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "msaa " << msaa;
    }
}

// A decal draw compares less-or-equal and pulls its depth forward: by a slope of -2, or in z-fighting modes 1 and 2 by
// the framebuffer's height over -120 or -100 (480 lines: -4 and -4.8).
TEST_F(Framebuffers, DecalDrawsOffsetTheirDepthByTheZFightingMode) {
    auto cvars = std::make_shared<Lumo::ConsoleVariable>(nullptr);
    // Replaces the fixture's session with one that reads this test's console variables. The old
    // one is closed first so that two sessions are not open together, and the check must follow
    // because it looks at the current session.
    mSession.reset();
    mSession = std::make_unique<GlSession>(320, 240, cvars);
    GL_FIXTURE_REQUIRED();
    Rastra::ShaderProgram* prg = Api().CreateAndLoadNewShader(kInput1Id0, kNoCustomShader);
    const int fb = Offscreen(64, 480);
    struct Row {
        int mode;
        float factor;
    };
    for (const Row row : {Row{0, -2.0f}, Row{1, -4.0f}, Row{2, -4.8f}}) {
        // The mode changes between draws on one session, so a value cached from the first draw
        // would fail the second row.
        cvars->SetInteger("gZFightingMode", row.mode);
        Target(Api(), fb, 64, 480);
        Api().SetDepthTestAndMask(true, true);
        Api().LoadShader(prg);
        Api().SetZmodeDecal(true);
        Draw(Api(), ColouredQuad(-1, -1, 1, 1, 1, 1, 1));
        // GL state is queried after the draw, so the test holds whether the backend applies it
        // when the mode is set or when drawing.
        GLfloat factor = 0.0f;
        GLint func = 0;
        glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_FLOAT_EQ(factor, row.factor) << "mode " << row.mode;
        EXPECT_EQ(func, GL_LEQUAL) << "mode " << row.mode;
        // Leaving decal mode must bring back the strict comparison, or later surfaces at equal
        // depth would overwrite earlier ones.
        Api().SetZmodeDecal(false);
        Draw(Api(), ColouredQuad(-1, -1, 1, 1, 1, 1, 1));
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_EQ(func, GL_LESS) << "mode " << row.mode;
    }
}

TEST_F(Framebuffers, ResizedRenderTargetKeepsItsPictureScaledAndCentred) {
    GL_FIXTURE_REQUIRED();
    const int fb = Offscreen(640, 480, 1, true);
    Api().InitializeFramebuffer(fb, 640, 480, Quadrants(640, 480).data());
    Api().UpdateFramebufferParameters(fb, 1280, 720, 1, true, true, true, true);
    // The target now holds a carried-over picture, so its colour must not count as fresh.
    EXPECT_FALSE(Rastra::GfxRenderingAPIOGL::IsFreshColor(fb));
    const Picture kept(Api(), fb, 1280, 720);
    // Scale 1.5: the picture spans x 160..1120 over the whole height, black bands beside it.
    EXPECT_TRUE(Near(kept.At(80, 360), 0, 0, 0));
    EXPECT_TRUE(Near(kept.At(1200, 360), 0, 0, 0));
    // Traced back, (400, 180) is ((400 - 160) / 1.5, 180 / 1.5) = (160, 120) in the old picture,
    // its upper left quadrant; (880, 540) is (480, 360), its lower right.
    EXPECT_TRUE(Near(kept.At(400, 180), 255, 0, 0));
    EXPECT_TRUE(Near(kept.At(880, 540), 255, 255, 255));
}

TEST_F(Framebuffers, MultisampledTargetsOfOneSizeShareOneDepthBuffer) {
    GL_FIXTURE_REQUIRED();
    if (Api().MaxMsaaLevel() < 4) {
        GTEST_SKIP() << "no 4x multisampling";
    }
    const int a = Offscreen(128, 72, 4);
    const int b = Offscreen(128, 72, 4);
    EXPECT_EQ(Api().Framebuffer(a)->attachedDepth, Api().Framebuffer(b)->attachedDepth);
    EXPECT_EQ(Api().SharedMsaaDepthCount(), 1u);
    // Dropping to one sample takes the first target off the shared buffer while the second still
    // holds it. The 64 x 36 target then adds a buffer of its own, giving two.
    Api().UpdateFramebufferParameters(a, 128, 72, 1, true, true, true, true);
    const int c = Offscreen(64, 36, 4);
    EXPECT_EQ(Api().SharedMsaaDepthCount(), 2u) << "still attached to the other one";
    Api().UpdateFramebufferParameters(b, 128, 72, 1, true, true, true, true);
    // The 128 x 72 buffer has lost its last user and the 64 x 36 one is given up by the resize, so
    // the count of one is the new 32 x 18 buffer.
    Api().UpdateFramebufferParameters(c, 32, 18, 4, true, true, true, true);
    EXPECT_EQ(Api().SharedMsaaDepthCount(), 1u) << "nobody uses the first any more";
}

TEST_F(Framebuffers, WindowReadbackRefreshesTheScreenCopy) {
    GL_FIXTURE_REQUIRED();
    // The screen copy is a global that outlives a session, so it is emptied first; otherwise a
    // picture from an earlier test could satisfy the checks.
    Rastra::gPortScreen.bgra.clear();
    const int fb = Offscreen(16, 16);
    std::vector<uint16_t> pixels(16 * 16);
    // Reading an off-screen target must leave the screen copy alone.
    Api().ReadFramebufferToCPU(fb, 16, 16, pixels.data());
    EXPECT_TRUE(Rastra::gPortScreen.bgra.empty());
    Target(Api(), 0, 320, 240);
    Api().LoadShader(Api().CreateAndLoadNewShader(kInput1Id0, kNoCustomShader));
    Draw(Api(), ColouredQuad(-1, -1, 1, 1, 1.0f, 0.0f, 0.0f));
    std::vector<uint16_t> screen(320 * 240);
    Api().ReadFramebufferToCPU(0, 320, 240, screen.data());
    // Stops the test on a wrong size, because the checks below index into the bytes.
    ASSERT_EQ(Rastra::gPortScreen.bgra.size(), 320u * 240u * 4u);
    EXPECT_EQ(Rastra::gPortScreen.width, 320);
    EXPECT_EQ(Rastra::gPortScreen.height, 240);
    EXPECT_EQ(Rastra::gPortScreen.bgra[2], 255); // red, in B, G, R, A order
    EXPECT_EQ(Rastra::gPortScreen.bgra[0], 0);
    EXPECT_EQ(screen[0] & 1, 1); // coverage from the alpha byte
}

} // namespace
