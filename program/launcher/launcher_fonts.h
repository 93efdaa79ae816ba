#pragma once

// The launcher's fonts: ImGui's built-in font (Latin-1) at five sizes for each of eight raster scales, so that text is
// drawn from glyphs rasterised near the scale the canvas is shown at, sharp on any window and display density. The
// launcher's and the save editor's own Japanese words are merged into the four text fonts from a built-in subset.

#include "program/launcher/launcher_window.h"

#include <string>
#include <vector>

namespace Port::Launcher {

struct FontSet {
    float rasterScale = 1.0f;
    Fonts fonts;
    bool operator==(const FontSet&) const = default;
};

// The sets LoadFonts added to the GUI's atlas, which owns their fonts: they go with that GUI, and the composition's
// teardown forgets them (ForgetFonts), so that the next GUI gets sets of its own. Main thread only.
struct LauncherFontsState {
    std::vector<FontSet> fontSets;
    bool operator==(const LauncherFontsState&) const = default;
};
extern LauncherFontsState gLauncherFonts;

inline constexpr float kFontRasterScales[] = {0.625f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f};

// Adds the launcher's font sets to the current ImGui atlas, once per GUI. Must run before the atlas is uploaded
// (before the first GUI frame); afterwards it adds nothing and the launcher draws with the current font. With a
// cache path the atlas is built through that file (Lumo::FontAtlasCache): read back when the fonts are the same.
void LoadFonts(const std::string& cachePath = {});
// Forgets the sets of a GUI that is going or gone; the next LoadFonts adds them to the GUI current then.
void ForgetFonts();

// The font atlas cache's file name in the application folder.
inline constexpr const char* kFontCacheFile = "font-atlas.bin";
// The atlas cache the build writes beside the program; a start reads it before the one in the application folder.
inline constexpr const char* kBuiltFontCacheFile = "font-atlas-built.bin";

// The set for a screen scale (canvas scale × pixel density): nearest on a logarithmic scale, the earlier on a tie.
// Null when there are no sets. Its fonts are ready to draw: a restore of the atlas from its cache leaves their lookup
// tables to this first choice of the set, so that a font is handed out only through here.
const FontSet* ChooseFontSet(float target);

} // namespace Port::Launcher
