/*
 * Runs single phases of the turn flow one frame at a time and checks how residual HP losses,
 * faints and replacements are shown. The tests write the results of a turn (HP after poison, after
 * the drain, pending HP, faint states) into the runtime, then Run enters a phase at step 0 and
 * calls the dispatcher until the phase changes. The recorded trace is searched for the frame on
 * which a value or message first appears, and its last entry tells which phase and acting side
 * follow. Model loading is answered by the loop in Run, so the reload waits can end.
 */
#include "game/battle/flow/residual_phases.h"

#include "fakes/MoveAnimWorld.h"
#include "game/battle/battle_scene.h"
#include "game/battle/flow/phases.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participants.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using MoveAnimTesting::MoveAnimWorld;

// One turn-mode frame as the phase dispatcher left it.
struct PhaseFrame {
    // Sampled after the dispatcher ran, so the last entry of a finished trace already holds the
    // next phase.
    s32 phase;
    s32 step;
    u16 actingSide;
    u16 hp[2];        // runtime HP
    u16 shownHp[2];   // the roster creature's HP, which the HP bars show
    std::string text; // the message being shown
};

// Starts both sides at 100 HP with nothing to lose, so a test sets just the values that its phase
// must show.
class ResidualPhases : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mWorld = std::make_unique<MoveAnimWorld>();
        for (int side = 0; side < BATTLE_SIDES; side++) {
            mWorld->PutCrin(side, 0, {.hp = 100});
            mWorld->Rt(side).hp = 100;
            mWorld->Rt(side).maxHp = 100;
            // Equal to the current HP, which means no loss to show; a test lowers or raises these
            // to create one.
            mWorld->Rt(side).hpAfterPoisonBurn = 100;
            mWorld->Rt(side).hpAfterMove073 = 100;
            mWorld->Rt(side).pendingHp = 0xFFFF;
            mWorld->Rt(side).usedMove = 1;
        }
        mCamera.viewport = {nullptr, 0, 0, 320, 240};
        mCamera.view.eyePosition = {0.0f, 200.0f, 800.0f};
        mCamera.view.targetPosition = {0.0f, 50.0f, 0.0f};
        mCamera.perspective.verticalFieldOfView = 45.0f;
        for (int slot = 0; slot < BATTLE_MESSAGE_SLOTS; slot++) {
            // A different text in each slot lets a test tell from fullText alone which slot a
            // phase showed.
            BattleMessage_Format(slot, 0, ("slot " + std::to_string(slot)).c_str());
        }
        Scene().mode = SCENE_MODE_TURN;
        // Pass 1 is the second action of the turn, so a phase that ends its action goes to phase 4
        // although the other side has a usedMove.
        Scene().actionPass = 1;
    }
    void TearDown() override {
        // The world goes first, so its destructor still finds the game state it was built on.
        mWorld.reset();
        Game::Reset();
    }

    BattleScene& Scene() { return mWorld->Scene(); }
    BattleCrinRuntime& Rt(int side) { return mWorld->Rt(side); }
    // The HP both the runtime and the bars start from.
    void SetHp(int side, u16 hp) {
        // Both copies must start equal: a bar that differs from the runtime HP would already have
        // a change to catch up with.
        Rt(side).hp = hp;
        mWorld->Roster(side).vorplinPicked[0].hp = hp;
    }

    // Runs the turn from `phase` step 0 with `side` acting until the phase is left (and `extra` frames after), at
    // most `limit` frames; one trace entry a frame. The background loader answers every request by the next frame.
    std::vector<PhaseFrame> Run(s32 phase, u16 side, int limit = 1000) {
        Scene().phase = phase;
        Scene().phaseStep = 0;
        Scene().actingSide = side;
        std::vector<PhaseFrame> trace;
        for (int i = 0; i < limit; i++) {
            for (int s = 0; s < BATTLE_SIDES; s++) {
                // The background loader answers a model request on the next frame.
                BattleSide& bs = mWorld->Side(s);
                // Done before the dispatcher call, so a request raised in frame n is seen answered
                // in frame n + 1. Bit 0x80 is left set here; clearing it together with 0x10 is the
                // phase's work, which the send-out test checks as 0x90.
                if ((bs.modelFlags & 0x80) != 0) {
                    bs.modelFlags |= 0x10;
                }
                bs.backgroundLoadFlags = 0;
            }
            BattleScene_UpdatePhase(&mCamera);
            const BattleScene& sc = Scene();
            trace.push_back({sc.phase,
                             sc.phaseStep,
                             sc.actingSide,
                             {Rt(0).hp, Rt(1).hp},
                             {mWorld->Roster(0).vorplinPicked[0].hp, mWorld->Roster(1).vorplinPicked[0].hp},
                             mWorld->Messages().fullText});
            // The break comes after the push, so the frame that leaves the phase is counted. If
            // the limit runs out instead, the last entry still holds the starting phase and the
            // tests' check of the next phase fails.
            if (sc.phase != phase) {
                break;
            }
        }
        return trace;
    }

    // The first frame (index) on which `pred` holds, -1 if none.
    template <typename Pred> static int FirstFrame(const std::vector<PhaseFrame>& trace, Pred pred) {
        for (int i = 0; i < static_cast<int>(trace.size()); i++) {
            if (pred(trace[i])) {
                return i;
            }
        }
        return -1;
    }

    // Held by pointer because the world must be built after the Game::Reset in SetUp and destroyed
    // before the one in TearDown; a plain member would be built too early.
    std::unique_ptr<MoveAnimWorld> mWorld;
    CameraNode mCamera{};
};

