/*
 * Carries an interpreter through its life: it is made, set as the process's instance, bound to a
 * window backend and a rendering API by Init, driven by StartFrame and EndFrame or by RunGuiOnly,
 * and taken down by Destroy. The frame methods use both backends directly, so Init has to succeed
 * before them. StartFrame settles framebuffer sizes ahead of the drawing. Records of framebuffers
 * live in process-wide state that outlasts an interpreter, so a change of instance and Destroy
 * both forget them. The plain functions at the end give outside code the current instance's caches
 * and the run flags.
 */
#include "rastra/interpreter/Interpreter.h"

#include "rastra/CVarKeys.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/GfxWindowBackend.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/Ucode.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/Clock.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace Rastra {

// Holds the current interpreter twice: as a raw pointer for quick access and as a handle that must
// be locked before use. Neither keeps the interpreter alive; whoever made it does.
InstanceHandleState gInstanceHandle;
[[maybe_unused]] const bool kInstanceHandleRegistered =
    Lumo::StateRecords::Register("renderer instance handle", gInstanceHandle);

namespace {
// Set when the handles above are destroyed at exit (this guard is defined after them, so it goes first): a window
// that a static owner still holds on an exit that skipped the program's shutdown must leave them alone.
constinit bool sHandlesGone = false;
// The flag itself is a plain bool without a destructor, so it can still be read after the handles
// are gone.
struct HandlesGuard {
    ~HandlesGuard() { sHandlesGone = true; }
} sHandlesGuard;

// Generations handed to interpreters as they are made; 0 is no interpreter's. Atomic, so kept out of the record; it
// is never reset, so that an interpreter made after a reset is told from one made before.
std::atomic<uint64_t> sInterpreterGenerations{0};

// Zero and negative values give the fallback with a warning, so a native size read here is at
// least 1.
uint32_t ReadNativeSize(const Lumo::EnvSwitch& size, uint32_t fallback) {
    const long long value = size.Integer(fallback);
    if (value <= 0) {
        SPDLOG_WARN("{} is not a positive number; using {}", size.Name(), fallback);
        return fallback;
    }
    return static_cast<uint32_t>(value);
}
} // namespace

// Setting the same interpreter again keeps its framebuffer records, and so does setting null,
// which only empties the handles. Generations start at 1, so an owner of 0 differs from every
// interpreter and the first one set clears the records.
void GfxSetInstance(std::shared_ptr<Interpreter> gfx) {
    // The records of another interpreter name framebuffers of its rendering API, which this one's API never made; an
    // interpreter that went without Destroy leaves them behind too. Nothing is asked of that API, which may be gone.
    if (gfx != nullptr && gfx->mGeneration != gInstanceHandle.framebufferRecordsOwner) {
        RunFlags::ForgetFramebuffers();
        RenderTargets::Reset();
        Interpreter::ForgetTriangleSetup();
        gInstanceHandle.framebufferRecordsOwner = gfx->mGeneration;
    }
    // The raw pointer needs no destructor and may be written even at exit; the handle below may
    // not, hence the check.
    gInstanceHandle.instance = gfx.get();
    if (!sHandlesGone) {
        gInstanceHandle.handle.ptr = gfx;
    }
}

// Sets the owner back to 0 on both paths, so the next GfxSetInstance forgets the framebuffer
// records even if it is given the same interpreter.
void InstanceHandle::Reset() {
    if (!sHandlesGone) {
        gInstanceHandle = {};
    } else {
        // At exit the handles are gone with the record: only its plain fields are cleared.
        gInstanceHandle.instance = nullptr;
        gInstanceHandle.framebufferRecordsOwner = 0;
    }
}

Interpreter* GfxGetInstance() {
    return gInstanceHandle.instance;
}

