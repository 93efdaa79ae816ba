// The turn's glue between the rules and the phases: the command camera, where the HP display sends the turn, the
// ends of an action, the second action and the camera return, on the rules' world.

#include "game/battle/flow/turn_actions.h"

#include "fakes/BattleRuleTest.h"
#include "fakes/LogCapture.h"
#include "fakes/TrigTables.h"
#include "game/battle/flow/opening.h"
#include "game/battle/participants.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace BattleTesting;

constexpr u8 kPoisoned = CRIN_STATUS_POISONED;

// Each test starts in phase 2 of a turn with side 0 acting. Both creatures know only the
// fixed-damage move and both have chosen it. When a test sets actingSide by hand, or a call flips
// it, the acting and other pointers have to be brought back in step before a later step relies on
// them.
class TurnFlow : public RuleTest {
protected:
    void SetUp() override {
        RuleTest::SetUp();
        TrigTables::Fill();
        // The turn's globals are written directly by several tests (the settled flags, the camera
        // distance), so they are reset here and again in TearDown, and no test sees another's
        // values.
        BattleTurnActions::Reset();
        mWorld->BringIn(0, {.moves = {kMoveSeismicToss, 0, 0, 0}, .nickname = "AL"});
        mWorld->BringIn(1, {.moves = {kMoveSeismicToss, 0, 0, 0}, .nickname = "BO"});
        mWorld->Choose(0, 0);
        mWorld->Choose(1, 0);
        mCamera = std::make_unique<CameraNode>();
        mCamera->perspective.verticalFieldOfView = 30.0f;
        Scene().phase = 2;
        Scene().actingSide = 0;
        // Comes after actingSide is set, because the pointers follow that field.
        BattleScene_UpdateActiveOwnerPointers();
    }
    void TearDown() override {
        // These globals point at the creatures of the current test, so they are cleared before the
        // base class tears down.
        gBattleParticipants.actingVorplin = gBattleParticipants.otherVorplin = nullptr;
        BattleTurnActions::Reset();
        TrigTables::Clear();
        RuleTest::TearDown();
    }

    BattleScene& Scene() { return mWorld->Scene(); }
    BattleCrinRuntime& Rt(int side) { return mWorld->Rt(side); }
    ActiveVorplin& P(int side) { return mWorld->P(side); }
    // Sets both sides' flags alike. A test that wants only one bar at rest calls this with false
    // and then sets that side's flag itself.
    void Settled(bool both) {
        gBattleTurnActions.hpDisplaySettled[0] = gBattleTurnActions.hpDisplaySettled[1] = both ? 1 : 0;
    }

    std::unique_ptr<CameraNode> mCamera;
};

