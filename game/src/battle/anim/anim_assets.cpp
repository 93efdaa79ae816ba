/*
 * Keeps the table from asset ids to loaded battle effect data, and two pools of display objects
 * that particles borrow. The ids a move or special entry needs are merged into one list, and the
 * battle side is flagged and pointed at that list and at the resource tables. Registering the
 * loaded tables then copies their entries into the id table, where the model and animation calls
 * look them up, so registration must come before those calls. This shared state lives in
 * gBattleAnimAssets.
 */
#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/battle_faults.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_loader.h"
#include "game/models/model_renderer.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"

BattleAnimAssetsState gBattleAnimAssets;
// Exists for the side effect of its initialiser, which registers the state during static
// initialisation; the value itself is not read.
[[maybe_unused]] const bool kBattleAnimAssetsRegistered =
    Lumo::StateRecords::Register("battle effect assets", gBattleAnimAssets);

namespace {

// One slot is held back for the -1 that BuildMergedList writes after the last id, so 15 ids put it
// at index 15.
constexpr size_t kMergedIdsMax = BATTLE_ANIM_RESOURCE_SLOTS - 1;
constexpr s32 kAnimSpeedForward = 0x10000;
constexpr u8 kBackgroundLoadRequested = 0x80;
constexpr u8 kBackgroundLoadedUnregistered = 0x10;

// Appends a source list's ids; false once the merged list is full. The ROM's two lists of a move fit together, but
// nothing in the data promises it, and a list without its end mark must not be read past the 15 ids: so a full list
// is not read on, even for the end mark that may follow.
bool AppendResourceIds(const u8* source, size_t& count) {
    if (source == nullptr) {
        return true;
    }
    for (size_t i = 0;; i++) {
        // Tested before source[i] is read: after 9 ids from the first list, the second can add 6,
        // and its seventh byte is not touched.
        if (count == kMergedIdsMax) {
            Battle_ReportFault(BattleFault::ResourceList,
                               "battle effects: the merged resource list is full at {} ids; what follows is not loaded",
                               kMergedIdsMax);
            return false;
        }
        if (source[i] == BATTLE_ANIM_RESOURCE_LIST_END) {
            return true;
        }
        gBattleAnimAssets.battleAnimResourceList[count++] = source[i];
    }
}

// A null list counts as empty, so two nulls leave just the -1 at index 0. The second list is
// skipped once the first has filled the space.
void BuildMergedList(const u8* a, const u8* b) {
    size_t count = 0;
    if (AppendResourceIds(a, count)) {
        AppendResourceIds(b, count);
    }
    gBattleAnimAssets.battleAnimResourceList[count] = -1;
}

// The side is pointed at the shared arrays, so the list must be built first, and building another
// one changes what an earlier marked side sees.
void MarkBackgroundLoad(BattleSide* side) {
    side->backgroundLoadFlags |= kBackgroundLoadRequested;
    side->backgroundFileList = gBattleAnimAssets.battleAnimResourceList;
    side->background = gBattleAnimAssets.battleAnimResourceTablePointers;
}

// Id 0, an id out of range and an id not registered all give null, so callers need a single check.
void* AssetAt(s16 id) {
    return id > 0 && id < BATTLE_ANIM_ASSETS ? gBattleAnimAssets.battleAnimAssetPointers[id] : nullptr;
}

// Takes the first free slot and stores the particle in callbackArg, where
// BattleAnim_GetOwnerContextParticle finds it again. Returns null when the pool is used up, so
// callers must be ready for that.
template <size_t N> DisplayObject* AllocContext(DisplayObject (&contexts)[N], s32 (&inUse)[N], Particle* p) {
    for (size_t i = 0; i < N; i++) {
        if (inUse[i] == 0) {
            inUse[i] = 1;
            contexts[i].node.callbackArg = p;
            return &contexts[i];
        }
    }
    return nullptr;
}

// Finds the slot by address; a pointer that is not from this pool matches nothing and changes
// nothing.
template <size_t N> void FreeContext(DisplayObject (&contexts)[N], s32 (&inUse)[N], DisplayObject* d) {
    for (size_t i = 0; i < N; i++) {
        if (&contexts[i] == d) {
            inUse[i] = 0;
            ModelRenderer_ClearDisplayObject(d);
            return;
        }
    }
}

} // namespace

