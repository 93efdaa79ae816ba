#pragma once

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

// Process-wide picture and widescreen flags shared by the drawing paths. Main thread only.
namespace Rastra {

// Framebuffers that follow the render size: main-screen images and the snapshots of in-between pictures.
struct SnapFb {
    int fb = 0;        // 0 until first made
    uint32_t msaa = 0; // multisample level it was last sized for; 0 = released
    uint64_t used = 0; // host frame of its last use
    bool operator==(const SnapFb&) const = default;
};
constexpr uint64_t kSnapIdleFrames = 90;

struct RenderTiming {
    double ms = 0.0;
    uint32_t calls = 0;
    bool operator==(const RenderTiming&) const = default;
};

struct RunFlagsState {
    // Widescreen
    int anchor = 0;
    int appliedAnchor = 0;
    bool appliedRectScissor43 = false;
    bool lastClip43 = false;
    bool wideFade = false;
    bool wideRects = false;
    bool widePattern = false;
    bool lock43ThisRun = false;
    bool filledWideThisRun = false;
    bool seen3DThisRun = false;

    // Per-run picture flags
    bool marginsClearedThisRun = false;
    bool bandClearThisRun = false;
    float rectArea2D = 0.0f;
    bool preserveNextColorImage = false;
    std::unordered_set<uint64_t> snapDoneThisRun;

    // Render-target state read by the drawing paths
    bool inOffscreen = false;
    bool replaySkipTarget = false;
    bool replayRestore = false; // pictures of the current game frame start from snapshots
    uintptr_t pendingOffscreenAddr = 0;
    uint32_t colorImageWidth = 0; // pixel width of the last colour image
    uint32_t colorImageSiz = 0;   // its pixel-size code

    // Draw stamps
    uint64_t drawStamp = 0;
    std::map<uint64_t, uint64_t> mainFbDrawStamp;
    uint64_t hostFrameNo = 0;

    std::map<uint64_t, int> mainFbs;
    std::vector<SnapFb> snapPool;

    // 2D rectangle records of consecutive runs (in-between pictures).
    bool rectLastRunExact = false;

    // Timing
    RenderTiming uploadTiming;
    RenderTiming drawTiming;
    RenderTiming shaderTiming;
    size_t triangleCount = 0;

    bool operator==(const RunFlagsState&) const = default;
};
extern RunFlagsState gRunFlags;

// PORT_NO_WIDE_PATTERN as read at program start and by the reset; kept out of the record, as it follows the
// environment.
extern bool sNoWidePattern;

// Records the widescreen clip and fade of the triangle being drawn; true when they differ from the last triangle's,
// so that the viewport and scissor must be sent again.
inline bool NoteWidescreenClip(bool clip43, bool wideFade) {
    gRunFlags.filledWideThisRun = gRunFlags.filledWideThisRun || wideFade;
    if (clip43 == gRunFlags.lastClip43 && wideFade == gRunFlags.wideFade) {
        return false;
    }
    gRunFlags.lastClip43 = clip43;
    gRunFlags.wideFade = wideFade;
    return true;
}

// Whether the viewport and scissor may need sending for the next draw: an anchor or a rectangle makes the window's
// shape matter, a change makes them due. Asked inline for every triangle.
inline bool ViewportAndScissorMayBeDue(bool changed, bool isRect) {
    return changed || isRect || gRunFlags.anchor != 0 || gRunFlags.appliedAnchor != 0 || gRunFlags.appliedRectScissor43;
}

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
