/*
 * Turns recorded time stamps into coloured bars, load figures and a memory bar in the frame's
 * display list. The hooks near the end drive it: one queues the figures as text, the other draws
 * the panel in fill mode and then the memory bar, which relies on that mode being still on. Stamps
 * come from the records before the current ones, are converted from ticks to pixels and end up as
 * fill rectangles. Peak marks are the state kept from frame to frame. The matrix prints and the
 * triangle marker stand apart from the panel.
 */
#include "game/screens/profiler_overlay.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/modes/services/scene_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/runtime/display_state.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/profiler.h"
#include "game/text/text_renderer.h"
#include "gu/gu.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/os/sdk/sdk_surface.h"

#include <algorithm>
#include <cstdio>

using namespace GfxWords;

const char* gDebugMtxSeparator = nullptr;
const char* gDebugMtxEnd = nullptr;
Gfx* gDebugMarkerDisplayList = nullptr;

namespace {

constexpr s32 kLeft = 30;
constexpr s32 kRight = 225;
constexpr OSTime kFrameTicks = 770296;
// The inverse of kFrameTicks: 770296 ticks give a load of 1.000, half of them 0.500.
constexpr f64 kFrameLoadPerTick = 1.2982023e-6;
constexpr u16 kAudioColour = 0xF94B;
constexpr u16 kGameColour = 0xFFCB;
constexpr u16 kRenderColour = 0xFBCB;
constexpr u16 kPeakColour = 0xA67F;
constexpr u16 kReferenceColour = 0x2ABF;
constexpr s32 kPeakResetCalls = 15;

struct Peak {
    s32 x = 0;
    s32 calls = 0;
    bool operator==(const Peak&) const = default;
};

struct ProfilerOverlayState {
    Peak profilerPeaks[2];
    bool operator==(const ProfilerOverlayState&) const = default;
};
ProfilerOverlayState sProfilerOverlay;
[[maybe_unused]] const bool kProfilerOverlayRegistered =
    Lumo::StateRecords::Register("profiler overlay", sProfilerOverlay);

ProfilerFrameData& Previous(s16 frame) {
    // The records form a ring of three: frame 0 wraps back to 2, while 1 and 2 give 0 and 1.
    return gProfilerModule.profiler.frames[frame == 0 ? 2 : frame - 1];
}

// x = 30 + 3 per millisecond, at most 225.
s32 X(OSTime ticks) {
    // 46875 ticks are one millisecond: 46875 * 64 / 3000 = 1000 microseconds, which gives x 33.
    // The right limit is reached at 65 ms.
    const OSTime us = ticks * 64 / 3000;
    return static_cast<s32>(std::min<OSTime>(us * 3 / 1000 + kLeft, kRight));
}

s32 PanelScale() {
    return StageContext_IsHighResolution() != 0 ? 2 : 1;
}

void Bar(s32 x0, s32 x1, s32 y, u16 colour) {
    // An empty or reversed span draws nothing; phases of no length come here and would give a
    // right corner left of the left one.
    if (x1 <= x0) {
        return;
    }
    const s32 s = PanelScale();
    Gfx_Append(&gGfxBuffer.displayListHead, kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kFillColor, static_cast<uintptr_t>(colour) << 16 | colour);
    // Fill mode includes the lower right corner, hence the 1 taken off after scaling: a bar from
    // 30 to 79 at y 212 covers columns 30 to 78 and rows 212 to 213, or 60 to 157 and 424 to 427
    // at double scale.
    Gfx_Append(&gGfxBuffer.displayListHead, kFillRect | Corner(x1 * s - 1, (y + 2) * s - 1), Corner(x0 * s, y * s));
}

// Total of the (start, end) pairs among the first count stamps.
OSTime PairTotal(const OSTime* stamps, s32 count) {
    OSTime total = 0;
    // An odd last stamp has no partner and is skipped: with 5 stamps the pairs are 0-1 and 2-3.
    for (s32 i = 0; i + 1 < count; i += 2) {
        total += stamps[i + 1] - stamps[i];
    }
    return total;
}

// The pairs that start within [from, to).
OSTime PairsStartingIn(const OSTime* stamps, s32 count, OSTime from, OSTime to) {
    OSTime total = 0;
    for (s32 i = 0; i + 1 < count; i += 2) {
        // The start alone decides, so a pair that runs past the end of the span still counts in
        // full here and not in the next one.
        if (stamps[i] >= from && stamps[i] < to) {
            total += stamps[i + 1] - stamps[i];
        }
    }
    return total;
}

void BarView(ProfilerFrameData& g, ProfilerFrameData& x) {
    // Written back to the record itself, so an unpaired last sound stamp is dropped for later
    // readers too.
    g.numSoundTimes = static_cast<s16>(g.numSoundTimes & ~1);
    // Sound time is taken out of the phase it starts in, so that it is not drawn twice. With sound
    // at 9-10 and 15-17 ms, game from 10 to 14 and render to 20, audio is 3, game 5 - 1 = 4 and
    // render 6 - 2 = 4 ms; the bars end at x 39, 51 and 63.
    const OSTime audio = PairTotal(g.soundTimes, g.numSoundTimes);
    const OSTime start = g.numSoundTimes > 0 ? std::min(g.gameTimes[0], g.soundTimes[0]) : g.gameTimes[0];
    const OSTime gameSpan = g.gameTimes[1] > start ? g.gameTimes[1] - start : 0;
    const OSTime gameAudio = PairsStartingIn(g.soundTimes, g.numSoundTimes, 0, g.gameTimes[1]);
    // Held at 0, since a sound pair counted in full can outlast the phase it began in.
    const OSTime game = gameSpan > gameAudio ? gameSpan - gameAudio : 0;
    const OSTime renderSpan = g.gameTimes[2] > g.gameTimes[1] ? g.gameTimes[2] - g.gameTimes[1] : 0;
    const OSTime renderAudio = PairsStartingIn(g.soundTimes, g.numSoundTimes, g.gameTimes[1], g.gameTimes[2]);
    const OSTime render = renderSpan > renderAudio ? renderSpan - renderAudio : 0;
    Bar(kLeft, X(audio), 212, kAudioColour);
    Bar(X(audio), X(audio + game), 212, kGameColour);
    Bar(X(audio + game), X(audio + game + render), 212, kRenderColour);
    Profiler_DrawBarCpuKeepMax(0, X(audio + game + render), 212);

    const OSTime whole = x.gfxTimes[2] - x.gfxTimes[0];
    const s32 ends[3] = {X(whole), X(x.gfxTimes[1] - x.gfxTimes[0]),
                         X(PairTotal(x.vblankTimes, x.numVblankTimes & ~1))};
    const u16 colours[3] = {kRenderColour, kGameColour, kAudioColour};
    // These bars share their left end and overlap, so the whole goes first and the others are
    // painted over it: 12 ms in total with the middle stamp at 8 shows 30 to 54 on top of 30 to
    // 66.
    for (s32 i = 0; i < 3; i++) {
        if (ends[i] >= kLeft + 1) {
            Bar(kLeft, ends[i], 216, colours[i]);
        }
    }
    Profiler_DrawBarCpuKeepMax(1, X(whole), 216);
}

void TimeLineView(const ProfilerFrameData& g, const ProfilerFrameData& x) {
    // The frame start lands at x 79: 49 pixels of 3 a millisecond after x 30.
    const OSTime origin = g.gameTimes[0] > kFrameTicks ? g.gameTimes[0] - kFrameTicks : 0;
    // Stamps before the origin land on x 30 instead of giving a negative time. Both records use
    // the one origin, so their rows line up.
    auto at = [origin](OSTime t) { return X(t > origin ? t - origin : 0); };
    Bar(79, at(g.gameTimes[1]), 212, kGameColour);
    Bar(at(g.gameTimes[1]), at(g.gameTimes[2]), 212, kRenderColour);
    for (s32 i = 0; i + 1 < g.numSoundTimes; i += 2) {
        Bar(at(g.soundTimes[i]), at(g.soundTimes[i + 1]), 212, kAudioColour);
    }
    Bar(at(x.gfxTimes[0]), at(x.gfxTimes[1]), 216, kGameColour);
    Bar(at(x.gfxTimes[1]), at(x.gfxTimes[2]), 216, kRenderColour);
    for (s32 i = 0; i + 1 < x.numVblankTimes; i += 2) {
        Bar(at(x.vblankTimes[i]), at(x.vblankTimes[i + 1]), 216, kAudioColour);
    }
}

void OverlayPrintText(s16 x, s16 y, const char* fmt, f64 value) {
    char text[32];
    std::snprintf(text, sizeof text, fmt, value);
    TextService_Calls()->queueText(x, y, text);
}

} // namespace

