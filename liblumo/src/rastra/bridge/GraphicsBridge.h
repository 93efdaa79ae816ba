#pragma once

// The renderer window under plain functions, for the port and the game, which hold no framework context.

#include <stdint.h>

#ifdef __cplusplus
#include <memory>

namespace Rastra {
class RastraWindow;
}

// The renderer window the plain functions below forward to. Set once by the port shell at the end of start-up;
// without one, every function does nothing and the depth reads 0.
void GfxSetRastraWindow(std::shared_ptr<Rastra::RastraWindow> window);
std::shared_ptr<Rastra::RastraWindow> GfxGetRastraWindow();

extern "C" {
#endif

/* The console picture size the renderer scales from. Main thread. */
void GfxSetNativeDimensions(uint32_t width, uint32_t height);
/* Depth at a point of the console picture; prepared points are read together at the next GfxGetPixelDepth. */
void GfxGetPixelDepthPrepare(float x, float y);
uint16_t GfxGetPixelDepth(float x, float y);

#ifdef __cplusplus
}
#endif
