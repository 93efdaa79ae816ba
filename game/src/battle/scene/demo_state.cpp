#include "game/battle/demo_state.h"

#include "game/battle/participant_cues.h"

#include <cstring>

AttractScriptRecord sAttractScript[ATTRACT_SCRIPT_RECORDS] = {};
Controller sAttractPads[2] = {};
s32 sAttractScriptIndex[2] = {};
s32 sAttractScriptFramesLeft[2] = {};
s32 sAttractLastPair = 0;
DemoBattleState sDemoBattleState = {};

extern "C" void DemoBattle_ResetState(void) {
    DemoBattleState& d = sDemoBattleState;
    d.flags = 0;
    d.creditsPage = DEMO_NO_CREDITS_PAGE;
    d.stageFrames = 0;
    d.recordFrames[0] = 0;
    d.recordFrames[1] = 0;
    gBattleDemoStage = 0;
    gBattleDemoCut = 0;
    for (s32 side = 0; side < 2; side++) {
        sAttractScriptIndex[side] = 0;
        sAttractScriptFramesLeft[side] = 0;
    }
}
