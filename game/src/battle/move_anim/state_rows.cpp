/*
 * Runs the battle's state rows. Entering a row stores its number, calls its enter callbacks at
 * once and puts its tick callbacks into a small set of slots shared by both participants. Each
 * tick advances the participants' timers, then calls the slots in order, and a callback that is
 * done frees its own slot. Rows name routines by 32-bit ROM address, resolved to host functions on
 * entry. Free slots hold a sentinel routine instead of being empty.
 */
#include "game/battle/move_anim/state_rows.h"

#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/move_anim/state_callbacks.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "lumo/utils/StateRecords.h"
#include "port/lift/frist_lift.h"

BattleSceneStateRow sBattleSceneStateRowTable[BATTLE_STATE_ROWS] = {};
// ROM address of the routine that marks a free slot; with zero, the no-op callback takes its
// place.
u32 sBattleSceneStateTickSentinel = 0;
s16 sChargeMoveCues[MOVE_COUNT] = {};
u8 sShowcaseMoves[BATTLE_SHOWCASE_MOVES] = {};
u8 sDebugViewerMove = 0;
s32 sDebugViewerEffectFrame = 0;
s32 sDebugViewerListFrame = 0;
s32 sDebugViewerLandingFrame = 0;
s32 sDebugViewerCharging = 0;

MoveAnimRowsState gMoveAnimRows;
[[maybe_unused]] const bool kMoveAnimRowsRegistered =
    Lumo::StateRecords::Register("move animation state rows", gMoveAnimRows);

namespace {

// A row may name a routine the lifting does not know: that callback is left out, never called through a wild pointer.
BattleSceneStateCallback StateRowsResolve(u32 address) {
    // Zero means the row has no callback there, so it is not reported.
    if (address == 0) {
        return nullptr;
    }
    void* fn = FLift_ResolveCode(address);
    if (fn == nullptr) {
        Battle_ReportFault(BattleFault::UnmappedCall,
                           "move animation: a state row names 0x{:08X}, no known routine; left out", address);
    }
    return reinterpret_cast<BattleSceneStateCallback>(fn);
}

const BattleSceneStateRow* StateRowsRowOf(s32 row) {
    if (row < 0 || row >= BATTLE_STATE_ROWS) {
        Battle_ReportFault(BattleFault::StateRow, "move animation: state row {} is past the {} rows; not entered", row,
                           BATTLE_STATE_ROWS);
        return nullptr;
    }
    return &sBattleSceneStateRowTable[row];
}

} // namespace

