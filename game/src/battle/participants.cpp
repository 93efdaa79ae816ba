#include "game/battle/participants.h"

#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/models/fragment_loader.h"
#include "lumo/utils/StateRecords.h"

#include <cmath>

BattleParticipantsState gBattleParticipants;
// The constant exists for the call that initialises it: registration runs during static
// initialisation, and the stored result is not read here.
[[maybe_unused]] const bool kBattleParticipantsRegistered =
    Lumo::StateRecords::Register("battle participants", gBattleParticipants);

// ROM data, filled once by the data lifting; the resets keep it.
SpeciesModelDimensions sSpeciesModelDimensions[BATTLE_MODEL_DIMENSION_COUNT] = {};
ParticipantFocusOffset sParticipantFocusOffsets[BATTLE_SIDES] = {};
MoveTextRecord gMoveTexts[MOVE_COUNT] = {};

namespace {

// Valid roster indices are 0 to 5; CrinOfRoster turns away everything else.
constexpr int kRosterCreatures = 6;
constexpr int kTeamMembers = 2;
constexpr f32 kBallAimRise = 2.5f;
// Under this transform id HeightOf leaves the body's y scale out.
constexpr s32 kUnscaledHeightTransform = 16;

// What a bad roster index reads and writes instead of a creature past the roster; emptied at each use, so it is
// scratch and not part of the record.
BattleCrin sStrayRosterCrin{};
// As long as a creature's nickname, so code that reads all 13 bytes stays inside the array.
const u8 kNoNickname[13] = {};
// Constant empties with static lifetime let the lookups return a pointer or reference that is
// valid even when the table has no entry.
const SpeciesModelDimensions kNoDimensions{};
const MovePresentationCue kNoCue{};

// Reports the fault, then wipes and hands out the one shared scratch creature. Two stray results
// are the same object, so a pointer kept from an earlier call sees its contents wiped by the next
// one.
BattleCrin* StrayRosterCrin(const char* what, s32 index) {
    Battle_ReportFault(BattleFault::RosterIndex, "battle: {} {} lies past the rosters; an empty creature stands in",
                       what, index);
    sStrayRosterCrin = {};
    return &sStrayRosterCrin;
}

// The result is not null, so callers may read and write through it unchecked. A missing roster and
// an index outside 0 to 5 both lead to the scratch creature, with different fault texts.
BattleCrin* CrinOfRoster(TeamRoster* roster, s32 rosterIndex) {
    if (roster == nullptr) {
        return StrayRosterCrin("a participant without a roster, roster index", rosterIndex);
    }
    if (rosterIndex < 0 || rosterIndex >= kRosterCreatures) {
        return StrayRosterCrin("roster index", rosterIndex);
    }
    return &roster->vorplinPicked[rosterIndex];
}

// Null covers three cases: no side, an index other than 0 or 1, and a side whose entry is itself
// null. No fault is reported here; each caller decides what a missing roster means.
TeamRoster* TeamMemberOf(const ActiveVorplin* participant, s32 teamMember) {
    if (participant->side == nullptr || teamMember < 0 || teamMember >= kTeamMembers) {
        return nullptr;
    }
    return participant->side->teamMember[teamMember];
}

s32 SideOf(const ActiveVorplin* participant) {
    return BattleScene_GetParticipantSideIndex(participant);
}

// The standing spot's x and z by model and side.
f32 StandingX(s32 model, s32 side) {
    // The sign puts side 0 on the negative half and side 1 on the positive. Model 131 on side 0
    // stands at -175, model 95 on side 1 at 200, and a model not listed at 150 either way.
    f32 x = 150.0f;
    if (model == 3 || model == 131) {
        x = 175.0f;
    } else if (model == 95 || model == 130) {
        x = 200.0f;
    }
    return side == 0 ? -x : x;
}

f32 StandingZ(s32 model, s32 side) {
    // One single-precision step above 7.5, as the game places that model.
    return model == 95 && side == 0 ? std::nextafter(7.5f, 8.0f) : 0.0f;
}

// A model of height 40 at y scale 1.5 counts as 60, but as 40 while transform 16 is set.
f32 HeightOf(const ActiveVorplin* participant) {
    const f32 height = ActiveVorplin_GetModelDimensions(participant)->height;
    return participant->modelTransformId == kUnscaledHeightTransform ? height
                                                                     : height * participant->displayObject.scale.y;
}

// The table's `groundY` chooses the case, not the body's current height. With `groundY` 0, height
// 30 and body y -50, the sum is -20, so the result falls back to 30.
f32 AimY(const ActiveVorplin* participant) {
    const f32 height = HeightOf(participant);
    const f32 bodyY = participant->displayObject.position.y;
    const f32 y = ActiveVorplin_GetModelDimensions(participant)->groundY != 0.0f ? bodyY : bodyY + height;
    return y < 0.0f ? height : y;
}

// The buffer test comes first, so a side without loaded cues gives the empty cue silently, whereas
// a bad record number in a loaded buffer is reported.
const MovePresentationCue& CueOf(const ActiveVorplin* participant, s32 record) {
    const VorplinBattleCues* cues = gBattleParticipants.sideBattleCues[SideOf(participant)];
    if (cues == nullptr) {
        return kNoCue;
    }
    if (record < 0 || record >= BATTLE_CUE_COUNT) {
        Battle_ReportFault(BattleFault::MoveId, "battle: cue {} lies past the cue buffer; no anchor", record);
        return kNoCue;
    }
    return cues->cues[record];
}

// The move is widened before 1 is taken off, so used move 0 becomes record -1 and meets the range
// check in CueOf instead of wrapping round to a large index.
const MovePresentationCue& MoveCueOf(const ActiveVorplin* participant) {
    return CueOf(participant, static_cast<s32>(participant->state.runtime.usedMove) - 1);
}

} // namespace

