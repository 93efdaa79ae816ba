/*
 * Plays the effects, sounds and model transforms of a move as its animation runs: its start,
 * repeated hits, charge turn, hit, stat changes and miss. The callbacks sit in tick slots, so they
 * are polled; apart from the row 13 one, they compare an animation timer with a frame from a cue
 * record and free their slot once done. Callbacks on the user's side read the user's timer and
 * cue, while those for a hit read the other participant's. The hit countdown and the stat flag in
 * gMoveAnimRows, and the battle records, choose between variants.
 */
#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_sound.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/state_callbacks.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/models/display_object_textures.h"

namespace {

// A tick acts on the frame its condition names, and only while its side loads nothing.
bool TickMoveReady(const ActiveVorplin* p, bool condition) {
    // The load test is on p even where the condition was built from the other participant's timer.
    return condition && BattleAnim_IsAssetLoadBusy(p) == 0;
}

// Cue frame f is reached on the tick at which the timer is f + 1.
bool TickMoveAtCueFrame(const ActiveVorplin* p, s32 frame) {
    // Timers are raised before the slots run, so a timer set to 0 reads 1 on the next tick, which
    // is cue frame 0. The test is an equality: a later tick does not match.
    return p->animationTimer == frame + 1;
}

s32 TickMoveModel(const ActiveVorplin* p) {
    return p->displayObject.objectType;
}

void TickMovePlaySoundKind(ActiveVorplin* p) {
    // At a multi-hit end the countdown is tested before it is lowered. From 2, two calls give kind
    // 3, and the third finds 0 and gives 2 for a failed move or 0 otherwise, leaving -1.
    s32 kind = 0;
    if (gBattleSceneRecord.battleScene != nullptr &&
        gBattleSceneRecord.battleScene->hitReactionKind == HIT_REACTION_MULTI_HIT_END) {
        kind = gMoveAnimRows.hitSoundCountdown > 0 ? 3 : (gBattleRecords.battleTurnFlags.moveFailed != 0 ? 2 : 0);
        gMoveAnimRows.hitSoundCountdown--;
    } else if (gBattleRecords.battleTurnFlags.moveFailed != 0) {
        kind = 2;
    }
    Audio_PlayMoveSound(p->state.runtime.usedMove, static_cast<u32>(TickMoveModel(p)), static_cast<u32>(kind));
}

// Without a scene this is false, so the callers go on to play the effect.
bool TickMoveEffectKindSelfHit() {
    return gBattleSceneRecord.battleScene != nullptr &&
           gBattleSceneRecord.battleScene->moveEffectKind == EFFECT_KIND_SELF_HIT;
}

// Both callers do this before starting the move's script.
void TickMoveResetShakeForQuakes(const ActiveVorplin* p) {
    const u8 move = p->state.runtime.usedMove;
    if ((move == 45 || move == 46 || move == 89) && gBattleSceneRecord.battleScene != nullptr) {
        BattleScene_ResetCameraShake(gBattleSceneRecord.battleScene->camera);
    }
}

// The one hit's end: the other's timer reaches its move cue's `endFrame` + 1.
bool TickMoveHitEndFrame(const ActiveVorplin* p, const ActiveVorplin* other) {
    // The cue comes from the other's own record, indexed by p's move, because it is the other's
    // animation that is being timed.
    const MovePresentationCue* cue = BattleScene_GetMoveCueOf(other, p->state.runtime.usedMove);
    return other->animationTimer == cue->endFrame + 1;
}

// The effect belongs to p's move, but both anchors are taken from the other participant's hit cue.
void TickMoveQueueEnd(ActiveVorplin* p, ActiveVorplin* other) {
    BattleAnim_QueueMoveEffectEnd(p->state.runtime.usedMove, p, other, BattleScene_GetHitCueDefaultAnchor(other),
                                  BattleScene_GetHitCueAlternateAnchor(other));
}

// The model passed is that of the participant being hit, not the user's.
void TickMoveHitSound(ActiveVorplin* p, const ActiveVorplin* other) {
    Audio_PlayMoveSound(p->state.runtime.usedMove, static_cast<u32>(TickMoveModel(other)),
                        gBattleRecords.battleRuleState.statusTookHold == 1 ? 1u : 5u);
}

} // namespace

