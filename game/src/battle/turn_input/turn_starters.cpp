/*
 * Starts a turn by finding the side that goes first, or the side that switches, and pointing
 * actingSide at it while the rules run; the side remembered from before is put back afterwards.
 * Both starters do nothing unless the scene and both participants exist. Both also set the mode
 * that follows the transition, put phase back to 0 and end with an event for the harness log,
 * which is written from copies so that the live records stay as they are.
 */
#include "game/battle/turn_input/turn_starters.h"

#include "game/battle/ai/com_ai.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participants.h"
#include "game/battle/rules/action.h"
#include "game/battle/rules/runtime_setup.h"
#include "port/harness/xcheck_hooks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Bit 0x02 of isHuman is what makes a side count as the computer's, in spite of the field's name.
// A side without a roster does not count as one.
bool StarterIsComputer(const ActiveVorplin* p) {
    return p->teamRoster != nullptr && (p->teamRoster->isHuman & 0x02) != 0;
}

// The computer player learns what was used: order 0 its creature acted first, 1 the other, 2 a switch.
void StarterTellComputer(s32 firstActor) {
    ActiveVorplin* side0 = gBattleParticipants.activeVorplin[0];
    ActiveVorplin* side1 = gBattleParticipants.activeVorplin[1];
    // The order is told from the computer's point of view: with firstActor 1, a computer on side 0
    // gets 1, while one on side 1 gets 0. At most one record is made, side 0 having precedence.
    if (StarterIsComputer(side0)) {
        BattleAi_RecordUsedMove(side0->state.rosterIndex, side1->state.rosterIndex, firstActor == 1 ? 1 : 0);
    } else if (StarterIsComputer(side1)) {
        BattleAi_RecordUsedMove(side1->state.rosterIndex, side0->state.rosterIndex, firstActor == 0 ? 1 : 0);
    }
}

// The harness reads this many bytes behind each record it is handed; the host records may be shorter.
constexpr size_t kStarterEventStateBytes = 200;
constexpr size_t kStarterEventSceneBytes = 220;

// The copy is at least N bytes long and its tail is zero: a record of 180 bytes with N = 200 gets
// 20 zero bytes, while one of 240 keeps its full length.
template <size_t N, typename Record> std::array<u8, std::max(N, sizeof(Record))> StarterPadded(const Record& record) {
    std::array<u8, std::max(N, sizeof(Record))> bytes{};
    std::memcpy(bytes.data(), &record, sizeof(Record));
    return bytes;
}

// A host pointer differs from process to process: the log holds only whether it is set, so that two runs of one case
// write the same log.
template <size_t N> void StarterMarkPresence(std::array<u8, N>& bytes, size_t offset, const void* pointer) {
    // The number is as wide as a pointer, so it covers the address in the copy completely.
    const uintptr_t present = pointer != nullptr ? 1 : 0;
    std::memcpy(bytes.data() + offset, &present, sizeof present);
}

// "turn" in the harness's event log, with both participants' states, the scene and the message record; a case's
// "stop n" ends the run here.
void StarterWriteTurnEvent(const BattleScene* s) {
    auto state0 = StarterPadded<kStarterEventStateBytes>(gBattleParticipants.activeVorplin[0]->state);
    auto state1 = StarterPadded<kStarterEventStateBytes>(gBattleParticipants.activeVorplin[1]->state);
    auto scene = StarterPadded<kStarterEventSceneBytes>(*s);
    StarterMarkPresence(state0, offsetof(ActiveVorplinState, controller),
                        gBattleParticipants.activeVorplin[0]->state.controller);
    StarterMarkPresence(state1, offsetof(ActiveVorplinState, controller),
                        gBattleParticipants.activeVorplin[1]->state.controller);
    StarterMarkPresence(scene, offsetof(BattleScene, camera), s->camera);
    Port_XcheckWriteEvent("turn", state0.data(), state1.data(), scene.data(), gBattleRecords.battleDamage,
                          gBattleMessages.battleMessageQueues[0]);
}

} // namespace

extern "C" {

void Battle_StartTurn(void) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr || gBattleParticipants.activeVorplin[0] == nullptr ||
        gBattleParticipants.activeVorplin[1] == nullptr) {
        return;
    }
    BattleScene_SetCameraSubstate(1, 1);
    const u16 remembered = s->actingSide;
    // A result other than 0 becomes 1, because the value is used as an index and in 1 - first.
    s32 first =
        Battle_DetermineMoveOrder(gBattleParticipants.activeVorplin[0], gBattleParticipants.activeVorplin[1]) != 0 ? 1
                                                                                                                   : 0;
    // A side with no move this turn cannot lead, so the other one does. The other side's move is
    // not looked at: if neither has one, the lead still changes over.
    if (gBattleParticipants.activeVorplin[first]->state.runtime.usedMove == MOVE_NONE_THIS_TURN) {
        first = 1 - first;
    }
    s->actingSide = static_cast<u16>(first);
    StarterTellComputer(first);
    s->sideCurrentlySwitching = static_cast<u16>(first);
    s->phase = 0;
    gBattleParticipants.activeVorplin[0]->state.infoBoxBlinkTimer = 0;
    gBattleParticipants.activeVorplin[1]->state.infoBoxBlinkTimer = 0;
    s->modeAfterTransition = s->mode == SCENE_MODE_ATTRACT_CHOOSE ? SCENE_MODE_ATTRACT_TURN : SCENE_MODE_TURN;
    Battle_ResolveCrinAction();
    // Restored before the event is written, so the log shows the remembered side in actingSide and
    // the first actor in sideCurrentlySwitching.
    s->actingSide = remembered;
    StarterWriteTurnEvent(s);
}

void BattleScene_InitializeSwitchActions(void) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr || gBattleParticipants.activeVorplin[0] == nullptr ||
        gBattleParticipants.activeVorplin[1] == nullptr) {
        return;
    }
    BattleScene_SetCameraSubstate(1, 1);
    const u16 remembered = s->actingSide;
    const u8 side0Faint = gBattleParticipants.activeVorplin[0]->state.faintState;
    // Side 1 is taken without a look at its faint state, so the caller must know that one side is
    // switching. If both are, this call brings in side 0.
    const s32 switching = side0Faint == FAINT_SWITCH_CHOSEN || side0Faint == FAINT_WAITING_FOR_REPLACEMENT ? 0 : 1;
    if (StarterIsComputer(gBattleParticipants.activeVorplin[0])) {
        BattleAi_RecordUsedMove(gBattleParticipants.activeVorplin[switching]->state.rosterIndex,
                                gBattleParticipants.activeVorplin[1 - switching]->state.rosterIndex, 2);
    }
    s->sideCurrentlySwitching = static_cast<u16>(switching);
    // ActiveVorplin_BeginBattle runs with the switching side as the acting one; the remembered
    // side returns after it.
    s->actingSide = static_cast<u16>(switching);
    s->phase = 0;
    s->modeAfterTransition = SCENE_MODE_TURN;
    ActiveVorplin_BeginBattle(gBattleParticipants.activeVorplin[switching]);
    s->actingSide = remembered;
    StarterWriteTurnEvent(s);
}

} // extern "C"
