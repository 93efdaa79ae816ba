/*
 * Supplies bodies for drawing, framebuffer and render-target calls so the interpreter can run a
 * list with no pixels resulting from them. Most bodies are empty, and the ones that do something
 * only store an image address or clear the pending offscreen address. Because the lookup reports a
 * miss and output parameters are never written, callers must work from return values and their own
 * initial values.
 */
#include "rastra/interpreter/LaterHooks.h"

#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/RunFlags.h"

// Minimal bodies of the operations that the framebuffer, rectangle and replay work fills in. They keep
// the interpreter's state consistent (change flags, stored fields) without drawing anything.
namespace Rastra {

void RectRecordsRunStart(bool lastRunExact) {}

void RttFinishIfPending(const void* p, size_t n) {}

bool FrameRepaintsScreen(const RastraGfx* list) {
    return false;
}

// Reports a miss for any address and leaves `hit` unwritten, so its contents mean nothing after
// the call.
bool Interpreter::RttLookup(const uint8_t* addr, RttHit* hit) {
    return false;
}

void Interpreter::RttFinishReadbacks() {}

// Clearing the address drops the pending request without creating a target; `height` is not used.
void Interpreter::CreatePendingRenderTarget(uint32_t height) {
    sPendingOffscreenAddr = 0;
}

// Keeps only the address; format, size and width are dropped here.
void Interpreter::GfxDpSetColorImage(uint32_t format, uint32_t size, uint32_t width, void* address) {
    mZdp->color_image_address = address;
}

void Interpreter::GfxDpSetDepthImage(void* address) {
    mZdp->z_buf_address = address;
}

void Interpreter::SetFramebuffer(int fb) {}

void Interpreter::ResetFramebuffer() {}

// `hasCopiedPtr` is left as the caller set it, even when `once` is true.
void Interpreter::CopyFramebuffer(int fbDst, int fbSrc, bool once, bool* hasCopiedPtr) {}

void Interpreter::ReadFramebuffer(int fb, bool swapBytes, uint16_t* rgba16, uint32_t width, uint32_t height) {}

void Interpreter::GfxDpTextureRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t uls,
                                        int16_t ult, int16_t dsdx, int16_t dtdy, bool flip) {}

void Interpreter::GfxDpImageRectangle(uint8_t tile, int16_t w, int16_t h, int16_t ulx, int16_t uly, int16_t uls,
                                      int16_t ult, int16_t lrx, int16_t lry, int16_t lrs, int16_t lrt) {}

void Interpreter::GfxDpFillRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {}

void Interpreter::GfxsprastraexBg1cyc(const void* bg) {}

void Interpreter::GfxsprastraexBgCopy(const void* bg) {}

void Interpreter::GfxsprastraexObjRectangle(const void* sprite) {}

void Interpreter::SetTileSizeInterp(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {}

void Interpreter::SetTileSizeLerp(uint8_t tile, const uint32_t start[4], const uint32_t end[4]) {}

} // namespace Rastra
