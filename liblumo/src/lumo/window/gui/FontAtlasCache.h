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

namespace Lumo::FontAtlasCache {

// "QLFATL" and the layout's version.
inline constexpr char kMagic[8] = {'Q', 'L', 'F', 'A', 'T', 'L', '0', '1'};
// A texture larger than any renderer takes is not a cache of ours.
inline constexpr int kMaxSide = 16384;

// Makes `atlas` build through the cache file at `path` (written atomically after a build that did not come from
// it). The path is kept until Reset; an empty path turns the cache off again. Main thread only.
void Use(ImFontAtlas* atlas, const std::string& path);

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

// Forgets the path and the last outcome, as at program start.
void Reset();

} // namespace Lumo::FontAtlasCache
