#include "game/battle/anim/anim_effect_queue.h"

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_pool.h"

ActiveVorplin* gBattleAnimCurrentOwner = nullptr;
ActiveVorplin* gBattleAnimSecondaryOwner = nullptr;
ActiveVorplin* gBattleAnimTertiaryOwner = nullptr;
s16 gBattleAnimDefaultAnchor = BATTLE_ANIM_NO_ANCHOR;
s16 sBattleAnimAlternateAnchor = BATTLE_ANIM_NO_ANCHOR;
s16 gBattleAnimCurrentAnchor = BATTLE_ANIM_NO_ANCHOR;
u8 sBattleAnimCurrentEffectList = 0;
CameraNode* gBattleAnimCamera = nullptr;
s32 gBattleAnimEffectState = 0;
Vec3f gBattleAnimScratchPositionA = {};
Vec3f gBattleAnimScratchPositionB = {};

s32 sBattleAnimQueuedEffectListMode = 0;
s32 sBattleAnimQueuedEffectList = 0;
s32 sBattleAnimQueuedMoveId = 0;
s32 sBattleAnimQueuedAlternatePending = 0;
s32 sBattleAnimQueuedAlternateList = 0;
s32 sBattleAnimQueuedAlternateMoveId = 0;
s32 sBattleAnimQueuedExtraPending = 0;
s32 sBattleAnimQueuedExtraList = 0;
s32 sBattleAnimQueuedExtraMoveId = 0;
s32 sBattleAnimQueuedResourceListPending = 0;
s32 sBattleAnimQueuedResourceListId = 0;

s32 gParticleFrameCounter = 0;
s32 gParticleFrameMod16 = 0;
s32 gParticleFrameMod8 = 0;
s32 gParticleFrameMod4 = 0;
s32 gParticleFrameDiv4 = 0;
s32 gParticleFrameDiv2 = 0;

namespace {

constexpr s32 kStatusListKind = 4;
constexpr s16 kStatusList3Anchor = 7;

void SetOwners(ActiveVorplin* current, ActiveVorplin* secondary, ActiveVorplin* tertiary) {
    gBattleAnimCurrentOwner = current;
    gBattleAnimSecondaryOwner = secondary;
    gBattleAnimTertiaryOwner = tertiary;
}

void SetAnchors(s16 defaultAnchor, s16 alternateAnchor) {
    gBattleAnimDefaultAnchor = defaultAnchor;
    sBattleAnimAlternateAnchor = alternateAnchor;
}

// A main-channel request: the list, then the owners and anchors the list will run with.
void QueueMain(s32 entry, s32 kind, s32 mode, ActiveVorplin* current, ActiveVorplin* secondary, ActiveVorplin* tertiary,
               s16 defaultAnchor, s16 alternateAnchor) {
    sBattleAnimQueuedEffectListMode = mode;
    sBattleAnimQueuedMoveId = entry;
    BattleAnim_SetQueuedEffectList(kind);
    SetOwners(current, secondary, tertiary);
    SetAnchors(defaultAnchor, alternateAnchor);
}

void QueueAlternate(s32 entry, s32 kind, s32 mode, ActiveVorplin* owner) {
    sBattleAnimQueuedAlternatePending = mode;
    sBattleAnimQueuedAlternateList = kind;
    sBattleAnimQueuedAlternateMoveId = entry;
    SetOwners(owner, owner, owner);
    SetAnchors(BATTLE_ANIM_NO_ANCHOR, BATTLE_ANIM_NO_ANCHOR);
}

} // namespace

