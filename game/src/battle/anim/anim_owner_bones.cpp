/*
 * Turns an owner and an anchor number into a position, and supplies the scales and needle
 * particles that go with it. Anchor lookups share one fallback, and the species exceptions are
 * applied after it. The functions named for the current, secondary and tertiary owner read
 * gBattleAnimQueue at the time of the call, so the same call answers for another participant once
 * the owners there change.
 */
#include "game/battle/anim/anim_owner_bones.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/needle_particles.h"
#include "game/battle/participants.h"
#include "game/scene/geo_render.h"

namespace {

constexpr s32 kSpeciesBodyAt9A = 95;
constexpr s32 kSpeciesBodyAt9B = 115;
constexpr s32 kSpeciesBothAt9 = 82;

bool FindAnchor(ActiveVorplin* owner, s32 anchor, Vec3f* out) {
    // The owner's display object is read directly, so callers rule out a null owner first.
    return GeoRender_FindAnchorPosition(&owner->displayObject, anchor, out) != nullptr;
}

// The anchor, else the body, else the origin.
void AnchorOrBody(ActiveVorplin* owner, s32 anchor, Vec3f* out) {
    if (!FindAnchor(owner, anchor, out) && !FindAnchor(owner, BATTLE_ANIM_BODY_ANCHOR, out)) {
        *out = {0.0f, 0.0f, 0.0f};
    }
}

void BodyPosition(ActiveVorplin* owner, Vec3f* out) {
    if (owner == nullptr) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    AnchorOrBody(owner, BATTLE_ANIM_BODY_ANCHOR, out);
    const s32 species = BattleAnim_GetOwnerSpecies(owner);
    if (species == kSpeciesBothAt9 || species == kSpeciesBodyAt9A || species == kSpeciesBodyAt9B) {
        // Runs after the general lookup so that anchor 9 replaces the body position already in
        // out.
        FindAnchor(owner, BATTLE_ANIM_SECOND_BODY_ANCHOR, out);
    }
}

f32 BaseScaleOf(ActiveVorplin* owner) {
    // 1 is the neutral factor: a size multiplied by it is unchanged when there is no owner.
    return owner != nullptr ? BattleAnim_GetSpeciesBaseScale(owner) : 1.0f;
}

} // namespace

