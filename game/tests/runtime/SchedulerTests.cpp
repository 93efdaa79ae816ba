/*
 * Checks the game's task scheduler from submission to the DONE message, along with its retrace
 * clients and reset hooks. A submitted task becomes current or waits in a next slot for a retrace
 * or for the task ahead of it, and is retired with one DONE in its own queue. Tests using RunGame
 * work against the running scheduler and read from Recorder what was executed, while the others
 * call the scheduler's functions directly, some after setting gScheduler's fields by hand. Those
 * must also create the scheduler's queue before anything is posted to it.
 */
#include "fakes/GameFrameFixture.h"

#include "fakes/LogCapture.h"

using namespace FrameTesting;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

class Scheduler : public FrameTest {
protected:
    // data is a made-up number and not a real list; it serves to recognise the task again, as
    // SchedulerStart does with 0x1000.
    static SchedTask MakeTask(u32 type, uintptr_t data) {
        SchedTask task{};
        task.task.t.type = type;
        task.task.t.data_ptr = reinterpret_cast<u64*>(data);
        port_osCreateMesgQueue(&task.queue, &task.mesg, 1);
        return task;
    }

    // "DONE" messages waiting in the task's queue.
    static int DonesWaiting(SchedTask& task) {
        int count = 0;
        OSMesg msg{};
        // Taking the messages out empties the queue, so a later call counts only what has arrived
        // since.
        while (port_osRecvMesg(&task.queue, &msg, OS_MESG_NOBLOCK) == 0) {
            EXPECT_EQ(msg.data32, SCHED_MESG_DONE);
            count++;
        }
        return count;
    }

    // Waits up to `retraces` retraces for the task's "DONE"; false when it never came.
    static bool AwaitDone(SchedTask& task, int retraces) {
        for (int i = 0; i < retraces; i++) {
            // The wait is entered only when a message is already there. A DONE that never comes
            // therefore ends in false and not in a hung test.
            if (task.queue.validCount > 0) {
                return Sched_WaitForTaskMessage(&task) == static_cast<s32>(SCHED_MESG_DONE);
            }
            Port_SpinWait();
        }
        return false;
    }
};

struct SubmitCase {
    const char* name;
    u32 type;
    s32 startNow;
    bool busy; // another graphics task is current
    bool null;
    // Where the task ends up and whether the scheduler hears of it at once.
    enum Slot { Current, NextGfx, NextAudio, Nowhere } slot;
    bool newTaskEvent;
};

class SchedulerSubmit : public Scheduler, public ::testing::WithParamInterface<SubmitCase> {};

TEST_P(SchedulerSubmit, PutsTheTaskWhereItsKindAndTheProcessorsStateSay) {
    const SubmitCase& c = GetParam();
    // No scheduler thread runs in this test, so the queue that Sched_SubmitTask posts to is made
    // here, and its count can be read afterwards.
    port_osCreateMesgQueue(&gScheduler.D_800A9710.queue, gScheduler.D_800A9710.mesgBuf, 16);
    SchedTask other = MakeTask(M_GFXTASK, 0x10);
    SchedTask task = MakeTask(c.type, 0x20);
    // Starting from DONE makes sure that the QUEUED expected further down comes from the
    // submission.
    task.state = SCHED_TASK_DONE;
    if (c.busy) {
        gScheduler.D_800A9710.curGfxTask = &other;
    }
    Fakes::LogCapture log;
    Sched_SubmitTask(c.null ? nullptr : &task, c.startNow);

    SchedTask* const expectedCurrent = c.slot == SubmitCase::Current ? &task : (c.busy ? &other : nullptr);
    EXPECT_EQ(gScheduler.D_800A9710.curGfxTask, expectedCurrent);
    EXPECT_EQ(gScheduler.D_800A9710.nextGfxTask, c.slot == SubmitCase::NextGfx ? &task : nullptr);
    EXPECT_EQ(gScheduler.D_800A9710.nextAudioTask, c.slot == SubmitCase::NextAudio ? &task : nullptr);
    EXPECT_EQ(gScheduler.D_800A9710.queue.validCount, c.newTaskEvent ? 1 : 0);
    EXPECT_EQ(Sched_IsGfxTaskPending(), expectedCurrent != nullptr || c.slot == SubmitCase::NextGfx ? 1 : 0);
    // This holds for the ignored kind 3 as well: its state is set although it lands in no slot.
    if (!c.null) {
        EXPECT_EQ(task.state, SCHED_TASK_QUEUED) << "a submitted record starts over";
    }
    // A JPEG task that has to wait is kept, and said so: dropped, its submitter would wait for ever.
    EXPECT_EQ(log.Contains("JPEG task"), c.type == M_NJPEGTASK && c.busy);
}

