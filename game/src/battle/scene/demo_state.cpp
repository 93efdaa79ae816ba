/*
 * Holds the attract script table and puts the demo battle's progress back to its start, with no
 * credits page and both sides' script positions at 0; the script records stay untouched.
 */
#include "game/battle/demo_state.h"

#include "game/battle/participant_cues.h"

#include <cstring>

AttractScriptRecord sAttractScript[ATTRACT_SCRIPT_RECORDS] = {};

extern "C" void DemoBattle_ResetState(void) {
    DemoBattleState& d = gDemoModes.demoBattleState;
    d.flags = 0;
    d.creditsPage = DEMO_NO_CREDITS_PAGE;
    d.stageFrames = 0;
    d.recordFrames[0] = 0;
    d.recordFrames[1] = 0;
    gDemoModes.battleDemoStage = 0;
    gDemoModes.battleDemoCut = 0;
    for (s32 side = 0; side < 2; side++) {
        gDemoModes.attractScriptIndex[side] = 0;
        gDemoModes.attractScriptFramesLeft[side] = 0;
    }
}
