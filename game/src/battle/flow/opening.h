#ifndef GAME_BATTLE_FLOW_OPENING_H
#define GAME_BATTLE_FLOW_OPENING_H

/* The presentation of both teams before the first turn: the opening (scene mode 8) flies over the arena and lowers
 * the camera, the intro (scene mode 4) spins an overhead camera while the stage grows; both then throw the two balls,
 * send the two creatures out with a message each and hand over to the idle camera. One call per frame by
 * `phaseStep`; a step past the table does nothing. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/battle/battle_scene.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ROM battle data (the data lifting fills them) ---- */

/* The arena centre: the overhead camera's target, also the turn camera's. */
extern Vec3f sArenaCenter;
extern f32 sIntroCameraDistance;
extern f32 sIntroStageScale;
/* Side 0's and side 1's send-out message formats, each with one text argument: the nickname. */
#define BATTLE_SEND_OUT_FORMAT_SIZE 12
extern u8 sSendOutMessageFormats[2][BATTLE_SEND_OUT_FORMAT_SIZE];

/* A step that waits on the animation data for this many frames is forced on, so data that never brings a ball to
 * the height a step waits on cannot leave the battle unstarted. */
#define BATTLE_OPENING_STEP_FRAME_BOUND 300

/* ---- Frames ---- */

void BattleScene_RunOpeningSendOut(CameraNode* camera);
void BattleScene_UpdateIntroSequence(CameraNode* camera);
/* Step 0 of each; also the presentation start of scene modes 8 and 4. */
void BattleScene_OpeningStepInitCamera(CameraNode* camera);
void BattleScene_IntroStepInitOverheadCamera(CameraNode* camera);

/* ---- Steps ---- */

void BattleScene_OpeningStepWaitForAssets(CameraNode* camera);
void BattleScene_IntroStepWaitForAssets(CameraNode* camera);
void BattleScene_OpeningStepOrbitCamera(CameraNode* camera);
void BattleScene_OpeningStepLowerCameraAndThrowSide0(CameraNode* camera);
void BattleScene_IntroStepSpinOverheadCamera(CameraNode* camera);
void BattleScene_OpeningStepThrowSide1(CameraNode* camera);
void BattleScene_OpeningStepLandSide0Ball(CameraNode* camera);
void BattleScene_IntroPanCamera(CameraNode* camera);
void BattleScene_OpeningStepWaitSide0Ball(CameraNode* camera);
void BattleScene_SendOutSide0(CameraNode* camera);
void BattleScene_OpeningStepWaitSide0SendOut(CameraNode* camera);
void BattleScene_SendOutSide1(CameraNode* camera);
void BattleScene_OpeningStepWaitSide1SendOut(CameraNode* camera);

/* Empty routines the function table lists. */
void BattleScene_OpeningStepNop(CameraNode* camera);
void BattleAnim_NoopUpdateHook(void);
void BattleScene_IntroStepNop(CameraNode* camera);

/* Mode starts for the scene's table (they run step 0). */
void BattleScene_StartOpeningMode(CameraNode* camera, ActiveVorplin* p0, ActiveVorplin* p1);
void BattleScene_StartIntroMode(CameraNode* camera, ActiveVorplin* p0, ActiveVorplin* p1);

#ifdef __cplusplus
}

namespace BattleOpening {
// No step being waited on; the ROM values stay.
void Reset();
} // namespace BattleOpening
#endif

#endif
