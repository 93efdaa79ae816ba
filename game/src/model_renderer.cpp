#include "model_renderer.h"

extern "C" {

void ModelAnim_UpdateDisplayObjectAnimation(s32 /*effectSlot*/) {}

void ModelAnim_FinalizeDisplayObjectAnimation(s32 /*effectSlot*/, s32 /*objectType*/) {}

} // extern "C"
