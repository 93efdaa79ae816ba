#ifndef GAME_FRAGMENTS_BATTLE_BATTLE_RECORDS_H
#define GAME_FRAGMENTS_BATTLE_BATTLE_RECORDS_H

/* How the battle talks about creatures: the participant of each side, its battle state and the fighting
 * creature's in-battle copy; the ROM blocks the rules read; the state the rules keep between the steps of one
 * action. Plain records: the rules and the presentation give them their behaviour. Roster, side and session
 * records are the session's (session_context.h); the species and move tables are battle_data.h's. */

#include "game/input/controller.h"
#include "game/records/battle_data.h"
#include "game/records/session_context.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BATTLE_SIDES 2
/* Move 165 needs no MP; 255 in `usedMove` means no move this turn (a switch). */
#define MOVE_STRUGGLE 165
#define MOVE_NONE_THIS_TURN 255
#define MODEL_DECOY_DOLL 152
#define MODEL_BALL 153

enum {
    CRIN_STATUS_SLEEP_TURNS = 0x07,
    CRIN_STATUS_POISONED = 0x08,
    CRIN_STATUS_BURNED = 0x10,
    CRIN_STATUS_FROZEN = 0x20,
    CRIN_STATUS_PARALYSED = 0x40
};

enum {
    IMMOBILIZED_STORING = 0x01,
    IMMOBILIZED_RAMPAGING = 0x02,
    IMMOBILIZED_MULTI_HIT = 0x04,
    IMMOBILIZED_FLINCHED = 0x08,
    IMMOBILIZED_CHARGING = 0x10,
    IMMOBILIZED_TRAPPING = 0x20,
    IMMOBILIZED_OUT_OF_REACH = 0x40,
    IMMOBILIZED_CONFUSED = 0x80
};

enum {
    VOLATILE_SURE_HIT = 0x01,
    VOLATILE_GUARDED = 0x02,
    VOLATILE_FOCUSED = 0x04,
    VOLATILE_SUBSTITUTE = 0x10,
    VOLATILE_MUST_RECHARGE = 0x20,
    VOLATILE_RAGING = 0x40,
    VOLATILE_SEEDED = 0x80
};

enum {
    UNIQUE_BADLY_POISONED = 0x01,
    UNIQUE_SPECIAL_SCREEN = 0x02,
    UNIQUE_PHYSICAL_SCREEN = 0x04,
    UNIQUE_TRANSFORMED = 0x08
};

/* `statStages` entries, each 1 to 13 with 7 neutral. */
enum { STAT_ATTACK = 0, STAT_DEFENSE = 1, STAT_SPEED = 2, STAT_SPECIAL = 3, STAT_ACCURACY = 4, STAT_EVASION = 5 };
#define STAT_STAGE_MIN 1
#define STAT_STAGE_NEUTRAL 7
#define STAT_STAGE_MAX 13

/* Type ids the rules name; a move of type 20 or above is special. */
enum {
    TYPE_NORMAL = 0,
    TYPE_FIGHTING = 1,
    TYPE_POISON = 3,
    TYPE_GROUND = 4,
    TYPE_FIRE = 20,
    TYPE_GRASS = 22,
    TYPE_ELECTRIC = 23,
    TYPE_FIRST_SPECIAL = 20
};

/* `faintState` values. */
enum {
    FAINT_SWITCH_CHOSEN = 15,
    FAINT_WAITING_FOR_REPLACEMENT = 16,
    FAINT_IN_THIS_ACTION = 17,
    FAINT_SIDE_DEFEATED = 18,
    FAINT_DEFEAT_PRESENTED = 19
};

/* `selectedCommandOption` values: the menu state (the command input moves it, the HUD draws it). */
enum {
    BATTLE_MENU_COMMAND = 0,
    BATTLE_MENU_MOVES = 1,
    BATTLE_MENU_SWITCH = 2,
    BATTLE_MENU_READY = 3,
    BATTLE_MENU_FORFEIT = 4
};

