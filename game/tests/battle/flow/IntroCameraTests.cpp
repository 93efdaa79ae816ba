/*
 * Runs a battle intro's camera frame by frame and checks where it comes to rest and how the user's
 * idle animation is lined up with it. The start frame predicts the motion's length and sets the
 * idle frame from it; the following frames play the motion until the phase step moves on. The
 * fixture supplies an idle loop of known length, so the alignment can be checked by arithmetic.
 * Other tests call the alignment directly, or cover asset loading, random choice and forced
 * cameras.
 */
#include "ActionStepTesting.h"

#include "game/models/model_animation_events.h"
#include "gu/gu.h"

#include "fakes/LogCapture.h"

#include <cmath>
#include <limits>

namespace {

using ActionStepTesting::ActionStepTest;

class IntroCameras : public ActionStepTest {
protected:
    void SetUp() override {
        ActionStepTest::SetUp();
        // Cleared on every SetUp because tests change endFrame and call SetUp again in mid-test;
        // it is attached only after the base fixture has set up the user.
        mIdle = {};
        mIdle.endFrame = kLoop;
        User().displayObject.transformAnim.data = &mIdle;
        User().displayObject.transformAnim.speedFixed = 0x10000;
    }
    // The idle frame the user's animation plays next.
    s32 IdleFrame() {
        const TransformAnimState& anim = User().displayObject.transformAnim;
        // Frames are 16.16 fixed point and the speed is added before the shift, so a stored frame
        // 12 at speed 0x10000 reads as 13.
        return (anim.frameFixed + anim.speedFixed) >> 16;
    }
    // Runs the intro's start frame and the motion frames; the motion's length.
    int RunIntro(u16 kind) {
        SetKinds(ActionStepTesting::kStepMove, kind, 0, 0, 0);
        Frame();
        EXPECT_EQ(Scene().phaseSubstep, 1) << "the start frame ends in the motion substep";
        // Counts motion frames only, not the start frame. A motion that never ends stops at 2000
        // with phaseStep still 0, which callers must check for themselves.
        int n = 0;
        while (Scene().phaseStep == 0 && n < 2000) {
            Frame();
            n++;
        }
        return n;
    }

