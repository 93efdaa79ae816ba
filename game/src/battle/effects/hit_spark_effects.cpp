/*
 * Starts the particle emitters, tints and screen fades that make up the use and hit effects of
 * many moves. The entry points hold no state of their own: each queues its whole sequence in one
 * call, with delays in frames placing the parts in time, and the particle callbacks named in the
 * requests do the work later. Nearly all particle requests go through HitSparkEmit, and
 * combinations used by several moves have their own helpers. Where the anchor, the species or the
 * move id matters, it is read when the entry point is called.
 */
#include "game/battle/effects/hit_spark_effects.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/electric_effects.h"
#include "game/battle/participants.h"

namespace {

// One emitter request: `count` particles per emission, `repeats` emissions `interval` frames apart.
void HitSparkEmit(s32 delay, ParticleCallback behaviour, s16 count, s32 desc, u8 mode, u8 anchor, s16 p0 = 0, u8 b1 = 0,
                  u8 b2 = 0, s8 repeats = 1, s32 interval = 0) {
    // The defaults mean a single emission and take the plain request. The request functions want
    // desc, p0 and count in that order, while this wrapper takes count before desc; as both are
    // plain integers, swapping them in a call would still compile.
    if (repeats == 1 && interval == 0) {
        BattleAnim_RequestEmitter(delay, behaviour, desc, p0, count, mode, anchor, b1, b2);
    } else {
        BattleAnim_RequestRepeatEmitter(delay, interval, repeats, behaviour, desc, p0, count, mode, anchor, b1, b2);
    }
}

// A spark at 0 and eight smoke puffs at 2, both at model anchor `anchor`.
void HitSparkWithSmoke(u8 anchor, u8 sparkB2, u8 smokeB1) {
    HitSparkEmit(0, BattleAnim_RunDefaultHitSpark, 1, 53, 17, anchor, 0, 0, sparkB2);
    HitSparkEmit(2, BattleAnim_RunPhysicalHitPurpleSmoke, 8, 62, 17, anchor, 0, smokeB1);
}

// The dust ring that heavy bodies raise.
void HitSparkDustRing(s32 delay) {
    // Two emissions of 16, at `delay` and `delay` + 3, so one ring is 32 particles.
    HitSparkEmit(delay, BattleAnim_HeavyHitAnimatedRiseFade, 16, 64, 10, 0, 0, 17, 0, 2, 3);
}

// Three slash marks, a full-screen flash at 30 and the closing fade.
void HitSparkSlashMarks(u8 markB1, s16 markCount, s32 flashDesc, u8 flashB1, u8 flashB2, u8 fadeColour) {
    // The anchor is read once and shared by the three marks. Their last byte, 0 to 2, tells the
    // callback which mark it draws, and `markCount` is the number of particles in each mark.
    const u8 anchor = BattleAnim_CurrentAnchorByte();
    HitSparkEmit(0, BattleAnim_CallbackSharedDescriptor29ScaleAnimFade, markCount, 42, 16, anchor, 0, markB1, 0);
    HitSparkEmit(4, BattleAnim_CallbackSharedDescriptor29ScaleAnimFade, markCount, 42, 16, anchor, 0, markB1, 1);
    HitSparkEmit(10, BattleAnim_CallbackSharedDescriptor29ScaleAnimFade, markCount, 42, 16, anchor, 0, markB1, 2);
    HitSparkEmit(30, BattleAnim_RunSlashingMoveFullScreenMove148, 1, flashDesc, 24, 0, 0, flashB1, flashB2);
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(35, 0, 16, fadeColour);
}

// One growing slash with the white overlay.
void HitSparkGrowingSlash(u8 slashB1, u8 overlayB1, u8 overlayB2) {
    // Passes 2 as the direction, the last of the three that the ordinary move-163 hit goes
    // through.
    HitSparkEmit(3, BattleAnim_Move163GrowFade, 1, 43, 16, BattleAnim_CurrentAnchorByte(), 0, slashB1, 2);
    HitSparkEmit(3, BattleAnim_RunMove163MoveWhiteMove148Overlay, 1, 66, 24, 0, 0, overlayB1, overlayB2);
}

// Looks at the secondary owner of the queue. The move-10 and move-163 effects use the answer to
// show one slash in place of three.
bool HitSparkUserIsSpecies123() {
    return BattleAnim_GetOwnerSpecies(gBattleAnimQueue.battleAnimSecondaryOwner) == 123;
}

void HitSparkSandFan(s32 desc, u8 b1) {
    const u8 anchor = BattleAnim_CurrentAnchorByte();
    // Small and large grains both start at 0, but their second emissions come at 3 and 4. Together
    // they make 2 x 6 + 2 x 4 = 20 particles.
    HitSparkEmit(0, BattleAnim_RunSmallSand, 6, desc, 17, anchor, 0, b1, 0, 2, 3);
    HitSparkEmit(0, BattleAnim_RunLargeSand, 4, desc, 17, anchor, 0, b1, 0, 2, 4);
}

void HitSparkPowderCloud() {
    HitSparkEmit(0, BattleAnim_PowderCloudScaleMotion, 7, 71, 16, 100, 0, 1);
}

void HitSparkVerticalFades(s32 delay, s16 count) {
    HitSparkEmit(delay, BattleAnim_CallbackSharedAnimatedVerticalFade, count, 62, 14, 0, 0, 51, 2);
}

} // namespace

