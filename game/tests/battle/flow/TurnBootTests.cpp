// A booted battle from its case file to its first turn: the opening, the idle camera while both sides choose, the
// first action resolved and the strip wipe into the turn mode, on the game's own loop in lockstep.

#include "fakes/BattleStageFixture.h"
#include "fakes/ExitStatus.h"
#include "fakes/ProgramRun.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "game/battle/battle_scene.h"
#include "game/battle/flow/opening.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participants.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/battle/stage/strip_wipe.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "lumo_box/Env.h"
#include "port/harness/xcheck_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using BattleTesting::kMoveSeismicToss;

// Scene frames a run may take before the watchdog ends it without a winner.
constexpr int kBootFrameLimit = 3000;
constexpr int kBootLevel = 50;

// What the battle showed on its way to the first turn frame.
struct TurnBootSeen {
    std::vector<s32> modes;
    int frames = 0;
    bool reachedTurn = false;
    bool stopAtTurn = true; // the first turn-mode frame ends the battle
    bool watchdog = false;
    u16 actingSide = 0;
    u16 transitionStyle = 0;
    u16 transitionStage = 0;
    s32 stripWipeState = 0;
    std::array<u16, 2> hp{};
    std::array<u16, 2> maxHp{};
    std::array<u8, 2> usedMove{};
    u16 damage = 0;
    std::string sendOut[2];
};
TurnBootSeen& TurnBootSeenNow() {
    static TurnBootSeen seen;
    return seen;
}

std::array<BattleSceneModeUpdate, BATTLE_SCENE_MODE_COUNT>& TurnBootOwnUpdates() {
    static std::array<BattleSceneModeUpdate, BATTLE_SCENE_MODE_COUNT> updates{};
    return updates;
}

// Every mode's own frame, noted; the first turn-mode frame is looked at and ends the battle.
void TurnBootUpdate(CameraNode* camera) {
    TurnBootSeen& seen = TurnBootSeenNow();
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (seen.modes.empty() || seen.modes.back() != s->mode) {
        seen.modes.push_back(s->mode);
    }
    if (s->mode == SCENE_MODE_CHOOSE && seen.sendOut[0].empty()) {
        // The rules reuse the slots once a turn is resolved: the opening's lines are read as the choosing begins.
        for (int side = 0; side < 2; side++) {
            seen.sendOut[side] =
                reinterpret_cast<const char*>(&gBattleMessages.battleMessageQueues[0]->slots[15 + side][1]);
        }
    }
    if (++seen.frames >= kBootFrameLimit) {
        seen.watchdog = true;
        s->winner = 3;
        return;
    }
    if (s->mode == SCENE_MODE_TURN && !seen.reachedTurn && seen.stopAtTurn) {
        seen.reachedTurn = true;
        seen.actingSide = s->actingSide;
        seen.transitionStyle = s->transitionStyle;
        seen.transitionStage = s->transitionStage;
        seen.stripWipeState = BattleScene_GetStripWipeState();
        for (int side = 0; side < 2; side++) {
            const ActiveVorplin* p = gBattleParticipants.activeVorplin[side];
            seen.hp[side] = p->state.runtime.hp;
            seen.maxHp[side] = p->state.runtime.maxHp;
            seen.usedMove[side] = p->state.runtime.usedMove;
        }
        seen.damage = gBattleRecords.battleDamage;
        s->winner = 1;
        return;
    }
    if (const BattleSceneModeUpdate own = TurnBootOwnUpdates()[s->mode]; own != nullptr) {
        own(camera);
    }
}

std::vector<Port::Xcheck::CrinField> TurnBootFields() {
    auto at = [](size_t offset) { return static_cast<int>(offset); };
    return {{"species", at(offsetof(BattleCrin, species.id)), 1},
            {"level", at(offsetof(BattleCrin, level)), 1},
            {"m1", at(offsetof(BattleCrin, moves)), 1},
            {"m2", at(offsetof(BattleCrin, moves) + 1), 1},
            {"m3", at(offsetof(BattleCrin, moves) + 2), 1},
            {"m4", at(offsetof(BattleCrin, moves) + 3), 1},
            {"p1", at(offsetof(BattleCrin, mp)), 1},
            {"spd", at(offsetof(BattleCrin, speed)), 2}};
}

