#pragma once

// The display-list interpreter, the renderer's core: it runs the game's display lists against the emulated signal
// and display processors and draws the result through a rendering API.

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Combiner.h"
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/DrawState.h"
#include "rastra/interpreter/FrameCycleState.h"
#include "rastra/interpreter/FramebufferState.h"
#include "rastra/interpreter/ProcessorState.h"
#include "rastra/interpreter/RastraTypes.h"
#include "rastra/interpreter/RunState.h"
#include "rastra/interpreter/ShaderState.h"
#include "rastra/interpreter/TextureCacheNode.h"
#include "rastra/interpreter/TextureState.h"
#include "rastra/interpreter/ViewState.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Lumo {
class ConsoleVariable;
class IResource;
class ResourceManager;
} // namespace Lumo

namespace Rastra {

class GfxRenderingAPI;
class GfxWindowBackend;
class ListInspection;
class RastraWindow;
struct RendererHooks;
struct TextureSource;
enum class TexelFormat;

// The display-list interpreter: emulated signal- and display-processor state and the renderer's bookkeeping.
// Command handlers reach the process-wide instance set by GfxSetInstance. Main thread only.
//
// Native lists are built by our own code and trusted; console lists reach it only through the port's translator,
// which checks their addresses and counts. The cheap checks that keep a bad list inside its buffer stay here: a
// command never reads past its list's end command, an unknown command set still ends at its end command, a 32-bit
// console address is never used as a host pointer, and a read-back goes only into a block of known size.
class Interpreter {
public:
    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Instance and components. The debugger is seen through what a run asks of it.
    void SetGfxDebugger(std::shared_ptr<ListInspection> debugger);
    std::shared_ptr<ListInspection> GetGfxDebugger();
    void SetRastraWindow(std::shared_ptr<RastraWindow> window);
    static std::shared_ptr<RastraWindow> GetCurrentWindow();

    // Life cycle. Init is false when the window backend could not open the window or its graphics context; nothing
    // else is set up then. Init hands the rendering API the hooks it calls back through while this interpreter lives.
    bool Init(GfxWindowBackend* wapi, GfxRenderingAPI* rapi, const char* game_name, bool start_in_fullscreen,
              uint32_t width, uint32_t height, int32_t posX, int32_t posY,
              std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
              std::shared_ptr<Lumo::ResourceManager> resourceManager);
    void Destroy();
    // Drops the triangle path's state: the set-up kept across triangles, which holds this interpreter's combiner and
    // program, and the slots and constants worked out with it.
    static void ForgetTriangleSetup();
    void StartFrame();
    void Run(RastraGfx* commands, const std::unordered_map<MtxS*, MtxF>& mtx_replacements);
    void EndFrame();
    void RunGuiOnly();
    // The GUI's handle of the picture it shows, for its framebuffer as that is now (after StartFrame resized it); none
    // for a frame of the GUI alone.
    void RefreshShownPicture(bool guiOnly);
    void SpReset();

    // Dimensions and settings
    void GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY);
    void GetCurDimensions(uint32_t* width, uint32_t* height);
    void SetNativeDimensions(float width, float height);
    void SetResolutionMultiplier(float multiplier);
    void SetMsaaLevel(uint32_t level);
    int GetTargetFps();
    void SetTargetFps(int fps);
    void SetMaxFrameLatency(int latency);
    void HandleWindowEvents();
    bool IsFrameReady();
    GfxRenderingAPI* GetCurrentRenderingAPI();

    // Address resolution
    uintptr_t SegAddr(uintptr_t w1);
    uintptr_t InSegment(uintptr_t base, uintptr_t offset);

    // Matrices, vertices and lighting
    void GfxSpMatrix(uint8_t params, const int32_t* mtx);
    void GfxSpPopMatrix(uint32_t count);
    // Works out the combined matrix a matrix or pop command left marked.
    void SettleCombinedMatrix();
    void GfxSpVertex(size_t n_vertices, size_t dest_index, const RastraVtx* vertices);
    void GfxSpModifyVertex(uint16_t vtx_idx, uint8_t where, uint32_t val);
    void GfxSpMovememRastraex2(uint8_t index, uint8_t offset, const void* data);
    void GfxSpMovememRastra(uint8_t index, uint8_t offset, const void* data);
    void GfxSpMovewordRastraex2(uint8_t index, uint16_t offset, uintptr_t data);
    void GfxSpMovewordRastra(uint8_t index, uint16_t offset, uintptr_t data);
    void GfxSpTexture(uint16_t sc, uint16_t tc, uint8_t level, uint8_t tile, uint8_t on);
    static void MatrixMul(float res[4][4], const float a[4][4], const float b[4][4]);
    static void TransposedMatrixMul(float res[3], const float a[3], const float b[4][4]);
    static void NormalizeVector(float v[3]);
    void CalculateNormalDir(const RastraLight_t* light, float coeffs[3]);

