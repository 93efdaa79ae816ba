/*
 * Turns the stored display and sound choices into what the renderer, the game and the audio output
 * consume. On the display side, the console variables are read and clamped, the environment
 * switches are laid over them, and ApplyAspect writes the result into the renderer's variables. On
 * the sound side, the variables are gathered into one struct, kept in a locked record and passed
 * to a sink if one is set. The extern "C" helpers at the end widen angles, spans and margins for
 * game code, using the same choice of shape as the renderer variables.
 */
#include "port/engine/display_settings.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/windowbridge.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/Window.h"
#include "lumo_box/Env.h"
#include "port/cvar_keys.h"
#include "rastra/CVarKeys.h"
#include "rastra/RastraWindow.h"
#include "rastra/interpreter/Interpreter.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Port {

namespace {

// The picture's shape for the run: 16:9, or 4:3 for any other value, in place of gPort.Aspect.
constinit Lumo::EnvSwitch sAspect("PORT_ASPECT");
// The render size in place of the setting: native, Nx, NNNp or window (window:PERCENT).
constinit Lumo::EnvSwitch sResolution("PORT_RESOLUTION");
// How the picture is scaled to the window: exact, sharp, or smooth for any other value.
constinit Lumo::EnvSwitch sUpscale("PORT_UPSCALE");

// Labels, render size and the game's widening helpers take the shape from here, so they agree. The
// switch wins over the console variable, where nonzero means wide.
bool Wide() {
    if (sAspect.IsSet()) {
        return sAspect.Text() == "16:9";
    }
    return CVarGet(kCVarAspect) != 0;
}

// Nearest integer, halves away from zero.
int DisplayRound(double value) {
    return static_cast<int>(std::lround(value));
}

// Text that fits no form leaves the setting as it was read from the variables. "3x" gives multiple
// 3 and "12x" is capped to 8; "720p" gives 720 lines, while "100p" is ignored rather than raised
// to 240.
void ApplyResolutionOverride(const char* text, ResolutionSetting& setting) {
    const size_t length = std::strlen(text);
    if (std::strcmp(text, "native") == 0) {
        setting.mode = kResQZX;
        setting.multiple = 1;
        return;
    }
    if (length < 2) {
        return;
    }
    // Parsing stops at the first non-digit, so "3x" yields 3; text without a leading number yields
    // 0 and fails both numeric tests.
    const long n = std::strtol(text, nullptr, 10);
    const char last = text[length - 1];
    if (last == 'x' && n > 0) {
        setting.mode = kResQZX;
        setting.multiple = static_cast<int>(std::min<long>(n, 8));
    } else if (last == 'p' && n >= 240) {
        setting.mode = kResHeight;
        setting.height = static_cast<int>(std::min<long>(n, 4320));
    } else if (length >= 6 && std::strncmp(text, "window", 6) == 0) {
        setting.mode = kResWindow;
        if (length >= 8) {
            // Skips the seven characters of "window:", which the length check guarantees are
            // followed by at least one more. "window:150" gives 1.5, "window:5" is raised to 0.25,
            // and plain "window" keeps the scale it came with.
            const float scale = std::strtof(text + 7, nullptr) / 100.0f;
            setting.scale = std::clamp(scale, 0.25f, 4.0f);
        }
    }
}

// Guarded by SoundState::lock.
struct SoundRecord {
    SoundSettingsSink sink = nullptr; // set at composition by the audio output
    SoundSettings last;
    bool operator==(const SoundRecord&) const = default;
};

// The lock is not copyable and stays beside the record.
struct SoundState {
    std::mutex lock;
    SoundRecord record;
};

// Built on first use, so the registration below can reach it during static initialization whatever
// the order of the source files.
SoundState& Sound() {
    static SoundState sState;
    return sState;
}

[[maybe_unused]] const bool kDisplaySettingsRegistered =
    Lumo::StateRecords::Register("display and sound settings", Sound().record);

} // namespace

int AspectSetting() {
    return Wide() ? 1 : 0;
}

