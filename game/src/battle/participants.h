#ifndef GAME_FRAGMENTS_BATTLE_PARTICIPANTS_H
#define GAME_FRAGMENTS_BATTLE_PARTICIPANTS_H

/* The battle's two participants, one per side, made when the battle stage starts and null outside a battle, and
 * the small reads and writes through which the rest of the battle reaches them: side, roster creature, nickname and
 * move name, model geometry and aim points, cue anchors, roster and controller binding. The reads change nothing. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ROM data of the participants (the data lifting fills them) ---- */

/* Model numbers 0 to 160: 1-151 the species, 152 the decoy doll, 153 the ball. */
#define BATTLE_MODEL_DIMENSION_COUNT 161

typedef struct SpeciesModelDimensions {
    f32 radius;        /* at scale 1 */
    f32 height;        /* at scale 1 */
    f32 groundY;       /* the height it stands at; 0 on the ground */
    f32 cameraYOffset; /* what the idle camera adds when it frames the head */
} SpeciesModelDimensions;

extern SpeciesModelDimensions sSpeciesModelDimensions[BATTLE_MODEL_DIMENSION_COUNT];

/* One presentation cue of a species: the animation, its anchors and frames. */
typedef struct MovePresentationCue {
    u8 id; /* the model animation */
    u8 eventTrack;
    u8 defaultAnchor;
    u8 alternateAnchor;
    u8 animationDuration;
    u8 flags1;
    u8 currentFrame;
    u8 endFrame;
    u8 statDownEffectFrame;
    u8 statUpEffectFrame;
    u8 frameCounter;
} MovePresentationCue;

/* Cue m - 1 for move m, then the idle, hit, sleeping and airborne cues at these records. */
#define BATTLE_CUE_COUNT 184
#define BATTLE_CUE_IDLE 165
#define BATTLE_CUE_HIT 168
#define BATTLE_CUE_SLEEP_IDLE 175
#define BATTLE_CUE_AIRBORNE_IDLE 176

typedef struct VorplinBattleCues {
    MovePresentationCue cues[BATTLE_CUE_COUNT];
    u8 trailer[2]; /* the second: the waking event track */
} VorplinBattleCues;

/* By side index: the focus offset of the side's model and the side's attract-mode moves. */
typedef struct ParticipantFocusOffset {
    f32 x, y, z;
    u8 moves[4];
} ParticipantFocusOffset;

extern ParticipantFocusOffset sParticipantFocusOffsets[BATTLE_SIDES];

/* The game's move texts, move m at m - 1; the second text is the move's name. */
typedef struct MoveTextRecord {
    const char* texts[3];
} MoveTextRecord;

extern MoveTextRecord gMoveTexts[MOVE_COUNT];

/* ---- Identity and counts ---- */

/* 0 for side 0's participant, else 1: sides are told apart by that comparison alone. */
s32 BattleScene_GetParticipantSideIndex(const ActiveVorplin* participant);
/* The model number of the body of the participant of that side (the doll shows 152). */
s32 BattleAnim_GetSpeciesBySideIndex(s32 side);
s32 BattleAnim_GetOwnerSpecies(const ActiveVorplin* participant);
/* The model its side wants shown. */
s16 ActiveVorplin_GetDisplayModel(const ActiveVorplin* participant);
u8 BattleScene_GetParticipantUsedMove(const ActiveVorplin* participant);
/* The name of move `runtime.moveCache.lastMove`; "" for an id without one. */
const char* ActiveVorplin_GetMoveName(const ActiveVorplin* participant);
/* The name of any move; "" for an id without one. */
const char* Battle_MoveName(u8 move);
/* The 13-byte nickname of creature `rosterIndex` of the side's roster `menuTeamMemberIndex` (not always ended by a
 * 0 byte). */
const u8* ActiveVorplin_GetNickname(const ActiveVorplin* participant);
u16 Battle_GetActiveCrinHp(const ActiveVorplin* participant);
u8 ActiveVorplin_GetBroughtCount(const ActiveVorplin* participant);
/* Brought by the side's roster that is not fighting. */
u8 ActiveVorplin_GetPartnerBroughtCount(const ActiveVorplin* participant);
u8 BattleScene_IsParticipantModelVisible(const ActiveVorplin* participant);
/* Entry n of the root-node table of the side's loaded model, or null. */
GraphNode* Battle_GetLoadedModelNode(const ActiveVorplin* participant, s32 n);

/* The participant of the scene's acting side, the other one, and a participant's foe. */
ActiveVorplin* Battle_ActingParticipant(void);
ActiveVorplin* Battle_TargetParticipant(void);
ActiveVorplin* ActiveVorplin_GetFoe(const ActiveVorplin* participant);

/* ---- Roster creatures ---- */