// startNow only matters for graphics on an idle processor: JPEG becomes current there without it,
// and audio waits even with it. The scheduler gets an event only in the rows that end in Current.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerSubmit,
    ::testing::Values(
        SubmitCase{"GraphicsWithoutStartNowWaitsForTheRetrace", M_GFXTASK, 0, false, false, SubmitCase::NextGfx, false},
        SubmitCase{"GraphicsWithStartNowOnAnIdleProcessorIsCurrent", M_GFXTASK, 1, false, false, SubmitCase::Current,
                   true},
        SubmitCase{"GraphicsWithStartNowBehindAnotherIsNext", M_GFXTASK, 1, true, false, SubmitCase::NextGfx, false},
        SubmitCase{"JpegOnAnIdleProcessorIsCurrent", M_NJPEGTASK, 0, false, false, SubmitCase::Current, true},
        SubmitCase{"JpegBehindAnotherTaskIsNext", M_NJPEGTASK, 0, true, false, SubmitCase::NextGfx, false},
        SubmitCase{"AudioWaitsForTheRetrace", M_AUDTASK, 1, true, false, SubmitCase::NextAudio, false},
        SubmitCase{"OtherKindIsIgnored", 3, 1, false, false, SubmitCase::Nowhere, false},
        SubmitCase{"NullTaskIsIgnored", M_GFXTASK, 1, false, true, SubmitCase::Nowhere, false}),
    OsTesting::CaseName<SubmitCase>);

// drawnAfterRetrace is the retrace count at the time of the draw: 0 means before any retrace, 1 at
// the first.
struct TaskStartCase {
    const char* name;
    s32 startNow;
    uint64_t drawnAfterRetrace;
};

class SchedulerStart : public Scheduler, public ::testing::WithParamInterface<TaskStartCase> {};

TEST_P(SchedulerStart, GraphicsTaskStartsAtOnceOnlyWhenAskedTo) {
    const TaskStartCase& c = GetParam();
    SchedTask task = MakeTask(M_GFXTASK, 0x1000);
    RunGame([&] {
        Sched_SubmitTask(&task, c.startNow);
        EXPECT_EQ(Sched_WaitForTaskMessage(&task), static_cast<s32>(SCHED_MESG_DONE));
        EXPECT_EQ(Sched_IsGfxTaskPending(), 0);
    });
    const std::vector<Event> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].what, reinterpret_cast<void*>(0x1000));
    EXPECT_EQ(draws[0].tick, c.drawnAfterRetrace);
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerStart,
                         ::testing::Values(TaskStartCase{"StartNowOnAnIdleProcessor", 1, 0},
                                           TaskStartCase{"WithoutStartNowEvenOnAnIdleProcessor", 0, 1}),
                         OsTesting::CaseName<TaskStartCase>);

TEST_F(Scheduler, AudioTaskWaitingAtARetraceRunsBeforeTheGraphicsTask) {
    SchedTask gfx = MakeTask(M_GFXTASK, 0x1000);
    SchedTask audio = MakeTask(M_AUDTASK, 0x2000);
    RunGame([&] {
        // Graphics goes in first and is waited for first, so the order of the recorded events
        // comes from the scheduler alone. Each task has its own queue, where the audio DONE stays
        // until it is read.
        Sched_SubmitTask(&gfx, 0);
        Sched_SubmitTask(&audio, 0);
        Sched_WaitForTaskMessage(&gfx);
        Sched_WaitForTaskMessage(&audio);
    });
    const std::vector<Event> events = Recorder::Instance().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Event::Audio);
    EXPECT_EQ(events[1].kind, Event::Draw);
    EXPECT_EQ(events[0].tick, 1u);
    EXPECT_EQ(events[1].tick, 1u);
}

