/*
 * Exercises the ticking core: actions that run for an event id, the lists that order, start and
 * stop them, tickables that own such lists, and components that join a context. A tick goes from
 * the tickable or context through the action list into the matching callbacks, and their results
 * come back combined by OR. The helpers make that path visible, either as names pushed into a
 * Record or as action ids read back from a list. Callbacks hold the Record by reference, so it has
 * to outlive the last tick.
 */
#include "lumo/core/Context.h"
#include "lumo/core/EventAction.h"
#include "lumo/core/Tickable.h"
#include "lumo/core/TickableComponent.h"
#include "lumo/events/Events.h"
#include "lumo/events/ListenerAction.h"

#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lumo::EventAction;
using Lumo::EventActionCppCallback;

using Record = std::vector<std::string>;

// An event action that records its name when it runs and may do something more.
std::shared_ptr<EventAction> Recording(EventID eventId, Record& record, const std::string& name,
                                       std::function<void()> also = {}) {
    // The record is captured by reference, while the name and the extra step are copied, so
    // temporaries may be passed for those two. The callback returns true, which makes a Tick that
    // reaches it report true.
    return std::make_shared<EventAction>(eventId, nullptr,
                                         EventActionCppCallback([&record, name, also](EventID, uintptr_t) {
                                             record.push_back(name);
                                             // An empty std::function throws when called, so the
                                             // default argument has to be skipped here.
                                             if (also) {
                                                 also();
                                             }
                                             return true;
                                         }),
                                         0);
}

std::shared_ptr<Lumo::ListenerAction> Listener(EventID eventId, EventPriority priority, uint64_t sequence) {
    // The sequence doubles as the listener id, so callers pass a different one for each listener
    // in a list. These listeners are only sorted in the tests, not run.
    return std::make_shared<Lumo::ListenerAction>(eventId, static_cast<ListenerID>(sequence), priority, sequence,
                                                  nullptr, nullptr, nullptr, EventMetadata{nullptr, 0, 0});
}

// Turns a list into plain numbers, so that a failed comparison prints readable ids. The pointer is
// dereferenced unchecked: Get has to return a list even when nothing matches.
std::vector<uint64_t> Ids(const std::shared_ptr<std::vector<std::shared_ptr<Lumo::Action>>>& actions) {
    std::vector<uint64_t> ids;
    for (const auto& action : *actions) {
        ids.push_back(action->GetId());
    }
    return ids;
}

// One flag answers both CanStart and CanStop, and the hooks write down the forced value they
// receive. That value can differ from the argument given to Start or Stop, which is what the veto
// test looks at.
class VetoTickable : public Lumo::Tickable {
public:
    VetoTickable() : Lumo::Tickable(false) {}
    bool Allow = true;
    std::vector<std::string> Hooks;

protected:
    bool CanStart() override { return Allow; }
    bool CanStop() override { return Allow; }
    void Started(bool forced) override { Hooks.push_back(forced ? "Started(forced)" : "Started"); }
    void Stopped(bool forced) override { Hooks.push_back(forced ? "Stopped(forced)" : "Stopped"); }
};

TEST(Tickable, TickDoesNothingWhileStopped) {
    Record record;
    Lumo::Tickable tickable(false, {Recording(1, record, "a")});
    EXPECT_FALSE(tickable.Tick(1));
    EXPECT_TRUE(record.empty());
    ASSERT_TRUE(tickable.Start());
    EXPECT_TRUE(tickable.Tick(1));
    // Id 2 has no action, so even a running tickable reports false and the record keeps its single
    // entry.
    EXPECT_FALSE(tickable.Tick(2));
    EXPECT_EQ(record, Record{"a"});
}

