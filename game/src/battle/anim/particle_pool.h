#ifndef GAME_BATTLE_ANIM_PARTICLE_POOL_H
#define GAME_BATTLE_ANIM_PARTICLE_POOL_H

/* The two pools every battle effect is made of: 300 particles, each a drawn element with its own per-frame
 * behaviour, and 300 emitter slots, timers that spawn particles after a delay and may repeat. Both are taken from
 * the main pool once per battle and handed out in ring order; a full pool answers the failure marker, which callers
 * treat like null. The frame ticks the slots, updates the particles, then draws world chains and screen particles.
 * Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/math/color.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#include <stdint.h>

#ifdef __cplusplus
#include "game/math/math_compare.h"

#include <array>
#include <cstring>

extern "C" {
#endif

#define PARTICLE_POOL_SIZE 300
#define BATTLE_ANIM_EFFECT_SLOT_COUNT 300

/* Particle flag bits. */
#define PARTICLE_FLAG_STEP_STARTED 0x1
#define PARTICLE_FLAG_DRAWABLE 0x4
#define PARTICLE_FLAG_SCREEN 0x8
#define PARTICLE_FLAG_UNIT_SCALE 0x100
#define PARTICLE_FLAG_OWN_DISPLAY_OBJECT 0x400
#define PARTICLE_FLAG_KEEP_SCALE 0x800

/* Effect-list kinds that cleanups keep. */
#define BATTLE_ANIM_LIST_STATUS 4
#define BATTLE_ANIM_LIST_KEPT_BY_MODE1 7

typedef struct Particle Particle;
typedef void (*ParticleCallback)(Particle* p);
typedef void (*ParticleDrawCallback)(Particle* p, CameraNode* camera);
/* The argument is the texture's address: a host pointer once the descriptor data is lifted. */
typedef void (*ParticleSetupCallback)(Particle* p, uintptr_t arg);

#define PARTICLE_DESCRIPTOR_CHILD 1
#define PARTICLE_DESCRIPTOR_DRAW 3
#define PARTICLE_DRAW_MODE_EACH 2

typedef struct ParticleDescriptorChild {
    s16 drawMode;    /* 2: set up before every particle, else once per chain head */
    s16 renderSetup; /* 0 or 1: the render-mode list called first; other: none */
    ParticleSetupCallback setupCallback;
    ParticleDrawCallback drawCallback;
    const uintptr_t* setupArg;
#ifdef __cplusplus
    bool operator==(const ParticleDescriptorChild&) const = default;
#endif
} ParticleDescriptorChild;

typedef struct ParticleDescriptor {
    s16 kind;    /* 1: child record, 3: one draw function, other: draws nothing */
    s16 chained; /* not 0: an emission takes its particles as one chain */
    union {
        ParticleDescriptorChild* child;
        ParticleDrawCallback draw;
    } payload;
} ParticleDescriptor;

struct Particle {
    Particle* next;
    Particle* prev; /* null for a chain head */
    ParticleCallback updateCallback;
    ParticleDescriptor* descriptor;
    ActiveVorplin* vorplin;
    DisplayObject* displayObject;
    u32 flags;
    f32 scale;
    f32 scaleTarget;
    f32 scaleStep;
    Vec3f worldPosition; /* origin + positionOffset + motionOffset, each frame */
    Vec3f positionOffset;
    Vec3f motionOffset;
    Vec3f motionTarget;
    Vec3f origin;
    f32 stepMagnitude;
    f32 magnitudeStep;
    Vec3f motionStep;
    Vec3s rotation;
    Vec3s rotationStep;
    Vec3s rotationTarget;
    s16 param0;
    s16 countdown;
    s16 param1;
    s16 spawnIndex;
    s16 scratchA;
    s16 scratchB;
    s16 lifecycle; /* 0 finished, 1 fresh, 2 and up running; drawn from 2 on */
    s16 frameTimer;
    s16 phase;
    s16 phaseTimer;
    s16 delayTimer;
    u8 prim_r, prim_g, prim_b;
    u8 env_r, env_g, env_b;
    u8 prim_a;
    s8 loopsRemaining;
    s8 textureFrame;
    u8 effectList; /* kind of the list that created its emitter; 4 = status */
    u8 resourceListId;
    u8 anchorMode;
    u8 byteParam0; /* anchor id for anchor modes 16 to 19; 255 = none */
    u8 byteParam2;
    u8 byteParam1;
    s8 allocated;
};

