/*
 * Tests how a tournament round picks and installs the opponent, how a cup clear is recorded, and
 * when the bonus reward is due. The fixture fills the template table with values computed from
 * each index, so a test can tell from the session which template was copied. Round puts mode, cup
 * and round into gSessionContext and runs the set-up, which reads the templates and writes the
 * opponent into slot 1. The cup clear tests add a save buffer in memory and a service log that
 * counts the commits.
 */
#include "fakes/SaveServices.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/math/vector_math.h"
#include "game/modes/tournament/tournament.h"
#include "game/save/save_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class Tournament : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        std::memset(sTournamentOpponents, 0, sizeof sTournamentOpponents);
        mNames.clear();
        mNames.reserve(TOURNAMENT_TEMPLATE_COUNT); // the templates keep pointers into it
        for (s32 t = 0; t < TOURNAMENT_TEMPLATE_COUNT; t++) {
            TournamentOpponentTemplate& o = sTournamentOpponents[t];
            // Each field leads back to its template: template 22 has trainer id 1022, name T22,
            // species 23 and nicknames starting with 'a' to 'f'.
            o.trainerId = static_cast<u16>(1000 + t);
            o.nameLayoutFlags = static_cast<u16>(t & 3);
            // The name is stored first and the pointer then taken from the stored copy. Short
            // strings can keep their characters inside the string object, so a vector that grew
            // and moved them would leave earlier templates with dangling pointers.
            mNames.push_back("T" + std::to_string(t));
            o.shortName = mNames.back().c_str();
            o.title = "TITLE";
            o.fullName = "FULL NAME";
            for (s32 k = 0; k < 6; k++) {
                o.crins[k].species.id = static_cast<u8>(t + 1);
                o.crins[k].nickname[0] = static_cast<u8>('a' + k);
            }
        }
        // The template each cup starts from: cup 2 begins at 20, so its round 3 is template 22.
        const s8 firsts[] = {0, 8, 20, 30};
        std::memcpy(sCupFirstOpponent, firsts, sizeof firsts);
        gSessionContext = SessionContext{};
        SessionContext& s = gSessionContext;
        // Clearing the session also cleared its internal pointers, so the player's side is linked
        // again by hand. The opponent's links are left to the code under test.
        s.trainerSlots[0].rosterInfo = &s.rosterInfo[0];
        s.battleSides[0].tagTeamSize = 1;
        s.battleSides[0].teamMember[0] = &s.trainerSlots[0];
    }
    void TearDown() override {
        // The templates point into mNames, which goes away with the fixture.
        std::memset(sTournamentOpponents, 0, sizeof sTournamentOpponents);
        Game::Reset();
    }
    // The session fields are s8, hence the casts, and the set-up receives the session's address as
    // an integer argument.
    void Round(s32 mode, s32 cup, s32 round) {
        gSessionContext.mode = static_cast<s8>(mode);
        gSessionContext.modeSelection = static_cast<s8>(cup);
        gSessionContext.roundOrDemoId = static_cast<s8>(round);
        TournamentOpponent_SetUpRound(0, reinterpret_cast<intptr_t>(&gSessionContext));
    }
    // The opponent of round n is kept at index n - 1.
    static const u8* History() { return &gSessionContext.opponentHistory[0][0]; }

    std::vector<std::string> mNames;
};

TEST_F(Tournament, Lv50RoundOneDrawsAnyFinalistButTheSixteenth) {
    std::set<s32> seen;
    for (s32 i = 0; i < 300; i++) {
        Round(TOURNAMENT_MODE_LV50, 0, 1);
        const s32 pick = History()[0];
        ASSERT_LT(pick, TOURNAMENT_FINALISTS);
        seen.insert(pick);
        const SessionContext& s = gSessionContext;
        EXPECT_EQ(s.rosterInfo[1].trainerIndex, pick);
        EXPECT_EQ(s.trainerSlots[1].trainerId, 1000 + pick);
    }
    // The draw varies, so the test asks for more than 10 different picks in 300 tries and not for
    // an exact set.
    EXPECT_GT(seen.size(), 10u);
    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.ruleCategory, 1);
    // The player's own roster entry is stamped as well, not just the opponent's.
    EXPECT_EQ(s.rosterInfo[0].trainerIndex, 23);
    EXPECT_EQ(s.trainerSlots[1].isHuman, 3);
    EXPECT_EQ(s.trainerSlots[1].controllerPort, 1);
    EXPECT_EQ(s.trainerSlots[1].controller, &gControllers.controllers[1]);
    EXPECT_EQ(s.trainerSlots[1].numberOfVorplinBrought, 6);
    EXPECT_EQ(s.trainerSlots[1].rosterInfo, &s.rosterInfo[1]);
    EXPECT_EQ(s.rosterInfo[1].numberOfVorplinCanBePicked, 6);
    EXPECT_STREQ(s.rosterInfo[1].title, "TITLE");
    EXPECT_STREQ(s.rosterInfo[1].fullName, "FULL NAME");
    EXPECT_EQ(s.battleSides[1].teamMember[0], &s.trainerSlots[1]);
    EXPECT_EQ(s.battleSides[1].teamMember[1], nullptr);
    EXPECT_EQ(s.battleSides[1].tagTeamSize, 1);
}

