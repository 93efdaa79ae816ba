/*
 * Checks the battle scene's camera: its frame counters, mode changes, shakes, clip planes,
 * visibility test, yaw turns and framing shots. The functions under test find the scene through
 * gBattleSceneRecord and are handed a camera node and a participant, so the fixture builds one of
 * each and points the global at its own scene. Results are read back from the scene, the camera's
 * view and the shared framing values. Scene state carries over from call to call within a test, so
 * several tests depend on the order of their calls or set the scene again for each case.
 */
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/participants.h"

#include "fakes/TrigTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Ties the subject to its size data: it is both the subject's objectType and the index of the
// sSpeciesModelDimensions entry that SetUp fills and TearDown clears.
constexpr s16 kModel = 1;

// Owns the scene, camera, roster and subject, while the globals hold only raw pointers to them. A
// test that registers the subject with gBattleParticipants relies on TearDown to take it out
// again.
class SceneCamera : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables are filled before any camera call, because the tests and the angle work they
        // check read sines and cosines from gSineTable and gCosineTable.
        TrigTables::Fill();
        mScene = std::make_unique<BattleScene>();
        gBattleSceneRecord.battleScene = mScene.get();
        mCamera = std::make_unique<CameraNode>();
        mRoster = std::make_unique<TeamRoster>();
        mSubject = std::make_unique<ActiveVorplin>();
        mSubject->displayObject.objectType = kModel;
        mSubject->displayObject.scale = Vec3f{1.0f, 1.0f, 1.0f};
        // The subject stands 200 units along +z, away from the origin, so a distance measured from
        // the origin by mistake would not match one measured from the subject.
        mSubject->displayObject.position = Vec3f{0.0f, 0.0f, 200.0f};
        mSubject->facingDirection = 1;
        mSubject->teamRoster = mRoster.get();
        sSpeciesModelDimensions[kModel] = SpeciesModelDimensions{100.0f, 40.0f, 0.0f, 10.0f};
        // Framing factors start at zero in each test; a test that wants a factor to matter sets it
        // itself.
        sBattleCameraFramingFactors = {};
    }
    void TearDown() override {
        // The globals are emptied here because the fixture's unique_ptr members are destroyed
        // after TearDown, and a pointer left behind would dangle into the next test.
        gBattleSceneRecord.battleScene = nullptr;
        gBattleParticipants.activeVorplin[0] = gBattleParticipants.activeVorplin[1] = nullptr;
        sSpeciesModelDimensions[kModel] = {};
        sBattleCameraBattleMode = 0;
        sBattleCameraFramingFactors = {};
        TrigTables::Clear();
    }

    // Straight-line distance in three dimensions, through the three-argument std::hypot. It lets a
    // test check how far a shot stands from a point without fixing the direction it was taken
    // from.
    f32 EyeDistanceFrom(Vec3f point) const {
        const Vec3f& e = mCamera->view.eyePosition;
        return std::hypot(e.x - point.x, e.y - point.y, e.z - point.z);
    }
    f32 TargetDistanceFrom(Vec3f point) const {
        const Vec3f& t = mCamera->view.targetPosition;
        return std::hypot(t.x - point.x, t.y - point.y, t.z - point.z);
    }
    // Asks the game for the aim point instead of repeating its formula, so the expected distances
    // follow the subject's position and model size.
    Vec3f Aim() const {
        Vec3f aim{};
        BattleScene_GetParticipantAimPoint(mSubject.get(), &aim);
        return aim;
    }

    std::unique_ptr<BattleScene> mScene;
    std::unique_ptr<CameraNode> mCamera;
    std::unique_ptr<TeamRoster> mRoster;
    std::unique_ptr<ActiveVorplin> mSubject;
};

