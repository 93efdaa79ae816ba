/*
 * Drives the display worker from a game thread and checks the order, timing and content of what
 * reaches the screen. The picture tests build requests with MakeFrame, pass them on with Show
 * inside RunGame, and compare the recorded draws and swaps once the run is over. A request has its
 * own list drawn but puts the picture of the request before it on screen, so swaps lag one request
 * behind and begin with the blank line. The frames belong to the fixture, which keeps lists and
 * requests alive for the whole run.
 */
#include "fakes/GameFrameFixture.h"

#include <algorithm>

using namespace FrameTesting;
using ::testing::ElementsAre;

namespace {

constexpr u8 kLowRes = 0;
constexpr u8 kHighRes = 1;

class DisplayWorker : public FrameTest {
protected:
    // A frame of its own list (one end-of-list command, never run by the recording renderer) into `image`.
    struct Frame {
        // Each frame has a list of its own so that the list's address tells which frame a recorded
        // draw belongs to.
        Gfx list[1] = {{0xDF000000, 0}};
        DisplayFrame request{};
    };

    // Frames are held by pointer, so the references returned earlier stay valid when the vector
    // grows. The worker is given addresses inside them, which is why they must not move.
    Frame& MakeFrame(GfxImage* image, u8 target, u8 retraces = 2, u8 hiRes = kLowRes) {
        mFrames.push_back(std::make_unique<Frame>());
        Frame& frame = *mFrames.back();
        // The list's size travels in a pointer-typed argument: it is a byte count, here that of
        // one command, and no address.
        Display_SetBufferConfig(&frame.request, hiRes, 1, retraces, target, frame.list,
                                reinterpret_cast<Gfx*>(sizeof(Gfx)), image);
        return frame;
    }

    // Blocks until the worker reports completion, so when it returns, the events of this request
    // can be read. A null request is allowed and stands for a frame without a picture.
    static void Show(DisplayFrame* request) {
        Display_QueueFramebufferRequest(request);
        Display_WaitForCompletion();
    }

    static GfxImage* Image(s32 width = 320, s32 height = 240) {
        return GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, width, height, MAIN_POOL_SIDE_RIGHT);
    }

    static const void* BlankLine() { return gDisplayWorker.D_800870D0.blankLineImage->img_p; }

    std::vector<std::unique_ptr<Frame>> mFrames;
};

TEST_F(DisplayWorker, AfterSetUpItWaitsReadyWithAnOpaqueBlackLineAndTheBootMicrocodeFromTheCartridge) {
    s32 ready = 0;
    u8 idle = 0;
    u16 colour = 0;
    // The values are taken on the game thread while the worker runs and are checked only after the
    // run has ended.
    RunGame([&] {
        ready = Display_IsFrameReady();
        idle = Cont_GetControllerBits();
        colour = Display_GetFramebufferClearColor();
    });
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(idle, 1) << "waiting for a request";
    EXPECT_EQ(colour, 0x0001);
    const OSTask_t& task = gDisplayWorker.D_800870D0.task.task.t;
    EXPECT_EQ(task.type, static_cast<u32>(M_GFXTASK));
    ASSERT_EQ(task.ucode_boot_size, DISPLAY_BOOT_UCODE_SIZE);
    const auto* boot = reinterpret_cast<const uint8_t*>(task.ucode_boot);
    EXPECT_TRUE(std::equal(boot, boot + DISPLAY_BOOT_UCODE_SIZE, mRom.begin() + DISPLAY_BOOT_UCODE_ROM));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(task.dram_stack) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(task.yield_data_ptr) % 16, 0u);
    // Despite its name, output_buff_size holds the address of the buffer's end, so the size is the
    // difference of the two: 128 KiB.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(task.output_buff_size) - reinterpret_cast<uintptr_t>(task.output_buff),
              131072u);
}

// The two bytes are the colour's high byte and then its low byte, whatever the host's own order:
// 0xF801 must be stored as 0xF8, 0x01.
struct LineCase {
    const char* name;
    u16 colour;
    uint8_t first;
    uint8_t second;
};

