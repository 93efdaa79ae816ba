/*
 * Follows a context from creation through ticking to destruction. The ticking cases let several
 * tickables write to one shared vector, so their relative order can be compared as a single list.
 * The teardown cases mostly build a full set of components with a helper, drop the context, and
 * then read the journal the spies wrote to. That journal is shared and outlives the context, which
 * is what makes the order of destruction steps visible afterwards.
 */
#include "lumo/core/Bridge.h"
#include "lumo/core/Context.h"
#include "lumo/core/TickableComponent.h"

#include "fakes/LogCapture.h"
#include "fakes/PortComposition.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Fakes::Journal;

TEST(Context, CreateInstanceMakesItsOwnContext) {
    const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    EXPECT_EQ(context->GetContext(), context);
    EXPECT_EQ(context->GetName(), "Quenlow");
    EXPECT_EQ(context->GetShortName(), "quenlow");
    // Nothing has ticked yet, so the clock still stands at exactly zero.
    EXPECT_EQ(context->GetElapsedTimeSeconds(), 0.0);
    EXPECT_FALSE(context->IsInitialized());
    context->Init(nlohmann::json::object());
    EXPECT_TRUE(context->IsInitialized());
}

TEST(Context, PlainConstructorHasNoContext) {
    Lumo::Context context("Quenlow", "quenlow");
    // An object on the stack has no shared owner to point back to; only CreateInstance sets up the
    // self-reference.
    EXPECT_EQ(context.GetContext(), nullptr);
}

// Records every tick it gets as "<name>:<event id>".
class RecordingTickable : public Lumo::TickableComponent {
public:
    // Subscribes to event ids 0, 1 and 2, the ones a Tick without arguments runs through.
    RecordingTickable(std::string name, const std::shared_ptr<Lumo::Context>& context,
                      std::shared_ptr<std::vector<std::string>> record, Lumo::TickGroup group = Lumo::TickGroupDefault)
        : Lumo::TickableComponent(std::move(name), context, group, Lumo::TickPriorityDefault,
                                  std::vector<EventID>{0, 1, 2}),
          mRecord(std::move(record)) {}

    // Optional callback that runs inside the pass, which lets a test change the context's children
    // while ticking is under way.
    std::function<void(EventID)> OnTick;

    bool ActionRan(EventID eventId) override {
        // Recorded before the callback, so the entry is there whatever the callback does to the
        // list.
        mRecord->push_back(GetName() + ":" + std::to_string(eventId));
        if (OnTick) {
            OnTick(eventId);
        }
        return true;
    }

private:
    std::shared_ptr<std::vector<std::string>> mRecord;
};

// Adds the tickable to the context's children and then registers it for ticking. The context keeps
// it alive from then on, so callers may ignore the returned pointer.
std::shared_ptr<RecordingTickable> AddTickable(const std::shared_ptr<Lumo::Context>& context, const std::string& name,
                                               const std::shared_ptr<std::vector<std::string>>& record,
                                               Lumo::TickGroup group = Lumo::TickGroupDefault) {
    auto tickable = std::make_shared<RecordingTickable>(name, context, record, group);
    context->GetChildren().Add(tickable);
    EXPECT_TRUE(tickable->RegisterWithContext());
    return tickable;
}

TEST(Context, TickRunsEventsZeroOneTwoInTickOrder) {
    const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    const auto record = std::make_shared<std::vector<std::string>>();
    // Added first but in group 1, so it must still come after A and B. Those two have equal group
    // and priority and keep the order they were added in.
    AddTickable(context, "Late", record, static_cast<Lumo::TickGroup>(1));
    AddTickable(context, "A", record);
    AddTickable(context, "B", record);

    context->Tick();
    // Every tickable gets event 0 before any gets event 1, so the passes are nested by event and
    // not by tickable.
    EXPECT_EQ(*record,
              (std::vector<std::string>{"A:0", "B:0", "Late:0", "A:1", "B:1", "Late:1", "A:2", "B:2", "Late:2"}));
    EXPECT_GT(context->GetElapsedTimeSeconds(), 0.0);
}

TEST(Context, TickableRemovedDuringAPassIsTickedInThatPassOnly) {
    const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    const auto record = std::make_shared<std::vector<std::string>>();
    const auto first = AddTickable(context, "First", record);
    auto second = AddTickable(context, "Second", record);
    // A weak pointer, so that the callback does not itself keep Second alive.
    std::weak_ptr<RecordingTickable> watchSecond = second;
    first->OnTick = [&](EventID) {
        if (auto target = watchSecond.lock()) {
            context->GetChildren().Remove(target);
        }
    };
    // Gives up the test's own reference; from here on only the context's side holds Second.
    second.reset();

    // Runs event 0 alone. First removes Second during this pass, yet Second:0 is still recorded.
    // The next pass records just First:0, and the callback finds nothing left to lock.
    context->Tick(0);
    context->Tick(0);
    EXPECT_EQ(*record, (std::vector<std::string>{"First:0", "Second:0", "First:0"}));
    EXPECT_TRUE(watchSecond.expired());
}

