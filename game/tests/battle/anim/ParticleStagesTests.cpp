/*
 * Checks how Particle_RunStages chooses what to run from the particle's lifecycle value: stage n
 * for value n, and the Otherwise handler for a value outside the stages. The callables of
 * RunThreeStages append a mark to sStagesRan, so the parameterised test clears that string, makes
 * one call and compares the marks, the return value and the lifecycle left behind.
 */
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_stages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string sStagesRan;

void StagesSetUp(Particle* p) {
    sStagesRan += "1";
    Particle_AdvanceLifecycle(p);
}

// Three stages that advance as they run, and an end; what ran is written into sStagesRan.
bool RunThreeStages(Particle* p) {
    return Particle_RunStages(
               p, StagesSetUp,
               [&] {
                   sStagesRan += "2";
                   // Moves the lifecycle from 2 to 3 during the call, so case {2, "2", true, 3}
                   // would read "23" if the next stage ran at once.
                   Particle_AdvanceLifecycle(p);
               },
               [&] { sStagesRan += "3"; })
        .Otherwise([](Particle* q) {
            sStagesRan += "E";
            Particle_MarkInactive(q);
        });
}

struct StageCase {
    s16 lifecycle;
    const char* ran;
    bool stageRan;
    s16 lifecycleAfter;
};

class ParticleStages : public ::testing::TestWithParam<StageCase> {};

TEST_P(ParticleStages, TheLifecycleRunsOneStageAndAnyOtherValueTheEnd) {
    const StageCase c = GetParam();
    Particle p{};
    Particle_InitLifecycle(&p);
    // Set after Particle_InitLifecycle, so that the call sees the value of the case.
    p.lifecycle = c.lifecycle;
    sStagesRan.clear();
    EXPECT_EQ(RunThreeStages(&p), c.stageRan);
    EXPECT_EQ(sStagesRan, c.ran) << "one stage per call, even when it advances";
    EXPECT_EQ(p.lifecycle, c.lifecycleAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticleStages,
                         ::testing::Values(StageCase{1, "1", true, 2}, StageCase{2, "2", true, 3},
                                           StageCase{3, "3", true, 3}, StageCase{4, "E", false, 0},
                                           StageCase{0, "E", false, 0}, StageCase{-1, "E", false, 0}));

TEST(ParticleStagesHeld, AParticleWithoutAnEndStaysPastItsStagesAndAnEmptyStageDoesNothing) {
    Particle p{};
    Particle_InitLifecycle(&p);
    s32 calls = 0;
    for (s16 lifecycle : {2, 3}) {
        p.lifecycle = lifecycle;
        // Value 2 is the nullptr stage and 3 lies past both; without Otherwise nothing marks the
        // particle inactive.
        Particle_RunStages(&p, Particle_AdvanceLifecycle, nullptr);
        EXPECT_EQ(p.lifecycle, lifecycle) << "past the stages and in the empty one nothing changes";
    }
    p.lifecycle = 1;
    Particle_RunStages(&p, [&] { calls++; });
    EXPECT_EQ(calls, 1);
}

} // namespace
