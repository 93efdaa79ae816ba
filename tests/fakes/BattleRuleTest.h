#pragma once

#include "fakes/BattleRules.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace BattleTesting {

// Every filled message slot as (slot, message id), as the world's SlotIds gives them.
using SlotIds = std::vector<std::pair<int, int>>;

// A game reset before and after, and a rule world of its own for each test.
class RuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mWorld = std::make_unique<RuleWorld>();
    }
    void TearDown() override {
        mWorld.reset();
        Game::Reset();
    }

    std::unique_ptr<RuleWorld> mWorld;
};

} // namespace BattleTesting
