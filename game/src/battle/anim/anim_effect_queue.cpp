/*
 * Holds requests for effect lists until the frame update runs them, and drives that update. There
 * are four channels (main, alternate, extra and status), each with room for one request, whose
 * mode doubles as its pending flag. BattleAnim_ProcessQueuedEffects hands pending requests to
 * BattleAnim_RunEffectList and then clears their flags. Owners and anchors are shared by the
 * channels, so the last request to write them decides what the lists of that frame start with.
 * BattleAnim_DispatchPresentation is the way in: step 0 initialises, step 2 updates and step 5
 * draws.
 */
#include "game/battle/anim/anim_effect_queue.h"

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_pool.h"
#include "lumo/utils/StateRecords.h"

BattleAnimQueueState gBattleAnimQueue;
[[maybe_unused]] const bool kBattleAnimQueueRegistered =
    Lumo::StateRecords::Register("battle effect queue", gBattleAnimQueue);

namespace {

// Must stay equal to the kind that BattleAnim_SelectEffectList maps to sStatusEffectLists.
constexpr s32 kStatusListKind = 4;
constexpr s16 kStatusList3Anchor = 7;

void SetOwners(ActiveVorplin* current, ActiveVorplin* secondary, ActiveVorplin* tertiary) {
    gBattleAnimQueue.battleAnimCurrentOwner = current;
    gBattleAnimQueue.battleAnimSecondaryOwner = secondary;
    gBattleAnimQueue.battleAnimTertiaryOwner = tertiary;
}

void SetAnchors(s16 defaultAnchor, s16 alternateAnchor) {
    gBattleAnimQueue.battleAnimDefaultAnchor = defaultAnchor;
    gBattleAnimQueue.battleAnimAlternateAnchor = alternateAnchor;
}

// A main-channel request: the list, then the owners and anchors the list will run with.
void QueueMain(s32 entry, s32 kind, s32 mode, ActiveVorplin* current, ActiveVorplin* secondary, ActiveVorplin* tertiary,
               s16 defaultAnchor, s16 alternateAnchor) {
    // The mode must not be 0, which means nothing is pending. A second main request before the
    // next update overwrites the first.
    gBattleAnimQueue.battleAnimQueuedEffectListMode = mode;
    gBattleAnimQueue.battleAnimQueuedMoveId = entry;
    BattleAnim_SetQueuedEffectList(kind);
    SetOwners(current, secondary, tertiary);
    SetAnchors(defaultAnchor, alternateAnchor);
}

// Pends separately from the main channel but writes the same owners and anchors. Queued after a
// move in the same frame, it leaves that move pending, now with this owner in all three roles and
// no anchor.
void QueueAlternate(s32 entry, s32 kind, s32 mode, ActiveVorplin* owner) {
    gBattleAnimQueue.battleAnimQueuedAlternatePending = mode;
    gBattleAnimQueue.battleAnimQueuedAlternateList = kind;
    gBattleAnimQueue.battleAnimQueuedAlternateMoveId = entry;
    SetOwners(owner, owner, owner);
    SetAnchors(BATTLE_ANIM_NO_ANCHOR, BATTLE_ANIM_NO_ANCHOR);
}

} // namespace