    // Must exceed each tested motion plus 4: the alignment wraps by the loop length, so a longer
    // motion would no longer match kLoop - (motion + 4).
    static constexpr u16 kLoop = 1000;
    TransformAnimData mIdle{};
};

// The predicted motion matches the one the camera then plays: the idle loop wraps 4 frames after the camera rests.
TEST_F(IntroCameras, PredictedCamerasAlignTheIdleLoopToTheirRest) {
    struct Case {
        u16 kind;
        const char* name;
    };
    for (const Case& c : {Case{0, "front"}, Case{1, "facing"}, Case{2, "high"}, Case{3, "low"}, Case{6, "swing"}}) {
        SCOPED_TRACE(c.name);
        // Each camera needs a fresh scene; the pair stays balanced with the fixture's own SetUp
        // before the loop and TearDown after it.
        TearDown();
        SetUp();
        const int motion = RunIntro(c.kind);
        ASSERT_EQ(Scene().phaseStep, 1);
        EXPECT_EQ(Scene().phaseSubstep, 0);
        EXPECT_GT(motion, 1);
        // A motion of 30 frames would expect frame 966, which reaches 1000 after 34 more frames.
        EXPECT_EQ(IdleFrame(), kLoop - (motion + 4)) << "motion of " << motion << " frames";
        EXPECT_TRUE(Shown("s4"));
        EXPECT_TRUE(Shown("s12"));
        EXPECT_EQ(Scene().hitCountWaitFrames, 0);
    }
}

TEST_F(IntroCameras, EachCameraEndsOnItsRestingTest) {
    Vec3f aim{};
    // Read once and compared after later resets, which works only because SetUp puts the user back
    // in the same place.
    BattleScene_GetParticipantAimPoint(&User(), &aim);
    const f32 yOffset = sSpeciesModelDimensions[ActionStepTesting::kStepModel].cameraYOffset;
    RunIntro(2);
    EXPECT_LE(Camera()->view.targetPosition.y, aim.y + yOffset + 0.1f);
    TearDown();
    SetUp();
    RunIntro(3);
    EXPECT_GE(Camera()->view.targetPosition.y, aim.y + yOffset - 0.1f);
    TearDown();
    SetUp();
    // Read again after the reset, since the earlier intros changed the idle frame.
    const s32 untouched = IdleFrame();
    RunIntro(4);
    EXPECT_GE(Camera()->view.targetPosition.y, aim.y - 1.0f);
    EXPECT_EQ(IdleFrame(), untouched) << "the below camera aligns nothing";
    TearDown();
    SetUp();
    RunIntro(6);
    EXPECT_FLOAT_EQ(Camera()->perspective.verticalFieldOfView, Scene().verticalFieldOfView);
    TearDown();
    SetUp();
    RunIntro(0);
    EXPECT_LE(Scene().orbitDistance, 0.05f);
}

TEST_F(IntroCameras, FacingCameraTurnsFirstThenPullsInAndKeepsItsEyeAboveTheFloor) {
    SetKinds(ActionStepTesting::kStepMove, 1, 0, 0, 0);
    Frame();
    const s16 goal = static_cast<s16>(User().facingDirection * 14560);
    const f32 startDistance = Scene().distance;
    bool pulledWhileTurning = false;
    int n = 0;
    while (Scene().phaseStep == 0 && n < 2000) {
        // Sampled before the frame and again after it, so the frame that completes the turn is not
        // counted; the pull may begin there.
        const bool turning = Scene().rotationY != goal;
        Frame();
        pulledWhileTurning |= turning && Scene().rotationY != goal && Scene().distance != startDistance;
        EXPECT_GE(Camera()->view.eyePosition.y, 25.0f);
        n++;
    }
    EXPECT_FALSE(pulledWhileTurning);
    EXPECT_EQ(Scene().rotationY, goal);
    EXPECT_EQ(Scene().phaseStep, 1);
}

TEST_F(IntroCameras, CameraHoldsItsStartUntilTheMovesAssetsAreRegistered) {
    // The start frame is followed by 12 frames that hold, so the fourteenth call to Frame is the
    // first that may move the camera.
    mLoadFrames = 12;
    SetKinds(ActionStepTesting::kStepMove, 0, 0, 0, 0);
    Frame();
    const Vec3f eye = Camera()->view.eyePosition;
    const f32 orbit = Scene().orbitDistance;
    for (int i = 0; i < 12; i++) {
        Frame();
        ASSERT_EQ(Scene().phaseStep, 0) << "ended while loading";
        EXPECT_FLOAT_EQ(Camera()->view.eyePosition.x, eye.x);
        EXPECT_FLOAT_EQ(Camera()->view.eyePosition.z, eye.z);
        EXPECT_FLOAT_EQ(Scene().orbitDistance, orbit);
        EXPECT_EQ(Scene().cameraPresetId, 4);
    }
    EXPECT_STREQ(W().Messages().fullText, "s4") << "the intro line stays up";
    Frame();
    EXPECT_LT(Scene().orbitDistance, orbit) << "the motion starts once registered";
}

TEST_F(IntroCameras, ParticipantKeepingItsFrameIsNotAligned) {
    // Either flag alone is enough. The front camera aligns the loop otherwise, so an unchanged
    // frame shows the flag at work.
    for (u16 flag : {u16{0x0002}, u16{0x4000}}) {
        TearDown();
        SetUp();
        User().state.flags = flag;
        const s32 untouched = IdleFrame();
        RunIntro(0);
        EXPECT_EQ(IdleFrame(), untouched) << flag;
    }
}

TEST_F(IntroCameras, AlignmentPutsTheWrapFramesAhead) {
    struct Case {
        u16 loop;
        s32 frames;
        s32 set;
    };
    // The result is the loop minus the remainder of frames by loop: 27 in a loop of 10 leaves 7
    // and gives 3. A remainder of 0 gives the whole loop, 40 or 1, so the result is never 0.
    for (const Case& c : {Case{40, 27, 13}, Case{40, 40, 40}, Case{40, 0, 40}, Case{10, 27, 3}, Case{1, 5, 1}}) {
        mIdle.endFrame = c.loop;
        EXPECT_EQ(BattleAnim_AlignIdleLoopToFrameCount(&User(), c.frames), c.set) << c.loop << " " << c.frames;
        EXPECT_EQ(IdleFrame(), c.set);
    }
}

// An idle loop of no frames, or no animation at all, would divide by zero.
TEST_F(IntroCameras, NoLoopToAlignLeavesTheFrame) {
    Fakes::LogCapture log;
    mIdle.endFrame = 0;
    User().displayObject.transformAnim.frameFixed = 7 << 16;
    // 0 can stand for "not aligned" because a real alignment gives at least 1.
    EXPECT_EQ(BattleAnim_AlignIdleLoopToFrameCount(&User(), 12), 0);
    User().displayObject.transformAnim.data = nullptr;
    EXPECT_EQ(BattleAnim_AlignIdleLoopToFrameCount(&User(), 12), 0);
    EXPECT_EQ(User().displayObject.transformAnim.frameFixed, 7 << 16);
    EXPECT_TRUE(log.Contains("no length"));
    // The intro itself still runs to its end.
    RunIntro(0);
    // The animation pointer is still null here, so the intro must finish without an idle loop.
    EXPECT_EQ(Scene().phaseStep, 1);
}

// A motion that never comes to rest (a height of the ROM's data that is not a number) would be predicted for ever.
TEST_F(IntroCameras, PredictionGivesUpAtItsLimit) {
    Fakes::LogCapture log;
    // Every ordered comparison with NaN is false, so a rest test against this height never
    // succeeds.
    sSpeciesModelDimensions[ActionStepTesting::kStepModel].cameraYOffset = std::numeric_limits<f32>::quiet_NaN();
    SetKinds(ActionStepTesting::kStepMove, 2, 0, 0, 0);
    const s32 untouched = IdleFrame();
    Frame();
    EXPECT_EQ(Scene().phaseSubstep, 1);
    EXPECT_TRUE(log.Contains("did not settle within 10000 frames"));
    EXPECT_EQ(IdleFrame(), untouched);
}

// A seed whose next draw of the effects' sequence has the low 16 bits `low` within [lowFrom, lowTo].
u32 IntroSeedDrawing(u32 lowFrom, u32 lowTo) {
    // Reseeds before each draw, so the returned seed gives the wanted value on the first draw
    // after it is set again. The search itself leaves the generator advanced, and callers must
    // reseed.
    for (u32 seed = 1; seed < (1u << 24); seed++) {
        Port_GuRandomSeed(seed);
        const u32 low = static_cast<u32>(guRandom()) & 0xFFFF;
        if (low >= lowFrom && low <= lowTo) {
            return seed;
        }
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

TEST_F(IntroCameras, RandomIntroTurnsADrawnFourIntoTheFrontCamera) {
    SetKinds(ActionStepTesting::kStepMove, 5, 0, 0, 0);
    Port_GuRandomSeed(IntroSeedDrawing(0xFFFF, 0xFFFF)); // range 4 gives 4 only for the largest draw
    // A value outside the drawn range, so the 0 read below must have been stored by this frame.
    gBattleActionSteps.lastCameraShot = 9;
    Frame();
    EXPECT_EQ(gBattleActionSteps.lastCameraShot, 0);
    EXPECT_FLOAT_EQ(Scene().orbitDistance, 150.0f) << "the front camera's start";
    EXPECT_EQ(Scene().rotationY, 0);
    TearDown();
    SetUp();
    SetKinds(ActionStepTesting::kStepMove, 5, 0, 0, 0);
    // The second quarter of the 16-bit range, which the range of 4 turns into 1.
    Port_GuRandomSeed(IntroSeedDrawing(0x4000, 0x7FFF)); // 1
    Frame();
    EXPECT_EQ(gBattleActionSteps.lastCameraShot, 1);
    EXPECT_EQ(Scene().rotationY, 364) << "the facing camera's start";
    // The motion frames reuse the choice.
    const s32 frames = RunIntro(5);
    EXPECT_EQ(gBattleActionSteps.lastCameraShot, 1);
    EXPECT_GT(frames, 1);
    // Keeps the chosen seed from carrying over into later tests.
    GuRandom::Reset();
}

// Each half requests a different kind from the one it expects, so the starting values can only
// come from the override.
TEST_F(IntroCameras, AirborneActionForcesTheSwingAndFlyingForcesTheFront) {
    User().state.flags = 0x0400;
    SetKinds(ActionStepTesting::kStepMove, 2, 0, 0, 0);
    Frame();
    EXPECT_FLOAT_EQ(Camera()->perspective.verticalFieldOfView, 100.0f) << "the swing starts wide";
    TearDown();
    SetUp();
    Scene().moveEffectKind = EFFECT_KIND_FLY_UP;
    SetKinds(ActionStepTesting::kStepMove, 6, 0, 0, 0);
    Frame();
    EXPECT_FLOAT_EQ(Scene().orbitDistance, 150.0f) << "the front camera starts 150 out";
}

} // namespace