TEST_F(ResidualPhases, PoisonAndSeedsShowBothLossesTheSeedAtLeastFiftyFramesAfterThePoison) {
    SetHp(0, 50);
    Rt(0).statusCondition = CRIN_STATUS_POISONED;
    Rt(0).volatileStatusFlags = VOLATILE_SEEDED;
    // The poison takes 50 to 44 and the seeds 44 to 38, while the opponent gains the same 6, 60 to
    // 66. The three HP values of side 0 differ, so each loss can be found by its value.
    Rt(0).hpAfterPoisonBurn = 44;
    Rt(0).hpAfterMove073 = 38;
    SetHp(1, 60);
    Rt(1).hpAfterPoisonBurn = 60;
    Rt(1).hpAfterMove073 = 66;
    Rt(1).usedMove = MOVE_NONE_THIS_TURN;

    const std::vector<PhaseFrame> trace = Run(6, 0);

    const int poison = FirstFrame(trace, [](const PhaseFrame& f) { return f.hp[0] == 44; });
    const int seed = FirstFrame(trace, [](const PhaseFrame& f) { return f.hp[0] == 38; });
    ASSERT_GE(poison, 0);
    ASSERT_GE(seed, 0);
    EXPECT_EQ(trace[poison].text, "slot 7") << "the poison's message";
    EXPECT_EQ(trace[seed].text, "slot 8") << "the seeds' message";
    EXPECT_EQ(trace[seed].hp[1], 66) << "the seeds feed the opponent";
    EXPECT_GE(seed - poison, 50) << "the drain waits for the poison's 50 frames";
    // The runtime HP drops in one frame but the bar follows over several, so the frame before the
    // drain must already show 44.
    EXPECT_EQ(trace[seed - 1].shownHp[0], 44) << "the poison loss was shown in full first";
    // The end: the bars caught up and the turn went on (no second action: phase 4).
    EXPECT_EQ(trace.back().phase, 4);
    EXPECT_EQ(trace.back().shownHp[0], 38);
    EXPECT_EQ(trace.back().shownHp[1], 66);
}

TEST_F(ResidualPhases, AnActorWhosePoisonTakesItsLastHpHasItsFaintPresentedNext) {
    SetHp(0, 3);
    Rt(0).statusCondition = CRIN_STATUS_BURNED;
    // The seeded flag is set on purpose: with 0 HP left the phase must skip the drain, so slot 8
    // never appears.
    Rt(0).volatileStatusFlags = VOLATILE_SEEDED; // no drain after the burn took everything
    Rt(0).hpAfterPoisonBurn = 0;
    Rt(0).hpAfterMove073 = 0;

    const std::vector<PhaseFrame> trace = Run(6, 0);

    EXPECT_EQ(trace.back().phase, 5) << "the faint follows";
    EXPECT_EQ(trace.back().step, 0);
    EXPECT_EQ(trace.back().actingSide, 1) << "the faint sequence presents the side opposite the acting one";
    EXPECT_EQ(FirstFrame(trace, [](const PhaseFrame& f) { return f.text == "slot 8"; }), -1);
}