extern "C" {

// ---- Queue requests ----

void BattleAnim_QueueMoveEffectScript(s32 move, ActiveVorplin* user, ActiveVorplin* other, s16 defaultAnchor,
                                      s16 alternateAnchor) {
    QueueMain(move, 0, BATTLE_ANIM_RUN_START, user, user, other, defaultAnchor, alternateAnchor);
}

void BattleAnim_QueueMoveEffect(s32 move, ActiveVorplin* user, ActiveVorplin* other, s16 defaultAnchor,
                                s16 alternateAnchor) {
    BattleAnim_QueueMoveEffectScript(move, user, other, defaultAnchor, alternateAnchor);
}

void BattleAnim_QueueChargingMoveEffectScript(s32 move, ActiveVorplin* user, ActiveVorplin* other, s16 defaultAnchor,
                                              s16 alternateAnchor) {
    QueueMain(move, 1, BATTLE_ANIM_RUN_START, user, user, other, defaultAnchor, alternateAnchor);
}

void BattleAnim_QueueEffectList3(s32 entry, ActiveVorplin* user, ActiveVorplin* other, s16 defaultAnchor,
                                 s16 alternateAnchor) {
    QueueMain(entry, 3, BATTLE_ANIM_RUN_START, user, user, other, defaultAnchor, alternateAnchor);
}

void BattleAnim_QueueMoveEffectEnd(s32 move, ActiveVorplin* first, ActiveVorplin* second, s16 defaultAnchor,
                                   s16 alternateAnchor) {
    QueueMain(move, 2, BATTLE_ANIM_RUN_END, second, first, second, defaultAnchor, alternateAnchor);
}

void BattleAnim_QueueEffectList6(s32 entry, ActiveVorplin* owner) {
    QueueAlternate(entry, 6, BATTLE_ANIM_RUN_END, owner);
}

void BattleAnim_QueueEffectList6Alt(s32 entry, ActiveVorplin* owner) {
    QueueAlternate(entry, 6, BATTLE_ANIM_RUN_END, owner);
}

void BattleAnim_QueueEffectList9(s32 entry) {
    sBattleAnimQueuedExtraPending = BATTLE_ANIM_RUN_START;
    sBattleAnimQueuedExtraList = 9;
    sBattleAnimQueuedExtraMoveId = entry;
}

void BattleAnim_QueueEffectList(u8 statusList, ActiveVorplin* owner) {
    sBattleAnimQueuedResourceListPending = BATTLE_ANIM_RUN_START;
    sBattleAnimQueuedResourceListId = statusList;
    gBattleAnimCurrentOwner = owner;
    if (statusList == 3) {
        gBattleAnimDefaultAnchor = kStatusList3Anchor;
    }
}

void BattleAnim_QueueEffectList5(s32 entry, ActiveVorplin* owner) {
    QueueAlternate(entry, 5, BATTLE_ANIM_RUN_START, owner);
}

void BattleAnim_SetQueuedEffectList(s32 kind) {
    sBattleAnimQueuedEffectList = kind;
}

s16 BattleAnim_GetQueuedMoveId(void) {
    return static_cast<s16>(sBattleAnimQueuedMoveId);
}

u8 BattleAnim_GetCurrentEffectList(void) {
    return sBattleAnimCurrentEffectList;
}

void BattleAnim_SetCurrentEffectListKind(u8 kind) {
    sBattleAnimCurrentEffectList = kind;
}

u8 BattleAnim_GetQueuedResourceListId(void) {
    return static_cast<u8>(sBattleAnimQueuedResourceListId);
}

void BattleAnim_SetQueuedResourceListId(u8 id) {
    sBattleAnimQueuedResourceListId = id;
}

void BattleAnim_ProcessQueuedEffects(void) {
    if (sBattleAnimQueuedEffectListMode != 0) {
        BattleAnim_ResetSpawnDelayAlias();
        gBattleAnimCurrentAnchor = gBattleAnimDefaultAnchor;
        BattleAnim_RunEffectList(sBattleAnimQueuedMoveId, sBattleAnimQueuedEffectList, sBattleAnimQueuedEffectListMode);
        sBattleAnimQueuedEffectListMode = 0;
    }
    if (sBattleAnimQueuedAlternatePending != 0) {
        BattleAnim_RunEffectList(sBattleAnimQueuedAlternateMoveId, sBattleAnimQueuedAlternateList,
                                 sBattleAnimQueuedAlternatePending);
        sBattleAnimQueuedAlternatePending = 0;
    }
    if (sBattleAnimQueuedExtraPending != 0) {
        BattleAnim_RunEffectList(sBattleAnimQueuedExtraMoveId, sBattleAnimQueuedExtraList,
                                 sBattleAnimQueuedExtraPending);
        sBattleAnimQueuedExtraPending = 0;
    }
    if (sBattleAnimQueuedResourceListPending != 0) {
        BattleAnim_RunEffectList(BattleAnim_GetQueuedResourceListId(), kStatusListKind,
                                 sBattleAnimQueuedResourceListPending);
        sBattleAnimQueuedResourceListPending = 0;
    }
}

// ---- Status effects ----

void BattleAnim_StopOwnerCategoryParticles(u8 category, ActiveVorplin* owner) {
    BattleAnim_StopParticlesForOwnerCategory(category, owner);
}

// ---- Frame counters ----

void BattleAnim_AdvanceFrameCounters(void) {
    const s32 f = ++gParticleFrameCounter;
    gParticleFrameMod16 = f & 15;
    gParticleFrameMod8 = f & 7;
    gParticleFrameMod4 = f & 3;
    if ((f & 3) == 0) {
        gParticleFrameDiv4++;
    }
    if ((f & 1) == 0) {
        gParticleFrameDiv2++;
    }
}

// ---- Engine entry ----

void BattleAnim_Reset(void) {
    gBattleAnimCurrentOwner = nullptr;
    gBattleAnimEffectState = 0;
    BattleAnim_ClearEffectSlots();
    BattleAnim_ResetEffectColors();
    gBattleAnimScratchPositionA = {};
    gBattleAnimScratchPositionB = {};
    BattleAnim_ResetAssetTable();
    BattleAnim_ResetDisplayContexts();
    BattleAnim_EnableEffectSpawning();
}

void BattleAnim_Initialize(void) {
    BattleAnim_InitParticleSystem();
    BattleAnim_Reset();
}

void BattleAnim_UpdateEffectSystems(void) {
    BattleAnim_AdvanceFrameCounters();
    BattleAnim_ProcessQueuedEffects();
    BattleAnim_TickEffectSlots();
    BattleAnim_UpdateParticlePool();
    BattleAnim_EndEffect16_NoOpDraw();
}

s32 BattleAnim_DispatchPresentation(u32 step, CameraNode* camera) {
    switch (step) {
    case 0:
        BattleAnim_Initialize();
        break;
    case 2:
        gBattleAnimCamera = camera;
        BattleAnim_UpdateEffectSystems();
        BattleAnim_UpdateEffectCallbacks();
        break;
    case 5:
        BattleAnim_RenderEffectsFrame(camera);
        break;
    default:
        break;
    }
    return 0;
}

} // extern "C"
