#pragma once

// Timed window actions for unattended runs: close the window (PORT_QUIT_AT), resize it (PORT_DEBUG_RESIZE),
// minimise and restore it (PORT_DEBUG_MINIMIZE), and sleep after every draw (PORT_DEBUG_DRAW_MS). Main thread.

#include <cstdint>
#include <optional>

namespace Port {

// Minimises the first window at the first frame of PORT_DEBUG_MINIMIZE and restores it at the second.
void DebugMinimize(uint64_t frame);
// PORT_DEBUG_DRAW_MS after a draw.
void DebugDrawDelay();

} // namespace Port

namespace Port::Shots {

// Quit, resize and minimise at the retrace count, before a game frame's draw.
void RunWindowActions(uint64_t retrace);

// One PORT_DEBUG_RESIZE entry "<frame>:<width>x<height>" at the start of `text`; `length` covers it and one
// following ",".
struct ResizeEntry {
    uint64_t frame = 0;
    int width = 0;
    int height = 0;
    size_t length = 0;
};
std::optional<ResizeEntry> ParseResizeEntry(const char* text);

// Forgets the actions done and the lists parsed.
void ResetWindowActions();

} // namespace Port::Shots
