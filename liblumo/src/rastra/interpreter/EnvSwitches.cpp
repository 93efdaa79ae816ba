#include "rastra/interpreter/EnvSwitches.h"

#include "lumo_box/Env.h"
#include "rastra/backends/BackendEnv.h"

#include <array>

namespace Rastra::Env {

namespace {
using Lumo::EnvSwitch;

// Prints a count of each display-list opcode every 20 frames.
constinit EnvSwitch sOpLog("PORT_OPLOG");
// Traces tile-1 and detail-texture commands and large texture-memory loads.
constinit EnvSwitch sTile1Log("PORT_TILE1LOG");
// Clears the colour buffer at the start of every frame.
constinit EnvSwitch sClearEachFrame("PORT_CLEAR_EACH_FRAME");
// Logs the game's matrices: their raw words, the renderer's reading and their conversions.
constinit EnvSwitch sMtxLog("PORT_MTXLOG");
// Logs the renderer's textures, vertices, rectangles and render targets.
constinit EnvSwitch sTexLog("PORT_TEXLOG");
// Prints every 50th triangle with its clipping.
constinit EnvSwitch sTriLog("PORT_TRILOG");
// Keeps HUD parts in the 4:3 area instead of at the edges of a wide window.
constinit EnvSwitch sNoHudAnchor("PORT_NO_HUD_ANCHOR");
// Ignores the game's marks that a 3D scene was drawn.
constinit EnvSwitch sNo3DSceneMark("PORT_NO_3D_SCENE_MARK");
// Leaves backdrops at the 4:3 border instead of stretching them to a wide window's edges.
constinit EnvSwitch sNoBackdropStretch("PORT_NO_BACKDROP_STRETCH");
// Lets 2D triangles draw outside the 4:3 area of a wide window.
constinit EnvSwitch sNo2DClip("PORT_NO_2D_CLIP");
// Lets rectangles draw outside the 4:3 area of a wide window.
constinit EnvSwitch sNoRectScissor43("PORT_NO_RECT_SCISSOR_43");
// Turns off the detection of full-width fades and patterns.
constinit EnvSwitch sNoWidePattern("PORT_NO_WIDE_PATTERN");
// Prints each frame's render timings: setup, list, uploads, draws, shaders and present.
constinit EnvSwitch sTraceTiming("PORT_TRACE_RENDER_TIMING");
// Prints the frames whose gap or render time is above the render-spike limit.
constinit EnvSwitch sTraceSpikes("PORT_TRACE_RENDER_SPIKES");
// The render-spike limit in milliseconds (unset: 50).
constinit EnvSwitch sSpikeMs("PORT_RENDER_SPIKE_MS");
// Prints the first 40 texture images of 8-bit intensity.
constinit EnvSwitch sTimgLogI8("PORT_TIMGLOG_I8");
// Adds the commands that follow each texture image to the frame draw log.
constinit EnvSwitch sDrawLogSeq("PORT_DRAWLOG_SEQ");
// Prints the commands around the first texture images refused for a bad address.
constinit EnvSwitch sBadTimgCtx("PORT_BADTIMG_CTX");
// Prints the first 300 texture loads that reach the upper half of texture memory.
constinit EnvSwitch sTmemLog("PORT_TMEMLOG");
// Decodes colour-index textures through the palette even when the palette lookup is off.
constinit EnvSwitch sNoCiRaw("PORT_NO_CI_RAW");
// Leaves transparent texels' colour alone instead of taking it from opaque neighbours.
constinit EnvSwitch sNoAlphaBleed("PORT_NO_ALPHA_BLEED");
// Writes 16-bit texture loads into this folder (tex_NN.bin, 40 files in turn).
constinit EnvSwitch sTexDump("PORT_TEXDUMP");
// Dumps only the texture loads with this DXT value (unset: 64).
constinit EnvSwitch sTexDumpDxt("PORT_TEXDUMP_DXT");
// Keeps render targets whose memory a game pool hands out again.
constinit EnvSwitch sNoRttForget("PORT_NO_RTT_FORGET");

constinit EnvSwitch sSwitches[static_cast<size_t>(Switch::Count)] = {
    // Draws every off-screen colour image into the main picture instead of a render target.
    EnvSwitch("PORT_NO_RTT"),
    // Draws and reads back render targets but never samples them directly.
    EnvSwitch("PORT_NO_RTT_SAMPLE"),
    // Takes every 320- or 640-wide colour image for the main picture, without asking the video interface.
    EnvSwitch("PORT_NO_VIFB_CHECK"),
    // Never reads render targets back into console memory.
    EnvSwitch("PORT_NO_RTT_READBACK"),
    // Waits for each render-target readback at once instead of when its bytes are needed.
    EnvSwitch("PORT_RTT_READBACK_SYNC"),
    // Does not reload a re-selected render target whose memory the game wrote into.
    EnvSwitch("PORT_NO_RTT_RESTAMP"),
    // Starts every new render target with the pixels in console memory.
    EnvSwitch("PORT_RTT_INIT_ALL"),
    // Prints the time of each render-target upload from console memory.
    EnvSwitch("PORT_TRACE_RTT_INIT"),
    // Reads each render-target upload back and compares it with console memory.
    EnvSwitch("PORT_CHECK_RTT_INIT"),
    // The console picture's width (unset: 320); set, it stays fixed even when the game draws wider.
    EnvSwitch("PORT_NATIVE_W"),
    // The console picture's height (unset: 240).
    EnvSwitch("PORT_NATIVE_H"),
    // Leaves the side margins of wide windows uncleared.
    EnvSwitch("PORT_NO_MARGIN_CLEAR"),
    // Draws the game's copies of the screen onto itself instead of skipping them; the program sets it.
    EnvSwitch("PORT_DRAW_FB_SELF_COPIES"),
    // Never locks 2D-only pictures to the 4:3 area.
    EnvSwitch("PORT_NO_2D_LOCK"),
    // Never clamps a rectangle's texture coordinates to its tile.
    EnvSwitch("PORT_NO_RECT_CLAMP"),
    // Draws fills that cover a whole render target as rectangles instead of clearing it.
    EnvSwitch("PORT_NO_RTT_FILL_ALPHA"),
    // Adds texture and fill rectangles to the frame draw log.
    EnvSwitch("PORT_RECTLOG"),
    // Never draws a list that is not due, even when its draw count changed.
    EnvSwitch("PORT_SKIP_INCREMENTAL"),
    // Prints the full-screen fills and draw counts of the lists that are only tracked.
    EnvSwitch("PORT_TRACE_FILL"),
    // 0: in-between pictures are drawn whole instead of from the restored previous picture.
    EnvSwitch("PORT_INTERP_INCREMENTAL"),
    // 0: rectangles keep still in in-between pictures.
    EnvSwitch("PORT_INTERP_2D"),
};
} // namespace

bool OpLog() {
    return sOpLog.IsSet();
}
TriangleTraceSwitches gTriangleTraces;

void ReadTriangleTraces() {
    // The generation first: a change that comes while the switches are read makes the next triangle read again.
    gTriangleTraces.generation = Lumo::EnvDetail::gGeneration.load(std::memory_order_acquire);
    gTriangleTraces.triLog = sTriLog.IsSet();
    gTriangleTraces.tile1Log = sTile1Log.IsSet();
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
    return BackendEnv::sTraceShaders.IsSet() || BackendEnv::sTracePacing.IsSet();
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

const EnvSwitch& Of(Switch s) {
    return sSwitches[static_cast<size_t>(s)];
}

bool On(Switch s) {
    return Of(s).IsSet();
}

bool SetToZero(Switch s) {
    return Of(s).Integer(1) == 0;
}

} // namespace Rastra::Env
