/*
 * Drives the battle announcer without a running player and checks which line numbers end up in its
 * queue. The tests share the globals gAnnouncer and gSoundData: they set HP, turn and marks
 * through calls or by writing fields, call a comment function and read the result with Lines,
 * which also empties the queue. Choices left to chance come from a scripted deque used up front to
 * back, so the order of the numbers in a row matters. A stop raises the turn count, so a test that
 * wants a given turn writes it between the stop and the next start.
 */
#include "AudioReset.h"
#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_sound_data.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// Kept at namespace level because the draw source is handed over as a plain function pointer,
// which cannot carry a fixture. The fixture clears it before and after a test so that unused draws
// do not feed the next one.
std::deque<u32> sAnnouncerDraws;

// Scripted console counts; 0 once the script runs out.
u32 ScriptedAnnouncerDraw() {
    // front and pop_front are undefined on an empty deque. Answering 0 also lets the tables leave
    // out trailing zero draws.
    if (sAnnouncerDraws.empty()) {
        return 0;
    }
    const u32 v = sAnnouncerDraws.front();
    sAnnouncerDraws.pop_front();
    return v;
}

// The announcer on its own: the player is not started, so the sounds it asks for start nothing; lines are read
// from the queue.
class Announcer : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAudioModules();
        sAnnouncerDraws.clear();
        BattleAnnouncer::SetDrawSourceForTesting(&ScriptedAnnouncerDraw);
        // Lines are dropped while this flag is 0, so without it the queue would stay empty in the
        // tests below.
        gSoundData.D_80077538 = 1;
        Announcer_Reset(1, 3);
        // Team sizes follow the reset because a reset may write unit counts of its own. Three
        // creatures a side give 6 units each, the default that the case tables use.
        Announcer_SetTeamSizes(3, 3);
    }
    void TearDown() override {
        sAnnouncerDraws.clear();
        ResetAudioModules();
    }

    // The lines queued since the last call; the queue is emptied so that more may enter.
    static std::vector<s32> Lines() {
        std::vector<s32> out;
        // Walks the ring from the read index to the write index, wrapping at ANNOUNCER_QUEUE;
        // equal indices mean an empty queue. The ids must be copied out before the clear below.
        for (u32 i = gAnnouncer.D_80077588; i != gAnnouncer.D_8007758C; i = (i + 1) % ANNOUNCER_QUEUE) {
            out.push_back(gAnnouncer.D_800FD6C0[i].id);
        }
        Announcer_ClearQueue();
        return out;
    }

    // A turn's command phase begins with turn count `turn` (the stops counted so far).
    static std::vector<s32> TurnStart(u8 turn) {
        // The stop comes first because it adds one to the turn count; written earlier, `turn`
        // would arrive one too high. Lines left over from before are thrown away so that the
        // result holds just what the start says.
        Announcer_SetActive(0);
        Lines();
        gAnnouncer.D_80077548 = turn;
        Announcer_SetActive(1);
        return Lines();
    }
};

TEST_F(Announcer, QueuedLineLevelIsTheVolumePlus112AtMost255) {
    // 128 + 112 = 240 is stored as it is, 143 + 112 = 255 just fits, 200 + 112 = 312 is cut to
    // 255, and -112 brings the level down to 0.
    const std::pair<s32, u32> cases[] = {{128, 240}, {200, 255}, {143, 255}, {142, 254}, {0, 112}, {-112, 0}};
    for (const auto& [volume, level] : cases) {
        Announcer_QueueLine(5, 1.5f, volume);
        EXPECT_EQ(gAnnouncer.D_800FD6C0[gAnnouncer.D_80077588].level, level) << "volume " << volume;
        EXPECT_EQ(gAnnouncer.D_800FD6C0[gAnnouncer.D_80077588].value, 1.5f);
        // Emptied after each case so that the next line is again the one at the read index.
        Lines();
    }
}