extern "C" {

/* ---- Impact sparks ---- */

void BattleAnim_RunStrongContactMoveHitSpark(void) {
    // The five entry points from here on differ only in the anchor and in the two bytes that
    // select the look of the spark and of the smoke.
    HitSparkWithSmoke(7, 7, 1);
}

void BattleAnim_InitializeUniqueSharedHitSpark(void) {
    HitSparkWithSmoke(7, 6, 1);
}

void BattleAnim_InitializeMove067Hit(void) {
    HitSparkWithSmoke(9, 8, 2);
}

void BattleAnim_InitializeDefaultLimbForMove(void) {
    HitSparkWithSmoke(9, 6, 0);
}

void BattleAnim_InitializeSpecialLimbForMove(void) {
    HitSparkWithSmoke(9, 16, 0);
}

/* ---- Sparks, sparkles and dust ---- */

void BattleAnim_InitializePointyMoveHitSparks(void) {
    HitSparkEmit(0, BattleAnim_RunPointyMoveHitSpark, 1, 53, 17, 9, 0, 3);
}

void BattleAnim_InitializeMove040Move041Hit(void) {
    HitSparkEmit(0, BattleAnim_RunPointyMoveHitSpark, 1, 53, 17, 9, 0, 4);
}

void BattleAnim_InitializeMove031Move016Hit(void) {
    HitSparkEmit(0, BattleAnim_RunDefaultHitSpark, 7, 53, 17, 9, 0, 1, 12);
}

void BattleAnim_InitializeMove008Use(void) {
    const u8 anchor = BattleAnim_CurrentAnchorByte();
    // Four overlapping streams, each with 6 emissions of 8 sparkles, 8 frames apart. The last
    // emission comes at 4 + 5 x 8 = 44, and the sum is 192 sparkles.
    for (s32 delay : {0, 1, 2, 4}) {
        HitSparkEmit(delay, BattleAnim_RunSparkleHit, 8, 67, 17, anchor, 0, 24, 2, 6, 8);
    }
    // This stream has 12 emissions and lasts until frame 66; the one below starts a frame later
    // and ends at 55, so the two thin out one after the other.
    HitSparkEmit(0, BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade, 2, 74, 17, anchor, 0, 1, 0, 12, 6);
    HitSparkEmit(1, BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade, 2, 74, 17, anchor, 0, 1, 0, 10, 6);
}

void BattleAnim_InitializeMove008Hit(void) {
    HitSparkEmit(0, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 3, 5);
    HitSparkEmit(2, BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade, 8, 62, 16, 100);
    HitSparkEmit(3, BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade, 8, 62, 16, 100);
    HitSparkEmit(4, BattleAnim_RunSparkleHit, 8, 67, 9, 0, 0, 24);
    HitSparkEmit(8, BattleAnim_RunSparkleHit, 4, 67, 9, 0, 0, 24);
    HitSparkEmit(12, BattleAnim_RunSparkleHit, 4, 67, 9, 0, 0, 24);
    BattleAnim_SpawnOwnerTintRampDetach(0, 51, 224, 0, 32);
}

void BattleAnim_InitializeMove009Hit(void) {
    HitSparkEmit(0, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 3, 5);
    HitSparkEmit(4, BattleAnim_RunMove009HitEffect, 1, 65, 16, 100);
    // The 8 is p0, not a byte parameter. Five emissions of 4, at 0, 4, 8, 12 and 16.
    HitSparkEmit(0, BattleAnim_CallbackStart18And73Desc11ScatterRise, 4, 18, 2, 0, 8, 0, 0, 5, 4);
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 0, 64, 8, 200);
    BattleAnim_SpawnOwnerTintRampDetach(0, 23, 225, 0, 64);
}