extern "C" {

s32 BattleAnim_IsCurrentOwnerSpecies(s32 species) {
    // The null test comes first, so the species is read only from an owner that exists; without
    // one the answer is 0 whatever the species.
    return gBattleAnimQueue.battleAnimCurrentOwner != nullptr &&
                   BattleAnim_GetOwnerSpecies(gBattleAnimQueue.battleAnimCurrentOwner) == species
               ? 1
               : 0;
}

void BattleAnim_GetOwnerBonePosition(ActiveVorplin* owner, s16 anchor, Vec3f* out) {
    if (owner == nullptr) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    const s32 species = BattleAnim_GetOwnerSpecies(owner);
    AnchorOrBody(owner, anchor, out);
    // Only a request for the body is redirected here: for species 95, anchor 100 ends at anchor 9,
    // while anchor 3 keeps the result of AnchorOrBody.
    const bool bodyAt9 =
        anchor == BATTLE_ANIM_BODY_ANCHOR && (species == kSpeciesBodyAt9A || species == kSpeciesBodyAt9B);
    const bool bothAt9 =
        species == kSpeciesBothAt9 && (anchor == BATTLE_ANIM_SECOND_BODY_ANCHOR || anchor == BATTLE_ANIM_BODY_ANCHOR);
    if (bodyAt9 || bothAt9) {
        FindAnchor(owner, BATTLE_ANIM_SECOND_BODY_ANCHOR, out);
    }
}

void BattleAnim_GetCurrentOwnerBonePosition(Vec3f* out) {
    BodyPosition(gBattleAnimQueue.battleAnimCurrentOwner, out);
}

void BattleAnim_GetSecondaryOwnerBonePosition(Vec3f* out) {
    BodyPosition(gBattleAnimQueue.battleAnimSecondaryOwner, out);
}

void BattleAnim_GetTertiaryOwnerBonePosition(Vec3f* out) {
    BodyPosition(gBattleAnimQueue.battleAnimTertiaryOwner, out);
}

void BattleAnim_GetSecondaryOwnerAnchorPosition(Vec3f* out) {
    // The default anchor only decides the branch; the lookup below uses the current anchor.
    // Changing the current anchor alone therefore has no effect while the default is
    // BATTLE_ANIM_NO_ANCHOR.
    if (gBattleAnimQueue.battleAnimDefaultAnchor == BATTLE_ANIM_NO_ANCHOR) {
        // Needed in this branch alone, since BattleAnim_GetOwnerBonePosition makes its own null
        // test.
        if (gBattleAnimQueue.battleAnimSecondaryOwner == nullptr) {
            *out = {0.0f, 0.0f, 0.0f};
            return;
        }
        BattleScene_GetParticipantAimPoint(gBattleAnimQueue.battleAnimSecondaryOwner, out);
        return;
    }
    BattleAnim_GetOwnerBonePosition(gBattleAnimQueue.battleAnimSecondaryOwner, gBattleAnimQueue.battleAnimCurrentAnchor,
                                    out);
}

void BattleAnim_GetTertiaryOwnerBone9Position(Vec3f* out) {
    ActiveVorplin* owner = gBattleAnimQueue.battleAnimTertiaryOwner;
    if (owner == nullptr) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    // Asks for anchor 9 whatever the species, so a model without it falls back to anchor 100.
    AnchorOrBody(owner, BATTLE_ANIM_SECOND_BODY_ANCHOR, out);
    if (BattleAnim_GetOwnerSpecies(owner) == kSpeciesBothAt9) {
        FindAnchor(owner, BATTLE_ANIM_SECOND_BODY_ANCHOR, out);
    }
}

void BattleAnim_GetOwnerModelSizeScaled(ActiveVorplin* owner, Vec3f* out) {
    BattleScene_GetParticipantModelSizeScaled(owner, out);
}

f32 BattleAnim_GetOwnerModelScale(ActiveVorplin* owner) {
    return BaseScaleOf(owner);
}

void BattleAnim_GetOwnerSizeRatio(ActiveVorplin* owner) {
    if (owner != nullptr) {
        ActiveVorplin_GetSizeRatio(owner);
    }
}

f32 BattleAnim_GetSecondaryOwnerModelScale(void) {
    return BaseScaleOf(gBattleAnimQueue.battleAnimSecondaryOwner);
}

f32 BattleAnim_GetTertiaryOwnerModelScale(void) {
    return BaseScaleOf(gBattleAnimQueue.battleAnimTertiaryOwner);
}

void BattleAnim_GetSecondaryOwnerSpeciesBaseScale(void) {
    BattleAnim_GetOwnerSizeRatio(gBattleAnimQueue.battleAnimSecondaryOwner);
}

void BattleAnim_GetTertiaryOwnerSpeciesBaseScale(void) {
    BattleAnim_GetOwnerSizeRatio(gBattleAnimQueue.battleAnimTertiaryOwner);
}

CameraNode* BattleAnim_GetCameraContext(void) {
    return gBattleAnimQueue.battleAnimCamera;
}

Particle* BattleAnim_SpawnSecondaryOwnerParticle(const Vec3f* position, u8 kind) {
    Particle* p = Particle_New();
    if (BattleAnim_IsNoRecord(p)) {
        return PARTICLE_ALLOC_FAILED;
    }
    p->origin = *position;
    BattleAnim_InitStingerMoveParticle(p, kind);
    // A missing update callback is the sign that the kind set up no behaviour.
    if (p->updateCallback == nullptr) {
        // A kind without a behaviour ended the particle: the chain must not keep a record the pool will reuse.
        Particle_Free(p);
        return PARTICLE_ALLOC_FAILED;
    }
    // Set after the kind's own set-up, so these values win over any it gave the same fields.
    p->vorplin = gBattleAnimQueue.battleAnimSecondaryOwner;
    p->displayObject = nullptr;
    p->anchorMode = PARTICLE_ANCHOR_CHAIN_HEAD;
    p->byteParam0 = 255;
    p->effectList = 0;
    return p;
}

void BattleAnim_SetParticlePosition(Particle* p, const Vec3f* position) {
    // Lets a caller pass on the result of a spawn without testing it first, as the marker of a
    // failed spawn is caught here.
    if (BattleAnim_IsNoRecord(p)) {
        return;
    }
    p->origin = *position;
}

} // extern "C"
