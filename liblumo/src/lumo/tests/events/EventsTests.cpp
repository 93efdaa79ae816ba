/*
 * Drives the Lumo::Events bus through registration, dispatch and removal, and records which
 * listeners ran with which event. Listeners are bare function pointers, so they find the running
 * test through sHarness, which the fixture sets and clears. Each listener first adds an entry to
 * Calls and then runs the optional Also hook, through which a test acts on the bus in the middle
 * of a dispatch. Events with negative numbers must be registered before use, while those from 0 up
 * are created on first use.
 */
#include "lumo/events/Events.h"
#include "lumo/events/ListenerAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The event record the tests pass around.
struct IEvent {
    // Ends up in the recorded calls, so a test can tell which record reached a listener.
    std::string Name;
};

namespace {

// Listeners are plain functions, so they reach the test through this.
struct Harness {
    // Shared, so that a test can let go of the bus while it still holds one of its listeners.
    std::shared_ptr<Lumo::Events> Bus;
    std::vector<std::string> Calls;
    // Runs inside the listener, after the call has been recorded; left empty, it is skipped.
    std::function<void(const std::string&, IEvent*)> Also;
};

// Points into the current fixture and is null between tests, so a listener may run only while a
// fixture exists.
Harness* sHarness = nullptr;

// The number makes each instantiation a function of its own and marks its entries:
// RecordingListener<3> called with an event named e records 3:e.
template <int N> void RecordingListener(IEvent* event) {
    // A listener reached without a record is a fault to report, not to crash on.
    sHarness->Calls.push_back(std::to_string(N) + ":" + (event != nullptr ? event->Name : "no record"));
    if (sHarness->Also) {
        sHarness->Also(std::to_string(N), event);
    }
}

class EventsTest : public ::testing::Test {
protected:
    EventsTest() {
        mHarness.Bus = std::make_shared<Lumo::Events>();
        sHarness = &mHarness;
    }
    ~EventsTest() override { sHarness = nullptr; }

    Lumo::Events& Bus() { return *mHarness.Bus; }
    std::vector<std::string>& Calls() { return mHarness.Calls; }
    // Calls with a fixed source position and key; the nested dispatch test looks for that key
    // again in the outer context.
    void Call(EventID id, IEvent* event) { Bus().CallEvent(id, event, "test.cpp", 1, "key"); }

