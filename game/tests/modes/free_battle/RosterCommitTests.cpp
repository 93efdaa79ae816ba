/*
 * Checks how the chosen teams end up in gSessionContext for the battle. Most tests place teams in
 * mTeams and commit them through FreeBattle_BuildBattleRosters; the cartridge versus tests run
 * FreeBattle_Main, which reads trainers and parties from the fake link services. Both paths fill
 * the trainer slots, roster infos and battle sides that the tests then read. The names and titles
 * the commit needs come from globals that the fixture sets and clears around each test.
 */
#include "fakes/LinkServices.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/free_battle/free_battle.h"
#include "game/modes/game_state.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

BattleCrin RosterCrin(u8 species) {
    BattleCrin c{};
    c.species.id = species;
    c.level = 50;
    return c;
}

// Species count up from firstSpecies, one per slot, so a creature found in the roster can be
// traced to the slot it came from. The name is copied with strcpy and must fit in team.name.
FreeBattleTeam RosterTeam(u8 flags, u8 source, u8 port, const char* name, s32 trainerId, u8 firstSpecies) {
    FreeBattleTeam team{};
    team.flags = flags;
    team.source = source;
    team.port = port;
    std::strcpy(team.name, name);
    team.trainerId = trainerId;
    team.slotCount = 6;
    for (u8 k = 0; k < 6; k++) {
        team.slots[k].crin = RosterCrin(static_cast<u8>(firstSpecies + k));
    }
    return team;
}

class FreeBattleRosterCommit : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        // The pattern 0x33 marks fields the commit leaves alone: a test that still finds it knows
        // nothing was written there, which a fill of 0 could not show.
        std::memset(&gSessionContext, 0x33, sizeof gSessionContext);
        gFreeBattlePlayerNames[0] = "P1";
        gFreeBattlePlayerNames[1] = "P2";
        gFreeBattleComName = "COM";
        gFreeBattleRosterTitle = "TITLE";
        gFreeBattleCartRosterTitle = "CART";
        sSnapshotPorts.clear();
        mLink.Table().tobikCopyPortSnapshot = [](s32 port, TobikSavePortSnapshot*) {
            sSnapshotPorts.push_back(port);
            return 1;
        };
    }
    void TearDown() override {
        gFreeBattlePlayerNames[0] = gFreeBattlePlayerNames[1] = nullptr;
        gFreeBattleComName = gFreeBattleRosterTitle = gFreeBattleCartRosterTitle = nullptr;
        Game::Reset();
    }

    // Each side lists player numbers counted from 1, with 0 for nobody. Player n uses mTeams[n -
    // 1], so the COM, number 5, takes the last entry.
    void Commit(std::array<s32, 2> side0, std::array<s32, 2> side1, s32 mode, s32 rules, s32 cup) {
        FreeBattle_BuildBattleRosters(side0.data(), side1.data(), mTeams.data(), mode, rules, cup);
    }
    // Cleared means 0xFF here, not 0. A byte still holding 0x33 would be one that the commit
    // skipped.
    static void ExpectOpeningBytesCleared() {
        const SessionContext& s = gSessionContext;
        const u8 bytes[] = {s.aiDifficulty,       s.timeLimitsEnabled, s.battleLimitMinutes, s.moveLimitSeconds,
                            s.tobikStarterChoice, s.unk1091,           s.inRound2,           s.continueCount};
        for (const u8 b : bytes) {
            EXPECT_EQ(b, 0xFF);
        }
    }

    // Static because the callback installed in SetUp captures nothing and cannot reach a fixture
    // member. It therefore outlives each test and has to be emptied in SetUp.
    static inline std::vector<s32> sSnapshotPorts;
    Fakes::ServiceLog mServices;
    // Built from mServices, which must stay declared before it because members are initialised in
    // declaration order.
    Fakes::LinkServices mLink{mServices};
    std::array<FreeBattleTeam*, 5> mTeams{};
};

