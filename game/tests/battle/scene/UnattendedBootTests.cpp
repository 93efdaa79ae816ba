#include "fakes/BattleStageFixture.h"

#include "game/battle/battle_scene.h"
#include "game/battle/participants.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/battle/scene/showcase_mode.h"

#include <gtest/gtest.h>

#include <vector>

namespace BattleStageTesting {
namespace {

// What the booted showcase did, noted on the game-state thread and read after the battle returned.
struct ShowcaseBootTrace {
    int frames = 0;
    s32 winner = 0;
    std::vector<s32> slots; // side 0's roster index at each change
};
ShowcaseBootTrace sShowcaseBoot;

constexpr int kShowcaseBootFrames = 3000;

void ShowcaseBootFrame(CameraNode* camera) {
    SceneMode7_Update(camera);
    ShowcaseBootTrace& t = sShowcaseBoot;
    t.frames++;
    const s32 slot = gBattleParticipants.activeVorplin[0]->state.rosterIndex;
    if (t.slots.empty() || t.slots.back() != slot) {
        t.slots.push_back(slot);
    }
    if (gBattleSceneRecord.battleScene->winner != 0 && t.winner == 0) {
        t.winner = gBattleSceneRecord.battleScene->winner;
    }
    // A showcase that never ends would hold the battle forever: end the run so the test can say so.
    if (t.frames == kShowcaseBootFrames && gBattleSceneRecord.battleScene->winner == 0) {
        gBattleSceneRecord.battleScene->winner = 1;
    }
}

class UnattendedBoot : public BattleStageTest {
protected:
    void SetUp() override {
        BattleStageTest::SetUp();
        sShowcaseBoot = {};
        gBattleSceneDispatch.battleSceneModeUpdates[SCENE_MODE_SHOWCASE] = &ShowcaseBootFrame;
    }
    void TearDown() override {
        BattleSceneDispatch::Reset();
        BattleStageTest::TearDown();
    }
};

// Session mode 4 plays the showcase of side 0's roster; with creatures in slots 0 and 2 only, the empty slots are
// stepped over and the battle is left with winner 3 after slot 5.
TEST_F(UnattendedBoot, TheShowcaseWalksTheRosterAndLeavesTheBattle) {
    PutCrin(0, 0, {.species = BattleTesting::kSpeciesFire});
    PutCrin(0, 2, {.species = BattleTesting::kSpeciesWater});
    PutCrin(1, 0, {.species = BattleTesting::kSpeciesGrass});
    gSessionContext.mode = 4;
    RunBattle(ScreenTesting::Pulses(0, 0, 0));
    EXPECT_EQ(sShowcaseBoot.winner, 3);
    EXPECT_LT(sShowcaseBoot.frames, kShowcaseBootFrames);
    EXPECT_EQ(sShowcaseBoot.slots, (std::vector<s32>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(gSessionContext.battleSides[0].won, 0);
    EXPECT_EQ(gSessionContext.battleSides[1].won, 0);
    EXPECT_EQ(gSessionContext.battleSides[0].displayModel, BattleTesting::kSpeciesWater) << "slot 2 was loaded";
}

} // namespace
} // namespace BattleStageTesting
