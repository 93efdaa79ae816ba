#pragma once

// What the interpreter asks of a rendering API, so that OpenGL and Vulkan can draw the same lists.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Rastra {

// Opaque program handle; each backend owns the record behind it and keeps it at a fixed address until
// ClearShaderCache.
struct ShaderProgram;

struct GfxClipParameters {
    bool z_is_from_0_to_1;
    bool invertY;
};

enum class FilteringMode : int {
    FILTER_THREE_POINT = 0,
    FILTER_LINEAR = 1,
    FILTER_NONE = 2,
};

// Token of the default deferred read-back.
struct DeferredRead {
    int fbId;
    uint32_t width;
    uint32_t height;
};

// Whether a cached float state must be set again: NaN never compares equal, so either side being NaN counts as a
// change.
inline bool FloatStateDiffers(float a, float b) {
    return a != b || std::isnan(a) || std::isnan(b);
}

struct hash_pair_ff {
    size_t operator()(const std::pair<float, float>& p) const noexcept {
        const size_t a = std::hash<float>{}(p.first);
        const size_t b = std::hash<float>{}(p.second);
        return a ^ (b + 0x9E3779B97F4A7C15ULL + (a << 6) + (a >> 2));
    }
};

using PixelDepthMap = std::unordered_map<std::pair<float, float>, uint16_t, hash_pair_ff>;

// The last picture read back from framebuffer 0: B, G, R, A bytes, top row first; read by the port's screenshots.
struct ScreenPictureState {
    std::vector<uint8_t> bgra;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenPictureState&) const = default;
};
extern ScreenPictureState gPortScreen;

namespace ScreenPicture {
// Forgets the last picture read back.
void Reset();
} // namespace ScreenPicture

// What a rendering API asks of the renderer that draws through it. The renderer fills it in when it takes the API and
// owns it; the API holds it weakly, so an API that outlives its renderer (or never had one) acts on its own.
struct RendererHooks {
    // The API's programs were built for another filter or sRGB choice: the renderer forgets the programs it holds
    // and clears the API's program cache.
    std::function<void()> ProgramsInvalid;
    // Uploaded textures were made for another filter: the renderer drops its texture cache.
    std::function<void()> TexturesInvalid;
    // The template name of the custom shader registered under an id, or null. Asked from prebuild threads too.
    std::function<const char*(int16_t id)> CustomShaderName;
};

// The one interface through which the display-list interpreter draws. Every call happens on the main thread.
class GfxRenderingAPI {
public:
    GfxRenderingAPI() = default;
    virtual ~GfxRenderingAPI() = default;
    GfxRenderingAPI(const GfxRenderingAPI&) = delete;
    GfxRenderingAPI& operator=(const GfxRenderingAPI&) = delete;

    // Identity and clip conventions
    virtual const char* GetName() = 0;
    virtual int GetMaxTextureSize() = 0;
    virtual GfxClipParameters GetClipParameters() = 0;

    // Shader programs
    virtual void UnloadShader(ShaderProgram* oldPrg) = 0;
    virtual void LoadShader(ShaderProgram* newPrg) = 0;
    virtual void ClearShaderCache() = 0;
    virtual ShaderProgram* CreateAndLoadNewShader(uint64_t shader_id0, uint64_t shader_id1) = 0;
    virtual ShaderProgram* LookupShader(uint64_t shader_id0, uint64_t shader_id1) = 0;
    virtual void ShaderGetInfo(ShaderProgram* prg, uint8_t* numInputs, bool usedTextures[2]) = 0;
    virtual bool PrebuildShadersAsync(const std::vector<std::pair<uint64_t, uint64_t>>& ids);
    virtual float ShaderPrebuildProgress();
    virtual std::string ShaderCacheStats();

    // Textures and draw state
    virtual uint32_t NewTexture() = 0;
    virtual void SelectTexture(int tile, uint32_t texture_id) = 0;
    virtual void UploadTexture(const uint8_t* rgba32_buf, uint32_t width, uint32_t height) = 0;
    virtual void SetSamplerParameters(int tile, bool linear_filter, uint32_t cms, uint32_t cmt) = 0;
    virtual void SetDepthTestAndMask(bool depth_test, bool z_upd) = 0;
    virtual void SetZmodeDecal(bool zmode_decal) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void SetScissor(int x, int y, int width, int height) = 0;
    virtual void SetUseAlpha(bool use_alpha) = 0;
    virtual void DrawTriangles(float buf_vbo[], size_t buf_vbo_len, size_t buf_vbo_num_tris) = 0;

