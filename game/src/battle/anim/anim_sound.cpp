/*
 * Turns battle events into single calls on the sound driver and the announcer, and keeps no state
 * of its own. The landing and sequence functions choose a driver command from the model's height
 * or an id. The two side reports look up a participant's side and roster record, and hold back
 * part or all of the report while the participant shows the decoy doll.
 */
#include "game/battle/anim/anim_sound.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/battle/battle_scene.h"
#include "game/battle/participants.h"

namespace {

constexpr s32 kCommandSound5 = 5;
constexpr s32 kCryBattleStyle = 2;
constexpr s32 kSequenceWithModel = 50;
// The announcer's comment on a side's condition rather than its move.
constexpr u32 kConditionComment = 0x10;
// Asleep (any sleep turn) or frozen.
constexpr u8 kCannotMoveStatus = 0x27;

bool ShowsDecoyDoll(const ActiveVorplin* participant) {
    return BattleAnim_GetOwnerSpecies(participant) == MODEL_DECOY_DOLL;
}

} // namespace

extern "C" {

void BattleAnim_PlaySoundEffect1(void) {
    Audio_PlaySystemSound(1);
}

void BattleAnim_PlaySoundEffect2(void) {
    Audio_PlaySystemSound(2);
}

void BattleAnim_PlaySoundEffect3(void) {
    Audio_PlaySystemSound(3);
}

void BattleSound_PlayCommand5(s32 /*ignored*/, s32 v) {
    Audio_PlayCommand(kCommandSound5, v, v);
}

// Stops what BattleSound_PlayCommand5 started: the number 5 is the command there and the category
// here, so the two must stay equal.
void BattleSound_SendCommand5(s32 v) {
    Audio_StopSoundByCategory(kCommandSound5, v);
}

void BattleSound_PlayCry(s32 species) {
    Audio_PlayCry(static_cast<u32>(species), kCryBattleStyle);
}

void ActiveVorplin_PlayLandingSoundBySize(ActiveVorplin* participant) {
    const f32 height = ActiveVorplin_GetModelDimensions(participant)->height;
    // Tested from the tallest down, so the second test sees heights under 25 only: 25 gives 6,
    // 24.9 gives 7 and 12.4 gives 8.
    const u32 command = height >= 25.0f ? 6 : height >= 12.5f ? 7 : 8;
    Audio_PlayCommand(command, 0, 0);
}

// The participant is read for id 50 alone, as the command's first argument.
void BattleAnim_PlayBattleSequenceById(ActiveVorplin* participant, s32 id) {
    switch (id) {
    case 18:
    case 19:
    case 20:
    case 30:
    case 31:
    case 32:
    case 33:
        Audio_PlayCommand(static_cast<u32>(id), 0, 0);
        break;
    case kSequenceWithModel:
        Audio_PlayCommand(kSequenceWithModel, BattleAnim_GetOwnerSpecies(participant), 0);
        break;
    default:
        break;
    }
}

// Takes HP from the runtime state but the maximum from the roster record.
void BattleSound_UpdateSideHp(ActiveVorplin* participant) {
    if (ShowsDecoyDoll(participant)) {
        return;
    }
    Announcer_SetHp(static_cast<u32>(BattleScene_GetParticipantSideIndex(participant)), participant->state.runtime.hp,
                    ActiveVorplin_GetRosterCrin(participant)->maxHp);
}

void BattleSound_UpdateSideHpAndStatus(ActiveVorplin* participant) {
    const u32 side = static_cast<u32>(BattleScene_GetParticipantSideIndex(participant));
    const BattleCrin* crin = ActiveVorplin_GetRosterCrin(participant);
    // Sent before the doll test, so here a side showing the doll still has its HP reported; only
    // the comment is withheld.
    Announcer_SetHp(side, crin->hp, crin->maxHp);
    if (ShowsDecoyDoll(participant)) {
        return;
    }
    const s32 outcome = gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->moveEffectKind : 0;
    const bool movedOnItsOwn = (crin->statusCondition & kCannotMoveStatus) == 0 && outcome != EFFECT_KIND_STORING &&
                               outcome != EFFECT_KIND_FULLY_PARALYSED;
    // The flag sits above the side number: side 1 goes out as 1 for its move and as 0x11 for its
    // condition.
    Announcer_CommentOnMove(movedOnItsOwn ? side : side | kConditionComment);
}

} // extern "C"
