/*
 * Turns effect lists into running effects and keeps those going until they finish.
 * BattleAnim_RunEffectList picks a list by kind and mode, then takes its ids one by one through
 * Initialize, Setup and the parking of Run and Draw in a callback slot. From then on
 * BattleAnim_UpdateEffectCallbacks calls the Runs and BattleAnim_DrawEffectCallbacks the Draws,
 * until a Run returns non-zero or the slot is refilled or cleared. The routines receive no
 * arguments, so the list kind and the anchor reach them through gBattleAnimQueue, which has to be
 * set before a list runs.
 */
#include "game/battle/anim/anim_effect_list.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/auxiliary_effect.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/battle_faults.h"
#include "lumo/utils/StateRecords.h"
#include "port/lift/frist_lift.h"

// The battle data's effect scripts and routine tables (the data lifting fills them; tests stand in for it): not run
// state.
MoveAnimEffectScript sMoveAnimEffectScripts[BATTLE_ANIM_MOVE_SCRIPTS] = {};
SpecialEffectScript sSpecialEffectScripts[BATTLE_ANIM_SPECIAL_SCRIPTS] = {};
const u8* sStatusEffectLists[BATTLE_ANIM_STATUS_LISTS] = {};
const u8* sEndEffectLists[BATTLE_ANIM_END_LISTS] = {};
const u8* sExtraEffectLists[BATTLE_ANIM_EXTRA_LISTS] = {};

// Rows are 0 until the data is filled in. The Initialize tables are shorter than the others of
// their mode: start id 145 is past the 143 Initialize rows but within the 150 of Setup, Run and
// Draw, so it loses only its Initialize call.
u32 sMoveAnimEffectStartInitFuncs[BATTLE_ANIM_START_INIT_ROWS] = {};
u32 sMoveAnimEffectStartSetupFuncs[BATTLE_ANIM_START_ROWS] = {};
u32 sMoveAnimEffectStartRunFuncs[BATTLE_ANIM_START_ROWS] = {};
u32 sMoveAnimEffectStartDrawFuncs[BATTLE_ANIM_START_ROWS] = {};
u32 sMoveAnimEffectEndInitFuncs[BATTLE_ANIM_END_INIT_ROWS] = {};
u32 sMoveAnimEffectEndSetupFuncs[BATTLE_ANIM_END_ROWS] = {};
u32 sMoveAnimEffectEndRunFuncs[BATTLE_ANIM_END_ROWS] = {};
u32 sMoveAnimEffectEndDrawFuncs[BATTLE_ANIM_END_DRAW_ROWS] = {};

BattleAnimEffectCallbacksState gBattleAnimEffectCallbacks;
// Registration happens as a side effect of initialising this namespace-level constant; nothing
// here reads the bool itself.
[[maybe_unused]] const bool kBattleAnimEffectCallbacksRegistered =
    Lumo::StateRecords::Register("battle effect callbacks", gBattleAnimEffectCallbacks);

