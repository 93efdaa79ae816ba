/*
 * Plays a computer or scripted side through the command phase, paced by `commandTimer`. One number
 * carries the decision: below 4 it is a move slot, from 4 up a roster slot plus 4. CpuDecide
 * produces it, BattleScene_CheckCpuDecision makes it usable, and `comChosenAction` holds it for
 * the move and switch schedules, so the trigger has to run before they confirm. A replacement
 * after a faint takes its own path and checks its decision there. A scripted side runs the same
 * code, with its own decision swapped into the shared fields for the length of one call.
 */
#include "game/battle/turn_input/cpu_commands.h"

#include "game/audio/audio_effects.h"
#include "game/battle/ai/com_ai.h"
#include "game/battle/battle_faults.h"
#include "game/battle/participants.h"
#include "game/battle/turn_input/command_input.h"
#include "game/battle/turn_input/command_menus.h"
#include "lumo/utils/StateRecords.h"
#include "port/harness/xcheck_hooks.h"

namespace {

// A scripted side's own decision, swapped in for the computer's while its frame runs.
struct CpuScriptedDecision {
    s32 chosenAction = 0;
    s32 choiceMade = 0;
    bool operator==(const CpuScriptedDecision&) const = default;
};

// The computer commands' part of the command input's state, reset with it.
struct CpuCommandsState {
    BattleCpuCommands::DecisionSource cpuDecisionSource = nullptr;
    // One entry for each side, so two scripted sides keep separate decisions from frame to frame.
    CpuScriptedDecision cpuScripted[BATTLE_SIDES];
    // The side whose script decides in this call, or -1 for the computer player.
    s32 cpuScriptSide = -1;
    bool operator==(const CpuCommandsState&) const = default;
};
CpuCommandsState sCpuCommands;
// The constant only exists for its initializer, which makes the Register call at start-up. It
// stands below `sCpuCommands` so that the record is initialised first.
[[maybe_unused]] const bool kCpuCommandsRegistered =
    Lumo::StateRecords::Register("battle command input, computer commands", sCpuCommands);

// Only the low six bits of the MP byte count: 0xC5 gives 5 left, while 0xC0 counts as empty. When
// no slot passes, the result is 0, the same as for a usable slot 0, so callers ask
// BattleMenu_MustUseMove165 to tell the two apart.
s32 CpuFirstSlotWithMp(const ActiveVorplin* p) {
    const BattleCrinRuntime& rt = p->state.runtime;
    for (s32 slot = 0; slot < 4; slot++) {
        if (rt.moves[slot] >= 1 && rt.moves[slot] <= MOVE_COUNT && (rt.mp[slot] & 0x3F) != 0) {
            return slot;
        }
    }
    return 0;
}

s32 CpuScriptDecision(const ActiveVorplin* p) {
    s32 arg = 0;
    switch (Port_BattleBootNextAction(sCpuCommands.cpuScriptSide, 1, &arg)) {
    case 1:
        return arg;
    case 2:
        // Roster slot 2 becomes 6. A negative slot is passed on as it is, because -1 + 4 would be
        // 3 and pass for a move slot.
        return arg >= 0 ? 4 + arg : arg;
    default:
        return CpuFirstSlotWithMp(p); // the schedule turns a slot without MP into the fallback move
    }
}

// Move slots take 0 to 3, so switch codes start right after them.
constexpr s32 kCpuSwitchBase = 4;

// A running script comes before a test's source, and that before the computer player. The result
// is unchecked: both callers test it before they act on it.
s32 CpuDecide(ActiveVorplin* p, ActiveVorplin* foe) {
    if (sCpuCommands.cpuScriptSide >= 0) {
        return CpuScriptDecision(p);
    }
    if (sCpuCommands.cpuDecisionSource != nullptr) {
        return sCpuCommands.cpuDecisionSource(p, foe);
    }
    return BattleAi_ChooseTurnAction(&p->state.runtime, &foe->state.runtime, p->state.rosterIndex,
                                     foe->state.rosterIndex, foe->teamRoster);
}

bool CpuFoeReady(const ActiveVorplin* foe) {
    return foe->state.selectedCommandOption == BATTLE_MENU_READY;
}

// Confirms at 90, or from 10 once the foe has chosen.
bool CpuConfirmDue(const ActiveVorplin* foe) {
    // A think frame above 0 replaces both usual limits, and the foe's readiness no longer matters:
    // with 20, the side confirms once the timer reaches 20.
    if (sCpuCommands.cpuScriptSide >= 0 && Port_BattleBootThink() > 0) {
        return gBattleCommandInput.commandTimer >= static_cast<f32>(Port_BattleBootThink());
    }
    return gBattleCommandInput.commandTimer >= BATTLE_COM_LATE_CONFIRM_FRAME ||
           (gBattleCommandInput.commandTimer >= BATTLE_COM_EARLY_CONFIRM_FRAME && CpuFoeReady(foe));
}

// From frame 30 the menu of the decision shows, with the confirm sound on its first frame.
void CpuShowMenu(ActiveVorplin* p, u32 command, u32 menu) {
    if (gBattleCommandInput.commandTimer == BATTLE_COM_SHOW_MENU_FRAME) {
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_CONFIRM);
    }
    // This writes the menu state again on each later frame, so a caller must set BATTLE_MENU_READY
    // after this call, not before it.
    if (gBattleCommandInput.commandTimer >= BATTLE_COM_SHOW_MENU_FRAME) {
        p->state.selectedCommandOption = menu;
        p->state.selectedCommand = command;
    }
}

