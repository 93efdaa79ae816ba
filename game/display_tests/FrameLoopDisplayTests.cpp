#include "fakes/GameFrameFixture.h"
#include "fakes/GlHarness.h"
#include "lumo/utils/Fnv.h"

#include <memory>
#include <vector>

using namespace FrameTesting;
using namespace GlTest;

namespace {

constexpr u16 kBlue = 0x003F;
constexpr u16 kGreen = 0x07C1;
constexpr int kFrames = 60;
constexpr int kFadeFrames = 6;

// What the renderer made of one game frame.
struct Picture {
    uint64_t hash;
    uint64_t tick;
    Rgb5 inside;  // in the green rectangle
    Rgb5 outside; // on the cleared background
};

// A synthetic screen on the real OS emulation, drawn each frame by the real interpreter into an OpenGL window.
class FrameLoopDisplay : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        mSession = std::make_unique<GlSession>(320, 240);
        REQUIRE_GL(*mSession);
        sSelf = this;
        Port::OsHooks hooks;
        hooks.runGameFrame = [](void* dl, bool) { sSelf->Draw(static_cast<Rastra::RastraGfx*>(dl)); };
        Port::SetOsHooks(hooks);
    }

    void TearDown() override {
        FrameTest::TearDown();
        mSession.reset();
        sSelf = nullptr;
    }

    // Main thread: runs the game's list and reads the picture back before the frame ends.
    void Draw(Rastra::RastraGfx* dl) {
        Rastra::Interpreter& gfx = *mSession->mGfx;
        gfx.StartFrame();
        gfx.Run(dl, mNoReplacements);
        std::vector<uint16_t> pixels(320 * 240);
        mSession->mApi.ReadFramebufferToCPU(gfx.mTargets.mGameFb, 320, 240, pixels.data());
        gfx.EndFrame();
        uint64_t hash = Lumo::Fnv::kBasis64;
        for (uint16_t p : pixels) {
            hash = Lumo::Fnv::Step64(hash, p);
        }
        mPictures.push_back(
            {hash, Port::Os::gTick.load(), Unpack(pixels[60 * 320 + 80]), Unpack(pixels[200 * 320 + 250])});
    }

    static inline FrameLoopDisplay* sSelf = nullptr;
    Fakes::TemporaryFolder mTemp{"quenlow-frame-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlSession> mSession;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNoReplacements;
    std::vector<Picture> mPictures;
};

TEST_F(FrameLoopDisplay, ScreenFadesInThenHoldsAStablePictureTwoRetracesAFrame) {
    uint64_t ticksAtEnd = 0;
    uint64_t ticksAtStart = 0;
    RunGame([&] {
        Gfx_InitDisplayListBuffers(0x1000, MAIN_POOL_SIDE_LEFT);
        StageContext* s = StageContext_Allocate(0, 1, 2, 0, 2, 1);
        s->clearColor = kBlue;
        StageContext_Activate(s);
        StageFade_Start(kFadeFrames);
        ticksAtStart = Port_ViTick();
        for (int i = 0; i < kFrames; i++) {
            StageLoader_FillFrame();
            GfxImage_FillRectangle(&gGfxBuffer.displayListHead, 40, 30, 100, 80, kGreen);
            BgStage_AdvanceFrame();
        }
        ticksAtEnd = Port_ViTick();
    });
    ASSERT_EQ(mPictures.size(), static_cast<size_t>(kFrames));

    // The stage starts covered by its clear colour; the cover goes away over the fade.
    EXPECT_TRUE(Near(mPictures[0].inside, 0, 0, 255));
    EXPECT_TRUE(Near(mPictures[0].outside, 0, 0, 255));
    for (int i = 1; i < kFadeFrames; i++) {
        EXPECT_NE(mPictures[i].hash, mPictures[i - 1].hash) << "fade frame " << i;
    }
    for (int i = kFadeFrames; i < kFrames; i++) {
        EXPECT_EQ(mPictures[i].hash, mPictures[kFadeFrames].hash) << "frame " << i;
    }
    EXPECT_TRUE(Near(mPictures.back().inside, 0, 255, 0));
    EXPECT_TRUE(Near(mPictures.back().outside, 0, 0, 255));

    // Each frame stays two retraces. The first two start early, while the blank line is still shown; from the third
    // on each list is drawn two retraces after the one before it.
    for (int i = 3; i < kFrames; i++) {
        EXPECT_EQ(mPictures[i].tick - mPictures[i - 1].tick, 2u) << "frame " << i;
    }
    EXPECT_EQ(ticksAtEnd - ticksAtStart, 2u * kFrames);
}

// A screen that changes its clear colour, as one does before it fades out to the next: its frames are cleared with
// the new colour from then on, the fade covers them in it, and the blank screen between screens takes it too.
TEST_F(FrameLoopDisplay, ANewClearColourClearsTheFramesCoversTheFadeAndColoursTheBlankScreen) {
    constexpr u16 kRed = 0xF801;
    constexpr int kFadeIn = 2;
    constexpr int kFadeOut = 3;
    u16 blank = 0;
    RunGame([&] {
        Gfx_InitDisplayListBuffers(0x1000, MAIN_POOL_SIDE_LEFT);
        StageContext* s = StageContext_Allocate(0, 1, 2, 0, 2, 1);
        s->clearColor = kBlue;
        StageContext_Activate(s);
        const auto frames = [](int n) {
            for (int i = 0; i < n; i++) {
                StageLoader_FillFrame();
                GfxImage_FillRectangle(&gGfxBuffer.displayListHead, 40, 30, 100, 80, kGreen);
                BgStage_AdvanceFrame();
            }
        };
        StageFade_Start(kFadeIn);
        frames(kFadeIn + 1);
        StageContext_SetClearColor(kRed);
        frames(1);
        StageFade_Start(kFadeOut);
        frames(kFadeOut + 1);
        blank = Display_GetFramebufferClearColor();
        StageContext_Deactivate();
    });
    ASSERT_EQ(mPictures.size(), static_cast<size_t>(kFadeIn + kFadeOut + 4));

    EXPECT_TRUE(Near(mPictures[kFadeIn].outside, 0, 0, 255)) << "cleared blue before the change";
    EXPECT_TRUE(Near(mPictures[kFadeIn + 1].outside, 255, 0, 0)) << "cleared red after it";
    EXPECT_TRUE(Near(mPictures[kFadeIn + 1].inside, 0, 255, 0)) << "what the screen draws stays";
    const Picture& covered = mPictures[kFadeIn + kFadeOut + 2];
    EXPECT_TRUE(Near(covered.inside, 255, 0, 0)) << "the fade out ends covered in red";
    EXPECT_TRUE(Near(covered.outside, 255, 0, 0));
    EXPECT_TRUE(Near(mPictures.back().inside, 255, 0, 0)) << "the last frame only clears";
    EXPECT_EQ(blank, kRed) << "the blank screen";
}

} // namespace
