/*
 * Checks the window actions that are driven by environment switches: how a resize entry is parsed,
 * and when a quit or minimise request acts. The parser is tested on plain text, while the quit
 * test calls RunWindowActions with chosen retraces and counts the quit events left in SDL's queue.
 * Those actions remember what they did, so the fixture resets them and empties the queue around a
 * test.
 */
#include "fakes/ScopedEnv.h"

#include "port/capture/window_actions.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct ResizeCase {
    const char* text;
    std::optional<Port::Shots::ResizeEntry> expected;
};

TEST(WindowActions, ResizeEntriesReadFrameAndSize) {
    const std::vector<ResizeCase> cases = {
        {"100:800x600,200:1024x768", Port::Shots::ResizeEntry{100, 800, 600, 12}},
        {"200:1024x768", Port::Shots::ResizeEntry{200, 1024, 768, 12}},
        {"5:1x1,", Port::Shots::ResizeEntry{5, 1, 1, 6}},
        {"100:800", std::nullopt},
        {"100-800x600", std::nullopt},
        {"x:800x600", std::nullopt},
        {"100:0x600", std::nullopt},
        {"", std::nullopt},
    };
    for (const ResizeCase& c : cases) {
        const auto entry = Port::Shots::ParseResizeEntry(c.text);
        // Stops here on a mismatch, since the lines below read both optionals.
        ASSERT_EQ(entry.has_value(), c.expected.has_value()) << c.text;
        if (entry) {
            EXPECT_EQ(entry->frame, c.expected->frame) << c.text;
            EXPECT_EQ(entry->width, c.expected->width) << c.text;
            EXPECT_EQ(entry->height, c.expected->height) << c.text;
            EXPECT_EQ(entry->length, c.expected->length) << c.text;
        }
    }
}

class WindowActionsRun : public ::testing::Test {
protected:
    void SetUp() override {
        Port::Shots::ResetWindowActions();
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // The queue is emptied while the event subsystem is still up.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        Port::Shots::ResetWindowActions();
    }
    static int QuitEvents() {
        SDL_PumpEvents();
        // With no buffer, peeking only counts the matching events and leaves them queued, so the
        // totals in a test add up.
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT);
    }
};

TEST_F(WindowActionsRun, QuitClosesTheWindowOnceAtItsRetrace) {
    Fakes::ScopedEnv quit("PORT_QUIT_AT", "5");
    testing::internal::CaptureStderr();
    Port::Shots::RunWindowActions(4);
    EXPECT_EQ(QuitEvents(), 0);
    // Retrace 5 is skipped: the first call past it closes the window and reports its own frame, 6,
    // and the call at 7 adds nothing.
    Port::Shots::RunWindowActions(6);
    Port::Shots::RunWindowActions(7);
    EXPECT_EQ(QuitEvents(), 1);
    // A run that meets the retrace itself closes there.
    Port::Shots::ResetWindowActions();
    Port::Shots::RunWindowActions(5);
    // The first event is still queued, so one more close makes two.
    EXPECT_EQ(QuitEvents(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[quit] window close at frame 6\n[quit] window close at frame 5\n");
}

TEST_F(WindowActionsRun, MinimiseWithoutARestoreFrameSaysHowAndDoesNothing) {
    Fakes::ScopedEnv minimize("PORT_DEBUG_MINIMIZE", "30");
    testing::internal::CaptureStderr();
    Port::DebugMinimize(40);
    // The second call is also past frame 30, yet the usage line appears once.
    Port::DebugMinimize(50);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[minimize] PORT_DEBUG_MINIMIZE=<frame>:<restore frame>\n");
}

} // namespace