TEST(Tickable, StartAndStopHonourTheVetoUnlessForced) {
    Fakes::LogCapture log;
    VetoTickable tickable;
    tickable.Allow = false;
    EXPECT_FALSE(tickable.Start(false));
    EXPECT_FALSE(tickable.IsTicking());
    EXPECT_TRUE(tickable.Start(true));
    EXPECT_TRUE(tickable.IsTicking());
    // Already ticking, so this succeeds without calling Started again: the hook list below holds
    // just one start and one stop.
    EXPECT_TRUE(tickable.Start(true));
    EXPECT_FALSE(tickable.Stop(false));
    EXPECT_TRUE(tickable.Stop(true));
    EXPECT_EQ(tickable.Hooks, (std::vector<std::string>{"Started(forced)", "Stopped(forced)"}));
    EXPECT_TRUE(log.Contains("[warning] Forcing Start on unnamed Tickable\n"));
    EXPECT_TRUE(log.Contains("[warning] Forcing Stop on unnamed Tickable\n"));

    tickable.Allow = true;
    // Force was asked for but not needed, since CanStart agrees. The hook therefore receives false
    // and records "Started" without the suffix.
    EXPECT_TRUE(tickable.Start(true));
    EXPECT_EQ(tickable.Hooks.back(), "Started");
}

TEST(Tickable, ForcingAComponentNamesIt) {
    // Refuses to start, so a forced start has something to override and logs its warning with the
    // component's id and name.
    class Refusing : public Lumo::TickableComponent {
    public:
        Refusing() : Lumo::TickableComponent("Refusing", nullptr, Lumo::TickGroupDefault, Lumo::TickPriorityDefault) {}

    protected:
        bool CanStart() override { return false; }
    };
    Fakes::LogCapture log;
    Refusing component;
    component.Start(true);
    EXPECT_TRUE(
        log.Contains("[warning] Forcing Start on Component " + std::to_string(component.GetId()) + "-Refusing-"));
}

TEST(Tickable, EveryActionRunsAndTheResultIsTheirOr) {
    Lumo::Tickable tickable(true);
    int calls = 0;
    auto no = EventActionCppCallback([&](EventID, uintptr_t) { return ++calls, false; });
    auto yes = EventActionCppCallback([&](EventID, uintptr_t) { return ++calls, true; });
    // The action returning true goes in first. If Tick stopped at the first success, calls would
    // be 1 instead of 2.
    tickable.GetActionList().Add(std::make_shared<EventAction>(3, nullptr, yes, 0));
    tickable.GetActionList().Add(std::make_shared<EventAction>(3, nullptr, no, 0));
    EXPECT_TRUE(tickable.Tick(3));
    EXPECT_EQ(calls, 2);
    // Only the id 4 action counts for Tick(4). The true result belonging to id 3 does not leak
    // into it.
    tickable.GetActionList().Add(std::make_shared<EventAction>(4, nullptr, no, 0));
    EXPECT_FALSE(tickable.Tick(4));
}

TEST(Tickable, TickOverSeveralIdsRunsEachDistinctIdOnce) {
    Record record;
    Lumo::Tickable tickable(true, {Recording(2, record, "two"), Recording(1, record, "one")});
    // The repeated 2 is skipped and 7 has no actions. What is left runs as 2 then 1, not in
    // ascending order of id.
    EXPECT_TRUE(tickable.Tick(std::vector<EventID>{2, 1, 2, 7}));
    EXPECT_EQ(record, (Record{"two", "one"}));
}

TEST(Tickable, RemovalDuringAPassStopsALaterActionAndAdditionsWaitForTheNextPass) {
    Record record;
    Lumo::Tickable tickable(true);
    auto& actions = tickable.GetActionList();
    auto later = Recording(1, record, "later");
    auto added = Recording(1, record, "added");
    // This action changes the list while the list is being run. In the first pass it takes out an
    // action that has not had its turn and puts in a new one for the same id.
    actions.Add(Recording(1, record, "first", [&] {
        actions.Remove(later);
        actions.Add(added);
    }));
    actions.Add(later);

    tickable.Tick(1);
    EXPECT_EQ(record, (Record{"first"}));
    // Removal also stops the action, and a stopped action does not run even if a pass already
    // under way still holds it.
    EXPECT_FALSE(later->IsRunning());
    // In the second pass "first" removes an action that is already gone and adds one that is
    // already there. Neither has an effect, so "added" runs once.
    tickable.Tick(1);
    EXPECT_EQ(record, (Record{"first", "first", "added"}));
}

