/*
 * Plays a move's action step by step on the fixture's two participants and checks the order and
 * spacing of messages, the camera shots, the repeats of a hit series and the HP that the action
 * leaves. A test picks the treatment kinds with SetKinds, changes the scene or the participants,
 * then advances with Frame, RunStep or RunAction and reads the result from the scene and the
 * fixture's trace. Row 19 is replaced with a counter, so repeats can be counted without their real
 * animation. Some tests begin directly in a later step by writing phaseStep, so the state that
 * step reads must be set by hand.
 */
#include "ActionStepTesting.h"

#include "game/battle/move_anim/state_rows.h"

#include "game/models/model_animation_events.h"

#include "fakes/LogCapture.h"

#include <limits>

namespace {

using ActionStepTesting::ActionStepTest;

// A row entry is a plain function pointer and can't capture the fixture, so the count lives in a
// global that SetUp zeroes before every test.
int gRow19Entries = 0;
void CountRow19(ActiveVorplin*) {
    gRow19Entries++;
}

class ActionSteps : public ActionStepTest {
protected:
    void SetUp() override {
        ActionStepTest::SetUp();
        gRow19Entries = 0;
        W().SetRow(19, {&CountRow19}, {});
    }
    // The target's runtime HP after the hit; its shown (roster) HP steps down to it.
    void Hit(u16 hp) { Target().state.runtime.hp = hp; }
    u16 ShownHp(ActiveVorplin& p) { return ActiveVorplin_GetRosterCrin(&p)->hp; }
};

TEST_F(ActionSteps, NormalHitShowsItsMessagesInOrderAndSettlesTheHpBeforeTheTurnMovesOn) {
    SetKinds(ActionStepTesting::kStepMove, 0, 1, 0, 0);
    EmptySlot(13);
    Hit(80);
    // RunAction gives up after 4000 frames, so the phase is checked first: a stuck action would
    // otherwise show only as a large frame count.
    const int frames = RunAction();
    ASSERT_NE(Scene().phase, 2) << "the action never ended";
    EXPECT_LT(frames, 400);
    EXPECT_EQ(ShownHp(Target()), 80);
    // The intro line, the move's name, the use line, then the hit and the pending line 30 frames after it.
    const int intro = FrameOf("show s4"), name = FrameOf("show s12"), use = FrameOf("show s1");
    const int hit = FrameOf("show s0"), after = FrameOf("show s6");
    ASSERT_GT(intro, 0);
    EXPECT_LT(intro, name);
    EXPECT_LT(name, use);
    EXPECT_LT(use, hit);
    EXPECT_EQ(after - hit, 30);
    EXPECT_FALSE(Shown("s13")) << "an empty slot 13 is skipped";
    // Every step is passed in order, each leaving with substep 0.
    for (const char* step : {"1.0", "2.0", "3.0", "4.0"}) {
        // FrameOf gives -1 for a state that was not traced, and the first frame counts as 1, so a
        // value above 0 means the step was reached.
        EXPECT_GT(FrameOf(step), 0) << step;
    }
    EXPECT_EQ(Scene().hitReactionKind, HIT_REACTION_NORMAL);
}

// A hit animation that loops (or never advances) would hold the reaction for ever.
TEST_F(ActionSteps, HitAnimationThatNeverEndsHoldsTheReactionOnlySoLong) {
    Fakes::LogCapture log;
    SetKinds(ActionStepTesting::kStepMove, 0, 0, 0, 0);
    Hit(70);
    RunStep(0);
    RunStep(1);
    RunStep(2);
    RunStep(3);
    // The animation carries the id of the target's hit cue and has 100 frames, but its speed is 0,
    // so it can't reach its end and the reaction has to stop waiting by its own bound.
    TransformAnimData loop{};
    loop.endFrame = 100;
    Target().displayObject.transformAnim.animationId = W().Cue(1, BATTLE_CUE_HIT).id;
    Target().displayObject.transformAnim.data = &loop;
    Target().displayObject.transformAnim.speedFixed = 0;
    RunAction();
    // The data is a local of this test while the participant belongs to the fixture's world, so
    // the pointer is cleared before the local goes away.
    Target().displayObject.transformAnim.data = nullptr;
    EXPECT_NE(Scene().phase, 2);
    EXPECT_TRUE(log.Contains("waited 300 frames on the hit animation"));
    EXPECT_EQ(ShownHp(Target()), 70);
}

TEST_F(ActionSteps, ReactionMessagesFollowTheirKindsTiming) {
    struct Case {
        u8 reaction;
        const char* first;
        const char* second;
        int gap; // frames from the first line to the second
        const char* third;
        int gap2;
    };
    const Case cases[] = {
        {HIT_REACTION_NORMAL, "s0", "s6", 30, nullptr, 0},
        {HIT_REACTION_CRITICAL, "s3", "s0", 30, "s6", 20},
        {HIT_REACTION_SIDE_EFFECT, "s3", "s0", 20, "s6", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reaction);
        // A new world for each case also empties the trace. FrameOf returns the first match, so
        // lines left by an earlier case would be measured instead of this one's.
        TearDown();
        SetUp();
        SetKinds(ActionStepTesting::kStepMove, 0, 0, 0, 0);
        Hit(90);
        RunStep(0);
        RunStep(1);
        RunStep(2);
        RunStep(3);
        ASSERT_EQ(Scene().phaseStep, 4);
        // The kind is written after step 4 is entered but before its first frame has run, so the
        // reaction sees it from the start. For the critical case s3 then comes at start + 1, s0 at
        // start + 31 and s6 at start + 51.
        Scene().hitReactionKind = c.reaction;
        W().Messages().fullText[0] = '\0';
        const int start = FrameOf("4.0");
        RunAction();
        ASSERT_NE(Scene().phase, 2);
        const int first = FrameOf(std::string("show ") + c.first);
        const int second = FrameOf(std::string("show ") + c.second);
        EXPECT_EQ(first, start + 1);
        EXPECT_EQ(second - first, c.gap);
        if (c.third != nullptr) {
            EXPECT_EQ(FrameOf(std::string("show ") + c.third) - second, c.gap2);
        }
        EXPECT_TRUE(Shown("s13")) << "slot 13 holds text, so it is shown before the end";
        EXPECT_EQ(ShownHp(Target()), 90);
    }
}

TEST_F(ActionSteps, FourHitSeriesRepeatsThreeTimesAndReactsToEveryHit) {
    SetKinds(ActionStepTesting::kStepMove, 0, 0, 0, 0);
    Scene().moveEffectKind = EFFECT_KIND_MULTI_HIT;
    gMoveEffects.multihitCount = 3;
    Hit(60);
    RunStep(0);
    RunStep(1);
    EXPECT_EQ(gBattleActionSteps.totalHits, 3);
    RunStep(2);
    EXPECT_EQ(gRow19Entries, 3) << "the repeat row is entered for the counts 3, 2 and 1";
    EXPECT_EQ(Scene().moveEffectKind, EFFECT_KIND_NONE);
    EXPECT_EQ(gBattleActionSteps.remainingHits, 3) << "the count is back for the reactions";
    RunStep(3);
    Scene().hitReactionKind = HIT_REACTION_MULTI_HIT_END;
    RunAction();
    ASSERT_NE(Scene().phase, 2);
    int waits = 0;
    // The trace gets a line only when the state changes, so a wait counts once however many frames
    // it lasts.
    for (const std::string& line : Trace()) {
        waits += line.ends_with(" 4.1") ? 1 : 0;
    }
    EXPECT_EQ(waits, 3) << "one wait after each of the first three hits";
    EXPECT_TRUE(Shown("s10"));
    EXPECT_EQ(ShownHp(Target()), 60);
}

TEST_F(ActionSteps, MissFlaggedByTheRulesStopsTheRepeats) {
    SetKinds(ActionStepTesting::kStepMove, 0, 0, 0, 0);
    Scene().moveEffectKind = EFFECT_KIND_MULTI_HIT;
    gMoveEffects.multihitCount = 3;
    RunStep(0);
    RunStep(1);
    gBattleRecords.battleTurnFlags.moveFailed = 1;
    RunStep(2);
    EXPECT_EQ(gRow19Entries, 0);
    EXPECT_EQ(Scene().phaseStep, 3);
}

TEST_F(ActionSteps, DecoyDollTakesFifteenFramesPerHit) {
    Target().displayObject.objectType = MODEL_DECOY_DOLL;
    sSpeciesModelDimensions[MODEL_DECOY_DOLL] = SpeciesModelDimensions{20.0f, 30.0f, 0.0f, 5.0f};
    // The cue's counter is 80, well above the 15 frames expected below, so a wait taken from the
    // cue would fail the count.
    W().Cue(1, ActionStepTesting::kStepMove - 1).frameCounter = 80;
    Scene().phaseStep = 4;
    Scene().hitReactionKind = HIT_REACTION_MULTI_HIT_END;
    gBattleActionSteps.remainingHits = 1;
    Frame();
    ASSERT_EQ(Scene().phaseSubstep, 1);
    int n = 0;
    while (Scene().phaseSubstep == 1 && n < 100) {
        Frame();
        n++;
    }
    EXPECT_EQ(n, 15);
    // TearDown clears the dimensions of the fixture's own model only, so this entry is cleared
    // here.
    sSpeciesModelDimensions[MODEL_DECOY_DOLL] = {};
}

// A hit whose cue waits on the model while the user has no animation would wait for a negative number of frames,
// which the frame counter never reaches.
TEST_F(ActionSteps, HitOfNoLengthStillLeadsToTheNextHit) {
    Fakes::LogCapture log;
    // Cues are numbered from 0 and moves from 1, so move 33 uses cue 32. With currentFrame at 10
    // and no animation to give a length, the wait comes to -10, the number the log must name.
    MovePresentationCue& cue = W().Cue(1, ActionStepTesting::kStepMove - 1);
    cue.frameCounter = BATTLE_CUE_WAIT_FOR_MODEL;
    cue.currentFrame = 10;
    Scene().phaseStep = 4;
    Scene().hitReactionKind = HIT_REACTION_MULTI_HIT_END;
    gBattleActionSteps.remainingHits = 1;
    for (int i = 0; i < 20 && Scene().phaseSubstep != 2; i++) {
        Frame();
    }
    EXPECT_EQ(Scene().phaseSubstep, 2);
    EXPECT_TRUE(log.Contains("lasts -10 frames"));
}

TEST_F(ActionSteps, UserMoveOutsideTheCueRecordReadsAsAnEmptyCue) {
    // Move 0 less 1 gives cue -1, which lies before the first cue.
    User().state.runtime.usedMove = 0;
    Scene().phaseStep = 4;
    Scene().hitReactionKind = HIT_REACTION_MULTI_HIT_END;
    gBattleActionSteps.remainingHits = 1;
    for (int i = 0; i < 20 && Scene().phaseSubstep != 2; i++) {
        Frame();
    }
    EXPECT_EQ(Scene().phaseSubstep, 2);
}

TEST_F(ActionSteps, MoveOutsideTheStepTableGivesKindsZeroAndSaysSo) {
    Fakes::LogCapture log;
    // The lookup still has to return a usable record for these numbers, since callers read its
    // kinds without a null check. 166 is the first number past the table; 165, tried below, is
    // still inside it.
    for (s32 move : {166, 200, 255, -1}) {
        const BattleActionStepKinds* kinds = BattleScene_GetActionStepKinds(move);
        EXPECT_EQ(kinds->intro, 0) << move;
        EXPECT_EQ(kinds->use, 0) << move;
        EXPECT_EQ(kinds->travel, 0) << move;
        EXPECT_EQ(kinds->reaction, 0) << move;
    }
    EXPECT_EQ(log.Count("action step table"), 1u) << "logged once";
    SetKinds(165, 1, 2, 3, 4);
    EXPECT_EQ(BattleScene_GetActionStepKinds(165)->reaction, 4);
    // A whole action of such a move plays with the default treatments.
    User().state.runtime.usedMove = 200;
    Hit(95);
    RunAction();
    EXPECT_NE(Scene().phase, 2);
}

TEST_F(ActionSteps, UseKindFiveDrawsOnceAndKeepsTheShotWhileItsAnimationRuns) {
    SetKinds(ActionStepTesting::kStepMove, 0, 5, 0, 0);
    RunStep(0);
    RunStep(1);
    // 77 is outside the range of shots 0 to 3, so it shows whether a draw has happened yet.
    gBattleActionSteps.lastCameraShot = 77;
    // The shot is drawn when it starts, after 20 frames, and not again.
    for (int i = 0; i < 19; i++) {
        Frame();
    }
    EXPECT_EQ(gBattleActionSteps.lastCameraShot, 77);
    Frame();
    const s32 drawn = gBattleActionSteps.lastCameraShot;
    EXPECT_GE(drawn, 0);
    EXPECT_LE(drawn, 3);
    RunStep(2);
    EXPECT_EQ(gBattleActionSteps.lastCameraShot, drawn);
}

TEST_F(ActionSteps, TargetsTravelKindSixRepeatsTheLastShot) {
    SetKinds(ActionStepTesting::kStepMove, 0, 0, 6, 0);
    Scene().phaseStep = 3;
    gBattleActionSteps.lastCameraShot = 2; // below
    Frame();
    EXPECT_EQ(gBattleActionSteps.lastCameraShot, 2);
    // Only the number is kept, because the SetUp below replaces the camera that it came from.
    const f32 belowEye = Camera()->view.eyePosition.y;
    TearDown();
    SetUp();
    SetKinds(ActionStepTesting::kStepMove, 0, 0, 6, 0);
    Scene().phaseStep = 3;
    gBattleActionSteps.lastCameraShot = 1; // above
    Frame();
    EXPECT_GT(Camera()->view.eyePosition.y, belowEye);
}

TEST_F(ActionSteps, UserShotChoicesFollowTheMovesUseKind) {
    struct Case {
        u16 use;
        s32 fovEase;
    };
    for (const Case& c : {Case{4, 1}, Case{1, 0}, Case{9, 0}}) {
        SetKinds(ActionStepTesting::kStepMove, 0, c.use, 0, 0);
        // 7 is neither of the expected values, so a call that leaves the field alone fails the
        // check.
        Scene().easeFovAfterUserShot = 7;
        BattleCamera_PlayMoveUserShot(Camera());
        EXPECT_EQ(Scene().easeFovAfterUserShot, c.fovEase) << c.use;
    }
    BattleCamera_StoreShotIndex(5);
    gBattleActionSteps.lastCameraShot = 3;
    // An index of 5 leaves the stored shot as it was, while 2 is stored as given. After 4 the
    // stored shot must still be one of 0 to 3, so 4 itself must not end up there.
    BattleCamera_StoreShotIndex(5);
    EXPECT_EQ(gBattleActionSteps.lastCameraShot, 3);
    BattleCamera_StoreShotIndex(2);
    EXPECT_EQ(gBattleActionSteps.lastCameraShot, 2);
    BattleCamera_StoreShotIndex(4);
    EXPECT_LE(gBattleActionSteps.lastCameraShot, 3);
}

} // namespace