TEST_F(Tournament, Lv50RoundFourNeverRepeatsAMetTrainer) {
    for (s32 i = 0; i < 400; i++) {
        // The three earlier rounds are written again before each draw, so every try starts from
        // the same history. Trainer 0 is among them to show that 0 counts as a met trainer and not
        // as an empty entry.
        gSessionContext.opponentHistory[0][0] = 3;
        gSessionContext.opponentHistory[0][1] = 9;
        gSessionContext.opponentHistory[0][2] = 0;
        Round(TOURNAMENT_MODE_LV50, 0, 4);
        const s32 pick = History()[3];
        ASSERT_TRUE(pick != 3 && pick != 9 && pick != 0 && pick != 15) << pick;
        EXPECT_STREQ(gSessionContext.trainerSlots[1].trainerName, ("T" + std::to_string(pick)).c_str());
    }
}

TEST_F(Tournament, CupRoundsTakeTheCupsFixedTrainer) {
    Round(TOURNAMENT_MODE_CUPS, 2, 3);
    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.ruleCategory, 2);
    // First template of the cup plus round less one: 20 + 3 - 1 = 22.
    EXPECT_EQ(s.trainerSlots[1].trainerId, 1000 + 22);
    EXPECT_EQ(History()[2], 22);
    // In a cup the roster's trainerIndex differs from the template number: 17 here, while the
    // history holds 22.
    EXPECT_EQ(s.rosterInfo[1].trainerIndex, 17);
    EXPECT_EQ(s.rosterInfo[0].trainerIndex, 25);
    EXPECT_EQ(s.rosterInfo[1].unk_000, 22 & 3);
    // The sixth team member's nickname starts with 'a' + 5, so this shows the copy reaches the
    // last slot.
    EXPECT_EQ(s.trainerSlots[1].vorplinPicked[5].nickname[0], 'f');
}

TEST_F(Tournament, SeriesTakesTheRoundsTrainerAndKeepsTheHistory) {
    gSessionContext.opponentHistory[0][0] = 7;
    Round(TOURNAMENT_MODE_SERIES, 0, 1);
    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.trainerSlots[1].trainerId, 1000);
    EXPECT_EQ(s.rosterInfo[1].trainerIndex, 0);
    // A series takes template round - 1 without drawing and does not write the history, so the 7
    // put there beforehand survives.
    EXPECT_EQ(History()[0], 7);
    EXPECT_EQ(s.ruleCategory, 1);
}

TEST_F(Tournament, FreeBattleOnlyStampsTheRound) {
    SessionContext& s = gSessionContext;
    // This mode installs no opponent, so the opponent's roster and side are linked here.
    s.trainerSlots[1].rosterInfo = &s.rosterInfo[1];
    s.battleSides[1].teamMember[0] = &s.trainerSlots[1];
    s.modeSelection = 3;
    s.roundOrDemoId = 1;
    // Taken after the links and fields are set, so only the three changes listed next may differ.
    // The whole session is compared byte by byte, and a stray write anywhere fails the test.
    SessionContext expected = s;
    expected.modeSelection = 0;
    expected.rosterInfo[0].trainerIndex = 23;
    expected.rosterInfo[1].trainerIndex = 23;
    Round(SESSION_MODE_FREE_BATTLE, 3, 1);
    EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);
}

