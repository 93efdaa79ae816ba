#include "fakes/ScreenServices.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/species025_reward/species025_reward.h"
#include "game/records/battle_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The player's answers, one for each frame on which a step waits for input; the frames shown.
struct RewardScript {
    std::deque<u16> answers;
    s32 frames = 0;
    s32 waitingFrames = 0;
    std::vector<std::string> shutdowns;
    std::vector<int> markMasks; // per frame: bit m set while question mark m shows
};
RewardScript* sRewardScript = nullptr;

// A flow that asks for more answers than scripted is a failed test, not a hang.
constexpr s32 kRewardFrameLimit = 20000;

void RewardScriptPoll() {
    u16 pressed = 0;
    if (Species025Reward_IsWaitingForInput() != 0) {
        sRewardScript->waitingFrames++;
        if (!sRewardScript->answers.empty()) {
            pressed = sRewardScript->answers.front();
            sRewardScript->answers.pop_front();
        } else if (sRewardScript->waitingFrames > kRewardFrameLimit) {
            pressed = A_BUTTON | B_BUTTON; // ends every prompt
        }
    }
    gPlayer1Controller->buttonPressed = pressed;
}

void RewardScriptPresent(void (*draw)(void), s32) {
    sRewardScript->frames++;
    if (draw != nullptr) {
        draw();
    }
    int mask = 0;
    for (int m = 0; m < 3; m++) {
        mask |= (sSceneObjects[1 + m].node.flags & GEO_FLAG_ENABLED) != 0 ? 1 << m : 0;
    }
    sRewardScript->markMasks.push_back(mask);
}

void RewardScriptShutdown(s32 port, s32 message) {
    sRewardScript->shutdowns.push_back(std::to_string(port) + "," + std::to_string(message));
}

BattleCrin RewardCrin(u8 species, std::vector<u8> moves) {
    BattleCrin c{};
    c.species.id = species;
    for (size_t i = 0; i < moves.size(); i++) {
        c.moves[i] = moves[i];
        c.mp[i] = 10;
    }
    return c;
}

class Species025Reward : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        sRewardScript = &mScript;
        const Species025RewardFrames frames = {[] {}, [] {}, RewardScriptPoll, RewardScriptPresent,
                                               RewardScriptShutdown};
        Species025Reward_SetFrames(&frames);
        Species025RewardTexts& t = gSpecies025RewardTexts;
        t = Species025RewardTexts{};
        t.teachPrompt = "TEACH?";
        t.stopLearningPrompt = "STOP?";
        t.forgetMovePrompt = "FORGET?";
        t.giveUpPrompt = "GIVE UP?";
        t.forgotMoveFormat = "%s FORGOT BY %s";
        t.nameText = "NAME";
        gSpecies025MoveNames[32] = "MOVE33";
        gMoveData[56].mp = 15;
        mServices.ports[1].saveState = 0;
        mSession.teamTobikPort = 1;
        mSession.transitionFlags = SESSION_TRANSITION_BONUS_REWARD;
    }
    void TearDown() override {
        gSpecies025MoveNames[32] = nullptr;
        gMoveData[56].mp = 0;
        gSpecies025RewardTexts = Species025RewardTexts{};
        sRewardScript = nullptr;
        Game::Reset();
    }
    void Run() { Tarvel_BonusSpecies025Reward(0, reinterpret_cast<intptr_t>(&mSession)); }
    const BattleCrin& Written(size_t i) const { return mServices.parties[1][i]; }

    RewardScript mScript;
    SessionContext mSession{};
    Fakes::ScreenServices mServices;
};