/* The move in use: the six bytes of its `MoveData` record, the first being its id. */
typedef struct CachedMoveData {
    u8 lastMove;
    u8 effect;
    u8 power;
    u8 type;
    u8 accuracy;
    u8 mp;
#ifdef __cplusplus
    bool operator==(const CachedMoveData&) const = default;
#endif
} CachedMoveData;

/* The fighting creature's in-battle copy, rebuilt from the roster creature each time it comes in. */
typedef struct BattleCrinRuntime {
    u8 species;
    u16 hp;
    u16 hpAfterPoisonBurn;
    u16 hpAfterMove073;
    u16 pendingHp; /* 0xFFFF: nothing pending */
    u8 rosterIndex;
    u8 statusCondition;
    u8 restSleepTurns[6]; /* by team member x 3 + roster index */
    u8 type1;
    u8 type2;
    u8 catchRate;
    u8 moves[4];
    u16 genes;
    u8 level;
    u16 maxHp;
    u16 modifiedAttack;
    u16 modifiedDefense;
    u16 speed;
    u16 modifiedSpecial;
    u8 mp[4];
    u16 baseHp;
    u16 unmodifiedAttack;
    u16 unmodifiedDefense;
    u16 unmodifiedSpeed;
    u16 unmodifiedSpecial;
    CachedMoveData moveCache;
    u8 immobilizedReason;   /* IMMOBILIZED_* */
    u8 volatileStatusFlags; /* VOLATILE_* */
    u8 uniqueStatusFlags;   /* UNIQUE_* */
    u8 effectTurnsLeft;
    u8 confusionTurnsLeft;
    u8 toxicCounter;
    u8 disabledMoveState; /* high nibble: the slot; low nibble: turns left */
    u16 effectCounter;
    u8 scaleResize;
    u8 disabledMove;
    u8 lastMove;
    u8 substituteHp;
    u8 usedMove;
    u8 receivedCritFlag;
    u8 statStages[8]; /* 1-13, 7 neutral: attack, defense, speed, special, accuracy, evasion, two unused */
#ifdef __cplusplus
    bool operator==(const BattleCrinRuntime&) const = default;
#endif
} BattleCrinRuntime;

typedef struct ActiveVorplinState {
    u32 selectedCommand;
    s32 rosterIndex;
    s32 selectedMoveIndex;
    u32 selectedCommandOption;
    s32 moveIndex;
    u32 actionChosen;
    u8 showingCommandOptions;
    u16 actionDelayTimer;
    u16 foeHpBeforeMove;
    u8 moveSelectionLocked;
    u8 teamMemberIndex;
    u8 prevMenuTeamMemberIndex;
    u8 menuTeamMemberIndex;
    u8 faintState; /* FAINT_* */
    u8 alpha;
    u8 surrenderCursor;
    u16 infoBoxBlinkTimer;
    s16 cameraClipMask;
    u16 flags;
    u16 modelEventTrackState;
    BattleCrinRuntime runtime;
    s16 model;
    s16 transformSpecies;
    u8 moveSlotIllegality[4]; /* not 0: the species and its relatives cannot learn that slot's move */
    Controller* controller;
} ActiveVorplinState;

/* The sway and orbit transform of a participant's model: `rotation.y` and `rotation.z` are the sway's vertical and
 * horizontal speeds; the orbit is the camera seen from the model, captured for the camera paths. */
typedef struct SwayState {
    Vec3f translation;
    Vec3f rotation;
    Vec3f focusOffset;
    Vec3f orbitCenter;
    s16 orbitRotationX;
    s16 orbitRotationY;
    f32 orbitDistance;
} SwayState;

/* One of the three afterimage copies of a participant's model; they start hidden. */
typedef struct VorplinAfterimage {
    DisplayObject displayObject;
    u8 minimized;
    s16 orbitAngle;
    s16 orbitSpeed;
} VorplinAfterimage;