namespace {

// An effect id names a row of each table; the ROM's rows are shorter than the 255 ids a list can hold, and a row
// may name a routine the lifting does not know: that call is skipped, never made through a wild pointer.
template <typename Fn, size_t N> Fn EffectRowFunction(const u32 (&table)[N], s32 id, const char* table_name) {
    if (id < 0 || static_cast<size_t>(id) >= N) {
        Battle_ReportFault(BattleFault::EffectRow, "battle effects: effect id {} is past the {} rows of {}; skipped",
                           id, N, table_name);
        return nullptr;
    }
    // A 0 row never reaches the resolver, but it ends in the same report as an address that does
    // not resolve.
    void* fn = table[id] != 0 ? FLift_ResolveCode(table[id]) : nullptr;
    if (fn == nullptr) {
        Battle_ReportFault(BattleFault::EffectRow,
                           "battle effects: row {} of {} names 0x{:08X}, no known routine; skipped", id, table_name,
                           table[id]);
    }
    // The table carries no type, so Fn must match the routine's real signature. A mismatch still
    // compiles, and calling through it is undefined behaviour.
    return reinterpret_cast<Fn>(fn);
}

using PlainCall = void (*)(void);

void CallRow(PlainCall fn) {
    if (fn != nullptr) {
        fn();
    }
}

// N is deduced from the table, so the bound follows the array's size. A valid entry can still be
// null while the table is unfilled, and BattleAnim_RunEffectList then stops without a report.
template <size_t N> const u8* ListAt(const u8* const (&table)[N], s32 entry, s32 kind) {
    if (entry < 0 || static_cast<size_t>(entry) >= N) {
        Battle_ReportFault(BattleFault::EffectList,
                           "battle effects: list {} of kind {} is past its {} entries; nothing runs", entry, kind, N);
        return nullptr;
    }
    return table[entry];
}

// Any kind other than 0 and 1 falls through to the end list, so callers must pass 0, 1 or 2.
const u8* MoveListAt(s32 move, s32 kind) {
    if (move < 0 || move >= BATTLE_ANIM_MOVE_SCRIPTS) {
        Battle_ReportFault(BattleFault::EffectList,
                           "battle effects: move {} is past the {} effect scripts; nothing runs", move,
                           BATTLE_ANIM_MOVE_SCRIPTS);
        return nullptr;
    }
    const MoveAnimEffectScript& script = sMoveAnimEffectScripts[move];
    return kind == 0 ? script.startList : kind == 1 ? script.chargingList : script.endList;
}

const u8* SpecialListAt(s32 entry) {
    if (entry < 0 || entry >= BATTLE_ANIM_SPECIAL_SCRIPTS) {
        Battle_ReportFault(BattleFault::EffectList,
                           "battle effects: special entry {} is past its {} entries; nothing runs", entry,
                           BATTLE_ANIM_SPECIAL_SCRIPTS);
        return nullptr;
    }
    return sSpecialEffectScripts[entry].effectList;
}

// The slot is taken last, after Initialize and Setup have returned. A missing Run or Draw is
// stored as null and still uses up a slot.
void RunStartId(s32 id) {
    BattleAnim_RunEffectInitStart(id);
    CallRow(EffectRowFunction<PlainCall>(sMoveAnimEffectStartSetupFuncs, id, "the start Setup table"));
    BattleAnim_RegisterEffectSlot(
        EffectRowFunction<BattleAnimRunCallback>(sMoveAnimEffectStartRunFuncs, id, "the start Run table"),
        EffectRowFunction<BattleAnimDrawCallback>(sMoveAnimEffectStartDrawFuncs, id, "the start Draw table"));
}

// The end tables differ in length too: id 95 is past the 89 Initialize rows only, while id 110
// fits just the 120 Draw rows. Such an effect has no Run to end it, so its Draw stays until the
// slot is refilled or cleared.
void RunEndId(s32 id) {
    BattleAnim_RunEffectInitEnd(id);
    CallRow(EffectRowFunction<PlainCall>(sMoveAnimEffectEndSetupFuncs, id, "the end Setup table"));
    BattleAnim_RegisterEffectSlot(
        EffectRowFunction<BattleAnimRunCallback>(sMoveAnimEffectEndRunFuncs, id, "the end Run table"),
        EffectRowFunction<BattleAnimDrawCallback>(sMoveAnimEffectEndDrawFuncs, id, "the end Draw table"));
}

} // namespace

