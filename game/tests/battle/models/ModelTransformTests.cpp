/*
 * Runs battle model transforms frame by frame and checks where they leave the creature model, its
 * ball, its afterimage copies and the camera. The fixture builds a two-sided world, fills the trig
 * tables and loads the tuning constants before a transform is ticked. Most tests go through
 * RunToEnd, which starts a transform by id, ticks it until the participant's modelTransformId
 * returns to 0 and lets a callback look at the state after each tick. Transforms that hold until
 * told otherwise are ticked by hand instead.
 */
#include "game/battle/models/afterimages.h"
#include "game/battle/models/model_transforms.h"

#include "fakes/BattleData.h"
#include "fakes/TrigTables.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace BattleTesting;

// Both sides use this one model id, so a test that edits its dimensions row changes the standing
// height of either participant at its next placement.
constexpr s16 kTransformTestModel = 25;

// The tuning constants are globals outside the world, so SetUp writes them for each test and
// TearDown zeroes them again.
class ModelTransforms : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        TrigTables::Fill();
        mWorld = std::make_unique<BattleWorld>();
        // The second figure, 20, is what the sinking test below multiplies by 2.5 to get its
        // expected depth of 50.
        sSpeciesModelDimensions[kTransformTestModel] = {10.0f, 20.0f, 0.0f, 0.0f};
        for (int side = 0; side < BATTLE_SIDES; side++) {
            ActiveVorplin& p = mWorld->P(side);
            p.displayObject.objectType = kTransformTestModel;
            p.displayObject.scale = {1.0f, 1.0f, 1.0f};
            BattleScene_PositionParticipantModel(&p);
            // Written after the placement call, so the tests start from this yaw whatever the
            // placement left. Facing 1 gives 0x4000, and facing -1 gives -0x4000, which is 0xC000
            // in 16 bits.
            p.displayObject.rotation.y = static_cast<s16>(p.facingDirection * 0x4000);
        }
        // The ROM's sway constants: a thrust, a light damping and gains that let a rise reach its top.
        sModelTransformConstants[0] = 2.0f;
        sModelSwayDamping = 0.01f;
        sOwnerSwayGains[0] = sOwnerSwayGains[1] = 0.05f;
        sBallSwayGains[0] = sBallSwayGains[1] = 0.05f;
        sMove107ApproachSpeeds[0] = 0.1f;
        sMove107ApproachSpeeds[1] = 0.08f;
        sModelSpinBrakingFactor = 0.9;
    }
    // The world goes before the final Game::Reset, the reverse of the order in SetUp.
    void TearDown() override {
        sModelTransformConstants[0] = sModelTransformConstants[1] = 0.0f;
        sModelSwayDamping = 0.0f;
        sOwnerSwayGains[0] = sOwnerSwayGains[1] = sBallSwayGains[0] = sBallSwayGains[1] = 0.0f;
        sMove107ApproachSpeeds[0] = sMove107ApproachSpeeds[1] = 0.0f;
        sModelSpinBrakingFactor = 0.0;
        mWorld.reset();
        TrigTables::Clear();
        Game::Reset();
    }

    // The reference points into mWorld, so it must not be kept beyond TearDown.
    ActiveVorplin& P(int side = 0) { return mWorld->P(side); }

    // Starts transform `id` on the side and ticks until it ends; the frames it ran, or -1 past the limit.
    int RunToEnd(int side, s32 id, int limit, const std::function<void(int)>& perFrame = {}) {
        // Whatever a test wants to find changed by the start of the transform has to be set before
        // RunToEnd is called, since the start and the first tick happen inside it.
        ActiveVorplin_SetModelTransform(&P(side), id, 0);
        for (int frame = 1; frame <= limit; frame++) {
            BattleAnim_TickModelTransform(side);
            // The callback runs after the tick but before the end check, so it also sees the frame
            // on which the transform cleared its id. A callback that wants running frames only has
            // to test modelTransformId itself.
            if (perFrame) {
                perFrame(frame);
            }
            // Id 0 means that no transform runs. Frames count from 1, so a transform that ends on
            // its very first tick returns 1.
            if (P(side).modelTransformId == 0) {
                return frame;
            }
        }
        // Callers compare the result with a positive number, so a transform that never ends fails
        // the test instead of hanging it.
        return -1;
    }

    std::unique_ptr<BattleWorld> mWorld;
};