// fetch_add returns the value before the addition, so the first interpreter gets 0 + 1 = 1.
// Relaxed order is enough, as the numbers only have to differ and guard no other data.
Interpreter::Interpreter()
    : mZsp(std::make_unique<ZSP>()), mZdp(std::make_unique<ZDP>()),
      mGeneration(sInterpreterGenerations.fetch_add(1, std::memory_order_relaxed) + 1) {
    mDraw.mBufVbo = std::make_unique<float[]>(kVboAllocatedFloats);
    // The end iterators stand for no previous combiner and no active framebuffer. Each belongs to
    // a container of this object and has to be set anew when that container is cleared.
    mShading.mPrevCombiner = mShading.mColorCombinerPool.end();
    mTargets.mActiveFrameBuffer = mTargets.mFrameBuffers.end();
}

// Clears only what still points to this interpreter: if another one has been set since, its
// entries stay. The window backend is not shut down here; that is the work of Destroy.
Interpreter::~Interpreter() {
    if (gInstanceHandle.instance == this) {
        gInstanceHandle.instance = nullptr;
    }
    // The process-wide handle would otherwise keep the manager until exit, past the logger it reports to.
    if (!sHandlesGone && mResourceManager && gInstanceHandle.resourceManager == mResourceManager) {
        gInstanceHandle.resourceManager.reset();
    }
}

void Interpreter::SetGfxDebugger(std::shared_ptr<ListInspection> debugger) {
    mGfxDebugger = std::move(debugger);
}

std::shared_ptr<ListInspection> Interpreter::GetGfxDebugger() {
    return mGfxDebugger;
}

void Interpreter::SetRastraWindow(std::shared_ptr<RastraWindow> window) {
    mRastraWindow = window;
}

// Both the interpreter and its window are held weakly, so each is locked in turn, and null comes
// back when either has gone or the handles were destroyed at exit.
std::shared_ptr<RastraWindow> Interpreter::GetCurrentWindow() {
    auto instance = sHandlesGone ? nullptr : gInstanceHandle.handle.ptr.lock();
    return instance ? instance->mRastraWindow.lock() : nullptr;
}

// Binds the backends, opens the window, then reads the settings and makes the game framebuffers.
// On false the interpreter has its backends and hooks but no game framebuffers, and must not be
// used for frames.
bool Interpreter::Init(GfxWindowBackend* wapi, GfxRenderingAPI* rapi, const char* game_name, bool start_in_fullscreen,
                       uint32_t width, uint32_t height, int32_t posX, int32_t posY,
                       std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
                       std::shared_ptr<Lumo::ResourceManager> resourceManager) {
    mWapi = wapi;
    mRapi = rapi;
    mRapi->SetRendererHooks(MakeRendererHooks());
    mConsoleVariable = std::move(consoleVariable);
    mResourceManager = std::move(resourceManager);
    gInstanceHandle.resourceManager = mResourceManager;

    // The window comes first: its failure returns before the rendering API is initialised.
    if (!mWapi->Init(game_name, mRapi->GetName(), start_in_fullscreen, width, height, posX, posY)) {
        return false;
    }
    mRapi->Init();
    UpdateFramebuffer(0, width, height, 1, false, true, true, true);

    // Without a ConsoleVariable object the same two settings are read by name through the port's
    // functions, with the same defaults.
    if (mConsoleVariable) {
        mView.mCurDimensions.internal_mul = mConsoleVariable->Get(kCVarInternalResolution);
        mTargets.mMsaaLevel = static_cast<uint32_t>(mConsoleVariable->Get(kCVarMsaaValue));
    } else {
        mView.mCurDimensions.internal_mul =
            PortCVarGetFloat(kCVarInternalResolution.Name, kCVarInternalResolution.Default);
        mTargets.mMsaaLevel = static_cast<uint32_t>(PortCVarGetInteger(kCVarMsaaValue.Name, kCVarMsaaValue.Default));
    }
    // Multisampling below one sample means none.
    mTargets.mMsaaLevel = std::max<uint32_t>(mTargets.mMsaaLevel, 1);
    mView.mCurDimensions.width = width;
    mView.mCurDimensions.height = height;

    // Only made here. StartFrame gives them their sizes, and the resolved one only while
    // multisampling needs it.
    mTargets.mGameFb = mRapi->CreateFramebuffer();
    mTargets.mGameFbMsaaResolved = mRapi->CreateFramebuffer();

    mView.mNativeDimensions.width = ReadNativeSize(Env::Of(Env::Switch::NativeW), 320);
    mView.mNativeDimensions.height = ReadNativeSize(Env::Of(Env::Switch::NativeH), 240);

    std::fill(std::begin(mRun.mSegmentPointers), std::end(mRun.mSegmentPointers), 0);

    // Up to 256 MiB: only its size is fixed here; TexUploadBuffer takes the memory when the first texture decodes.
    if (!mTexturing.mTexUploadBuffer) {
        // Four bytes for each texel of the largest square: an edge of 4096 gives 64 MiB and the
        // limit of 8192 gives 256 MiB. The lower bound of 1 keeps a zero or negative answer from
        // turning into a huge size_t.
        const size_t edge = static_cast<size_t>(std::clamp(mRapi->GetMaxTextureSize(), 1, 8192));
        mTexturing.mTexUploadBufferSize = edge * edge * 4;
    }
    mTexturing.mTextureCache.map.reserve(kTextureCacheCapacity);

    gDispatch.ucodeHandlerIndex = ucode_rastraex2;
    return true;
}