class DisplayWorkerLine : public DisplayWorker, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DisplayWorkerLine, BlankLineHoldsTheColourInTheConsolesByteOrder) {
    const LineCase& c = GetParam();
    u16 read = 0;
    RunGame([&] {
        Display_ClearFramebufferLine(c.colour);
        read = Display_GetFramebufferClearColor();
    });
    EXPECT_EQ(read, c.colour);
    const GfxImage* line = gDisplayWorker.D_800870D0.blankLineImage;
    ASSERT_EQ(line->width, 640);
    ASSERT_EQ(line->height, 1);
    EXPECT_EQ(line->img_p[0], c.first);
    EXPECT_EQ(line->img_p[1], c.second);
    // The last of the 640 pixels, at bytes 1278 and 1279, shows that the whole line was filled and
    // not just its start.
    EXPECT_EQ(line->img_p[639 * 2], c.first);
    EXPECT_EQ(line->img_p[639 * 2 + 1], c.second);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayWorkerLine,
                         ::testing::Values(LineCase{"White", 0xFFFF, 0xFF, 0xFF}, LineCase{"Red", 0xF801, 0xF8, 0x01},
                                           LineCase{"OpaqueBlack", 0x0001, 0x00, 0x01}),
                         OsTesting::CaseName<LineCase>);

TEST_F(DisplayWorker, EachPictureGoesOnScreenOneRequestAfterItsListWasSubmitted) {
    std::vector<std::vector<const void*>> shownAfter;
    std::vector<size_t> drawnAfter;
    GfxImage* images[2] = {};
    std::vector<Frame*> frames;
    RunGame([&] {
        images[0] = Image();
        images[1] = Image();
        // Four frames alternate between two images, so picture 0 comes round again as the third
        // picture shown.
        for (u8 i = 0; i < 4; i++) {
            frames.push_back(&MakeFrame(images[i % 2], i % 2));
        }
        for (Frame* frame : frames) {
            Show(&frame->request);
            std::vector<const void*> shown;
            // Swaps gives everything recorded so far, so each entry of shownAfter repeats the one
            // before it and adds one swap.
            for (const Event& e : Swaps()) {
                shown.push_back(e.what);
            }
            shownAfter.push_back(shown);
            drawnAfter.push_back(Draws().size());
        }
    });
    const void* blank = BlankLine();
    EXPECT_THAT(shownAfter[0], ElementsAre(blank)) << "nothing drawn yet: the blank line";
    EXPECT_THAT(shownAfter[1], ElementsAre(blank, images[0]->img_p));
    EXPECT_THAT(shownAfter[2], ElementsAre(blank, images[0]->img_p, images[1]->img_p));
    EXPECT_THAT(shownAfter[3], ElementsAre(blank, images[0]->img_p, images[1]->img_p, images[0]->img_p));
    EXPECT_THAT(drawnAfter, ElementsAre(1u, 2u, 3u, 4u)) << "each list is drawn during its own request";
    const std::vector<Event> draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    // Matching list addresses prove that the lists ran in the order of their requests, which the
    // count alone would not.
    for (size_t i = 0; i < draws.size(); i++) {
        EXPECT_EQ(draws[i].what, frames[i]->list);
    }
}

struct FrameStartCase {
    const char* name;
    u8 targets;
    // Tells whether the draw of frame k + 1 is recorded ahead of the swap that shows frame k.
    bool drawnBeforeTheSwapBeforeIt;
};

class DisplayWorkerStart : public DisplayWorker, public ::testing::WithParamInterface<FrameStartCase> {};

