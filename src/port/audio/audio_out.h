#pragma once

// The console's audio interface on the host. An emulated interface keeps the console's two-buffer queue and
// drains it at the output rate by the elapsed video retraces, so the game's frame-length feedback sees what it
// would see on the console; every accepted buffer also goes at once to a host stream (16-bit stereo at the output
// rate), whose queue is held near a target delay by pausing and refilling and by a small playback-speed
// correction. One lock guards the interface, the stream and the control state; any thread may call.

#include "liblumo/libhexos/hexos_types.h"
#include "lumo_box/Env.h"
#include "port/audio/host_stream.h"

#include <cstdint>
#include <memory>

extern "C" {

// Sets the output rate (the divider of the console's clock rounds it: 32000 gives 32006); the rate in effect, or
// -1 for 0 or a rate too high. Every accepted request is also passed on to the handheld player's output.
s32 osAiSetFrequency(u32 frequency);
// Queues interleaved 16-bit stereo samples (host order): 0 when accepted (or ignored for being shorter than 8
// bytes), -1 when a buffer already waits behind the playing one. The bytes are copied before the call returns.
s32 port_osAiSetNextBuffer(void* data, u32 bytes);
// Bytes left of the buffer now playing (the one waiting behind it is not counted).
u32 port_osAiGetLength(void);
// 0x80000000 while a buffer waits behind the playing one, else 0.
u32 osAiGetStatus(void);

} // extern "C"

namespace Port::AudioOut {

inline constexpr double kViClock = 48681812.0;
inline constexpr double kViRate = 59.82609785651611;
inline constexpr double kMaxQueueTarget = 0.12;

// Host sound on (a number other than 0) or off (0); unset, on at normal speed only.
inline constinit Lumo::EnvSwitch sSoundSwitch("PORT_SOUND");

// Seam to the handheld player's output (Port_TobikAudioSetFrequency), which sits above the audio output: it gets
// every rate osAiSetFrequency accepts, as asked, with the interface's lock released. Set at composition.
using HandheldRateSink = void (*)(int rate);
void SetHandheldRateSink(HandheldRateSink sink);

// The host backend the stream is opened on: SDL's queued audio unless a test sets another. Only while no stream
// is open (before the first buffer or after Shutdown).
void SetHostAudio(std::shared_ptr<HostAudio> host);

// The target delay, in seconds, that the open stream is held at (that of the next stream when none is open).
double QueueTarget();
// Bytes in the host stream not yet played; 0 without a stream.
uint32_t HostQueuedBytes();

// Closes the stream and the dump files, ends the host audio this module started, and returns the interface to
// its state at program start (no rate, empty queue, host sound undecided, the SDL backend, no handheld sink).
void Shutdown();

} // namespace Port::AudioOut
