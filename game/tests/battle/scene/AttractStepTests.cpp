// The attract battle's steps on their own: one side's script step, the step with the lock test, and the thumbnails
// shown or hidden as the script's L and R do.

#include "DemoTesting.h"

#include "game/battle/turn_input/command_input.h"

namespace {

using DemoTesting::DemoWorld;

class AttractSteps : public DemoWorld {
protected:
    void SetUp() override {
        DemoWorld::SetUp();
        for (int side = 0; side < 2; side++) {
            P(side).thumbnail.camera = &mThumbnailCameras[side];
            P(side).thumbnail.showing = 0;
        }
    }
    void TearDown() override {
        for (int side = 0; side < 2; side++) {
            P(side).thumbnail.camera = nullptr;
            gDemoModes.attractPads[side] = {};
        }
        DemoWorld::TearDown();
    }

    CameraNode mThumbnailCameras[2]{};
};

// Only the side named steps: its pad takes the record's words on the record's first frame, then holds them.
TEST_F(AttractSteps, OneSidesScriptStepLeavesTheOtherSideAlone) {
    sAttractScript[0] = {2, A_BUTTON, B_BUTTON};
    sAttractScript[1] = {0, 0, 0};
    BattleDemo_PlayScriptedInput(1);
    EXPECT_EQ(gDemoModes.attractPads[1].buttonPressed, A_BUTTON);
    EXPECT_EQ(gDemoModes.attractPads[1].buttonDown, B_BUTTON);
    EXPECT_EQ(gDemoModes.attractScriptIndex[1], 1);
    EXPECT_EQ(gDemoModes.attractScriptFramesLeft[1], 1);
    EXPECT_EQ(gDemoModes.attractScriptIndex[0], 0);
    EXPECT_EQ(gDemoModes.attractPads[0].buttonPressed, 0);
    BattleDemo_PlayScriptedInput(1);
    EXPECT_EQ(gDemoModes.attractPads[1].buttonPressed, 0);
    EXPECT_EQ(gDemoModes.attractPads[1].buttonDown, B_BUTTON);
    EXPECT_EQ(gDemoModes.attractScriptFramesLeft[1], 0);
    BattleDemo_PlayScriptedInput(1);
    EXPECT_EQ(gDemoModes.attractScriptIndex[1], 1) << "the 0-frame record holds the script";
    BattleDemo_PlayScriptedInput(2);
    BattleDemo_PlayScriptedInput(-1);
    EXPECT_EQ(gDemoModes.attractScriptIndex[0], 0) << "a side that is not 0 or 1 steps nothing";
}

// The step, then the command input's lock test (its cases are the command input's tests): a rampaging creature is
// locked and its flinch is over; a free one is left unlocked.
TEST_F(AttractSteps, PreparingASideStepsItsScriptThenLocksItWhenTheRulesFixItsAction) {
    for (const bool rampaging : {true, false}) {
        SCOPED_TRACE(rampaging ? "rampaging" : "free");
        DemoBattle_ResetState();
        sAttractScript[0] = {1, START_BUTTON, 0};
        P(0).state.moveSelectionLocked = 0;
        P(0).state.runtime.immobilizedReason =
            static_cast<u8>((rampaging ? IMMOBILIZED_RAMPAGING : 0) | IMMOBILIZED_FLINCHED);
        Battle_PrepareTurnInput(0);
        EXPECT_EQ(gDemoModes.attractPads[0].buttonPressed, START_BUTTON);
        EXPECT_EQ(P(0).state.moveSelectionLocked, rampaging ? 1 : 0);
        EXPECT_EQ(P(0).state.runtime.immobilizedReason, rampaging ? IMMOBILIZED_RAMPAGING : 0);
        EXPECT_EQ(gDemoModes.attractScriptIndex[1], 0) << "side 1 does not step";
    }
}

TEST_F(AttractSteps, ThumbnailsShowWithTheirPosesRestartedOrHide) {
    BattleDebug_SetThumbnailFlagBothSides();
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(P(side).thumbnail.showing, 1) << side;
        EXPECT_NE(mThumbnailCameras[side].node.flags & 0x10, 0) << "the pose restarts, the picture renders again";
    }
    mThumbnailCameras[0].node.flags = mThumbnailCameras[1].node.flags = 0;
    BattleDebug_ClearThumbnailFlagBothSides();
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(P(side).thumbnail.showing, 0) << side;
        EXPECT_EQ(mThumbnailCameras[side].node.flags, 0) << "hiding restarts nothing";
    }
}

} // namespace
