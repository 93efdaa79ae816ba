/*
 * Follows tasks from osSpTaskStartGo to the hooks that carry them out. In lockstep a submitting
 * thread waits until the main thread has handled its task, so most tests submit from a second
 * thread while the test thread plays the main loop and pumps. The hooks write short codes into one
 * shared list, and the tests compare that list with the expected order. The real-time cases submit
 * from the test thread itself, because there the submitter does not wait for long. Stopping the
 * devices frees a submitter that is still waiting at the end of a test.
 */
#include "fakes/ScriptedGameThreads.h"

#include "port/os/os_clock.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"

using namespace OsTesting;
using ::testing::ElementsAre;

namespace {

// What the main thread's frame and task runners were asked to do, in order.
struct Runs {
    // Guards calls and jpegThread, because a JPEG task may run on the submitter as well as on the
    // main thread.
    static inline std::mutex lock;
    static inline std::vector<std::string> calls;
    // What the trackFrame hook answers; set before the tasks are submitted.
    static inline bool trackDraws = false;
    static inline std::thread::id jpegThread;

    static void Add(std::string what) {
        std::lock_guard guard(lock);
        calls.push_back(std::move(what));
    }
    static std::vector<std::string> Calls() {
        std::lock_guard guard(lock);
        return calls;
    }
    // Codes show the data pointer in decimal, so data 0x100 appears as 256. The hooks never follow
    // the pointer, which lets tests use small made-up addresses.
    static std::string Id(void* data) { return std::to_string(reinterpret_cast<uintptr_t>(data)); }

    // D is a drawn frame, with ! added when it is captured; T is a frame that is only tracked, E
    // one run through runFrame, A an audio task and J a JPEG task. Audio and JPEG codes end in the
    // size in bytes.
    static Port::OsHooks Hooks() {
        Port::OsHooks hooks;
        hooks.runGameFrame = [](void* dl, bool capture) { Add("D" + Id(dl) + (capture ? "!" : "")); };
        hooks.trackFrame = [](void* dl) {
            Add("T" + Id(dl));
            // Answering true makes the port run the skipped frame after all: the cases below then
            // expect "cancel" and E after the T.
            return trackDraws;
        };
        hooks.cancelInterpolation = [] { Add("cancel"); };
        hooks.runFrame = [](void* dl) { Add("E" + Id(dl)); };
        hooks.runAudioTask = [](const void* commands, uint32_t bytes) {
            Add("A" + Id(const_cast<void*>(commands)) + "/" + std::to_string(bytes));
        };
        hooks.runJpegTask = [](void* data, uint32_t bytes) {
            {
                // The inner block releases the lock before Add takes it again; holding the mutex
                // twice on one thread would hang.
                std::lock_guard guard(lock);
                jpegThread = std::this_thread::get_id();
            }
            Add("J" + Id(data) + "/" + std::to_string(bytes));
        };
        return hooks;
    }
};

OSTask MakeTask(u32 type, uintptr_t data, u32 size = 0, u32 flags = 0) {
    OSTask task{};
    task.t.type = type;
    task.t.flags = flags;
    task.t.data_ptr = reinterpret_cast<u64*>(data);
    task.t.data_size = size;
    return task;
}

class TaskPump : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        // The list is static and outlives a test, so it is emptied here before the hooks can write
        // to it.
        Runs::calls.clear();
        Runs::trackDraws = false;
        Port::SetOsHooks(Runs::Hooks());
    }
    // A test may end with its submitter unjoined. It has to be joined here, because destroying a
    // std::thread that is still joinable ends the process.
    void TearDown() override {
        if (mSubmitter.joinable()) {
            Port::StopDevices(); // a submitter whose task never finished waits for this
            mSubmitter.join();
        }
        OsTest::TearDown();
    }

    // Submits the tasks one after another from a host thread (each waits for the main thread in lockstep);
    // the test thread plays the main loop until all are processed.
    void SubmitAndPump(std::vector<OSTask> tasks) {
        // Kept in the fixture because the submitting thread hands out pointers to these records.
        mTasks = std::move(tasks);
        std::atomic<bool> done{false};
        mSubmitter = std::thread([&] {
            for (OSTask& task : mTasks) {
                osSpTaskStartGo(&task);
            }
            done = true;
        });
        while (!done.load()) {
            Port::PumpZspTasks();
            // A short wait keeps the loop from spinning, yet lets it look at done again after the
            // last task, when no further task will come.
            Port::WaitForZspTasks(1);
        }
        mSubmitter.join();
    }

    std::vector<OSTask> mTasks;
    std::thread mSubmitter;
};