// Takes a plain roster slot, not a decision code. Callers subtract 4 first, so move decision 2
// arrives as -2 and is refused by the range test.
bool CpuSwitchTargetUsable(const ActiveVorplin* p, s32 slot) {
    const TeamRoster* roster = p->teamRoster;
    if (roster == nullptr || slot < 0 || slot >= roster->numberOfVorplinBrought || slot >= 6) {
        return false;
    }
    return roster->vorplinPicked[slot].hp != 0 && slot != p->state.rosterIndex;
}

// Reads the target from `comChosenAction`, which must already hold a switch code: 6 sends in
// roster slot 2.
void CpuConfirmSwitch(ActiveVorplin* p) {
    ActiveVorplinState& st = p->state;
    Audio_PlaySystemSound(BATTLE_MENU_SOUND_CONFIRM);
    st.showingCommandOptions = 0;
    st.actionChosen = static_cast<u32>(gBattleCommandInput.comChosenAction - kCpuSwitchBase);
    st.actionDelayTimer = 0;
    st.selectedCommandOption = BATTLE_MENU_READY;
    st.selectedCommand = BATTLE_COMMAND_SWITCH;
}

} // namespace

extern "C" {

s32 BattleScene_CheckCpuDecision(const ActiveVorplin* participant, s32 decision) {
    const BattleCrinRuntime& rt = participant->state.runtime;
    // The slot must hold a move number from 1 to MOVE_COUNT; its MP is not looked at here.
    if (decision >= 0 && decision <= 3 && rt.moves[decision] >= 1 && rt.moves[decision] <= MOVE_COUNT) {
        return decision;
    }
    if (decision >= kCpuSwitchBase && CpuSwitchTargetUsable(participant, decision - kCpuSwitchBase)) {
        return decision;
    }
    const s32 fallback = CpuFirstSlotWithMp(participant);
    Battle_ReportFault(BattleFault::ComDecision,
                       "battle: decision {} names no move or creature it can use; slot {} instead{}", decision,
                       fallback, BattleMenu_MustUseMove165(participant) ? " (the fallback move)" : "");
    return fallback;
}

void BattleScene_TriggerCpuChoice(ActiveVorplin* participant, ActiveVorplin* foe) {
    if (gBattleCommandInput.commandTimer != BATTLE_COM_DECIDE_FRAME || gBattleCommandInput.comChoiceMade != 0) {
        return;
    }
    // The flag keeps the decision to one per phase, even if this runs again while the timer still
    // shows the same frame.
    gBattleCommandInput.comChoiceMade = 1;
    gBattleCommandInput.comChosenAction = BattleScene_CheckCpuDecision(participant, CpuDecide(participant, foe));
}

s32 BattleScene_ApplyCpuSwitchChoice(ActiveVorplin* participant, ActiveVorplin* foe) {
    if (gBattleCommandInput.comChosenAction < kCpuSwitchBase) {
        return 0;
    }
    CpuShowMenu(participant, BATTLE_COMMAND_SWITCH, BATTLE_MENU_SWITCH);
    if (CpuConfirmDue(foe)) {
        CpuConfirmSwitch(participant);
    }
    return 1;
}

void BattleScene_ApplyCpuChoice(ActiveVorplin* participant, ActiveVorplin* foe) {
    if (gBattleCommandInput.comChosenAction >= kCpuSwitchBase) {
        return;
    }
    ActiveVorplinState& st = participant->state;
    CpuShowMenu(participant, BATTLE_COMMAND_FIGHT, BATTLE_MENU_MOVES);
    if (!CpuConfirmDue(foe)) {
        return;
    }
    Audio_PlaySystemSound(BATTLE_MENU_SOUND_CONFIRM);
    // A confirm can come before frame 30, when CpuShowMenu has written nothing yet, so the command
    // is set here as well.
    st.selectedCommand = BATTLE_COMMAND_FIGHT;
    st.selectedCommandOption = BATTLE_MENU_READY;
    const s32 slot =
        BattleMenu_MustUseMove165(participant) ? BATTLE_MOVE_INDEX_FALLBACK : gBattleCommandInput.comChosenAction;
    st.moveIndex = slot;
    st.selectedMoveIndex = slot;
}

// `moveIndex` is already fixed, so it is copied to `selectedMoveIndex` instead of being taken from
// the decision. The lock and the forced delay are applied on each call, before the test for a
// switch.
void BattleScene_AutoConfirmCpuMove(ActiveVorplin* participant, ActiveVorplin* foe) {
    ActiveVorplinState& st = participant->state;
    st.moveSelectionLocked = 1;
    BattleScene_ApplyForcedActionDelay(participant);
    if (gBattleCommandInput.comChosenAction >= kCpuSwitchBase) {
        return;
    }
    CpuShowMenu(participant, BATTLE_COMMAND_FIGHT, BATTLE_MENU_MOVES);
    if (!CpuConfirmDue(foe)) {
        return;
    }
    Audio_PlaySystemSound(BATTLE_MENU_SOUND_CONFIRM);
    st.selectedCommand = BATTLE_COMMAND_FIGHT;
    st.selectedCommandOption = BATTLE_MENU_READY;
    st.selectedMoveIndex = st.moveIndex;
}

s32 BattleScene_HandleCpuFaintedSwitch(ActiveVorplin* participant, ActiveVorplin* foe) {
    ActiveVorplinState& st = participant->state;
    if (st.faintState != FAINT_WAITING_FOR_REPLACEMENT) {
        return 0;
    }
    if (foe->state.faintState == FAINT_WAITING_FOR_REPLACEMENT) {
        if (st.selectedCommandOption == BATTLE_MENU_READY) {
            BattleScene_ApplyForcedActionDelay(participant);
            return 1;
        }
    } else {
        // Only this side has to pick, so the foe is marked ready and its menus ask for nothing.
        foe->state.selectedCommandOption = BATTLE_MENU_READY;
        foe->state.selectedCommand = BATTLE_COMMAND_FIGHT;
    }
    st.selectedCommand = BATTLE_COMMAND_SWITCH;
    st.selectedCommandOption = BATTLE_MENU_SWITCH;
    if (gBattleCommandInput.commandTimer != BATTLE_COM_REPLACE_FRAME) {
        return 1;
    }
    s32 decision = CpuDecide(participant, foe);
    // A move decision is refused here too: slot 1 becomes -3. The first usable roster slot then
    // takes its place.
    if (!CpuSwitchTargetUsable(participant, decision - kCpuSwitchBase)) {
        const s32 asked = decision;
        for (s32 slot = 0; slot < 6; slot++) {
            if (CpuSwitchTargetUsable(participant, slot)) {
                decision = kCpuSwitchBase + slot;
                break;
            }
        }
        if (decision < kCpuSwitchBase) {
            // Reached when no creature can come in and the decision was a move. The current roster
            // slot keeps the code at 4 or above, so CpuConfirmSwitch cannot subtract its way below
            // 0.
            decision = kCpuSwitchBase + participant->state.rosterIndex;
        }
        Battle_ReportFault(BattleFault::ComDecision, "battle: replacement {} names no creature that can come in; {}",
                           asked, decision);
    }
    gBattleCommandInput.comChosenAction = decision;
    CpuConfirmSwitch(participant);
    return 1;
}

s32 BattleScene_IsSideScripted(s32 side) {
    return Port_BattleBootActive() != 0 && Port_BattleBootScripted(side) != 0 ? 1 : 0;
}

// The computer's decision is saved, the side's own is put in its place, and both are returned to
// their owners after the call. The timer is not swapped, so both run on the same clock.
void BattleScene_CollectScriptedAction(ActiveVorplin* participant, ActiveVorplin* foe) {
    const s32 side = BattleScene_GetParticipantSideIndex(participant);
    CpuScriptedDecision& own = sCpuCommands.cpuScripted[side];
    const CpuScriptedDecision computer = {gBattleCommandInput.comChosenAction, gBattleCommandInput.comChoiceMade};
    gBattleCommandInput.comChosenAction = own.chosenAction;
    gBattleCommandInput.comChoiceMade = own.choiceMade;
    sCpuCommands.cpuScriptSide = side;
    BattleScene_CollectCpuAction(participant, foe);
    // Must go back to -1 before a computer side decides, or CpuDecide would ask the script for it.
    sCpuCommands.cpuScriptSide = -1;
    own = {gBattleCommandInput.comChosenAction, gBattleCommandInput.comChoiceMade};
    gBattleCommandInput.comChosenAction = computer.chosenAction;
    gBattleCommandInput.comChoiceMade = computer.choiceMade;
}

} // extern "C"

namespace BattleCpuCommands {

// Clears the test's decision source as well, so a test has to set it after the reset.
void Reset() {
    sCpuCommands = {};
}

void SetDecisionSourceForTesting(DecisionSource source) {
    sCpuCommands.cpuDecisionSource = source;
}

} // namespace BattleCpuCommands
