#include "fakes/BattleRules.h"
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "game/battle/battle_faults.h"
#include "game/battle/flow/action_steps.h"
#include "game/battle/flow/phases.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/participant_cues.h"
#include "port/app/game_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace BattleTesting;

constexpr int kFrameBound = 3000;

// Two creatures at full HP in a turn: side 0 acts, side 1 made no move this turn (so the action that ends is the
// last of the turn). Models are not loaded, so every wait on a model animation is over at once and the traces show
// the phases' own frame counts.
class PhaseWorld : public RuleWorld {
public:
    PhaseWorld() {
        for (int side = 0; side < 2; side++) {
            CrinSpec spec;
            spec.moves = {kMoveTackle, kMoveEmber, 0, 0};
            BringIn(side, spec);
            P(side).displayObject.transformAnim.animationId = -1;
            P(side).thumbnail.shownRosterIndex = 0;
        }
        Rt(0).usedMove = kMoveTackle;
        Rt(1).usedMove = 255;
        Scene().mode = SCENE_MODE_TURN;
        Scene().actingSide = 0;
        Scene().camera = &mCamera;
        BattlePhases::Reset();
    }
    ~PhaseWorld() {
        BattlePhases::Reset();
        BattleTurnActions::Reset();
        BattleActionSteps::Reset();
    }

    // Enters `phase` at step 0 as the turn flow does and runs frames until the phase changes (or the bound). The
    // trace lists each (phase.step) with the frames it ran, then "-> next phase".
    std::string RunPhase(s32 phase) {
        Scene().phase = phase;
        Scene().phaseStep = 0;
        Scene().phaseSubstep = 0;
        Scene().stepFrameTimer = 0;
        std::ostringstream trace;
        int frames = 0;
        s32 step = -1;
        int run = 0;
        for (; frames < kFrameBound && Scene().phase == phase; frames++) {
            if (Scene().phaseStep != step) {
                if (step >= 0) {
                    trace << phase << "." << step << " " << run << ", ";
                }
                step = Scene().phaseStep;
                run = 0;
            }
            run++;
            BattleScene_UpdatePhase(&mCamera);
        }
        trace << phase << "." << step << " " << run;
        if (Scene().phase != phase) {
            trace << " -> " << Scene().phase;
        }
        return trace.str();
    }

    CameraNode mCamera{};
};

// The frames each step of an effect phase takes when no animation holds it, as the phases give them, and where the
// phase ends: with the other side out of moves the action is the turn's last, so the turn ends (phase 4).
struct EffectPhaseCase {
    const char* name;
    s32 phase;
    const char* trace;
    // Phases that end with the closing mark the action pass as final when the other made no move.
    bool closing = false;
    void (*setUp)(PhaseWorld&) = nullptr;
};

const EffectPhaseCase kEffectPhaseCases[] = {
    {"SelfEffect", 7, "7.0 1, 7.1 35, 7.2 1, 7.3 1 -> 4", true},
    {"HealAnimationEndsEarly", 21, "21.0 1, 21.1 1, 21.4 1 -> 4", true},
    {"Storing", 27, "27.0 1, 27.1 50, 27.2 1 -> 4", true},
    {"StatReset", 29, "29.0 1, 29.1 35, 29.2 1, 29.3 1 -> 4", true},
    {"MoveFailed", 28, "28.0 10, 28.1 1, 28.2 60, 28.3 1 -> 4", true},
    {"CannotMove", 17, "17.0 20, 17.1 60, 17.2 1 -> 4"},
    {"FullParalysis", 31, "31.0 1, 31.1 20, 31.2 60, 31.3 1 -> 4"},
    {"ChargeUp", 14, "14.0 1, 14.1 1 -> 4"},
    {"Substitute", 25, "25.0 20, 25.1 1, 25.2 70, 25.3 1 -> 4", true},
    {"FlyUp", 12, "12.0 1, 12.1 1, 12.2 1, 12.3 41 -> 4", false,
     [](PhaseWorld& w) { w.P(0).displayObject.position.y = 800.0f; }},
    {"DigUnder", 13, "13.0 1, 13.1 1, 13.2 35, 13.3 1 -> 4", false,
     [](PhaseWorld& w) { w.P(0).displayObject.position.y = -1000.0f; }},
    {"Missed", 8, "8.0 1, 8.1 50 -> 4"},
    {"CrashDamage", 16, "16.0 1, 16.1 1, 16.2 40, 16.3 40, 16.4 1, 16.5 1 -> 4"},
    {"InflictStatus", 22, "22.0 1, 22.1 80 -> 4"},
    {"LowerStat", 26, "26.0 1, 26.1 110, 26.2 1 -> 4"},
    {"Disable", 32, "32.0 1, 32.1 80 -> 4"},
    // The drain's 150-frame wait leaves the counter past the next wait's 90: the wait must count from 0 again.
    {"DrainHp", 23, "23.0 1, 23.1 151, 23.2 90, 23.3 1 -> 4"},
};