TEST_F(Species025Reward, TwoMovesGetMove57InTheThirdSlotAndTheFirstSpecies025IsTaught) {
    mServices.parties[1] = {RewardCrin(4, {1}), RewardCrin(25, {84, 33}), RewardCrin(25, {1, 2, 3})};
    mServices.parties[1][1].mp[3] = 9;
    mScript.answers = {A_BUTTON, A_BUTTON, A_BUTTON, A_BUTTON}; // two texts, yes, the learned line
    Run();
    EXPECT_TRUE(mScript.answers.empty());
    ASSERT_EQ(mServices.parties[1].size(), 3u);
    EXPECT_EQ(Written(1).moves[2], 57);
    EXPECT_EQ(Written(1).mp[2], 15);
    EXPECT_EQ(Written(1).moves[3], 0);
    EXPECT_EQ(Written(1).mp[3], 0);
    EXPECT_EQ(Written(2).moves[2], 3); // the second Species025 is left alone
    EXPECT_EQ(mServices.Starting("commitcart"), std::vector<std::string>{"commitcart 1"});
    EXPECT_TRUE(mScript.shutdowns.empty());
}

TEST_F(Species025Reward, FourMovesForgetOneButNotAKeptMove) {
    mServices.parties[1] = {RewardCrin(25, {15, 33, 44, 55})};
    mScript.answers = {A_BUTTON, A_BUTTON, A_BUTTON,            // texts, yes to teaching
                       A_BUTTON, A_BUTTON, A_BUTTON,            // wants to learn, four moves, yes to forget
                       A_BUTTON, D_JPAD,   A_BUTTON,            // move 15 refused, down, forget move 33
                       A_BUTTON, A_BUTTON, A_BUTTON, A_BUTTON}; // countdown, forgot line, and then, learned
    Run();
    EXPECT_TRUE(mScript.answers.empty());
    EXPECT_EQ(Written(0).moves[0], 15);
    EXPECT_EQ(Written(0).moves[1], 57);
    EXPECT_EQ(Written(0).moves[2], 44);
    EXPECT_EQ(Written(0).moves[3], 55);
    EXPECT_STREQ(sForgotMoveText, "MOVE33 FORGOT BY NAME");
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 8), sounds.end());
}

TEST_F(Species025Reward, DecliningWritesNothing) {
    mServices.parties[1] = {RewardCrin(25, {1, 2})};
    mScript.answers = {A_BUTTON, A_BUTTON, B_BUTTON, A_BUTTON}; // B answers no; yes to stop learning
    Run();
    EXPECT_TRUE(mScript.answers.empty());
    EXPECT_TRUE(mServices.Starting("deckwrite").empty());
    EXPECT_TRUE(mServices.Starting("commitcart").empty());
    EXPECT_EQ(mServices.parties[1][0].moves[2], 0);
}

TEST_F(Species025Reward, UpAndDownFlipTheYesNoCursor) {
    mServices.parties[1] = {RewardCrin(25, {1})};
    mScript.answers = {A_BUTTON, A_BUTTON, D_JPAD, U_JPAD, A_BUTTON, A_BUTTON}; // down to no, up to yes, yes
    Run();
    EXPECT_TRUE(mScript.answers.empty());
    EXPECT_EQ(Written(0).moves[1], 57);
}

TEST_F(Species025Reward, NoSpecies025OrNoCartridgeSkipsTheScene) {
    mServices.parties[1] = {RewardCrin(24, {1})};
    Run();
    EXPECT_EQ(mScript.frames, 0);
    mServices.parties[1] = {RewardCrin(25, {1})};
    mServices.ports[1].saveState = 1;
    Run();
    EXPECT_EQ(mScript.frames, 0);
    mServices.ports[1].saveState = 0;
    mSession.transitionFlags = 0;
    Run();
    EXPECT_EQ(mScript.frames, 0);
}

TEST_F(Species025Reward, FailedCommitWaitsForTheSameCartridgeAndTriesAgain) {
    mServices.parties[1] = {RewardCrin(25, {1})};
    mServices.commitResults = {0, 1};
    mServices.pollResults = {1, 3, 2};
    mScript.answers = {A_BUTTON, A_BUTTON, A_BUTTON, A_BUTTON};
    Run();
    EXPECT_EQ(mServices.Starting("commitcart").size(), 2u);
    EXPECT_TRUE(mScript.shutdowns.empty());
    EXPECT_EQ(Written(0).moves[1], 57);
}