extern "C" {

void Profiler_DrawBarCpuKeepMax(s32 row, s32 x, s32 y) {
    if (row < 0 || row > 1) {
        return;
    }
    Peak& peak = sProfilerOverlay.profilerPeaks[row];
    peak.calls++;
    // A higher x replaces the mark at once, a lower one waits. After a peak of 90, fifteen calls
    // with 60 still show 90 and the sixteenth takes 60.
    if (peak.calls > kPeakResetCalls || x > peak.x) {
        peak.x = x;
        peak.calls = 0;
    }
    if (peak.x > kLeft) {
        // The mark is the 4 pixels before the peak, but does not reach left of x 30: a peak of 32
        // gives 30 to 32.
        Bar(std::max(peak.x, 34) - 4, peak.x, y, kPeakColour);
    }
}

void Profiler_DrawReferenceBars(void) {
    const u16 colours[4] = {kReferenceColour, kGameColour, kRenderColour, kAudioColour};
    for (s32 i = 0; i < 4; i++) {
        // 49 pixels are one frame of 770296 ticks, 16.4 ms at 3 pixels each, so the joints fall at
        // x 79, 128 and 177.
        Bar(kLeft + 49 * i, kLeft + 49 * (i + 1), 220, colours[i]);
    }
}

void Profiler_Draw(s32 mode) {
    if (gGfxBuffer.displayListHead == nullptr) {
        return;
    }
    const s32 s = PanelScale();
    Gfx_Append(&gGfxBuffer.displayListHead, kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kCycleType, kCycleFill);
    Gfx_Append(&gGfxBuffer.displayListHead, kRenderMode, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kFillColor, 0x00010001);
    Gfx_Append(&gGfxBuffer.displayListHead, kFillRect | Corner(226 * s, 220 * s), Corner(kLeft * s, 211 * s));
    ProfilerFrameData& g = Previous(gProfilerModule.profiler.gameFrame);
    ProfilerFrameData& x = Previous(gProfilerModule.profiler.gfxFrame);
    if (mode == 0) {
        BarView(g, x);
    } else {
        TimeLineView(g, x);
    }
    Profiler_DrawReferenceBars();
}

void Profiler_PrintMetrics(void) {
    const ProfilerFrameData& g = Previous(gProfilerModule.profiler.gameFrame);
    const ProfilerFrameData& x = Previous(gProfilerModule.profiler.gfxFrame);
    OverlayPrintText(240, 210, "CPU:%5.3f", static_cast<f64>(g.gameTimes[2] - g.gameTimes[0]) * kFrameLoadPerTick);
    OverlayPrintText(240, 220, "ZCP:%5.3f", static_cast<f64>(x.gfxTimes[2] - x.gfxTimes[0]) * kFrameLoadPerTick);
}

void Debug_PrintMtx(s32* m) {
    const char* separator = gDebugMtxSeparator != nullptr ? gDebugMtxSeparator : "\n";
    for (s32 i = 0; i < 16; i += 2) {
        rmonPrintf("%08X %08X", static_cast<unsigned>(m[i]), static_cast<unsigned>(m[i + 1]));
        rmonPrintf("%s", separator);
    }
    rmonPrintf("%s", gDebugMtxEnd != nullptr ? gDebugMtxEnd : "\n");
}

void Debug_PrintMtxF(f32* m) {
    const char* separator = gDebugMtxSeparator != nullptr ? gDebugMtxSeparator : "\n";
    for (s32 i = 0; i < 16; i += 4) {
        rmonPrintf("%f %f %f %f", static_cast<f64>(m[i]), static_cast<f64>(m[i + 1]), static_cast<f64>(m[i + 2]),
                   static_cast<f64>(m[i + 3]));
        rmonPrintf("%s", separator);
    }
    rmonPrintf("%s", gDebugMtxEnd != nullptr ? gDebugMtxEnd : "\n");
}

Gfx* Gfx_DrawTriangleMarker(Gfx* list, Vec3f* position, u8 r, u8 g, u8 b, u8 a, f32 scale) {
    MtxF* view = SceneService_Calls()->currentViewMatrix();
    // The final product lives in the frame's buffer because the list is run after this function
    // has returned; the intermediate matrices can stay on the stack.
    auto* matrix = static_cast<Mtx*>(Gfx_AllocDisplayList(sizeof(Mtx)));
    if (view == nullptr || matrix == nullptr) {
        return list;
    }
    MtxF basis;
    MtxF_ExtractScale(&basis, view);
    Mtx rotation;
    Mtx scaling;
    Mtx translation;
    Mtx scaled;
    guMtxF2L(basis.mf, &rotation);
    guScale(&scaling, scale, scale, scale);
    guTranslate(&translation, position->x, position->y, position->z);
    // Rotation, then scale, then translation: the position is added after the scaling, so a scale
    // of 2 leaves a marker at x 100 where it is.
    guMtxCatL(&rotation, &scaling, &scaled);
    guMtxCatL(&scaled, &translation, matrix);
    Gfx_Append(&list, 0xDA380002, reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(matrix)));
    Gfx_Append(&list, 0xFA000000,
               static_cast<uintptr_t>(r) << 24 | static_cast<uintptr_t>(g) << 16 | static_cast<uintptr_t>(b) << 8 | a);
    Gfx_Append(&list, kCallList,
               reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(gDebugMarkerDisplayList))));
    Gfx_Append(&list, 0xD8380002, 64);
    return list;
}

} // extern "C"

