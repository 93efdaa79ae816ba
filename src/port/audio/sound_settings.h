#pragma once

// The user's sound settings as the audio paths read them: volumes, on/off, mute in the background and the output
// delay, plus the window focus. The runtime shell hands the settings over (engine/display_settings.h installs
// StoreSoundSettings as its sink); the game's output, the handheld player's output and the music player read them
// from any thread. Each value is a lone atomic: a reader may see an update of one value before another.

namespace Port {

struct SoundSettings {
    int master = 100;
    int music = 100;
    int effects = 100;
    int voices = 100;
    int tobik = 100;
    bool on = true;
    bool muteInBackground = false;
    int delay = 0; // 0 automatic, 1 low, 2 safe
    bool operator==(const SoundSettings&) const = default;
};

inline constexpr int kSoundDelayAutomatic = 0;
inline constexpr int kSoundDelayLow = 1;
inline constexpr int kSoundDelaySafe = 2;

// Settings
// Volumes clamped to 0-100 and the delay to 0-2, then stored.
void StoreSoundSettings(const SoundSettings& settings);
SoundSettings GetSoundSettings();

// Window focus
void StoreSoundWindowFocus(bool focused);
bool SoundWindowFocused();

// What the outputs apply
// The output gain of the game's stream (tobik false) or the handheld player's (true): 0 when sound is off or muted
// in the background without focus, else the square of the master volume (times the handheld volume).
float SoundOutputGain(bool tobik);
// The target delay, in seconds, of a stream whose automatic target is autoTarget.
double SoundQueueTarget(double autoTarget);

// Back to the defaults, focused.
void ResetSoundSettings();

} // namespace Port

extern "C" {
// The volume of part 0 (music), 1 (effects) or 2 (voices) as a Q15 gain; 0x8000 for other parts and volume 100.
int Port_SoundPartGainQ15(int part);
// Port::SoundOutputGain for callers in C: handheld non-zero for the handheld player's stream.
float Port_SoundOutputGain(int handheld);
}
