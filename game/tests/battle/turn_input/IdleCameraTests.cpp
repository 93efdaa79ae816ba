/*
 * Drives the camera shots that play while commands are chosen, taking shots from a list and
 * stepping them frame by frame. Selecting a shot reads the next code, runs its set-up and normally
 * leaves phaseStep at the code plus one; a step that finishes its shot selects the next one in the
 * same call. Set-up may swap a shot for one that suits the model, or skip it when its participant
 * is unavailable. The lists, focus points and model dimensions are globals, so the fixture fills
 * them before a test and clears the lists and focus points afterwards.
 */
#include "game/battle/camera/scene_camera.h"
#include "game/battle/demo_state.h"
#include "game/battle/participant_cues.h"
#include "game/battle/turn_input/command_input.h"
#include "game/battle/turn_input/idle_camera.h"
#include "game/input/controller.h"

#include "fakes/LogCapture.h"
#include "fakes/MoveAnimWorld.h"
#include "fakes/TrigTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

using MoveAnimTesting::MoveAnimWorld;

// The model numbers are indices into sSpeciesModelDimensions; a test that needs other sizes writes
// its own rows there.
constexpr s32 kModelTall = 25;
constexpr s32 kModelSmall = 30;
constexpr Vec3f kFocus = {0.0f, 50.0f, 0.0f};
// Differs from kFocus in both y and z, so one look at the camera's target tells which of the two
// was used.
constexpr Vec3f kFocusCompact = {0.0f, 20.0f, 100.0f};

// Two participants on the ground facing each other, the arena focus points, shot lists as the test gives them, and
// the battle camera at a field of view of 30.
class IdleCamera : public ::testing::Test, public MoveAnimWorld {
protected:
    IdleCamera() {
        TrigTables::Fill();
        SetRow(1, {}, {});
        SetRow(16, {}, {});
        sSpeciesModelDimensions[kModelTall] = {30.0f, 60.0f, 0.0f, 5.0f};
        sSpeciesModelDimensions[kModelSmall] = {20.0f, 20.0f, 0.0f, 3.0f};
        for (int side = 0; side < 2; side++) {
            P(side).displayObject.objectType = kModelTall;
            P(side).displayObject.position = {side == 0 ? -200.0f : 200.0f, 0.0f, 0.0f};
        }
        sBRollArenaFocus = kFocus;
        sBRollArenaFocusCompact = kFocusCompact;
        // In this mode the shots come from sBRollShotSequence. Tests of the demo lists switch to
        // SCENE_MODE_DEMO_CHOOSE, which reads sBRollDemoShotLists by demo id instead.
        Scene().mode = SCENE_MODE_CHOOSE;
        Scene().verticalFieldOfView = 30.0f;
        mCamera.perspective.verticalFieldOfView = 30.0f;
        // These are the resting positions of the two thumbnails. Commands are collected only while
        // both are exactly there, so without them the command timer would stand still in Frame().
        mThumbs[0].viewport.x = 23;
        mThumbs[1].viewport.x = 259;
        P(0).thumbnail.camera = &mThumbs[0];
        P(1).thumbnail.camera = &mThumbs[1];
        BattleCommandInput::Reset();
    }
    ~IdleCamera() override {
        std::memset(sBRollShotSequence, 0, sizeof sBRollShotSequence);
        // Tests point these entries at arrays of their own, which are gone once the test body
        // returns. Clearing them keeps a later test from reading through a stale pointer.
        for (const u8*& list : sBRollDemoShotLists) {
            list = nullptr;
        }
        sBRollArenaFocus = sBRollArenaFocusCompact = {};
        gDemoModes.battleDemoStage = 0;
        BattleCommandInput::Reset();
        TrigTables::Clear();
    }

    // Fills the record with end marks before writing the codes, so nothing from an earlier list
    // can follow the new one. bRollShotIndex is left alone, so a new list goes on from the old
    // position unless the test resets it.
    static void SetList(std::initializer_list<s32> codes) {
        BRollShotSequence& list = sBRollShotSequence[0];
        std::fill(std::begin(list.codes), std::end(list.codes), BROLL_SHOT_LIST_END);
        int i = 0;
        for (s32 code : codes) {
            list.codes[i++] = code;
        }
    }
    void Select() { BattleScene_SelectNextBRollCameraShot(&mCamera); }
    // Runs the whole frame, including the command input and its timer. Tests that call
    // BattleScene_RunBRollStep directly advance the shot alone.
    void Frame() { BattleScene_UpdateBRollCameraSequence(&mCamera); }
    // Marks the participant as waiting for a replacement, which is enough for the shots that show
    // it to be skipped at set-up or ended while running.
    void Unavailable(int side) { P(side).state.faintState = FAINT_WAITING_FOR_REPLACEMENT; }