extern "C" {

void BattleScene_TickMoveUseStartEffect(ActiveVorplin* p) {
    const u8 move = p->state.runtime.usedMove;
    const s32 model = TickMoveModel(p);
    // These two pairs of move and model get no start effect; the slot is freed at once instead of
    // waiting for the frame.
    if ((move == 25 && model == 101) || (move == 65 && model == 145)) {
        BattleScene_FreeCurrentStateTickSlot();
        return;
    }
    const MovePresentationCue* cue = BattleScene_GetMoveCue(p);
    if (!TickMoveReady(p, TickMoveAtCueFrame(p, cue->animationDuration))) {
        return;
    }
    // Freed before the tests below, so that a use which plays nothing still gives up its slot.
    BattleScene_FreeCurrentStateTickSlot();
    if (TickMoveEffectKindSelfHit()) {
        return;
    }
    TickMoveResetShakeForQuakes(p);
    // These tests use the cached last move, not the used move. A match skips both transform and
    // script, though the shake has already been reset.
    const u8 last = p->state.runtime.moveCache.lastMove;
    if ((last == 91 && model == 51) || (last == 110 && (model == 9 || model == 91))) {
        return;
    }
    // The cue's flags1 is the default transform and six last moves replace it. Last move 110 gives
    // 12 for model 25, for example, while models 9 and 91 have already returned above.
    s32 transform = cue->flags1;
    switch (last) {
    case 57:
        transform = 10;
        break;
    case 69:
        transform = 8;
        break;
    case 96:
        transform = 13;
        break;
    case 107:
        transform = 9;
        break;
    case 110:
        transform = 12;
        break;
    case 127:
        transform = 14;
        break;
    default:
        break;
    }
    ActiveVorplin_SetModelTransform(p, transform, 0);
    BattleAnim_PlayMoveEffectScript(p, move);
}

// Waits for the same frame as the start effect but has none of its exceptions, so the sound also
// plays where that callback leaves the effect out.
void BattleScene_TickMoveUsePlaySound(ActiveVorplin* p) {
    if (!TickMoveReady(p, TickMoveAtCueFrame(p, BattleScene_GetMoveCue(p)->animationDuration))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    TickMovePlaySoundKind(p);
}

// The slot is freed on the frame whether or not the move is in the list; the effect and command 35
// also need the stat to be still changeable.
void Battle_HandleStatBoostingMoveAnimation(ActiveVorplin* p) {
    if (!TickMoveReady(p, TickMoveAtCueFrame(p, BattleScene_GetMoveCue(p)->statUpEffectFrame))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    static const u8 kBoostingMoves[] = {14, 74, 96, 97, 104, 106, 107, 110, 111, 112, 133, 151, 159};
    const u8 move = p->state.runtime.usedMove;
    for (u8 boosting : kBoostingMoves) {
        if (move == boosting && gMoveAnimRows.statCanBeChangedFurther == 1) {
            BattleAnim_QueueEffectList6(3, p);
            Audio_PlayCommand(35, 0, 0);
            return;
        }
    }
}

void BattleScene_TickMoveUseEnd(ActiveVorplin* p) {
    // Comes 30 ticks after the stat boost callback's frame: with statUpEffectFrame 40, that one
    // acts at timer 41 and this one at 71.
    if (!TickMoveReady(p, p->animationTimer == BattleScene_GetMoveCue(p)->statUpEffectFrame + 31)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    if (p->state.runtime.usedMove == 106) {
        Model_SetMaterialTextureMode(&p->displayObject, 1);
    }
}

// Unlike the first use, there are no model exceptions, the script starts before the transform is
// set, and just last moves 69 and 57 replace the cue's transform.
void BattleScene_TickRepeatHitStartEffect(ActiveVorplin* p) {
    const MovePresentationCue* cue = BattleScene_GetMoveCue(p);
    if (!TickMoveReady(p, TickMoveAtCueFrame(p, cue->animationDuration))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    if (TickMoveEffectKindSelfHit()) {
        return;
    }
    TickMoveResetShakeForQuakes(p);
    BattleAnim_PlayMoveEffectScript(p, p->state.runtime.usedMove);
    const u8 last = p->state.runtime.moveCache.lastMove;
    ActiveVorplin_SetModelTransform(p, last == 69 ? 8 : last == 57 ? 10 : cue->flags1, 0);
}

// Sharing the body works because the slot freed is the one being run, whichever callback was
// registered in it.
void BattleScene_TickRepeatHitPlaySound(ActiveVorplin* p) {
    BattleScene_TickMoveUsePlaySound(p);
}

void BattleScene_TickRow8PlayMoveEffectScriptB(ActiveVorplin* p) {
    const u8 move = p->state.runtime.usedMove;
    // A charge turn has its own cue, found through the move's charge index, so its frame can
    // differ from that of the move itself.
    const MovePresentationCue* cue = BattleScene_GetCue(p, BattleScene_GetChargeCueIndex(move));
    if (!TickMoveReady(p, TickMoveAtCueFrame(p, cue->animationDuration))) {
        return;
    }
    BattleAnim_PlayChargingMoveEffectScript(p, move);
    const s32 model = TickMoveModel(p);
    // Move 91 changes the transform and queues list 4 except for models 50 and 51, which still get
    // the script and the sound.
    if (move == 19) {
        ActiveVorplin_SetModelTransform(p, 3, 0);
    } else if (move == 91 && model != 50 && model != 51) {
        ActiveVorplin_SetModelTransform(p, 5, 0);
        BattleAnim_QueueEffectList(4, p);
    }
    BattleScene_FreeCurrentStateTickSlot();
    Audio_PlayMoveSound(move, static_cast<u32>(model), 4);
}

// While there is no other participant the slot stays taken and the callback keeps polling. The
// four last moves at the end put transform 16 on the other participant, not on p.
void BattleScene_TickHitReactionEnd(ActiveVorplin* p) {
    ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    if (other == nullptr || !TickMoveReady(p, TickMoveHitEndFrame(p, other))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    BattleAnim_CleanupEffects(1);
    TickMoveQueueEnd(p, other);
    const u8 last = p->state.runtime.moveCache.lastMove;
    if (last == 20 || last == 35 || last == 81 || last == 132) {
        ActiveVorplin_SetModelTransform(other, 16, 0);
    }
}

// Acts on the same frame as BattleScene_TickHitReactionEnd, from its own slot.
void BattleScene_TickHitReactionPlaySound(ActiveVorplin* p) {
    ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    if (other == nullptr || !TickMoveReady(p, TickMoveHitEndFrame(p, other))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    TickMoveHitSound(p, other);
}

void BattleScene_TickStatusHitEnd(ActiveVorplin* p) {
    ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    if (other == nullptr || !TickMoveReady(p, TickMoveHitEndFrame(p, other))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    BattleAnim_CleanupEffects(1);
    const bool failed = gBattleRecords.battleTurnFlags.moveFailed != 0;
    const bool took = gBattleRecords.battleRuleState.statusTookHold == 1;
    // The confusion sequence needs all three: the flag on the other participant, a move that did
    // not fail, and a status that took hold.
    if ((other->state.runtime.immobilizedReason & IMMOBILIZED_CONFUSED) != 0 && !failed && took) {
        BattleAnim_PlayBattleSequenceById(other, 18);
    }
    TickMoveQueueEnd(p, other);
    // Silent just when the move failed and no status took hold.
    if (!failed || took) {
        Audio_PlayMoveSound(p->state.runtime.usedMove, static_cast<u32>(TickMoveModel(other)), 1);
    }
}

// Timed by the other participant's statDownEffectFrame. When the stat can still change, the list
// goes to the other participant and sequence 32 to the user.
void BattleScene_TickStatDownPlayEffect(ActiveVorplin* p) {
    ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    if (other == nullptr) {
        return;
    }
    const MovePresentationCue* cue = BattleScene_GetMoveCueOf(other, p->state.runtime.usedMove);
    if (!TickMoveReady(p, other->animationTimer == cue->statDownEffectFrame + 1)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    if (gMoveAnimRows.statCanBeChangedFurther == 1) {
        BattleAnim_QueueEffectList6(1, other);
        BattleAnim_PlayBattleSequenceById(p, 32);
    }
}

// Waits for the cue's endFrame, not statDownEffectFrame, so sound and effect may fall on different
// ticks.
void BattleScene_TickStatDownPlaySound(ActiveVorplin* p) {
    BattleScene_TickHitReactionPlaySound(p);
}

// Despite its name it waits and frees a slot like the other ticks. The sound takes the user's own
// model and a fixed kind 5.
void BattleScene_EnterMissRowPlaySound(ActiveVorplin* p) {
    ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    if (other == nullptr || !TickMoveReady(p, TickMoveHitEndFrame(p, other))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    Audio_PlayMoveSound(p->state.runtime.usedMove, static_cast<u32>(TickMoveModel(p)), 5);
}

// Has no frame to wait for and acts on its first run. The name gives the sequence ids in
// hexadecimal: 0x14 is 20 and 0x21 is 33. Both play if both status bits are set.
void BattleScene_Row13PlaySequences14And21(ActiveVorplin* p) {
    BattleScene_FreeCurrentStateTickSlot();
    if ((p->state.runtime.statusCondition & CRIN_STATUS_POISONED) != 0) {
        BattleAnim_PlayBattleSequenceById(p, 20);
    }
    if ((p->state.runtime.statusCondition & CRIN_STATUS_BURNED) != 0) {
        BattleAnim_PlayBattleSequenceById(p, 33);
    }
}

} // extern "C"
