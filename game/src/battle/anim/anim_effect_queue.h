#ifndef GAME_BATTLE_ANIM_ANIM_EFFECT_QUEUE_H
#define GAME_BATTLE_ANIM_ANIM_EFFECT_QUEUE_H

/* The effect engine's front: four queue channels (main, alternate, extra, status) of one request each, the request
 * context that running effects read (owners, anchors), the frame counters, the 256-entry battle asset table filled
 * from loaded resource tables, the display contexts lent to model particles, and the scene-graph entry that
 * initialises, updates and renders the effects. Battle code never starts an effect itself: it queues a list, and
 * the next update runs it. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/models/fragment_loader.h"
#include "game/scene/geo_node.h"

#ifdef __cplusplus
#include "game/math/math_compare.h"
#include "game/scene/display_object_compare.h"

#include <algorithm>
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct BattleSide;
struct Particle;

/* The anchor of a request that names none. */
#define BATTLE_ANIM_NO_ANCHOR 255
#define BATTLE_ANIM_RUN_START 1
#define BATTLE_ANIM_RUN_END 2

/* ---- Queue channels (the requests and their context are in `gBattleAnimQueue`, below) ---- */

void BattleAnim_QueueMoveEffectScript(s32 move, ActiveVorplin* user, ActiveVorplin* other, s16 defaultAnchor,
                                      s16 alternateAnchor);
void BattleAnim_QueueMoveEffect(s32 move, ActiveVorplin* user, ActiveVorplin* other, s16 defaultAnchor,
                                s16 alternateAnchor);
void BattleAnim_QueueChargingMoveEffectScript(s32 move, ActiveVorplin* user, ActiveVorplin* other, s16 defaultAnchor,
                                              s16 alternateAnchor);
void BattleAnim_QueueEffectList3(s32 entry, ActiveVorplin* user, ActiveVorplin* other, s16 defaultAnchor,
                                 s16 alternateAnchor);
/* The participant hit (second) becomes the current owner. */
void BattleAnim_QueueMoveEffectEnd(s32 move, ActiveVorplin* first, ActiveVorplin* second, s16 defaultAnchor,
                                   s16 alternateAnchor);
void BattleAnim_QueueEffectList6(s32 entry, ActiveVorplin* owner);
void BattleAnim_QueueEffectList6Alt(s32 entry, ActiveVorplin* owner);
void BattleAnim_QueueEffectList9(s32 entry);
/* Status list 3 also moves the default anchor to 7. */
void BattleAnim_QueueEffectList(u8 statusList, ActiveVorplin* owner);
/* Kind 5 has no table: the request runs nothing. */
void BattleAnim_QueueEffectList5(s32 entry, ActiveVorplin* owner);
void BattleAnim_SetQueuedEffectList(s32 kind);
s16 BattleAnim_GetQueuedMoveId(void);
u8 BattleAnim_GetCurrentEffectList(void);
void BattleAnim_SetCurrentEffectListKind(u8 kind);
u8 BattleAnim_GetQueuedResourceListId(void);
void BattleAnim_SetQueuedResourceListId(u8 id);
/* Runs every pending channel, main first, and clears it. */
void BattleAnim_ProcessQueuedEffects(void);

/* ---- Status effects ---- */

/* Ends every particle that status effect list `category` spawned for `owner`. */
void BattleAnim_StopOwnerCategoryParticles(u8 category, ActiveVorplin* owner);

/* ---- Frame counters ---- */

/* Steps `gBattleAnimQueue.particleFrameCounter` and the counts derived from it. */
void BattleAnim_AdvanceFrameCounters(void);

/* ---- Asset table and resource lists ---- */

#define BATTLE_ANIM_ASSETS 256
#define BATTLE_ANIM_RESOURCE_SLOTS 16
/* Battle archive entries hold resource tables of this form. */
typedef ResourceTableEntry BattleAnimResourceEntry;

/* Ids 1 to 255 stored; the walk ends at the first entry of kind 0 after the first. */
void BattleAnim_RegisterAssetTable(BattleAnimResourceEntry* table);
void BattleAnim_ResetAssetTable(void);
/* Lists A and B merged, ended by -1; at most 15 ids. */
void BattleAnim_BuildResourceListForMove(s16 move);
void BattleAnim_LoadMoveResourceList(struct BattleSide* side, s16 move);
void BattleAnim_LoadModeResourceList(struct BattleSide* side, s16 entry);
void BattleAnim_RegisterAllAssetTables(void);
void BattleAnim_RegisterAssetTablesForSession(struct BattleSide* side);

/* ---- Display contexts lent to model particles ---- */

#define BATTLE_ANIM_OWNER_CONTEXTS 16
#define BATTLE_ANIM_PARTICLE_CONTEXTS 4