    // Triangles, the draw batch and mode setters
    void GfxSpTri1(uint8_t vtx1_idx, uint8_t vtx2_idx, uint8_t vtx3_idx, bool is_rect);
    // Two triangles of one command, as GfxSpTri1 draws each.
    void GfxSpTri2(const uint8_t first[3], const uint8_t second[3]);
    void Flush();
    void GfxSpGeometryMode(uint32_t clear, uint32_t set);
    void GfxSpExtraGeometryMode(uint32_t clear, uint32_t set);
    void GfxDpSetCombineMode(uint32_t rgb, uint32_t alpha, uint32_t rgb_cyc2, uint32_t alpha_cyc2);
    void GfxDpSetEnvColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetFogColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetBlendColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetGrayscaleColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetPrimColor(uint8_t min_level, uint8_t lod_fraction, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void GfxDpSetFillColor(uint32_t packed_color);
    void GfxSpSetOtherMode(uint32_t shift, uint32_t num_bits, uint64_t mode);
    void GfxDpSetOtherMode(uint32_t h, uint32_t l);

    // Viewport, scissor and aspect ratio
    void AdjustVIewportOrScissor(XYWidthHeight* area);
    void CalcAndSetViewport(const RastraVp_t* viewport);
    void GfxDpSetScissor(uint32_t mode, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);
    float AdjXForAspectRatio(float x);
    // What AdjXForAspectRatio does to x for the current target: a vertex load asks once for all its vertices.
    struct XAspect {
        bool adjust;
        float ratio; // the render's width over its height
        float Apply(float x) const { return adjust ? x * (4.0f / 3.0f) / ratio : x; }
    };
    XAspect XAspectForDraw();
    void AdjustWidthHeightForScale(uint32_t& width, uint32_t& height, uint32_t native_width, uint32_t native_height);
    bool ViewportMatchesRendererResolution();

    // Combiners, shader ids and programs. The last combiner's key is tested here, inline: consecutive triangles
    // mostly share it.
    ColorCombiner* LookupOrCreateColorCombiner(const ColorCombinerKey& key) {
        if (mShading.mPrevCombiner != mShading.mColorCombinerPool.end() && mShading.mPrevCombiner->first == key) {
            return &mShading.mPrevCombiner->second;
        }
        return FindOrCreateColorCombiner(key);
    }
    ColorCombiner* FindOrCreateColorCombiner(const ColorCombinerKey& key);
    void GenerateCC(ColorCombiner* comb, const ColorCombinerKey& key);
    ShaderProgram* LookupOrCreateShaderProgram(uint64_t shader_id0, uint64_t shader_id1);
    void QueueShaderWarmup(std::vector<std::pair<uint64_t, uint64_t>> pairs);
    float ShaderWarmupProgress();
    void WarmupStep();
    // Forgets every combiner and program handle and clears the API's programs.
    void ResetShaderPrograms();
    static const char* CCMUXtoStr(uint32_t ccmux);
    static const char* ACMUXtoStr(uint32_t acmux);

    // Custom shaders
    void PushShader(const char* kzrPath);
    void PopShader();

    // Texture image, tiles and loads
    void GfxDpSetTextureImage(uint32_t format, uint32_t size, uint32_t width, const char* texPath, uint32_t texFlags,
                              RawTexMetadata rawTexMetadata, const void* addr);
    // A texture image the list names but nothing can be read from: the current image stays, loads read nothing.
    void RefuseTextureImage(uint32_t size, uint32_t width);
    void GfxDpSetTile(uint8_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint8_t tile, uint32_t palette,
                      uint32_t cmt, uint32_t maskt, uint32_t shiftt, uint32_t cms, uint32_t masks, uint32_t shifts);
    void GfxDpSetTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void GfxDpLoadTlut(uint8_t tile, uint32_t high_index);
    void GfxDpLoadBlock(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt);
    void GfxDpLoadTile(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt);

    // Texture cache and texture import
    void ImportTexture(int i, int tile, bool importReplacement);
    bool TextureCacheLookup(int i, const TextureCacheKey& key);
    void TextureCacheDelete(const uint8_t* origAddr);
    void TextureCacheClear();

    // Console texture format decoders
    void ImportTextureRgba16(int tile, bool importReplacement);
    void ImportTextureRgba32(int tile, bool importReplacement);
    void ImportTextureIA4(int tile, bool importReplacement);
    void ImportTextureIA8(int tile, bool importReplacement);
    void ImportTextureIA16(int tile, bool importReplacement);
    void ImportTextureI4(int tile, bool importReplacement);
    void ImportTextureI8(int tile, bool importReplacement);
    void ImportTextureCi4(int tile, bool importReplacement);
    void ImportTextureCi8(int tile, bool importReplacement);

    // Resource textures, masks and blends
    static std::string_view GetBaseTexturePath(std::string_view path);
    void RegisterBlendedTexture(const char* name, uint8_t* mask, uint8_t* replacement);
    void UnregisterBlendedTexture(const char* name);
    void ImportTextureMask(int i, int tile);
    void ImportTextureImg(int tile, bool importReplacement);
    void ImportTextureRaw(int tile, bool importReplacement);
    std::shared_ptr<Lumo::IResource> ResolveResourceCached(const char* path);

    // Colour images, framebuffers and render-to-texture
    struct RttHit {
        int fb = 0;
        uint32_t w = 0, h = 0;
        float offS = 0.0f, offT = 0.0f;
        bool operator==(const RttHit&) const = default;
    };
    // The render target whose memory holds `addr`, for sampling instead of decoding console memory.
    bool RttLookup(const uint8_t* addr, RttHit* hit);
    void RttFinishReadbacks();
    // Makes the announced render target; called by the scissor command with its 10.2 upper and lower edges.
    void CreatePendingRenderTarget(uint32_t uly, uint32_t lry);
    void RttInitialize(int id, const void* address, uint32_t width, uint32_t height);
    void RttReadback();
    void GfxDpSetColorImage(uint32_t format, uint32_t size, uint32_t width, void* address);
    void GfxDpSetZImage(void* address);
    int CreateFrameBuffer(uint32_t width, uint32_t height, uint32_t native_width, uint32_t native_height,
                          uint8_t resize, bool forceFixedAspect);
    void SetFrameBuffer(int fb, float noiseScale);
    void ResetFrameBuffer();
    // The API's framebuffer calls that may change its clip conventions: every switch and resize goes through these.
    void StartDrawingToFramebuffer(int fb, float noiseScale);
    void UpdateFramebuffer(int fb, uint32_t width, uint32_t height, uint32_t msaa, bool invertY, bool renderTarget,
                           bool hasDepth, bool canExtractDepth);
    // The API's clip conventions, which follow its current framebuffer: asked again after a framebuffer call and at
    // each run's start, not per triangle. Outside a run the API is asked, as its state may be set directly.
    GfxClipParameters ClipParameters() {
        if (!mRun.mDispatching) {
            return mRapi->GetClipParameters();
        }
        if (!mDraw.mClipParametersKnown) {
            mDraw.mClipParameters = mRapi->GetClipParameters();
            mDraw.mClipParametersKnown = true;
        }
        return mDraw.mClipParameters;
    }
    void CopyFrameBuffer(int fb_dst_id, int fb_src_id, bool copyOnce, bool* hasCopiedPtr);
    // G_SETFB, G_RESETFB and G_READFB.
    void GfxSetFb(int fb);
    void GfxResetFb();
    void GfxReadFb(int fb, bool swapBytes, uint16_t* buffer, uint32_t width, uint32_t height);
    void RegisterFbTexture(uintptr_t cpuAddr, int fbId);
    void UnregisterFbTexture(uintptr_t cpuAddr);
    void AdjustPixelDepthCoordinates(float& x, float& y);
    void GetPixelDepthPrepare(float x, float y);
    uint16_t GetPixelDepth(float x, float y);

    // Rectangles and background images
    void GfxDrawRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void GfxDpTextureRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t uls,
                               int16_t ult, int16_t dsdx, int16_t dtdy, bool flip);
    void GfxDpImageRectangle(uint8_t tile, int16_t w, int16_t h, int16_t ulx, int16_t uly, int16_t uls, int16_t ult,
                             int16_t lrx, int16_t lry, int16_t lrs, int16_t lrt);
    void GfxDpFillRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void GfxsprastraexBg1cyc(const void* bg);
    void GfxsprastraexBgCopy(const void* bg);
    void GfxsprastraexRecyCopy(const void* sprite);