// The hooks capture a bare this, so they must not be called once the interpreter is gone.
// ProgramsInvalid leads to ResetShaderPrograms, which calls back into the API's ClearShaderCache.
std::shared_ptr<const RendererHooks> Interpreter::MakeRendererHooks() {
    auto hooks = std::make_shared<RendererHooks>();
    hooks->ProgramsInvalid = [this] { ResetShaderPrograms(); };
    hooks->TexturesInvalid = [this] { TextureCacheClear(); };
    hooks->CustomShaderName = [this](int16_t id) { return mShading.GetShaderName(id); };
    // The API holds them weakly: they end with this interpreter.
    mRendererHooks = hooks;
    return hooks;
}

// The order matters: pending reads are dropped while the context exists, then the window goes,
// then the caches and the process-wide records.
void Interpreter::Destroy() {
    // With the buffer gone, a later Init works out the size again for the texture limit of its own
    // API.
    mTexturing.mTexUploadBuffer.reset();
    mTexturing.mTexUploadBufferSize = 0;
    // While the API still has its context: a read it began holds its resources until it is finished.
    RttDropReadbacks();
    if (mWapi != nullptr) {
        mWapi->Destroy();
    }
    TextureCacheClear();
    // The pending load and both loaded slots have resource pointers of their own in mZdp, so they
    // are released one by one.
    mZdp->texture_to_load.raw_tex_metadata.resource.reset();
    mZdp->loaded_texture[0].raw_tex_metadata.resource.reset();
    mZdp->loaded_texture[1].raw_tex_metadata.resource.reset();
    // The process-wide records name this API's framebuffers; the next interpreter's API numbers its own from the
    // start again, and a stale record would send the screen into one of its render targets.
    RunFlags::ForgetFramebuffers();
    RenderTargets::Reset();
    ForgetTriangleSetup();
}

