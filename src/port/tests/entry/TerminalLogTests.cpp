#include "port/entry/terminal_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TaggedCase {
    std::string line;
    bool tagged;
};

// The program's trace and diagnostic lines start with a bracketed tag; log lines (a time stamp), usage lines and
// texts that merely contain brackets are not copied again.
TEST(TerminalLog, KnowsATaggedLineFromOthers) {
    const std::vector<TaggedCase> cases = {
        {"[lift] pointer 0x8007A240 is not in any image's data; it reads as null", true},
        {"[movesets] no battle engine image", true},
        {"[dma-bad] dram=0x1234", true},
        {"[text3d] no outline font", true},
        {"[rom] PORT_ANY_ROM is set", true},
        {"[2026-12-14 14:57:40.385] [src/port/entry/entry.cpp:210] [warning] Window", false},
        {"[] empty tag", false},
        {"[Lift] capital letters", false},
        {"[lift ]", false},
        {"[lift", false},
        {"Could not read ROM '[lift] x.qzb'", false},
        {"[a-very-long-tag-that-no-area-has] text", false},
        {"", false},
    };
    for (const TaggedCase& c : cases) {
        EXPECT_EQ(Port::IsTaggedLine(c.line), c.tagged) << c.line;
    }
}

} // namespace