extern "C" {

// Relies on `side1ActiveVorplin` and `activeVorplin[0]` being the same pointer. If they differed,
// side 0's participant would count as side 1 and ActiveVorplin_GetFoe would return that
// participant itself.
s32 BattleScene_GetParticipantSideIndex(const ActiveVorplin* participant) {
    return participant == gBattleParticipants.side1ActiveVorplin ? 0 : 1;
}

// A side out of range and a side with no participant both give model 0.
s32 BattleAnim_GetSpeciesBySideIndex(s32 side) {
    const ActiveVorplin* participant =
        side >= 0 && side < BATTLE_SIDES ? gBattleParticipants.activeVorplin[side] : nullptr;
    return participant != nullptr ? participant->displayObject.objectType : 0;
}

s32 BattleAnim_GetOwnerSpecies(const ActiveVorplin* participant) {
    return participant->displayObject.objectType;
}

s16 ActiveVorplin_GetDisplayModel(const ActiveVorplin* participant) {
    return participant->side != nullptr ? participant->side->displayModel : 0;
}

u8 BattleScene_GetParticipantUsedMove(const ActiveVorplin* participant) {
    return participant->state.runtime.usedMove;
}

// The side is read from the scene at each call, so the answer changes as soon as the scene's
// acting side does. Without a scene side 0 acts. The result may be null when that side has no
// participant.
ActiveVorplin* Battle_ActingParticipant(void) {
    const u16 side = gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->actingSide : 0;
    if (side >= BATTLE_SIDES) {
        Battle_ReportFault(BattleFault::RosterIndex, "battle: acting side {} is no side; side 1 acts", side);
        return gBattleParticipants.activeVorplin[1];
    }
    return gBattleParticipants.activeVorplin[side];
}

// Null when nobody acts; the check is needed because ActiveVorplin_GetFoe would take a null
// pointer for one side or the other.
ActiveVorplin* Battle_TargetParticipant(void) {
    const ActiveVorplin* acting = Battle_ActingParticipant();
    return acting != nullptr ? ActiveVorplin_GetFoe(acting) : nullptr;
}

ActiveVorplin* ActiveVorplin_GetFoe(const ActiveVorplin* participant) {
    return gBattleParticipants.activeVorplin[SideOf(participant) == 0 ? 1 : 0];
}

// Moves count from 1 while the table counts from 0, so move 1 reads entry 0. Both failures return
// an empty string, not null, which lets callers pass the result straight to a message.
const char* Battle_MoveName(u8 move) {
    if (move < 1 || move > MOVE_COUNT) {
        Battle_ReportFault(BattleFault::MoveId, "battle: move {} has no name; an empty one is shown", move);
        return "";
    }
    const char* name = gMoveTexts[move - 1].texts[1];
    if (name == nullptr) {
        Battle_ReportFault(BattleFault::MissingText, "battle: the move texts give no name for move {}", move);
        return "";
    }
    return name;
}

// Goes by the move cache, not by `usedMove` or the runtime's own `lastMove`, so the cache must
// name the move before a message asks for it.
const char* ActiveVorplin_GetMoveName(const ActiveVorplin* participant) {
    return Battle_MoveName(participant->state.runtime.moveCache.lastMove);
}

BattleCrin* ActiveVorplin_GetRosterCrin(const ActiveVorplin* participant) {
    return CrinOfRoster(participant->teamRoster, participant->state.rosterIndex);
}

// The missing team member is handled here, ahead of CrinOfRoster, so that the fault names the team
// member and not the roster index.
BattleCrin* ActiveVorplin_GetMenuRosterCrin(const ActiveVorplin* participant) {
    const s32 teamMember = participant->state.menuTeamMemberIndex;
    TeamRoster* roster = TeamMemberOf(participant, teamMember);
    if (roster == nullptr) {
        return StrayRosterCrin("team member", teamMember);
    }
    return CrinOfRoster(roster, participant->state.rosterIndex);
}

const u8* ActiveVorplin_GetNickname(const ActiveVorplin* participant) {
    const BattleCrin* crin = ActiveVorplin_GetMenuRosterCrin(participant);
    return crin != &sStrayRosterCrin ? crin->nickname : kNoNickname;
}

u16 Battle_GetActiveCrinHp(const ActiveVorplin* participant) {
    return ActiveVorplin_GetRosterCrin(participant)->hp;
}

u8 ActiveVorplin_GetBroughtCount(const ActiveVorplin* participant) {
    return participant->teamRoster != nullptr ? participant->teamRoster->numberOfVorplinBrought : 0;
}

// Member 0's partner is 1, and any other index has partner 0. The answer therefore depends on
// `teamMemberIndex` being kept in step with the selected roster.
u8 ActiveVorplin_GetPartnerBroughtCount(const ActiveVorplin* participant) {
    const TeamRoster* partner = TeamMemberOf(participant, participant->state.teamMemberIndex == 0 ? 1 : 0);
    return partner != nullptr ? partner->numberOfVorplinBrought : 0;
}

u8 BattleScene_IsParticipantModelVisible(const ActiveVorplin* participant) {
    return participant->displayObject.node.flags & 1;
}

GraphNode* Battle_GetLoadedModelNode(const ActiveVorplin* participant, s32 n) {
    const ModelLoadResult* model = participant->side != nullptr ? participant->side->loadedModel : nullptr;
    if (model == nullptr || model->modelRoot == nullptr || n < 0 || n > model->nodeCount) {
        return nullptr;
    }
    return model->modelRoot[n];
}

// The body's own model number is the index, not the model its side wants shown, so the size
// changes with the body. The result is not null, which the geometry functions depend on.
const SpeciesModelDimensions* ActiveVorplin_GetModelDimensions(const ActiveVorplin* participant) {
    const s32 model = participant->displayObject.objectType;
    if (model < 0 || model >= BATTLE_MODEL_DIMENSION_COUNT) {
        Battle_ReportFault(BattleFault::Species, "battle: model {} has no dimensions; it counts as size 0", model);
        return &kNoDimensions;
    }
    return &sSpeciesModelDimensions[model];
}

void BattleScene_GetParticipantModelPosition(const ActiveVorplin* participant, Vec3f* out) {
    *out = participant->displayObject.position;
}

void BattleScene_GetParticipantModelRotation(const ActiveVorplin* participant, Vec3s* out) {
    *out = participant->displayObject.rotation;
}

// 0x4000 is a quarter of the 65536 steps in a 16-bit full turn: direction 1 gives 16384 and
// direction -1 gives -16384.
s16 BattleScene_GetParticipantFacingAngle(const ActiveVorplin* participant) {
    return static_cast<s16>(participant->facingDirection * 0x4000);
}

f32 BattleScene_GetParticipantHeight(const ActiveVorplin* participant) {
    return HeightOf(participant);
}

void BattleScene_GetParticipantAimPoint(const ActiveVorplin* participant, Vec3f* out) {
    out->x = participant->displayObject.position.x;
    out->y = AimY(participant);
    out->z = participant->displayObject.position.z;
}

// The x comes from the standing spot instead of the body's position, so it holds still while an
// animation moves the body sideways. The height still follows the body.
void BattleScene_GetParticipantScreenAimPoint(const ActiveVorplin* participant, Vec3f* out) {
    out->x = BattleScene_GetParticipantModelXOffset(participant);
    out->y = AimY(participant);
    out->z = 0.0f;
}

// Aims a little above the ball's stored position: a ball at y 10 gives 12.5.
void ActiveVorplin_GetVorpBallAimPoint(const ActiveVorplin* participant, Vec3f* out) {
    *out = participant->vorpBall.position;
    out->y += kBallAimRise;
}

// The radius is multiplied by the y scale, while the scaled size below uses x for its radius; the
// two agree when the scale is uniform. Transform 16 makes no exception here.
f32 BattleScene_GetParticipantModelRadiusScaled(const ActiveVorplin* participant) {
    return ActiveVorplin_GetModelDimensions(participant)->radius * participant->displayObject.scale.y;
}

// Twice the height over 50, so an unscaled height of 25 gives 1 and a height of 50 gives 2.
f32 ActiveVorplin_GetSizeRatio(const ActiveVorplin* participant) {
    return ActiveVorplin_GetModelDimensions(participant)->height * 2.0f / 50.0f;
}

f32 BattleAnim_GetSpeciesBaseScale(const ActiveVorplin* participant) {
    return ActiveVorplin_GetSizeRatio(participant) * participant->displayObject.scale.y;
}

void BattleScene_GetParticipantModelSizeScaled(const ActiveVorplin* participant, Vec3f* out) {
    const SpeciesModelDimensions* dimensions = ActiveVorplin_GetModelDimensions(participant);
    const Vec3f& scale = participant->displayObject.scale;
    // The depth takes the x scale, as the game sizes it.
    out->x = dimensions->radius * 2.0f / 50.0f * scale.x;
    out->y = dimensions->height * 2.0f / 50.0f * scale.y;
    out->z = dimensions->radius * 2.0f / 50.0f * scale.x;
}

f32 BattleScene_GetParticipantModelXOffset(const ActiveVorplin* participant) {
    return StandingX(participant->displayObject.objectType, SideOf(participant));
}

u8 BattleScene_GetMoveCueDefaultAnchor(const ActiveVorplin* participant) {
    return MoveCueOf(participant).defaultAnchor;
}

u8 BattleScene_GetMoveCueAlternateAnchor(const ActiveVorplin* participant) {
    return MoveCueOf(participant).alternateAnchor;
}

// Reads the fixed hit record, so unlike the move anchors it does not depend on the move used.
u8 BattleScene_GetHitCueDefaultAnchor(const ActiveVorplin* participant) {
    return CueOf(participant, BATTLE_CUE_HIT).defaultAnchor;
}

u8 BattleScene_GetHitCueAlternateAnchor(const ActiveVorplin* participant) {
    return CueOf(participant, BATTLE_CUE_HIT).alternateAnchor;
}

void ActiveVorplin_SetStateFlags(ActiveVorplin* participant, u16 flags) {
    participant->state.flags |= flags;
}

// Puts the body back on its standing spot, overwriting all three coordinates. The y is the table's
// `groundY` without any scaling, and the side must already be recorded for x and z to come out
// right.
void BattleScene_PositionParticipantModel(ActiveVorplin* participant) {
    const s32 model = participant->displayObject.objectType;
    const s32 side = SideOf(participant);
    Vec3f& position = participant->displayObject.position;
    position.x = StandingX(model, side);
    position.y = ActiveVorplin_GetModelDimensions(participant)->groundY;
    position.z = StandingZ(model, side);
}

void BattleScene_SetParticipantModelScale(ActiveVorplin* participant, f32 scale) {
    participant->displayObject.scale = {scale, scale, scale};
}

// Empty sides are skipped, so the call does nothing when no participants exist.
void BattleScene_SetCameraClipMaskBothSides(s16 value) {
    for (ActiveVorplin* participant : gBattleParticipants.activeVorplin) {
        if (participant != nullptr) {
            participant->state.cameraClipMask = value;
        }
    }
}

// The id also affects geometry: 16 makes the height and aim reads ignore the body's y scale from
// here on.
void ActiveVorplin_SetModelTransform(ActiveVorplin* participant, s32 id, s32 timer) {
    participant->modelTransformId = id;
    participant->modelTransformTimer = timer;
}

// Changes which roster the participant fights from. Neither the roster index nor the team member
// index moves with it, and a missing roster leaves the old one selected.
void ActiveVorplin_SelectTeamRoster(ActiveVorplin* participant, s32 teamMember) {
    TeamRoster* roster = TeamMemberOf(participant, teamMember);
    if (roster == nullptr) {
        Battle_ReportFault(BattleFault::RosterIndex, "battle: team member {} has no roster; the roster stays",
                           teamMember);
        return;
    }
    participant->teamRoster = roster;
}

void ActiveVorplin_SetTeamMemberIndex(ActiveVorplin* participant, s32 teamMember) {
    participant->state.teamMemberIndex = static_cast<u8>(teamMember);
}

// Moves the menu selection alone: the menu creature and nickname reads follow it, while the
// fighting roster and `teamMemberIndex` stay.
void ActiveVorplin_SetReplacementState(ActiveVorplin* participant, s32 teamMember) {
    participant->state.menuTeamMemberIndex = static_cast<u8>(teamMember);
}

void ActiveVorplin_SetController(ActiveVorplin* participant, Controller* controller) {
    participant->state.controller = controller;
}

// The thumbnail copies the state's indices, so the team member index has to be set before it.
// `rosterIndex` is taken as it stands; a caller that wants another creature sets it beforehand.
void BattleScene_RebindParticipantTeamMember(ActiveVorplin* participant, s32 teamMember) {
    ActiveVorplin_SelectTeamRoster(participant, teamMember);
    ActiveVorplin_SetTeamMemberIndex(participant, teamMember);
    participant->thumbnail.shownRosterIndex = participant->state.rosterIndex;
    participant->thumbnail.shownTeamMemberIndex = participant->state.teamMemberIndex;
}

} // extern "C"

namespace BattleParticipants {

// Drops the pointers without freeing what they point to; ownership of participants and cue buffers
// lies elsewhere.
void Reset() {
    gBattleParticipants = {};
}

} // namespace BattleParticipants
