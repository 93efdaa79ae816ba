/*
 * Turns setting values into table positions, hint text, a preset and button numbers, and applies a
 * picked entry to a setting. The functions keep no state and change nothing outside their results,
 * so they can be called in any order.
 */
#include "program/launcher/settings_panels.h"

#include <algorithm>
#include <cstdio>

namespace Port::Launcher {

int ResIndex(const ResolutionSetting& setting) {
    for (int i = 0; i < static_cast<int>(kResEntries.size()); ++i) {
        const ResEntry& e = kResEntries[static_cast<size_t>(i)];
        if (e.mode != setting.mode) {
            continue;
        }
        // A window entry matches on its mode alone; the other two modes must also match their own
        // number, so a multiple of 7 finds no entry.
        if (e.mode == kResWindow || (e.mode == kResQZX && e.value == setting.multiple) ||
            (e.mode == kResHeight && e.value == setting.height)) {
            return i;
        }
    }
    return -1;
}

ResolutionSetting WithResEntry(ResolutionSetting setting, const ResEntry& entry) {
    const bool wasMultiple = setting.mode == kResQZX;
    const bool isMultiple = entry.mode == kResQZX;
    // Only crossing into or out of whole multiples touches the upscale: going from 2 to 3 keeps a
    // smooth one.
    if (isMultiple && !wasMultiple) {
        setting.upscale = kUpscaleExact;
    } else if (!isMultiple && wasMultiple && setting.upscale == kUpscaleExact) {
        setting.upscale = kUpscaleSmooth;
    }
    setting.mode = entry.mode;
    if (isMultiple) {
        setting.multiple = entry.value;
    } else if (entry.mode == kResHeight) {
        setting.height = entry.value;
    }
    return setting;
}

std::string ResolutionHint(const ResolutionSetting& setting, std::optional<int> displayLines, int renderWidth,
                           int renderHeight) {
    // Each multiple counts 240 lines, so 5 gives 1200; a display of 1080 lines is then too low and
    // 1080p is suggested. Window mode gives 0, which skips the warning.
    const int lines = setting.mode == kResQZX      ? setting.multiple * 240
                      : setting.mode == kResHeight ? setting.height
                                                   : 0;
    char text[128];
    if (lines > 0 && displayLines && *displayLines > 0 && *displayLines < lines) {
        const int suggestion = *displayLines < 1080 ? 720 : *displayLines < 1440 ? 1080 : 1440;
        std::snprintf(text, sizeof text, "Taller than this display (%d lines):\nslower, hardly sharper. Try %dp.",
                      *displayLines, suggestion);
    } else if (renderWidth < 1) {
        std::snprintf(text, sizeof text, "Lower it if the game is slow.");
    } else {
        std::snprintf(text, sizeof text, "Draws %d x %d.\nLower it if the game is slow.", renderWidth, renderHeight);
    }
    return text;
}

GraphicsPreset ActivePreset(const GraphicsValues& v) {
    // The upscale is not compared here, so it cannot turn this preset into Custom.
    if (v.resolution.mode == kResWindow && v.msaa == 4 && v.vsync && v.frameSkip && v.smooth) {
        return GraphicsPreset::Recommended;
    }
    if (v.resolution.mode == kResQZX && v.resolution.multiple == 2 && v.resolution.upscale == kUpscaleSmooth &&
        v.msaa == 1 && v.vsync && v.frameSkip && !v.smooth) {
        return GraphicsPreset::LowPower;
    }
    return GraphicsPreset::Custom;
}

int DelayChoice(int stored) {
    switch (std::clamp(stored, 0, 2)) {
    case 1:
        return 0;
    case 2:
        return 2;
    default:
        return 1;
    }
}

// The inverse of DelayChoice for 0, 1 and 2; any other choice stores 0, the middle button.
int DelayValue(int choice) {
    return choice == 0 ? 1 : choice == 2 ? 2 : 0;
}

} // namespace Port::Launcher