TEST_F(TaskPump, GraphicsTaskPostsEventNineThenFourAndOtherTasksOnlyFour) {
    OSMesgQueue q;
    OSMesg slots[8];
    port_osCreateMesgQueue(&q, slots, 8);
    port_osSetEventMesg(OS_EVENT_DP, &q, Msg(9));
    port_osSetEventMesg(OS_EVENT_SP, &q, Msg(4));
    // The first task gives 9 and 4, the audio task and the one of type 7 give one 4 each. Type 7
    // also runs no hook, so the list holds two entries.
    SubmitAndPump({MakeTask(M_GFXTASK, 0x100), MakeTask(M_AUDTASK, 0x200, 64), MakeTask(7, 0x300)});
    std::vector<uint32_t> events;
    OSMesg m;
    while (port_osRecvMesg(&q, &m, OS_MESG_NOBLOCK) == 0) {
        events.push_back(m.data32);
    }
    EXPECT_THAT(events, ElementsAre(9u, 4u, 4u, 4u));
    EXPECT_THAT(Runs::Calls(), ElementsAre("D256", "A512/64"));
}

TEST_F(TaskPump, ConsoleSubmitterHoldsTheTokenAndTheClockStandsStillUntilTheTaskIsDone) {
    // At this speed the retrace period is 0, so only the unfinished task can keep the tick from
    // moving.
    Env("PORT_SPEED", "max");
    std::atomic<bool> submitted{false};
    std::atomic<bool> done{false};
    std::atomic<bool> otherRan{false};
    uint64_t tickBefore = 0;
    uint64_t tickAfter = 0;
    OSTask task = MakeTask(M_GFXTASK, 0x10);
    Start(2, 10, [&] {
        tickBefore = Port_ViTick();
        submitted = true;
        osSpTaskStartGo(&task);
        tickAfter = Port_ViTick();
        EXPECT_FALSE(otherRan.load());
        done = true;
    });
    // Priority 90 beats the submitter's 10, but the thread must stay waiting because the submitter
    // keeps the token while its task is unfinished.
    Start(3, 90, [&] { otherRan = true; });
    port_osCreateViManager(150);
    // submitted is set before the call, so the second condition is needed to know that the task
    // has really been queued.
    Await([&] { return submitted.load() && Port_ZspTaskPending(); });
    // A second of console time passes and the clock looks at the game five more times: it must not move.
    const uint64_t looks = mClock->WaitCount();
    mClock->Advance(1'000'000'000);
    mClock->AwaitWaits(looks + 5);
    EXPECT_FALSE(done.load());
    while (!done.load()) {
        Port::PumpZspTasks();
    }
    EXPECT_EQ(tickAfter, tickBefore);
    Await([&] { return otherRan.load(); });
}

TEST_F(TaskPump, JpegTaskRunsOnTheSubmitterWhenNothingIsOutstanding) {
    OSTask task = MakeTask(M_NJPEGTASK, 0x40, 96);
    std::thread::id submitter;
    Start(2, 10, [&] {
        submitter = std::this_thread::get_id();
        osSpTaskStartGo(&task);
    });
    // Nobody pumps in this test, so the thread can only finish if it runs the task itself.
    AwaitIdle();
    EXPECT_THAT(Runs::Calls(), ElementsAre("J64/96"));
    EXPECT_EQ(Runs::jpegThread, submitter);
}

TEST_F(TaskPump, JpegTaskGoesThroughTheMainThreadWhenAskedTo) {
    Env("PORT_JPEG_ON_WINDOW_THREAD", "1");
    SubmitAndPump({MakeTask(M_NJPEGTASK, 0x40, 96)});
    EXPECT_THAT(Runs::Calls(), ElementsAre("J64/96"));
    // The test thread does the pumping, so the hook must have run here and not on the submitter.
    EXPECT_EQ(Runs::jpegThread, std::this_thread::get_id());
}

struct SkipCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    // How far the console clock is behind; written straight into gClockLagNs, so no real delay is
    // needed.
    int64_t lagNs;
    // Asks for a drawn frame once, before the first task.
    bool mustDrawFirst;
    bool trackDraws;
    int frames;
    // The hook codes in order; frame n carries n as its data, so D3 means that the third frame was
    // drawn.
    std::vector<std::string> expected;
};

