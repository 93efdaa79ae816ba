/*
 * Changes a participant's model over several calls, with modelReloadStep in the battle scene
 * recording how far the change has come. A sequence starts the swap, waits for the loaded bit in
 * the side's modelFlags, then runs the reload; a return of 0 means that it is finished or does not
 * apply. All sequences share the one step, and a finished one leaves it at its end value, so
 * BattleScene_ResetAnimationStep must run before the next can begin.
 */
#include "game/battle/models/model_swaps.h"

#include "game/battle/battle_scene.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/records/session_context.h"

namespace {

constexpr u16 kSwapFlagToDoll = 0x2000;
constexpr u16 kSwapFlagBroken = 0x1000;
// Covers 0x2000, 0x1000 and 0x0800, so a full clear drops one bit more than the two tested here.
constexpr u16 kSwapFlagsAll = 0x3800;
constexpr u8 kModelLoaded = 0x10;
constexpr u8 kModelLoadBits = 0x90;

bool SwapHasFlag(const ActiveVorplin* p, u16 flag) {
    return p != nullptr && (p->state.flags & flag) != 0;
}

// 1 while the side's model is still loading; once loaded, the load bits are cleared and the reload runs.
s32 SwapReloadWhenLoaded(ActiveVorplin* p, void (*reload)(ActiveVorplin*)) {
    // A missing side counts as not loaded: the result is 0 and nothing changes. The result is 1
    // only in the call that runs the reload.
    if (p->side == nullptr || (p->side->modelFlags & kModelLoaded) == 0) {
        return 0;
    }
    // Clearing the bits keeps a later swap from taking this load for its own; flags of 0x95 become
    // 0x05.
    p->side->modelFlags &= static_cast<u8>(~kModelLoadBits);
    reload(p);
    return 1;
}

// Restore the shown model and reload it; `clearAfter` drops the swap flags once reloaded.
s32 SwapRestoreDisplayModel(ActiveVorplin* p, bool clearAfter) {
    // A reference into the scene, so the callers check the scene for null first.
    s32& step = gBattleSceneRecord.battleScene->modelReloadStep;
    switch (step) {
    case 0:
        BattleAnim_RestoreDisplayModel(p);
        step = 1;
        return 1;
    case 1:
        if (SwapReloadWhenLoaded(p, Battle_ReloadDisplayModel) != 0) {
            if (clearAfter) {
                p->state.flags &= static_cast<u16>(~kSwapFlagsAll);
            }
            // This call still returns 1; the next one finds step 2 and returns 0.
            step = 2;
        }
        return 1;
    default:
        return 0;
    }
}

} // namespace

extern "C" {

s32 BattleScene_ResetAnimationStep(void) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->modelReloadStep = 0;
    }
    return 0;
}

s32 BattleScene_ReloadModelForFlag2000(ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene == nullptr || !SwapHasFlag(p, kSwapFlagToDoll) ||
        gBattleSceneRecord.battleScene->moveEffectKind == EFFECT_KIND_SUBSTITUTE) {
        return 0;
    }
    // The swap flags stay set, so BattleScene_AdvanceOwnerAnimation98, which tests the same flag,
    // can still bring the doll back after a step reset.
    return SwapRestoreDisplayModel(p, false);
}

s32 BattleScene_AdvanceOwnerAnimation98(ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene == nullptr || !SwapHasFlag(p, kSwapFlagToDoll)) {
        return 0;
    }
    s32& step = gBattleSceneRecord.battleScene->modelReloadStep;
    switch (step) {
    case 0:
        BattleAnim_SwapToMove164Model(p);
        step = 1;
        return 1;
    case 1:
        if (SwapReloadWhenLoaded(p, Battle_ReloadDecoyDoll) != 0) {
            step = 2;
        }
        return 1;
    default:
        return 0;
    }
}

s32 BattleScene_ReloadModelForFlag1000(ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene == nullptr || !SwapHasFlag(p, kSwapFlagBroken)) {
        return 0;
    }
    // Once the flags are cleared, the flag test above already ends the next call with 0.
    return SwapRestoreDisplayModel(p, true);
}

s32 BattleScene_AdvanceBothOwnerAnimations(void) {
    if (gBattleSceneRecord.battleScene == nullptr || gBattleSceneRecord.battleScene->modeAfterTransition != 1) {
        return 0;
    }
    ActiveVorplin* sides[BATTLE_SIDES] = {gBattleParticipants.activeVorplin[0], gBattleParticipants.activeVorplin[1]};
    const bool flagged[BATTLE_SIDES] = {SwapHasFlag(sides[0], kSwapFlagToDoll), SwapHasFlag(sides[1], kSwapFlagToDoll)};
    if (!flagged[0] && !flagged[1]) {
        return 0;
    }
    s32& step = gBattleSceneRecord.battleScene->modelReloadStep;
    // Step 4 is the finished state. The range check also keeps step / 2 at 0 or 1, the valid
    // indices of the side arrays.
    if (step < 0 || step >= 4) {
        return 0;
    }
    // Steps 0 and 1 swap side 0, steps 2 and 3 side 1; a side without the flag passes each step in one frame.
    const s32 side = step / 2;
    // With only side 1 flagged, two calls move the step from 0 to 2, the third starts its swap and
    // the later ones wait for the load.
    if (!flagged[side]) {
        step++;
    } else if (step % 2 == 0) {
        BattleAnim_SwapToMove164Model(sides[side]);
        step++;
    } else if (SwapReloadWhenLoaded(sides[side], Battle_ReloadDecoyDoll) != 0) {
        step++;
    }
    return 1;
}

} // extern "C"
