/*
 * Calls the console's hardware functions and checks that they return fixed results without doing a
 * device's work. The exception is the VI timer callback, which posts the event bound by
 * osViSetEvent to its queue; the last test binds a queue and then calls the callback directly, as
 * a timer would.
 */
#include "liblumo/libhexos/os_ai.h"
#include "liblumo/libhexos/os_cache.h"
#include "liblumo/libhexos/os_cont.h"
#include "liblumo/libhexos/os_mesg.h"
#include "liblumo/libhexos/os_pi.h"
#include "liblumo/libhexos/os_timer.h"
#include "liblumo/libhexos/os_vi.h"
#include "liblumo/libhexos/os_vm.h"

#include <gtest/gtest.h>

namespace {

TEST(HexosStubs, CacheAndAddressCallsChangeNothing) {
    int value = 5;
    osWritebackDCacheAll();
    osWritebackDCache(&value, sizeof value);
    osInvalDCache(&value, sizeof value);
    osInvalICache(&value, sizeof value);
    osMapTLB(0, 0, &value, 0, 0, -1);
    EXPECT_EQ(value, 5);
    // The address comes back unchanged, at full pointer width.
    EXPECT_EQ(osVirtualToPhysical(&value), reinterpret_cast<uintptr_t>(&value));
}

TEST(HexosStubs, FrameworkDevicesAreInert) {
    EXPECT_EQ(osCartRomInit(), nullptr);
    u8 buffer[4] = {1, 2, 3, 4};
    OSIoMesg request{};
    request.dramAddr = buffer;
    request.size = sizeof buffer;
    // The transfer reports success but copies nothing, so the buffer keeps its 1.
    EXPECT_EQ(osEPiStartDma(nullptr, &request, OS_READ), 0);
    EXPECT_EQ(buffer[0], 1);
    OSTimer timer{};
    EXPECT_EQ(osSetTimer(&timer, 100, 0, nullptr, OSMesg{}), 0);
    // The interval of 100 was not stored: the timer is not armed.
    EXPECT_EQ(timer.value, 0u);
    EXPECT_EQ(osAiGetLength(), 0u);
    EXPECT_EQ(osAiSetNextBuffer(buffer, sizeof buffer), 0);
    EXPECT_EQ(osViGetNextFramebuffer(), nullptr);
    EXPECT_EQ(osViGetCurrentFramebuffer(), nullptr);
    OSViMode mode{};
    // These return nothing to compare; the check is that they can be called with no display behind
    // them.
    osViSetMode(&mode);
    osViSwapBuffer(buffer);
    osViBlack(1);
    osViSetXScale(0.5f);
    osViSetYScale(0.5f);
    osViSetSpecialFeatures(0x40);
}

TEST(HexosStubs, ViTimerPostsTheBoundEventWithoutBlocking) {
    // The binding is global, so one left by another test is cleared first.
    LibHexos::Reset();
    EXPECT_EQ(__vessaViCallback(16, nullptr), 16u); // nothing bound: nothing posted, timer repeats
    // A single slot, so that the second post meets a full queue.
    OSMesg slot[1];
    OSMesgQueue queue{};
    osCreateMesgQueue(&queue, slot, 1);
    OSMesg retrace{};
    retrace.data32 = 0x56545245; // "VTRE"
    osViSetEvent(&queue, retrace, 1);
    EXPECT_EQ(__osEventStateTab[OS_EVENT_VI].queue, &queue);
    EXPECT_EQ(__vessaViCallback(16, nullptr), 16u);
    EXPECT_EQ(__vessaViCallback(16, nullptr), 16u); // full: dropped, not blocked
    EXPECT_EQ(queue.validCount, 1);
    OSMesg got{};
    ASSERT_EQ(osRecvMesg(&queue, &got, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(got.data32, 0x56545245u);
    // queue and slot end with this test, so the binding to them must go first.
    LibHexos::Reset();
}

} // namespace