/* The side's portrait: its model, its camera, and which roster creature it shows. */
typedef struct ThumbnailState {
    DisplayObject displayObject;
    CameraNode* camera;
    s32 shownRosterIndex;
    s32 shownTeamMemberIndex;
    s32 showing; /* 1 slide in and stay, 0 slide out and hide */
    s32 side;    /* 1: the portrait at the left edge */
    s32 idleAnimation;
    s32 idleTimer;
    s16 rotationX;
    s16 rotationY;
    f32 x; /* camera distance */
    s32 status;
    f32 z; /* sideways offset of the aim point */
    f32 y; /* height offset of the aim point */
} ThumbnailState;

/* A message text: 63 bytes of console text and the 0 that ends it. */
#define BATTLE_TEXT_BYTES 64

/* The caption beside a participant's menus, revealed by the typewriter like the messages. */
typedef struct CrinCaptionState {
    s32 active;
    s32 revealIndex;
    char shownText[BATTLE_TEXT_BYTES];
    char fullText[BATTLE_TEXT_BYTES];
} CrinCaptionState;

/* One species' learnset of a handheld edition family: the 10 levels and the moves learned at them. */
typedef struct SpeciesLearnsetBuffer {
    u8 levels[10];
    u8 moves[10];
} SpeciesLearnsetBuffer;

#define VORPLIN_LEARNSET_BUFFERS 3

/* One battle participant. */
typedef struct ActiveVorplin {
    DisplayObject displayObject;
    VorplinAfterimage afterimages[3];
    SwayState modelTransform;
    f32 y;
    f32 rotationZ;
    f32 oscillationAmplitude;
    s16 oscillationVelocityEasePhase;
    s16 oscillationPhase;
    s16 oscillationAngularVelocity;
    s32 move104Timer;
    s32 facingDirection; /* +1 on side 0, -1 on side 1 */
    s32 modelTransformId;
    s32 modelTransformTimer;
    s32 animationState;
    s32 animationTimer;
    DisplayObject vorpBall;
    ActiveVorplinState state;
    BattleSide* side;
    TeamRoster* teamRoster;
    ThumbnailState thumbnail;
    CrinCaptionState captionState;
    /* Learnset buffers of the two handheld edition families; the battle rules do not read them. */
    SpeciesLearnsetBuffer uzoKwevLearnsets[VORPLIN_LEARNSET_BUFFERS];
    SpeciesLearnsetBuffer cirvanLearnsets[VORPLIN_LEARNSET_BUFFERS];
} ActiveVorplin;

#define BATTLE_CONSTANTS_SIZE 472
#define BATTLE_STAT_STAGE_RATIOS_SIZE 36
/* Byte positions in `BattleConstants`, each list with its length. The used-move message forms: moves of the first
 * list take form 0, ..., moves of none of them form 4. */
#define BATTLE_CONSTANTS_USED_MOVE_FORM0 0
#define BATTLE_USED_MOVE_FORM0_COUNT 2
#define BATTLE_CONSTANTS_USED_MOVE_FORM1 4
#define BATTLE_USED_MOVE_FORM1_COUNT 5
#define BATTLE_CONSTANTS_USED_MOVE_FORM2 12
#define BATTLE_USED_MOVE_FORM2_COUNT 5
#define BATTLE_CONSTANTS_USED_MOVE_FORM3 20
#define BATTLE_USED_MOVE_FORM3_COUNT 46
/* 13 {numerator, denominator} pairs for accuracy and evasion, pair s - 1 for stage s. */
#define BATTLE_CONSTANTS_ACCURACY_RATIOS 66
/* {attack type, defending type, multiplier x 10} triplets ended by an attack type of 0xFF. */
#define BATTLE_CONSTANTS_TYPE_CHART 96
#define BATTLE_TYPE_CHART_END 0xFF
/* Effect lists that choose where an effect's handler runs in an action. */
#define BATTLE_CONSTANTS_EFFECTS_INSTEAD_OF_DAMAGE 348
#define BATTLE_EFFECTS_INSTEAD_OF_DAMAGE_COUNT 16
#define BATTLE_CONSTANTS_EFFECTS_BEFORE_DAMAGE 364
#define BATTLE_EFFECTS_BEFORE_DAMAGE_COUNT 2
#define BATTLE_CONSTANTS_EFFECTS_HIT_TEST_ONLY 368
#define BATTLE_EFFECTS_HIT_TEST_ONLY_COUNT 2
#define BATTLE_CONSTANTS_EFFECTS_INSTEAD_OF_APPLYING 372
#define BATTLE_EFFECTS_INSTEAD_OF_APPLYING_COUNT 27
#define BATTLE_CONSTANTS_EFFECTS_AFTER_DAMAGE 400
#define BATTLE_EFFECTS_AFTER_DAMAGE_COUNT 10
#define BATTLE_CONSTANTS_EFFECTS_NOT_AFTER_DAMAGE 412
#define BATTLE_EFFECTS_NOT_AFTER_DAMAGE_COUNT 16
#define BATTLE_CONSTANTS_MACHINE_FIX_SPECIES 428
/* Byte positions in `BattleStatStageRatios`: the four high-critical moves, then the stat pairs, stage s at
 * 6 + 2 x s. */
