/*
 * Checks a registry that knows records by name and reports as stale those that no longer equal a
 * freshly built one. The records live at namespace scope, so what is registered outlives each
 * test, and two of the tests register the same first record under different names. Each test
 * therefore registers under its own names before it asks.
 */
#include "lumo/utils/StateRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct StateRecordsTestInner {
    // A start value other than zero, so that a reset which merely zeroed the record would show.
    short level = 3;
    bool operator==(const StateRecordsTestInner&) const = default;
};

// A record of the kinds modules keep: start values, arrays of records, a pointer, a growable list.
struct StateRecordsTestRecord {
    int frame = 0;
    float gain = 0.5f;
    StateRecordsTestInner slots[4];
    const char* name = nullptr;
    std::vector<int> queue;
    // Compares member by member, the slots element by element; name compares as a pointer, not as
    // text.
    bool operator==(const StateRecordsTestRecord&) const = default;
};
StateRecordsTestRecord sStateRecordsFirst;
StateRecordsTestRecord sStateRecordsSecond;
StateRecordsTestRecord sStateRecordsAlone;

TEST(StateRecords, ListsARecordThatDiffersFromAFreshOneUntilItIsReset) {
    Lumo::StateRecords::Register("state records first", sStateRecordsFirst);
    Lumo::StateRecords::Register("state records second", sStateRecordsSecond);
    // The list may also hold records registered elsewhere in the process, so the checks look for
    // names rather than compare the whole list.
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("state records first")));

    sStateRecordsFirst.slots[3].level = 9;
    sStateRecordsFirst.queue.push_back(1);
    sStateRecordsSecond.gain = 0.0f;
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::IsSupersetOf({"state records first", "state records second"}));

    Lumo::StateRecords::Reset(sStateRecordsFirst);
    // Plain assignment must clear staleness just as Reset does: the answer follows from the
    // record's present value, not from a flag.
    sStateRecordsSecond = {};
    EXPECT_EQ(sStateRecordsFirst.slots[3].level, 3);
    EXPECT_EQ(sStateRecordsSecond.gain, 0.5f);
    const std::vector<std::string> stale = Lumo::StateRecords::Stale();
    EXPECT_EQ(std::count(stale.begin(), stale.end(), "state records first"), 0);
    EXPECT_EQ(std::count(stale.begin(), stale.end(), "state records second"), 0);
}

// One record asked for by name reads that record only; a name never registered is not stale.
TEST(StateRecords, IsStaleAnswersForTheNamedRecordAlone) {
    StateRecordsTestRecord& only = sStateRecordsAlone;
    Lumo::StateRecords::Register("state records asked alone", only);
    EXPECT_FALSE(Lumo::StateRecords::IsStale("state records asked alone"));
    only.slots[1].level = 4;
    EXPECT_TRUE(Lumo::StateRecords::IsStale("state records asked alone"));
    only = {};
    EXPECT_FALSE(Lumo::StateRecords::IsStale("state records asked alone"));
    EXPECT_FALSE(Lumo::StateRecords::IsStale("state records never registered"));
}

TEST(StateRecords, RegisteringARecordAgainKeepsOneEntryUnderTheNewName) {
    Lumo::StateRecords::Register("state records renamed", sStateRecordsFirst);
    // An entry belongs to the record, not to the name: the second call replaces the first name
    // instead of adding to it.
    Lumo::StateRecords::Register("state records renamed again", sStateRecordsFirst);
    const std::vector<std::string> names = Lumo::StateRecords::Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "state records renamed"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "state records renamed again"), 1);
}

} // namespace
