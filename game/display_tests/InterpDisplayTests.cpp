#include "fakes/DisplayListBuilder.h"
#include "fakes/FakeClock.h"
#include "fakes/GlHarness.h"
#include "fakes/ScopedEnv.h"
#include "port/interp/interp_driver.h"
#include "port/interp/interp_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace GlTest;
using Fakes::DisplayList;

namespace {

constexpr uint32_t kScreenWidth = 320;
constexpr uint32_t kScreenHeight = 240;
constexpr int64_t kDisplayRefreshNs = 16'666'667;

uint64_t AddressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// One game frame as the game leaves it in its arena: a black full-screen fill, then a white 20-unit square placed
// by its own model-view matrix under an orthographic projection of +-100 units (x scaled by `xScale`).
struct GameFrameList {
    std::unique_ptr<Rastra::MtxS> projection = std::make_unique<Rastra::MtxS>();
    std::unique_ptr<Rastra::MtxS> modelview = std::make_unique<Rastra::MtxS>();
    Rastra::RastraVp_t viewport{{640, 480, 511, 0}, {640, 480, 511, 0}};
    Rastra::RastraVtx verts[4] = {
        Fakes::Vtx(-10, -10, 0, 0, 0, 255, 255, 255, 255), Fakes::Vtx(10, -10, 0, 0, 0, 255, 255, 255, 255),
        Fakes::Vtx(10, 10, 0, 0, 0, 255, 255, 255, 255), Fakes::Vtx(-10, 10, 0, 0, 0, 255, 255, 255, 255)};
    DisplayList dl;

    GameFrameList(float x, float xScale) {
        // Not affine (a small perspective term), so a change of its scale is a projection cut.
        const float p[4][4] = {{0.01f * xScale, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, -0.001f}, {0, 0, 0, 1}};
        *projection = Fakes::ToMtx(p);
        *modelview = Fakes::ToMtx(Fakes::Translation(x, 0, 0).mf);
        dl.Op(0xFF, (2u << 19) | (kScreenWidth - 1), 0);                // G_SETCIMG: the screen
        dl.Op(0xED, 0, (kScreenWidth * 4) << 12 | (kScreenHeight * 4)); // G_SETSCISSOR
        dl.Add(0xE3000A01, 3u << 20);                                   // cycle type fill
        dl.Op(0xF7, 0, 0x00010001);                                     // black
        dl.Add(uint64_t{0xF6} << 24 | ((kScreenWidth - 1) * 4) << 12 | ((kScreenHeight - 1) * 4),
               0);             // the whole screen
        dl.Add(0xE3000A01, 0); // one cycle
        const uint64_t shade = 0xFC000000ULL | 15u << 20 | 31u << 15 | 7u << 12 | 7u << 9 | 15u << 5 | 31u;
        dl.Add(shade, 15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 4u << 15 | 7u << 12 | 4u << 9 | 4u << 6 | 7u << 3 |
                          4u);                                     // colour and alpha: the shade
        dl.Op(0xDA, (0x4 | 0x2) ^ 1, AddressOf(projection.get())); // G_MTX projection, load
        dl.Op(0xDA, 0x2 ^ 1, AddressOf(modelview.get()));          // G_MTX model-view, load
        dl.Op(0xDC, 8, AddressOf(&viewport));                      // G_MOVEMEM viewport
        dl.Op(0x01, 4u << 12 | 4u << 1, AddressOf(verts));         // four vertices
        dl.Op(0x05, 0u << 17 | 1u << 9 | 2u << 1);
        dl.Op(0x05, 0u << 17 | 2u << 9 | 3u << 1);
        dl.End();
    }
};

// The picture driver on a real interpreter and OpenGL window, with the game's retraces and time faked.
class InterpPictures : public ::testing::Test {
protected:
    void SetUp() override {
        mSession = std::make_unique<GlSession>(kScreenWidth, kScreenHeight);
        REQUIRE_GL(*mSession);
        sSelf = this;
        Port::Interp::Reset();
        Port::Interp::ResetDriver();
        mInterpreter.frameRepaintsScreen = [](const void* dl) {
            return Rastra::FrameRepaintsScreen(static_cast<const Rastra::RastraGfx*>(dl));
        };
        mInterpreter.canRestorePicture = [] { return false; };
        mInterpreter.setReplayT = [](float t) { sSelf->mSession->mGfx->mCycle.mReplayT = t; };
        Port::Interp::PictureHost host;
        host.runFrame = [](void* dl) { return sSelf->Draw(dl, nullptr); };
        host.runFrameWith = [](void* dl, const Port::Interp::Replacements* r, bool, bool) {
            return sSelf->Draw(dl, r);
        };
        host.interpreter = []() -> const Port::Interp::PictureHost::Interpreter* { return &sSelf->mInterpreter; };
        host.viTick = [] { return sSelf->mTick; };
        host.clockLagNs = [] { return int64_t{0}; };
        host.taskPending = [] { return false; };
        host.speed = [] { return 1.0; };
        Port::Interp::SetPictureHost(std::move(host));
        Port::Interp::SetRecording(true);
    }
    void TearDown() override {
        Port::Interp::ResetDriver();
        Port::Interp::Reset();
        mSession.reset();
        sSelf = nullptr;
    }