void BattleAnim_OrphanDescriptor34Emitter(void) {
    HitSparkEmit(0, BattleAnim_CallbackOrphanDesc34ColorFadeDetach, 5, 53, 17, BattleAnim_CurrentAnchorByte());
}

void BattleAnim_InitializeMove066Use(void) {
    // With the second emission of each ring the dust comes at 0, 3, 40 and 43.
    HitSparkDustRing(0);
    HitSparkDustRing(40);
}

void BattleAnim_InitializeMove023Hit(void) {
    HitSparkEmit(0, BattleAnim_RunHeavyHitSparksAndSmoke, 1, 53, 17, 9);
    HitSparkEmit(0, BattleAnim_RunGroundedCircularHitSpark, 1, 55, 10, 0);
    HitSparkDustRing(4);
}

void BattleAnim_InitializeGroundedCircularHitSpark(void) {
    // The impact comes first, the ground circle at 8 and the dust at 12. The move-66 hit keeps
    // these times and changes just the mode, anchor and byte of the sparks.
    HitSparkEmit(0, BattleAnim_RunHeavyHitSparksAndSmoke, 5, 53, 17, 100, 0, 9);
    HitSparkEmit(8, BattleAnim_RunGroundedCircularHitSpark, 1, 55, 10, 0);
    HitSparkDustRing(12);
}

void BattleAnim_InitializeMove066Hit(void) {
    HitSparkEmit(0, BattleAnim_RunHeavyHitSparksAndSmoke, 5, 53, 10, 0, 0, 10);
    HitSparkEmit(8, BattleAnim_RunGroundedCircularHitSpark, 1, 55, 10, 0);
    HitSparkDustRing(12);
}

void BattleAnim_InitializeBitingMoveEndEffect(void) {
    HitSparkEmit(0, BattleAnim_RunHeavyHitSparksAndSmoke, 7, 53, 10, 0, 0, 11);
}

void BattleAnim_InitializeMove129Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 32);
}

void BattleAnim_InitializeMove129Hit(void) {
    HitSparkEmit(12, BattleAnim_RunSparkleHit, 8, 67, 9, 0, 0, 23, 1);
    HitSparkEmit(18, BattleAnim_RunSparkleHit, 10, 67, 9, 0, 0, 23, 1);
    HitSparkEmit(32, BattleAnim_RunSparkleHit, 5, 67, 9, 0, 0, 23, 1);
    // Pairs at uneven gaps, all of them out before the first sparkles at 12.
    for (s32 delay : {0, 3, 5, 8}) {
        HitSparkEmit(delay, BattleAnim_RunMove129HitEffect2, 2, 0, 9, 0);
    }
}

void BattleAnim_StartEffect137Descriptor3FRisingFade(void) {
    HitSparkDustRing(0);
}

void BattleAnim_StartEffect136Sand(void) {
    HitSparkSandFan(74, 17);
}

/* ---- Claws and slashes ---- */

