#ifndef GAME_BATTLE_TURN_INPUT_IDLE_CAMERA_H
#define GAME_BATTLE_TURN_INPUT_IDLE_CAMERA_H

/* The idle camera: while commands are chosen (scene modes 1 and 5) and in the scripted demo (mode 9) the battle
 * camera cuts between short shots of the arena and of the two participants, taken from a shot list. A shot is an
 * even code whose set-up places the camera (and mostly has the framed participant play a state row) and adds 1;
 * the odd code after it runs every frame until the shot ends, then the next shot is taken. Its state lives in the
 * scene record. Modes 1 and 5 keep the command input going too. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/battle/battle_scene.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ROM battle data (the data lifting fills them) ---- */

#define BROLL_SHOT_SEQUENCE_CODES 12
#define BROLL_SHOT_LIST_END 255
#define BROLL_DEMO_LIST_COUNT 6
/* Demo lists are read no further than this without their end mark. */
#define BROLL_DEMO_LIST_MAX_CODES 32

typedef struct BRollShotSequence {
    s32 codes[BROLL_SHOT_SEQUENCE_CODES]; /* ended by 255 */
} BRollShotSequence;

extern BRollShotSequence sBRollShotSequence[2];
/* By demo id, lists of u8 codes ended by 255; entry 5 is not used (that demo plays the species orbit). */
extern const u8* sBRollDemoShotLists[BROLL_DEMO_LIST_COUNT];
extern Vec3f sBRollArenaFocus;
extern Vec3f sBRollArenaFocusCompact;

/* Shot codes. */
enum {
    BROLL_SHOT_ARENA_ORBIT = 0,
    BROLL_SHOT_ARENA_OVERVIEW = 2,
    BROLL_SHOT_FRONT_HIGH = 4,
    BROLL_SHOT_RANDOM_SIDE0 = 6,
    BROLL_SHOT_RANDOM_SIDE1 = 8,
    BROLL_SHOT_FRONT_LOW = 10,
    BROLL_SHOT_AIM_SIDE0 = 12,
    BROLL_SHOT_AIM_SIDE1 = 14,
    BROLL_SHOT_WIDE_ROTATED_A = 16,
    BROLL_SHOT_WIDE_ROTATED_B = 18,
    BROLL_SHOT_FRONT_WIDE = 20,
    BROLL_SHOT_FRONT_CLOSE = 22,
    BROLL_SHOT_SPECIES_ORBIT = 24,
    BROLL_STEP_ORBIT_WAIT = 27,
    BROLL_STEP_BUTTON_EXIT = 29,
    BROLL_SHOT_TAKE_NEXT = 50
};
/* The demo whose idle camera is one long species orbit ended by a button. */
#define BROLL_ORBIT_DEMO_ID 5

/* ---- Selection ---- */

void BattleScene_SelectNextBRollCameraShot(CameraNode* camera);
void BattleCamera_StartNextBRollShot(CameraNode* camera);
/* The frame of modes 1 and 5. */
void BattleScene_UpdateBRollCameraSequence(CameraNode* camera);
/* The running step of `phaseStep` (odd codes 1-23, or 50); 0 when the code has none. Mode 9's dispatcher adds
 * 25, 27 and 29. */
s32 BattleScene_RunBRollStep(CameraNode* camera);

/* ---- Set-ups ---- */

void BattleScene_BRollCameraSetupArenaOrbit(CameraNode* camera);
void BattleScene_BRollCameraSetupRotatingArenaOverview(CameraNode* camera);
void BattleScene_BRollShotFrontHigh(CameraNode* camera);
void BattleScene_BRollShotRandomVorplin0(CameraNode* camera);
void BattleScene_BRollShotRandomVorplin1(CameraNode* camera);
void BattleScene_BRollShotFrontLow(CameraNode* camera);
void BattleScene_BRollShotAimVorplin0(CameraNode* camera);
void BattleScene_BRollShotAimVorplin1(CameraNode* camera);
void BattleScene_BRollShotWideFovRotatedX(CameraNode* camera);
void BattleScene_BRollShotFrontWide(CameraNode* camera);
void BattleScene_BRollShotFrontClose(CameraNode* camera);
void BattleScene_InitializeBattlePresentation(CameraNode* camera);

/* ---- Running steps ---- */

void BattleScene_BRollCameraUpdateArenaOrbit(CameraNode* camera);
void BattleScene_BRollCameraUpdateRotatingArenaOverview(CameraNode* camera);
void BattleScene_BRollTiltUpToHead(CameraNode* camera);
void BattleScene_BRollHoldFollow60Frames(CameraNode* camera);
void BattleScene_BRollTiltUpHigh(CameraNode* camera);
void BattleScene_BRollHoldOrbit(CameraNode* camera);
void BattleScene_BRollRaiseRotationXRestoreFov(CameraNode* camera);
void BattleScene_BRollDollyIn(CameraNode* camera);
void BattleScene_BRollCameraUpdatePresetHold(CameraNode* camera);
void BattleScene_BRollStepOrbitUntilEnd(CameraNode* camera);
void BattleScene_BRollWait440Frames(CameraNode* camera);
void BattleScene_BRollWaitForButtonToExit(CameraNode* camera);
void BattleScene_BRollStepNop(void);

/* ---- Shared tests ---- */

/* Faint state 16 or held still (state flag 0x4000). */
s32 BattleScene_IsBRollParticipantUnavailable(const ActiveVorplin* participant);
/* Takes the next shot and returns 1 when the acting participant is unavailable, else 0. */
s32 BattleScene_SkipUnavailableBRollShot(CameraNode* camera);
s32 BattleScene_BRollCloseShotForSpecies113Species121(CameraNode* camera);
s32 BattleScene_AreBothParticipantModelsCompact(void);

#ifdef __cplusplus
}
#endif

#endif