// Where the end of an action's HP display sends the turn, in the order the checks are made.
TEST_F(TurnFlow, TheHpDisplaySendsTheTurnToTheFaintTheFollowUpsOrTheNextAction) {
    // The first fields are the state when the HP bars come to rest, with side 0 acting; the last
    // two are the phase and acting side expected afterwards.
    struct Case {
        const char* what;
        u16 actingHp, otherHp;
        s32 rage, effectKind;
        u8 actingStatus;
        s32 phase;
        u16 actingSide;
    };
    // Each row leaves the conditions of later rows in place, so it also proves the order. In the
    // first row both creatures are at 0 HP with rage, an effect kind and poison pending, yet the
    // user's faint wins and the acting side becomes 1. The rage row expects phase 10, the value
    // held in rageFollowupPhase.
    const Case cases[] = {
        {"the user knocked itself out: its faint, with the sides flipped", 0, 0, 10, 9, kPoisoned, 5, 1},
        {"the target is out: its faint", 40, 0, 10, 9, kPoisoned, 5, 0},
        {"rage builds up before recoil", 40, 40, 10, 9, kPoisoned, 10, 0},
        {"recoil before poison", 40, 40, 0, EFFECT_KIND_RECOIL, kPoisoned, 9, 0},
        {"the user's own poison", 40, 40, 0, 0, kPoisoned, 6, 0},
        {"nothing more: the second action", 40, 40, 0, 0, 0, 3, 1},
    };
    for (const Case& c : cases) {
        // Clears what the previous row left behind. The last row depends on actionPass being 0:
        // with a pass already counted, the turn would end in phase 4 instead of starting the
        // second action in phase 3.
        Scene() = {};
        Scene().mode = SCENE_MODE_TURN;
        Scene().phase = 2;
        Scene().phaseStep = 3;
        Scene().rageFollowupPhase = c.rage;
        Scene().moveEffectKind = c.effectKind;
        Rt(0).hp = c.actingHp;
        Rt(1).hp = c.otherHp;
        Rt(0).statusCondition = c.actingStatus;
        // Side 1 needs a move for the last row. With MOVE_NONE_THIS_TURN and no poison, there
        // would be no second action to start.
        Rt(0).usedMove = Rt(1).usedMove = kMoveSeismicToss;
        // An earlier row may have flipped the acting side, so the pointers are set again for side
        // 0.
        BattleScene_UpdateActiveOwnerPointers();
        Settled(true);
        BattleScene_UpdateDisplayedHpAndTransition();
        EXPECT_EQ(Scene().phase, c.phase) << c.what;
        // The step started at 3, so a 0 here shows that entering the new phase also restarts its
        // steps.
        EXPECT_EQ(Scene().phaseStep, 0) << c.what;
        EXPECT_EQ(Scene().actingSide, c.actingSide) << c.what;
    }
}

TEST_F(TurnFlow, TheResolutionWaitsForBothHpBarsToSettle) {
    Rt(1).hp = 0;
    Settled(false);
    // Only the acting side's bar is at rest. The target's is still moving, so its 0 HP must not
    // lead to the faint phase yet.
    gBattleTurnActions.hpDisplaySettled[0] = 1;
    BattleScene_ResolveDisplayedHpCompletion();
    EXPECT_EQ(Scene().phase, 2) << "one bar still moving";
    Settled(true);
    BattleScene_ResolveDisplayedHpCompletion();
    EXPECT_EQ(Scene().phase, 5);
    EXPECT_EQ(Scene().actingSide, 0) << "the target faints opposite the acting side";
}

// The first action's end starts the second one (resolving it) or ends the turn.
TEST_F(TurnFlow, TheFirstActionsEndStartsTheSecondActionOrEndsTheTurn) {
    // Read before the call, because starting the second action already takes the damage off, not
    // some later phase.
    const u16 hpBefore = Rt(0).hp;
    BattleScene_CompleteActionPhase();
    EXPECT_EQ(Scene().phase, 3);
    EXPECT_EQ(Scene().actingSide, 1);
    EXPECT_EQ(Scene().actionPass, 1);
    EXPECT_EQ(Rt(0).hp, hpBefore - 50) << "side 1's fixed-damage move resolved at the second action's start";

    BattleScene_CompleteActionPhase();
    EXPECT_EQ(Scene().phase, 4) << "the second pass ends the turn";

    // A target that made no move and takes no residual damage: nothing follows.
    Scene().phase = 2;
    // Back to the first pass. Left at 1, the count alone would end the turn and the check below
    // would say nothing about the missing move.
    Scene().actionPass = 0;
    Scene().actingSide = 0;
    Rt(1).usedMove = MOVE_NONE_THIS_TURN;
    BattleScene_UpdateActiveOwnerPointers();
    BattleScene_CompleteActionPhase();
    EXPECT_EQ(Scene().phase, 4);
}

