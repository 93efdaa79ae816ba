/*
 * Checks that LUMO_LOG writes through the default logger and does nothing when there is none.
 */
#include "fakes/LogCapture.h"
#include "lumo/utils/GuardedLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts its calls, which shows whether LUMO_LOG evaluated its arguments: after a skipped line the
// count is still 0.
std::string Counted(int& calls) {
    ++calls;
    return "argument";
}

} // namespace

TEST(GuardedLog, WritesThroughTheDefaultLoggerWhileThereIsOne) {
    Fakes::LogCapture capture;
    EXPECT_TRUE(Lumo::HasDefaultLogger());
    LUMO_LOG(SPDLOG_WARN, "saw {}", 7);
    EXPECT_TRUE(capture.Contains("[warning] saw 7"));
}

TEST(GuardedLog, SkipsTheLineAndItsArgumentsWithoutALogger) {
    Fakes::NoDefaultLogger noLogger;
    EXPECT_FALSE(Lumo::HasDefaultLogger());
    EXPECT_EQ(Lumo::DefaultLoggerOrNull(), nullptr);
    int calls = 0;
    LUMO_LOG(SPDLOG_ERROR, "lost {}", Counted(calls));
    EXPECT_EQ(calls, 0);
}