// With two targets, frame 3 draws into the image of frame 1, which stays on screen until frame 2
// replaces it, so the draw has to wait for that swap. With three targets, frame 3 reuses the image
// of frame 0, which has already left the screen, and can start early.
TEST_P(DisplayWorkerStart, FrameStartsEarlyOnlyWhenItsTargetIsNotOnScreen) {
    const FrameStartCase& c = GetParam();
    std::vector<Frame*> frames;
    GfxImage* images[3] = {};
    RunGame([&] {
        for (u8 i = 0; i < c.targets; i++) {
            images[i] = Image();
        }
        for (u8 i = 0; i < 5; i++) {
            frames.push_back(&MakeFrame(images[i % c.targets], i % c.targets));
        }
        for (Frame* frame : frames) {
            Show(&frame->request);
        }
    });
    // In the steady state, frame k + 1 is drawn while frame k goes on screen: before its swap or after it. Swap 0
    // shows the blank line of the set-up, swap k + 1 frame k.
    const std::vector<Event> events = Recorder::Instance().Events();
    std::vector<size_t> swapAt;
    for (size_t i = 0; i < events.size(); i++) {
        if (events[i].kind == Event::Swap) {
            swapAt.push_back(i);
        }
    }
    // Five frames leave k = 2 and k = 3 to check, that is, the draws of frames 3 and 4; the frames
    // before them belong to the start-up.
    for (size_t k = 2; k + 1 < frames.size(); k++) {
        const auto draw = std::find_if(events.begin(), events.end(), [&](const Event& e) {
            return e.kind == Event::Draw && e.what == frames[k + 1]->list;
        });
        ASSERT_NE(draw, events.end());
        ASSERT_GT(swapAt.size(), k + 1);
        // Makes sure that the swap used for the comparison really is the one of frame k.
        ASSERT_EQ(events[swapAt[k + 1]].what, images[k % c.targets]->img_p);
        // Both positions index the same event list, so comparing them compares the order in which
        // things happened.
        EXPECT_EQ(static_cast<size_t>(draw - events.begin()) < swapAt[k + 1], c.drawnBeforeTheSwapBeforeIt)
            << "frame " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayWorkerStart,
                         ::testing::Values(FrameStartCase{"TwoTargetsStartLate", 2, false},
                                           FrameStartCase{"ThreeTargetsStartEarly", 3, true}),
                         OsTesting::CaseName<FrameStartCase>);

struct HoldCase {
    const char* name;
    u8 retraces;
};

class DisplayWorkerHold : public DisplayWorker, public ::testing::WithParamInterface<HoldCase> {};

// Six requests give six swaps: the blank line and pictures 0 to 4. Picture 5 is drawn but would
// need a further request to be shown.
TEST_P(DisplayWorkerHold, EachPictureStaysOnScreenForItsRetraces) {
    const u8 retraces = GetParam().retraces;
    RunGame([&] {
        GfxImage* images[2] = {Image(), Image()};
        for (u8 i = 0; i < 6; i++) {
            Show(&MakeFrame(images[i % 2], i % 2, retraces).request);
        }
    });
    const std::vector<Event> swaps = Swaps();
    ASSERT_EQ(swaps.size(), 6u);
    // The first swap shows the blank line of the set-up, held for two retraces; the pictures follow.
    for (size_t i = 2; i < swaps.size(); i++) {
        // The gap before swap i is the time the previous picture was held. Starting at 2 leaves
        // out the gap that belongs to the blank line.
        EXPECT_EQ(swaps[i].tick - swaps[i - 1].tick, retraces) << "swap " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayWorkerHold,
                         ::testing::Values(HoldCase{"One", 1}, HoldCase{"Two", 2}, HoldCase{"Three", 3}),
                         OsTesting::CaseName<HoldCase>);

TEST_F(DisplayWorker, TwoBlankRequestsShowTheLastPictureOnceThenTheBlankLine) {
    GfxImage* image = nullptr;
    // Both flags start at the opposite of the expected value, so a read that never happened would
    // fail the test.
    bool repeatAfterFirst = true;
    bool repeatAfterSecond = false;
    RunGame([&] {
        image = Image();
        Display_ClearFramebufferLine(0xF801);
        Show(&MakeFrame(image, 0).request);
        Show(nullptr);
        {
            // The inner scope gives the lock back before the next Show, so a swap during that call
            // can take it.
            std::lock_guard lock(Port::Os::gSwapLock);
            repeatAfterFirst = Port::Os::gSwap.repeatLine;
        }
        Show(nullptr);
        std::lock_guard lock(Port::Os::gSwapLock);
        repeatAfterSecond = Port::Os::gSwap.repeatLine;
    });
    const void* blank = BlankLine();
    const std::vector<Event> swaps = Swaps();
    // The blank line of the set-up, the picture brought up by the first null request, and the
    // blank line brought up by the second.
    ASSERT_EQ(swaps.size(), 3u);
    EXPECT_EQ(swaps[1].what, image->img_p);
    EXPECT_EQ(swaps[2].what, blank);
    EXPECT_FALSE(repeatAfterFirst) << "a picture is shown whole";
    EXPECT_TRUE(repeatAfterSecond) << "the blank line covers the screen";
    EXPECT_EQ(gDisplayWorker.D_800870D0.blankLineImage->img_p[0], 0xF8);
}

// The mode follows the picture on screen and not the request. Requesting high[0] shows low[1], so
// the mode stays low; requesting high[1] shows high[0], and only then does the mode change.
TEST_F(DisplayWorker, VideoModeChangesAtTheSwapOfTheFirstHighResolutionPicture) {
    std::vector<u8> modes;
    RunGame([&] {
        DpIntro_SetViMode(0, 1);
        GfxImage* low[2] = {Image(), Image()};
        GfxImage* high[2] = {Image(640, 480), Image(640, 480)};
        Show(&MakeFrame(low[0], 0).request);
        Show(&MakeFrame(low[1], 1).request);
        modes.push_back(DpIntro_GetViMode());
        Show(&MakeFrame(high[0], 0, 2, kHighRes).request);
        modes.push_back(DpIntro_GetViMode());
        Show(&MakeFrame(high[1], 1, 2, kHighRes).request);
        modes.push_back(DpIntro_GetViMode());
    });
    // Only the first index moves with the resolution; the second keeps the 1 given to
    // DpIntro_SetViMode.
    EXPECT_THAT(modes, ElementsAre(gDisplayViModes[0][1], gDisplayViModes[0][1], gDisplayViModes[1][1]));
}

TEST_F(DisplayWorker, PreResetBlanksTheShownPictureBandByBandAndServesNoMoreRequests) {
    GfxImage* image = nullptr;
    std::vector<int> clearedLines;
    SchedClient client{};
    u8 idleAfter = 1;
    s32 doneAfter = -1;
    // Counts the rows whose bytes are all zero. It can run between steps because it only reads the
    // pixels.
    auto clearedNow = [&] {
        int lines = 0;
        for (int y = 0; y < image->height; y++) {
            const uint8_t* row = image->img_p + static_cast<size_t>(y) * image->width * 2;
            lines += std::all_of(row, row + image->width * 2, [](uint8_t b) { return b == 0; }) ? 1 : 0;
        }
        return lines;
    };
    RunGame([&] {
        port_osCreateMesgQueue(&client.queue, client.mesgBuf, 4);
        Sched_AddClient(&client);
        image = Image();
        // No row starts out as zero, and the recording renderer draws nothing, so each zero row
        // counted later comes from the blanking.
        std::fill(image->img_p, image->img_p + 320 * 240 * 2, 0xFF);
        Show(&MakeFrame(image, 0).request);
        port_PostEvent(OS_EVENT_PRENMI);
        Show(nullptr); // shows the picture, then the reset starts
        // Messages already waiting are taken out first; otherwise the waits below would return at
        // once and the steps would be counted too early.
        while (SchedClient_PollMessage(&client) != static_cast<s32>(SCHED_MESG_NULL)) {
        }
        clearedLines.push_back(clearedNow());
        for (int step = 1; step <= 16; step++) {
            // One step of the blanking is expected for every two scheduler messages.
            SchedClient_WaitMessage(&client);
            SchedClient_WaitMessage(&client);
            clearedLines.push_back(clearedNow());
        }
        // Queued without Show, because the completion that Show waits for is expected not to come.
        Display_QueueFramebufferRequest(nullptr);
        for (int i = 0; i < 4; i++) {
            SchedClient_WaitMessage(&client);
        }
        idleAfter = Cont_GetControllerBits();
        doneAfter = gDisplayWorker.D_800870D0.doneQueue.validCount;
    });
    ASSERT_EQ(Swaps().back().what, image->img_p);
    // One line of each of the 16 strips per step; fifteen steps clear all 240.
    std::vector<int> expected;
    // Seventeen values: one taken before the loop and sixteen in it. They run 16, 32 and so on up
    // to 240, then stay at 240 for the last two.
    for (int step = 1; step <= 17; step++) {
        expected.push_back(16 * std::min(step, 15));
    }
    EXPECT_EQ(clearedLines, expected);
    EXPECT_EQ(idleAfter, 0);
    EXPECT_EQ(doneAfter, 0);
}

} // namespace
