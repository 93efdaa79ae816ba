/*
 * Checks the per-frame upkeep of a battle participant, and the lifecycle and effect-mode functions
 * beside it, on a faked battle. A test arranges roster records, flags or the scene's mode and
 * phase, calls the function under test and reads the outcome back from the participant, its
 * display node and the global effect queue. The queue, the demo stage and the participant pointers
 * are globals that outlive a call, so the fixture calls Game::Reset around every test, and a test
 * that calls the function repeatedly puts the state it watches back by hand.
 */
#include "game/battle/move_anim/participant_upkeep.h"

#include "fakes/MoveAnimWorld.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/demo_state.h"
#include "game/composition/game_modules.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace MoveAnimTesting;

// Each test gets one default creature in slot 0 of both sides. P and Shown reach through mWorld,
// so references taken from them are good only between SetUp and TearDown.
class ParticipantUpkeep : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mWorld = std::make_unique<MoveAnimWorld>();
        for (int side = 0; side < BATTLE_SIDES; side++) {
            mWorld->PutCrin(side, 0, {});
            // Both models start lit and with node bit 0x01 set, so a test can see either being
            // cleared; from a zeroed node those checks would pass without any work being done.
            P(side).displayObject.node.renderFlags = VORPLIN_RENDER_LIT;
            P(side).displayObject.node.flags = 0x01;
        }
        gBattleAnimQueue.battleAnimQueuedResourceListPending = 0;
        gBattleAnimQueue.battleAnimQueuedResourceListId = 0;
    }
    void TearDown() override {
        mWorld.reset();
        Game::Reset();
    }
    ActiveVorplin& P(int side) { return mWorld->P(side); }
    // Slot 0 is fixed here: changing a participant's rosterIndex does not change which record this
    // returns.
    BattleCrin& Shown(int side) { return mWorld->Roster(side).vorplinPicked[0]; }

    std::unique_ptr<MoveAnimWorld> mWorld;
};

// The shown creature's condition drives the status effects: frozen starts list 1 once and unlights the model until
// it thaws or faints; asleep starts list 3 once, and waking ends it.
TEST_F(ParticipantUpkeep, ConditionEffectsStartOnceAndEndWithTheCondition) {
    Shown(0).statusCondition = CRIN_STATUS_FROZEN;
    BattleScene_UpdateParticipantVisuals(&P(0));
    EXPECT_NE(P(0).state.flags & VORPLIN_FLAG_FROZEN_SHOWN, 0);
    EXPECT_EQ(P(0).displayObject.node.renderFlags & VORPLIN_RENDER_LIT, 0);
    EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 1);
    // The request is wiped by hand so that a second one would show. Left at 1, the check after the
    // next update could not tell a repeated request from the first.
    gBattleAnimQueue.battleAnimQueuedResourceListId = 0;
    BattleScene_UpdateParticipantVisuals(&P(0));
    EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 0) << "started once";

    // The condition stays frozen and only the hit points go to 0, so the cleared flag and the
    // returning light come from the faint and not from a cure.
    Shown(0).hp = 0;
    BattleScene_UpdateParticipantVisuals(&P(0));
    EXPECT_EQ(P(0).state.flags & VORPLIN_FLAG_FROZEN_SHOWN, 0) << "a fainted creature shows no freeze";
    EXPECT_NE(P(0).displayObject.node.renderFlags & VORPLIN_RENDER_LIT, 0);

    Shown(1).statusCondition = 2; // two turns of sleep
    BattleScene_UpdateParticipantVisuals(&P(1));
    EXPECT_NE(P(1).state.flags & VORPLIN_FLAG_SLEEP_SHOWN, 0);
    EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 3);
    Shown(1).statusCondition = 0;
    BattleScene_UpdateParticipantVisuals(&P(1));
    EXPECT_EQ(P(1).state.flags & VORPLIN_FLAG_SLEEP_SHOWN, 0) << "woken";
}

