// The test a battler must pass to be picked at the easiest difficulty.

#include "game/battle/ai/com_team.h"

#include "fakes/ComAiWorld.h"

#include <gtest/gtest.h>

namespace {

struct PickAllowedCase {
    u8 mode;
    s32 pickIndex;
    s32 candidate;
    s32 allowed;
};

// Levels 50, 50, 55, 60, 40 and 10; picks 0 and 1 made. Only the easiest difficulty asks the level sum of 150-155.
TEST(ComTeam, APickIsAllowedAboveTheEasiestDifficultyOrWithinTheLevelSum) {
    ComTesting::ComWorld world;
    ComSide side{};
    const u8 levels[COM_SIDE_BATTLERS] = {50, 50, 55, 60, 40, 10};
    for (int i = 0; i < COM_SIDE_BATTLERS; i++) {
        side.battlers[i].crin.level = levels[i];
    }
    gBattleAi.comSelfSide = &side;
    gBattleAi.comPickOrder[0] = 0;
    gBattleAi.comPickOrder[1] = 1;
    const PickAllowedCase cases[] = {
        {0, 0, 5, 1}, // the first pick is free
        {0, 1, 5, 0}, // 10 + 50 needs a third of 90 to 95
        {0, 1, 3, 1}, // 60 + 50 + the 40
        {0, 2, 2, 1}, // 50 + 50 + 55
        {0, 2, 3, 0}, // 160
        {0, 3, 5, 1}, // past the third pick: free
        {1, 2, 3, 1}, {1, 1, 5, 1}, {3, 2, 5, 1},
    };
    for (const PickAllowedCase& c : cases) {
        side.mode = c.mode;
        EXPECT_EQ(BattleAi_IsPickAllowed(c.pickIndex, c.candidate), c.allowed)
            << "mode " << int(c.mode) << " pick " << c.pickIndex << " candidate " << c.candidate;
    }
    gBattleAi.comSelfSide = nullptr;
}

} // namespace
