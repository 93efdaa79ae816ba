/*
 * Exercises the emulated video output, the speed and lockstep switches, and controller start-up,
 * rumble and reads. The video tests call the functions from the test's own thread and then look at
 * the shared swap state, holding its lock while they do. A swap hands a buffer over as pending,
 * and the display side's take makes it the current one. Controller requests go the other way: a
 * game thread asks, and the main thread answers when it processes init requests or pumps the deck.
 * The environment switches steer timing, so a test sets them before the call that depends on them.
 */
#include "fakes/ScriptedGameThreads.h"

#include "fakes/InputSetup.h"
#include "fakes/ScopedEnv.h"
#include "fakes/ScriptedMappings.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/controllerbridge.h"
#include "liblumo/controller/ControlDeck.h"
#include "liblumo/libhexos/os_cont.h"
#include "lumo/controller/controldevice/controller/Controller.h"
#include "lumo/controller/controldevice/controller/ControllerRumble.h"
#include "lumo_box/Env.h"
#include "port/os/os_devices.h"

#include <nlohmann/json.hpp>

#include <cmath>

using namespace OsTesting;
using ::testing::ElementsAre;

namespace {

class VideoInterface : public OsTest {};

// The answer stays -1 while fewer than two different buffers have been seen. Noting null does not
// count, nor does swapping the same buffer twice. Once b is noted as well, both known buffers give
// 1 and a stranger gives 0.
TEST_F(VideoInterface, FrameBufferStateIsUndecidedUntilTwoBuffersAreKnown) {
    int a = 0;
    int b = 0;
    int other = 0;
    Port_NoteFrameBuffer(nullptr);
    EXPECT_EQ(Port_ViFrameBufferState(&a), -1);
    Env("PORT_REALTIME", "1"); // swaps return at once
    port_osViSwapBuffer(&a);
    EXPECT_EQ(Port_ViFrameBufferState(&a), -1);
    port_osViSwapBuffer(&a);
    EXPECT_EQ(Port_ViFrameBufferState(&a), -1);
    Port_NoteFrameBuffer(&b);
    EXPECT_EQ(Port_ViFrameBufferState(&a), 1);
    EXPECT_EQ(Port_ViFrameBufferState(&b), 1);
    EXPECT_EQ(Port_ViFrameBufferState(&other), 0);
}

struct DeviceScaleCase {
    float scale;
    float stored;
};

class XScale : public OsTest, public ::testing::WithParamInterface<DeviceScaleCase> {};

TEST_P(XScale, KeepsOnlyScalesStrictlyBetweenATenthAndOne) {
    port_osViSetXScale(GetParam().scale);
    std::lock_guard lock(Port::Os::gSwapLock);
    EXPECT_EQ(Port::Os::gSwap.xScale, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Scales, XScale,
                         ::testing::Values(DeviceScaleCase{0.5f, 0.5f}, DeviceScaleCase{0.1f, 1.0f},
                                           DeviceScaleCase{1.0f, 1.0f}, DeviceScaleCase{1.5f, 1.0f},
                                           DeviceScaleCase{-0.5f, 1.0f}, DeviceScaleCase{0.99f, 0.99f}));

TEST_F(VideoInterface, SetModeClearsLineRepeatAndBlackIsRecorded) {
    port_osViRepeatLine(1);
    osViRepeatLine(1);
    // The 3 shows that a nonzero value other than 1 also counts as black.
    port_osViBlack(3);
    {
        // The inner scope lets go of the lock before the mode call below, which changes the same
        // state.
        std::lock_guard lock(Port::Os::gSwapLock);
        EXPECT_TRUE(Port::Os::gSwap.repeatLine);
        EXPECT_TRUE(Port::Os::gSwap.black);
    }
    port_osViSetMode(nullptr);
    std::lock_guard lock(Port::Os::gSwapLock);
    EXPECT_FALSE(Port::Os::gSwap.repeatLine);
}

// The swap runs on its own thread because in lockstep it waits for the display side, a part this
// thread plays by taking the buffer.
TEST_F(VideoInterface, LockstepSwapReturnsOnceTheDisplaySideTookTheBuffer) {
    int fb = 0;
    std::atomic<bool> returned{false};
    std::thread game([&] {
        port_osViSwapBuffer(&fb);
        returned = true;
    });
    // Taking before the swap has stored its buffer would find nothing to take, so wait for the
    // pending pointer first.
    Await([] {
        std::lock_guard lock(Port::Os::gSwapLock);
        return Port::Os::gSwap.pending != nullptr;
    });
    Port::Os::TakePendingSwap();
    game.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(port_osViGetCurrentFramebuffer(), &fb);
}

// Giving up the wait does not withdraw the buffer: it stays pending, and the current framebuffer
// stays null because only a take moves it on.
TEST_F(VideoInterface, LockstepSwapThatNobodyTakesStillReturns) {
    int fb = 0;
    port_osViSwapBuffer(&fb); // bounded wait, no display side
    EXPECT_EQ(port_osViGetCurrentFramebuffer(), nullptr);
    std::lock_guard lock(Port::Os::gSwapLock);
    EXPECT_EQ(Port::Os::gSwap.pending, &fb);
}

struct SpeedCase {
    const char* name;
    std::optional<std::string> value;
    double speed;
};

class SpeedSwitch : public OsTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedSwitch, ParsesAsSpecified) {
    Env("PORT_SPEED", GetParam().value);
    EXPECT_EQ(Port_Speed(), GetParam().speed);
}

// Positive numbers below 1 are raised to 1, so 0.5 gives 1.0. Zero, negatives and text that is no
// number give 1e6, the same as "max", whereas "nan" gives 1.0.
INSTANTIATE_TEST_SUITE_P(Values, SpeedSwitch,
                         ::testing::Values(SpeedCase{"Unset", std::nullopt, 1.0}, SpeedCase{"Two", "2", 2.0},
                                           SpeedCase{"Half", "0.5", 1.0}, SpeedCase{"Zero", "0", 1e6},
                                           SpeedCase{"Negative", "-3", 1e6}, SpeedCase{"Text", "abc", 1e6},
                                           SpeedCase{"Max", "max", 1e6}, SpeedCase{"NotANumber", "nan", 1.0},
                                           SpeedCase{"Fraction", "2.5", 2.5}),
                         CaseName<SpeedCase>);

// Lockstep is the default. The switch takes effect even after an earlier call, so the first answer
// is not kept for good.
TEST_F(VideoInterface, LockstepUnlessRealTimeIsSet) {
    EXPECT_TRUE(Port_Lockstep());
    Env("PORT_REALTIME", "");
    EXPECT_FALSE(Port_Lockstep());
}

// The console's deck over a fake window, with a rumble mapping on every port that notes what it is asked.
struct DeckSetup {
    DeckSetup() {
        for (uint8_t port = 0; port < 4; port++) {
            Rumbles[port] =
                std::make_shared<Fakes::RecordingRumbleMapping>(port, "P" + std::to_string(port) + "-recording");
            Deck->GetControllerByPort(port)->GetRumble()->AddRumbleMapping(Rumbles[port]);
        }
    }
    // Writing the pads is also what carries waiting rumble requests to the mappings; the pad
    // contents themselves are thrown away.
    void Pump() {
        OSContPad pads[4] = {};
        Deck->WriteToPad(pads);
    }