typedef struct BattleAnimEffectSlot {
    ParticleCallback updateCallback;
    ParticleDescriptor* descriptor;
    ActiveVorplin* vorplin;
    s16 repeatInterval;
    s16 delayTimer;
    s16 param0;
    s16 param1;
    s8 repeatCount; /* 127: for ever; -1: for ever, reloading the delay first */
    s8 inUse;       /* -1 while taken */
    u8 anchorMode;
    u8 effectList;
    u8 resourceListId;
    u8 byteParam0;
    u8 byteParam2;
    u8 byteParam1;
} BattleAnimEffectSlot;

/* What a full pool answers: all bits set, distinct from null. */
#define PARTICLE_ALLOC_FAILED ((Particle*)UINTPTR_MAX)
#define BATTLE_ANIM_SLOT_ALLOC_FAILED ((BattleAnimEffectSlot*)UINTPTR_MAX)

/* 1 for null or a failure marker: nothing was allocated. */
s32 BattleAnim_IsNoRecord(const void* record);

/* (the pools, their cursors and the spawn state are `gParticleSystem`, below) */
/* The battle fragment's descriptor table after the default one. */
#define BATTLE_ANIM_PARTICLE_DESCRIPTORS 85

/* Ends the game with a fatal message when the main pool has no room for both. */
void BattleAnim_InitParticleSystem(void);

Particle* Particle_Alloc(void);
Particle* Particle_New(void);
void Particle_ResetDefaults(Particle* p);
void Particle_Free(Particle* p);
/* Count in 8 bits: 0 takes 256. Shorter when the pool runs out. */
Particle* Particle_AllocChain(u8 count);
void BattleAnim_InitializeParticleChain(Particle* head, Vec3f origin, Vec3s rotation, ParticleCallback callback,
                                        ParticleDescriptor* descriptor);
s32 Particle_CountActive(void);
s32 Particle_CountActiveAlias(void);
void BattleAnim_ReleaseParticleModel(Particle* p);

BattleAnimEffectSlot* BattleAnim_AllocEffectSlot(void);
void BattleAnim_FreeEffectSlot(BattleAnimEffectSlot* slot);
BattleAnimEffectSlot* BattleAnim_CreateEffectSlot(s32 delay, s32 interval, s8 repeatCount, ParticleCallback callback,
                                                  ParticleDescriptor* descriptor, ActiveVorplin* owner, s16 param0,
                                                  s16 param1, u8 anchorMode, u8 byteParam0, u8 byteParam1,
                                                  u8 byteParam2);
BattleAnimEffectSlot* BattleAnim_CreateEffectSlotForCurrentOwner(s32 delay, ParticleCallback callback,
                                                                 ParticleDescriptor* descriptor, s16 param0, s16 param1,
                                                                 u8 anchorMode, u8 byteParam0, u8 byteParam1,
                                                                 u8 byteParam2);
BattleAnimEffectSlot* BattleAnim_CreateRepeatEffectSlotForCurrentOwner(s32 delay, s32 interval, s8 repeatCount,
                                                                       ParticleCallback callback,
                                                                       ParticleDescriptor* descriptor, s16 param0,
                                                                       s16 param1, u8 anchorMode, u8 byteParam0,
                                                                       u8 byteParam1, u8 byteParam2);
void BattleAnim_SetSpawnDelay(s32 delay);
void BattleAnim_AddSpawnDelay(s32 delay);
void BattleAnim_ResetSpawnDelay(void);
void BattleAnim_ResetSpawnDelayAlias(void);

