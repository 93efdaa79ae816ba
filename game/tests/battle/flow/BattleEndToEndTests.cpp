// A booted battle played to its winner on the game's own loop in lockstep: the case file's two creatures a side,
// side 0 scripted and side 1 the computer, with the harness's event log and the phase log in a temporary folder.

#include "fakes/BattleStageFixture.h"
#include "fakes/ExitStatus.h"
#include "fakes/FrameArena.h"
#include "fakes/LogCapture.h"
#include "fakes/ProgramRun.h"
#include "fakes/ScopedEnv.h"
#include "fakes/ServiceLog.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TextServices.h"
#include "fakes/TrigTables.h"
#include "fakes/UiServices.h"
#include "fakes/Watchdog.h"
#include "game/audio/audio_manager.h"
#include "game/audio/audio_port.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/demo_state.h"
#include "game/battle/effects/effect_materials.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/flow/opening.h"
#include "game/battle/models/model_transforms.h"
#include "game/battle/move_anim/state_callbacks.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/rules/battle_random.h"
#include "game/battle/rules/rule_context.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/composition/game_modules.h"
#include "game/handheld/link/tobik_save_internal.h"
#include "game/handheld/player/tobik_cart_load.h"
#include "game/handheld/player/tobik_emu_run.h"
#include "game/handheld/player/tobik_emu_screen.h"
#include "game/handheld/player/tobik_player_text.h"
#include "game/handheld/tobik_audio_frame.h"
#include "game/handheld/tobik_set_next_buffer.h"
#include "game/input/controller.h"
#include "game/models/model_loader.h"
#include "game/modes/catalon/catalon.h"
#include "game/modes/catalon/catalon_area_map.h"
#include "game/modes/catalon/olvar_map.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/game_state.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/order_select/order_select.h"
#include "game/modes/order_select/order_select_art.h"
#include "game/modes/party_screen/crin_summary.h"
#include "game/modes/party_screen/party_screen.h"
#include "game/modes/species025_reward/reward_steps.h"
#include "game/modes/species025_reward/species025_reward.h"
#include "game/modes/vs_scene/vs_scene.h"
#include "game/screens/fatal_error_screen.h"
#include "lumo/composition/ProcessState.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/game_hooks.h"
#include "port/gfx/memmap.h"
#include "port/harness/xcheck_hooks.h"
#include "rastra/ProcessState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Scene frames the whole battle may take; a turn that freezes fails the test here instead of hanging it.
constexpr int kEndToEndFrameLimit = 6000;
// Both the snapshot arrays and the copy from the session's picked creatures use this count, so it
// must not exceed the length of vorplinPicked.
constexpr int kEndToEndRosterSlots = 6;

// What one booted run leaves for the checks. EndToEndUpdate fills most of it frame by frame, and
// Boot adds the final rosters and the won flags once the loop has ended. Boot clears the whole
// record at its start, so a test that boots twice must copy it before the second run.
struct EndToEndSeen {
    int frames = 0;
    bool frameLimit = false;
    // Tells a snapshot that has not been taken from one whose slots happen to be zero.
    bool rostersTaken = false;
    std::array<std::array<BattleCrin, kEndToEndRosterSlots>, 2> rostersBefore{};
    std::array<std::array<BattleCrin, kEndToEndRosterSlots>, 2> rostersAfter{};
    std::array<u8, 2> won{};
    // The scene modes in the order they came, with a mode that lasts many frames entered once.
    std::vector<s32> modes;
    // The last winner other than 0 that a frame ended with: 1 for side 0, 2 for side 1. It stays 0
    // when the run stops at the frame limit.
    s32 winner = 0;
    // Each fighting creature's HP whenever it changed, in the order the changes came: "side:roster index:HP".
    std::vector<std::string> hpTrail;
    // The last trail entry of each side, kept so that a frame without a change adds nothing.
    std::array<std::string, 2> lastHp;
};
// The mode table holds plain function pointers, which can't carry a fixture, so the wrapper and
// the tests share the record through this function.
EndToEndSeen& EndToEndSeenNow() {
    static EndToEndSeen seen;
    return seen;
}

// The game's own update for each mode, saved by SetUp before the wrapper takes over the table.
// EndToEndUpdate calls through this copy.
std::array<BattleSceneModeUpdate, BATTLE_SCENE_MODE_COUNT>& EndToEndGameUpdates() {
    static std::array<BattleSceneModeUpdate, BATTLE_SCENE_MODE_COUNT> updates{};
    return updates;
}

// Returns copies, so a snapshot keeps its values while the battle goes on writing to the session's
// creatures.
std::array<std::array<BattleCrin, kEndToEndRosterSlots>, 2> EndToEndRosters() {
    std::array<std::array<BattleCrin, kEndToEndRosterSlots>, 2> rosters{};
    for (int side = 0; side < 2; side++) {
        std::copy_n(gSessionContext.trainerSlots[side].vorplinPicked, kEndToEndRosterSlots, rosters[side].begin());
    }
    return rosters;
}

// The game's own frame of every mode, counted and bounded; the rosters as the battle found them are kept.
void EndToEndUpdate(CameraNode* camera) {
    EndToEndSeen& seen = EndToEndSeenNow();
    BattleScene* s = gBattleSceneRecord.battleScene;
    // This comes before the game's own update, so the first snapshot holds the creatures as they
    // were before the first scene frame could change them.
    if (!seen.rostersTaken) {
        seen.rostersTaken = true;
        seen.rostersBefore = EndToEndRosters();
    }
    if (seen.modes.empty() || seen.modes.back() != s->mode) {
        seen.modes.push_back(s->mode);
    }
    // The frame that brings the count to 6000 is not played. It sets the scene's winner to 3,
    // which names neither side, and returns before the copy into seen.winner, so a run that hit
    // the limit shows frameLimit true and winner 0. The test is >= and not ==, so any frame that
    // still follows is stopped in the same way.
    if (++seen.frames >= kEndToEndFrameLimit) {
        seen.frameLimit = true;
        s->winner = 3;
        return;
    }
    // The mode is read just before the call, so a mode that the update switches to is first played
    // on the next frame. Modes without an update are skipped, but their frames still count towards
    // the limit.
    if (const BattleSceneModeUpdate own = EndToEndGameUpdates()[s->mode]; own != nullptr) {
        own(camera);
    }
    // A winner is copied only when it is set, so a later frame that puts the scene's field back to
    // 0 does not lose the result.
    if (s->winner != 0) {
        seen.winner = s->winner;
    }
    // The rules resolve at most one action a frame, so a frame's look shows every hit.
    for (int side = 0; side < 2; side++) {
        if (const ActiveVorplin* p = gBattleParticipants.activeVorplin[side]; p != nullptr) {
            // The roster index is part of the entry, so a replacement is noted even when its HP
            // equals that of the creature before it. In the ordinary case below, "1:0:0" is
            // followed by "1:1:120" when side 1's second creature comes in. Side 0 is looked at
            // first, so it also comes first when both sides change within one frame.
            const std::string now = std::to_string(side) + ":" + std::to_string(p->state.rosterIndex) + ":" +
                                    std::to_string(p->state.runtime.hp);
            if (now != seen.lastHp[side]) {
                seen.lastHp[side] = now;
                seen.hpTrail.push_back(now);
            }
        }
    }
}

