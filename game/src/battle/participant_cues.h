#ifndef GAME_BATTLE_PARTICIPANT_CUES_H
#define GAME_BATTLE_PARTICIPANT_CUES_H

/* What the participants' models, cameras and thumbnails share with the move animation: the presentation's state
 * flags, the species' presentation data read with the model (cue record, placement record, asset words), the cue
 * lookups, the model's busy test and event-track starts, the model swap requests and the thumbnail switches. The
 * move animation (move_anim/) defines them; a cue index or table index from the ROM or the session is checked
 * (logged once). Game-state thread only. */

#include "game/battle/participants.h"
#include "game/records/session_context.h"

#ifdef __cplusplus
#include <algorithm>
#include <cstring>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* State flags of the presentation. */
enum {
    VORPLIN_FLAG_SLEEP_SHOWN = 0x0001,
    VORPLIN_FLAG_FROZEN_SHOWN = 0x0002,
    VORPLIN_FLAG_RAISED = 0x0004,
    VORPLIN_FLAG_HEIGHT_CHANGED = 0x0008,
    VORPLIN_FLAG_STATUS2_REQUESTED = 0x0040,
    VORPLIN_FLAG_STATUS2_RUNNING = 0x0080,
    VORPLIN_FLAG_KEEP_UNLIT = 0x0100,
    VORPLIN_FLAG_AIRBORNE = 0x0200,
    VORPLIN_FLAG_AIRBORNE_ACTION = 0x0400,
    VORPLIN_FLAG_UNDERGROUND = 0x4000
};
/* Node render flags. */
#define VORPLIN_RENDER_LIT 0x20
#define VORPLIN_RENDER_ROCK 0x02
/* Event track states. */
enum { EVENT_TRACK_NONE = 0, EVENT_TRACK_REPLACEABLE = 1, EVENT_TRACK_HELD = 2 };
#define BATTLE_CUE_SECOND_IDLE 166
#define BATTLE_CUE_FAINT 167
#define BATTLE_CUE_COLLAPSE 177
#define BATTLE_CUE_NO_TRACK 255
#define BATTLE_CUE_WAIT_FOR_MODEL 255
/* Byte 2025 of the cue record: the track played on waking. */
#define BATTLE_CUE_WAKING_TRACK_BYTE 1

/* ---- Species presentation data ---- */

/* The species data segment's place in the ROM, and its tables. */
#define SPECIES_SEGMENT_ROM 0x434C00u
#define SPECIES_TRANSFORM_TABLE 0x4EDA8u
#define SPECIES_ASSET_WORD_TABLE 0x50228u
/* What one cue read takes: more than the 2026-byte record, rounded up by the DMA to 16 bytes. */
#define SPECIES_CUE_READ_BYTES 2068
#define SPECIES_CUE_BUFFER_BYTES 2080
#define SPECIES_MIRROR_BY_SIDE 255

/* The species' placement: 32 bytes, big-endian in the ROM. */
typedef struct SpeciesModelTransform {
    Vec3f coordinates; /* x camera distance, y aim height offset, z aim sideways offset */
    s16 rotationX;
    s16 rotationY;
    s16 mirrorBySide; /* 255: mirror by side; else side 1 takes record mirrorBySide - 2 */
    u16 idleTimer;
    u8 unused[12];
} SpeciesModelTransform;

#define SPECIES_CUE_RECORD_OFFSETS 160
/* By model number - 1: the cue record's offset in the species segment in the low 24 bits (main image data). */
extern u32 gSpeciesCueRecordOffsets[SPECIES_CUE_RECORD_OFFSETS];

/* Reads the three records of the participant's model into its side's buffers. A table index or a record outside
 * the ROM leaves that buffer zeroed (logged once). */
void ActiveVorplin_LoadSpeciesModelAssets(ActiveVorplin* participant);
/* One placement record from ROM order to host order: words at 0, 4, 8, then the 16-bit values at 12 to 18. */
void Port_SwapSpeciesModelTransform(SpeciesModelTransform* record);

/* ---- Cues ---- */

/* Cue `index` of the participant's side record; an empty cue (no track, waiting on the model) for an index
 * outside 0 to 183 or no record. */