extern "C" {

// Never returns null. Slots are matched against this value, so the address must be set before they
// are cleared; slots filled with an earlier sentinel would count as taken.
BattleSceneStateCallback BattleScene_StateTickSentinel(void) {
    void* fn = sBattleSceneStateTickSentinel != 0 ? FLift_ResolveCode(sBattleSceneStateTickSentinel) : nullptr;
    return fn != nullptr ? reinterpret_cast<BattleSceneStateCallback>(fn) : &BattleScene_StateCallbackNop;
}

void BattleScene_RegisterStateTickCallback(ActiveVorplin* participant, BattleSceneStateCallback callback) {
    const BattleSceneStateCallback sentinel = BattleScene_StateTickSentinel();
    for (BattleSceneStateTickSlot& slot : gMoveAnimRows.battleSceneStateTickSlots) {
        if (slot.callback == sentinel || slot.callback == nullptr) {
            // A sentinel written here leaves the slot free. With all slots free, registering A,
            // none, B puts A in slot 0 and the sentinel in slot 1, which B then takes.
            slot.callback = callback != nullptr ? callback : sentinel;
            slot.vorplin = participant;
            return;
        }
    }
    // All seven taken: the surplus is dropped, as the game does.
}

// Meant to be called from inside a running tick callback, since the index is set by the tick loop.
// After a pass it rests on the last slot.
void BattleScene_FreeCurrentStateTickSlot(void) {
    if (gMoveAnimRows.battleSceneStateTickSlotIndex >= 0 &&
        gMoveAnimRows.battleSceneStateTickSlotIndex < BATTLE_STATE_TICK_SLOTS) {
        gMoveAnimRows.battleSceneStateTickSlots[gMoveAnimRows.battleSceneStateTickSlotIndex].callback =
            BattleScene_StateTickSentinel();
    }
}

// Drops the waiting callbacks of both participants, not just one.
void BattleScene_ClearStateTickCallbacks(void) {
    const BattleSceneStateCallback sentinel = BattleScene_StateTickSentinel();
    for (BattleSceneStateTickSlot& slot : gMoveAnimRows.battleSceneStateTickSlots) {
        slot.callback = sentinel;
    }
}

void BattleScene_TickStateCallbacks(void) {
    for (ActiveVorplin* participant : gBattleParticipants.activeVorplin) {
        if (participant != nullptr) {
            // Timers advance before the callbacks, so one set to 0 on entry reads 1 on the first
            // tick, which is cue frame 0.
            participant->animationTimer++;
        }
    }
    for (s32 i = 0; i < BATTLE_STATE_TICK_SLOTS; i++) {
        gMoveAnimRows.battleSceneStateTickSlotIndex = i;
        // Copied, so the callback may free or refill its own slot while it runs. A callback it
        // registers in a later slot still runs in this pass; one in an earlier slot waits for the
        // next.
        const BattleSceneStateTickSlot slot = gMoveAnimRows.battleSceneStateTickSlots[i];
        if (slot.callback != nullptr && slot.vorplin != nullptr) {
            slot.callback(slot.vorplin);
        }
    }
}

void BattleScene_EnterStateRow(ActiveVorplin* participant, s32 row) {
    const BattleSceneStateRow* record = StateRowsRowOf(row);
    if (record == nullptr || participant == nullptr) {
        return;
    }
    // Set before the enter callbacks, because the idle one looks up its cue through the current
    // row. Tick callbacks still waiting from an earlier row are not removed here.
    participant->animationState = row;
    for (u32 address : record->enterCallbacks) {
        if (BattleSceneStateCallback fn = StateRowsResolve(address)) {
            fn(participant);
        }
    }
    for (u32 address : record->tickCallbacks) {
        BattleSceneStateCallback fn = StateRowsResolve(address);
        BattleScene_RegisterStateTickCallback(participant, fn != nullptr ? fn : BattleScene_StateTickSentinel());
    }
}

void BattleScene_SetMoveAndEnterRow3(ActiveVorplin* participant, s32 move) {
    // Stored before the row is entered, since enter callbacks read the used move. Only the low 8
    // bits are kept.
    participant->state.runtime.usedMove = static_cast<u8>(move);
    BattleScene_EnterStateRow(participant, 3);
}

void BattleScene_SetMoveAndEnterRow4(ActiveVorplin* participant, s32 move) {
    participant->state.runtime.usedMove = static_cast<u8>(move);
    BattleScene_EnterStateRow(participant, 4);
}

void BattleScene_ResetAndEnterRow5(ActiveVorplin* participant) {
    BattleAnim_CleanupEffects(2);
    // Must come before the row is entered, or it would wipe the tick callbacks that row registers.
    BattleScene_ClearStateTickCallbacks();
    BattleScene_EnterStateRow(participant, 5);
}

void BattleScene_ResetAndEnterRow6(ActiveVorplin* participant) {
    BattleAnim_CleanupEffects(2);
    BattleScene_ClearStateTickCallbacks();
    BattleScene_EnterStateRow(participant, 6);
}

s32 BattleScene_GetCurrentRowCueIndex(const ActiveVorplin* participant) {
    const s32 row = participant->animationState;
    // An out-of-range row gives cue 0 without a report, unlike entering one.
    return row >= 0 && row < BATTLE_STATE_ROWS ? sBattleSceneStateRowTable[row].cueIndex : 0;
}

s32 BattleScene_GetCurrentRowSpecialEntry(const ActiveVorplin* participant) {
    const s32 row = participant->animationState;
    return row >= 0 && row < BATTLE_STATE_ROWS ? sBattleSceneStateRowTable[row].specialEntry : 0;
}

} // extern "C"

void MoveAnimRows::Reset() {
    // Clears the slots and their index only; the row table, sentinel address and debug viewer
    // values are separate globals and keep their contents.
    gMoveAnimRows = {};
}
