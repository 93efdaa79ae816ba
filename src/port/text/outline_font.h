#pragma once

// An outline font file (TrueType or OpenType) read through the application files and parsed with stb_truetype.

#include <stb_truetype.h>

#include <string>
#include <vector>

namespace Port::Text {

struct OutlineFont {
    bool ok = false;
    std::vector<unsigned char> data; // the font info points into it: kept as long as the font
    stbtt_fontinfo info{};
    float unitsPerEm = 1000;
};

enum class FontLoad { Loaded, Missing, NotAFont };

// Reads relPath (application directory first, then the archives) and parses its first font; where names the
// location for messages.
FontLoad LoadOutlineFont(const char* relPath, OutlineFont& font, std::string& where);

} // namespace Port::Text
