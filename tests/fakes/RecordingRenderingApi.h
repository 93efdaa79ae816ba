/*
 * Stands in for the graphics driver and the window, so that tests can check which calls a renderer
 * makes, with what arguments and in what order. A recorded rendering call goes through Rec, which
 * appends its text to mLog and then runs mAfterCall; vertices and pictures are copied beside the
 * log and so outlive the caller's buffers. Read-backs are answered from members that a test fills
 * beforehand, such as mFbPixels and mDepths, while new shaders, textures and framebuffers come
 * from the null API. The window backend keeps a separate log and stores its callbacks, which a
 * test fires by hand.
 */
#pragma once

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/GfxWindowBackend.h"
#include "rastra/backends/gfx_null/GfxRenderingAPINull.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Fakes {

// A texture picture as uploaded: packed RGBA8 rows.
struct Upload {
    uint32_t width;
    uint32_t height;
    // May be shorter than width * height * 4: an upload without a picture keeps its size but has
    // no bytes here.
    std::vector<uint8_t> rgba;

    // The RGBA bytes of `count` texels from (x, y) along the row, or none when they lie outside the picture: a
    // wrong picture fails the comparison instead of reading past it.
    std::vector<uint8_t> Texels(uint32_t x, uint32_t y, uint32_t count = 1) const {
        // In a picture 4 texels wide, Texels(1, 2, 2) starts at byte (2 * 4 + 1) * 4 = 36 and
        // returns bytes 36 to 43.
        const size_t first = (size_t{y} * width + x) * 4;
        // The width test keeps a run from wrapping into the next row: at width 4, two texels from
        // x = 3 give 5 > 4 and so none. The last test covers a picture with fewer bytes than its
        // size calls for.
        if (y >= height || size_t{x} + count > width || first + size_t{count} * 4 > rgba.size()) {
            return {};
        }
        const auto from = rgba.begin() + static_cast<std::ptrdiff_t>(first);
        return {from, from + static_cast<std::ptrdiff_t>(size_t{count} * 4)};
    }
};

// The null API's recording variant: keeps every call with its arguments, in order, and a copy of every vertex buffer
// drawn and texture uploaded.
class RecordingRenderingApi : public Rastra::GfxRenderingAPINull {
public:
    std::vector<std::string> mLog;
    // Entry i here and entry i of mDrawTriangles belong to the same DrawTriangles call, so the two
    // must grow and be cleared together.
    std::vector<std::vector<float>> mDraws;
    std::vector<size_t> mDrawTriangles;
    std::vector<Upload> mUploads;
    bool mRecordQueries = false; // GetClipParameters, LookupShader, ShaderGetInfo are frequent; off by default
    // Scripted pictures of framebuffers, handed out by every read-back: 16-bit pixels, top row first.
    std::map<int, std::vector<uint16_t>> mFbPixels;
    // The last picture InitializeFramebuffer put into each framebuffer.
    std::map<int, Upload> mFbInitialized;
    // Answers of GetPixelDepth; points missing here are left out of the answer.
    Rastra::PixelDepthMap mDepths;
    // What ClearFramebufferColor returns; set it to false to take the caller down its path for a
    // refused clear.
    bool mClearColorResult = true;
    // Run after each recorded call: a test's stand-in for what the call does beyond being recorded.
    std::function<void(const std::string&)> mAfterCall;

    // Forgets what was recorded but keeps what was scripted: mFbPixels, mDepths, mClearColorResult
    // and mAfterCall stay, and so do the pictures in mFbInitialized.
    void Clear() {
        mLog.clear();
        mDraws.clear();
        mDrawTriangles.clear();
        mUploads.clear();
    }