// Describes a roster creature to the harness as name, byte offset and size in bytes. The names are
// the keys that the case files use, such as "hp=100". Offsets come from offsetof, so they follow
// the struct if its layout changes, but the sizes are written by hand: a field that grows from one
// byte to two needs its size changed here as well. The four moves are consecutive bytes from the
// start of the array, and p1 is the first byte of mp.
std::vector<Port::Xcheck::CrinField> EndToEndFields() {
    auto at = [](size_t offset) { return static_cast<int>(offset); };
    return {{"species", at(offsetof(BattleCrin, species.id)), 1},
            {"level", at(offsetof(BattleCrin, level)), 1},
            {"hp", at(offsetof(BattleCrin, hp)), 2},
            {"maxhp", at(offsetof(BattleCrin, maxHp)), 2},
            {"m1", at(offsetof(BattleCrin, moves)), 1},
            {"m2", at(offsetof(BattleCrin, moves) + 1), 1},
            {"m3", at(offsetof(BattleCrin, moves) + 2), 1},
            {"m4", at(offsetof(BattleCrin, moves) + 3), 1},
            {"p1", at(offsetof(BattleCrin, mp)), 1},
            {"atk", at(offsetof(BattleCrin, attack)), 2},
            {"def", at(offsetof(BattleCrin, defense)), 2},
            {"spd", at(offsetof(BattleCrin, speed)), 2},
            {"spc", at(offsetof(BattleCrin, special)), 2}};
}

// One line of the phase log: the six values after the tick.
struct EndToEndPhaseLine {
    unsigned long long tick = 0;
    // The members stand in the order of the values on a log line, which Phases reads one after the
    // other.
    int mode = 0, phase = 0, step = 0, substep = 0, side = 0, kind = 0;
};

// Boots a case file on the game's loop and reads back what the run left. SetUp puts EndToEndUpdate
// in front of every scene mode, Boot plays one case and names its two logs after the run, and the
// helpers turn those logs into lines, events and phases per turn. A test may call TearDown and
// SetUp between two boots: the temporary folder belongs to the fixture object and is not remade,
// so the first run's logs are still there to compare.
class BattleEndToEnd : public BattleStageTesting::BattleStageTest {
protected:
    void SetUp() override {
        BattleStageTesting::BattleStageTest::SetUp();
        // Both switches are unset for the whole test, so a value in the caller's environment can't
        // change the run. The old values come back when TearDown clears mEnv.
        for (const char* name : {"PORT_XCHECK_RNG", "PORT_XCHECK_CASE"}) {
            mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, std::nullopt));
        }
        EndToEndSeenNow() = {};
        // The lengths include the closing zero: "Go! %s" has 6 characters and "%s, go!" has 7.
        std::memcpy(sSendOutMessageFormats[0], "Go! %s", 7);
        std::memcpy(sSendOutMessageFormats[1], "%s, go!", 8);
        // The copy must come before the fill. The other way round, the saved table would hold
        // EndToEndUpdate itself, and its call to the mode's own update would call it again without
        // end. For the same reason the table must hold the game's entries again by the time a test
        // runs SetUp a second time.
        std::copy(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
                  std::end(gBattleSceneDispatch.battleSceneModeUpdates), EndToEndGameUpdates().begin());
        std::fill(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
                  std::end(gBattleSceneDispatch.battleSceneModeUpdates), &EndToEndUpdate);
        // The ROM's ball physics: a pull that brings a thrown ball down within a few frames.
        sBallSwayGains[0] = 0.5f;
        sBallSwayGains[1] = 0.5f;
        sModelSwayDamping = 0.05f;
        TrigTables::Fill();
        BattleTesting::BattleWorld::GiveCreatureSizes();
    }
    void TearDown() override {
        // The random scale is set by GiveRandomScale in the body of a test and not by SetUp, but
        // it is a global too, so it is cleared here for the tests that follow.
        sBattleRandomDivisor = sBattleRandomMultiplier = 0.0;
        sBallSwayGains[0] = sBallSwayGains[1] = 0.0f;
        sModelSwayDamping = 0.0f;
        TrigTables::Clear();
        BattleSceneDispatch::Reset();
        std::memset(sSendOutMessageFormats, 0, sizeof sSendOutMessageFormats);
        BattleStageTesting::BattleStageTest::TearDown();
        mEnv.clear();
        Port::Xcheck::Reset();
        Port::GameHooks::Reset();
    }

    // Boots the case on the game's loop with the event log and the phase log named `run`; the exit status.
    std::optional<int> Boot(const std::string& caseText, const std::string& run) {
        // Starts the run with an empty record and with the wrapper in every mode. The saved table
        // of the game's updates is left alone, since by now the live table holds the wrapper and
        // copying it would make the wrapper call itself.
        EndToEndSeenNow() = {};
        std::fill(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
                  std::end(gBattleSceneDispatch.battleSceneModeUpdates), &EndToEndUpdate);
        Fakes::TemporaryFolder::Write(mCase, caseText);
        // The case and the two logs are named through environment variables that last until Boot
        // returns. A second boot can therefore give other file names, and nothing of this run's
        // settings reaches the code after it.
        std::vector<std::unique_ptr<Fakes::ScopedEnv>> env;
        env.push_back(std::make_unique<Fakes::ScopedEnv>("PORT_BATTLE", mCase));
        env.push_back(std::make_unique<Fakes::ScopedEnv>("PORT_XCHECK", EventsFile(run)));
        env.push_back(std::make_unique<Fakes::ScopedEnv>("PORT_PHASELOG", PhaseFile(run)));
        Port::Xcheck::Reset();
        Port::GameHooks::Reset();
        Port::Xcheck::SetGameSeams({.guRandomSeed = nullptr, .crinFields = EndToEndFields()});
        // Gets a value only when an exit is caught. An empty status means that the loop came back
        // without the harness ending the run, which is why the tests assert has_value before they
        // look at the number.
        std::optional<int> status;
        // Must stay alive as long as the game loop runs: it turns the program's exit into an
        // exception that CatchExit picks up, so the end of the battle does not end the test
        // program.
        const Fakes::ExitThrows exitThrows;
        RunScreens(
            [&] {
                VorpIcon_StartThread();
                gGameLoop.nextGameState = GAME_STATE_BOOT;
                status = Fakes::CatchExit([] { Game_RunState(); });
                // Read as soon as the loop has ended, ahead of the resets below and of TearDown,
                // so these are the creatures and flags exactly as the battle left them.
                EndToEndSeenNow().rostersAfter = EndToEndRosters();
                for (int side = 0; side < 2; side++) {
                    EndToEndSeenNow().won[side] = gSessionContext.battleSides[side].won;
                }
            },
            ScreenTesting::Pulses(0, 0, 0));
        Port::Xcheck::Reset();
        Port::GameHooks::Reset();
        return status;
    }

    // Where a run got to: its turns' phases and the phase log's last lines.
    std::string Summary(const std::string& run) const {
        std::ostringstream out;
        out << "modes:";
        for (s32 mode : EndToEndSeenNow().modes) {
            out << " " << mode;
        }
        out << "; turns:";
        for (const std::vector<int>& turn : TurnPhases(Phases(run))) {
            out << " [";
            for (int phase : turn) {
                out << " " << phase;
            }
            out << " ]";
        }
        const std::vector<std::string> lines = Lines(PhaseFile(run));
        out << "; last lines:";
        // Prints at most the last eight lines. The size is unsigned, so it is compared before the
        // subtraction: 20 lines start at index 12, while 5 lines start at 0, where 5 - 8 would
        // wrap to a huge index.
        for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); i++) {
            out << " | " << lines[i];
        }
        return out.str();
    }

    // Both random scaling constants of the battle data 1: a forced count of n x 5577 adds n to the random byte.
    static void GiveRandomScale() { sBattleRandomDivisor = sBattleRandomMultiplier = 1.0; }

    // The run's name goes into both file names, so two runs in the same folder keep their logs
    // apart.
    std::string EventsFile(const std::string& run) const { return mFolder.File(run + "-events.txt"); }
    std::string PhaseFile(const std::string& run) const { return mFolder.File(run + "-phases.txt"); }

    // A file that can't be opened gives an empty list and no error. A comparison of two logs
    // should therefore first make sure that one of them has lines, or two absent files would pass
    // as equal.
    std::vector<std::string> Lines(const std::string& path) const {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Event lines whose tag word (the first) is `tag` and, for "E" lines, whose event name is `name`.
    std::vector<std::string> Events(const std::string& run, const std::string& tag, const std::string& name = {}) {
        // The second word of a line is read only to reach the third. For a line that starts "E 12
        // turn", the tag is "E" and the event name "turn". With no name given, the tag alone
        // decides, so tags such as "B", "S" and "R" can be counted whatever follows them. A line
        // with fewer than three words leaves the event name empty and can match only such a
        // search.
        std::vector<std::string> found;
        for (const std::string& line : Lines(EventsFile(run))) {
            std::istringstream words(line);
            std::string first, number, event;
            words >> first >> number >> event;
            if (first == tag && (name.empty() || event == name)) {
                found.push_back(line);
            }
        }
        return found;
    }

    // Keeps the lines tagged "P" and reads seven numbers after the tag. "P 120 2 5 1 0 0 3" gives
    // tick 120, mode 2, phase 5, step 1, substep 0, side 0 and kind 3. Other lines fail to parse
    // as numbers, which does no harm because their tag drops them.
    std::vector<EndToEndPhaseLine> Phases(const std::string& run) const {
        std::vector<EndToEndPhaseLine> phases;
        for (const std::string& line : Lines(PhaseFile(run))) {
            std::istringstream words(line);
            std::string tag;
            EndToEndPhaseLine p;
            words >> tag >> p.tick >> p.mode >> p.phase >> p.step >> p.substep >> p.side >> p.kind;
            if (tag == "P") {
                phases.push_back(p);
            }
        }
        return phases;
    }

    // Each turn's phases in the order they came (a repeat of the same phase counted once); the phase log has
    // turn-mode frames only, and every turn begins at phase 0.
    static std::vector<std::vector<int>> TurnPhases(const std::vector<EndToEndPhaseLine>& lines) {
        std::vector<std::vector<int>> turns;
        for (const EndToEndPhaseLine& p : lines) {
            // A turn starts at a phase 0 that follows another phase, so several frames of phase 0
            // in a row stay in one turn. The phases 0 0 1 2 2 4 0 1 give the turns [0 1 2 4] and
            // [0 1]. Reading the last phase of the last turn is allowed here because a new turn
            // gets its first phase in this same pass and is not left empty.
            if (turns.empty() || (p.phase == 0 && turns.back().back() != 0)) {
                turns.emplace_back();
            }
            if (turns.back().empty() || turns.back().back() != p.phase) {
                turns.back().push_back(p.phase);
            }
        }
        return turns;
    }

    // Members are initialised in the order they are declared, and mCase asks the folder for a
    // path, so the folder must stay above it.
    Fakes::TemporaryFolder mFolder{"quenlow-battle-end-to-end"};
    std::string mCase = mFolder.File("case.txt");
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
};

