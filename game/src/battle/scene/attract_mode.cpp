/*
 * Drives a battle from a button script in place of players. Each tick with both creatures present
 * plays one frame of the script into both sides' pads, and the buttons of side 0's pad then choose
 * what happens: thumbnail idle flags set or cleared, a turn started, the scripts rewound or the
 * battle ended. A started turn draws one random move pair for both sides. Script position, pads
 * and the last pair are kept in gDemoModes, so they carry over between ticks.
 */
#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/demo_state.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/turn_input/command_input.h"
#include "game/battle/turn_input/turn_starters.h"

#include <spdlog/spdlog.h>

namespace {

constexpr s32 kAttractPairs = 4;
// RandomRange(4) never gives more than 3, and only one value is refused: this bound is never met in practice.
constexpr s32 kAttractPairDraws = 1000;
constexpr s32 kAttractWinnerLeave = 3;

// Redraws until the pair differs from the last one, so two turns in a row do not share a pair. The
// fallback keeps that rule too: after pair 3 it gives (3 + 1) % 4 = 0.
s32 AttractDrawPair() {
    for (s32 draw = 0; draw < kAttractPairDraws; draw++) {
        const s32 pair = BattleAnim_RandomRange(kAttractPairs);
        if (pair <= kAttractPairs - 1 && pair != gDemoModes.attractLastPair) {
            return pair;
        }
    }
    SPDLOG_WARN("battle: no new attract move pair after {} draws; taking the next one", kAttractPairDraws);
    return (gDemoModes.attractLastPair + 1) % kAttractPairs;
}

void AttractStartTurn(ActiveVorplin* p0, ActiveVorplin* p1) {
    p0->state.selectedCommand = 0;
    p1->state.selectedCommand = 0;
    const s32 pair = AttractDrawPair();
    gDemoModes.attractLastPair = pair;
    ActiveVorplin* sides[2] = {p0, p1};
    for (s32 side = 0; side < 2; side++) {
        ActiveVorplin* p = sides[side];
        // A side whose selection is locked keeps the usedMove it has; an unlocked one takes its
        // own entry of the shared pair.
        if (p->state.moveSelectionLocked == 0) {
            p->state.runtime.usedMove = sParticipantFocusOffsets[side].moves[pair];
        }
        p->state.selectedCommandOption = BATTLE_MENU_READY;
    }
    // The turn starts only after both sides have their command and are marked ready.
    Battle_StartTurn();
}

} // namespace

extern "C" {

void BattleScene_TickAttractModeInput(void) {
    ActiveVorplin* p0 = gBattleParticipants.activeVorplin[0];
    ActiveVorplin* p1 = gBattleParticipants.activeVorplin[1];
    if (gBattleSceneRecord.battleScene == nullptr || p0 == nullptr || p1 == nullptr) {
        return;
    }
    // Both scripts advance before the buttons are read, otherwise the tests below would act on the
    // previous tick's press.
    Battle_PrepareTurnInput(0);
    Battle_PrepareTurnInput(1);
    const u16 pressed = gDemoModes.attractPads[0].buttonPressed;
    // Tested in this order; every pressed button acts.
    if ((pressed & L_TRIG) != 0) {
        BattleDebug_SetThumbnailFlagBothSides();
    }
    if ((pressed & R_TRIG) != 0) {
        BattleDebug_ClearThumbnailFlagBothSides();
    }
    if ((pressed & START_BUTTON) != 0) {
        AttractStartTurn(p0, p1);
    }
    if ((pressed & Z_TRIG) != 0) {
        for (s32 side = 0; side < 2; side++) {
            gDemoModes.attractScriptIndex[side] = 0;
            gDemoModes.attractScriptFramesLeft[side] = 0;
        }
    }
    if ((pressed & A_BUTTON) != 0) {
        gBattleSceneRecord.battleScene->winner = kAttractWinnerLeave;
    }
}

// A record's frames include the frame it is loaded on; a record of 0 frames holds the script where it is.
void BattleDemo_PlayScriptedInput(s32 side) {
    if (side < 0 || side > 1) {
        return;
    }
    Controller& pad = gDemoModes.attractPads[side];
    // A press lasts for the one frame its record is loaded on, while buttonDown stays as set until
    // the next record replaces it.
    pad.buttonPressed = 0;
    s32& left = gDemoModes.attractScriptFramesLeft[side];
    s32& index = gDemoModes.attractScriptIndex[side];
    if (left == 0) {
        if (index < 0 || index >= ATTRACT_SCRIPT_RECORDS) {
            // The ROM's script always ends with a 0-frame record; one that runs off its nine records stops here.
            Battle_ReportFault(BattleFault::DemoScript, "battle: attract script of side {} ran past its {} records",
                               side, ATTRACT_SCRIPT_RECORDS);
            return;
        }
        const AttractScriptRecord& record = sAttractScript[index];
        left = record.frames;
        if (left != 0) {
            index++;
            pad.buttonPressed = record.pressed;
            pad.buttonDown = record.held;
        }
    }
    // With a record of 3 frames, the loading call leaves 2, the next two leave 1 and 0, and the
    // fourth call loads the next record.
    if (left > 0) {
        left--;
    }
}

void Battle_PrepareTurnInput(s32 side) {
    BattleDemo_PlayScriptedInput(side);
    // The script has already advanced here, so its timing does not depend on both creatures being
    // present.
    if (side < 0 || side > 1 || gBattleParticipants.activeVorplin[side] == nullptr ||
        gBattleParticipants.activeVorplin[1 - side] == nullptr) {
        return;
    }
    if (BattleScene_ConfirmForcedMoveRepeat(gBattleParticipants.activeVorplin[side],
                                            gBattleParticipants.activeVorplin[1 - side])) {
        gBattleParticipants.activeVorplin[side]->state.moveSelectionLocked = 1;
    }
}

void BattleDebug_SetThumbnailFlagBothSides(void) {
    BattleThumbnail_SetBothOwnerIdleFlags();
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            BattleThumbnail_TriggerOwnerModelAnimation(p);
        }
    }
}

void BattleDebug_ClearThumbnailFlagBothSides(void) {
    BattleThumbnail_ClearBothOwnerIdleFlags();
}

} // extern "C"
