/*
 * Checks that taking the runtime apart leaves nothing of one session for the next. The first tests
 * cover the list of shutdowns and its reverse order; the others call Port::ResetRuntime with
 * console threads blocked in various places or with console globals changed. Lumo::StateRecords is
 * the judge: a record is stale once its state differs from program start, and the reset must make
 * it fresh. Because that state is shared by the whole process, tests that need a dirty record
 * confirm it is stale before they reset.
 */
#include "fakes/ScriptedGameThreads.h"
#include "lumo/utils/StateRecords.h"
#include "port/devices/pi_bus.h"
#include "port/engine/module_teardown.h"
#include "port/engine/runtime.h"
#include "port/gfx/memmap.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace OsTesting;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

TEST(ModuleTeardown, RunsTheShutdownsLastAddedFirstAndOnlyOnce) {
    // The lambdas hold this vector by reference, so it is declared before the teardown and
    // outlives it.
    std::vector<std::string> ran;
    Port::ModuleTeardown teardown;
    teardown.Add("lowest", [&] { ran.push_back("lowest"); });
    teardown.Add("middle", [&] { ran.push_back("middle"); });
    teardown.Add("highest", [&] { ran.push_back("highest"); });
    EXPECT_THAT(teardown.Names(), ElementsAre("lowest", "middle", "highest"));

    teardown.RunInReverse();
    // The second run finds an empty list, so each name appears once in the result.
    teardown.RunInReverse();
    EXPECT_THAT(ran, ElementsAre("highest", "middle", "lowest"));
    EXPECT_TRUE(teardown.Names().empty());
}

TEST(ModuleTeardown, AShutdownMayComposeAgainWithoutRunningWhatItAdds) {
    std::vector<std::string> ran;
    Port::ModuleTeardown teardown;
    teardown.Add("first", [&] {
        ran.push_back("first");
        // Adds to the list that is being run. The new entry must neither disturb the run under way
        // nor be run by it; it waits for the next RunInReverse, as Names shows.
        teardown.Add("again", [&] { ran.push_back("again"); });
    });
    teardown.RunInReverse();
    EXPECT_THAT(ran, ElementsAre("first"));
    EXPECT_THAT(teardown.Names(), ElementsAre("again"));
}

// Wherever a console thread is when the runtime is taken apart, it ends first, before any module is reset under it:
// the reset never waits on a thread that runs on.
struct Place {
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture and the flag is passed
    // in. A body raises the flag before its blocking call, because a blocked thread could no
    // longer do so.
    void (*body)(std::atomic<bool>& arrived);
};

// GoogleTest finds this overload by argument type and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const Place& place, std::ostream* out) {
    *out << place.name;
}

// A game loop that ignores a failed receive, as the scheduler's does.
void ReceiveForever() {
    // Queue and slot live on the console thread's own stack, so they are valid only while the
    // thread is in this function.
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    // There is no way out of the loop: the result of the receive is dropped, so an error return
    // alone would just start the next wait. The thread has to be ended from inside the blocking
    // call.
    for (;;) {
        port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
    }
}

class RuntimeReset : public OsTest, public ::testing::WithParamInterface<Place> {};

TEST_P(RuntimeReset, EndsTheConsoleThreadsFirstWhereverTheyAre) {
    std::atomic<bool> arrived{false};
    // The thread uses the test's local flag by reference, so it must have ended before the test
    // returns.
    Start(2, 10, [&] {
        GetParam().body(arrived);
        // Reached when the body returns, be it at once or after its wait was broken off. A thread
        // that gets this far does not finish by itself, so a reset that only wakes it is not
        // enough.
        ReceiveForever();
    });
    // The flag shows that the thread has reached its place, not that it is already blocked there.
    // The reset may therefore meet it just before the wait and has to cope with both.
    Await([&] { return arrived.load(); });
    Port::ResetRuntime();
    EXPECT_TRUE(port_ThreadsIdle());
}

