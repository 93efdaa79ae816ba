/*
 * Runs UsableWindowSide over a table of requested sides, checking both the side it returns and
 * whether it logs a warning for exactly the sides it had to change.
 */
#include "rastra/WindowSize.h"

#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// A configured width of 20000 used to reach the driver unchanged and fail every start.
TEST(WindowSize, SidesOutsideWhatDriversAcceptAreBroughtIntoRangeWithAWarning) {
    struct Case {
        int32_t requested;
        uint32_t expected;
        bool warned;
    };
    // Sides above kMaxWindowSide are cut to it, while zero and negative ones have no nearest
    // usable size and take the third argument, 480, instead.
    const Case cases[] = {
        {640, 640, false},
        {1, 1, false},
        {Rastra::kMaxWindowSide, static_cast<uint32_t>(Rastra::kMaxWindowSide), false},
        {Rastra::kMaxWindowSide + 1, static_cast<uint32_t>(Rastra::kMaxWindowSide), true},
        {20000, static_cast<uint32_t>(Rastra::kMaxWindowSide), true},
        {std::numeric_limits<int32_t>::max(), static_cast<uint32_t>(Rastra::kMaxWindowSide), true},
        {0, 480, true},
        {-3, 480, true},
    };
    for (const auto& c : cases) {
        // Created anew for each row, so a warning logged by one case cannot satisfy the check of
        // the next.
        Fakes::LogCapture log;
        EXPECT_EQ(Rastra::UsableWindowSide("Window.Width", c.requested, 480), c.expected) << c.requested;
        EXPECT_EQ(log.Contains("[warning] Window.Width " + std::to_string(c.requested)), c.warned)
            << c.requested << "\n"
            << log.Text();
    }
}

} // namespace