/* The anchor rules: the once-only rule of a particle's mode (nothing without an owner), and the per-frame one. */
void BattleAnim_InitializeParticleAnchor(Particle* p);
void BattleAnim_UpdateParticleAnchor(Particle* p);

void BattleAnim_TickEffectSlots(void);
void BattleAnim_UpdateParticlePool(void);
void BattleAnim_UpdateOrDestroyParticle(Particle* p);
void BattleAnim_SetupParticleDraw(Particle* p);
void Particle_DispatchDraw(Particle* p, CameraNode* camera);
void BattleAnim_DrawWorldParticleChains(CameraNode* camera);
void BattleAnim_DrawScreenParticles(CameraNode* camera);

/* Mode 1 keeps status (4) and kind-7 effects, mode 2 status effects only and resets the participants' colours. */
void BattleAnim_CleanupEffects(s32 mode);
void BattleAnim_CleanupEffectsRetainingCategories47(void);
void BattleAnim_CleanupEffectsRetainingCategory4(void);
void BattleAnim_ClearEffectCallbacks(void);
void BattleAnim_StopParticlesForOwnerCategory(u8 resourceListId, ActiveVorplin* owner);

s32 BattleAnim_IsEffectSpawningEnabled(void);
void BattleAnim_EnableEffectSpawning(void);
void Particle_UpdateFrameCounters(void);
void Particle_UpdateFrameCountersAlias(void);

/* Sets the colour the stage is drawn with (`gBattleAnimColors.stageTintColor`, anim_render.h). */
void Battle_SetStageTintColor(u8 r, u8 g, u8 b);

#ifdef __cplusplus
}

// The payload compared by its bytes, whichever member wrote it.
inline bool operator==(const ParticleDescriptor& a, const ParticleDescriptor& b) {
    return a.kind == b.kind && a.chained == b.chained && std::memcmp(&a.payload, &b.payload, sizeof a.payload) == 0;
}

/* The descriptors as the battle fragment's table fills them (battle/anim/particle_descriptor_table.h): the default
 * one, the table's, their child records and the words the children's set-up arguments point at. */
struct ParticleDescriptorsState {
    ParticleDescriptor defaultParticleDescriptor = {};
    ParticleDescriptor battleAnimParticleDescriptors[BATTLE_ANIM_PARTICLE_DESCRIPTORS] = {};
    const Gfx* particleRenderModeDL0 = nullptr;
    const Gfx* particleRenderModeDL1 = nullptr;
    std::array<ParticleDescriptorChild, BATTLE_ANIM_PARTICLE_DESCRIPTORS + 1> descriptorChildren{};
    std::array<uintptr_t, BATTLE_ANIM_PARTICLE_DESCRIPTORS + 1> descriptorSetupArgs{};
    bool operator==(const ParticleDescriptorsState&) const = default;
};
extern ParticleDescriptorsState gParticleDescriptors;

/* The two pools (taken from the main pool, whose reset takes their memory back), their ring cursors and the spawn
 * state, in one record so that the game's reset leaves no pointer into the old session's main pool. */
struct ParticleSystemState {
    Particle* particlePool = nullptr;
    s32 particlePoolIndex = 0;
    BattleAnimEffectSlot* battleAnimEffectSlots = nullptr;
    s32 battleAnimEffectSlotIndex = 0;
    s32 battleAnimSpawnDelay = 0;
    Vec3f particleRenderContext = {1.0f, 1.0f, 1.0f};
    s32 battleAnimSpawningDisabled = 0;
    bool operator==(const ParticleSystemState&) const = default;
};
extern ParticleSystemState gParticleSystem;

namespace ParticleSystem {
// No pool, the cursors at 0, spawning enabled with no delay and the render scale at 1, as at program start.
void Reset();
} // namespace ParticleSystem
#endif

#endif
