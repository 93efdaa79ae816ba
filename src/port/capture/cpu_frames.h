#pragma once

// What the display side does besides drawing display lists: it completes the game's buffer swaps and shows the
// buffers the CPU drew (no graphics task drew into them) through a small display list of its own, decides the stop
// frame and the screenshot frames of test runs, and watches the presented pictures for a freeze.

#include <cstddef>
#include <cstdint>

namespace Port::Capture {

// ---- Frame buffers ----
// 320 x 240 pixels of 16 bits.
constexpr size_t kFrameBytes = 320 * 240 * 2;
// FNV-1a over the buffer read as 64-bit words; the buffer holds kFrameBytes.
uint64_t HashFrame(const void* fb);

// ---- Seams (the renderer's answers; tests fill their own) ----
struct CaptureSeams {
    // A value that changes whenever the renderer draws into the buffer at this address; 0 when it never did.
    uint64_t (*drawStamp)(uint64_t address) = nullptr;
    // The last frame filled the whole widened screen.
    bool (*lastFrameFilledWide)() = nullptr;
    // Takes a screenshot of the frame about to be drawn (route tick given).
    void (*requestCapture)(uint64_t routeTick) = nullptr;
    bool operator==(const CaptureSeams&) const = default;
};
void SetCaptureSeams(const CaptureSeams& seams);
const CaptureSeams& TheCaptureSeams();

// ---- CPU-drawn frames (main thread) ----
// Takes a pending swap when no graphics task is queued, and shows the shown buffer when the CPU drew it.
void TryPresentCpuFrame();
// Shows a CPU-drawn buffer exactly (no in-between pictures).
void PresentCpuFrame(void* fb, bool black, float xscale, bool repeatLine);

// ---- Capture schedule (main thread) ----
// Whether this frame is the stop frame and whether a screenshot is due (and asks for it).
void CheckCapture(bool* stopFrame, bool* shotFrame);

// ---- Freeze check (lockstep clock) ----
void FreezeCheck(uint64_t retrace);

// ---- Composition ----
// Fills the OS hooks of the display side and the freeze check; set while no console or clock thread runs.
void InstallHooks();
// Forgets the shown buffer, stamps, screenshot list and pictures; reads the switches again.
void Reset();

} // namespace Port::Capture

extern "C" {
// Notes a presented picture for the freeze check.
void Port_NotePictureHash(uint64_t hash);
// PORT_FREEZE_CHECK, else on with PORT_REPLAY or PORT_SCREENSHOT_DIR; computed once.
bool Port_FreezeCheckEnabled(void);
}