// The phase that wakes the acting creature ends the sleep effect itself at its first step, and no other step does.
TEST_F(ParticipantUpkeep, WakingPhaseEndsTheActingSidesSleepAtItsFirstStep) {
    // The record still says asleep and the flag is set in advance, so when the flag goes it is the
    // phase and step that ended it, not a changed condition.
    Shown(0).statusCondition = 1;
    P(0).state.flags = VORPLIN_FLAG_SLEEP_SHOWN;
    mWorld->Scene().phase = 11;
    mWorld->Scene().actingSide = 0;
    // The steps that must keep the flag run first, since step 1 clears it and nothing here would
    // set it again.
    for (s32 step : {2, 6}) {
        mWorld->Scene().phaseStep = step;
        BattleScene_UpdateParticipantVisuals(&P(0));
        EXPECT_NE(P(0).state.flags & VORPLIN_FLAG_SLEEP_SHOWN, 0) << step;
    }
    mWorld->Scene().phaseStep = 1;
    BattleScene_UpdateParticipantVisuals(&P(0));
    EXPECT_EQ(P(0).state.flags & VORPLIN_FLAG_SLEEP_SHOWN, 0);
}

// The fade steps the alpha toward 0 by 30; a creature waiting for its replacement is hidden.
TEST_F(ParticipantUpkeep, FadeStepsDownAndFaintedModelsHide) {
    // 70 is not a multiple of 30, so the third step would overshoot: 70, 40, 10, then 0 and not
    // -20. The fourth frame shows that the alpha then stays at 0.
    P(0).state.alpha = 70;
    std::vector<int> alphas;
    for (int frame = 0; frame < 4; frame++) {
        BattleScene_UpdateParticipantVisuals(&P(0));
        alphas.push_back(P(0).state.alpha);
    }
    EXPECT_EQ(alphas, (std::vector<int>{40, 10, 0, 0}));
    for (u8 faint : {FAINT_WAITING_FOR_REPLACEMENT, FAINT_DEFEAT_PRESENTED}) {
        // Both flags are set again on each pass, because the pass before has cleared them.
        P(1).displayObject.node.flags = 0x01;
        P(1).state.flags = VORPLIN_FLAG_KEEP_UNLIT;
        P(1).state.faintState = faint;
        BattleScene_UpdateParticipantVisuals(&P(1));
        EXPECT_EQ(P(1).displayObject.node.flags & 0x01, 0);
        EXPECT_EQ(P(1).state.flags & VORPLIN_FLAG_KEEP_UNLIT, 0);
    }
}

// Side 1's participant is hidden in the showcase and demo-cut modes, and in the scripted demo's closing stage.
TEST_F(ParticipantUpkeep, SideOneHiddenInShowcaseAndClosingDemo) {
    struct Case {
        s32 mode;
        u8 demoStage;
        bool hidden;
    };
    const Case cases[] = {{SCENE_MODE_TURN, 0, false},
                          {SCENE_MODE_SHOWCASE, 0, true},
                          {11, 0, true},
                          {SCENE_MODE_DEMO_TURN, 5, true},
                          {SCENE_MODE_DEMO_CHOOSE, 4, false}};
    for (const Case& c : cases) {
        mWorld->Scene().mode = c.mode;
        gDemoModes.battleDemoStage = c.demoStage;
        // A hidden case leaves the bit cleared, so it is set again before each case.
        P(1).displayObject.node.flags = 0x01;
        // The update runs for side 0's participant, yet side 1's node is the one examined: the
        // hiding does not need side 1's own update.
        BattleScene_UpdateParticipantVisuals(&P(0));
        EXPECT_EQ((P(1).displayObject.node.flags & 0x01) == 0, c.hidden) << c.mode << " " << int(c.demoStage);
    }
    gDemoModes.battleDemoStage = 0;
}

