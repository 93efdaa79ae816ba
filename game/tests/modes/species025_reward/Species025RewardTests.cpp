#include "RewardParty.h"

#include "fakes/AudioServices.h"
#include "fakes/LinkServices.h"
#include "fakes/RewardData.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/composition/game_modules.h"
#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/modes/species025_reward/species025_reward.h"
#include "game/records/battle_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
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
// What the intro camera test keeps of each frame.
CameraNode* sRewardCamera = nullptr;
std::vector<f32>* sRewardHeights = nullptr;
std::vector<u16>* sRewardTurns = nullptr;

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

// The frame's commands go into a list of their own, emptied every frame: only the calls are looked at.
void RewardScriptPresent(void (*draw)(void)) {
    static std::vector<Gfx> sRewardScriptList(1024);
    gGfxBuffer.displayListHead = sRewardScriptList.data();
    sRewardScript->frames++;
    if (draw != nullptr) {
        draw();
    }
    int mask = 0;
    for (int m = 0; m < 3; m++) {
        mask |= (gSpecies025RewardScene.sceneObjects[1 + m].node.flags & GEO_FLAG_ENABLED) != 0 ? 1 << m : 0;
    }
    sRewardScript->markMasks.push_back(mask);
}

void RewardScriptShutdown(s32 port, s32 message) {
    sRewardScript->shutdowns.push_back(std::to_string(port) + "," + std::to_string(message));
}

class Species025Reward : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        mData = std::make_unique<Fakes::RewardData>();
        sRewardScript = &mScript;
        const Species025RewardFrames frames = {[] {}, [] {}, RewardScriptPoll, RewardScriptPresent,
                                               RewardScriptShutdown};
        Species025Reward_SetFrames(&frames);
        gMoveData[56].mp = 15;
        mLink.ports[1].saveState = 0;
        mSession.teamTobikPort = 1;
        mSession.transitionFlags = SESSION_TRANSITION_BONUS_REWARD;
    }
    void TearDown() override {
        gMoveData[56].mp = 0;
        sRewardScript = nullptr;
        mData.reset();
        Game::Reset();
    }
    void Run() { Tarvel_BonusSpecies025Reward(0, reinterpret_cast<intptr_t>(&mSession)); }
    const BattleCrin& Written(size_t i) const { return mLink.parties[1][i]; }
    // The creature the screen works on, without running the scene.
    void Choose(const BattleCrin& crin) {
        gSpecies025Reward.cartParty[0] = crin;
        gSpecies025Reward.cartPartyCount = 1;
        gSpecies025Reward.species025PartyCrin = &gSpecies025Reward.cartParty[0];
    }

    std::unique_ptr<Fakes::RewardData> mData;
    RewardScript mScript;
    SessionContext mSession{};
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Fakes::LinkServices mLink{mServices};
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
};

TEST_F(Species025Reward, TwoMovesGetMove57InTheThirdSlotAndTheFirstSpecies025IsTaught) {
    mLink.parties[1] = {RewardTesting::Crin(4, {1}), RewardTesting::Crin(25, {84, 33}),
                        RewardTesting::Crin(25, {1, 2, 3})};
    mLink.parties[1][1].mp[3] = 9;
    mScript.answers = {A_BUTTON, A_BUTTON, A_BUTTON, A_BUTTON}; // two texts, yes, the learned line
    Run();
    EXPECT_TRUE(mScript.answers.empty());
    ASSERT_EQ(mLink.parties[1].size(), 3u);
    EXPECT_EQ(Written(1).moves[2], 57);
    EXPECT_EQ(Written(1).mp[2], 15);
    EXPECT_EQ(Written(1).moves[3], 0);
    EXPECT_EQ(Written(1).mp[3], 0);
    EXPECT_EQ(Written(2).moves[2], 3); // the second Species025 is left alone
    EXPECT_EQ(mServices.Starting("commitcart"), std::vector<std::string>{"commitcart 1"});
    EXPECT_TRUE(mScript.shutdowns.empty());
}

