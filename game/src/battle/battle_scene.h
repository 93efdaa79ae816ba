#ifndef GAME_BATTLE_BATTLE_SCENE_H
#define GAME_BATTLE_BATTLE_SCENE_H

/* The battle scene record: the scene mode and the turn's phase and steps, the acting side, the winner, the outcome
 * the rules leave for the presentation, and the battle camera's working values. One per battle, taken from the
 * main pool at the scene's allocation and null outside a battle. */

#include "game/math/vector_math.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Scene modes: 1 and 2 ordinary battles, 5 and 6 the attract demo, 9 and 10 the scripted demo (an idle-camera
 * mode and a turn mode each). */
enum {
    SCENE_MODE_CHOOSE = 1,
    SCENE_MODE_TURN = 2,
    SCENE_MODE_INTRO = 4,
    SCENE_MODE_ATTRACT_CHOOSE = 5,
    SCENE_MODE_ATTRACT_TURN = 6,
    SCENE_MODE_SHOWCASE = 7,
    SCENE_MODE_OPENING = 8,
    SCENE_MODE_DEMO_CHOOSE = 9,
    SCENE_MODE_DEMO_TURN = 10
};

/* `moveEffectKind` values the rules leave for the presentation: phase numbers of the turn. */
enum {
    EFFECT_KIND_NONE = 0,
    EFFECT_KIND_FIELD = 7,     /* a field or self effect */
    EFFECT_KIND_NO_EFFECT = 8, /* nothing happened */
    EFFECT_KIND_RECOIL = 9,
    EFFECT_KIND_FLY_UP = 12, /* charging out of reach in the air */
    EFFECT_KIND_DIG = 13,    /* charging out of reach underground */
    EFFECT_KIND_CHARGE = 14,
    EFFECT_KIND_TRANSFORM = 15,
    EFFECT_KIND_CRASH = 16,      /* the crashing kick missed */
    EFFECT_KIND_CANNOT_ACT = 17, /* asleep, frozen, trapped, recharging, disabled move */
    EFFECT_KIND_SELF_HIT = 20,   /* confusion made it hit itself */
    EFFECT_KIND_HEAL = 21,
    EFFECT_KIND_STATUS = 22,
    EFFECT_KIND_MULTI_HIT = 24,
    EFFECT_KIND_SUBSTITUTE = 25,
    EFFECT_KIND_LOWER_STAT = 26,
    EFFECT_KIND_STORING = 27,
    EFFECT_KIND_NOTHING = 28, /* flinched, or nothing to copy, or a heal at full HP */
    EFFECT_KIND_RESET = 29,   /* every stage and volatile state reset */
    EFFECT_KIND_SELF_DESTRUCT = 30,
    EFFECT_KIND_FULLY_PARALYSED = 31,
    EFFECT_KIND_DISABLE = 32
};

/* `hitReactionKind` values. */
enum {
    HIT_REACTION_NORMAL = 0,
    HIT_REACTION_MULTI_HIT_END = 1,
    HIT_REACTION_CRITICAL = 2,
    HIT_REACTION_SIDE_EFFECT = 3
};

typedef struct BattleScene {
    s8 splineSegmentFrames;
    s8 splineSegment;
    f32 splineT;
    s8 splineKeyframeCount;
    s32 bRollShotIndex;
    s32 substepFrameCounter;
    s32 stepFrameTimer;
    u16 transitionStage; /* 0 no change pending, 1 covered, 2 apply the pending mode this frame */
    u8 hitReactionKind;  /* HIT_REACTION_* */
    u8 hitCountWaitFrames;
    s32 mode; /* SCENE_MODE_* */
    s32 phaseStep;
    s32 modelReloadStep;
    u16 sideCurrentlySwitching;
    u16 actingSide;
    u16 transitionStyle; /* 0 wipe, 1 strip wipe, 2 a send-out return */
    s32 transitionStep;
    s32 actionPass;
    s32 phase;
    s32 phaseSubstep;
    s32 winner; /* 0 running, the winning side + 1, or 3 left without a winner */
    s32 modeAfterTransition;
    s32 moveEffectKind; /* the phase the action's outcome asks for, 0 none */
    s32 rageFollowupPhase;
    s32 cameraPresetId;
    s32 easeFovAfterUserShot;
    s16 rotationX;
    s16 rotationY;
    f32 distance;
    f32 verticalFieldOfView;
    f32 stageScale;
    f32 shakeAmplitude;
    s16 shakeAngle;
    s16 orbitRotationX;
    f32 orbitDistance;
    Vec3f easeRates;
    Vec3f easeRampRates;
    Vec3f savedCameraAt;
    Vec3f savedCameraEye;
    Vec3f anchorPosition;
    CameraNode* camera;
} BattleScene;

#ifdef __cplusplus
}

struct BattleSceneRecordState {
    BattleScene* battleScene = nullptr;
    bool operator==(const BattleSceneRecordState&) const = default;
};
extern BattleSceneRecordState gBattleSceneRecord;

namespace BattleSceneRecord {
// No scene record, as outside a battle.
void Reset();
} // namespace BattleSceneRecord
#endif

#endif