/* Creature `rosterIndex` of the fighting roster: the one the rules keep in step with the runtime copy. */
BattleCrin* ActiveVorplin_GetRosterCrin(const ActiveVorplin* participant);
/* Creature `rosterIndex` of the side's roster `menuTeamMemberIndex`: the one the menus and names show. */
BattleCrin* ActiveVorplin_GetMenuRosterCrin(const ActiveVorplin* participant);

/* ---- Geometry (H: the model height times the body's y scale, or the height alone under transform 16) ---- */

void BattleScene_GetParticipantModelPosition(const ActiveVorplin* participant, Vec3f* out);
void BattleScene_GetParticipantModelRotation(const ActiveVorplin* participant, Vec3s* out);
s16 BattleScene_GetParticipantFacingAngle(const ActiveVorplin* participant);
f32 BattleScene_GetParticipantHeight(const ActiveVorplin* participant);
/* The body's x and z; y the body's y for a model standing above the ground, else y + H; a negative y becomes H. */
void BattleScene_GetParticipantAimPoint(const ActiveVorplin* participant, Vec3f* out);
/* x of the standing spot, y as the aim point's, z 0. */
void BattleScene_GetParticipantScreenAimPoint(const ActiveVorplin* participant, Vec3f* out);
void ActiveVorplin_GetVorpBallAimPoint(const ActiveVorplin* participant, Vec3f* out);
f32 BattleScene_GetParticipantModelRadiusScaled(const ActiveVorplin* participant);
f32 BattleAnim_GetSpeciesBaseScale(const ActiveVorplin* participant);
f32 ActiveVorplin_GetSizeRatio(const ActiveVorplin* participant);
void BattleScene_GetParticipantModelSizeScaled(const ActiveVorplin* participant, Vec3f* out);
f32 BattleScene_GetParticipantModelXOffset(const ActiveVorplin* participant);
/* The dimensions of the participant's body model (zeros for a model number outside the table). */
const SpeciesModelDimensions* ActiveVorplin_GetModelDimensions(const ActiveVorplin* participant);

/* ---- Cue anchors ---- */

u8 BattleScene_GetMoveCueDefaultAnchor(const ActiveVorplin* participant);
u8 BattleScene_GetMoveCueAlternateAnchor(const ActiveVorplin* participant);
u8 BattleScene_GetHitCueDefaultAnchor(const ActiveVorplin* participant);
u8 BattleScene_GetHitCueAlternateAnchor(const ActiveVorplin* participant);

/* ---- Setters ---- */

/* ORs bits into the state flags (0x0008 a charged move released, 0x2800 a substitute made, 0x1000 it broke). */
void ActiveVorplin_SetStateFlags(ActiveVorplin* participant, u16 flags);

void BattleScene_PositionParticipantModel(ActiveVorplin* participant);
void BattleScene_SetParticipantModelScale(ActiveVorplin* participant, f32 scale);
void BattleScene_SetCameraClipMaskBothSides(s16 value);
void ActiveVorplin_SetModelTransform(ActiveVorplin* participant, s32 id, s32 timer);
void ActiveVorplin_SelectTeamRoster(ActiveVorplin* participant, s32 teamMember);
void ActiveVorplin_SetTeamMemberIndex(ActiveVorplin* participant, s32 teamMember);
void ActiveVorplin_SetReplacementState(ActiveVorplin* participant, s32 teamMember);
void ActiveVorplin_SetController(ActiveVorplin* participant, Controller* controller);
/* Selects roster i, fights with it, and has the thumbnail show its creature. */
void BattleScene_RebindParticipantTeamMember(ActiveVorplin* participant, s32 teamMember);

#ifdef __cplusplus
}

/* The battle's participants, null outside a battle. */
struct BattleParticipantsState {
    ActiveVorplin* activeVorplin[BATTLE_SIDES] = {};
    /* The same pointers as entries 0 and 1: side 0 is the participant that is `side1ActiveVorplin`. */
    ActiveVorplin* side1ActiveVorplin = nullptr;
    ActiveVorplin* side2ActiveVorplin = nullptr;
    /* The participant of the scene's acting side and the other one, set by the turn flow each turn-mode frame. */
    ActiveVorplin* actingVorplin = nullptr;
    ActiveVorplin* otherVorplin = nullptr;
    /* Each side's cue buffer, loaded for its species with the model assets. */
    VorplinBattleCues* sideBattleCues[BATTLE_SIDES] = {};
    bool operator==(const BattleParticipantsState&) const = default;
};
extern BattleParticipantsState gBattleParticipants;

namespace BattleParticipants {
// No participants, as outside a battle; the ROM data stays.
void Reset();
} // namespace BattleParticipants
#endif

#endif
