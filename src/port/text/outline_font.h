#pragma once

// An outline font file (TrueType or OpenType) read through the application files and parsed with stb_truetype.
// stb_truetype trusts every offset and count in the file, so a file from the application folder could make it read
// past the font or run for ever. Every structure it reads is checked here first (the table directory, each table it
// uses at least its minimum size and inside the file, the character map it picks, the glyph index and, per glyph,
// the outline it would walk); a font that fails is refused with its reason, and a glyph that fails is no glyph.

#include "port/text/truetype.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Port::Text {

struct OutlineFont {
    bool ok = false;
    std::vector<unsigned char> data; // the font info points into it: kept as long as the font
    stbtt_fontinfo info{};
    float unitsPerEm = 1000;
    int numGlyphs = 0;
    uint64_t glyfLength = 0; // of the glyf table, for the glyph checks (0 for CFF outlines)
    // Per glyph, filled as glyphs are asked for: 0 not checked yet, 1 usable, -1 refused; and the points a usable
    // TrueType glyph draws with all its components.
    mutable std::vector<int8_t> glyphChecked;
    mutable std::vector<uint32_t> glyphPoints;

    // The glyph of a code point, or 0 when the font has none or that glyph's outline did not pass the checks. Only
    // glyphs from here may be handed to stb_truetype.
    int Glyph(uint32_t codePoint) const;

    // The parse's info compared as bytes: it is a C record, value-initialised before the parse fills it.
    bool operator==(const OutlineFont& other) const {
        return ok == other.ok && data == other.data && std::memcmp(&info, &other.info, sizeof info) == 0 &&
               unitsPerEm == other.unitsPerEm && numGlyphs == other.numGlyphs && glyfLength == other.glyfLength &&
               glyphChecked == other.glyphChecked && glyphPoints == other.glyphPoints;
    }
};

enum class FontLoad { Loaded, Missing, NotAFont };

// Reads relPath (application directory first, then the archives) and parses its first font; where names the
// location for messages, and why the reason a font was refused.
FontLoad LoadOutlineFont(const char* relPath, OutlineFont& font, std::string& where, std::string& why);

// The checks and the parse of a font file's bytes held in memory.
FontLoad ParseOutlineFont(std::vector<unsigned char> bytes, OutlineFont& font, std::string& why);

} // namespace Port::Text
