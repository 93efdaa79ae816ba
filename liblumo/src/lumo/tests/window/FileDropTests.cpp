/*
 * Tests for handing a file dropped on the window to the registered handlers. The component stores
 * the path, offers it to the handlers in turn until one returns true, and warns in the log and on
 * screen when none does. Handlers are plain functions without state, so they record their calls in
 * a shared list that the fixture clears for each test. The last tests go in one step earlier,
 * through the SDL event, and check that failures in the component are logged there and go no
 * further.
 */
#include "lumo/window/FileDrop.h"
#include "lumo/window/FileDropEvent.h"
#include "lumo/window/gui/GameOverlay.h"
#include "lumo/window/gui/Gui.h"

#include "fakes/FakeWindow.h"
#include "fakes/LogCapture.h"

#include <SDL_stdinc.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {
using Fakes::FakeWindow;
using Fakes::LogCapture;

// Plain functions, as handlers are; they note what they were offered.
std::vector<std::string> sOffered;

// The prefix tells the handlers apart in the shared list, so a test can check who was asked, in
// which order, and with what path.
bool Refuses(const char* path) {
    sOffered.push_back(std::string("refuses:") + path);
    return false;
}

bool Accepts(const char* path) {
    sOffered.push_back(std::string("accepts:") + path);
    return true;
}

bool AcceptsToo(const char* path) {
    sOffered.push_back(std::string("acceptsToo:") + path);
    return true;
}

class FileDropTest : public ::testing::Test {
protected:
    // The list is global and would carry over calls from earlier tests. Init is needed because
    // posting the notification for an unhandled drop requires an initialised window.
    FileDropTest() {
        sOffered.clear();
        mWindow->Init(nlohmann::json::object());
    }

    // Other kinds of overlay may be registered as well, so this keeps the notifications alone, and
    // of those just the text.
    std::vector<std::string> Notifications() const {
        std::vector<std::string> messages;
        for (const auto& [key, overlay] : mWindow->GetGui()->GetGameOverlay()->GetRegisteredOverlays()) {
            if (overlay.Type == Lumo::NOTIFICATION) {
                messages.push_back(overlay.Value);
            }
        }
        return messages;
    }

    // mDrop is built from mWindow, and members are initialised in the order of declaration, so the
    // window has to stay first.
    std::shared_ptr<FakeWindow> mWindow = std::make_shared<FakeWindow>(std::shared_ptr<Lumo::Config>());
    std::shared_ptr<Lumo::FileDrop> mDrop = std::make_shared<Lumo::FileDrop>(mWindow);
};

TEST_F(FileDropTest, StartsEmpty) {
    EXPECT_EQ(mDrop->GetName(), "FileDrop");
    EXPECT_FALSE(mDrop->FileDropped());
    EXPECT_EQ(mDrop->GetDroppedFile(), nullptr);
}

