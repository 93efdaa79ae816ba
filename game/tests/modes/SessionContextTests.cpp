/*
 * Runs the session code against scripted services and checks the state it leaves behind. One
 * global script holds the answers of the save and cartridge services and keeps what was written
 * back; two service tables, copied from the game's own with some entries replaced, read and fill
 * it. The fixture installs both tables and seeds the name and species data, each test then sets
 * the script and calls a Session, Tournament or TobikSave function, and the results are read from
 * gSessionContext, gSessionSetup and the script. The script has to be set before the call, as the
 * services read it while the call runs.
 */
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/session_setup.h"
#include "game/records/battle_data.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Scripted save, cartridge and creature services; what the session code handed them.
struct Script {
    // Negative means there is no continue record; otherwise it is both the number of creatures
    // handed out and the value returned by the read.
    s8 continueCount = -1;
    SaveContinueSession storedSession{1, 0, 1, 0, {}}; // a Lv 50-55 tournament at round 1
    TobikSavePortSnapshot storedSnapshot{};
    bool cartridgePresent = false;
    TobikSavePortSnapshot cartridge{};
    SaveContinueSession written{};
    // This and committedKind stay -1 until the session code saves, so a save that did not happen
    // cannot pass for a count or a kind.
    s32 writtenCount = -1;
    s32 committedKind = -1;
};
// The scripted lambdas capture nothing, so they reach their answers through this global. SetUp
// replaces it, which keeps one test's script out of the next.
Script sScript;

// Starts from the game's own table, so an entry that is not replaced below still runs the game's
// function.
LinkServiceCalls ScriptedLinkCalls() {
    LinkServiceCalls c = kLinkServiceGameCalls;
    // Both inputs can be read back from the result: species 3 at level 50 gives 3 * 1000 + 50 =
    // 3050.
    c.expForLevel = [](s32 species, s32 level) { return static_cast<u32>(species * 1000 + level); };
    // Leaves hp alone, so hp can only match the 150 of maxHp if the session code fills it in.
    c.recalcStats = [](BattleCrin* crin) {
        crin->level = 50;
        crin->maxHp = 150;
    };
    c.copySpeciesName = [](char* out, s32 species) {
        std::snprintf(out, 13, "SPECIES%03d", static_cast<int>(species));
    };
    // Answers the same for every port, so a refusal that depends on the port number comes from the
    // session code. With no cartridge the output is left untouched.
    c.tobikCopyPortSnapshot = [](s32, TobikSavePortSnapshot* out) -> s32 {
        if (!sScript.cartridgePresent) {
            return 0;
        }
        *out = sScript.cartridge;
        return 1;
    };
    c.tobikGetTrainerId = [](s32) { return 4242; };
    c.tobikGetPlayerName = [](s32, char* out) {
        std::strcpy(out, "NEM");
        return 1;
    };
    return c;
}

SaveServiceCalls ScriptedSaveCalls() {
    SaveServiceCalls c = kSaveServiceGameCalls;
    // With no record the three outputs stay as the caller had them. Otherwise the creatures get
    // the species 10, 11, 12 and so on, which makes their order visible: the third of three is
    // species 12.
    c.readContinueData = [](SaveContinueSession* session, TobikSavePortSnapshot* snapshot, BattleCrin* team) -> s8 {
        if (sScript.continueCount < 0) {
            return -1;
        }
        *session = sScript.storedSession;
        *snapshot = sScript.storedSnapshot;
        for (int i = 0; i < sScript.continueCount; i++) {
            team[i] = BattleCrin{};
            team[i].species.id = static_cast<u8>(10 + i);
        }
        return sScript.continueCount;
    };
    // Only the session and the count are kept; the snapshot and the team passed in are ignored.
    c.writeContinueData = [](const SaveContinueSession* session, const TobikSavePortSnapshot*, BattleCrin*, s32 count) {
        sScript.written = *session;
        sScript.writtenCount = count;
    };
    c.commitTypedRecord = [](s32 kind, s32) { sScript.committedKind = kind; };
    return c;
}

