#ifndef GAME_BATTLE_ANIM_ANIM_EFFECT_LIST_H
#define GAME_BATTLE_ANIM_ANIM_EFFECT_LIST_H

/* The effect-list runner: an effect list (effect ids ended by 0) becomes running effects through the per-id
 * Initialize, Setup, Run and Draw tables of its mode, Run and Draw parked in eight callback slots taken in cyclic
 * order. The list tables and the function tables are the ROM's battle data; functions are console addresses that
 * resolve through the data lifting. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef s32 (*BattleAnimRunCallback)(void);
typedef void (*BattleAnimDrawCallback)(void);

/* ---- List tables ---- */

#define BATTLE_ANIM_MOVE_SCRIPTS 166
#define BATTLE_ANIM_SPECIAL_SCRIPTS 15
#define BATTLE_ANIM_STATUS_LISTS 12
#define BATTLE_ANIM_END_LISTS 5
#define BATTLE_ANIM_EXTRA_LISTS 2
/* A resource list's terminator. */
#define BATTLE_ANIM_RESOURCE_LIST_END 63

typedef struct MoveAnimEffectScript {
    const u8* startList;
    const u8* chargingList;
    const u8* endList;
    const u8* resourceListA;
    const u8* resourceListB;
} MoveAnimEffectScript;

typedef struct SpecialEffectScript {
    const u8* effectList;
    const u8* resourceList;
} SpecialEffectScript;

extern MoveAnimEffectScript sMoveAnimEffectScripts[BATTLE_ANIM_MOVE_SCRIPTS];
extern SpecialEffectScript sSpecialEffectScripts[BATTLE_ANIM_SPECIAL_SCRIPTS];
extern const u8* sStatusEffectLists[BATTLE_ANIM_STATUS_LISTS];
extern const u8* sEndEffectLists[BATTLE_ANIM_END_LISTS];
extern const u8* sExtraEffectLists[BATTLE_ANIM_EXTRA_LISTS];

/* ---- Per-id function tables (console addresses) ---- */

#define BATTLE_ANIM_START_INIT_ROWS 143
#define BATTLE_ANIM_START_ROWS 150
#define BATTLE_ANIM_END_INIT_ROWS 89
#define BATTLE_ANIM_END_ROWS 100
#define BATTLE_ANIM_END_DRAW_ROWS 120

extern u32 sMoveAnimEffectStartInitFuncs[BATTLE_ANIM_START_INIT_ROWS];
extern u32 sMoveAnimEffectStartSetupFuncs[BATTLE_ANIM_START_ROWS];
extern u32 sMoveAnimEffectStartRunFuncs[BATTLE_ANIM_START_ROWS];
extern u32 sMoveAnimEffectStartDrawFuncs[BATTLE_ANIM_START_ROWS];
extern u32 sMoveAnimEffectEndInitFuncs[BATTLE_ANIM_END_INIT_ROWS];
extern u32 sMoveAnimEffectEndSetupFuncs[BATTLE_ANIM_END_ROWS];
extern u32 sMoveAnimEffectEndRunFuncs[BATTLE_ANIM_END_ROWS];
extern u32 sMoveAnimEffectEndDrawFuncs[BATTLE_ANIM_END_DRAW_ROWS];

/* ---- Callback slots ---- */

#define BATTLE_ANIM_EFFECT_SLOTS 8
/* (the slots are `gBattleAnimEffectCallbacks`, below) */

/* ---- Running lists ---- */

/* The list of `entry` in the table of `kind`, or null (an entry past its table is logged once). */
const u8* BattleAnim_SelectEffectList(s32 entry, s32 kind, s32 mode);
void BattleAnim_RunEffectList(s32 entry, s32 kind, s32 mode);
/* Slot = the index below 8, else 0, taken whether or not it is occupied. */
void BattleAnim_RegisterEffectSlot(BattleAnimRunCallback run, BattleAnimDrawCallback draw);
/* Runs Initialize a second time on the alternate anchor when one is set. */
void BattleAnim_RunEffectInitStart(s32 id);
void BattleAnim_RunEffectInitEnd(s32 id);
/* A Run that reports the end (not 0) frees its slot. */
void BattleAnim_UpdateEffectCallbacks(void);
void BattleAnim_DrawEffectCallbacks(void);
/* All 8 slots freed and the index back at 0. */
void BattleAnim_ClearEffectSlots(void);

/* ---- Stock functions of the tables ---- */

s32 BattleAnim_DefaultStartEffect_CompleteImmediately(void);
s32 BattleAnim_DefaultEndEffect_CompleteImmediately(void);
void BattleAnim_EffectListFillerNopA(void);
void BattleAnim_EffectListFillerNopB(void);
void BattleAnim_EffectListFillerNopC(void);
void BattleAnim_UnusedNopA(void);
void BattleAnim_UnusedNopB(void);
void BattleAnim_UnusedNopC(void);
void Species150Intro_DrawOverlay(void);
void BattleAnim_EndEffect16_NoOpDraw(void);
void BattleAnim_RenderEffectsFrameNop(void);
/* A category-17 marker (delay 128, effect state 1) and the screen tint fading to colour 8 by 32 a frame. */
void BattleAnim_StartEffectDefaultTint(void);
/* The same screen tint without the marker. */
void BattleAnim_EndEffectDefaultTint(void);
void BattleAnim_ReinitAuxiliaryEffects(void);

#ifdef __cplusplus
}

/* The running effects' callbacks in one record, so that the game's reset leaves no effect running into the next
 * session. */
struct BattleAnimEffectCallbacksState {
    BattleAnimRunCallback battleAnimEffectUpdateFuncs[BATTLE_ANIM_EFFECT_SLOTS] = {};
    BattleAnimDrawCallback battleAnimEffectDrawFuncs[BATTLE_ANIM_EFFECT_SLOTS] = {};
    u8 battleAnimEffectCallbackIndex = 0; /* the next slot to fill, 0 to 8 */
    bool operator==(const BattleAnimEffectCallbacksState&) const = default;
};
extern BattleAnimEffectCallbacksState gBattleAnimEffectCallbacks;

namespace BattleAnimEffectCallbacks {
// Every slot empty and the next one slot 0, as at program start.
void Reset();
} // namespace BattleAnimEffectCallbacks
#endif

#endif
