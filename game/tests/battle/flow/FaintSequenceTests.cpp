// The faint sequence on the move animation's world: the collapse timed by the faint cue's frames with its two
// messages, the vanish, and what the end step makes of the turn: the next phase, a second faint or the winner.

#include "game/battle/flow/faint_sequence.h"

#include "fakes/LogCapture.h"
#include "fakes/MoveAnimWorld.h"
#include "fakes/TrigTables.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr s16 kFaintModel = 25;
constexpr u8 kCollapseFrames = 40; // the faint cue's length
constexpr u8 kHalfway = 20;        // its animationDuration / 2

class FaintSequence : public ::testing::Test {
protected:
    void SetUp() override {
        TrigTables::Fill();
        BattleTurnActions::Reset();
        BattleFaintSequence::Reset();
        sSpeciesModelDimensions[kFaintModel] = SpeciesModelDimensions{20.0f, 30.0f, 0.0f, 5.0f};
        mCamera = std::make_unique<CameraNode>();
        mCamera->perspective.verticalFieldOfView = 30.0f;
        mWorld.SetRow(0, {}, {});
        mWorld.SetRow(17, {}, {});
        for (int side = 0; side < 2; side++) {
            ActiveVorplin& p = mWorld.P(side);
            p.displayObject.position = Vec3f{side == 0 ? -150.0f : 150.0f, 0.0f, 0.0f};
            mWorld.PutCrin(side, 0, {.hp = 0, .maxHp = 100});
            for (int cue : {BATTLE_CUE_FAINT, BATTLE_CUE_COLLAPSE}) {
                mWorld.Cue(side, cue).animationDuration = 2 * kHalfway;
                mWorld.Cue(side, cue).frameCounter = kCollapseFrames;
            }
        }
        for (int slot = 0; slot < BATTLE_MESSAGE_SLOTS; slot++) {
            std::snprintf(reinterpret_cast<char*>(&mWorld.Messages().slots[slot][1]), BATTLE_TEXT_BYTES - 1, "s%d",
                          slot);
        }
        Scene().mode = SCENE_MODE_TURN;
        Scene().phase = 5;
        Scene().camera = mCamera.get();
    }
    void TearDown() override {
        gBattleParticipants.actingVorplin = gBattleParticipants.otherVorplin = nullptr;
        sSpeciesModelDimensions[kFaintModel] = {};
        BattleFaintSequence::Reset();
        BattleTurnActions::Reset();
        TrigTables::Clear();
    }

    BattleScene& Scene() { return mWorld.Scene(); }
    ActiveVorplin& P(int side) { return mWorld.P(side); }

    // Phase 5 (or 34) frame by frame while it stays in `phase`, the collapsing body's animation one frame further
    // each frame; "frame show sN" for each message shown, "frame step N" for each step entered.
    int Run(void (*phase)(CameraNode*), int limit = 400) {
        const s32 start = Scene().phase;
        const u16 startSide = Scene().actingSide;
        int n = 0;
        s32 lastStep = Scene().phaseStep;
        while (Scene().phase == start && Scene().actingSide == startSide && Scene().winner == 0 && n < limit) {
            ActiveVorplin& fainting = P(Scene().actingSide != 0 ? 0 : 1);
            fainting.displayObject.transformAnim.frameFixed = mBodyFrame << 16;
            phase(mCamera.get());
            if (Scene().phaseStep == 1 || Scene().phaseStep == 10) {
                mBodyFrame++;
            }
            n++;
            const std::string shown = mWorld.Messages().fullText;
            if (!shown.empty() && shown != mLastShown) {
                mTrace.push_back(std::to_string(n) + " show " + shown);
            }
            mLastShown = shown;
            if (Scene().phaseStep != lastStep) {
                mTrace.push_back(std::to_string(n) + " step " + std::to_string(Scene().phaseStep));
                lastStep = Scene().phaseStep;
            }
        }
        return n;
    }
    bool Traced(const std::string& what) const {
        for (const std::string& line : mTrace) {
            if (line.ends_with(" " + what)) {
                return true;
            }
        }
        return false;
    }

    MoveAnimTesting::MoveAnimWorld mWorld;
    std::unique_ptr<CameraNode> mCamera;
    s32 mBodyFrame = 0;
    std::string mLastShown;
    std::vector<std::string> mTrace;
};

