#include "DemoTesting.h"

#include "game/battle/hud/status_boxes.h"
#include "game/battle/turn_input/idle_camera.h"

namespace {

using DemoTesting::DemoWorld;
using DemoTesting::kScriptArea;

constexpr u8 kDemoLoaded = 0x10;
constexpr u8 kDemoReload = 0x80;

class DemoBattle : public DemoWorld {
protected:
    void SetUp() override {
        DemoWorld::SetUp();
        Scene().mode = SCENE_MODE_DEMO_CHOOSE;
        Scene().phaseStep = 1;
        for (s32 stage = 0; stage < DEMO_STAGE_COUNT; stage++) {
            DemoStageRecord& r = sDemoStageRecords[stage];
            r.windowX = 100;
            r.windowY = 60;
            r.textX = static_cast<s16>(200 + stage);
            r.textY = 180;
            r.move0 = static_cast<u8>(30 + stage);
            r.move1 = static_cast<u8>(40 + stage);
            r.model0 = static_cast<u8>(60 + stage);
            r.model1 = static_cast<u8>(70 + stage);
        }
    }
    // Both sides' scripts of the current stage: side 1's empty unless given.
    void Scripts(const std::vector<std::pair<u16, u16>>& side0, const std::vector<std::pair<u16, u16>>& side1 = {}) {
        const s32 stage = gDemoModes.battleDemoStage;
        mImage.PutScript(0, stage, kScriptArea + 0x100 * stage, side0);
        mImage.PutScript(1, stage, kScriptArea + 0x100 * stage + 0x80, side1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; i++) {
            DemoBattle_Update();
        }
    }
};

// Side 0's A: the window shrinks by 8 x 6 a frame and travels a twentieth of the way, landing at (windowX, windowY)
// at exactly 160 x 120 on the 20th frame, where it stays.
TEST_F(DemoBattle, TheWindowStopsAtExactly160By120AtItsCornerAfter20Frames) {
    Scripts({{1, A_BUTTON}});
    Frames(1);
    EXPECT_EQ(gDemoModes.demoBattleState.viewportWidth, 312);
    EXPECT_EQ(gDemoModes.demoBattleState.viewportHeight, 234);
    EXPECT_EQ(gDemoModes.demoBattleState.textX, 200);
    Frames(18);
    EXPECT_EQ(mCamera.viewport.width, 168);
    EXPECT_NE(gDemoModes.demoBattleState.flags & DEMO_FLAG_WINDOW_SHRINKING, 0);
    Frames(1);
    EXPECT_EQ(mCamera.viewport.width, 160);
    EXPECT_EQ(mCamera.viewport.height, 120);
    EXPECT_EQ(mCamera.viewport.x, 100);
    EXPECT_EQ(mCamera.viewport.y, 60);
    EXPECT_EQ(gDemoModes.demoBattleState.flags & DEMO_FLAG_WINDOW_SHRINKING, 0);
    Frames(10);
    EXPECT_EQ(mCamera.viewport.width, 160);
    EXPECT_EQ(mCamera.viewport.height, 120);
    EXPECT_EQ(mCamera.viewport.x, 100);
}

struct NextStageCase {
    u8 stage;
    s16 side0Model; // what side 0 shows next
};

// Side 0's B fades out; 25 frames on, side 0 loads the next stage's model0 (150 after stage 4 whatever its record
// says), then side 1 its model1, then the next stage begins with the full screen and its scripts from the start.
TEST_F(DemoBattle, AStageChangeLoadsBothModelsThenStartsTheNextStage) {
    for (const NextStageCase& c : {NextStageCase{0, 61}, NextStageCase{2, 63}, NextStageCase{4, 150}}) {
        SCOPED_TRACE(int(c.stage));
        DemoBattle_ResetState();
        gDemoModes.battleDemoStage = c.stage;
        Side(0).modelFlags = 0;
        Side(1).modelFlags = 0;
        mCamera.viewport = {nullptr, 100, 60, 160, 120};
        Scripts({{1, B_BUTTON}});
        Frames(1);
        EXPECT_NE(gDemoModes.demoBattleState.flags & DEMO_FLAG_STAGE_CHANGE, 0);
        Frames(24);
        EXPECT_EQ(Side(0).modelFlags & kDemoReload, 0) << "not before frame 25";
        Frames(1);
        EXPECT_EQ(Side(0).displayModel, c.side0Model);
        EXPECT_NE(Side(0).modelFlags & kDemoReload, 0);
        EXPECT_EQ(gDemoModes.demoBattleState.flags, DEMO_FLAG_SIDE0_LOADING);
        Frames(3);
        EXPECT_EQ(gDemoModes.demoBattleState.flags, DEMO_FLAG_SIDE0_LOADING) << "waits for the model";
        Side(0).modelFlags = kDemoLoaded;
        Frames(1);
        EXPECT_EQ(Side(0).modelFlags, 0);
        EXPECT_EQ(Side(0).displayModel, c.side0Model);
        EXPECT_EQ(Side(1).displayModel, 70 + c.stage + 1);
        EXPECT_EQ(gDemoModes.demoBattleState.flags, DEMO_FLAG_SIDE1_LOADING);
        Side(1).modelFlags = kDemoLoaded | kDemoReload;
        Frames(1);
        EXPECT_EQ(gDemoModes.battleDemoStage, c.stage + 1);
        EXPECT_EQ(gDemoModes.demoBattleState.flags, 0);
        EXPECT_EQ(gDemoModes.demoBattleState.stageFrames, 0);
        EXPECT_EQ(gDemoModes.attractScriptIndex[0], 0);
        EXPECT_EQ(mCamera.viewport.x, 0);
        EXPECT_EQ(mCamera.viewport.width, 320);
        EXPECT_EQ(mCamera.viewport.height, 240);
        EXPECT_EQ(Scene().phaseStep, BROLL_SHOT_TAKE_NEXT);
    }
}

// Side 1's script turns the credits pages: each A the next page (from none to page 0) fading in, B fades it out.
// A record lasts its frames, the one it is loaded on included.
TEST_F(DemoBattle, SideOnesScriptTurnsTheCreditsPages) {
    Scripts({}, {{3, A_BUTTON}, {2, A_BUTTON}, {4, B_BUTTON}});
    std::vector<int> pages;
    std::vector<bool> shown;
    for (int frame = 0; frame < 12; frame++) {
        Frames(1);
        pages.push_back(gDemoModes.demoBattleState.creditsPage);
        shown.push_back((gDemoModes.demoBattleState.flags & DEMO_FLAG_CREDITS_SHOWN) != 0);
    }
    EXPECT_EQ(pages, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(shown, (std::vector<bool>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(gDemoModes.battleDemoCut, 2);
    EXPECT_EQ(gDemoModes.attractScriptIndex[1], 3) << "held at the 0-frame record";
}

// The closing stage takes its text anchor from record 5 and shows or hides the closing pictures only.
TEST_F(DemoBattle, TheClosingStageShowsAndHidesThePictures) {
    gDemoModes.battleDemoStage = DEMO_CLOSING_STAGE;
    Scripts({{2, A_BUTTON}, {2, B_BUTTON}, {2, L_TRIG}, {2, START_BUTTON | B_BUTTON}});
    gBattleHudBoxes.battleHudNicknameAlpha = 200;
    Frames(1);
    EXPECT_EQ(gDemoModes.demoBattleState.flags, DEMO_FLAG_PICTURE_ONE | DEMO_FLAG_PICTURE_SHOWN);
    EXPECT_EQ(gBattleHudBoxes.battleHudNicknameAlpha, 0);
    EXPECT_EQ(gDemoModes.demoBattleState.textX, 205);
    Frames(2);
    EXPECT_EQ(gDemoModes.demoBattleState.flags, DEMO_FLAG_PICTURE_TWO | DEMO_FLAG_PICTURE_SHOWN);
    Frames(2);
    EXPECT_EQ(gDemoModes.demoBattleState.flags, DEMO_FLAG_PICTURE_TWO);
    Frames(2);
    EXPECT_EQ(Scene().modeAfterTransition, 0) << "no demo turn in the closing stage";
    EXPECT_EQ(gDemoModes.demoBattleState.flags & DEMO_FLAG_STAGE_CHANGE, 0);
}

// A script pointer outside the image stops that side's script (logged); the other side's goes on.
TEST_F(DemoBattle, AScriptPointerOutsideTheImageStopsThatSide) {
    mImage.PutScript(1, 0, kScriptArea, {{1, A_BUTTON}, {1, A_BUTTON}});
    mImage.Put32(DEMO_SCRIPT_TABLE_SIDE0, 0x90000000u);
    Frames(3);
    EXPECT_EQ(gDemoModes.attractScriptIndex[0], 0);
    EXPECT_EQ(gDemoModes.attractPads[0].buttonPressed, 0);
    EXPECT_EQ(gDemoModes.demoBattleState.creditsPage, 1) << "side 1 played both records";
    EXPECT_TRUE(Reported(BattleFault::DemoScript));
}

// A pointer table the image does not hold (a stage past the data) stops the script too.
TEST_F(DemoBattle, APointerTableOutsideTheImageStopsTheScript) {
    mImage.base = DEMO_SCRIPT_TABLE_SIDE0 + 0x1000;
    mImage.bytes.assign(16, 0);
    Frames(3);
    EXPECT_EQ(gDemoModes.attractScriptIndex[0], 0);
    EXPECT_EQ(gDemoModes.attractScriptIndex[1], 0);
    EXPECT_TRUE(Reported(BattleFault::DemoScript));
}

// A script without its 0-frame end runs to the image's end and stops there (logged), reading nothing past it.
TEST_F(DemoBattle, AScriptWithoutItsEndStopsAtTheImagesEnd) {
    std::vector<std::pair<u16, u16>> records(5, {1, 0});
    records.back() = {1, A_BUTTON}; // side 0's A: the window starts to shrink
    mImage.PutScript(1, 0, kScriptArea, {});
    mImage.PutScript(0, 0, kScriptArea + 0x200, records, false);
    Frames(40);
    EXPECT_EQ(gDemoModes.attractScriptIndex[0], 5);
    EXPECT_EQ(mCamera.viewport.width, 160) << "the last record before the end still played";
    EXPECT_TRUE(Reported(BattleFault::DemoScript));
}

// While the camera waits for the exit button nothing of the demo runs.
TEST_F(DemoBattle, NothingRunsWhileTheCameraWaitsForTheExitButton) {
    Scripts({{1, A_BUTTON}});
    Scene().phaseStep = BROLL_STEP_BUTTON_EXIT;
    Frames(5);
    EXPECT_EQ(gDemoModes.demoBattleState.stageFrames, 0);
    EXPECT_EQ(gDemoModes.attractScriptIndex[0], 0);
}

struct DemoMoveCase {
    u8 move;
    s32 effectKind;
    u8 hitReaction;
    u8 userStatus;
    u8 foeStatus;
};

// The demo move set-up: both at 900 HP, and the outcome some demo moves show.
TEST_F(DemoBattle, TheDemoMoveSetUpGivesTheOutcomeByMove) {
    const DemoMoveCase cases[] = {{47, EFFECT_KIND_STATUS, 0, 0, 3},
                                  {81, 0, HIT_REACTION_SIDE_EFFECT, 0, 0},
                                  {106, EFFECT_KIND_FIELD, 0, 0, 0},
                                  {107, EFFECT_KIND_FIELD, 0, 0, 0},
                                  {150, EFFECT_KIND_FIELD, 0, 0, 0},
                                  {156, EFFECT_KIND_HEAL, 0, 3, 0},
                                  {33, 0, 0, 0, 0}};
    for (const DemoMoveCase& c : cases) {
        SCOPED_TRACE(int(c.move));
        Scene().actingSide = 1;
        Scene().moveEffectKind = 5;
        Scene().hitReactionKind = 2;
        for (int side = 0; side < 2; side++) {
            P(side).state.runtime.statusCondition = 0;
            P(side).state.runtime.hp = 5;
            P(side).state.runtime.pendingHp = 3;
        }
        P(1).state.runtime.usedMove = c.move;
        DemoBattle_SetupDemoMove();
        EXPECT_EQ(Scene().moveEffectKind, c.effectKind);
        EXPECT_EQ(Scene().hitReactionKind, c.hitReaction);
        EXPECT_EQ(P(1).state.runtime.statusCondition, c.userStatus);
        EXPECT_EQ(P(0).state.runtime.statusCondition, c.foeStatus);
        for (int side = 0; side < 2; side++) {
            EXPECT_EQ(P(side).state.runtime.hp, 900);
            EXPECT_EQ(P(side).state.runtime.pendingHp, 0xFFFF);
        }
    }
}

// Side 0's Start: a demo turn with the stage's moves, through the transition into mode 10.
TEST_F(DemoBattle, StartPlaysTheStagesMovesInATurn) {
    gDemoModes.battleDemoStage = 2;
    Scripts({{1, START_BUTTON}});
    Scene().actingSide = 1;
    Frames(1);
    EXPECT_EQ(P(0).state.runtime.usedMove, 32);
    EXPECT_EQ(P(1).state.runtime.usedMove, 42);
    EXPECT_EQ(P(0).state.selectedCommandOption, BATTLE_MENU_READY);
    EXPECT_EQ(Scene().modeAfterTransition, SCENE_MODE_DEMO_TURN);
    EXPECT_EQ(Scene().actingSide, 1) << "restored after the set-up";
}

} // namespace
