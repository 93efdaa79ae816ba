/*
 * Draws through the Vulkan rendering API on a real device and checks pixels, depths and the
 * backend's own state. A typical test makes an offscreen target and perhaps a texture, begins a
 * frame, sets target and program, draws, and copies the target into a Picture while the frame is
 * still open; the comparisons follow after the frame has ended. Uploads appear both inside and
 * outside a frame because they take different paths: inside one they share the frame slot's
 * staging ring. Other tests cover growth of the rings, clamping of sizes and scissors, filtering,
 * and the render pass cache.
 */
#include "ApiDraw.h"
#include "VkHarness.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace VkTest;
using namespace GlTest;

namespace {

// Wraps the frame calls and the program and texture setup that the tests share; the session and
// its window come from the base fixture.
class VulkanDraw : public VkFixture {
protected:
    // The order is the one the backend is driven in: the new frame has to have become active
    // before StartFrame. If the assertion fails, only this helper returns and the test itself
    // continues.
    void BeginFrame() {
        Api().NewFrame();
        ASSERT_TRUE(Api().FrameActive());
        Api().StartFrame();
    }
    void EndFrame() { Api().EndFrame(); }

    // Creates the program on first use, then loads it, so the next draw uses it whether it was new
    // or found.
    Rastra::ShaderProgram* Program(uint64_t id0, uint64_t id1 = kNoCustomShader) {
        Rastra::ShaderProgram* prg = Api().LookupShader(id0, id1);
        if (prg == nullptr) {
            prg = Api().CreateAndLoadNewShader(id0, id1);
        }
        Api().LoadShader(prg);
        return prg;
    }

