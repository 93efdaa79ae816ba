/*
 * Turns effect slots into particles. BattleAnim_DispatchParticleEmission picks a spawner by the
 * slot's anchor mode; the spawner allocates particles and BattleAnim_InitializeParticleFromEffect
 * copies the slot into them. Two modes allocate nothing and hand byteParam0 to the effect queue.
 * The burst functions are a second way in, copying a live particle and not a slot. Allocations are
 * checked with BattleAnim_IsNoRecord before the record is written to.
 */
#include "game/battle/anim/particle_emission.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/battle_faults.h"
#include "game/battle/participants.h"

namespace {

constexpr s16 kEmissionCentreX = 160;
constexpr s16 kEmissionCentreY = 120;

// A slot without a descriptor counts as not chained and gets single allocations.
bool EmissionIsChained(const BattleAnimEffectSlot* slot) {
    return slot->descriptor != nullptr && slot->descriptor->chained != 0;
}

// `count` particles from the slot: one chain (count in 8 bits) or single allocations, a failed one skipped with
// its index.
void EmissionSpawnCount(BattleAnimEffectSlot* slot, s32 count) {
    if (EmissionIsChained(slot)) {
        // The cast keeps the low 8 bits: a count of 260 asks for a chain of 4.
        Particle* chain = Particle_AllocChain(static_cast<u8>(count));
        if (!BattleAnim_IsNoRecord(chain)) {
            // One call fills the whole chain, since the initialiser follows the next pointers and
            // numbers the particles from 0.
            BattleAnim_InitializeParticleFromEffect(chain, slot->vorplin, slot, 0);
        }
        return;
    }
    for (s32 i = 0; i < count; i++) {
        Particle* p = Particle_Alloc();
        // If the second of four allocations fails, the others still carry indexes 0, 2 and 3, so
        // values derived from the index do not shift.
        if (!BattleAnim_IsNoRecord(p)) {
            BattleAnim_InitializeParticleFromEffect(p, slot->vorplin, slot, static_cast<s16>(i));
        }
    }
}

void EmissionScreenParticle(BattleAnimEffectSlot* slot, s16 x, s16 y) {
    Particle* p = BattleAnim_CreateProceduralParticle(x, y, 0, 1.0f);
    if (!BattleAnim_IsNoRecord(p)) {
        // The null owner makes the initialiser skip the anchor and the model rotation, which keeps
        // the screen position and rotation just set.
        BattleAnim_InitializeParticleFromEffect(p, nullptr, slot, 0);
    }
}

} // namespace