    Harness mHarness;
};

TEST_F(EventsTest, NewBusIsNamedStartedAndInitialised) {
    EXPECT_EQ(Bus().GetName(), "Events");
    EXPECT_TRUE(Bus().IsTicking());
    EXPECT_TRUE(Bus().IsInitialized());
    EXPECT_EQ(Bus().GetActiveDispatchContext(), nullptr);
}

TEST_F(EventsTest, InternalEventsCountDownFromMinusTwo) {
    // Numbers go downwards from -2, because -1 stands for an invalid event. A null name is
    // accepted and replaced by Unknown.
    EXPECT_EQ(Bus().RegisterEvent("Start"), -2);
    EXPECT_EQ(Bus().RegisterEvent(nullptr), -3);
    ASSERT_NE(Bus().GetEventRegistration(-2), nullptr);
    ASSERT_NE(Bus().GetEventRegistration(-3), nullptr);
    EXPECT_STREQ(Bus().GetEventRegistration(-2)->Name, "Start");
    EXPECT_STREQ(Bus().GetEventRegistration(-3)->Name, "Unknown");
}

TEST_F(EventsTest, UserEventsComeIntoBeingOnFirstUse) {
    EXPECT_EQ(Bus().GetEventRegistration(5), nullptr);
    EXPECT_EQ(Bus().RegisterListener(5, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, "f.cpp", 10), 0);
    ASSERT_NE(Bus().GetEventRegistration(5), nullptr);
    EXPECT_STREQ(Bus().GetEventRegistration(5)->Name, "UserDefined");
    EXPECT_EQ(Bus().RegisterListener(5, &RecordingListener<2>, EVENT_PRIORITY_NORMAL, "f.cpp", 11), 1);
    // Listener numbers are counted for each event separately, so the first listener of event 6
    // gets 0 again.
    EXPECT_EQ(Bus().RegisterListener(6, &RecordingListener<3>, EVENT_PRIORITY_NORMAL, "f.cpp", 12), 0);

    const auto& listener = Bus().GetEventRegistration(5)->Listeners.at(1);
    EXPECT_STREQ(listener->GetMetadata().Path, "f.cpp");
    EXPECT_EQ(listener->GetMetadata().Line, 11);
    EXPECT_EQ(listener->GetMetadata().Count, 0u);
}

TEST_F(EventsTest, RefusesListenersForInvalidOrUnknownInternalEvents) {
    for (EventID id : {-1, -2, -40}) {
        try {
            Bus().RegisterListener(id, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
            // Reached only when nothing was thrown; the number printed tells which event was
            // accepted.
            FAIL() << id;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Trying to register listener for an invalid or unregistered event");
        }
    }
    // A refused registration must not leave the event behind as a side effect.
    EXPECT_EQ(Bus().GetEventRegistration(-2), nullptr);
}

TEST_F(EventsTest, ListenersRunLowNormalNormalHigh) {
    // Priority decides first, and equal priorities keep the order of registration. Registered as 1
    // normal, 2 high, 3 low and 4 normal, they run as 3, 1, 4, 2.
    const EventID id = Bus().RegisterEvent("Order");
    Bus().RegisterListener(id, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    Bus().RegisterListener(id, &RecordingListener<2>, EVENT_PRIORITY_HIGH, nullptr, 0);
    Bus().RegisterListener(id, &RecordingListener<3>, EVENT_PRIORITY_LOW, nullptr, 0);
    Bus().RegisterListener(id, &RecordingListener<4>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    IEvent event{"e"};
    Call(id, &event);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"3:e", "1:e", "4:e", "2:e"}));
    EXPECT_EQ(Bus().GetActiveDispatchContext(), nullptr);
}

TEST_F(EventsTest, CallsThatRunNothing) {
    Bus().RegisterListener(0, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    // Event 0 has a listener, but a call without a record does not reach it.
    Call(0, nullptr);
    Call(-1, nullptr);
    IEvent event{"e"};
    // An internal event that was never registered is not created by calling it, whereas the call
    // to user event 42 below creates that event even though nobody listens.
    Call(-9, &event);
    EXPECT_EQ(Bus().GetEventRegistration(-9), nullptr);
    Call(42, &event);
    ASSERT_NE(Bus().GetEventRegistration(42), nullptr);
    EXPECT_STREQ(Bus().GetEventRegistration(42)->Name, "UserDefined");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EventsTest, NullListenerFunctionIsHarmless) {
    // Registering a null function is accepted; the call then has nothing to run and must not jump
    // through the pointer.
    Bus().RegisterListener(0, nullptr, EVENT_PRIORITY_NORMAL, nullptr, 0);
    IEvent event{"e"};
    Call(0, &event);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EventsTest, UnregisteringTheNextListenerDuringACallSkipsIt) {
    Bus().RegisterListener(0, &RecordingListener<1>, EVENT_PRIORITY_LOW, nullptr, 0);
    const ListenerID second = Bus().RegisterListener(0, &RecordingListener<2>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    // Listener 1 has the lower priority and so runs first, and it removes listener 2 before its
    // turn in the same call. In the second call the hook removes a listener that is already gone,
    // which must do nothing.
    mHarness.Also = [&](const std::string& who, IEvent*) {
        if (who == "1") {
            Bus().UnregisterListener(0, second);
        }
    };
    IEvent event{"e"};
    Call(0, &event);
    Call(0, &event);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:e", "1:e"}));
    EXPECT_EQ(Bus().GetEventRegistration(0)->Listeners.count(second), 0u);
}

TEST_F(EventsTest, ListenerThatUnregistersItselfHasRunAndRegistrationsWaitForTheNextCall) {
    const ListenerID self = Bus().RegisterListener(0, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    // The first call runs listener 1, which removes itself and adds listener 2. Listener 2 would
    // sort after it by priority, but the dispatch under way does not pick it up. The second call
    // then finds listener 2 alone.
    mHarness.Also = [&](const std::string& who, IEvent*) {
        if (who == "1") {
            Bus().UnregisterListener(0, self);
            Bus().RegisterListener(0, &RecordingListener<2>, EVENT_PRIORITY_HIGH, nullptr, 0);
        }
    };
    IEvent event{"e"};
    Call(0, &event);
    EXPECT_EQ(Calls(), std::vector<std::string>{"1:e"});
    Call(0, &event);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:e", "2:e"}));
}

TEST_F(EventsTest, NestedCallsSeeTheirOwnDispatchContext) {
    Bus().RegisterListener(1, &RecordingListener<1>, EVENT_PRIORITY_LOW, nullptr, 0);
    Bus().RegisterListener(1, &RecordingListener<3>, EVENT_PRIORITY_HIGH, nullptr, 0);
    Bus().RegisterListener(2, &RecordingListener<2>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    IEvent outer{"outer"};
    IEvent inner{"inner"};
    // Taken in the outer dispatch and read again after the nested one, so adding the inner context
    // must not move the outer one in memory.
    const Lumo::Events::DispatchContext* outerContext = nullptr;
    std::vector<std::string> seen;
    mHarness.Also = [&](const std::string& who, IEvent*) {
        const auto* active = Bus().GetActiveDispatchContext();
        seen.push_back(who + "@" + std::to_string(active->ID) + ":" + active->Event->Name);
        if (who == "1") {
            outerContext = active;
            Bus().CallEvent(2, &inner, "nested.cpp", 7, "inner-key");
            // The outer context survives the nested push and pop.
            seen.push_back(std::string("after@") + outerContext->Event->Name + ":" + outerContext->Key);
        }
    };
    Call(1, &outer);
    // Listener 1 sees event 1, the call it makes sees event 2, and once that returns, listener 3
    // sees event 1 again.
    EXPECT_EQ(seen, (std::vector<std::string>{"1@1:outer", "2@2:inner", "after@outer:key", "3@1:outer"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:outer", "2:inner", "3:outer"}));
}

TEST_F(EventsTest, DispatchContextIsPoppedWhenAListenerThrows) {
    Bus().RegisterListener(0, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    mHarness.Also = [](const std::string&, IEvent*) { throw std::runtime_error("listener failed"); };
    IEvent event{"e"};
    // The exception passes through CallEvent to the caller. The context has to be removed on that
    // way out too, or the bus would still seem to be dispatching.
    EXPECT_THROW(Call(0, &event), std::runtime_error);
    EXPECT_EQ(Bus().GetActiveDispatchContext(), nullptr);
}

TEST_F(EventsTest, RemovedInternalEventTakesNoListenersOrCalls) {
    const EventID id = Bus().RegisterEvent("Gone");
    Bus().RegisterListener(id, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    // A copy of the shared pointer keeps the listener alive after its event is removed, so that
    // its state can still be checked.
    const auto listener = Bus().GetEventRegistration(id)->Listeners.at(0);
    Bus().RemoveEvent(id);
    // Removing the event also stops its listeners and takes them out of the bus's action list.
    EXPECT_FALSE(listener->IsRunning());
    EXPECT_FALSE(Bus().GetActionList().Has(std::shared_ptr<Lumo::Action>(listener)));
    EXPECT_THROW(Bus().RegisterListener(id, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0),
                 std::runtime_error);
    IEvent event{"e"};
    Call(id, &event);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EventsTest, RemovedUserEventComesBackFresh) {
    Bus().RegisterListener(3, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    Bus().RemoveEvent(3);
    // Unlike an internal event, a removed user event is created anew on the next use. Its listener
    // numbers start at 0 again, and the old listener does not come back.
    EXPECT_EQ(Bus().RegisterListener(3, &RecordingListener<2>, EVENT_PRIORITY_NORMAL, nullptr, 0), 0);
    IEvent event{"e"};
    Call(3, &event);
    EXPECT_EQ(Calls(), std::vector<std::string>{"2:e"});
}

TEST_F(EventsTest, UnregisterIgnoresWhatIsNotThere) {
    Bus().RegisterListener(0, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    // In turn: an invalid listener, an invalid event, an unknown listener, a user event that does
    // not exist, and an internal event that was never registered. The one real listener must come
    // through all of them.
    Bus().UnregisterListener(0, -1);
    Bus().UnregisterListener(-1, 0);
    Bus().UnregisterListener(0, 99);
    Bus().UnregisterListener(7, 0);
    Bus().RemoveEvent(-5);
    IEvent event{"e"};
    Call(0, &event);
    EXPECT_EQ(Calls(), std::vector<std::string>{"1:e"});
}

TEST_F(EventsTest, StoppedBusRunsNoListener) {
    Bus().RegisterListener(0, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    Bus().Stop();
    IEvent event{"e"};
    Call(0, &event);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EventsTest, ListenerOutlivingItsBusRunsNothing) {
    Bus().RegisterListener(0, &RecordingListener<1>, EVENT_PRIORITY_NORMAL, nullptr, 0);
    const auto listener = Bus().GetEventRegistration(0)->Listeners.at(0);
    // From here on the fixture's Bus() must not be used. The listener is still held by the test,
    // and its Run has to report false instead of calling the function.
    mHarness.Bus.reset();
    EXPECT_FALSE(listener->Run());
    EXPECT_TRUE(Calls().empty());
}

} // namespace
