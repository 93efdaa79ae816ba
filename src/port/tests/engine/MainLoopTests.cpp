/*
 * Checks when the main loop handles window events, what it draws and what it reports back. The
 * timing, autostart and title tests pass plain times in and need no window. The MainLoop tests run
 * the frame calls on a fake clock and a registered window that only counts, and Presentation swaps
 * in a renderer window whose backend and API logs show each picture. The clock, the registered
 * window and the loop's counters are shared state, so SetUp and TearDown handle them in a fixed
 * order.
 */
#include "fakes/FakeClock.h"
#include "fakes/FakeWindow.h"
#include "fakes/RastraWindowSetup.h"
#include "liblumo/bridge/windowbridge.h"
#include "lumo/config/Config.h"
#include "port/engine/display_settings.h"
#include "port/engine/main_loop.h"
#include "port/gfx/gfx_translate.h"
#include "rastra/interpreter/PortServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// One millisecond in nanoseconds, the unit of the times in these tests.
constexpr int64_t kMs = 1'000'000;

TEST(Pump, RetraceRhythm) {
    struct Case {
        const char* what;
        // The current time, the last pump and the next retrace. Zero in last means nothing was
        // pumped yet, and zero in next means no retrace is known.
        int64_t now;
        int64_t last;
        int64_t next;
        double speed;
        bool pump;
    };
    // At speed 1 the period is about 16.67 ms, so a retrace at 200 ms puts the previous one at
    // 183.33 and the middle at 191.67. At 192 ms a last pump at 182 belongs to the period before
    // and a pump is due; one at 186 is not. The final 1.5 ms allow one more pump: at 198.5 a last
    // pump at 190 does not block it, but at 199.5 one at 199 does.
    const Case cases[] = {
        {"first call", 100 * kMs, 0, 0, 1.0, true},
        {"no retrace known, 20 ms later", 120 * kMs, 100 * kMs, 0, 1.0, false},
        {"no retrace known, 33 ms later", 133 * kMs, 100 * kMs, 0, 1.0, true},
        {"last 1.5 ms before the retrace", 199 * kMs, 180 * kMs, 200 * kMs, 1.0, true},
        {"exactly 1.5 ms before the retrace, pumped earlier this period", 198'500'000, 190 * kMs, 200 * kMs, 1.0, true},
        {"pumped 1 ms ago in the late window", 199'500'000, 199 * kMs, 200 * kMs, 1.0, false},
        {"already pumped this period", 192 * kMs, 186 * kMs, 200 * kMs, 1.0, false},
        {"past the middle of the period", 192 * kMs, 182 * kMs, 200 * kMs, 1.0, true},
        {"before the middle of the period", 189 * kMs, 182 * kMs, 200 * kMs, 1.0, false},
        // At speed 2 the period is 8,333,333 ns: previous retrace at 191.67 ms, middle at 195.83 ms.
        {"speed 2, past the middle", 196 * kMs, 190 * kMs, 200 * kMs, 2.0, true},
        {"speed 2, before the middle", 195 * kMs, 190 * kMs, 200 * kMs, 2.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Port::ShouldPump(c.now, c.last, c.next, c.speed), c.pump) << c.what;
    }
}

