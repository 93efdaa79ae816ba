/*
 * Exercises how the free battle team list is put together and how its creatures are flagged. The
 * fixture fills the global preset teams and species data, while a fake link service supplies
 * cartridge ports and registered teams. List tests set up the fake, call Build, then read the
 * result back through the pointer list. The flagging, naming and index-clearing tests call the
 * helper functions directly on local data. Because the code under test reads globals, the fixture
 * puts them back after each test.
 */
#include "fakes/LinkServices.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/modes/free_battle/free_battle.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "port/lift/addrmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The hp of 77 and the types of 0xEE are markers: a test can tell whether the list code
// recalculated a creature or looked up its types by checking if they survived.
BattleCrin TeamListCrin(u8 species, u8 level) {
    BattleCrin c{};
    c.species.id = species;
    c.level = level;
    c.hp = 77;
    c.type1 = 0xEE;
    c.type2 = 0xEE;
    return c;
}

// What identifies a row of the list.
using TeamRowKey = std::tuple<int, int, int, int>; // flags, source, port, index

class FreeBattleTeamList : public ::testing::Test {
protected:
    // Zeroing D_80064C5C leaves no species eligible for any rule set, so a test has to grant
    // eligibility itself. The species data is copied aside because tests overwrite types in it.
    void SetUp() override {
        Game::Reset();
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        mSavedSpecies.assign(gSpeciesData, gSpeciesData + SPECIES_COUNT);
        for (auto& p : mPresets) {
            p = FreeBattlePresetTeam{};
        }
        // Preset t is filled with six creatures of species 10 + t, so a row's species tells which
        // preset it came from: preset 3 holds species 13.
        for (s32 t = 0; t < 8; t++) {
            for (s32 k = 0; k < 6; k++) {
                mPresets[static_cast<size_t>(t)].crins[k] = TeamListCrin(static_cast<u8>(10 + t), 50);
            }
        }
        sPresetTeams = mPresets.data();
    }
    // The preset pointer refers to a fixture member, so it is cleared before the fixture is
    // destroyed and cannot dangle into the next test.
    void TearDown() override {
        sPresetTeams = nullptr;
        std::copy(mSavedSpecies.begin(), mSavedSpecies.end(), gSpeciesData);
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        Game::Reset();
    }

    void Build(s32 mode, s32 rules) {
        FreeBattle_BuildTeamList(&mTable, mTeams.data(), &mList, mPointers.data(), mode, rules);
    }
    // Reads the list in its own order, so comparing the result checks the order of the rows as
    // well as their content.
    std::vector<TeamRowKey> Rows() const {
        std::vector<TeamRowKey> rows;
        for (s32 i = 0; i < mList.count; i++) {
            const auto* t = static_cast<const FreeBattleTeam*>(mList.items[i]);
            rows.emplace_back(t->flags, t->source, t->port, t->index);
        }
        return rows;
    }
    FreeBattleTeam& Row(s32 i) { return *static_cast<FreeBattleTeam*>(mList.items[i]); }

    // Must stay declared before mLink, which takes a reference to it on construction; members are
    // built in declaration order.
    Fakes::ServiceLog mServices;
    Fakes::LinkServices mLink{mServices};
    std::array<FreeBattlePresetTeam, 8> mPresets{};
    std::array<FreeBattleTeam, 32> mTeams{};
    std::array<FreeBattleTeam*, 32> mPointers{};
    ByteMatrix mTable{};
    PointerList mList{};
    std::vector<SpeciesData> mSavedSpecies;
};