// Refuses returns false and the path moves on; Accepts returns true and ends the search, so
// AcceptsToo is missing from the list. A drop that was taken posts no notification, and the path
// stays readable afterwards.
TEST_F(FileDropTest, OffersThePathInRegistrationOrderUntilOneTakesIt) {
    ASSERT_TRUE(mDrop->RegisterDropHandler(Refuses));
    ASSERT_TRUE(mDrop->RegisterDropHandler(Accepts));
    ASSERT_TRUE(mDrop->RegisterDropHandler(AcceptsToo));
    LogCapture log;
    mDrop->SetDroppedFile("/tmp/save.sav");
    EXPECT_EQ(sOffered, (std::vector<std::string>{"refuses:/tmp/save.sav", "accepts:/tmp/save.sav"}));
    EXPECT_TRUE(mDrop->FileDropped());
    EXPECT_STREQ(mDrop->GetDroppedFile(), "/tmp/save.sav");
    EXPECT_FALSE(log.Contains("not handled"));
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(FileDropTest, AnUnhandledDropWarnsAndPostsANotification) {
    mDrop->RegisterDropHandler(Refuses);
    LogCapture log;
    mDrop->SetDroppedFile("/tmp/picture.png");
    EXPECT_TRUE(log.Contains("[warning] Dropped file /tmp/picture.png not handled by any registered."));
    EXPECT_EQ(Notifications(), (std::vector<std::string>{"Unsupported file dropped, ignoring"}));
    const auto& entries = mWindow->GetGui()->GetGameOverlay()->GetRegisteredOverlays();
    // begin() takes the first entry among all overlays, so these two lines depend on the
    // notification being that entry.
    EXPECT_FLOAT_EQ(entries.begin()->second.duration, 30.0f);
    EXPECT_FLOAT_EQ(entries.begin()->second.fadeTime, 30.0f);
    // The path stays held even though nobody took it.
    EXPECT_TRUE(mDrop->FileDropped());
}

// Taking a file does not clear it: Accepts returned true for the first drop, yet the second one
// still warns about overwriting. After ClearDroppedFile there is nothing to replace and so no
// warning.
TEST_F(FileDropTest, ASecondDropReplacesTheFirstWithAWarning) {
    mDrop->RegisterDropHandler(Accepts);
    mDrop->SetDroppedFile("first.zip");
    LogCapture log;
    mDrop->SetDroppedFile("second.zip");
    EXPECT_TRUE(log.Contains("[warning] Overwriting dropped file: first.zip with second.zip"));
    EXPECT_STREQ(mDrop->GetDroppedFile(), "second.zip");

    mDrop->ClearDroppedFile();
    EXPECT_FALSE(mDrop->FileDropped());
    EXPECT_EQ(mDrop->GetDroppedFile(), nullptr);
    // The captured text still has the earlier overwrite warning, which would make the last check
    // fail.
    log.Clear();
    mDrop->SetDroppedFile("third.zip");
    EXPECT_FALSE(log.Contains("Overwriting"));
}

// Registering the same function twice is refused, so a handler is held at most once and a single
// unregistration removes it. Unregistering returns false for a function that was never added and
// for one already removed.
TEST_F(FileDropTest, RefusesADuplicateHandlerAndUnknownUnregistration) {
    EXPECT_TRUE(mDrop->RegisterDropHandler(Accepts));
    LogCapture log;
    EXPECT_FALSE(mDrop->RegisterDropHandler(Accepts));
    EXPECT_TRUE(log.Contains("Already registered.")) << log.Text();
    EXPECT_TRUE(log.Contains("[warning] Trying to register ")) << log.Text();

    EXPECT_FALSE(mDrop->UnregisterDropHandler(Refuses));
    EXPECT_TRUE(mDrop->UnregisterDropHandler(Accepts));
    EXPECT_FALSE(mDrop->UnregisterDropHandler(Accepts));

    // With the handler gone the drop is unhandled.
    mDrop->SetDroppedFile("x");
    EXPECT_TRUE(sOffered.empty());
    EXPECT_EQ(Notifications().size(), 1u);
}

// The two messages mark two states: a null window does not "exist", while a window without Init is
// not "initialized". A drop that a handler takes does not reach this check, so the error appears
// when the notification is due.
TEST(FileDrop, AnUnhandledDropNeedsAnInitialisedWindow) {
    {
        Lumo::FileDrop drop(nullptr);
        LogCapture log;
        try {
            drop.SetDroppedFile("a");
            FAIL() << "expected an exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Component 'FileDrop' requires dependency 'Window' to exist before use");
        }
        // The path is stored before the handlers and the notification run, so it is still held
        // after the exception.
        EXPECT_TRUE(drop.FileDropped());
    }
    auto window = std::make_shared<FakeWindow>(std::shared_ptr<Lumo::Config>());
    Lumo::FileDrop drop(window);
    try {
        drop.GetWindow();
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Component 'FileDrop' requires dependency 'Window' to be initialized before use");
    }
}

} // namespace

namespace {

SDL_Event DropEvent(const char* path) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    // SDL gives the receiver of a drop event a heap-allocated path to release with SDL_free. A
    // string literal here would crash as soon as it was freed.
    event.drop.file = SDL_strdup(path);
    return event;
}

// The return value tells whether the event was a file drop. A key event returns false, which
// leaves it to other code.
TEST_F(FileDropTest, TheWindowBackendsDropEventReachesTheComponent) {
    mDrop->RegisterDropHandler(Accepts);
    EXPECT_TRUE(Lumo::DeliverFileDropEvent(DropEvent("/home/u/cart.sav"), mDrop));
    EXPECT_EQ(sOffered, (std::vector<std::string>{"accepts:/home/u/cart.sav"}));

    SDL_Event other{};
    other.type = SDL_KEYDOWN;
    EXPECT_FALSE(Lumo::DeliverFileDropEvent(other, mDrop));
}

// Both calls return true although no handler got the file: the event was a drop and counts as
// dealt with. A missing component is logged as info, an exception from the component as an error
// with its message.
TEST(FileDropEvent, WithoutAComponentOrWithAFailingOneTheDropIsIgnored) {
    LogCapture log;
    EXPECT_TRUE(Lumo::DeliverFileDropEvent(DropEvent("/tmp/a.png"), nullptr));
    EXPECT_TRUE(log.Contains("[info] Dropped file /tmp/a.png ignored: nothing takes dropped files"));

    // No handler takes it and the component has no initialised window to show the notice in.
    auto drop = std::make_shared<Lumo::FileDrop>(nullptr);
    EXPECT_TRUE(Lumo::DeliverFileDropEvent(DropEvent("/tmp/b.png"), drop));
    EXPECT_TRUE(log.Contains("[error] Dropped file /tmp/b.png could not be handled: Component 'FileDrop' requires "
                             "dependency 'Window' to exist before use"));
    // The component kept the path it was given before its notification failed.
    EXPECT_STREQ(drop->GetDroppedFile(), "/tmp/b.png");
}

} // namespace