TEST_F(FreeBattleRosterCommit, RegisteredTeamAgainstComPresetInFreeBattle) {
    FreeBattleTeam registered = RosterTeam(0, TEAM_SOURCE_REGISTERED, 0, "TEAM", 555, 10);
    FreeBattleTeam preset = RosterTeam(TEAM_PRESET, 0, 0, "BOSS", 777, 40);
    mTeams[0] = &registered;
    mTeams[4] = &preset;
    Commit({1, 0}, {5, 0}, 0, 0, 2);

    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.ruleCategory, 0);
    // Cup 2 was passed in, but outside the cups mode the selection is not stored. The team port
    // below is likewise left untouched in a free battle.
    EXPECT_EQ(static_cast<u8>(s.modeSelection), 0x33);
    EXPECT_EQ(s.teamTobikPort, 0x33);
    EXPECT_TRUE(sSnapshotPorts.empty());
    ExpectOpeningBytesCleared();

    const TeamRoster& p1 = s.trainerSlots[0];
    EXPECT_EQ(p1.isHuman, 1);
    EXPECT_EQ(p1.controllerPort, 0);
    EXPECT_EQ(p1.controller, &gControllers.controllers[0]);
    EXPECT_STREQ(p1.trainerName, "P1");
    // A registered team brings its creatures but not its identity: its name TEAM and id 555 give
    // way to the player's default name and 0. The COM's preset, with BOSS and 777, is treated the
    // same way.
    EXPECT_EQ(p1.trainerId, 0);
    EXPECT_EQ(p1.numberOfVorplinBrought, 6);
    EXPECT_EQ(p1.rosterInfo, &s.rosterInfo[0]);
    EXPECT_EQ(s.rosterInfo[0].unk_000, 0);
    EXPECT_EQ(s.rosterInfo[0].numberOfVorplinCanBePicked, 6);
    EXPECT_STREQ(s.rosterInfo[0].title, "TITLE");
    EXPECT_STREQ(s.rosterInfo[0].fullName, "P1");
    EXPECT_EQ(std::memcmp(s.rosterInfo[0].battleCrin, p1.vorplinPicked, sizeof p1.vorplinPicked), 0);

    // The first two trainer slots belong to side 0 and the next two to side 1, so a lone opponent
    // sits in slot 2.
    const TeamRoster& com = s.trainerSlots[2];
    // The field has three values: 0 for an unused slot, 1 for a player and 2 for the COM.
    EXPECT_EQ(com.isHuman, 2);
    EXPECT_EQ(com.controllerPort, 1);
    EXPECT_EQ(com.controller, &gControllers.controllers[1]);
    EXPECT_STREQ(com.trainerName, "COM");
    EXPECT_EQ(com.trainerId, 0);
    EXPECT_EQ(com.vorplinPicked[0].species.id, 40);

    EXPECT_EQ(s.trainerSlots[1].isHuman, 0);
    EXPECT_EQ(s.trainerSlots[3].isHuman, 0);
    EXPECT_EQ(s.battleSides[0].tagTeamSize, 1);
    EXPECT_EQ(s.battleSides[0].teamMember[0], &s.trainerSlots[0]);
    EXPECT_EQ(s.battleSides[0].teamMember[1], nullptr);
    EXPECT_EQ(s.battleSides[1].tagTeamSize, 1);
    EXPECT_EQ(s.battleSides[1].teamMember[0], &s.trainerSlots[2]);
    EXPECT_EQ(s.battleSides[1].displayCrin, nullptr);
    EXPECT_EQ(s.battleSides[1].backgroundFileList, nullptr);
}

// A player's own cartridge is the case where the team's name and trainer id are kept. Its port is
// stored in the session too, and one snapshot of that port is requested. With nobody on the other
// side, side 1 stays empty.
TEST_F(FreeBattleRosterCommit, OwnCartridgeInTheLv50TournamentCarriesItsPortAndTrainer) {
    FreeBattleTeam party = RosterTeam(0, TEAM_SOURCE_CARTRIDGE, 0, "NEM", 12345, 1);
    mTeams[0] = &party;
    Commit({1, 0}, {0, 0}, 1, 1, 3);

    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.ruleCategory, 1);
    EXPECT_EQ(static_cast<u8>(s.modeSelection), 0x33);
    EXPECT_EQ(s.teamTobikPort, 0);
    EXPECT_EQ(sSnapshotPorts, std::vector<s32>{0});
    EXPECT_STREQ(s.trainerSlots[0].trainerName, "NEM");
    EXPECT_EQ(s.trainerSlots[0].trainerId, 12345);
    EXPECT_EQ(s.battleSides[1].tagTeamSize, 0);
    EXPECT_EQ(s.trainerSlots[2].isHuman, 0);
}

TEST_F(FreeBattleRosterCommit, CupsRecordTheCupAndANonCartridgeTeamHasNoPort) {
    // The port field is 0 here as well, but the team does not come from a cartridge, so the
    // session records SESSION_NO_PORT instead of port 0.
    FreeBattleTeam built = RosterTeam(TEAM_BUILT, 0, 0, "P1", 0, 1);
    mTeams[0] = &built;
    Commit({1, 0}, {0, 0}, 2, 2, 3);
    EXPECT_EQ(gSessionContext.modeSelection, 3);
    EXPECT_EQ(gSessionContext.teamTobikPort, SESSION_NO_PORT);
    EXPECT_TRUE(sSnapshotPorts.empty()); // no cartridge snapshot for a team of no port
}