// The counterpart of the case above: again side 1 made no move, but its poison is enough to earn
// it the second pass, which then goes to the residual display and skips any move.
TEST_F(TurnFlow, ACreatureThatMadeNoMoveButIsPoisonedGetsAPassOfItsOwn) {
    Rt(1).usedMove = MOVE_NONE_THIS_TURN;
    Rt(1).statusCondition = kPoisoned;
    BattleScene_InitTurnPresentation(mCamera.get());
    BattleScene_CompleteActionPhase();
    EXPECT_EQ(Scene().phase, 3);
    EXPECT_EQ(Scene().actingSide, 1);
    EXPECT_EQ(Scene().actionPass, 1);
    // The pass has moved to side 1, which is the poisoned one, so the pointers must follow before
    // the residual step looks at the acting creature.
    BattleScene_UpdateActiveOwnerPointers();
    EXPECT_EQ(BattleScene_PrepareResidualStatusPresentation(), 1);
    EXPECT_EQ(Scene().phase, 35) << "only its residual damage is shown";
}

// Both made no move and both are poisoned: each gets one residual pass, then the turn ends instead of handing the
// pass back and forth for ever.
TEST_F(TurnFlow, TwoResidualOnlyPassesEndTheTurnInsteadOfAlternatingForEver) {
    // Must exist before the calls below, since it has to catch the line logged by the second of
    // them.
    Fakes::LogCapture log;
    for (int side = 0; side < 2; side++) {
        Rt(side).usedMove = MOVE_NONE_THIS_TURN;
        Rt(side).statusCondition = kPoisoned;
    }
    BattleScene_InitTurnPresentation(mCamera.get());
    BattleScene_CompleteActionPhase();
    ASSERT_EQ(Scene().phase, 3);
    ASSERT_EQ(Scene().actingSide, 1);
    BattleScene_UpdateActiveOwnerPointers();
    // Side 1's pass ends here. Side 0 is poisoned and made no move, so by the rule for side 1 it
    // would qualify for a pass again; having had one already, it gets none and the acting side
    // stays 1.
    BattleScene_CompleteActionPhase();
    EXPECT_EQ(Scene().phase, 4) << "side 0 already had its pass";
    EXPECT_EQ(Scene().actingSide, 1);
    EXPECT_TRUE(log.Contains("already had its action pass"));
}

TEST_F(TurnFlow, ASwitchInsteadOfAMoveBringsTheOtherSidesCreatureInOrEndsTheTurn) {
    Rt(0).usedMove = MOVE_NONE_THIS_TURN;
    P(1).state.faintState = FAINT_SWITCH_CHOSEN;
    BattleScene_EndActingSideAction();
    EXPECT_EQ(Scene().phase, 3);
    EXPECT_EQ(Scene().actingSide, 1);
    EXPECT_EQ(Scene().actionPass, 1);

    Scene().actionPass = 0;
    Scene().actingSide = 0;
    // With the switch taken away and the pass count back at 0, nothing is left for side 1 to do,
    // so the same call ends the turn.
    P(1).state.faintState = 0;
    BattleScene_UpdateActiveOwnerPointers();
    BattleScene_EndActingSideAction();
    EXPECT_EQ(Scene().phase, 4);
}

TEST_F(TurnFlow, TheActionsIntroStepTurnsIntoAWithdrawOrASendOut) {
    struct Case {
        u8 faintState;
        // The result is 1 when the action became a switch and 0 when the move goes ahead, in which
        // case the phase stays 2.
        s32 result, phase;
    };
    const Case cases[] = {{0, 0, 2}, {FAINT_SWITCH_CHOSEN, 1, 11}, {FAINT_WAITING_FOR_REPLACEMENT, 1, 18}};
    for (const Case& c : cases) {
        Scene().phase = 2;
        P(0).state.faintState = c.faintState;
        EXPECT_EQ(BattleScene_TryStartSwitchAction(), c.result) << int(c.faintState);
        EXPECT_EQ(Scene().phase, c.phase) << int(c.faintState);
        // The clip mask is expected in all three cases, including the one where no switch starts.
        EXPECT_EQ(P(0).state.cameraClipMask, 0x1FFE);
    }
}