TEST_F(Announcer, AThirdWaitingLineIsDroppedUntilOneHasBeenTaken) {
    gSoundData.audioPortReady = 1;
    u32 lines[16] = {};
    // The block is a local array, so the pointer is good only for calls made inside this test.
    gSoundData.D_800B41A8 = reinterpret_cast<AudioFxBlock*>(lines);
    Announcer_QueueLine(1, 0, 128);
    Announcer_QueueLine(2, 0, 128);
    Announcer_QueueLine(3, 0, 128);
    EXPECT_EQ(gAnnouncer.D_80077558, 2u);
    Audio_UpdateBattleAudioFrame(); // line 1 starts
    EXPECT_EQ(gAnnouncer.D_80077558, 1u);
    Announcer_QueueLine(4, 0, 128);
    EXPECT_EQ(Lines(), (std::vector<s32>{2, 4}));
}

TEST_F(Announcer, LinesAreDroppedWhileDisabledBlockedOrLocked) {
    struct Gate {
        const char* name;
        u8* flag;
        u8 value;
    };
    // The first flag blocks at 0, the other two block at 1, hence a value for each gate.
    const Gate gates[] = {{"disabled", &gSoundData.D_80077538, 0},
                          {"blocked", &gSoundData.D_8007753C, 1},
                          {"locked", &gSoundData.D_80077528, 1}};
    for (const Gate& gate : gates) {
        // The old value goes back after each gate so that the gates are tested one at a time. The
        // last queueing proves that the three restored flags let a line through again.
        const u8 before = *gate.flag;
        *gate.flag = gate.value;
        Announcer_QueueLine(7, 0, 128);
        EXPECT_TRUE(Lines().empty()) << gate.name;
        *gate.flag = before;
    }
    Announcer_QueueLine(7, 0, 128);
    EXPECT_EQ(Lines(), std::vector<s32>{7});
}

TEST_F(Announcer, ResetGivesTeamUnitsByMode) {
    struct ResetCase {
        s32 mode;
        u32 size;
        u8 team;
        u8 remaining;
    };
    // In mode 0 the sizes 1 and 5 give 6 units, while 6 and 0 give 12. Mode 3 leaves the team
    // count at the 4 set by two creatures a side but puts the remaining count at 6.
    const ResetCase cases[] = {{0, 1, 6, 6}, {0, 5, 6, 6}, {0, 6, 12, 12}, {0, 0, 12, 12}, {3, 2, 4, 6}};
    for (const ResetCase& c : cases) {
        // Gives both counts a known 4 before the reset, so that a count the reset leaves alone can
        // be told from one it writes.
        Announcer_SetTeamSizes(2, 2);
        Announcer_Reset(c.mode, c.size);
        EXPECT_EQ(gAnnouncer.D_800FD6B2[1], c.team) << c.mode << "/" << c.size;
        EXPECT_EQ(gAnnouncer.D_800FD6B4[1], c.remaining) << c.mode << "/" << c.size;
        EXPECT_EQ(Announcer_GetHp(1), 100);
        EXPECT_EQ(Announcer_GetMaxHp(0), 100);
    }
}

TEST_F(Announcer, KnockOutsTakeOneUnitEach) {
    Announcer_SetTeamSizes(3, 3);
    EXPECT_EQ(Announcer_GetRemainingCount(0), 6);
    // Every report of 0 HP costs a unit, even when HP already stood at 0: two equal calls take the
    // count from 6 to 4. A caller that repeats a knock-out counts it twice.
    Announcer_SetHp(0, 0, 50);
    Announcer_SetHp(0, 0, 50);
    EXPECT_EQ(Announcer_GetRemainingCount(0), 4);
    EXPECT_EQ(gAnnouncer.D_800FD6B6[0], 2);
    EXPECT_EQ(Announcer_GetRemainingCount(2), -1);
    EXPECT_EQ(Announcer_GetHp(2), -1);
    EXPECT_EQ(Announcer_GetMaxHp(7), -1);
    Announcer_SetHp(2, 0, 50);
    EXPECT_EQ(Announcer_GetRemainingCount(1), 6) << "an unknown side changes nothing";
    // With one creature a side, three knock-outs are more than the units there are, which checks
    // that the count stops at 0 and does not wrap.
    Announcer_SetTeamSizes(1, 1);
    for (int i = 0; i < 3; i++) {
        Announcer_SetHp(1, 0, 50);
    }
    EXPECT_EQ(Announcer_GetRemainingCount(1), 0) << "never below 0";
}

