/*
 * Runs the team storage functions on scripted link and save fakes. Register fills the fake
 * records, loading copies them into mRows through mTable, and mList then points at the loaded
 * rows. Tests edit the list or a team, write it back and check the records and the logged steps.
 * Rows show the records as of the last load, so a test that writes must load again before reading
 * them.
 */
#include "RegistrationDecks.h"

#include "fakes/LinkServices.h"
#include "fakes/SaveServices.h"
#include "fakes/ServiceLog.h"

#include "game/modes/registration/team_storage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RegistrationTesting {

// The storage functions over the scripted decks, with the screen's table and pointer list.
class TeamStorage : public ::testing::Test {
protected:
    // Both views start empty over the fixture's own arrays: the last argument is the count, the
    // one before it the capacity.
    TeamStorage() {
        TableView_Initialize(&mTable, mRows, sizeof(RegisteredTeam), REGISTRATION_TEAM_RECORDS, 0);
        PointerList_Initialize(&mList, mPointers, REGISTRATION_TEAM_RECORDS, 0);
    }
    // The table must be loaded first, because the pointer list is built from its rows.
    void LoadRegistered() {
        Registration_LoadRegisteredTeams(&mTable);
        Registration_BuildTeamPointers(&mList, &mTable);
    }
    RegisteredTeam& Row(s32 i) { return mRows[i]; }

    // Declaration order matters: the log must exist before the fakes that take it, and both fakes
    // before the decks built on them.
    Fakes::ServiceLog mServices;
    Fakes::SaveServices mSave{mServices};
    Fakes::LinkServices mLink{mServices};
    RegistrationDecks mDecks{mLink, mSave};
    RegisteredTeam mRows[REGISTRATION_TEAM_RECORDS]{};
    void* mPointers[REGISTRATION_TEAM_RECORDS]{};
    ByteMatrix mTable{};
    PointerList mList{};
};

// Deleting rewrites the remaining list from record 0 and empties the records behind it.
TEST_F(TeamStorage, DeletingCompactsTheRecords) {
    struct Case {
        s32 removed;
        std::vector<std::string> left;
    };
    // Removing entry 1 leaves ANN and CAL: CAL moves from record 2 to record 1, and record 2 is
    // reset. Whichever team goes, two remain, so the last step is the same in each case.
    for (const Case& c : {Case{0, {"BEA", "CAL"}}, Case{1, {"ANN", "CAL"}}, Case{2, {"ANN", "BEA"}}}) {
        SCOPED_TRACE(c.removed);
        mLink.registeredTeams = {};
        mDecks.steps.clear();
        mDecks.Register(0, "ANN", 0x11111, {1, 4});
        mDecks.Register(1, "BEA", 2, {7});
        mDecks.Register(2, "CAL", 3, {25, 26, 27});
        LoadRegistered();
        ASSERT_EQ(mList.count, 3);
        // This changes only the pointer list; the records follow when the list is written below.
        ASSERT_EQ(PointerList_Remove(&mList, c.removed), 0);
        Registration_WriteAllTeams(&mList);
        EXPECT_EQ(mDecks.Records(), c.left);
        EXPECT_EQ(mDecks.steps.back(), "reset 2");
        EXPECT_EQ(Registration_FindFreeSlot(), 2);
        LoadRegistered();
        ASSERT_EQ(mList.count, 2);
        EXPECT_EQ(std::string(Row(0).team.name), c.left[0]);
        EXPECT_EQ(std::string(Row(1).team.name), c.left[1]);
    }
    // The moved teams keep their creatures and their ids' low 16 bits.
    EXPECT_EQ(mLink.registeredTeams[0].crins.size(), 2u);
    // The last case removed CAL, so record 0 holds ANN, whose id 0x11111 was cut to 0x1111.
    EXPECT_EQ(mLink.registeredTeams[0].trainerId, 0x1111);
}