// Runs each kind through both entry points. In this table no kind enters a phase at both: those
// caught before the launch leave the impact check at 2, and the other way round.
TEST_F(TurnFlow, EffectKindsEnterTheirPhaseBeforeTheLaunchOrBeforeTheImpact) {
    struct Case {
        s32 kind;
        u8 moveFailed;
        s32 launch, impact; // the phase afterwards, 2 for none
    };
    // Here the kind and the phase it enters before the impact are the same number, 23.
    constexpr s32 kDrain = 23;
    // A failed move without a kind enters phase 8, just as EFFECT_KIND_NO_EFFECT does. Recoil
    // stays at 2 in both columns because its phase, 9, is entered only after the HP display.
    const Case cases[] = {
        {EFFECT_KIND_HEAL, 0, 21, 2},          {EFFECT_KIND_FULLY_PARALYSED, 0, 31, 2},
        {EFFECT_KIND_FIELD, 0, 7, 2},          {EFFECT_KIND_FLY_UP, 0, 12, 2},
        {EFFECT_KIND_DIG, 0, 13, 2},           {EFFECT_KIND_CHARGE, 0, 14, 2},
        {EFFECT_KIND_TRANSFORM, 0, 15, 2},     {EFFECT_KIND_CANNOT_ACT, 0, 17, 2},
        {EFFECT_KIND_SUBSTITUTE, 0, 25, 2},    {EFFECT_KIND_STORING, 0, 27, 2},
        {EFFECT_KIND_NOTHING, 0, 28, 2},       {EFFECT_KIND_RESET, 0, 29, 2},
        {EFFECT_KIND_SELF_DESTRUCT, 0, 30, 2}, {EFFECT_KIND_STATUS, 0, 2, 22},
        {EFFECT_KIND_NO_EFFECT, 0, 2, 8},      {EFFECT_KIND_CRASH, 0, 2, 16},
        {EFFECT_KIND_SELF_HIT, 0, 2, 20},      {kDrain, 0, 2, 23},
        {EFFECT_KIND_LOWER_STAT, 0, 2, 26},    {EFFECT_KIND_DISABLE, 0, 2, 32},
        {EFFECT_KIND_NONE, 1, 2, 8},           {EFFECT_KIND_NONE, 0, 2, 2},
        {EFFECT_KIND_RECOIL, 0, 2, 2},         {EFFECT_KIND_MULTI_HIT, 0, 2, 2},
    };
    for (const Case& c : cases) {
        for (const bool launch : {true, false}) {
            Scene().phase = 2;
            // Set again for each call, not once per row, because a call that enters a phase clears
            // the kind.
            Scene().moveEffectKind = c.kind;
            gBattleRecords.battleTurnFlags.moveFailed = c.moveFailed;
            const s32 moved =
                launch ? BattleScene_TryEnterEffectPhaseBeforeLaunch() : BattleScene_TryEnterEffectPhaseBeforeImpact();
            const s32 want = launch ? c.launch : c.impact;
            EXPECT_EQ(Scene().phase, want) << c.kind << (launch ? " launch" : " impact");
            EXPECT_EQ(moved, want != 2 ? 1 : 0) << c.kind;
            if (want != 2) {
                EXPECT_EQ(Scene().moveEffectKind, 0) << "the full form clears the kind";
            }
        }
    }
}

