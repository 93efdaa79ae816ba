#include "ActionStepTesting.h"

#include "game/battle/participant_cues.h"

namespace {

using ActionStepTesting::ActionStepTest;

// A whole action through the phase dispatcher, from the intro to the phase the turn moves on to.
class ActionPhaseTraces : public ActionStepTest {
protected:
    void SetUp() override {
        ActionStepTest::SetUp();
        SetKinds(ActionStepTesting::kStepMove, 0, 0, 0, 0);
    }
    // Runs until the turn has left phase `phase` (having entered it), at most `limit` frames.
    void RunThrough(s32 phase, int limit = 3000) {
        bool entered = false;
        RunPhasesWhile(
            [&] {
                entered |= Scene().phase == phase;
                return !entered || Scene().phase == phase;
            },
            limit);
        ASSERT_TRUE(entered) << "phase " << phase << " never came";
    }
    bool Saw(const std::string& state) const { return FrameOf(state) >= 0; }
};

TEST_F(ActionPhaseTraces, MissAgainstAnAirborneTargetFramesItFromBelow) {
    Target().state.flags = VORPLIN_FLAG_AIRBORNE;
    gBattleRecords.battleTurnFlags.moveFailed = 1;
    RunThrough(8);
    EXPECT_NE(Scene().phase, 8) << "the miss ends";
    EXPECT_EQ(gBattleActionSteps.lastCameraShot, 2) << "framed from below, remembered as shot 2";
    EXPECT_TRUE(Saw("3.0")) << "the miss comes at the travel step";
    EXPECT_FALSE(Saw("4.0")) << "no reaction";
    EXPECT_EQ(FrameOf("8:0.0"), FrameOf("3.0") + 1) << "the travel step's first frame hands over";
    EXPECT_EQ(FrameOf("3:0.0") - FrameOf("show s0"), 50) << "the miss line stays 50 frames, then the second action";
    EXPECT_TRUE(Shown("s0"));
}

TEST_F(ActionPhaseTraces, HealWhoseAnimationEndsEarlySkipsItsMessages) {
    Scene().moveEffectKind = EFFECT_KIND_HEAL;
    RunThrough(21);
    EXPECT_TRUE(Saw("21:4.0")) << "straight to the closing";
    EXPECT_FALSE(Saw("21:2.0"));
    EXPECT_FALSE(Saw("21:3.0"));
    EXPECT_FALSE(Shown("s3"));
    EXPECT_FALSE(Saw("3.0")) << "a heal goes before the launch";
}

TEST_F(ActionPhaseTraces, HealWhoseAnimationRunsShowsTheHealLine) {
    Scene().moveEffectKind = EFFECT_KIND_HEAL;
    // A frozen user's move animation is timed by the frame counter, so it does not end at once.
    User().state.flags = VORPLIN_FLAG_FROZEN_SHOWN;
    RunThrough(21);
    EXPECT_TRUE(Saw("21:3.0"));
    EXPECT_TRUE(Shown("s3"));
}

TEST_F(ActionPhaseTraces, ExplosionPresentsTheTargetsFaintFirstOnlyWhenItIsKnockedOut) {
    struct Case {
        u16 targetHp;
        u16 actingSideInFaint; // the faint phase presents the participant opposite the acting side
    };
    for (const Case& c : {Case{40, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.targetHp);
        TearDown();
        SetUp();
        Scene().moveEffectKind = EFFECT_KIND_SELF_DESTRUCT;
        User().state.runtime.hp = 0;
        Target().state.runtime.hp = c.targetHp;
        RunThrough(30);
        EXPECT_EQ(Scene().phase, 5);
        EXPECT_EQ(Scene().actingSide, c.actingSideInFaint);
        EXPECT_EQ(ActiveVorplin_GetRosterCrin(&Target())->hp, c.targetHp) << "the target's bar settled first";
    }
}

} // namespace
