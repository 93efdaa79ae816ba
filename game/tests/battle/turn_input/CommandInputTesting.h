#pragma once

#include "fakes/BattleRules.h"
#include "game/battle/ai/com_ai.h"
#include "game/battle/participant_cues.h"
#include "game/battle/turn_input/command_input.h"
#include "game/battle/turn_input/command_menus.h"
#include "game/battle/turn_input/cpu_commands.h"
#include "game/input/controller.h"

#include <cstring>
#include <vector>

// A battle in the command phase: side 0 a human on pad 0, side 1 the computer (or a second human on pad 1), four
// moves each and six creatures per roster, the menu captions as the battle data gives them, and a pad script that
// runs one collecting frame after another from a command timer of 0.
namespace CommandTesting {

using namespace BattleTesting;

// One frame of a pad script: what `port` presses on `frame` (and holds then).
struct PadStep {
    int frame;
    int port;
    u16 pressed;
    u16 held = 0;
};

// The computer's decisions as the test gives them, with the timer at each call.
struct Decisions {
    std::vector<s32> answers;
    std::vector<f32> timers;
    size_t next = 0;
};
inline Decisions sDecisions;
inline s32 ScriptedDecision(ActiveVorplin* /*participant*/, ActiveVorplin* /*foe*/) {
    sDecisions.timers.push_back(gBattleCommandInput.commandTimer);
    const size_t at = sDecisions.next < sDecisions.answers.size() ? sDecisions.next++ : sDecisions.answers.size() - 1;
    return sDecisions.answers.empty() ? 0 : sDecisions.answers[at];
}

inline const char* const kCaptionTexts[BATTLE_CAPTION_COUNT] = {"%s has no moves",           "left to use!",
                                                                "No MP left for this move!", "This move is disabled!",
                                                                "No will to fight!",         "%s is already out"};

class CommandWorld : public RuleWorld {
public:
    CommandWorld() {
        std::memset(gControllers.controllers, 0, sizeof gControllers.controllers);
        for (int i = 0; i < BATTLE_CAPTION_COUNT; i++) {
            gBattleMenuCaptionTexts[i] = kCaptionTexts[i];
        }
        BattleCommandInput::Reset();
        BattleAi::Reset();
        sDecisions = {};
        BattleCpuCommands::SetDecisionSourceForTesting(&ScriptedDecision);
        Scene().mode = SCENE_MODE_CHOOSE;
        for (int side = 0; side < 2; side++) {
            CrinSpec spec;
            spec.species = side == 0 ? kSpeciesFast : kSpeciesNormal;
            spec.moves = {kMoveTackle, kMoveEmber, kMoveWaterGun, kMoveThunder};
            BringIn(side, spec);
            for (int slot = 1; slot < 6; slot++) {
                PutCrin(side, slot, spec);
            }
            P(side).state.controller = &gControllers.controllers[side];
            P(side).thumbnail.shownRosterIndex = 0;
        }
        Roster(0).isHuman = 1;
        Roster(1).isHuman = 0x02;
    }
    ~CommandWorld() {
        std::memset(gControllers.controllers, 0, sizeof gControllers.controllers);
        for (const char*& text : gBattleMenuCaptionTexts) {
            text = nullptr;
        }
        BattleCommandInput::Reset();
        BattleAi::Reset();
        sDecisions = {};
    }

    void SetHuman(int side) { Roster(side).isHuman = 1; }
    // The side's roster brings `count` creatures.
    void Bring(int side, int count, int member = 0) {
        Roster(side, member).numberOfVorplinBrought = static_cast<u8>(count);
    }

    // Pads of one frame; everything else released.
    static void Press(const std::vector<PadStep>& script, int frame) {
        for (Controller& pad : gControllers.controllers) {
            pad.buttonPressed = 0;
            pad.buttonDown = 0;
        }
        for (const PadStep& step : script) {
            if (step.frame == frame) {
                gControllers.controllers[step.port].buttonPressed |= step.pressed;
                gControllers.controllers[step.port].buttonDown |= step.held | step.pressed;
            }
        }
    }

    // Runs collecting frames 0 .. frames - 1 (or up to the frame that committed), with `each` called after every
    // frame; returns the frame that committed the choices, or -1.
    template <typename Each> int Frames(const std::vector<PadStep>& script, int frames, Each each) {
        for (int frame = 0; frame < frames; frame++) {
            Press(script, frame);
            Battle_ChooseActionsForMode();
            each(frame);
            if (Scene().transitionStep != 0) {
                return frame;
            }
        }
        return -1;
    }
    int Frames(const std::vector<PadStep>& script, int frames) {
        return Frames(script, frames, [](int) {});
    }

    u32 Menu(int side) { return P(side).state.selectedCommandOption; }
    std::string Caption(int side) { return P(side).captionState.fullText; }
};

} // namespace CommandTesting