    // Calls whose text starts with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : mLog) {
            // Searching backwards from position 0 can match only at the start. "ClearFramebuffer"
            // also finds ClearFramebufferColor calls; "ClearFramebuffer(" with the bracket does
            // not. An empty prefix matches every call.
            if (c.rfind(prefix, 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }

    // With mRecordQueries off, the query skips Rec altogether, so it neither counts nor runs
    // mAfterCall. The answer is the null API's in both cases.
    Rastra::GfxClipParameters GetClipParameters() override {
        if (mRecordQueries)
            Rec("GetClipParameters()");
        return GfxRenderingAPINull::GetClipParameters();
    }
    // Loading and unloading are logged without going on to the null API. Name reads the ids out of
    // the program, so p must be null or still alive.
    void UnloadShader(Rastra::ShaderProgram* p) override { Rec(fmt::format("UnloadShader({})", Name(p))); }
    void LoadShader(Rastra::ShaderProgram* p) override { Rec(fmt::format("LoadShader({})", Name(p))); }
    void ClearShaderCache() override {
        Rec("ClearShaderCache()");
        GfxRenderingAPINull::ClearShaderCache();
    }
    Rastra::ShaderProgram* CreateAndLoadNewShader(uint64_t id0, uint64_t id1) override {
        Rec(fmt::format("CreateAndLoadNewShader({:#x}, {:#x})", id0, id1));
        return GfxRenderingAPINull::CreateAndLoadNewShader(id0, id1);
    }
    Rastra::ShaderProgram* LookupShader(uint64_t id0, uint64_t id1) override {
        if (mRecordQueries)
            Rec(fmt::format("LookupShader({:#x}, {:#x})", id0, id1));
        return GfxRenderingAPINull::LookupShader(id0, id1);
    }
    void ShaderGetInfo(Rastra::ShaderProgram* p, uint8_t* n, bool used[2]) override {
        if (mRecordQueries)
            Rec(fmt::format("ShaderGetInfo({})", Name(p)));
        GfxRenderingAPINull::ShaderGetInfo(p, n, used);
    }
    uint32_t NewTexture() override {
        // The entry is written before the id exists, so the log does not show which id was handed
        // out.
        Rec("NewTexture()");
        return GfxRenderingAPINull::NewTexture();
    }
    void SelectTexture(int tile, uint32_t id) override { Rec(fmt::format("SelectTexture({}, {})", tile, id)); }
    void UploadTexture(const uint8_t* rgba, uint32_t w, uint32_t h) override {
        Rec(fmt::format("UploadTexture({}, {})", w, h));
        // A null picture is legal and is kept as zero bytes; without this test the copy below
        // would read from a null pointer.
        const size_t bytes = rgba != nullptr ? size_t{w} * h * 4 : 0;
        mUploads.push_back({w, h, std::vector<uint8_t>(rgba, rgba + bytes)});
    }
    void SetSamplerParameters(int tile, bool linear, uint32_t cms, uint32_t cmt) override {
        Rec(fmt::format("SetSamplerParameters({}, {}, {}, {})", tile, linear, cms, cmt));
    }
    void SetDepthTestAndMask(bool test, bool mask) override {
        Rec(fmt::format("SetDepthTestAndMask({}, {})", test, mask));
    }
    void SetZmodeDecal(bool decal) override { Rec(fmt::format("SetZmodeDecal({})", decal)); }
    void SetViewport(int x, int y, int w, int h) override {
        Rec(fmt::format("SetViewport({}, {}, {}, {})", x, y, w, h));
    }
    void SetScissor(int x, int y, int w, int h) override { Rec(fmt::format("SetScissor({}, {}, {}, {})", x, y, w, h)); }
    void SetUseAlpha(bool a) override { Rec(fmt::format("SetUseAlpha({})", a)); }
    void DrawTriangles(float* buf, size_t len, size_t tris) override {
        // Logged before the vertices are copied, so an mAfterCall hook does not yet find this draw
        // in mDraws.
        Rec(fmt::format("DrawTriangles({}, {})", len, tris));
        // Copies len floats, not bytes or vertices; the triangle count is kept apart and is not
        // checked against it.
        mDraws.emplace_back(buf, buf + len);
        mDrawTriangles.push_back(tris);
        GfxRenderingAPINull::DrawTriangles(buf, len, tris);
    }
    void Init() override { Rec("Init()"); }
    // A distinct non-null handle per texture id, as a GUI needs one.
    void* GetTextureById(int id) override { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x10000 + id)); }
    void StartFrame() override { Rec("StartFrame()"); }
    void EndFrame() override { Rec("EndFrame()"); }
    void FinishRender() override { Rec("FinishRender()"); }
    int CreateFramebuffer() override {
        // The null API is called first, unlike in the other recorded calls that use it, because
        // the log line carries the new id.
        const int id = GfxRenderingAPINull::CreateFramebuffer();
        Rec(fmt::format("CreateFramebuffer() -> {}", id));
        return id;
    }
    void UpdateFramebufferParameters(int fb, uint32_t w, uint32_t h, uint32_t msaa, bool invertY, bool rt, bool depth,
                                     bool extract) override {
        Rec(fmt::format("UpdateFramebufferParameters({}, {}, {}, {}, {}, {}, {}, {})", fb, w, h, msaa, invertY, rt,
                        depth, extract));
        // Nothing is passed on to the null API here, so the flip setting is stored directly; the
        // other parameters survive only in the log line.
        mFbInvertY[fb] = invertY;
    }
    void StartDrawToFramebuffer(int fb, float noise) override {
        Rec(fmt::format("StartDrawToFramebuffer({}, {})", fb, noise));
        mCurrentFb = fb;
    }
    void ClearFramebuffer(bool color, bool depth) override {
        Rec(fmt::format("ClearFramebuffer({}, {})", color, depth));
    }
    void CopyFramebuffer(int dst, int src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
                         int dy1) override {
        Rec(fmt::format("CopyFramebuffer({}, {}, {}, {}, {}, {}, {}, {}, {}, {})", dst, src, sx0, sy0, sx1, sy1, dx0,
                        dy0, dx1, dy1));
    }
    void CopyFramebufferInStream(int stream, int dst, int src, int w, int h) override {
        Rec(fmt::format("CopyFramebufferInStream({}, {}, {}, {}, {})", stream, dst, src, w, h));
    }
    void ClearDepthRegion(int x, int y, int w, int h) override {
        Rec(fmt::format("ClearDepthRegion({}, {}, {}, {})", x, y, w, h));
    }
    bool ClearFramebufferColor(float r, float g, float b, float a) override {
        // Three decimals keep the text stable for comparison: a third is logged as 0.333, and
        // differences below that precision do not show.
        Rec(fmt::format("ClearFramebufferColor({:.3f}, {:.3f}, {:.3f}, {:.3f})", r, g, b, a));
        return mClearColorResult;
    }
    void InitializeFramebuffer(int fb, uint32_t w, uint32_t h, const uint8_t* rgba) override {
        Rec(fmt::format("InitializeFramebuffer({}, {}, {})", fb, w, h));
        // Reads w * h * 4 bytes, so rgba must hold that many. A later call for the same
        // framebuffer replaces the picture. Read-backs do not see it, as they are answered from
        // mFbPixels.
        mFbInitialized[fb] = Upload{w, h, std::vector<uint8_t>(rgba, rgba + size_t{w} * h * 4)};
    }
    void ReadFramebufferToCPU(int fb, uint32_t w, uint32_t h, uint16_t* buf) override {
        Rec(fmt::format("ReadFramebufferToCPU({}, {}, {})", fb, w, h));
        // Filled after Rec has run mAfterCall, so a hook can still script the picture that this
        // very read returns.
        FillPicture(fb, size_t{w} * h, buf);
    }
    void* BeginReadFramebuffer(int fb, uint32_t w, uint32_t h) override {
        Rec(fmt::format("BeginReadFramebuffer({}, {}, {})", fb, w, h));
        // The token holds just the framebuffer and the size, no pixels: the picture is looked up
        // when the read is finished, so changes to mFbPixels in between show. The caller owns the
        // token until it hands it to FinishReadFramebuffer.
        return new Rastra::DeferredRead{fb, w, h};
    }
    void FinishReadFramebuffer(void* token, uint16_t* buf) override {
        auto* read = static_cast<Rastra::DeferredRead*>(token);
        Rec(fmt::format("FinishReadFramebuffer({})", read != nullptr ? read->fbId : -1));
        // A null token is logged as framebuffer -1 and leaves buf untouched. Any other token is
        // freed below, so each may be finished only once.
        if (read != nullptr) {
            FillPicture(read->fbId, size_t{read->width} * read->height, buf);
        }
        delete read;
    }
    void SetFramebufferReadback(int fb) override { Rec(fmt::format("SetFramebufferReadback({})", fb)); }
    Rastra::PixelDepthMap GetPixelDepth(int fb, const std::set<std::pair<float, float>>& points) override {
        // The log has the number of points, not their coordinates.
        Rec(fmt::format("GetPixelDepth({}, {})", fb, points.size()));
        Rastra::PixelDepthMap out;
        for (const auto& p : points) {
            const auto it = mDepths.find(p);
            if (it != mDepths.end()) {
                out.emplace(p, it->second);
            }
        }
        return out;
    }
    void ResolveMSAAColorBuffer(int target, int source) override {
        Rec(fmt::format("ResolveMSAAColorBuffer({}, {})", target, source));
    }
    void* GetFramebufferTextureId(int fb) override {
        Rec(fmt::format("GetFramebufferTextureId({})", fb));
        return GfxRenderingAPINull::GetFramebufferTextureId(fb);
    }
    void SelectTextureFb(int fb) override { Rec(fmt::format("SelectTextureFb({})", fb)); }
    void SetCurrentPrimDepth(float d) override { Rec(fmt::format("SetCurrentPrimDepth({})", d)); }

    static std::string Name(Rastra::ShaderProgram* p) {
        if (p == nullptr) {
            return "null";
        }
        // Valid only for programs that the null API made, since the pointer is reinterpreted as
        // its NullProgram. Ids 26 and 0 give "0x1a/0x0".
        const auto* f = reinterpret_cast<const Rastra::NullProgram*>(p);
        return fmt::format("{:#x}/{:#x}", f->id0, f->id1);
    }

