/*
 * Runs one frame of command choice for both sides and commits the result once both are done.
 * Battle_ChooseActionsForMode goes by the scene mode to the attract script or to
 * Battle_ChooseActions, then advances the command timer, by which the computer's collection
 * recognises the first frame of a phase. Script, computer and pad all report through the same
 * participant fields, and the sides meet at `selectedCommandOption`: when both hold
 * BATTLE_MENU_READY, the choices are written to the fields the turn uses and the turn or the
 * switch starts.
 */
#include "game/battle/turn_input/command_input.h"

#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/demo_state.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/rules/runtime_setup.h"
#include "game/battle/turn_input/command_menus.h"
#include "game/battle/turn_input/cpu_commands.h"
#include "game/battle/turn_input/turn_starters.h"
#include "game/input/controller.h"
#include "lumo/utils/StateRecords.h"
#include "port/input/input_stage.h"

namespace {

// Bit 0x02 of `isHuman` being set marks a roster that the computer plays.
bool CommandIsComputer(const ActiveVorplin* p) {
    return p->teamRoster != nullptr && (p->teamRoster->isHuman & 0x02) != 0;
}

void CommandCommitSide(ActiveVorplin* p) {
    if (p->state.selectedCommand == BATTLE_COMMAND_SWITCH) {
        BattleMenu_CommitSwitchSelection(p);
    } else {
        BattleMenu_CommitMoveSelection(p);
    }
}

} // namespace

BattleCommandInputState gBattleCommandInput;
[[maybe_unused]] const bool kBattleCommandInputRegistered =
    Lumo::StateRecords::Register("battle command input", gBattleCommandInput);

extern "C" {

Controller* BattleMenu_RosterPad(const TeamRoster* roster) {
    if (roster == nullptr) {
        return nullptr;
    }
    if (roster->controllerPort >= MAXCONTROLLERS) {
        Battle_ReportFault(BattleFault::ControllerPort,
                           "battle: controller port {} is not 0 to 3; that roster has no pad", roster->controllerPort);
        return nullptr;
    }
    return &gControllers.controllers[roster->controllerPort];
}

void BattleMenu_ResetCommandTimer(void) {
    gBattleCommandInput.commandTimer = 0.0f;
}

void Battle_ChooseActionsForMode(void) {
    // Only the exact value 1 survives as a lock. Anything else becomes 0, the value
    // BattleMenu_CommitMoveSelection tests for before it writes `usedMove`.
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr && p->state.moveSelectionLocked != 1) {
            p->state.moveSelectionLocked = 0;
        }
    }
    // Without a scene the mode reads 0, which is neither of the two choosing modes (1 and 5):
    // nothing is collected, but the timer still runs.
    const s32 mode = gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->mode : 0;
    if (mode == SCENE_MODE_ATTRACT_CHOOSE) {
        BattleScene_TickAttractModeInput();
    } else if (mode == SCENE_MODE_CHOOSE) {
        Battle_ChooseActions();
    }
    // Ticked after the collection, so the first collection of a phase sees the timer at 0.
    // BattleScene_CollectCpuAction relies on that frame to drop the previous decision.
    BattleMenu_TickCommandTimer();
}

s32 BattleMenu_TickCommandTimer(void) {
    // The timer moves in whole steps from 0, so the exact comparison holds once after each reset.
    // At the other end 149 becomes 150 and returns 1, and it stays there until
    // BattleMenu_ResetCommandTimer.
    if (gBattleCommandInput.commandTimer == 0.0f) {
        Port_SyncEvent("cmd");
    }
    if (gBattleCommandInput.commandTimer < BATTLE_COMMAND_TIMER_MAX) {
        gBattleCommandInput.commandTimer += 1.0f;
    }
    return gBattleCommandInput.commandTimer >= BATTLE_COMMAND_TIMER_MAX ? 1 : 0;
}

