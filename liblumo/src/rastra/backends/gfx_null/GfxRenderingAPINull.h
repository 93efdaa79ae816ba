#pragma once

// A rendering API that draws nothing: it counts the calls made of it and keeps programs, for runs that need no
// picture (benchmarks, fuzzing, tests). The recording test fake builds on it.

#include "rastra/backends/GfxRenderingAPI.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace Rastra {

// A program of the null API: what ShaderGetInfo reports, derived from the id pair as a real backend derives it.
struct NullProgram {
    uint64_t id0;
    uint64_t id1;
    uint8_t numInputs;
    bool usedTextures[2];
};

class GfxRenderingAPINull : public GfxRenderingAPI {
public:
    // Every call made of this API, queries included.
    size_t mCalls = 0;
    size_t mTrianglesDrawn = 0;
    int mNextFb = 1;
    uint32_t mNextTexture = 1;
    GfxClipParameters mClip{false, false};
    // When set, the clip conventions follow the current framebuffer as the OpenGL backend's do: y is inverted as the
    // framebuffer was last given.
    bool mClipFollowsFramebuffer = false;
    std::map<int, bool> mFbInvertY;
    int mCurrentFb = 0;
    std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<NullProgram>> mPrograms;
    int mForcedInputs = -1; // when set, every program reports this many inputs and both textures
    int mMaxTextureSize = 64;

    // Identity and clip conventions
    const char* GetName() override;
    int GetMaxTextureSize() override;
    GfxClipParameters GetClipParameters() override;

    // Shader programs
    void UnloadShader(ShaderProgram* oldPrg) override;
    void LoadShader(ShaderProgram* newPrg) override;
    void ClearShaderCache() override;
    ShaderProgram* CreateAndLoadNewShader(uint64_t shader_id0, uint64_t shader_id1) override;
    ShaderProgram* LookupShader(uint64_t shader_id0, uint64_t shader_id1) override;
    void ShaderGetInfo(ShaderProgram* prg, uint8_t* numInputs, bool usedTextures[2]) override;

    // Textures and draw state
    uint32_t NewTexture() override;
    void SelectTexture(int tile, uint32_t texture_id) override;
    void UploadTexture(const uint8_t* rgba32_buf, uint32_t width, uint32_t height) override;
    void SetSamplerParameters(int tile, bool linear_filter, uint32_t cms, uint32_t cmt) override;
    void SetDepthTestAndMask(bool depth_test, bool z_upd) override;
    void SetZmodeDecal(bool zmode_decal) override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetScissor(int x, int y, int width, int height) override;
    void SetUseAlpha(bool use_alpha) override;
    void DrawTriangles(float buf_vbo[], size_t buf_vbo_len, size_t buf_vbo_num_tris) override;

    // Frame cycle
    void Init() override;
    void OnResize() override;
    void StartFrame() override;
    void EndFrame() override;
    void FinishRender() override;

    // Framebuffers
    int CreateFramebuffer() override;
    void UpdateFramebufferParameters(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                     bool opengl_invertY, bool render_target, bool has_depth_buffer,
                                     bool can_extract_depth) override;
    void StartDrawToFramebuffer(int fb_id, float noise_scale) override;
    void CopyFramebuffer(int fb_dst_id, int fb_src_id, int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0,
                         int dstX1, int dstY1) override;
    void ClearFramebuffer(bool color, bool depth) override;
    void InitializeFramebuffer(int fbId, uint32_t width, uint32_t height, const uint8_t* rgba) override;
    void ReadFramebufferToCPU(int fb_id, uint32_t width, uint32_t height, uint16_t* rgba16_buf) override;
    void ResolveMSAAColorBuffer(int fb_id_target, int fb_id_source) override;
    PixelDepthMap GetPixelDepth(int fb_id, const std::set<std::pair<float, float>>& coordinates) override;
    // A distinct non-null handle per framebuffer.
    void* GetFramebufferTextureId(int fb_id) override;
    void SelectTextureFb(int fb_id) override;
    void DeleteTexture(uint32_t texID) override;

    // User settings and GUI textures
    void SetTextureFilter(FilteringMode mode) override;
    FilteringMode GetTextureFilter() override;
    void SetSrgbMode() override;
    void* GetTextureById(int id) override;
    void SetCurrentPrimDepth(float depth) override;

protected:
    void Count() { mCalls++; }

    FilteringMode mFilter = FilteringMode::FILTER_THREE_POINT;
};

} // namespace Rastra