// Stage 0 takes both participants from the main pool, cleared, each on its side record.
TEST_F(ParticipantUpkeep, LifecycleStageZeroAllocatesBothParticipants) {
    // This buffer backs the main pool and lives only as long as the test, so whatever is allocated
    // from it must be unreachable before the test returns.
    std::vector<u8> area(1 << 20);
    MainPool_Init(area.data(), area.data() + area.size());
    BattleSide sides[2] = {};
    EXPECT_EQ(BattleScene_DispatchLifecycle(0, sides), 0);
    // These stop the test on null, as the lines below dereference both pointers.
    ASSERT_NE(gBattleParticipants.activeVorplin[0], nullptr);
    ASSERT_NE(gBattleParticipants.activeVorplin[1], nullptr);
    EXPECT_EQ(gBattleParticipants.activeVorplin[0]->side, &sides[0]);
    EXPECT_EQ(gBattleParticipants.activeVorplin[1]->side, &sides[1]);
    // The named pointers count from 1 and the array from 0: side 1 is entry 0 and side 2 is entry
    // 1.
    EXPECT_EQ(gBattleParticipants.side1ActiveVorplin, gBattleParticipants.activeVorplin[0]);
    EXPECT_EQ(gBattleParticipants.side2ActiveVorplin, gBattleParticipants.activeVorplin[1]);
    EXPECT_EQ(gBattleParticipants.activeVorplin[1]->animationTimer, 0);
    ASSERT_NE(gBattleParticipants.sideBattleCues[1], nullptr) << "the side cue buffers are attached";
    // The globals go back to the world's participants and the pool is emptied before the buffer is
    // destroyed; otherwise they would still point into freed memory during TearDown.
    gBattleParticipants.activeVorplin[0] = &P(0);
    gBattleParticipants.activeVorplin[1] = &P(1);
    gBattleParticipants.side1ActiveVorplin = &P(0);
    gBattleParticipants.side2ActiveVorplin = &P(1);
    gMemoryPools.memPool = {};
}

} // namespace

namespace {

// Ending an effect mode puts the model back as its transform left it: scale, height, turn, or nothing.
TEST_F(ParticipantUpkeep, EffectModeCleanupRestoresWhatItsTransformChanged) {
    struct Case {
        s32 transform;
        u8 scaleResize;
        f32 expectedScale; // 0: unchanged (2.0)
        f32 expectedY;     // -1: unchanged (50)
        s32 expectedTransform;
    };
    // Transforms 9 and 12 return to scale 0.65, with scaleResize at 0 and 1, while 13 and 16
    // return to 1.0. Transform 10 restores height and turn, 7 changes nothing but its id, and 3 is
    // left running with its id intact.
    const Case cases[] = {
        {9, 0, 0.65f, -1, 0}, {12, 1, 0.65f, -1, 0}, {13, 0, 1.0f, -1, 0}, {16, 0, 1.0f, -1, 0},
        {10, 0, 0, 6.0f, 0},  {7, 0, 0, -1, 0},      {3, 0, 0, -1, 3},
    };
    // Transform 10's expected height of 6 matches the third number of this entry.
    sSpeciesModelDimensions[25] = {8.0f, 20.0f, 6.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        P(0).modelTransformId = c.transform;
        P(0).state.runtime.scaleResize = c.scaleResize;
        // The starting scale, height and turn differ from every restored value, so a value left
        // alone cannot be mistaken for one put back.
        P(0).displayObject.scale = {2.0f, 2.0f, 2.0f};
        P(0).displayObject.position.y = 50.0f;
        P(0).displayObject.rotation.x = 0x100;
        BattleScene_CleanupParticipantEffectMode(&P(0));
        EXPECT_EQ(P(0).modelTransformId, c.expectedTransform);
        EXPECT_EQ(P(0).displayObject.scale.y, c.expectedScale != 0 ? c.expectedScale : 2.0f);
        EXPECT_EQ(P(0).displayObject.position.y, c.expectedY >= 0 ? c.expectedY : 50.0f);
        EXPECT_EQ(P(0).displayObject.rotation.x, c.transform == 10 ? 0 : 0x100);
    }
}

} // namespace
