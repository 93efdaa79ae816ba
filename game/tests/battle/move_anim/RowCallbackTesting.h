#pragma once

// The move animation's row callbacks and services on the battle of MoveAnimWorld.h: both participants of model 25
// using one move, its cue record, and what the effect queue was last asked for.

#include "fakes/MoveAnimWorld.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace MoveAnimTesting {

inline constexpr u8 kRowMove = BattleTesting::kMoveTackle;
inline constexpr s32 kRowCue = 5;
inline constexpr s32 kRowEntry = 7;
inline constexpr s32 kChargeCue = 170;
inline constexpr u8 kRowTrack = 9;
inline constexpr s32 kNoRequest = -1;

// One battle for each case of the row callbacks' and services' tables: participant 0 is the user, 1 the other.
class RowCallbacks : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override {
        mWorld.reset();
        Game::Reset();
    }
    // A new battle: both participants of model 25 using the row move, nothing queued, every table as the ROM left it.
    void Fresh() {
        mWorld.reset();
        Game::Reset();
        mWorld = std::make_unique<MoveAnimWorld>();
        for (int side = 0; side < BATTLE_SIDES; side++) {
            P(side).state.runtime.usedMove = kRowMove;
            mWorld->PutCrin(side, 0, {});
        }
        sChargeMoveCues[kRowMove - 1] = kChargeCue;
        NothingQueued();
    }
    ActiveVorplin& P(int side) { return mWorld->P(side); }
    MovePresentationCue& Cue(int side, s32 index) { return mWorld->Cue(side, index); }
    MovePresentationCue& MoveCue(int side, u8 move = kRowMove) { return mWorld->Cue(side, move - 1); }

    static void NothingQueued() {
        gBattleAnimQueue.battleAnimQueuedMoveId = kNoRequest;
        gBattleAnimQueue.battleAnimQueuedEffectList = kNoRequest;
        gBattleAnimQueue.battleAnimQueuedAlternateMoveId = kNoRequest;
        gBattleAnimQueue.battleAnimQueuedAlternateList = kNoRequest;
        gBattleAnimQueue.battleAnimQueuedResourceListId = 0;
        gBattleAnimQueue.battleAnimCurrentOwner = nullptr;
    }
    // The main channel's request: (list kind, entry or move).
    static std::pair<s32, s32> Main() {
        return {gBattleAnimQueue.battleAnimQueuedEffectList, gBattleAnimQueue.battleAnimQueuedMoveId};
    }
    static std::pair<s32, s32> Alternate() {
        return {gBattleAnimQueue.battleAnimQueuedAlternateList, gBattleAnimQueue.battleAnimQueuedAlternateMoveId};
    }

    std::unique_ptr<MoveAnimWorld> mWorld;
};

} // namespace MoveAnimTesting
