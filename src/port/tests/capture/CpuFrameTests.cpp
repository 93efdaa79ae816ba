/*
 * Checks the display-side hooks that show frames drawn by the CPU, request captures, end the run
 * at a stop frame and report a frozen picture. The fixture installs the real hooks, then replaces
 * the renderer and process exit with recorders. A typical test puts a buffer into the shared swap
 * state, calls tryPresentCpuFrame and reads the display list that reached the recorder. Time is
 * the global retrace counter, which the tests move by hand.
 */
#include "fakes/ScriptedGameThreads.h"

#include "port/app/host_routines.h"
#include "port/capture/cpu_frames.h"
#include "port/gfx/gfx_types.h"
#include "port/os/os_clock.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/stop_frame.h"

#include <map>
#include <thread>

using namespace OsTesting;

namespace {

constexpr int kPixels = 320 * 240;

// One frame buffer of the game, known to the port as a buffer of its size.
struct FrameBuffer {
    // The size has to be registered, since a buffer of unknown size is not shown. The registration
    // holds the address of the pixels, so the vector must not be resized or replaced afterwards.
    FrameBuffer() { Port::RegisterBuffer(pixels.data(), sizeof(uint16_t) * pixels.size()); }
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kPixels, 0);
    void* Address() { return pixels.data(); }
};

// What the renderer was asked to draw: each list's commands up to its end, and the order of the calls.
struct RenderLog {
    std::vector<std::vector<Gfx>> lists;
    std::vector<std::string> calls;
};
// The hooks and seams below capture nothing and reach the running test through these pointers.
// SetUp aims them at the members of the current fixture, so they are valid only while a test runs.
RenderLog* sRenderLog = nullptr;
std::map<uint64_t, uint64_t>* sStamps = nullptr;
std::vector<uint64_t>* sCaptures = nullptr;
bool sWide = false;

// Copies the commands, so the log does not depend on the list's memory after the call. Reading
// stops at opcode 0xDF, the end of a display list; a list without one would be read past its end.
// Lists called from this one are not followed.
void RecordList(void* list) {
    std::vector<Gfx> commands;
    for (const Gfx* g = static_cast<const Gfx*>(list);; g++) {
        commands.push_back(*g);
        if (g->w0 >> 24 == 0xDF) {
            break;
        }
    }
    sRenderLog->lists.push_back(commands);
    sRenderLog->calls.push_back("frame");
}

// Stands in for process exit, which must not return to its caller. The thrown status unwinds to
// the test, which catches it as an int.
[[noreturn]] void ThrowStatus(int status) {
    throw status;
}

