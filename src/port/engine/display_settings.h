#pragma once

// The user's display and sound choices: aspect ratio and internal resolution turned into the renderer's
// resolution variables, the launcher's labels, the widescreen helpers game code calls, and the sound settings
// handed to the audio output. Nothing is cached: every call reads the console variables and the environment.

#include "port/audio/sound_settings.h"

#include <cstdint>
#include <string>

namespace Port {

inline constexpr int kResWindow = 0;
inline constexpr int kResQZX = 1;
inline constexpr int kResHeight = 2;
inline constexpr int kUpscaleExact = 0;
inline constexpr int kUpscaleSharp = 1;
inline constexpr int kUpscaleSmooth = 2;

struct ResolutionSetting {
    int mode = kResWindow;
    int multiple = 1;
    int height = 1080;
    float scale = 1.0f;
    int upscale = kUpscaleSmooth;
};

// Display
int AspectSetting();
ResolutionSetting GetResolutionSetting();
void SetResolutionSetting(const ResolutionSetting& setting);
std::string ResolutionLabel(int mode, int value);
void RenderSize(int& width, int& height);
void ApplyAspect();
// The picture width of a fixed-height mode: the 16:9 width rounded to even plus the parity of the 4:3 width, so
// the 4:3 part sits centred on whole pixels.
int WidthForHeight(int lines, bool wide);

// Sound
void ApplySoundSettings();
// Keeps the settings and hands them to the sink (the audio output's StoreSoundSettings).
void SetSoundSettings(const SoundSettings& settings);
// The window's focus, for muting in the background (read with SoundWindowFocused).
void NoteSoundWindowFocus(bool focused);
using SoundSettingsSink = void (*)(const SoundSettings& settings);
void SetSoundSettingsSink(SoundSettingsSink sink);
SoundSettings LastSoundSettings();

} // namespace Port

extern "C" {
int16_t Port_WidenViewAngle(int16_t angle);
float Port_WidenViewSpan(float span);
float Port_WidenEffectGridX(float x);
int Port_WideMarginQZX(void);
}

namespace Port::DisplaySettings {

// No sound sink, the sound settings at their defaults and the window focused, as at program start.
void Reset();

} // namespace Port::DisplaySettings
