// Outline fonts (assets/font/pop_subset.ttf and text3d_subset.otf in the application folder replace the built-in
// ones): the checks and stb_truetype's set-up, then glyphs drawn as translated text draws them and outlines
// flattened as the 3D words flatten them.
#include "port/text/outline_font.h"
#include "port/text/text3d_mesh.h"
#include "port/text/unicode_font.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    ::setenv("PORT_TEXT_FONT", "pop", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    std::vector<uint32_t> codePoints = {'A', 'g', '?', ' ', 0x3042, 0x4E00, 0xAC00};
    if (size >= 4) {
        codePoints.push_back(static_cast<uint32_t>(data[size - 1]) | static_cast<uint32_t>(data[size - 2]) << 8);
    }
    Port::Text::OutlineFont font;
    std::string why;
    if (Port::Text::ParseOutlineFont(bytes, font, why) != Port::Text::FontLoad::Loaded) {
        if (why.empty()) {
            __builtin_trap(); // a refusal always says why
        }
        return 0;
    }
    for (const uint32_t cp : codePoints) {
        const int glyph = font.Glyph(cp);
        if (glyph == 0) {
            continue;
        }
        int advance = 0;
        int bearing = 0;
        Port::Text::Truetype::GetGlyphHMetrics(&font.info, glyph, &advance, &bearing);
        for (auto& contour : Port::Text3D::GlyphContours(font.info, glyph)) {
            Port::Text3D::CleanContour(contour);
        }
    }
    // The translated text's glyphs: the font's own, drawn with their outline. One small height: the outline's cost
    // grows with the height squared and reads nothing of the font.
    Port::Font::UsePopFontBytes(bytes);
    for (const uint32_t cp : codePoints) {
        int texWidth = 0;
        int drawWidth = 0;
        int advance = 0;
        Port_Font_Glyph(cp, 8, &texWidth, &drawWidth, &advance);
    }
    return 0;
}