// The first two places block inside a library call, one for the controllers and one for a graphics
// task. The third only raises the flag and blocks afterwards in ReceiveForever.
INSTANTIATE_TEST_SUITE_P(Places, RuntimeReset,
                         ::testing::Values(Place{"WaitingForAControllerRequest",
                                                 [](std::atomic<bool>& arrived) {
                                                     u8 bits = 0;
                                                     OSContStatus status[4] = {};
                                                     arrived = true;
                                                     port_osContInit(nullptr, &bits, status);
                                                 }},
                                           Place{"WaitingForATask",
                                                 [](std::atomic<bool>& arrived) {
                                                     OSTask task{};
                                                     task.t.type = M_GFXTASK;
                                                     arrived = true;
                                                     osSpTaskStartGo(&task);
                                                 }},
                                           Place{"BlockedOnAQueue",
                                                 [](std::atomic<bool>& arrived) { arrived = true; }}),
                         CaseName<Place>);

// A console thread blocked on a queue with storage of its own, an event bound to that queue: the runtime's resets
// leave the threads' record, the token and the event table as at program start.
class ConsoleThreadsRecord : public OsTest {};

TEST_F(ConsoleThreadsRecord, IsFreshAfterTheRuntimeResets) {
    Start(2, 10, [] {
        OSMesgQueue q;
        OSMesg slots[4];
        port_osCreateMesgQueue(&q, slots, 4);
        // Leaves the event table pointing at a queue on this thread's stack. Once the thread has
        // ended, that entry would dangle unless the reset clears the table.
        port_osSetEventMesg(OS_EVENT_SI, &q, Msg(7));
        ReceiveForever();
    });
    // Lets the thread get through its setup and block before the record is looked at. The stale
    // check that follows proves that there was something to reset; without it the last line could
    // pass on a record that was never touched.
    AwaitIdle();
    // This record alone: the clock's is still written by the blocked thread.
    ASSERT_TRUE(Lumo::StateRecords::IsStale("console threads"));

    Port::ResetRuntime();
    // Looks for this one name only, so other records that are stale do not fail the test.
    EXPECT_THAT(Lumo::StateRecords::Stale(), Not(Contains("console threads")));
}

// The runtime's module records, each registered and fresh again after the runtime's resets, whatever the suite's
// earlier tests left in them.
constexpr const char* kRuntimeRecords[] = {"steady clock",
                                           "pacing",
                                           "protected saves",
                                           "save-failure mailbox",
                                           "sound settings",
                                           "stop frame",
                                           "trace loggers",
                                           "controller bits",
                                           "ROM image",
                                           "flash",
                                           "SRAM",
                                           "peripheral bus",
                                           "pads",
                                           "input recording, replay and planner",
                                           "video interface and controllers",
                                           "video interface and controllers, swap",
                                           "console time and retrace clock",
                                           "task pump",
                                           "JPEG task trace",
                                           "audio command lists",
                                           "data lifting",
                                           "address map",
                                           "display-list translator and renderer services",
                                           "text tables",
                                           "text fonts",
                                           "3D words",
                                           "host routines",
                                           "battle logs and HUD anchors",
                                           "interpolation recording",
                                           "in-between picture driver",
                                           "CPU frames, capture schedule and freeze check",
                                           "CPU frames, capture schedule and freeze check, pictures seen",
                                           "CPU frames, capture schedule and freeze check, freeze",
                                           "debug captures, list check and window actions",
                                           "debug captures, list check and window actions, list check",
                                           "debug captures, list check and window actions, window actions",
                                           "cross-check harness",
                                           "touch controls",
                                           "touch controls, taps",
                                           "shader warm-up",
                                           "display and sound settings",
                                           "main loop",
                                           "console threads",
                                           "handheld core",
                                           "audio output",
                                           "audio output, handheld",
                                           "handheld sound unit",
                                           "peripheral bus, console library names",
                                           "console SDK globals",
                                           "address map, console tables"};

TEST(RuntimeRecords, EveryModuleRecordIsFreshAfterTheRuntimeResets) {
    Port::ResetRuntime();
    // Both lists are taken once, after the reset, so every record is judged against the same
    // moment.
    const std::vector<std::string> stale = Lumo::StateRecords::Stale();
    const std::vector<std::string> names = Lumo::StateRecords::Names();
    for (const char* record : kRuntimeRecords) {
        // A record that is not registered could not appear among the stale ones either, so without
        // this check a missing or renamed record would pass the next line unnoticed.
        EXPECT_THAT(names, Contains(record));
        EXPECT_THAT(stale, Not(Contains(record)));
    }
}

// State that the console code links against under the SDK's own names, so kept outside any record: whatever a
// session wrote there, the runtime's resets give the next session as at program start.
struct ConsoleNameCase {
    const char* name;
    // The record expected to notice the write, looked up by its exact name.
    const char* record;
    // Changes a single piece of state, so a failing case points at the one name that was not
    // restored.
    void (*write)();
};