TEST_F(Scheduler, AudioTaskAtARetraceDuringAGraphicsTaskAsksItToYieldAndStartsWhenItEnds) {
    SchedTask gfx = MakeTask(M_GFXTASK, 0x1000);
    SchedTask audio = MakeTask(M_AUDTASK, 0x2000);
    // Atomic because the console thread sets it while PumpUntil polls it from here.
    std::atomic<bool> done{false};
    // The scheduler's steps, driven one at a time on a console thread: no scheduler thread runs.
    Start(3, 100, [&] {
        port_osCreateMesgQueue(&gScheduler.D_800A9710.queue, gScheduler.D_800A9710.mesgBuf, 16);
        // This is the state of a graphics task in mid-run: it is both current and running, and its
        // display half is outstanding.
        gfx.state = SCHED_TASK_RUNNING;
        gfx.zdpState = SCHED_ZDP_PENDING;
        gScheduler.D_800A9710.curGfxTask = &gfx;
        gScheduler.D_800A9710.runningTask = &gfx;
        Sched_SubmitTask(&audio, 0);

        // The retrace moves the audio task from next to current and marks gfx as yielded, but
        // runningTask stays on gfx until the signal processor's event arrives.
        Sched_HandleRetrace();
        EXPECT_EQ(gfx.state, SCHED_TASK_YIELDED) << "a yield was asked for";
        EXPECT_EQ(gScheduler.D_800A9710.curAudioTask, &audio);
        EXPECT_EQ(gScheduler.D_800A9710.runningTask, &gfx) << "the audio task waits";

        // Display completion alone retires nothing. The signal processor's event supplies the
        // second half, sends DONE and hands the processor to the audio task in the same call.
        Sched_HandleZdpEvent();
        EXPECT_EQ(DonesWaiting(gfx), 0);
        Sched_HandleZspEvent(); // the graphics task could not yield: it ran to its end
        EXPECT_EQ(DonesWaiting(gfx), 1);
        EXPECT_EQ(gfx.state, SCHED_TASK_DONE);
        EXPECT_EQ(gScheduler.D_800A9710.curGfxTask, nullptr);
        EXPECT_EQ(gScheduler.D_800A9710.runningTask, &audio);
        done = true;
    });
    PumpUntil([&] { return done.load(); });
    EXPECT_EQ(Recorder::Instance().Of(Event::Audio).size(), 1u);
}

struct DoneCase {
    const char* name;
    bool displayFirst;
};

class SchedulerDone : public Scheduler, public ::testing::WithParamInterface<DoneCase> {};

TEST_P(SchedulerDone, GraphicsTaskHearsDoneOnceWhenBothProcessorsAreFinished) {
    port_osCreateMesgQueue(&gScheduler.D_800A9710.queue, gScheduler.D_800A9710.mesgBuf, 16);
    SchedTask gfx = MakeTask(M_GFXTASK, 0x1000);
    gfx.state = SCHED_TASK_RUNNING;
    gfx.zdpState = SCHED_ZDP_PENDING;
    gScheduler.D_800A9710.curGfxTask = &gfx;
    gScheduler.D_800A9710.runningTask = &gfx;

    // After the first event gfx must stay current and get no message, whichever half it was; the
    // second event retires it.
    GetParam().displayFirst ? Sched_HandleZdpEvent() : Sched_HandleZspEvent();
    EXPECT_EQ(DonesWaiting(gfx), 0);
    EXPECT_EQ(gScheduler.D_800A9710.curGfxTask, &gfx);
    GetParam().displayFirst ? Sched_HandleZspEvent() : Sched_HandleZdpEvent();
    EXPECT_EQ(DonesWaiting(gfx), 1);
    EXPECT_EQ(gScheduler.D_800A9710.curGfxTask, nullptr);
    EXPECT_EQ(gScheduler.D_800A9710.runningTask, nullptr);
    // Both slots are null by now, so these events find no task and must not send a DONE through an
    // old pointer.
    Sched_HandleZdpEvent();
    Sched_HandleZspEvent();
    EXPECT_EQ(DonesWaiting(gfx), 0) << "late events of a retired task";
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerDone,
                         ::testing::Values(DoneCase{"DisplayProcessorFirst", true},
                                           DoneCase{"SignalProcessorFirst", false}),
                         OsTesting::CaseName<DoneCase>);