TEST(EventActionList, ListenersRunLowFirstThenBySequence) {
    Lumo::EventActionList list;
    const auto high = Listener(5, EVENT_PRIORITY_HIGH, 0);
    const auto low = Listener(5, EVENT_PRIORITY_LOW, 1);
    const auto normal = Listener(5, EVENT_PRIORITY_NORMAL, 2);
    const auto normalLater = Listener(5, EVENT_PRIORITY_NORMAL, 3);
    // Sequence 3 goes in before sequence 2, so the expected order can only come from comparing
    // sequences, not from the order of insertion.
    for (const auto& listener : {high, low, normalLater, normal}) {
        list.Add(listener);
    }
    EXPECT_EQ(Ids(list.Get(EventID{5})),
              (std::vector<uint64_t>{low->GetId(), normal->GetId(), normalLater->GetId(), high->GetId()}));
}

TEST(EventActionList, PlainActionsGoLastAndListenersPassOverThem) {
    Lumo::EventActionList list;
    Record record;
    const auto normal = Listener(5, EVENT_PRIORITY_NORMAL, 0);
    const auto plain = Recording(5, record, "plain");
    const auto high = Listener(5, EVENT_PRIORITY_HIGH, 1);
    const auto low = Listener(5, EVENT_PRIORITY_LOW, 2);
    list.Add(normal);
    // A plain action has no priority to compare, so it takes the end of the list as it stands at
    // this moment.
    list.Add(plain);
    list.Add(high);
    // [normal, plain, high]: a low listener goes straight before the first listener it precedes.
    list.Add(low);
    EXPECT_EQ(Ids(list.Get(EventID{5})),
              (std::vector<uint64_t>{low->GetId(), normal->GetId(), plain->GetId(), high->GetId()}));

    // A lower priority added later lands before the first listener with a higher value, after the plain action.
    const auto normalLater = Listener(5, EVENT_PRIORITY_NORMAL, 3);
    list.Add(normalLater);
    EXPECT_EQ(Ids(list.Get(EventID{5})), (std::vector<uint64_t>{low->GetId(), normal->GetId(), plain->GetId(),
                                                                normalLater->GetId(), high->GetId()}));
}

TEST(EventActionList, KeepsEventActionsFirstByIdAndDropsEmptyIds) {
    Record record;
    // An action without an event id, to show where the list puts those that are not event actions.
    class Plain : public Lumo::Action {
    public:
        Plain() : Lumo::Action(nullptr) {}
        bool ActionRan() override { return true; }
    };
    Lumo::EventActionList list;
    const auto plain = std::make_shared<Plain>();
    const auto nine = Recording(9, record, "nine");
    const auto two = Recording(2, record, "two");
    list.Add(plain);
    list.Add(nine);
    list.Add(two);
    // Id 2 comes before id 9 although it was added later, and the action without an id comes last
    // although it was added first.
    EXPECT_EQ(Ids(list.Get()), (std::vector<uint64_t>{two->GetId(), nine->GetId(), plain->GetId()}));
    // Nothing here calls Start: adding to the list is what starts the action.
    EXPECT_TRUE(plain->IsRunning());

    list.Remove(nine);
    // Nine was the only action for its id. Asking for that id now gives an empty list, not a null
    // pointer.
    EXPECT_TRUE(list.Get(EventID{9})->empty());
    EXPECT_FALSE(nine->IsRunning());
    // Adding the same action again is refused with a return code, and the entry count stays at 1.
    EXPECT_EQ(list.Add(two), Lumo::ListReturnCode::Duplicate);
    EXPECT_EQ(list.Get(EventID{2})->size(), 1u);
}

TEST(Action, StoppedActionDoesNotRun) {
    Record record;
    const auto action = Recording(1, record, "a");
    // A new action is stopped until Start is called or a list takes it in. Run then returns false
    // without reaching the callback.
    EXPECT_FALSE(action->IsRunning());
    EXPECT_FALSE(action->Run());
    EXPECT_TRUE(action->Start());
    EXPECT_TRUE(action->Run());
    EXPECT_TRUE(action->Stop());
    EXPECT_FALSE(action->Run());
    EXPECT_EQ(record, Record{"a"});
}

