#pragma once

// Environment switches that parts of the port at several levels read: declared once, so each is read once.

#include "lumo_box/Env.h"
#include "rastra/backends/BackendEnv.h"

#include <cstdint>

namespace Port {

// Prints console thread, message, task and peripheral DMA events.
inline constinit Lumo::EnvSwitch sPortTrace("PORT_TRACE");
// Plays this input recording back instead of reading the controllers.
inline constinit Lumo::EnvSwitch sPortReplay("PORT_REPLAY");
// The largest recording a replay reads: a line per change of the pads, hours of them, stay far below it.
inline constexpr uint64_t kMaxRecordingBytes = uint64_t{64} << 20;
// The run's speed: a factor of normal speed (at least 1), or max for as fast as it goes.
inline constinit Lumo::EnvSwitch sPortSpeed("PORT_SPEED");
// Prints the JPEG decoder's first tasks and the game's JPEG steps.
inline constinit Lumo::EnvSwitch sPortTraceJpeg("PORT_TRACE_JPEG");

// The renderer declares the pacing trace, which it reads too.
inline constexpr const Lumo::EnvSwitch& sPortTracePacing = Rastra::BackendEnv::sTracePacing;

} // namespace Port
