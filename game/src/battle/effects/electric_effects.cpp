/*
 * Queues the tints, fades and particle groups of electric move animations. The entries take no
 * arguments and run straight through a fixed list of calls, giving BattleAnim_Emit the callback
 * that belongs to each group. Timing depends on the order of these calls and on the delays added
 * between them, so lines cannot be moved freely. The two hit entries share ElectricHitBody and
 * differ in what they put around it. The last function handles a single particle instead and
 * shifts it to suit its owner's species.
 */
#include "game/battle/effects/electric_effects.h"

#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/overlay_model_entries.h"
#include "game/battle/participants.h"

namespace {

// The bolts and sprays of the move 84/85 hit and the move 87 hit after their first tint.
void ElectricHitBody() {
    // Two hit entries run this, so a change here shows in both. The two bolt rows at the end are
    // equal except for their callback, one with deterministic and one with random rotation.
    BattleAnim_SpawnGlobalTintColorFadeDetach(48, 32, 8);
    BattleAnim_Emit({0, BattleAnim_CallbackSharedDirectionalSprayFade, 3, 19, 3, 0, 8, 37, 0, 5, 8});
    BattleAnim_Emit({0, BattleAnim_RunDeterministicRotatingBoltOfLightning, 4, 16, 3, 0, 20, 37, 0, 2, 4});
    BattleAnim_Emit({0, BattleAnim_RunRandomRotatingBoltOfLightning, 4, 16, 3, 0, 20, 37, 0, 2, 4});
}

} // namespace

/* ---- Entries ---- */

void BattleAnim_InitializeMove087Move085Use(void) {
    BattleAnim_SpawnCategory17MarkerSlot(100, 1);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 3);
    BattleAnim_Emit({0, BattleAnim_CallbackStart18And73Desc11ScatterRise, 4, 18, 2, 0, 8, 37, 0, 8, 3});
    // Divides the entry in two: the tint and the scatter are queued before this delay, the rows
    // below after it.
    BattleAnim_AddSpawnDelay(25);
    // This row and the next differ only in the fourth value, 22 against 23. Both leave out the
    // last three values, which keep the defaults of the row type.
    BattleAnim_Emit({0, BattleAnim_RunMove087Move085UseEffect, 1, 22, 2, 0, 14, 37});
    BattleAnim_Emit({0, BattleAnim_RunMove087Move085UseEffect, 1, 23, 2, 0, 14, 37});
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(8, 2, 8, 8, 255);
    BattleAnim_Emit({8, BattleAnim_RunDeterministicRotatingBoltOfLightning, 4, 16, 7, 0, 20, 37, 0, 2, 4});
    BattleAnim_Emit({8, BattleAnim_RunRandomRotatingBoltOfLightning, 4, 16, 7, 0, 20, 37, 0, 2, 4});
    BattleAnim_Emit({8, BattleAnim_CallbackSharedDesc13DirSprayScaledFade, 4, 20, 7, 0, 20, 37, 0, 2, 4});
    BattleAnim_Emit({8, BattleAnim_CallbackSharedDirectionalSprayFade, 4, 20, 7, 0, 20, 37, 0, 2, 4});
}

void BattleAnim_InitializeMove084Move085Hit(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(44, 4, 16, 8, 255);
    ElectricHitBody();
}

void BattleAnim_InitializeMove087Hit(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 4, 8, 8, 200);
    // The fade above belongs to this hit alone, and so does the sequence below; the 84/85 hit runs
    // only its own fade and the shared body.
    ElectricHitBody();
    BattleAnim_InitializeMove087HitSequence();
}