TEST_F(FreeBattleRosterCommit, SlotsWithAnyFlagStayOutOfTheRoster) {
    FreeBattleTeam team = RosterTeam(0, TEAM_SOURCE_REGISTERED, 0, "TEAM", 1, 10);
    team.slots[0].flags = TEAM_SLOT_LEFT_OUT;
    team.slots[3].flags = TEAM_SLOT_NOT_LV50;
    team.slots[5].flags = TEAM_SLOT_EMPTY;
    mTeams[0] = &team;
    Commit({1, 0}, {0, 0}, 1, 1, 0);
    const TeamRoster& p1 = gSessionContext.trainerSlots[0];
    ASSERT_EQ(p1.numberOfVorplinBrought, 3);
    // Slots 1, 2 and 4 remain, and their species 11, 12 and 14 move up without gaps. The number
    // that can be picked shrinks with them.
    EXPECT_EQ(p1.vorplinPicked[0].species.id, 11);
    EXPECT_EQ(p1.vorplinPicked[1].species.id, 12);
    EXPECT_EQ(p1.vorplinPicked[2].species.id, 14);
    EXPECT_EQ(gSessionContext.rosterInfo[0].numberOfVorplinCanBePicked, 3);
}

TEST_F(FreeBattleRosterCommit, AnotherPlayersCartridgeGivesTheDefaultName) {
    FreeBattleTeam party = RosterTeam(0, TEAM_SOURCE_CARTRIDGE, 0, "NEM", 12345, 1);
    mTeams[0] = &party;
    // Both players use the party from port 0. Only player 1, who owns that port, gets the
    // cartridge's name and id; player 2 falls back to P2 and 0.
    mTeams[1] = &party;
    Commit({1, 0}, {2, 0}, 0, 0, 0);
    const TeamRoster& p2 = gSessionContext.trainerSlots[2];
    EXPECT_EQ(p2.isHuman, 1);
    EXPECT_EQ(p2.controllerPort, 1);
    EXPECT_STREQ(p2.trainerName, "P2");
    EXPECT_EQ(p2.trainerId, 0);
    EXPECT_STREQ(gSessionContext.trainerSlots[0].trainerName, "NEM");
}

TEST_F(FreeBattleRosterCommit, CartridgeVersusSetsUpPortsZeroAndOneAndGoesToBattle) {
    mLink.ports[0] = {.saveState = 0, .trainerId = 111, .name = "RED"};
    // Thirty letters and, below, a party of eight are more than a roster takes: the name is cut to
    // 15 characters and only six creatures are brought.
    mLink.ports[1] = {.saveState = 0, .trainerId = 222, .name = std::string(30, 'B')};
    mLink.parties[0] = {RosterCrin(1), RosterCrin(4), RosterCrin(7)};
    mLink.parties[1] = std::vector<BattleCrin>(8, RosterCrin(150));
    // Starts from 0 so that a request queued by FreeBattle_Main would show afterwards.
    gGameLoop.D_800AF990.pending = 0;

    EXPECT_EQ(FreeBattle_Main(1, 0), GAME_STATE_BATTLE);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 0); // the main menu is not queued

    const SessionContext& s = gSessionContext;
    const TeamRoster& a = s.trainerSlots[0];
    EXPECT_EQ(a.isHuman, 1);
    EXPECT_EQ(a.controllerPort, 0);
    EXPECT_EQ(a.trainerId, 111);
    EXPECT_STREQ(a.trainerName, "RED");
    EXPECT_EQ(a.numberOfVorplinBrought, 3);
    EXPECT_EQ(s.rosterInfo[0].trainerIndex, 0);
    EXPECT_STREQ(s.rosterInfo[0].title, "CART");
    const TeamRoster& b = s.trainerSlots[2];
    EXPECT_EQ(b.controllerPort, 1);
    EXPECT_EQ(b.controller, &gControllers.controllers[1]);
    EXPECT_EQ(b.numberOfVorplinBrought, 6);
    EXPECT_EQ(std::string(b.trainerName), std::string(15, 'B'));
    EXPECT_EQ(s.rosterInfo[2].trainerIndex, 1);
    EXPECT_EQ(s.trainerSlots[1].isHuman, 0);
    EXPECT_EQ(s.battleSides[0].teamMember[0], &s.trainerSlots[0]);
    EXPECT_EQ(s.battleSides[1].teamMember[0], &s.trainerSlots[2]);
    // Equal counts show that each deck opened to read a party was closed again.
    EXPECT_EQ(mLink.deckOpens, mLink.deckCloses);
}

// When the deck cannot be opened, the mode still goes to battle, but with an empty roster. The
// last check makes sure the failed deck was not used for further calls.
TEST_F(FreeBattleRosterCommit, CartridgeVersusWithoutDeckMemoryBringsNoCreature) {
    mLink.ports[0].saveState = 0;
    mLink.parties[0] = {RosterCrin(1)};
    mLink.deckOpenFails = true;
    EXPECT_EQ(FreeBattle_Main(1, 0), GAME_STATE_BATTLE);
    EXPECT_EQ(gSessionContext.trainerSlots[0].numberOfVorplinBrought, 0);
    EXPECT_EQ(gSessionContext.rosterInfo[0].numberOfVorplinCanBePicked, 0);
    EXPECT_EQ(mLink.nullDeckUses, 0);
}

} // namespace