// Writes the id through data, so data has to be the address of a live EventID whenever this runs.
// Tests that pass small numbers such as 3 must only inspect the action, not run it.
bool RawCallback(EventID eventId, uintptr_t data) {
    *reinterpret_cast<EventID*>(data) = eventId;
    return false;
}

TEST(EventAction, CallbackSettersAndClearing) {
    EventAction action(4, nullptr);
    EXPECT_FALSE(action.HasCallback());

    EventID seen = 0;
    action.SetCallback(reinterpret_cast<uintptr_t>(&RawCallback), reinterpret_cast<uintptr_t>(&seen));
    EXPECT_TRUE(action.GetHasRawCallback());
    // ActionRan goes straight to the callback, although the action was never started; the running
    // check belongs to Run. The false is RawCallback's own result.
    EXPECT_FALSE(action.ActionRan());
    EXPECT_EQ(seen, 4);

    // Leaving out the data argument resets it to 0, so the address of seen from the earlier call
    // does not linger.
    action.SetCallback(reinterpret_cast<uintptr_t>(&RawCallback));
    EXPECT_EQ(action.GetCallbackPointerData(), 0u);

    // A zero callback means no callback, and its data is dropped too: neither the 7 nor the 9
    // survives.
    action.SetCallbackPointerData(7).SetCallback(uintptr_t{0}, 9);
    EXPECT_FALSE(action.HasCallback());
    EXPECT_EQ(action.GetCallbackPointerData(), 0u);

    // Returns true only if both the id 4 and the data 5 arrive, so one check covers both
    // arguments.
    action.SetCallback(EventActionCppCallback([](EventID id, uintptr_t data) { return id == 4 && data == 5; }), 5);
    EXPECT_TRUE(action.GetHasCppCallback());
    EXPECT_TRUE(action.ActionRan());

    // An empty function object counts as no callback, just like a raw zero, and the 5 is
    // discarded.
    action.SetCallback(EventActionCppCallback{}, 5);
    EXPECT_FALSE(action.HasCallback());
    EXPECT_EQ(action.GetCallbackPointerData(), 0u);

    // The same rule holds when the zero comes wrapped in the callback type that can carry either
    // kind.
    action.SetCallback(Lumo::EventActionCallback{uintptr_t{0}}, 3);
    EXPECT_FALSE(action.HasCallback());
    action.SetCallback(Lumo::EventActionCallback{reinterpret_cast<uintptr_t>(&RawCallback)}, 3);
    EXPECT_TRUE(action.GetHasRawCallback());
    EXPECT_EQ(action.GetCallbackPointerData(), 3u);
    action.ClearCallback();
    EXPECT_FALSE(action.HasCallback());
    EXPECT_EQ(action.GetCallbackPointerData(), 0u);

    // The constructor follows the setters: a raw zero leaves no callback, and the 8 is not kept.
    EventAction fromRawZero(4, nullptr, uintptr_t{0}, 8);
    EXPECT_FALSE(fromRawZero.HasCallback());
    EXPECT_EQ(fromRawZero.GetCallbackPointerData(), 0u);
}

TEST(EventAction, WithoutCallbackAsksItsTickableComponentOrReportsSuccess) {
    class Answering : public Lumo::TickableComponent {
    public:
        Answering()
            : Lumo::TickableComponent("Answering", nullptr, Lumo::TickGroupDefault, Lumo::TickPriorityDefault) {}
        // Starts at a value other than the id 6 used below, so a component that was never asked
        // would show.
        EventID Asked = -1;
        bool ActionRan(EventID eventId) override {
            Asked = eventId;
            return false;
        }
    };
    const auto component = std::make_shared<Answering>();
    EventAction action(6, component);
    // With no callback the question goes to the component, and its false comes back unchanged.
    EXPECT_FALSE(action.ActionRan());
    EXPECT_EQ(component->Asked, 6);

    // A plain Tickable is not a TickableComponent, so there is nobody to ask and the action
    // reports success.
    EventAction orphan(6, std::make_shared<Lumo::Tickable>(true));
    EXPECT_TRUE(orphan.ActionRan());
}

