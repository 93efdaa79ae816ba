#pragma once

// ALSA's library writes its errors straight to standard error ("ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown
// PCM default"), and SDL's ALSA backend probes several devices: on a machine without a sound card eight or nine such
// lines came before the program's own "[audio] no audio device". They go to the log instead.

namespace Lumo {

// Sends ALSA's error messages to the log (info) for the rest of the process; call before SDL's audio starts. Later
// calls do nothing, and so does a system without ALSA's library. Any thread.
void RouteAlsaMessagesToLog();

} // namespace Lumo