    // Must stay declared above the deck, which is built from its window and variables; the
    // constructor body then needs the finished deck to attach the mappings.
    Fakes::InputSetup<> Services;
    std::shared_ptr<Vessa::ControlDeck> Deck =
        Services.AddDeck(std::make_shared<Vessa::ControlDeck>(Services.Window, Services.Cvars));
    std::shared_ptr<Fakes::RecordingRumbleMapping> Rumbles[4];
};

class Controllers : public OsTest {
protected:
    // The controller start-up writes the controller database into the application directory.
    Fakes::TemporaryFolder mAppDir;
    // Relies on the folder being declared first, since its path is used here, and destruction in
    // reverse order ends this override before the folder goes.
    Fakes::ScopedEnv mHome{"LUMO_HOME", mAppDir.File("")};

    // The deck and the library state outlive a single test, so both are cleared here to keep the
    // next one from starting with them.
    void TearDown() override {
        OsTest::TearDown();
        ControllerSetControlDeck(nullptr);
        LibHexos::Reset();
    }
};

// Thread 2 asks twice while this thread serves the requests. Without a deck the first gets -1 and
// a bit mask of 0; with the deck set the second gets 0, a mask of 1 and a present first
// controller. The masks start at 0xFF so that even a 0 shows as a written result.
TEST_F(Controllers, InitRequestsCrossToTheMainThreadInOrderEachWithItsOwnResult) {
    ControllerSetControlDeck(nullptr);
    LibHexos::Reset();
    std::vector<s32> results;
    std::atomic<int> answered{0};
    std::atomic<bool> deckReady{false};
    std::atomic<bool> done{false};
    u8 bits1 = 0xFF;
    u8 bits2 = 0xFF;
    OSContStatus status[4] = {};
    Start(2, 10, [&] {
        results.push_back(port_osContInit(nullptr, &bits1, status));
        answered = 1;
        // Holds back the second request until the deck is set; otherwise it could be served
        // without one and fail like the first.
        Await([&] { return deckReady.load(); });
        results.push_back(port_osContInit(nullptr, &bits2, status));
        done = true;
    });
    DeckSetup setup;
    auto deck = setup.Deck;
    // The game thread may not have asked yet on the first pass, so keep serving until its answer
    // is seen.
    while (answered.load() == 0) {
        Port_ProcessControllerInitRequests();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ControllerSetControlDeck(deck);
    deckReady = true;
    while (!done.load()) {
        Port_ProcessControllerInitRequests();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    AwaitIdle();
    EXPECT_THAT(results, ElementsAre(-1, 0));
    EXPECT_EQ(bits1, 0);
    EXPECT_EQ(bits2, 1);
    EXPECT_EQ(status[0].status & 1, 1);
    EXPECT_TRUE(deck->IsInitialized());
}

// Motor setup only records the channel and works without a deck, but motor access fails until
// controller start-up has picked one up. Both requests then wait and are applied in order by one
// pump, so a start followed by a stop is not merged into the last state.
TEST_F(Controllers, RumbleReachesTheControllerOfTheAccessorysChannelAtTheNextPump) {
    DeckSetup setup;
    OSPfs pfs{};
    EXPECT_EQ(osMotorInit(nullptr, &pfs, 2), 0);
    EXPECT_EQ(pfs.channel, 2);
    EXPECT_EQ(__osMotorAccess(&pfs, 1), -1) << "no deck kept before osContInit";
    ControllerSetControlDeck(setup.Deck);
    u8 bits = 0;
    OSContStatus status[4] = {};
    ASSERT_EQ(osContInit(nullptr, &bits, status), 0);
    EXPECT_EQ(__osMotorAccess(&pfs, 1), 0);
    EXPECT_EQ(__osMotorAccess(&pfs, 0), 0);
    EXPECT_TRUE(setup.Rumbles[2]->Calls.empty()) << "a game thread's request waits for the main thread";
    setup.Pump();
    EXPECT_THAT(setup.Rumbles[2]->Calls, ElementsAre("start", "stop"));
    EXPECT_TRUE(setup.Rumbles[0]->Calls.empty());
    setup.Pump();
    EXPECT_EQ(setup.Rumbles[2]->Calls.size(), 2u) << "a request is applied once";
}

// The second call still returns 0 although the single slot is taken, so a caller cannot tell from
// the result that its completion was lost.
TEST_F(Controllers, StartReadPostsItsCompletionAtOnceAndDropsItWhenTheQueueIsFull) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    EXPECT_EQ(port_osContStartReadData(&q), 0);
    EXPECT_EQ(q.validCount, 1);
    EXPECT_EQ(port_osContStartReadData(&q), 0);
    EXPECT_EQ(q.validCount, 1);
}

} // namespace
