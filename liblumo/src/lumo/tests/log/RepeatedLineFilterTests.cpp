#include "lumo/log/RepeatedLineFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RepeatedLineFilter, LetsEachLineThroughOnceAndCountsTheRepeats) {
    Lumo::RepeatedLineFilter filter(8);
    EXPECT_EQ(filter.TakeSummary("src"), "");
    std::string admitted;
    for (const char* line : {"a", "b", "a", "a", "c", "b"}) {
        if (filter.Admit(line)) {
            admitted += line;
        }
    }
    EXPECT_EQ(admitted, "abc");
    EXPECT_EQ(filter.TakeSummary("src"), "src: 3 repeats not logged (3 different lines logged once each)");
    // The counts start again; the lines stay known.
    EXPECT_EQ(filter.TakeSummary("src"), "");
    EXPECT_FALSE(filter.Admit("c"));
    EXPECT_EQ(filter.TakeSummary("src"), "src: 1 repeat not logged (3 different lines logged once each)");
}

// A stream of ever new lines grows neither the memory nor the log past the filter's capacity.
TEST(RepeatedLineFilter, HoldsBackNewLinesPastItsCapacity) {
    Lumo::RepeatedLineFilter filter(2);
    std::string admitted;
    for (const char* line : {"a", "b", "c", "d", "a", "c"}) {
        if (filter.Admit(line)) {
            admitted += line;
        }
    }
    EXPECT_EQ(admitted, "ab");
    EXPECT_EQ(filter.TakeSummary("src"), "src: 1 repeat not logged (2 different lines logged once each); 3 new "
                                         "lines not logged past 2 different ones");
}

} // namespace