TEST_F(ResidualPhases, WithoutAMoveASeededCreatureLosesItsHpInTheFirstStep) {
    Rt(1).volatileStatusFlags = VOLATILE_SEEDED;
    Rt(1).hpAfterMove073 = 90;
    // 110 lies above the maxHp of 100, so the check below also holds the phase to copying the
    // value as given, without a clamp.
    Rt(0).hpAfterMove073 = 110;
    Rt(1).usedMove = MOVE_NONE_THIS_TURN;
    Rt(0).usedMove = MOVE_NONE_THIS_TURN;

    const std::vector<PhaseFrame> trace = Run(35, 1);

    const int seed = FirstFrame(trace, [](const PhaseFrame& f) { return f.hp[1] == 90; });
    // Entry 0 is the state after step 0, with HP still 100; entry 1 is the first to hold 90.
    EXPECT_EQ(seed, 1) << "step 0, then the drain";
    EXPECT_EQ(trace[seed].hp[0], 110);
    EXPECT_EQ(trace.back().phase, 4);
}

struct FaintCheckCase {
    u16 hpAfterPoison;
    s32 phaseAfter;
    u16 actingSideAfter;
};

// Phase 33 shows the poison alone and ends the action, or presents the battle-ending faint of the actor.
TEST_F(ResidualPhases, TheFaintCheckEndsTheActionOrPresentsTheActorsLastFaint) {
    // With 40 HP, a result of 30 ends the action in phase 4 with side 0 still acting; a result of
    // 0 leads to phase 34 with the acting side flipped to 1. SetHp in the loop restores the 40
    // that the first case used up.
    for (const FaintCheckCase& c : {FaintCheckCase{30, 4, 0}, FaintCheckCase{0, 34, 1}}) {
        SetHp(0, 40);
        Rt(0).statusCondition = CRIN_STATUS_POISONED;
        Rt(0).hpAfterPoisonBurn = c.hpAfterPoison;
        Rt(1).hpAfterPoisonBurn = 100;

        const std::vector<PhaseFrame> trace = Run(33, 0);

        EXPECT_EQ(trace.back().phase, c.phaseAfter) << c.hpAfterPoison;
        EXPECT_EQ(trace.back().actingSide, c.actingSideAfter) << c.hpAfterPoison;
        EXPECT_EQ(trace.back().shownHp[0], c.hpAfterPoison);
        EXPECT_GE(trace.size(), 50u) << "the loss is shown for 50 frames at least";
    }
}

TEST_F(ResidualPhases, RecoilShowsThePendingHpAndAUserItKnocksOutFaintsNext) {
    SetHp(0, 20);
    // 0 is a real pending value, a knock-out; only 0xFFFF means that nothing is pending.
    Rt(0).pendingHp = 0;
    Rt(1).pendingHp = 0xFFFF; // nothing pending for the target

    const std::vector<PhaseFrame> trace = Run(9, 0);

    const int copied = FirstFrame(trace, [](const PhaseFrame& f) { return f.hp[0] == 0; });
    ASSERT_GE(copied, 0);
    EXPECT_EQ(trace[copied].text, "slot 14");
    EXPECT_EQ(trace.back().hp[1], 100) << "a side with nothing pending keeps its HP";
    // The count includes the frame of the copy itself: a copy in entry 1 needs a trace of at least
    // 61 entries.
    EXPECT_GE(static_cast<int>(trace.size()) - copied, 60) << "the 60-frame wait";
    EXPECT_EQ(trace.back().phase, 5);
    EXPECT_EQ(trace.back().actingSide, 1) << "the fainted user is presented";
}

