#include "model_animation_events.h"

ModelAnimCurveContext D_800AC690 = {};
ModelAnimEventContext D_800AC6A8 = {};
int gAnimCurveRaw = 0;
int gAnimEventRaw = 0;

extern "C" {

void ModelAnim_BeginCurveContext(TransformAnimState* /*state*/, s32 /*advance*/) {}

void ModelAnim_PrepareEventTrackRender(EventTrackState* /*track*/, s32 /*advance*/) {}

u16 ModelAnim_GetChannelCount(const ModelAnimCurveContext* /*context*/) {
    return 0;
}

f32 ModelAnim_EvaluateScaleChannel(ModelAnimCurveContext* /*context*/, s32 /*channel*/) {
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

s32 ModelAnim_ResolveEventIndex(s32 /*frame*/, const void* /*table*/, s32 /*track*/) {
    return 0;
}

} // extern "C"