TEST_F(Species025Reward, FourMovesForgetOneButNotAKeptMove) {
    mLink.parties[1] = {RewardTesting::Crin(25, {15, 33, 44, 55})};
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
    EXPECT_STREQ(gSpecies025Reward.forgotMoveText, "MOVE33 FORGOT BY NAME");
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 8), sounds.end());
    EXPECT_TRUE(mServices.Has("movesound 133,25,0")) << "the forgetting sound of move 133 for species 25";
}

TEST_F(Species025Reward, DecliningWritesNothing) {
    mLink.parties[1] = {RewardTesting::Crin(25, {1, 2})};
    mScript.answers = {A_BUTTON, A_BUTTON, B_BUTTON, A_BUTTON}; // B answers no; yes to stop learning
    Run();
    EXPECT_TRUE(mScript.answers.empty());
    EXPECT_TRUE(mServices.Starting("deckwrite").empty());
    EXPECT_TRUE(mServices.Starting("commitcart").empty());
    EXPECT_EQ(mLink.parties[1][0].moves[2], 0);
}

TEST_F(Species025Reward, UpAndDownFlipTheYesNoCursor) {
    mLink.parties[1] = {RewardTesting::Crin(25, {1})};
    mScript.answers = {A_BUTTON, A_BUTTON, D_JPAD, U_JPAD, A_BUTTON, A_BUTTON}; // down to no, up to yes, yes
    Run();
    EXPECT_TRUE(mScript.answers.empty());
    EXPECT_EQ(Written(0).moves[1], 57);
}

TEST_F(Species025Reward, NoSpecies025OrNoCartridgeSkipsTheScene) {
    mLink.parties[1] = {RewardTesting::Crin(24, {1})};
    Run();
    EXPECT_EQ(mScript.frames, 0);
    mLink.parties[1] = {RewardTesting::Crin(25, {1})};
    mLink.ports[1].saveState = 1;
    Run();
    EXPECT_EQ(mScript.frames, 0);
    mLink.ports[1].saveState = 0;
    mSession.transitionFlags = 0;
    Run();
    EXPECT_EQ(mScript.frames, 0);
}

TEST_F(Species025Reward, FailedCommitWaitsForTheSameCartridgeAndTriesAgain) {
    mLink.parties[1] = {RewardTesting::Crin(25, {1})};
    mLink.commitResults = {0, 1};
    mLink.pollResults = {1, 3, 2};
    mScript.answers = {A_BUTTON, A_BUTTON, A_BUTTON, A_BUTTON};
    Run();
    EXPECT_EQ(mServices.Starting("commitcart").size(), 2u);
    EXPECT_TRUE(mScript.shutdowns.empty());
    EXPECT_EQ(Written(0).moves[1], 57);
}

TEST_F(Species025Reward, CommitThatKeepsFailingEndsOnTheFatalScreen) {
    mLink.parties[1] = {RewardTesting::Crin(25, {1})};
    mLink.commitResults = std::vector<s32>(50, 0);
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
    mLink.parties[1] = {RewardTesting::Crin(25, {12, 33, 44, 55})};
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
    EXPECT_EQ(gSpecies025RewardScene.questionMarkTimer, -1);
}

TEST_F(Species025Reward, QuestionMarkTimelineShowsThreeMarksThenHidesThemInTurn) {
    gSpecies025RewardScene.questionMarkTimer = 0;
    std::vector<int> masks;
    for (int i = 0; i < 100; i++) {
        Species025Reward_UpdateQuestionMarks();
        int mask = 0;
        for (int m = 0; m < 3; m++) {
            mask |= (gSpecies025RewardScene.sceneObjects[1 + m].node.flags & GEO_FLAG_ENABLED) != 0 ? 1 << m : 0;
        }
        masks.push_back(mask);
    }
    const std::pair<int, int> expected[] = {{0, 1},  {7, 1},  {8, 3},  {16, 7}, {69, 7},
                                            {70, 6}, {78, 4}, {86, 0}, {99, 0}};
    for (const auto& [step, mask] : expected) {
        EXPECT_EQ(masks[static_cast<size_t>(step)], mask) << "step " << step;
    }
    EXPECT_EQ(gSpecies025RewardScene.questionMarkTimer, 87) << "the timeline stops after its last mark";
}

