#pragma once

// The Tobik Player's own sound output on the host: a stream beside the game's, opened at the rate the handheld
// audio engine asks for, fed with the buffers the player submits and kept at most a quarter second deep. With host
// sound off (PORT_SPEED=max, a replay, or PORT_TOBIK_SOUND / PORT_SOUND set to 0) the bytes go to a virtual queue
// that drains at the emulated rate by the video retraces. PORT_TOBIK_WAV names a new file that receives every
// submitted byte. One lock guards all of it; any thread may call.

#include "liblumo/libhexos/hexos_types.h"

#include <memory>

namespace Port::AudioOut {
class HostAudio;
}

extern "C" {

// The rate the handheld audio engine asked of the console's audio interface.
void Port_TobikAudioSetFrequency(int freq);
// Interleaved 16-bit stereo samples, copied before the call returns.
void Port_TobikAudioSubmit(const void* samples, u32 bytes);
// Bytes submitted and not yet played.
u32 Port_TobikAudioQueuedBytes(void);

} // extern "C"

namespace Port::TobikAudioOut {

// The host backend: SDL's queued audio unless a test sets another. Only while no stream is open.
void SetHostAudio(std::shared_ptr<AudioOut::HostAudio> host);

// Closes the stream and the dump file, ends the host audio this module started, and forgets the rate, the virtual
// queue and the on/off decision.
void Shutdown();

} // namespace Port::TobikAudioOut