    CameraNode mCamera{};
    CameraNode mThumbs[2]{};
};

TEST_F(IdleCamera, ShotListWrapsToItsFirstCodeAfterTheEndMark) {
    SetList({2, 0, 99});
    struct Step {
        s32 phaseStep;
        s32 index;
    };
    // The index counts the codes taken. Codes 2 and 0 give steps 3 and 1, while 99 has no shot and
    // is stored as it is. The fourth selection finds the end mark at index 3 and takes the first
    // code in the same call.
    const Step expected[] = {{3, 1}, {1, 2}, {99, 3}, {3, 1}, {1, 2}};
    for (const Step& step : expected) {
        Select();
        EXPECT_EQ(Scene().phaseStep, step.phaseStep);
        EXPECT_EQ(Scene().bRollShotIndex, step.index);
    }
}

TEST_F(IdleCamera, ShotListWithoutItsEndMarkWrapsAtTwelve) {
    Fakes::LogCapture log;
    std::fill(std::begin(sBRollShotSequence[0].codes), std::end(sBRollShotSequence[0].codes), 2);
    // The next record is filled with another code, so reading past the twelfth entry would show up
    // as step 1 instead of 3.
    std::fill(std::begin(sBRollShotSequence[1].codes), std::end(sBRollShotSequence[1].codes), 0);
    for (int i = 0; i < 12; i++) {
        Select();
    }
    EXPECT_EQ(Scene().bRollShotIndex, 12);
    Select();
    EXPECT_EQ(Scene().phaseStep, 3) << "the list's own first code, not the next record's";
    EXPECT_EQ(Scene().bRollShotIndex, 1);
    EXPECT_TRUE(log.Contains("without its end mark"));
}

TEST_F(IdleCamera, ArenaOrbitSnapsToItsGoalAfter191Frames) {
    SetList({0, 99});
    Select();
    ASSERT_EQ(Scene().phaseStep, 1);
    EXPECT_EQ(Scene().rotationY, 0);
    // One step short of the full turn, to pin down the exact length: the 191st step lands on the
    // goal angle and moves on to the next code in the same call.
    for (int frame = 1; frame <= 190; frame++) {
        BattleScene_RunBRollStep(&mCamera);
    }
    EXPECT_EQ(Scene().phaseStep, 1) << "still turning after 190 frames";
    BattleScene_RunBRollStep(&mCamera);
    EXPECT_EQ(Scene().phaseStep, 99) << "the next shot is a code outside the table";
    EXPECT_EQ(Scene().rotationY, 30940);
    const Vec3f eye = mCamera.view.eyePosition;
    for (int frame = 0; frame < 5; frame++) {
        Frame();
    }
    EXPECT_EQ(mCamera.view.eyePosition.x, eye.x) << "a code outside the table leaves the camera still";
    EXPECT_EQ(Scene().phaseStep, 99);
    EXPECT_EQ(gBattleCommandInput.commandTimer, 5.0f) << "while the commands go on";
}

