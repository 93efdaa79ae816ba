#pragma once

#include <cstdint>

// Environment switches of the renderer. Each is read once, at its first use; only its presence counts unless
// noted otherwise.
namespace Rastra::Env {

bool IsSet(const char* name);

// Switches read at first use and cached for the process.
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

// Parses a base-10 integer as strtol does: text that is not a number gives 0; fallback when unset.
long ReadInt(const char* name, long fallback);

// Lets tests re-read the cached switches after changing the environment.
void ResetForTesting();

} // namespace Rastra::Env
