#ifndef GAME_MODEL_ANIMATION_EVENTS_H
#define GAME_MODEL_ANIMATION_EVENTS_H

/* Transform animations and event tracks of display objects, as the renderer reads them while it draws an object:
 * one curve context and one event context, opened by the object and read by the parts and materials beneath it.
 * Not built yet: binding is not there, so no context is ever opened and every part keeps its own transform. */

#include "geo_node.h"
#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    u8 active;
    u8 wideTranslation;
    s16 frame;
    struct TransformAnimData* data;
    const void* channels;
    const void* scaleValues;
    const void* rotationValues;
    const void* translationValues;
} ModelAnimCurveContext;

typedef struct {
    u8 active;
    s16 frame;
    struct EventTrackData* data;
    const void* trackTable;
    const u8* frameValues;
} ModelAnimEventContext;

extern ModelAnimCurveContext D_800AC690;
extern ModelAnimEventContext D_800AC6A8;
extern int gAnimCurveRaw;
extern int gAnimEventRaw;

/* ---- Render-time functions ---- */
void ModelAnim_BeginCurveContext(TransformAnimState* state, s32 advance);
void ModelAnim_PrepareEventTrackRender(EventTrackState* track, s32 advance);
u16 ModelAnim_GetChannelCount(const ModelAnimCurveContext* context);
f32 ModelAnim_EvaluateScaleChannel(ModelAnimCurveContext* context, s32 channel);
s16 ModelAnim_EvaluateRotationChannel(ModelAnimCurveContext* context, s32 channel);
f32 ModelAnim_EvaluateTranslationChannel(ModelAnimCurveContext* context, s32 channel);
u16 ModelAnim_GetEventTrackCount(const ModelAnimEventContext* context);
s32 ModelAnim_ResolveEventIndex(s32 frame, const void* table, s32 track);

#ifdef __cplusplus
}
#endif

#endif