class TurnBoot : public BattleStageTesting::BattleStageTest {
protected:
    void SetUp() override {
        BattleStageTesting::BattleStageTest::SetUp();
        for (const char* name : {"PORT_XCHECK_RNG", "PORT_XCHECK_CASE"}) {
            mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, std::nullopt));
        }
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>("PORT_XCHECK", mEvents));
        Port::Xcheck::Reset();
        Port::Xcheck::SetGameSeams({.guRandomSeed = nullptr, .crinFields = TurnBootFields()});
        TurnBootSeenNow() = {};
        std::memcpy(sSendOutMessageFormats[0], "Go! %s", 7);
        std::memcpy(sSendOutMessageFormats[1], "%s, go!", 8);
        std::copy(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
                  std::end(gBattleSceneDispatch.battleSceneModeUpdates), TurnBootOwnUpdates().begin());
        std::fill(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
                  std::end(gBattleSceneDispatch.battleSceneModeUpdates), &TurnBootUpdate);
    }
    void TearDown() override {
        BattleSceneDispatch::Reset();
        std::memset(sSendOutMessageFormats, 0, sizeof sSendOutMessageFormats);
        BattleStageTesting::BattleStageTest::TearDown();
        while (!mEnv.empty()) {
            mEnv.pop_back();
        }
        Port::Xcheck::Reset();
    }

    // Boots the case on the game's loop; the exit status of the run.
    std::optional<int> Boot(const std::string& caseText) {
        Fakes::TemporaryFolder::Write(mCase, caseText);
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>("PORT_BATTLE", mCase));
        std::optional<int> status;
        // Set before the console threads run: the main thread reads the hooks while it pumps their tasks.
        const Fakes::ExitThrows exitThrows;
        RunScreens(
            [&] {
                VorpIcon_StartThread();
                gGameLoop.nextGameState = GAME_STATE_BOOT;
                status = Fakes::CatchExit([] { Game_RunState(); });
            },
            ScreenTesting::Pulses(0, 0, 0));
        return status;
    }

    // The harness's event lines named `name`.
    std::vector<std::string> Events(const std::string& name) const {
        std::vector<std::string> lines;
        std::ifstream in(mEvents);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string tag, number, event;
            words >> tag >> number >> event;
            if (tag == "E" && event == name) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The value of `name=` in an event line.
    static std::string Field(const std::string& line, const std::string& name) {
        const size_t at = line.find(" " + name + "=");
        if (at == std::string::npos) {
            return {};
        }
        const size_t from = at + name.size() + 2;
        return line.substr(from, line.find(' ', from) - from);
    }

    Fakes::TemporaryFolder mFolder{"quenlow-turn-boot"};
    std::string mCase = mFolder.File("case.txt");
    std::string mEvents = mFolder.File("events.txt");
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
};

// Two creatures a side, side 0 scripted, side 1 the computer, both knowing only the fixed-damage move.
std::string TurnBootFirstTurnCase() {
    const std::string moves = " level=50 m1=69 m2=0 m3=0 m4=0 p1=20";
    return "seed 7\n"
           "crin 0 0 species=4" +
           moves + " spd=20 nick=SLOW\n" + "crin 0 1 species=4" + moves +
           " spd=20 nick=SLOW\n"
           "crin 1 0 species=19" +
           moves + " spd=200 nick=FAST\n" + "crin 1 1 species=19" + moves +
           " spd=200 nick=FAST\n"
           "mode 0\n"
           "ai 1\n"
           "act 0 m0\n"
           "think 12\n";
}

// The opening
// sends both out, the idle camera collects both commands, the faster side's action is resolved (its target loses
// the user's level in HP) and the strip wipe brings the turn mode in with that side acting.
TEST_F(TurnBoot, OpeningThenBothCommandsThenTheStripWipeIntoTheFasterSidesTurn) {
    const std::optional<int> status = Boot(TurnBootFirstTurnCase());
    const TurnBootSeen& seen = TurnBootSeenNow();
    ASSERT_TRUE(status.has_value()) << "the harness ends the run";
    EXPECT_EQ(*status, 0);
    ASSERT_FALSE(seen.watchdog) << "stuck in mode " << (seen.modes.empty() ? -1 : seen.modes.back());
    ASSERT_TRUE(seen.reachedTurn);
    EXPECT_EQ(seen.modes, (std::vector<s32>{SCENE_MODE_OPENING, SCENE_MODE_CHOOSE, SCENE_MODE_TURN}));

    EXPECT_EQ(seen.sendOut[0], "Go! SLOW") << "the opening's send-out lines";
    EXPECT_EQ(seen.sendOut[1], "FAST, go!");

    EXPECT_EQ(seen.usedMove[0], kMoveSeismicToss);
    EXPECT_EQ(seen.usedMove[1], kMoveSeismicToss);
    EXPECT_EQ(seen.actingSide, 1) << "the faster creature acts first";
    EXPECT_EQ(seen.transitionStyle, 1) << "the strip wipe";
    EXPECT_EQ(seen.transitionStage, 2) << "the mode takes effect while the screen is covered";
    EXPECT_NE(seen.stripWipeState, 0);
    EXPECT_EQ(seen.damage, kBootLevel);
    EXPECT_EQ(seen.hp[0], seen.maxHp[0] - kBootLevel) << "the target lost the fixed damage";
    EXPECT_EQ(seen.hp[1], seen.maxHp[1]) << "the second action is not resolved yet";

    const std::vector<std::string> turns = Events("turn");
    ASSERT_EQ(turns.size(), 1u) << "one \"turn\" event at the turn's start";
    EXPECT_NE(turns[0].find(" dmg=" + std::to_string(kBootLevel) + " "), std::string::npos) << turns[0];
    // The harness reads 200, 200 and 220 bytes; the host records are shorter and are handed over padded with 0s.
    const struct {
        const char* field;
        size_t read, record;
    } records[] = {{"st0", 200, sizeof(ActiveVorplinState)},
                   {"st1", 200, sizeof(ActiveVorplinState)},
                   {"scene", 220, sizeof(BattleScene)}};
    for (const auto& r : records) {
        const std::string hex = Field(turns[0], r.field);
        ASSERT_EQ(hex.size(), 2 * r.read) << r.field;
        if (r.record < r.read) {
            EXPECT_EQ(hex.substr(2 * r.record), std::string(2 * (r.read - r.record), '0'))
                << r.field << ": nothing from behind the record";
        }
    }
}

