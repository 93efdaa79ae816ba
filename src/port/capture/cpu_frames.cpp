/*
 * Shows frame buffers that the CPU filled by wrapping their pixels in a small display list, and
 * schedules stop frames and screenshots. TryPresentCpuFrame takes a pending swap under the swap
 * lock, then compares the buffer's draw stamp with the one stored earlier to tell CPU drawing from
 * the renderer's. For a CPU frame it calls CheckCapture, then PresentCpuFrame, and only then
 * stores the new stamp; the order matters because a capture applies to the next draw and
 * presenting draws into the buffer itself. CpuFrameState keeps what must last between calls, and
 * InstallHooks connects the functions to the OS hooks.
 */
#include "port/capture/cpu_frames.h"

#include "lumo/utils/Fnv.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/app/host_routines.h"
#include "port/capture/freeze_check.h"
#include "port/gfx/gfx_types.h"
#include "port/os/os_clock.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/os_tasks.h"
#include "port/os/port_os.h"
#include "port/os/stop_frame.h"
#include "rastra/interpreter/Interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Port::Capture {
namespace {

// Prints each buffer swap of the video interface and the CPU-drawn frames found.
constinit Lumo::EnvSwitch sTraceViSwitch("PORT_TRACE_VI");
// Takes screenshots at these route ticks: numbers separated by commas.
constinit Lumo::EnvSwitch sShotAtSwitch("PORT_SHOT_AT");

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
// Six rows of 640 bytes are 3840 bytes, which fits the 4096 bytes of texture memory; seven rows
// would not. The tile sizes in PutStrip are written out for 320 x 6 and must change together with
// this value.
constexpr int kStripRows = 6;
constexpr int kStrips = kFrameHeight / kStripRows;
constexpr size_t kRowBytes = kFrameWidth * 2;
constexpr int kHeaderCommands = 9;
constexpr int kStripCommands = 10;
// This is 9 + 40 * 10 + 2 = 411. PresentCpuFrame fills sCpuFrameList without a bounds check, so a
// command added to its header or to PutStrip needs the matching count raised.
constexpr int kListCommands = kHeaderCommands + kStrips * kStripCommands + 2;

// Main thread only: the task pump shows CPU frames and checks the capture schedule there.
struct CpuFrameState {
    // Buffer address to the draw stamp read after that buffer was last taken or shown.
    std::unordered_map<uint64_t, uint64_t> viStampAtLastSwap;
    // True only while the shown buffer is a full CPU frame. Repeated-line buffers leave it false,
    // since the rescan hashes kFrameBytes and they need hold only one row of 640 bytes.
    bool viCurrentIsCpu = false;
    uint64_t viCurrentHash = 0;
    bool viCurrentBlack = false;
    uint64_t viRescanTick = std::numeric_limits<uint64_t>::max();
    // Buffers already reported as not holding a whole frame (one line each).
    std::unordered_set<const void*> refused;
    bool shotsRead = false;
    std::vector<uint64_t> shots; // ascending route ticks of PORT_SHOT_AT
    size_t nextShot = 0;
    CaptureSeams seams;
    bool operator==(const CpuFrameState&) const = default;
};

// The function-local static is built on first use, so the registration below can refer to it
// during static initialisation.
CpuFrameState& TheCpuFrameState() {
    static CpuFrameState sState;
    return sState;
}

[[maybe_unused]] const bool kCpuFramesRegistered =
    Lumo::StateRecords::Register("CPU frames, capture schedule and freeze check", TheCpuFrameState());

// Scratch that each CPU frame fills before it is read, outside the record.
// The display list that shows a CPU frame, refilled for each one; the renderer runs it before the next fill.
Gfx sCpuFrameList[kListCommands];
// Six rows of black, and six copies of a line-repeated buffer's row 0.
uint16_t sBlackStrip[kFrameWidth * kStripRows];
uint16_t sRepeatStrip[kFrameWidth * kStripRows];

// Without a seam the stamp is 0, which TryPresentCpuFrame takes as CPU-drawn.
uint64_t DrawStamp(const void* fb) {
    const CaptureSeams& seams = TheCpuFrameState().seams;
    return seams.drawStamp ? seams.drawStamp(reinterpret_cast<uint64_t>(fb)) : 0;
}

// The buffer holds as many bytes as showing it reads (the rows shown); said once per buffer when it does not.
bool WholeFrameKnown(const void* fb, bool repeatLine) {
    const size_t needed = repeatLine ? kRowBytes : kFrameBytes;
    const size_t extent = BufferExtentOf(fb);
    if (extent >= needed) {
        return true;
    }
    if (TheCpuFrameState().refused.insert(fb).second) {
        std::fprintf(stderr, "[vi] buffer %p holds %zu of the %zu bytes a frame reads: not shown\n", fb, extent,
                     needed);
    }
    return false;
}

bool OneColour(const uint16_t* pixels, bool repeatLine) {
    const size_t count = repeatLine ? kFrameWidth : kFrameWidth * kFrameHeight;
    return std::all_of(pixels, pixels + count, [first = pixels[0]](uint16_t p) { return p == first; });
}

void TraceCpuPresent(const void* fb, bool black) {
    const auto* pixels = static_cast<const uint16_t*>(fb);
    int nonZero = 0;
    int top = 0;
    for (int i = 0; i < kFrameWidth * kFrameHeight; i++) {
        if (pixels[i] != 0) {
            nonZero++;
            top += i < kFrameWidth * 16 ? 1 : 0;
        }
    }
    std::fprintf(stderr, "[vi] CPU present %p black %d frame %llu\n", fb, black ? 1 : 0,
                 static_cast<unsigned long long>(Os::gTick.load()));
    std::fprintf(stderr, "[vi]   nonzero %d (top16 rows %d); first:", nonZero, top);
    for (int i = 0, shown = 0; i < kFrameWidth * kFrameHeight && shown < 12; i++) {
        if (pixels[i] != 0) {
            std::fprintf(stderr, " %d:%04x", i, pixels[i]);
            shown++;
        }
    }
    std::fprintf(stderr, "\n");
}

// Appends ten commands that load 320 x 6 texels and draw them over rows top to bottom, bottom
// excluded, and returns the next free slot. Rectangle coordinates are in quarter pixels: rows 6 to
// 12 become 24 and 48. The upper half of stepWord is the horizontal texel step and the lower half
// the vertical one, with 1024 for one texel per pixel.
Gfx* PutStrip(Gfx* g, const void* source, int top, int bottom, uint32_t stepWord) {
    const uintptr_t src = reinterpret_cast<uintptr_t>(source);
    *g++ = {0xFD10013F, src};        // texture image, 16-bit, 320 wide
    *g++ = {0xF510A000, 0x07080200}; // load tile 7, 80 words a line, clamped
    *g++ = {0xE6000000, 0};          // load sync
    *g++ = {0xF4000000, 0x074FC014}; // load 320 x 6 texels
    *g++ = {0xE7000000, 0};          // pipe sync
    *g++ = {0xF510A000, 0x00080200}; // render tile 0 the same
    *g++ = {0xF2000000, 0x004FC014}; // tile 0 size 320 x 6
    *g++ = {0xE4500000u | static_cast<uint32_t>(bottom * 4), static_cast<uintptr_t>(top * 4)}; // rectangle
    *g++ = {0xE1000000, 0};                                                                    // texture start 0,0
    *g++ = {0xF1000000, stepWord};
    return g;
}

void EndRunAtStopFrame() {
    std::fprintf(stderr, "[stop] reached frame %llu\n", static_cast<unsigned long long>(Os::gTick.load()));
    InputFinish();
    ExitProcessNow(0);
}

// Stops at the first entry that does not start with a digit: "120,60,x" gives 60 and 120 after
// sorting, and "30, 40" gives only 30 because of the space. CheckCapture walks the list with one
// index and relies on the ascending order.
void ReadShots(CpuFrameState& state) {
    state.shotsRead = true;
    const char* p = sShotAtSwitch.CString();
    while (p != nullptr && *p >= '0' && *p <= '9') {
        char* end = nullptr;
        state.shots.push_back(std::strtoull(p, &end, 10));
        p = *end == ',' ? end + 1 : nullptr;
    }
    std::sort(state.shots.begin(), state.shots.end());
}

} // namespace

