#ifndef GAME_BATTLE_EFFECTS_HIT_SPARK_EFFECTS_H
#define GAME_BATTLE_EFFECTS_HIT_SPARK_EFFECTS_H

/* The effect entries of contact moves and of many use and hit effects: impact sparks with smoke, pointy-move
 * sparks, claws and slashes with their flashes, sand and powder, the dust ring of heavy bodies, vertical fades,
 * the qi charge and the sparkles of moves 105 and 106. Each entry runs once when its effect list runs and only
 * makes emitter requests and tints; the behaviours live with their families. Reached through the lifted per-id
 * tables by console address. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Impact sparks: a spark at 0 and eight smoke puffs at 2 ---- */
void BattleAnim_RunStrongContactMoveHitSpark(void);
void BattleAnim_InitializeUniqueSharedHitSpark(void);
void BattleAnim_InitializeMove067Hit(void);
void BattleAnim_InitializeDefaultLimbForMove(void);
void BattleAnim_InitializeSpecialLimbForMove(void);

/* ---- Sparks, sparkles and dust ---- */
void BattleAnim_InitializePointyMoveHitSparks(void);
void BattleAnim_InitializeMove040Move041Hit(void);
void BattleAnim_InitializeMove031Move016Hit(void);
void BattleAnim_InitializeMove008Use(void);
void BattleAnim_InitializeMove008Hit(void);
void BattleAnim_InitializeMove009Hit(void);
void BattleAnim_OrphanDescriptor34Emitter(void);
void BattleAnim_InitializeMove066Use(void);
void BattleAnim_InitializeMove023Hit(void);
void BattleAnim_InitializeGroundedCircularHitSpark(void);
void BattleAnim_InitializeMove066Hit(void);
void BattleAnim_InitializeBitingMoveEndEffect(void);
void BattleAnim_InitializeMove129Use(void);
void BattleAnim_InitializeMove129Hit(void);
void BattleAnim_StartEffect137Descriptor3FRisingFade(void);
void BattleAnim_StartEffect136Sand(void);

/* ---- Claws and slashes ---- */
/* Species123 as the move's user shows the move-15 marks instead. */
void BattleAnim_InitializeMove010Move163Use(void);
void BattleAnim_InitializeMove010Move163Hit(void);
void BattleAnim_InitializeMove015Move152Hit(void);
void BattleAnim_InitializeMove015Effect(void);
void BattleAnim_InitializeMove022Use(void);

/* ---- Contact moves ---- */
void BattleAnim_InitializeMove007Use(void);
void BattleAnim_InitializeMove013Hit(void);
void BattleAnim_InitializeMove075Use(void);
void BattleAnim_InitializeMove075Hit(void);
void BattleAnim_InitializeMove080Use(void);
void BattleAnim_InitializeMove080HitSequence(void);
/* The owner tint only for moves 77, 78, 79, 123, 139 and 147. */
void BattleAnim_InitializePowderMove147GasMoveHit(void);
void BattleAnim_InitializeMove028Use(void);
void BattleAnim_InitializeMove028Hit(void);
void BattleAnim_InitializeMove151Use(void);
void BattleAnim_InitializeMove148Use(void);
void BattleAnim_InitializeMove148Hit(void);
void BattleAnim_InitializeMove165Move037Use(void);
void BattleAnim_InitializeHeavyBodyUse(void);

/* ---- Vertical fades ---- */
void BattleAnim_InitializeMove089Move090HitSequence(void);
void BattleAnim_SpawnVerticalFadesAndHitSparks(void);
void BattleAnim_InitializeMove111Move159UseSequence(void);
void BattleAnim_InitializeMove164Move144Use(void);

/* ---- Charge ---- */
/* Seven emitters, 48 particles over 68 frames; `palettePair` goes to the spiral as byte parameter 1. */
void BattleAnim_InitializeQiCharge(s32 palettePair);
void BattleAnim_InitializeMove102Move160Use(void);
void BattleAnim_InitializeMove076UseSequence(void);
void BattleAnim_InitializeMove074Use(void);
void BattleAnim_InitializeMove105Use(void);
void BattleAnim_InitializeMove106Use(void);

#ifdef __cplusplus
}
#endif

#endif