TEST_F(Tournament, UnknownModesAndRoundsLeaveTheSessionAlone) {
    struct Case {
        s32 mode;
        s32 cup;
        s32 round;
    };
    // Mode 3 is no series; the others name a round or a cup past the history and the template table.
    const Case cases[] = {{3, 0, 1},
                          {TOURNAMENT_MODE_LV50, 0, 9},
                          {TOURNAMENT_MODE_CUPS, 0, 0},
                          {TOURNAMENT_MODE_CUPS, 4, 2},
                          {TOURNAMENT_MODE_SERIES, 0, 9}};
    for (const Case& c : cases) {
        SessionContext& s = gSessionContext;
        // Set directly and not through Round, because the snapshot has to be taken between filling
        // in the fields and the call.
        s.mode = static_cast<s8>(c.mode);
        s.modeSelection = static_cast<s8>(c.cup);
        s.roundOrDemoId = static_cast<s8>(c.round);
        const SessionContext before = s;
        TournamentOpponent_SetUpRound(0, reinterpret_cast<intptr_t>(&s));
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << c.mode << " " << c.round;
    }
}

TEST_F(Tournament, LongTemplateNamesEndInsideTheRosterFields) {
    // Round 1 of a series takes template 0, so that is the one given the long name.
    sTournamentOpponents[0].shortName = "A NAME FAR TOO LONG FOR THE FIELD";
    Round(TOURNAMENT_MODE_SERIES, 0, 1);
    const TeamRoster& r = gSessionContext.trainerSlots[1];
    EXPECT_EQ(r.trainerName[sizeof r.trainerName - 1], '\0');
    // The copy keeps as many characters as fit and ends with a zero in the last byte. The
    // shortened literal has 19 characters, enough to build the expected text for a field of up to
    // 20 bytes.
    EXPECT_EQ(std::string(r.trainerName), std::string("A NAME FAR TOO LONG").substr(0, sizeof r.trainerName - 1));
}

// ---- Cup clear record ----

class CupClear : public Tournament {
protected:
    void SetUp() override {
        Tournament::SetUp();
        mSram = std::make_unique<SaveSram>();
        // The save functions work on this buffer through the global pointer. It is detached again
        // in TearDown before the unique_ptr frees it.
        gSaveData.saveBuffer = mSram.get();
    }
    void TearDown() override {
        gSaveData.saveBuffer = nullptr;
        Tournament::TearDown();
    }
    static s8 Tier() {
        // Starts at -1, which no row expects, so a getter that wrote nothing would show up. The
        // buttons are read only because the getter returns both.
        s8 tier = -1;
        s32 buttons = 0;
        Save_GetTobikPlayerSettings(&tier, &buttons);
        return tier;
    }
    // Counts the log entries that begin with this text; the log is cleared for each row, so the
    // count belongs to one clear.
    s32 Commits() const { return static_cast<s32>(mServices.Starting("commit 20,0").size()); }

    std::unique_ptr<SaveSram> mSram;
    Fakes::ServiceLog mServices;
    Fakes::SaveServices mSave{mServices};
};

// One recorded clear: progress and tier are the saved values before it, and the rest is what must
// be found after it.
struct ClearCase {
    const char* what;
    s32 mode;
    s32 cup;
    u16 progress;
    s8 tier;
    u16 progressAfter;
    s8 tierAfter;
    u16 flags;
    s32 commits;
};

TEST_F(CupClear, RecordsProgressTiersAndRequests) {
    // The low byte of progress counts cups and rises by one at most: cup 2 with count 1 gives 2,
    // and cup 0 with count 3 leaves 3. The first Lv 50 win adds 0x0100 and the first Zenith clear
    // 0x0200. Each first win also raises the tier, up to 2; reaching 1 sets flag 0x08 and reaching
    // 2 sets 0x10. A repeated clear still sets 0x04 but commits nothing.
    const ClearCase cases[] = {
        {"first cup", 2, 0, 0x0000, 0, 0x0001, 0, 0x02, 1},
        {"cup above the count", 2, 2, 0x0001, 0, 0x0002, 0, 0x02, 1},
        {"cup below the count", 2, 0, 0x0003, 0, 0x0003, 0, 0x02, 0},
        {"first Zenith clear", 2, 3, 0x0003, 0, 0x0204, 1, 0x02 | 0x04 | 0x08, 2},
        {"second Zenith clear", 2, 3, 0x0204, 1, 0x0204, 1, 0x02 | 0x04, 0},
        {"Zenith after the Lv 50 win", 2, 3, 0x0103, 1, 0x0304, 2, 0x02 | 0x04 | 0x10, 2},
        {"first Lv 50 win", 1, 0, 0x0002, 0, 0x0102, 1, 0x02 | 0x04 | 0x08, 1},
        {"second Lv 50 win", 1, 0, 0x0102, 1, 0x0102, 1, 0x02 | 0x04, 0},
        {"first win with tier 2", 1, 0, 0x0204, 2, 0x0304, 2, 0x02 | 0x04, 1},
        {"other mode", 0, 0, 0x0001, 0, 0x0001, 0, 0x02, 0},
    };
    for (const ClearCase& c : cases) {
        *mSram = SaveSram{};
        mServices.Clear();
        // Seeding comes after the log is cleared, yet it adds no commit of its own, as the rows
        // that expect 0 show.
        Save_SetProgressFlags(c.progress);
        Save_SetTobikPlayerFrameTier(c.tier);
        SessionContext& s = gSessionContext;
        s.mode = static_cast<s8>(c.mode);
        s.modeSelection = static_cast<s8>(c.cup);
        // One session serves all the rows, so flags from the previous clear have to be removed.
        s.transitionFlags = 0;
        s.teamTobikPort = SESSION_NO_PORT;
        Tournament_RecordCupClear(&s);
        EXPECT_EQ(Save_GetProgressFlags(), c.progressAfter) << c.what;
        EXPECT_EQ(Tier(), c.tierAfter) << c.what;
        EXPECT_EQ(s.transitionFlags, c.flags) << c.what;
        EXPECT_EQ(Commits(), c.commits) << c.what;
    }
}

