/*
 * Checks how a participant's body is exchanged for the decoy doll and back while the game keeps
 * running. A swap is spread over frames: one call asks for a model by changing the side's
 * displayModel, later calls wait for its load bit, and then the body takes the new objectType. The
 * tests play the loader by setting that bit themselves. The step counter is shared by both sides,
 * so it is reset before each test.
 */
#include "game/battle/models/model_swaps.h"
#include "game/battle/models/participant_models.h"

#include "fakes/BattleData.h"
#include "game/composition/game_modules.h"
#include "game/records/session_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace BattleTesting;

constexpr s16 kSwapTestSpecies = 25;
constexpr u8 kSwapTestLoaded = 0x10;

class ModelSwaps : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mWorld = std::make_unique<BattleWorld>();
        for (int side = 0; side < BATTLE_SIDES; side++) {
            mWorld->Side(side).displayModel = kSwapTestSpecies;
            mWorld->P(side).displayObject.objectType = kSwapTestSpecies;
            mWorld->P(side).state.model = kSwapTestSpecies;
        }
        // Mode 1 is the one in which swaps may run; a test that needs them refused changes it.
        mWorld->Scene().modeAfterTransition = 1;
        BattleScene_ResetAnimationStep();
    }
    void TearDown() override {
        mWorld.reset();
        Game::Reset();
    }

    ActiveVorplin& P(int side) { return mWorld->P(side); }

    std::unique_ptr<BattleWorld> mWorld;
};

TEST_F(ModelSwaps, BothSidesSwapInTurnAndWaitForTheirLoads) {
    // Flag 0x2000 asks for the doll, and only side 1 has it.
    P(1).state.flags = 0x2000;
    std::vector<s32> answers;
    std::vector<s32> steps;
    for (int frame = 0; frame < 8; frame++) {
        // The loader finishes side 1's model on the fourth frame.
        if (frame == 3) {
            // Set before the call of this frame, so step 3 finds the load finished and moves on to
            // 4, where the counter stays.
            mWorld->Side(1).modelFlags |= kSwapTestLoaded;
        }
        answers.push_back(BattleScene_AdvanceBothOwnerAnimations());
        steps.push_back(mWorld->Scene().modelReloadStep);
    }
    // Side 0 has no swap: its two steps pass a frame each; side 1 asks for the doll and waits for the load.
    EXPECT_EQ(steps, (std::vector<s32>{1, 2, 3, 4, 4, 4, 4, 4}));
    EXPECT_EQ(answers, (std::vector<s32>{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(mWorld->Side(1).displayModel, BATTLE_MODEL_DECOY_DOLL);
    EXPECT_EQ(P(1).displayObject.objectType, BATTLE_MODEL_DECOY_DOLL);
    EXPECT_EQ(mWorld->Side(1).modelFlags & 0x90, 0) << "the load bits are cleared once reloaded";
    EXPECT_EQ(P(0).displayObject.objectType, kSwapTestSpecies);
}

TEST_F(ModelSwaps, NoSwapWithoutTheFlagOrOutsideTheChooseMode) {
    EXPECT_EQ(BattleScene_AdvanceBothOwnerAnimations(), 0);
    P(0).state.flags = 0x2000;
    mWorld->Scene().modeAfterTransition = 2;
    EXPECT_EQ(BattleScene_AdvanceBothOwnerAnimations(), 0);
    // Calls the single-side function directly, so the refusal is checked without the both-sides
    // sequence around it.
    mWorld->Scene().moveEffectKind = EFFECT_KIND_SUBSTITUTE;
    EXPECT_EQ(BattleScene_ReloadModelForFlag2000(&P(0)), 0) << "not while the decoy is being made";
    EXPECT_EQ(mWorld->Scene().modelReloadStep, 0);
}

TEST_F(ModelSwaps, ABrokenDecoyComesBackAsTheRememberedModelAndDropsTheSwapFlags) {
    ActiveVorplin& p = P(0);
    mWorld->Side(0).displayModel = BATTLE_MODEL_DECOY_DOLL;
    p.displayObject.objectType = BATTLE_MODEL_DECOY_DOLL;
    // 0x3801 is 0x2000, 0x1000, 0x0800 and 0x0001 together; the first three must be gone after the
    // swap.
    p.state.flags = 0x3801;
    EXPECT_EQ(BattleScene_ReloadModelForFlag1000(&p), 1);
    EXPECT_EQ(mWorld->Side(0).displayModel, kSwapTestSpecies) << "the remembered model is asked for";
    EXPECT_EQ(BattleScene_ReloadModelForFlag1000(&p), 1) << "waits for the load";
    EXPECT_EQ(p.displayObject.objectType, BATTLE_MODEL_DECOY_DOLL);
    mWorld->Side(0).modelFlags |= kSwapTestLoaded;
    EXPECT_EQ(BattleScene_ReloadModelForFlag1000(&p), 1);
    EXPECT_EQ(p.displayObject.objectType, kSwapTestSpecies);
    EXPECT_EQ(p.state.flags & 0x3800, 0);
    // With 0x1000 cleared there is nothing left to swap, so the answer falls to 0.
    EXPECT_EQ(BattleScene_ReloadModelForFlag1000(&p), 0);
}

} // namespace
