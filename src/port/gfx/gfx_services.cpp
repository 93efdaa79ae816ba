#include "port/gfx/gfx_services.h"

namespace Port {

void ResetGfxServicesForTesting() {
    Rastra::ResetRenderTargetsForTesting();
    Rastra::ClearWordRangesForTesting();
    Port_GfxTranslateResetForTesting();
}

} // namespace Port