// Each inner list needs six numbers, since the loop below reads four moves after species and
// rental; unused move slots are written as 0.
struct RewardCase {
    const char* what;
    u8 port;
    std::vector<std::vector<u8>> brought; // species, rental, moves...
    bool wholeTeamRental;
    bool due;
};

TEST_F(CupClear, Species025RewardIsDueWhenTheFirstOneLacksMove57) {
    // The first Species025 that is no rental decides, and later ones do not count. Its moves are
    // read up to the first empty slot, so 33, 0, 57 counts as lacking move 57. In "rental skipped"
    // the rental lacks the move but the next one knows it, so nothing is due.
    const RewardCase cases[] = {
        {"lacks move 57", 0, {{4, 0, 1, 2, 3, 4}, {25, 0, 1, 2, 0, 0}}, false, true},
        {"four other moves", 2, {{25, 0, 1, 2, 3, 4}}, false, true},
        {"knows it", 1, {{25, 0, 33, 57, 0, 0}}, false, false},
        {"57 after an empty slot", 1, {{25, 0, 33, 0, 57, 0}}, false, true},
        {"second one never looked at", 0, {{25, 0, 57, 0, 0, 0}, {25, 0, 1, 0, 0, 0}}, false, false},
        {"rental skipped", 0, {{25, 1, 1, 0, 0, 0}, {25, 0, 57, 0, 0, 0}}, false, false},
        {"any rental in the team", 0, {{25, 0, 1, 0, 0, 0}}, true, false},
        {"team not from a cartridge", 4, {{25, 0, 1, 0, 0, 0}}, false, false},
        {"no Species025", 0, {{24, 0, 1, 0, 0, 0}}, false, false},
    };
    for (const RewardCase& c : cases) {
        SessionContext& s = gSessionContext;
        TeamRoster& player = s.trainerSlots[0];
        ExtendedRosterInfo& info = s.rosterInfo[0];
        info = ExtendedRosterInfo{};
        info.numberOfVorplinCanBePicked = 6;
        // The rental mark goes on the sixth roster entry, not on a creature that was brought. It
        // blocks the reward for the whole team, whereas a mark on a brought one merely passes that
        // one over.
        info.battleCrin[5].species.isRental = c.wholeTeamRental ? 1 : 0;
        // Slots past this count still hold creatures from earlier rows, so the count has to limit
        // the search.
        player.numberOfVorplinBrought = static_cast<u8>(c.brought.size());
        for (size_t i = 0; i < c.brought.size(); i++) {
            BattleCrin& crin = player.vorplinPicked[i];
            crin = BattleCrin{};
            crin.species.id = c.brought[i][0];
            crin.species.isRental = c.brought[i][1];
            for (s32 m = 0; m < 4; m++) {
                crin.moves[m] = c.brought[i][2 + static_cast<size_t>(m)];
            }
        }
        s.teamTobikPort = c.port;
        s.transitionFlags = 0;
        Tournament_CheckMove057Species025Reward(&s);
        // The flags were zeroed before the call, so the comparison also shows that no other
        // request was set.
        EXPECT_EQ(s.transitionFlags, c.due ? SESSION_TRANSITION_BONUS_REWARD : 0) << c.what;
    }
}

} // namespace