TEST_F(Species025Reward, MessageBoxOpensGrowingAndADeclinedCreatureLeaves) {
    mLink.parties[1] = {RewardTesting::Crin(25, {1, 2})};
    mScript.answers = {A_BUTTON, A_BUTTON, B_BUTTON, A_BUTTON};
    Run();
    EXPECT_TRUE(mServices.Has("panel 150,48,20,16 0,0,50 0,0,200"));
    EXPECT_TRUE(mServices.Has("panel 45,34,230,44 0,0,50 0,0,200"));
    EXPECT_EQ(gSpecies025RewardScene.hideSpecies025WhenAnimDone, 1);
    EXPECT_EQ(static_cast<u16>(gSpecies025RewardScene.sceneObjects[0].rotation.y), 0xF800);
}

// The four moves the game keeps cannot be picked: A on one plays the refusal and leaves the list open, where down
// and A pick the next slot; any other move is picked at once.
struct KeptMoveCase {
    u8 move;
    bool kept;
};

class Species025RewardKeptMoves : public Species025Reward, public ::testing::WithParamInterface<KeptMoveCase> {};

TEST_P(Species025RewardKeptMoves, AKeptMoveIsRefusedAndTheListStaysOpen) {
    const KeptMoveCase& c = GetParam();
    Choose(RewardTesting::Crin(25, {c.move, 33, 44, 55}));
    mScript.answers = {A_BUTTON, D_JPAD, A_BUTTON};
    const s32 slot = Species025Reward_SelectMoveToForget("WHICH?");
    EXPECT_EQ(slot, c.kept ? 1 : 0);
    EXPECT_EQ(mServices.Sounds(), c.kept ? (std::vector<int>{8, 1, 2}) : (std::vector<int>{2}));
}

INSTANTIATE_TEST_SUITE_P(Moves, Species025RewardKeptMoves,
                         ::testing::Values(KeptMoveCase{15, true}, KeptMoveCase{19, true}, KeptMoveCase{70, true},
                                           KeptMoveCase{148, true}, KeptMoveCase{14, false}, KeptMoveCase{16, false},
                                           KeptMoveCase{69, false}, KeptMoveCase{147, false}, KeptMoveCase{149, false}),
                         [](const ::testing::TestParamInfo<KeptMoveCase>& c) {
                             return "Move" + std::to_string(c.param.move);
                         });

// The move list read frame by frame: up and down both move the cursor, wrapping at either end; only down keeps A
// from being read in the same frame; B cancels with sound 3.
struct MoveListCase {
    const char* name;
    std::vector<u16> answers;
    s32 slot;
    std::vector<int> sounds;
};

class Species025RewardMoveList : public Species025Reward, public ::testing::WithParamInterface<MoveListCase> {};

