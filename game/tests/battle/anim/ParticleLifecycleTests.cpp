/*
 * Checks the small per-particle helpers that behaviours call once a frame: timers, counters, frame
 * animators, guarded setters and the copy to a display object. They keep their progress in the
 * particle itself, so a test makes one with Fresh(), calls a helper repeatedly and compares the
 * results call by call. Helpers that finish return 1, and some of them also move the lifecycle on,
 * which in turn resets the animation state. No pool is needed because the particles are local
 * variables.
 */
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A particle as a fresh spawn leaves it, outside any pool.
Particle Fresh() {
    // Particle_InitLifecycle follows the zeroing because a fresh particle is not all zero: the
    // tests below rely on its lifecycle being 1.
    Particle p{};
    Particle_InitLifecycle(&p);
    return p;
}

TEST(ParticleTimers, TheDelayTimerFiresOnTheNthCallAndIgnoresANewLengthUntilThen) {
    Particle p = Fresh();
    std::vector<s32> results;
    // The first call stores the length 3 and counts at once, so the third call fires. The 9s
    // arrive while the timer is running and are ignored.
    for (s16 n : {3, 9, 9}) {
        results.push_back(Particle_TickDelayTimer(&p, n));
    }
    EXPECT_EQ(results, (std::vector<s32>{0, 0, 1}));
    EXPECT_EQ(p.delayTimer, 0);
    EXPECT_EQ(Particle_TickDelayTimer(&p, 1), 1) << "a new wait starts after it fired";
    // A length of 0 fires on the first call, as 1 does, and does not wait forever.
    EXPECT_EQ(Particle_TickDelayTimer(&p, 0), 1);
}

TEST(ParticleTimers, ThePhaseTimerFiresOneCallLaterThanTheDelayTimer) {
    Particle p = Fresh();
    std::vector<s32> results;
    for (int i = 0; i < 4; i++) {
        // With length 3 the first call just stores it and the next three count down, so call 4
        // fires. The 7s are ignored while it runs.
        results.push_back(Particle_TickPhaseTimer(&p, i == 0 ? 3 : 7));
    }
    EXPECT_EQ(results, (std::vector<s32>{0, 0, 0, 1}));
    // This timer rests at -1 and not at 0, so that 0 can still be a running value. A length of 0
    // therefore fires at once.
    EXPECT_EQ(p.phaseTimer, -1);
    EXPECT_EQ(Particle_TickPhaseTimer(&p, 0), 1);
}

TEST(ParticleTimers, TheDelayStepAdvancesTheLifecycleWhenItFires) {
    Particle p = Fresh();
    EXPECT_EQ(Particle_TickDelayAndAdvanceLifecycle(&p, 2), 0);
    EXPECT_EQ(p.lifecycle, 1);
    EXPECT_EQ(Particle_TickDelayAndAdvanceLifecycle(&p, 2), 1);
    EXPECT_EQ(p.lifecycle, 2);
}

// values and results hold one entry per call. From 10 in steps of 4 the counter goes 6, 2 and then
// 0, because 2 - 4 would pass the floor and is held there. A start already below the floor, such
// as -5, is raised to it and counts as finished.
struct CounterCase {
    s16 start;
    s16 floor;
    s16 step;
    std::vector<s16> values;
    std::vector<s32> results;
};

class ParticleCounters : public ::testing::TestWithParam<CounterCase> {};

