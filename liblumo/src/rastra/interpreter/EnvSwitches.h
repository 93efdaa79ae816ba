#pragma once

#include "lumo_box/Env.h"

#include <cstdint>

// Environment switches of the renderer, read through Lumo::EnvSwitch: each once, at its first use, and again after
// the environment changed through Lumo::Env. Only its presence counts unless noted otherwise.
namespace Rastra::Env {

// The triangle path's trace switches, asked for every triangle: kept until the environment changes, so that asking
// costs one comparison. Main thread only. A reading of the environment, not state: kept out of the records, and no
// reset forgets it.
struct TriangleTraceSwitches {
    unsigned generation = 0; // of the environment they were read in; 0: never read
    bool triLog = false;     // PORT_TRILOG
    bool tile1Log = false;   // PORT_TILE1LOG
};
extern TriangleTraceSwitches gTriangleTraces;
void ReadTriangleTraces();
inline const TriangleTraceSwitches& TriangleTraces() {
    if (gTriangleTraces.generation != Lumo::EnvDetail::gGeneration.load(std::memory_order_acquire)) {
        ReadTriangleTraces();
    }
    return gTriangleTraces;
}

bool OpLog();
bool Tile1Log();
bool ClearEachFrame();
bool MtxLog();
bool TexLog();
bool TriLog();
bool NoHudAnchor();
bool No3DSceneMark();
bool NoBackdropStretch();
bool No2DClip();
bool NoRectScissor43();
bool NoWidePattern();
bool TraceShaders();
bool TraceRenderTimingOnly();
bool TraceRenderSpikes();
bool TraceRenderTiming();
double RenderSpikeLimitMs();

// Texture diagnostics and switches
bool TimgLogI8();
bool DrawLogSeq();
bool BadTimgCtx();
bool TmemLog();
bool NoCiRaw();
bool NoAlphaBleed();
// The texture dump directory, or null when dumping is off.
const char* TexDumpDir();
// PORT_TEXDUMP_DXT: the DXT value of the loads that are dumped (64 when unset).
long TexDumpDxt();
bool NoRttForget();

// Switches of the render targets, rectangles, frame replay and 2D interpolation.
enum class Switch : uint8_t {
    NoRtt,             // PORT_NO_RTT
    NoRttSample,       // PORT_NO_RTT_SAMPLE
    NoViFbCheck,       // PORT_NO_VIFB_CHECK
    NoRttReadback,     // PORT_NO_RTT_READBACK
    RttReadbackSync,   // PORT_RTT_READBACK_SYNC
    NoRttRestamp,      // PORT_NO_RTT_RESTAMP
    RttInitAll,        // PORT_RTT_INIT_ALL
    TraceRttInit,      // PORT_TRACE_RTT_INIT
    CheckRttInit,      // PORT_CHECK_RTT_INIT
    NativeW,           // PORT_NATIVE_W
    NativeH,           // PORT_NATIVE_H
    NoMarginClear,     // PORT_NO_MARGIN_CLEAR
    DrawFbSelfCopies,  // PORT_DRAW_FB_SELF_COPIES
    No2DLock,          // PORT_NO_2D_LOCK
    NoRectClamp,       // PORT_NO_RECT_CLAMP
    NoRttFillAlpha,    // PORT_NO_RTT_FILL_ALPHA
    RectLog,           // PORT_RECTLOG
    SkipIncremental,   // PORT_SKIP_INCREMENTAL
    TraceFill,         // PORT_TRACE_FILL
    InterpIncremental, // PORT_INTERP_INCREMENTAL
    Interp2D,          // PORT_INTERP_2D
    Count,
};
// The switch itself, for its value or its name.
const Lumo::EnvSwitch& Of(Switch s);
// Whether the switch is set (any value).
bool On(Switch s);
// Whether the switch is set to a value whose integer reading is 0 ("0", "00", also text that is no number).
bool SetToZero(Switch s);

} // namespace Rastra::Env
