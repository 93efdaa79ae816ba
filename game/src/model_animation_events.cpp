/*
 * Answers the renderer's questions about transform curves and event tracks with neutral values: no
 * channels, no tracks, unit scale, and zero rotation and translation. The binding, speed and frame
 * calls ignore their arguments and leave the display object untouched. The two advance functions
 * are the ones that read their argument, and they return the stored position without moving it.
 */
#include "model_animation_events.h"

// Both contexts start zeroed, so active is 0, and no function here opens them.
ModelAnimCurveContext D_800AC690 = {};
ModelAnimEventContext D_800AC6A8 = {};
int gAnimCurveRaw = 0;
int gAnimEventRaw = 0;

extern "C" {

void ModelAnim_BeginCurveContext(TransformAnimState* /*state*/, s32 /*advance*/) {}

void ModelAnim_PrepareEventTrackRender(EventTrackState* /*track*/, s32 /*advance*/) {}

// A count of 0 means that a loop over the channels runs no iterations.
u16 ModelAnim_GetChannelCount(const ModelAnimCurveContext* /*context*/) {
    return 0;
}

f32 ModelAnim_EvaluateScaleChannel(ModelAnimCurveContext* /*context*/, s32 /*channel*/) {
    // Scale multiplies, so its neutral value is 1; a 0 here would collapse the part.
    return 1.0f;
}

s16 ModelAnim_EvaluateRotationChannel(ModelAnimCurveContext* /*context*/, s32 /*channel*/) {
    return 0;
}

f32 ModelAnim_EvaluateTranslationChannel(ModelAnimCurveContext* /*context*/, s32 /*channel*/) {
    return 0.0f;
}

u16 ModelAnim_GetEventTrackCount(const ModelAnimEventContext* /*context*/) {
    return 0;
}

// The table is not read, so it may be null.
s32 ModelAnim_ResolveEventIndex(s32 /*frame*/, const void* /*table*/, s32 /*track*/) {
    return 0;
}

} // extern "C"

extern "C" {

const void* ModelAnim_GetAnimationRecord(DisplayObject*, s32) {
    return nullptr;
}

s32 ModelAnim_SetAnimation(DisplayObject*, s32) {
    return 0;
}

s32 ModelAnim_SetEventTrack(DisplayObject*, s32) {
    return 0;
}

void ModelAnim_ClearTransformChannel(DisplayObject*) {}

s32 ModelAnim_BindTransformCurve(DisplayObject*, s32, uintptr_t, s32) {
    return 0;
}

s32 ModelAnim_SetSpeed(DisplayObject*, s32) {
    return 0;
}

void ModelAnim_SetFrame(DisplayObject*, s32) {}

s32 ModelAnim_HasCrossedFrame(DisplayObject*, s32) {
    return 0;
}

s32 ModelAnim_IsAnimationDone(DisplayObject*) {
    return 0;
}

s32 ModelAnim_IsFinished(DisplayObject*) {
    return 0;
}

void ModelAnim_ClearEventTrack(DisplayObject*) {}

s32 ModelAnim_BindEventTrack(DisplayObject*, s32, uintptr_t) {
    return 0;
}

void ModelAnim_SetEventFrame(DisplayObject*, s32) {}

s32 ModelAnim_IsEventFrame(DisplayObject*, s32) {
    return 0;
}

s32 ModelAnim_IsEventTrackNearEnd(DisplayObject*) {
    return 0;
}

s32 ModelAnim_IsEventTrackDone(DisplayObject*) {
    return 0;
}

// state is dereferenced and must not be null; repeated calls return the same frame until something
// else changes frameFixed.
s32 ModelAnim_AdvanceCurveFrame(TransformAnimState* state) {
    return state->frameFixed;
}

s32 ModelAnim_AdvanceEventFrame(EventTrackState* track) {
    return track->frame;
}

} // extern "C"

namespace ModelAnimation {

void Reset() {}

} // namespace ModelAnimation