TEST_F(ModelTransforms, BallThrowFallsOutOfSightAndRestsAtExactlyZero) {
    for (int side = 0; side < BATTLE_SIDES; side++) {
        SCOPED_TRACE(side);
        DisplayObject& ball = P(side).vorpBall;
        // Set beforehand so that the check on frame 1 proves that the start of the throw clears
        // the bit.
        ball.node.renderFlags = 0x20;
        // Higher than any height in the throw, so the first running frame replaces it.
        f32 lowest = 1e9f;
        const int frames = RunToEnd(side, 1, 400, [&](int frame) {
            if (frame == 1) {
                EXPECT_EQ(ball.node.flags & 1, 1) << "shown at the start";
                EXPECT_EQ(ball.position.x, side == 0 ? 35.0f : -35.0f);
                EXPECT_EQ(ball.position.z, -250.0f);
                EXPECT_EQ(ball.node.renderFlags & 0x20, 0);
            }
            // The closing frame is left out: the id is 0 by then and the ball has been put at its
            // rest height, which would say nothing about the frames on which it was visible.
            if (P(side).modelTransformId != 0) {
                lowest = std::min(lowest, ball.position.y);
            }
        });
        // Rejects both the -1 of a timeout and a throw that ends before it has moved.
        ASSERT_GT(frames, 2);
        EXPECT_GE(lowest, 0.0f) << "never shown below the floor";
        EXPECT_EQ(ball.position.y, 0.0f);
        EXPECT_EQ(ball.node.flags & 1, 0) << "hidden once down";
        EXPECT_EQ(P(side).modelTransform.rotation.y, 0.0f);
    }
}

TEST_F(ModelTransforms, BallLandingComesDownFromAboveAndRestsAtTwoAndAHalf) {
    for (int side = 0; side < BATTLE_SIDES; side++) {
        SCOPED_TRACE(side);
        DisplayObject& ball = P(side).vorpBall;
        const int frames = RunToEnd(side, 2, 400, [&](int frame) {
            if (frame == 1) {
                // Facing 1 on side 0 gives -150 and facing -1 on side 1 gives 150, so the ball
                // comes down on its own side.
                EXPECT_EQ(ball.position.x, P(side).facingDirection * -150.0f);
                EXPECT_EQ(ball.position.y, 100.0f);
                EXPECT_EQ(ball.node.flags & 1, 1);
            }
        });
        ASSERT_GT(frames, 2);
        // The comparison is exact, so the landing has to set the rest height itself; stopping at
        // whatever height the last step of the fall reached would fail.
        EXPECT_EQ(ball.position.y, 2.5f);
        EXPECT_EQ(ball.rotation.x, 0);
        // The literal 0xC000 is the int 49152, while the stored yaw is a signed 16-bit -16384.
        // Without the cast the two would never compare equal.
        EXPECT_EQ(ball.rotation.y, side == 0 ? 0x4000 : static_cast<s16>(0xC000));
        EXPECT_EQ(ball.rotation.z, 0);
    }
}