// The display side's task-pump hooks, with a renderer that keeps what it is given and draw stamps set by the test.
class CpuFrames : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        // Cleared so that the environment of the test run has no influence. Tests set their own
        // values after SetUp, so the hooks must read these variables later than InstallHooks.
        for (const char* name :
             {"PORT_TRACE_VI", "PORT_SHOT_AT", "PORT_REPLAY", "PORT_FREEZE_CHECK", "PORT_SCREENSHOT_DIR",
              "PORT_FREEZE_FRAMES", "PORT_EXIT_ON_FREEZE", "PORT_LOOP_WINDOW", "PORT_TRACE_PICTURES"}) {
            Env(name, std::nullopt);
        }
        sRenderLog = &mLog;
        sStamps = &mStamps;
        sCaptures = &mCaptures;
        sWide = false;
        Port::Capture::InstallHooks();
        // Starts from the installed set and changes four entries, so the hooks under test stay in
        // place when the set is stored again.
        Port::OsHooks hooks = Port::Hooks();
        hooks.cancelInterpolation = [] { sRenderLog->calls.push_back("cancel"); };
        hooks.runFrame = &RecordList;
        hooks.runGameFrame = [](void*, bool) { sRenderLog->calls.push_back("game frame"); };
        hooks.exitProcess = &ThrowStatus;
        Port::SetOsHooks(hooks);
        Port::Capture::CaptureSeams seams;
        // A buffer without an entry gets stamp 0 from the map, which stands for never drawn by the
        // renderer.
        seams.drawStamp = [](uint64_t address) { return (*sStamps)[address]; };
        seams.lastFrameFilledWide = [] { return sWide; };
        seams.requestCapture = [](uint64_t route) { sCaptures->push_back(route); };
        Port::Capture::SetCaptureSeams(seams);
    }

    void TearDown() override {
        // Joined before the base fixture is torn down, and because destroying a joinable thread
        // ends the process. The submitted task must have been run by then, or this waits for good.
        if (mSubmitter.joinable()) {
            mSubmitter.join();
        }
        OsTest::TearDown();
    }

    // Sets all fields under one lock, so a reader never sees a new buffer with the old flags.
    static void Swap(void* fb, bool black = false, bool repeatLine = false, float xscale = 1.0f) {
        std::lock_guard lock(Port::Os::gSwapLock);
        Port::Os::gSwap.pending = fb;
        Port::Os::gSwap.black = black;
        Port::Os::gSwap.repeatLine = repeatLine;
        Port::Os::gSwap.xScale = xscale;
    }
    // Null once the swap has been taken.
    static void* Pending() {
        std::lock_guard lock(Port::Os::gSwapLock);
        return Port::Os::gSwap.pending;
    }
    void Stamp(void* fb, uint64_t stamp) { mStamps[reinterpret_cast<uint64_t>(fb)] = stamp; }
    static void NextRetrace() { Port::Os::gTick.fetch_add(1); }

    // Commands of the last list that set a texture image: one per strip, in strip order.
    std::vector<Gfx> Strips(size_t list) const {
        std::vector<Gfx> strips;
        for (const Gfx& g : mLog.lists.at(list)) {
            // Opcode 0xFD sets the texture image, and its w1 is the address the strip reads from.
            if (g.w0 >> 24 == 0xFD) {
                strips.push_back(g);
            }
        }
        return strips;
    }
    static std::vector<Gfx> Commands(const std::vector<Gfx>& list, uint32_t op) {
        std::vector<Gfx> found;
        for (const Gfx& g : list) {
            if (g.w0 >> 24 == op) {
                found.push_back(g);
            }
        }
        return found;
    }

    RenderLog mLog;
    std::map<uint64_t, uint64_t> mStamps;
    std::vector<uint64_t> mCaptures;
    std::thread mSubmitter;
};