void PrintTo(const ConsoleNameCase& c, std::ostream* out) {
    *out << c.name;
}

class ConsoleNames : public ::testing::TestWithParam<ConsoleNameCase> {};

TEST_P(ConsoleNames, AreFreshAfterTheRuntimeResets) {
    // Clears what earlier tests left behind, so that the stale result below comes from this case's
    // write alone. Without it a write that the record does not notice could still seem to be
    // noticed.
    Port::ResetRuntime();
    GetParam().write();
    // Stops the case if the record missed the write, since the final check would then say nothing
    // about the reset.
    ASSERT_TRUE(Lumo::StateRecords::IsStale(GetParam().record));
    Port::ResetRuntime();
    EXPECT_FALSE(Lumo::StateRecords::IsStale(GetParam().record));
}

// Has static storage, so its address stays valid for as long as a map entry refers to it, and the
// lambdas below can name it without a capture.
uint8_t sMappedBlock[256];

// These three texts must stay equal to the last three entries of kRuntimeRecords, as the records
// are found by name.
constexpr const char* kBusNames = "peripheral bus, console library names";
constexpr const char* kSdkGlobals = "console SDK globals";
constexpr const char* kMapTables = "address map, console tables";

void WriteRegister(unsigned long address, u32 value) {
    // The address is the console's, such as 0x04500004, and port_hw_reg turns it into a place in
    // host memory. Copying the bytes avoids assuming the type or alignment of that place.
    std::memcpy(port_hw_reg(address), &value, sizeof value);
}

// Several cases write at the far end of their state, such as __osFlashID[3] and durmBootID[31],
// because a reset that covered only the first elements would miss them. The register cases do the
// same with the range: 0x04000000 is its first word, and the four bytes at 0x04FFFFFC end right
// before 0x05000000.
INSTANTIATE_TEST_SUITE_P(
    Names, ConsoleNames,
    ::testing::Values(ConsoleNameCase{"LinkedHandle", kBusNames, [] { osEPiLinkHandle(port_osCartRomInit()); }},
                      ConsoleNameCase{"FlashHandler", kBusNames, [] { __osFlashHandler.type = DEVICE_TYPE_FLASH; }},
                      ConsoleNameCase{"FlashMessage", kBusNames, [] { __osFlashMsg.size = 128; }},
                      ConsoleNameCase{"FlashQueue", kBusNames, [] { __osFlashMessageQ.msgCount = 1; }},
                      ConsoleNameCase{"FlashQueueSlot", kBusNames, [] { __osFlashMsgBuf.data32 = 7; }},
                      ConsoleNameCase{"FlashVersion", kBusNames, [] { __osFlashVersion = 2; }},
                      ConsoleNameCase{"FlashIdLastWord", kBusNames, [] { __osFlashID[3] = 0x00C2001Eu; }},
                      ConsoleNameCase{"BootIdentifier", kSdkGlobals, [] { durmBootID[31] = 'V'; }},
                      ConsoleNameCase{"FirstRegister", kSdkGlobals, [] { WriteRegister(0x04000000, 1); }},
                      ConsoleNameCase{"AudioRegister", kSdkGlobals, [] { WriteRegister(0x04500004, 0x2000); }},
                      ConsoleNameCase{"LastRegister", kSdkGlobals, [] { WriteRegister(0x04FFFFFC, 0xFFFFFFFFu); }},
                      ConsoleNameCase{"FirstSegment", kMapTables,
                                      [] {
                                          // Segments 0 and 15 and fragment 239 stand for the ends
                                          // of the map tables. The cases map 256, 16 and 64 bytes,
                                          // none more than sMappedBlock holds.
                                          Memmap_SetSegmentMap(0, reinterpret_cast<uintptr_t>(sMappedBlock),
                                                               sizeof sMappedBlock);
                                      }},
                      ConsoleNameCase{"LastSegment", kMapTables,
                                      [] { Memmap_SetSegmentMap(15, reinterpret_cast<uintptr_t>(sMappedBlock), 16); }},
                      ConsoleNameCase{
                          "LastFragment", kMapTables,
                          [] { Memmap_SetFragmentMap(239, reinterpret_cast<uintptr_t>(sMappedBlock), 64); }}),
    CaseName<ConsoleNameCase>);

} // namespace