// Three counters with different ends are compared: one starts over at its limit, one stops there,
// and one starts over within a step.
TEST_F(SceneCamera, CountersAnswerOnTheFrameTheyReachTheirLimit) {
    std::vector<s32> wrapping;
    for (int i = 0; i < 3; i++) {
        wrapping.push_back(BattleScene_AdvanceCameraFrameCounter(3));
    }
    // With a limit of 3 the third call answers 1 and puts the timer back to 0, which also gives
    // the next counter a clean start.
    EXPECT_EQ(wrapping, (std::vector<s32>{0, 0, 1}));
    EXPECT_EQ(mScene->stepFrameTimer, 0);

    std::vector<s32> stopping;
    for (int i = 0; i < 5; i++) {
        stopping.push_back(BattleScene_AdvanceCameraFrameCounterUntil(3));
    }
    // This form counts 1, 2, 3 while answering 0, and answers 1 only on the fourth call, when the
    // timer already stands at 3. It then stays at 3, so later calls keep answering 1.
    EXPECT_EQ(stopping, (std::vector<s32>{0, 0, 0, 1, 1}));
    EXPECT_EQ(mScene->stepFrameTimer, 3);
    // The plain query compares without advancing: the timer still holds 3, so 3 is reached and 4
    // is not.
    EXPECT_EQ(BattleScene_IsCameraFrameCounterAtLeast(3), 1);
    EXPECT_EQ(BattleScene_IsCameraFrameCounterAtLeast(4), 0);

    std::vector<s32> substeps;
    for (int i = 0; i < 4; i++) {
        substeps.push_back(BattleScene_AdvanceCameraSubstepCounter(2));
    }
    EXPECT_EQ(substeps, (std::vector<s32>{0, 1, 0, 1}));
}

TEST_F(SceneCamera, AFinishedTransitionEntersItsModeAtItsStep) {
    struct Case {
        u16 stage;
        s32 next;
        s32 mode, step;
        u16 acting;
    };
    // Stage 2 with next mode 5 enters step 50, and with next mode 10 enters step 0 and hands the
    // switching side over as the acting side. Next modes 3 and 11, and a transition still at stage
    // 1, leave the scene as it was.
    for (Case c : {Case{2, 5, 5, 50, 0}, Case{2, 10, 10, 0, 1}, Case{2, 3, 7, 7, 0}, Case{1, 2, 7, 7, 0},
                   Case{2, 11, 7, 7, 0}}) {
        *mScene = {};
        // Mode and step both start at 7, a value that no entered mode in the table produces, so an
        // untouched scene can be told from a changed one.
        mScene->mode = mScene->phaseStep = 7;
        mScene->transitionStage = c.stage;
        mScene->modeAfterTransition = c.next;
        mScene->sideCurrentlySwitching = 1;
        BattleScene_ApplyModeAfterTransition();
        EXPECT_EQ(mScene->mode, c.mode) << c.next;
        EXPECT_EQ(mScene->phaseStep, c.step) << c.next;
        EXPECT_EQ(mScene->actingSide, c.acting) << c.next;
    }
}

TEST_F(SceneCamera, TheDamageShakeFollowsTheHpTheHitTook) {
    struct Case {
        u16 before, after;
        f32 amplitude;
    };
    // The amplitude is the HP lost times 450/996, held between 6 and 40, except that no loss gives
    // no shake. Losing 100 would give about 45.2 and is cut to 40; losing 5 would give about 2.3
    // and is raised to 6; losing 50 gives about 22.6 unchanged. A gain of 10 also lands on the
    // lower limit.
    for (Case c : {Case{300, 200, 40.0f}, Case{300, 295, 6.0f}, Case{300, 300, 0.0f}, Case{300, 310, 6.0f},
                   Case{300, 250, 50.0f * 450.0f / 996.0f}}) {
        // The HP before the hit comes from the roster's entry and the HP after it from the active
        // participant, so the roster must still hold the old value when the amplitude is worked
        // out.
        mRoster->vorplinPicked[0].hp = c.before;
        mSubject->state.runtime.hp = c.after;
        // A leftover angle is planted to show that setting the amplitude also restarts the swing
        // at 0.
        mScene->shakeAngle = 99;
        BattleScene_SetDamageShakeAmplitude(mSubject.get());
        EXPECT_NEAR(mScene->shakeAmplitude, c.amplitude, 1e-4) << c.before - c.after;
        EXPECT_EQ(mScene->shakeAngle, 0);
    }
}

