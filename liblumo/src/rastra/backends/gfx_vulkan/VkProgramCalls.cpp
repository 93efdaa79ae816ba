/*
 * Forwards the renderer interface's shader calls to the pipeline record mPipes, casting between
 * the opaque ShaderProgram and ShaderProgramVK and adding the current filter and sRGB modes where
 * a program is built.
 */
#include "rastra/backends/BackendCVarKeys.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"

#include "lumo/config/ConsoleVariable.h"

namespace Rastra {

ShaderProgram* GfxRenderingAPIVK::LookupShader(uint64_t shader_id0, uint64_t shader_id1) {
    return reinterpret_cast<ShaderProgram*>(mPipes.LookupProgram(shader_id0, shader_id1));
}

ShaderProgram* GfxRenderingAPIVK::CreateAndLoadNewShader(uint64_t shader_id0, uint64_t shader_id1) {
    const bool threePoint = mCurrentFilterMode == FilteringMode::FILTER_THREE_POINT;
    return reinterpret_cast<ShaderProgram*>(&mPipes.CreateProgram(shader_id0, shader_id1, threePoint, mSrgbMode));
}

void GfxRenderingAPIVK::LoadShader(ShaderProgram* newPrg) {
    mPipes.mShaderProgram = reinterpret_cast<ShaderProgramVK*>(newPrg);
}

// Nothing to undo: LoadShader only stores a pointer, which the next load overwrites.
void GfxRenderingAPIVK::UnloadShader(ShaderProgram* oldPrg) {}

void GfxRenderingAPIVK::ClearShaderCache() {
    mPipes.MarkProgramsForDeletion();
}

// A null program reports no inputs and no textures, so the outputs are set either way.
void GfxRenderingAPIVK::ShaderGetInfo(ShaderProgram* prg, uint8_t* numInputs, bool usedTextures[2]) {
    const auto* program = reinterpret_cast<const ShaderProgramVK*>(prg);
    *numInputs = program != nullptr ? program->numInputs : 0;
    usedTextures[0] = program != nullptr && program->usedTextures[0];
    usedTextures[1] = program != nullptr && program->usedTextures[1];
}

// The filter and sRGB modes are taken at the time of this call; CreateProgram later drops a
// prebuilt program whose modes no longer match.
bool GfxRenderingAPIVK::PrebuildShadersAsync(const std::vector<std::pair<uint64_t, uint64_t>>& ids) {
    const int msaa = mConsoleVariable ? mConsoleVariable->Get(kCVarMsaaValue) : kCVarMsaaValue.Default;
    return mPipes.PrebuildShadersAsync(ids, msaa, mCurrentFilterMode == FilteringMode::FILTER_THREE_POINT, mSrgbMode);
}

float GfxRenderingAPIVK::ShaderPrebuildProgress() {
    return mPipes.ShaderPrebuildProgress();
}

} // namespace Rastra
