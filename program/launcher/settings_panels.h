#pragma once

// The rules of the Graphics and Sound panels that do not need a screen: the resolution entries and how a pick
// moves the setting, the resolution hint, the presets, and the sound delay's buttons.

#include "port/engine/display_settings.h"

#include <array>
#include <optional>
#include <string>

namespace Port::Launcher {

struct ResEntry {
    int mode;
    int value;
};
inline constexpr std::array<ResEntry, 12> kResEntries{
    {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 480}, {2, 720}, {2, 1080}, {2, 1440}, {2, 2160}}};
inline constexpr std::array<int, 4> kMsaa{1, 2, 4, 8};

// The entry of a setting, or -1 when the table has none.
int ResIndex(const ResolutionSetting& setting);
// The setting after picking `entry`: into whole multiples scales by integers; out of them integer scaling turns
// smooth, since it means nothing without a whole multiple.
ResolutionSetting WithResEntry(ResolutionSetting setting, const ResEntry& entry);
// The hint beside the resolution; displayLines empty when the display is not known.
std::string ResolutionHint(const ResolutionSetting& setting, std::optional<int> displayLines, int renderWidth,
                           int renderHeight);

enum class GraphicsPreset { Recommended, LowPower, Custom };
struct GraphicsValues {
    ResolutionSetting resolution;
    int msaa = 1;
    bool vsync = true;
    bool frameSkip = true;
    bool smooth = true;
};
GraphicsPreset ActivePreset(const GraphicsValues& values);

// The sound delay's buttons (Short, Normal, Long) and the stored values (1, 0, 2); stored values out of range are
// clamped first.
int DelayChoice(int stored);
int DelayValue(int choice);

} // namespace Port::Launcher