// Both sides know only the fixed-damage move (50, the level). Side 1's creatures are faster and fall to one hit;
// side 0's take two. Side 1 acts first every turn, so side 0's first creature falls in the second turn, and side 0
// strikes back only with the creature it has left.
const char* const kEndToEndCase = "seed 7\n"
                                  "crin 0 0 species=4 level=50 m1=69 m2=0 m3=0 m4=0 p1=20 hp=100 maxhp=100 spd=20 "
                                  "nick=SLOW\n"
                                  "crin 0 1 species=4 level=50 m1=69 m2=0 m3=0 m4=0 p1=20 hp=100 maxhp=100 spd=20 "
                                  "nick=SLOW\n"
                                  "crin 1 0 species=19 level=50 m1=69 m2=0 m3=0 m4=0 p1=20 hp=40 maxhp=100 spd=200 "
                                  "nick=FAST\n"
                                  "crin 1 1 species=19 level=50 m1=69 m2=0 m3=0 m4=0 p1=20 hp=40 maxhp=100 spd=200 "
                                  "nick=FAST\n"
                                  "mode 0\n"
                                  "ai 1\n"
                                  "act 0 m0\n"
                                  "act 0 m0\n"
                                  "act 0 s1\n"
                                  "act 0 m0\n"
                                  "act 0 m0\n"
                                  "think 12\n";

// The bytes of a roster creature the battle writes back: HP, status, MP and the faint batch.
BattleCrin EndToEndWithoutBattleBytes(BattleCrin crin) {
    // The creature is passed by value, so the caller's snapshot keeps its bytes. Once the fields
    // that a battle may change are zero on both sides, a plain memcmp can demand that everything
    // else is equal.
    crin.hp = 0;
    crin.statusCondition = 0;
    std::fill(std::begin(crin.mp), std::end(crin.mp), 0);
    crin.faintBatch = 0;
    return crin;
}

