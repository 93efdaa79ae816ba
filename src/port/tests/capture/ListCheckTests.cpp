/*
 * Feeds small hand-made display lists to ValidateList and checks what it prints to stderr. The
 * walk follows calls and branches through the host pointers in the second word of a command and
 * stops at the first bad one with a single line. The message count lasts across calls, so the
 * fixture resets the checker before and after a test.
 */
#include "port/capture/list_check.h"
#include "port/gfx/gfx_types.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr uintptr_t kEnd = 0xDF000000;
constexpr uintptr_t kCall = 0xDE000000;
// Differs from a call only in the byte below the opcode: a branch does not come back to the list
// it left.
constexpr uintptr_t kBranch = 0xDE010000;

// A host page that is mapped and then given back, so pointers into it are unreadable.
uintptr_t UnmappedPage() {
    const long page = sysconf(_SC_PAGESIZE);
    void* p = mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // The address was valid a moment ago, so it looks like an ordinary host pointer and only a
    // test of the memory itself can tell that it is gone.
    munmap(p, static_cast<size_t>(page));
    return reinterpret_cast<uintptr_t>(p);
}

class ListCheck : public ::testing::Test {
protected:
    // Without this, a test that uses up the shared messages would leave later ones with nothing to
    // read.
    void SetUp() override { Port::Shots::ResetListCheck(); }
    void TearDown() override { Port::Shots::ResetListCheck(); }

    static std::string Check(const std::vector<Gfx>& list) {
        testing::internal::CaptureStderr();
        Port::ValidateList(list.data(), 0);
        return testing::internal::GetCapturedStderr();
    }
};

struct ListCase {
    const char* name;
    std::vector<Gfx> list;
    const char* expected; // a part of the one line, or "" for none
};

TEST_F(ListCheck, NamesTheFirstBadCommand) {
    static const Gfx nested[] = {{0xE7000000, 0}, {0x42000000, 0}, {kEnd, 0}};
    static const Gfx clean[] = {{0xE7000000, 0}, {kEnd, 0}};
    const uintptr_t gone = UnmappedPage();
    // Opcodes 09, 42 and D6 are refused while D7 passes, which fixes the upper edge of the gap.
    // The last two cases put the same bad command after a branch, where it is never reached, and
    // after a call, where it is found at depth 0.
    const std::vector<ListCase> cases = {
        {"clean list", {{0xE7000000, 0}, {0x01000000, reinterpret_cast<uintptr_t>(clean)}, {kEnd, 0}}, ""},
        {"opcode in the gap", {{0xE7000000, 0}, {0x09000000, 0}, {kEnd, 0}}, "invalid opcode 09"},
        {"last opcode of the gap", {{0xD6000000, 0}, {kEnd, 0}}, "invalid opcode d6"},
        {"first opcode past the gap", {{0xD7000000, 0}, {kEnd, 0}}, ""},
        {"call to null", {{kCall, 0}, {kEnd, 0}}, "G_DL to NULL"},
        {"call to a console address", {{kCall, 0x06001000}, {kEnd, 0}}, ""},
        {"call to unmapped memory", {{kCall, gone}, {kEnd, 0}}, "unreadable pointer"},
        {"texture from unmapped memory", {{0xFD100000, gone}, {kEnd, 0}}, "in cmd fd"},
        {"nested list", {{kCall, reinterpret_cast<uintptr_t>(nested)}, {kEnd, 0}}, "depth 1"},
        {"branch ends the walk", {{kBranch, reinterpret_cast<uintptr_t>(clean)}, {0x42000000, 0}, {kEnd, 0}}, ""},
        {"call returns to the walk",
         {{kCall, reinterpret_cast<uintptr_t>(clean)}, {0x42000000, 0}, {kEnd, 0}},
         "depth 0"},
    };
    for (const ListCase& c : cases) {
        Port::Shots::ResetListCheck();
        const std::string err = Check(c.list);
        if (*c.expected == '\0') {
            EXPECT_EQ(err, "") << c.name;
        } else {
            EXPECT_NE(err.find(c.expected), std::string::npos) << c.name << ": " << err;
            // One newline means one message, so nothing after the first bad command was reported.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        }
    }
}

TEST_F(ListCheck, StopsSilentlyBelowTwentyFourNestedLists) {
    std::vector<std::vector<Gfx>> lists(27);
    lists.back() = {{0x42000000, 0}, {kEnd, 0}};
    // Builds from the back, because a list needs the address of the next one's finished data. The
    // first pass has i = 25, and the test before the decrement ends the unsigned loop after 0.
    for (size_t i = lists.size() - 1; i-- > 0;) {
        lists[i] = {{kCall, reinterpret_cast<uintptr_t>(lists[i + 1].data())}, {kEnd, 0}};
    }
    // The bad command is in list 26: 26 levels below list 0, but 24 below list 2.
    EXPECT_EQ(Check(lists[0]), "");
    // Twenty-four levels down is still walked.
    EXPECT_NE(Check(lists[2]).find("depth 24"), std::string::npos);
}

TEST_F(ListCheck, SharesTwentyMessagesAcrossTheRun) {
    const std::vector<Gfx> bad = {{0x42000000, 0}, {kEnd, 0}};
    std::string all;
    // Each pass would print one line, so the last five of the 25 must be silent.
    for (int frame = 0; frame < 25; frame++) {
        all += Check(bad);
    }
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 20);
}

TEST_F(ListCheck, MemoryUnmappedSinceTheLastFrameIsReported) {
    const long page = sysconf(_SC_PAGESIZE);
    void* p = mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    auto* target = static_cast<Gfx*>(p);
    target[0] = {0xE7000000, 0};
    target[1] = {kEnd, 0};
    const std::vector<Gfx> list = {{kCall, reinterpret_cast<uintptr_t>(target)}, {kEnd, 0}};
    EXPECT_EQ(Check(list), "");
    munmap(p, static_cast<size_t>(page));
    // There is no reset between the two checks, so this fails if the checker trusts that a page it
    // once read is still there.
    EXPECT_NE(Check(list).find("unreadable pointer"), std::string::npos);
}

} // namespace
