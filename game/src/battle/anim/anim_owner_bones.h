#ifndef GAME_BATTLE_ANIM_ANIM_OWNER_BONES_H
#define GAME_BATTLE_ANIM_ANIM_OWNER_BONES_H

/* Where effects stand on the participants: a model anchor (bone) of a participant or of the running request's
 * owners, their aim points and sizes, and the camera the effects were last updated with. Anchor 100 is the body;
 * three species keep their body at anchor 9. A missing participant or anchor gives (0, 0, 0). Game-state thread
 * only. */

#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BATTLE_ANIM_BODY_ANCHOR 100
#define BATTLE_ANIM_SECOND_BODY_ANCHOR 9

s32 BattleAnim_IsCurrentOwnerSpecies(s32 species);
void BattleAnim_GetOwnerBonePosition(ActiveVorplin* owner, s16 anchor, Vec3f* out);
void BattleAnim_GetCurrentOwnerBonePosition(Vec3f* out);
void BattleAnim_GetSecondaryOwnerBonePosition(Vec3f* out);
void BattleAnim_GetTertiaryOwnerBonePosition(Vec3f* out);
/* The aim point when the request named no anchor, else the running entry's anchor. */
void BattleAnim_GetSecondaryOwnerAnchorPosition(Vec3f* out);
void BattleAnim_GetTertiaryOwnerBone9Position(Vec3f* out);
void BattleAnim_GetOwnerModelSizeScaled(ActiveVorplin* owner, Vec3f* out);
f32 BattleAnim_GetOwnerModelScale(ActiveVorplin* owner);
void BattleAnim_GetOwnerSizeRatio(ActiveVorplin* owner);
f32 BattleAnim_GetSecondaryOwnerModelScale(void);
f32 BattleAnim_GetTertiaryOwnerModelScale(void);
void BattleAnim_GetSecondaryOwnerSpeciesBaseScale(void);
void BattleAnim_GetTertiaryOwnerSpeciesBaseScale(void);
CameraNode* BattleAnim_GetCameraContext(void);
/* A needle particle of the given kind at the point, owned by the move's user and placed by its chain (anchor mode
 * 21). The pool's failure marker when the pool is full or the kind has no needle behaviour. */
Particle* BattleAnim_SpawnSecondaryOwnerParticle(const Vec3f* position, u8 kind);
/* Nothing for null or the failure marker. */
void BattleAnim_SetParticlePosition(Particle* p, const Vec3f* position);

#ifdef __cplusplus
}
#endif

#endif
