/*
 * Checks how script text becomes a list of steps, each with a frame, a command and the rest of the
 * line as its argument. The parser reads from a stream, so the cases need no files.
 */
#include "program/launcher/launcher_script.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Port::Launcher::ParseScript;

TEST(LauncherScript, StepsKeepTheFileOrderAndSkipWhatIsNoStep) {
    std::istringstream in("# a comment\r\n"
                          "\n"
                          "12 key Ctrl+S   \r\n"
                          "12 shot /tmp/a picture.ppm\n"
                          "40\n"
                          "x click 16 30\n"
                          "50 quit\n");
    const auto steps = ParseScript(in);
    // Seven lines give four steps: the comment, the empty line and the 40 without a command drop
    // out.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].frame, 12);
    EXPECT_EQ(steps[0].cmd, "key");
    EXPECT_EQ(steps[0].arg, "Ctrl+S");
    EXPECT_EQ(steps[1].cmd, "shot");
    EXPECT_EQ(steps[1].arg, "/tmp/a picture.ppm");
    // Text that is no number is frame 0.
    EXPECT_EQ(steps[2].frame, 0);
    EXPECT_EQ(steps[2].arg, "16 30");
    EXPECT_EQ(steps[3].cmd, "quit");
    EXPECT_EQ(steps[3].arg, "");
}

TEST(LauncherScript, AHugeScriptIsCut) {
    std::string text;
    for (size_t i = 0; i < Port::Launcher::kScriptSteps + 5; ++i) {
        text += "1 quit\n";
    }
    std::istringstream in(text);
    // The five lines beyond the limit are dropped, and the steps before them are kept.
    EXPECT_EQ(ParseScript(in).size(), Port::Launcher::kScriptSteps);
}

TEST(LauncherScript, MissingFileGivesNoSteps) {
    EXPECT_TRUE(Port::Launcher::LoadScript("/nonexistent/launcher-script.txt").empty());
}

} // namespace