// Goes through 153600 / 8 = 19200 words; memcpy reads each without needing an aligned buffer.
uint64_t HashFrame(const void* fb) {
    const auto* bytes = static_cast<const unsigned char*>(fb);
    uint64_t hash = 0x14650FB0739D0383ull;
    for (size_t at = 0; at < kFrameBytes; at += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        hash = Lumo::Fnv::Step64(hash, word);
    }
    return hash;
}

// Replaces all three seams together, so a member left null switches that answer off.
void SetCaptureSeams(const CaptureSeams& seams) {
    TheCpuFrameState().seams = seams;
}

const CaptureSeams& TheCaptureSeams() {
    return TheCpuFrameState().seams;
}

// The list built here holds addresses, not pixel copies, so fb must stay readable until the
// runFrame hook has run it. With black set the pixels are not read as a source, which is why the
// size check is skipped.
void PresentCpuFrame(void* fb, bool black, float xscale, bool repeatLine) {
    if (!black && !WholeFrameKnown(fb, repeatLine)) {
        return;
    }
    const CaptureSeams& seams = TheCpuFrameState().seams;
    const auto* pixels = static_cast<const uint16_t*>(fb);
    Gfx* g = sCpuFrameList;
    *g++ = {0xE7000000, 0};                               // pipe sync
    *g++ = {0xFF10013F, reinterpret_cast<uintptr_t>(fb)}; // colour image: the buffer itself
    *g++ = {0xED000000, 0x005003C0};                      // scissor 320 x 240
    *g++ = {0xE3000A01, 0};                               // one-cycle
    *g++ = {0xE200001C, 0x0F0A4000};                      // render mode
    *g++ = {0xFCFFFFFF, 0xFFFCF279};                      // combiner: texel 0
    *g++ = {0xE3000C00, 0};                               // no perspective
    *g++ = {0xE3001201, 0};                               // point filtering
    *g++ = {0xE3001001, 0};                               // no palette
    if (repeatLine && !black) {
        for (int row = 0; row < kStripRows; row++) {
            std::memcpy(sRepeatStrip + row * kFrameWidth, pixels, kRowBytes);
        }
    }
    const bool wide = seams.lastFrameFilledWide && seams.lastFrameFilledWide();
    const bool oneColour = !black && OneColour(pixels, repeatLine);
    if (sTraceViSwitch.IsSet()) {
        std::fprintf(stderr, "[vi] wide fill %d (last frame wide %d, one colour %d, repeat %d)\n",
                     wide && oneColour ? 1 : 0, wide ? 1 : 0, oneColour ? 1 : 0, repeatLine ? 1 : 0);
    }
    // A step of 0 samples texel 0,0 for every pixel, so a single rectangle can cover all 240 rows
    // although only six rows are loaded.
    if (wide && oneColour) {
        g = PutStrip(g, repeatLine ? static_cast<const void*>(sRepeatStrip) : fb, 0, kFrameHeight, 0);
    } else {
        // An xscale of 1.0 gives a step of 320 * 1024 / 320 = 1024, and 0.5 gives 160 * 1024 / 320
        // = 512. Multiplying by 65536 moves it into the upper half; the added 1024 is the vertical
        // step of one row.
        const auto dsdx = static_cast<uint32_t>(std::trunc(std::trunc(xscale * 320.0f + 0.5f) * 1024 / 320));
        const uint32_t step = dsdx * 65536 + 1024;
        for (int i = 0; i < kStrips; i++) {
            const void* source = black        ? static_cast<const void*>(sBlackStrip)
                                 : repeatLine ? static_cast<const void*>(sRepeatStrip)
                                              : static_cast<const void*>(pixels + i * kStripRows * kFrameWidth);
            g = PutStrip(g, source, i * kStripRows, (i + 1) * kStripRows, step);
        }
    }
    *g++ = {0xE9000000, 0}; // full sync
    *g++ = {0xDF000000, 0}; // end of list
    const OsHooks& hooks = Hooks();
    if (hooks.cancelInterpolation) {
        hooks.cancelInterpolation();
    }
    if (hooks.runFrame) {
        hooks.runFrame(sCpuFrameList);
    }
}