// After a whole battle, the resets that a second run in the same process starts from leave every module's record as
// a fresh one: a field that a reset misses shows here by the name its module registered.
TEST_F(BattleEndToEnd, EveryModuleRecordIsFreshAfterABattleAndTheResets) {
    // The frame limit counts scene updates only. A hang within one frame, or before the battle
    // scene starts, would not reach it, so a time limit stands around the whole run.
    const Fakes::Watchdog watchdog("battle records", std::chrono::seconds(240));
    const std::optional<int> status = Boot(kEndToEndCase, "records");
    ASSERT_TRUE(status.has_value()) << "the harness ends the run";
    // Without this check, a battle cut off at the frame limit would still go on to the resets,
    // although it had not touched the records that the later phases write.
    ASSERT_TRUE(EndToEndSeenNow().winner == 1 || EndToEndSeenNow().winner == 2) << Summary("records");

    // The records are spread over the game and the two libraries below it, so all three resets are
    // needed before the list of changed records can be expected to be empty.
    Game::Reset();
    Lumo::ResetProcessState();
    Rastra::ResetProcessState();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::IsEmpty());
    // An empty list of stale records proves nothing for a module that has no record registered.
    // Asking for these names makes a lost registration fail. Names beyond the list are allowed, so
    // a new record does not break the test, but it is watched for by name only once it is added
    // here.
    EXPECT_THAT(Lumo::StateRecords::Names(), ::testing::IsSupersetOf({"image rectangles",
                                                                      "battle opening",
                                                                      "battle withdraw and send-out phases",
                                                                      "battle faint sequence",
                                                                      "battle HUD port log",
                                                                      "battle random source",
                                                                      "battle data faults",
                                                                      "profiler overlay",
                                                                      "creature icons",
                                                                      "model callback tables",
                                                                      "image grid",
                                                                      "layout interpreter",
                                                                      "model animation",
                                                                      "save data",
                                                                      "bitmap fonts",
                                                                      "model particles",
                                                                      "battle harness work record",
                                                                      "battle action steps",
                                                                      "battle turn flow",
                                                                      "battle HUD showcase alpha and time",
                                                                      "move effects",
                                                                      "computer team pick tables",
                                                                      "battle phase demo tables",
                                                                      "battle strip wipe",
                                                                      "battle stage shell",
                                                                      "battle command input",
                                                                      "battle command input, computer commands",
                                                                      "fragment runtime",
                                                                      "memory pools",
                                                                      "DMA completion",
                                                                      "ROM device",
                                                                      "storage thread",
                                                                      "disk boot",
                                                                      "asset archive",
                                                                      "scheduler",
                                                                      "display-list arenas",
                                                                      "controllers",
                                                                      "input repeat",
                                                                      "accessory poll",
                                                                      "accessory access",
                                                                      "cartridge saves",
                                                                      "synthesizer",
                                                                      "music and effect player",
                                                                      "sound data",
                                                                      "sound effects",
                                                                      "battle announcer",
                                                                      "handheld music",
                                                                      "handheld sound rendering",
                                                                      "subtitles",
                                                                      "profiler",
                                                                      "graphics-utility random sequence",
                                                                      "fragment loader",
                                                                      "model loader",
                                                                      "encyclopedia name order",
                                                                      "queued text",
                                                                      "JPEG decoder",
                                                                      "JPEG decoder, bit reader",
                                                                      "crash screen",
                                                                      "renderer instance handle",
                                                                      "renderer port services",
                                                                      "renderer dispatcher",
                                                                      "renderer frame replay",
                                                                      "renderer 2D interpolation",
                                                                      "renderer render targets",
                                                                      "renderer run flags",
                                                                      "renderer texture diagnostics",
                                                                      "renderer texture decoding",
                                                                      "renderer texture memory",
                                                                      "renderer word arrays",
                                                                      "OpenGL backend",
                                                                      "Vulkan backend",
                                                                      "SDL window backend",
                                                                      "screen picture",
                                                                      "frame timing",
                                                                      "soft-vertex models",
                                                                      "display objects and slot models",
                                                                      "battle rule state",
                                                                      "battle participants",
                                                                      "battle scene record",
                                                                      "battle messages",
                                                                      "computer player",
                                                                      "battle scene mode tables",
                                                                      "battle demo, attract and showcase modes",
                                                                      "battle stage entry",
                                                                      "battle frame roots",
                                                                      "particle descriptors",
                                                                      "disk-drive library",
                                                                      "stage loader",
                                                                      "language screen",
                                                                      "game-state loop",
                                                                      "order select",
                                                                      "title screen",
                                                                      "main menu",
                                                                      "registration",
                                                                      "catalon menu",
                                                                      "game entry",
                                                                      "handheld sequence engine",
                                                                      "handheld sequence engine output",
                                                                      "audio manager",
                                                                      "session context",
                                                                      "session context, continue record and port",
                                                                      "scene-graph renderer",
                                                                      "cup clear",
                                                                      "cartridge check",
                                                                      "move geometry",
                                                                      "party screen",
                                                                      "party screen, creature summary",
                                                                      "lab terminal",
                                                                      "Species025 reward",
                                                                      "Species025 reward, art",
                                                                      "Species025 reward, texts",
                                                                      "Species025 reward, messages",
                                                                      "Species025 reward, scene data",
                                                                      "Species025 reward, scene",
                                                                      "Species025 reward, frames",
                                                                      "renderer triangle set-up",
                                                                      "renderer GUI sampler",
                                                                      "framework's process state, mouse position",
                                                                      "framework's process state, main game window",
                                                                      "framework's process state, font atlas cache",
                                                                      "cartridge link",
                                                                      "cartridge link, save names",
                                                                      "display worker",
                                                                      "versus scene",
                                                                      "catalon",
                                                                      "catalon, index",
                                                                      "catalon, entry page",
                                                                      "catalon, area map scene",
                                                                      "catalon, water scroll",
                                                                      "catalon, area map",
                                                                      "catalon, area map frames",
                                                                      "audio port",
                                                                      "catalon, index texts",
                                                                      "fatal error screen",
                                                                      "screen overlay stand-ins, party icons",
                                                                      "battle effect queue",
                                                                      "battle sparkles",
                                                                      "battle effect callbacks",
                                                                      "battle particle pools",
                                                                      "battle particle matrices",
                                                                      "free battle setup",
                                                                      "creature list",
                                                                      "order select, instruction text",
                                                                      "stage loader, current stage",
                                                                      "controllers, first player's record",
                                                                      "handheld sound rendering, storage",
                                                                      "battle effect assets",
                                                                      "battle effect colours",
                                                                      "battle effect materials",
                                                                      "battle effect materials, textures",
                                                                      "battle effect model textures",
                                                                      "move animation state rows",
                                                                      "battle species assets",
                                                                      "battle camera framing",
                                                                      "battle rule context",
                                                                      "battle camera paths",
                                                                      "handheld sound unit",
                                                                      "handheld output frame",
                                                                      "handheld buffer hand-over",
                                                                      "cartridge saves, read-back",
                                                                      "handheld player texts",
                                                                      "handheld player texts, glyphs",
                                                                      "handheld cartridge load",
                                                                      "handheld cartridge load, emulator record",
                                                                      "handheld player launch",
                                                                      "handheld cartridge I/O",
                                                                      "handheld emulator menus",
                                                                      "handheld emulator run",
                                                                      "console bridges, window",
                                                                      "console bridges, resource manager"}));
}