TEST_F(TurnFlow, TheCommandCameraSwingsUpToItsPitchThenTheFirstActionStarts) {
    gBattleTurnActions.turnCameraDistance = 600.0f;
    sArenaCenter = {0.0f, 10.0f, 0.0f};
    Scene().phase = 1;
    Scene().phaseStep = 0;
    BattleScene_InitTurnPresentation(mCamera.get());
    EXPECT_EQ(Scene().phaseStep, 1);
    EXPECT_FLOAT_EQ(Scene().distance, 600.0f);
    EXPECT_FLOAT_EQ(mCamera->view.targetPosition.y, 10.0f);
    // The init call above has already moved on to step 1. Going back to 0 lets the phase function
    // run from its own first step.
    Scene().phaseStep = 0;
    int frames = 0;
    // The limit of 400 keeps a camera that never arrives from hanging the test; the phase check
    // after the loop then fails.
    for (; Scene().phase == 1 && frames < 400; frames++) {
        BattleScene_PhaseCommand(mCamera.get());
    }
    EXPECT_EQ(Scene().phase, 2);
    EXPECT_EQ(Scene().phaseStep, 0);
    EXPECT_EQ(Scene().rotationX, 3640);
    EXPECT_GT(frames, 10) << "ten frames of the reset step first";
    EXPECT_EQ(P(0).state.cameraClipMask, 0x2E36) << "outside the scripted demo the clip values widen";
    EXPECT_GT(mCamera->perspective.verticalFieldOfView, 30.0f);

    // The scripted demo keeps its clip values.
    Scene().mode = SCENE_MODE_DEMO_TURN;
    Scene().phase = 1;
    Scene().phaseStep = 0;
    // Without this the camera would start the second run already at the 3640 it reached in the
    // first.
    Scene().rotationX = 0;
    for (frames = 0; Scene().phase == 1 && frames < 400; frames++) {
        BattleScene_PhaseCommand(mCamera.get());
    }
    EXPECT_EQ(Scene().phase, 2);
    EXPECT_EQ(P(0).state.cameraClipMask, 0x1FFE);
    // A global that TearDown in this class does not restore, so it is put back here.
    sArenaCenter = {};
}

// Style 1 survives only when no replacement is awaited and the turn is not the scripted demo;
// otherwise the plain wipe, 0, is used. The mode afterwards is the choosing mode that belongs to
// the turn mode: ordinary, attract or scripted.
TEST_F(TurnFlow, TheCameraReturnPicksItsWipeAndTheModeAfterIt) {
    struct Case {
        const char* what;
        s32 mode;
        u16 style;
        u8 faintState;
        u16 wantStyle;
        s32 wantMode;
    };
    const Case cases[] = {
        {"an ordinary turn: the strip wipe", SCENE_MODE_TURN, 1, 0, 1, SCENE_MODE_CHOOSE},
        {"a send-out return: the plain wipe", SCENE_MODE_TURN, 2, 0, 0, SCENE_MODE_CHOOSE},
        {"a replacement to choose: the plain wipe", SCENE_MODE_TURN, 1, FAINT_WAITING_FOR_REPLACEMENT, 0,
         SCENE_MODE_CHOOSE},
        {"the attract demo", SCENE_MODE_ATTRACT_TURN, 1, 0, 1, SCENE_MODE_ATTRACT_CHOOSE},
        {"the scripted demo", SCENE_MODE_DEMO_TURN, 1, 0, 0, SCENE_MODE_DEMO_CHOOSE},
    };
    for (const Case& c : cases) {
        Scene().mode = c.mode;
        Scene().transitionStyle = c.style;
        Scene().phaseStep = 0;
        // The awaited replacement is on side 1, the side that is not acting, and still changes the
        // wipe.
        P(1).state.faintState = c.faintState;
        // Any value but 0 would do: it shows that the camera return clears the last command.
        P(0).state.selectedCommandOption = 3;
        BattleScene_BeginCameraReturnTransition();
        EXPECT_EQ(Scene().transitionStyle, c.wantStyle) << c.what;
        EXPECT_EQ(Scene().transitionStep, 1) << c.what;
        EXPECT_EQ(Scene().modeAfterTransition, c.wantMode) << c.what;
        EXPECT_EQ(Scene().phaseStep, 1) << c.what;
        EXPECT_EQ(P(0).state.selectedCommandOption, 0u) << c.what;
    }
}

} // namespace
