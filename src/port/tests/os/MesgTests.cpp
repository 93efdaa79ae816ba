/*
 * Checks message queues as seen by scripted game threads, by the test's own host thread and by
 * interrupt posts. Game threads block on a full or empty queue and are scheduled by priority, a
 * larger number going first. A host send never waits for room, while a blocking host receive
 * polls. Threads write to a shared journal whose order is the evidence, so tests wait for the
 * threads to go idle, or for an expected entry count, before comparing it.
 */
#include "fakes/ScriptedGameThreads.h"

#include "liblumo/libhexos/os_mesg.h"

#include <cstring>

using namespace OsTesting;
using ::testing::ElementsAre;

namespace {

// The shared queue has a single slot, so one message fills it and the next send meets a full
// queue.
class MessageQueues : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        port_osCreateMesgQueue(&mQueue, mBuf, 1);
    }
    OSMesgQueue mQueue{};
    // Four entries although the shared queue uses one: tests also pass this array when creating
    // three-slot queues. These keep their messages elsewhere, so they do not disturb the shared
    // slot.
    OSMesg mBuf[4]{};
};

TEST_F(MessageQueues, NonBlockingReceiveOnAnEmptyQueueFailsAndChangesNothing) {
    // The 99 is a marker: a failed receive that stored something would overwrite it.
    OSMesg out = Msg(99);
    EXPECT_EQ(port_osRecvMesg(&mQueue, &out, OS_MESG_NOBLOCK), -1);
    EXPECT_EQ(out.data32, 99u);
    EXPECT_EQ(mQueue.validCount, 0);
    EXPECT_EQ(mQueue.first, 0);
}

// The host thread is not a scheduled game thread, so a blocking send or jam gets -1 instead of
// waiting for room. Callers on that side must check the result.
TEST_F(MessageQueues, HostSendToAFullQueueFailsEvenWhenAskedToBlock) {
    EXPECT_EQ(port_osSendMesg(&mQueue, Msg(1), OS_MESG_BLOCK), 0);
    EXPECT_EQ(port_osSendMesg(&mQueue, Msg(2), OS_MESG_BLOCK), -1);
    EXPECT_EQ(port_osJamMesg(&mQueue, Msg(3), OS_MESG_BLOCK), -1);
    EXPECT_EQ(mQueue.validCount, 1);
}

TEST_F(MessageQueues, ConsoleSendToAFullQueueBlocksUntilAReceiveMakesRoom) {
    // Fills the only slot, so that thread 2's send has to wait.
    port_osSendMesg(&mQueue, Msg(1), OS_MESG_NOBLOCK);
    Start(2, 10, [&] {
        mJournal.Add("send blocks");
        port_osSendMesg(&mQueue, Msg(2), OS_MESG_BLOCK);
        mJournal.Add("send done");
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("send blocks"));
    Start(3, 5, [&] {
        OSMesg m;
        port_osRecvMesg(&mQueue, &m, OS_MESG_BLOCK);
        mJournal.Add("got " + std::to_string(m.data32));
        port_osRecvMesg(&mQueue, &m, OS_MESG_BLOCK);
        mJournal.Add("got " + std::to_string(m.data32));
    });
    AwaitIdle();
    // The woken sender (priority 10) runs before the receiver (5) continues.
    EXPECT_THAT(mJournal.Entries(), ElementsAre("send blocks", "send done", "got 1", "got 2"));
}

// A jam puts its message at the front: after sends of 1 and 2, jamming 3 makes the order 3, 1, 2.
TEST_F(MessageQueues, JammedMessageComesOutFirst) {
    OSMesgQueue q;
    port_osCreateMesgQueue(&q, mBuf, 3);
    port_osSendMesg(&q, Msg(1), OS_MESG_NOBLOCK);
    port_osSendMesg(&q, Msg(2), OS_MESG_NOBLOCK);
    port_osJamMesg(&q, Msg(3), OS_MESG_NOBLOCK);
    std::vector<uint32_t> got;
    OSMesg m;
    while (port_osRecvMesg(&q, &m, OS_MESG_NOBLOCK) == 0) {
        got.push_back(m.data32);
    }
    EXPECT_THAT(got, ElementsAre(3u, 1u, 2u));
}

// Code that inspects stored messages has to go through the queue's own msg pointer. With three
// slots the array passed in keeps its 5s even after a send.
TEST_F(MessageQueues, OneSlotQueueUsesTheCallersBufferAndLargerOnesDoNot) {
    OSMesg one[1] = {};
    OSMesgQueue small;
    port_osCreateMesgQueue(&small, one, 1);
    port_osSendMesg(&small, Msg(0xABCD), OS_MESG_NOBLOCK);
    EXPECT_EQ(small.msg, one);
    EXPECT_EQ(one[0].data32, 0xABCDu);

    OSMesg three[3] = {Msg(5), Msg(5), Msg(5)};
    OSMesgQueue big;
    port_osCreateMesgQueue(&big, three, 3);
    port_osSendMesg(&big, Msg(0x1234), OS_MESG_NOBLOCK);
    EXPECT_NE(big.msg, three);
    for (const OSMesg& m : three) {
        EXPECT_EQ(m.data32, 5u);
    }
}

TEST_F(MessageQueues, WaitersAreServedByPriorityThenByWaitingTime) {
    OSMesgQueue q;
    port_osCreateMesgQueue(&q, mBuf, 3);
    for (auto [id, pri] : {std::pair{2, 10}, std::pair{3, 10}, std::pair{4, 20}}) {
        // The id is copied because the thread goes on after this loop step has ended; a reference
        // would outlive the variable.
        Start(id, pri, [&, id = id] {
            port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
            mJournal.Add("t" + std::to_string(id));
        });
    }
    AwaitIdle();
    for (int i = 0; i < 3; i++) {
        port_PostMesgFromIrq(&q, Msg(i));
        // Wait for each entry before posting again, so that every message wakes one waiter on its
        // own. Priority 20 comes first (t4), then the two at 10 in the order they began to wait
        // (t2, t3).
        Await([&] { return mJournal.Size() == static_cast<size_t>(i + 1); });
        AwaitIdle();
    }
    EXPECT_THAT(mJournal.Entries(), ElementsAre("t4", "t2", "t3"));
}

struct HandOverCase {
    const char* name;
    OSPri receiverPri;
    std::vector<std::string> expected;
};

class SendToWaitingReceiver : public OsTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(SendToWaitingReceiver, ReceiverRunsFirstOnlyWhenStrictlyHigher) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    Start(3, GetParam().receiverPri, [&] {
        port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
        mJournal.Add("receiver");
    });
    // The receiver must already be waiting when the sender starts, or there would be no hand-over
    // to observe.
    AwaitIdle();
    Start(2, 50, [&] {
        port_osSendMesg(&q, Msg(1), OS_MESG_BLOCK);
        mJournal.Add("sender continues");
    });
    AwaitIdle();
    EXPECT_EQ(mJournal.Entries(), GetParam().expected);
}