// Records that a plain battle leaves as they start: written here as their modes would, and fresh after the resets.
TEST(BattleRecordsUnplayed, TheDemoAndParticleDescriptorRecordsAreFreshAfterTheResets) {
    // Any value that differs from the fresh one will do. Several fields are written so that the
    // record does not hang on a single one of them.
    gDemoModes.attractLastPair = 3;
    gDemoModes.attractScriptIndex[1] = 4;
    gDemoModes.demoBattleState.creditsPage = 2;
    gDemoModes.cutFadeAlpha = 128;
    gParticleDescriptors.defaultParticleDescriptor.kind = PARTICLE_DESCRIPTOR_DRAW;
    gParticleDescriptors.descriptorSetupArgs[5] = 0x80100000u;
    // Shows first that the check sees the change. Without it, a record that is not watched would
    // pass the empty list below just as well as one that was reset.
    ASSERT_THAT(Lumo::StateRecords::Stale(),
                ::testing::IsSupersetOf({"battle demo, attract and showcase modes", "particle descriptors"}));

    Game::Reset();
    Lumo::ResetProcessState();
    Rastra::ResetProcessState();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::IsEmpty());
}

// The screens a battle never enters: each case writes its record as the screen would; the resets make it fresh.
struct UnplayedScreenCase {
    // Must match the registered name to the letter, because the test looks for this text in the
    // list of stale records.
    const char* record;
    // A plain function pointer, so the lambdas in the table can't capture anything. Whatever a
    // case needs is a global, a local or a static inside the lambda.
    void (*play)();
};

// Some cases write a field of the record directly; others call a function of the module that
// changes the record on the way. The list of stale records is read after the lambda has returned,
// so storage whose address stays in a record is static here: a pointer to a local would be
// dangling by then.
const UnplayedScreenCase kUnplayedScreenCases[] = {
    {"party screen",
     [] {
         PartyScreen_Get()->state = PARTY_STATE_SWAP;
         PartyScreen_Get()->listWindow.window.frame.color.g = 9;
     }},
    {"party screen, creature summary",
     [] {
         // The record keeps this address after the lambda ends, hence the static.
         static u8 backdrop[4];
         gCrinSummary.moveBackdrops[2] = backdrop;
     }},
    {"lab terminal", [] { LabTerminal_InitMainMenu(); }},
    {"Species025 reward",
     [] {
         gSpecies025Reward.cartPartyCount = 2;
         // The pointer leads into the record's own array, so the reset has to clear both the
         // creatures and the pointer to them.
         gSpecies025Reward.species025PartyCrin = &gSpecies025Reward.cartParty[1];
     }},
    {"Species025 reward, art", [] { gSpecies025RewardArt.cursorPicture = 0x80102000u; }},
    {"Species025 reward, texts", [] { gSpecies025RewardTexts.textYes = 0x80101000u; }},
    {"Species025 reward, messages",
     [] {
         gSpecies025RewardMessages.message.cursor = 1;
         gSpecies025RewardMessages.nextArrowBlink = 16;
     }},
    {"Species025 reward, scene data", [] { gSpecies025RewardSceneData.reward.slot = 3; }},
    {"Species025 reward, scene",
     [] {
         gSpecies025RewardScene.questionMarkTimer = 12;
         gSpecies025RewardScene.sceneObjects[2].alpha = 128;
     }},
    {"Species025 reward, frames",
     [] {
         const Species025RewardFrames quiet = {};
         Species025Reward_SetFrames(&quiet);
         Species025Reward::Steps::Poll(true);
     }},
    {"game-state loop", [] { Fragment_QueueCall(3, nullptr, nullptr, 0, 0); }},
    {"audio manager", [] { Audio_SetDiskReadyPolling(1); }},
    {"fatal error screen",
     [] {
         gFatalErrorScreen.fatalErrorPort = 2;
         gFatalErrorScreen.fatalErrorMessageId = 3;
     }},
    {"audio port",
     [] {
         alignas(8) u8 bankOfNoWaves[48] = {};
         PortA_RelocateSoundBank(bankOfNoWaves, 0);
     }},
    {"versus scene",
     [] {
         gVsScene.scene.vsBackgroundKind = 2;
         gVsScene.stepPrompt.choice = 1;
     }},
    {"catalon",
     [] {
         gCatalon.selectedCatalonIndex = 24;
         Catalon_InitIndexWindows(&gCatalon.indexScreen);
     }},
    {"catalon, index",
     [] {
         // The menu stage's two 640 x 480 images, which the area map's images are carved from.
         static std::vector<u8> pixels(2 * 640 * 480 * 2);
         static GfxImage menuImages[2] = {};
         static StageContext menuStage = {};
         static StageContext mapStage = {};
         menuImages[0].img_p = pixels.data();
         menuImages[1].img_p = pixels.data() + pixels.size() / 2;
         menuStage.renderTargetCount = 2;
         menuStage.renderTargets[0] = &menuImages[0];
         menuStage.renderTargets[1] = &menuImages[1];
         // Both stage contexts have to be in place before Catalon_InitFramebuffers is called,
         // since it takes no arguments and can find the images only through gCatalon.
         gCatalon.menuStageContext = &menuStage;
         gCatalon.areaMapStageContext = &mapStage;
         Catalon_InitFramebuffers();
     }},
    {"catalon, entry page",
     [] {
         // The drawing call needs text, UI and frame memory, which these fakes supply. The UI and
         // text fakes refer to the service log, so it is declared first and is destroyed last.
         Fakes::ServiceLog services;
         Fakes::UiServices ui{services};
         Fakes::TextServices text{services};
         Fakes::FrameArena arena{4096};
         Catalon_DrawTenthsValue(0, 0, 7);
     }},
    {"catalon, index texts",
     [] {
         Fakes::ServiceLog services;
         Fakes::UiServices ui{services};
         Fakes::TextServices text{services};
         Fakes::FrameArena arena{4096};
         // The format is a global of the data tables, not a part of the record under test, so the
         // case puts the old pointer back itself.
         const char* const ownFormat = gCatalonData.numberFormat;
         gCatalonData.numberFormat = "No%03d";
         Catalon_InitListWindow(&gCatalon.indexScreen.listWindow, 54, 85);
         Catalon_DrawListRow(0, 0, nullptr, 0, 0, nullptr);
         gCatalonData.numberFormat = ownFormat;
     }},
    {"catalon, area map scene", [] { gCatalonAreaMapScene.mapSceneReportedArena = true; }},
    {"catalon, area map", [] { Catalon_AreaMapState()->selectedSlot = 3; }},
    {"catalon, area map frames", [] { Catalon_LoadAreaMapFrames(); }},
    {"catalon, water scroll",
     [] {
         Gfx list[4];
         OlvarMap_BuildSeaDisplayList(list);
     }},
    {"free battle setup",
     [] {
         FreeBattle_StepFade();
         gFreeBattleSetup.fbRunActivePort = 1;
         gFreeBattleSetup.freeBattleNextState = GAME_STATE_BATTLE;
     }},
    {"creature list",
     [] {
         LabPCList_Get()->state = 2;
         LabPCList_Get()->listScreen.levelFilterMax = 50;
         gLabPCListState.itemUseLearnAlpha = 30;
         gLabPCListState.labPCSortMenuCupText[0] = 1;
     }},
    {"order select, instruction text",
     [] {
         Fakes::ServiceLog services;
         Fakes::UiServices ui{services};
         Fakes::TextServices text{services};
         Fakes::FrameArena arena{4096};
         text.language = 1;
         static const u8 noInstructions[2] = {};
         // Index 1 matches the language set on the text fake just above, so the panel finds this
         // text and not a null entry. The entry is set back to null after the drawing, as it is
         // outside the record that this case is about.
         sInstructionTexts[1] = noInstructions;
         BattleMenu_DrawScrollingInstructionPanel();
         sInstructionTexts[1] = nullptr;
     }},
    {"controllers, first player's record", [] { gPlayer1Controller = &gControllers.controllers[2]; }},
    {"handheld sound rendering, storage",
     [] {
         static s16 loaderRing[TOBIK_CRY_RING];
         D_800B41EC = loaderRing;
     }},
    {"battle effect assets", [] { BattleAnim_ResetDisplayContexts(); }},
    {"battle effect colours", [] { Battle_SetStageTintColor(1, 2, 3); }},
    {"battle effect materials", [] { EffectMaterial_DrawnParticle(); }},
    {"battle effect materials, textures",
     [] {
         std::array<u8, 12> pair = {0x80, 0x10, 0, 0, 0x80, 0x20, 0, 0, 0, 0, 0, 2};
         // The drawing function takes a 32-bit address, not a host pointer, so the array is first
         // given one. Port_VFree must come before the lambda ends, or the address would stay
         // mapped to an array that no longer exists. The model-textures case below does the same.
         const u32 address = Port_VAlloc(pair.data(), pair.size(), 0);
         std::array<Gfx, 64> list{};
         ParticleEffect_DrawQuad(list.data(), address);
         Port_VFree(pair.data());
     }},
    {"battle effect model textures",
     [] {
         std::array<u8, 12> pair = {0x80, 0x10, 0, 0, 0x80, 0x20, 0, 0, 0, 0, 0, 2};
         const u32 address = Port_VAlloc(pair.data(), pair.size(), 0);
         std::array<Gfx, 64> list{};
         BattleAnim_BuildAnimatedTileDisplayListFromStruct(list.data(), address, 32, 5, 0, 0, 0, 0, 0, 0, 0, 0);
         Port_VFree(pair.data());
     }},
    {"move animation state rows",
     [] {
         static ActiveVorplin participant{};
         BattleScene_RegisterStateTickCallback(&participant, &BattleScene_StateCallbackNop);
     }},
    {"battle species assets", [] { gSpeciesAssets.sideModelAssetWords[1][2] = 7; }},
    {"battle camera framing", [] { gBattleCameraFraming.cameraDistAux = 250.0f; }},
    {"battle rule context", [] { BattleRules::Scene().phase = 4; }},
    {"handheld output frame",
     [] {
         static const s8 beep[4] = {1, 2, 3, 4};
         // Sound 0 has no samples and a length of 0, so the case plays sound 1, whose length of 4
         // matches the size of its sample array.
         const s8* sounds[TOBIK_MENU_SOUNDS] = {nullptr, beep};
         const u32 lengths[TOBIK_MENU_SOUNDS] = {0, 4};
         TobikAudio_SetMenuSounds(sounds, lengths);
         TobikAudio_SetMenuSoundMode(1);
         TobikAudio_PlayMenuSound(1);
     }},
    {"handheld buffer hand-over",
     [] {
         // Both switches are set for this one hand-over and get their old values back when the
         // lambda returns, so the cases after it run with the caller's settings.
         const Fakes::ScopedEnv speed("PORT_SPEED", "max");
         const Fakes::ScopedEnv sound("PORT_SOUND", "0");
         alignas(8192) static u8 buffer[8192];
         osTobikSetNextBuffer(buffer, sizeof buffer);
     }},
    {"cartridge saves, read-back", [] { TobikSaveLayout::gSaveReadBack.bytes[9] = 1; }},
    {"handheld player texts",
     [] {
         static const u8 palettes[2] = {3, 4};
         TobikText_OverridePalettes(palettes, 2);
     }},
    {"handheld player texts, glyphs",
     [] {
         static const u8 font[TOBIK_FONT1_CELL_BYTES * 2] = {};
         TobikPlayerText_SetFonts(font, sizeof font, nullptr, 0);
     }},
    {"handheld cartridge load",
     [] {
         TobikLoadView view{};
         view.drawStatusBar = [] {};
         s32 exitCode = 0;
         TobikEmu_LoadCartridge(nullptr, nullptr, 0, 0, nullptr, &view, &exitCode);
     }},
    {"handheld cartridge load, emulator record", [] { gTobikEmu.paused = 1; }},
    {"handheld cartridge I/O", [] { Dovel_SetActivePort(2); }},
    {"handheld emulator menus",
     [] {
         // A loading screen over a tiled background: the ticker keeps its rows.
         static u16 image[TOBIK_SCREEN_STRIDE * 240];
         static u16 tile[64 * 64];
         std::fill(std::begin(tile), std::end(tile), u16{0x7C1F});
         TobikEmuScreenArt art{};
         art.backgroundTile = tile;
         TobikEmuScreen screen{};
         screen.art = &art;
         TobikEmu_DrawLoadingScreen(&screen, image, nullptr, 0, 0);
     }},
    {"handheld emulator run", [] { TobikEmu_Loop()->fade = 3; }},
};