TEST_F(ModelTransforms, RisesEndAtTheirHeightAboveTheStandingHeight) {
    // Heights are measured from the ground height, so a top of 800 over a groundY of 30 means a
    // world height of at least 830.
    struct Case {
        const char* what;
        s32 id;
        f32 groundY;
        f32 top;
        // True when the transform keeps its id after reaching the top and goes on holding the
        // pose.
        bool staysSet;
    };
    const Case cases[] = {
        {"move 19 on the ground", 3, 0.0f, 800.0f, false},
        {"move 19 standing above the ground", 3, 30.0f, 800.0f, false},
        {"move 127 holds its upper pose", 14, 0.0f, 300.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to change before the placement call below, which puts the model at its standing
        // height for the rise to start from.
        sSpeciesModelDimensions[kTransformTestModel].groundY = c.groundY;
        ActiveVorplin& p = P(0);
        BattleScene_PositionParticipantModel(&p);
        ActiveVorplin_SetModelTransform(&p, c.id, 0);
        int frame = 0;
        f32 before = 0.0f;
        // RunToEnd does not fit here, because transform 14 keeps its id. The loop therefore also
        // stops when the timer reaches 2, the state in which that transform holds its pose. The
        // frame cap turns a stuck rise into a failure.
        while (frame < 2000 && p.modelTransformId != 0 && p.modelTransformTimer != 2) {
            // Holds the height before the latest tick. Together with the check after it, this pins
            // the end to the first tick at or past the top: for move 19, before < 800 <= now.
            before = p.displayObject.position.y - c.groundY;
            BattleAnim_TickModelTransform(0);
            frame++;
        }
        ASSERT_LT(frame, 2000);
        EXPECT_LT(before, c.top) << "not ended before reaching the top";
        EXPECT_GE(p.displayObject.position.y - c.groundY, c.top);
        EXPECT_EQ(p.modelTransform.rotation.y, 0.0f);
        EXPECT_EQ(p.modelTransformId, c.staysSet ? c.id : 0);
        if (c.staysSet) {
            // A copy, not a reference; otherwise the comparison after the extra tick would set the
            // position against itself.
            const Vec3f held = p.displayObject.position;
            BattleAnim_TickModelTransform(0);
            EXPECT_EQ(p.displayObject.position.y, held.y) << "the upper pose stays";
        }
        EXPECT_EQ(p.afterimages[0].displayObject.node.flags & 1, 0);
        BattleScene_ResetParticipantModelFlags(&p);
    }
}

TEST_F(ModelTransforms, OrbitingCopiesLastSixtyFramesAfterTheStartFrame) {
    ActiveVorplin& p = P(1);
    const int frames = RunToEnd(1, 7, 200, [&](int frame) {
        if (frame == 1) {
            for (const VorplinAfterimage& copy : p.afterimages) {
                EXPECT_EQ(copy.displayObject.node.flags & 1, 1);
            }
            // The outer copies start at equal angles on either side, each four times the orbit
            // speed of 910 that is checked after the run.
            EXPECT_EQ(p.afterimages[1].orbitAngle, 3640);
            EXPECT_EQ(p.afterimages[2].orbitAngle, -3640);
        }
    });
    EXPECT_EQ(frames, 61);
    // Sixty frames at 5 each would add 300, so an expected 60 shows that the fade stops at a level
    // and does not run on with the orbit.
    EXPECT_EQ(p.afterimages[0].displayObject.alpha, 60) << "faded in by 5 a frame";
    EXPECT_EQ(p.afterimages[0].orbitSpeed, 910);
    for (const VorplinAfterimage& copy : p.afterimages) {
        EXPECT_EQ(copy.displayObject.node.flags & 1, 0);
    }
}

TEST_F(ModelTransforms, AnIdPastTheTableIsClearedOnItsFirstFrame) {
    // Id 16 is a working transform in the tests below, so 17 probes right behind it, 40 lies well
    // past it and -1 checks the lower bound.
    for (s32 id : {17, 40, -1}) {
        SCOPED_TRACE(id);
        ActiveVorplin& p = P(0);
        const Vec3f before = p.displayObject.position;
        ActiveVorplin_SetModelTransform(&p, id, 5);
        BattleAnim_TickModelTransform(0);
        EXPECT_EQ(p.modelTransformId, 0);
        EXPECT_EQ(p.modelTransformTimer, 0);
        EXPECT_EQ(p.displayObject.position.x, before.x);
    }
    // Sides outside the two and missing participants are left alone.
    BattleAnim_TickModelTransform(2);
    // Nothing is compared after these two calls; they pass by returning. A side of -1 used as an
    // index would reach in front of the participants.
    BattleAnim_TickModelTransform(-1);
}

TEST_F(ModelTransforms, ShrinkEndsAtOnceOnAnAlreadyShrunkModel) {
    ActiveVorplin& p = P(0);
    // The model already stands at the shrunk scale, so the first tick has nothing left to do and
    // must end the transform without showing the copies.
    p.displayObject.scale = {0.65f, 0.65f, 0.65f};
    EXPECT_EQ(RunToEnd(0, 9, 5), 1);
    EXPECT_EQ(p.afterimages[0].displayObject.node.flags & 1, 0) << "no copies shown";

    // The second run starts from full size on the same participant, which works because the first
    // run cleared its id.
    p.displayObject.scale = {1.0f, 1.0f, 1.0f};
    // Keeps the smallest scale seen, since the copies are hidden again by the time the run is
    // over.
    f32 copyScale = 1.0f;
    const int frames =
        RunToEnd(0, 9, 500, [&](int) { copyScale = std::min(copyScale, p.afterimages[1].displayObject.scale.y); });
    ASSERT_GT(frames, 1);
    EXPECT_LT(copyScale, 0.75f) << "the copies shrank";
    // The end scale is only bounded, not fixed: it has to stop strictly between 0.65 and 0.8.
    EXPECT_LT(p.displayObject.scale.y, 0.8f);
    EXPECT_GT(p.displayObject.scale.y, 0.65f);
    EXPECT_EQ(p.afterimages[0].displayObject.node.flags & 1, 0) << "hidden at the end";
}

TEST_F(ModelTransforms, HitReactionsSettleAtTheirBaseScale) {
    struct Case {
        const char* what;
        s32 id;
        u8 scaleResize;
        // The scale the model has before the reaction and must have again after it.
        f32 base;
        int frames; // 0: any
        bool squashes;
    };
    const Case cases[] = {
        {"squish", 15, 0, 1.0f, 0, true},
        {"squish on a shrunk creature", 15, 1, 0.65f, 0, true},
        // No wrap effect runs: its ratio stays 1 and the reaction only waits out its frames.
        {"move 20 ends on its 151st frame", 16, 0, 1.0f, 151, false},
        {"move 20 on a shrunk creature", 16, 1, 0.65f, 151, false},
        {"move 96 squash restores the kept scale", 13, 0, 1.0f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveVorplin& p = P(0);
        // The flag and the scale have to agree: 1 goes with 0.65 and 0 with 1.0. The reaction must
        // settle at the scale belonging to the flag.
        p.state.runtime.scaleResize = c.scaleResize;
        p.displayObject.scale = {c.base, c.base, c.base};
        // Latched over the whole run: one frame with different x and y scales is enough. The
        // squash is gone at the end, so looking at the last frame alone would miss it.
        bool squashed = false;
        const int frames = RunToEnd(
            0, c.id, 1000, [&](int) { squashed = squashed || p.displayObject.scale.y != p.displayObject.scale.x; });
        ASSERT_GT(frames, 1);
        if (c.frames != 0) {
            EXPECT_EQ(frames, c.frames);
        }
        EXPECT_EQ(squashed, c.squashes);
        // All three axes are compared exactly, so a rounding remainder left by the squash would
        // fail, even one too small to see.
        EXPECT_EQ(p.displayObject.scale.x, c.base);
        EXPECT_EQ(p.displayObject.scale.y, c.base);
        EXPECT_EQ(p.displayObject.scale.z, c.base);
    }
}

TEST_F(ModelTransforms, WaveRideEndsWhenItsCounterReaches200AndRestoresTheStandingHeight) {
    // Any height other than 0 will do; it tells a return to the standing height from a plain reset
    // to zero.
    sSpeciesModelDimensions[kTransformTestModel].groundY = 12.0f;
    ActiveVorplin& p = P(0);
    BattleScene_PositionParticipantModel(&p);
    EXPECT_EQ(RunToEnd(0, 10, 400), 200);
    EXPECT_EQ(p.displayObject.position.y, 12.0f);
    EXPECT_EQ(p.displayObject.rotation.x, 0);
}

TEST_F(ModelTransforms, SpinsComeBackToTheStandingYaw) {
    struct Case {
        const char* what;
        s32 id;
        int side;
    };
    const Case cases[] = {{"move 66 on side 0", 4, 0}, {"move 66 on side 1", 4, 1}, {"move 91 sinks", 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveVorplin& p = P(c.side);
        BattleScene_PositionParticipantModel(&p);
        // Two of the cases run on side 1, so place and yaw are put back before each spin.
        // Otherwise the sinking case would start from wherever the spin before it stopped.
        p.displayObject.rotation.y = static_cast<s16>(p.facingDirection * 0x4000);
        ASSERT_GT(RunToEnd(c.side, c.id, 2000), 3);
        EXPECT_EQ(p.displayObject.rotation.y, static_cast<s16>(p.facingDirection * 0x4000));
        EXPECT_EQ(p.afterimages[0].displayObject.node.flags & 1, 0);
        if (c.id == 5) {
            // The depth is 2.5 times the 20 in the dimensions row, so the model has to end at -50
            // or lower.
            EXPECT_LE(p.displayObject.position.y, -2.5f * 20.0f) << "under ground";
        }
    }
}

TEST_F(ModelTransforms, DashSwingsOutAndComesBackToItsSpot) {
    ActiveVorplin& p = P(0);
    // Side 0 stands at x = -150, so adding 150 gives the distance from its spot: at x = -100 the
    // model is 50 away.
    f32 farthest = 0.0f;
    const int frames = RunToEnd(
        0, 6, 1000, [&](int) { farthest = std::max(farthest, std::abs(p.displayObject.position.x + 150.0f)); });
    ASSERT_GT(frames, 2);
    EXPECT_GT(farthest, 40.0f) << "swings out along its yaw";
    EXPECT_EQ(p.displayObject.position.x, -150.0f);
    EXPECT_EQ(p.displayObject.position.z, 0.0f);
}

TEST_F(ModelTransforms, YawWindowHoldsAcrossTheWrap) {
    struct Case {
        // The call turns the yaw by subtracting the step and then tests the new yaw, not the one
        // it started from.
        s16 start, step, target;
        s32 inWindow;
    };
    // Traced for the last case: 0x10 - 0x100 is -0xF0, the target 0xFF80 is -0x80 in 16 bits, and
    // the window (-0x180, -0x80] contains -0xF0. For the negative step, 0x10 + 0x20 is 0x30, which
    // lies in [0x20, 0x40).
    const Case cases[] = {
        {0x100, 0x100, 0, 1},                       // lands on the target
        {0x100, 0x80, 0, 0},                        // short of it
        {0x10, 0x100, 0x200, 0},                    // outside (target - step, target]
        {0x10, static_cast<s16>(-0x20), 0x20, 1},   // a negative step turns the other way: [target, target - step)
        {0x10, 0x100, static_cast<s16>(0xFF80), 1}, // across 0 / 65535
    };
    for (const Case& c : cases) {
        ActiveVorplin& p = P(0);
        p.displayObject.rotation.y = c.start;
        EXPECT_EQ(BattleAnim_ApproachAngleAndCheckThreshold(&p, c.step, c.target), c.inWindow)
            << c.start << " step " << c.step << " target " << c.target;
        // The subtraction is done in int; the cast wraps the result the way the stored 16-bit yaw
        // does. The yaw moves whether or not the window was hit.
        EXPECT_EQ(p.displayObject.rotation.y, static_cast<s16>(c.start - c.step));
    }
}

TEST_F(ModelTransforms, TossRollsTheCameraUntilTheUserIsRestored) {
    // The view looks along z with y up, so a roll about the view direction moves the up vector
    // only within the x and y plane.
    CameraNode camera{};
    camera.view.eyePosition = {0.0f, 0.0f, 0.0f};
    camera.view.targetPosition = {0.0f, 0.0f, 100.0f};
    camera.view.upDirection = {0.0f, 1.0f, 0.0f};
    mWorld->Scene().camera = &camera;
    ActiveVorplin& p = P(0);
    // Transform 8 does not end by itself, so it is ticked a fixed number of times instead of
    // through RunToEnd.
    ActiveVorplin_SetModelTransform(&p, 8, 0);
    for (int i = 0; i < 30; i++) {
        BattleAnim_TickModelTransform(0);
    }
    EXPECT_EQ(p.modelTransformId, 8) << "waits for the battle flow";
    // For an up vector of length 1, a y below 0.99 means a roll of more than about 8 degrees.
    EXPECT_LT(camera.view.upDirection.y, 0.99f) << "rolled about the view direction";
    // The roll must turn the up vector without stretching it; z can be left out because the view
    // runs along that axis.
    EXPECT_NEAR(camera.view.upDirection.x * camera.view.upDirection.x +
                    camera.view.upDirection.y * camera.view.upDirection.y,
                1.0f, 1e-3f);
    // This call ends the transform and also has to undo the roll, bringing the up vector back to
    // exactly 1.
    BattleAnim_ResetOwnerFacingAndExitStatusIdle(&p);
    EXPECT_EQ(p.modelTransformId, 0);
    EXPECT_EQ(camera.view.upDirection.y, 1.0f);
    // The camera is a local variable, so the scene has to let go of it before the test returns.
    mWorld->Scene().camera = nullptr;
}

} // namespace