ResolutionSetting GetResolutionSetting() {
    ResolutionSetting setting;
    setting.mode = std::clamp(CVarGet(kCVarResolutionMode), 0, 2);
    setting.multiple = std::clamp(CVarGet(kCVarResolutionMultiple), 1, 8);
    setting.height = std::clamp(CVarGet(kCVarResolutionHeight), 240, 4320);
    setting.scale = 1.0f;
    setting.upscale = std::clamp(CVarGet(kCVarResolutionUpscale), 0, 2);
    if (const char* resolution = sResolution.CString()) {
        ApplyResolutionOverride(resolution, setting);
    }
    if (const char* upscale = sUpscale.CString()) {
        setting.upscale = std::strcmp(upscale, "exact") == 0   ? kUpscaleExact
                          : std::strcmp(upscale, "sharp") == 0 ? kUpscaleSharp
                                                               : kUpscaleSmooth;
    }
    return setting;
}

// Values are stored as given and clamped when read back. ApplyAspect reads them again through
// GetResolutionSetting, so an environment override still decides what the renderer gets. The scale
// is not stored.
void SetResolutionSetting(const ResolutionSetting& setting) {
    CVarSet(kCVarResolutionMode, setting.mode);
    CVarSet(kCVarResolutionMultiple, setting.multiple);
    CVarSet(kCVarResolutionHeight, setting.height);
    CVarSet(kCVarResolutionUpscale, setting.upscale);
    ApplyAspect();
}

// For 240 lines the narrow width is 320 and the wide one 2 * 213 = 426. For 244 lines the narrow
// width is 325, so the wide one becomes 2 * 217 + 1 = 435, leaving 55 whole pixels on each side.
int WidthForHeight(int lines, bool wide) {
    const int narrow = DisplayRound(lines * 4.0 / 3.0);
    if (!wide) {
        return narrow;
    }
    return 2 * DisplayRound(lines * 16.0 / 9.0 / 2.0) + narrow % 2;
}

// The value is a multiple for kResQZX, a line count for the fixed height, and unused for the
// window mode. Widths differ between modes at equal height: wide 3x is 1278 x 720, wide 720p is
// 1280 x 720.
std::string ResolutionLabel(int mode, int value) {
    char label[64];
    const bool wide = Wide();
    if (mode == kResWindow) {
        std::snprintf(label, sizeof(label), "Match window");
    } else if (mode == kResQZX) {
        const int width = (wide ? 426 : 320) * value;
        const int height = 240 * value;
        if (value == 1) {
            std::snprintf(label, sizeof(label), "%s %d x %d", "Native", width, height);
        } else {
            std::snprintf(label, sizeof(label), "%dx %d x %d", value, width, height);
        }
    } else {
        std::snprintf(label, sizeof(label), "%dp %d x %d", value, WidthForHeight(value, wide), value);
    }
    return label;
}

