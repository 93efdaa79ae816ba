#pragma once

// What happens to each drawn game frame's picture in test and diagnostic runs: its hash goes to the freeze check,
// the harnesses get their reduced pictures, and PORT_SCREENSHOT_DIR receives "stop" pictures and changed frames
// (and ends a run whose screen no longer changes). Main thread only.

#include "lumo_box/Env.h"

#include <cstdint>

extern "C" {
// Makes a "stop" picture pending for the next captured game frame (any value but 0).
void Port_RequestCapture(uint64_t frame);
}

namespace Port::Shots {

// Writes stop pictures and changed frames into this folder, which turns captures on.
inline constinit Lumo::EnvSwitch sShotDirSwitch("PORT_SCREENSHOT_DIR");

// ---- Per game frame ----
// Before the draw: whether the renderer should log this draw (a capture is pending and PORT_DRAWLOG is set).
bool DrawLogWanted();
// After the draw.
void CaptureAfterDraw();

// ---- Hashes ----
// FNV-style over every 7th value, each masked.
uint64_t PictureHash(const uint16_t* pixels, size_t count, uint16_t mask);

// ---- Lifecycle ----
// Forgets the counters, the pending capture and the budget.
void ResetCaptures();

} // namespace Port::Shots