private:
    // Writes exactly `pixels` values whatever was scripted, so buf never keeps stale data. With 4
    // scripted pixels, a 3 by 2 read gets those four and then two zeros; surplus scripted pixels
    // are ignored. Rows are not realigned, so the script must have the width that is read.
    void FillPicture(int fb, size_t pixels, uint16_t* buf) const {
        const auto it = mFbPixels.find(fb);
        for (size_t i = 0; i < pixels; i++) {
            buf[i] = it != mFbPixels.end() && i < it->second.size() ? it->second[i] : 0;
        }
    }

    void Rec(std::string call) {
        Count();
        mLog.push_back(std::move(call));
        if (mAfterCall) {
            // The hook gets a reference into mLog, which holds only until the log next grows or is
            // cleared. A hook that makes recorded calls itself is run again for each of them, so
            // it needs its own end condition.
            mAfterCall(mLog.back());
        }
    }
};

// A window backend of a fixed size that records presentation.
class FakeWindowBackend : public Rastra::GfxWindowBackend {
public:
    // The size that GetDimensions reports. Neither Init nor SetDimensions changes it; a test
    // resizes the window by writing these two.
    uint32_t mWidth = 640;
    uint32_t mHeight = 480;
    std::vector<std::string> mLog;

    bool mInitResult = true;
    // The position is kept here because the log line of Init leaves it out.
    int32_t mInitPosX = 0;
    int32_t mInitPosY = 0;
    bool mInitFullscreen = false;
    int mMouseCaptureOn = 0;

