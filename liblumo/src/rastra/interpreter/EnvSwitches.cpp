#include "rastra/interpreter/EnvSwitches.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace Rastra::Env {

namespace {
struct Cache {
    std::optional<bool> opLog, tile1Log, clearEachFrame, mtxLog, texLog, triLog, noHudAnchor, no3DSceneMark;
    std::optional<bool> noBackdropStretch, no2DClip, noRectScissor43, noWidePattern, traceShaders;
    std::optional<bool> traceTiming, traceSpikes;
    std::optional<double> spikeLimit;
    std::optional<bool> timgLogI8, drawLogSeq, badTimgCtx, tmemLog, noCiRaw, noAlphaBleed;
    std::optional<std::string> texDumpDir; // empty: off
};

Cache& TheCache() {
    static Cache sCache;
    return sCache;
}

bool Cached(std::optional<bool>& slot, const char* name) {
    if (!slot) {
        slot = IsSet(name);
    }
    return *slot;
}
} // namespace

bool IsSet(const char* name) {
    return std::getenv(name) != nullptr;
}

bool OpLog() {
    return Cached(TheCache().opLog, "PORT_OPLOG");
}
bool Tile1Log() {
    return Cached(TheCache().tile1Log, "PORT_TILE1LOG");
}
bool ClearEachFrame() {
    return Cached(TheCache().clearEachFrame, "PORT_CLEAR_EACH_FRAME");
}
bool MtxLog() {
    return Cached(TheCache().mtxLog, "PORT_MTXLOG");
}
bool TexLog() {
    return Cached(TheCache().texLog, "PORT_TEXLOG");
}
bool TriLog() {
    return Cached(TheCache().triLog, "PORT_TRILOG");
}
bool NoHudAnchor() {
    return Cached(TheCache().noHudAnchor, "PORT_NO_HUD_ANCHOR");
}
bool No3DSceneMark() {
    return Cached(TheCache().no3DSceneMark, "PORT_NO_3D_SCENE_MARK");
}
bool NoBackdropStretch() {
    return Cached(TheCache().noBackdropStretch, "PORT_NO_BACKDROP_STRETCH");
}
bool No2DClip() {
    return Cached(TheCache().no2DClip, "PORT_NO_2D_CLIP");
}
bool NoRectScissor43() {
    return Cached(TheCache().noRectScissor43, "PORT_NO_RECT_SCISSOR_43");
}
bool NoWidePattern() {
    return Cached(TheCache().noWidePattern, "PORT_NO_WIDE_PATTERN");
}

bool TraceShaders() {
    auto& slot = TheCache().traceShaders;
    if (!slot) {
        slot = IsSet("PORT_TRACE_SHADERS") || IsSet("PORT_TRACE_PACING");
    }
    return *slot;
}

bool TraceRenderTimingOnly() {
    return Cached(TheCache().traceTiming, "PORT_TRACE_RENDER_TIMING");
}
bool TraceRenderSpikes() {
    return Cached(TheCache().traceSpikes, "PORT_TRACE_RENDER_SPIKES");
}
bool TraceRenderTiming() {
    return TraceRenderTimingOnly() || TraceRenderSpikes();
}

double RenderSpikeLimitMs() {
    auto& slot = TheCache().spikeLimit;
    if (!slot) {
        double limit = 50.0;
        if (const char* text = std::getenv("PORT_RENDER_SPIKE_MS")) {
            char* end = nullptr;
            const double value = std::strtod(text, &end);
            if (end != text && value > 0.0) {
                limit = value;
            }
        }
        slot = limit;
    }
    return *slot;
}

bool TimgLogI8() {
    return Cached(TheCache().timgLogI8, "PORT_TIMGLOG_I8");
}
bool DrawLogSeq() {
    return Cached(TheCache().drawLogSeq, "PORT_DRAWLOG_SEQ");
}
bool BadTimgCtx() {
    return Cached(TheCache().badTimgCtx, "PORT_BADTIMG_CTX");
}
bool TmemLog() {
    return Cached(TheCache().tmemLog, "PORT_TMEMLOG");
}
bool NoCiRaw() {
    return Cached(TheCache().noCiRaw, "PORT_NO_CI_RAW");
}
bool NoAlphaBleed() {
    return Cached(TheCache().noAlphaBleed, "PORT_NO_ALPHA_BLEED");
}

const char* TexDumpDir() {
    auto& slot = TheCache().texDumpDir;
    if (!slot) {
        const char* dir = std::getenv("PORT_TEXDUMP");
        slot = dir != nullptr ? dir : "";
    }
    return slot->empty() ? nullptr : slot->c_str();
}

long ReadInt(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr) {
        return fallback;
    }
    return std::strtol(text, nullptr, 10);
}

void ResetForTesting() {
    TheCache() = Cache{};
}

} // namespace Rastra::Env
