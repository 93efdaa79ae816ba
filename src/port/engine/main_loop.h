#pragma once

// The main thread's two jobs between bursts of queued tasks: Port::PumpFrame reads window events and the four
// pads about once per retrace, and Port::RunFrameWith presents a picture (game frame or in-between picture)
// with the target rate and the "Quenlow - %.1f FPS" title. Port::RunMainLoop drives both until the window
// closes.

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace Port {

// ---- Pump ----
// False once the window no longer runs; true otherwise, whether or not a pump happened.
bool PumpFrame();
// Whether the pump happens now: at most about once per retrace, in the last 1.5 ms before the next retrace or
// from the middle of its period, every 33 ms when no retrace time is known (nextRetraceNs 0).
bool ShouldPump(int64_t nowNs, int64_t lastPumpNs, int64_t nextRetraceNs, double speed);
// PORT_AUTOSTART's buttons for pad 1 at `elapsedNs` since the first pump: Start (with A when autoA) for the first
// 150 ms of every period from 8.001 s on.
uint16_t AutostartButtons(int64_t elapsedNs, long long periodMs, bool autoA);

// ---- Presentation ----
// Console matrix address -> float matrix used in its place while a list is drawn (in-between pictures).
using MatrixReplacements = std::unordered_map<Rastra::MtxS*, Rastra::MtxF>;
// None: every matrix as the display list has it.
inline const MatrixReplacements kNoMatrixReplacements;

// Through the renderer window; without one nothing is drawn.
bool RunFrame(void* displayList);
bool RunFrameWith(void* displayList, const MatrixReplacements* replacements, bool subFrame, bool readBack);
bool TrackFrame(void* displayList);
uint64_t FramesDrawn();
// A picture of the GUI alone over a cleared game picture, for the time no game draws.
bool PresentGuiFrame();

// Counts pictures and yields the title text at most every 0.5 s.
class TitleCounter {
public:
    std::optional<std::string> Count(int64_t nowNs);

    bool operator==(const TitleCounter&) const = default;

private:
    int64_t mSinceNs = -1;
    uint64_t mPictures = 0;
};

// ---- Loop ----
// Runs until the window closes: pump, then queued tasks and in-between pictures for up to 4 ms, with an idle
// wait of 1 ms for a further task. With guiOnly the loop presents a GUI picture at every pump.
void RunMainLoop(bool guiOnly);

} // namespace Port

namespace Port::MainLoop {

// The pump and title state and the picture count forgotten, as at program start.
void Reset();

} // namespace Port::MainLoop