// Reads the window size, rescales the framebuffers in mFrameBuffers if a size changed, then brings
// the main framebuffers and snapshots to the render size. The counter raised first is the clock by
// which idle snapshots are found.
void Interpreter::StartFrame() {
    gRunFlags.hostFrameNo += 1;

    uint32_t width = 0;
    uint32_t height = 0;
    mWapi->GetDimensions(&width, &height, &mView.mCurWindowPosX, &mView.mCurWindowPosY);
    mView.mGfxCurrentWindowDimensions.width = width;
    mView.mGfxCurrentWindowDimensions.height = height;

    // Height is the divisor of the aspect ratio below, so it must not be zero.
    if (mView.mCurDimensions.height == 0) {
        mView.mCurDimensions.height = 1;
    }
    // A minimised window reports a zero width; the render target stays at least one pixel wide.
    if (mView.mCurDimensions.width == 0) {
        mView.mCurDimensions.width = 1;
    }
    mView.mCurDimensions.aspect_ratio =
        static_cast<float>(mView.mCurDimensions.width) / static_cast<float>(mView.mCurDimensions.height);

    // Compared with the sizes of the last frame, which are overwritten only after the loop;
    // storing them earlier would hide every change.
    const bool renderChanged = mView.mCurDimensions.width != mView.mPrvDimensions.width ||
                               mView.mCurDimensions.height != mView.mPrvDimensions.height;
    const bool nativeChanged = mView.mNativeDimensions.width != mView.mPrevNativeDimensions.width ||
                               mView.mNativeDimensions.height != mView.mPrevNativeDimensions.height;
    if (renderChanged || nativeChanged) {
        for (auto& [id, fb] : mTargets.mFrameBuffers) {
            uint32_t w = fb.orig_width;
            uint32_t h = fb.orig_height;
            // Framebuffers without the resize flag keep their original size whatever the render
            // resolution is.
            if (fb.resize) {
                AdjustWidthHeightForScale(w, h, fb.native_width, fb.native_height);
            }
            // The applied size is remembered so that a framebuffer whose scaled size comes out the
            // same is not set up again.
            if (w != fb.applied_width || h != fb.applied_height) {
                UpdateFramebuffer(id, w, h, 1, true, true, true, true);
                fb.applied_width = w;
                fb.applied_height = h;
            }
        }
    }
    mView.mPrvDimensions = mView.mCurDimensions;
    mView.mPrevNativeDimensions = mView.mNativeDimensions;

    mTargets.mRendersToFb = true;

    // A framebuffer that follows the render resolution; depth tells whether it gets a depth
    // buffer.
    struct Follower {
        int fb;
        bool depth;
    };
    std::vector<Follower> followers;
    followers.push_back({mTargets.mGameFb, true});
    for (const auto& [addr, fb] : gRunFlags.mainFbs) {
        // The game framebuffer is already in the list, and a second entry would set it up twice.
        if (fb != mTargets.mGameFb) {
            followers.push_back({fb, true});
        }
    }
    for (auto& snap : gRunFlags.snapPool) {
        // An msaa of 0 marks a snapshot that is not in use and needs no size.
        if (snap.msaa == 0) {
            continue;
        }
        // A snapshot unused for more than kSnapIdleFrames frames shrinks to 1 x 1, which frees its
        // memory but keeps its framebuffer number in the pool.
        if (gRunFlags.hostFrameNo - snap.used > kSnapIdleFrames) {
            UpdateFramebuffer(snap.fb, 1, 1, 1, true, true, false, false);
            snap.msaa = 0;
            continue;
        }
        snap.msaa = mTargets.mMsaaLevel;
        followers.push_back({snap.fb, false});
    }

    const bool matchesViewport = ViewportMatchesRendererResolution();
    for (const auto& follower : followers) {
        uint32_t w = mView.mCurDimensions.width;
        uint32_t h = mView.mCurDimensions.height;
        bool invertY = true;
        // When the viewport matches the renderer resolution the targets take the window's size,
        // and Y is inverted only without multisampling. At a level of 4 invertY is false, at 1 it
        // is true.
        if (matchesViewport) {
            w = mView.mGfxCurrentWindowDimensions.width;
            h = mView.mGfxCurrentWindowDimensions.height;
            invertY = mTargets.mMsaaLevel < 2;
        }
        UpdateFramebuffer(follower.fb, w, h, mTargets.mMsaaLevel, invertY, true, follower.depth, follower.depth);
    }

    // The single-sample target is needed only when a multisampled picture differs in size from the
    // window; otherwise its size is left alone.
    if (mTargets.mMsaaLevel > 1 && !matchesViewport) {
        UpdateFramebuffer(mTargets.mGameFbMsaaResolved, mView.mCurDimensions.width, mView.mCurDimensions.height, 1,
                          false, false, false, false);
    }

    mTargets.mFbActive = false;
}

