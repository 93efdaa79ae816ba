// The glyph file of translated text (assets/font/unifont_subset.hex in the application folder replaces the built-in
// one): its lines parsed, then glyphs built from it at several heights. Only the first named glyph is built at the
// tallest height the text draws at (64): a glyph is built the same way at every height, and the tall ones cost the
// most.
#include "port/text/unicode_font.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    ::setenv("PORT_TEXT_FONT", "unifont", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Port::Font::UseUnifontText(text);
    // The code points that the first lines name.
    size_t at = 0;
    for (int line = 0; line < 8 && at < text.size(); line++) {
        const std::string head(text.substr(at, 8));
        const auto cp = static_cast<uint32_t>(std::strtoul(head.c_str(), nullptr, 16));
        for (const int height : {1, 18, line == 0 ? 64 : 17}) {
            int texWidth = 0;
            int drawWidth = 0;
            int advance = 0;
            if (const unsigned char* glyph = Port_Font_Glyph(cp, height, &texWidth, &drawWidth, &advance)) {
                // The texture holds what it claims to.
                if (drawWidth > texWidth || glyph[static_cast<size_t>(texWidth * height - 1)] > 0xFF) {
                    __builtin_trap();
                }
            }
        }
        const size_t next = text.find('\n', at);
        if (next == std::string_view::npos) {
            break;
        }
        at = next + 1;
    }
    return 0;
}