TEST(FrameHash, IsTheFnvOfTheBuffersWords) {
    std::vector<uint8_t> bytes(Port::Capture::kFrameBytes);
    for (size_t i = 0; i < bytes.size(); i++) {
        // Neighbouring bytes differ, so the expected value also depends on the byte order within
        // the words.
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    EXPECT_EQ(Port::Capture::HashFrame(bytes.data()), 0x9142690B728E1283ull);
    std::fill(bytes.begin(), bytes.end(), 0);
    EXPECT_EQ(Port::Capture::HashFrame(bytes.data()), 0x4B66313D0E238783ull);
    bytes.back() = 1; // the last byte counts too
    EXPECT_NE(Port::Capture::HashFrame(bytes.data()), 0x4B66313D0E238783ull);
}

// 240 rows are drawn as 40 strips of 6. Such a strip takes 6 x 320 x 2 = 3840 bytes and fits the
// 4096 bytes of texture memory; a seventh row would not.
TEST_F(CpuFrames, BufferTheRendererNeverDrewIsShownRowByRow) {
    FrameBuffer fb;
    fb.pixels[5] = 0x1234;
    Swap(fb.Address());
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(Pending(), nullptr);
    ASSERT_EQ(mLog.lists.size(), 1u);
    ASSERT_EQ(mLog.calls, (std::vector<std::string>{"cancel", "frame"}));
    const std::vector<Gfx>& list = mLog.lists[0];
    EXPECT_EQ(list.size(), 9u + 40u * 10u + 2u);
    // Sets the colour image: 16-bit pixels, with the width stored as 320 - 1 = 0x13F.
    EXPECT_EQ(list[1].w0, 0xFF10013Fu);
    EXPECT_EQ(list[1].w1, reinterpret_cast<uintptr_t>(fb.Address()));
    const std::vector<Gfx> strips = Strips(0);
    const std::vector<Gfx> rects = Commands(list, 0xE4);
    ASSERT_EQ(strips.size(), 40u);
    ASSERT_EQ(rects.size(), 40u);
    for (size_t i = 0; i < 40; i++) {
        EXPECT_EQ(strips[i].w1, reinterpret_cast<uintptr_t>(fb.pixels.data() + i * 6 * 320)) << i;
        // Rectangle corners are in quarter pixels: 0x500 is 320 x 4 and a strip is 6 x 4 = 24
        // high. The last one ends at 24 x 40 = 960, which is row 240.
        EXPECT_EQ(rects[i].w0, 0xE4500000u | (24u * (i + 1))) << i;
        EXPECT_EQ(rects[i].w1, 24u * i) << i;
    }
    // The horizontal step is in the upper half and the vertical one in the lower; 1024 is one
    // texel per pixel.
    EXPECT_EQ(Commands(list, 0xF1)[0].w1, 1024u * 65536u + 1024u);
}

// The stamp is compared with the one at the buffer's previous swap. 7 is new at first, so the
// renderer drew the frame; 7 again means the CPU did; 8 is new again.
TEST_F(CpuFrames, BufferTheRendererDrewIntoIsNotShownAgain) {
    FrameBuffer fb;
    Stamp(fb.Address(), 7);
    Swap(fb.Address());
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_TRUE(mLog.lists.empty()) << "drawn by the renderer at its first swap";
    Swap(fb.Address());
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(mLog.lists.size(), 1u) << "not drawn into since its last swap: the CPU drew it";
    Stamp(fb.Address(), 8);
    Swap(fb.Address());
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(mLog.lists.size(), 1u) << "drawn into since";
}

struct FrameStripCase {
    const char* name;
    bool black;
    bool repeatLine;
};

class StripSources : public CpuFrames, public ::testing::WithParamInterface<FrameStripCase> {};

TEST_P(StripSources, EveryStripReadsSixRowsOfWhatIsShown) {
    FrameBuffer fb;
    for (int i = 0; i < kPixels; i++) {
        // The first row runs 1, 4, 7 and so on: never zero, and different from the rows below, so
        // black, the first row and any other row can be told apart.
        fb.pixels[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 3 + 1);
    }
    Swap(fb.Address(), GetParam().black, GetParam().repeatLine);
    Port::Hooks().tryPresentCpuFrame();
    ASSERT_EQ(mLog.lists.size(), 1u);
    const std::vector<Gfx> strips = Strips(0);
    ASSERT_EQ(strips.size(), 40u);
    const auto* source = reinterpret_cast<const uint16_t*>(strips[0].w1);
    for (const Gfx& strip : strips) {
        EXPECT_EQ(strip.w1, strips[0].w1) << "one static block for every strip";
    }
    for (int row = 0; row < 6; row++) {
        for (int x = 0; x < 320; x++) {
            // A repeated line is the buffer's first row copied six times. Black wins when both
            // flags are set.
            const uint16_t want = GetParam().black ? 0 : fb.pixels[static_cast<size_t>(x)];
            ASSERT_EQ(source[row * 320 + x], want) << row << "," << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StripSources,
                         ::testing::Values(FrameStripCase{"Black", true, false},
                                           FrameStripCase{"RepeatLine", false, true},
                                           FrameStripCase{"BlackBeatsRepeat", true, true}),
                         CaseName<FrameStripCase>);

// The step is the scale x 1024, rounded down: 0.7 gives 716.8, so 716. The vertical step stays at
// 1024.
struct FrameScaleCase {
    const char* name;
    float xscale;
    uint32_t dsdx;
};

class HorizontalScale : public CpuFrames, public ::testing::WithParamInterface<FrameScaleCase> {};

TEST_P(HorizontalScale, SetsTheTextureStep) {
    FrameBuffer fb;
    Swap(fb.Address(), false, false, GetParam().xscale);
    Port::Hooks().tryPresentCpuFrame();
    ASSERT_EQ(mLog.lists.size(), 1u);
    for (const Gfx& g : Commands(mLog.lists[0], 0xF1)) {
        ASSERT_EQ(g.w1, GetParam().dsdx * 65536u + 1024u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HorizontalScale,
                         ::testing::Values(FrameScaleCase{"One", 1.0f, 1024}, FrameScaleCase{"Half", 0.5f, 512},
                                           FrameScaleCase{"Odd", 0.7f, 716}, FrameScaleCase{"Wider", 1.5f, 1536}),
                         CaseName<FrameScaleCase>);

// A single rectangle covers all 240 rows, 960 in quarter pixels. Its texture steps are both zero,
// so every pixel reads the same texel. The wide previous frame and the single colour are both set
// up here; strips return as soon as one pixel differs.
TEST_F(CpuFrames, OneColourFrameAfterAWideFrameFillsTheWholeScreen) {
    FrameBuffer fb;
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x7BDF);
    sWide = true;
    Swap(fb.Address());
    Port::Hooks().tryPresentCpuFrame();
    ASSERT_EQ(mLog.lists.size(), 1u);
    const std::vector<Gfx> rects = Commands(mLog.lists[0], 0xE4);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].w0, 0xE4500000u | 960u);
    EXPECT_EQ(rects[0].w1, 0u);
    EXPECT_EQ(Commands(mLog.lists[0], 0xF1)[0].w1, 0u);

    fb.pixels[kPixels - 1] = 0; // no longer one colour: strips again
    Swap(fb.Address());
    Port::Hooks().tryPresentCpuFrame();
    ASSERT_EQ(mLog.lists.size(), 2u);
    EXPECT_EQ(Commands(mLog.lists[1], 0xE4).size(), 40u);
}

// No new swap is made after the first: the hook hashes the buffer already on show, at most once
// per retrace, and redraws it when the hash differs. The last retrace draws nothing, because the
// hash of the changed frame has become the one to compare with.
TEST_F(CpuFrames, FrameChangedInPlaceIsRedrawnOncePerRetrace) {
    FrameBuffer fb;
    Swap(fb.Address());
    Port::Hooks().tryPresentCpuFrame();
    ASSERT_EQ(mLog.lists.size(), 1u);
    NextRetrace();
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(mLog.lists.size(), 1u) << "unchanged";
    fb.pixels[1000] = 0xFFFF;
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(mLog.lists.size(), 1u) << "hashed once in this retrace already";
    NextRetrace();
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(mLog.lists.size(), 2u);
    NextRetrace();
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(mLog.lists.size(), 2u);
}

// The strips of such a frame read a separate block and not the buffer, so a later change to the
// buffer waits for the next swap.
TEST_F(CpuFrames, LineRepeatedFrameIsNotHashedAgain) {
    FrameBuffer fb;
    Swap(fb.Address(), false, true);
    Port::Hooks().tryPresentCpuFrame();
    fb.pixels[0] = 0x00FF;
    NextRetrace();
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(mLog.lists.size(), 1u);
}

TEST_F(CpuFrames, SwapWaitsWhileAGraphicsTaskIsQueued) {
    FrameBuffer fb;
    // Static because the submitting thread is joined only in TearDown, after the locals of this
    // test are gone.
    static OSTask task{};
    task.t.type = M_GFXTASK;
    // A second thread is needed: the submit waits for the task, which is run by the pump on this
    // one.
    mSubmitter = std::thread([] { osSpTaskStartGo(&task); });
    Await([] { return Port_ZspTaskPending(); });
    Swap(fb.Address());
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(Pending(), fb.Address());
    Port::PumpZspTasks();
    EXPECT_EQ(Pending(), nullptr);
    // The queued task runs first, and the waiting swap is presented within the same pump.
    EXPECT_EQ(mLog.calls, (std::vector<std::string>{"game frame", "cancel", "frame"}));
}

TEST_F(CpuFrames, BufferOfUnknownSizeIsSkippedWithOneLine) {
    std::vector<uint16_t> small(100, 0);
    StderrCapture err;
    for (int i = 0; i < 3; i++) {
        Swap(small.data());
        Port::Hooks().tryPresentCpuFrame();
        NextRetrace();
    }
    // 100 pixels that were never registered count as 0 bytes, against 320 x 240 x 2 = 153600. The
    // three swaps report it once.
    EXPECT_TRUE(mLog.lists.empty());
    EXPECT_EQ(Pending(), nullptr) << "the swap still completes";
    EXPECT_EQ(err.Count("[vi] buffer "), 1u) << err.Text();
    EXPECT_TRUE(err.Contains("holds 0 of the 153600 bytes a frame reads: not shown\n"));
}

TEST_F(CpuFrames, ScreenshotsComeAtTheListedRouteTicksOncePerCheck) {
    // The order does not matter, but reading ends at the x, so 400 is not scheduled and tick 450
    // takes no picture. A tick that was passed over counts at the next check: 200 is taken at 250
    // and 300 at 399, and the capture gets the actual tick.
    Env("PORT_SHOT_AT", "300,100,200,x,400");
    bool stop = false;
    bool shot = false;
    std::vector<uint64_t> shotAt;
    for (uint64_t tick : {50, 99, 100, 101, 250, 399, 450, 500}) {
        Port::Os::gTick.store(tick);
        Port::Hooks().checkCapture(&stop, &shot);
        EXPECT_FALSE(stop);
        if (shot) {
            shotAt.push_back(tick);
        }
    }
    EXPECT_EQ(shotAt, (std::vector<uint64_t>{100, 250, 399}));
    EXPECT_EQ(mCaptures, shotAt);
}

TEST_F(CpuFrames, StopFrameShowsItsFrameFinishesTheRecordingAndEndsWithZero) {
    static std::atomic<int> finished{0};
    // Static for the hook's sake, so it is reset here in case the test runs more than once in a
    // process.
    finished = 0;
    Port::OsHooks hooks = Port::Hooks();
    hooks.inputFinish = [] { finished++; };
    Port::SetOsHooks(hooks);
    Port::SetStopFrame(1000);
    FrameBuffer fb;
    Port::Os::gTick.store(999);
    // One retrace early: the frame is shown, but nothing is finished or captured.
    Swap(fb.Address());
    Port::Hooks().tryPresentCpuFrame();
    EXPECT_EQ(finished.load(), 0);
    Port::Os::gTick.store(1000);
    Swap(fb.Address());
    StderrCapture err;
    int status = -1;
    try {
        Port::Hooks().tryPresentCpuFrame();
    } catch (int s) {
        status = s;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(mLog.lists.size(), 2u) << "the stop frame is drawn first";
    EXPECT_EQ(mCaptures, (std::vector<uint64_t>{1000}));
    EXPECT_TRUE(err.Contains("[stop] reached frame 1000\n"));
}

// An explicit PORT_FREEZE_CHECK decides by itself, even against a replay with screenshots. Unset,
// either of the two turns the check on.
struct FreezeSwitchCase {
    const char* name;
    std::optional<std::string> check;
    bool replay;
    bool screenshots;
    bool on;
};

class FreezeSwitch : public CpuFrames, public ::testing::WithParamInterface<FreezeSwitchCase> {};

TEST_P(FreezeSwitch, DefaultsOnForReplaysAndScreenshots) {
    Env("PORT_FREEZE_CHECK", GetParam().check);
    if (GetParam().replay) {
        Env("PORT_REPLAY", "x.rec");
    }
    if (GetParam().screenshots) {
        Env("PORT_SCREENSHOT_DIR", "shots");
    }
    EXPECT_EQ(Port::Hooks().freezeCheckEnabled(), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreezeSwitch,
                         ::testing::Values(FreezeSwitchCase{"Nothing", std::nullopt, false, false, false},
                                           FreezeSwitchCase{"Replay", std::nullopt, true, false, true},
                                           FreezeSwitchCase{"Screenshots", std::nullopt, false, true, true},
                                           FreezeSwitchCase{"ForcedOff", "0", true, true, false},
                                           FreezeSwitchCase{"ForcedOn", "1", false, false, true}),
                         CaseName<FreezeSwitchCase>);

// Shows `picture` at retrace `tick` and runs the freeze check of that retrace.
void ShowAt(uint64_t tick, uint64_t picture) {
    // Set first, because noting a picture passes no tick of its own.
    Port::Os::gTick.store(tick);
    Port_NotePictureHash(picture);
    Port::Hooks().freezeCheck(tick);
}

// A report comes when the span exceeds the limit, and the next limit is twice the span reported.
// From frame 10 with a limit of 100, the spans are 101, 203 and 407, so frames 111, 213 and 417.
// The next would need a span over 814, beyond the end of the loop.
TEST_F(CpuFrames, FreezeIsReportedAfterTheLimitThenAsTheSpanDoubles) {
    Env("PORT_FREEZE_FRAMES", "100");
    StderrCapture err;
    ShowAt(10, 0xA);
    for (uint64_t tick = 11; tick <= 500; tick++) {
        ShowAt(tick, 0xA);
    }
    const std::string text = err.Text();
    EXPECT_EQ(err.Count("[freeze] frame "), 3u) << text;
    EXPECT_TRUE(err.Contains("[freeze] frame 111: picture unchanged since frame 10; game threads:\n[threads] token:"));
    EXPECT_TRUE(err.Contains("[freeze] frame 213: picture unchanged since frame 10;")) << text;
    EXPECT_TRUE(err.Contains("[freeze] frame 417: picture unchanged since frame 10;")) << text;
}

// The third and last new picture appears at frame 3. Changes among known pictures do not restart
// the span, so it passes 50 at frame 54.
TEST_F(CpuFrames, PicturesShownInTurnAreReportedAsALoop) {
    Env("PORT_FREEZE_FRAMES", "50");
    StderrCapture err;
    for (uint64_t tick = 1; tick <= 60; tick++) {
        ShowAt(tick, 0xB0 + tick % 3);
    }
    EXPECT_TRUE(err.Contains("[freeze] frame 54: no new picture since frame 3 (looping over 2 pictures); game "
                             "threads:\n"))
        << err.Text();
}

// 0xC1 is forgotten after 20 retraces and counts as new each time it returns, so the span never
// gets past 25. If it were remembered, the last new picture would be at 25 and a report would
// follow at 76.
TEST_F(CpuFrames, PictureSeenLongAgoCountsAsNew) {
    Env("PORT_FREEZE_FRAMES", "50");
    Env("PORT_LOOP_WINDOW", "20");
    StderrCapture err;
    for (uint64_t tick = 1; tick <= 200; tick++) {
        ShowAt(tick, tick % 25 == 0 ? 0xC1 : 0xC2); // 0xC2 never leaves for 20 retraces, 0xC1 every 25
    }
    EXPECT_FALSE(err.Contains("[freeze]")) << err.Text();
}

// The end is decided only when a report is made: the span passes 30 at frame 32, but the run goes
// on to the next report at 48. The input recording is finished once before the exit.
TEST_F(CpuFrames, LongFreezeEndsTheRunWithStatusThreeWhenAsked) {
    static std::atomic<int> finished{0};
    finished = 0;
    Env("PORT_FREEZE_FRAMES", "10");
    Env("PORT_EXIT_ON_FREEZE", "1");
    Port::OsHooks hooks = Port::Hooks();
    hooks.inputFinish = [] { finished++; };
    Port::SetOsHooks(hooks);
    StderrCapture err;
    int status = -1;
    uint64_t endedAt = 0;
    try {
        for (uint64_t tick = 1; tick <= 100; tick++) {
            endedAt = tick;
            ShowAt(tick, 0xD);
        }
    } catch (int s) {
        status = s;
    }
    EXPECT_EQ(status, 3);
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(endedAt, 48u) << err.Text(); // reports at 12, 24 and 48; only 48 - 1 is over 30
}

} // namespace