TEST_P(Species025RewardMoveList, PicksTheSlotUnderTheCursor) {
    const MoveListCase& c = GetParam();
    Choose(RewardTesting::Crin(25, {31, 33, 44, 55}));
    mScript.answers = std::deque<u16>(c.answers.begin(), c.answers.end());
    EXPECT_EQ(Species025Reward_SelectMoveToForget("WHICH?"), c.slot);
    EXPECT_EQ(mServices.Sounds(), c.sounds);
    EXPECT_TRUE(mScript.answers.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, Species025RewardMoveList,
    ::testing::Values(MoveListCase{"UpWrapsToTheLast", {U_JPAD, A_BUTTON}, 3, {1, 2}},
                      MoveListCase{"DownWrapsToTheFirst", {U_JPAD, D_JPAD, A_BUTTON}, 0, {1, 1, 2}},
                      MoveListCase{"UpAndAInOneFramePick", {D_JPAD, U_JPAD | A_BUTTON}, 0, {1, 1, 2}},
                      MoveListCase{"DownAndAInOneFrameOnlyMove", {D_JPAD | A_BUTTON, A_BUTTON}, 1, {1, 2}},
                      MoveListCase{"UpAndDownInOneFrameStay", {U_JPAD | D_JPAD, A_BUTTON}, 0, {1, 1, 2}},
                      MoveListCase{"BCancels", {D_JPAD, B_BUTTON}, -1, {1, 3}},
                      MoveListCase{"DownAndBInOneFrameOnlyMove", {D_JPAD | B_BUTTON, A_BUTTON}, 1, {1, 2}}),
    [](const ::testing::TestParamInfo<MoveListCase>& c) { return std::string(c.param.name); });

// B in the move list goes to the give-up question: no goes back to the four-moves lines and on to forgetting, yes
// ends declined with the party unwritten.
TEST_F(Species025Reward, BInTheMoveListAsksWhetherToGiveUp) {
    mLink.parties[1] = {RewardTesting::Crin(25, {31, 33, 44, 55})};
    mScript.answers = {A_BUTTON, A_BUTTON, A_BUTTON, // texts, yes to teaching
                       A_BUTTON, A_BUTTON, A_BUTTON, // wants to learn, four moves, yes to forget
                       B_BUTTON, B_BUTTON,           // B in the list, no to giving up
                       A_BUTTON, A_BUTTON, A_BUTTON, // wants to learn, four moves, yes to forget
                       B_BUTTON, A_BUTTON};          // B in the list, yes to giving up
    Run();
    EXPECT_TRUE(mScript.answers.empty());
    EXPECT_TRUE(mServices.Starting("deckwrite").empty());
    EXPECT_EQ(Written(0).moves[0], 31);
    EXPECT_EQ(gSpecies025RewardScene.hideSpecies025WhenAnimDone, 1) << "the declined ending";
    EXPECT_EQ(mServices.Starting("print 46,68 GIVE UP?").size(), 2u) << "asked after each B";
    const std::vector<std::string> calls = mServices.Calls();
    const size_t firstGiveUp = RewardTesting::FirstAt(calls, "print 46,68 GIVE UP?");
    ASSERT_LT(firstGiveUp, calls.size());
    EXPECT_LT(RewardTesting::FirstAt(calls, "print 46,68 WANTS", firstGiveUp), calls.size())
        << "no goes back to the lines";
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 3), 3) << "B twice in the list, and the first no";
}

// The success ending: the learned line with its arrow, then the announcer calls the move and the success music
// plays; a declined reward plays neither.
TEST_F(Species025Reward, TheSuccessEndingCallsTheMoveWithItsMusic) {
    mLink.parties[1] = {RewardTesting::Crin(25, {1})};
    mScript.answers = {A_BUTTON, A_BUTTON, A_BUTTON, A_BUTTON};
    Run();
    const std::vector<std::string> calls = mServices.Calls();
    const size_t cry = RewardTesting::FirstAt(calls, "cry 25,0");
    const size_t arrow =
        RewardTesting::FirstAt(calls, "char 260,56,8567", RewardTesting::FirstAt(calls, "commitcart 1"));
    const size_t announce = RewardTesting::FirstAt(calls, "announce 0,57,25,0");
    const size_t music = RewardTesting::FirstAt(calls, "music 19");
    EXPECT_LT(cry, RewardTesting::FirstAt(calls, "deckwrite 32,1,1"));
    ASSERT_LT(music, calls.size());
    EXPECT_LT(arrow, announce) << "the learned line waits with its arrow first";
    EXPECT_LT(announce, music);
    EXPECT_EQ(mServices.Starting("music ").back(), "music 19");
    EXPECT_LT(music, RewardTesting::FirstAt(calls, "print 46,40 TAKE CARE")) << "before the last line";
    EXPECT_EQ(gSpecies025RewardScene.hideSpecies025WhenAnimDone, 1);
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{1, 1, 2, 1})) << "A on each line waited on, the yes";
}