    // Frame replay and display-list scans
    void ReplayBegin(bool restorePicture);
    void ReplayPassStart();
    void ReplayEnd();
    bool CanRestorePicture();
    // Whether a list that is not due must be drawn; the segment table keeps the list's changes.
    bool TrackSegmentsOnly(const RastraGfx* commands);
    void SetTileSizeInterp(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt);
    void SetTileSizeLerp(uint8_t tile, const uint32_t start[4], const uint32_t end[4]);

    // 2D rectangle interpolation: the movements of this game frame's rectangles, before its first picture.
    void Interp2DPrepare(const RastraGfx* commands);

    // Emulated processors
    std::unique_ptr<ZSP> mZsp;
    std::unique_ptr<ZDP> mZdp;

    // The interpreter's state by concern
    DrawState mDraw;
    RunState mRun;
    ShaderState mShading;
    TextureState mTexturing;
    FramebufferState mTargets;
    ViewState mView;
    FrameCycleState mCycle;

    // Distinct for every interpreter the process makes: what process-wide records of one are known by.
    const uint64_t mGeneration;

    // Backends (not owned)
    GfxWindowBackend* mWapi = nullptr;
    GfxRenderingAPI* mRapi = nullptr;

    // Components
    std::shared_ptr<ListInspection> mGfxDebugger;
    std::shared_ptr<Lumo::ResourceManager> mResourceManager;
    std::shared_ptr<Lumo::ConsoleVariable> mConsoleVariable;
    std::weak_ptr<RastraWindow> mRastraWindow;