// Every case plays, proves that its record has become stale, and then resets all three layers. The
// empty list at the end of one pass is also the clean start of the next, so a record that a reset
// misses would show up again under the cases that follow it.
TEST(ScreenRecordsUnplayed, EachScreenRecordIsFreshAfterTheResets) {
    for (const UnplayedScreenCase& c : kUnplayedScreenCases) {
        SCOPED_TRACE(c.record);
        c.play();
        // Asks for the named record among the stale ones and not for it alone, because a call may
        // change other modules' records on its way. Those must be fresh again after the resets
        // too.
        ASSERT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains(std::string(c.record)));

        Game::Reset();
        Lumo::ResetProcessState();
        Rastra::ResetProcessState();
        EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::IsEmpty());
    }
}

TEST_F(BattleEndToEnd, ABootedBattlePlaysToItsWinnerTheSameWayTwice) {
    const Fakes::Watchdog watchdog("battle end to end", std::chrono::seconds(240));
    std::optional<int> status;
    std::string firstLog;
    {
        // The capture ends with this block, so it covers the first run only. Its text is copied
        // out before it goes.
        const Fakes::LogCapture log;
        status = Boot(kEndToEndCase, "first");
        firstLog = log.Text();
    }
    // A copy and not a reference: the SetUp and the Boot of the second run both clear the shared
    // record, while the roster checks below still need the first run's values.
    const EndToEndSeen first = EndToEndSeenNow();
    // Every reaction's framing comes to rest by itself: none is ended by the wait bound.
    EXPECT_EQ(firstLog.find("frames on the framing"), std::string::npos) << firstLog;

    ASSERT_TRUE(status.has_value()) << "the harness ends the run";
    EXPECT_EQ(*status, 0);
    ASSERT_FALSE(first.frameLimit) << "no winner within " << kEndToEndFrameLimit << " frames; " << Summary("first");
    ASSERT_TRUE(first.winner == 1 || first.winner == 2) << "winner " << first.winner;
    // The winner is numbered from 1 and the sides from 0, so winner 2 means side 1, and 1 -
    // winningSide is the other side.
    const int winningSide = first.winner - 1;
    EXPECT_EQ(first.won[winningSide], 1);
    EXPECT_EQ(first.won[1 - winningSide], 0);

    EXPECT_EQ(Events("first", "B").size(), 1u) << "\"B start\" once";
    EXPECT_EQ(Events("first", "S").size(), 1u) << "\"S end\" once";

    RecordProperty("first_run", Summary("first"));
    const std::vector<EndToEndPhaseLine> phases = Phases("first");
    ASSERT_FALSE(phases.empty());
    const std::vector<std::vector<int>> turns = TurnPhases(phases);
    // The two logs are written separately, so this sets the event log's count of turns against the
    // turns cut from the phase log.
    EXPECT_EQ(Events("first", "E", "turn").size(), turns.size()) << "one \"turn\" event per turn";
    for (size_t t = 0; t < turns.size(); t++) {
        const std::vector<int>& turn = turns[t];
        // An ASSERT, because the next three checks index the turn without looking at its length.
        ASSERT_GE(turn.size(), 3u) << "turn " << t;
        EXPECT_EQ(turn[0], 0) << "turn " << t << " starts with the turn camera";
        EXPECT_EQ(turn[1], 1) << "turn " << t << " then the command camera";
        EXPECT_EQ(turn[2], 2) << "turn " << t << " then the first action";
        const bool last = t + 1 == turns.size();
        // The last turn has no phase 4: the faint in it leaves no replacement, sets the winner and
        // ends the battle at once. Earlier turns may contain a faint as well but still run on to
        // phase 4.
        if (!last) {
            EXPECT_EQ(turn.back(), 4) << "turn " << t << " ends with the end of the turn";
        } else {
            EXPECT_EQ(turn.back(), 5) << "the battle ends on the faint that sets the winner";
        }
        // After a faint that leaves replacements, the next turn brings one in.
        if (!last && std::find(turn.begin(), turn.end(), 5) != turn.end()) {
            // The index t + 1 exists here, because the condition above has ruled out the last
            // turn.
            const std::vector<int>& next = turns[t + 1];
            EXPECT_NE(std::find(next.begin(), next.end(), 18), next.end()) << "turn " << t + 1 << " sends one out";
        }
        for (int phase : turn) {
            EXPECT_TRUE(phase <= 35 && phase != 19 && phase != 24) << "turn " << t << " entered phase " << phase;
        }
    }

    for (int side = 0; side < 2; side++) {
        for (int slot = 0; slot < kEndToEndRosterSlots; slot++) {
            // All six slots of both sides are compared, although the case fills just two a side,
            // so a write into an unused slot fails too. The first snapshot dates from the battle's
            // first scene frame and the second from the end of the loop.
            const BattleCrin before = EndToEndWithoutBattleBytes(first.rostersBefore[side][slot]);
            const BattleCrin after = EndToEndWithoutBattleBytes(first.rostersAfter[side][slot]);
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "side " << side << " slot " << slot;
        }
    }

    // The fixture's ROM and tables are made for one run: the second run starts from a fixture made anew.
    TearDown();
    SetUp();
    const std::optional<int> again = Boot(kEndToEndCase, "second");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, 0);
    // Whole lines are compared, ticks included, so a phase that starts one frame later in the
    // second run is a difference even when the order of phases is the same.
    EXPECT_EQ(Lines(PhaseFile("first")), Lines(PhaseFile("second"))) << "the same case gives the same phase log";
}

