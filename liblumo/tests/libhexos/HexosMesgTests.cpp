/*
 * Checks the message queues, the event table, the settable clock and the sizes of the console's
 * records. Everything runs on the test's own thread, so a blocking send that really waited on a
 * full queue would hang the test. The event table and the clock are global, so the tests that
 * change them set them back at the end.
 */
#include "liblumo/libhexos/os.h"
#include "liblumo/libhexos/os_mesg.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

OSMesg Msg(u32 value) {
    OSMesg msg{};
    msg.data32 = value;
    return msg;
}

TEST(PlainMesgQueue, JamOnAFullQueueFailsAndLeavesItUnchanged) {
    OSMesg buf[2];
    OSMesgQueue q{};
    osCreateMesgQueue(&q, buf, 2);
    ASSERT_EQ(osSendMesg(&q, Msg(1), OS_MESG_BLOCK), 0);
    ASSERT_EQ(osSendMesg(&q, Msg(2), OS_MESG_BLOCK), 0);
    // Even with OS_MESG_BLOCK a full queue gives -1 at once.
    EXPECT_EQ(osJamMesg(&q, Msg(3), OS_MESG_BLOCK), -1);
    EXPECT_EQ(osSendMesg(&q, Msg(3), OS_MESG_BLOCK), -1);
    EXPECT_EQ(q.validCount, 2);
    // The start index has not moved, so message 1 is still the oldest.
    EXPECT_EQ(q.first, 0);
    OSMesg m;
    ASSERT_EQ(osRecvMesg(&q, &m, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(m.data32, 1u);
}

TEST(PlainMesgQueue, JamPutsTheMessageBeforeTheOldestAndReceiveMayDiscard) {
    OSMesg buf[3];
    OSMesgQueue q{};
    osCreateMesgQueue(&q, buf, 3);
    osSendMesg(&q, Msg(1), OS_MESG_NOBLOCK);
    osJamMesg(&q, Msg(2), OS_MESG_NOBLOCK);
    // The queue holds 2, 1 after the jam; a null destination drops the 2, which leaves 1 for the
    // next receive.
    EXPECT_EQ(osRecvMesg(&q, nullptr, OS_MESG_NOBLOCK), 0);
    OSMesg m;
    ASSERT_EQ(osRecvMesg(&q, &m, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(m.data32, 1u);
    EXPECT_EQ(osRecvMesg(&q, &m, OS_MESG_NOBLOCK), -1);
}

TEST(PlainMesgQueue, EventTableStoresTheBinding) {
    OSMesgQueue q{};
    osSetEventMesg(OS_EVENT_SI, &q, Msg(5));
    EXPECT_EQ(__osEventStateTab[OS_EVENT_SI].queue, &q);
    EXPECT_EQ(__osEventStateTab[OS_EVENT_SI].msg.data32, 5u);
    // q is a local, so the table must not keep its address.
    osSetEventMesg(OS_EVENT_SI, nullptr, Msg(0));
}

TEST(HostTime, SetTimeMakesLaterReadsCountOnFromTheGivenTime) {
    osSetTime(1'000'000);
    const OSTime first = osGetTime();
    const OSTime second = osGetTime();
    EXPECT_GE(first, 1'000'000u);
    // The time is unsigned: a read just below the set time would give a huge difference.
    EXPECT_LT(first - 1'000'000u, OS_CPU_COUNTER * 60) << "no wrap-around below the set time";
    EXPECT_GE(second, first);
    osSetTime(0);
}

TEST(ConsoleRecords, KeepTheSdkLayout) {
    EXPECT_EQ(sizeof(OSMesg), 8u);
    EXPECT_EQ(sizeof(__OSThreadContext), 31 * 8 + 6 * 4 + 16 * 8);
    EXPECT_EQ(offsetof(OSTask_t, data_ptr), 88u); // host pointers are 8 bytes
    EXPECT_EQ(sizeof(OSContStatus), 4u);
}

} // namespace
