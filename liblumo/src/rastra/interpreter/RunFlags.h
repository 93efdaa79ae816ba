#pragma once

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

// Process-wide picture and widescreen flags shared by the drawing paths. Main thread only.
namespace Rastra {

// Widescreen
extern int sAnchor;
extern int sAppliedAnchor;
extern bool sAppliedRectScissor43;
extern bool sLastClip43;
extern bool sWideFade;
extern bool sWideRects;
extern bool sWidePattern;
extern bool sLock43ThisRun;
extern bool sFilledWideThisRun;
extern bool sSeen3DThisRun;
extern bool sNoWidePattern;

// Records the widescreen clip and fade of the triangle being drawn; true when they differ from the last triangle's,
// so that the viewport and scissor must be sent again.
inline bool NoteWidescreenClip(bool clip43, bool wideFade) {
    sFilledWideThisRun = sFilledWideThisRun || wideFade;
    if (clip43 == sLastClip43 && wideFade == sWideFade) {
        return false;
    }
    sLastClip43 = clip43;
    sWideFade = wideFade;
    return true;
}

// Whether the viewport and scissor may need sending for the next draw: an anchor or a rectangle makes the window's
// shape matter, a change makes them due. Asked inline for every triangle.
inline bool ViewportAndScissorMayBeDue(bool changed, bool isRect) {
    return changed || isRect || sAnchor != 0 || sAppliedAnchor != 0 || sAppliedRectScissor43;
}

// Per-run picture flags
extern bool sMarginsClearedThisRun;
extern bool sBandClearThisRun;
extern float s2DRectArea;
extern bool sPreserveNextColorImage;
extern std::unordered_set<uint64_t> sSnapDoneThisRun;

// Render-target state read by the drawing paths
extern bool sInOffscreen;
extern bool sReplaySkipTarget;
extern bool sReplayRestore; // pictures of the current game frame start from snapshots
extern uintptr_t sPendingOffscreenAddr;
extern uint32_t sColorImageWidth; // pixel width of the last colour image
extern uint32_t sColorImageSiz;   // its pixel-size code

// Draw stamps
extern uint64_t sDrawStamp;
extern std::map<uint64_t, uint64_t> sMainFbDrawStamp;
extern uint64_t sHostFrameNo;

// Framebuffers that follow the render size: main-screen images and the snapshots of in-between pictures.
struct SnapFb {
    int fb = 0;        // 0 until first made
    uint32_t msaa = 0; // multisample level it was last sized for; 0 = released
    uint64_t used = 0; // host frame of its last use
};
constexpr uint64_t kSnapIdleFrames = 90;
extern std::map<uint64_t, int> sMainFbs;
extern std::vector<SnapFb> sSnapPool;

// 2D rectangle records of consecutive runs (in-between pictures).
extern bool sRectLastRunExact;

// Timing
struct RenderTiming {
    double ms = 0.0;
    uint32_t calls = 0;
};
extern RenderTiming sUploadTiming, sDrawTiming, sShaderTiming;
extern size_t sTriangleCount;

// Scoped timer: adds its elapsed time to a timing record while render timing is traced.
class TimeRenderCall {
public:
    explicit TimeRenderCall(RenderTiming& timing);
    ~TimeRenderCall();
    TimeRenderCall(const TimeRenderCall&) = delete;
    TimeRenderCall& operator=(const TimeRenderCall&) = delete;

private:
    RenderTiming& timing;
    int64_t start;
};

namespace RunFlags {
// Every flag above back to its program-start value; PORT_NO_WIDE_PATTERN is read again.
void Reset();
// Drops the main-image and snapshot framebuffers: their ids belong to the rendering API that made them.
void ForgetFramebuffers();
} // namespace RunFlags

} // namespace Rastra