TEST_F(Scheduler, EveryGraphicsTaskOfTheTaskPumpHearsDoneExactlyOnce) {
    SchedTask gfx = MakeTask(M_GFXTASK, 0x1000);
    int dones = 0;
    RunGame([&] {
        for (int i = 0; i < 5; i++) {
            // i % 2 gives 0, 1, 0, 1, 0, so one record goes through both ways of starting, three
            // times without startNow and twice with it.
            Sched_SubmitTask(&gfx, i % 2);
            EXPECT_TRUE(AwaitDone(gfx, 4));
            dones++;
            // One more retrace gives a duplicate DONE time to show up before the record is used
            // again.
            Port_SpinWait();
            EXPECT_EQ(gfx.queue.validCount, 0) << "no second DONE";
        }
    });
    EXPECT_EQ(dones, 5);
    EXPECT_EQ(Draws().size(), 5u);
}

TEST_F(Scheduler, JpegTaskSubmittedBehindACurrentTaskStillRunsAndAnswers) {
    SchedTask gfx = MakeTask(M_GFXTASK, 0x1000);
    SchedTask jpeg = MakeTask(M_NJPEGTASK, 0x3000);
    Fakes::LogCapture log;
    bool jpegDone = false;
    RunGame([&] {
        // Above the scheduler, so that both submissions come before it starts the first: the graphics task is
        // current when the JPEG task arrives.
        osSetThreadPri(nullptr, 110);
        Sched_SubmitTask(&gfx, 1);
        Sched_SubmitTask(&jpeg, 0);
        // Dropping to 20 lets the scheduler run, and by then it finds both submissions made.
        osSetThreadPri(nullptr, 20);
        EXPECT_TRUE(AwaitDone(gfx, 4));
        jpegDone = AwaitDone(jpeg, 8);
    });
    EXPECT_TRUE(jpegDone) << "the JPEG task's submitter would have waited for ever";
    EXPECT_EQ(Recorder::Instance().Of(Event::Jpeg).size(), 1u);
    EXPECT_TRUE(log.Contains("JPEG task"));
}

TEST_F(Scheduler, ClientsHearEveryRetraceInOrderAndAFullQueueDropsTheRest) {
    SchedClient first{};
    SchedClient second{};
    std::vector<uint64_t> heard;
    s32 dropped = 0;
    RunGame([&] {
        port_osCreateMesgQueue(&first.queue, first.mesgBuf, 4);
        port_osCreateMesgQueue(&second.queue, second.mesgBuf, 4);
        Sched_AddClient(&first);
        Sched_AddClient(&second);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(SchedClient_WaitMessage(&first), static_cast<s32>(SCHED_MESG_VTRE));
            heard.push_back(Port_ViTick());
        }
        // The second client has read nothing for eight retraces. dropped counts the messages its
        // queue kept, 4 of 8; the others found it full.
        while (SchedClient_PollMessage(&second) == static_cast<s32>(SCHED_MESG_VTRE)) {
            dropped++;
        }
    });
    ASSERT_EQ(heard.size(), 8u);
    for (size_t i = 1; i < heard.size(); i++) {
        EXPECT_EQ(heard[i], heard[i - 1] + 1) << "retrace " << i;
    }
    EXPECT_EQ(dropped, 4) << "the second client's four slots";
}

TEST_F(Scheduler, PollingAnEmptyClientAnswersNullAtOnce) {
    SchedClient client{};
    port_osCreateMesgQueue(&client.queue, client.mesgBuf, 4);
    // The literal here and SCHED_MESG_NULL at the end expect the same answer, which pins the
    // constant's value.
    EXPECT_EQ(static_cast<u32>(SchedClient_PollMessage(&client)), 0x4E554C4Cu);
    Sched_AddClient(&client);
    Sched_BroadcastMessage(static_cast<s32>(SCHED_MESG_VTRE));
    EXPECT_EQ(static_cast<u32>(SchedClient_PollMessage(&client)), SCHED_MESG_VTRE);
    EXPECT_EQ(static_cast<u32>(SchedClient_PollMessage(&client)), SCHED_MESG_NULL);
}