// Rows are packed but keep their record number: with record 1 skipped, CAL sits in row 1 and its
// index is still 2.
TEST_F(TeamStorage, RecordsWithoutCreaturesAreNotListed) {
    mDecks.Register(0, "ANN", 1, {1});
    mDecks.Register(1, "NONE", 2, {});
    mDecks.Register(2, "CAL", 3, {150, 151});
    LoadRegistered();
    ASSERT_EQ(mTable.count, 2);
    EXPECT_STREQ(Row(0).team.name, "ANN");
    EXPECT_EQ(Row(0).team.index, 0);
    EXPECT_EQ(Row(0).team.source, TEAM_SOURCE_REGISTERED);
    EXPECT_EQ(Row(0).team.flags, 0);
    EXPECT_STREQ(Row(1).team.name, "CAL");
    EXPECT_EQ(Row(1).team.index, 2);
    EXPECT_EQ(Registration_TeamCount(&Row(1)), 2);
    EXPECT_EQ(Row(1).team.slots[1].crin.species.id, 151);
}

// Records 0 to 14 are filled first, leaving 15 as the only free one; once that is taken the result
// is -1, not a record number.
TEST_F(TeamStorage, FreeSlotIsTheFirstAbsentRecordOrNone) {
    EXPECT_EQ(Registration_FindFreeSlot(), 0);
    for (s32 i = 0; i < 15; i++) {
        mDecks.Register(i, "T", i, {1});
    }
    EXPECT_EQ(Registration_FindFreeSlot(), 15);
    mDecks.Register(15, "T", 15, {1});
    EXPECT_EQ(Registration_FindFreeSlot(), -1);
}

// Ports 1 and 3 fill rows 0 and 1, so a row's number is not its port; the port is kept in the
// team. The return value is the number of teams loaded.
TEST_F(TeamStorage, CartridgeTeamsComeInPortOrderWithoutGaps) {
    mLink.ports[1] = {.saveState = 0, .game = 1, .trainerId = 0x4321, .name = "RED"};
    mLink.ports[3] = {.saveState = 0, .game = 2, .trainerId = 7, .name = "A NAME LONGER THAN ITS FIELD"};
    mLink.parties[1] = RegistrationDecks::Crins({1, 2, 3});
    mLink.parties[3] = RegistrationDecks::Crins({4, 5, 6, 7, 8, 9});
    EXPECT_EQ(Registration_LoadTobikTeams(&mTable), 2);
    EXPECT_EQ(Row(0).team.port, 1);
    EXPECT_EQ(Row(0).team.source, TEAM_SOURCE_CARTRIDGE);
    EXPECT_EQ(Row(0).team.trainerId, 0x4321);
    EXPECT_STREQ(Row(0).team.name, "RED");
    EXPECT_EQ(Registration_TeamCount(&Row(0)), 3);
    EXPECT_EQ(Row(1).team.port, 3);
    EXPECT_EQ(Registration_TeamCount(&Row(1)), 6);
    // The 28-character name is cut to leave room for the terminating zero.
    EXPECT_EQ(std::string(Row(1).team.name).size(), TEAM_NAME_BYTES - 1u);
}

// A record whose writes fail part way keeps what was written; a record that cannot be opened is left as it was.
TEST_F(TeamStorage, FailedWritesEndTheTeamEarly) {
    RegisteredTeam team{};
    // The zeroed team has no rows to write until its view is pointed at its own slots; the count
    // of 3 asks for three creatures.
    TableView_Initialize(&team.crins, team.team.slots, sizeof(TeamCrinSlot), TEAM_SLOT_COUNT, 3);
    std::snprintf(team.team.name, sizeof team.team.name, "ANN");
    // Two writes for three creatures: the third fails and the record ends up with two.
    mDecks.writesLeft = 2;
    Registration_WriteTeam(&team, 4);
    EXPECT_EQ(mLink.registeredTeams[4].crins.size(), 2u);
    mDecks.failOpen = true;
    Registration_WriteTeam(&team, 5);
    EXPECT_FALSE(mLink.registeredTeams[5].present);
}

// A team holds a view pointing into its own slots, so a plain byte copy would still read the
// source's creatures. Changing the source to 99 after the copy shows that the copy keeps its 10.
TEST_F(TeamStorage, ACopyReadsItsOwnCreatures) {
    mDecks.Register(0, "ANN", 1, {10, 11});
    LoadRegistered();
    RegisteredTeam copy{};
    Registration_CopyTeam(&copy, &Row(0));
    Row(0).team.slots[0].crin.species.id = 99;
    EXPECT_EQ(copy.crins.rows, reinterpret_cast<u8*>(copy.team.slots));
    EXPECT_EQ(Registration_TeamCount(&copy), 2);
    EXPECT_EQ(copy.team.slots[0].crin.species.id, 10);
}

} // namespace RegistrationTesting