TEST_F(IdleCamera, ArenaShotsLookAtTheCompactFocusOnlyForTwoSmallGroundedModels) {
    struct Case {
        const char* name;
        f32 height0, height1, groundY1, y1;
        bool compact;
    };
    // Both heights are added and 85 is the largest sum that still counts as small: 40 + 45 passes,
    // 40 + 46 does not. The last two rows have a sum of just 40 and fail because one model floats
    // 5 above its origin or its body is raised by 3.
    const Case cases[] = {{"sum 85", 40.0f, 45.0f, 0.0f, 0.0f, true},
                          {"sum 86", 40.0f, 46.0f, 0.0f, 0.0f, false},
                          {"floating model", 20.0f, 20.0f, 5.0f, 0.0f, false},
                          {"raised body", 20.0f, 20.0f, 0.0f, 3.0f, false}};
    // With a single code, each selection wraps back to shot 2. The target is set during set-up, so
    // no step has to run before it is checked.
    SetList({2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P(0).displayObject.objectType = 40;
        P(1).displayObject.objectType = 41;
        sSpeciesModelDimensions[40] = {10.0f, c.height0, 0.0f, 0.0f};
        sSpeciesModelDimensions[41] = {10.0f, c.height1, c.groundY1, 0.0f};
        P(1).displayObject.position.y = c.y1;
        Select();
        const Vec3f want = c.compact ? kFocusCompact : kFocus;
        EXPECT_EQ(mCamera.view.targetPosition.y, want.y);
        EXPECT_EQ(mCamera.view.targetPosition.z, want.z);
    }
    // The fixture's destructor does not reset the dimensions table, so the rows written here are
    // cleared by hand.
    sSpeciesModelDimensions[40] = sSpeciesModelDimensions[41] = {};
}

struct ReplacementCase {
    const char* name;
    s32 shot; // 4 front high (side 0), 10 front low (side 1)
    s32 model;
    f32 height;
    bool airborne;
    // A set, because an airborne model may get either of two wide shots; the case passes with step
    // 17 or 19.
    std::set<s32> steps; // what runs after the set-up
};

class FrontShotReplacement : public IdleCamera, public ::testing::WithParamInterface<ReplacementCase> {};

TEST_P(FrontShotReplacement, BecomesTheShotTheModelNeeds) {
    const ReplacementCase& c = GetParam();
    // The high front shot shows side 0 and the low one side 1, so the model under test has to
    // stand on that side to have any effect.
    const int side = c.shot == BROLL_SHOT_FRONT_HIGH ? 0 : 1;
    P(side).displayObject.objectType = static_cast<s16>(c.model);
    sSpeciesModelDimensions[c.model] = {20.0f, c.height, 0.0f, 0.0f};
    P(side).state.flags = c.airborne ? VORPLIN_FLAG_AIRBORNE : 0;
    SetList({c.shot});
    Select();
    EXPECT_TRUE(c.steps.count(Scene().phaseStep)) << Scene().phaseStep;
    EXPECT_EQ(Scene().actingSide, side);

    // The scripted demo keeps the shot as it is.
    const u8 demoList[] = {static_cast<u8>(c.shot), BROLL_SHOT_LIST_END};
    // The list is stored under the same number as the demo stage set below, which is how the
    // selection finds it. The first half of the test has moved the shot index on, so it is put
    // back to 0.
    sBRollDemoShotLists[1] = demoList;
    gDemoModes.battleDemoStage = 1;
    Scene().mode = SCENE_MODE_DEMO_CHOOSE;
    Scene().bRollShotIndex = 0;
    Select();
    EXPECT_EQ(Scene().phaseStep, c.shot + 1);
    sSpeciesModelDimensions[c.model] = {};
}

// Models 113 and 121 get the close shot, step 23, but being airborne comes first: an airborne 113
// gets a wide shot. Model 142 gets a wide shot even on the ground. A height of 27 turns the high
// shot into step 21, while at 28 the low shot stays itself, 10 + 1 = 11.
INSTANTIATE_TEST_SUITE_P(Models, FrontShotReplacement,
                         ::testing::Values(ReplacementCase{"HighModel113", 4, 113, 50.0f, false, {23}},
                                           ReplacementCase{"LowModel121", 10, 121, 50.0f, false, {23}},
                                           ReplacementCase{"HighShortModel", 4, 60, 27.0f, false, {21}},
                                           ReplacementCase{"LowTallModel", 10, 60, 28.0f, false, {11}},
                                           ReplacementCase{"HighAirborne", 4, 60, 50.0f, true, {17, 19}},
                                           ReplacementCase{"LowModel142", 10, 142, 20.0f, false, {17, 19}},
                                           ReplacementCase{"HighAirborne113", 4, 113, 50.0f, true, {17, 19}}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(IdleCamera, WideRotatedShotReturnsTheFieldOfViewExactly) {
    Scene().actingSide = 0;
    Scene().phaseStep = BROLL_SHOT_WIDE_ROTATED_A;
    mCamera.perspective.verticalFieldOfView = 30.0f;
    BattleScene_BRollShotWideFovRotatedX(&mCamera);
    ASSERT_EQ(Scene().phaseStep, 17);
    EXPECT_EQ(mCamera.perspective.verticalFieldOfView, 100.0f);
    // The shot that follows is a code without a set-up, so nothing but the wide shot's own last
    // step can have set the field of view that is checked at the end.
    SetList({99});
    int frames = 0;
    // The frame limit turns a shot that never ends into a failed check instead of a hanging test.
    while (Scene().phaseStep == 17 && frames < 500) {
        BattleScene_RunBRollStep(&mCamera);
        frames++;
    }
    EXPECT_LT(frames, 500);
    EXPECT_EQ(mCamera.perspective.verticalFieldOfView, 30.0f);
}

TEST_F(IdleCamera, ShotOfAParticipantThatFaintsEndsAndTheNextIsTaken) {
    SetList({6, 2});
    Select();
    ASSERT_EQ(Scene().phaseStep, 7);
    // A step with the participant still available shows that the shot does not end by itself this
    // early; the next step ends because of the faint and takes code 2.
    BattleScene_RunBRollStep(&mCamera);
    EXPECT_EQ(Scene().phaseStep, 7);
    Unavailable(0);
    BattleScene_RunBRollStep(&mCamera);
    EXPECT_EQ(Scene().phaseStep, 3);
}

// The follow shots hold for 60 frames, the aimed orbits for 90; then the next shot of the list is taken.
TEST_F(IdleCamera, HoldShotsEndAfterTheirFrameCounts) {
    struct Case {
        s32 shot;
        int frames;
    };
    for (const Case c :
         {Case{BROLL_SHOT_RANDOM_SIDE1, 60}, Case{BROLL_SHOT_AIM_SIDE0, 90}, Case{BROLL_SHOT_AIM_SIDE1, 90}}) {
        SCOPED_TRACE(c.shot);
        // The last case left the shot index at 2, which holds an end mark in the new list too, so
        // the selection wraps to the new first code.
        SetList({c.shot, 2});
        // The cases run in one scene, and frames left over from the previous shot would shorten
        // this one.
        Scene().stepFrameTimer = 0;
        Select();
        ASSERT_EQ(Scene().phaseStep, c.shot + 1);
        for (int frame = 1; frame < c.frames; frame++) {
            BattleScene_RunBRollStep(&mCamera);
        }
        EXPECT_EQ(Scene().phaseStep, c.shot + 1);
        BattleScene_RunBRollStep(&mCamera);
        EXPECT_EQ(Scene().phaseStep, 3);
    }
}

// The close shot is only for models 113 and 121.
TEST_F(IdleCamera, CloseShotOnlyForTheTwoModelsThatNeedIt) {
    for (const auto& [model, taken] : {std::pair{113, 1}, std::pair{121, 1}, std::pair{60, 0}}) {
        SCOPED_TRACE(model);
        Scene().actingSide = 1;
        // Step 0 is none of the results, so a refused model can be seen to leave the step alone.
        // For a taken one the call has already run the set-up, hence the code plus one.
        Scene().phaseStep = 0;
        P(1).displayObject.objectType = static_cast<s16>(model);
        EXPECT_EQ(BattleScene_BRollCloseShotForSpecies113Species121(&mCamera), taken);
        EXPECT_EQ(Scene().phaseStep, taken != 0 ? BROLL_SHOT_FRONT_CLOSE + 1 : 0) << "the shot runs";
    }
}

TEST_F(IdleCamera, UnavailableParticipantAtSetUpTakesTheNextShotInTheSameFrame) {
    // Code 6 shows side 0 and is skipped, code 8 shows side 1 and is set up within the same
    // selection, giving step 9 without an idle frame between.
    SetList({6, 8, 2});
    Unavailable(0);
    Select();
    EXPECT_EQ(Scene().phaseStep, 9);
    EXPECT_EQ(Scene().actingSide, 1);
}

TEST_F(IdleCamera, ListOfParticipantShotsWithBothUnavailableTakesTheArenaOrbit) {
    Fakes::LogCapture log;
    SetList({4, 6, 8, 10, 12, 14});
    Unavailable(0);
    // This side is made unavailable through its flags rather than its faint state; either one
    // rules out its shots. With no usable code in the list, the selection has to stop searching
    // and fall back to shot 0, step 1.
    P(1).state.flags = 0x4000;
    Select();
    EXPECT_EQ(Scene().phaseStep, 1);
    EXPECT_TRUE(log.Contains("arena orbit"));
    Select();
    EXPECT_EQ(Scene().phaseStep, 1) << "and again on the next selection";
}

TEST_F(IdleCamera, ModeOneCollectsCommandsOnlyWithTheThumbnailsInPlace) {
    struct Case {
        const char* name;
        s16 leftX, rightX;
        s32 transition;
        f32 timer;
    };
    // Three frames count to 3.0 only in the first row. One pixel off on either side, or a running
    // transition, keeps the timer at 0.
    const Case cases[] = {{"in place", 23, 259, 0, 3.0f},
                          {"left sliding", 22, 259, 0, 0.0f},
                          {"right sliding", 23, 260, 0, 0.0f},
                          {"transition", 23, 259, 1, 0.0f}};
    // A code without a shot keeps the sequence on one step, so the rows differ in nothing but the
    // thumbnails and the transition.
    SetList({99});
    Select();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleCommandInput::Reset();
        mThumbs[0].viewport.x = c.leftX;
        mThumbs[1].viewport.x = c.rightX;
        Scene().transitionStep = c.transition;
        for (int frame = 0; frame < 3; frame++) {
            Frame();
        }
        EXPECT_EQ(gBattleCommandInput.commandTimer, c.timer);
    }
}

TEST_F(IdleCamera, DemoListsFollowTheDemoIdAndAreBoundedWithoutAnEndMark) {
    Fakes::LogCapture log;
    std::vector<u8> endless(64, 2);
    // Every other code is 2, so reading this entry would give step 1 and stop the test at that
    // selection.
    endless[BROLL_DEMO_LIST_MAX_CODES] = 0; // past the room: never read
    sBRollDemoShotLists[3] = endless.data();
    gDemoModes.battleDemoStage = 3;
    Scene().mode = SCENE_MODE_DEMO_CHOOSE;
    // The three selections beyond the limit wrap to the start of the list, which is why the index
    // ends at 3.
    for (int i = 0; i < BROLL_DEMO_LIST_MAX_CODES + 3; i++) {
        BattleCamera_StartNextBRollShot(&mCamera);
        ASSERT_EQ(Scene().phaseStep, 3) << i;
    }
    EXPECT_EQ(Scene().bRollShotIndex, 3);
    EXPECT_TRUE(log.Contains("without its end mark"));
}

TEST_F(IdleCamera, DemoFiveOrbitsThenWaitsThenEndsOnAButtonButNotOnStartOrTheDPad) {
    Scene().mode = SCENE_MODE_DEMO_CHOOSE;
    gDemoModes.battleDemoStage = BROLL_ORBIT_DEMO_ID;
    // This demo id needs no list: the selection goes straight to the orbit at step 25.
    BattleCamera_StartNextBRollShot(&mCamera);
    EXPECT_EQ(Scene().phaseStep, 25);
    EXPECT_EQ(Scene().actingSide, 0);

    Scene().splineSegment = 16;
    Scene().splineKeyframeCount = 0; // the path is over: the step moves the camera no more
    BattleScene_BRollStepOrbitUntilEnd(&mCamera);
    EXPECT_EQ(Scene().phaseStep, BROLL_STEP_ORBIT_WAIT);
    // 439 calls must leave the wait in place, and the 440th moves on to the step that watches the
    // buttons.
    for (int frame = 1; frame < 440; frame++) {
        BattleScene_BRollWait440Frames(&mCamera);
    }
    EXPECT_EQ(Scene().phaseStep, BROLL_STEP_ORBIT_WAIT);
    BattleScene_BRollWait440Frames(&mCamera);
    EXPECT_EQ(Scene().phaseStep, BROLL_STEP_BUTTON_EXIT);

    Controller pad{};
    // The pointer is a global that the fixture does not restore, and the pad is local to this
    // test. The checks in between use EXPECT, which carries on after a failure, so the last line
    // still puts the old pointer back.
    Controller* saved = gPlayer1Controller;
    gPlayer1Controller = &pad;
    for (u16 button : {START_BUTTON, U_JPAD, D_JPAD, L_JPAD, R_JPAD}) {
        pad.buttonPressed = button;
        BattleScene_BRollWaitForButtonToExit(&mCamera);
        EXPECT_EQ(Scene().winner, 0) << button;
    }
    pad.buttonPressed = Z_TRIG;
    BattleScene_BRollWaitForButtonToExit(&mCamera);
    // Leaving is signalled through winner alone; the step stays where it is.
    EXPECT_EQ(Scene().winner, 3);
    EXPECT_EQ(Scene().phaseStep, BROLL_STEP_BUTTON_EXIT);
    gPlayer1Controller = saved;
}

} // namespace