// Side 1 faints with creatures left: the side's line at half the cue, the "down" line 3 frames before its end, the
// vanish and the end step, which hands the turn to its end and leaves side 1 waiting for a replacement.
TEST_F(FaintSequence, AFaintWithReplacementsLeftShowsBothLinesAndEndsTheTurn) {
    Scene().actingSide = 0;
    P(1).state.faintState = FAINT_IN_THIS_ACTION;
    Run(BattleScene_PhaseFaint);
    EXPECT_EQ(Scene().phase, 4);
    EXPECT_EQ(Scene().phaseStep, 0);
    EXPECT_EQ(Scene().winner, 0);
    EXPECT_EQ(P(1).state.faintState, FAINT_WAITING_FOR_REPLACEMENT);
    EXPECT_TRUE(Traced("show s16")) << "side 1's line";
    EXPECT_TRUE(Traced("show s5")) << "the down line";
    EXPECT_EQ(P(1).displayObject.node.renderFlags & VORPLIN_RENDER_LIT, 0);
    EXPECT_NE(P(1).state.flags & VORPLIN_FLAG_KEEP_UNLIT, 0);
    ASSERT_GE(mTrace.size(), 4u);
    // The side line when the body is half way; the down line when frame + 3 reaches the cue's length.
    for (const std::string& line : mTrace) {
        if (line.ends_with("show s16")) {
            EXPECT_EQ(std::stoi(line), kHalfway + 1) << line;
        }
        if (line.ends_with("show s5")) {
            EXPECT_EQ(std::stoi(line), kCollapseFrames - 3 + 1) << line;
        }
    }
}

// The last creature of side 1: no down line, the defeat presented, and side 0 (acting) wins once.
TEST_F(FaintSequence, TheLastCreatureOfASideGivesTheWinnerToTheActingSide) {
    Scene().actingSide = 0;
    P(1).state.faintState = FAINT_SIDE_DEFEATED;
    Run(BattleScene_PhaseFaint);
    EXPECT_EQ(Scene().winner, 1);
    EXPECT_EQ(P(1).state.faintState, FAINT_DEFEAT_PRESENTED);
    EXPECT_FALSE(Traced("show s5"));
    // Later frames of the fade-out change nothing.
    const s32 step = Scene().phaseStep;
    for (int i = 0; i < 10; i++) {
        BattleScene_PhaseFaint(mCamera.get());
    }
    EXPECT_EQ(Scene().winner, 1);
    EXPECT_EQ(Scene().phaseStep, step);
}

// Both sides lose their last creature in one action: both faints are presented, the second with the sides flipped,
// and the side whose faint came first wins.
TEST_F(FaintSequence, ADoubleKnockOutPresentsBothFaintsAndTheFirstPresentedSideWins) {
    Scene().actingSide = 1; // side 0 knocked itself out: its faint comes first
    P(0).state.faintState = FAINT_SIDE_DEFEATED;
    P(1).state.faintState = FAINT_SIDE_DEFEATED;
    Run(BattleScene_PhaseFaint);
    EXPECT_EQ(Scene().phase, 5);
    EXPECT_EQ(Scene().phaseStep, 0);
    EXPECT_EQ(Scene().actingSide, 0) << "the second faint, of side 1";
    EXPECT_EQ(Scene().winner, 0);
    mBodyFrame = 0;
    Run(BattleScene_PhaseFaint);
    EXPECT_EQ(P(0).state.faintState, FAINT_DEFEAT_PRESENTED);
    EXPECT_EQ(P(1).state.faintState, FAINT_DEFEAT_PRESENTED);
    EXPECT_EQ(Scene().winner, 1) << "side 0, presented first";
}

// Side 0 knocked itself out with creatures left, and side 1 fainted too: after side 0's faint, side 1's is presented
// whether side 1 has creatures left (the turn ends) or not (side 0 wins).
TEST_F(FaintSequence, AfterAFaintWithReplacementsLeftTheOtherSidesFaintIsPresentedToo) {
    struct Case {
        u8 side1State;
        s32 phase, winner;
    };
    const Case cases[] = {{FAINT_IN_THIS_ACTION, 4, 0}, {FAINT_SIDE_DEFEATED, 5, 1}};
    for (const Case& c : cases) {
        Scene().phase = 5;
        Scene().phaseStep = 0;
        Scene().winner = 0;
        Scene().actingSide = 1;
        P(0).state.faintState = FAINT_IN_THIS_ACTION;
        P(1).state.faintState = c.side1State;
        mBodyFrame = 0;
        Run(BattleScene_PhaseFaint);
        EXPECT_EQ(Scene().phase, 5) << int(c.side1State);
        EXPECT_EQ(Scene().actingSide, 0) << "the second faint, of side 1: " << int(c.side1State);
        mBodyFrame = 0;
        Run(BattleScene_PhaseFaint);
        EXPECT_EQ(Scene().phase, c.phase) << int(c.side1State);
        EXPECT_EQ(Scene().winner, c.winner) << int(c.side1State);
        EXPECT_EQ(P(0).state.faintState, FAINT_WAITING_FOR_REPLACEMENT) << int(c.side1State);
    }
}

