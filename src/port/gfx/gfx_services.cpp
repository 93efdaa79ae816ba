#include "port/gfx/gfx_services.h"

void Port::GfxServices::Reset() {
    Rastra::ResetRenderTargetsForTesting();
    Rastra::ClearWordRangesForTesting();
    GfxTranslate::Reset();
}