    bool Init(const char* gameName, const char* apiName, bool fullscreen, uint32_t w, uint32_t h, int32_t x,
              int32_t y) override {
        mLog.push_back(fmt::format("Init({}, {}, {}, {}, {})", gameName, apiName, fullscreen, w, h));
        mInitPosX = x;
        mInitPosY = y;
        mInitFullscreen = fullscreen;
        // Taken over even when mInitResult makes Init fail.
        mFullScreen = fullscreen;
        return mInitResult;
    }
    void Close() override { mLog.push_back("Close()"); }
    void SetKeyboardCallbacks(std::function<bool(int)> down, std::function<bool(int)> up,
                              std::function<void()> allUp) override {
        mOnKeyDown = std::move(down);
        mOnKeyUp = std::move(up);
        mOnAllKeysUp = std::move(allUp);
    }
    void SetMouseCallbacks(std::function<bool(int)> down, std::function<bool(int)> up) override {
        mOnMouseButtonDown = std::move(down);
        mOnMouseButtonUp = std::move(up);
    }
    void SetFullscreenChangedCallback(std::function<void(bool)> onChange) override {
        mOnFullscreenChanged = std::move(onChange);
    }
    // Does not fire the fullscreen callback; a test calls FullscreenChanged for that, which in
    // turn leaves mFullScreen as it is.
    void SetFullscreen(bool on) override {
        mLog.push_back(fmt::format("SetFullscreen({})", on));
        mFullScreen = on;
    }
    void GetActiveWindowRefreshRate(uint32_t* rate) override { *rate = 60; }