void BattleAnim_InitializeMove010Move163Use(void) {
    // The hit below makes the same test, so use and hit agree. The effect called here is the slash
    // sequence with one particle in each mark instead of three.
    if (HitSparkUserIsSpecies123()) {
        BattleAnim_InitializeMove015Effect();
        return;
    }
    HitSparkSlashMarks(11, 3, 41, 15, 0, 18);
}

void BattleAnim_InitializeMove010Move163Hit(void) {
    // Queued before the species test, so both forms of the hit get the fade.
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 2, 16, 18, 255);
    if (HitSparkUserIsSpecies123()) {
        HitSparkGrowingSlash(16, 15, 0);
        return;
    }
    const u8 anchor = BattleAnim_CurrentAnchorByte();
    // One slash for each direction, 0 to 2, all at delay 3, so they appear together with the
    // overlay below.
    for (u8 direction = 0; direction < 3; direction++) {
        HitSparkEmit(3, BattleAnim_Move163GrowFade, 1, 43, 16, anchor, 0, 16, direction);
    }
    HitSparkEmit(3, BattleAnim_RunMove163MoveWhiteMove148Overlay, 1, 41, 24, 0, 0, 15);
}

void BattleAnim_InitializeMove015Move152Hit(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 2, 16, 18, 255);
    // The same slash and fade that species 123 gets in the move-10 and move-163 hit; a change to
    // one of the two will make them differ.
    HitSparkGrowingSlash(16, 15, 0);
}

void BattleAnim_InitializeMove015Effect(void) {
    HitSparkSlashMarks(11, 1, 66, 15, 0, 18);
}

void BattleAnim_InitializeMove022Use(void) {
    HitSparkSlashMarks(13, 1, 66, 13, 1, 39);
}

/* ---- Contact moves ---- */

void BattleAnim_InitializeMove007Use(void) {
    const u8 anchor = BattleAnim_CurrentAnchorByte();
    // One particle a frame for 36 frames, at 0 to 35, which makes a trail and not a burst.
    HitSparkEmit(0, BattleAnim_Move007ParticleUpdate, 1, 70, 17, anchor, 0, 0, 0, 36, 1);
    HitSparkEmit(0, BattleAnim_RunMove007UseEffect1, 1, 65, 16, anchor);
}

void BattleAnim_InitializeMove013Hit(void) {
    HitSparkEmit(0, BattleAnim_RunMove013HitEffect, 6, 42, 16, 100);
}

void BattleAnim_InitializeMove075Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 38);
}

void BattleAnim_InitializeMove075Hit(void) {
    HitSparkEmit(0, BattleAnim_RunMove080Move075HitEffect, 8, 42, 16, 9);
    HitSparkEmit(16, BattleAnim_RunMove080Move075HitEffect, 10, 42, 16, 9);
    // Comes well after the second wave at 16. The use of the move queued a tint with colour 38,
    // and this one brings colour 8.
    BattleAnim_SpawnGlobalTintColorFadeDetach(70, 4, 8);
}

void BattleAnim_InitializeMove080Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 21);
}

void BattleAnim_InitializeMove080HitSequence(void) {
    // Raised before the loop so that it applies to the four waves; their own delays then space
    // them 16 frames apart.
    BattleAnim_AddSpawnDelay(16);
    for (s32 delay : {0, 16, 32, 48}) {
        HitSparkEmit(delay, BattleAnim_RunMove080Move075HitEffect, 8, 42, 16, 9, 0, 1);
    }
}

void BattleAnim_InitializePowderMove147GasMoveHit(void) {
    // 0 stands for no tint, so a move outside the switch gets just the cloud. Move 78, for
    // example, gets colour 23 and a pulse on the owner before the cloud is queued.
    u8 colour = 0;
    switch (BattleAnim_GetQueuedMoveId()) {
    case 77:
    case 123:
    case 139:
        colour = 59;
        break;
    case 78:
    case 147:
        colour = 23;
        break;
    case 79:
        colour = 45;
        break;
    default:
        break;
    }
    if (colour != 0) {
        BattleAnim_SpawnOwnerTintPulseDetach(0, 100, colour, 0, 160, 4);
    }
    HitSparkPowderCloud();
}