TEST_F(FaintSequence, PhaseThirtyFourEndsTheTurnOrTheBattleWithoutTheDoubleFaintCheck) {
    struct Case {
        u8 faintState;
        s32 phase, winner;
    };
    const Case cases[] = {{FAINT_IN_THIS_ACTION, 4, 0}, {FAINT_SIDE_DEFEATED, 34, 2}};
    for (const Case& c : cases) {
        Scene().phase = 34;
        Scene().phaseStep = 0;
        Scene().winner = 0;
        Scene().actingSide = 1;
        P(0).state.faintState = c.faintState;
        P(1).state.faintState = FAINT_SIDE_DEFEATED; // no second faint here
        mBodyFrame = 0;
        Run(BattleScene_PhaseFaintEndingBattle);
        EXPECT_EQ(Scene().phase, c.phase) << int(c.faintState);
        EXPECT_EQ(Scene().winner, c.winner) << int(c.faintState);
    }
}

// A creature that fainted in the air collapses with its own cue, the down line one frame before the cue's end.
TEST_F(FaintSequence, AnAirborneFaintUsesTheCollapseCue) {
    Scene().actingSide = 0;
    P(1).state.faintState = FAINT_IN_THIS_ACTION;
    P(1).state.flags = VORPLIN_FLAG_AIRBORNE;
    mWorld.Cue(1, BATTLE_CUE_FAINT).frameCounter = 200; // never reached: the collapse cue decides
    Run(BattleScene_PhaseFaint);
    EXPECT_EQ(Scene().phase, 4);
    EXPECT_TRUE(Traced("step 10"));
    for (const std::string& line : mTrace) {
        if (line.ends_with("show s5")) {
            EXPECT_EQ(std::stoi(line), kCollapseFrames - 1 + 1) << line;
        }
    }
    EXPECT_EQ(P(1).state.flags & VORPLIN_FLAG_AIRBORNE, 0);
}

// Animation data that never shows the cue's frames would hold the battle for ever: the collapse is ended, logged.
TEST_F(FaintSequence, ACollapseThatNeverReachesItsFrameIsEndedAfterItsBound) {
    Fakes::LogCapture log;
    Scene().actingSide = 0;
    P(1).state.faintState = FAINT_IN_THIS_ACTION;
    mWorld.Cue(1, BATTLE_CUE_FAINT).frameCounter = 2; // frame + 3 never equals 2
    const int frames = Run(BattleScene_PhaseFaint, 1000);
    EXPECT_EQ(Scene().phase, 4);
    EXPECT_LT(frames, 400);
    EXPECT_TRUE(log.Contains("never reached"));
}

// A sleeping creature wakes as it faints; one sunk or raised is put back on its feet and shown.
TEST_F(FaintSequence, TheFaintingCreatureIsWokenAndPutBackOnItsFeet) {
    BattleCrin* crin = ActiveVorplin_GetRosterCrin(&P(1));
    ASSERT_NE(crin, nullptr);
    crin->statusCondition = 3;
    P(1).state.flags = VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_SLEEP_SHOWN;
    P(1).displayObject.position.y = -90.0f;
    P(1).displayObject.alpha = 0;
    P(1).displayObject.node.renderFlags = VORPLIN_RENDER_ROCK;
    mWorld.Cues(1).trailer[BATTLE_CUE_WAKING_TRACK_BYTE] = 7;
    EXPECT_EQ(BattleScene_ResetFaintingCrinState(&P(1)), 0);
    EXPECT_EQ(P(1).state.modelEventTrackState, EVENT_TRACK_REPLACEABLE) << "the waking track";
    EXPECT_EQ(crin->statusCondition, 0);
    EXPECT_EQ(P(1).state.flags & (VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_SLEEP_SHOWN), 0);
    EXPECT_FLOAT_EQ(P(1).displayObject.position.y, 0.0f);
    EXPECT_EQ(P(1).displayObject.alpha, 255);
    EXPECT_EQ(P(1).displayObject.node.renderFlags, VORPLIN_RENDER_LIT);
    EXPECT_NE(P(1).displayObject.node.flags & 0x01, 0);

    P(0).state.flags = VORPLIN_FLAG_AIRBORNE | VORPLIN_FLAG_RAISED;
    EXPECT_EQ(BattleScene_ResetFaintingCrinState(&P(0)), 1);
    EXPECT_EQ(P(0).state.flags, 0);
}

} // namespace