// Submits the frame and presents it. The API is told whether this is a replay before its EndFrame,
// and a replay pass that reads back does not count as one.
void Interpreter::EndFrame() {
    const bool timing = Env::TraceRenderTiming();
    const auto t0 = Lumo::MonotonicClock::now();

    gPortServices.replayFrame = mCycle.mReplayPass && !mCycle.mReplayReadback;
    mRapi->SetReplayFrame(gPortServices.replayFrame);

    mRapi->EndFrame();
    const auto t1 = Lumo::MonotonicClock::now();
    mWapi->SwapBuffersBegin();
    mRapi->FinishRender();
    const auto t2 = Lumo::MonotonicClock::now();
    mWapi->SwapBuffersEnd();

    if (timing) {
        const double submit = std::chrono::duration<double, std::milli>(t1 - t0).count();
        // Measured from t1 to now, so it includes the wait in SwapBuffersEnd. With 2 ms for
        // beginning the swap and finishing, and 14 ms of waiting, present is about 16 and
        // swap_wait about 14; the two must not be added.
        const double present = Lumo::MsSince(t1);
        const double swapWait = Lumo::MsSince(t2);
        const auto frame = static_cast<unsigned long long>(PortViTick());
        if (Env::TraceRenderTimingOnly()) {
            std::fprintf(stderr, "[render-end] frame %llu submit=%.2f present=%.2f swap_wait=%.2f\n", frame, submit,
                         present, swapWait);
        }
        // The wait for the swap is already part of present, so a long wait alone can pass the
        // limit. A frame may print both lines.
        if (Env::TraceRenderSpikes() && submit + present > Env::RenderSpikeLimitMs()) {
            std::fprintf(stderr, "[render-present-spike] frame %llu submit=%.2f present=%.2f swap_wait=%.2f\n", frame,
                         submit, present, swapWait);
        }
    }
}

// Clears and finishes a frame without walking a command list, so the interface has a picture to
// stand on. It draws to the game framebuffer when rendering goes there, otherwise to the window's
// framebuffer 0.
void Interpreter::RunGuiOnly() {
    SpReset();
    mTargets.mGetPixelDepthPending.clear();
    mTargets.mGetPixelDepthCached.clear();
    UpdateFramebuffer(0, mView.mGfxCurrentWindowDimensions.width, mView.mGfxCurrentWindowDimensions.height, 1, false,
                      true, true, !mTargets.mRendersToFb);
    mRapi->StartFrame();
    // The last argument is the scale from native to render height: 960 lines over 240 give 4.
    StartDrawingToFramebuffer(mTargets.mRendersToFb ? mTargets.mGameFb : 0,
                              static_cast<float>(mView.mCurDimensions.height) /
                                  static_cast<float>(NativeHeightForScale()));
    mRapi->ClearFramebuffer(true, true);
    // The remembered viewport and scissor are emptied and marked as changed, so that values from
    // an earlier frame are not taken as still set.
    mZdp->viewport_or_scissor_changed = true;
    mDraw.mRenderingState.viewport = {};
    mDraw.mRenderingState.scissor = {};
    Flush();
    mTargets.mGfxFrameBuffer = 0;
    mTargets.mGfxFrameBufferFb = -1;
    FinishRenderTargets();
}

void Interpreter::SpReset() {
    mDraw.mTriangleSetupChanged = true;
    while (!mShading.mShaderStack.empty()) {
        mShading.mShaderStack.pop();
    }
    ZSP& zsp = *mZsp;
    // The combined matrix stays that of the top before the reset.
    SettleCombinedMatrix();
    zsp.modelview_matrix_stack_size = 1;
    zsp.current_num_lights = 2;
    zsp.lights_changed = true;
    // The default look-at vectors point along y and x, with 127 as the largest signed byte. The
    // coefficients are computed from them in the loop below, so the vectors are written first.
    zsp.lookat[0].dir[0] = 0;
    zsp.lookat[0].dir[1] = 127;
    zsp.lookat[0].dir[2] = 0;
    zsp.lookat[1].dir[0] = 127;
    zsp.lookat[1].dir[1] = 0;
    zsp.lookat[1].dir[2] = 0;
    for (int i = 0; i < 2; i++) {
        CalculateNormalDir(&zsp.lookat[i], zsp.current_lookat_coeffs[i]);
    }
}

