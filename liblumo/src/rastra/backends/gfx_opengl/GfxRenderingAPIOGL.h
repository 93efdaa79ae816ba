#pragma once

// The rendering API over OpenGL: the default, and the fallback when Vulkan cannot run.

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/common/ShaderDiskCache.h"
#include "rastra/backends/common/ShaderFeatures.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Lumo {
class ConsoleVariable;
class ResourceManager;
} // namespace Lumo

namespace Rastra {

// One linked GL program with what drawing needs to know about it. Lives in the program pool at a fixed address
// until ClearShaderCache.
struct ShaderProgram {
    GLuint openglProgramId = 0;
    uint8_t numInputs = 0;
    bool usedTextures[6] = {};
    uint8_t numFloats = 0;
    GLint attribLocations[16] = {};
    uint8_t attribSizes[16] = {};
    uint8_t numAttribs = 0;
    GLint frameCountLocation = -1;
    GLint noiseScaleLocation = -1;
    GLint prim_depth_location = -1;
    GLint texture_width_location = -1;
    GLint texture_height_location = -1;
    GLint texture_filtering_location = -1;
};

// Per GL texture name: size and whether it was last set to be filtered (0) or nearest (1).
struct TextureInfo {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t filtering = 0;
};

struct FramebufferOGL {
    uint32_t width = 0;
    uint32_t height = 0;
    bool has_depth_buffer = false;
    uint32_t msaa_level = 0;
    bool invertY = false;
    GLuint fbo = 0;
    GLuint clrbuf = 0;
    GLuint clrbufMsaa = 0;
    GLuint rbo = 0;
    GLuint attachedDepth = 0;
};

// The OpenGL rendering API: programs built from the Shardel template, textures, draw state and framebuffers on a
// compatibility context (attribute arrays live on the context's default vertex array). Main thread only, with the
// window's GL context current.
class GfxRenderingAPIOGL : public GfxRenderingAPI {
public:
    GfxRenderingAPIOGL(std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
                       std::shared_ptr<Lumo::ResourceManager> resourceManager);
    ~GfxRenderingAPIOGL() override;

    // Identity
    const char* GetName() override;
    int GetMaxTextureSize() override;
    GfxClipParameters GetClipParameters() override;

    // Programs (OglPrograms.cpp)
    void UnloadShader(ShaderProgram* oldPrg) override;
    void LoadShader(ShaderProgram* newPrg) override;
    void ClearShaderCache() override;
    ShaderProgram* CreateAndLoadNewShader(uint64_t shader_id0, uint64_t shader_id1) override;
    ShaderProgram* LookupShader(uint64_t shader_id0, uint64_t shader_id1) override;
    void ShaderGetInfo(ShaderProgram* prg, uint8_t* numInputs, bool usedTextures[2]) override;
    std::string ShaderCacheStats() override;
    std::string BuildFsShader(const CCFeatures& cc_features);
    GLuint CompileProgram(const std::string& vs_buf, const std::string& fs_buf, bool dualSource);
    GLuint LoadProgramBinary(uint64_t key);
    void StoreProgramBinary(uint64_t key, GLuint program);
    void SetUniforms(ShaderProgram* prg);

    // Textures and draw state (OglDraw.cpp)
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
    void SelectTextureFb(int fb_id) override;
    void DeleteTexture(uint32_t texID) override;
    void SetTextureFilter(FilteringMode mode) override;
    FilteringMode GetTextureFilter() override;
    void SetSrgbMode() override;
    void* GetTextureById(int id) override;
    void SetCurrentPrimDepth(float depth) override;

    // Frame cycle (OglDraw.cpp)
    void Init() override;
    void OnResize() override;
    void StartFrame() override;
    void EndFrame() override;
    void FinishRender() override;

    // Framebuffers (OglFramebuffers.cpp)
    int CreateFramebuffer() override;
    void UpdateFramebufferParameters(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                     bool opengl_invertY, bool render_target, bool has_depth_buffer,
                                     bool can_extract_depth) override;
    void StartDrawToFramebuffer(int fb_id, float noise_scale) override;
    void CopyFramebuffer(int fb_dst_id, int fb_src_id, int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0,
                         int dstX1, int dstY1) override;
    void ClearFramebuffer(bool color, bool depth) override;
    void ClearDepthRegion(int x, int y, int w, int h) override;
    bool ClearFramebufferColor(float r, float g, float b, float a) override;
    void InitializeFramebuffer(int fbId, uint32_t width, uint32_t height, const uint8_t* rgba) override;
    void ReadFramebufferToCPU(int fb_id, uint32_t width, uint32_t height, uint16_t* rgba16_buf) override;
    void ResolveMSAAColorBuffer(int fb_id_target, int fb_id_source) override;
    PixelDepthMap GetPixelDepth(int fb_id, const std::set<std::pair<float, float>>& coordinates) override;
    void* GetFramebufferTextureId(int fb_id) override;
    GLuint AcquireMsaaDepth(uint32_t width, uint32_t height, uint32_t msaa_level);

    // The kept screen (OglKeptScreen.cpp)
    bool KeepScreen() override;
    bool PresentKeptScreen(uint32_t width, uint32_t height) override;
    void DropKeptScreen() override;

    // Read-only views for tests and statistics
    int ProgramBinaryHits() const { return mProgramBinaryHits; }
    int ProgramCompiles() const { return mProgramCompiles; }
    bool ProgramBinariesSupported() const { return mProgramBinaries; }
    size_t ProgramCount() const { return mShaderProgramPool.size(); }
    const FramebufferOGL* Framebuffer(int fb_id) const;
    const TextureInfo* Texture(uint32_t name) const;
    GLuint LastBoundTexture(int tile) const { return mLastBoundTextures[tile]; }
    size_t SharedMsaaDepthCount() const { return mSharedMsaaDepth.size(); }
    int MaxMsaaLevel() const { return mMaxMsaaLevel; }
    static bool IsFreshColor(int fb_id);

private:
    // Texture bookkeeping (OglDraw.cpp)
    void ForgetTexture(GLuint name);