TEST_F(SceneCamera, AShakeSwaysAcrossTheLineOfSightWithAShrinkingAmplitude) {
    // Eye and target share their x and height, so the line of sight runs straight along z and a
    // sideways sway shows up purely in x.
    mCamera->view.eyePosition = Vec3f{0.0f, 50.0f, 500.0f};
    mCamera->view.targetPosition = Vec3f{0.0f, 50.0f, 0.0f};
    BattleScene_ResetCameraShake(mCamera.get());
    std::vector<f32> heights;
    std::vector<f32> sideways;
    for (int i = 0; i < 4; i++) {
        // The eye is not put back between calls, so each entry records the move made by one call,
        // not the distance from the starting place.
        const Vec3f before = mCamera->view.eyePosition;
        BattleScene_ApplyCameraShake(mCamera.get());
        heights.push_back(mCamera->view.eyePosition.y - before.y);
        sideways.push_back(mCamera->view.eyePosition.x - before.x);
        // By the third call the eye has been swayed about 21.7 units off the z axis, so a change
        // in z no longer measures movement along the line of sight alone.
        if (i < 2) {
            EXPECT_NEAR(mCamera->view.eyePosition.z - before.z, 0.0f, 1e-3) << "no move along the line of sight";
        }
    }
    // The amplitude starts at 30 and is multiplied by 0.85 on each call: about 21.7 after two
    // calls and 15.7 after four.
    const f32 a2 = 30.0f * 0.85f * 0.85f;
    const f32 a4 = a2 * 0.85f * 0.85f;
    EXPECT_NEAR(heights[0], 0.0f, 1e-3);
    // The height moves by a third of the current amplitude, about -7.2 on the second call and +5.2
    // on the fourth, with no height change on the calls between.
    EXPECT_NEAR(heights[1], -a2 / 3.0f, 1e-3);
    EXPECT_NEAR(heights[2], 0.0f, 1e-3);
    EXPECT_NEAR(heights[3], a4 / 3.0f, 1e-3);
    // Only the size of the sideways move is fixed; the side it goes to is left open.
    EXPECT_NEAR(std::fabs(sideways[1]), a2, 1e-3);
    EXPECT_NEAR(mScene->shakeAmplitude, a4, 1e-3);
}

TEST_F(SceneCamera, ClipPlanesFollowTheModeAndStep) {
    struct Case {
        s32 mode, battleMode, step;
        f32 nearPlane, farPlane;
    };
    // The usual planes are 20 and 4000. Modes 4 and 8 push the far plane out to 32000, and mode 9
    // in battle mode 5 also moves the near plane to 60, but only early on: at step 29 it is back
    // to the usual pair. Battle mode 5 alone changes nothing, as the mode 10 case shows.
    for (Case c :
         {Case{1, 0, 0, 20, 4000}, Case{4, 0, 0, 20, 32000}, Case{8, 0, 0, 20, 32000}, Case{9, 5, 0, 60, 32000},
          Case{9, 5, 29, 20, 4000}, Case{9, 2, 0, 20, 4000}, Case{10, 5, 0, 20, 4000}}) {
        mScene->mode = c.mode;
        mScene->phaseStep = c.step;
        sBattleCameraBattleMode = c.battleMode;
        BattleScene_UpdateCameraClipPlanes(mCamera.get());
        EXPECT_EQ(mCamera->perspective.nearPlane, c.nearPlane) << c.mode << " " << c.step;
        EXPECT_EQ(mCamera->perspective.farPlane, c.farPlane) << c.mode << " " << c.step;
    }
}