TEST_F(FreeBattleTeamList, HoldsCartridgesInPortOrderThenRegisteredTeamsThenRentalOrPresets) {
    struct Case {
        const char* name;
        std::vector<s32> loadedPorts;
        std::vector<s32> registered;
        s32 mode;
        s32 rules;
        std::vector<TeamRowKey> rows;
    };
    // The key's flags tell the kinds of row apart: 2 for the rental row, 4 for a preset, 0 for a
    // cartridge or registered team. Those last two differ by source, 0x20 against 0x10.
    const TeamRowKey rental{2, 0, 0, 0};
    std::vector<TeamRowKey> presets;
    for (int i = 0; i < 8; i++) {
        presets.emplace_back(4, 0, 0, i);
    }
    std::vector<TeamRowKey> cartAndPresets = {{0, 0x20, 0, 0}};
    cartAndPresets.insert(cartAndPresets.end(), presets.begin(), presets.end());
    // Presets appear only for mode 0 with rules 0; the other combinations here end in the single
    // rental row. In the cups case, ports {3, 1} and teams {5, 2} are given out of order on
    // purpose: the rows must come out as ports 1, 3 and then teams 2, 5.
    const Case cases[] = {
        {"NothingUnderLv50Rules", {}, {}, 1, 1, {rental}},
        {"NothingInFreeBattle", {}, {}, 0, 0, presets},
        {"CartridgesAndTeamsInCups",
         {3, 1},
         {5, 2},
         2,
         2,
         {{0, 0x20, 1, 0}, {0, 0x20, 3, 0}, {0, 0x10, 0, 2}, {0, 0x10, 0, 5}, rental}},
        {"FreeBattleWithLevelRuleOffersRentals", {}, {15}, 0, 1, {{0, 0x10, 0, 15}, rental}},
        {"CartridgeBeforePresets", {0}, {}, 0, 0, cartAndPresets},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so ports and teams loaded by the previous case are cleared
        // first. A default port counts as not loaded; a saveState of 0 makes it a loaded
        // cartridge.
        for (auto& p : mLink.ports) {
            p = {};
        }
        for (auto& t : mLink.registeredTeams) {
            t = {};
        }
        for (const s32 port : c.loadedPorts) {
            mLink.ports[static_cast<size_t>(port)].saveState = 0;
        }
        for (const s32 team : c.registered) {
            mLink.registeredTeams[static_cast<size_t>(team)].present = true;
        }
        Build(c.mode, c.rules);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(mTable.count, mList.count);
    }
}

