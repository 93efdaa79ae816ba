/*
 * Checks that resets make the bridges and the console SDK layer drop the parts they hold and
 * return to their starting state. Each test hands parts over so that only the code under test owns
 * them, keeps weak pointers, resets, and then looks at whether those pointers expired and whether
 * the matching state records are fresh. The bridges' own reset covers their registrations, while
 * the library's reset also covers what the SDK layer keeps. All of this is process-wide state, so
 * the fixture resets it again after each test.
 */
#include "liblumo/ProcessState.h"
#include "liblumo/bridge/bridges.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/controllerbridge.h"
#include "liblumo/bridge/crashhandlerbridge.h"
#include "liblumo/bridge/eventbridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "liblumo/bridge/windowbridge.h"
#include "liblumo/libhexos/os.h"
#include "liblumo/libhexos/os_cont.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/events/Events.h"
#include "lumo/utils/StateRecords.h"

#include "fakes/FakeWindow.h"
#include "fakes/NullControlDeck.h"
#include "fakes/ResourceSetup.h"
#include "fakes/ScopedEnv.h"
#include "fakes/SignalStateGuard.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/VirtualGamepad.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// What the bridges were given, held only weakly, so that a test sees whether a reset let go of each.
struct RegisteredParts {
    std::weak_ptr<Lumo::Window> Window;
    std::weak_ptr<Lumo::Events> Events;
    std::weak_ptr<Lumo::CrashHandler> CrashHandler;
    std::weak_ptr<Lumo::ControlDeck> Deck;
    std::weak_ptr<Lumo::ResourceManager> Manager;
    std::weak_ptr<Lumo::ConsoleVariable> ConsoleVariables;

    // A weak pointer that was never set also counts as expired, so this is true for a default
    // RegisteredParts. It says something only after the parts were registered.
    bool AllGone() const {
        return Window.expired() && Events.expired() && CrashHandler.expired() && Deck.expired() && Manager.expired() &&
               ConsoleVariables.expired();
    }
};

// Registers a fresh part with every bridge, each owned by its bridge alone.
RegisteredParts RegisterEveryPart() {
    RegisteredParts parts;
    auto window = std::make_shared<Fakes::FakeWindow>(std::shared_ptr<Lumo::Config>());
    auto events = std::make_shared<Lumo::Events>();
    auto crashHandler = std::make_shared<Lumo::CrashHandler>();
    auto deck = std::make_shared<Fakes::NullControlDeck>();
    auto manager = std::make_shared<Lumo::ResourceManager>(std::make_shared<Lumo::ThreadPool>(1), nullptr);
    auto consoleVariables = std::make_shared<Lumo::ConsoleVariable>(nullptr);
    // The weak pointers must be taken before the moves below. Afterwards the local pointers are
    // empty, and every part would look expired from the start.
    parts = {window, events, crashHandler, deck, manager, consoleVariables};
    // Moving leaves the bridge as the only owner. A copy left behind here would only last until
    // the return, but a move makes the hand-over plain and holds for each part below.
    WindowSetWindowComponent(std::move(window));
    EventSystemSetEvents(std::move(events));
    CrashHandlerSetComponent(std::move(crashHandler));
    ControllerSetControlDeck(std::move(deck));
    ResourceSetResourceManager(std::move(manager));
    CVarSetConsoleVariable(std::move(consoleVariables));
    return parts;
}

// A deck without ports that osContInit can start: it needs a window.
class WindowedDeck : public Lumo::ControlDeck {
public:
    // The window is shared with the base class, so a deck that is kept alive keeps its window
    // alive too.
    explicit WindowedDeck(std::shared_ptr<Lumo::Window> window)
        : Lumo::ControlDeck({}, nullptr, {}, std::move(window), std::make_shared<Lumo::ConsoleVariable>(nullptr)) {}
    void WriteToPad(void*) override {}
};

class BridgesReset : public ::testing::Test {
protected:
    // Runs after each test, also when an assertion ended it early, so no registered part leaks
    // into the next one. The signal guard is a member and is destroyed only after this body, when
    // the crash handler has already been let go.
    ~BridgesReset() override { LibLumo::ResetProcessState(); }

    Fakes::SignalStateGuard mSignals;
};