class FrameSkipping : public TaskPump, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(FrameSkipping, DrawsOrSkipsGraphicsTasks) {
    const SkipCase& c = GetParam();
    for (auto [name, value] : c.env) {
        Env(name, value);
    }
    Port::Os::gClockLagNs.store(c.lagNs);
    Runs::trackDraws = c.trackDraws;
    if (c.mustDrawFirst) {
        Port_MustDrawThisFrame();
    }
    std::vector<OSTask> tasks;
    for (int i = 1; i <= c.frames; i++) {
        tasks.push_back(MakeTask(M_GFXTASK, static_cast<uintptr_t>(i)));
    }
    SubmitAndPump(std::move(tasks));
    EXPECT_EQ(Runs::Calls(), c.expected);
}

// Longer than one 60 Hz retrace, so frames get skipped. The case with 16'666'667 stays just below
// that limit.
constexpr int64_t kBehind = 20'000'000;

// The lag stays the same through a case. When behind, frames 1 and 2 are skipped, 3 is drawn
// because two in a row is the limit, and 4 is skipped again. A forced draw covers frame 1 only,
// and 2 and 3 are skipped. At speed 3 frames 1 and 4 are drawn, at max speed 1 and 11.
// PORT_RENDER_EVERY overrides the speed's own interval, and 0 acts like 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameSkipping,
    ::testing::Values(
        SkipCase{"OnTimeDrawsEveryFrame", {}, 0, false, false, 3, {"D1", "D2", "D3"}},
        SkipCase{"BehindSkipsAtMostTwoInARow", {}, kBehind, false, false, 4, {"T1", "T2", "D3", "T4"}},
        SkipCase{"JustUnderOnePeriodBehindDrawsAll", {}, 16'666'667, false, false, 2, {"D1", "D2"}},
        SkipCase{"MustDrawWhileBehind", {}, kBehind, true, false, 3, {"D1", "T2", "T3"}},
        SkipCase{
            "RendererInsistsOnSkippedFrame", {}, kBehind, false, true, 2, {"T1", "cancel", "E1", "T2", "cancel", "E2"}},
        SkipCase{"NoFrameSkipSwitch", {{"PORT_NO_FRAME_SKIP", "1"}}, kBehind, false, false, 2, {"D1", "D2"}},
        SkipCase{"SpeedThreeDrawsEveryThird", {{"PORT_SPEED", "3"}}, 0, false, false, 4, {"D1", "T2", "T3", "D4"}},
        SkipCase{"MaxSpeedDrawsEveryTenth",
                 {{"PORT_SPEED", "max"}},
                 0,
                 false,
                 false,
                 11,
                 {"D1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "D11"}},
        SkipCase{"RenderEveryOne", {{"PORT_SPEED", "3"}, {"PORT_RENDER_EVERY", "1"}}, 0, false, false, 2, {"D1", "D2"}},
        SkipCase{
            "RenderEveryZero", {{"PORT_SPEED", "3"}, {"PORT_RENDER_EVERY", "0"}}, 0, false, false, 2, {"D1", "D2"}},
        SkipCase{"RealTimeNeverCatchesUp", {{"PORT_REALTIME", "1"}}, kBehind, false, false, 2, {"D1", "D2"}}),
    CaseName<SkipCase>);

// An exit hook must not return. Throwing brings the status back to the test without ending the
// process.
[[noreturn]] void ThrowExit(int status) {
    throw status;
}

TEST_F(TaskPump, StopFrameDrawsExactlyFinishesTheRecordingAndEndsWithStatusZero) {
    // Static, so that the hook can count without capturing anything; set to 0 again because it
    // keeps its value when the test is repeated.
    static std::atomic<int> finished{0};
    finished = 0;
    Port::OsHooks hooks = Runs::Hooks();
    hooks.checkCapture = [](bool* stop, bool* shot) {
        *stop = true;
        *shot = false;
    };
    hooks.inputFinish = [] { finished++; };
    hooks.exitProcess = ThrowExit;
    Port::SetOsHooks(hooks);
    StderrCapture err;
    OSTask task = MakeTask(M_GFXTASK, 5);
    // Not joined in the test: the exception leaves the pump early, and TearDown frees the
    // submitter if it still waits.
    mSubmitter = std::thread([&] { osSpTaskStartGo(&task); });
    Await([] { return Port_ZspTaskPending(); });
    int status = -1;
    try {
        Port::PumpZspTasks();
    } catch (int s) {
        status = s;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(finished.load(), 1);
    EXPECT_THAT(Runs::Calls(), ElementsAre("D5!"));
    EXPECT_TRUE(err.Contains("[stop] reached frame 0\n"));
}

TEST_F(TaskPump, WaitForTasksAnswersQueuedEmptyAndStopped) {
    EXPECT_FALSE(Port::WaitForZspTasks(1));
    OSTask task = MakeTask(M_AUDTASK, 1);
    mSubmitter = std::thread([&] { osSpTaskStartGo(&task); });
    // The long limit is not meant to run out: the queued task ends the wait.
    EXPECT_TRUE(Port::WaitForZspTasks(60'000));
    Port::StopDevices();
    // The task is still queued, yet the answer is false: the stop counts for more than the queue.
    EXPECT_FALSE(Port::WaitForZspTasks(60'000));
    mSubmitter.join();
    EXPECT_TRUE(Port_ZspTaskPending()) << "stopping does not discard queued tasks";
}

// In lockstep the game waits in the swap until the pump takes it: a pump waiting for tasks is told at once, whether
// the swap comes before or during its wait (the fixture's watchdog ends a wait that sleeps its time out).
TEST_F(TaskPump, ALockstepSwapEndsThePumpsWaitForTasks) {
    int frame = 0;
    std::atomic<bool> swapReturned{false};
    mSubmitter = std::thread([&] {
        port_osViSwapBuffer(&frame);
        swapReturned = true;
    });
    EXPECT_FALSE(Port::WaitForZspTasks(600'000)) << "no task came: the swap ended the wait";
    // The swap returns to the submitter only once it has been taken, so the join must come after
    // this.
    Port::Os::TakePendingSwap();
    mSubmitter.join();
    EXPECT_TRUE(swapReturned.load());
    EXPECT_EQ(port_osViGetCurrentFramebuffer(), &frame);
}

TEST_F(TaskPump, SubmissionTraceLine) {
    Env("PORT_TRACE", "1");
    StderrCapture err;
    SubmitAndPump({MakeTask(M_GFXTASK, 0x20, 0, 5)});
    char line[96];
    // How %p looks depends on the platform, so the expected line is built with the same format.
    std::snprintf(line, sizeof line, "[sp] task type=1 flags=0x5 data=%p\n", reinterpret_cast<void*>(0x20));
    EXPECT_TRUE(err.Contains(line)) << err.Text();
}

TEST_F(TaskPump, PacingTraceSumsTaskTimesPerRetrace) {
    Env("PORT_TRACE_PACING", "1");
    StderrCapture err;
    std::vector<OSTask> tasks(21, MakeTask(M_AUDTASK, 8, 16));
    SubmitAndPump(tasks);
    // The next task then falls into a new retrace, which closes the sum of the 21 tasks before it.
    Port::Os::gTick.store(1);
    SubmitAndPump({MakeTask(M_AUDTASK, 8, 16)});
    EXPECT_TRUE(err.Contains("[task] frame 0: 21 tasks of type 2 took ")) << err.Text();
}

class AsyncTasks : public TaskPump {};

TEST_F(AsyncTasks, RealTimeAsyncSubmitterRunsOnAndMayReuseItsTaskRecord) {
    Env("PORT_REALTIME", "1");
    Env("PORT_ASYNC_TASKS", "1");
    OSTask task = MakeTask(M_GFXTASK, 0x30);
    osSpTaskStartGo(&task); // returns at once
    // The game refills its record for the next frame while the main thread has not started on the first.
    task = MakeTask(M_AUDTASK, 0x99, 8);
    OSTask jpeg = MakeTask(M_NJPEGTASK, 0x31);
    osSpTaskStartGo(&jpeg); // never run on the submitter with async tasks
    EXPECT_TRUE(Port_ZspTaskPending());
    Port::PumpZspTasks();
    // D48 is 0x30, the first data pointer. Had the queue kept only the address of the record, the
    // refilled audio task 0x99 would have run instead.
    EXPECT_THAT(Runs::Calls(), ElementsAre("D48", "J49/0"));
}

TEST_F(AsyncTasks, RealTimeSubmitterGivesUpWaitingAndTheTaskStillRuns) {
    Env("PORT_REALTIME", "1");
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    port_osSetEventMesg(OS_EVENT_SP, &q, Msg(4));
    OSTask task = MakeTask(M_AUDTASK, 0x30, 24);
    osSpTaskStartGo(&task); // nobody pumps: returns after its bounded wait
    EXPECT_TRUE(Port_ZspTaskPending());
    Port::PumpZspTasks();
    EXPECT_THAT(Runs::Calls(), ElementsAre("A48/24"));
    // The event is still posted when the task runs late, after the submitter has gone on.
    EXPECT_EQ(port_osRecvMesg(&q, nullptr, OS_MESG_NOBLOCK), 0);
}

} // namespace
