#include "rastra/interpreter/RunFlags.h"

#include "rastra/interpreter/EnvSwitches.h"

#include "lumo/utils/Clock.h"

#include <chrono>

namespace Rastra {

int sAnchor = 0;
int sAppliedAnchor = 0;
bool sAppliedRectScissor43 = false;
bool sLastClip43 = false;
bool sWideFade = false;
bool sWideRects = false;
bool sWidePattern = false;
bool sLock43ThisRun = false;
bool sFilledWideThisRun = false;
bool sSeen3DThisRun = false;
bool sNoWidePattern = Env::NoWidePattern();

bool sMarginsClearedThisRun = false;
bool sBandClearThisRun = false;
float s2DRectArea = 0.0f;
bool sPreserveNextColorImage = false;
std::unordered_set<uint64_t> sSnapDoneThisRun;

bool sInOffscreen = false;
bool sReplaySkipTarget = false;
bool sReplayRestore = false;
uintptr_t sPendingOffscreenAddr = 0;
uint32_t sColorImageWidth = 0;
uint32_t sColorImageSiz = 0;

uint64_t sDrawStamp = 0;
std::map<uint64_t, uint64_t> sMainFbDrawStamp;
uint64_t sHostFrameNo = 0;

std::map<uint64_t, int> sMainFbs;
std::vector<SnapFb> sSnapPool;

bool sRectLastRunExact = false;

RenderTiming sUploadTiming, sDrawTiming, sShaderTiming;
size_t sTriangleCount = 0;

namespace {
int64_t NowNs() {
    return Lumo::TheClock().NowNs();
}
} // namespace

TimeRenderCall::TimeRenderCall(RenderTiming& t) : timing(t), start(Env::TraceRenderTiming() ? NowNs() : 0) {}

TimeRenderCall::~TimeRenderCall() {
    if (Env::TraceRenderTiming()) {
        timing.ms += static_cast<double>(NowNs() - start) / 1e6;
        timing.calls += 1;
    }
}

void RunFlags::Reset() {
    sAnchor = sAppliedAnchor = 0;
    sAppliedRectScissor43 = sLastClip43 = sWideFade = sWideRects = sWidePattern = false;
    sLock43ThisRun = sFilledWideThisRun = sSeen3DThisRun = false;
    sNoWidePattern = Env::NoWidePattern();
    sMarginsClearedThisRun = sBandClearThisRun = false;
    s2DRectArea = 0.0f;
    sPreserveNextColorImage = false;
    sSnapDoneThisRun.clear();
    sInOffscreen = sReplaySkipTarget = sReplayRestore = false;
    sPendingOffscreenAddr = 0;
    sColorImageWidth = sColorImageSiz = 0;
    sDrawStamp = 0;
    sMainFbDrawStamp.clear();
    sHostFrameNo = 0;
    ForgetFramebuffers();
    sRectLastRunExact = false;
    sUploadTiming = sDrawTiming = sShaderTiming = RenderTiming{};
    sTriangleCount = 0;
}

void RunFlags::ForgetFramebuffers() {
    sMainFbs.clear();
    sSnapPool.clear();
}

} // namespace Rastra