    // Diagnostics reported only their first few times, and the triangle trace counts.
    InterpreterDiagnostics mDiagnostics;

private:
    // Frame cycle (Interpreter.cpp, InterpreterRun.cpp)
    std::shared_ptr<const RendererHooks> MakeRendererHooks();
    void DispatchLoop();
    // The handler of a command the dispatch rows leave to the slow path, or null when the command was dealt with
    // here (skipped, the set switched, or its list ended).
    GfxHandler ResolveCommand(RastraGfx* p, uint8_t op, RastraGfx** entry);
    void FinishRenderTargets();
    uint32_t NativeWidthForScale() const;
    uint32_t NativeHeightForScale() const;

    // Colour images and framebuffers (ColorImage.cpp, Framebuffers.cpp, Replay.cpp)
    void SelectMainFrameBuffer(uintptr_t addr);
    void ClearSideMargins();
    float MainNoiseScale() const;
    void ForgetSentViewportAndScissor();
    void ActivateFrameBuffer(int fb, bool renderTarget);
    void SnapshotMainPicture(uint64_t addr, int mainFb);

    // Rectangles (Rectangles.cpp)
    bool RectAspectApplies() const;
    // The viewport of a rectangle over the render target of that native size (which the active framebuffer's is).
    XYWidthHeight RectangleViewport(uint32_t wn, uint32_t hn);
    bool IsScreenSelfCopy(int32_t ulx, int32_t uly, uint8_t tile, int16_t uls, int16_t ult, int16_t dsdx, int16_t dtdy,
                          bool flip) const;
    bool PlaceWideRectangle(int32_t& ulx, int32_t uly, int32_t& lrx, int32_t lry, uint8_t tile, int16_t& uls,
                            int32_t ds, bool flip);
    void Count2DArea(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    static void ClampTileToRectangle(TileState& t, int32_t uls, int32_t lrs, int32_t ult, int32_t lrt);
    void ClearDepthRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);

