#include "rastra/interpreter/EnvSwitches.h"

#include "lumo/utils/Env.h"

#include <array>

namespace Rastra::Env {

namespace {
using Lumo::EnvSwitch;

constinit EnvSwitch sOpLog("PORT_OPLOG");
constinit EnvSwitch sTile1Log("PORT_TILE1LOG");
constinit EnvSwitch sClearEachFrame("PORT_CLEAR_EACH_FRAME");
constinit EnvSwitch sMtxLog("PORT_MTXLOG");
constinit EnvSwitch sTexLog("PORT_TEXLOG");
constinit EnvSwitch sTriLog("PORT_TRILOG");
constinit EnvSwitch sNoHudAnchor("PORT_NO_HUD_ANCHOR");
constinit EnvSwitch sNo3DSceneMark("PORT_NO_3D_SCENE_MARK");
constinit EnvSwitch sNoBackdropStretch("PORT_NO_BACKDROP_STRETCH");
constinit EnvSwitch sNo2DClip("PORT_NO_2D_CLIP");
constinit EnvSwitch sNoRectScissor43("PORT_NO_RECT_SCISSOR_43");
constinit EnvSwitch sNoWidePattern("PORT_NO_WIDE_PATTERN");
constinit EnvSwitch sTraceShaders("PORT_TRACE_SHADERS");
constinit EnvSwitch sTracePacing("PORT_TRACE_PACING");
constinit EnvSwitch sTraceTiming("PORT_TRACE_RENDER_TIMING");
constinit EnvSwitch sTraceSpikes("PORT_TRACE_RENDER_SPIKES");
constinit EnvSwitch sSpikeMs("PORT_RENDER_SPIKE_MS");
constinit EnvSwitch sTimgLogI8("PORT_TIMGLOG_I8");
constinit EnvSwitch sDrawLogSeq("PORT_DRAWLOG_SEQ");
constinit EnvSwitch sBadTimgCtx("PORT_BADTIMG_CTX");
constinit EnvSwitch sTmemLog("PORT_TMEMLOG");
constinit EnvSwitch sNoCiRaw("PORT_NO_CI_RAW");
constinit EnvSwitch sNoAlphaBleed("PORT_NO_ALPHA_BLEED");
constinit EnvSwitch sTexDump("PORT_TEXDUMP");
constinit EnvSwitch sTexDumpDxt("PORT_TEXDUMP_DXT");
constinit EnvSwitch sNoRttForget("PORT_NO_RTT_FORGET");

constinit EnvSwitch sSwitches[static_cast<size_t>(Switch::Count)] = {
    EnvSwitch("PORT_NO_RTT"),
    EnvSwitch("PORT_NO_RTT_SAMPLE"),
    EnvSwitch("PORT_NO_VIFB_CHECK"),
    EnvSwitch("PORT_NO_RTT_READBACK"),
    EnvSwitch("PORT_RTT_READBACK_SYNC"),
    EnvSwitch("PORT_NO_RTT_RESTAMP"),
    EnvSwitch("PORT_RTT_INIT_ALL"),
    EnvSwitch("PORT_TRACE_RTT_INIT"),
    EnvSwitch("PORT_CHECK_RTT_INIT"),
    EnvSwitch("PORT_NATIVE_W"),
    EnvSwitch("PORT_NO_MARGIN_CLEAR"),
    EnvSwitch("PORT_DRAW_FB_SELF_COPIES"),
    EnvSwitch("PORT_NO_2D_LOCK"),
    EnvSwitch("PORT_NO_RECT_CLAMP"),
    EnvSwitch("PORT_NO_RTT_FILL_ALPHA"),
    EnvSwitch("PORT_RECTLOG"),
    EnvSwitch("PORT_SKIP_INCREMENTAL"),
    EnvSwitch("PORT_TRACE_FILL"),
    EnvSwitch("PORT_INTERP_INCREMENTAL"),
    EnvSwitch("PORT_INTERP_2D"),
};

const EnvSwitch& Of(Switch s) {
    return sSwitches[static_cast<size_t>(s)];
}
} // namespace

bool OpLog() {
    return sOpLog.IsSet();
}
bool Tile1Log() {
    return sTile1Log.IsSet();
}
bool ClearEachFrame() {
    return sClearEachFrame.IsSet();
}
bool MtxLog() {
    return sMtxLog.IsSet();
}
bool TexLog() {
    return sTexLog.IsSet();
}
bool TriLog() {
    return sTriLog.IsSet();
}
bool NoHudAnchor() {
    return sNoHudAnchor.IsSet();
}
bool No3DSceneMark() {
    return sNo3DSceneMark.IsSet();
}
bool NoBackdropStretch() {
    return sNoBackdropStretch.IsSet();
}
bool No2DClip() {
    return sNo2DClip.IsSet();
}
bool NoRectScissor43() {
    return sNoRectScissor43.IsSet();
}
bool NoWidePattern() {
    return sNoWidePattern.IsSet();
}

bool TraceShaders() {
    return sTraceShaders.IsSet() || sTracePacing.IsSet();
}

bool TraceRenderTimingOnly() {
    return sTraceTiming.IsSet();
}
bool TraceRenderSpikes() {
    return sTraceSpikes.IsSet();
}
bool TraceRenderTiming() {
    return TraceRenderTimingOnly() || TraceRenderSpikes();
}

double RenderSpikeLimitMs() {
    const double limit = sSpikeMs.Real(50.0);
    return limit > 0.0 ? limit : 50.0;
}

bool TimgLogI8() {
    return sTimgLogI8.IsSet();
}
bool DrawLogSeq() {
    return sDrawLogSeq.IsSet();
}
bool BadTimgCtx() {
    return sBadTimgCtx.IsSet();
}
bool TmemLog() {
    return sTmemLog.IsSet();
}
bool NoCiRaw() {
    return sNoCiRaw.IsSet();
}
bool NoAlphaBleed() {
    return sNoAlphaBleed.IsSet();
}

const char* TexDumpDir() {
    const std::string& dir = sTexDump.Text();
    return dir.empty() ? nullptr : dir.c_str();
}
long TexDumpDxt() {
    return static_cast<long>(sTexDumpDxt.Integer(64));
}
bool NoRttForget() {
    return sNoRttForget.IsSet();
}

bool On(Switch s) {
    return Of(s).IsSet();
}

bool SetToZero(Switch s) {
    return Of(s).Integer(1) == 0;
}

} // namespace Rastra::Env