TEST_F(BridgesReset, LetsGoOfEveryPartTheBridgesWereGiven) {
    const RegisteredParts parts = RegisterEveryPart();
    // Proves the parts were alive and registered before the reset; without these checks the
    // expectations below could hold although nothing had ever been registered.
    ASSERT_FALSE(parts.Window.expired());
    ASSERT_NE(ControllerGetControlDeck(), nullptr);
    ASSERT_TRUE(Lumo::StateRecords::IsStale("console bridges, control deck"));
    ASSERT_TRUE(Lumo::StateRecords::IsStale("console bridges, crash handler"));

    LibLumo::Bridges::Reset();

    EXPECT_EQ(WindowGetWindowComponent(), nullptr);
    EXPECT_EQ(EventSystemGetEvents(), nullptr);
    EXPECT_EQ(CrashHandlerGetComponent(), nullptr);
    EXPECT_EQ(ControllerGetControlDeck(), nullptr);
    EXPECT_EQ(ResourceGetResourceManager(), nullptr);
    EXPECT_EQ(CVarGetConsoleVariable(), nullptr);
    EXPECT_TRUE(parts.AllGone());
    EXPECT_FALSE(Lumo::StateRecords::IsStale("console bridges, control deck"));
    EXPECT_FALSE(Lumo::StateRecords::IsStale("console bridges, crash handler"));
}

TEST_F(BridgesReset, LibraryResetAlsoTakesTheSdkLayerBackToItsStart) {
    const RegisteredParts parts = RegisterEveryPart();
    // Values that differ from the start, so that the reset has something to undo.
    __osMaxControllers = 1;
    __osCurrentTime = 12345;

    LibLumo::ResetProcessState();

    EXPECT_TRUE(parts.AllGone());
    EXPECT_EQ(__osMaxControllers, MAXCONTROLLERS);
    EXPECT_EQ(__osCurrentTime, 0u);
}

// The deck osContInit kept for the game's reads outlives its bridge's registration; the library's reset lets go of it,
// so that a second composition's game reads its own deck.
TEST_F(BridgesReset, LibraryResetLetsGoOfTheDeckTheSdkLayerKept) {
    const Fakes::TemporaryFolder appDirectory;
    // Points the application directory at the temporary folder. The folder is declared first and
    // so outlives the variable that names it.
    const Fakes::ScopedEnv home("LUMO_HOME", appDirectory.File(""));
    const Fakes::SdlGamepadSubsystem sdl;
    // The test keeps its own reference to the window, so only the deck's lifetime is in question
    // below.
    const auto window = std::make_shared<Fakes::FakeWindow>(std::shared_ptr<Lumo::Config>());
    window->Init(nlohmann::json::object());
    auto deck = std::make_shared<WindowedDeck>(window);
    // Taken before the move, since the bridge is then the deck's only owner until osContInit adds
    // a second one.
    const std::weak_ptr<Lumo::ControlDeck> kept = deck;
    ControllerSetControlDeck(std::move(deck));
    u8 bits = 0;
    OSContStatus status[4] = {};
    ASSERT_EQ(osContInit(nullptr, &bits, status), 0);
    // Takes the bridge's reference away. The deck surviving this shows that the SDK layer holds
    // one of its own, which is the reference the reset has to drop.
    ControllerSetControlDeck(nullptr);
    ASSERT_FALSE(kept.expired());
    ASSERT_TRUE(Lumo::StateRecords::IsStale("console SDK layer, control deck"));

    LibLumo::ResetProcessState();

    EXPECT_TRUE(kept.expired());
    EXPECT_FALSE(Lumo::StateRecords::IsStale("console SDK layer, control deck"));
}

// The window, event and resource bridges are registered records: stale while a part is registered, fresh once the
// bridges' reset lets go of it.
TEST_F(BridgesReset, WindowEventAndResourceBridgesAreFreshRecordsAfterTheReset) {
    const char* const records[] = {"console bridges, window", "console bridges, events",
                                   "console bridges, resource manager"};
    // Gives a known start whatever ran earlier in the process, so the records must be fresh before
    // anything is registered.
    LibLumo::Bridges::Reset();
    for (const char* record : records) {
        // Checks the name as well, because a record that is merely not stale would not show that
        // it is registered under this name.
        EXPECT_THAT(Lumo::StateRecords::Names(), ::testing::Contains(record));
        EXPECT_FALSE(Lumo::StateRecords::IsStale(record)) << record;
    }
    // The result holds weak pointers only; the records turn stale because the bridges themselves
    // own the parts.
    const RegisteredParts parts = RegisterEveryPart();
    for (const char* record : records) {
        EXPECT_TRUE(Lumo::StateRecords::IsStale(record)) << record;
    }

    LibLumo::Bridges::Reset();

    for (const char* record : records) {
        EXPECT_FALSE(Lumo::StateRecords::IsStale(record)) << record;
    }
}

} // namespace
