/*
 * Resets the renderer's records first, then the translator and its caches.
 */
#include "port/gfx/gfx_services.h"

void Port::GfxServices::Reset() {
    Rastra::RenderTargets::Reset();
    Rastra::WordArrays::Reset();
    GfxTranslate::Reset();
}