struct RemoveCase {
    const char* name;
    int removed; // index into the three clients; 3 is one never added
    std::vector<int> left;
};

class SchedulerClients : public Scheduler, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(SchedulerClients, RemovingUnlinksOnlyARegisteredClient) {
    // None of the clients gets a queue, because nothing is sent to them and only the links are
    // examined.
    SchedClient clients[4] = {};
    for (int i = 0; i < 3; i++) {
        Sched_AddClient(&clients[i]);
    }
    Sched_RemoveClient(&clients[GetParam().removed]);
    std::vector<int> left;
    // Walking next gives the order of adding, and c - clients turns each node back into its index:
    // removing the middle one leaves 0, 2.
    for (SchedClient* c = gScheduler.D_800A9710.clients; c != nullptr; c = c->next) {
        left.push_back(static_cast<int>(c - clients));
    }
    EXPECT_EQ(left, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerClients,
                         ::testing::Values(RemoveCase{"First", 0, {1, 2}}, RemoveCase{"Middle", 1, {0, 2}},
                                           RemoveCase{"Last", 2, {0, 1}}, RemoveCase{"Unknown", 3, {0, 1, 2}}),
                         OsTesting::CaseName<RemoveCase>);

TEST_F(Scheduler, PreResetCountdownClimbsOncePerRetraceToThirty) {
    SchedClient client{};
    s16 atEvent = 0;
    std::vector<s16> counts;
    RunGame([&] {
        port_osCreateMesgQueue(&client.queue, client.mesgBuf, 4);
        Sched_AddClient(&client);
        // Starting right after a retrace leaves time to read the counter before the next one, so
        // atEvent holds the event's own 1.
        SchedClient_WaitMessage(&client);
        port_PostEvent(OS_EVENT_PRENMI);
        osYieldThread(); // the scheduler takes the event
        atEvent = gScheduler.D_800A9710.preNmiCounter;
        for (int i = 0; i < 32; i++) {
            SchedClient_WaitMessage(&client);
            counts.push_back(gScheduler.D_800A9710.preNmiCounter);
        }
    });
    EXPECT_EQ(atEvent, 1);
    std::vector<s16> expected;
    for (int i = 0; i < 32; i++) {
        // The event already made the counter 1, so the first retrace gives 2; 30 is reached at i =
        // 28 and then held for the last three.
        expected.push_back(static_cast<s16>(std::min(2 + i, 30)));
    }
    EXPECT_THAT(counts, ElementsAreArray(expected));
}

// The hooks capture nothing, so they report through this variable. It outlives a test and is
// therefore cleared before use.
std::vector<int> gResetCalls;

TEST_F(Scheduler, ResetButtonRunsTheAddedHooksInOrderAndRefusesOneTooMany) {
    static constexpr SchedResetHook kHooks[] = {[] { gResetCalls.push_back(0); }, [] { gResetCalls.push_back(1); },
                                                [] { gResetCalls.push_back(2); }, [] { gResetCalls.push_back(3); }};
    gResetCalls.clear();
    for (SchedResetHook hook : kHooks) {
        // Four hooks fill the list, so the fifth is refused with a log line and its 4 must not
        // appear in gResetCalls.
        Sched_AddResetHook(hook);
    }
    Fakes::LogCapture log;
    Sched_AddResetHook([] { gResetCalls.push_back(4); });
    EXPECT_TRUE(log.Contains("one more is ignored"));
    Sched_HandlePreNMI();
    EXPECT_THAT(gResetCalls, ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(gScheduler.D_800A9710.preNmiCounter, 1);

    // A reset of the program forgets them: the threads add theirs again when they start.
    ::Scheduler::Reset();
    // The leading :: in the call above is needed, as plain Scheduler names the test fixture here.
    gResetCalls.clear();
    Sched_HandlePreNMI();
    EXPECT_TRUE(gResetCalls.empty());
}

} // namespace