TEST_F(SceneCamera, TheViewWedgeCountsItsEdgesAsInside) {
    // The eye looks along yaw 8192 (the wedge opens between +z and +x) from 30 units before its apex.
    mCamera->view.targetPosition = Vec3f{0.0f, 0.0f, 0.0f};
    mCamera->view.eyePosition = Vec3f{-300.0f, 40.0f, -300.0f};
    // Angles use 65536 units to a turn and the tables have one entry per 16 units, hence the shift
    // by 4. Yaw 8192 is an eighth of a turn, which puts the apex about 21.2 units along both x and
    // z from the eye.
    const f32 ax = -300.0f + 30.0f * gSineTable[8192 >> 4];
    const f32 az = -300.0f + 30.0f * gCosineTable[8192 >> 4];
    struct Case {
        f32 dx;
        u16 visible;
    };
    // The wedge's left edge runs from the apex along +z, so dx 0 lies exactly on it and is
    // visible, 1 is just inside and -1 just outside.
    for (Case c : {Case{0.0f, 1}, Case{1.0f, 1}, Case{-1.0f, 0}}) {
        mSubject->displayObject.position = Vec3f{ax + c.dx, 0.0f, az + 50.0f};
        EXPECT_EQ(BattleScene_IsParticipantInViewWedge(mSubject.get(), mCamera.get(), mSubject.get(), 8192, 400.0f),
                  c.visible)
            << c.dx;
    }
    // Moving 1 unit inside the edge keeps the side test satisfied, so the length of 400 alone must
    // reject a point 500 units out.
    mSubject->displayObject.position = Vec3f{ax + 1.0f, 0.0f, az + 500.0f};
    EXPECT_EQ(BattleScene_IsParticipantInViewWedge(mSubject.get(), mCamera.get(), mSubject.get(), 8192, 400.0f), 0)
        << "past the wedge's far edge";
}

TEST_F(SceneCamera, VisibleBitsAreLeftAloneInTheFixedCameraModes) {
    mCamera->view.targetPosition = Vec3f{0.0f, 0.0f, 0.0f};
    mCamera->view.eyePosition = Vec3f{0.0f, 40.0f, 500.0f};
    mSubject->displayObject.position = Vec3f{0.0f, 0.0f, 9000.0f}; // behind the camera
    mSubject->state.cameraClipMask = 8190;
    gBattleParticipants.activeVorplin[0] = mSubject.get();
    sBattleCameraWedgeLengths[0] = sBattleCameraWedgeLengths[1] = 1000.0f;
    for (s32 mode : {4, 7, 8, 9, 10, 11}) {
        mScene->mode = mode;
        // The flags are written again for each mode, so a bit cleared in one mode cannot hide
        // behind the next. Bit 0 is the visible bit; 0x80 stands for the other flags, which must
        // survive.
        mSubject->displayObject.node.flags = 0x81;
        BattleScene_UpdateParticipantsInView(mCamera.get());
        EXPECT_EQ(mSubject->displayObject.node.flags, 0x81) << mode;
    }
    mScene->mode = 1;
    BattleScene_UpdateParticipantsInView(mCamera.get());
    EXPECT_EQ(mSubject->displayObject.node.flags, 0x80) << "hidden, other bits kept";
    // At the camera's target the subject is in view again, so the same call has to set the bit as
    // well as clear it.
    mSubject->displayObject.position = Vec3f{0.0f, 0.0f, 0.0f};
    BattleScene_UpdateParticipantsInView(mCamera.get());
    EXPECT_EQ(mSubject->displayObject.node.flags, 0x81);
}