TEST(Pump, AutostartPressesStartForTheFirst150MsOfEachPeriod) {
    const int64_t start = 8'001 * kMs;
    // One nanosecond before 8001 ms the remainder is still under 150 ms, so only the initial delay
    // keeps the button up.
    EXPECT_EQ(Port::AutostartButtons(start - 1, 1000, false), 0);
    // 8001 ms: 8001 mod 1000 is 1.
    EXPECT_EQ(Port::AutostartButtons(start, 1000, false), 0x1000);
    // 9149 mod 1000 is 149, still pressed; 9150 gives 150, the first released moment.
    EXPECT_EQ(Port::AutostartButtons(9'149 * kMs, 1000, false), 0x1000);
    EXPECT_EQ(Port::AutostartButtons(9'150 * kMs, 1000, false), 0);
    // With the last argument true, 0x8000 is added to the 0x1000 of the press.
    EXPECT_EQ(Port::AutostartButtons(10'000 * kMs, 1000, true), 0x9000);
    // A period of zero or less must not be used as a divisor. The replacement is not 1000 ms,
    // since that would press at 11,000 ms as well.
    for (const long long period : {0LL, -5LL}) {
        EXPECT_EQ(Port::AutostartButtons(10'000 * kMs, period, false), 0x1000) << period;
        EXPECT_EQ(Port::AutostartButtons(11'000 * kMs, period, false), 0) << period;
    }
}

TEST(Title, ShowsTheRateEveryHalfSecond) {
    Port::TitleCounter counter;
    for (int i = 0; i < 30; ++i) {
        EXPECT_FALSE(counter.Count(i * 16 * kMs)) << i;
    }
    // This is the 31st count, 500 ms after the first: 31 / 0.5 s is 62.0. The next call comes 10
    // ms later, inside a new half second, and yields no title.
    const auto title = counter.Count(500 * kMs);
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "Quenlow - 62.0 FPS");
    EXPECT_FALSE(counter.Count(510 * kMs));
}

// A fake window that counts what the loop asks of it.
class CountingWindow : public Fakes::FakeWindow {
public:
    using Fakes::FakeWindow::FakeWindow;
    int Events = 0;
    int Frames = 0;
    // The answer to IsFrameReady; a test clears it to make a frame not due.
    bool Ready = true;
    void HandleEvents() override { ++Events; }
    void StartFrame() override { ++Frames; }
    bool IsFrameReady() override { return Ready; }
};

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock comes first so that the resets and the loop run on fake time. It starts at
        // 1,000 ms, which keeps a recorded pump time apart from the zero that means no pump yet.
        mClock = std::make_unique<Fakes::FakeClock>(Fakes::FakeClock::Mode::SleepersMoveTime, 1'000 * kMs);
        Port::MainLoop::Reset();
        Port::GfxTranslate::Reset();
        mWindow = std::make_shared<CountingWindow>(std::make_shared<Lumo::Config>("", nullptr));
        WindowSetWindowComponent(mWindow);
    }
    void TearDown() override {
        // The window is unregistered before the fixture's members are destroyed, and the loop is
        // reset while the fake clock still exists.
        WindowSetWindowComponent(nullptr);
        Port::MainLoop::Reset();
        mClock.reset();
    }

    std::unique_ptr<Fakes::FakeClock> mClock;
    std::shared_ptr<CountingWindow> mWindow;
};

TEST_F(MainLoop, PumpsEvery33MsWithoutRetraceTimes) {
    EXPECT_TRUE(Port::PumpFrame());
    EXPECT_EQ(mWindow->Events, 1);
    mClock->Advance(10 * kMs);
    // True means that the loop goes on, not that events were handled: 10 ms after the first pump
    // the count stays at 1. The further 23 ms make up the 33.
    EXPECT_TRUE(Port::PumpFrame());
    EXPECT_EQ(mWindow->Events, 1);
    mClock->Advance(23 * kMs);
    EXPECT_TRUE(Port::PumpFrame());
    EXPECT_EQ(mWindow->Events, 2);
}

TEST_F(MainLoop, ClosedWindowEndsThePump) {
    mWindow->Running = false;
    EXPECT_FALSE(Port::PumpFrame());
    EXPECT_EQ(mWindow->Events, 0);
}

TEST_F(MainLoop, FrameNeitherDueNorNeededStillEndsTheTranslatorFrame) {
    // A window that is no renderer has no interpreter to say the list must be drawn.
    mWindow->Ready = false;
    int list = 0;
    // A skipped picture still returns true; false is kept for a closed window, as the next test
    // shows.
    EXPECT_TRUE(Port::RunFrame(&list));
    EXPECT_EQ(mWindow->Frames, 0);
    EXPECT_EQ(Port_GfxTranslateStatsForTesting().framesDone, 1u);
    EXPECT_EQ(Port::FramesDrawn(), 0u);
}

TEST_F(MainLoop, NothingIsDrawnIntoAClosedWindow) {
    mWindow->Running = false;
    int list = 0;
    EXPECT_FALSE(Port::RunFrame(&list));
    EXPECT_FALSE(Port::RunFrameWith(&list, nullptr, true, true));
    EXPECT_FALSE(Port::PresentGuiFrame());
}

TEST_F(MainLoop, InBetweenPicturesNeedTheRenderer) {
    int list = 0;
    // The window is open, but it is no renderer, so the list cannot be drawn. The GUI picture
    // below needs no renderer and counts as drawn.
    EXPECT_FALSE(Port::RunFrameWith(&list, nullptr, true, false));
    EXPECT_TRUE(Port::PresentGuiFrame());
    EXPECT_EQ(Port::FramesDrawn(), 1u);
}

// The renderer window with fake backends and a recording rendering API, registered as the shell's window.
class Presentation : public MainLoop {
protected:
    void SetUp() override {
        // The base must run first: it registers the counting window, which would otherwise replace
        // the renderer window set below. mWindow stays at hand for the test without a renderer.
        MainLoop::SetUp();
        mSetup.Start();
        WindowSetWindowComponent(mSetup.Window);
    }
    size_t Swaps() const {
        const auto& log = mSetup.Backend->mLog;
        // Presented pictures are counted by the exact text of the log entry, so the string must
        // match what the fake backend writes.
        return static_cast<size_t>(std::count(log.begin(), log.end(), "SwapBuffersEnd()"));
    }
    size_t ApiFrames() const {
        const auto& log = mSetup.Api->mLog;
        return static_cast<size_t>(std::count(log.begin(), log.end(), "StartFrame()"));
    }

    Fakes::RastraWindowSetup mSetup;
    Rastra::RastraGfx mList[1] = {{{0xDF000000u, 0}}};
};

TEST_F(Presentation, GameFrameDrawsOnePictureAtTheRetraceRateAndEndsTheTranslatorFrame) {
    // Starts from 30 so that the 60 read afterwards must have been set by RunFrame.
    mSetup.Backend->SetTargetFps(30);
    ASSERT_TRUE(Port::RunFrame(mList));
    EXPECT_EQ(Swaps(), 1u);
    EXPECT_EQ(ApiFrames(), 1u);
    EXPECT_EQ(mSetup.Backend->GetTargetFps(), 60);
    EXPECT_EQ(Port::FramesDrawn(), 1u);
    EXPECT_EQ(Port_GfxTranslateStatsForTesting().framesDone, 1u);
    EXPECT_FALSE(Rastra::gPortServices.replayFrame);
    EXPECT_FALSE(Rastra::gPortServices.drawLog);
}

TEST_F(Presentation, InBetweenPictureIsAReplayPassThatLeavesTheTranslatorFrameOpen) {
    // Holds no replacements, but its address is not null, unlike the pointer passed in the
    // MainLoop tests.
    const Port::MatrixReplacements replacements;
    ASSERT_TRUE(Port::RunFrameWith(mList, &replacements, true, false));
    EXPECT_EQ(Swaps(), 1u);
    EXPECT_EQ(Port::FramesDrawn(), 1u);
    EXPECT_EQ(Port_GfxTranslateStatsForTesting().framesDone, 0u);
    // The interpreter saw the pass as a replay without read-back when it presented; the flags are cleared after.
    EXPECT_TRUE(Rastra::gPortServices.replayFrame);
    const auto gfx = mSetup.Window->GetInterpreterWeak().lock();
    ASSERT_TRUE(gfx);
    EXPECT_FALSE(gfx->mCycle.mReplayPass);
    EXPECT_FALSE(gfx->mCycle.mReplayReadback);

    // With the last argument true the pass is the game's own picture and no replay. replayFrame
    // keeps its value after a call, so this pass has to clear the true left by the one before.
    ASSERT_TRUE(Port::RunFrameWith(mList, &replacements, true, true));
    EXPECT_FALSE(Rastra::gPortServices.replayFrame);
    ASSERT_TRUE(Port::RunFrame(mList));
    EXPECT_FALSE(Rastra::gPortServices.replayFrame);
    EXPECT_EQ(Port::FramesDrawn(), 3u);
}

TEST_F(Presentation, GuiPicturePresentsOnceWithoutAList) {
    ASSERT_TRUE(Port::PresentGuiFrame());
    EXPECT_EQ(Swaps(), 1u);
    EXPECT_EQ(ApiFrames(), 1u);
    EXPECT_EQ(Port::FramesDrawn(), 1u);
}

TEST_F(Presentation, RenderSizeIsTheInterpretersAndNothingWithoutARenderer) {
    // Starting from -1 shows that both values are written. Without a renderer they must become 0,
    // not keep the 640 and 480 of the first call.
    int width = -1;
    int height = -1;
    Port::RenderSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    WindowSetWindowComponent(mWindow);
    Port::RenderSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

} // namespace