void Battle_ChooseActions(void) {
    ActiveVorplin* side0 = gBattleParticipants.activeVorplin[0];
    ActiveVorplin* side1 = gBattleParticipants.activeVorplin[1];
    if (side0 == nullptr || side1 == nullptr) {
        return;
    }
    // Row `side` is that side followed by its foe, so one loop body serves both directions.
    ActiveVorplin* order[2][2] = {{side0, side1}, {side1, side0}};
    for (s32 side = 0; side < 2; side++) {
        ActiveVorplin** pair = order[side];
        if (BattleScene_IsSideScripted(side)) {
            // The damage word is put back after a scripted choice too, so that choosing does not
            // change what the rules last wrote there.
            const u16 damage = gBattleRecords.battleDamage;
            BattleScene_CollectScriptedAction(pair[0], pair[1]);
            gBattleRecords.battleDamage = damage;
        } else if (CommandIsComputer(pair[0])) {
            // The computer's estimates write the rules' damage word.
            const u16 damage = gBattleRecords.battleDamage;
            BattleScene_CollectCpuAction(pair[0], pair[1]);
            gBattleRecords.battleDamage = damage;
        } else {
            BattleScene_CollectPlayerAction(pair[0], pair[1]);
        }
    }
    // A side that is ready first waits here uncommitted, which is why a player can still take a
    // choice back with L while the other side decides.
    if (side0->state.selectedCommandOption != BATTLE_MENU_READY ||
        side1->state.selectedCommandOption != BATTLE_MENU_READY) {
        return;
    }
    CommandCommitSide(side0);
    CommandCommitSide(side1);
    // One switching side is enough for the switch path; the other side may have a move committed
    // at that point.
    if (side0->state.selectedCommand != BATTLE_COMMAND_SWITCH &&
        side1->state.selectedCommand != BATTLE_COMMAND_SWITCH) {
        Battle_StartTurn();
    } else {
        BattleScene_InitializeSwitchActions();
    }
}

// The order of the steps matters: replacing a fainted creature comes first, then an action the
// rules repeat, and the menus last. A repeated action skips the menus, so the pad cannot change or
// cancel it.
void BattleScene_CollectPlayerAction(ActiveVorplin* participant, ActiveVorplin* foe) {
    if (BattleScene_HandlePlayerFaintedSwitch(participant, foe)) {
        return;
    }
    ActiveVorplinState& st = participant->state;
    if (!BattleScene_ConfirmForcedMoveRepeat(participant, foe)) {
        if (BattleScene_HandlePlayerActionInput(participant, foe)) {
            return;
        }
        if ((st.runtime.statusCondition & (CRIN_STATUS_SLEEP_TURNS | CRIN_STATUS_FROZEN)) ||
            (st.runtime.immobilizedReason & (IMMOBILIZED_STORING | IMMOBILIZED_TRAPPING))) {
            // The player still goes through the move menu, but the lock keeps
            // BattleMenu_CommitMoveSelection from replacing `usedMove` with the move of the slot
            // picked there.
            st.moveSelectionLocked = 1;
            BattleMenu_UpdateMoveMenu(participant);
            st.moveSelectionLocked = 1;
        } else if (foe->state.runtime.immobilizedReason & IMMOBILIZED_TRAPPING) {
            st.moveSelectionLocked = 1;
            BattleMenu_UpdateMoveMenu(participant);
            st.moveSelectionLocked = 1;
            // This value outlives the commit because of the lock; unlocked, a pick of slot 0 to 3
            // would overwrite it.
            st.runtime.usedMove = MOVE_NONE_THIS_TURN;
        } else {
            BattleMenu_UpdateMoveMenu(participant);
        }
        return;
    }
    BattleScene_HandlePlayerMoveSelectionLocked(participant);
}

void BattleScene_CollectCpuAction(ActiveVorplin* participant, ActiveVorplin* foe) {
    if (BattleScene_HandleCpuFaintedSwitch(participant, foe)) {
        return;
    }
    ActiveVorplinState& st = participant->state;
    if (BattleScene_ConfirmForcedMoveRepeat(participant, foe)) {
        BattleScene_CompleteCpuForcedAction(participant);
        return;
    }
    // Once ready, the computer does not decide again; only the ready indicator moves on.
    if (st.selectedCommandOption == BATTLE_MENU_READY) {
        BattleScene_ApplyForcedActionDelay(participant);
        return;
    }
    // The first frame of a phase only forgets the last decision, so the choice itself falls in a
    // later frame.
    if (gBattleCommandInput.commandTimer == 0.0f) {
        gBattleCommandInput.comChoiceMade = 0;
        return;
    }
    BattleScene_TriggerCpuChoice(participant, foe);
    // A switch is tried before the status checks, as in the player's path, so a sleeping, frozen
    // or trapped creature can still be withdrawn.
    if (BattleScene_ApplyCpuSwitchChoice(participant, foe)) {
        return;
    }
    if ((st.runtime.statusCondition & (CRIN_STATUS_SLEEP_TURNS | CRIN_STATUS_FROZEN)) ||
        (st.runtime.immobilizedReason & (IMMOBILIZED_STORING | IMMOBILIZED_TRAPPING))) {
        BattleScene_AutoConfirmCpuMove(participant, foe);
        return;
    }
    if (foe->state.runtime.immobilizedReason & IMMOBILIZED_TRAPPING) {
        BattleScene_AutoConfirmCpuMove(participant, foe);
        st.runtime.usedMove = MOVE_NONE_THIS_TURN;
        return;
    }
    BattleScene_TriggerCpuChoice(participant, foe);
    BattleScene_ApplyCpuChoice(participant, foe);
}

