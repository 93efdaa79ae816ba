#pragma once

// The in-between picture driver: draws each game frame the main thread receives and, when the game draws fewer
// frames than the display shows, the pictures between it and the previous one, each at its refresh, within a
// budget that falls back to one picture per game frame while pictures overrun. Main thread only.

#include "port/interp/interp_match.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Port {

// Draws the game frame, and starts its in-between pictures when they apply; exact asks for this frame alone.
void RunGameFrame(void* gfxCommands, bool exact);
// Draws the next in-between picture when it is due; drops the rest when a game frame waits or the clock lags.
void PumpInterpolation();
// Ends the pending pictures without counting a drop and forgets the previous frame.
void CancelInterpolation();

} // namespace Port

namespace Port::Interp {

// What the driver draws with and reads its time from; the composition fills it from the renderer window, the main
// loop's presentation and the OS emulation. Empty drawing entries draw nothing; without `interpreter` every frame is
// one plain picture.
struct PictureHost {
    std::function<bool(void* dl, const Replacements* replacements, bool subFrame, bool readBack)> runFrameWith;
    std::function<bool(void* dl)> runFrame;
    // Saves the picture just drawn (read back) as a file; empty: pictures are not saved.
    std::function<void(const std::string& path)> saveScreen;

    // The renderer's replay of one display list, present while an interpreter exists.
    struct Interpreter {
        std::function<bool(const void* dl)> frameRepaintsScreen;
        std::function<bool()> canRestorePicture;
        std::function<void(const void* dl)> interp2DPrepare;
        std::function<void(bool restore)> replayBegin;
        std::function<void()> replayPassStart;
        std::function<void()> replayEnd;
        std::function<void(float t)> setReplayT;
    };
    std::function<const Interpreter*()> interpreter;

    // The OS emulation's retrace count, clock lag, waiting task and speed; empty: the port's own.
    std::function<uint64_t()> viTick;
    std::function<int64_t()> clockLagNs;
    std::function<bool()> taskPending;
    std::function<double()> speed;
};

void SetPictureHost(PictureHost host);

struct BudgetView {
    int32_t maxPictures;
    uint64_t hold;
    uint64_t backoff;
    uint64_t calm;
    int32_t dropsInRow;
    uint64_t overruns;
};
BudgetView Budget();
// Pictures of the current game frame still to draw (0 when none pending).
int32_t PicturesLeft();

// Nothing pending, no previous frame, the budget as at start, no host.
void ResetDriver();

} // namespace Port::Interp