TEST_F(Announcer, KnockOutFromFullHpSaysLine69Once) {
    Announcer_SetHp(1, 80, 80);
    Announcer_SetHp(1, 0, 80);
    EXPECT_EQ(gAnnouncer.D_80077560, 1);
    Announcer_CommentOnSideMessage(3);
    Announcer_CommentOnSideMessage(3);
    EXPECT_EQ(Lines(), (std::vector<s32>{69, 29}));
}

TEST_F(Announcer, FirstActivationSaysNothingAndTheFirstTurnCommentComesAfterAStop) {
    Announcer_SetActive(1);
    EXPECT_EQ(gSoundData.D_8007754C, 1);
    EXPECT_TRUE(Lines().empty());
    Announcer_SetActive(0);
    EXPECT_EQ(gAnnouncer.D_80077548, 1);
    sAnnouncerDraws = {0, 0};
    Announcer_SetHp(0, 95, 100);
    Announcer_SetHp(1, 92, 100);
    Announcer_SetActive(1);
    EXPECT_EQ(Lines(), std::vector<s32>{51});
}

TEST_F(Announcer, ASideDownAtTheTurnStartSkipsTheFirstWaitingLine) {
    gSoundData.audioPortReady = 1;
    Announcer_SetHp(1, 0, 100);
    EXPECT_EQ(TurnStart(1), std::vector<s32>{89});
    EXPECT_EQ(gAnnouncer.D_80077598, 800u);
    EXPECT_EQ(gAnnouncer.D_8007759C, 1);
    std::vector<std::pair<int, s32>> heard;
    for (int frame = 0; frame < 1500; frame++) {
        Audio_UpdateBattleAudioFrame();
        // Reading after each frame ties a line to the frame that queued it, and takes it out
        // before a later frame could start it and remove it from the queue.
        for (s32 line : Lines()) {
            heard.emplace_back(frame, line);
        }
    }
    // After the first turn line 50 comes when the timer passes 2200.
    EXPECT_EQ(heard, (std::vector<std::pair<int, s32>>{{801, 49}, {1401, 50}}));
}

TEST_F(Announcer, WaitingLinesOfTheFirstTurnThenAlternate) {
    gSoundData.audioPortReady = 1;
    // There is no stop beforehand, so the turn count is still 0 and the start itself queues
    // nothing that would show up in the list.
    Announcer_SetActive(1);
    std::vector<std::pair<int, s32>> heard;
    for (int frame = 0; frame < 5100; frame++) {
        Audio_UpdateBattleAudioFrame();
        for (s32 line : Lines()) {
            heard.emplace_back(frame, line);
        }
    }
    EXPECT_EQ(heard, (std::vector<std::pair<int, s32>>{{2601, 46}, {3201, 49}, {3801, 50}, {4402, 49}, {5002, 50}}));
}

// One row of the turn-start table. `turn` is the number of stops already counted, the HP values
// are out of 100, and the marks are D_80077578 before and after the comment. The remaining counts
// default to the 6 units of three creatures.
struct AnnouncerTurnCase {
    std::string name;
    u8 turn;
    s32 hp0;
    s32 hp1;
    std::deque<u32> draws;
    s32 line; // 0: none
    u8 markBefore = 0;
    u8 markAfter = 0;
    u8 remaining0 = 6;
    u8 remaining1 = 6;
};

class AnnouncerTurn : public Announcer, public ::testing::WithParamInterface<AnnouncerTurnCase> {};

