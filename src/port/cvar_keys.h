#pragma once

#include "lumo/config/SettingKey.h"

#include <cstdint>

// The port's console variables. Those the renderer reads too live in rastra/CVarKeys.h.
namespace Port {

// The launcher
inline constexpr Lumo::CVarKey<int32_t> kCVarLauncherRenderer{"gLauncher.Renderer", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarLauncherAutoPlay{"gLauncher.AutoPlay", 0};
// Debug options; the weak-command option needs both.
inline constexpr Lumo::CVarKey<int32_t> kCVarLauncherDebug{"gLauncher.Debug", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarLauncherDebugWeakCom{"gLauncher.DebugWeakCom", 0};
// The launcher's chosen files, stored relative to the application folder when inside it; the cartridge slots are
// "gLauncher.Tobik<N>.Enabled", ".Rom" and ".Save" for the ports 1 to 4.
inline constexpr const char* kCVarLauncherRom = "gLauncher.Rom";
inline constexpr const char* kCVarLauncherSave = "gLauncher.Save";
inline constexpr const char* kCVarLauncherTobikPrefix = "gLauncher.Tobik";

// Display. Mode, multiple, height and upscale mean what display_settings.h says.
inline constexpr Lumo::CVarKey<int32_t> kCVarResolutionMode{"gPort.Resolution.Mode", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarResolutionMultiple{"gPort.Resolution.Multiple", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarResolutionHeight{"gPort.Resolution.Height", 1080};
inline constexpr Lumo::CVarKey<int32_t> kCVarResolutionUpscale{"gPort.Resolution.Upscale", 2};
inline constexpr Lumo::CVarKey<int32_t> kCVarAspect{"gPort.Aspect", 0};
// Smooth motion: off until chosen (the first run turns it on once, with the first resolution settings).
inline constexpr Lumo::CVarKey<int32_t> kCVarInterpolate{"gPort.Interpolate", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarFrameSkip{"gPort.FrameSkip", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarEnableMultiViewports{"gEnableMultiViewports", 0};
// The vsync choice kept aside while a speed above 1 turns vsync off.
inline constexpr Lumo::CVarKey<int32_t> kCVarVsyncOverridden{"gPort.VsyncOverridden", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarVsyncSaved{"gPort.VsyncSaved", 1};

// Controls
inline constexpr Lumo::CVarKey<int32_t> kCVarControlsVersion{"gPort.ControlsVersion", 0};
// "gPort.Controller<N>.PluggedIn" for the console's ports 2 to 4.
inline constexpr const char* kCVarControllerPrefix = "gPort.Controller";
// The GUI window of the touch controls: 1 while it is open.
inline constexpr Lumo::CVarKey<int32_t> kCVarTouchControlsOpen{"gTouchControlsOpen", 0};

// Sound, volumes in percent
inline constexpr Lumo::CVarKey<int32_t> kCVarSoundMaster{"gSound.Master", 100};
inline constexpr Lumo::CVarKey<int32_t> kCVarSoundMusic{"gSound.Music", 100};
inline constexpr Lumo::CVarKey<int32_t> kCVarSoundEffects{"gSound.Effects", 100};
inline constexpr Lumo::CVarKey<int32_t> kCVarSoundVoices{"gSound.Voices", 100};
inline constexpr Lumo::CVarKey<int32_t> kCVarSoundTobik{"gSound.Tobik", 100};
inline constexpr Lumo::CVarKey<int32_t> kCVarSoundOn{"gSound.On", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarSoundMuteInBackground{"gSound.MuteInBackground", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarSoundDelay{"gSound.Delay", 0};

// Text and fonts
inline constexpr Lumo::CVarKey<int32_t> kCVarLanguage{"gPort.Language", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarNameStyle{"gPort.NameStyle", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarSubtitles{"gPort.Subtitles", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarCatalonNameOrder{"gPort.CatalonNameOrder", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarTextFont{"gPort.TextFont", 0};

} // namespace Port
