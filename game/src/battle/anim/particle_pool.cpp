/*
 * Owns the battle's two record pools, particles and the effect slots that emit them, and runs them
 * through their life. Effects create slots; BattleAnim_TickEffectSlots counts each one down and
 * dispatches its emission; BattleAnim_UpdateParticlePool then anchors, updates and destroys
 * particles, and the two draw functions show the live ones. Both pools, their cursors, the spawn
 * delay and the spawning switch live in gParticleSystem. BattleAnim_InitParticleSystem must run
 * before anything can be taken; with null pools the allocators fail and the pool loops do nothing.
 */
#include "game/battle/anim/particle_pool.h"

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_gfx.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/battle_faults.h"
#include "game/battle/participants.h"
#include "game/models/display_object_textures.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <cstring>

ParticleSystemState gParticleSystem;
// The registration runs as a side effect of initialising this constant at start-up; its value is
// not read here.
[[maybe_unused]] const bool kParticleSystemRegistered =
    Lumo::StateRecords::Register("battle particle pools", gParticleSystem);
// Filled from the battle fragment's lifted data; until then a reset particle draws nothing.

namespace {

// Distance per unit of model size: an owner of size 2 has its anchor moved by 50.
constexpr f32 kAnchorOffsetPerSize = 25.0f;
constexpr u16 kBackwardYaw = 32768;

bool IsTaken(const Particle& p) {
    return p.allocated != 0;
}

// Tested against zero rather than for a positive value, because a taken slot holds -1. The two
// overloads let RingTake serve both record types.
bool IsTaken(const BattleAnimEffectSlot& s) {
    return s.inUse != 0;
}

// First free record from the cursor in ring order; the cursor moves past it. Null when all are taken.
template <typename Record> Record* RingTake(Record* pool, s32& cursor) {
    if (pool == nullptr) {
        return nullptr;
    }
    for (s32 visited = 0; visited < PARTICLE_POOL_SIZE; visited++) {
        // Starting at the cursor spreads use round the pool, so a record just freed is normally
        // not the next one handed out. The record is not marked here: the caller must mark it
        // before the next take.
        const s32 i = (cursor + visited) % PARTICLE_POOL_SIZE;
        if (!IsTaken(pool[i])) {
            cursor = (i + 1) % PARTICLE_POOL_SIZE;
            return &pool[i];
        }
    }
    return nullptr;
}

// These modes are applied again on each update. The set does not overlap IsOnceAnchor, and a mode
// in neither, such as 20, leaves origin to the effect. A mode added to ApplyAnchor takes effect
// only if one of the two lists it.
bool IsPerFrameAnchor(u8 mode) {
    return (mode >= 2 && mode <= 8) || mode == 16 || mode == 18 || mode == 29;
}

bool IsOnceAnchor(u8 mode) {
    return mode <= 1 || (mode >= 9 && mode <= 15) || mode == 17 || mode == 19 || mode == 27 || mode == 30;
}

// Moves origin along the owner's facing, plus extraYaw, by 25 times its width. The owner must not
// be null; both anchor entry points check that. The yaw sum wraps in 16 bits: 0x6000 plus a half
// turn is 0xE000, or -8192.
void AddYawOffset(Particle* p, u16 extraYaw) {
    Vec3s rotation{};
    Vec3f size{};
    Vec3f offset{};
    BattleScene_GetParticipantModelRotation(p->vorplin, &rotation);
    BattleScene_GetParticipantModelSizeScaled(p->vorplin, &size);
    ParticleMath_MakeXZVectorFromAngle(&offset, kAnchorOffsetPerSize * size.x,
                                       static_cast<s16>(static_cast<u16>(rotation.y) + extraYaw));
    p->origin.x += offset.x;
    p->origin.y += offset.y;
    p->origin.z += offset.z;
}

f32 RaisedBy(const Particle* p) {
    Vec3f size{};
    BattleScene_GetParticipantModelSizeScaled(p->vorplin, &size);
    return kAnchorOffsetPerSize * size.y;
}

// Modes 2 to 8 (and 9 to 15 once): the body anchor, then the offset of its kind.
void ApplyBodyAnchor(Particle* p, u8 kind) {
    // origin is overwritten before any offset is added, so a mode applied each frame does not
    // drift. Kind 2 uses this point as it is.
    BattleAnim_GetOwnerBonePosition(p->vorplin, BATTLE_ANIM_BODY_ANCHOR, &p->origin);
    switch (kind) {
    case 3:
        p->origin.y = 0.0f;
        break;
    case 4:
        AddYawOffset(p, 0);
        break;
    case 5:
        AddYawOffset(p, kBackwardYaw);
        break;
    case 6:
        p->origin.y += RaisedBy(p);
        break;
    case 7:
        // The lowered point may not go under the floor: a body at height 30 with size.y 2 would
        // reach 30 - 50 = -20 and is set to 0.
        p->origin.y -= RaisedBy(p);
        if (p->origin.y <= 0.0f) {
            p->origin.y = 0.0f;
        }
        break;
    case 8:
        // The height is cleared after the offset, since AddYawOffset also adds to y.
        AddYawOffset(p, 0);
        p->origin.y = 0.0f;
        break;
    default:
        break;
    }
}

void ApplyAnchor(Particle* p) {
    const u8 mode = p->anchorMode;
    if (mode >= 2 && mode <= 8) {
        ApplyBodyAnchor(p, mode);
    } else if (mode >= 9 && mode <= 15) {
        // Modes 9 to 15 are the once-only twins of 2 to 8: 9 becomes kind 2, and 15 becomes kind
        // 8.
        ApplyBodyAnchor(p, static_cast<u8>(mode - 7));
    } else if (mode == 16 || mode == 17 || mode == 18) {
        // byteParam0 selects the bone here, so an effect using these modes cannot keep another
        // value in it.
        BattleAnim_GetOwnerBonePosition(p->vorplin, p->byteParam0, &p->origin);
    } else if (mode == 0) {
        BattleScene_GetParticipantModelPosition(p->vorplin, &p->origin);
    } else if (mode == 1 || mode == 27) {
        BattleScene_GetParticipantAimPoint(p->vorplin, &p->origin);
        if (mode == 27) {
            p->origin.y = 0.0f;
        }
    } else if (mode == 19) {
        Vec3f anchor{};
        // A temporary is used so that a failed search leaves origin alone; the forward offset is
        // added in either case.
        if (GeoRender_FindAnchorPosition(&p->vorplin->displayObject, p->byteParam0, &anchor) != nullptr) {
            p->origin = anchor;
        }
        AddYawOffset(p, 0);
    } else if (mode == 29 || mode == 30) {
        ActiveVorplin_GetVorpBallAimPoint(p->vorplin, &p->origin);
    }
}

// Frees the slots and particles whose effectList is neither of the two kept kinds. To keep a
// single kind, pass it twice. If either pool is missing, nothing is released.
void ReleaseAllBut(u8 keepA, u8 keepB) {
    if (gParticleSystem.battleAnimEffectSlots == nullptr || gParticleSystem.particlePool == nullptr) {
        return;
    }
    auto kept = [&](u8 kind) { return kind == keepA || kind == keepB; };
    for (s32 i = 0; i < BATTLE_ANIM_EFFECT_SLOT_COUNT; i++) {
        BattleAnimEffectSlot* s = &gParticleSystem.battleAnimEffectSlots[i];
        if (IsTaken(*s) && !kept(s->effectList)) {
            BattleAnim_FreeEffectSlot(s);
        }
    }
    for (s32 i = 0; i < PARTICLE_POOL_SIZE; i++) {
        Particle* p = &gParticleSystem.particlePool[i];
        if (IsTaken(*p) && !kept(p->effectList)) {
            BattleAnim_DestroyParticle(p);
        }
    }
}

// A particle with lifecycle 1 is updated but not yet drawn; at 0 the update destroys it.
bool IsDrawnNow(const Particle* p) {
    return (p->flags & PARTICLE_FLAG_DRAWABLE) != 0 && p->lifecycle >= 2;
}

} // namespace