TEST(Context, DestructionSavesWindowFirstRemovesLoggerFirstAndSavesConfigLast) {
    Fakes::TemporaryFolder home;
    auto port = Fakes::ComposeLikePort(home.Path());
    const auto journal = port.Journal;
    port.Context.reset();

    // The window save precedes every removal and the config save follows the last one, so whatever
    // the window writes into its config is still there to be saved.
    EXPECT_EQ(journal->Entries, (std::vector<std::string>{
                                    "SaveWindowToConfig",
                                    "Removed Logger",
                                    "Removed Config",
                                    "Removed ConsoleVariables",
                                    "Removed ThreadPool",
                                    "Removed ResourceManager",
                                    "Removed ControlDeck",
                                    "Removed Console",
                                    "Removed CrashHandler",
                                    "Removed Window",
                                    "Removed Events",
                                    "Save Config",
                                }));
}

TEST(Context, ComposedComponentsShareTheContext) {
    Fakes::TemporaryFolder home;
    auto port = Fakes::ComposeLikePort(home.Path());
    EXPECT_EQ(port.Config->GetContext(), port.Context);
    EXPECT_EQ(port.Events->GetContext(), port.Context);
    EXPECT_EQ(port.Context->GetChildren().GetFirst<Lumo::Window>(), port.Window);
    EXPECT_TRUE(port.Window->IsInitialized());
    // Ticking state and membership of the context's tick list are separate: the first is true here
    // while the list is empty.
    EXPECT_TRUE(port.Events->IsTicking());
    // The bus joined the context before it had one, so nothing registered it for ticking.
    EXPECT_EQ(port.Context->GetTickableComponents().GetCount(), 0u);
}

// Writes to the same journal as the other spies, so its call can be ordered against theirs.
class SpyBridge : public Lumo::Bridge {
public:
    explicit SpyBridge(std::shared_ptr<Journal> journal) : Lumo::Bridge("Bridge"), mJournal(std::move(journal)) {}
    void ClearCaches() override { mJournal->Entries.push_back("ClearCaches"); }

private:
    std::shared_ptr<Journal> mJournal;
};

TEST(Context, DestructionClearsTheBridgeBeforeAnythingElse) {
    Fakes::TemporaryFolder home;
    auto port = Fakes::ComposeLikePort(home.Path());
    // Added after all the other children, so its first place in the journal comes from the
    // teardown order and not from its position in the list.
    port.Context->GetChildren().Add(std::make_shared<SpyBridge>(port.Journal));
    port.Context.reset();
    // Stops the test here if entries are missing, before the indexing below would run past the
    // end.
    ASSERT_GE(port.Journal->Entries.size(), 2u);
    EXPECT_EQ(port.Journal->Entries[0], "ClearCaches");
    EXPECT_EQ(port.Journal->Entries[1], "SaveWindowToConfig");
}

class ThrowingWindow : public Fakes::SpyWindow {
public:
    using Fakes::SpyWindow::SpyWindow;
    // Throws instead of writing a journal entry, so no SaveWindowToConfig shows up in the case
    // below.
    void SaveWindowToConfig() override { throw std::runtime_error("Window requires Config dependency"); }
};

TEST(Context, FailingWindowSaveStillTearsDownAndSavesTheConfig) {
    Fakes::LogCapture log;
    Fakes::TemporaryFolder home;
    // Created outside the block because it is read after the context has gone.
    const auto journal = std::make_shared<Journal>();
    {
        const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
        const auto config = std::make_shared<Fakes::SpyConfig>(journal, home.File("quenlow.cfg.json"));
        context->GetChildren().Add(config);
        context->GetChildren().Add(std::make_shared<ThrowingWindow>(journal, config));
    }
    // The exception is caught and logged during destruction; one that left a destructor would end
    // the process. Removal and the final save go on as usual.
    EXPECT_EQ(journal->Entries, (std::vector<std::string>{"Removed Config", "Removed Window", "Save Config"}));
    EXPECT_TRUE(log.Contains("Window requires Config dependency"));
}

TEST(Context, TeardownWithoutADefaultLoggerIsQuiet) {
    Fakes::NoDefaultLogger noLogger;
    Fakes::TemporaryFolder home;
    auto port = Fakes::ComposeLikePort(home.Path());
    port.Context.reset();
    // The last step is still reached, so no step before it depends on a logger being there.
    EXPECT_EQ(port.Journal->Entries.back(), "Save Config");
}

TEST(Context, TeardownTracesTheSkippedSyncOfItsChildren) {
    Fakes::LogCapture log;
    Fakes::TemporaryFolder home;
    auto port = Fakes::ComposeLikePort(home.Path());
    // Copied now, since the context no longer exists when the log is searched.
    const auto contextId = port.Context->GetId();
    port.Context.reset();
    EXPECT_TRUE(log.Contains("[trace] destruct context\n"));
    // Ten matches the ten removals listed in the destruction order case, one line per child. The
    // trailing space keeps id 5 from also matching 51.
    EXPECT_EQ(log.Count("Skipping Removed() reciprocal sync for owner id " + std::to_string(contextId) + " "), 10u);
}

} // namespace