TEST_F(SceneCamera, AYawApproachSnapsWithinAStepEvenAcrossTheWrap) {
    struct Case {
        s16 yaw, step, goal;
        s32 result;
        s16 after;
    };
    // A step is subtracted from the yaw, and a goal no more than one step ahead is taken exactly.
    // From 31000 the goal is 60 away, so it snaps; from 31300 it is 360 away, so the yaw only
    // moves to 31118. A yaw already on its goal is not counted as arrived and turns on to 30758,
    // so callers must not start there.
    for (Case c : {Case{31000, 182, 30940, 1, 30940}, Case{31300, 182, 30940, 0, 31118}, Case{100, 182, -36, 1, -36},
                   Case{-100, -182, 36, 1, 36}, Case{30940, 182, 30940, 0, 30758}}) {
        mScene->rotationY = c.yaw;
        mScene->rotationX = 0;
        mScene->distance = 100.0f;
        // An eye at an arbitrary place makes any recomputed position stand out in x.
        mCamera->view.eyePosition = Vec3f{1, 2, 3};
        EXPECT_EQ(BattleScene_ApproachCameraRotationY(mCamera.get(), c.step, c.goal), c.result) << c.yaw;
        EXPECT_EQ(mScene->rotationY, c.after) << c.yaw;
        const bool moved = mCamera->view.eyePosition.x != 1.0f;
        EXPECT_EQ(moved, c.result == 0) << "the eye follows only a turn that has not arrived";
    }
    // 31122 is exactly 182 above the goal, so a distance of one whole step still counts as
    // arriving.
    mScene->rotationY = 31122;
    EXPECT_EQ(BattleScene_ApproachCameraRotationYNoEyeUpdate(mCamera.get(), 182, 30940), 1) << "closed at the far end";
    // A difference of 3640 counts as settled and 3641 does not. The difference wraps at 16 bits,
    // so -32000 and 32000 are only 1536 apart.
    EXPECT_EQ(BattleScene_IsCameraAngleSettled(-3000, 640), 1);
    EXPECT_EQ(BattleScene_IsCameraAngleSettled(-32000, 32000), 1);
    EXPECT_EQ(BattleScene_IsCameraAngleSettled(0, 3641), 0);
}

TEST_F(SceneCamera, PresetsCapTheirDistancesForALargeParticipant) {
    BattleScene_SetCameraPresetClose(mCamera.get(), mSubject.get());
    const Vec3f aim = Aim();
    EXPECT_NEAR(EyeDistanceFrom(aim), 300.0f, 0.5f);
    EXPECT_EQ(gBattleCameraFraming.cameraDistTarget, 100.0f);
    EXPECT_EQ(gBattleCameraFraming.cameraDistAux, 300.0f);
    EXPECT_EQ(mScene->anchorPosition.y, aim.y);
    // The eye's distance is measured from the aim point itself, but the camera's target is placed
    // relative to a point 10 units above it.
    const Vec3f raisedAim{aim.x, aim.y + 10.0f, aim.z};
    EXPECT_NEAR(TargetDistanceFrom(raisedAim), 100.0f, 0.5f);

    BattleScene_FrameParticipantFront(mCamera.get(), mSubject.get());
    EXPECT_NEAR(EyeDistanceFrom(aim), 300.0f, 0.5f);
    // Here the target lies on the raised point itself, while the close preset holds it 100 units
    // away.
    EXPECT_NEAR(TargetDistanceFrom(raisedAim), 0.0f, 1e-3);
    BattleScene_CameraShotTargetHigh(mCamera.get(), mSubject.get());
    EXPECT_NEAR(EyeDistanceFrom(aim), 400.0f, 0.5f);
    EXPECT_EQ(gBattleCameraFraming.cameraDistTarget, 400.0f);

    // Shot 7 and -1 are the close preset.
    for (s32 shot : {7, -1, 0}) {
        // The view is wiped so that each shot has to set it; otherwise the last shot's values
        // would satisfy the checks.
        mCamera->view = {};
        BattleCamera_PlayShot(mSubject.get(), mCamera.get(), shot);
        EXPECT_NEAR(EyeDistanceFrom(aim), 300.0f, 0.5f) << shot;
        EXPECT_NEAR(TargetDistanceFrom(raisedAim), 100.0f, 0.5f) << shot;
    }
}

TEST_F(SceneCamera, LowShotsKeepTheEyeAndClampedTargetAboveTheFloor) {
    // Large height factors drive the low shots to their limit, and both then put the eye at
    // exactly 15.
    sBattleCameraFramingFactors.lowShotHeightFactor = 10.0f;
    sBattleCameraFramingFactors.fromBelowHeightFactor = 10.0f;
    BattleScene_SetCameraPresetLowClose(mCamera.get(), mSubject.get());
    EXPECT_EQ(mCamera->view.eyePosition.y, 15.0f);
    BattleScene_FrameParticipantFromBelow(mCamera.get(), mSubject.get());
    EXPECT_EQ(mCamera->view.eyePosition.y, 15.0f);
    // Lowered only now, so that the two shots above still use the fixture's offset. It pulls the
    // target down until the clamped shot stops it at 20.
    sSpeciesModelDimensions[kModel].cameraYOffset = -45.0f;
    BattleScene_FrameParticipantFromBelowClamped(mCamera.get(), mSubject.get());
    EXPECT_EQ(mCamera->view.targetPosition.y, 20.0f);
}