    // Framebuffer helpers (OglFramebuffers.cpp)
    void ScissorOff();
    void ScissorOn();
    void BindCurrentFramebuffer();
    bool ResizeKeepStart(int fb_id, const FramebufferOGL& fb, uint32_t w, uint32_t h, bool render_target,
                         uint32_t samples, GLuint* tempTex, GLuint* tempFbo, bool* scissorWasOn);
    void ResizeKeepFinish(int fb_id, uint32_t ow, uint32_t oh, uint32_t nw, uint32_t nh, GLuint tempTex, GLuint tempFbo,
                          bool scissorWasOn);
    // A single-sampled copy of a multisampled framebuffer, of its size: blits that scale or pick pixels, reads and
    // depth gathers are only valid on single-sampled sources.
    GLuint ReadableFbo(int fb_id, GLbitfield mask);
    void SeedMultisampled(const FramebufferOGL& fb);
    // A whole-picture copy between two framebuffer objects of the same size, outside the scissor.
    void BlitWhole(GLuint from, GLuint to, uint32_t width, uint32_t height);

    std::shared_ptr<Lumo::ConsoleVariable> mConsoleVariable;
    std::shared_ptr<Lumo::ResourceManager> mResourceManager;

    // Programs and their binaries on disk
    int mProgramBinaryHits = 0;
    int mProgramCompiles = 0;
    ShaderDiskCache mShaderCache;
    std::string mDriverIdentity;
    bool mProgramBinaries = false;
    std::vector<GLint> mProgramBinaryFormats;
    // Keyed by the whole pair: the custom-shader id lives in the high bits of shader_id1.
    std::map<std::pair<uint64_t, uint64_t>, ShaderProgram> mShaderProgramPool;
    ShaderProgram* mCurrentShaderProgram = nullptr;
    ShaderProgram* mLastLoadedShader = nullptr;

    // Textures and draw state
    std::vector<TextureInfo> textures;
    GLuint mCurrentTextureIds[6] = {};
    GLuint mLastBoundTextures[6] = {};
    uint8_t mCurrentTile = 0;
    int8_t mLastActiveTexture = -1;
    int8_t mLastBlendEnabled = -1;
    int8_t mLastScissorEnabled = -1;
    GLuint mOpenglVbo = 0;
    uint32_t mFrameCount = 0;
    // GL errors printed with PORT_GL_CHECK by this API.
    int mGlErrorsPrinted = 0;
    FilteringMode mCurrentFilterMode = FilteringMode::FILTER_THREE_POINT;

    // Framebuffers
    std::vector<FramebufferOGL> mFrameBuffers;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> mSharedMsaaDepth;
    size_t mCurrentFrameBuffer = 0;
    float mCurrentNoiseScale = 0.0f;
    GLint mMaxMsaaLevel = 1;
    struct ResolveScratch {
        GLuint fbo = 0;
        GLuint color = 0;
        GLuint depth = 0;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    ResolveScratch mResolveScratch;
    // Draws a texture over a whole framebuffer: GL blits into multisampled storage only from multisampled storage.
    GLuint mSeedProgram = 0;
    GLuint mPixelDepthRb = 0;
    GLuint mPixelDepthFb = 0;
    size_t mPixelDepthRbSize = 0;
    // The kept screen: a colour renderbuffer of the screen's size and the framebuffer object around it.
    GLuint mKeptFbo = 0;
    GLuint mKeptColor = 0;
    uint32_t mKeptWidth = 0;
    uint32_t mKeptHeight = 0;
    bool mKeptValid = false;
};

struct OpenGLBackendState {
    // Render targets whose colour storage was just allocated and holds no picture yet (OglFramebuffers.cpp).
    std::set<int> freshColorFbs;
    // Shader text (OglShaderText.cpp). Expansions use this vertex float counter, so they must not overlap.
    size_t numFloats = 0;
    // Where the shader templates are loaded from; set by the backend's Init.
    std::shared_ptr<Lumo::ResourceManager> templateSource;
    bool operator==(const OpenGLBackendState&) const = default;
};
extern OpenGLBackendState gOpenGL;

void SetOpenGLTemplateSource(std::shared_ptr<Lumo::ResourceManager> resourceManager);
void ReleaseOpenGLTemplateSource(const std::shared_ptr<Lumo::ResourceManager>& resourceManager);
// `customShader` names the custom shader's template (without ".glsl"); null for the default one.
std::string BuildVsShader(const CCFeatures& cc_features, const char* customShader);
std::string BuildFsShaderText(const CCFeatures& cc_features, bool srgbMode, bool threePointFiltering,
                              const char* customShader);
std::optional<std::string> opengl_include_fs(const std::string& path);
// Dual-source blending: wanted unless PORT_GL_NO_DUAL is set, and offered by the driver (told by Init).
bool DualSource();
void SetDriverDualSource(bool supported);

namespace OpenGL {
// The backend's process-wide state back to its program-start value: the driver's dual-source support, the template
// source, the vertex float counter and the fresh colour framebuffers. No API may be alive.
void Reset();
} // namespace OpenGL

// GL helpers shared by the drawing and framebuffer halves (OglDraw.cpp).
void RebindCachedTexture(const GLuint* lastBound, int8_t activeUnit);
uint32_t gfx_cm_to_opengl(uint32_t val);

} // namespace Rastra
