/*
 * Brings a participant's model on stage, swaps it, makes it cry or collapse, and runs the showcase
 * and debug viewer rows. Some callbacks poll the background load and, when its tables are
 * registered, set the animation timer to 0 and start the row's animation or effects. Others wait
 * for a frame of that timer, so the reset is what their frames count from. The swap callbacks end
 * by entering row 18, which carries the sequence on.
 */
#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_sound.h"
#include "game/battle/demo_state.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/state_callbacks.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/stage/thumbnail.h"
#include "port/harness/move_coverage.h"

namespace {

bool TickRowReady(const ActiveVorplin* p, bool condition) {
    return condition && BattleAnim_IsAssetLoadBusy(p) == 0;
}

bool TickRowAtCueFrame(const ActiveVorplin* p, s32 frame) {
    return p->animationTimer == frame + 1;
}

s32 TickRowModel(const ActiveVorplin* p) {
    return p->displayObject.objectType;
}

// Poll the side's background load; once nothing is in flight, register what it brought.
bool TickRowPollRegister(ActiveVorplin* p) {
    // Polling has an effect of its own, the registration, so callers do it first and leave
    // everything else until it succeeds.
    return BattleAnim_TryRegisterAssetTables(p) != 0;
}

void TickRowQueueEntryList(ActiveVorplin* p) {
    BattleScene_QueueRowEffectList3(p, BattleScene_GetCurrentRowSpecialEntry(p));
}

s32 TickRowCurrentCue(const ActiveVorplin* p) {
    return BattleScene_GetCurrentRowCueIndex(p);
}

// A model that floats above the ground makes no landing sound (three floating models still do).
bool TickRowFloats(const ActiveVorplin* p) {
    // A model without dimensions counts as standing on the ground and keeps its landing sound.
    const SpeciesModelDimensions* dims = ActiveVorplin_GetModelDimensions(p);
    const s32 model = TickRowModel(p);
    return dims != nullptr && dims->groundY != 0.0f && model != 22 && model != 82 && model != 142;
}

// With no shown creature the participant counts as awake.
bool TickRowAsleep(const ActiveVorplin* p) {
    const BattleCrin* shown = BattleScene_GetShownCrin(p);
    return shown != nullptr && (shown->statusCondition & CRIN_STATUS_SLEEP_TURNS) != 0;
}

// The cry's number: a model above the species stands for the creature kept in the state.
s32 TickRowCryNumber(const ActiveVorplin* p) {
    const s32 model = TickRowModel(p);
    return model > SPECIES_COUNT ? p->state.model : model;
}

// The airborne flag selects 0x1B in place of 0x0B as the last argument.
void TickRowAnnounceSendOut(ActiveVorplin* p) {
    Announcer_CallMove(static_cast<u32>(BattleScene_GetParticipantSideIndex(p)), 0, static_cast<u32>(TickRowModel(p)),
                       (p->state.flags & VORPLIN_FLAG_AIRBORNE) != 0 ? 0x1B : 0x0B);
}

// Works in two stages across ticks: at requestAt it raises the request bit 0x80, and on later
// ticks it watches the side's flags until the load is done.
void TickRowSwapAndEnter18(ActiveVorplin* p, s32 requestAt) {
    if (p->animationTimer == requestAt) {
        p->side->modelFlags |= 0x80;
        return;
    }
    // The model loaded before the request does not count: wait for the requested load to end.
    if (p->animationTimer < requestAt || (p->side->modelFlags & 0x10) == 0 || (p->side->modelFlags & 0xC0) != 0) {
        return;
    }
    // Clears 0x80 and 0x10 and keeps the other bits, so 0x13 becomes 0x03. The finished load is
    // thereby used up before the owner's model is set up.
    p->side->modelFlags &= static_cast<u8>(~0x90);
    Battle_LoadOwnerModelForSwitchIn(p);
    BattleThumbnail_TickOwnerCameraFraming(p);
    Audio_PlayCommand(2, 0, 0);
    // Freed before row 18 is entered, so that its tick callbacks can take this slot; a
    // registration with all seven taken is dropped.
    BattleScene_FreeCurrentStateTickSlot();
    BattleScene_EnterStateRow(p, 18);
}

// The collapse effects: s = the cue's byte 9, n = its byte 10; b = n - cut when s is 1, else n. A short b acts at
// once (below `atOnceBelow`), a long one when the timer reaches b - offset.
void TickRowCollapse(ActiveVorplin* p, s32 cueIndex, s32 cut, s32 atOnceBelow, s32 offset) {
    const MovePresentationCue* cue = BattleScene_GetCue(p, cueIndex);
    const s32 s = cue->statUpEffectFrame;
    const s32 n = cue->frameCounter;
    const s32 b = s == 1 ? n - cut : n;
    // Both callers pass an atOnceBelow one above offset, so the smallest b that waits is due at
    // timer 1. Acting at once still requires that the side is loading nothing.
    if (!TickRowReady(p, b < atOnceBelow || p->animationTimer == b - offset)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    BattleScene_QueueRowEffectList3(p, s == 1 ? 2 : 12);
    Audio_PlayCommand(3, 0, 0);
}

// The viewer's frame is compared with the timer directly, without the + 1 used for cue frames.
bool TickRowDebugFrame(const ActiveVorplin* p) {
    return TickRowReady(p, p->animationTimer == sDebugViewerEffectFrame);
}

// Body animation and event track come from the same cue index, which keeps the two matched.
void TickRowStartCue(ActiveVorplin* p, s32 cueIndex) {
    const MovePresentationCue* cue = BattleScene_GetCue(p, cueIndex);
    BattleScene_StartBodyAnimation(p, cue->id, 0);
    BattleAnim_SetModelEventTrackFromRow(p, cueIndex);
}

} // namespace

extern "C" {

// The next tick raises the timer to 1, the value the first-frame callbacks wait for.
void BattleScene_TickClearAnimRecordIfLoaded(ActiveVorplin* p) {
    if (!TickRowPollRegister(p)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    p->animationTimer = 0;
}

// The track is started as held, which BattleScene_StartHitCueAnimation respects by not starting
// its own over it.
void BattleScene_TickStartRowAnimRecord(ActiveVorplin* p) {
    if (!TickRowPollRegister(p)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    const s32 cue = TickRowCurrentCue(p);
    BattleAnim_StartCueEventTrack(p, cue, EVENT_TRACK_HELD);
    p->animationTimer = 0;
    BattleScene_StartBodyAnimation(p, BattleScene_GetCue(p, cue)->id, 0);
}

void BattleScene_TickRegisterModelAndQueueRowEffects(ActiveVorplin* p) {
    if (!TickRowPollRegister(p)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    p->side->displayModel = p->state.runtime.species;
    const s32 index = p->state.rosterIndex;
    // The roster has six entries. Without a roster, or with an index outside 0 to 5, displayCrin
    // keeps its earlier value while the rest of the callback goes on.
    if (p->teamRoster != nullptr && index >= 0 && index < 6) {
        p->side->displayCrin = &p->teamRoster->vorplinPicked[index];
    }
    p->animationTimer = 0;
    TickRowQueueEntryList(p);
    Audio_PlayCommand(3, 0, 0);
}

// Does not register a load itself; it just waits for timer 1 with the side idle.
void BattleScene_TickQueueRowEffectList3OnFirstFrame(ActiveVorplin* p) {
    if (!TickRowReady(p, p->animationTimer == 1)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    TickRowQueueEntryList(p);
    Audio_PlayCommand(3, 0, 0);
}

void BattleScene_TickQueueRowEffectList3AtAnimEnd(ActiveVorplin* p) {
    const SpeciesModelDimensions* dims = ActiveVorplin_GetModelDimensions(p);
    // Any nonzero groundY ends this without an effect. Models 22, 82 and 142 get no exception
    // here, unlike in TickRowFloats.
    if (dims != nullptr && dims->groundY != 0.0f) {
        BattleScene_FreeCurrentStateTickSlot();
        return;
    }
    const s32 frame = BattleScene_GetCue(p, TickRowCurrentCue(p))->animationDuration;
    if (!TickRowReady(p, TickRowAtCueFrame(p, frame))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    TickRowQueueEntryList(p);
}

// Timed by cue 0 of the participant's record, and plays the sound of move 1 with the model's
// number.
void BattleScene_TickRow22PlaySpeciesSound(ActiveVorplin* p) {
    if (!TickRowReady(p, TickRowAtCueFrame(p, BattleScene_GetCue(p, 0)->animationDuration))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    Audio_PlayMoveSound(1, static_cast<u32>(TickRowModel(p)), 0);
}

void BattleScene_TickRow1PlayOwnerCry(ActiveVorplin* p) {
    // Tested on each tick before the frame, so a creature that is underground, shown frozen or
    // asleep gives up the slot without a cry.
    if ((p->state.flags & (VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_FROZEN_SHOWN)) != 0 || TickRowAsleep(p)) {
        BattleScene_FreeCurrentStateTickSlot();
        return;
    }
    if (!TickRowReady(p, p->animationTimer == 1)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    BattleSound_PlayCry(TickRowCryNumber(p));
}

// Has the same silent cases as the row 1 cry, but follows the cry with the announcer's call; in
// those cases the call is left out too.
void BattleScene_TickRow16PlayCry(ActiveVorplin* p) {
    if ((p->state.flags & (VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_FROZEN_SHOWN)) != 0 || TickRowAsleep(p)) {
        BattleScene_FreeCurrentStateTickSlot();
        return;
    }
    if (!TickRowReady(p, p->animationTimer == 1)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    Audio_PlayCry(static_cast<u32>(TickRowCryNumber(p)), 3);
    TickRowAnnounceSendOut(p);
}

void BattleScene_TickSendOutRowPlayCry(ActiveVorplin* p) {
    const BattleCrin* shown = BattleScene_GetShownCrin(p);
    // The status test is the mask 0x27 on the shown creature, and the shown-frozen flag is not
    // looked at. A match drops both the cry and the announcer's call.
    if ((p->state.flags & VORPLIN_FLAG_UNDERGROUND) != 0 ||
        (shown != nullptr && (shown->statusCondition & 0x27) != 0)) {
        BattleScene_FreeCurrentStateTickSlot();
        return;
    }
    if (!TickRowReady(p, p->animationTimer == 1)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    Audio_PlayCry(static_cast<u32>(TickRowCryNumber(p)), 4);
    TickRowAnnounceSendOut(p);
}

// The model request goes out at timer 20.
void BattleScene_TickRow10CleanupAndEnterState18(ActiveVorplin* p) {
    TickRowSwapAndEnter18(p, 20);
}

// The same swap as row 10 with the request held back to timer 79.
void BattleScene_TickRow21CleanupAndEnterState18(ActiveVorplin* p) {
    TickRowSwapAndEnter18(p, 79);
}

// Floating models free the slot without waiting; the rest land at the faint cue's
// animationDuration + 1.
void BattleScene_TickFaintRowPlayLandingSound(ActiveVorplin* p) {
    if (TickRowFloats(p)) {
        BattleScene_FreeCurrentStateTickSlot();
        return;
    }
    if (!TickRowReady(p, TickRowAtCueFrame(p, BattleScene_GetCue(p, BATTLE_CUE_FAINT)->animationDuration))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    ActiveVorplin_PlayLandingSoundBySize(p);
}

void BattleScene_TickFaintRowQueueCollapseEffect(ActiveVorplin* p) {
    // With s 1 and n 90, b is 63 and the effect comes at timer 14. With n 70, b is 43, below 50,
    // so it acts at once. With s 0 and n 60, b stays 60 and the timer is 11.
    TickRowCollapse(p, BATTLE_CUE_FAINT, 27, 50, 49);
}

void BattleScene_TickQueueList3Selector2OrCFromB10(ActiveVorplin* p) {
    // With s 1 and n 80, b is 39 and the effect comes at timer 4; with n 70, b is 29, below 36,
    // and it acts at once.
    TickRowCollapse(p, BATTLE_CUE_COLLAPSE, 41, 36, 35);
}

void BattleScene_TickRow20StartCueAnimation(ActiveVorplin* p) {
    if (!TickRowPollRegister(p)) {
        return;
    }
    p->animationTimer = 0;
    BattleScene_FreeCurrentStateTickSlot();
    // Move numbers start at 1 and cue indexes at 0, hence the - 1.
    TickRowStartCue(p, BattleScene_GetShowcaseMove() - 1);
}

void BattleScene_TickRow20PlayCueEffectScript(ActiveVorplin* p) {
    // The script belongs to demo cut 5 alone; in other cuts the slot is freed and the animation
    // runs without it.
    if (gDemoModes.battleDemoCut != 5) {
        BattleScene_FreeCurrentStateTickSlot();
        return;
    }
    const u8 move = BattleScene_GetShowcaseMove();
    if (!TickRowReady(p, TickRowAtCueFrame(p, BattleScene_GetMoveCueOf(p, move)->animationDuration))) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    BattleAnim_PlayMoveEffectScript(p, move);
}

void BattleScene_TickRow5StartMoveAnimation(ActiveVorplin* p) {
    if (!TickRowPollRegister(p)) {
        return;
    }
    BattleAnim_SetFlagForRockThrowingMoves(p);
    p->animationTimer = 0;
    BattleScene_FreeCurrentStateTickSlot();
    // The charging form takes the move's charge cue for animation, track and transform; the
    // ordinary form takes cue usedMove - 1 and leaves the transform to the later effect callback.
    if (sDebugViewerCharging == 1) {
        const s32 cue = BattleScene_GetChargeCueIndex(p->state.runtime.usedMove);
        const u8 transform = BattleScene_GetCue(p, cue)->flags1;
        // 255 means that the cue asks for no transform, so the current one stays.
        if (transform != 255) {
            ActiveVorplin_SetModelTransform(p, transform, 0);
        }
        TickRowStartCue(p, cue);
        return;
    }
    TickRowStartCue(p, p->state.runtime.usedMove - 1);
}

void BattleScene_StartHitCueAnimation(ActiveVorplin* p) {
    if (!TickRowPollRegister(p)) {
        return;
    }
    BattleAnim_SetFlagForRockThrowingMoves(p);
    const u8 track = BattleScene_GetCue(p, BATTLE_CUE_HIT)->eventTrack;
    // The hit track starts just when the model is not busy, the cue names a track and no held
    // track is running. The body animation below starts in either case.
    if (BattleAnim_IsModelBusy(p) == 0 && track != BATTLE_CUE_NO_TRACK &&
        p->state.modelEventTrackState != EVENT_TRACK_HELD) {
        BattleScene_StartEventTrack(p, track, 0, EVENT_TRACK_REPLACEABLE);
    }
    p->animationTimer = 0;
    BattleScene_FreeCurrentStateTickSlot();
    BattleScene_StartBodyAnimation(p, BattleScene_GetCue(p, BATTLE_CUE_HIT)->id, 0);
}

void BattleScene_TickRow5PlayMoveEffectScript(ActiveVorplin* p) {
    if (!TickRowDebugFrame(p)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    const u8 move = p->state.runtime.usedMove;
    // The choice affects the script alone: the event track and transform below come from the
    // move's ordinary cue in both forms.
    if (sDebugViewerCharging == 1) {
        BattleAnim_PlayChargingMoveEffectScript(p, move);
    } else {
        BattleAnim_PlayMoveEffectScript(p, move);
    }
    BattleAnim_SetModelEventTrackFromRow(p, move - 1);
    ActiveVorplin_SetModelTransform(p, BattleScene_GetMoveCue(p)->flags1, 0);
}

void BattleScene_TickRow5PlayMoveSound(ActiveVorplin* p) {
    if (!TickRowDebugFrame(p)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    Audio_PlayMoveSound(p->state.runtime.usedMove, static_cast<u32>(TickRowModel(p)), 0);
}

// Differs from the row 5 sound in passing kind 1 instead of 0.
void BattleScene_TickRow6PlayMoveSound(ActiveVorplin* p) {
    if (!TickRowDebugFrame(p)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    Audio_PlayMoveSound(p->state.runtime.usedMove, static_cast<u32>(TickRowModel(p)), 1);
}

void BattleScene_TickRow6PlayMoveEffectEnd(ActiveVorplin* p) {
    ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    // Without another participant the slot is kept, since the anchors below are read from it.
    if (other == nullptr || !TickRowDebugFrame(p)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    BattleAnim_QueueMoveEffectEnd(p->state.runtime.usedMove, p, other, BattleScene_GetHitCueDefaultAnchor(other),
                                  BattleScene_GetHitCueAlternateAnchor(other));
}

void BattleScene_TickRow5QueueEffectList6(ActiveVorplin* p) {
    // 0 switches the list off, so the slot is freed at once rather than waiting for a frame.
    if (sDebugViewerListFrame == 0) {
        BattleScene_FreeCurrentStateTickSlot();
        return;
    }
    if (!TickRowReady(p, p->animationTimer == sDebugViewerListFrame)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    BattleAnim_QueueEffectList6(1, p);
}

void BattleScene_TickRow6QueueEffectList6(ActiveVorplin* p) {
    BattleScene_TickRow5QueueEffectList6(p);
}

// Queues the row's effect list and plays no sound itself, whatever the name says. Floating models
// skip it.
void BattleScene_TickRow7PlayRowSound(ActiveVorplin* p) {
    if (TickRowFloats(p)) {
        BattleScene_FreeCurrentStateTickSlot();
        return;
    }
    if (!TickRowDebugFrame(p)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    TickRowQueueEntryList(p);
}

// Has its own viewer frame and no floating test, so a floating model is sent to the landing sound
// as well.
void BattleScene_TickRow7PlayLandingSound(ActiveVorplin* p) {
    if (!TickRowReady(p, p->animationTimer == sDebugViewerLandingFrame)) {
        return;
    }
    BattleScene_FreeCurrentStateTickSlot();
    ActiveVorplin_PlayLandingSoundBySize(p);
}

} // extern "C"