// Asks the window backend anew, unlike GetCurDimensions, which returns the stored render size.
void Interpreter::GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY) {
    mWapi->GetDimensions(width, height, posX, posY);
}

void Interpreter::GetCurDimensions(uint32_t* width, uint32_t* height) {
    *width = mView.mCurDimensions.width;
    *height = mView.mCurDimensions.height;
}

// Negative sizes become 0, because converting a negative float to an unsigned type is undefined.
// Fractions are cut off: 320.9 gives 320. The next StartFrame notices the change and rescales the
// framebuffers.
void Interpreter::SetNativeDimensions(float width, float height) {
    mView.mNativeDimensions.width = static_cast<uint32_t>(std::max(width, 0.0f));
    mView.mNativeDimensions.height = static_cast<uint32_t>(std::max(height, 0.0f));
}

void Interpreter::SetResolutionMultiplier(float multiplier) {
    mView.mCurDimensions.internal_mul = multiplier;
}

// Takes effect in the next StartFrame, which sets up the game framebuffers and the snapshots in
// use with this level.
void Interpreter::SetMsaaLevel(uint32_t level) {
    mTargets.mMsaaLevel = level;
}

int Interpreter::GetTargetFps() {
    return mWapi->GetTargetFps();
}

void Interpreter::SetTargetFps(int fps) {
    mWapi->SetTargetFps(fps);
}

void Interpreter::SetMaxFrameLatency(int latency) {
    mWapi->SetMaxFrameLatency(latency);
}

void Interpreter::HandleWindowEvents() {
    mWapi->HandleEvents();
}

bool Interpreter::IsFrameReady() {
    return mWapi->IsFrameReady();
}

GfxRenderingAPI* Interpreter::GetCurrentRenderingAPI() {
    return mRapi;
}

uint32_t Interpreter::NativeWidthForScale() const {
    // Odd sizes count as the even size below; sizes below 2 would divide by zero.
    return std::max<uint32_t>(2, mView.mNativeDimensions.width & ~1u);
}

// Follows the same rule as the width: 241 gives 240, and 0 or 1 gives 2.
uint32_t Interpreter::NativeHeightForScale() const {
    return std::max<uint32_t>(2, mView.mNativeDimensions.height & ~1u);
}

// Drops every reference to a program before the API clears its cache. Clearing the pool makes its
// iterators invalid, so mPrevCombiner goes back to end, and the changed flag makes the next
// triangle set up its program again.
void Interpreter::ResetShaderPrograms() {
    mDraw.mTriangleSetupChanged = true;
    mShading.mColorCombinerPool.clear();
    mShading.mPrevCombiner = mShading.mColorCombinerPool.end();
    mDraw.mRenderingState.mShaderProgram = nullptr;
    mDraw.mTriangleProgramInfo = DrawState::ProgramInfo{};
    mRapi->ClearShaderCache();
}

} // namespace Rastra

// Does nothing while no interpreter is set, so it may be called before the first one is made or
// after the last is gone.
void gfx_texture_cache_clear() {
    if (Rastra::gInstanceHandle.instance != nullptr) {
        Rastra::gInstanceHandle.instance->TextureCacheClear();
    }
}

void gfx_shader_cache_clear() {
    if (Rastra::gInstanceHandle.instance != nullptr) {
        Rastra::gInstanceHandle.instance->ResetShaderPrograms();
    }
}

int Port_LastFrameFilledWide() {
    return Rastra::gRunFlags.filledWideThisRun ? 1 : 0;
}

uint64_t Port_GpuDrawStampGlobal() {
    return Rastra::gRunFlags.drawStamp;
}

// An address without a recorded draw gives 0. The lookup uses find so that asking adds no entry to
// the map.
uint64_t Port_GpuDrawStamp(uint64_t address) {
    const auto it = Rastra::gRunFlags.mainFbDrawStamp.find(address);
    return it == Rastra::gRunFlags.mainFbDrawStamp.end() ? 0 : it->second;
}