// The tables are members because the services are given their addresses, so they have to live as
// long as the test that uses them.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        sScript = Script{};
        mLinkCalls = ScriptedLinkCalls();
        mSaveCalls = ScriptedSaveCalls();
        LinkService_SetCallsForTesting(&mLinkCalls);
        SaveService_SetCallsForTesting(&mSaveCalls);
        // Entry 2 describes species 3: the species table is indexed by the number less one, and
        // the tests create species 3.
        gSpeciesData[2].type1 = 12;
        gSpeciesData[2].type2 = 3;
        std::memcpy(gDefaultOtName, "OTNM", 5);
        std::memcpy(gSetupTrainerName, "TRNR", 5);
        // The lengths 5 and 11 take the terminator along, while 3 copies just the letters of this
        // name.
        std::memcpy(gContinueTrainerName, "YOU", 3);
        std::memcpy(gContinueRosterTitle, "CONTINUING", 11);
    }
    void TearDown() override {
        // Takes the tables out of use before the fixture that owns them is destroyed. The globals
        // seeded in SetUp are then cleared, so later tests do not see these names and types.
        LinkService_SetCallsForTesting(nullptr);
        SaveService_SetCallsForTesting(nullptr);
        Session_Reset();
        gSpeciesData[2] = SpeciesData{};
        std::memset(gDefaultOtName, 0, sizeof gDefaultOtName);
        std::memset(gSetupTrainerName, 0, sizeof gSetupTrainerName);
        std::memset(gContinueTrainerName, 0, sizeof gContinueTrainerName);
        std::memset(gContinueRosterTitle, 0, sizeof gContinueRosterTitle);
    }
    LinkServiceCalls mLinkCalls{};
    SaveServiceCalls mSaveCalls{};
};

// The value 7 set before the call shows that the setup leaves modeSelection alone. The pointer
// checks compare addresses inside gSessionContext itself, so each trainer must refer to the roster
// entry and side of its own slot.
TEST_F(Session, TwoTrainersEachGetOneDefaultLevelFiftyCreature) {
    gSessionContext.modeSelection = 7;
    Session_InitTwoTrainers(5, 3, 3);
    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.mode, 5);
    EXPECT_EQ(s.ruleCategory, 1);
    EXPECT_EQ(s.roundOrDemoId, 1);
    EXPECT_EQ(s.modeSelection, 7) << "left as it was";
    for (int slot = 0; slot < 2; slot++) {
        const TeamRoster& t = s.trainerSlots[slot];
        EXPECT_EQ(t.isHuman, 1);
        EXPECT_EQ(t.controllerPort, slot);
        EXPECT_EQ(t.controller, &gControllers.controllers[slot]);
        EXPECT_EQ(t.rosterInfo, &s.rosterInfo[slot]);
        EXPECT_EQ(t.numberOfVorplinBrought, 1);
        EXPECT_STREQ(t.trainerName, "TRNR");
        const BattleCrin& c = t.vorplinPicked[0];
        EXPECT_EQ(c.species.id, 3);
        EXPECT_EQ(c.type1, 12);
        EXPECT_EQ(c.type2, 3);
        EXPECT_EQ(c.moves[0], 1);
        EXPECT_EQ(c.moves[1], 0);
        EXPECT_EQ(c.mp[0], 35);
        EXPECT_EQ(c.genes, 0xFFFF);
        EXPECT_EQ(c.statExp[4], 25600);
        // 3 * 1000 + 50 from the scripted experience function, so species and level were both
        // passed correctly.
        EXPECT_EQ(c.exp, 3050u) << "the experience of level 50";
        EXPECT_EQ(c.level, 50);
        EXPECT_EQ(c.hp, c.maxHp);
        // Eleven bytes cover the ten characters and the terminator.
        EXPECT_EQ(std::memcmp(c.nickname, "SPECIES003", 11), 0);
        EXPECT_EQ(std::memcmp(c.otName, "OTNM", 5), 0);
        EXPECT_EQ(s.rosterInfo[slot].numberOfVorplinCanBePicked, 1);
        // The roster entry must be a byte for byte copy of the picked creature, so it has to be
        // taken after the creature is complete.
        EXPECT_EQ(std::memcmp(&s.rosterInfo[slot].battleCrin[0], &c, sizeof c), 0);
        EXPECT_EQ(s.battleSides[slot].teamMember[0], &t);
        EXPECT_EQ(s.battleSides[slot].teamMember[1], nullptr);
        EXPECT_EQ(s.battleSides[slot].tagTeamSize, 1);
    }
}

// Ports 0 to 3 are taken and raise the changed flag; 4 and -1, just outside the range, leave no
// active port and no flag.
TEST_F(Session, ActivePortTakesOnlyControllerPorts) {
    struct Case {
        s32 port;
        s16 active;
        s16 changed;
    };
    for (const Case c : {Case{4, -1, 0}, Case{-1, -1, 0}, Case{0, 0, 1}, Case{3, 3, 1}}) {
        // Both fields are reset for each case, or a refused port would show the values of the case
        // before it.
        gSessionSetup.activeTobikPort = -1;
        gSessionSetup.activeTobikPortChanged = 0;
        TobikSave_SetActivePort(c.port);
        EXPECT_EQ(gSessionSetup.activeTobikPort, c.active) << c.port;
        EXPECT_EQ(gSessionSetup.activeTobikPortChanged, c.changed) << c.port;
        EXPECT_EQ(TobikSave_GetActivePort(), c.active);
    }
}