// This is more than a test. Unless the creature is recharging or raging, it also clears the flinch
// bit of both creatures, so a call from outside the collection would drop a flinch early.
s32 BattleScene_ConfirmForcedMoveRepeat(ActiveVorplin* participant, ActiveVorplin* foe) {
    BattleCrinRuntime& rt = participant->state.runtime;
    if (rt.volatileStatusFlags & (VOLATILE_MUST_RECHARGE | VOLATILE_RAGING)) {
        return 1;
    }
    rt.immobilizedReason &= static_cast<u8>(~IMMOBILIZED_FLINCHED);
    foe->state.runtime.immobilizedReason &= static_cast<u8>(~IMMOBILIZED_FLINCHED);
    return (rt.immobilizedReason & (IMMOBILIZED_RAMPAGING | IMMOBILIZED_CHARGING)) != 0 ? 1 : 0;
}

void BattleScene_ApplyForcedActionDelay(ActiveVorplin* participant) {
    if (participant->state.selectedCommandOption == BATTLE_MENU_READY) {
        // At 910 a frame, a 16-bit angle comes round after about 72 frames.
        participant->state.actionDelayTimer += BATTLE_READY_BLINK_STEP;
    }
}

void BattleScene_HandlePlayerMoveSelectionLocked(ActiveVorplin* participant) {
    ActiveVorplinState& st = participant->state;
    // Comes before the option is set to ready, so on a frame that finds it not yet ready the
    // indicator stands still and starts moving on the next one.
    BattleScene_ApplyForcedActionDelay(participant);
    st.moveSelectionLocked = 1;
    st.selectedCommandOption = BATTLE_MENU_READY;
    st.selectedMoveIndex = st.moveIndex;
}

void BattleScene_CompleteCpuForcedAction(ActiveVorplin* participant) {
    BattleScene_HandlePlayerMoveSelectionLocked(participant);
    // Without this, a switch command left from an earlier phase would send the side down the
    // switch path of CommandCommitSide.
    participant->state.selectedCommand = BATTLE_COMMAND_FIGHT;
}

void BattleMenu_CommitSwitchSelection(ActiveVorplin* participant) {
    ActiveVorplinState& st = participant->state;
    st.rosterIndex = static_cast<s32>(st.actionChosen);
    if (st.faintState != FAINT_WAITING_FOR_REPLACEMENT) {
        st.faintState = FAINT_SWITCH_CHOSEN;
    }
}

void BattleMenu_CommitMoveSelection(ActiveVorplin* participant) {
    ActiveVorplinState& st = participant->state;
    if (st.moveIndex >= 0 && st.moveIndex <= 3) {
        st.selectedMoveIndex = st.moveIndex;
        if (st.moveSelectionLocked == 0) {
            st.runtime.usedMove = st.runtime.moves[st.moveIndex];
        }
    } else if (st.moveIndex == BATTLE_MOVE_INDEX_FALLBACK) {
        // With no MP left, a creature that is trapping its foe keeps its current `usedMove`; any
        // other gets MOVE_STRUGGLE.
        if (st.runtime.immobilizedReason & IMMOBILIZED_TRAPPING) {
            st.selectedMoveIndex = BATTLE_MOVE_INDEX_FALLBACK;
        } else {
            // The move slots are 0 to 3, so index 4 is replaced by a real slot before the turn
            // uses it.
            st.moveIndex = 0;
            st.selectedMoveIndex = 0;
            st.runtime.usedMove = MOVE_STRUGGLE;
        }
    }
}

void Battle_InitParticipantRuntime(ActiveVorplin* participant) {
    Battle_InitVorplinRuntimeState(participant);
}

void Battle_InitBothParticipants(void) {
    // With one participant absent nothing is set up, not even the one that is there, since the
    // resets below name both sides.
    if (gBattleParticipants.activeVorplin[0] == nullptr || gBattleParticipants.activeVorplin[1] == nullptr) {
        return;
    }
    Battle_InitParticipantRuntime(gBattleParticipants.activeVorplin[0]);
    Battle_InitParticipantRuntime(gBattleParticipants.activeVorplin[1]);
    Battle_ResetTransientRuntimeState(0, 1);
    Battle_ResetTransientRuntimeState(1, 0);
    DemoBattle_ResetState();
}

} // extern "C"

namespace BattleCommandInput {

void Reset() {
    gBattleCommandInput = {};
    BattleCpuCommands::Reset();
}

} // namespace BattleCommandInput