// The sender has priority 50. A receiver at 60 takes over inside the send, but one at 50 has to
// wait until the sender is finished.
INSTANTIATE_TEST_SUITE_P(Priorities, SendToWaitingReceiver,
                         ::testing::Values(HandOverCase{"Higher", 60, {"receiver", "sender continues"}},
                                           HandOverCase{"Equal", 50, {"sender continues", "receiver"}}),
                         CaseName<HandOverCase>);

// A post from outside does not preempt: the receiver at 90 stays waiting while the holder at 10
// runs, and gets its turn when the holder blocks.
TEST_F(MessageQueues, InterruptPostWhileAThreadRunsWakesTheReceiverOnlyWhenTheHolderBlocks) {
    // Nothing is ever sent here; the queue exists so that the holder has something to block on.
    OSMesgQueue block;
    OSMesg slot;
    port_osCreateMesgQueue(&block, &slot, 1);
    Start(3, 90, [&] {
        port_osRecvMesg(&mQueue, nullptr, OS_MESG_BLOCK);
        mJournal.Add("receiver");
    });
    AwaitIdle();
    std::atomic<bool> posted{false};
    std::atomic<bool> running{false};
    Start(2, 10, [&] {
        running = true;
        // Spins without an emulated blocking call, so the holder keeps its turn while the message
        // is posted.
        Await([&] { return posted.load(); });
        mJournal.Add("holder goes on");
        port_osRecvMesg(&block, nullptr, OS_MESG_BLOCK);
    });
    Await([&] { return running.load(); });
    port_PostMesgFromIrq(&mQueue, Msg(1));
    posted = true;
    Await([&] { return mJournal.Size() == 2; });
    EXPECT_THAT(mJournal.Entries(), ElementsAre("holder goes on", "receiver"));
}