// The battle's random draws the case forces: the first takes the random byte from 0 to 230, the others add 0 to it.
// The forced values come round again after this many.
constexpr int kHeldDraws = 200;

// Two Water creatures against two Fire ones, every move an ordinary one and both sides scripted; the random byte is
// held at 230. The Fire side is faster and acts first each turn.
std::string OrdinaryCase() {
    // The first value is 230 x 5577 = 1,282,710, and 199 zeros follow, which makes 200 values in
    // all. The battle needs 24 draws, so it stays well inside them. Past the end, the first value
    // would come again and add another 230: 460 - 256 = 204, and the damage figures of the test
    // would no longer hold.
    std::string held = "rule Battle_Random " + std::to_string(230 * 5577);
    for (int draw = 1; draw < kHeldDraws; draw++) {
        held += ",0";
    }
    // Each side's "act" lines are used up in order. Side 0 attacks four times. Side 1 attacks
    // twice, by which time its first creature has fallen, so its third entry, s1, answers the
    // choice of a replacement with roster index 1; its last two attacks belong to that creature.
    // The counts depend on the damage: if a hit took more or less, a creature would fall in
    // another turn and s1 would be read at the wrong moment.
    return held + "\n"
                  "crin 0 0 species=7 level=50 m1=55 m2=0 m3=0 m4=0 p1=20 hp=100 maxhp=100 atk=100 def=100 spd=60 "
                  "spc=120 nick=TIDO\n"
                  "crin 0 1 species=7 level=50 m1=55 m2=0 m3=0 m4=0 p1=20 hp=100 maxhp=100 atk=100 def=100 spd=60 "
                  "spc=120 nick=MARO\n"
                  "crin 1 0 species=4 level=50 m1=33 m2=0 m3=0 m4=0 p1=20 hp=120 maxhp=120 atk=100 def=100 spd=80 "
                  "spc=80 nick=KILN\n"
                  "crin 1 1 species=4 level=50 m1=33 m2=0 m3=0 m4=0 p1=20 hp=120 maxhp=120 atk=100 def=100 spd=80 "
                  "spc=80 nick=SCORA\n"
                  "mode 0\n"
                  "act 0 m0\n"
                  "act 0 m0\n"
                  "act 0 m0\n"
                  "act 0 m0\n"
                  "act 1 m0\n"
                  "act 1 m0\n"
                  "act 1 s1\n"
                  "act 1 m0\n"
                  "act 1 m0\n"
                  "think 12\n";
}

// The index of the first line where two logs differ, with both lines; empty when they are the same.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Runs to the length of the longer log, so extra lines at the end of either one count as a
    // difference and show up against "(none)". Lines are numbered from 1 in the result, as an
    // editor shows them.
    for (size_t i = 0; i < std::max(a.size(), b.size()); i++) {
        const std::string left = i < a.size() ? a[i] : "(none)";
        const std::string right = i < b.size() ? b[i] : "(none)";
        if (left != right) {
            return "line " + std::to_string(i + 1) + ":\n  " + left + "\n  " + right;
        }
    }
    return {};
}