TEST_F(ResidualPhases, RageShowsItsSecondMessageOnTheTwentyEighthFrameThenWaitsSixty) {
    // The reaction before it left both bars settled.
    gBattleTurnActions.hpDisplaySettled[0] = gBattleTurnActions.hpDisplaySettled[1] = 1;
    const std::vector<PhaseFrame> trace = Run(10, 0);

    const int step1 = FirstFrame(trace, [](const PhaseFrame& f) { return f.step == 1; });
    const int second = FirstFrame(trace, [](const PhaseFrame& f) { return f.text == "slot 9"; });
    ASSERT_GE(step1, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(trace[step1].text, "slot 11");
    // Entry step1 was recorded when step 0 had just ended, so step 1 first runs in the entry after
    // it and its 28th run is entry step1 + 28.
    EXPECT_EQ(second - step1, 28) << "the counter moves by two in step 1";
    // The step-2 wait counts the frame of the message too.
    EXPECT_EQ(static_cast<int>(trace.size()) - 1 - second, 59);
    // The 59 entries after the message and the message's own frame make up the 60 of the wait.
    EXPECT_EQ(trace.back().phase, 4);
}

struct SendOutCase {
    u8 opponentFaintState;
    s32 phaseAfter;
    u16 actingSideAfter;
};

// Takes the parameter through WithParamInterface because ResidualPhases already derives from Test;
// TestWithParam would bring in a second Test base.
class SendOutAfterFaint : public ResidualPhases, public ::testing::WithParamInterface<SendOutCase> {};

// The replacement after a faint: the ball, the model reload and the send-out; an opponent that waits for its own
// replacement comes in as the next action.
TEST_P(SendOutAfterFaint, ReloadsTheModelAndHandsTheNextActionToAWaitingOpponent) {
    const SendOutCase& c = GetParam();
    // Overrides the fixture's 1: only after a first action can another one follow, which the
    // second case needs.
    Scene().actionPass = 0;
    mWorld->P(0).state.faintState = FAINT_WAITING_FOR_REPLACEMENT;
    mWorld->P(1).state.faintState = c.opponentFaintState;
    Rt(0).usedMove = MOVE_NONE_THIS_TURN;
    // In the first case the opponent has a move and the turn still ends, so it is the waiting
    // state that brings the next action, not a usedMove.
    Rt(1).usedMove = c.opponentFaintState == FAINT_WAITING_FOR_REPLACEMENT ? MOVE_NONE_THIS_TURN : 1;

    const std::vector<PhaseFrame> trace = Run(18, 0);

    EXPECT_EQ(trace.front().text, "slot 0");
    EXPECT_NE(FirstFrame(trace, [](const PhaseFrame& f) { return f.step == 7; }), -1);
    EXPECT_EQ(trace.back().phase, c.phaseAfter);
    EXPECT_EQ(trace.back().actingSide, c.actingSideAfter);
    EXPECT_EQ(Scene().transitionStyle, 2) << "the return to the idle camera uses the plain wipe";
    EXPECT_EQ(mWorld->Side(0).modelFlags & 0x90, 0) << "the reload's flags are cleared";
    EXPECT_EQ(mWorld->P(0).vorpBall.node.flags & 1, 0) << "the ball is hidden";
}

// An opponent with faint state 0 leaves the turn to end in phase 4; a waiting one gives phase 3
// with side 1 acting.
INSTANTIATE_TEST_SUITE_P(Residual, SendOutAfterFaint,
                         ::testing::Values(SendOutCase{0, 4, 0}, SendOutCase{FAINT_WAITING_FOR_REPLACEMENT, 3, 1}));

TEST_F(ResidualPhases, WithdrawSendsTheChosenCreatureInAndEndsTheAction) {
    mWorld->PutCrin(0, 1, {.hp = 70});
    mWorld->P(0).state.faintState = FAINT_SWITCH_CHOSEN;
    mWorld->P(0).state.menuTeamMemberIndex = 0;
    // Sets the three bits of 0x3800, which must be gone at the end, and bit 0, which the last
    // check leaves out.
    mWorld->P(0).state.flags = 0x3801;
    Rt(0).usedMove = MOVE_NONE_THIS_TURN;

    const std::vector<PhaseFrame> trace = Run(11, 0);

    EXPECT_EQ(trace.front().text, "slot 5");
    const int ball = FirstFrame(trace, [](const PhaseFrame& f) { return f.step == 3; });
    ASSERT_GE(ball, 0);
    // Entries count from 0, so index 105 means 105 frames were recorded before step 3 was reached.
    EXPECT_GE(ball, 105) << "the withdraw zoom lasts 105 frames";
    EXPECT_NE(FirstFrame(trace, [](const PhaseFrame& f) { return f.text == "slot 0"; }), -1);
    EXPECT_EQ(trace.back().phase, 4) << "an action pass that was the second ends the turn";
    EXPECT_EQ(mWorld->P(0).state.flags & 0x3800, 0);
}

} // namespace