    // The callbacks as the event pump would call them; false when none is set.
    bool KeyDown(int code) { return mOnKeyDown && mOnKeyDown(code); }
    bool KeyUp(int code) { return mOnKeyUp && mOnKeyUp(code); }
    void AllKeysUp() {
        // Calling an empty std::function throws, so an unset callback is skipped.
        if (mOnAllKeysUp) {
            mOnAllKeysUp();
        }
    }
    bool MouseDown(int button) { return mOnMouseButtonDown && mOnMouseButtonDown(button); }
    bool MouseUp(int button) { return mOnMouseButtonUp && mOnMouseButtonUp(button); }
    void FullscreenChanged(bool on) {
        if (mOnFullscreenChanged) {
            mOnFullscreenChanged(on);
        }
    }
    std::function<void()> mOnAllKeysUp;
    void SetCursorVisibility(bool) override {}
    void SetMousePos(int32_t, int32_t) override {}
    void GetMousePos(int32_t* x, int32_t* y) override { *x = *y = 0; }
    void GetMouseDelta(int32_t* x, int32_t* y) override { *x = *y = 0; }
    void GetMouseWheel(float* x, float* y) override { *x = *y = 0; }
    bool GetMouseState(int) override { return false; }
    void SetMouseCapture(bool) override {}
    bool IsMouseCaptured() override { return false; }
    void GetDimensions(uint32_t* w, uint32_t* h, int32_t* x, int32_t* y) override {
        *w = mWidth;
        *h = mHeight;
        *x = *y = 0;
    }
    void SetDimensions(uint32_t, uint32_t, int32_t, int32_t) override {}
    Rastra::MonitorRect GetPrimaryMonitorRect() override { return {}; }
    void HandleEvents() override { mLog.push_back("HandleEvents()"); }
    bool IsFrameReady() override { return true; }
    void SwapBuffersBegin() override { mLog.push_back("SwapBuffersBegin()"); }
    void SwapBuffersEnd() override { mLog.push_back("SwapBuffersEnd()"); }
    // Time stands still: the interval between two calls is 0.
    double GetTime() override { return 0.0; }
    int GetTargetFps() override { return static_cast<int>(mTargetFps); }
    void SetTargetFps(int fps) override { mTargetFps = static_cast<uint32_t>(fps); }
    void SetMaxFrameLatency(int) override {}
    const char* GetKeyName(int) override { return ""; }
    bool CanDisableVsync() override { return false; }
    // Never turns false, so a loop that runs on this condition needs another way out.
    bool IsRunning() override { return true; }
    void Destroy() override { mLog.push_back("Destroy()"); }
    bool IsFullscreen() override { return mFullScreen; }
};

} // namespace Fakes