// The second process's event log goes here (the child case below reads it).
constexpr const char* kChildEventsSwitch = "QUENLOW_TEST_END_TO_END_EVENTS";

// Plays the ordinary case in this process and checks each hit against figures worked out by hand,
// then starts the test program again to play the same case and compares the two event logs. The
// second process shows that the result does not rest on addresses, on leftovers of earlier tests
// or on anything else that belongs to one process.
TEST_F(BattleEndToEnd, OrdinaryMovesDealTheDamageOfTheFormulaAndASecondProcessPlaysTheSameLog) {
    const Fakes::Watchdog watchdog("ordinary moves end to end", std::chrono::seconds(300));
    // Has to come before Boot, since with the scale left at 0 the forced draws would not give the
    // random byte of 230 that the figures below assume.
    GiveRandomScale();
    const std::optional<int> status = Boot(OrdinaryCase(), "first");
    const EndToEndSeen first = EndToEndSeenNow();
    ASSERT_TRUE(status.has_value()) << "the harness ends the run";
    EXPECT_EQ(*status, 0);
    ASSERT_FALSE(first.frameLimit) << "no winner within " << kEndToEndFrameLimit << " frames; " << Summary("first");

    // Level 50: the level term is 50 x 2 / 5 + 2 = 22. With the random byte at 230 no hit is critical (the Water
    // species' base speed 43 gives a threshold of 42 / 2 = 21, the Fire species' 65 one of 64 / 2 = 32), every
    // accuracy of 255 hits (230 < 255) and the random factor is 230 / 255.
    //
    // The Water move (power 40, Water, special) from special 120 against special 80:
    //   120 x 40 x 22 / 80 / 50 = 105600 / 80 / 50 = 1320 / 50 = 26, + 2 = 28;
    //   the same type: 28 + 28 / 2 = 42; Water against Fire: 42 x 20 / 10 = 84; 84 x 230 / 255 = 19320 / 255 = 75.
    // The Normal move (power 40, physical) from attack 100 against defense 100:
    //   100 x 40 x 22 / 100 / 50 = 88000 / 100 / 50 = 880 / 50 = 17, + 2 = 19;
    //   no same-type bonus, no chart row: 19; 19 x 230 / 255 = 4370 / 255 = 17.
    constexpr int kWaterHit = 75;
    constexpr int kNormalHit = 17;
    // Builds the same "side:roster index:HP" text as EndToEndUpdate, so the two lists can be
    // compared as strings.
    auto at = [](int side, int slot, int hp) {
        return std::to_string(side) + ":" + std::to_string(slot) + ":" + std::to_string(hp);
    };
    // The first two entries are the starting HP. Side 0's creature then goes 100, 83, 66, 49, 32
    // and is still standing at the end, so roster index 1 of side 0 does not appear. Each Fire
    // creature goes 120, 45, 0: the second hit of 75 is more than the 45 left, and the HP stops at
    // 0. The order matters as well, as it shows that the faster side hits first in every turn.
    const std::vector<std::string> expected = {
        at(0, 0, 100), at(1, 0, 120),
        // Turn 1: the Fire creature hits first, the Water one answers.
        at(0, 0, 100 - kNormalHit), at(1, 0, 120 - kWaterHit),
        // Turn 2: 45 HP are left to take, and the first Fire creature falls.
        at(0, 0, 100 - 2 * kNormalHit), at(1, 0, 0),
        // The second Fire creature comes in and fights turns 3 and 4 the same way.
        at(1, 1, 120), at(0, 0, 100 - 3 * kNormalHit), at(1, 1, 120 - kWaterHit), at(0, 0, 100 - 4 * kNormalHit),
        at(1, 1, 0)};
    EXPECT_EQ(first.hpTrail, expected) << Summary("first");
    EXPECT_EQ(first.winner, 1) << "side 0 wins";
    EXPECT_EQ(first.won[0], 1);
    EXPECT_EQ(first.won[1], 0);
    // Three draws a hit (the critical roll, the random factor, the hit test), none past the forced values.
    EXPECT_EQ(Events("first", "R").size(), 3u * 8u);

    Fakes::TemporaryFolder childFolder{"quenlow-battle-end-to-end-child"};
    const std::string childEvents = childFolder.File("child-events.txt");
    // On Linux /proc/self/exe is the running program, so the child is this same test binary. The
    // filter leaves one test, and that test is disabled by its name, so the second switch is
    // needed for it to run at all. The shard variables are removed because googletest would split
    // even a single test: as shard 1 of 2 the child would run nothing and still exit with 0.
    Fakes::ProgramRun child(
        "/proc/self/exe",
        {"--gtest_filter=BattleEndToEnd.DISABLED_OrdinaryMovesForAnotherProcess", "--gtest_also_run_disabled_tests"},
        // The child runs its one case whatever shard or report this run is in.
        {{kChildEventsSwitch, childEvents},
         {"GTEST_SHARD_INDEX", std::nullopt},
         {"GTEST_TOTAL_SHARDS", std::nullopt},
         {"GTEST_SHARD_STATUS_FILE", std::nullopt},
         {"GTEST_OUTPUT", std::nullopt}},
        childFolder.Path());
    // The child's limit of 240 seconds is shorter than the watchdog's 300, so a child that hangs
    // is reported by the assertion below, provided that the first run took less than the minute
    // between them.
    const std::optional<int> childStatus = Fakes::ProgramRun::Run(child, std::chrono::seconds(240));
    ASSERT_TRUE(childStatus.has_value()) << "the second process ends";
    ASSERT_EQ(*childStatus, 0) << child.Out() << child.Err();
    const std::vector<std::string> firstEvents = Lines(EventsFile("first"));
    // Lines gives an empty list for an absent file, so without this check two missing logs would
    // count as the same log.
    ASSERT_FALSE(firstEvents.empty());
    EXPECT_EQ(FirstDifference(firstEvents, Lines(childEvents)), "")
        << "another process plays the case to the same event log";
}

// The case above in a process of its own; its event log is written where the parent asks.
TEST_F(BattleEndToEnd, DISABLED_OrdinaryMovesForAnotherProcess) {
    // The variable is set by the parent test only. When someone runs the disabled tests by hand
    // there is no file to write to, so the case is skipped and does not fail.
    const char* out = std::getenv(kChildEventsSwitch);
    if (out == nullptr) {
        GTEST_SKIP() << kChildEventsSwitch << " names no file";
    }
    GiveRandomScale();
    const std::optional<int> status = Boot(OrdinaryCase(), "child");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    // The assertions above and here return from the test before the log is written, so a run that
    // went wrong leaves no file that could be taken for a complete one.
    ASSERT_FALSE(EndToEndSeenNow().frameLimit) << Summary("child");
    // Boot writes its log into this fixture's own temporary folder, whose path the parent does not
    // know, so the text is copied to the file that the parent named.
    Fakes::TemporaryFolder::Write(out, Fakes::TemporaryFolder::Read(EventsFile("child")));
}

} // namespace
