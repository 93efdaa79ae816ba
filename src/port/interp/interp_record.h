#pragma once

// Recording of each game frame's matrices for in-between pictures: the hooks that game-side code calls while it
// builds a display list, and the hand-over of a finished frame to the main thread.

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

extern "C" {

// A new display list starts in a fresh arena at dlStart: the frame recorded so far is finished and queued, and a
// new one starts while recording is on.
void Port_InterpBeginFrame(const void* dlStart);
// The scene-graph node whose matrices are tagged next (null between nodes).
void Port_InterpNode(const void* node);
// The display list being built references the host matrix at mtx; site is the code address of the call that
// prepared it. Console addresses are never recorded.
void Port_InterpTagMtx(const void* mtx, const void* site);
// The translator flushed its pointer caches: lists translated before no longer hold valid pointers.
void Port_InterpMapsChanged(void);

} // extern "C"

namespace Port::Interp {

struct Tag {
    const void* mtx;
    uint64_t group;
};

struct Mat {
    const void* mtx;
    uint64_t group;
    uint32_t index;
    Rastra::MtxF v;
};

// One recorded game frame. Once it leaves the recording state only the main thread uses it.
struct Frame {
    const void* dl = nullptr;
    uint64_t serial = 0;
    std::vector<Tag> tags;
    std::vector<Mat> mats;
    std::unordered_map<uint64_t, std::vector<uint32_t>> groups;
};

using FramePtr = std::shared_ptr<Frame>;

// ---- Recording switch and pointer generation ----
// Sets whether matrices are recorded; returns the previous setting.
bool SetRecording(bool on);
bool Recording();
uint64_t MapGeneration();

// ---- Hand-over ----
// The frame recorded for the display list starting at dl, finished, or null; older queued frames go with it.
FramePtr Take(const void* dl);
// Frames finished and not yet taken (at most four).
size_t QueuedFrames();

// ---- Lists being replayed ----
// The main thread replays the list at dl: the game's next start of a list there (Port_InterpBeginFrame) waits until
// it is released, because the game rebuilds its arena from that point.
void HoldList(const void* dl);
void ReleaseList();
// A game thread waits for the held list's arena.
bool ListWanted();

// ---- Values and keys ----
// The s15.16 matrix at mtx as floats.
Rastra::MtxF ReadFixed(const void* mtx);
uint64_t Mix(uint64_t h, uint64_t v);

// Recording off, no frames, serials and the pointer generation from 0, as at program start.
void Reset();

} // namespace Port::Interp