extern "C" {

void BattleAnim_InitializeParticleFromEffect(Particle* chain, ActiveVorplin* owner, BattleAnimEffectSlot* slot,
                                             s16 index) {
    // Runs until next is null, so a single particle must arrive with no successor or that one
    // would be overwritten too.
    for (Particle* p = chain; p != nullptr; p = p->next, index++) {
        p->vorplin = owner;
        p->spawnIndex = index;
        p->updateCallback = slot->updateCallback;
        p->descriptor = slot->descriptor;
        p->byteParam0 = slot->byteParam0;
        p->byteParam2 = slot->byteParam2;
        p->param1 = slot->param1;
        p->byteParam1 = slot->byteParam1;
        p->effectList = slot->effectList;
        p->anchorMode = slot->anchorMode;
        p->resourceListId = slot->resourceListId;
        if (owner != nullptr) {
            // Comes after the owner and anchor mode are stored, because the call receives nothing
            // but the particle to work from.
            BattleAnim_InitializeParticleAnchor(p);
            BattleScene_GetParticipantModelRotation(owner, &p->rotation);
        }
        // Batched particles get rising multiples of the step: with param0 at 4, indexes 0, 1 and 2
        // receive 4, 8 and 12. Other modes copy the value unchanged.
        p->param0 =
            p->anchorMode == PARTICLE_ANCHOR_BATCHED ? static_cast<s16>(slot->param0 * (index + 1)) : slot->param0;
    }
}

// Here param1 is the number of particles, while in a batched emission it is the step.
void BattleAnim_SpawnStandardParticles(BattleAnimEffectSlot* slot) {
    EmissionSpawnCount(slot, slot->param1);
}

void BattleAnim_SpawnBatchedParticles(BattleAnimEffectSlot* slot) {
    if (slot->param1 < 1) {
        // The console divides by it; a step of 0 or less from effect data spawns nothing here.
        Battle_ReportFault(BattleFault::BatchStep, "A batched emission has step {} (total {}); nothing is spawned",
                           slot->param1, slot->param0);
        return;
    }
    // A total of 20 with step 4 gives 5 particles, and so does 22, as the remainder is dropped.
    const s32 count = slot->param0 / slot->param1;
    // Must precede the spawning, because the initialiser multiplies the slot's param0 by index + 1
    // and needs the step there, not the total. The slot keeps the change: its total is gone
    // afterwards, and dispatching it again would give a count of 1.
    slot->param0 = slot->param1;
    EmissionSpawnCount(slot, count);
}

void BattleAnim_SpawnSingleParticle(BattleAnimEffectSlot* slot) {
    Particle* p = Particle_Alloc();
    if (!BattleAnim_IsNoRecord(p)) {
        BattleAnim_InitializeParticleFromEffect(p, slot->vorplin, slot, 0);
    }
}

// On a failed allocation the pool's no-record value is returned as it is, so the caller has to
// test it with BattleAnim_IsNoRecord.
Particle* BattleAnim_CreateProceduralParticle(s16 x, s16 y, s32 rotation, f32 scale) {
    Particle* p = Particle_Alloc();
    if (BattleAnim_IsNoRecord(p)) {
        return p;
    }
    p->positionOffset = Vec3f{static_cast<f32>(x), static_cast<f32>(y), 0.0f};
    // Follows the offset, so that the world transform is worked out from the new position.
    Particle_UpdateWorldTransform(p);
    // Cut to 16 bits and used for all three axes.
    const auto angle = static_cast<s16>(rotation);
    p->rotation = Vec3s{angle, angle, angle};
    p->scale = scale;
    p->flags |= PARTICLE_FLAG_SCREEN | PARTICLE_FLAG_UNIT_SCALE;
    return p;
}

void BattleAnim_DispatchParticleEmission(BattleAnimEffectSlot* slot) {
    switch (slot->anchorMode) {
    case PARTICLE_ANCHOR_BATCHED:
        BattleAnim_SpawnBatchedParticles(slot);
        break;
    case PARTICLE_ANCHOR_SCREEN_CENTRE:
        EmissionScreenParticle(slot, kEmissionCentreX, kEmissionCentreY);
        break;
    case PARTICLE_ANCHOR_EFFECT_STATE:
        BattleAnim_SetEffectState(slot->byteParam0);
        break;
    case PARTICLE_ANCHOR_SCREEN_ORIGIN:
        EmissionScreenParticle(slot, 0, 0);
        break;
    case PARTICLE_ANCHOR_EFFECT_LIST9:
        BattleAnim_QueueEffectList9(slot->byteParam0);
        break;
    case PARTICLE_ANCHOR_SINGLE:
        BattleAnim_SpawnSingleParticle(slot);
        break;
    // Any anchor mode not listed spawns param1 particles.
    default:
        BattleAnim_SpawnStandardParticles(slot);
        break;
    }
}

// Copies owner, resources, position and motion, but not scale, flags, param0 or param1, which stay
// as the allocation left them.
void BattleAnim_CloneParticleState(Particle* dst, Particle* src, ParticleCallback callback,
                                   ParticleDescriptor* descriptor, s32 spawnIndex) {
    dst->updateCallback = callback;
    dst->descriptor = descriptor;
    dst->vorplin = src->vorplin;
    dst->byteParam1 = src->byteParam1;
    // The status list is not inherited: a clone of such a particle goes to list 0.
    dst->effectList = src->effectList == BATTLE_ANIM_LIST_STATUS ? 0 : src->effectList;
    dst->byteParam2 = src->byteParam2;
    dst->resourceListId = src->resourceListId;
    dst->stepMagnitude = src->stepMagnitude;
    // The clone takes its place from the copied offsets below, so the source's anchor mode is not
    // carried over.
    dst->anchorMode = PARTICLE_ANCHOR_NONE;
    dst->byteParam0 = 255;
    dst->spawnIndex = static_cast<s16>(spawnIndex);
    dst->positionOffset = src->positionOffset;
    dst->motionOffset = src->motionOffset;
    dst->origin = src->origin;
    dst->motionStep = src->motionStep;
    dst->rotation = src->rotation;
    dst->rotationStep = src->rotationStep;
}

void BattleAnim_EmitParticleBurst(Particle* source, ParticleCallback callback, ParticleDescriptor* descriptor,
                                  s16 count) {
    for (s16 i = 0; i < count; i++) {
        Particle* p = Particle_Alloc();
        if (BattleAnim_IsNoRecord(p)) {
            // Ends the burst at the first failure, unlike EmissionSpawnCount, which tries the
            // rest. Clones already made stay, numbered from 0 without gaps.
            return;
        }
        BattleAnim_CloneParticleState(p, source, callback, descriptor, i);
    }
}

void BattleAnim_EmitParticleBurstWithMetadata(Particle* source, ParticleCallback callback,
                                              ParticleDescriptor* descriptor, s16 count, s16 byteParam1,
                                              s16 byteParam2) {
    for (s16 i = 0; i < count; i++) {
        Particle* p = Particle_Alloc();
        if (BattleAnim_IsNoRecord(p)) {
            return;
        }
        BattleAnim_CloneParticleState(p, source, callback, descriptor, i);
        // Set after the cloning, which would otherwise overwrite both with the source's values.
        // Each is cut to 8 bits, so -1 becomes 255.
        p->byteParam2 = static_cast<u8>(byteParam2);
        p->byteParam1 = static_cast<u8>(byteParam1);
    }
}

} // extern "C"
