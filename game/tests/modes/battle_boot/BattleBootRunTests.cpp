#include "game/modes/battle_boot/battle_boot.h"

#include "fakes/BattleStageFixture.h"
#include "fakes/ExitStatus.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "port/harness/xcheck_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using BattleTesting::kSpeciesFire;
using BattleTesting::kSpeciesGrass;
using BattleTesting::kSpeciesNormal;
using BattleTesting::kSpeciesWater;

constexpr int kWinningFrame = 5;

// What the battle held when its opening frame declared the winner.
struct BootSeen {
    int openingFrames = 0;
    u8 side1Brought = 0;
    bool computerPlaysSide1 = false;
};
BootSeen& Seen() {
    static BootSeen seen;
    return seen;
}

// Every scene mode as a stand-in: side 0 wins on the battle's fifth scene frame.
void BootOpeningWins(CameraNode* /*camera*/) {
    BootSeen& seen = Seen();
    if (++seen.openingFrames == kWinningFrame) {
        const TeamRoster& com = gSessionContext.trainerSlots[1];
        seen.side1Brought = com.numberOfVorplinBrought;
        seen.computerPlaysSide1 = (com.isHuman & 0x02) != 0;
        gBattleSceneRecord.battleScene->winner = 1;
    }
}

std::vector<Port::Xcheck::CrinField> BootRunFields() {
    return {{"species", static_cast<int>(offsetof(BattleCrin, species.id)), 1},
            {"level", static_cast<int>(offsetof(BattleCrin, level)), 1}};
}

class BattleBootRun : public BattleStageTesting::BattleStageTest {
protected:
    void SetUp() override {
        BattleStageTesting::BattleStageTest::SetUp();
        for (const char* name : {"PORT_XCHECK", "PORT_XCHECK_RNG", "PORT_XCHECK_CASE"}) {
            mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, std::nullopt));
        }
        Fakes::TemporaryFolder::Write(mCase, "crin 0 0 species=4 level=40 nick=EMBER\n"
                                             "crin 0 1 species=7\n"
                                             "crin 1 0 species=1 nick=LEAF\n"
                                             "crin 1 1 species=19\n"
                                             "crin 1 2 species=7\n"
                                             "trainer 0 Red\n"
                                             "trainer 1 Blue\n"
                                             "mode 0\n"
                                             "ai 1\n");
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>("PORT_BATTLE", mCase));
        Port::Xcheck::Reset();
        Port::Xcheck::SetGameSeams({.guRandomSeed = nullptr, .crinFields = BootRunFields()});
        Seen() = {};
        std::fill(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
                  std::end(gBattleSceneDispatch.battleSceneModeUpdates), &BootOpeningWins);
    }
    void TearDown() override {
        BattleSceneDispatch::Reset();
        BattleStageTesting::BattleStageTest::TearDown();
        RestoreSwitches();
        Port::Xcheck::Reset();
    }

    Fakes::TemporaryFolder mFolder{"quenlow-battle-boot-run"};
    std::string mCase = mFolder.File("boot.txt");
    // Last set, first restored: each switch gets back the value it had before the test.
    void RestoreSwitches() {
        while (!mEnv.empty()) {
            mEnv.pop_back();
        }
    }

    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
};

// The game-state loop's first state boots the case's battle instead of the screens: the session holds the case's
// creatures and names, the computer picks its team for side 1, and the winner the scene record reports ends the
// battle and with it the run, with status 0.
TEST_F(BattleBootRun, ACaseFileBootsTheBattleAndItsWinnerEndsTheRun) {
    std::optional<int> status;
    // Set here, before the console threads run: the main thread reads the hooks while it pumps their tasks.
    const Fakes::ExitThrows exitThrows;
    RunScreens(
        [&] {
            VorpIcon_StartThread(); // the game-state loop starts it before its first state
            gGameLoop.nextGameState = GAME_STATE_BOOT;
            status = Fakes::CatchExit([] { Game_RunState(); });
        },
        ScreenTesting::Pulses(0, 0, 0));
    ASSERT_TRUE(status.has_value()) << "the harness ends the run";
    EXPECT_EQ(*status, 0);
    EXPECT_GE(Seen().openingFrames, kWinningFrame) << "the battle ran until its winner (and through its fades)";
    EXPECT_TRUE(Seen().computerPlaysSide1);
    EXPECT_EQ(Seen().side1Brought, 2) << "the computer brings as many as side 0 (2 of its 3)";

    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.battleSides[0].won, 1);
    EXPECT_EQ(s.battleSides[1].won, 0);
    const TeamRoster& player = s.trainerSlots[0];
    ASSERT_EQ(player.numberOfVorplinBrought, 2);
    EXPECT_EQ(player.vorplinPicked[0].species.id, kSpeciesFire);
    EXPECT_EQ(player.vorplinPicked[0].level, 40);
    EXPECT_STREQ(reinterpret_cast<const char*>(player.vorplinPicked[0].nickname), "EMBER");
    EXPECT_EQ(player.vorplinPicked[1].species.id, kSpeciesWater);
    EXPECT_STREQ(player.trainerName, "Red");
    const TeamRoster& com = s.trainerSlots[1];
    EXPECT_STREQ(com.trainerName, "Blue");
    ASSERT_EQ(com.rosterInfo->numberOfVorplinCanBePicked, 3);
    EXPECT_EQ(com.rosterInfo->battleCrin[0].species.id, kSpeciesGrass);
    EXPECT_STREQ(reinterpret_cast<const char*>(com.rosterInfo->battleCrin[0].nickname), "LEAF");
    EXPECT_EQ(com.rosterInfo->battleCrin[1].species.id, kSpeciesNormal);
    EXPECT_EQ(com.rosterInfo->battleCrin[2].species.id, kSpeciesWater);
}

} // namespace
