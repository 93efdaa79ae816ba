/*
 * A rendering backend that draws nothing and keeps just enough state to answer its caller. Every
 * method calls Count() first, and most do nothing more. Shader programs are decoded from their ids
 * and owned by mPrograms, textures and framebuffers are bare running numbers, and the selected
 * framebuffer feeds back into the clip parameters.
 */
#include "rastra/backends/gfx_null/GfxRenderingAPINull.h"

#include "rastra/backends/common/ShaderFeatures.h"

namespace Rastra {

const char* GfxRenderingAPINull::GetName() {
    Count();
    return "Null";
}

int GfxRenderingAPINull::GetMaxTextureSize() {
    Count();
    return mMaxTextureSize;
}

// When following the framebuffer, the depth range still comes from mClip, but the Y direction is
// the one last given to UpdateFramebufferParameters for the framebuffer selected by
// StartDrawToFramebuffer.
GfxClipParameters GfxRenderingAPINull::GetClipParameters() {
    Count();
    return mClipFollowsFramebuffer ? GfxClipParameters{mClip.z_is_from_0_to_1, mFbInvertY[mCurrentFb]} : mClip;
}

void GfxRenderingAPINull::UnloadShader(ShaderProgram*) {
    Count();
}

void GfxRenderingAPINull::LoadShader(ShaderProgram*) {
    Count();
}

// Destroys the programs, so pointers handed out by CreateAndLoadNewShader or LookupShader must not
// be used afterwards.
void GfxRenderingAPINull::ClearShaderCache() {
    Count();
    mPrograms.clear();
}

// Decodes the ids and keeps only what ShaderGetInfo reports. Creating the same pair again replaces
// the earlier program and invalidates its pointer, so callers should try LookupShader first.
ShaderProgram* GfxRenderingAPINull::CreateAndLoadNewShader(uint64_t shader_id0, uint64_t shader_id1) {
    Count();
    CCFeatures f;
    gfx_cc_get_features(shader_id0, shader_id1, &f);
    auto prg = std::make_unique<NullProgram>(
        NullProgram{shader_id0, shader_id1, static_cast<uint8_t>(f.numInputs), {f.usedTextures[0], f.usedTextures[1]}});
    auto* raw = prg.get();
    mPrograms[{shader_id0, shader_id1}] = std::move(prg);
    // ShaderProgram serves only as an opaque handle here; ShaderGetInfo casts it back to
    // NullProgram, so it must be given pointers made by this class.
    return reinterpret_cast<ShaderProgram*>(raw);
}

ShaderProgram* GfxRenderingAPINull::LookupShader(uint64_t shader_id0, uint64_t shader_id1) {
    Count();
    const auto it = mPrograms.find({shader_id0, shader_id1});
    return it == mPrograms.end() ? nullptr : reinterpret_cast<ShaderProgram*>(it->second.get());
}

// A null program reports no inputs and no textures.
void GfxRenderingAPINull::ShaderGetInfo(ShaderProgram* prg, uint8_t* numInputs, bool usedTextures[2]) {
    Count();
    const auto* p = reinterpret_cast<const NullProgram*>(prg);
    *numInputs = p != nullptr ? p->numInputs : 0;
    usedTextures[0] = p != nullptr && p->usedTextures[0];
    usedTextures[1] = p != nullptr && p->usedTextures[1];
    // Zero or more overrides the program's own answer, even for a null program, and marks both
    // textures as used; a negative value leaves the answer alone.
    if (mForcedInputs >= 0) {
        *numInputs = static_cast<uint8_t>(mForcedInputs);
        usedTextures[0] = usedTextures[1] = true;
    }
}

// Numbers are handed out in sequence and not reused, as DeleteTexture gives nothing back.
uint32_t GfxRenderingAPINull::NewTexture() {
    Count();
    return mNextTexture++;
}

void GfxRenderingAPINull::SelectTexture(int, uint32_t) {
    Count();
}

void GfxRenderingAPINull::UploadTexture(const uint8_t*, uint32_t, uint32_t) {
    Count();
}

void GfxRenderingAPINull::SetSamplerParameters(int, bool, uint32_t, uint32_t) {
    Count();
}

void GfxRenderingAPINull::SetDepthTestAndMask(bool, bool) {
    Count();
}

void GfxRenderingAPINull::SetZmodeDecal(bool) {
    Count();
}

void GfxRenderingAPINull::SetViewport(int, int, int, int) {
    Count();
}

void GfxRenderingAPINull::SetScissor(int, int, int, int) {
    Count();
}

void GfxRenderingAPINull::SetUseAlpha(bool) {
    Count();
}

// Adds up the triangle count the caller states; the vertex buffer is not read.
void GfxRenderingAPINull::DrawTriangles(float*, size_t, size_t buf_vbo_num_tris) {
    Count();
    mTrianglesDrawn += buf_vbo_num_tris;
}

void GfxRenderingAPINull::Init() {
    Count();
}

void GfxRenderingAPINull::OnResize() {
    Count();
}

void GfxRenderingAPINull::StartFrame() {
    Count();
}

void GfxRenderingAPINull::EndFrame() {
    Count();
}

void GfxRenderingAPINull::FinishRender() {
    Count();
}

int GfxRenderingAPINull::CreateFramebuffer() {
    Count();
    return mNextFb++;
}

// Only the Y inversion is remembered, for GetClipParameters; size and the other settings are
// dropped.
void GfxRenderingAPINull::UpdateFramebufferParameters(int fb_id, uint32_t, uint32_t, uint32_t, bool opengl_invertY,
                                                      bool, bool, bool) {
    Count();
    mFbInvertY[fb_id] = opengl_invertY;
}

void GfxRenderingAPINull::StartDrawToFramebuffer(int fb_id, float) {
    Count();
    mCurrentFb = fb_id;
}

void GfxRenderingAPINull::CopyFramebuffer(int, int, int, int, int, int, int, int, int, int) {
    Count();
}

void GfxRenderingAPINull::ClearFramebuffer(bool, bool) {
    Count();
}

void GfxRenderingAPINull::InitializeFramebuffer(int, uint32_t, uint32_t, const uint8_t*) {
    Count();
}

// Leaves the caller's buffer untouched, so it holds whatever it held before.
void GfxRenderingAPINull::ReadFramebufferToCPU(int, uint32_t, uint32_t, uint16_t*) {
    Count();
}

void GfxRenderingAPINull::ResolveMSAAColorBuffer(int, int) {
    Count();
}

// The result is empty whichever coordinates are asked for, so callers must cope with a coordinate
// that is absent.
PixelDepthMap GfxRenderingAPINull::GetPixelDepth(int, const std::set<std::pair<float, float>>&) {
    Count();
    return {};
}

// A made-up value that differs for each framebuffer, such as 0x1002 for number 2. It can be
// compared but must never be dereferenced.
void* GfxRenderingAPINull::GetFramebufferTextureId(int fb_id) {
    Count();
    return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + fb_id));
}

void GfxRenderingAPINull::SelectTextureFb(int) {
    Count();
}

void GfxRenderingAPINull::DeleteTexture(uint32_t) {
    Count();
}

// Stored only so that GetTextureFilter returns what was set.
void GfxRenderingAPINull::SetTextureFilter(FilteringMode mode) {
    Count();
    mFilter = mode;
}

FilteringMode GfxRenderingAPINull::GetTextureFilter() {
    Count();
    return mFilter;
}

void GfxRenderingAPINull::SetSrgbMode() {
    Count();
}

void* GfxRenderingAPINull::GetTextureById(int) {
    Count();
    return nullptr;
}

void GfxRenderingAPINull::SetCurrentPrimDepth(float) {
    Count();
}

} // namespace Rastra