// Runs only as a child of TwoProcessesWriteTheSameEventLog: plays the case once and copies its event log to the
// path it is given.
TEST_F(TurnBoot, DISABLED_PlaysTheFirstTurnForAnotherProcess) {
    const Lumo::EnvSwitch copyTo("QUENLOW_TEST_EVENTS_COPY");
    ASSERT_TRUE(copyTo.IsSet());
    ASSERT_TRUE(Boot(TurnBootFirstTurnCase()).has_value());
    Fakes::TemporaryFolder::Write(copyTo.Text(), Fakes::TemporaryFolder::Read(mEvents));
}

// Each process lays the game's records out at addresses of its own: the same case played in two of them writes
// the same event log, byte for byte.
TEST_F(TurnBoot, TwoProcessesWriteTheSameEventLog) {
    std::string logs[2];
    for (int run = 0; run < 2; run++) {
        const std::string copy = mFolder.File("events-" + std::to_string(run) + ".txt");
        Fakes::TemporaryFolder output;
        Fakes::ProgramRun child(
            "/proc/self/exe",
            {"--gtest_filter=TurnBoot.DISABLED_PlaysTheFirstTurnForAnotherProcess", "--gtest_also_run_disabled_tests"},
            // The child runs its one case whatever shard or report this run is in.
            {{"QUENLOW_TEST_EVENTS_COPY", copy},
             {"GTEST_SHARD_INDEX", std::nullopt},
             {"GTEST_TOTAL_SHARDS", std::nullopt},
             {"GTEST_SHARD_STATUS_FILE", std::nullopt},
             {"GTEST_OUTPUT", std::nullopt}},
            output.Path());
        const std::optional<int> status = Fakes::ProgramRun::Run(child, std::chrono::seconds(240));
        ASSERT_EQ(status, 0) << child.Out() << child.Err();
        logs[run] = Fakes::TemporaryFolder::Read(copy);
    }
    ASSERT_NE(logs[0].find(" turn "), std::string::npos) << logs[0].substr(0, 400);
    const auto [first, second] = std::mismatch(logs[0].begin(), logs[0].end(), logs[1].begin(), logs[1].end());
    const size_t at = static_cast<size_t>(first - logs[0].begin());
    const size_t line = static_cast<size_t>(std::count(logs[0].begin(), first, '\n'));
    EXPECT_TRUE(first == logs[0].end() && second == logs[1].end())
        << "line " << line << " differs at byte " << at << ": ..." << logs[0].substr(at < 40 ? 0 : at - 40, 80)
        << "... against ..." << logs[1].substr(at < 40 ? 0 : at - 40, 80) << "...";
}

// A case's "stop n" ends the run at the start of turn n + 1: the whole first turn plays through the phases, the
// camera returns to the idle camera, both choose again, and the second turn's start ends the run with status 0.
TEST_F(TurnBoot, StopAfterOneTurnEndsTheRunAtTheSecondTurnsStart) {
    TurnBootSeenNow().stopAtTurn = false;
    const std::string moves = " level=50 m1=69 m2=0 m3=0 m4=0 p1=20";
    const std::optional<int> status =
        Boot("seed 7\n"
             "stop 1\n"
             "crin 0 0 species=4" +
             moves + " spd=20\n" + "crin 0 1 species=4" + moves + " spd=20\n" + "crin 1 0 species=19" + moves +
             " spd=200\n" + "crin 1 1 species=19" + moves +
             " spd=200\n"
             "mode 0\n"
             "ai 1\n"
             "act 0 m0 m0\n"
             "think 12\n");
    const TurnBootSeen& seen = TurnBootSeenNow();
    ASSERT_TRUE(status.has_value()) << "the harness ends the run";
    EXPECT_EQ(*status, 0);
    ASSERT_FALSE(seen.watchdog) << "stuck in mode " << (seen.modes.empty() ? -1 : seen.modes.back()) << " phase "
                                << gBattleSceneRecord.battleScene->phase << " step "
                                << gBattleSceneRecord.battleScene->phaseStep << " substep "
                                << gBattleSceneRecord.battleScene->phaseSubstep;
    EXPECT_EQ(Events("turn").size(), 1u) << "the second turn's start ends the run before its event is written";
    std::ifstream in(mEvents);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("S turns=1 "), std::string::npos) << log.substr(0, 200);
    EXPECT_EQ(seen.modes,
              (std::vector<s32>{SCENE_MODE_OPENING, SCENE_MODE_CHOOSE, SCENE_MODE_TURN, SCENE_MODE_CHOOSE}));
}

} // namespace
