/*
 * Runs the logo screen on the fake screen loop and checks what a run leaves behind: the frames
 * drawn, the order of the service calls and the state returned. Most tests go through QZXLogo_Main
 * with no button pressed, then read the captured display lists or the service log. Two tests call
 * the one-second hold by itself, since its behaviour depends on whether the clock runs in lockstep
 * or in real time.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/game_state.h"
#include "game/modes/logo/qzx_logo.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"
#include "port/os/os_clock.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

class LogoScreen : public ScreenTesting::ScreenTest {
protected:
    // The frames that show the logo.
    static size_t LogoFrames() {
        // The word looked for is a texture rectangle whose lower right corner is x 223, y 79 in
        // quarter pixels: the first of the logo's strips. One match is enough, so a frame counts
        // once however many strips it holds.
        size_t n = 0;
        for (const ScreenTesting::Frame& f : DrawnFrames()) {
            n += std::any_of(f.begin(), f.end(),
                             [](const Gfx& g) { return g.w0 == (0xE4000000 | (223 * 4) << 12 | 79 * 4); })
                     ? 1
                     : 0;
        }
        return n;
    }
    s32 RunLogo() {
        s32 result = 0;
        RunScreens([&] { result = QZXLogo_Main(0, 0); }, [](size_t) -> u16 { return 0; });
        return result;
    }
};

TEST_F(LogoScreen, WithoutTheHoldThreeFramesComeBeforeItAndTheFadeOutAfter) {
    EXPECT_EQ(RunLogo(), GAME_STATE_TITLE);
    EXPECT_EQ(LogoFrames(), 3u + 16u) << "the hold polls the clock without drawing";
    // Calls outside this list are ignored, but a step that is missing, repeated or out of order
    // still fails: a second scan would give six entries against five.
    const std::vector<std::string> steps = {"loadsram", "output 1", "announcer 1", "sound 10", "scan"};
    std::vector<std::string> seen;
    for (const std::string& call : mServices.Calls()) {
        if (std::find(steps.begin(), steps.end(), call) != steps.end()) {
            seen.push_back(call);
        }
    }
    EXPECT_EQ(seen, steps);
}

// The lockstep clock moves on with each read: the hold ends without a retrace passing, as recordings expect.
TEST_F(LogoScreen, LockstepHoldPassesNoRetrace) {
    // Starts at a value the check refuses, so a body that never ran cannot pass for a hold without
    // retraces.
    uint64_t retraces = 1;
    RunScreens(
        [&] {
            const uint64_t before = Port_ViTick();
            QZXLogo_HoldForOneSecond(port_osGetTime());
            retraces = Port_ViTick() - before;
        },
        [](size_t) -> u16 { return 0; });
    EXPECT_EQ(retraces, 0u);
}

TEST_F(LogoScreen, WithTheHoldFramesAreDrawnForTheWholeSecond) {
    Env("PORT_FRIST_LOGO_HOLD", "1");
    EXPECT_EQ(RunLogo(), GAME_STATE_TITLE);
    // One second of the console's time at two retraces a frame.
    EXPECT_GE(LogoFrames(), 3u + 25u + 16u);
    EXPECT_LE(LogoFrames(), 3u + 31u + 16u);
}

TEST_F(LogoScreen, SavedSoundOptionsAreApplied) {
    struct Case {
        u8 flags;
        const char* output;
        const char* announcer;
    };
    // Bit 0 of the flags turns the output value to 0 and bit 1 does the same for the announcer,
    // each without touching the other.
    const Case cases[] = {{0, "output 1", "announcer 1"},
                          {1, "output 0", "announcer 1"},
                          {2, "output 1", "announcer 0"},
                          {3, "output 0", "announcer 0"}};
    for (const Case& c : cases) {
        // Without this the calls of earlier rows would satisfy the checks: row 0 already logged
        // both "output 1" and "announcer 1".
        mServices.Clear();
        mServices.save.optionFlags = c.flags;
        RunLogo();
        EXPECT_TRUE(mServices.Has(c.output)) << static_cast<int>(c.flags);
        EXPECT_TRUE(mServices.Has(c.announcer)) << static_cast<int>(c.flags);
    }
}

TEST_F(LogoScreen, LogoIsSevenStripsOfSixteenRowsAtNinetySixSixtyFour) {
    RunLogo();
    const std::vector<ScreenTesting::Frame> frames = DrawnFrames();
    ASSERT_FALSE(frames.empty());
    std::vector<std::pair<uintptr_t, uintptr_t>> rects;
    for (const Gfx& g : frames.front()) {
        if ((g.w0 >> 24) == 0xE4) {
            rects.emplace_back(g.w0, g.w1);
        }
    }
    ASSERT_EQ(rects.size(), 7u);
    for (size_t i = 0; i < rects.size(); i++) {
        // Strip 0 covers rows 64 to 79 and strip 6 rows 160 to 175. The first word holds the lower
        // right corner, the second the upper left.
        const uintptr_t top = 64 + 16 * i;
        EXPECT_EQ(rects[i].first, 0xE4000000 | (223 * 4) << 12 | (top + 15) * 4) << i;
        EXPECT_EQ(rects[i].second, (96u * 4) << 12 | top * 4) << i;
    }
}

// In real time the hold polls a real clock: another thread must get its turn at each poll, or it would wait out the
// whole second behind the logo.
TEST_F(LogoScreen, RealTimeHoldLetsOtherThreadsRun) {
    Env("PORT_REALTIME", "1");
    // The thread body is a lambda without captures, so it can reach these objects only because
    // they are static. The flags are set again below because statics outlive one run of the test.
    static OSMesgQueue sQueue;
    static OSMesg sBuffer[1];
    static std::atomic<bool> sHolding{false};
    static std::atomic<bool> sReceivedWhileHolding{false};
    sHolding = false;
    sReceivedWhileHolding = false;
    std::thread poster;
    RunScreens(
        [&] {
            port_osCreateMesgQueue(&sQueue, sBuffer, 1);
            static OSThread sWaiter;
            osCreateThread(
                &sWaiter, 30,
                [](void*) -> void* {
                    OSMesg m{};
                    port_osRecvMesg(&sQueue, &m, OS_MESG_BLOCK);
                    // Samples the flag at the moment the message arrives: it is true only if this
                    // thread ran before the hold returned.
                    sReceivedWhileHolding = sHolding.load();
                    return nullptr;
                },
                nullptr, nullptr, 30);
            osStartThread(&sWaiter);
            poster = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                port_PostMesgFromIrq(&sQueue, Port::WordMesg(1));
            });
            // A hold of 0.4 s: the clock counts 46,875 ticks a millisecond.
            const OSTime start = port_osGetTime() - static_cast<OSTime>(46875) * 600;
            sHolding = true;
            QZXLogo_HoldForOneSecond(start);
            sHolding = false;
        },
        [](size_t) -> u16 { return 0; });
    poster.join();
    EXPECT_TRUE(sReceivedWhileHolding.load());
}

} // namespace
