#pragma once

// The GUI's font atlas kept on disk once built: rasterising many fonts costs more than reading the finished atlas
// back. The file holds the texture's alpha, the glyphs of every font and the places of the atlas's own rectangles,
// under a digest of everything the build reads (the fonts' bytes, sizes, ranges and options, the atlas's flags and
// this ImGui's version). A file of another digest, or damaged, is rebuilt from the fonts and replaced; nothing of it
// is used unless all of it checks out.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Lumo::FontAtlasCache {

// "QLFATL" and the layout's version.
inline constexpr char kMagic[8] = {'Q', 'L', 'F', 'A', 'T', 'L', '0', '1'};
// A texture larger than any renderer takes is not a cache of ours.
inline constexpr int kMaxSide = 16384;

// Makes `atlas` build through the cache file at `path` (written atomically after a build that did not come from
// it). The path is kept until Reset; an empty path turns the cache off again. Main thread only.
void Use(ImFontAtlas* atlas, const std::string& path);

// A cache file made with the program (the build writes one beside the binary): a build through the cache tries it
// first, read only, and falls back to the file of Use when it is missing or of other fonts. Never written. The path
// is kept until Reset; an empty path forgets it. Main thread only.
void UseBuilt(const std::string& path);

// The digest of what building `atlas` reads; nothing when the atlas holds something the cache cannot restore
// (a rectangle that adds a glyph to a font).
std::optional<uint64_t> InputDigest(ImFontAtlas* atlas);

// What the last build through the cache did, for tests and benchmarks.
enum class Outcome {
    None,     // no build through the cache yet
    Restored, // read from the file
    Built,    // built from the fonts and stored
    Uncached, // built from the fonts; the atlas cannot be cached or the file could not be written
};
Outcome LastOutcome();

// Fonts of the atlas whose glyph lookup tables a restore leaves unbuilt, for fonts that only the caller's own code
// makes current or measures: it calls EnsureLookupTables before each such use. ImGui reads a font's tables only
// through it, so every glyph and advance is the same as after a build; a font of wide ranges saves its tables' fresh
// memory (hundreds of kilobytes) until it is first drawn. A build from the fonts builds every table as before.
// Kept until the next call or Reset. Main thread only.
void DeferLookupTables(std::vector<const ImFont*> fonts);
// Builds the lookup tables of a font whose restore left them unbuilt; nothing for any other font.
void EnsureLookupTables(ImFont* font);

// Forgets the path, the last outcome and the deferred fonts, as at program start.
void Reset();

} // namespace Lumo::FontAtlasCache