    // Leaves the new texture selected on unit 0. A test that makes another one afterwards has to
    // select the one it wants again before drawing.
    uint32_t Texture(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
        const uint32_t id = Api().NewTexture();
        Api().SelectTexture(0, id);
        Api().SetSamplerParameters(0, false, 2, 2);
        Api().UploadTexture(rgba.data(), w, h);
        return id;
    }
};

TEST_F(VulkanDraw, ColouredQuadLandsOnItsPixelsOverACleanTarget) {
    REQUIRE_VULKAN(*mSession);
    const int fb = Offscreen(64, 48);
    BeginFrame();
    Target(Api(), fb, 64, 48);
    Program(kInput1Id0);
    Draw(Api(), ColouredQuad(-0.5f, -0.5f, 0.5f, 0.5f, 1, 0.5f, 0));
    // The picture is taken before the frame ends, so reading back must also carry out the drawing
    // recorded so far.
    const Picture picture(Api(), fb, 64, 48);
    EndFrame();
    EXPECT_TRUE(Near(picture.At(32, 24), 255, 128, 0));
    EXPECT_TRUE(Near(picture.At(2, 2), 0, 0, 0));
    EXPECT_TRUE(Near(picture.At(61, 45), 0, 0, 0));
    // The quad covers the middle half: columns 16..47, rows 12..35.
    EXPECT_TRUE(Near(picture.At(17, 13), 255, 128, 0));
    EXPECT_TRUE(Near(picture.At(14, 13), 0, 0, 0));
}

// More vertices in a frame than the slot's ring holds: the ring grows, and what is drawn from the old and the new
// buffer lands where it should.
TEST_F(VulkanDraw, VerticesBeyondTheVertexRingGrowItAndStillLand) {
    REQUIRE_VULKAN(*mSession);
    const int fb = Offscreen(64, 48);
    BeginFrame();
    const uint32_t slot = Api().CurrentSlot();
    // Taken before the first draw, as the capacity to fill and to compare with afterwards.
    const size_t ringBytes = Api().Slot(slot).vertexCapacity;
    Target(Api(), fb, 64, 48);
    Program(kInput1Id0);
    // Blue covers columns 0 to 15 from the ring's first buffer. It must survive the switch to a
    // larger one later in the same frame.
    Draw(Api(), ColouredQuad(-1.0f, -1.0f, -0.5f, 1.0f, 0, 0, 1));
    // Zero-width quads fill the ring at no drawing cost; the quad at the end lies past the ring's old end.
    std::vector<float> many;
    const std::vector<float> empty = ColouredQuad(0.0f, -1.0f, 0.0f, 1.0f, 0, 0, 0);
    // The loop ends only once the batch is larger than the whole ring, so the batch cannot fit
    // whatever the blue quad has already used.
    while (many.size() * sizeof(float) <= ringBytes) {
        many.insert(many.end(), empty.begin(), empty.end());
    }
    const std::vector<float> last = ColouredQuad(-0.5f, -0.5f, 0.5f, 0.5f, 1, 0.5f, 0);
    many.insert(many.end(), last.begin(), last.end());
    // A triangle is 21 floats, three vertices of seven, which turns the float count into a
    // triangle count.
    Api().DrawTriangles(many.data(), many.size(), many.size() / 21);
    // Green covers columns 48 to 63 and shows that drawing goes on normally after the growth.
    Draw(Api(), ColouredQuad(0.5f, -1.0f, 1.0f, 1.0f, 0, 1, 0));
    const Picture picture(Api(), fb, 64, 48);
    EndFrame();
    EXPECT_GT(Api().Slot(slot).vertexCapacity, ringBytes);
    EXPECT_TRUE(Near(picture.At(4, 24), 0, 0, 255));
    EXPECT_TRUE(Near(picture.At(32, 24), 255, 128, 0));
    EXPECT_TRUE(Near(picture.At(60, 24), 0, 255, 0));
    // Column 20, row 4 lies right of the blue strip and above the orange quad, whose rows are 12
    // to 35. Anything but black here would mean stray vertices.
    EXPECT_TRUE(Near(picture.At(20, 4), 0, 0, 0));
}

TEST_F(VulkanDraw, TexturesUploadedInAndOutsideAFrameAreSampledUpright) {
    REQUIRE_VULKAN(*mSession);
    const auto quadrants = Quadrants(16, 16);
    const uint32_t outside = Texture(quadrants, 16, 16);
    const int fb = Offscreen(64, 64);
    // The first pass samples the texture uploaded before any frame, the second one uploaded while
    // the frame is open.
    for (int pass = 0; pass < 2; pass++) {
        BeginFrame();
        const uint32_t texture = pass == 0 ? outside : Texture(quadrants, 16, 16);
        if (pass == 1) {
            // Inside a frame uploads share the slot's staging ring, 256-byte aligned: 3 x 3 texels take a step.
            EXPECT_EQ(Api().StagingOffset(), 1024u);
            Texture(Quadrants(3, 3), 3, 3);
            // The 16 x 16 upload took 1024 bytes. The 3 x 3 one adds 36, which ends at 1060 and
            // rounds up to the next multiple of 256, 1280.
            EXPECT_EQ(Api().StagingOffset(), 1280u);
        }
        Target(Api(), fb, 64, 64);
        // The 3 x 3 upload left its own texture selected, so the one to draw is selected again.
        Api().SelectTexture(0, texture);
        Api().SetSamplerParameters(0, false, 2, 2);
        Program(kTexel0Id0);
        Draw(Api(), TexturedQuad(-1, -1, 1, 1));
        const Picture picture(Api(), fb, 64, 64);
        EndFrame();
        ExpectQuadrants(picture, 64, 64, pass == 0 ? "uploaded outside a frame" : "uploaded in the frame");
    }
}

// An upload in a frame larger than the slot's staging ring grows it, and the picture arrives whole.
TEST_F(VulkanDraw, AnUploadBeyondTheStagingRingGrowsItAndArrivesWhole) {
    REQUIRE_VULKAN(*mSession);
    const int fb = Offscreen(64, 64);
    BeginFrame();
    const uint32_t slot = Api().CurrentSlot();
    const size_t ringBytes = Api().Slot(slot).stagingCapacity;
    uint32_t side = 16;
    // Doubles the side until the texels alone exceed the ring. For a ring of 1 MiB a side of 512
    // fits exactly, so the loop goes on to 1024.
    while (size_t{side} * side * 4 <= ringBytes) {
        side *= 2;
    }
    // The ring grows to a quarter more than it needs.
    const size_t need = Api().StagingOffset() + size_t{side} * side * 4;
    const uint32_t texture = Texture(Quadrants(side, side), side, side);
    EXPECT_GT(Api().Slot(slot).stagingCapacity, ringBytes);
    // The need was worked out before the upload moved the offset: bytes already used plus the new
    // texels. A need of 4 MiB would give a ring of 5 MiB.
    EXPECT_EQ(Api().Slot(slot).stagingCapacity, need + need / 4);
    Target(Api(), fb, 64, 64);
    Api().SelectTexture(0, texture);
    Api().SetSamplerParameters(0, false, 2, 2);
    Program(kTexel0Id0);
    Draw(Api(), TexturedQuad(-1, -1, 1, 1));
    const Picture picture(Api(), fb, 64, 64);
    EndFrame();
    ExpectQuadrants(picture, 64, 64, "uploaded past the staging ring");
}

TEST_F(VulkanDraw, AnEmptyUploadChangesNothing) {
    REQUIRE_VULKAN(*mSession);
    const uint32_t id = Api().NewTexture();
    Api().SelectTexture(0, id);
    // With a zero width the null pointer must not be read, and no image is created.
    Api().UploadTexture(nullptr, 0, 16);
    EXPECT_EQ(Api().Texture(id)->image, VK_NULL_HANDLE);
    const auto texels = Quadrants(4, 4);
    Api().UploadTexture(texels.data(), 4, 4);
    const VkImage first = Api().Texture(id)->image;
    Api().UploadTexture(texels.data(), 4, 4);
    // Comparing handles shows reuse, since a reallocation would normally put another image in the
    // texture's record.
    EXPECT_EQ(Api().Texture(id)->image, first) << "outside a frame an upload of the same size reuses the image";
}

TEST_F(VulkanDraw, ScissorIsIntersectedWithTheTarget) {
    REQUIRE_VULKAN(*mSession);
    const int fb = Offscreen(320, 240);
    BeginFrame();
    Api().StartDrawToFramebuffer(fb, 1.0f);
    // The columns asked for run from -10 to 40; cut at 0 they leave 40. Rows count from the bottom
    // here but from the top in Vulkan, so 20 rows at 0 start at 240 - 0 - 20 = 220.
    Api().SetScissor(-10, 0, 50, 20);
    const VkRect2D scissor = Api().Framebuffer(fb)->mScissor;
    EXPECT_EQ(scissor.offset.x, 0);
    EXPECT_EQ(scissor.offset.y, 220);
    EXPECT_EQ(scissor.extent.width, 40u);
    EXPECT_EQ(scissor.extent.height, 20u);
    Api().SetViewport(0, 0, 320, 240);
    // A viewport that starts at the bottom edge with a negative height turns Vulkan's downward y
    // axis upward, so clip space y = 1 is the top row.
    EXPECT_EQ(Api().Framebuffer(fb)->mViewport.y, 240.0f);
    EXPECT_EQ(Api().Framebuffer(fb)->mViewport.height, -240.0f);
    EndFrame();
}

TEST_F(VulkanDraw, ScissoredDrawsStayInsideTheIntersection) {
    REQUIRE_VULKAN(*mSession);
    const int fb = Offscreen(64, 64);
    BeginFrame();
    Target(Api(), fb, 64, 64);
    Api().SetScissor(-16, 0, 32, 64); // 16 columns on the target
    Program(kInput1Id0);
    Draw(Api(), ColouredQuad(-1, -1, 1, 1, 0, 1, 0));
    const Picture picture(Api(), fb, 64, 64);
    EndFrame();
    EXPECT_TRUE(Near(picture.At(8, 32), 0, 255, 0));
    // From -16, 32 columns reach column 15. Moving the origin to 0 without shortening the width
    // would reach column 31 and paint this pixel green.
    EXPECT_TRUE(Near(picture.At(20, 32), 0, 0, 0)) << "the clamped origin takes its overhang off the width";
}

TEST_F(VulkanDraw, FramebufferSizesAndSampleCountsStayWithinWhatTheDeviceAndKeysTake) {
    REQUIRE_VULKAN(*mSession);
    const int fb = Api().CreateFramebuffer();
    // A zero size is raised to 1 x 1, as Vulkan does not allow images without extent.
    Api().UpdateFramebufferParameters(fb, 0, 0, 1, true, true, true, true);
    EXPECT_EQ(Api().Framebuffer(fb)->mWidth, 1u);
    EXPECT_EQ(Api().Framebuffer(fb)->mHeight, 1u);
    Api().UpdateFramebufferParameters(fb, 64, 64, 1000, true, true, true, true);
    const uint32_t samples = Api().Framebuffer(fb)->mMsaaLevel;
    EXPECT_LE(samples, 8u);
    // Vulkan's sample count flags have the value of the count itself, so a single AND tells
    // whether the chosen count is one the device offers.
    EXPECT_NE(Api().ColorSampleCounts() & samples, 0u);
    // An index that was never created gives null here, while InitializeFramebuffer throws for one.
    EXPECT_EQ(Api().Framebuffer(99), nullptr);
}

TEST_F(VulkanDraw, ColourFillIsRefusedOnTheWindowAndFillsAnOffscreenTarget) {
    REQUIRE_VULKAN(*mSession);
    const int fb = Offscreen(32, 32);
    BeginFrame();
    Api().StartDrawToFramebuffer(0, 1.0f);
    // Framebuffer 0 is the window. The return value tells the caller that nothing was filled, so
    // it can fall back on another way.
    EXPECT_FALSE(Api().ClearFramebufferColor(1, 0, 0, 1));
    Api().StartDrawToFramebuffer(fb, 1.0f);
    EXPECT_TRUE(Api().ClearFramebufferColor(0, 0, 1, 1));
    const Picture picture(Api(), fb, 32, 32);
    EndFrame();
    EXPECT_TRUE(Near(picture.At(3, 30), 0, 0, 255));
}

TEST_F(VulkanDraw, UploadedPictureReadsBackTopRowFirstAtEverySampleCount) {
    REQUIRE_VULKAN(*mSession);
    const auto picture = Quadrants(40, 30);
    for (uint32_t msaa : {1u, 4u}) {
        const int fb = Offscreen(40, 30, msaa);
        // The upload happens outside a frame and has to be there when the next frame starts
        // drawing to the target.
        Api().InitializeFramebuffer(fb, 40, 30, picture.data());
        BeginFrame();
        Api().StartDrawToFramebuffer(fb, 1.0f);
        const Picture read(Api(), fb, 40, 30);
        EndFrame();
        // The four quadrants have different colours, so a picture that is upside down or mirrored
        // fails.
        ExpectQuadrants(read, 40, 30, ("msaa " + std::to_string(msaa)).c_str());
    }
    // The index 99 names no framebuffer.
    EXPECT_THROW(Api().InitializeFramebuffer(99, 1, 1, picture.data()), std::out_of_range);
}

TEST_F(VulkanDraw, UploadIntoAMultisampledTargetIsWhatLaterDrawingBlendsOver) {
    REQUIRE_VULKAN(*mSession);
    // The flag for four samples has the value 4. Without it the target would get another count and
    // the test would not show what it is for.
    if ((Api().ColorSampleCounts() & 4) == 0) {
        GTEST_SKIP() << "no 4x multisampling";
    }
    const int fb = Offscreen(40, 30, 4);
    const auto picture = Quadrants(40, 30);
    Api().InitializeFramebuffer(fb, 40, 30, picture.data());
    BeginFrame();
    Api().StartDrawToFramebuffer(fb, 1.0f);
    Api().SetViewport(0, 0, 40, 30);
    Api().SetScissor(0, 0, 40, 30);
    Api().SetDepthTestAndMask(false, false);
    Program(kInput1Id0);
    // On 40 x 30 pixels the quad covers columns 16 to 23 and rows 12 to 17, which leaves the
    // corners to the uploaded picture.
    Draw(Api(), ColouredQuad(-0.2f, -0.2f, 0.2f, 0.2f, 1, 1, 0));
    const Picture after(Api(), fb, 40, 30);
    EndFrame();
    // If the upload reached only the resolved image, drawing would bring back the multisampled one
    // without it and the corners would be lost.
    ExpectQuadrants(after, 40, 30, "seeded corners");
    EXPECT_TRUE(Near(after.At(20, 15), 255, 255, 0));
}

TEST_F(VulkanDraw, DepthReadsSeeWhatWasDrawnAtEverySampleCount) {
    REQUIRE_VULKAN(*mSession);
    for (uint32_t msaa : {1u, 4u}) {
        if ((Api().ColorSampleCounts() & msaa) == 0) {
            continue;
        }
        const int fb = Offscreen(64, 64, msaa);
        BeginFrame();
        Target(Api(), fb, 64, 64);
        // Depth writes have to be on, or the middle would read back as cleared depth like the
        // rest.
        Api().SetDepthTestAndMask(true, true);
        Program(kInput1Id0);
        // z = 0 in clip space lands at depth 0.5 after the interpreter's (z + w) / 2: here written directly.
        Draw(Api(), ColouredQuad(-0.5f, -0.5f, 0.5f, 0.5f, 1, 1, 1, 0.5f));
        // One point lies on the quad, one beside it, and one outside the target on both axes.
        const std::set<std::pair<float, float>> at = {{32.0f, 32.0f}, {2.0f, 2.0f}, {-5.0f, 1000.0f}};
        const Rastra::PixelDepthMap depths = Api().GetPixelDepth(fb, at);
        EndFrame();
        // A point outside the target still gets an entry, under the coordinates that were asked
        // for.
        ASSERT_EQ(depths.size(), 3u) << "msaa " << msaa;
        // Cleared depth reads as 65532, so 0.5 is 32766. The tolerance leaves room for depth
        // formats and rounding.
        EXPECT_NEAR(depths.at({32.0f, 32.0f}), 32766, 64) << "msaa " << msaa;
        EXPECT_EQ(depths.at({2.0f, 2.0f}), 65532) << "cleared depth, msaa " << msaa;
        EXPECT_EQ(depths.at({-5.0f, 1000.0f}), 65532) << "clamped to pixel (0, 0), msaa " << msaa;
    }
}

TEST_F(VulkanDraw, ResolvingBetweenFramebuffersOfDifferentSizesDoesNothing) {
    REQUIRE_VULKAN(*mSession);
    const int small = Offscreen(16, 16);
    const int large = Offscreen(32, 32);
    BeginFrame();
    Target(Api(), large, 32, 32);
    // The larger target is green and the smaller one is not, so green in the smaller would mean a
    // resolve took place.
    Api().ClearFramebufferColor(0, 1, 0, 1);
    Target(Api(), small, 16, 16);
    Api().ResolveMSAAColorBuffer(small, large);
    const Picture picture(Api(), small, 16, 16);
    EndFrame();
    EXPECT_TRUE(Near(picture.At(8, 8), 0, 0, 0));
}

TEST_F(VulkanDraw, CopiesScaleWithNearestSampling) {
    REQUIRE_VULKAN(*mSession);
    const int src = Offscreen(32, 32);
    const int dst = Offscreen(64, 64);
    const auto picture = Quadrants(32, 32);
    Api().InitializeFramebuffer(src, 32, 32, picture.data());
    BeginFrame();
    // Clearing has to be over before the copy. Were the copy the first thing to reach the target,
    // its first use afterwards would wipe the picture.
    Api().StartDrawToFramebuffer(dst, 1.0f); // its first use clears it
    EndFrame();
    // The copy is recorded with the source's work; the next frame sees it.
    BeginFrame();
    Api().StartDrawToFramebuffer(src, 1.0f);
    // Source rectangle first, then destination. A source pixel becomes a block of 2 x 2, so the
    // border between quadrants moves from 16 to 32 and stays sharp.
    Api().CopyFramebuffer(dst, src, 0, 0, 32, 32, 0, 0, 64, 64);
    EndFrame();
    BeginFrame();
    Api().StartDrawToFramebuffer(dst, 1.0f);
    const Picture read(Api(), dst, 64, 64);
    EndFrame();
    ExpectQuadrants(read, 64, 64, "scaled copy");
}

// A texture of 2 x 2 texels magnified to 64 x 64 pixels under each filtering mode the user can choose: it is
// blended between its texels only where the texture asks for bilinear filtering and the mode filters (linear, or the
// programs' own three-point filter); otherwise each texel shows whole.
TEST_F(VulkanDraw, AMagnifiedTextureIsBlendedOnlyWhenItAsksAndTheModeFilters) {
    REQUIRE_VULKAN(*mSession);
    struct Case {
        const char* what;
        Rastra::FilteringMode mode;
        bool bilinear;
        bool blended;
    };
    const Case cases[] = {
        {"linear mode, bilinear texture", Rastra::FilteringMode::FILTER_LINEAR, true, true},
        {"linear mode, nearest texture", Rastra::FilteringMode::FILTER_LINEAR, false, false},
        {"filtering off, bilinear texture", Rastra::FilteringMode::FILTER_NONE, true, false},
        {"three-point mode, bilinear texture", Rastra::FilteringMode::FILTER_THREE_POINT, true, true},
        {"three-point mode, nearest texture", Rastra::FilteringMode::FILTER_THREE_POINT, false, false},
    };
    const uint32_t texture = Texture(Quadrants(2, 2), 2, 2);
    const int fb = Offscreen(64, 64);
    for (const Case& c : cases) {
        // Only the mode changes between the cases along with the sampler; texture and target are
        // shared, so a result left over from the case before would show up as a mismatch.
        Api().SetTextureFilter(c.mode);
        BeginFrame();
        Target(Api(), fb, 64, 64);
        Api().SelectTexture(0, texture);
        Api().SetSamplerParameters(0, c.bilinear, 2, 2);
        Program(kTexel0Id0);
        Draw(Api(), TexturedQuad(-1, -1, 1, 1));
        const Picture picture(Api(), fb, 64, 64);
        EndFrame();
        // Every pixel one texel's colour, or mixes of neighbours between them.
        int mixed = 0;
        for (uint32_t y = 0; y < 64; y++) {
            for (uint32_t x = 0; x < 64; x++) {
                const Rgb5 p = picture.At(x, y);
                // Counts pixels that are near none of the four texel colours. Blending gives such
                // pixels between the texel centres, nearest sampling gives none.
                mixed +=
                    Near(p, 255, 0, 0) || Near(p, 0, 255, 0) || Near(p, 0, 0, 255) || Near(p, 255, 255, 255) ? 0 : 1;
            }
        }
        EXPECT_EQ(mixed > 0, c.blended) << c.what << ": " << mixed << " mixed pixels";
        // The texel centres lie at 16 and 48 pixels. Pixels 4 and 59 are outside them, where
        // clamping leaves one texel's pure colour even under a blending filter.
        EXPECT_TRUE(Near(picture.At(4, 4), 255, 0, 0)) << c.what;
        EXPECT_TRUE(Near(picture.At(59, 59), 255, 255, 255)) << c.what;
    }
}

TEST_F(VulkanDraw, TheScreenIsReadOneFrameLate) {
    REQUIRE_VULKAN(*mSession);
    // A value a black screen would not produce, so an untouched buffer can be told from a filled
    // one.
    std::vector<uint16_t> pixels(320 * 240, 0x1234);
    BeginFrame();
    Api().StartDrawToFramebuffer(0, 1.0f);
    Api().ClearFramebuffer(true, true);
    Api().ReadFramebufferToCPU(0, 320, 240, pixels.data());
    EndFrame();
    EXPECT_EQ(pixels[0], 0x1234) << "the first read leaves the buffer untouched";
    BeginFrame();
    // The second read delivers the picture that the frame before left behind, which was cleared.
    Api().ReadFramebufferToCPU(0, 320, 240, pixels.data());
    EndFrame();
    // The lowest bit is left out of the comparison; the other fifteen have to be zero for black.
    EXPECT_EQ(pixels[0] & 0xFFFE, 0);
    EXPECT_EQ(Rastra::gPortScreen.width, 320);
    EXPECT_EQ(Rastra::gPortScreen.height, 240);
    // Four bytes a pixel: 320 x 240 x 4 = 307200.
    EXPECT_EQ(Rastra::gPortScreen.bgra.size(), 320u * 240u * 4u);
}

TEST_F(VulkanDraw, RenderPassesAreCachedByColourFormatSamplesAndDepth) {
    REQUIRE_VULKAN(*mSession);
    const VkRenderPass bgra = Api().GetRenderPass(1, true, VK_FORMAT_B8G8R8A8_UNORM);
    const VkRenderPass rgba = Api().GetRenderPass(1, true, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_NE(bgra, rgba) << "a pass made for one colour format never serves another";
    // Asking again with the same key must give the same handle, and changing only the depth
    // argument, as on the next line, a different one.
    EXPECT_EQ(Api().GetRenderPass(1, true, VK_FORMAT_B8G8R8A8_UNORM), bgra);
    EXPECT_NE(Api().GetRenderPass(1, false, VK_FORMAT_B8G8R8A8_UNORM), bgra);
    VkRenderPass fromThreads[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // its own array element, so the results need no lock.
        threads.emplace_back([&, i] { fromThreads[i] = Api().GetRenderPass(4, true, VK_FORMAT_R8G8B8A8_UNORM); });
    }
    // The handles are compared only after the joins, when the threads' writes are sure to be
    // visible.
    for (std::thread& t : threads) {
        t.join();
    }
    for (VkRenderPass pass : fromThreads) {
        // Threads that ask for the same new key at once must share one pass, so looking it up and
        // creating it has to act as a single step.
        EXPECT_EQ(pass, fromThreads[0]);
    }
}

} // namespace
