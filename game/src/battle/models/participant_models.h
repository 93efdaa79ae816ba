#ifndef GAME_BATTLE_MODELS_PARTICIPANT_MODELS_H
#define GAME_BATTLE_MODELS_PARTICIPANT_MODELS_H

/* A participant's four kinds of display objects (body, thumbnail, afterimages, ball): their first set-up, the
 * reloads for a switch-in or the decoy doll, and the choice of the idle and hit animations. Game-state thread. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Model numbers past the species. */
#define BATTLE_MODEL_DECOY_DOLL 152
#define BATTLE_MODEL_BALL 153

/* State flags a model reload keeps (the decoy doll's swap bits); every other bit is cleared. */
#define PARTICIPANT_RELOAD_KEPT_FLAGS 0x3800

/* ---- First set-up (side 0 then side 1 at each step: body, thumbnail, afterimages, ball) ---- */

void BattleScene_InitializeParticipantModel(ActiveVorplin* participant);
void BattleScene_InitializeParticipantOwnerModel(ActiveVorplin* participant);
void BattleScene_InitializeParticipantSecondaryModels(ActiveVorplin* participant, VorplinAfterimage* afterimages);
void BattleScene_InitializeParticipantAuxiliaryModel(ActiveVorplin* participant);

/* ---- Reloads of one kind ---- */

/* An airborne owner (flag 0x0200) keeps the body's position and yaw. */
void BattleScene_ReinitParticipantBodyModel(ActiveVorplin* owner, ActiveVorplin* participant, s32 model);
void BattleScene_ReinitParticipantThumbnailModel(ActiveVorplin* participant);
void BattleScene_ReinitParticipantAfterimages(ActiveVorplin* participant, s32 model);
/* Asleep: the sleeping-idle track held at its end; else no event track. */
void Battle_ResetEventTrack(ActiveVorplin* participant);

/* ---- The five reloads ---- */

void Battle_LoadOwnerModelForSpecies(ActiveVorplin* participant);
void Battle_LoadOwnerModelForSwitchIn(ActiveVorplin* participant);
void Battle_ResetOwnerModelToDecoyDoll(ActiveVorplin* participant);
void Battle_ReloadDecoyDoll(ActiveVorplin* participant);
void Battle_ReloadDisplayModel(ActiveVorplin* participant);

/* ---- Idle and hit animations ---- */

void Battle_ResetModelToIdleAnim(ActiveVorplin* participant);
/* Flags of `participant`; model, animation and frame of `animated`. */
void Battle_ReturnToIdleAnimIfFinished(ActiveVorplin* participant, ActiveVorplin* animated);
void Battle_SetModelToHitAnim(ActiveVorplin* participant);

#ifdef __cplusplus
}
#endif

#endif