void BattleAnim_InitializeMove084Use(void) {
    BattleAnim_SpawnCategory17MarkerSlot(100, 1);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 3);
    BattleAnim_Emit({0, BattleAnim_CallbackStart59End28DirStreamFade, 1, 21, 2, 0, 2, 37, 0, 3, 8});
    BattleAnim_Emit({0, BattleAnim_CallbackStart59End28DirStreamFade, 1, 20, 2, 0, 2, 37, 0, 5, 5});
    // The two streams above are queued before this delay, and the fade, sprays and bolts after it.
    BattleAnim_AddSpawnDelay(35);
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(8, 4, 8, 8);
    BattleAnim_Emit({0, BattleAnim_CallbackSharedDesc13DirSprayScaledFade, 4, 20, 2, 0, 20, 37, 0, 2, 4});
    BattleAnim_Emit({0, BattleAnim_CallbackSharedDirectionalSprayFade, 4, 20, 2, 0, 20, 37, 0, 2, 5});
    // Here the bolt rows also differ in their last value, 6 against 4, and carry 2 where the
    // shared hit body has 4.
    BattleAnim_Emit({0, BattleAnim_RunDeterministicRotatingBoltOfLightning, 2, 16, 1, 0, 20, 37, 0, 2, 6});
    BattleAnim_Emit({0, BattleAnim_RunRandomRotatingBoltOfLightning, 2, 16, 1, 0, 20, 37, 0, 2, 4});
}

void BattleAnim_EndEffect28ThreePartStream(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(34, 4, 16, 8);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 3);
    // This is the tint that opens ElectricHitBody, with the same three numbers; the one before it
    // matches the move 87/85 use.
    BattleAnim_SpawnGlobalTintColorFadeDetach(48, 32, 8);
    BattleAnim_Emit({0, BattleAnim_CallbackEndEffect28StreamA, 1, 17, 3, 0, 12, 37, 0, 2, 10});
    BattleAnim_Emit({0, BattleAnim_CallbackEndEffect28StreamB, 2, 17, 3, 0, 12, 37, 0, 3, 5});
    BattleAnim_Emit({0, BattleAnim_CallbackStart59End28DirStreamFade, 3, 20, 3, 0, 12, 37, 0, 2, 8});
}

void BattleAnim_InitializeMove009Use(void) {
    // The anchor byte is read while each row is built, so both rows keep the anchor that is
    // current during this call.
    BattleAnim_Emit({0, BattleAnim_CallbackStart18And73Desc11ScatterRise, 4, 18, 16, BattleAnim_CurrentAnchorByte(), 8,
                     37, 0, 5, 4});
    BattleAnim_Emit({0, BattleAnim_CallbackStart73Desc15ColorImpulseFade, 1, 22, 17, BattleAnim_CurrentAnchorByte(), 0,
                     0, 0, 36, 1});
}

void BattleAnim_InitializeMove063HitSequence(void) {
    // The eighth value alternates between 44 and 15 down these rows, so the two sprays get one of
    // each, and so do the two bolts.
    BattleAnim_Emit({8, BattleAnim_CallbackSharedDesc13DirSprayScaledFade, 4, 20, 7, 0, 20, 44, 0, 2, 4});
    BattleAnim_Emit({8, BattleAnim_CallbackSharedDirectionalSprayFade, 3, 20, 7, 0, 20, 15, 0, 2, 4});
    BattleAnim_Emit({8, BattleAnim_RunDeterministicRotatingBoltOfLightning, 1, 16, 7, 0, 20, 44});
    BattleAnim_Emit({8, BattleAnim_RunRandomRotatingBoltOfLightning, 1, 16, 7, 0, 20, 15});
}

void BattleAnim_ApplyMove087Move085UseRadialOffset(Particle* p) {
    // Stays 0 without an owner or for an unlisted species, so only the sideways 5 below has an
    // effect. Species 115 ends up 15 back and 5 aside, species 113 10 back and 5 aside.
    f32 back = 0.0f;
    if (p->vorplin != nullptr) {
        switch (BattleAnim_GetOwnerSpecies(p->vorplin)) {
        case 6:
        case 115:
            back = 15.0f;
            break;
        case 31:
        case 34:
        case 113:
        case 135:
        case 149:
            back = 10.0f;
            break;
        default:
            break;
        }
    }
    // Both offsets take their direction from the particle's Y rotation, at 180 and 90 degrees to
    // it, so that rotation has to be set before this runs.
    Particle_AddPositionOffsetAlongRotationYPlus180(p, back);
    Particle_AddPositionOffsetAlongRotationYPlus90(p, 5.0f);
}