// Both results stay 0 when there is no renderer window or its interpreter is gone, so callers must
// expect a 0 x 0 size.
void RenderSize(int& width, int& height) {
    width = 0;
    height = 0;
    const auto window = std::dynamic_pointer_cast<Rastra::RastraWindow>(WindowGetWindowComponent());
    const auto gfx = window ? window->GetInterpreterWeak().lock() : nullptr;
    if (!gfx) {
        return;
    }
    uint32_t w = 0;
    uint32_t h = 0;
    gfx->GetCurDimensions(&w, &h);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

// Must run again after a change of shape or resolution, because the renderer's variables hold
// derived values and do not follow the settings by themselves.
void ApplyAspect() {
    const ResolutionSetting setting = GetResolutionSetting();
    const bool wide = Wide();
    CVarSet(Rastra::kCVarAdvancedResolution, 1);
    CVarSet(Rastra::kCVarIgnoreAspectCorrection, 0);
    // The viewport reads the aspect terms as floats: an integer there would read as the default 16:9.
    if (setting.mode == kResWindow) {
        CVarSet(Rastra::kCVarAspectRatioX, wide ? 16.0f : 4.0f);
        CVarSet(Rastra::kCVarAspectRatioY, wide ? 9.0f : 3.0f);
        CVarSet(Rastra::kCVarVerticalResolutionToggle, 0);
    } else {
        int lines = 0;
        int width = 0;
        if (setting.mode == kResQZX) {
            lines = 240 * setting.multiple;
            width = (wide ? 426 : 320) * setting.multiple;
        } else {
            lines = setting.height;
            width = WidthForHeight(lines, wide);
        }
        // The terms are the pixel size itself, such as 852 and 480 for wide 2x: 426 by 240 is not
        // exactly 16:9, so the plain ratio would describe another width.
        CVarSet(Rastra::kCVarAspectRatioX, static_cast<float>(width));
        CVarSet(Rastra::kCVarAspectRatioY, static_cast<float>(lines));
        CVarSet(Rastra::kCVarVerticalResolutionToggle, 1);
        CVarSet(Rastra::kCVarVerticalPixelCount, lines);
    }
    const bool fixed = setting.mode != kResWindow;
    // Exact turns on both variables, sharp only the nearest one, smooth neither. Window mode
    // ignores the upscale choice.
    CVarSet(Rastra::kCVarPixelPerfectMode, fixed && setting.upscale == kUpscaleExact ? 1 : 0);
    CVarSet(Rastra::kCVarNearestUpscale, fixed && setting.upscale != kUpscaleSmooth ? 1 : 0);
    CVarSet(Rastra::kCVarMatchPixels, fixed ? 0 : 1);
    if (const auto window = WindowGetWindowComponent()) {
        // Fixed modes put the multiplier back to 1, or a scale left from window mode would act on
        // top of the fixed line count.
        window->SetResolutionMultiplier(fixed ? 1.0f : setting.scale);
    }
}

void ApplySoundSettings() {
    SoundSettings settings;
    settings.master = CVarGet(kCVarSoundMaster);
    settings.music = CVarGet(kCVarSoundMusic);
    settings.effects = CVarGet(kCVarSoundEffects);
    settings.voices = CVarGet(kCVarSoundVoices);
    settings.tobik = CVarGet(kCVarSoundTobik);
    settings.on = CVarGet(kCVarSoundOn) != 0;
    settings.muteInBackground = CVarGet(kCVarSoundMuteInBackground) != 0;
    settings.delay = CVarGet(kCVarSoundDelay);
    SetSoundSettings(settings);
}

// The sink is copied under the lock but called after its release, so a sink may call
// LastSoundSettings without deadlock.
void SetSoundSettings(const SoundSettings& settings) {
    SoundSettingsSink sink = nullptr;
    {
        SoundState& sound = Sound();
        std::lock_guard guard(sound.lock);
        sound.record.last = settings;
        sink = sound.record.sink;
    }
    if (sink != nullptr) {
        sink(settings);
    } else {
        SPDLOG_DEBUG("No audio output yet; sound settings kept (master {}, on {})", settings.master, settings.on);
    }
}

void NoteSoundWindowFocus(bool focused) {
    StoreSoundWindowFocus(focused);
}

// Installing a sink does not send it the settings kept so far; they reach it with the next
// SetSoundSettings, or the installer can fetch them with LastSoundSettings.
void SetSoundSettingsSink(SoundSettingsSink sink) {
    SoundState& sound = Sound();
    std::lock_guard guard(sound.lock);
    sound.record.sink = sink;
}

SoundSettings LastSoundSettings() {
    SoundState& sound = Sound();
    std::lock_guard guard(sound.lock);
    return sound.record.last;
}

void DisplaySettings::Reset() {
    SoundState& sound = Sound();
    std::lock_guard guard(sound.lock);
    sound.record = {};
}

} // namespace Port

// A half turn is 32768 units. The tangent is scaled by 4/3, not the angle: 8192 (45 degrees)
// becomes 9672 (about 53.1 degrees). The tangent repeats every half turn, so the input must stay
// within a quarter turn either way.
extern "C" int16_t Port_WidenViewAngle(int16_t angle) {
    if (!Port::Wide()) {
        return angle;
    }
    constexpr double kUnit = 3.14159265358979323846 / 32768.0;
    const double widened = std::atan(std::tan(angle * kUnit) * 4.0 / 3.0) / kUnit;
    return static_cast<int16_t>(static_cast<int32_t>(std::lround(widened)));
}

// Flat distances grow by the plain ratio of the shapes, (16/9) / (4/3) = 4/3, with no tangent
// involved.
extern "C" float Port_WidenViewSpan(float span) {
    return Port::Wide() ? span * 1.3333334f : span;
}

extern "C" float Port_WidenEffectGridX(float x) {
    return Port::Wide() ? x * 1.45f : x;
}

// At native size the wide picture adds (426 - 320) / 2 = 53 pixels per side; this is one more.
extern "C" int Port_WideMarginQZX(void) {
    return Port::Wide() ? 54 : 0;
}