// The locked block sets at most one of two results: fb is a newly taken swap, rescan is the buffer
// already on show whose contents or black flag changed. While a graphics task is queued neither is
// set, and a pending swap waits for a later call.
void TryPresentCpuFrame() {
    void* fb = nullptr;
    void* rescan = nullptr;
    bool black;
    float xscale;
    bool repeatLine;
    {
        std::lock_guard swapLock(Os::gSwapLock);
        const bool graphicsQueued = Os::GraphicsTaskQueued();
        if (Os::gSwap.pending != nullptr && !graphicsQueued) {
            // Both pointers change before the notify and under the lock, so a woken waiter finds
            // the swap complete.
            fb = Os::gSwap.pending;
            Os::gSwap.current = fb;
            Os::gSwap.pending = nullptr;
            Os::gSwapDone.notify_all();
        } else if (Os::gSwap.pending == nullptr && !graphicsQueued && Os::gSwap.current != nullptr &&
                   TheCpuFrameState().viCurrentIsCpu && !Os::gSwap.repeatLine &&
                   Os::gTick.load() != TheCpuFrameState().viRescanTick) {
            // Noted before hashing, so that an unchanged buffer is also hashed at most once per
            // tick; the hash reads 153600 bytes with the swap lock held.
            TheCpuFrameState().viRescanTick = Os::gTick.load();
            if (HashFrame(Os::gSwap.current) != TheCpuFrameState().viCurrentHash ||
                Os::gSwap.black != TheCpuFrameState().viCurrentBlack) {
                rescan = Os::gSwap.current;
            }
        }
        // Copied under the lock because the drawing below runs without it.
        black = Os::gSwap.black;
        xscale = Os::gSwap.xScale;
        repeatLine = Os::gSwap.repeatLine;
    }

    if (fb == nullptr) {
        if (rescan == nullptr) {
            return;
        }
        const uint64_t stamp = DrawStamp(rescan);
        if (const auto known = TheCpuFrameState().viStampAtLastSwap.find(reinterpret_cast<uint64_t>(rescan));
            known == TheCpuFrameState().viStampAtLastSwap.end() || known->second != stamp) {
            return; // the renderer drew into it since
        }
        bool stopFrame = false;
        bool shotFrame = false;
        // Must come before the present, as the capture it requests is for the frame about to be
        // drawn. shotFrame needs no handling here because CheckCapture has already made the
        // request.
        CheckCapture(&stopFrame, &shotFrame);
        PresentCpuFrame(rescan, black, xscale, repeatLine);
        TheCpuFrameState().viCurrentHash = HashFrame(rescan);
        TheCpuFrameState().viCurrentBlack = black;
        TheCpuFrameState().viStampAtLastSwap[reinterpret_cast<uint64_t>(rescan)] = DrawStamp(rescan);
        if (stopFrame) {
            EndRunAtStopFrame();
        }
        return;
    }

    const uint64_t stamp = DrawStamp(fb);
    const auto known = TheCpuFrameState().viStampAtLastSwap.find(reinterpret_cast<uint64_t>(fb));
    if (sTraceViSwitch.IsSet()) {
        std::fprintf(stderr, "[vi] swap %p stamp %llu last %lld frame %llu\n", fb,
                     static_cast<unsigned long long>(stamp),
                     known == TheCpuFrameState().viStampAtLastSwap.end() ? -1LL : static_cast<long long>(known->second),
                     static_cast<unsigned long long>(Os::gTick.load()));
    }
    // Stamp 0 means the renderer never drew here. Otherwise a stored 7 and a stamp of 7 mean a CPU
    // frame, while a stored 7 and a stamp of 9, or a nonzero stamp with no entry, mean the
    // renderer's.
    const bool cpuDrawn = stamp == 0 || (known != TheCpuFrameState().viStampAtLastSwap.end() && known->second == stamp);
    if (cpuDrawn && WholeFrameKnown(fb, repeatLine)) {
        bool stopFrame = false;
        bool shotFrame = false;
        CheckCapture(&stopFrame, &shotFrame);
        if (sTraceViSwitch.IsSet()) {
            TraceCpuPresent(fb, black);
        }
        PresentCpuFrame(fb, black, xscale, repeatLine);
        TheCpuFrameState().viCurrentIsCpu = !repeatLine;
        TheCpuFrameState().viCurrentHash = repeatLine ? 0 : HashFrame(fb);
        TheCpuFrameState().viCurrentBlack = black;
        // Read again instead of reusing the earlier stamp: the list has this buffer as its colour
        // image, so presenting can change the stamp, and the old value would make the next CPU
        // frame look like the renderer's.
        TheCpuFrameState().viStampAtLastSwap[reinterpret_cast<uint64_t>(fb)] = DrawStamp(fb);
        if (stopFrame) {
            EndRunAtStopFrame();
        }
        return;
    }
    // Reached for a buffer the renderer drew or one too small to show. Clearing the flag stops
    // rescans, and the stored stamp is the reference for this buffer's next swap.
    TheCpuFrameState().viCurrentIsCpu = false;
    TheCpuFrameState().viStampAtLastSwap[reinterpret_cast<uint64_t>(fb)] = DrawStamp(fb);
}

