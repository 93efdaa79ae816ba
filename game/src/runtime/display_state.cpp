#include "game/runtime/display_state.h"

#include "lumo/utils/StateRecords.h"

// Read by most of the drawing under this one name, so registered alone rather than moved into the stage loader's
// record; StageLoader::Reset sets it back.
StageContext* stage = nullptr;
[[maybe_unused]] const bool kCurrentStageRegistered =
    Lumo::StateRecords::Register("stage loader, current stage", stage);

extern "C" {

StageContext* StageContext_GetCurrent(void) {
    return stage;
}

struct GfxImage* StageContext_GetCurrentImage(void) {
    if (stage == nullptr || stage->renderTargetIndex < 0 || stage->renderTargetIndex >= STAGE_MAX_TARGETS) {
        return nullptr;
    }
    return stage->renderTargets[stage->renderTargetIndex];
}

s32 StageContext_IsHighResolution(void) {
    return stage != nullptr && stage->zoom == 1 ? 1 : 0;
}

s32 Stage_ClipRectToClearArea(s32* x1, s32* y1, s32* x2, s32* y2) {
    if (stage == nullptr) {
        return 0;
    }
    *x1 = *x1 > stage->clearLeft ? *x1 : stage->clearLeft;
    *y1 = *y1 > stage->clearTop ? *y1 : stage->clearTop;
    *x2 = *x2 < stage->clearRight ? *x2 : stage->clearRight;
    *y2 = *y2 < stage->clearBottom ? *y2 : stage->clearBottom;
    return *x2 >= *x1 && *y2 >= *y1 ? 1 : 0;
}

} // extern "C"