namespace {

constexpr s32 kMemoryBarLeft = 30;
constexpr uintptr_t kMemoryBarBytesPerPixel = 32 * 1024;

// The console's bar placed addresses by their place in its memory map; a host address has none, so a position is
// the offset into the pool at the same 32 KiB per pixel.
s32 MemoryBarX(const void* at) {
    const auto base = reinterpret_cast<uintptr_t>(gMemoryPools.memPool.start);
    const auto address = reinterpret_cast<uintptr_t>(at);
    const uintptr_t offset = address > base ? address - base : 0;
    // 1 MiB into the pool is 32 pixels, so x 62. The mask wraps offsets of 1024 pixels and more.
    return kMemoryBarLeft + static_cast<s32>((offset / kMemoryBarBytesPerPixel) & 0x3FF);
}

} // namespace

extern "C" {

void Util_DrawRect(Gfx** dlist, s32 ulx, s32 lrx, u16 color) {
    using namespace GfxWords;
    const s32 scale = StageContext_IsHighResolution() != 0 ? 2 : 1;
    Gfx_Append(dlist, kPipeSync, 0);
    Gfx_Append(dlist, kFillColor, FillWord(color));
    // Unlike in Bar, nothing is taken off the lower right corner, so column lrx belongs to the
    // rectangle as well; where segments adjoin, the next one drawn covers it.
    Gfx_Append(dlist, kFillRect | Corner(lrx * scale, 17 * scale), Corner(ulx * scale, 15 * scale));
}

void Util_DrawMemoryProfiler(Gfx** dlist) {
    const s32 available = MainPool_GetAvailable();
    const s32 xS = MemoryBarX(gMemoryPools.memPool.start);
    const s32 xL = MemoryBarX(gMemoryPools.memPool.listHeadL);
    const s32 xR = MemoryBarX(gMemoryPools.memPool.listHeadR);
    const s32 xE = MemoryBarX(gMemoryPools.memPool.end);
    Util_DrawRect(dlist, kMemoryBarLeft, xS, 0xFBCB);
    if (available >= 0) {
        Util_DrawRect(dlist, xS, xL, 0xFFCB);
        Util_DrawRect(dlist, xL, xR, 0x2ABF);
        Util_DrawRect(dlist, xR, xE, 0xFFCB);
        Vyn_Printf(30, 20, "MEM: +%XH (+%dK)", available, available / 1024);
    } else {
        // The two heads have crossed, so they swap places as bounds, and the stretch claimed from
        // both sides gets its own colour.
        Util_DrawRect(dlist, xS, xR, 0xFFCB);
        Util_DrawRect(dlist, xR, xL, 0xF94B);
        Util_DrawRect(dlist, xL, xE, 0xFFCB);
        Vyn_Printf(30, 20, "MEM: -%XH (-%dK)", -available, -available / 1024);
    }
}

} // extern "C"

extern "C" {

void ProfilerOverlay_QueueMetrics(void) {
    if (gProfilerModule.showCPUProfiler != 0) {
        Profiler_PrintMetrics();
    }
}

void ProfilerOverlay_Draw(Gfx** list) {
    if (gProfilerModule.showCPUProfiler != 0) {
        // showCPUProfiler is the mode plus one, 0 being off. Profiler_Draw writes at the buffer's
        // own head; list serves the memory bar alone, whose rectangles set no cycle type and need
        // the fill mode still on.
        Profiler_Draw(gProfilerModule.showCPUProfiler - 1);
        if (gProfilerModule.showMEMProfiler != 0) {
            Util_DrawMemoryProfiler(list);
        }
    }
}

} // extern "C"

namespace ProfilerOverlay {

void Reset() {
    sProfilerOverlay = {};
}

} // namespace ProfilerOverlay