extern "C" {

// ---- Asset table ----

void BattleAnim_RegisterAssetTable(BattleAnimResourceEntry* table) {
    if (table == nullptr) {
        return;
    }
    for (BattleAnimResourceEntry* e = table;; e++) {
        if (e->id > 0 && e->id < BATTLE_ANIM_ASSETS) {
            // Later entries win: a table registered afterwards replaces the pointer of an id it
            // shares with an earlier one.
            gBattleAnimAssets.battleAnimAssetPointers[e->id] = reinterpret_cast<void*>(e->value);
        } else if (e->id != 0) {
            Battle_ReportFault(BattleFault::AssetId, "battle effects: asset id {} is outside 1 to 255; ignored", e->id);
        }
        // Tested after the entry is stored, so the closing entry's asset is registered too. The
        // first entry's kind is not taken as an end mark.
        if (e != table && e->kind == RESOURCE_END) {
            break;
        }
    }
}

// Drops the pointers of all earlier tables, then restores those of table 0; other tables must be
// registered again before their ids resolve.
void BattleAnim_ResetAssetTable(void) {
    for (void*& asset : gBattleAnimAssets.battleAnimAssetPointers) {
        asset = nullptr;
    }
    BattleAnim_RegisterAssetTable(BattleAnim_LoadResourceTable(0));
}

// ---- Resource lists ----

void BattleAnim_BuildResourceListForMove(s16 move) {
    if (move < 0 || move >= BATTLE_ANIM_MOVE_SCRIPTS) {
        Battle_ReportFault(BattleFault::EffectList, "battle effects: move {} has no effect script; nothing is loaded",
                           move);
        // Empties the list, so the ids of the previous move are not loaded in this one's place.
        BuildMergedList(nullptr, nullptr);
        return;
    }
    const MoveAnimEffectScript& script = sMoveAnimEffectScripts[move];
    BuildMergedList(script.resourceListA, script.resourceListB);
}

void BattleAnim_LoadMoveResourceList(BattleSide* side, s16 move) {
    // Returns before the list or the side is touched, so no load is requested.
    if (move == 255) {
        return;
    }
    BattleAnim_BuildResourceListForMove(move);
    MarkBackgroundLoad(side);
}

void BattleAnim_LoadModeResourceList(BattleSide* side, s16 entry) {
    // Unlike a bad move number, a bad entry leaves the previous list as it was and does not flag
    // the side.
    if (entry < 0 || entry >= BATTLE_ANIM_SPECIAL_SCRIPTS) {
        Battle_ReportFault(BattleFault::EffectList,
                           "battle effects: special entry {} is past its {} entries; nothing is loaded", entry,
                           BATTLE_ANIM_SPECIAL_SCRIPTS);
        return;
    }
    BuildMergedList(sSpecialEffectScripts[entry].resourceList, nullptr);
    MarkBackgroundLoad(side);
}

void BattleAnim_RegisterAllAssetTables(void) {
    // Stops at the first null, so the table pointers must be packed from the front.
    for (ResourceTableEntry* table : gBattleAnimAssets.battleAnimResourceTablePointers) {
        if (table == nullptr) {
            break;
        }
        BattleAnim_RegisterAssetTable(table);
    }
}

void BattleAnim_RegisterAssetTablesForSession(BattleSide* side) {
    // Clears this one bit and keeps the others: 0x90 becomes 0x80.
    side->backgroundLoadFlags &= static_cast<u8>(~kBackgroundLoadedUnregistered);
    BattleAnim_RegisterAllAssetTables();
}

// ---- Display contexts ----

void BattleAnim_ResetDisplayContexts(void) {
    for (s32 i = 0; i < BATTLE_ANIM_OWNER_CONTEXTS; i++) {
        ModelRenderer_AttachDisplayObject(&gBattleAnimAssets.ownerDisplayContexts[i]);
        gBattleAnimAssets.ownerDisplayContextInUse[i] = 0;
    }
    for (s32 i = 0; i < BATTLE_ANIM_PARTICLE_CONTEXTS; i++) {
        ModelRenderer_AttachSecondaryDisplayObject(&gBattleAnimAssets.particleDisplayContexts[i]);
        gBattleAnimAssets.particleDisplayContextInUse[i] = 0;
    }
}

DisplayObject* BattleAnim_AllocOwnerDisplayContext(Particle* p) {
    return AllocContext(gBattleAnimAssets.ownerDisplayContexts, gBattleAnimAssets.ownerDisplayContextInUse, p);
}

void BattleAnim_FreeOwnerDisplayContext(DisplayObject* d) {
    FreeContext(gBattleAnimAssets.ownerDisplayContexts, gBattleAnimAssets.ownerDisplayContextInUse, d);
}

DisplayObject* BattleAnim_AllocParticleDisplayContext(Particle* p) {
    // The flag sends the context back here, not to the owner contexts, when the particle ends.
    if (BattleAnim_IsNoRecord(p) == 0) {
        Particle_SetFlags(p, PARTICLE_FLAG_OWN_DISPLAY_OBJECT);
    }
    return AllocContext(gBattleAnimAssets.particleDisplayContexts, gBattleAnimAssets.particleDisplayContextInUse, p);
}

void BattleAnim_FreeParticleDisplayContext(DisplayObject* d) {
    FreeContext(gBattleAnimAssets.particleDisplayContexts, gBattleAnimAssets.particleDisplayContextInUse, d);
}

Particle* BattleAnim_GetOwnerContextParticle(DisplayObject* d) {
    return static_cast<Particle*>(d->node.callbackArg);
}

// ---- Models and animations of the asset table ----

void BattleAnim_InitModel(DisplayObject* d, s16 model) {
    // When the model is missing, the display object is left as it was.
    auto* root = static_cast<GraphNode*>(AssetAt(model));
    if (root == nullptr) {
        Battle_ReportFault(BattleFault::MissingAsset, "battle effects: model asset {} is not loaded; no model shown",
                           model);
        return;
    }
    Model_InitDisplayObject(d, 0, 0, root);
}

void BattleAnim_InitModelWithAnim(DisplayObject* d, s16 model, s16 anim) {
    // The model goes first because the curve is bound to the object it sets up. The animation is
    // attached even if the model was missing.
    BattleAnim_InitModel(d, model);
    BattleAnim_AttachModelAnim(d, anim);
}

void BattleAnim_AttachModelAnim(DisplayObject* d, s16 anim) {
    ModelAnim_BindTransformCurve(d, 0, reinterpret_cast<uintptr_t>(AssetAt(anim)), kAnimSpeedForward);
}

// Plays from the end: the speed is negative and the start is the last frame, so an endFrame of 30
// starts at 29. With no data there is no endFrame to read, hence the early return after the bind.
void BattleAnim_AttachModelAnimReversed(DisplayObject* d, s16 anim) {
    const auto* data = static_cast<const TransformAnimData*>(AssetAt(anim));
    ModelAnim_BindTransformCurve(d, 0, reinterpret_cast<uintptr_t>(data), -kAnimSpeedForward);
    if (data == nullptr) {
        return;
    }
    // Raw data is still big-endian. Read directly on a little-endian machine, the bytes 00 1E
    // would give 7680 instead of 30; converted data is read as it stands.
    const bool raw = Port_VIsRaw(data) != 0 || FLift_IsRaw(data) != 0;
    const u16 endFrame = raw ? Lumo::LoadBe16(&data->endFrame) : data->endFrame;
    ModelAnim_SetFrame(d, endFrame - 1);
}

void BattleAnim_SetModelAnimFrame(DisplayObject* d, s16 frame) {
    ModelAnim_SetFrame(d, frame);
}

// Completion is read from the frame position being 0, so an object whose position is still 0 also
// answers 1.
s32 BattleAnim_IsModelAnimComplete(DisplayObject* d) {
    return d->transformAnim.frameFixed == 0 ? 1 : 0;
}

} // extern "C"

namespace BattleAnimAssets {

void Reset() {
    Lumo::StateRecords::Reset(gBattleAnimAssets);
}

} // namespace BattleAnimAssets