TEST_F(FreeBattleTeamList, RuleSetsFlagTheCreaturesTheyExclude) {
    struct Case {
        const char* name;
        u8 eligibility;
        u8 species;
        u8 level;
        s32 rules;
        s32 flags;
    };
    // Eligibility bit 0x01 is needed for rules 0 and 1, bit 0x02 for rules 2. Levels are bounded
    // to 50-55 under rules 1 and 1-30 under rules 2, but not under rules 0: level 56 gives 0x0002
    // under rules 1 and 0 under rules 0. Species outside 1-151 get 0x0020 alone, whatever their
    // eligibility.
    const Case cases[] = {
        {"Lv56UnderLv50Rules", 0x01, 25, 56, 1, 0x0002},
        {"Lv56UnderFreeRules", 0x01, 25, 56, 0, 0},
        {"Lv49UnderLv50Rules", 0x01, 25, 49, 1, 0x0002},
        {"Lv50UnderLv50Rules", 0x01, 25, 50, 1, 0},
        {"Lv55UnderLv50Rules", 0x01, 25, 55, 1, 0},
        {"NoLv50BitUnderFreeRules", 0x02, 25, 10, 0, 0x0002},
        {"Lv31UnderLv1To30Rules", 0x02, 25, 31, 2, 0x0004},
        {"Lv30UnderLv1To30Rules", 0x02, 25, 30, 2, 0},
        {"Lv1UnderLv1To30Rules", 0x02, 25, 1, 2, 0},
        {"NoLv1To30BitUnderLv1To30Rules", 0x01, 25, 20, 2, 0x0004},
        {"SpeciesZero", 0x03, 0, 50, 0, 0x0020},
        {"Species152", 0x03, 152, 50, 1, 0x0020},
        {"Species151", 0x01, 151, 50, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        // The table starts at species 1, so species 25 is entry 24 and species 0 would index
        // before its start.
        if (c.species >= 1 && c.species <= 151) {
            gSpeciesInfoTable[c.species - 1].cupEligibilityFlags = c.eligibility;
        }
        FreeBattleTeam team{};
        team.slots[0].crin = TeamListCrin(c.species, c.level);
        // One slot is in use, so slots from index 1 on become empty; the check on slots[1] below
        // depends on this.
        FreeBattle_MarkEmptySlots(team.slots, 1);
        ByteMatrix table{};
        TableView_Initialize(&table, &team, sizeof team, 1, 1);
        FreeBattle_MarkIneligibleCrins(&table, c.rules);
        EXPECT_EQ(team.slots[0].flags, c.flags);
        // Empty slots are not looked at.
        EXPECT_EQ(team.slots[1].flags, TEAM_SLOT_EMPTY);
    }
}

TEST_F(FreeBattleTeamList, ShortPartyLeavesTheRemainingSlotsEmpty) {
    // Entry 24 is species 25, the one in the party. The types 3 and 7 must replace the 0xEE
    // markers.
    gSpeciesData[24].type1 = 3;
    gSpeciesData[24].type2 = 7;
    mLink.ports[2].saveState = 0;
    mLink.ports[2].trainerId = 4242;
    mLink.ports[2].name = "RED";
    mLink.parties[2] = {TeamListCrin(25, 50), TeamListCrin(25, 50), TeamListCrin(25, 50)};
    Build(1, 1);
    FreeBattleTeam& party = Row(0);
    EXPECT_EQ(party.slotCount, 6);
    EXPECT_EQ(party.trainerId, 4242);
    EXPECT_STREQ(party.name, "RED");
    for (s32 k = 0; k < 6; k++) {
        // Masked rather than compared whole, since no species is eligible here and the filled
        // slots may carry other flags too.
        EXPECT_EQ(party.slots[k].flags & TEAM_SLOT_EMPTY, k < 3 ? 0 : TEAM_SLOT_EMPTY) << k;
    }
    // Read creatures are prepared for battle and typed from the species table.
    EXPECT_EQ(party.slots[0].crin.type1, 3);
    EXPECT_EQ(party.slots[0].crin.type2, 7);
    // A deck opened to read the party must also be closed again.
    EXPECT_EQ(mLink.deckOpens, mLink.deckCloses);
}

TEST_F(FreeBattleTeamList, CreatureOfNoSpeciesIsFlaggedButNeverPreparedOrIndexed) {
    mLink.ports[0].saveState = 0;
    // Species 0, 200 and 255 lie below and above the valid range, up to the largest value a byte
    // holds.
    mLink.parties[0] = {TeamListCrin(0, 50), TeamListCrin(200, 50), TeamListCrin(255, 50)};
    Build(1, 1);
    const FreeBattleTeam& party = Row(0);
    for (s32 k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        // An exact match: a bad species gets no level or eligibility flag on top, although nothing
        // is eligible in this fixture.
        EXPECT_EQ(party.slots[k].flags, TEAM_SLOT_BAD_SPECIES);
        // Left exactly as read: no stats recalculated, no types looked up past the table.
        EXPECT_EQ(party.slots[k].crin.hp, 77);
        EXPECT_EQ(party.slots[k].crin.level, 50);
        EXPECT_EQ(party.slots[k].crin.type1, 0xEE);
        EXPECT_EQ(party.slots[k].crin.type2, 0xEE);
    }
}

TEST_F(FreeBattleTeamList, DeckWithoutMemoryReadsAsAnEmptyParty) {
    mLink.ports[1].saveState = 0;
    mLink.parties[1] = {TeamListCrin(25, 50)};
    mLink.deckOpenFails = true;
    Build(1, 1);
    // The cartridge keeps its row even though its party could not be read; the second row is the
    // rental one.
    ASSERT_EQ(mList.count, 2);
    for (const TeamCrinSlot& slot : Row(0).slots) {
        EXPECT_EQ(slot.flags, TEAM_SLOT_EMPTY);
    }
    // Nothing was opened, so nothing may be closed, and the failed deck must not be passed on to
    // later deck calls.
    EXPECT_EQ(mLink.deckCloses, 0);
    EXPECT_EQ(mLink.nullDeckUses, 0);
}

TEST_F(FreeBattleTeamList, LongDecodedNamesAreCutToTheFieldAndTerminated) {
    const std::string longName(40, 'Q');
    mLink.ports[0].saveState = 0;
    mLink.ports[0].name = longName;
    // Registered in slot 3 with trainer id 9, so both sources of decoded names, cartridge and
    // registered team, go through the cut: 40 characters become 15 plus the terminator at index
    // 15.
    mLink.registeredTeams[3] = {true, 9, longName, {TeamListCrin(25, 50)}};
    Build(2, 2);
    ASSERT_EQ(mList.count, 3);
    for (s32 i = 0; i < 2; i++) {
        EXPECT_EQ(std::string(Row(i).name), std::string(15, 'Q'));
        EXPECT_EQ(Row(i).name[15], '\0');
    }
    // The field after the name is untouched.
    EXPECT_EQ(Row(1).slotCount, 6);
    EXPECT_EQ(Row(1).trainerId, 9);
}

TEST_F(FreeBattleTeamList, PresetNamesComeFromTheLoadedSegmentOnly) {
    std::array<char, 64> segment{};
    std::strcpy(segment.data() + 16, "PRESET ONE");
    const MemoryMap saved = gSegments[10];
    gSegments[10] = {reinterpret_cast<uintptr_t>(segment.data()), segment.size()};
    // The top byte of a name address picks the segment and the rest is the offset: 0x0A000010 is
    // segment 10, offset 16, where the text was copied. Offset 0x100 is 256, beyond the 64 bytes
    // loaded.
    mPresets[0].name = 0x0A000010;
    mPresets[0].trainerId = 31337;
    mPresets[1].name = 0x0A000100; // past the segment
    mPresets[2].name = 0x0B000000; // a segment not loaded
    Build(0, 0);
    // Restored before the first ASSERT, which would leave the function on failure and keep the
    // global pointing at the local array.
    gSegments[10] = saved;
    ASSERT_EQ(mList.count, 8);
    EXPECT_STREQ(Row(0).name, "PRESET ONE");
    EXPECT_EQ(Row(0).trainerId, 31337);
    EXPECT_STREQ(Row(1).name, "");
    EXPECT_STREQ(Row(2).name, "");
    for (const TeamCrinSlot& slot : Row(3).slots) {
        EXPECT_EQ(slot.flags, TEAM_SLOT_NOT_LV50); // no species allows free battle here
        EXPECT_EQ(slot.crin.species.id, 13);
    }
}

TEST_F(FreeBattleTeamList, NamedTeamIsEmptyAndBuilt) {
    gFreeBattlePlayerNames[2] = "PLAYER3";
    FreeBattleTeam team{};
    team.trainerId = 5;
    // The player number counts from one, so 3 reads name entry 2. The trainer id of 5 set
    // beforehand shows that old contents are cleared.
    FreeBattle_InitNamedTeam(&team, 3);
    gFreeBattlePlayerNames[2] = nullptr;
    EXPECT_EQ(team.flags, TEAM_BUILT);
    EXPECT_EQ(team.trainerId, 0);
    EXPECT_STREQ(team.name, "PLAYER3");
    for (const TeamCrinSlot& slot : team.slots) {
        EXPECT_EQ(slot.flags, TEAM_SLOT_EMPTY);
    }
}

TEST_F(FreeBattleTeamList, ClearingIndicesTouchesOnlyTheRange) {
    std::array<s32, 8> keys{1, 2, 3, 4, 5, 6, 7, 8};
    FreeBattle_ClearIndices(keys.data(), 2, 0);
    EXPECT_EQ(keys, (std::array<s32, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The arguments are a start and a count: from index 2, three entries (2, 3 and 4) become -1. A
    // count of 0, as above, changes nothing.
    FreeBattle_ClearIndices(keys.data(), 2, 3);
    EXPECT_EQ(keys, (std::array<s32, 8>{1, 2, -1, -1, -1, 6, 7, 8}));
}

} // namespace