    bool Draw(void* dl, const Port::Interp::Replacements* replacements) {
        mPictures.push_back(DrawFrame(*mSession, static_cast<Rastra::RastraGfx*>(dl), kScreenWidth, kScreenHeight,
                                      replacements != nullptr ? *replacements : mNone));
        return true;
    }

    // The game built `frame` and the main thread receives it at retrace `tick`; then three refreshes pass.
    void Show(GameFrameList& frame, uint64_t tick) {
        Port_InterpBeginFrame(frame.dl.Data());
        Port_InterpTagMtx(frame.projection.get(), reinterpret_cast<const void*>(0x400100));
        Port_InterpTagMtx(frame.modelview.get(), reinterpret_cast<const void*>(0x400200));
        mTick = tick;
        Port::RunGameFrame(frame.dl.Data(), false);
        for (int i = 0; i < 3; ++i) {
            mClock.Advance(kDisplayRefreshNs);
            Port::PumpInterpolation();
        }
    }

    // The square's centre column along the middle row (its 32 white pixels' mean), -1 when none is white.
    int SquareCentre(const GlTest::Picture& picture) const {
        int sum = 0;
        int count = 0;
        for (uint32_t x = 0; x < kScreenWidth; ++x) {
            if (Near(picture.At(x, kScreenHeight / 2), 255, 255, 255, 40)) {
                sum += static_cast<int>(x);
                count += 1;
            }
        }
        return count == 0 ? -1 : sum / count;
    }

    static inline InterpPictures* sSelf = nullptr;
    Fakes::TemporaryFolder mTemp{"quenlow-interp-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    Fakes::ScopedEnv mOn{"PORT_INTERPOLATE", "1"};
    // The window's frame pacing sleeps on the clock: its sleeps move the time.
    Fakes::FakeClock mClock{Fakes::FakeClock::Mode::SleepersMoveTime};
    std::unique_ptr<GlSession> mSession;
    Port::Interp::PictureHost::Interpreter mInterpreter;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNone;
    std::vector<GlTest::Picture> mPictures;
    uint64_t mTick = 0;
};

// 20 game frames a second on a 60 Hz display: three pictures a frame.
TEST_F(InterpPictures, ThePicturesBetweenTwoFramesPutTheObjectAtOneAndTwoThirds) {
    GameFrameList first(-60, 1);
    GameFrameList second(60, 1);
    Show(first, 10);
    Show(second, 13);
    ASSERT_EQ(mPictures.size(), 4u);
    // Unit x maps to pixel (x / 100 + 1) * 160: -60, -20, 20, 60 are columns 64, 128, 192, 256.
    EXPECT_NEAR(SquareCentre(mPictures[0]), 64, 2);
    EXPECT_NEAR(SquareCentre(mPictures[1]), 128, 2) << "one third of the way";
    EXPECT_NEAR(SquareCentre(mPictures[2]), 192, 2) << "two thirds of the way";
    EXPECT_NEAR(SquareCentre(mPictures[3]), 256, 2) << "the exact frame";
}

TEST_F(InterpPictures, ASceneCutShowsTheNewFrameInEveryPicture) {
    GameFrameList first(-60, 1);
    GameFrameList second(60, 0.4f);
    Show(first, 10);
    Show(second, 13);
    ASSERT_EQ(mPictures.size(), 4u);
    // At x scale 0.4, unit 60 is column (0.24 + 1) * 160.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_NEAR(SquareCentre(mPictures[i]), 198, 2) << "picture " << i;
    }
}

} // namespace