void BattleAnim_InitializeMove028Use(void) {
    // Three emissions of 8, at 0, 2 and 4, over a sand fan with its own descriptor and byte.
    HitSparkEmit(0, BattleAnim_Move028ParticleUpdate, 8, 73, 17, BattleAnim_CurrentAnchorByte(), 0, 0, 0, 3, 2);
    HitSparkSandFan(71, 49);
}

void BattleAnim_InitializeMove028Hit(void) {
    HitSparkEmit(0, BattleAnim_RunMove028HitEffect, 5, 73, 16, 100);
    HitSparkEmit(3, BattleAnim_RunMove028HitEffect, 5, 73, 16, 100);
    HitSparkPowderCloud();
}

void BattleAnim_InitializeMove151Use(void) {
    BattleAnim_SpawnInvisibility(0, 255, 48, 6);
    BattleAnim_SpawnInvisibility(36, 0, 0, 255);
    BattleAnim_SpawnOwnerTintRampDetach(0, 33, 0, 255, 8);
    // Placed after the invisibility and tint requests, which count from the start of the effect;
    // the two emitters below come after the added 6 frames. Moving it up would shift the vanishing
    // as well.
    BattleAnim_AddSpawnDelay(6);
    HitSparkEmit(2, BattleAnim_Move151ParticleUpdateA, 1, 75, 10, 0, 0, 47);
    HitSparkEmit(0, BattleAnim_RunMove151UseEffect2, 3, 62, 9, 0, 0, 48, 0, 4, 8);
}

void BattleAnim_InitializeMove148Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6);
    BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 64);
    BattleAnim_SpawnDesc25AlphaFadeInHoldFullAlpha(12, 5, 16, 8);
    HitSparkEmit(12, BattleAnim_RunDefaultHitSpark, 4, 53, 9, 0, 0, 24, 13);
    // Splits the effect in two. What is queued above darkens or brightens the scene, and after 33
    // more frames the requests below undo it: the second owner ramp swaps the 0 and 255 of the
    // first and uses a step of 16 in place of 64, so it takes 16 steps where the first takes 4.
    BattleAnim_AddSpawnDelay(33);
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 0, 16, 8);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 8);
    BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 16);
}

void BattleAnim_InitializeMove148Hit(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6);
    BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 64);
    // Unlike in the use, this fade is queued with the first half, and the second half has tints
    // only.
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 0, 16, 8);
    BattleAnim_AddSpawnDelay(33);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 8);
    BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 16);
}

void BattleAnim_InitializeMove165Move037Use(void) {
    BattleAnim_SpawnOwnerTintPulseDetach(0, 1, 10, 0, 200, 4);
    HitSparkDustRing(4);
    // Two streams with different rhythms: 14 emissions 4 frames apart, from 6 to 58, and 7
    // emissions 8 frames apart, from 7 to 55. They end at nearly the same time.
    HitSparkEmit(6, BattleAnim_CallbackSharedAnimatedVerticalFade, 1, 62, 17, 7, 0, 51, 7, 14, 4);
    HitSparkEmit(7, BattleAnim_CallbackSharedAnimatedVerticalFade, 1, 62, 17, 7, 0, 51, 7, 7, 8);
}

void BattleAnim_InitializeHeavyBodyUse(void) {
    HitSparkDustRing(4);
}

/* ---- Vertical fades ---- */

void BattleAnim_InitializeMove089Move090HitSequence(void) {
    // 32 particles within four frames, followed by five sparks at 8 and five more at 16.
    for (s32 delay : {4, 5, 6, 7}) {
        HitSparkEmit(delay, BattleAnim_CallbackSharedAnimatedVerticalFade, 8, 74, 10, 0, 0, 51, 1);
    }
    HitSparkEmit(8, BattleAnim_RunDefaultHitSpark, 5, 81, 17, 9, 0, 23, 14);
    HitSparkEmit(16, BattleAnim_RunDefaultHitSpark, 5, 81, 17, 9, 0, 23, 14);
}