TEST_P(ParticleCounters, Param0RunsDownToItsFloorAndStaysThere) {
    const CounterCase c = GetParam();
    Particle p = Fresh();
    p.param0 = c.start;
    std::vector<s16> values;
    std::vector<s32> results;
    for (size_t i = 0; i < c.values.size(); i++) {
        results.push_back(Particle_StepParam0DownTo(&p, c.floor, c.step));
        values.push_back(p.param0);
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(results, c.results);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticleCounters,
                         ::testing::Values(CounterCase{10, 0, 4, {6, 2, 0, 0}, {0, 0, 1, 1}},
                                           CounterCase{0, 0, 1, {0}, {1}}, CounterCase{1, 0, 1, {0}, {1}},
                                           CounterCase{-5, 0, 1, {0}, {1}}, CounterCase{3, 1, 5, {1}, {1}}));

TEST(ParticleCountersToZero, TheToZeroStepsAdvanceOnlyWhenTheyFinish) {
    Particle p = Fresh();
    p.countdown = 2;
    // 2 becomes 1 and nothing else changes; the next call reaches 0, returns 1 and moves the
    // lifecycle from 1 to 2.
    EXPECT_EQ(Particle_Countdown_TickToZeroAndStepState(&p), 0);
    EXPECT_EQ(p.lifecycle, 1);
    EXPECT_EQ(Particle_Countdown_TickToZeroAndStepState(&p), 1);
    EXPECT_EQ(p.lifecycle, 2);
    EXPECT_EQ(p.countdown, 0);
}

struct AnimatorCase {
    const char* name;
    // One shared signature lets a single test body drive every animator: first and last frame,
    // step, calls per frame, loops.
    s32 (*animate)(Particle*, s16, s16, s16, s16, s16);
    s16 first, last, step, period, loops;
    std::vector<int> frames; // after each call until it finishes
    int finalLifecycle;
};

class FrameAnimators : public ::testing::TestWithParam<AnimatorCase> {};

TEST_P(FrameAnimators, FramesMoveEveryPeriodAndTheFinishingCallReturnsOne) {
    const AnimatorCase c = GetParam();
    Particle p = Fresh();
    std::vector<int> frames;
    s32 done = 0;
    // The limit of 40 turns an animator that never finishes into a failed check instead of a hang.
    // The longest case takes 9 calls.
    for (int call = 0; call < 40 && done == 0; call++) {
        done = c.animate(&p, c.first, c.last, c.step, c.period, c.loops);
        frames.push_back(p.textureFrame);
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(p.lifecycle, c.finalLifecycle);
}

// With period 2 "Forward" shows each frame for two calls and needs one more to report the end,
// still on frame 3. The ping-pong cases finish on the very call that returns to the first frame,
// and show each turning frame once. Despite its name,
// Particle_AnimateFramesForwardAndAdvanceLifecycle also runs back down. A final lifecycle of 2
// marks the animators that advance it.
INSTANTIATE_TEST_SUITE_P(
    Animators, FrameAnimators,
    ::testing::Values(
        AnimatorCase{"Forward", Particle_AnimateFramesForwardLooped, 0, 3, 1, 2, 1, {0, 0, 1, 1, 2, 2, 3, 3, 3}, 1},
        AnimatorCase{
            "ForwardAdvance", Particle_AnimateFramesForwardLoopedThenAdvance, 0, 2, 1, 1, 2, {0, 1, 2, 0, 1, 2, 2}, 2},
        AnimatorCase{"Reverse", Particle_AnimateFramesReverseLooped, 3, 1, 1, 1, 0, {3, 2, 1, 1}, 1},
        AnimatorCase{"PingPong", Particle_AnimateFramesPingPong, 0, 2, 1, 1, 1, {0, 1, 2, 1, 0}, 1},
        AnimatorCase{"PingPongAdvance",
                     Particle_AnimateFramesForwardAndAdvanceLifecycle,
                     0,
                     2,
                     1,
                     1,
                     2,
                     {0, 1, 2, 1, 0, 1, 2, 1, 0},
                     2},
        AnimatorCase{"ReverseFirst", Particle_AnimateFramesReverseAndAdvanceLifecycle, 4, 2, 2, 1, 1, {4, 2, 4}, 2}),
    [](const ::testing::TestParamInfo<AnimatorCase>& c) { return std::string(c.param.name); });

TEST(FrameAnimatorLoops, APingPongWithLoopsBelowZeroNeverFinishes) {
    Particle p = Fresh();
    // A trip from 0 to 3 and back is 6 calls, so 200 calls cover more than 30 trips.
    for (int call = 0; call < 200; call++) {
        ASSERT_EQ(Particle_AnimateFramesPingPong(&p, 0, 3, 1, 1, -1), 0);
    }
}

TEST(FrameAnimatorLoops, AdvancingTheLifecycleRestartsAnAnimationAtItsFirstFrame) {
    Particle p = Fresh();
    for (int call = 0; call < 3; call++) {
        // Three calls at period 1 show 5, 6 and 7, which leaves the animation halfway when the
        // lifecycle changes.
        Particle_AnimateFramesForwardLooped(&p, 5, 9, 1, 1, 3);
    }
    ASSERT_EQ(p.textureFrame, 7);
    Particle_AdvanceLifecycle(&p);
    Particle_AnimateFramesForwardLooped(&p, 5, 9, 1, 1, 3);
    EXPECT_EQ(p.textureFrame, 5);
}

TEST(ParticleCheckedSetters, AFailedSpawnOrNullIsLeftAloneWithoutAFault) {
    // A failed allocation is marked by a special pointer that is not null, so a null test alone
    // would let it through. Both are tried, and a setter that wrote through either would crash or
    // corrupt memory.
    for (Particle* none : {PARTICLE_ALLOC_FAILED, static_cast<Particle*>(nullptr)}) {
        Particle_SetFieldOffsetACIfNotSentinel(none, 1);
        Particle_SetFieldOffsetA6IfNotSentinel(none, 1);
        Particle_SetFieldOffsetA8IfNotSentinel(none, 1);
        Particle_SetFieldOffsetAAIfNotSentinel(none, 1);
        Particle_SetScratchBChecked(none, 1);
        Particle_SetParam1Checked(none, 1);
        Particle_SetByteParam0Checked(none, 1);
        Particle_SetFieldOffsetCFIfNotSentinel(none, 1);
        Particle_SetFieldOffsetCEIfNotSentinel(none, 1);
        Particle_SetPrimAlphaIfNotSentinel(none, 1);
    }
    Particle p = Fresh();
    // Some setters are named by field offset; the checks below tie A6 to param0 and CE to
    // byteParam2.
    Particle_SetFieldOffsetA6IfNotSentinel(&p, 12);
    Particle_SetPrimAlphaIfNotSentinel(&p, 34);
    Particle_SetFieldOffsetCEIfNotSentinel(&p, 56);
    EXPECT_EQ(p.param0, 12);
    EXPECT_EQ(p.prim_a, 34);
    EXPECT_EQ(p.byteParam2, 56);
}

TEST(ParticleTransform, ADisplayObjectFollowsTheParticleAndKeepsItsRotationWhenAsked) {
    for (bool keepRotation : {false, true}) {
        DisplayObject model{};
        model.rotation = {1, 2, 3};
        Particle p = Fresh();
        p.displayObject = &model;
        // Different powers of ten show which parts were summed: y is 2 + 20 + 200 = 222, and a
        // missing part would change one digit.
        p.origin = {1.0f, 2.0f, 3.0f};
        p.positionOffset = {10.0f, 20.0f, 30.0f};
        p.motionOffset = {100.0f, 200.0f, 300.0f};
        p.rotation = {7, 8, 9};
        p.scale = 2.0f;
        p.prim_a = 77;
        if (keepRotation) {
            p.flags |= PARTICLE_FLAG_KEEP_ROTATION;
        }
        Particle_UpdateWorldTransform(&p);
        EXPECT_EQ(model.position.y, 222.0f);
        EXPECT_EQ(model.scale.z, 2.0f);
        EXPECT_EQ(model.alpha, 77);
        // With the flag set the model keeps its own 2; otherwise it takes the particle's 8.
        // Position, scale and alpha follow the particle either way.
        EXPECT_EQ(model.rotation.y, keepRotation ? 2 : 8);
    }
}

TEST(ParticleEffectState, SetAndClearedAsTheBattleAsks) {
    BattleAnim_SetEffectState(5);
    EXPECT_EQ(BattleAnim_GetEffectState(), 5);
    BattleAnim_ClearEffectState();
    // Read from the global directly, so the check does not rest on the getter.
    EXPECT_EQ(gBattleAnimQueue.battleAnimEffectState, 0);
}

} // namespace
