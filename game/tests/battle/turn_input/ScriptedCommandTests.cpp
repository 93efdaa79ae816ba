/*
 * Boots a battle from a small text case and checks that side 0 plays the actions written there
 * while side 1 follows the queued computer answers. Each test boots, prepares slots and answers,
 * runs frames until both sides have confirmed, then reads the choices out of the battle state.
 * Slots and MP are changed after the boot, and NextPhase has to run before a second round of
 * choosing.
 */
#include "CommandInputTesting.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "port/harness/xcheck_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

using namespace CommandTesting;

namespace {

// A battle booted from a case whose side 0 is scripted ("act 0 ..."), side 1 the computer.
class ScriptedCommands : public ::testing::Test, public CommandWorld {
protected:
    void Boot(const std::string& caseText) {
        const std::filesystem::path path = mFolder.Path() / "case.txt";
        // The unnamed stream closes at the end of this statement, so the whole case is on disk
        // before its path is published.
        std::ofstream(path) << caseText;
        mBattle.emplace("PORT_BATTLE", path.string());
        Port::Xcheck::Reset();
        ASSERT_EQ(Port_BattleBootActive(), 1);
    }
    void TearDown() override {
        mBattle.reset();
        Port::Xcheck::Reset();
    }
    // Both back to choosing, as the turn flow leaves them.
    void NextPhase() {
        for (int side = 0; side < 2; side++) {
            P(side).state.selectedCommandOption = BATTLE_MENU_COMMAND;
            P(side).state.selectedCommand = BATTLE_COMMAND_NONE;
            P(side).state.faintState = 0;
        }
        Scene().transitionStep = 0;
        BattleMenu_ResetCommandTimer();
    }

    Fakes::TemporaryFolder mFolder;
    std::optional<Fakes::ScopedEnv> mBattle;
};

TEST_F(ScriptedCommands, ScriptedSideTakesItsCaseActionsAndConfirmsAtTheThinkFrame) {
    Boot("act 0 s2 m3\nthink 12\n");
    sDecisions.answers = {1};
    // Forty frames are only the limit; the case's think value of 12 decides the result.
    EXPECT_EQ(Frames({}, 40), 12) << "both confirmed at the think frame (the computer once the foe is ready)";
    EXPECT_EQ(P(0).state.rosterIndex, 2);
    EXPECT_EQ(P(0).state.faintState, FAINT_SWITCH_CHOSEN);
    EXPECT_EQ(Scene().sideCurrentlySwitching, 0);

    NextPhase();
    EXPECT_EQ(Frames({}, 40), 12);
    EXPECT_EQ(P(0).state.selectedMoveIndex, 3);
    EXPECT_EQ(Rt(0).usedMove, kMoveThunder);
    EXPECT_EQ(P(1).state.selectedMoveIndex, 1) << "the computer's decision is kept apart from the script's";
}

TEST_F(ScriptedCommands, EmptyScriptUsesTheFirstSlotWithMp) {
    Boot("act 0\nthink 12\n");
    // Without MP in slot 0, the first usable slot is 1, which holds Ember.
    Rt(0).mp[0] = 0;
    sDecisions.answers = {0};
    EXPECT_EQ(Frames({}, 40), 12);
    EXPECT_EQ(P(0).state.selectedMoveIndex, 1);
    EXPECT_EQ(Rt(0).usedMove, kMoveEmber);
}

TEST_F(ScriptedCommands, ScriptNamingAnEmptySlotFallsBackWithALogLine) {
    Fakes::LogCapture log;
    Boot("act 0 m3\nthink 12\n");
    // Slots count from 0, so this empties the very slot that m3 names.
    Rt(0).moves[3] = 0;
    sDecisions.answers = {0};
    EXPECT_EQ(Frames({}, 40), 12);
    EXPECT_EQ(P(0).state.selectedMoveIndex, 0);
    EXPECT_TRUE(log.Contains("names no move or creature"));
}

} // namespace
