/*
 * Holds the last screen picture read back and the behaviour a rendering API gets for calls it does
 * not override. These defaults either report that nothing was done or fall back on a call that
 * each backend must implement. The invalidation calls go through the renderer's hooks, which are
 * held weakly and so are locked before each use.
 */
#include "rastra/backends/GfxRenderingAPI.h"

#include "lumo/utils/StateRecords.h"

namespace Rastra {

ScreenPictureState gPortScreen;
// The constant exists for its initializer, which registers the state at start-up. It follows
// gPortScreen so that the object is constructed first.
[[maybe_unused]] const bool kScreenPictureRegistered = Lumo::StateRecords::Register("screen picture", gPortScreen);

void ScreenPicture::Reset() {
    gPortScreen = {};
}

bool GfxRenderingAPI::PrebuildShadersAsync(const std::vector<std::pair<uint64_t, uint64_t>>& ids) {
    return false;
}

float GfxRenderingAPI::ShaderPrebuildProgress() {
    // Reports completion, since the default prebuild starts no work to wait for.
    return 1.0f;
}

std::string GfxRenderingAPI::ShaderCacheStats() {
    return "";
}

void GfxRenderingAPI::CopyFramebufferInStream(int streamFb, int dstFb, int srcFb, int w, int h) {
    // Copies the w x h area at the origin to the same place without scaling; streamFb plays no
    // part here.
    CopyFramebuffer(dstFb, srcFb, 0, 0, w, h, 0, 0, w, h);
}

// Both real backends override these two; the base keeps the contract's visible part.
void GfxRenderingAPI::ClearDepthRegion(int x, int y, int w, int h) {}

bool GfxRenderingAPI::ClearFramebufferColor(float r, float g, float b, float a) {
    return false;
}

void* GfxRenderingAPI::BeginReadFramebuffer(int fbId, uint32_t width, uint32_t height) {
    // Only the request is recorded here; the pixels are read in FinishReadFramebuffer, so the
    // result shows the framebuffer as it is then. The token belongs to the caller until that call
    // deletes it, so it must be finished exactly once. A backend that overrides one of the pair
    // must override both, because the token's type is shared.
    return new DeferredRead{fbId, width, height};
}

void GfxRenderingAPI::FinishReadFramebuffer(void* token, uint16_t* rgba16Buf) {
    // A null token leaves the output buffer untouched.
    if (token == nullptr) {
        return;
    }
    auto* read = static_cast<DeferredRead*>(token);
    ReadFramebufferToCPU(read->fbId, read->width, read->height, rgba16Buf);
    delete read;
}

void GfxRenderingAPI::SetFramebufferReadback(int fbId) {}

void* GfxRenderingAPI::GetFramebufferTextureIdNearest(int fbId) {
    return GetFramebufferTextureId(fbId);
}

void GfxRenderingAPI::UseNearestSamplingForImGui() {}

bool GfxRenderingAPI::KeepScreen() {
    return false;
}

bool GfxRenderingAPI::PresentKeptScreen(uint32_t, uint32_t) {
    return false;
}

void GfxRenderingAPI::DropKeptScreen() {}

void GfxRenderingAPI::InvalidatePrograms() {
    const auto hooks = mRendererHooks.lock();
    if (hooks && hooks->ProgramsInvalid) {
        // The hook is expected to clear the program cache itself, so the API clears it directly
        // only when no hook can be called.
        hooks->ProgramsInvalid();
    } else {
        ClearShaderCache();
    }
}

void GfxRenderingAPI::InvalidateTextures() {
    const auto hooks = mRendererHooks.lock();
    if (hooks && hooks->TexturesInvalid) {
        hooks->TexturesInvalid();
    }
}

const char* GfxRenderingAPI::CustomShaderName(int16_t id) const {
    const auto hooks = mRendererHooks.lock();
    // Null means either that no renderer can be asked or that it knows no name for the id.
    return hooks && hooks->CustomShaderName ? hooks->CustomShaderName(id) : nullptr;
}

} // namespace Rastra
