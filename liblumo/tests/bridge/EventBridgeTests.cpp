/*
 * Tests the event bridge with no bus, with a bus it forwards to, and with a bus that is dropped in
 * the middle of a call. Listeners are plain functions and cannot capture anything, so they report
 * through the globals sSeen and sWatchedBus.
 */
#include "liblumo/bridge/eventbridge.h"

#include "lumo/events/Events.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

// Gives the event type a payload for these tests, so a listener can show that it received the
// caller's event.
struct IEvent {
    int Value;
};

namespace {

std::vector<int> sSeen;
std::weak_ptr<Lumo::Events> sWatchedBus;

void Record(IEvent* event) {
    sSeen.push_back(event->Value);
}

// Drops the bridge's bus while a call through the bridge runs on it.
void DropTheBus(IEvent* event) {
    EventSystemSetEvents(nullptr);
    // The call's own copy keeps the bus alive until it returns.
    sSeen.push_back(sWatchedBus.expired() ? -1 : event->Value);
}

// Leaves the bridge without a bus before and after each test.
class EventBridge : public ::testing::Test {
protected:
    EventBridge() {
        EventSystemSetEvents(nullptr);
        sSeen.clear();
    }
    ~EventBridge() override { EventSystemSetEvents(nullptr); }
};

TEST_F(EventBridge, WithoutABusRegisteringGivesMinusOneAndTheRestDoesNothing) {
    EXPECT_EQ(EventSystemGetEvents(), nullptr);
    EXPECT_EQ(EventSystemRegisterEvent("Start"), -1);
    EXPECT_EQ(EventSystemRegisterListener(0, &Record, EVENT_PRIORITY_NORMAL, "f.c", 1), -1);
    IEvent event{1};
    EventSystemCallEvent(0, &event, "f.c", 2, nullptr);
    EventSystemUnregisterListener(0, 0);
    EventSystemUnregisterEvent(0);
    EXPECT_TRUE(sSeen.empty());
}

TEST_F(EventBridge, ForwardsToTheBusItHolds) {
    const auto bus = std::make_shared<Lumo::Events>();
    EventSystemSetEvents(bus);
    EXPECT_EQ(EventSystemGetEvents(), bus);

    const EventID id = EventSystemRegisterEvent("Frame");
    // The first named event gets -2, so a valid id differs from the -1 that the bridge returns
    // without a bus.
    EXPECT_EQ(id, -2);
    const ListenerID listener = EventSystemRegisterListener(id, &Record, EVENT_PRIORITY_NORMAL, "f.c", 3);
    EXPECT_EQ(listener, 0);
    IEvent event{7};
    EventSystemCallEvent(id, &event, "f.c", 4, "k");
    EXPECT_EQ(sSeen, std::vector<int>{7});

    EventSystemUnregisterListener(id, listener);
    EventSystemCallEvent(id, &event, "f.c", 5, "k");
    EXPECT_EQ(sSeen, std::vector<int>{7});

    EventSystemUnregisterEvent(id);
    EXPECT_EQ(bus->GetEventRegistration(id), nullptr);
}

TEST_F(EventBridge, ErrorsOfTheBusReachTheCaller) {
    EventSystemSetEvents(std::make_shared<Lumo::Events>());
    // The bridge does not swallow the exception; the id -1 is refused by the bus.
    EXPECT_THROW(EventSystemRegisterListener(-1, &Record, EVENT_PRIORITY_NORMAL, nullptr, 0), std::runtime_error);
}

TEST_F(EventBridge, ReplacingTheBusDuringACallKeepsItAliveUntilTheCallEnds) {
    auto bus = std::make_shared<Lumo::Events>();
    sWatchedBus = bus;
    bus->RegisterListener(0, &DropTheBus, EVENT_PRIORITY_LOW, nullptr, 0);
    bus->RegisterListener(0, &Record, EVENT_PRIORITY_HIGH, nullptr, 0);
    // Moved, so that between calls the bridge is the only owner and dropping the bus really ends
    // it.
    EventSystemSetEvents(std::move(bus));

    IEvent event{5};
    EventSystemCallEvent(0, &event, nullptr, 0, nullptr);
    // Two fives show that both listeners ran and that the bus was alive inside DropTheBus. It
    // expires only once the call has returned.
    EXPECT_EQ(sSeen, (std::vector<int>{5, 5}));
    EXPECT_TRUE(sWatchedBus.expired());
    EXPECT_EQ(EventSystemGetEvents(), nullptr);
}

} // namespace