TEST_F(Species025Reward, CommitThatKeepsFailingEndsOnTheFatalScreen) {
    mServices.parties[1] = {RewardCrin(25, {1})};
    mServices.commitResults = std::vector<s32>(50, 0);
    mScript.answers = {A_BUTTON, A_BUTTON, A_BUTTON};
    Run();
    EXPECT_EQ(mServices.Starting("commitcart").size(), 3u);
    EXPECT_EQ(mScript.shutdowns, std::vector<std::string>{"1,3"});
}

TEST_F(Species025Reward, ForgottenMoveLineStaysInItsBuffer) {
    char buffer[SPECIES025_FORGOT_TEXT + 8];
    std::memset(buffer, 0x7E, sizeof buffer);
    const std::string longName(300, 'M');
    Species025Reward_FormatForgotMove(buffer, SPECIES025_FORGOT_TEXT, "%s FORGOT %s", longName.c_str(), "NAME");
    EXPECT_EQ(std::strlen(buffer), SPECIES025_FORGOT_TEXT - 1u);
    for (size_t i = SPECIES025_FORGOT_TEXT; i < sizeof buffer; i++) {
        EXPECT_EQ(buffer[i], 0x7E) << i;
    }
}

} // namespace

namespace {

TEST_F(Species025Reward, QuestionMarksPopWhileAMoveIsForgottenAndGoAfterwards) {
    mServices.parties[1] = {RewardCrin(25, {12, 33, 44, 55})};
    // texts, yes to teaching, wants to learn, four moves, yes to forget, forget move 12, countdown, forgot line,
    // and then, learned
    mScript.answers = std::deque<u16>(11, A_BUTTON);
    Run();
    EXPECT_TRUE(mScript.answers.empty());
    EXPECT_EQ(Written(0).moves[0], 57);
    // Mark 1 from the countdown's end, mark 2 eight frames later; all gone once the flow goes on.
    const auto first = std::find(mScript.markMasks.begin(), mScript.markMasks.end(), 1);
    ASSERT_NE(first, mScript.markMasks.end());
    ASSERT_GT(mScript.markMasks.end() - first, 8);
    EXPECT_EQ(*(first + 8), 3);
    EXPECT_EQ(mScript.markMasks.back(), 0);
    EXPECT_EQ(sQuestionMarkTimer, -1);
}

TEST_F(Species025Reward, QuestionMarkTimelineShowsThreeMarksThenHidesThemInTurn) {
    sQuestionMarkTimer = 0;
    std::vector<int> masks;
    for (int i = 0; i < 100; i++) {
        Species025Reward_UpdateQuestionMarks();
        int mask = 0;
        for (int m = 0; m < 3; m++) {
            mask |= (sSceneObjects[1 + m].node.flags & GEO_FLAG_ENABLED) != 0 ? 1 << m : 0;
        }
        masks.push_back(mask);
    }
    const std::pair<int, int> expected[] = {{0, 1},  {7, 1},  {8, 3},  {16, 7}, {69, 7},
                                            {70, 6}, {78, 4}, {86, 0}, {99, 0}};
    for (const auto& [step, mask] : expected) {
        EXPECT_EQ(masks[static_cast<size_t>(step)], mask) << "step " << step;
    }
    EXPECT_EQ(sQuestionMarkTimer, 87) << "the timeline stops after its last mark";
}

TEST_F(Species025Reward, MessageBoxOpensGrowingAndADeclinedCreatureLeaves) {
    mServices.parties[1] = {RewardCrin(25, {1, 2})};
    mScript.answers = {A_BUTTON, A_BUTTON, B_BUTTON, A_BUTTON};
    Run();
    EXPECT_TRUE(mServices.Has("panel 150,48,20,16 0,0,50 0,0,200"));
    EXPECT_TRUE(mServices.Has("panel 45,34,230,44 0,0,50 0,0,200"));
    EXPECT_EQ(sHideSpecies025WhenAnimDone, 1);
    EXPECT_EQ(static_cast<u16>(sSceneObjects[0].rotation.y), 0xF800);
}

} // namespace