void BattleAnim_ResetDisplayContexts(void);
/* The lowest free one, or null when all are lent. */
DisplayObject* BattleAnim_AllocOwnerDisplayContext(struct Particle* p);
/* Anything but one of the 16 is left alone. */
void BattleAnim_FreeOwnerDisplayContext(DisplayObject* d);
DisplayObject* BattleAnim_AllocParticleDisplayContext(struct Particle* p);
void BattleAnim_FreeParticleDisplayContext(DisplayObject* d);
struct Particle* BattleAnim_GetOwnerContextParticle(DisplayObject* d);
void BattleAnim_InitModel(DisplayObject* d, s16 model);
void BattleAnim_InitModelWithAnim(DisplayObject* d, s16 model, s16 anim);
void BattleAnim_AttachModelAnim(DisplayObject* d, s16 anim);
/* Plays backwards from the animation's last frame. */
void BattleAnim_AttachModelAnimReversed(DisplayObject* d, s16 anim);
void BattleAnim_SetModelAnimFrame(DisplayObject* d, s16 frame);
s32 BattleAnim_IsModelAnimComplete(DisplayObject* d);

/* ---- Engine entry ---- */

/* 0 initialises, 2 updates, 5 renders; other stages do nothing. Always 0. */
s32 BattleAnim_DispatchPresentation(u32 stage, CameraNode* camera);
void BattleAnim_Initialize(void);
void BattleAnim_Reset(void);
void BattleAnim_UpdateEffectSystems(void);

#ifdef __cplusplus
}

/* The request context that running effects read, the four queue channels and the frame counters, in one record so
 * that the game's reset leaves no request, owner or count to the next session. */
struct BattleAnimQueueState {
    ActiveVorplin* battleAnimCurrentOwner = nullptr;   /* the participant effects create emitters for */
    ActiveVorplin* battleAnimSecondaryOwner = nullptr; /* the move's user */
    ActiveVorplin* battleAnimTertiaryOwner = nullptr;  /* the other participant */
    s16 battleAnimDefaultAnchor = BATTLE_ANIM_NO_ANCHOR;
    s16 battleAnimAlternateAnchor = BATTLE_ANIM_NO_ANCHOR;
    s16 battleAnimCurrentAnchor = BATTLE_ANIM_NO_ANCHOR;
    u8 battleAnimCurrentEffectList = 0;
    CameraNode* battleAnimCamera = nullptr;
    s32 battleAnimEffectState = 0;
    Vec3f battleAnimScratchPositionA = {};
    Vec3f battleAnimScratchPositionB = {};

    s32 battleAnimQueuedEffectListMode = 0;
    s32 battleAnimQueuedEffectList = 0;
    s32 battleAnimQueuedMoveId = 0;
    s32 battleAnimQueuedAlternatePending = 0;
    s32 battleAnimQueuedAlternateList = 0;
    s32 battleAnimQueuedAlternateMoveId = 0;
    s32 battleAnimQueuedExtraPending = 0;
    s32 battleAnimQueuedExtraList = 0;
    s32 battleAnimQueuedExtraMoveId = 0;
    s32 battleAnimQueuedResourceListPending = 0;
    s32 battleAnimQueuedResourceListId = 0;

    s32 particleFrameCounter = 0;
    s32 particleFrameMod16 = 0;
    s32 particleFrameMod8 = 0;
    s32 particleFrameMod4 = 0;
    s32 particleFrameDiv4 = 0;
    s32 particleFrameDiv2 = 0;

    bool operator==(const BattleAnimQueueState&) const = default;
};
extern BattleAnimQueueState gBattleAnimQueue;

/* The asset table, the merged resource list and the display contexts lent to model particles. A battle's start
 * clears them; the game's reset does too, so that no pointer into an old battle's data reaches the next session. */
struct BattleAnimAssetsState {
    void* battleAnimAssetPointers[BATTLE_ANIM_ASSETS] = {};
    s16 battleAnimResourceList[BATTLE_ANIM_RESOURCE_SLOTS] = {};
    ResourceTableEntry* battleAnimResourceTablePointers[BATTLE_ANIM_RESOURCE_SLOTS] = {};
    DisplayObject ownerDisplayContexts[BATTLE_ANIM_OWNER_CONTEXTS] = {};
    s32 ownerDisplayContextInUse[BATTLE_ANIM_OWNER_CONTEXTS] = {};
    DisplayObject particleDisplayContexts[BATTLE_ANIM_PARTICLE_CONTEXTS] = {};
    s32 particleDisplayContextInUse[BATTLE_ANIM_PARTICLE_CONTEXTS] = {};

    bool operator==(const BattleAnimAssetsState& o) const {
        return std::ranges::equal(battleAnimAssetPointers, o.battleAnimAssetPointers) &&
               std::ranges::equal(battleAnimResourceList, o.battleAnimResourceList) &&
               std::ranges::equal(battleAnimResourceTablePointers, o.battleAnimResourceTablePointers) &&
               std::ranges::equal(ownerDisplayContexts, o.ownerDisplayContexts, DisplayObject_Same) &&
               std::ranges::equal(ownerDisplayContextInUse, o.ownerDisplayContextInUse) &&
               std::ranges::equal(particleDisplayContexts, o.particleDisplayContexts, DisplayObject_Same) &&
               std::ranges::equal(particleDisplayContextInUse, o.particleDisplayContextInUse);
    }
};
extern BattleAnimAssetsState gBattleAnimAssets;

namespace BattleAnimAssets {
// The table, the list and the contexts empty, as at program start (a battle's start attaches the contexts again).
void Reset();
} // namespace BattleAnimAssets

namespace BattleAnimQueue {
// No request queued, no owner, the anchors unset and the frame counters at 0, as at program start.
void Reset();
} // namespace BattleAnimQueue
#endif

#endif