extern "C" {

// The allocators signal failure with a special pointer instead of null, so a null test alone would
// let a failed allocation through.
s32 BattleAnim_IsNoRecord(const void* record) {
    return record == nullptr || record == static_cast<const void*>(PARTICLE_ALLOC_FAILED) ? 1 : 0;
}

void BattleAnim_InitParticleSystem(void) {
    // Sized by the host records: the console's 40- and 232-byte records do not hold 64-bit pointers.
    constexpr u32 kSlotBytes = sizeof(BattleAnimEffectSlot) * BATTLE_ANIM_EFFECT_SLOT_COUNT;
    constexpr u32 kParticleBytes = sizeof(Particle) * PARTICLE_POOL_SIZE;
    auto* slots = static_cast<BattleAnimEffectSlot*>(MainPool_Alloc(kSlotBytes, MAIN_POOL_SIDE_LEFT));
    // The second allocation is skipped when the first fails, so the single check below covers
    // both.
    auto* particles =
        slots == nullptr ? nullptr : static_cast<Particle*>(MainPool_Alloc(kParticleBytes, MAIN_POOL_SIDE_LEFT));
    if (particles == nullptr) {
        SPDLOG_CRITICAL("The main pool has no room for the battle's particles and emitters ({} bytes)",
                        kSlotBytes + kParticleBytes);
        std::abort();
    }
    // Zeroed records read as free and unlinked, whatever the pool memory held before.
    std::memset(slots, 0, kSlotBytes);
    std::memset(particles, 0, kParticleBytes);
    gParticleSystem.battleAnimEffectSlots = slots;
    gParticleSystem.particlePool = particles;
    gParticleSystem.battleAnimEffectSlotIndex = 0;
    gParticleSystem.particlePoolIndex = 0;
}

// Gives a record neutral values: no motion, white opaque colour and scale 1. The chain links and
// the allocated mark are not written here directly.
void Particle_ResetDefaults(Particle* p) {
    Particle_InitLifecycle(p);
    p->positionOffset = p->origin = p->motionOffset = p->motionTarget = p->motionStep = Vec3f{0.0f, 0.0f, 0.0f};
    p->stepMagnitude = p->magnitudeStep = 0.0f;
    p->rotation = p->rotationStep = Vec3s{0, 0, 0};
    p->textureFrame = 0;
    p->param0 = p->countdown = p->param1 = p->spawnIndex = 0;
    p->byteParam0 = p->byteParam2 = p->byteParam1 = 0;
    p->prim_r = p->prim_g = p->prim_b = 255;
    p->env_r = p->env_g = p->env_b = 255;
    p->prim_a = 255;
    p->scale = 1.0f;
}

// Returns PARTICLE_ALLOC_FAILED, not null, when the pool is full.
Particle* Particle_Alloc(void) {
    Particle* p = RingTake(gParticleSystem.particlePool, gParticleSystem.particlePoolIndex);
    if (p == nullptr) {
        return PARTICLE_ALLOC_FAILED;
    }
    p->allocated = 1;
    Particle_ResetDefaults(p);
    return p;
}

Particle* Particle_New(void) {
    return Particle_Alloc();
}

void Particle_Free(Particle* p) {
    // Joins the neighbours, so freeing B from A-B-C leaves A-C. When the head is freed, its
    // successor gets a null prev and becomes the head that BattleAnim_DrawWorldParticleChains
    // looks for.
    if (p->prev != nullptr) {
        p->prev->next = p->next;
    }
    if (p->next != nullptr) {
        p->next->prev = p->prev;
    }
    // Particle_AllocChain writes only the links between members, so a reused record must not bring
    // old ones along.
    p->next = p->prev = nullptr;
    p->allocated = 0;
}

Particle* Particle_AllocChain(u8 count) {
    Particle* head = Particle_Alloc();
    if (head == PARTICLE_ALLOC_FAILED) {
        return head;
    }
    if (count == 0) {
        // Kept as the effects rely on it: 0 - 1 in 8 bits asks for 255 more.
        Battle_ReportFault(BattleFault::ZeroChain, "A particle chain of 0 was asked for; it takes 256 particles");
    }
    Particle* tail = head;
    for (u8 more = static_cast<u8>(count - 1); more > 0; more--) {
        Particle* p = Particle_Alloc();
        if (p == PARTICLE_ALLOC_FAILED) {
            // A pool that runs dry gives a shorter chain: asking for 10 with 4 free returns 4
            // linked particles. Callers should follow next rather than rely on count.
            break;
        }
        tail->next = p;
        p->prev = tail;
        tail = p;
    }
    return head;
}

void BattleAnim_InitializeParticleChain(Particle* head, Vec3f origin, Vec3s rotation, ParticleCallback callback,
                                        ParticleDescriptor* descriptor) {
    // Stops only at null, so the failure pointer of Particle_AllocChain must be ruled out before
    // this call. Members start without an owner, which means no anchoring and unit render scale
    // until one is set.
    for (Particle* p = head; p != nullptr; p = p->next) {
        p->origin = origin;
        p->rotation = rotation;
        p->updateCallback = callback;
        p->descriptor = descriptor;
        p->vorplin = nullptr;
        p->displayObject = nullptr;
        p->byteParam0 = 255;
    }
}

s32 Particle_CountActive(void) {
    s32 count = 0;
    for (s32 i = 0; gParticleSystem.particlePool != nullptr && i < PARTICLE_POOL_SIZE; i++) {
        count += IsTaken(gParticleSystem.particlePool[i]) ? 1 : 0;
    }
    return count;
}

s32 Particle_CountActiveAlias(void) {
    return Particle_CountActive();
}

void BattleAnim_ReleaseParticleModel(Particle* p) {
    if (p->displayObject == nullptr) {
        return;
    }
    // The flag tells which allocator the display object belongs to, so it must not change while
    // the particle holds one.
    if ((p->flags & PARTICLE_FLAG_OWN_DISPLAY_OBJECT) != 0) {
        BattleAnim_FreeParticleDisplayContext(p->displayObject);
    } else {
        BattleAnim_FreeOwnerDisplayContext(p->displayObject);
    }
    // Cleared so that a second release returns early instead of freeing the same object again.
    p->displayObject = nullptr;
}

BattleAnimEffectSlot* BattleAnim_AllocEffectSlot(void) {
    BattleAnimEffectSlot* s =
        RingTake(gParticleSystem.battleAnimEffectSlots, gParticleSystem.battleAnimEffectSlotIndex);
    if (s == nullptr) {
        return BATTLE_ANIM_SLOT_ALLOC_FAILED;
    }
    // Only the mark is set; the other fields still hold what the last user left, and
    // BattleAnim_CreateEffectSlot fills them in.
    s->inUse = -1;
    return s;
}

void BattleAnim_FreeEffectSlot(BattleAnimEffectSlot* slot) {
    slot->repeatCount = 0;
    slot->inUse = 0;
    slot->repeatInterval = 0;
    slot->delayTimer = 0;
}

// Takes a slot and fills in what its emission will need. A repeatCount of n emits n times, 0 emits
// once like 1, and -1 or 127 goes on until the slot is freed; other negative counts emit nothing
// and keep the slot.
BattleAnimEffectSlot* BattleAnim_CreateEffectSlot(s32 delay, s32 interval, s8 repeatCount, ParticleCallback callback,
                                                  ParticleDescriptor* descriptor, ActiveVorplin* owner, s16 param0,
                                                  s16 param1, u8 anchorMode, u8 byteParam0, u8 byteParam1,
                                                  u8 byteParam2) {
    BattleAnimEffectSlot* s = BattleAnim_AllocEffectSlot();
    if (s == BATTLE_ANIM_SLOT_ALLOC_FAILED) {
        return s;
    }
    // The shared spawn delay is added at creation, so changing it later does not move existing
    // slots. A delay of 10 with a spawn delay of 30 waits 40 ticks.
    s->delayTimer = static_cast<s16>(delay + gParticleSystem.battleAnimSpawnDelay);
    s->repeatInterval = static_cast<s16>(interval);
    s->repeatCount = repeatCount;
    s->updateCallback = callback;
    s->descriptor = descriptor;
    s->vorplin = owner;
    s->param0 = param0;
    s->param1 = param1;
    s->anchorMode = anchorMode;
    s->byteParam0 = byteParam0;
    s->byteParam1 = byteParam1;
    s->byteParam2 = byteParam2;
    // The current list is recorded now, because the cleanup functions later decide by this value
    // which slots stay.
    s->effectList = BattleAnim_GetCurrentEffectList();
    s->resourceListId = BattleAnim_GetQueuedResourceListId();
    return s;
}

BattleAnimEffectSlot* BattleAnim_CreateEffectSlotForCurrentOwner(s32 delay, ParticleCallback callback,
                                                                 ParticleDescriptor* descriptor, s16 param0, s16 param1,
                                                                 u8 anchorMode, u8 byteParam0, u8 byteParam1,
                                                                 u8 byteParam2) {
    // Interval 0 and count 1 make a single emission, after which the slot is freed. The owner is
    // read now, so a later change of the current owner does not affect the slot.
    return BattleAnim_CreateEffectSlot(delay, 0, 1, callback, descriptor, gBattleAnimQueue.battleAnimCurrentOwner,
                                       param0, param1, anchorMode, byteParam0, byteParam1, byteParam2);
}

BattleAnimEffectSlot* BattleAnim_CreateRepeatEffectSlotForCurrentOwner(s32 delay, s32 interval, s8 repeatCount,
                                                                       ParticleCallback callback,
                                                                       ParticleDescriptor* descriptor, s16 param0,
                                                                       s16 param1, u8 anchorMode, u8 byteParam0,
                                                                       u8 byteParam1, u8 byteParam2) {
    return BattleAnim_CreateEffectSlot(delay, interval, repeatCount, callback, descriptor,
                                       gBattleAnimQueue.battleAnimCurrentOwner, param0, param1, anchorMode, byteParam0,
                                       byteParam1, byteParam2);
}

void BattleAnim_SetSpawnDelay(s32 delay) {
    gParticleSystem.battleAnimSpawnDelay = delay;
}

// Lets an effect lay out its stages one after another: adding 20 between two creations starts the
// second 20 ticks later.
void BattleAnim_AddSpawnDelay(s32 delay) {
    gParticleSystem.battleAnimSpawnDelay += delay;
}

void BattleAnim_ResetSpawnDelay(void) {
    gParticleSystem.battleAnimSpawnDelay = 0;
}

void BattleAnim_ResetSpawnDelayAlias(void) {
    gParticleSystem.battleAnimSpawnDelay = 0;
}

// Places particles whose mode is applied once. For a per-frame mode this does nothing;
// BattleAnim_UpdateParticleAnchor gives those their position.
void BattleAnim_InitializeParticleAnchor(Particle* p) {
    if (p->vorplin != nullptr && IsOnceAnchor(p->anchorMode)) {
        ApplyAnchor(p);
    }
}

void BattleAnim_UpdateParticleAnchor(Particle* p) {
    if (p->vorplin != nullptr && IsPerFrameAnchor(p->anchorMode)) {
        ApplyAnchor(p);
    }
}

void BattleAnim_TickEffectSlots(void) {
    for (s32 i = 0; gParticleSystem.battleAnimEffectSlots != nullptr && i < BATTLE_ANIM_EFFECT_SLOT_COUNT; i++) {
        BattleAnimEffectSlot* s = &gParticleSystem.battleAnimEffectSlots[i];
        if (!IsTaken(*s)) {
            continue;
        }
        // Delay 2, interval 5 and count 3 emit on ticks 2, 7 and 12, then the slot is freed.
        // Delays 0 and 1 both emit on the first tick.
        s->delayTimer--;
        if (s->delayTimer > 0) {
            continue;
        }
        if (s->repeatCount < 0) {
            if (s->repeatCount == -1) {
                s->delayTimer = s->repeatInterval;
                BattleAnim_DispatchParticleEmission(s);
            }
            continue;
        }
        BattleAnim_DispatchParticleEmission(s);
        // 127 is never counted down, so it repeats without end, whereas 126 still runs out.
        if (s->repeatCount == 127) {
            s->delayTimer = s->repeatInterval;
        } else if (--s->repeatCount > 0) {
            s->delayTimer = s->repeatInterval;
        } else {
            BattleAnim_FreeEffectSlot(s);
        }
    }
}

// Lifecycle 0 is the request to be destroyed. A behaviour ends its particle by reaching it, and
// the pool loop acts on it here after the behaviour has returned.
void BattleAnim_UpdateOrDestroyParticle(Particle* p) {
    if (p->lifecycle == 0) {
        BattleAnim_DestroyParticle(p);
    } else {
        Particle_UpdateWorldTransform(p);
    }
}

void BattleAnim_UpdateParticlePool(void) {
    // The pool is walked by index, so a particle taken during the pass at a higher index is
    // updated in the same pass, and one at a lower index waits for the next.
    for (s32 i = 0; gParticleSystem.particlePool != nullptr && i < PARTICLE_POOL_SIZE; i++) {
        Particle* p = &gParticleSystem.particlePool[i];
        if (!IsTaken(*p)) {
            continue;
        }
        // Anchoring comes before the behaviour, so the callback already sees this frame's origin.
        if (IsPerFrameAnchor(p->anchorMode)) {
            if (p->vorplin != nullptr) {
                BattleAnim_UpdateParticleAnchor(p);
            } else {
                Battle_ReportFault(BattleFault::NoAnchorOwner,
                                   "Particle {} follows its owner (anchor mode {}) but has none; left in place", i,
                                   p->anchorMode);
            }
        }
        // The render scale is shared state and is set before the callback that may read it.
        // Particles without an owner, on screen or with unit scale get 1; others get the owner's
        // base scale on all axes. With PARTICLE_FLAG_KEEP_SCALE and an owner, the value is left as
        // it stands.
        if (p->vorplin == nullptr || (p->flags & (PARTICLE_FLAG_SCREEN | PARTICLE_FLAG_UNIT_SCALE)) != 0) {
            gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
        } else if ((p->flags & PARTICLE_FLAG_KEEP_SCALE) == 0) {
            const f32 b = BattleAnim_GetSpeciesBaseScale(p->vorplin);
            gParticleSystem.particleRenderContext = Vec3f{b, b, b};
        }
        if (p->updateCallback != nullptr) {
            p->updateCallback(p);
        } else {
            Battle_ReportFault(BattleFault::NoBehaviour, "Particle {} has no behaviour; its update is skipped", i);
        }
        // Runs even without a behaviour, so such a particle can still be moved or destroyed.
        BattleAnim_UpdateOrDestroyParticle(p);
    }
}

// Prepares the render state that a chain's members share. A renderSetup other than 0 or 1 calls no
// list. Must come before Particle_DispatchDraw for the same chain.
void BattleAnim_SetupParticleDraw(Particle* p) {
    const ParticleDescriptor* d = p->descriptor;
    if (d == nullptr || d->kind != PARTICLE_DESCRIPTOR_CHILD || d->payload.child == nullptr) {
        return;
    }
    const ParticleDescriptorChild* child = d->payload.child;
    if (child->renderSetup == 0) {
        ParticleGfx_CallList(gParticleDescriptors.particleRenderModeDL0);
    } else if (child->renderSetup == 1) {
        ParticleGfx_CallList(gParticleDescriptors.particleRenderModeDL1);
    }
    // A setup shared by the chain runs once here; PARTICLE_DRAW_MODE_EACH leaves it to
    // Particle_DispatchDraw, which repeats it per particle.
    if (child->drawMode != PARTICLE_DRAW_MODE_EACH && child->setupCallback != nullptr) {
        child->setupCallback(p, child->setupArg != nullptr ? *child->setupArg : uintptr_t{0});
    }
}

// kind decides which payload member is read, so it must match what the descriptor was given. Empty
// payloads and missing callbacks draw nothing.
void Particle_DispatchDraw(Particle* p, CameraNode* camera) {
    const ParticleDescriptor* d = p->descriptor;
    if (d == nullptr) {
        return;
    }
    if (d->kind == PARTICLE_DESCRIPTOR_DRAW) {
        if (d->payload.draw != nullptr) {
            d->payload.draw(p, camera);
        }
    } else if (d->kind == PARTICLE_DESCRIPTOR_CHILD && d->payload.child != nullptr) {
        const ParticleDescriptorChild* child = d->payload.child;
        if (child->drawMode == PARTICLE_DRAW_MODE_EACH && child->setupCallback != nullptr) {
            child->setupCallback(p, child->setupArg != nullptr ? *child->setupArg : uintptr_t{0});
        }
        if (child->drawCallback != nullptr) {
            child->drawCallback(p, camera);
        }
    }
}

void BattleAnim_DrawWorldParticleChains(CameraNode* camera) {
    for (s32 i = 0; gParticleSystem.particlePool != nullptr && i < PARTICLE_POOL_SIZE; i++) {
        Particle* head = &gParticleSystem.particlePool[i];
        // Only a head starts a chain, so members are not drawn a second time when the index
        // reaches them. The head's screen flag decides for the whole chain.
        if (!IsTaken(*head) || head->prev != nullptr || (head->flags & PARTICLE_FLAG_SCREEN) != 0) {
            continue;
        }
        // Called even when the head itself is not drawable, since later members may be and need
        // the setup.
        BattleAnim_SetupParticleDraw(head);
        for (Particle* p = head; p != nullptr; p = p->next) {
            if (IsDrawnNow(p)) {
                Particle_DispatchDraw(p, camera);
            }
        }
    }
}

// Ignores the chain links: each particle with the screen flag gets its own setup and draw, in pool
// order.
void BattleAnim_DrawScreenParticles(CameraNode* camera) {
    for (s32 i = 0; gParticleSystem.particlePool != nullptr && i < PARTICLE_POOL_SIZE; i++) {
        Particle* p = &gParticleSystem.particlePool[i];
        if (!IsTaken(*p) || (p->flags & PARTICLE_FLAG_SCREEN) == 0) {
            continue;
        }
        BattleAnim_SetupParticleDraw(p);
        if (IsDrawnNow(p)) {
            Particle_DispatchDraw(p, camera);
        }
    }
}

void BattleAnim_ClearEffectCallbacks(void) {
    for (s32 i = 0; i < BATTLE_ANIM_EFFECT_SLOTS; i++) {
        // The update function marks an entry as used; where it is null, the draw function is not
        // touched either.
        if (gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[i] != nullptr) {
            gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[i] = nullptr;
            gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[i] = nullptr;
        }
    }
}

void BattleAnim_CleanupEffectsRetainingCategories47(void) {
    gParticleSystem.battleAnimSpawnDelay = 0;
    ReleaseAllBut(BATTLE_ANIM_LIST_STATUS, BATTLE_ANIM_LIST_KEPT_BY_MODE1);
}

void BattleAnim_CleanupEffectsRetainingCategory4(void) {
    ReleaseAllBut(BATTLE_ANIM_LIST_STATUS, BATTLE_ANIM_LIST_STATUS);
    // Removes the tint and transparency that dropped effects may have left on the models. Empty
    // participant places are null and skipped.
    for (ActiveVorplin* v : gBattleParticipants.activeVorplin) {
        if (v != nullptr) {
            Model_SetMaterialColor(&v->displayObject, 255, 255, 255, 0);
            Model_SetMaterialAlpha(&v->displayObject, 255);
        }
    }
    gBattleAnimColors.savedPrimColorR = gBattleAnimColors.savedPrimColorG = gBattleAnimColors.savedPrimColorB = 255;
}

// Mode 2 is the full cleanup: it also restores model colours, allows spawning again and rebuilds
// the auxiliary effects. Mode 1 keeps two lists and leaves the callbacks in place while spawning
// is disabled. Other modes only reset the spawn delay.
void BattleAnim_CleanupEffects(s32 mode) {
    gParticleSystem.battleAnimSpawnDelay = 0;
    if (mode == 2) {
        BattleAnim_CleanupEffectsRetainingCategory4();
        BattleAnim_ClearEffectCallbacks();
        gParticleSystem.battleAnimSpawningDisabled = 0;
        BattleAnim_ReinitAuxiliaryEffects();
    } else if (mode == 1) {
        ReleaseAllBut(BATTLE_ANIM_LIST_STATUS, BATTLE_ANIM_LIST_KEPT_BY_MODE1);
        if (BattleAnim_IsEffectSpawningEnabled()) {
            BattleAnim_ClearEffectCallbacks();
        }
    }
}

// Matches particles of the status list by both resource list and owner; a null owner matches those
// without one. Effect slots are not touched, so a slot still waiting can emit again.
void BattleAnim_StopParticlesForOwnerCategory(u8 resourceListId, ActiveVorplin* owner) {
    for (s32 i = 0; gParticleSystem.particlePool != nullptr && i < PARTICLE_POOL_SIZE; i++) {
        Particle* p = &gParticleSystem.particlePool[i];
        if (IsTaken(*p) && p->effectList == BATTLE_ANIM_LIST_STATUS && p->resourceListId == resourceListId &&
            p->vorplin == owner) {
            // Moves the particle to its next stage instead of freeing it here; the pool update
            // destroys it once its lifecycle is 0.
            Particle_AdvanceLifecycle(p);
        }
    }
}

s32 BattleAnim_IsEffectSpawningEnabled(void) {
    return gParticleSystem.battleAnimSpawningDisabled == 0 ? 1 : 0;
}

void BattleAnim_EnableEffectSpawning(void) {
    gParticleSystem.battleAnimSpawningDisabled = 0;
}

// Turns effect spawning off, until BattleAnim_EnableEffectSpawning or a mode 2 cleanup turns it on
// again.
void Particle_UpdateFrameCounters(void) {
    gParticleSystem.battleAnimSpawningDisabled = 1;
}

void Particle_UpdateFrameCountersAlias(void) {
    gParticleSystem.battleAnimSpawningDisabled = 1;
}

void Battle_SetStageTintColor(u8 r, u8 g, u8 b) {
    // Red goes to the top byte, then green and blue, and the low byte is kept: 0x12, 0x34, 0x56
    // over a low byte of 0xFF gives 0x123456FF. The casts keep the shift by 24 out of a signed
    // int's sign bit.
    gBattleAnimColors.stageTintColor = (gBattleAnimColors.stageTintColor & 0xFFu) | static_cast<u32>(r) << 24 |
                                       static_cast<u32>(g) << 16 | static_cast<u32>(b) << 8;
}

} // extern "C"

namespace ParticleSystem {

// Drops the pool pointers without returning their memory. Until the next
// BattleAnim_InitParticleSystem, allocations fail and the pool loops find nothing to walk.
void Reset() {
    gParticleSystem = {};
}

} // namespace ParticleSystem