    // Triangle clipping (TriangleClip.cpp): for a triangle that crosses a plane of its guard codes and does not lie
    // wholly outside one. keptSetupHolds: the checks of a two-triangle command on the kept set-up were made for it,
    // so its pieces need not make them again. False when some piece went through GfxSpTri1 (every piece does without
    // keptSetupHolds), which may change what those checks found.
    bool ClipPolygon(uint8_t vtx1_idx, uint8_t vtx2_idx, uint8_t vtx3_idx, bool keptSetupHolds = false);
    // Draws the clipped polygon in the clip slots as a fan (Triangle.cpp); returns as ClipPolygon.
    bool DrawClipFan(size_t count, bool keptSetupHolds);
    // A rectangle's second triangle (slots 65, 66, 67) with its first one's set-up (Triangle.cpp): the batch is noted
    // before the first, and false, with nothing drawn, means the second needs the whole path.
    struct RectangleStart {
        size_t triangles;
        size_t floats;
    };
    RectangleStart StartRectangle() const;
    bool DrawRectangleSecondHalf(const RectangleStart& start);
    // Both triangles of a rectangle (slots 64 to 67) with the set-up the last rectangle's first one kept; false, with
    // nothing done, when they need the whole path.
    bool DrawRectangleWithKeptSetup();

    // Viewport, scissor and widescreen (Viewport.cpp)
    void ApplyWidescreenRules(bool is_rect, const LoadedVertex* v[3], LoadedVertex copies[3]);
    void ApplyViewportAndScissor(bool is_rect);
    float RenderAspectFactor();
    bool WindowIsWide();

    // Lighting (Geometry.cpp)
    void RecomputeLightCoeffs(const float top[4][4]);
    void LightVertex(const RastraVtx& vtx, const float top[4][4], const float eye[3], LoadedVertex& out);

    // Texture loads (TextureLoads.cpp)
    void UpdateMaskFlags(LoadedTextureState& slot);

    // Texture import and decoding (TextureImport.cpp, TextureDecoders.cpp, ResourceTextures.cpp)
    const MaskedTextureEntry* MaskEntryFor(const LoadedTextureState& slot) const;
    void RefreshSlotFromTmem(const TileState& tile, LoadedTextureState& slot);
    bool ReplacementSource(const LoadedTextureState& slot, TextureSource* out) const;
    bool FindImportSource(int i, int tile, bool importReplacement, TextureSource* src, const LoadedTextureState** slot);
    bool FirstImportWarning(int kind, const void* addr);
    void DecodeImport(int tile, const LoadedTextureState& slot, uint8_t fmt, const TextureSource& src);
    bool DecoderSource(int tile, bool importReplacement, const char* who, TextureSource* out);
    void DecodeConsoleTexture(TexelFormat format, int tile, const TextureSource& src);
    void DecodeImg(int tile, const TextureSource& src);
    void DecodeRaw(int tile, const TextureSource& src);
    void UploadPicture(const uint8_t* rgba, uint32_t width, uint32_t height);

    // The renderer hooks this interpreter gave its rendering API; they go with it.
    std::shared_ptr<const RendererHooks> mRendererHooks;
};

// An owning handle of the process-wide instance; handles of one interpreter compare equal, even once it is gone.
struct InterpreterHandle {
    std::weak_ptr<Interpreter> ptr;
    bool operator==(const InterpreterHandle& other) const {
        return !ptr.owner_before(other.ptr) && !other.ptr.owner_before(ptr);
    }
};

struct InstanceHandleState {
    // Process-wide instance used by the command handlers.
    Interpreter* instance = nullptr;
    // The instance's resource manager, through which the handlers find lists, matrices, vertices and textures named
    // by path or hash when no resource service is installed. Set by Interpreter::Init.
    std::shared_ptr<Lumo::ResourceManager> resourceManager;
    InterpreterHandle handle;
    // The generation of the interpreter whose framebuffers and render targets the process-wide records name.
    uint64_t framebufferRecordsOwner = 0;
    bool operator==(const InstanceHandleState&) const = default;
};
extern InstanceHandleState gInstanceHandle;

void GfxSetInstance(std::shared_ptr<Interpreter> gfx);
Interpreter* GfxGetInstance();

namespace InstanceHandle {
// Forgets the process-wide instance and its resource manager (the interpreter itself is left alone).
void Reset();
} // namespace InstanceHandle

// Custom shader name by id, of the process-wide instance; null when none.
const char* gfx_get_shader(int16_t id);

// Whether a list repaints the whole screen: a fill of the whole shown image in fill mode.
bool FrameRepaintsScreen(const RastraGfx* list);

} // namespace Rastra

// Plain entry points that act on the process-wide instance.
void gfx_texture_cache_clear();
void gfx_shader_cache_clear();
int Port_LastFrameFilledWide();
uint64_t Port_GpuDrawStampGlobal();
uint64_t Port_GpuDrawStamp(uint64_t address);
