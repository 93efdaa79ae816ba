#include "game/battle/flow/opening.h"

#include "fakes/BattleStageFixture.h"
#include "fakes/TrigTables.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/model_transforms.h"
#include "game/battle/participants.h"
#include "game/battle/scene/scene_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace BattleStageTesting {
namespace {

// One frame of the opening as its step saw it: the step and both balls' heights before the step ran.
struct OpeningFrame {
    s32 step;
    f32 ball0Y;
    f32 ball1Y;
    u16 ball0RenderFlags;
    s16 rotationX;
    f32 fieldOfView;
};

// What the battle showed, recorded on the game-state thread and read after the run.
struct OpeningRun {
    std::vector<OpeningFrame> frames;
    s32 firstMode = -1;
    bool reachedChoose = false;
    std::string slot15;
    std::string slot16;
    // The ball heights the test forces, frame by frame, to stand for animation data (empty: leave them).
    f32 holdBall0Y = -1.0f;
    int frameLimit = 1500;
};
OpeningRun sRun;

void OpeningRecordFrame(CameraNode* camera) {
    const BattleScene& s = *gBattleSceneRecord.battleScene;
    if (sRun.firstMode < 0) {
        sRun.firstMode = s.mode;
    }
    if (sRun.holdBall0Y >= 0.0f) {
        gBattleParticipants.activeVorplin[0]->vorpBall.position.y = sRun.holdBall0Y;
    }
    sRun.frames.push_back({s.phaseStep, gBattleParticipants.activeVorplin[0]->vorpBall.position.y,
                           gBattleParticipants.activeVorplin[1]->vorpBall.position.y,
                           gBattleParticipants.activeVorplin[0]->vorpBall.node.renderFlags, s.rotationX,
                           camera->perspective.verticalFieldOfView});
    if (s.mode == SCENE_MODE_OPENING) {
        BattleScene_RunOpeningSendOut(camera);
    } else {
        BattleScene_UpdateIntroSequence(camera);
    }
    if (static_cast<int>(sRun.frames.size()) >= sRun.frameLimit && gBattleSceneRecord.battleScene->winner == 0) {
        gBattleSceneRecord.battleScene->winner = 3;
    }
}

void OpeningRecordChoose(CameraNode* /*camera*/) {
    if (!sRun.reachedChoose) {
        sRun.reachedChoose = true;
        sRun.slot15 = BattleMessage_SlotText(15);
        sRun.slot16 = BattleMessage_SlotText(16);
    }
    gBattleSceneRecord.battleScene->winner = 2;
}

// Frames spent in `step`, and the frame (index into frames) on which the step was last run.
int FramesIn(s32 step) {
    int n = 0;
    for (const OpeningFrame& f : sRun.frames) {
        n += f.step == step ? 1 : 0;
    }
    return n;
}
int LastFrameOf(s32 step) {
    int last = -1;
    for (int i = 0; i < static_cast<int>(sRun.frames.size()); i++) {
        if (sRun.frames[i].step == step) {
            last = i;
        }
    }
    return last;
}

class BattleOpening : public BattleStageTest {
protected:
    void SetUp() override {
        BattleStageTest::SetUp();
        sRun = OpeningRun{};
        gBattleSceneDispatch.battleSceneModeUpdates[SCENE_MODE_OPENING] = &OpeningRecordFrame;
        gBattleSceneDispatch.battleSceneModeUpdates[SCENE_MODE_INTRO] = &OpeningRecordFrame;
        gBattleSceneDispatch.battleSceneModeUpdates[SCENE_MODE_CHOOSE] = &OpeningRecordChoose;
        std::memcpy(sSendOutMessageFormats[0], "Go! %s!", 8);
        std::memcpy(sSendOutMessageFormats[1], "%s, go!", 8);
        PutCrin(0, 0, {.species = BattleTesting::kSpeciesFire, .nickname = "EMBER"});
        PutCrin(0, 1, {.species = BattleTesting::kSpeciesNormal, .nickname = "SPARE"});
        PutCrin(1, 0, {.species = BattleTesting::kSpeciesWater, .nickname = "RIPPLE"});
        PutCrin(1, 1, {.species = BattleTesting::kSpeciesNormal, .nickname = "OTHER"});
        SetComputer(1);
        // The ROM's ball physics: a pull that brings a thrown ball down within a few frames.
        sBallSwayGains[0] = 0.5f;
        sBallSwayGains[1] = 0.5f;
        sModelSwayDamping = 0.05f;
        TrigTables::Fill();
    }
    void TearDown() override {
        BattleSceneDispatch::Reset();
        std::memset(sSendOutMessageFormats, 0, sizeof sSendOutMessageFormats);
        sBallSwayGains[0] = sBallSwayGains[1] = 0.0f;
        sModelSwayDamping = 0.0f;
        TrigTables::Clear();
        BattleStageTest::TearDown();
    }
};

// Opening steps that wait on the balls: the throw of side 1, the landing of side 0 and the pan.
constexpr s32 kThrowSide1 = 4;
constexpr s32 kLandSide0 = 5;
constexpr s32 kPan = 6;

TEST_F(BattleOpening, BallsLandAtZeroThenRestAtTwoAndAHalfAndBothCreaturesAreSentOutBeforeTheChoice) {
    RunBattle(ScreenTesting::Pulses(0, 0, 0));

    EXPECT_EQ(sRun.firstMode, SCENE_MODE_OPENING) << "session mode 0 opens with scene mode 8";
    ASSERT_TRUE(sRun.reachedChoose) << "the opening handed over to the idle camera";
    const int throwEnd = LastFrameOf(kThrowSide1);
    const int landEnd = LastFrameOf(kLandSide0);
    const int panEnd = LastFrameOf(kPan);
    ASSERT_GE(throwEnd, 0);
    ASSERT_GE(landEnd, 0);
    ASSERT_GE(panEnd, 0);
    EXPECT_EQ(sRun.frames[throwEnd].ball0Y, 0.0f) << "side 1 throws once side 0's ball is down";
    EXPECT_EQ(sRun.frames[landEnd].ball1Y, 0.0f) << "side 0's ball lands once side 1's is down";
    EXPECT_EQ(sRun.frames[panEnd].ball0Y, 2.5f) << "the pan ends with side 0's ball at rest";
    EXPECT_GE(sRun.frames[panEnd].rotationX, 46);
    EXPECT_EQ(sRun.frames[panEnd].ball0RenderFlags & 0x20, 0);
    EXPECT_NE(sRun.frames[panEnd + 1].ball0RenderFlags & 0x20, 0) << "the ball turns translucent at rest";
    for (s32 step : {kThrowSide1, kLandSide0, kPan}) {
        EXPECT_LT(FramesIn(step), BATTLE_OPENING_STEP_FRAME_BOUND) << "step " << step << " went on by itself";
    }
    // Every step of the table ran, in order.
    s32 previous = 1;
    for (const OpeningFrame& f : sRun.frames) {
        EXPECT_TRUE(f.step == previous || f.step == previous + 1) << previous << " -> " << f.step;
        previous = f.step;
    }
    EXPECT_EQ(previous, 12) << "the last step started the camera return";
    EXPECT_EQ(sRun.slot15, "Go! EMBER!");
    EXPECT_EQ(sRun.slot16, "RIPPLE, go!");
    for (const OpeningFrame& f : sRun.frames) {
        EXPECT_NE(f.fieldOfView, 40.0f) << "the opening leaves the field of view as it was";
    }
}

TEST_F(BattleOpening, ABallThatNeverComesDownDoesNotLeaveTheBattleUnstarted) {
    // Animation data that keeps side 0's ball in the air: the throw of side 1 waits for a height that never comes.
    sRun.holdBall0Y = 1.0f;
    RunBattle(ScreenTesting::Pulses(0, 0, 0));

    EXPECT_EQ(FramesIn(kThrowSide1), BATTLE_OPENING_STEP_FRAME_BOUND) << "the wait is forced at its bound";
    EXPECT_EQ(FramesIn(kPan), BATTLE_OPENING_STEP_FRAME_BOUND) << "the pan never sees the ball at rest";
    EXPECT_TRUE(sRun.reachedChoose) << "the battle still reaches the first choice";
}

TEST_F(BattleOpening, TheIntroSpinsTheStageToFullScaleAndReachesTheChoice) {
    gSessionContext.mode = 1;
    sIntroStageScale = 0.25f;
    sIntroCameraDistance = 3000.0f;
    RunBattle(ScreenTesting::Pulses(0, 0, 0));
    sIntroStageScale = 0.0f;
    sIntroCameraDistance = 0.0f;

    EXPECT_EQ(sRun.firstMode, SCENE_MODE_INTRO);
    EXPECT_TRUE(sRun.reachedChoose);
    // Intro steps: 2 the spin, 3 the throw of side 1, 4 the landing of side 0's ball.
    EXPECT_EQ(FramesIn(2), 80) << "the spin lasts 80 frames";
    const int throwStart = LastFrameOf(2) + 1;
    const int landing = LastFrameOf(4);
    ASSERT_LT(landing + 1, static_cast<int>(sRun.frames.size()));
    const f32 before = sRun.frames[throwStart - 1].fieldOfView;
    for (int i = throwStart; i <= landing; i++) {
        EXPECT_EQ(sRun.frames[i].fieldOfView, 40.0f) << "frame " << i << ": the throws are seen at 40";
    }
    EXPECT_EQ(sRun.frames[landing + 1].fieldOfView, before) << "the landing puts the saved value back";
    EXPECT_EQ(sRun.slot15, "Go! EMBER!");
    EXPECT_EQ(sRun.slot16, "RIPPLE, go!");
}

} // namespace
} // namespace BattleStageTesting