TEST(TickableComponent, OrderIsGroupAbovePriority) {
    Lumo::TickableComponent component("Ordered", nullptr, static_cast<Lumo::TickGroup>(1),
                                      static_cast<Lumo::TickPriority>(2));
    // The group fills the upper 32 bits and the priority the lower ones: group 1 with priority 2
    // gives 4294967296 + 2 = 4294967298. Any higher group therefore sorts after every priority of
    // a lower one.
    EXPECT_EQ(component.GetOrder(), (uint64_t{1} << 32) + 2);
    component.SetTickGroup(Lumo::TickGroupDefault).SetTickPriority(Lumo::TickPriorityDefault);
    EXPECT_EQ(component.GetOrder(), 0u);
}

TEST(TickableComponent, RegisterWithoutSharedSelfFails) {
    Fakes::LogCapture log;
    // Lives on the stack, so no shared pointer owns it and it cannot hand out a shared pointer to
    // itself. Registering has to fail before it starts ticking.
    Lumo::TickableComponent component("Alone", nullptr, Lumo::TickGroupDefault, Lumo::TickPriorityDefault,
                                      std::vector<EventID>{1});
    EXPECT_FALSE(component.RegisterWithContext());
    EXPECT_FALSE(component.IsTicking());
    EXPECT_TRUE(log.Contains("[warning] RegisterWithContext failed for " + component.ToString() +
                             ": shared self unavailable\n"));
}

TEST(TickableComponent, RegisterSubscribesStartsAndJoinsTheContext) {
    const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    Record record;
    const auto component = std::make_shared<Lumo::TickableComponent>(
        "Registered", nullptr, Lumo::TickGroupDefault, Lumo::TickPriorityDefault,
        std::vector<std::shared_ptr<Lumo::Action>>{Recording(8, record, "pending")});
    // Becoming a child of the context does not start the component; RegisterWithContext does that.
    context->GetChildren().Add(component);
    EXPECT_FALSE(component->IsTicking());
    ASSERT_TRUE(component->RegisterWithContext());
    EXPECT_TRUE(component->IsTicking());
    EXPECT_TRUE(context->GetTickableComponents().Has(component));
    // The tick enters at the context and reaches the action that was handed to the component's
    // constructor.
    context->Tick(8);
    EXPECT_EQ(record, Record{"pending"});

    component->UnregisterFromContext();
    EXPECT_FALSE(context->GetTickableComponents().Has(component));
    // Unregistering only takes the component off the context's tickable list. It stays started, so
    // a caller that wants it stopped has to stop it as well.
    EXPECT_TRUE(component->IsTicking());
}

TEST(TickableComponent, SetContextMovesBetweenTickableLists) {
    const auto first = Lumo::Context::CreateInstance("First", "first");
    const auto second = Lumo::Context::CreateInstance("Second", "second");
    const auto component =
        std::make_shared<Lumo::TickableComponent>("Moving", nullptr, Lumo::TickGroupDefault, Lumo::TickPriorityDefault);
    first->GetChildren().Add(component);
    component->SetContext(first);
    EXPECT_TRUE(first->GetTickableComponents().Has(component));
    // Setting a new context leaves the old tickable list and joins the new one in a single step,
    // so the component is not ticked by both.
    component->SetContext(second);
    EXPECT_FALSE(first->GetTickableComponents().Has(component));
    EXPECT_TRUE(second->GetTickableComponents().Has(component));
    EXPECT_EQ(component->GetContext(), second);
}

TEST(TickableList, SortsByOrderAndKeepsInsertionOrderAmongEquals) {
    const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    auto make = [&](const char* name, uint32_t group) {
        auto component = std::make_shared<Lumo::TickableComponent>(name, nullptr, static_cast<Lumo::TickGroup>(group),
                                                                   Lumo::TickPriorityDefault);
        context->GetTickableComponents().Add(component);
        return component;
    };
    // Group 1 gives "Late" the highest order, so it ends up last although it was added first. A
    // and B both have order 0 and keep the order in which they were added.
    make("Late", 1);
    make("A", 0);
    make("B", 0);
    std::vector<std::string> names;
    const auto components = context->GetTickableComponents().Get();
    for (const auto& component : *components) {
        names.push_back(component->GetName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Late"}));
}

} // namespace