TEST_F(Species025Reward, ADeclinedRewardPlaysNoSuccessMusic) {
    mLink.parties[1] = {RewardTesting::Crin(25, {1})};
    mScript.answers = {A_BUTTON, A_BUTTON, B_BUTTON, A_BUTTON};
    Run();
    EXPECT_EQ(mServices.Starting("music "), std::vector<std::string>{"music 17"});
    EXPECT_TRUE(mServices.Starting("announce").empty());
    EXPECT_EQ(mServices.Starting("stopmusic "), std::vector<std::string>{"stopmusic 60"});
}

// The arrow fades in over 16 phases, holds, fades out and stays dark until its phase wraps after 60.
TEST_F(Species025Reward, TheNextArrowBlinksOverSixtyOnePhases) {
    const std::pair<s32, s32> alphas[] = {{0, 0},   {1, 16}, {15, 240}, {16, 255}, {34, 255}, {35, 240},
                                          {49, 16}, {50, 0}, {60, 0},   {61, 0},   {-1, 0}};
    for (const auto& [phase, alpha] : alphas) {
        EXPECT_EQ(Species025Reward_NextArrowAlpha(phase), alpha) << "phase " << phase;
    }
    gSpecies025RewardMessages.nextArrowBlink = 59;
    std::vector<s32> phases;
    for (int i = 0; i < 3; i++) {
        Species025Reward_DrawBlinkingNextArrow(260, 56);
        phases.push_back(gSpecies025RewardMessages.nextArrowBlink);
    }
    EXPECT_EQ(phases, (std::vector<s32>{60, 0, 1}));
    EXPECT_EQ(mServices.Starting("char "), std::vector<std::string>(3, "char 260,56,8567"));
}

// The camera comes down from 800 to 324, 4 a frame over 120 frames, while the creature turns a full circle from
// 0x1000 in steps of 0x200.
TEST_F(Species025Reward, TheIntroCameraComesDownWhileTheCreatureTurns) {
    CameraNode camera{};
    camera.node.type = GEO_NODE_CAMERA;
    gSpecies025RewardScene.sceneRootNode = &camera.node;
    std::vector<f32> heights;
    std::vector<u16> turns;
    sRewardCamera = &camera;
    const Species025RewardFrames frames = {[] {}, [] {}, RewardScriptPoll,
                                           [](void (*)(void)) {
                                               sRewardHeights->push_back(sRewardCamera->view.eyePosition.y);
                                               sRewardTurns->push_back(
                                                   static_cast<u16>(gSpecies025RewardScene.sceneObjects[0].rotation.y));
                                           },
                                           RewardScriptShutdown};
    sRewardHeights = &heights;
    sRewardTurns = &turns;
    Species025Reward_SetFrames(&frames);
    Species025Reward_PlayIntroCamera();
    ASSERT_EQ(heights.size(), 120u);
    EXPECT_EQ(heights.front(), 800.0f);
    EXPECT_EQ(heights[1], 796.0f);
    EXPECT_EQ(heights.back(), 324.0f);
    EXPECT_EQ(camera.view.targetPosition.y, 324.0f);
    EXPECT_EQ(turns.front(), 0x1200);
    EXPECT_EQ(turns.back(), 0) << "a whole turn";
    gSpecies025RewardScene.sceneRootNode = nullptr;
}

// The shown text moves up from 36 to 8, 4 a frame, with the new one 32 below it: eight frames, after which the new
// text is the one shown.
TEST_F(Species025Reward, TheNextLineScrollsInUnderTheShownOneInEightFrames) {
    gSpecies025RewardMessages.shownText = "OLD";
    Species025Reward_ScrollTextIn("NEW");
    EXPECT_EQ(mScript.frames, 8);
    std::vector<std::string> expected;
    for (int y = 36; y >= 8; y -= 4) {
        expected.push_back("print 46," + std::to_string(y) + " OLD");
        expected.push_back("print 46," + std::to_string(y + 32) + " NEW");
    }
    EXPECT_EQ(mServices.Starting("print "), expected);
    EXPECT_STREQ(gSpecies025RewardMessages.shownText, "NEW");
}

} // namespace