void BattleAnim_SpawnVerticalFadesAndHitSparks(void) {
    BattleAnim_InitializeMove089Move090HitSequence();
}

void BattleAnim_InitializeMove111Move159UseSequence(void) {
    HitSparkVerticalFades(0, 8);
    // The delay is the same each time, so these are six more fades on the first frame: 14 at 0,
    // then 8 at 4 and 8 at 8.
    for (s32 i = 0; i < 3; i++) {
        HitSparkVerticalFades(0, 2);
    }
    HitSparkVerticalFades(4, 8);
    HitSparkVerticalFades(8, 8);
}

void BattleAnim_InitializeMove164Move144Use(void) {
    BattleAnim_SpawnOwnerTintRampDetach(4, 8, 0, 255, 64);
    BattleAnim_SpawnOwnerTintRampDetach(9, 8, 255, 0, 64);
    // The 4 stands twice in the list and gives 16 fades on that frame, the thickest point, just as
    // the first owner ramp starts. The second ramp, with 0 and 255 swapped, follows at 9.
    for (s32 delay : {0, 1, 2, 4, 4, 8}) {
        HitSparkVerticalFades(delay, 8);
    }
}

/* ---- Charge ---- */

void BattleAnim_InitializeQiCharge(s32 palettePair) {
    // The narrowing keeps the low 8 bits, so a pair must lie within 0 to 255; 256 would become 0.
    // The callers here pass 12, 14 and 23.
    const auto pair = static_cast<u8>(palettePair);
    // Each request emits one burst a frame. The first two run over frames 0 to 3 and 8 to 11 with
    // a gap between, so the charge starts in pulses.
    HitSparkEmit(0, BattleAnim_Move076Move102BurstEmitter, 1, 0, 2, 0, 0, pair, 0, 4, 1);
    HitSparkEmit(8, BattleAnim_Move076Move102BurstEmitter, 1, 0, 2, 0, 0, pair, 0, 4, 1);
    // With 8 repeats the bursts at 16, 24 and 32 join into one run up to frame 39; those at 48 and
    // 60 stand alone and end at 55 and 67. That is 40 bursts here and 48 in all.
    for (s32 delay : {16, 24, 32, 48, 60}) {
        HitSparkEmit(delay, BattleAnim_Move076Move102BurstEmitter, 1, 0, 2, 0, 0, pair, 0, 8, 1);
    }
}

void BattleAnim_InitializeMove102Move160Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6);
    BattleAnim_InitializeQiCharge(14);
    // Waits until 100, well after the last burst of the charge at 67.
    BattleAnim_SpawnGlobalTintColorFadeDetach(100, 32, 8);
}

void BattleAnim_InitializeMove076UseSequence(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6);
    BattleAnim_InitializeQiCharge(23);
    // The 26 is p0 and the 51 the first byte parameter. It starts at 10, between the two opening
    // pulses of the charge and its long run.
    HitSparkEmit(10, BattleAnim_RunMove076UseEffect, 1, 61, 5, 0, 26, 51);
    BattleAnim_SpawnGlobalTintColorFadeDetach(100, 32, 8);
}

void BattleAnim_InitializeMove074Use(void) {
    BattleAnim_SpawnOwnerTintPulseDetach(10, 1, 8, 0, 255, 32);
}

void BattleAnim_InitializeMove105Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6);
    BattleAnim_InitializeQiCharge(12);
    BattleAnim_SpawnRainbowHueChange(4, 50, 32, 160);
    // Five emissions of 8, from 4 to 36, so the sparkles overlap the charge but end before its
    // last two groups of bursts.
    HitSparkEmit(4, BattleAnim_RunSparkleHit, 8, 67, 9, 0, 0, 12, 9, 5, 8);
}

void BattleAnim_InitializeMove106Use(void) {
    BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 32);
    HitSparkEmit(4, BattleAnim_RunSparkleHit, 8, 67, 9, 0, 0, 23, 1, 2, 2);
}

} // extern "C"