#define BATTLE_HIGH_CRITICAL_MOVES 0
#define BATTLE_HIGH_CRITICAL_MOVE_COUNT 4
#define BATTLE_STAT_RATIO_PAIRS 6
#define BATTLE_MACHINE_FIX_COUNT 8

/* The learnset block: two related species per species, then per edition family 151 records of 10 levels and the
 * 10 moves learned at them. */
#define LEARNSET_RELATIVES 0
#define LEARNSET_FAMILY1 304
#define LEARNSET_FAMILY2 3324
#define LEARNSET_RECORD_SIZE 20
#define LEARNSET_LEVELS 10
#define LEARNSET_BLOCK_SIZE (LEARNSET_FAMILY2 + SPECIES_COUNT * LEARNSET_RECORD_SIZE)

/* ROM data of the battle image, filled by the data lifting; the battle only reads them. */
extern u8 BattleConstants[BATTLE_CONSTANTS_SIZE];
extern u8 BattleStatStageRatios[BATTLE_STAT_STAGE_RATIOS_SIZE];
extern u8 gBattleLearnsets[LEARNSET_BLOCK_SIZE];
/* {byte index into the machine bit string, OR mask} for each species listed in `BattleConstants`. */
extern u8 gBattleMachineMoveFixes[BATTLE_MACHINE_FIX_COUNT][2];

typedef struct BattleTurnFlags {
    u8 moveFailed;     /* 1: missed or failed */
    u8 criticalResult; /* 0 none, 1 critical, 2 one-hit knock-out landed, 255 tried and failed */
    u8 savedCriticalResult;
    u8 attackLanded;
    u8 effectiveness; /* type multiplier x 10; bit 7: same-type bonus applied */
#ifdef __cplusplus
    bool operator==(const BattleTurnFlags&) const = default;
#endif
} BattleTurnFlags;

typedef struct BattleRuleState {
    u8 randomAccumulator;
    u8 statusTookHold;
    u8 showStatChange;
#ifdef __cplusplus
    bool operator==(const BattleRuleState&) const = default;
#endif
} BattleRuleState;

#ifdef __cplusplus
}

/* The state the rules keep from the start of an action to its end. */
struct BattleRecordsState {
    BattleCrinRuntime* battleUser = nullptr;
    BattleCrinRuntime* battleTarget = nullptr;
    u16 battleDamage = 0;
    u16 battleMovePower = 0;
    u16 battleAttackStat = 0;
    u16 battleDefenseStat = 0;
    u16 battleAttackerLevel = 0;
    BattleTurnFlags battleTurnFlags = {};
    u32 typeEffectiveness = 0;
    BattleRuleState battleRuleState = {};
    CachedMoveData battleEstimateMove = {};
    bool operator==(const BattleRecordsState&) const = default;
};
extern BattleRecordsState gBattleRecords;

namespace BattleRecords {
// Forgets the action state of the rules, as at program start; the ROM data stays.
void Reset();
} // namespace BattleRecords

static_assert(sizeof(CachedMoveData) == sizeof(MoveData), "the move cache holds a move record");
#endif

#endif