class EffectPhaseTrace : public ::testing::TestWithParam<EffectPhaseCase> {};

TEST_P(EffectPhaseTrace, StepsTakeTheirFramesAndTheTurnEnds) {
    PhaseWorld world;
    const EffectPhaseCase& c = GetParam();
    if (c.setUp != nullptr) {
        c.setUp(world);
    }
    EXPECT_EQ(world.RunPhase(c.phase), c.trace);
    if (c.closing) {
        EXPECT_EQ(world.Scene().actionPass, 3) << "the other made no move: this action is the turn's last";
    }
}

INSTANTIATE_TEST_SUITE_P(BattlePhases, EffectPhaseTrace, ::testing::ValuesIn(kEffectPhaseCases),
                         [](const ::testing::TestParamInfo<EffectPhaseCase>& caseInfo) { return caseInfo.param.name; });

TEST(BattlePhases, PhasesWithoutPresentationFreezeTheTurnAndLogOnce) {
    for (s32 phase : {19, 24, 36, 200, -1}) {
        PhaseWorld world;
        Fakes::LogCapture log;
        world.Scene().phase = phase;
        world.Scene().phaseStep = 2;
        for (int frame = 0; frame < 100; frame++) {
            BattleScene_UpdatePhase(&world.mCamera);
        }
        EXPECT_EQ(world.Scene().phase, phase);
        EXPECT_EQ(world.Scene().phaseStep, 2);
        EXPECT_EQ(log.Count("has no presentation"), 1u) << "phase " << phase;
    }
}

TEST(BattlePhases, PhaseZeroSetsUpTheTurnCameraAndRunsTheCommandCameraInTheSameFrame) {
    PhaseWorld world;
    world.Scene().phase = 0;
    world.Scene().actionPass = 2;
    BattleScene_UpdatePhase(&world.mCamera);
    EXPECT_EQ(world.Scene().phase, 1);
    EXPECT_EQ(world.Scene().actionPass, 0);
    EXPECT_EQ(world.Scene().stepFrameTimer, 1) << "the command camera's reset step counted its first frame";
}

TEST(BattlePhases, AMissAgainstAnAirborneTargetIsFramedFromBelow) {
    for (int attempt = 0; attempt < 8; attempt++) {
        PhaseWorld world;
        world.P(1).state.flags |= VORPLIN_FLAG_AIRBORNE;
        gBattleActionSteps.lastCameraShot = 0;
        world.Scene().phase = 8;
        BattleScene_UpdatePhase(&world.mCamera);
        EXPECT_EQ(gBattleActionSteps.lastCameraShot, 2);
    }
}

TEST(BattlePhases, AnEffectEndingWhileTheOtherStillMovesStartsTheSecondAction) {
    PhaseWorld world;
    world.Rt(1).usedMove = kMoveTackle;
    world.Choose(1, 0);
    const std::string trace = world.RunPhase(7);
    EXPECT_EQ(trace, "7.0 1, 7.1 35, 7.2 1, 7.3 1 -> 3");
    EXPECT_EQ(world.Scene().actingSide, 1);
    EXPECT_EQ(world.Scene().actionPass, 1);
}

// The explosion leaves its user at 0 HP. A target still standing: the user's own faint is presented (the acting
// side flips to the other, whose faint phase then shows side 0). A target knocked out: its faint comes first.
TEST(BattlePhases, AnExplosionPresentsTheTargetsFaintFirstElseTheUsers) {
    struct Case {
        u16 targetHp;
        u16 actingAfter;
    };
    for (const Case c : {Case{40, 1}, Case{0, 0}}) {
        PhaseWorld world;
        world.Rt(0).hp = 0;
        world.Rt(1).hp = c.targetHp;
        const std::string trace = world.RunPhase(30);
        EXPECT_NE(trace.find("30.0 1, 30.1 110, 30.2 80"), std::string::npos) << trace;
        EXPECT_EQ(world.Scene().phase, 5) << trace;
        EXPECT_EQ(world.Scene().actingSide, c.actingAfter) << "target HP " << c.targetHp;
    }
}

TEST(BattlePhases, EveryFrameGoesToThePhaseLog) {
    Fakes::TemporaryFolder folder;
    const std::string path = (folder.Path() / "phases.log").string();
    Fakes::ScopedEnv env("PORT_PHASELOG", path);
    Port::GameHooks::Reset();
    {
        PhaseWorld world;
        world.RunPhase(8);
    }
    Port::GameHooks::Reset();
    std::ifstream in(path);
    std::vector<std::string> fields;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string p, tick, mode, phase, step;
        words >> p >> tick >> mode >> phase >> step;
        fields.push_back(p + " " + mode + " " + phase + " " + step);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"P 2 8 0", "P 2 8 1"}));
}

} // namespace