extern "C" {

// Kind and mode must agree: a pair not listed here, such as kind 2 in start mode, gives null
// without a report. Any mode other than start is treated as end.
const u8* BattleAnim_SelectEffectList(s32 entry, s32 kind, s32 mode) {
    if (mode == BATTLE_ANIM_RUN_START) {
        switch (kind) {
        case 0:
        case 1:
            return MoveListAt(entry, kind);
        case 3:
            return SpecialListAt(entry);
        case 4:
            return ListAt(sStatusEffectLists, entry, kind);
        case 9:
            return ListAt(sExtraEffectLists, entry, kind);
        default:
            return nullptr;
        }
    }
    switch (kind) {
    case 2:
        return MoveListAt(entry, kind);
    case 6:
        return ListAt(sEndEffectLists, entry, kind);
    default:
        return nullptr;
    }
}

void BattleAnim_RunEffectList(s32 entry, s32 kind, s32 mode) {
    // Stored before the lookup so that the effects' routines can read it while the list runs. It
    // changes even when no list is found.
    gBattleAnimQueue.battleAnimCurrentEffectList = static_cast<u8>(kind);
    const u8* list = BattleAnim_SelectEffectList(entry, kind, mode);
    if (list == nullptr) {
        return;
    }
    // The ROM's lists end with 0; a list is at most 255 ids long before the bound stops a run-away walk.
    for (size_t i = 0; i < 256 && list[i] != 0; i++) {
        if (mode == BATTLE_ANIM_RUN_START) {
            RunStartId(list[i]);
        } else {
            RunEndId(list[i]);
        }
    }
}

// With the index at 7, a call fills slot 7 and leaves 8; the next finds 8 out of range, fills slot
// 0 and leaves 1. A ninth effect therefore replaces the first, even if that one is still running.
void BattleAnim_RegisterEffectSlot(BattleAnimRunCallback run, BattleAnimDrawCallback draw) {
    const u8 slot = gBattleAnimEffectCallbacks.battleAnimEffectCallbackIndex < BATTLE_ANIM_EFFECT_SLOTS
                        ? gBattleAnimEffectCallbacks.battleAnimEffectCallbackIndex
                        : 0;
    gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[slot] = run;
    gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[slot] = draw;
    gBattleAnimEffectCallbacks.battleAnimEffectCallbackIndex = static_cast<u8>(slot + 1);
}

// The first call uses the anchor that is already current, the second the alternate one. Nothing
// here restores the earlier anchor afterwards.
void BattleAnim_RunEffectInitStart(s32 id) {
    PlainCall init = EffectRowFunction<PlainCall>(sMoveAnimEffectStartInitFuncs, id, "the start Initialize table");
    CallRow(init);
    if (gBattleAnimQueue.battleAnimAlternateAnchor != BATTLE_ANIM_NO_ANCHOR) {
        gBattleAnimQueue.battleAnimCurrentAnchor = gBattleAnimQueue.battleAnimAlternateAnchor;
        CallRow(init);
    }
}

void BattleAnim_RunEffectInitEnd(s32 id) {
    CallRow(EffectRowFunction<PlainCall>(sMoveAnimEffectEndInitFuncs, id, "the end Initialize table"));
}

// Run and Draw are dropped together, so a finished effect is not drawn again. Slots go by number,
// not by age, and freeing one does not move the index back.
void BattleAnim_UpdateEffectCallbacks(void) {
    for (s32 i = 0; i < BATTLE_ANIM_EFFECT_SLOTS; i++) {
        if (gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[i] != nullptr &&
            gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[i]() != 0) {
            gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[i] = nullptr;
            gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[i] = nullptr;
        }
    }
}

void BattleAnim_DrawEffectCallbacks(void) {
    for (s32 i = 0; i < BATTLE_ANIM_EFFECT_SLOTS; i++) {
        if (gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[i] != nullptr) {
            gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[i]();
        }
    }
}

// The callbacks are dropped without a last call, so nothing an effect would do on its final Run
// takes place.
void BattleAnim_ClearEffectSlots(void) {
    gBattleAnimEffectCallbacks.battleAnimEffectCallbackIndex = 0;
    for (s32 i = 0; i < BATTLE_ANIM_EFFECT_SLOTS; i++) {
        gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[i] = nullptr;
        gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[i] = nullptr;
    }
}

// Any non-zero result counts as finished, so a slot holding this Run is freed at its first update.
s32 BattleAnim_DefaultStartEffect_CompleteImmediately(void) {
    return -1;
}

s32 BattleAnim_DefaultEndEffect_CompleteImmediately(void) {
    return -1;
}

// A table row that resolves to an empty routine is called quietly, whereas a 0 row is reported as
// a fault.
void BattleAnim_EffectListFillerNopA(void) {}
void BattleAnim_EffectListFillerNopB(void) {}
void BattleAnim_EffectListFillerNopC(void) {}
void BattleAnim_UnusedNopA(void) {}
void BattleAnim_UnusedNopB(void) {}
void BattleAnim_UnusedNopC(void) {}
void Species150Intro_DrawOverlay(void) {}
void BattleAnim_EndEffect16_NoOpDraw(void) {}
void BattleAnim_RenderEffectsFrameNop(void) {}

// Goes through the end version for the tint, so a change to the fade there affects both modes.
void BattleAnim_StartEffectDefaultTint(void) {
    BattleAnim_SpawnCategory17MarkerSlot(128, 1);
    BattleAnim_EndEffectDefaultTint();
}

void BattleAnim_EndEffectDefaultTint(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 8);
}

void BattleAnim_ReinitAuxiliaryEffects(void) {
    AuxiliaryEffect_Init();
}

} // extern "C"

namespace BattleAnimEffectCallbacks {

// Assigning an empty record applies the member initialisers of the struct, so a field added there
// is reset here as well.
void Reset() {
    gBattleAnimEffectCallbacks = {};
}

} // namespace BattleAnimEffectCallbacks
