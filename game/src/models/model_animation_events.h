#ifndef GAME_MODEL_ANIMATION_EVENTS_H
#define GAME_MODEL_ANIMATION_EVENTS_H

/* Transform animations and event tracks of display objects. A display object plays at most one of each, bound by
 * id from its model's animation bank; both step at most once per render frame (D_80060484). While an object is
 * drawn it opens one curve context and one event context, read by the animated parts and materials beneath it.
 * Track records come either as raw console bytes (big-endian, read with swapping) or in host byte order. Game
 * threads only, one at a time. */

#include "game/scene/geo_node.h"
#include "game/scene/geo_render.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Track records ---- */

#define ANIM_FLAG_HOLD 0x0002             /* hold at the ends instead of looping */
#define ANIM_FLAG_WIDE_TRANSLATION 0x0004 /* 16-bit translations instead of packed 12-bit ones */

/* 28 bytes in both forms; the four addresses are console addresses. */
typedef struct TransformAnimData {
    s16 flags;
    u8 reserved[2];
    s16 startFrame;
    s16 loopStart;
    u16 channelCount;
    u16 endFrame; /* one past the last frame */
    u32 channelTable;
    u32 scaleData;
    u32 rotationData;
    u32 translationData;
} TransformAnimData;

/* 10 bytes. A key count of 1 makes the index field the constant value itself. */
typedef struct {
    u8 scaleKeyCount;
    u8 rotationKeyCount;
    u8 translationKeyCount;
    u8 unused;
    u16 scaleIndex;
    u16 rotationIndex;
    u16 translationIndex;
} ModelAnimChannel;

typedef struct {
    u16 count;
    u16 index;
} EventTrackEntry;

/* The host form; the console form has u32 console addresses at offsets 12 and 16 instead of the pointers. */
typedef struct EventTrackData {
    s16 flags;
    u8 reserved[2];
    s16 startFrame;
    s16 loopStart;
    u16 trackCount;
    u16 endFrame;
    const EventTrackEntry* trackTable;
    const u8* frameValues;
} EventTrackData;

/* ---- Render-time contexts ---- */

typedef struct ModelAnimCurveContext {
    u8 active;
    u8 wideTranslation;
    s16 frame;
    struct TransformAnimData* data;
    const void* channels;
    const void* scaleValues;
    const void* rotationValues;
    const void* translationValues;
    bool operator==(const ModelAnimCurveContext&) const = default;
} ModelAnimCurveContext;

typedef struct ModelAnimEventContext {
    u8 active;
    s16 frame;
    struct EventTrackData* data;
    const void* trackTable;
    const u8* frameValues;
    bool operator==(const ModelAnimEventContext&) const = default;
} ModelAnimEventContext;

/* The value arrays of the last context read, with their extents, so that a key index of the game's data that runs
 * past its array reads nothing instead of memory beyond it. */
typedef struct ModelAnimExtents {
    const void* arrays[4] = {};
    size_t bytes[4] = {};
    bool reportedKeyOutside = false;
    bool operator==(const ModelAnimExtents&) const = default;
} ModelAnimExtents;

struct ModelAnimationState {
    ModelAnimCurveContext D_800AC690 = {}; /* the curve context of the object being drawn */
    ModelAnimEventContext D_800AC6A8 = {}; /* the event context of the object being drawn */
    int animCurveRaw = 0;                  /* 1 when the bound curve data is raw console bytes */
    int animEventRaw = 0;
    ModelAnimExtents extents{};
    bool operator==(const ModelAnimationState&) const = default;
};
extern ModelAnimationState gModelAnimation;

/* ---- Binding and queries on a display object ---- */

/* The object's model header (console form: its transform and event track tables are read from it), from its
 * model's fragment asked with `arg`; null object: the display object being drawn. Null when there is no model,
 * fragment or header. */
const void* ModelAnim_GetAnimationRecord(DisplayObject* object, s32 arg);
/* -1 clears and returns 0; 1 when track `id` of the bank was bound at speed 1.0, else 0 and nothing changes. */
s32 ModelAnim_SetAnimation(DisplayObject* object, s32 id);
s32 ModelAnim_SetEventTrack(DisplayObject* object, s32 id);
void ModelAnim_ClearTransformChannel(DisplayObject* object);
/* The same id and data keep the frame; either way the speed is taken. Returns the whole frame. */
s32 ModelAnim_BindTransformCurve(DisplayObject* object, s32 id, uintptr_t address, s32 speed);
s32 ModelAnim_SetSpeed(DisplayObject* object, s32 speed);
/* The next step lands on frame n. */
void ModelAnim_SetFrame(DisplayObject* object, s32 n);
s32 ModelAnim_HasCrossedFrame(DisplayObject* object, s32 n);
s32 ModelAnim_IsAnimationDone(DisplayObject* object);
s32 ModelAnim_IsFinished(DisplayObject* object);
void ModelAnim_ClearEventTrack(DisplayObject* object);
s32 ModelAnim_BindEventTrack(DisplayObject* object, s32 id, uintptr_t address);
void ModelAnim_SetEventFrame(DisplayObject* object, s32 n);
s32 ModelAnim_IsEventFrame(DisplayObject* object, s32 n);
s32 ModelAnim_IsEventTrackNearEnd(DisplayObject* object);
s32 ModelAnim_IsEventTrackDone(DisplayObject* object);

/* ---- Render-time functions ---- */

void ModelAnim_BeginCurveContext(TransformAnimState* state, s32 advance);
/* The next 16.16 frame, not stored; unchanged when the state already stepped this render frame. */
s32 ModelAnim_AdvanceCurveFrame(TransformAnimState* state);
u16 ModelAnim_GetChannelCount(const ModelAnimCurveContext* context);
/* The raw scale value (1000 is 1.0), a binary angle and a translation, at the context's frame. */
f32 ModelAnim_EvaluateScaleChannel(ModelAnimCurveContext* context, s32 channel);
s16 ModelAnim_EvaluateRotationChannel(ModelAnimCurveContext* context, s32 channel);
f32 ModelAnim_EvaluateTranslationChannel(ModelAnimCurveContext* context, s32 channel);
void ModelAnim_PrepareEventTrackRender(EventTrackState* track, s32 advance);
s32 ModelAnim_AdvanceEventFrame(EventTrackState* track);
u16 ModelAnim_GetEventTrackCount(const ModelAnimEventContext* context);
/* The value index of `track` at `frame`: its last key past the end. */
s32 ModelAnim_ResolveEventIndex(s32 frame, const void* table, s32 track);
/* The frame value of `track` at the context's frame; -1 when the context is closed or the track or its value lies
 * outside the data. */
s32 ModelAnim_GetEventValue(const ModelAnimEventContext* context, s32 track);

#ifdef __cplusplus
}

namespace ModelAnimation {

// What the scene renderer asks of the animation for display objects, animated parts and materials.
const GeoModelNodeKinds* NodeKinds();

// Both contexts closed, as at program start.
void Reset();

} // namespace ModelAnimation
#endif

#endif