// Round 3 was played, so 4 is stored as the round to continue with. The history is stored flat in
// rows of four: [1][2] becomes 1 * 4 + 2 = 6. The count of 1 is the single creature given by the
// two-trainer setup.
TEST_F(Session, SavedRoundIsOneMoreThanTheRoundPlayed) {
    Session_InitTwoTrainers(2, 3, 3);
    gSessionContext.modeSelection = 4;
    gSessionContext.roundOrDemoId = 3;
    gSessionContext.opponentHistory[1][2] = 9;
    Tournament_SaveContinueData();
    EXPECT_EQ(sScript.written.round, 4);
    EXPECT_EQ(sScript.written.mode, 2);
    EXPECT_EQ(sScript.written.modeSelection, 4);
    EXPECT_EQ(sScript.written.opponentHistory[6], 9);
    EXPECT_EQ(sScript.writtenCount, 1);
    EXPECT_EQ(sScript.committedKind, SAVE_KIND_CONTINUE);
}

// The script's default count of -1 stands for the missing record. The flags are set first to show
// that a failed load clears them.
TEST_F(Session, NoContinueRecordOffersNothing) {
    gSessionContext.sessionFlags = 0x3;
    EXPECT_EQ(Tournament_LoadContinueData(), 0);
    EXPECT_EQ(gSessionContext.sessionFlags, 0);
}

// The stored snapshot is all zero, so the load succeeds although no cartridge is present, and no
// port is tied to the team.
TEST_F(Session, ContinueWithoutCartridgeCreaturesSetsUpTheContinuingTrainer) {
    sScript.continueCount = 3;
    EXPECT_EQ(Tournament_LoadContinueData(), 1);
    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.sessionFlags, SESSION_FLAG_CONTINUE_LOADED);
    EXPECT_EQ(s.teamTobikPort, SESSION_NO_PORT);
    EXPECT_EQ(s.trainerSlots[0].numberOfVorplinBrought, 3);
    EXPECT_STREQ(s.trainerSlots[0].trainerName, "YOU");
    EXPECT_STREQ(s.rosterInfo[0].title, "CONTINUING");
    EXPECT_STREQ(s.rosterInfo[0].fullName, "YOU");
    EXPECT_EQ(s.rosterInfo[0].numberOfVorplinCanBePicked, 3);
    EXPECT_EQ(s.rosterInfo[0].battleCrin[2].species.id, 12);
    EXPECT_EQ(s.trainerSlots[0].controller, gPlayer1Controller);
    EXPECT_EQ(s.battleSides[0].teamMember[0], &s.trainerSlots[0]);
}

struct CartridgeCase {
    const char* what;
    s16 activePort;
    bool present;
    // An offset from the start of the whole snapshot, not of the party within it.
    int changedByte; // -1: the same party
    s32 result;
};

class SessionCartridge : public Session, public ::testing::WithParamInterface<CartridgeCase> {};