void CheckCapture(bool* stopFrame, bool* shotFrame) {
    CpuFrameState& state = TheCpuFrameState();
    const uint64_t now = RouteTick();
    // 0 stands for no stop frame. The test below uses >=, so a stop tick that no call landed on
    // still counts at the next call.
    const uint64_t stopAt = StopFrame();
    *stopFrame = stopAt != 0 && now >= stopAt;
    if (!state.shotsRead) {
        ReadShots(state);
    }
    *shotFrame = state.nextShot < state.shots.size() && state.shots[state.nextShot] <= now;
    // Passes all due ticks at once: with shots 60, 62 and 100 at tick 65, nextShot becomes 2 and
    // one capture is requested.
    while (state.nextShot < state.shots.size() && state.shots[state.nextShot] <= now) {
        state.nextShot++;
    }
    if ((*stopFrame || *shotFrame) && state.seams.requestCapture) {
        state.seams.requestCapture(now);
    }
}

void InstallHooks() {
    // Starts from the hooks already set, so the other members keep their values; the
    // requestCapture seam is likewise left as it was.
    OsHooks hooks = Hooks();
    hooks.tryPresentCpuFrame = &TryPresentCpuFrame;
    hooks.checkCapture = &CheckCapture;
    hooks.freezeCheckEnabled = &Port_FreezeCheckEnabled;
    hooks.freezeCheck = &FreezeCheck;
    SetOsHooks(hooks);
    CpuFrameState& state = TheCpuFrameState();
    state.seams.drawStamp = &Port_GpuDrawStamp;
    state.seams.lastFrameFilledWide = [] { return Port_LastFrameFilledWide() != 0; };
}

void Reset() {
    // This clears the seams too, so InstallHooks or SetCaptureSeams has to run again before the
    // renderer's answers count. The OS hooks stay set.
    TheCpuFrameState() = {};
    ResetFreezeCheck();
}

} // namespace Port::Capture
