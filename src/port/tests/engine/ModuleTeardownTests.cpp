#include "port/engine/module_teardown.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

TEST(ModuleTeardown, RunsTheShutdownsLastAddedFirstAndOnlyOnce) {
    std::vector<std::string> ran;
    Port::ModuleTeardown teardown;
    teardown.Add("lowest", [&] { ran.push_back("lowest"); });
    teardown.Add("middle", [&] { ran.push_back("middle"); });
    teardown.Add("highest", [&] { ran.push_back("highest"); });
    EXPECT_THAT(teardown.Names(), ElementsAre("lowest", "middle", "highest"));

    teardown.RunInReverse();
    teardown.RunInReverse();
    EXPECT_THAT(ran, ElementsAre("highest", "middle", "lowest"));
    EXPECT_TRUE(teardown.Names().empty());
}

TEST(ModuleTeardown, AShutdownMayComposeAgainWithoutRunningWhatItAdds) {
    std::vector<std::string> ran;
    Port::ModuleTeardown teardown;
    teardown.Add("first", [&] {
        ran.push_back("first");
        teardown.Add("again", [&] { ran.push_back("again"); });
    });
    teardown.RunInReverse();
    EXPECT_THAT(ran, ElementsAre("first"));
    EXPECT_THAT(teardown.Names(), ElementsAre("again"));
}

} // namespace