// Puts the standing together by hand, goes through a stop and a start, and compares the single
// line as well as the mark it leaves, because that mark steers the choice of a later turn.
TEST_P(AnnouncerTurn, CommentsOnTheStanding) {
    const AnnouncerTurnCase& c = GetParam();
    Announcer_SetHp(0, c.hp0, 100);
    Announcer_SetHp(1, c.hp1, 100);
    // Written after the HP calls, since an HP of 0 costs a unit and would turn the row's 6 into 5.
    // The knock-out counts are cleared for the same reason.
    gAnnouncer.D_800FD6B4[0] = c.remaining0;
    gAnnouncer.D_800FD6B4[1] = c.remaining1;
    gAnnouncer.D_800FD6B6[0] = gAnnouncer.D_800FD6B6[1] = 0;
    // Set before the stop on purpose: unlike the turn marks, this one survives a stop, and the
    // rows with a mark of 1 or 2 depend on that.
    gAnnouncer.D_80077578 = c.markBefore;
    Announcer_SetActive(0);
    Lines();
    gAnnouncer.D_80077548 = c.turn;
    sAnnouncerDraws = c.draws;
    Announcer_SetActive(1);
    EXPECT_EQ(Lines(), c.line == 0 ? std::vector<s32>{} : std::vector<s32>{c.line});
    EXPECT_EQ(gAnnouncer.D_80077578, c.markAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AnnouncerTurn,
    ::testing::Values(AnnouncerTurnCase{"EarlyWideGap", 2, 100, 40, {1}, 48},
                      AnnouncerTurnCase{"EarlyBothLowDraw", 2, 10, 15, {0, 4, 1}, 45},
                      AnnouncerTurnCase{"EarlyBothLowNoDraw", 2, 10, 15, {0, 4, 0}, 89},
                      AnnouncerTurnCase{"EarlyBothHealthy", 3, 95, 100, {0, 0}, 51},
                      AnnouncerTurnCase{"EarlyNothing", 3, 60, 70, {0, 0}, 0},
                      AnnouncerTurnCase{"MidCloseAndHigh", 8, 90, 85, {0, 0, 8}, 94},
                      AnnouncerTurnCase{"MidRemainingGap", 8, 50, 60, {0, 0, 0, 2}, 88, 0, 0, 6, 2},
                      AnnouncerTurnCase{"MidRemainingMark", 8, 50, 60, {0, 0, 0, 2}, 52, 0, 1},
                      AnnouncerTurnCase{"MidRemainingMarkSetNeedsDraw", 8, 50, 60, {0, 0, 0, 2, 0}, 0, 1, 1},
                      AnnouncerTurnCase{"MidRemainingMarkSetDrawn", 8, 50, 60, {0, 0, 0, 2, 2}, 93, 1, 2},
                      AnnouncerTurnCase{"MidDrawZero", 8, 50, 60, {0, 0, 0, 0, 1}, 93, 0, 2},
                      AnnouncerTurnCase{"MidDrawSix", 8, 50, 60, {0, 0, 0, 0, 0, 0, 64}, 53, 2, 0},
                      AnnouncerTurnCase{"MidSideDown", 8, 0, 60, {}, 52, 0, 1},
                      AnnouncerTurnCase{"MidSideDownMarked", 8, 0, 60, {}, 93, 1, 2},
                      AnnouncerTurnCase{"LateClose", 30, 70, 75, {0, 0, 8}, 87},
                      AnnouncerTurnCase{"LateApart", 30, 65, 95, {0, 0, 8}, 44},
                      AnnouncerTurnCase{"LateFallsThrough", 30, 50, 60, {0, 0, 0, 0, 0, 0}, 53, 2, 0},
                      AnnouncerTurnCase{"LateSideDownOutsideModeEight", 30, 0, 60, {}, 52, 0, 1, 2, 2}),
    [](const ::testing::TestParamInfo<AnnouncerTurnCase>& test) { return test.param.name; });

TEST_F(Announcer, LateTurnFinalStandInModeEight) {
    Announcer_Reset(8, 2);
    Announcer_SetHp(1, 0, 100);
    gAnnouncer.D_800FD6B4[0] = 2;
    gAnnouncer.D_800FD6B4[1] = 1;
    EXPECT_EQ(TurnStart(25), std::vector<s32>{108});
    EXPECT_EQ(gAnnouncer.D_8007759C, 1);
}

// One row of the move table: side 0 moves and side 1 is the foe. `first` tells whether the turn
// has seen no move yet, and foeRemaining against foeTeam tells a worn-down team from a small one.
struct AnnouncerMoveCase {
    std::string name;
    s32 ownHp;
    s32 foeHp;
    std::deque<u32> draws;
    s32 line;
    bool first = true;
    u8 foeRemaining = 6;
    u8 foeTeam = 6;
};

class AnnouncerMove : public Announcer, public ::testing::WithParamInterface<AnnouncerMoveCase> {};

TEST_P(AnnouncerMove, CommentsOnTheMover) {
    const AnnouncerMoveCase& c = GetParam();
    Announcer_SetHp(0, c.ownHp, 100);
    Announcer_SetHp(1, c.foeHp, 100);
    // Clears side 0's knock-out mark, which would otherwise bring in the last-stand line tested
    // further down.
    gAnnouncer.D_800FD6B0[0] = 0;
    gAnnouncer.D_800FD6B4[1] = c.foeRemaining;
    gAnnouncer.D_800FD6B2[1] = c.foeTeam;
    gAnnouncer.D_80077548 = 1;
    // The count of moves in this turn; 0 makes the coming move the first.
    gAnnouncer.D_80077550 = c.first ? 0 : 1;
    sAnnouncerDraws = c.draws;
    Announcer_CommentOnMove(0);
    EXPECT_EQ(Lines(), std::vector<s32>{c.line});
    EXPECT_EQ(gAnnouncer.D_80077570, 1);
}

// HurtDrawFirst and HurtDrawLater share HP and draw, yet give 66 for the first move and 68 for a
// later one. With the foe at 15 HP the line is 57, but 64 when it has 2 units of a team of 2.
INSTANTIATE_TEST_SUITE_P(Rules, AnnouncerMove,
                         ::testing::Values(AnnouncerMoveCase{"HurtNoDraw", 30, 80, {0}, 32},
                                           AnnouncerMoveCase{"HurtDrawFirst", 30, 80, {1}, 66},
                                           AnnouncerMoveCase{"HurtDrawLater", 30, 80, {1}, 68, false},
                                           AnnouncerMoveCase{"LowNoDraw", 10, 80, {0}, 33},
                                           AnnouncerMoveCase{"CriticalFour", 3, 80, {16}, 66},
                                           AnnouncerMoveCase{"CriticalNoDraw", 3, 80, {0}, 56},
                                           AnnouncerMoveCase{"FinishingBlow", 80, 15, {}, 57},
                                           AnnouncerMoveCase{"FinishingLastCreature", 80, 15, {}, 64, true, 2, 2},
                                           AnnouncerMoveCase{"LastStandFoeLow", 80, 25, {}, 70, true, 2, 6},
                                           AnnouncerMoveCase{"LastStandNoDraw", 80, 60, {0}, 54, true, 2, 6},
                                           AnnouncerMoveCase{"FirstOfTurnOne", 80, 60, {}, 65},
                                           AnnouncerMoveCase{"NotFirst", 80, 60, {}, 68, false}),
                         [](const ::testing::TestParamInfo<AnnouncerMoveCase>& test) { return test.param.name; });

TEST_F(Announcer, MoveOfASideAboveOneCommentsNothing) {
    // A refused side must not raise the count, or the next real move would no longer pass as the
    // turn's first.
    const u8 moves = gAnnouncer.D_80077550;
    Announcer_CommentOnMove(17);
    EXPECT_EQ(gAnnouncer.D_80077550, moves);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Announcer, KnockedOutMoverWithFewLeftSaysItsLastStand) {
    Announcer_SetHp(0, 0, 100);
    // The 0 leaves a mark on side 0 and the 70 puts a creature back in play. The mark outlives the
    // new HP and is spent by the next move comment.
    Announcer_SetHp(0, 70, 100);
    gAnnouncer.D_800FD6B4[0] = 2;
    Announcer_CommentOnMove(0);
    EXPECT_EQ(Lines(), std::vector<s32>{55});
    EXPECT_EQ(gAnnouncer.D_800FD6B0[0], 0) << "the mark is spent";
    EXPECT_EQ(gAnnouncer.D_8007756C, 1);
}

// One row of the HP table: side 1 goes from `before` to `after` out of 100. The default turn 5 is
// late enough that a small drop needs a draw.
struct AnnouncerHpCase {
    std::string name;
    s32 before;
    s32 after;
    std::deque<u32> draws;
    std::vector<s32> lines;
    u8 turn = 5;
};

class AnnouncerHp : public Announcer, public ::testing::WithParamInterface<AnnouncerHpCase> {};

TEST_P(AnnouncerHp, CommentsOnTheDrop) {
    const AnnouncerHpCase& c = GetParam();
    // Makes side 0 the last mover, so the drop counts as taken from the other side; the mover's
    // own fall is a separate case below.
    gAnnouncer.D_80077554 = 0;
    // Two reports are needed because the comment works on the difference between them.
    Announcer_SetHp(1, c.before, 100);
    Announcer_SetHp(1, c.after, 100);
    gAnnouncer.D_80077548 = c.turn;
    sAnnouncerDraws = c.draws;
    Announcer_CommentOnHpChange(1);
    EXPECT_EQ(Lines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Rules, AnnouncerHp,
                         ::testing::Values(AnnouncerHpCase{"NearlyOut", 50, 5, {}, {34}},
                                           AnnouncerHpCase{"SmallDropDrawn", 50, 40, {16}, {63}},
                                           AnnouncerHpCase{"SmallDropEarly", 50, 40, {0}, {63}, 1},
                                           AnnouncerHpCase{"SmallDropQuiet", 50, 40, {0}, {}},
                                           AnnouncerHpCase{"MidDrop", 80, 40, {1}, {61}},
                                           AnnouncerHpCase{"BigDrop", 90, 20, {}, {62}},
                                           AnnouncerHpCase{"Healed", 40, 60, {}, {}}),
                         [](const ::testing::TestParamInfo<AnnouncerHpCase>& test) { return test.param.name; });

TEST_F(Announcer, MoverFallingLowSaysLine106Once) {
    // Makes side 1 the last mover, so that its own fall to 20 is judged as the mover's. The line
    // of the move itself is dropped.
    Announcer_CommentOnMove(1);
    Lines();
    Announcer_SetHp(1, 20, 100);
    Announcer_CommentOnHpChange(1);
    Announcer_CommentOnHpChange(1);
    EXPECT_EQ(Lines(), std::vector<s32>{106});
}

TEST_F(Announcer, ReactionMarkSilencesTheNextDrop) {
    Announcer_CommentOnSideMessage(30);
    EXPECT_EQ(Lines(), std::vector<s32>{26});
    gAnnouncer.D_80077554 = 0;
    Announcer_SetHp(1, 50, 100);
    Announcer_CommentOnHpChange(1);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(gAnnouncer.D_8007755C, 0);
}

TEST_F(Announcer, MessagesSayTheirLines) {
    const std::pair<s32, std::vector<s32>> cases[] = {
        {2, {36}},   {11, {37}}, {9, {39}},  {74, {43}},  {77, {42}}, {79, {40}},  {87, {41}}, {4, {92}},
        {30, {92}},  {69, {92}}, {66, {71}}, {13, {95}},  {14, {96}}, {21, {97}},  {22, {98}}, {17, {99}},
        {24, {100}}, {25, {76}}, {68, {76}}, {54, {101}}, {56, {72}}, {72, {107}}, {67, {59}}, {83, {102}},
        {7, {}},     {50, {}},   {76, {}},   {1, {60}},   {85, {60}}, {88, {}},    {200, {}},
    };
    for (const auto& [kind, lines] : cases) {
        Announcer_CommentOnMessage(kind);
        EXPECT_EQ(Lines(), lines) << "message " << kind;
    }
}

TEST_F(Announcer, SideMessagesSayTheirLines) {
    const std::pair<s32, std::vector<s32>> cases[] = {
        {6, {38}},  {8, {58}},  {16, {58}}, {14, {73}}, {15, {104}}, {18, {77}}, {19, {103}}, {25, {76}},
        {31, {81}}, {32, {60}}, {37, {31}}, {45, {30}}, {46, {78}},  {1, {}},    {47, {}},
    };
    for (const auto& [kind, lines] : cases) {
        Announcer_CommentOnSideMessage(kind);
        EXPECT_EQ(Lines(), lines) << "side message " << kind;
    }
}

// The side messages whose line depends on what came before, each from a fresh battle: what is said, and what the
// comment that follows then says.
TEST_F(Announcer, SideMessagesSayTheirLinesUnderTheirConditions) {
    // Side 1's displayed HP falls by half while side 0 is the last mover: a drop that is commented on its own.
    const auto halfDrop = [] {
        gAnnouncer.D_80077554 = 0;
        Announcer_SetHp(1, 50, 100);
        Announcer_CommentOnHpChange(1);
    };
    // Lines queued by `before` are thrown away; those of the side message and of `after` are
    // compared separately, so a row can show both what was said and what it silenced.
    struct Case {
        const char* what;
        void (*before)();
        std::vector<u32> draws;
        s32 kind;
        std::vector<s32> lines;
        std::function<void()> after;
        std::vector<s32> afterLines;
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"5", nothing, {}, 5, {58}, nothing, {}},
        {"7 after a knocked-out creature's move",
         [] {
             Announcer_SetHp(0, 0, 100);
             Announcer_SetHp(0, 80, 100);
             Announcer_CommentOnMove(0);
         },
         {},
         7,
         {86},
         [] { Announcer_CommentOnSideMessage(7); },
         {58}},
        {"5 after a message that added line 47", [] { Announcer_CommentOnMessage(2); }, {1}, 5, {}, nothing, {}},
        {"9", nothing, {}, 9, {58}, nothing, {}},
        {"10", nothing, {}, 10, {58}, nothing, {}},
        {"19 with bit 0 drawn", nothing, {1}, 19, {80}, nothing, {}},
        {"27", nothing, {}, 27, {76}, nothing, {}},
        {"29", nothing, {}, 29, {25}, halfDrop, {}},
        {"no side message before the drop", nothing, {}, 0, {}, halfDrop, {61}},
        {"37 with side 1 down to one unit", [] { gAnnouncer.D_800FD6B4[1] = 1; }, {}, 37, {}, nothing, {}},
        {"40", nothing, {}, 40, {31}, nothing, {}},
        {"41", nothing, {}, 41, {27}, halfDrop, {}},
        {"42", nothing, {}, 42, {28}, [] { Announcer_CommentOnMessage(4); }, {}},
        {"42 with side 0 down to one unit", [] { gAnnouncer.D_800FD6B4[0] = 1; }, {}, 42, {}, nothing, {}},
        {"43", nothing, {}, 43, {105}, nothing, {}},
        {"44", nothing, {}, 44, {91}, nothing, {}},
        {"3 after a move sound that rules out line 69",
         [] {
             Announcer_SetHp(1, 0, 100);
             gAnnouncer.D_8007757C = 1;
         },
         {},
         3,
         {29},
         nothing,
         {}},
    };
    for (const Case& c : cases) {
        // A fresh battle for each row, since marks and HP from the row before would change the
        // answer.
        Announcer_Reset(1, 3);
        Announcer_SetTeamSizes(3, 3);
        // Loaded ahead of `before` because a draw may belong to the preparation: in the row with
        // message 2 it is that message that uses the 1.
        sAnnouncerDraws.assign(c.draws.begin(), c.draws.end());
        c.before();
        Lines();
        Announcer_CommentOnSideMessage(c.kind);
        EXPECT_EQ(Lines(), c.lines) << "side message " << c.what;
        c.after();
        EXPECT_EQ(Lines(), c.afterLines) << "after side message " << c.what;
    }
}

TEST_F(Announcer, MarksSilenceLaterMessages) {
    Announcer_CommentOnSideMessage(26); // line 59, silences 43 and 44
    Announcer_CommentOnSideMessage(43);
    Announcer_CommentOnSideMessage(31); // line 81, silences the next 13 or 19
    Announcer_CommentOnMessage(19);
    EXPECT_EQ(Lines(), (std::vector<s32>{59, 81}));
    EXPECT_EQ(gAnnouncer.D_80077574, 0);
    Announcer_CommentOnMessage(19);
    EXPECT_EQ(Lines(), std::vector<s32>{95});
}

TEST_F(Announcer, BattleEndInModeEightWithSideZeroStanding) {
    Announcer_Reset(8, 3);
    Announcer_CommentOnBattleEnd();
    EXPECT_EQ(Lines(), std::vector<s32>{24});
    EXPECT_EQ(gSoundData.D_80077530, 1);
    // The same call with side 0 down to one unit gives the other line and clears the flag the
    // first call had set.
    gAnnouncer.D_800FD6B4[0] = 1;
    Announcer_CommentOnBattleEnd();
    EXPECT_EQ(Lines(), std::vector<s32>{30});
    EXPECT_EQ(gSoundData.D_80077530, 0);
}

TEST_F(Announcer, StoppingCountsATurnAndClearsTheTurnMarks) {
    // Every turn mark starts at 1 so that one left out of the clearing would show. The reaction
    // mark is set too, but must survive because it waits for a drop that may come later.
    gAnnouncer.D_80077564 = gAnnouncer.D_80077568 = gAnnouncer.D_8007756C = gAnnouncer.D_80077570 =
        gAnnouncer.D_80077574 = gAnnouncer.D_8007757C = 1;
    gAnnouncer.D_8007755C = 1;
    gAnnouncer.D_80077550 = 3;
    const u8 turns = gAnnouncer.D_80077548;
    Announcer_SetActive(0);
    EXPECT_EQ(gAnnouncer.D_80077548, turns + 1);
    EXPECT_EQ(gAnnouncer.D_80077550, 0);
    for (u8 mark : {gAnnouncer.D_80077564, gAnnouncer.D_80077568, gAnnouncer.D_8007756C, gAnnouncer.D_80077570,
                    gAnnouncer.D_80077574, gAnnouncer.D_8007757C}) {
        EXPECT_EQ(mark, 0);
    }
    EXPECT_EQ(gAnnouncer.D_8007755C, 1) << "the reaction mark lives on";
}

TEST_F(Announcer, ClipRequestsBySpecies) {
    gSoundData.audioPortReady = 1;
    // The calls below all return 0, so it is the cooldown count that tells a started request from
    // one that was not.
    EXPECT_EQ(Announcer_CallMove(0, 1, 94, 0), 0);
    EXPECT_EQ(gAnnouncer.D_80077534, 0) << "species 94 does not start the cooldown";
    EXPECT_EQ(Announcer_CallMove(0, 1, 152, 0), 0);
    EXPECT_EQ(gAnnouncer.D_80077534, 20) << "species 152 does";
    EXPECT_EQ(Announcer_CallMove(0, 1, 1, 0), 0) << "during the cooldown";
    // The cooldown is removed first so that the refusal below is due to the move number alone. A
    // refused request must not start a new cooldown either.
    gAnnouncer.D_80077534 = 0;
    EXPECT_EQ(Announcer_CallMove(0, 166, 1, 0), 0) << "no move 166";
    EXPECT_EQ(gAnnouncer.D_80077534, 0);
}

} // namespace