    // Frame cycle
    virtual void Init() = 0;
    virtual void OnResize() = 0;
    virtual void StartFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void FinishRender() = 0;

    // Framebuffers
    virtual int CreateFramebuffer() = 0;
    virtual void UpdateFramebufferParameters(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                             bool opengl_invertY, bool render_target, bool has_depth_buffer,
                                             bool can_extract_depth) = 0;
    virtual void StartDrawToFramebuffer(int fb_id, float noise_scale) = 0;
    virtual void CopyFramebuffer(int fb_dst_id, int fb_src_id, int srcX0, int srcY0, int srcX1, int srcY1, int dstX0,
                                 int dstY0, int dstX1, int dstY1) = 0;
    virtual void CopyFramebufferInStream(int streamFb, int dstFb, int srcFb, int w, int h);
    virtual void ClearFramebuffer(bool color, bool depth) = 0;
    virtual void ClearDepthRegion(int x, int y, int w, int h);
    virtual bool ClearFramebufferColor(float r, float g, float b, float a);
    virtual void InitializeFramebuffer(int fbId, uint32_t width, uint32_t height, const uint8_t* rgba) = 0;
    virtual void ReadFramebufferToCPU(int fb_id, uint32_t width, uint32_t height, uint16_t* rgba16_buf) = 0;
    virtual void* BeginReadFramebuffer(int fbId, uint32_t width, uint32_t height);
    virtual void FinishReadFramebuffer(void* token, uint16_t* rgba16Buf);
    virtual void SetFramebufferReadback(int fbId);
    virtual void ResolveMSAAColorBuffer(int fb_id_target, int fb_id_source) = 0;
    virtual PixelDepthMap GetPixelDepth(int fb_id, const std::set<std::pair<float, float>>& coordinates) = 0;
    virtual void* GetFramebufferTextureId(int fb_id) = 0;
    virtual void* GetFramebufferTextureIdNearest(int fbId);
    virtual void UseNearestSamplingForImGui();
    virtual void SelectTextureFb(int fb_id) = 0;
    virtual void DeleteTexture(uint32_t texID) = 0;

    // User settings and GUI textures
    virtual void SetTextureFilter(FilteringMode mode) = 0;
    virtual FilteringMode GetTextureFilter() = 0;
    virtual void SetSrgbMode() = 0;
    virtual void* GetTextureById(int id) = 0;
    virtual void SetCurrentPrimDepth(float depth) = 0;

    // The kept screen: a copy of framebuffer 0's picture, for frames that would draw the same picture again (a GUI
    // that did not change). KeepScreen copies the picture drawn so far this frame and says whether it could;
    // PresentKeptScreen puts the kept copy on the screen instead of drawing, when one of the screen's size
    // (width x height) is kept, and says whether it did; DropKeptScreen releases the copy. An API without a copy of
    // its own keeps nothing and always draws.
    virtual bool KeepScreen();
    virtual bool PresentKeptScreen(uint32_t width, uint32_t height);
    virtual void DropKeptScreen();

    // Composition with the renderer
    void SetRendererHooks(std::weak_ptr<const RendererHooks> hooks) { mRendererHooks = std::move(hooks); }
    // Told before EndFrame: a replayed in-between picture is not read back for the port's screenshots.
    void SetReplayFrame(bool replay) { mReplayFrame = replay; }

protected:
    // Drops the programs through the renderer, or on its own without one.
    void InvalidatePrograms();
    void InvalidateTextures();
    const char* CustomShaderName(int16_t id) const;

    std::weak_ptr<const RendererHooks> mRendererHooks;
    bool mReplayFrame = false;

    int8_t mCurrentDepthTest = 0;
    int8_t mCurrentDepthMask = 0;
    int8_t mCurrentZmodeDecal = 0;
    int8_t mLastDepthTest = -1;
    int8_t mLastDepthMask = -1;
    int8_t mLastZmodeDecal = -1;
    bool mSrgbMode = false;
    float mCurrentPrimDepth = 0.0f;
    bool mPrimDepthDirty = true;
};

} // namespace Rastra