// The post returns nothing, so the loss shows only on receiving: message 1 is kept, 2 is gone, and
// the null queue is ignored.
TEST_F(MessageQueues, InterruptPostToAFullQueueDropsTheMessage) {
    port_PostMesgFromIrq(&mQueue, Msg(1));
    port_PostMesgFromIrq(&mQueue, Msg(2));
    port_PostMesgFromIrq(nullptr, Msg(3));
    OSMesg m;
    ASSERT_EQ(port_osRecvMesg(&mQueue, &m, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(m.data32, 1u);
    EXPECT_EQ(port_osRecvMesg(&mQueue, &m, OS_MESG_NOBLOCK), -1);
}

TEST_F(MessageQueues, WakeQueueWakesAReceiverOnlyWhenAMessageIsHeld) {
    Start(2, 10, [&] {
        port_osRecvMesg(&mQueue, nullptr, OS_MESG_BLOCK);
        mJournal.Add("woken");
    });
    AwaitIdle();
    port_WakeQueue(&mQueue);
    AwaitIdle();
    EXPECT_EQ(mJournal.Size(), 0u);
    // A message written into the ring behind the emulation's back, then announced.
    mQueue.msg[0] = Msg(4);
    // The count is what announces the message: the same wake call did nothing above while it was
    // 0.
    mQueue.validCount = 1;
    port_WakeQueue(&mQueue);
    Await([&] { return mJournal.Size() == 1; });
}

// Pairs the size asked for with the number of bytes that really get stored. They differ for 3, an
// unsupported width that stores a single byte.
struct SizedCase {
    int bytes;
    size_t written;
};

std::string SizedName(const ::testing::TestParamInfo<SizedCase>& param) {
    return "Bytes" + std::to_string(param.param.bytes);
}

class SizedReceive : public OsTest, public ::testing::WithParamInterface<SizedCase> {};

TEST_P(SizedReceive, StoresOnlyTheLowBytesOfTheMessage) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    OSMesg msg{};
    // All eight bytes differ, so a wrong width or offset shows up. On a little-endian host a size
    // of 2 stores 88 77.
    msg.ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1122334455667788ULL));
    port_osSendMesg(&q, msg, OS_MESG_NOBLOCK);
    unsigned char dst[8];
    // The filler does not occur in the message, so a write past the requested size is caught by
    // comparing all eight bytes.
    std::memset(dst, 0xEE, sizeof dst);
    ASSERT_EQ(port_osRecvMesgSz(&q, dst, OS_MESG_NOBLOCK, GetParam().bytes), 0);
    unsigned char expected[8];
    std::memset(expected, 0xEE, sizeof expected);
    std::memcpy(expected, &msg, GetParam().written);
    EXPECT_EQ(std::memcmp(dst, expected, sizeof dst), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizedReceive,
                         ::testing::Values(SizedCase{1, 1}, SizedCase{2, 2}, SizedCase{3, 1}, SizedCase{4, 4},
                                           SizedCase{8, 8}),
                         SizedName);

// The queue is empty for both calls, so each returns -1, with a usable destination as well as with
// null.
TEST_F(MessageQueues, SizedReceiveStoresNothingOnFailure) {
    uint32_t dst = 0x5A5A5A5A;
    EXPECT_EQ(port_osRecvMesgSz(&mQueue, &dst, OS_MESG_NOBLOCK, 4), -1);
    EXPECT_EQ(dst, 0x5A5A5A5Au);
    EXPECT_EQ(port_osRecvMesgSz(&mQueue, nullptr, OS_MESG_NOBLOCK, 4), -1);
}

// The event delivers the message given when it was bound, here 0x44, and the binding can also be
// read back from the event table.
TEST_F(MessageQueues, PostedEventReachesTheBoundQueue) {
    port_osSetEventMesg(OS_EVENT_SP, &mQueue, Msg(0x44));
    port_PostEvent(OS_EVENT_SP);
    port_PostEvent(OS_EVENT_DP); // unbound: nothing
    OSMesg m;
    ASSERT_EQ(port_osRecvMesg(&mQueue, &m, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(m.data32, 0x44u);
    EXPECT_EQ(__osEventStateTab[OS_EVENT_SP].queue, &mQueue);
}

// Holds whichever side is first: the message is either already there or arrives while the host
// thread polls.
TEST_F(MessageQueues, HostReceivePollsUntilAMessageArrives) {
    OSMesg m{};
    Start(2, 10, [&] { port_osSendMesg(&mQueue, Msg(8), OS_MESG_BLOCK); });
    ASSERT_EQ(port_osRecvMesg(&mQueue, &m, OS_MESG_BLOCK), 0);
    EXPECT_EQ(m.data32, 8u);
}

TEST_F(MessageQueues, TraceLinesNameSendsReceivesAndBlocks) {
    Env("PORT_TRACE", "1");
    Env("PORT_TRACE_OPS", "1");
    ::testing::internal::CaptureStderr();
    Start(6, 10, [&] { port_osRecvMesg(&mQueue, nullptr, OS_MESG_BLOCK); });
    // Thread 6 has to be blocked before the send, or its "blocks on recv" line might never be
    // written.
    AwaitIdle();
    port_osSendMesg(&mQueue, Msg(1), OS_MESG_NOBLOCK);
    // Lets the woken thread settle before the capture ends, so its output is included.
    AwaitIdle();
    const std::string err = ::testing::internal::GetCapturedStderr();
    char expect[64];
    // The expected text is built at run time because it contains the queue's address. Calls from
    // the host thread are traced with the id -1.
    std::snprintf(expect, sizeof expect, "[os] thread 6 blocks on recv %p\n", static_cast<void*>(&mQueue));
    EXPECT_NE(err.find(expect), std::string::npos) << err;
    std::snprintf(expect, sizeof expect, "[op] t-1 send %p\n", static_cast<void*>(&mQueue));
    EXPECT_NE(err.find(expect), std::string::npos) << err;
    std::snprintf(expect, sizeof expect, "[op] t6 recv %p\n", static_cast<void*>(&mQueue));
    EXPECT_NE(err.find(expect), std::string::npos) << err;
}

} // namespace