const MovePresentationCue* BattleScene_GetCue(const ActiveVorplin* participant, s32 index);
/* The cue of p's used move (index `usedMove` - 1) in p's own record, and in the record of `owner`. */
const MovePresentationCue* BattleScene_GetMoveCue(const ActiveVorplin* participant);
const MovePresentationCue* BattleScene_GetMoveCueOf(const ActiveVorplin* owner, s32 move);
/* The other participant. */
ActiveVorplin* BattleScene_GetOtherParticipant(const ActiveVorplin* participant);
/* The roster creature the thumbnail shows (its HP and status decide condition effects), or null. */
BattleCrin* BattleScene_GetShownCrin(const ActiveVorplin* participant);
/* Animation `id` from frame `frame` on the body (frame 0: from the start). */
void BattleScene_StartBodyAnimation(ActiveVorplin* participant, s32 id, s32 frame);

/* ---- The model ---- */

s32 BattleAnim_IsModelBusy(const ActiveVorplin* participant);
s32 BattleAnim_IsAssetLoadBusy(const ActiveVorplin* participant);
void BattleAnim_SwapToMove164Model(ActiveVorplin* participant);
void BattleAnim_RestoreDisplayModel(ActiveVorplin* participant);

/* ---- Event tracks ---- */

void BattleScene_StartEventTrack(ActiveVorplin* participant, s32 track, s32 frame, s32 trackState);
void BattleAnim_StartCueEventTrack(ActiveVorplin* participant, s32 cue, s32 trackState);
void BattleAnim_SetModelEventTrackFromRow(ActiveVorplin* participant, s32 cue);
s32 BattleAnim_TrySetModelEventTrackFromRow(ActiveVorplin* participant, s32 cue, s32 trackState);

/* ---- Thumbnails ---- */

void ActiveVorplin_ShowThumbnail(ActiveVorplin* participant);
void ActiveVorplin_HideThumbnail(ActiveVorplin* participant);
void BattleThumbnail_SetBothOwnerIdleFlags(void);
void BattleThumbnail_ClearBothOwnerIdleFlags(void);
void BattleThumbnail_SetFlagToUpdateVorplinThumbnail(CameraNode* camera);
void BattleThumbnail_TriggerOwnerModelAnimation(ActiveVorplin* participant);

/* The thumbnail camera's framing constants of a side (ROM battle data). */
typedef struct SideThumbnailSettings {
    s16 viewportX;
    s16 viewportY;
    u16 viewportWidth;
    u8 unused6[2];
    f32 verticalFieldOfView;
    f32 nearPlane;
    f32 farPlane;
    s16 side;
    u8 unused22[2];
} SideThumbnailSettings;
/* Battle data (the data lifting fills it; tests stand in for it); not run state. */
extern SideThumbnailSettings sSideThumbnailSettings[BATTLE_SIDES];
void BattleThumbnail_LoadOwnerCameraFramingConstants(ActiveVorplin* participant);

#ifdef __cplusplus
}

static_assert(sizeof(SpeciesModelTransform) == 32, "the placement record is 32 bytes");

/* Each side's cue buffer (`gBattleParticipants.sideBattleCues` points into it), placement record and asset words,
 * read from the ROM when a participant loads; in one record so that the game's reset leaves none of an old battle. */
struct SpeciesAssetsState {
    /* The side buffers the ROM's pointers name; a cue read is the record and more, as the game reads it. */
    alignas(16) u8 speciesCueBuffers[BATTLE_SIDES][SPECIES_CUE_BUFFER_BYTES] = {};
    alignas(16) SpeciesModelTransform speciesTransforms[BATTLE_SIDES] = {};
    SpeciesModelTransform* sidePresentationTransform[BATTLE_SIDES] = {}; /* each side's entry of the above */
    u32 sideModelAssetWords[BATTLE_SIDES][4] = {};

    bool operator==(const SpeciesAssetsState& o) const {
        // The placement record has no padding (see above): its bytes compare.
        return std::memcmp(speciesCueBuffers, o.speciesCueBuffers, sizeof speciesCueBuffers) == 0 &&
               std::memcmp(speciesTransforms, o.speciesTransforms, sizeof speciesTransforms) == 0 &&
               std::ranges::equal(sidePresentationTransform, o.sidePresentationTransform) &&
               std::memcmp(sideModelAssetWords, o.sideModelAssetWords, sizeof sideModelAssetWords) == 0;
    }
};
extern SpeciesAssetsState gSpeciesAssets;

namespace SpeciesAssets {
// The side buffers attached and zeroed, as at a battle's start.
void Reset();
// The record as at program start, nothing attached: the game's reset.
void ResetModule();
} // namespace SpeciesAssets
#endif

#endif