extern "C" {

// ---- Queue requests ----

void BattleAnim_QueueMoveEffectScript(s32 move, ActiveVorplin* user, ActiveVorplin* other, s16 defaultAnchor,
                                      s16 alternateAnchor) {
    // The user is both current and secondary owner, and the other one is tertiary.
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
    // The roles differ from a start request: second is current and tertiary owner, first is
    // secondary.
    QueueMain(move, 2, BATTLE_ANIM_RUN_END, second, first, second, defaultAnchor, alternateAnchor);
}

void BattleAnim_QueueEffectList6(s32 entry, ActiveVorplin* owner) {
    QueueAlternate(entry, 6, BATTLE_ANIM_RUN_END, owner);
}

void BattleAnim_QueueEffectList6Alt(s32 entry, ActiveVorplin* owner) {
    QueueAlternate(entry, 6, BATTLE_ANIM_RUN_END, owner);
}

// Touches neither owners nor anchors, so the list runs with those that earlier requests left.
void BattleAnim_QueueEffectList9(s32 entry) {
    gBattleAnimQueue.battleAnimQueuedExtraPending = BATTLE_ANIM_RUN_START;
    gBattleAnimQueue.battleAnimQueuedExtraList = 9;
    gBattleAnimQueue.battleAnimQueuedExtraMoveId = entry;
}

// Replaces the current owner only; the secondary and tertiary owners keep their earlier values.
void BattleAnim_QueueEffectList(u8 statusList, ActiveVorplin* owner) {
    gBattleAnimQueue.battleAnimQueuedResourceListPending = BATTLE_ANIM_RUN_START;
    gBattleAnimQueue.battleAnimQueuedResourceListId = statusList;
    gBattleAnimQueue.battleAnimCurrentOwner = owner;
    if (statusList == 3) {
        gBattleAnimQueue.battleAnimDefaultAnchor = kStatusList3Anchor;
    }
}

void BattleAnim_QueueEffectList5(s32 entry, ActiveVorplin* owner) {
    QueueAlternate(entry, 5, BATTLE_ANIM_RUN_START, owner);
}

void BattleAnim_SetQueuedEffectList(s32 kind) {
    gBattleAnimQueue.battleAnimQueuedEffectList = kind;
}

// Processing clears the mode but not the id, so this still answers while the effects run. Valid
// moves are below 166, so the narrowing loses nothing for them.
s16 BattleAnim_GetQueuedMoveId(void) {
    return static_cast<s16>(gBattleAnimQueue.battleAnimQueuedMoveId);
}

u8 BattleAnim_GetCurrentEffectList(void) {
    return gBattleAnimQueue.battleAnimCurrentEffectList;
}

// Lasts only until the next BattleAnim_RunEffectList, which stores its own kind.
void BattleAnim_SetCurrentEffectListKind(u8 kind) {
    gBattleAnimQueue.battleAnimCurrentEffectList = kind;
}

u8 BattleAnim_GetQueuedResourceListId(void) {
    return static_cast<u8>(gBattleAnimQueue.battleAnimQueuedResourceListId);
}

void BattleAnim_SetQueuedResourceListId(u8 id) {
    gBattleAnimQueue.battleAnimQueuedResourceListId = id;
}

// The channels run in a fixed order. A request that a running list makes on a later channel is
// handled in this same call, while one on an earlier channel waits for the next update.
void BattleAnim_ProcessQueuedEffects(void) {
    if (gBattleAnimQueue.battleAnimQueuedEffectListMode != 0) {
        BattleAnim_ResetSpawnDelayAlias();
        // Only the main channel loads the default anchor; the channels after it run with the
        // current anchor as they find it.
        gBattleAnimQueue.battleAnimCurrentAnchor = gBattleAnimQueue.battleAnimDefaultAnchor;
        BattleAnim_RunEffectList(gBattleAnimQueue.battleAnimQueuedMoveId, gBattleAnimQueue.battleAnimQueuedEffectList,
                                 gBattleAnimQueue.battleAnimQueuedEffectListMode);
        // Cleared after the run, so a main request queued from inside this list is dropped along
        // with it. The other channels behave alike.
        gBattleAnimQueue.battleAnimQueuedEffectListMode = 0;
    }
    if (gBattleAnimQueue.battleAnimQueuedAlternatePending != 0) {
        BattleAnim_RunEffectList(gBattleAnimQueue.battleAnimQueuedAlternateMoveId,
                                 gBattleAnimQueue.battleAnimQueuedAlternateList,
                                 gBattleAnimQueue.battleAnimQueuedAlternatePending);
        gBattleAnimQueue.battleAnimQueuedAlternatePending = 0;
    }
    if (gBattleAnimQueue.battleAnimQueuedExtraPending != 0) {
        BattleAnim_RunEffectList(gBattleAnimQueue.battleAnimQueuedExtraMoveId,
                                 gBattleAnimQueue.battleAnimQueuedExtraList,
                                 gBattleAnimQueue.battleAnimQueuedExtraPending);
        gBattleAnimQueue.battleAnimQueuedExtraPending = 0;
    }
    if (gBattleAnimQueue.battleAnimQueuedResourceListPending != 0) {
        BattleAnim_RunEffectList(BattleAnim_GetQueuedResourceListId(), kStatusListKind,
                                 gBattleAnimQueue.battleAnimQueuedResourceListPending);
        gBattleAnimQueue.battleAnimQueuedResourceListPending = 0;
    }
}

// ---- Status effects ----

void BattleAnim_StopOwnerCategoryParticles(u8 category, ActiveVorplin* owner) {
    BattleAnim_StopParticlesForOwnerCategory(category, owner);
}

// ---- Frame counters ----

void BattleAnim_AdvanceFrameCounters(void) {
    // Incremented first, so the derived values describe the new frame. At f = 12 the remainders
    // are 12, 4 and 0, and both divided counters step; counted from zero, they then stand at 3
    // (Div4) and 6 (Div2).
    const s32 f = ++gBattleAnimQueue.particleFrameCounter;
    gBattleAnimQueue.particleFrameMod16 = f & 15;
    gBattleAnimQueue.particleFrameMod8 = f & 7;
    gBattleAnimQueue.particleFrameMod4 = f & 3;
    if ((f & 3) == 0) {
        gBattleAnimQueue.particleFrameDiv4++;
    }
    if ((f & 1) == 0) {
        gBattleAnimQueue.particleFrameDiv2++;
    }
}

// ---- Engine entry ----

void BattleAnim_Reset(void) {
    gBattleAnimQueue.battleAnimCurrentOwner = nullptr;
    gBattleAnimQueue.battleAnimEffectState = 0;
    BattleAnim_ClearEffectSlots();
    BattleAnim_ResetEffectColors();
    gBattleAnimQueue.battleAnimScratchPositionA = {};
    gBattleAnimQueue.battleAnimScratchPositionB = {};
    BattleAnim_ResetAssetTable();
    BattleAnim_ResetDisplayContexts();
    BattleAnim_EnableEffectSpawning();
}

void BattleAnim_Initialize(void) {
    BattleAnim_InitParticleSystem();
    BattleAnim_Reset();
}

// The counters advance first so that effects started by the queue see this frame's values. Lists
// run before the particle update, and their Run callbacks get a first call in the same step 2.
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
        // Stored before the updates because Run callbacks take no arguments and can reach the
        // camera only through shared state. Step 5 passes its camera on directly and leaves this
        // one unchanged.
        gBattleAnimQueue.battleAnimCamera = camera;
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

namespace BattleAnimQueue {

// Drops pending requests unrun and puts the frame counters back to their initial values.
void Reset() {
    gBattleAnimQueue = {};
}

} // namespace BattleAnimQueue