TEST_P(SessionCartridge, ContinueWithCartridgeCreaturesNeedsTheSameParty) {
    const CartridgeCase c = GetParam();
    sScript.continueCount = 2;
    sScript.storedSnapshot.gameType = 1;
    sScript.storedSnapshot.playerId = 77;
    auto* party = reinterpret_cast<u8*>(&sScript.storedSnapshot.party);
    for (size_t i = 0; i < sizeof sScript.storedSnapshot.party; i++) {
        // The pattern goes through all 256 byte values before it repeats, so neighbouring bytes
        // always differ.
        party[i] = static_cast<u8>(i * 7);
    }
    // Copied once the party is filled, so the two snapshots are equal unless the case flips the
    // lowest bit of one byte below.
    sScript.cartridge = sScript.storedSnapshot;
    if (c.changedByte >= 0) {
        reinterpret_cast<u8*>(&sScript.cartridge)[c.changedByte] ^= 1;
    }
    sScript.cartridgePresent = c.present;
    gSessionSetup.activeTobikPort = c.activePort;
    EXPECT_EQ(Tournament_LoadContinueData(), c.result) << c.what;
    if (c.result == 1) {
        EXPECT_EQ(gSessionContext.sessionFlags, SESSION_FLAG_CONTINUE_LOADED);
        EXPECT_EQ(gSessionContext.teamTobikPort, c.activePort);
        EXPECT_EQ(gSessionSetup.sessionTobikSnapshot.playerId, 77);
        // The scripted service would answer 4242 for any port, yet the id is expected for port 0
        // alone; a team on port 2 keeps 0.
        EXPECT_EQ(gSessionContext.trainerSlots[0].trainerId, c.activePort == 0 ? 4242 : 0);
    } else {
        EXPECT_EQ(gSessionContext.sessionFlags, 0) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionCartridge,
                         ::testing::Values(CartridgeCase{"same party on port 0", 0, true, -1, 1},
                                           CartridgeCase{"same party on port 2", 2, true, -1, 1},
                                           CartridgeCase{"one party byte changed", 0, true, 300, 0},
                                           CartridgeCase{"last byte changed", 0, true,
                                                         static_cast<int>(sizeof(TobikSavePortSnapshot)) - 1, 0},
                                           CartridgeCase{"no active port", -1, true, -1, 0},
                                           CartridgeCase{"no cartridge", 1, false, -1, 0}));

// The record has one mode, which must arrive in both mode and ruleCategory. Flat history entry 7
// returns to row 1, column 3, the reverse of the layout used when saving.
TEST_F(Session, RestoringTheContinueRecordCopiesItsModeTwice) {
    gSessionSetup.continueSession.mode = 2;
    gSessionSetup.continueSession.modeSelection = 2;
    gSessionSetup.continueSession.round = 5;
    gSessionSetup.continueSession.opponentHistory[7] = 8;
    Session_RestoreContinueSession();
    EXPECT_EQ(gSessionContext.mode, 2);
    EXPECT_EQ(gSessionContext.ruleCategory, 2);
    EXPECT_EQ(gSessionContext.modeSelection, 2);
    EXPECT_EQ(gSessionContext.roundOrDemoId, 5);
    EXPECT_EQ(gSessionContext.opponentHistory[1][3], 8);
}

// Each refused record has one value out of range. Opponent 46 is accepted and 47 is not, and the
// 47 sits in the last history entry of a round 2 record, so entries beyond the current round are
// checked too.
TEST_F(Session, ContinueRecordOutsideItsTablesIsTreatedAsAbsent) {
    struct Case {
        const char* what;
        SaveContinueSession record;
        bool valid;
    };
    const Case cases[] = {
        {"round 8 of cup 3", {2, 3, 8, 0, {46, 1, 2, 3, 4, 5, 6, 0}}, true},
        {"round 9", {1, 0, 9, 0, {}}, false},
        {"round 0", {1, 0, 0, 0, {}}, false},
        {"round 200", {2, 0, 200, 0, {}}, false},
        {"cup 4", {2, 4, 3, 0, {}}, false},
        {"free battle mode", {0, 0, 2, 0, {}}, false},
        {"mode 6", {6, 0, 2, 0, {}}, false},
        {"opponent 47", {1, 0, 2, 0, {0, 0, 0, 0, 0, 0, 0, 47}}, false},
    };
    for (const Case& c : cases) {
        // The context is emptied and both flags are set before each case, so a refusal has to
        // clear the flags itself and leave the round at 0.
        gSessionContext = SessionContext{};
        gSessionContext.sessionFlags = SESSION_FLAG_CONTINUE_LOADED | SESSION_FLAG_CONTINUING;
        gSessionSetup.continueSession = c.record;
        EXPECT_EQ(Session_RestoreContinueSession(), c.valid ? 1 : 0) << c.what;
        EXPECT_EQ(gSessionContext.roundOrDemoId, c.valid ? c.record.round : 0) << c.what;
        EXPECT_EQ(gSessionContext.sessionFlags != 0, c.valid) << c.what;
        // The same record goes through the load path as well. A count of 2 makes it exist, so its
        // contents alone decide the result.
        sScript.continueCount = 2;
        sScript.storedSession = c.record;
        EXPECT_EQ(Tournament_LoadContinueData(), c.valid ? 1 : 0) << c.what;
    }
}

// The game type starts at 2, so the 0 after port 7 shows that the old snapshot was cleared and not
// left in place.
TEST_F(Session, PortSnapshotOutsideThePortsMeansNoCartridge) {
    gSessionSetup.sessionTobikSnapshot.gameType = 2;
    Session_LoadPortSnapshot(7);
    EXPECT_EQ(gSessionSetup.sessionTobikSnapshot.gameType, 0);
    sScript.cartridgePresent = true;
    sScript.cartridge.gameType = 3;
    Session_LoadPortSnapshot(1);
    EXPECT_EQ(gSessionSetup.sessionTobikSnapshot.gameType, 3);
}

} // namespace