TEST_F(SceneCamera, ImpactAndOrbitStepsCloseTheirShareOfTheRemainingWay) {
    BattleScene_ClearCameraOffsetVectors();
    BattleScene_FrameParticipantImpact(mCamera.get(), mSubject.get(), 30.0f);
    EXPECT_EQ(mScene->orbitDistance, 200.0f);
    // Each step keeps 55 percent of the distance: 200, 110, 60.5, 33.3, 18.3. The argument 30 is
    // not a lower limit for it, since the last value falls below.
    f32 expected = 200.0f;
    for (int i = 0; i < 4; i++) {
        BattleScene_StepImpactFraming(mCamera.get(), mSubject.get(), 30.0f);
        expected *= 0.55f;
        EXPECT_NEAR(mScene->orbitDistance, expected, 1e-3) << i;
        EXPECT_GE(mCamera->view.eyePosition.y, 15.0f);
    }
    BattleScene_ClearCameraOffsetVectors();
    BattleScene_StartOrbitFraming(mCamera.get(), mSubject.get(), 1000, 2.0f, 10.0f, 1.0f, 1.0f);
    EXPECT_EQ(mScene->orbitDistance, 200.0f);
    EXPECT_EQ(mScene->distance, 50.0f);
    // The orbit closes in on 50, not on 0, so only the 150 above it shrinks by 0.65 a step: 147.5,
    // then about 113.4 and 91.2.
    f32 remaining = 150.0f;
    for (int i = 0; i < 3; i++) {
        BattleScene_StepOrbitFraming(mCamera.get(), mSubject.get(), 1000);
        remaining *= 0.65f;
        EXPECT_NEAR(mScene->orbitDistance, 50.0f + remaining, 1e-3) << i;
        EXPECT_NEAR(TargetDistanceFrom(mCamera->view.eyePosition), mScene->orbitDistance, 0.5f);
    }
}

TEST_F(SceneCamera, TheReactingGlideAnswersOnlyOnceItHasArrived) {
    BattleScene_SetCameraPresetHighClose(mCamera.get(), mSubject.get());
    std::vector<s32> results;
    // The cap of 400 calls keeps a glide that never arrives from hanging the test, and the empty
    // check comes first because back() on an empty vector is undefined.
    for (int i = 0; i < 400 && (results.empty() || results.back() == 0); i++) {
        results.push_back(BattleScene_FrameReactingParticipant(mCamera.get(), mSubject.get()));
    }
    ASSERT_EQ(results.back(), 1);
    EXPECT_GT(results.size(), 2u);
    for (size_t i = 0; i + 1 < results.size(); i++) {
        EXPECT_EQ(results[i], 0);
    }
    // Once arrived, the answer stays 1 on a further call, so a caller may keep polling.
    EXPECT_EQ(BattleScene_FrameReactingParticipant(mCamera.get(), mSubject.get()), 1);
}

// The calls without a return value pass simply by coming back without reading through the null
// scene pointer; the two with one must answer 0.
TEST_F(SceneCamera, NothingHappensWithoutAScene) {
    gBattleSceneRecord.battleScene = nullptr;
    EXPECT_EQ(BattleScene_AdvanceCameraFrameCounter(1), 0);
    BattleScene_SetDamageShakeAmplitude(mSubject.get());
    BattleScene_ApplyCameraShake(mCamera.get());
    BattleScene_StepImpactFraming(mCamera.get(), mSubject.get(), 0.0f);
    BattleScene_UpdateParticipantsInView(mCamera.get());
    EXPECT_EQ(BattleScene_ApproachCameraRotationY(mCamera.get(), 1, 0), 0);
}

} // namespace
